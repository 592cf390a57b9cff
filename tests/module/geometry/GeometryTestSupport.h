#pragma once
// Fixture of the geometry-creator tests: the creator fixture with the geometry writer service
// created for each test and deleted after it, as a save does.
#include "QORISDAIWriteGeometry.h"
#include "QORStepGeometryCreators.h"
#include "module/creators/CreatorTestSupport.h"

namespace geometrytest {

using creatortest::Ref;

class GeometryTest : public creatortest::CreatorTest {
 protected:
  void SetUp() override {
    CreatorTest::SetUp();
    ASSERT_EQ(QORStepTools::CreateWriteGeometryService(), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(QORStepTools::DeleteWriteGeometryService(), S_OK);
    CreatorTest::TearDown();
  }
  // A new model of `schema` with the geometry writer service the STEP tools hand out for it (the
  // service is made for the schema of the settings).
  DXSdaiModel*& OpenWithService(const char* schema) {
    QORStepTools::DeleteWriteGeometryService();
    DXSdaiModel*& m = Open(schema);
    EXPECT_EQ(QORStepTools::CreateWriteGeometryService(), S_OK);
    return m;
  }
  // The length unit of the settings, and the factor lengths in millimetres get: 0 millimetre (1),
  // 1 inch (1/25.4), 3 centimetre (0.1), 4 metre (0.001), 5 micrometre (1000).
  static void SetUnit(const char* unit) { ASSERT_EQ(QORStepSettings::Instance().Set("unit", unit), S_OK); }

  // The instance the reference parameter points to, as written.
  static std::string Deref(const stepcheck::File& file, const stepcheck::Value& ref) {
    return creatortest::Render(file.Deref(ref));
  }
};

}  // namespace geometrytest
