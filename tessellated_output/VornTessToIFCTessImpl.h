#pragma once
// What the source files of the IFC tessellation converter share: the process-wide state, the
// host's face data checked against its counts, and the writers of faces and triangles.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "DXSdai.h"
#include "QORMapOfNFloatsToInt.h"
#include "QORStepIfcStyleCreators.h"
#include "VornTessPointGrid.h"
#include "VornTessToIFCTess.h"

namespace vorn_ifc {

using Colour = VornTessToIFCTess::Colour;
using FaceSetLists = VornTessToIFCTess::FaceSetLists;

using QORStepTess::FaceMesh;

// Calls f(a, b, c) for every triangle of the mesh, as entries, in order: the separate triangles,
// the strips (alternate triangles turned so that all keep the strip's orientation), the fans
// about their first entry. `separate` tells the first kind from the others.
template <class F>
void ForEachTriangle(const FaceMesh& m, F&& f) {
  for (int t = 0; t < m.triangleCount; ++t)
    f(m.triangles[3 * t], m.triangles[3 * t + 1], m.triangles[3 * t + 2], true);
  const int* s = m.strips;
  for (int k = 0; k < m.stripCount; s += m.stripLengths[k++])
    for (int t = 0; t + 2 < m.stripLengths[k]; ++t)
      if (t % 2 == 0)
        f(s[t], s[t + 1], s[t + 2], false);
      else
        f(s[t + 2], s[t + 1], s[t], false);
  const int* fan = m.fans;
  for (int k = 0; k < m.fanCount; fan += m.fanLengths[k++])
    for (int t = 0; t + 2 < m.fanLengths[k]; ++t) f(fan[0], fan[t + 1], fan[t + 2], false);
}

// The process-wide state of the converter.
struct State {
  // The model whose instances the point map and the style cache hold (its name and address).
  std::string model;
  const DXSdaiModel* modelAddress = nullptr;
  // The IFC point map: positions (placed, in millimetres) to the points written for them.
  VornTessPointGrid points{1e-8};
  std::vector<DXSdaiAppInstance*> pointInstances;
  // The style cache: the IFCSURFACESTYLE or IFCPRESENTATIONSTYLEASSIGNMENT of each colour and
  // transparency, by index from 1.
  ColourIndex styles;
  std::vector<DXSdaiAppInstance*> styleOf;

  // The vertices of one face set, from 1, keyed by their position and normal. Positions within
  // the tolerance of one another are first made one (the first met): `positions` numbers them,
  // `canonical` holds each one's first position.
  QORMapOfNFloatsToInt vertices{6, 1000000};
  VornTessPointGrid positions{1e-8};
  std::vector<std::array<float, 3>> canonical;
  void ClearVertices() {
    vertices.RemoveAll();
    positions.RemoveAll();
    canonical.clear();
  }

  // The colour table of one face set: its colours, one colour index per triangle, and the
  // opacity of the last face primitive with a colour (-1 when none gave one).
  QORRawColldouble _ListGP_Red, _ListGP_Green, _ListGP_Blue;
  QORRawCollint _ListColor_index;
  double _Opacity = -1.0;
  ColourIndex colourTable;  // the entries of the three lists

  // Scratch of one primitive, kept to be reused: its vertices placed, their points, their
  // vertex indices.
  std::vector<QORMathPoint> placed;
  std::vector<DXSdaiAppInstance*> pointOf;
  std::vector<int> vertexOf;
  // The faces of one shell.
  std::vector<DXSdaiAppInstance*> faces;
  FaceSetLists lists;
  std::vector<double> coordinates;

  // The modeller's length resolution, read once per conversion.
  double resolution = 0.001;

  // What messages name: the representation converted and the place of the node walked
  // (QORStepTess::NodePlace).
  QORUnicodeString representationName;
  std::vector<unsigned> path;
  // The face primitives of one node in faceted mode, read before any face is written, so that a
  // node the host fails for leaves nothing behind.
  std::vector<std::pair<FaceMesh, Colour>> meshes;

  // Empties what holds instances of the model.
  void ForgetModel() {
    points.RemoveAll();
    pointInstances.clear();
    styles.Clear();
    styleOf.clear();
    model.clear();
    modelAddress = nullptr;
  }
};
State& TheState();

// Empties the point map and the style cache when `model` is not the model they hold.
void BindModel(DXSdaiModel* model);

}  // namespace vorn_ifc
