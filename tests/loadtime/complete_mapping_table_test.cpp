// The module started with "QORDXSTEPNux_AlwaysCreateMappingTable_OnlyDebug" set, which it reads
// once when it is loaded: this executable runs with the variable set from its start (ctest sets
// it). When the platform does not accept an annotation representation's PMI identifier mapping
// table, the complete applicative data mapping table is requested; an accepted table requests
// nothing. The export itself goes on: its file reads back with its graphic and semantic PMI.
#include <cstdlib>

#include "QORDXApplicativeDataMapping.h"
#include "checks/PmiRead.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

class LoadedWithCompleteTableSwitch : public pmitest::PmiExport {
 protected:
  void SetUp() override {
    PmiExport::SetUp();
    QORDXApplicativeDataMapping::DeleteInstance();
  }
  void TearDown() override {
    QORDXApplicativeDataMapping::DeleteInstance();
    PmiExport::TearDown();
  }
  static bool CompleteTableRequested() {
    const QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::GetInstance();
    return mapping && mapping->IsCompleteTable();
  }
};

TEST_F(LoadedWithCompleteTableSwitch, ARefusedTableRequestsTheCompleteApplicativeTable) {
  ASSERT_NE(std::getenv("QORDXSTEPNux_AlwaysCreateMappingTable_OnlyDebug"), nullptr)
      << "this executable must be started with the switch set";
  const std::string accepted = pmitest::AnnotatedPart().dump();
  const struct {
    const char* name;
    std::string design;
    bool requested;
  } cases[] = {
      {"both tables accepted", accepted, false},
      {"tessellated table refused", pmitest::WithEmptyMappingTable("3dTessellatedAnnotationRepresentation"), true},
      {"semantic table refused", pmitest::WithEmptyMappingTable("3dSemanticAnnotationRepresentation"), true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QORDXApplicativeDataMapping::DeleteInstance();
    Reset();
    Set("protocol", "AP242E4");
    Set("semantic_annotations", "1");
    const std::string name = "case" + std::to_string(++n) + ".stp";
    ASSERT_EQ(ExportText(c.design, name), S_OK) << Messages();
    EXPECT_EQ(CompleteTableRequested(), c.requested);
    const stepcheck::PmiReport pmi = ReadPmi(name).pmi;
    EXPECT_EQ(pmi.annotations.size(), 4u);
    ASSERT_NE(pmi.Find("Flatness.1"), nullptr);
    EXPECT_EQ(pmi.Find("Flatness.1")->semanticType, "FLATNESS_TOLERANCE");
  }
}

}  // namespace
