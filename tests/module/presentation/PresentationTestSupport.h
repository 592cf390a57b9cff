#pragma once
// Fixture of the presentation tests: the creator fixture with every presentation registry
// started for each test, and each model forgotten by the registries before it is deleted.
#include <map>
#include <utility>

#include "QORSdaiCreatorHelper.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepColour.h"
#include "QORStepGroups.h"
#include "QORStepLayer.h"
#include "QORStepPresentationCreators.h"
#include "QORStepPresentationRegistries.h"
#include "QORStepShapeCreators.h"
#include "QORStepVisibilityMngr.h"
#include "module/creators/CreatorTestSupport.h"

namespace presentationtest {

using creatortest::Ref;

inline constexpr const char* kColourProtocols[] = {"AP214", "AP242E1", "AP242E2", "AP242E3", "AP242E4"};

class PresentationTest : public creatortest::CreatorTest {
 protected:
  void SetUp() override {
    CreatorTest::SetUp();
    AllocateColourExported();
    MiseAJoursTabBrep();
    InitSIShellBasedSurfaceModel();
    QORStepLayer::InitExport();
    QORStepGroups::InitExport();
    QORStepAttrCurveStyleExp::InitTabCurveStyleExport();
    QORStepVisibilityMngr::CreateStepVisibilityMngr();
  }
  void TearDown() override {
    for (DXSdaiModel* m : models_) QORStepPresentationForgetModel(m);
    DeleteColourExported();
    QORStepGroups::CloseExport();
    QORStepVisibilityMngr::DeleteStepVisibilityMngr();
    QORStepLayer::InitExport();
    QORStepAttrCurveStyleExp::InitTabCurveStyleExport();
    CreatorTest::TearDown();
  }

  // The written instances of that entity.
  static std::vector<std::string> AllOf(const stepcheck::File& file, std::string_view entity) {
    std::vector<std::string> out;
    for (const stepcheck::Instance* i : file.ByEntity(entity)) out.push_back(creatortest::Render(*i));
    return out;
  }
};

// A millimetre context with its uncertainty, as readers expect around a solid.
inline DXSdaiAppInstance* SolidContext(DXSdaiModel* m) {
  DXSdaiAppInstance* mm =
      QORSdaiCreatorHelper(m, "LENGTH_UNIT+NAMED_UNIT+SI_UNIT").Enum("PREFIX", "MILLI").Enum("NAME", "METRE").Instance();
  DXSdaiAppInstance* rad = QORSdaiCreatorHelper(m, "NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT").Enum("NAME", "RADIAN").Instance();
  DXSdaiAppInstance* sr = QORSdaiCreatorHelper(m, "NAMED_UNIT+SI_UNIT+SOLID_ANGLE_UNIT").Enum("NAME", "STERADIAN").Instance();
  DXSdaiAppInstance* uncertainty = QORSdaiCreatorHelper(m, "UNCERTAINTY_MEASURE_WITH_UNIT")
                                       .Select("VALUE_COMPONENT", DXSdaiPrimitiveH(1e-7), "LENGTH_MEASURE")
                                       .Entity("UNIT_COMPONENT", mm)
                                       .String("NAME", "distance_accuracy_value")
                                       .String("DESCRIPTION", "confusion accuracy")
                                       .Instance();
  return QORSdaiCreatorHelper(m,
                              "GEOMETRIC_REPRESENTATION_CONTEXT+GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT+"
                              "GLOBAL_UNIT_ASSIGNED_CONTEXT+REPRESENTATION_CONTEXT")
      .String("CONTEXT_IDENTIFIER", "3D")
      .String("CONTEXT_TYPE", "3D")
      .Integer("COORDINATE_SPACE_DIMENSION", 3)
      .Members("UNCERTAINTY", {uncertainty})
      .Members("UNITS", {mm, rad, sr})
      .Instance();
}

// A unit cube as a MANIFOLD_SOLID_BREP of six planar ADVANCED_FACEs, with its faces and edges.
struct Cube {
  DXSdaiAppInstance* solid = nullptr;
  DXSdaiAppInstance* faces[6] = {};
  std::vector<DXSdaiAppInstance*> edges;
};

inline Cube MakeCube(DXSdaiModel* m) {
  static constexpr int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  static constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  auto point = [m](const double (&p)[3]) {
    return QORSdaiCreatorHelper(m, "CARTESIAN_POINT").String("NAME", "").Reals("COORDINATES", p).Instance();
  };
  auto direction = [m](const double (&d)[3]) {
    return QORSdaiCreatorHelper(m, "DIRECTION").String("NAME", "").Reals("DIRECTION_RATIOS", d).Instance();
  };
  Cube cube;
  DXSdaiAppInstance* vertices[8];
  DXSdaiAppInstance* points[8];
  for (int i = 0; i < 8; ++i) {
    const double p[3] = {double(kCorners[i][0]), double(kCorners[i][1]), double(kCorners[i][2])};
    points[i] = point(p);
    vertices[i] = QORSdaiCreatorHelper(m, "VERTEX_POINT").String("NAME", "").Entity("VERTEX_GEOMETRY", points[i]).Instance();
  }
  std::map<std::pair<int, int>, DXSdaiAppInstance*> edges;
  QORListPtrDXSdaiAppInstance faceList;
  for (int f = 0; f < 6; ++f) {
    const int* c = kFaces[f];
    double u[3], v[3];
    for (int a = 0; a < 3; ++a) {
      u[a] = kCorners[c[1]][a] - kCorners[c[0]][a];
      v[a] = kCorners[c[2]][a] - kCorners[c[1]][a];
    }
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    DXSdaiAppInstance* placement = QORSdaiCreatorHelper(m, "AXIS2_PLACEMENT_3D")
                                       .String("NAME", "")
                                       .Entity("LOCATION", points[c[0]])
                                       .Entity("AXIS", direction(n))
                                       .Entity("REF_DIRECTION", direction(u))
                                       .Instance();
    DXSdaiAppInstance* plane = QORSdaiCreatorHelper(m, "PLANE").String("NAME", "").Entity("POSITION", placement).Instance();
    std::vector<DXSdaiAppInstance*> oriented;
    for (int k = 0; k < 4; ++k) {
      const int from = c[k], to = c[(k + 1) % 4];
      const auto key = std::minmax(from, to);
      DXSdaiAppInstance*& e = edges[{key.first, key.second}];
      if (!e) {
        double d[3];
        for (int a = 0; a < 3; ++a) d[a] = kCorners[key.second][a] - kCorners[key.first][a];
        DXSdaiAppInstance* vector =
            QORSdaiCreatorHelper(m, "VECTOR").String("NAME", "").Entity("ORIENTATION", direction(d)).Real("MAGNITUDE", 1).Instance();
        DXSdaiAppInstance* line =
            QORSdaiCreatorHelper(m, "LINE").String("NAME", "").Entity("PNT", points[key.first]).Entity("DIR", vector).Instance();
        e = QORSdaiCreatorHelper(m, "EDGE_CURVE")
                .String("NAME", "")
                .Entity("EDGE_START", vertices[key.first])
                .Entity("EDGE_END", vertices[key.second])
                .Entity("EDGE_GEOMETRY", line)
                .Boolean("SAME_SENSE", true)
                .Instance();
        cube.edges.push_back(e);
      }
      oriented.push_back(QORSdaiCreatorHelper(m, "ORIENTED_EDGE")
                             .String("NAME", "")
                             .Entity("EDGE_ELEMENT", e)
                             .Boolean("ORIENTATION", from < to)
                             .Instance());
    }
    DXSdaiAppInstance* loop = QORSdaiCreatorHelper(m, "EDGE_LOOP").String("NAME", "").Members("EDGE_LIST", oriented).Instance();
    DXSdaiAppInstance* bound =
        QORSdaiCreatorHelper(m, "FACE_OUTER_BOUND").String("NAME", "").Entity("BOUND", loop).Boolean("ORIENTATION", true).Instance();
    cube.faces[f] = QORSdaiCreatorHelper(m, "ADVANCED_FACE")
                        .String("NAME", "")
                        .Members("BOUNDS", {bound})
                        .Entity("FACE_GEOMETRY", plane)
                        .Boolean("SAME_SENSE", true)
                        .Instance();
    faceList.Append(cube.faces[f]);
  }
  DXSdaiAppInstance* shell = QORSdaiCreatorHelper(m, "CLOSED_SHELL").String("NAME", "").Members("CFS_FACES", faceList).Instance();
  cube.solid = QORSdaiCreatorHelper(m, "MANIFOLD_SOLID_BREP").String("NAME", "cube").Entity("OUTER", shell).Instance();
  return cube;
}

}  // namespace presentationtest
