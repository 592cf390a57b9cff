#pragma once
// Fixture of the PMI export tests: the host's components (semantic-PMI writer and engines,
// annotation-set exporter) loaded beside the module as a host loads them, designs exported through
// the export task, and the written files read back by the schema check.
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "QORExchangeDesignFile.h"
#include "QORModule.h"
#include "QORReport.h"
#include "checks/PmiRead.h"
#include "checks/StepCheck.h"
#include "module/FileReadBack.h"
#include "module/part42/Part42TestSupport.h"

namespace pmitest {

namespace fs = std::filesystem;

inline fs::path DesignPath(const std::string& name) {
  return fs::path(__FILE__).parent_path() / "../../../examples/designs" / (name + ".json");
}

// The shipped annotated part, parsed: for designs made from it.
inline nlohmann::ordered_json AnnotatedPart() {
  std::ifstream in(DesignPath("annotated-part"));
  return nlohmann::ordered_json::parse(in);
}

// The annotated part's block with two annotation sets: a flatness on the top face and a datum
// with its target on the front face, shown in an annotation plane and a capture; then a second
// set whose dimension a second capture shows (that capture also lists the flatness of the first
// set). Semantic annotations: the flatness and the datum.
inline std::string TwoSetDesign() {
  nlohmann::ordered_json design = AnnotatedPart();
  nlohmann::ordered_json& reps = design["products"][0]["representations"];
  const nlohmann::ordered_json plane = {{"origin", {0, 0, 10}}, {"first", {1, 0, 0}}, {"second", {0, 1, 0}}};
  const nlohmann::ordered_json front = {{"origin", {0, 0, 0}}, {"first", {1, 0, 0}}, {"second", {0, 0, 1}}};
  const nlohmann::ordered_json frame = {{"lines", {{"points", {{2, 2}, {8, 2}, {8, 4}, {2, 4}}}, {"mode", 2}}}};
  const nlohmann::ordered_json camera = {{"eye", {5, 5, 40}}, {"sight", {0, 0, -1}}, {"up", {0, 1, 0}}, {"target", {5, 5, 5}},
                       {"type", "3D_ORTHOGONAL_CAMERA"}, {"zoom", 2}};
  nlohmann::ordered_json first = nlohmann::ordered_json::array({
      {{"key", "flat"}, {"type", "Vorn_Nux_Form"}, {"subtype", "Vorn_Nux_SUBTYPE_Flatness"}, {"name", "Flatness.9"},
       {"default_view", true}, {"colour", {0, 0, 0}}, {"plane", plane}, {"geometry", {102}}, {"components", {frame}}},
      {{"key", "datum"}, {"type", "Vorn_Nux_Datum"}, {"subtype", "Vorn_Nux_SUBTYPE_DatumSimple"}, {"name", "Datum.B"},
       {"colour", {0, 0, 0}}, {"plane", front}, {"geometry", {103}}, {"related", {"target"}},
       {"components", {frame}}},
      {{"key", "target"}, {"type", "Vorn_Nux_Datum"}, {"subtype", "Vorn_Nux_SUBTYPE_DatumTarget"},
       {"name", "Datum target.B1"}, {"colour", {0, 0, 0}}, {"plane", front}, {"geometry", {103}},
       {"components", {frame}}},
      {{"key", "plane-1"}, {"type", "Vorn_Nux_View"}, {"subtype", "Vorn_Nux_SUBTYPE_View"}, {"name", "Top plane"},
       {"plane", plane}, {"related", {"flat"}}},
      {{"key", "capture-1"}, {"type", "Vorn_Nux_Capture"}, {"subtype", "Vorn_Nux_SUBTYPE_Group"},
       {"name", "Capture one"}, {"related", {"flat", "datum", "datum"}}, {"camera", camera}},
  });
  nlohmann::ordered_json second = nlohmann::ordered_json::array({
      {{"key", "size"}, {"type", "Vorn_Nux_SizeAndDimension"}, {"subtype", "Vorn_Nux_SUBTYPE_LinearDimension"},
       {"name", "Linear dimension.9"}, {"default_view", true}, {"colour", {0, 0, 0}}, {"plane", front},
       {"geometry", {106, 104}}, {"components", {{{"lines", {{"points", {{0, 12}, {10, 12}}}}}}}}},
      {{"key", "capture-2"}, {"type", "Vorn_Nux_Capture"}, {"subtype", "Vorn_Nux_SUBTYPE_Group"},
       {"name", "Capture two"}, {"related", {"size", "flat"}}, {"camera", camera}},
  });
  for (nlohmann::ordered_json& rep : reps) {
    if (rep["type"] == "3dTessellatedAnnotationRepresentation") {
      rep["sets"] = nlohmann::ordered_json::array({{{"name", "Set one"}, {"default_view", true}, {"members", first}},
                                 {{"name", "Set two"}, {"default_view", true}, {"members", second}}});
    } else if (rep["type"] == "3dSemanticAnnotationRepresentation") {
      rep["annotations"] = nlohmann::ordered_json::array(
          {{{"kind", "flatness"}, {"name", "Flatness.9"}, {"value", 0.02}, {"faces", {102}}, {"graphic", "flat"}},
           {{"kind", "datum"}, {"name", "Datum.B"}, {"label", "B"}, {"faces", {103}}, {"graphic", "datum"}}});
    }
  }
  return design.dump();
}

// The annotated part whose annotation representation of `type` ("3dTessellatedAnnotation..."
// or "3dSemanticAnnotationRepresentation") hands out an empty identifier mapping table, which the
// platform does not accept.
inline std::string WithEmptyMappingTable(std::string_view type) {
  nlohmann::ordered_json design = AnnotatedPart();
  for (nlohmann::ordered_json& rep : design["products"][0]["representations"])
    if (rep["type"] == type) rep["mapping"] = nlohmann::ordered_json::array();
  return design.dump();
}

// A written file read back: the schema check's reading and the PMI our reader found in it.
struct PmiFile {
  stepcheck::File file;
  stepcheck::PmiReport pmi;
};

class PmiExport : public part42test::Part42Export {
 protected:
  void SetUp() override {
    Part42Export::SetUp();
    LoadComponents();
  }
  void TearDown() override {
    UnloadComponents();
    replacements_.reset();
    Part42Export::TearDown();
  }
  // A host without its components.
  void UnloadComponents() {
    if (components_) {
      EXPECT_EQ(QORUnloadModule(components_), S_OK);
    }
    components_ = nullptr;
  }
  // A host whose components of the names the rows register are the test's own (a null creator:
  // a component the host lacks), the others its usual ones: the rows are registered before the
  // host's library is loaded again, so that its registrations of those names find them taken.
  void ReplaceComponents(std::span<const QORRegistrationFunction> rows) {
    UnloadComponents();
    replacements_.reset();  // before the next rows are registered: their names are taken till then
    replacements_ = std::make_unique<QORModule>("pmi-test-components", rows);
    LoadComponents();
  }
  // A host with its usual components again, none of the test's own.
  void ReloadComponents() {
    UnloadComponents();
    replacements_.reset();
    LoadComponents();
  }

  HRESULT ExportText(std::string_view text, const std::string& name, const Options& options = {}) {
    std::string error;
    const QORDXDesign design = ReadDesignText(text, error);
    EXPECT_TRUE(design) << error;
    return design ? Export(design, name, options) : E_FAIL;
  }
  HRESULT ExportFile(const std::string& design, const std::string& name, const Options& options = {}) {
    std::string error;
    const QORDXDesign loaded = LoadDesignFile(DesignPath(design).string(), error);
    EXPECT_TRUE(loaded) << error;
    return loaded ? Export(loaded, name, options) : E_FAIL;
  }
  // Reads a written file back (the schema check finding no fault) with its PMI, in which our
  // reader finds no problem.
  PmiFile ReadPmi(const std::string& name) const {
    PmiFile read{Read(name), {}};
    read.pmi = stepcheck::ReadPmi(read.file);
    EXPECT_TRUE(read.pmi.problems.empty()) << name << ": " << read.pmi.ProblemText();
    return read;
  }

  void* components_ = nullptr;
  std::unique_ptr<QORModule> replacements_;

 private:
  void LoadComponents() {
    std::string error;
    components_ = QORLoadModule(STEPEXPORT_HOST_COMPONENTS_PATH, &error);
    ASSERT_TRUE(components_) << error;
  }
};

// The same with the export report a host creates, emptied for each test.
class ReportedPmiExport : public PmiExport {
 protected:
  void SetUp() override {
    PmiExport::SetUp();
    QORReport::CreateInstance()->Clear();
  }
  void TearDown() override {
    QORReport::DeleteInstance();
    PmiExport::TearDown();
  }
};

}  // namespace pmitest
