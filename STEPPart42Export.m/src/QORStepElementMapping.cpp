// The one table of the element mapping, in the order in which its entries are added: the
// mapping chooses, for an element, the first entry whose exchange interface the element answers
// (or the entry of the interface asked for). A writer joins the table in its own block below:
// the `extern` declaration of its factory (defined in the writer's source file, answering a new
// writer through QORStepElement::Make) and its entry, under the condition of its row:
//
//   // 5. Circles: QORStepCircle.
//   extern QORIExchangeElement_var CreateQORStepCircle();
//   add(QORIExchangeCircle::kIID, &CreateQORStepCircle);
//
// Rows of writers not built yet add nothing: their elements get no writer, and the transcription
// counts them as not written.
#include "QORStepElementMapping.h"

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeGeometry.h"
#include "QORIExchangeTopology.h"
#include "QORStepTools.h"

namespace {

using Factory = QORIExchangeElement_var (*)();

[[maybe_unused]] bool Ifc() { return QORStepTools::IsIFC2X3Requested(); }
// IFC output of IFC4 or one of its later members (IFC2X3 itself has no writer for cones, tori
// and spheres).
[[maybe_unused]] bool Ifc4Family() {
  return Ifc() && (QORStepTools::IsIFC4Requested() || QORStepTools::IsIFC4X1Requested() ||
                   QORStepTools::IsIFC4X2Requested() || QORStepTools::IsIFC4X3_ADD2Requested());
}
// Read each time the mapping is filled.
[[maybe_unused]] bool OffsetSurfacesExported() { return QORDXEnvironmentVariable::HasBeenSet("QORDXExportOffsetSurf"); }

}  // namespace

// The factories of the curve and surface writers (QORStepCurve.h, QORStepSurface.h).
QORIExchangeElement_var CreateQORStepLine();
QORIExchangeElement_var CreateQORStepCircle();
QORIExchangeElement_var CreateQORStepEllipse();
QORIExchangeElement_var CreateQORStepBSplineCurve();
QORIExchangeElement_var CreateQORStepPlane();
QORIExchangeElement_var CreateQORStepCylinder();
QORIExchangeElement_var CreateQORStepCone();
QORIExchangeElement_var CreateQORStepSphere();
QORIExchangeElement_var CreateQORStepTorus();
QORIExchangeElement_var CreateQORStepRevolutionSurface();
QORIExchangeElement_var CreateQORStepTabulatedCylinder();
QORIExchangeElement_var CreateQORStepOffsetSurface();
QORIExchangeElement_var CreateQORStepBSplineSurface();
// The factories of the body driver and the topology writers.
QORIExchangeElement_var CreateQORStepTopology();
QORIExchangeElement_var CreateQORStepBrep();
QORIExchangeElement_var CreateQORStepShell();
QORIExchangeElement_var CreateQORStepFace();
QORIExchangeElement_var CreateQORStepLoop();
QORIExchangeElement_var CreateQORStepEdge();
QORIExchangeElement_var CreateQORStepPolyhedralCurve();
QORIExchangeElement_var CreateQORStepPolyhedralSurface();
// The factories of the wire and axis-system writers.
QORIExchangeElement_var CreateQORStepWire();
QORIExchangeElement_var CreateQORStepCoordinateSystem();

void InitializeP42Mapping(QORExchangeMapping* mapping) {
  if (!mapping) return;
  [[maybe_unused]] const auto add = [mapping](const IID& type, Factory factory, bool applies = true) {
    if (applies) mapping->Add({type, factory});
  };

  // 1. Offset surfaces: QORStepOffsetSurface while "QORDXExportOffsetSurf" is set, else
  //    QORStepBSplineSurface.
  const bool offsetSurfaces = OffsetSurfacesExported();
  add(QORIExchangeOffsetSurface::kIID, CreateQORStepOffsetSurface, offsetSurfaces);
  add(QORIExchangeOffsetSurface::kIID, CreateQORStepBSplineSurface, !offsetSurfaces);

  // 2. Cones: QORStepCone outside IFC; QORStepBSplineSurface under the IFC4 family.
  add(QORIExchangeCone::kIID, CreateQORStepCone, !Ifc());
  add(QORIExchangeCone::kIID, CreateQORStepBSplineSurface, Ifc4Family());

  // 3. Tori: QORStepTorus outside IFC and under the IFC4 family.
  add(QORIExchangeTorus::kIID, CreateQORStepTorus, !Ifc() || Ifc4Family());

  // 4. Spheres: QORStepSphere outside IFC and under the IFC4 family.
  add(QORIExchangeSphere::kIID, CreateQORStepSphere, !Ifc() || Ifc4Family());

  // 5. Circles: QORStepCircle.
  add(QORIExchangeCircle::kIID, CreateQORStepCircle);

  // 6. Coordinate systems: QORStepCoordinateSystem.
  add(QORIExchangeCoordinateSystem::kIID, CreateQORStepCoordinateSystem);

  // 7. Ellipses: QORStepEllipse.
  add(QORIExchangeEllipse::kIID, CreateQORStepEllipse);

  // 8. Lines: QORStepLine.
  add(QORIExchangeLine::kIID, CreateQORStepLine);

  // 9. B-spline curves: QORStepBSplineCurve.
  add(QORIExchangeBSplineCurve::kIID, CreateQORStepBSplineCurve);

  // 10. Planes: QORStepPlane.
  add(QORIExchangePlane::kIID, CreateQORStepPlane);

  // 11. Points: QORStepPoint.
  extern QORIExchangeElement_var CreateQORStepPoint();
  add(QORIExchangePoint::kIID, &CreateQORStepPoint);

  // 12. Tabulated cylinders: QORStepTabulatedCylinder.
  add(QORIExchangeTabulatedCylinder::kIID, CreateQORStepTabulatedCylinder);

  // 13. Cylinders: QORStepCylinder.
  add(QORIExchangeCylinder::kIID, CreateQORStepCylinder);

  // 14. Surfaces of revolution: QORStepRevolutionSurface.
  add(QORIExchangeSurfaceOfRevolution::kIID, CreateQORStepRevolutionSurface);

  // 15. B-spline surfaces: QORStepBSplineSurface.
  add(QORIExchangeBSplineSurface::kIID, CreateQORStepBSplineSurface);

  // 16. Surface bodies: QORStepTopology (the body driver).
  add(QORIExchangeSurfaceBody::kIID, CreateQORStepTopology);

  // 17. Volumes: QORStepBrep.
  add(QORIExchangeVolume::kIID, CreateQORStepBrep);

  // 18. Shells: QORStepShell.
  add(QORIExchangeShell::kIID, CreateQORStepShell);

  // 19. Faces: QORStepFace.
  add(QORIExchangeFace::kIID, CreateQORStepFace);

  // 20. Loops: QORStepLoop.
  add(QORIExchangeLoop::kIID, CreateQORStepLoop);

  // 21. Edges: QORStepEdge.
  add(QORIExchangeEdge::kIID, CreateQORStepEdge);

  // 22. Vertices: QORStepVertex.
  extern QORIExchangeElement_var CreateQORStepVertex();
  add(QORIExchangeVertex::kIID, &CreateQORStepVertex);

  // 23. Wires: QORStepWire.
  add(QORIExchangeWire::kIID, CreateQORStepWire);

  // 24. Polylines: QORStepPolyhedralCurve.
  add(QORIExchangePolyLine::kIID, CreateQORStepPolyhedralCurve);

  // 25. Mesh surfaces: QORStepPolyhedralSurface.
  add(QORIExchangeMeshSurface::kIID, CreateQORStepPolyhedralSurface);
}
