// Semantic PMI written by the host's semantic-PMI writer on the faces its annotations name and
// linked to the graphic PMI: our own reader follows each callout to its semantic counterpart and
// the faces that applies to, OpenCASCADE reads the tolerances, datums and dimensions with their
// values and faces, and the schema check passes. (The design with two annotation sets and
// three views is exported with semantic PMI on beside the graphic PMI tests.)
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>

#include "QORDictionary.h"
#include "QORExchangeErr.h"
#include "QORIDXHostEngines.h"

#include "checks/OcctCheck.h"
#include "checks/PmiRead.h"
#include "module/ExampleHost.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using stepcheck::PmiAnnotation;
using stepcheck::PmiReport;
using Strings = std::vector<std::string>;

class SemanticPmi : public pmitest::PmiExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(SemanticPmi, EachCalloutLeadsToItsSemanticPmiAndItsFaces) {
  Set("protocol", GetParam());
  Set("semantic_annotations", "1");
  ASSERT_EQ(ExportFile("annotated-part", "part.stp"), S_OK) << Messages();
  const PmiReport pmi = ReadPmi("part.stp").pmi;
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

// Semantic PMI is asked for but not graphic PMI, or the document has no semantic annotations:
// nothing is linked and no link count is written; the export still succeeds.
TEST_F(SemanticPmi, NothingToLinkWritesNoLinkCount) {
  Set("protocol", "AP242E4");
  Set("semantic_annotations", "1");
  Set("annotations", "0");
  ASSERT_EQ(ExportFile("annotated-part", "off.stp"), S_OK);
  EXPECT_EQ(readback::ReadAll(Path("off.stp")).find("number of PMI presentation elements"), std::string::npos);
  EXPECT_EQ(readback::ReadAll(Path("off.stp")).find("FLATNESS_TOLERANCE"), std::string::npos);

  nlohmann::ordered_json design = pmitest::AnnotatedPart();
  nlohmann::ordered_json& reps = design["products"][0]["representations"];
  reps.erase(std::remove_if(reps.begin(), reps.end(),
                            [](const nlohmann::ordered_json& r) { return r["type"] == "3dSemanticAnnotationRepresentation"; }),
             reps.end());
  Set("annotations", "1");
  ASSERT_EQ(ExportText(design.dump(), "graphic.stp"), S_OK);
  const PmiReport pmi = ReadPmi("graphic.stp").pmi;
  EXPECT_EQ(pmi.annotations.size(), 4u);
  EXPECT_EQ(pmi.validation.count("number of PMI presentation elements"), 0u);
}

constexpr QORRegistrationFunction kWithoutMultiCADEngine[] = {
    [] { return QORDictionary::RegisterCreator("DerirUVUVerevuVIZ", +[]() -> QORBaseUnknown* { return nullptr; }); },
};
constexpr QORRegistrationFunction kWithoutGenericEngine[] = {
    [] { return QORDictionary::RegisterCreator("TPSGenericEnginePMI", +[]() -> QORBaseUnknown* { return nullptr; }); },
};

// The exchange option "multicad_semantic_pmi_engine" hands the semantic PMI to the multi-CAD
// engine, which reads it from the input document: with the generic engine missing the semantic
// PMI is still written and linked, and with the multi-CAD engine missing it is not (an engine
// failure does not fail the save); without the option the generic engine alone writes it.
TEST_F(SemanticPmi, TheMultiCadOptionPicksTheMultiCadEngine) {
  const struct {
    const char* name;
    bool multiCAD;
    std::span<const QORRegistrationFunction> rows;
    bool written;
  } cases[] = {{"multi-CAD, no generic engine", true, kWithoutGenericEngine, true},
               {"multi-CAD, no multi-CAD engine", true, kWithoutMultiCADEngine, false},
               {"generic, no multi-CAD engine", false, kWithoutMultiCADEngine, true},
               {"generic, no generic engine", false, kWithoutGenericEngine, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceComponents(c.rows);
    Reset();
    Set("protocol", "AP242E4");
    Set("semantic_annotations", "1");
    const std::string name = "case" + std::to_string(++n) + ".stp";
    const Options options = {{"multicad_semantic_pmi_engine", c.multiCAD ? "True" : "False"}};
    ASSERT_EQ(ExportFile("annotated-part", name, options), S_OK) << Messages();
    const PmiReport pmi = ReadPmi(name).pmi;
    ASSERT_EQ(pmi.annotations.size(), 4u);
    const PmiAnnotation* flatness = pmi.Find("Flatness.1");
    const PmiAnnotation* size = pmi.Find("Linear dimension.1");
    ASSERT_TRUE(flatness && size);
    if (!c.written) {
      EXPECT_EQ(flatness->semanticType, "");
      EXPECT_EQ(pmi.validation.count("number of PMI presentation elements"), 0u);
      continue;
    }
    EXPECT_EQ(flatness->semanticType, "FLATNESS_TOLERANCE");
    EXPECT_EQ(flatness->semanticFaces, Strings{"top"});
    EXPECT_EQ(pmi.Find("Datum.A")->semanticFaces, Strings{"front"});
    EXPECT_EQ(size->semanticType, "DIMENSIONAL_SIZE");
    EXPECT_EQ(size->semanticFaces, (Strings{"left", "right"}));
    EXPECT_EQ(pmi.validation.at("number of PMI presentation elements"), 3);
  }
}

// A semantic-PMI writer of the test's own that refuses every representation's data.
class RefusingWriter final : public virtual QORIDXCreateSemanticPMI {
 public:
  static QORBaseUnknown* Create() { return static_cast<QORIDXCreateSemanticPMI*>(new RefusingWriter); }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out || iid != QORIDXCreateSemanticPMI::kIID) return QORBaseUnknown::QueryInterface(iid, out);
    AddRef();
    *out = static_cast<QORIDXCreateSemanticPMI*>(this);
    return S_OK;
  }
  HRESULT InitializeWithCarrier(const QORBaseUnknown_var&) override { return E_FAIL; }
  HRESULT Finish() override { return S_OK; }
  HRESULT LinkGraphicToSemantic(void*, const QORBaseUnknown_var&) override { return E_FAIL; }
  HRESULT WriteSemanticAnnotation(const QORBaseUnknown_var&) override { return E_FAIL; }

 private:
  ~RefusingWriter() override = default;
};

constexpr QORRegistrationFunction kMissingWriter[] = {
    [] { return QORDictionary::RegisterCreator("WriteStepPMI", +[]() -> QORBaseUnknown* { return nullptr; }); },
};
constexpr QORRegistrationFunction kRefusingWriter[] = {
    [] { return QORDictionary::RegisterCreator("WriteStepPMI", &RefusingWriter::Create); },
};

// Semantic PMI asked for and a host whose semantic-PMI writer is missing or refuses: the save
// fails and says why, and leaves the target folder as it was (a file there before keeps its
// content) rather than write a file with the graphic PMI only; in the modes of one file per part
// and for the annotation sets of a document too. The same saves with the host's own writer
// succeed.
TEST_F(SemanticPmi, AWriterMissingOrRefusingFailsTheSaveAndLeavesTheTargetAlone) {
  const struct {
    const char* name;
    std::span<const QORRegistrationFunction> rows;
  } writers[] = {{"missing", kMissingWriter}, {"refusing", kRefusingWriter}};
  const std::string part = pmitest::AnnotatedPart().dump();
  // Annotation sets of the document's own, which the host's exporter writes into the root
  // through a representation document of theirs; its one product has no geometry.
  const std::string notes = R"({"name": "notes", "representations": [
      {"type": "AnnotationSetRepresentation", "name": "notes"},
      {"type": "3dTessellatedAnnotationRepresentation", "name": "assembly pmi", "sets": [
        {"name": "Notes", "default_view": true, "members": [
          {"key": "note", "type": "Vorn_Nux_NonSemantic", "subtype": "Vorn_Nux_SUBTYPE_FlagNote", "name": "Note",
           "text": "torque 5 Nm", "plane": {"origin": [0, 0, 0], "first": [1, 0, 0], "second": [0, 1, 0]},
           "components": [{"lines": {"points": [[0, 0], [4, 0]]}}]}]}]}],
    "products": [{"id": "box", "name": "Box"}]})";
  const struct {
    const char* name;
    const char* protocol;
    const char* mode;
    const std::string& design;
    const char* representation;  // as the message names it
    const char* target;
  } saves[] = {{"single-file", "AP242E4", "0", part, "annotated-block", "part.stp"},
               {"file-per-part", "AP242E4", "3", part, "annotated-block", "part.stp"},
               {"annotation-sets", "AP242E4", "0", notes, "assembly pmi", "part.stp"}};

  for (const auto& writer : writers)
    for (const auto& save : saves) {
      SCOPED_TRACE(std::string(writer.name) + ", " + save.name);
      ReplaceComponents(writer.rows);
      Reset();
      QORExchangeErr::CreateInstance()->Clear();
      Set("protocol", save.protocol);
      Set("semantic_annotations", "1");
      Set("assembly_mode", save.mode);
      const std::string folderName = std::string(writer.name) + "-" + save.name;
      const fs::path folder = Path(folderName);
      fs::create_directories(folder);
      const fs::path target = folder / save.target;
      { std::ofstream(target) << "earlier"; }

      EXPECT_TRUE(FAILED(ExportText(save.design, folderName + "/" + save.target)));
      const std::string messages = Messages();
      EXPECT_NE(messages.find(std::string("The semantic PMI of representation ") + save.representation +
                              " could not be written: the host's semantic PMI writer (WriteStepPMI) is missing "
                              "or refused it."),
                std::string::npos)
          << messages;
      EXPECT_NE(messages.find("could not be written: the save is given up"), std::string::npos) << messages;
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, Strings{save.target});
      EXPECT_EQ(readback::ReadAll(target), "earlier");
    }

  // The host's own writer: the same saves succeed.
  ReloadComponents();
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    Reset();
    Set("protocol", save.protocol);
    Set("semantic_annotations", "1");
    Set("assembly_mode", save.mode);
    const std::string name = std::string(save.name) + "-" + save.target;
    ASSERT_EQ(ExportText(save.design, name), S_OK) << Messages();
    const PmiReport pmi = ReadPmi(name).pmi;
    ASSERT_FALSE(pmi.annotations.empty());
    if (&save.design == &part) EXPECT_EQ(pmi.Find("Flatness.1")->semanticType, "FLATNESS_TOLERANCE");
  }

  // Protocols whose files hold no semantic PMI lose none: their saves succeed as before, with the
  // graphic PMI where the protocol takes it, and say nothing of the writer.
  for (const auto& [protocol, target] : {std::pair{"AP214E3", "part.stp"}, std::pair{"IFC4", "part.ifc"}}) {
    SCOPED_TRACE(protocol);
    ReplaceComponents(kMissingWriter);
    Reset();
    QORExchangeErr::CreateInstance()->Clear();
    Set("protocol", protocol);
    Set("semantic_annotations", "1");
    const std::string name = std::string(protocol) + "-" + target;
    ASSERT_EQ(ExportText(part, name), S_OK) << Messages();
    EXPECT_EQ(Messages().find("semantic PMI"), std::string::npos) << Messages();
    if (std::string_view(protocol) == "AP214E3") EXPECT_EQ(ReadPmi(name).pmi.annotations.size(), 4u);
  }
}

// The example host with no semantic-PMI writer among its components (none loaded): it prints
// why the save failed and "nothing saved", exits non-zero and writes nothing into the folder.
TEST_F(SemanticPmi, TheExampleHostReportsTheMissingWriterAndExitsNonZero) {
  const fs::path folder = Path("host");
  fs::create_directories(folder);
  const hosttest::HostRun run =
      hosttest::RunHost("STEPEXPORT_HOST_COMPONENTS=" + Path("none.so").string() + " ASAN_OPTIONS=detect_leaks=0",
                        "--set protocol=AP242E4 --set semantic_annotations=1 " +
                            pmitest::DesignPath("annotated-part").string() + " " + (folder / "part.stp").string());
  ASSERT_LT(run.exitCode, 128) << "ended by a signal: " << run.output;
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::string& err = run.output;
  EXPECT_NE(err.find("The semantic PMI of representation annotated-block could not be written"), std::string::npos)
      << err;
  EXPECT_NE(err.find("nothing saved"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
