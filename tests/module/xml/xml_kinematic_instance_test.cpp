// Mechanisms of a product's kinematics in AP242 XML without the host's engine (kinematics=1):
// the geometry data mapping that gives the contact geometry of high-order pairs the entity
// numbers of the part's geometry file, and whole exports of the shipped mechanism design, read
// back by the tests' own readers (XML and Part 21) and checked by xmllint.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "QORDXApplicativeDataMapping.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORModule.h"
#include "QORStepOptions.h"
#include "QORStepXMLGeomDataMapping.h"
#include <nlohmann/json.hpp>

#include "checks/StepCheck.h"
#include "checks/XmlKinematics.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kVariable = "QORSTEPXML_AP242Ed2_tmp";

bool Sent(const char* key, const std::string& part) {
  for (const auto& m : QORExchangeErr::CreateInstance()->GetMessages())
    if (m.key == key && m.Render().ToUTF8().find(part) != std::string::npos) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The geometry data mapping, over the host's applicative data mapping.

class GeomDataMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    QORStepXMLGeomDataMapping::DeleteInstance();
    QORDXApplicativeDataMapping::DeleteInstance();
    mapping_ = QORStepXMLGeomDataMapping::CreateInstance();
  }
  void TearDown() override {
    QORStepXMLGeomDataMapping::DeleteInstance();
    QORDXApplicativeDataMapping::DeleteInstance();
  }
  static QORStepXMLGeomDataMapping::Identifiers Ids(std::initializer_list<int> ids) {
    QORStepXMLGeomDataMapping::Identifiers list;
    for (int id : ids) list.Append(id);
    return list;
  }
  // What a Part 21 write records for the identifiers registered before it.
  static void Written(std::initializer_list<std::pair<int, int>> numbers) {
    QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::GetInstance();
    ASSERT_TRUE(applicative);
    for (const auto& [identifier, number] : numbers) {
      if (FAILED(applicative->LocateInputID(identifier, nullptr, nullptr))) continue;
      QORDXApplicativeDataMapping::Numbers list;
      list.Append(number);
      applicative->StoreInputID(identifier, &list, nullptr);
    }
  }
  QORStepXMLNode* Slot(const char* instance, int identifier) {
    QORStepXMLNode* slot = nullptr;
    EXPECT_EQ(mapping_->LocateCurveOrSurface(instance, identifier, slot), S_OK);
    return slot;
  }

  QORStepXMLGeomDataMapping* mapping_ = nullptr;
};

TEST_F(GeomDataMapping, RecordsKeepTheirFirstEntry) {
  EXPECT_EQ(mapping_->InsertGeomInstancePair(nullptr, "A"), E_FAIL);
  const auto first = Ids({3, 5}), second = Ids({5, 7});
  ASSERT_EQ(mapping_->InsertGeomInstancePair(&first, "A"), S_OK);
  ASSERT_EQ(mapping_->InsertGeomInstancePair(&second, "A"), S_OK);
  EXPECT_EQ(Slot("A", 3), Slot("A", 5));
  EXPECT_NE(Slot("A", 7), Slot("A", 5));
  QORStepXMLNode* untouched = nullptr;
  EXPECT_EQ(mapping_->LocateCurveOrSurface("A", 4, untouched), E_FAIL);
  EXPECT_EQ(mapping_->LocateCurveOrSurface("B", 3, untouched), E_FAIL);
  EXPECT_EQ(untouched, nullptr);

  // Part 4 stays P; an instance never given geometry joins no part.
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertEquivalentIDPart(4, "Q");
  mapping_->InsertEquivalentIDPart(9, "R");
  mapping_->InsertInstancePartPair("A", "P");
  mapping_->InsertInstancePartPair("lonely", "R");
  EXPECT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4), S_OK);
  EXPECT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(5), E_FAIL);
  // Without applicative data mapping there is nothing to read.
  QORDXApplicativeDataMapping::DeleteInstance();
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), E_FAIL);
}

TEST_F(GeomDataMapping, NumbersGoToTheSlotsOfEveryInstanceOfThePart) {
  const auto a = Ids({3, 5}), b = Ids({8});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertGeomInstancePair(&b, "B");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertInstancePartPair("A", "P");
  mapping_->InsertInstancePartPair("B", "P");
  auto service = xmltest::Service();
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  service->SetAttribute(*Slot("A", 3), "id", "12");
  ASSERT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4), S_OK);
  Written({{3, 40}, {5, 41}});
  // B's slot is filled only after the file was written: it gets its number once filled.
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), S_OK);
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "12 40 41");
  EXPECT_TRUE(Slot("B", 8)->IsNull());
  *Slot("B", 8) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->ApplyPendingNumbers();
  EXPECT_EQ(Slot("B", 8)->GetAttribute("id"), "");  // no number was written for 8
}

// The host's mapping keeps the numbers of every file written before: a file's slots take only
// the number that file gave.
TEST_F(GeomDataMapping, OnlyTheNumbersOfTheFileWrittenCount) {
  const auto a = Ids({3});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertInstancePartPair("A", "P");
  QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::CreateInstance();
  QORDXApplicativeDataMapping::Numbers earlier;
  earlier.Append(77);
  applicative->StoreInputID(3, &earlier, nullptr);
  auto service = xmltest::Service();
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4);
  Written({{3, 40}});
  mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4);
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "40");
}

// The walk meets an instance after its part's file is written: the identifiers of instances of
// no part yet are registered with any part's file, and go to the part whose file numbered them.
TEST_F(GeomDataMapping, InstancesMetAfterTheirPartsFileGetItsNumbers) {
  const auto a = Ids({3});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertEquivalentIDPart(6, "Q");
  auto service = xmltest::Service();
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(6);
  Written({});  // Q's file has no face 3
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(6), E_FAIL);
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4);
  Written({{3, 40}});
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), S_OK);
  mapping_->InsertInstancePartPair("A", "P");
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->ApplyPendingNumbers();
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "40");
}

TEST_F(GeomDataMapping, OnlyItsOwnerDeletesIt) {
  int owner = 0, other = 0;
  mapping_->SetOwner(&owner);
  QORStepXMLGeomDataMapping::DeleteInstanceOf(&other);
  EXPECT_EQ(QORStepXMLGeomDataMapping::GetInstance(), mapping_);
  QORStepXMLGeomDataMapping::DeleteInstanceOf(&owner);
  EXPECT_EQ(QORStepXMLGeomDataMapping::GetInstance(), nullptr);
}

}  // namespace
