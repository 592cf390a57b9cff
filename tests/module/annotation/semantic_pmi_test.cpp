// Semantic PMI written by the host's semantic-PMI writer on the faces its annotations name and
// linked to the graphic PMI: our own reader follows each callout to its semantic counterpart and
// the faces that applies to, OpenCASCADE reads the tolerances, datums and dimensions with their
// values and faces, and the schema check passes. A design with two annotation sets and three
// views shows each set's annotations, views and datum relationships written once.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "checks/OcctCheck.h"
#include "checks/PmiRead.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using stepcheck::PmiAnnotation;
using stepcheck::PmiReport;
using Strings = std::vector<std::string>;

class SemanticPmi : public pmitest::PmiExport, public ::testing::WithParamInterface<const char*> {
 protected:
  PmiReport ExportRead(const std::string& name) {
    const stepcheck::File file = Read(name);
    PmiReport pmi = stepcheck::ReadPmi(file);
    EXPECT_TRUE(pmi.problems.empty()) << pmi.ProblemText();
    return pmi;
  }
};

TEST_P(SemanticPmi, EachCalloutLeadsToItsSemanticPmiAndItsFaces) {
  Set("protocol", GetParam());
  Set("semantic_annotations", "1");
  ASSERT_EQ(ExportFile("annotated-part", "part.stp"), S_OK) << Messages();
  const PmiReport pmi = ExportRead("part.stp");
  const PmiAnnotation* flatness = pmi.Find("Flatness.1");
  const PmiAnnotation* datum = pmi.Find("Datum.A");
  const PmiAnnotation* target = pmi.Find("Datum target.A1");
  const PmiAnnotation* size = pmi.Find("Linear dimension.1");
  ASSERT_TRUE(flatness && datum && target && size);

  EXPECT_EQ(flatness->semanticType, "FLATNESS_TOLERANCE");
  EXPECT_NEAR(flatness->semanticValue, 0.05, 1e-12);
  EXPECT_EQ(flatness->semanticFaces, Strings{"top"});
  EXPECT_EQ(datum->semanticType, "DATUM_FEATURE");
  EXPECT_EQ(datum->datum, "A");
  EXPECT_EQ(datum->semanticFaces, Strings{"front"});
  EXPECT_EQ(size->semanticType, "DIMENSIONAL_SIZE");
  EXPECT_NEAR(size->semanticValue, 10, 1e-12);
  ASSERT_TRUE(size->hasLimits);
  EXPECT_NEAR(size->lower, -0.1, 1e-12);
  EXPECT_NEAR(size->upper, 0.1, 1e-12);
  EXPECT_EQ(size->semanticFaces, (Strings{"left", "right"}));
  // The target has no semantic annotation behind it.
  EXPECT_EQ(target->semanticType, "");
  EXPECT_EQ(pmi.validation.at("number of PMI presentation elements"), 3);

  // OpenCASCADE reads the flatness on one face with the plane of its presentation, and the
  // size with its value and limits (it reads a datum only through a tolerance's datum system,
  // and the tessellated presentation not at all).
  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path("part.stp").string());
  ASSERT_EQ(occt.transfer, "done");
  const json& raw = occt.raw;
  bool flatnessRead = false, sizeRead = false;
  for (const auto& t : raw.at("tolerances"))
    if (t.at("semantic_name") == "Flatness.1") {
      flatnessRead = true;
      EXPECT_NEAR(t.at("value").get<double>(), 0.05, 1e-9) << t.dump();
      EXPECT_EQ(t.at("shapes").size(), 1u) << t.dump();
      EXPECT_TRUE(t.at("has_plane").get<bool>()) << t.dump();
      EXPECT_EQ(t.at("plane_origin"), (json{0.0, 0.0, 10.0})) << t.dump();
    }
  for (const auto& d : raw.at("dimensions"))
    if (std::abs(d.at("value").get<double>() - 10) < 1e-9) {
      sizeRead = true;
      EXPECT_NEAR(std::abs(d.at("lower").get<double>()), 0.1, 1e-9) << d.dump();
      EXPECT_NEAR(d.at("upper").get<double>(), 0.1, 1e-9) << d.dump();
      EXPECT_FALSE(d.at("shapes").empty()) << d.dump();  // the two faces as one shape
    }
  EXPECT_TRUE(flatnessRead) << raw.at("tolerances").dump();
  EXPECT_TRUE(sizeRead) << raw.at("dimensions").dump();
}

INSTANTIATE_TEST_SUITE_P(Editions, SemanticPmi, ::testing::Values("AP242E1", "AP242E2", "AP242E3", "AP242E4"),
                         [](const auto& info) { return std::string(info.param); });

// Two annotation sets and three views: each view shows the annotations of its own set only (an
// annotation listed twice once), the datum's relationship to its target is written once, and the
// semantic PMI on the two faces is linked to its callouts.
TEST_F(SemanticPmi, TwoSetsThreeViewsAndSemanticAnnotationsOnTwoFaces) {
  for (const char* protocol : {"AP242E4", "AP242E1", "AP214E3"}) {
    Reset();
    Set("protocol", protocol);
    Set("semantic_annotations", "1");
    const std::string name = std::string(protocol) + ".stp";
    ASSERT_EQ(ExportText(pmitest::TwoSetDesign(), name), S_OK) << Messages();
    const PmiReport pmi = ExportRead(name);
    const bool ap242 = std::string_view(protocol).starts_with("AP242");
    ASSERT_EQ(pmi.annotations.size(), 4u) << protocol;
    const PmiAnnotation* flatness = pmi.Find("Flatness.9");
    const PmiAnnotation* datum = pmi.Find("Datum.B");
    const PmiAnnotation* size = pmi.Find("Linear dimension.9");
    ASSERT_TRUE(flatness && datum && size);
    const auto* one = pmi.View("Capture one");
    const auto* two = pmi.View("Capture two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->shown.size(), 2u) << protocol;
    EXPECT_EQ(two->shown.size(), 1u) << protocol;  // not the flatness of the first set
    EXPECT_EQ(flatness->planes, Strings{"Top plane"});
    EXPECT_EQ(pmi.validation.at("number of annotations"), 4);
    EXPECT_EQ(pmi.validation.at("number of views"), 2);
    if (!ap242) {
      EXPECT_EQ(flatness->semanticType, "") << protocol;
      continue;
    }
    // One relationship, not one more after the second set.
    EXPECT_EQ(datum->related.size(), 1u) << protocol;
    const stepcheck::File file = stepcheck::ReadFile(Path(name).string());
    stepcheck::Navigator nav(file);
    EXPECT_EQ(nav.OfType("DRAUGHTING_CALLOUT_RELATIONSHIP").size(), 1u) << protocol;
    EXPECT_EQ(flatness->semanticType, "FLATNESS_TOLERANCE");
    EXPECT_EQ(flatness->semanticFaces, Strings{"top"});
    EXPECT_EQ(datum->semanticType, "DATUM_FEATURE");
    EXPECT_EQ(datum->semanticFaces, Strings{"front"});
    EXPECT_EQ(size->semanticType, "");
    EXPECT_EQ(pmi.validation.at("number of PMI presentation elements"), 2);
  }
}

// Semantic PMI is asked for but not graphic PMI, or the document has no semantic annotations:
// nothing is linked and no link count is written; the export still succeeds.
TEST_F(SemanticPmi, NothingToLinkWritesNoLinkCount) {
  Set("protocol", "AP242E4");
  Set("semantic_annotations", "1");
  Set("annotations", "0");
  ASSERT_EQ(ExportFile("annotated-part", "off.stp"), S_OK);
  EXPECT_EQ(readback::ReadAll(Path("off.stp")).find("number of PMI presentation elements"), std::string::npos);
  EXPECT_EQ(readback::ReadAll(Path("off.stp")).find("FLATNESS_TOLERANCE"), std::string::npos);

  std::ifstream in(pmitest::DesignPath("annotated-part"));
  nlohmann::ordered_json design = nlohmann::ordered_json::parse(in);
  nlohmann::ordered_json& reps = design["products"][0]["representations"];
  reps.erase(std::remove_if(reps.begin(), reps.end(),
                            [](const nlohmann::ordered_json& r) { return r["type"] == "3dSemanticAnnotationRepresentation"; }),
             reps.end());
  Set("annotations", "1");
  ASSERT_EQ(ExportText(design.dump(), "graphic.stp"), S_OK);
  const PmiReport pmi = ExportRead("graphic.stp");
  EXPECT_EQ(pmi.annotations.size(), 4u);
  EXPECT_EQ(pmi.validation.count("number of PMI presentation elements"), 0u);
}

// A host without its semantic-PMI writer: the representation's import fails at the semantic
// step, which the save does not see; the graphic PMI is written, the semantic PMI is not.
TEST_F(SemanticPmi, WithoutTheWriterOnlyTheGraphicPmiIsWritten) {
  UnloadComponents();
  Set("protocol", "AP242E4");
  Set("semantic_annotations", "1");
  ASSERT_EQ(ExportFile("annotated-part", "part.stp"), S_OK);
  const PmiReport pmi = ExportRead("part.stp");
  EXPECT_EQ(pmi.annotations.size(), 4u);
  for (const PmiAnnotation& a : pmi.annotations) EXPECT_EQ(a.semanticType, "") << a.name;
}

}  // namespace
