#pragma once
// Runs the occt_check program (OpenCASCADE's STEP reader) on a file and returns its report.
// Tests that include this get the compile definition STEPEXPORT_OCCT_CHECK: the program's path, or
// empty when the build has no reader (STEPEXPORT_OCCT=OFF), so that every read-back fails then.
#include <array>
#include <optional>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OcctSolid.h"
#include "RunProgram.h"

namespace stepcheck {

struct OcctMessage {
  std::string source;   // "model" (read and check of the file) or "transfer"
  int entity = 0;       // instance id in the file, 0 for global messages
  std::string type;     // OpenCASCADE class of the entity
  std::string message;
};

struct OcctProduct {
  std::string name;
  bool assembly = false;
  std::array<double, 12> placement{};  // row-major 3x4
  std::vector<std::pair<std::string, std::array<double, 12>>> components;  // referred product, placement
  std::vector<std::string> componentNames;  // the name of each component, in the same order
  std::vector<OcctSolid> solids;  // of a part, as it defines them
};

// What OpenCASCADE attached to a shape or sub-shape it labels.
struct OcctStyled {
  std::string name, type;  // type: "SOLID", "FACE", ...
  bool visible = true;
  bool coloured = false;
  std::array<double, 4> colour{};  // red, green, blue (sRGB), alpha
  std::vector<std::string> layers{};
  bool hasVolume = false, hasArea = false, hasCentroid = false;  // validation properties read
  double volume = 0, area = 0;
  std::array<double, 3> centroid{};
};

struct OcctGroup {
  std::string name;
  std::vector<std::string> items;  // the kind of shape each item became, "" for none
};

struct OcctReport {
  int exitCode = -1;
  bool ok = false;
  std::string read, transfer;  // "done" when fine
  std::vector<OcctMessage> fails, warnings;
  int roots = 0, shapes = 0, solids = 0, shells = 0, faces = 0, edges = 0, vertices = 0;
  bool valid = false;
  double volume = 0, area = 0;
  std::array<double, 3> centroid{};
  std::vector<OcctSolid> solidProperties;
  std::vector<OcctStyled> styled;
  std::vector<OcctGroup> groups;
  std::array<double, 6> bbox{};  // xmin ymin zmin xmax ymax zmax
  std::vector<std::array<double, 3>> points;  // vertex coordinates (the first 256)
  std::vector<double> wireLengths;            // the length of each wire (the first 256)
  // Points of each edge's 3D curve at five evenly spaced parameters, and of each face's surface
  // on a 3 x 3 grid of its parameter bounds.
  std::vector<std::vector<std::array<double, 3>>> edgeSamples, faceSamples;
  // The unit normal of each face at each of its samples, as the face faces (its surface's
  // normal, turned for a reversed face); none (nullopt) where the surface has no normal.
  std::vector<std::vector<std::optional<std::array<double, 3>>>> faceNormals;
  std::vector<OcctProduct> products;
  std::vector<std::array<double, 3>> colors;
  std::vector<std::string> layers;
  std::vector<std::string> invisibleLayers;  // layers the reader marks as not visible
  int undefinedCount = 0;            // entities OpenCASCADE kept as unknown types
  std::vector<std::string> undefinedTypes;
  std::string lengthUnit;
  nlohmann::json raw;                // the whole report

  bool HasFail(std::string_view text) const {
    for (const OcctMessage& m : fails)
      if (m.message.find(text) != std::string::npos) return true;
    return false;
  }
  bool HasFailOn(int entity, std::string_view text) const {
    for (const OcctMessage& m : fails)
      if (m.entity == entity && m.message.find(text) != std::string::npos) return true;
    return false;
  }
  bool HasPoint(double x, double y, double z, double tol = 1e-9) const {
    for (const auto& p : points)
      if (std::abs(p[0] - x) <= tol && std::abs(p[1] - y) <= tol && std::abs(p[2] - z) <= tol) return true;
    return false;
  }
  // True when some edge (face) has every sample point on the geometry `distance` measures.
  template <class Distance>
  static bool AnySampled(const std::vector<std::vector<std::array<double, 3>>>& shapes, Distance distance,
                         double tol = 1e-9) {
    for (const auto& samples : shapes) {
      bool all = !samples.empty();
      for (const auto& p : samples) all = all && std::abs(distance(p)) <= tol;
      if (all) return true;
    }
    return false;
  }

  // Fails, one a line, for assertion messages.
  std::string FailText() const {
    std::string s;
    for (const OcctMessage& m : fails)
      s += m.source + " #" + std::to_string(m.entity) + " " + m.type + ": " + m.message + "\n";
    return s;
  }
};

inline OcctSolid ParseOcctSolid(const nlohmann::json& s) {
  OcctSolid solid{s.at("volume"), s.at("area"), s.at("centroid")};
  solid.valid = s.value("valid", false);
  solid.shells = s.value("shells", 0);
  solid.faces = s.value("faces", 0);
  solid.edges = s.value("edges", 0);
  solid.vertices = s.value("vertices", 0);
  return solid;
}

inline OcctReport ParseOcctReport(const std::string& text, int exitCode) {
  OcctReport r;
  r.exitCode = exitCode;
  r.raw = nlohmann::json::parse(text);
  const auto& j = r.raw;
  auto get = [&](const char* key, auto& field) {
    if (j.contains(key) && !j[key].is_null()) j[key].get_to(field);
  };
  get("ok", r.ok);
  get("read", r.read);
  get("transfer", r.transfer);
  for (const char* key : {"fails", "warnings"})
    for (const auto& m : j.value(key, nlohmann::json::array()))
      (key[0] == 'f' ? r.fails : r.warnings)
          .push_back({m.at("source"), m.at("entity"), m.at("type"), m.at("message")});
  get("roots", r.roots);
  get("shapes", r.shapes);
  get("solids", r.solids);
  get("shells", r.shells);
  get("faces", r.faces);
  get("edges", r.edges);
  get("vertices", r.vertices);
  get("valid", r.valid);
  get("volume", r.volume);
  get("area", r.area);
  get("bbox", r.bbox);
  get("centroid", r.centroid);
  for (const auto& s : j.value("solid_properties", nlohmann::json::array())) r.solidProperties.push_back(ParseOcctSolid(s));
  for (const auto& s : j.value("styled", nlohmann::json::array())) {
    OcctStyled st{s.at("name"), s.at("type"), s.at("visible")};
    if (s.contains("colour")) st.coloured = true, s.at("colour").get_to(st.colour);
    s.at("layers").get_to(st.layers);
    if (s.contains("volume")) st.hasVolume = true, st.volume = s.at("volume");
    if (s.contains("area")) st.hasArea = true, st.area = s.at("area");
    if (s.contains("centroid")) st.hasCentroid = true, s.at("centroid").get_to(st.centroid);
    r.styled.push_back(std::move(st));
  }
  for (const auto& g : j.value("groups", nlohmann::json::array())) r.groups.push_back({g.at("name"), g.at("items")});
  get("points", r.points);
  get("wire_lengths", r.wireLengths);
  get("edge_samples", r.edgeSamples);
  get("face_samples", r.faceSamples);
  for (const auto& face : j.value("face_normals", nlohmann::json::array())) {
    std::vector<std::optional<std::array<double, 3>>>& normals = r.faceNormals.emplace_back();
    for (const auto& n : face) {
      if (n.is_null()) normals.emplace_back();
      else normals.emplace_back(n.get<std::array<double, 3>>());
    }
  }
  get("colors", r.colors);
  get("layers", r.layers);
  get("invisible_layers", r.invisibleLayers);
  get("undefined_count", r.undefinedCount);
  get("length_unit", r.lengthUnit);
  for (const auto& u : j.value("undefined", nlohmann::json::array())) r.undefinedTypes.push_back(u.at("type"));
  for (const auto& p : j.value("products", nlohmann::json::array())) {
    OcctProduct prod;
    p.at("name").get_to(prod.name);
    p.at("assembly").get_to(prod.assembly);
    p.at("placement").get_to(prod.placement);
    for (const auto& c : p.at("components")) {
      prod.components.emplace_back(c.at("product"), c.at("placement"));
      prod.componentNames.push_back(c.value("name", ""));
    }
    for (const auto& s : p.value("solids", nlohmann::json::array())) prod.solids.push_back(ParseOcctSolid(s));
    r.products.push_back(std::move(prod));
  }
  return r;
}

// The reader's path; throws when the build has none: a read-back that cannot run fails.
inline std::string OcctCheckProgram() {
  const std::string program = STEPEXPORT_OCCT_CHECK;
  if (program.empty())
    throw std::runtime_error("the OpenCASCADE reader occt_check is not built: configure with STEPEXPORT_OCCT=ON");
  return program;
}

// A file the reader cannot report on throws.
inline OcctReport RunOcctCheck(const std::string& path) {
  ProgramOutput out = RunProgram({OcctCheckProgram(), path});
  if (out.text.empty())
    throw std::runtime_error("occt_check gave no report for " + path + " (exit " + std::to_string(out.exitCode) + ")");
  return ParseOcctReport(out.text, out.exitCode);
}

}  // namespace stepcheck
