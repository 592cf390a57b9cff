// The shipped tessellated part and the coloured part's tessellation exported through the export
// task for every AP242 edition in both tessellation modes, read back by the schema check and the
// tests' own reader of tessellated geometry: every solid closed, with the design's triangles,
// area, volume and colours; the tessellated validation properties agreeing with the triangles
// read back. AP203 and AP214, whose schemas have no tessellated entities, keep the exact form.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "module/tessellation/TessExportSupport.h"

namespace {

using namespace tesstest;
using stepcheck::TessItem;
using stepcheck::TessReport;
using stepcheck::TessStyle;
using stepcheck::TessValidation;

constexpr double kRelative = 1e-6;

struct Case {
  const char* design;
  const char* protocol;
  int tessMode;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.design << " " << c.protocol << " mode " << c.tessMode; }
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.design) + "_" + info.param.protocol + "_mode" +
                     std::to_string(info.param.tessMode);
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class ShippedTessellation : public TessExport, public ::testing::WithParamInterface<Case> {};

// The colour a face shows: its own overriding style, else its item's.
const TessStyle* SurfaceStyleOf(const TessItem& item, std::size_t face) {
  const auto surface = [](const std::vector<TessStyle>& styles) -> const TessStyle* {
    for (const TessStyle& s : styles)
      if (s.kind == "surface" && s.hasColour) return &s;
    return nullptr;
  };
  if (const TessStyle* own = surface(item.faces[face].styles)) return own;
  return surface(item.styles);
}

TEST_P(ShippedTessellation, ReadsBackClosedWithTheDesignsFiguresColoursAndValidationProperties) {
  const Case c = GetParam();
  Set("protocol", c.protocol);
  Set("tess_mode", std::to_string(c.tessMode));
  Set("validation_level", "2");
  const QORDXDesign design = Load(c.design);
  QORExchangeMemTessellatedRepresentation* rep = TessellationOf(design);
  ASSERT_NE(rep, nullptr);
  const DesignTessellation expected = Analyse(*rep);
  const TessReport r = ExportAndRead(design, "part.stp");
  stepcheck::Navigator nav(file_);

  // One tessellated shape representation per root, each the product's shape: an alternative
  // shape in mode 1, related to the exact shape representation in mode 2.
  ASSERT_EQ(r.representations.size(), rep->Roots().size());
  for (const auto& representation : r.representations) {
    const stepcheck::Instance& tsr = file_.Get(representation.id);
    if (c.tessMode == 1) {
      const auto sdr = nav.Users(tsr, "SHAPE_DEFINITION_REPRESENTATION", "USED_REPRESENTATION");
      ASSERT_EQ(sdr.size(), 1u);
      const auto names = nav.Users(*sdr[0], "NAME_ATTRIBUTE");
      ASSERT_EQ(names.size(), 1u);
      EXPECT_EQ(stepcheck::Text(nav.Attr(*names[0], "ATTRIBUTE_VALUE")), "alternative shape representation");
    } else {
      const auto srr = nav.Users(tsr, "SHAPE_REPRESENTATION_RELATIONSHIP", "REP_2");
      ASSERT_EQ(srr.size(), 1u);
      EXPECT_EQ(nav.Ref(*srr[0], "REP_1")->Name(), "SHAPE_REPRESENTATION");
    }
  }

  // Every solid and shell occurrence, closed, with the figures and colours of its design item.
  std::size_t surfaces = 0;
  for (const TessItem& item : r.items) {
    if (item.type != "TESSELLATED_SOLID" && item.type != "TESSELLATED_SHELL") continue;
    ++surfaces;
    SCOPED_TRACE(item.type + " #" + std::to_string(item.id));
    const DesignItem* match = nullptr;
    for (const auto& [node, design] : expected.items)
      if (design.triangles == int(item.mesh.triangles.size()) && Near(design.area, item.mesh.area, kRelative))
        match = &design;
    ASSERT_NE(match, nullptr) << item.mesh.triangles.size() << " triangles, area " << item.mesh.area;
    EXPECT_EQ(item.mesh.degenerate, 0);
    // A solid is closed and holds the design's volume; a shell may be open (the boss sits on the block).
    if (item.type == "TESSELLATED_SOLID") {
      EXPECT_TRUE(item.mesh.closed) << item.mesh.badEdges << " edges without their partner";
      EXPECT_TRUE(Near(item.mesh.volume, match->volume, kRelative)) << item.mesh.volume << " vs " << match->volume;
    }
    ASSERT_EQ(item.faces.size(), match->faces.size());
    for (std::size_t f = 0; f < item.faces.size(); ++f) {
      const TessStyle* style = SurfaceStyleOf(item, f);
      ASSERT_NE(style, nullptr) << "face " << f;
      const std::array<int, 4>& want = match->faces[f].colour;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(style->rgb[k], want[k] / 255.0, 0.5 / 255) << "face " << f;
      EXPECT_NEAR(style->transparency, want[3] / 255.0, 0.5 / 255) << "face " << f;
    }
    // The item's validation properties: its facets, area and centre point in its own coordinates.
    const TessValidation* v = r.ValidationOf(item.id);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->Find("number of facets") && v->Find("tessellated surface area") &&
                v->Find("tessellated surface centre point"));
    EXPECT_EQ(v->Find("number of facets")->value, double(item.mesh.triangles.size()));
    EXPECT_TRUE(Near(v->Find("tessellated surface area")->value, item.mesh.area, kRelative));
    EXPECT_TRUE(NearPoint(v->Find("tessellated surface centre point")->point, item.mesh.localCentroid, 1e-5));
  }
  std::size_t designSurfaces = 0;
  for (const DesignOccurrence& o : expected.occurrences) designSurfaces += o.item->triangles > 0;
  EXPECT_EQ(surfaces, designSurfaces);

  // The representation's totals: every occurrence counted, centres weighted, the box of all.
  const stepcheck::Instance* pds = nav.OfType("PRODUCT_DEFINITION_SHAPE").at(0);
  const TessValidation* whole = r.ValidationOf(pds->id);
  ASSERT_NE(whole, nullptr);
  double facets = 0, area = 0, length = 0, segments = 0;
  TessPoint weighted{};
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  const auto widen = [&box](const TessPoint& p) {
    for (int k = 0; k < 3; ++k) box[k] = std::min(box[k], p[k]), box[k + 3] = std::max(box[k + 3], p[k]);
  };
  for (const TessItem& item : r.items) {
    if (!item.mesh.triangles.empty()) {
      facets += double(item.mesh.triangles.size());
      area += item.mesh.area;
      for (int k = 0; k < 3; ++k) weighted[k] += item.mesh.centroid[k] * item.mesh.area;
      for (const auto& t : item.mesh.triangles)
        for (const TessPoint& p : t) widen(p);
    }
    if (item.type == "TESSELLATED_WIRE") {
      length += item.length;
      segments += item.segments;
      for (const auto& line : item.polylines)
        for (const TessPoint& p : line.points) widen(p);
    }
    for (const TessPoint& p : item.points) widen(p);
  }
  EXPECT_EQ(whole->Find("number of facets")->value, facets);
  EXPECT_TRUE(Near(whole->Find("tessellated surface area")->value, area, kRelative));
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(whole->Find("tessellated surface centre point")->point[k], weighted[k] / area, 1e-5);
  if (segments > 0) {
    EXPECT_EQ(whole->Find("number of segments")->value, segments);
    EXPECT_TRUE(Near(whole->Find("tessellated curve length")->value, length, kRelative));
  }
  const TessValidation::Entry* low = whole->Find("bounding box corner point", 0);
  const TessValidation::Entry* high = whole->Find("bounding box corner point", 1);
  ASSERT_TRUE(low && high);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(low->point[k], box[k], 1e-5);
    EXPECT_NEAR(high->point[k], box[k + 3], 1e-5);
    EXPECT_NEAR(low->point[k], expected.box[k], 1e-5);
    EXPECT_NEAR(high->point[k], expected.box[k + 3], 1e-5);
  }
}

std::vector<Case> ShippedCases() {
  std::vector<Case> cases;
  for (const char* design : {"tessellated-part.json", "coloured-part.json"})
    for (const char* protocol : {"AP242E1", "AP242E2", "AP242E3", "AP242E4"})
      for (int mode : {1, 2}) cases.push_back({design, protocol, mode});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Designs, ShippedTessellation, ::testing::ValuesIn(ShippedCases()), CaseName);

// Real shapes: the shipped B-rep designs written as STEP, read by OpenCASCADE and meshed by
// shape2design, come back from the tessellated export as closed solids of the mesh's triangles,
// area and volume.
class MeshedByOpenCascade : public TessExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(MeshedByOpenCascade, ReadsBackClosed) {
  Set("protocol", "AP214");
  ASSERT_EQ(ExportDesign(Load(GetParam()), "exact.stp"), S_OK) << Messages();
  const fs::path tool = fs::path(STEPEXPORT_HOST).parent_path() / "shape2design";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  const std::string command = tool.string() + " --tessellate " + Path("exact.stp").string() + " " +
                              Path("meshed.json").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string error;
  const QORDXDesign design = LoadDesignFile(Path("meshed.json").string(), error);
  ASSERT_TRUE(design) << error;
  const DesignTessellation expected = Analyse(*TessellationOf(design));

  Reset();
  Set("protocol", "AP242E4");
  Set("tess_mode", "2");
  Set("validation_level", "2");
  const TessReport r = ExportAndRead(design, "meshed.stp");
  const auto solids = r.OfType("TESSELLATED_SOLID");
  std::size_t designSolids = 0;
  for (const DesignOccurrence& o : expected.occurrences) designSolids += o.item->node->Kind() == QORExchangeTess::kSolid;
  ASSERT_EQ(solids.size(), designSolids);
  ASSERT_FALSE(solids.empty());
  for (const TessItem* solid : solids) {
    EXPECT_TRUE(solid->mesh.closed) << solid->mesh.badEdges << " edges without their partner";
    const DesignItem* match = nullptr;
    for (const auto& [node, item] : expected.items)
      if (item.triangles == int(solid->mesh.triangles.size()) && Near(item.area, solid->mesh.area, kRelative))
        match = &item;
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(Near(solid->mesh.volume, match->volume, kRelative)) << solid->mesh.volume << " vs " << match->volume;
    EXPECT_GT(solid->mesh.volume, 0);
    const TessValidation* v = r.ValidationOf(solid->id);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Find("number of facets")->value, double(solid->mesh.triangles.size()));
    EXPECT_TRUE(Near(v->Find("tessellated surface area")->value, solid->mesh.area, kRelative));
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedSolids, MeshedByOpenCascade,
                         ::testing::Values("cube.json", "plate-with-hole.json", "solid-with-void.json",
                                           "coloured-part.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name(info.param);
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// AP203 and AP214 have no tessellated entities: the coloured part keeps its exact solid in both
// tessellation modes, the file stays valid and the report says the tessellation is not written.
class TessellationOutsideAP242 : public TessExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(TessellationOutsideAP242, KeepsTheExactExportAndSaysSo) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Reset();
    QORReport::CreateInstance()->Clear();
    Set("protocol", GetParam());
    Set("tess_mode", std::to_string(mode));
    const std::string name = "coloured_" + std::to_string(mode) + ".stp";
    ASSERT_EQ(ExportDesign(Load("coloured-part.json"), name), S_OK) << Messages();
    const stepcheck::File file = Read(name);
    const stepcheck::Navigator nav(file);
    EXPECT_EQ(nav.OfType("MANIFOLD_SOLID_BREP").size(), 1u);
    for (const stepcheck::Instance& instance : file.instances)
      EXPECT_EQ(instance.Name().find("TESSELLATED"), std::string::npos) << "#" << instance.id << " " << instance.Name();
    EXPECT_NE(ReportText().find("cannot hold tessellated geometry: the tessellated form of the representation is not "
                                "written"),
              std::string::npos)
        << ReportText();
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, TessellationOutsideAP242, ::testing::Values("AP203", "AP203E2", "AP214", "AP214E3"));

}  // namespace
