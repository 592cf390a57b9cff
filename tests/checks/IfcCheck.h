#pragma once
// Runs the IFC checker (web-ifc under Node, tests/checks/ifc/ifc_check.mjs) on an .ifc or
// .ifcZIP file and returns its summary. Lengths are in the file's length unit, in its own Z-up
// axes; `lengthUnit` gives metres per unit. Tests that call RunIfcCheck need the compile
// definitions STEPEXPORT_NODE and STEPEXPORT_IFC_CHECK (the `ifccheck` CMake target).
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RunProgram.h"

namespace stepcheck {

using IfcColor = std::array<double, 4>;  // red, green, blue, opacity (1 opaque)

// One representation item as web-ifc meshes it, placed.
struct IfcGeometry {
  int item = 0;              // the item meshed: IFCFACETEDBREP, ..., or a surface model's shell
  std::string itemType;      // its entity name, upper case
  int geomType = 0;          // 0 triangles, 1 line strip, 2 points
  bool hasColor = false;     // false: web-ifc found no style and `color` is its default
  IfcColor color{};
  int triangles = 0, degenerateTriangles = 0;
  // Closed: every edge between merged vertices used once in each direction; `badEdges` counts
  // the directed edges without exactly one opposite partner.
  bool closed = false;
  int badEdges = 0;
  double volume = 0, area = 0;   // signed volume (positive for outward triangles)
  std::array<double, 6> bbox{};  // xmin ymin zmin xmax ymax zmax
  // IFCINDEXEDCOLOURMAP colours, one per triangle of the face set in CoordIndex order.
  std::vector<IfcColor> indexedColors;
  // A line strip's (geomType 1) length and first and last vertices.
  double length = 0;
  std::array<std::array<double, 3>, 2> ends{};
};

struct IfcProduct {
  int id = 0;
  std::string type;  // upper case, e.g. "IFCBUILDINGELEMENTPROXY"
  std::string globalId, name;
  bool hasPlacement = false;
  std::array<double, 16> placement{};  // world matrix of ObjectPlacement, column-major
  int triangles = 0;
  bool closed = false;  // every geometry closed (false without geometry)
  double volume = 0, area = 0;
  std::vector<IfcColor> colors;  // distinct styled colours of its geometries
  std::vector<IfcGeometry> geometries;
};

struct IfcReport {
  int exitCode = -1;
  bool ok = false;        // read without any web-ifc message
  std::string schema;     // e.g. "IFC4"
  double lengthUnit = 0;  // metres per length unit, 0 when web-ifc's data gave none
  std::vector<std::string> messages;        // web-ifc's errors and warnings
  std::vector<std::string> archiveMembers;  // for an .ifcZIP
  std::map<std::string, int> entityCounts;  // by upper-case entity name
  std::vector<IfcProduct> products;         // every IfcProduct, by instance id
  nlohmann::json raw;

  int Count(std::string_view type) const {
    auto it = entityCounts.find(std::string(type));
    return it == entityCounts.end() ? 0 : it->second;
  }
  const IfcProduct* Product(std::string_view globalId) const {
    for (const IfcProduct& p : products)
      if (p.globalId == globalId) return &p;
    return nullptr;
  }
  std::vector<const IfcProduct*> ProductsOfType(std::string_view type) const {
    std::vector<const IfcProduct*> out;
    for (const IfcProduct& p : products)
      if (p.type == type) out.push_back(&p);
    return out;
  }
  std::string MessageText() const {
    std::string s;
    for (const std::string& m : messages) s += m + "\n";
    return s;
  }
};

// Throws when the report says the file or web-ifc could not be used at all.
inline IfcReport ParseIfcReport(const std::string& text, int exitCode) {
  IfcReport r;
  r.exitCode = exitCode;
  r.raw = nlohmann::json::parse(text);
  const nlohmann::json& j = r.raw;
  if (j.contains("fatal")) throw std::runtime_error("ifc_check: " + j["fatal"].get<std::string>());
  auto get = [](const nlohmann::json& o, const char* key, auto& field) {
    if (o.contains(key) && !o[key].is_null()) o[key].get_to(field);
  };
  get(j, "ok", r.ok);
  get(j, "schema", r.schema);
  get(j, "length_unit_m", r.lengthUnit);
  get(j, "messages", r.messages);
  get(j, "archive_members", r.archiveMembers);
  get(j, "entity_counts", r.entityCounts);
  for (const nlohmann::json& p : j.value("products", nlohmann::json::array())) {
    IfcProduct prod;
    get(p, "id", prod.id);
    get(p, "type", prod.type);
    get(p, "global_id", prod.globalId);
    get(p, "name", prod.name);
    prod.hasPlacement = p.contains("placement") && !p["placement"].is_null();
    get(p, "placement", prod.placement);
    get(p, "triangles", prod.triangles);
    get(p, "closed", prod.closed);
    get(p, "volume", prod.volume);
    get(p, "area", prod.area);
    get(p, "colors", prod.colors);
    for (const nlohmann::json& g : p.value("geometries", nlohmann::json::array())) {
      IfcGeometry geo;
      get(g, "item", geo.item);
      get(g, "item_type", geo.itemType);
      get(g, "geom_type", geo.geomType);
      get(g, "has_color", geo.hasColor);
      get(g, "color", geo.color);
      get(g, "triangles", geo.triangles);
      get(g, "degenerate_triangles", geo.degenerateTriangles);
      get(g, "closed", geo.closed);
      get(g, "bad_edges", geo.badEdges);
      get(g, "volume", geo.volume);
      get(g, "area", geo.area);
      get(g, "bbox", geo.bbox);
      get(g, "indexed_colors", geo.indexedColors);
      get(g, "length", geo.length);
      get(g, "ends", geo.ends);
      prod.geometries.push_back(std::move(geo));
    }
    r.products.push_back(std::move(prod));
  }
  return r;
}

#if defined(STEPEXPORT_NODE) && defined(STEPEXPORT_IFC_CHECK)
// Throws when Node, web-ifc or the file cannot be used (a missing checker fails the test).
// `circleSegments` above 0: web-ifc cuts circles into that many segments (curved volumes then
// come closer to their exact values). `curves`: products without solid or face geometry also
// give their curves (line strips) and points.
inline IfcReport RunIfcCheck(const std::string& path, int circleSegments = 0, bool curves = false) {
  std::vector<std::string> args{STEPEXPORT_NODE, STEPEXPORT_IFC_CHECK, path};
  if (circleSegments > 0) args.insert(args.end(), {"--circle-segments", std::to_string(circleSegments)});
  if (curves) args.push_back("--curves");
  ProgramOutput out = RunProgram(args);
  if (out.text.empty())
    throw std::runtime_error("ifc_check gave no report for " + path + " (exit " + std::to_string(out.exitCode) +
                             "): is Node installed (scripts/install-deps.sh)?");
  return ParseIfcReport(out.text, out.exitCode);
}
#endif

}  // namespace stepcheck
