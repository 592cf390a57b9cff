// The annotation sets of a document (its "AnnotationSetRepresentation") through the host's
// annotation-set exporter: an assembly whose document holds them exports in every protocol and
// assembly mode, its files pass the schema check and OpenCASCADE reads them, and the assembly's
// annotations are in the root's file only; a host without the exporter gets the failure, not a
// file that lacks them.
#include "checks/OcctCheck.h"
#include "checks/PmiRead.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Hosted = pmitest::PmiExport;

// An assembly of two parts whose own document holds annotation sets: the assembly-level notes.
constexpr const char* kAnnotatedAssembly = R"({
  "name": "annotated assembly",
  "representations": [
    { "type": "AnnotationSetRepresentation", "name": "assembly notes" },
    { "type": "3dTessellatedAnnotationRepresentation", "name": "assembly pmi",
      "sets": [ { "name": "Assembly set", "default_view": true, "members": [
        { "key": "note", "type": "Vorn_Nux_NonSemantic", "subtype": "Vorn_Nux_SUBTYPE_FlagNote",
          "name": "Assembly note", "text": "torque 5 Nm",
          "plane": {"origin": [0, 0, 0], "first": [1, 0, 0], "second": [0, 1, 0]},
          "components": [ {"lines": {"points": [[0, 0], [4, 0], [4, 2]]}} ] } ] } ] } ],
  "products": [
    { "id": "hinge", "name": "Hinge",
      "instances": [ { "id": "plate.1", "product": "plate" },
                     { "id": "pin.1", "product": "pin", "translation": [-20, 0, 5] } ] },
    { "id": "plate", "name": "Plate", "representations": [ { "type": "BoundaryRepresentation", "name": "plate" } ] },
    { "id": "pin", "name": "Pin", "representations": [ { "type": "BoundaryRepresentation", "name": "pin" } ] }
  ]
})";

struct Case {
  const char* protocol;
  int mode;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.protocol << " mode " << c.mode; }
};

class AnnotationSets : public pmitest::PmiExport, public ::testing::WithParamInterface<Case> {};

TEST_P(AnnotationSets, AnAssemblyWithAnnotationSetsExportsAndReadsBack) {
  const Case c = GetParam();
  Set("protocol", c.protocol);
  Set("assembly_mode", std::to_string(c.mode));
  ASSERT_EQ(ExportText(kAnnotatedAssembly, "asm.stp"), S_OK) << Messages();
  int files = 0;
  const bool ap242 = std::string_view(c.protocol).starts_with("AP242");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().extension() != ".stp") continue;
    ++files;
    // The assembly's note is written once, into the root's file, with its geometry.
    const stepcheck::PmiReport pmi = ReadPmi(entry.path().filename().string()).pmi;
    if (ap242 && entry.path().filename() == "asm.stp") {
      ASSERT_EQ(pmi.annotations.size(), 1u);
      EXPECT_EQ(pmi.annotations[0].name, "Assembly note");
      EXPECT_EQ(pmi.annotations[0].typeName, "note");
      EXPECT_NEAR(pmi.annotations[0].length, 6, 1e-9);
    } else {
      EXPECT_TRUE(pmi.annotations.empty()) << entry.path();
    }
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(entry.path().string());
    EXPECT_EQ(occt.read, "done") << entry.path();
    EXPECT_EQ(occt.transfer, "done") << entry.path();
  }
  EXPECT_GE(files, 1);
}

INSTANTIATE_TEST_SUITE_P(ProtocolsAndModes, AnnotationSets,
                         ::testing::Values(Case{"AP203", 0}, Case{"AP214", 0}, Case{"AP242E1", 0},
                                           Case{"AP242E4", 0}, Case{"AP242E4", 2}, Case{"AP214", 3}),
                         [](const auto& info) {
                           return std::string(info.param.protocol) + "_mode" + std::to_string(info.param.mode);
                         });

// Without the exporter the host cannot write what the document holds: the export says so.
TEST_F(Hosted, WithoutTheAnnotationSetExporterTheExportFails) {
  UnloadComponents();
  Set("protocol", "AP242E4");
  EXPECT_EQ(ExportText(kAnnotatedAssembly, "asm.stp"), E_FAIL);
  EXPECT_FALSE(fs::exists(Path("asm.stp")));
}

}  // namespace
