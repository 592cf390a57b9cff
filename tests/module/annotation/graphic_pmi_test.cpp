// The graphic PMI of a representation, written through the export task and read back: the schema
// check passes; our own reader follows each annotation to its geometry (placed in the model), its
// curve styles, its annotation planes, its saved views with their cameras and the faces it is
// about; OpenCASCADE reads the presentations and views it supports. The annotated part is written
// for every protocol that takes graphic PMI, and a design with two annotation sets, three views
// and semantic annotations on two faces (semantic PMI off and on) shows that the state of one
// set, representation or export is never left to the next.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "QORDXApplicativeDataMapping.h"
#include "QORReport.h"
#include "checks/OcctCheck.h"
#include "checks/PmiRead.h"
#include "module/ExampleHost.h"
#include "module/ScopedEnv.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using stepcheck::PmiAnnotation;
using stepcheck::PmiReport;
using stepcheck::PmiView;
using Strings = std::vector<std::string>;

bool Contains(const Strings& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Every polyline point of an annotation's geometry.
std::vector<stepcheck::PmiPoint> PointsOf(const PmiAnnotation& a) {
  std::vector<stepcheck::PmiPoint> points;
  for (const auto& g : a.geometry)
    for (const auto& line : g.polylines) points.insert(points.end(), line.begin(), line.end());
  return points;
}

class GraphicPmi : public pmitest::ReportedPmiExport {
 protected:
  // Exports the annotated part in `protocol` and reads its PMI back.
  PmiReport ExportAnnotatedPart(const std::string& protocol, const std::string& name) {
    Set("protocol", protocol);
    EXPECT_EQ(ExportFile("annotated-part", name), S_OK) << Messages();
    return ReadPmi(name).pmi;
  }
};

struct Protocol {
  const char* name;
  bool ap242, defaultView, tessellated;
  friend void PrintTo(const Protocol& p, std::ostream* out) { *out << p.name; }
};

class AnnotatedPart : public GraphicPmi, public ::testing::WithParamInterface<Protocol> {};

TEST_P(AnnotatedPart, EachCalloutLeadsToItsGeometryPlanesViewsAndFaces) {
  const Protocol p = GetParam();
  const PmiReport pmi = ExportAnnotatedPart(p.name, "part.stp");

  // Four annotations; the note the host skips is not written.
  ASSERT_EQ(pmi.annotations.size(), 4u);
  EXPECT_EQ(pmi.Find("Note.1"), nullptr);
  const PmiAnnotation* flatness = pmi.Find("Flatness.1");
  const PmiAnnotation* datum = pmi.Find("Datum.A");
  const PmiAnnotation* target = pmi.Find("Datum target.A1");
  const PmiAnnotation* size = pmi.Find("Linear dimension.1");
  ASSERT_TRUE(flatness && datum && target && size);

  EXPECT_EQ(flatness->typeName, "flatness");
  EXPECT_EQ(datum->typeName, "datum");
  EXPECT_EQ(target->typeName, "datum target");
  EXPECT_EQ(size->typeName, "linear dimension");
  for (const PmiAnnotation* a : {flatness, datum, target, size}) {
    EXPECT_EQ(a->callout != 0, p.ap242) << a->name;
    EXPECT_FALSE(a->geometry.empty()) << a->name;
    EXPECT_TRUE(a->style.found) << a->name;
    EXPECT_EQ(a->style.rgb, (stepcheck::PmiPoint{0, 0, 0})) << a->name;
  }

  // The flatness frame lies in the top face's plane, 2 to 8 by 2 to 4 (the leader in its own).
  const auto points = PointsOf(*flatness);
  ASSERT_FALSE(points.empty());
  EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const auto& q) {
    return std::abs(q[0] - 8) < 1e-6 && std::abs(q[1] - 4) < 1e-6 && std::abs(q[2] - 10) < 1e-6;
  }));
  for (const auto& q : points) EXPECT_NEAR(q[2], 10, 1e-6);
  // The closed frame: 6 + 2 + 6 + 2 mm; the separator 2 mm; the leader 1.5 × √2 mm. The filled
  // symbol is two triangles, or, where the host sends no filled polygons (curve form), their
  // outlines of 2 + √2 mm each.
  const double outlines = p.tessellated ? 0 : 2 * (2 + std::sqrt(2.0));
  EXPECT_NEAR(flatness->length, 16 + 2 + 1.5 * std::sqrt(2.0) + outlines, 1e-6);
  EXPECT_EQ(std::count_if(flatness->geometry.begin(), flatness->geometry.end(),
                          [](const auto& g) { return g.triangles == 2; }),
            p.tessellated ? 1 : 0);

  // Affected geometry: the faces the annotations are about.
  EXPECT_EQ(flatness->affectedFaces, Strings{"top"});
  EXPECT_EQ(datum->affectedFaces, Strings{"front"});
  EXPECT_EQ(size->affectedFaces, (Strings{"left", "right"}));

  // Components that differ from their annotation's style over-ride it: the flatness is drawn
  // 0.25 mm wide and its four components at the default 0.13 mm; of the dimension only the
  // extension lines differ: red, dashed, 0.18 mm. The datum's components are in its style.
  ASSERT_EQ(flatness->overrides.size(), 4u);
  for (const auto& o : flatness->overrides) {
    EXPECT_NEAR(o.width, 0.13, 1e-6);
    EXPECT_EQ(o.rgb, (stepcheck::PmiPoint{0, 0, 0}));
    EXPECT_EQ(o.font, "continuous");
  }
  EXPECT_TRUE(datum->overrides.empty());
  ASSERT_EQ(size->overrides.size(), 1u);
  EXPECT_NEAR(size->overrides[0].rgb[0], 200.0 / 255, 1e-9);
  EXPECT_EQ(size->overrides[0].font, "dashed");
  EXPECT_NEAR(size->overrides[0].width, 0.18, 1e-6);

  // Annotation planes.
  EXPECT_EQ(flatness->planes, Strings{"Top view"});
  for (const PmiAnnotation* a : {datum, target, size}) EXPECT_EQ(a->planes, Strings{"Front view"}) << a->name;

  // Saved views with their cameras; the default saved view from AP242 edition 2 on.
  const PmiView* front = pmi.View("Front capture");
  const PmiView* top = pmi.View("Top capture");
  ASSERT_TRUE(front && top);
  EXPECT_EQ(front->projection, "CENTRAL");
  EXPECT_EQ(top->projection, "PARALLEL");
  // The clipping plane exists in AP203 edition 2 and AP242 only.
  EXPECT_EQ(front->clipping, p.ap242 || std::string_view(p.name) == "AP203E2");
  EXPECT_EQ(front->shown.size(), 3u);
  EXPECT_EQ(top->shown.size(), 1u);
  // The schemas define MODEL_GEOMETRIC_VIEW from AP242 edition 2 on.
  EXPECT_EQ(front->modelView, p.defaultView ? "MODEL_GEOMETRIC_VIEW" : "");
  EXPECT_EQ(front->validation.at("number of annotations"), 3);
  EXPECT_TRUE(Contains(flatness->views, "Top capture"));
  EXPECT_TRUE(Contains(size->views, "Front capture"));
  const PmiView* byDefault = pmi.View("default saved view");
  EXPECT_EQ(byDefault != nullptr, p.defaultView);
  if (byDefault) {
    // Flatness, datum and dimension are shown by default, the target is not.
    EXPECT_EQ(byDefault->shown.size(), 3u);
    EXPECT_FALSE(Contains(target->views, "default saved view"));
    EXPECT_NE(byDefault->camera, 0u);
  }

  // The datum relates to its target.
  if (p.ap242) {
    EXPECT_EQ(datum->related, std::vector<std::uint64_t>{target->callout});
  }

  // Validation properties of the representation and of each annotation.
  EXPECT_EQ(pmi.validation.at("number of annotations"), 4);
  EXPECT_EQ(pmi.validation.at("number of views"), 2);
  const char* lengthName = p.ap242 ? "tessellated curve length" : "polyline curve length";
  EXPECT_NEAR(flatness->validation.at(lengthName), flatness->length, 1e-6);
  if (p.ap242) {
    EXPECT_NEAR(flatness->validation.at("affected area"), 100, 1e-6);
    EXPECT_NEAR(size->validation.at("affected area"), 200, 1e-6);
    EXPECT_NEAR(flatness->validation.at("tessellated surface area"), 1, 1e-6);
    EXPECT_EQ(flatness->validation.at("number of facets"), 2);
    EXPECT_EQ(flatness->validation.at("affected curve length"), 0);
    // The target's front face is the datum's: its own affected geometry counts it again.
    EXPECT_NEAR(target->validation.at("affected area"), 100, 1e-6);
  }

  // The report: one entry per annotation whose tags match, and the counts.
  const QORReport* report = StaticReport();
  ASSERT_TRUE(report);
  const std::string text = report->GetText().ToUTF8();
  EXPECT_EQ(report->GetCount("   Annotation", 1), 4);
  EXPECT_EQ(report->GetCount("   Annotation", 0), 1);
  EXPECT_EQ(report->GetCount("   View", 1), 2);
  EXPECT_EQ(report->GetCount("   Capture", 1), 2);
  for (const char* tag : {"Nux", "TYP", "STYP", "ID", "POL", "LN", "GEO", "CNT", "X", "Y", "Z", "E_Nux"}) {
    const auto count = [&](const std::string& t) {
      std::size_t n = 0;
      for (std::size_t at = text.find(t); at != std::string::npos; at = text.find(t, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(std::string("<") + tag + ">"), count(std::string("</") + tag + ">")) << tag;
  }
  EXPECT_NE(text.find("<TYP>Vorn_Nux_SUBTYPE_Flatness</TYP> <STYP>Vorn_Nux_Form</STYP> <ID>Flatness.1</ID>"),
            std::string::npos)
      << text;
}

INSTANTIATE_TEST_SUITE_P(Protocols, AnnotatedPart,
                         ::testing::Values(Protocol{"AP242E1", true, false, true}, Protocol{"AP242E2", true, true, true},
                                           Protocol{"AP242E3", true, true, true}, Protocol{"AP242E4", true, true, true},
                                           Protocol{"AP214E3", false, false, false},
                                           Protocol{"AP203E2", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// OpenCASCADE reads the presentations of the graphic PMI (its reader takes the curve form, not
// the repositioned tessellated sets: the example host is run with tessellated PMI switched off,
// which the module reads when it is loaded) with their planes, and the saved views.
TEST_F(GraphicPmi, OpenCascadeReadsThePresentationsAndViews) {
  for (const char* protocol : {"AP242E1", "AP242E4"}) {
    const std::string out = Path(std::string(protocol) + ".stp").string();
    const hosttest::HostRun run =
        hosttest::RunHost("QORDXDisableNuxStepTess=1 ASAN_OPTIONS=detect_leaks=0",
                          std::string("--set protocol=") + protocol + " " + pmitest::DesignPath("annotated-part").string() + " " + out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Read(std::string(protocol) + ".stp");
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(out);
    ASSERT_EQ(occt.read, "done");
    ASSERT_EQ(occt.transfer, "done");
    const nlohmann::json& raw = occt.raw;
    Strings views;
    for (const auto& v : raw.at("views")) views.push_back(v.at("name"));
    EXPECT_TRUE(Contains(views, "Front capture")) << raw.at("views").dump();
    EXPECT_TRUE(Contains(views, "Top capture")) << raw.at("views").dump();
    for (const auto& v : raw.at("views"))
      if (v.at("name") == "Front capture") EXPECT_EQ(v.at("projection"), "central");
    // OpenCASCADE 7.6 takes the presentations where the main draughting model is a plain
    // DRAUGHTING_MODEL (edition 1): without semantic PMI each is a presentation of its own.
    if (std::string_view(protocol) != "AP242E1") continue;
    std::map<std::string, nlohmann::json> presented;
    for (const char* table : {"dimensions", "tolerances", "datums"})
      for (const auto& o : raw.at(table)) presented[o.at("presentation_name")] = o;
    ASSERT_EQ(presented.size(), 4u) << raw.at("dimensions").dump();
    const nlohmann::json& flatness = presented.at("Flatness.1");
    EXPECT_TRUE(flatness.at("has_plane").get<bool>());
    EXPECT_EQ(flatness.at("plane_normal"), (nlohmann::json{0.0, 0.0, 1.0}));
    const auto box = flatness.at("presentation_bbox").get<std::vector<double>>();
    EXPECT_NEAR(box[0], 2, 1e-5);
    EXPECT_NEAR(box[2], 10, 1e-5);
    EXPECT_NEAR(box[3], 8, 1e-5);
    EXPECT_NEAR(box[5], 10, 1e-5);
    for (const auto& [name, o] : presented) EXPECT_GT(o.at("presentation_edges").get<int>(), 0) << name;
  }
}

// Two annotation sets and three views, with semantic PMI off and on: a capture shows the
// annotations of its own set only (one listed twice once), the default saved view those of both
// sets, and the datum's relationship to its target is written once, not again after the second
// set; with semantic PMI on, the semantic PMI on the two faces is linked to its callouts.
TEST_F(GraphicPmi, TwoAnnotationSetsAndThreeViews) {
  for (const bool semantic : {false, true})
    for (const char* protocol : {"AP242E4", "AP242E1", "AP214E3"}) {
      SCOPED_TRACE(std::string(protocol) + (semantic ? " with" : " without") + " semantic PMI");
      Reset();
      Set("protocol", protocol);
      if (semantic) Set("semantic_annotations", "1");
      const std::string name = std::string(protocol) + (semantic ? "-semantic" : "") + ".stp";
      ASSERT_EQ(ExportText(pmitest::TwoSetDesign(), name), S_OK) << Messages();
      const auto [file, pmi] = ReadPmi(name);
      ASSERT_EQ(pmi.annotations.size(), 4u) << protocol;
      const PmiAnnotation* flatness = pmi.Find("Flatness.9");
      const PmiAnnotation* datum = pmi.Find("Datum.B");
      const PmiAnnotation* target = pmi.Find("Datum target.B1");
      const PmiAnnotation* size = pmi.Find("Linear dimension.9");
      ASSERT_TRUE(flatness && datum && target && size);
      const PmiView* one = pmi.View("Capture one");
      const PmiView* two = pmi.View("Capture two");
      ASSERT_TRUE(one && two);
      EXPECT_EQ(one->shown.size(), 2u) << protocol;
      EXPECT_EQ(two->shown.size(), 1u) << protocol;  // not the flatness of the first set
      EXPECT_FALSE(Contains(flatness->views, "Capture two")) << protocol;
      EXPECT_TRUE(Contains(size->views, "Capture two")) << protocol;
      EXPECT_EQ(flatness->planes, Strings{"Top plane"});
      EXPECT_EQ(pmi.validation.at("number of annotations"), 4);
      EXPECT_EQ(pmi.validation.at("number of views"), 2);
      const bool ap242 = std::string_view(protocol).starts_with("AP242");
      if (const PmiView* byDefault = pmi.View("default saved view"))
        EXPECT_EQ(byDefault->shown.size(), 2u) << protocol;  // the flatness and the dimension
      if (!ap242) {
        if (semantic) {
          EXPECT_EQ(flatness->semanticType, "") << protocol;
        }
        continue;
      }
      // One relationship, not one more after the second set.
      EXPECT_EQ(datum->related, std::vector<std::uint64_t>{target->callout});
      stepcheck::Navigator nav(file);
      EXPECT_EQ(nav.OfType("DRAUGHTING_CALLOUT_RELATIONSHIP").size(), 1u) << protocol;
      if (!semantic) continue;
      EXPECT_EQ(flatness->semanticType, "FLATNESS_TOLERANCE");
      EXPECT_EQ(flatness->semanticFaces, Strings{"top"});
      EXPECT_EQ(datum->semanticType, "DATUM_FEATURE");
      EXPECT_EQ(datum->semanticFaces, Strings{"front"});
      EXPECT_EQ(size->semanticType, "");
      EXPECT_EQ(pmi.validation.at("number of PMI presentation elements"), 2);
    }
}

// With "QORDXSTEPNux_UnicodeString" set when the annotations are written, each annotation's
// validation properties hold its text as an "equivalent Unicode string" (the dimension's "±"
// too), in AP242 and outside it; without it, none.
TEST_F(GraphicPmi, TheUnicodeStringSwitchWritesEachAnnotationsText) {
  const std::map<std::string, std::string> texts = {
      {"Flatness.1", "0.05"}, {"Datum.A", "A"}, {"Datum target.A1", "A1"}, {"Linear dimension.1", "10 \u00b10.1"}};
  for (const char* protocol : {"AP242E4", "AP214E3", "AP203E2"})
    for (const bool set : {true, false}) {
      SCOPED_TRACE(std::string(protocol) + (set ? " with" : " without") + " the switch");
      Reset();
      const testenv::ScopedEnv unicode("QORDXSTEPNux_UnicodeString", set);
      const PmiReport pmi = ExportAnnotatedPart(protocol, std::string(protocol) + (set ? "-on" : "-off") + ".stp");
      ASSERT_EQ(pmi.annotations.size(), 4u);
      for (const PmiAnnotation& a : pmi.annotations) {
        const auto text = a.validationTexts.find("equivalent Unicode string");
        if (!set) {
          EXPECT_EQ(text, a.validationTexts.end()) << a.name;
          continue;
        }
        ASSERT_NE(text, a.validationTexts.end()) << a.name;
        EXPECT_EQ(text->second, texts.at(a.name)) << a.name;
      }
    }
}

// Without "QORDXSTEPNux_AlwaysCreateMappingTable_OnlyDebug" at load (this process), a mapping
// table the platform refuses requests no complete applicative data table; the export goes on.
// (With it set: tests/loadtime, a process started with it.)
TEST_F(GraphicPmi, ARefusedMappingTableRequestsNothingWithoutTheSwitch) {
  ASSERT_EQ(std::getenv("QORDXSTEPNux_AlwaysCreateMappingTable_OnlyDebug"), nullptr);
  QORDXApplicativeDataMapping::DeleteInstance();
  Set("protocol", "AP242E4");
  ASSERT_EQ(ExportText(pmitest::WithEmptyMappingTable("3dTessellatedAnnotationRepresentation"), "part.stp"), S_OK)
      << Messages();
  const QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::GetInstance();
  EXPECT_FALSE(mapping && mapping->IsCompleteTable());
  EXPECT_EQ(stepcheck::ReadPmi(Read("part.stp")).annotations.size(), 4u);
}

// Exporting the same design twice in one process gives the same file but for the time stamp.
TEST_F(GraphicPmi, ASecondExportOfTheSameDesignWritesTheSameFile) {
  for (const char* protocol : {"AP242E4", "AP214E3"}) {
    Set("protocol", protocol);
    Set("semantic_annotations", "1");
    ASSERT_EQ(ExportFile("annotated-part", std::string(protocol) + "-1.stp"), S_OK);
    ASSERT_EQ(ExportFile("annotated-part", std::string(protocol) + "-2.stp"), S_OK);
    const auto withoutStamp = [&](const std::string& name) {
      std::string text = readback::ReadAll(Path(name));
      const std::size_t at = text.find("FILE_NAME(");
      const std::size_t end = text.find(";", at);
      if (at != std::string::npos && end != std::string::npos) text.erase(at, end - at);
      return text;
    };
    EXPECT_EQ(withoutStamp(std::string(protocol) + "-1.stp"), withoutStamp(std::string(protocol) + "-2.stp"))
        << protocol;
    Reset();
  }
}

// Protocols that take no graphic PMI write none, also after an export that took it, and
// annotations can be switched off.
TEST_F(GraphicPmi, NoGraphicPmiWhereItIsNotTaken) {
  Set("protocol", "AP214E3");
  ASSERT_EQ(ExportFile("annotated-part", "e3.stp"), S_OK);
  EXPECT_NE(readback::ReadAll(Path("e3.stp")).find("ANNOTATION_OCCURRENCE"), std::string::npos);
  for (const auto& [protocol, annotations] :
       {std::pair{"AP214", "1"}, std::pair{"AP242E4", "0"}, std::pair{"AP203", "1"}}) {
    Reset();
    Set("protocol", protocol);
    Set("annotations", annotations);
    const std::string name = std::string(protocol) + annotations + ".stp";
    ASSERT_EQ(ExportFile("annotated-part", name), S_OK);
    const std::string text = readback::ReadAll(Path(name));
    EXPECT_EQ(text.find("DRAUGHTING_MODEL"), std::string::npos) << name;
    EXPECT_EQ(text.find("ANNOTATION_OCCURRENCE"), std::string::npos) << name;
  }
}

}  // namespace
