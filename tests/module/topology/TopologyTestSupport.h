#pragma once
// Fixture of the topology-creator tests: the geometry fixture with the topology writer service
// also created for each test and deleted after it, as a save does, and a few real geometric
// items for the topology to refer to.
#include "QORISDAIWriteTopology.h"
#include "QORStepTopologyCreators.h"
#include "module/geometry/GeometryTestSupport.h"

namespace topologytest {

using creatortest::Ref;
using List = QORListPtrDXSdaiAppInstance;

// A vertex at `p`, and a straight edge between two vertices at `a` and `b`.
inline DXSdaiAppInstance* Vertex(DXSdaiModel* m, const double* p) {
  return CreateSdaiVertex(m, "", CreateSdaiCartesianPoint(m, "", p));
}
inline DXSdaiAppInstance* Segment(DXSdaiModel* m, const double* a, const double* b, DXSdaiAppInstance* va,
                                  DXSdaiAppInstance* vb) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return CreateSdaiEdgeCurve(m, "", CreateSdaiLine(m, "", a, d), 0, va, vb);
}

class TopologyTest : public geometrytest::GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    ASSERT_EQ(QORStepTools::CreateWriteTopologyService(), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(QORStepTools::DeleteWriteTopologyService(), S_OK);
    GeometryTest::TearDown();
  }

  // Writes the current model to "<name>.stp" without the schema check (for the aggregates a
  // test leaves empty on purpose) and reads it back.
  stepcheck::File WriteUnchecked(const std::string& name) {
    const std::string path = (dir_ / (name + ".stp")).string();
    EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, path), 1) << path;
    return stepcheck::ReadFile(path);
  }
};

}  // namespace topologytest
