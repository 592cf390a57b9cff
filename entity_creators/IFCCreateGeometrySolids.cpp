// The IFC geometry writer service: arbitrary profiles, extruded, revolved and swept-disk solids,
// and the point lists of the IFC4 family. A solid's placement, direction and axis are always
// three-dimensional, also while the holder still says two dimensions after its profile.
#include <span>

#include "IFCCreateGeometry.h"
#include "IFCGeometryOperation.h"

namespace {

// A profile of type AREA named `name` around `outerCurve`.
QORSdaiCreatorHelper& PutProfile(QORSdaiCreatorHelper& profile, DXSdaiAppInstance* outerCurve,
                                 const QORUnicodeString& name) {
  return profile.Enum("PROFILETYPE", "AREA").StringIfNotEmpty("PROFILENAME", name).Entity("OUTERCURVE", outerCurve);
}

}  // namespace

HRESULT IFCCreateGeometry::CreateSdaiIFCArbitraryClosedProfileDef(Instance& out, DXSdaiModel* model,
                                                                  DXSdaiAppInstance* outerCurve,
                                                                  const QORUnicodeString& name) {
  IfcGeometryOperation op(out, "CreateSdaiIFCArbitraryClosedProfileDef");
  if (!outerCurve || !op.Find(model, "IFCARBITRARYCLOSEDPROFILEDEF")) return E_FAIL;
  QORSdaiCreatorHelper profile(model, "IFCARBITRARYCLOSEDPROFILEDEF");
  return op.Done(PutProfile(profile, outerCurve, name).Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiIFCArbitraryProfileDefWithVoids(Instance& out, DXSdaiModel* model,
                                                                     DXSdaiAppInstance* outerCurve,
                                                                     QORListPtrDXSdaiAppInstance& innerCurves,
                                                                     const QORUnicodeString& name) {
  IfcGeometryOperation op(out, "CreateSdaiIFCArbitraryProfileDefWithVoids");
  QORListPtrDXSdaiAppInstance voids;
  for (DXSdaiAppInstance* curve : innerCurves)
    if (curve) voids.Append(curve);
  // INNERCURVES holds one curve at least.
  if (!outerCurve || voids.IsEmpty() || !op.Find(model, "IFCARBITRARYPROFILEDEFWITHVOIDS")) return E_FAIL;
  QORSdaiCreatorHelper profile(model, "IFCARBITRARYPROFILEDEFWITHVOIDS");
  return op.Done(PutProfile(profile, outerCurve, name).Members("INNERCURVES", voids).Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiIFCExtrudedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                          const double* direction, const double& depth,
                                                          const double* location, const double* axis,
                                                          const double* refDirection, const QORUnicodeString&) {
  IfcGeometryOperation op(out, "CreateSdaiIFCExtrudedAreaSolid");
  if (!profile || !(depth != 0.0) || UsableLength(direction, 3) == 0.0 ||
      !op.Find(model, "IFCEXTRUDEDAREASOLID"))
    return E_FAIL;
  // The depth is a positive length: a negative one extrudes the other way.
  const double sign = depth < 0.0 ? -1.0 : 1.0;
  const double along[3] = {direction[0] * sign, direction[1] * sign, direction[2] * sign};
  DXSdaiAppInstance* position = IfcGeometry::Placement(model, location, axis, refDirection, 3);
  DXSdaiAppInstance* extrusion = IfcGeometry::Direction(model, along, 3);
  if (!position || !extrusion) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCEXTRUDEDAREASOLID")
                     .Entity("SWEPTAREA", profile)
                     .Entity("POSITION", position)
                     .Entity("EXTRUDEDDIRECTION", extrusion)
                     .Real("DEPTH", depth * sign * QORSdaiCreatorHelper::LengthFactor())
                     .Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiIFCRevolvedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                          const double* axisDirection, const double* axisPoint,
                                                          const double& angle, const double* location,
                                                          const double* axis, const double* refDirection,
                                                          const QORUnicodeString&) {
  IfcGeometryOperation op(out, "CreateSdaiIFCRevolvedAreaSolid");
  if (!profile || !axisPoint || UsableLength(axisDirection, 3) == 0.0 || !(angle != 0.0) ||
      !op.Find(model, "IFCREVOLVEDAREASOLID"))
    return E_FAIL;
  DXSdaiAppInstance* position = IfcGeometry::Placement(model, location, axis, refDirection, 3);
  if (!position) return E_FAIL;
  DXSdaiAppInstance* revolution = IfcGeometry::Axis1Placement(model, axisPoint, axisDirection);
  return op.Done(QORSdaiCreatorHelper(model, "IFCREVOLVEDAREASOLID")
                     .Entity("SWEPTAREA", profile)
                     .Entity("POSITION", position)
                     .Entity("AXIS", revolution)
                     .Real("ANGLE", angle)
                     .Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiIFCSweptDiskSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* directrix,
                                                       const double& radius, const double& innerRadius,
                                                       const double& startParameter, const double& endParameter,
                                                       const QORUnicodeString&) {
  IfcGeometryOperation op(out, "CreateSdaiIFCSweptDiskSolid");
  if (!directrix || !(radius > 0.0) || !op.Find(model, "IFCSWEPTDISKSOLID")) return E_FAIL;
  const double f = QORSdaiCreatorHelper::LengthFactor();
  QORSdaiCreatorHelper solid(model, "IFCSWEPTDISKSOLID");
  solid.Entity("DIRECTRIX", directrix).Real("RADIUS", radius * f);
  // A full disk has no inner radius (a positive length when given).
  if (innerRadius > 0.0) solid.Real("INNERRADIUS", innerRadius * f);
  return op.Done(solid.Real("STARTPARAM", startParameter).Real("ENDPARAM", endParameter).Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount,
                                                             const double* coordinates, Instance& result) {
  IfcGeometryOperation op(result, "CreateSdaiIFCCartesianPointList3D");
  if (pointCount < 1 || !coordinates || !op.Find(model, "IFCCARTESIANPOINTLIST3D")) return E_FAIL;
  QORSdaiCreatorHelper list(model, "IFCCARTESIANPOINTLIST3D");
  DXSdaiAggrInstance* rows = nullptr;
  list.Aggregate("COORDLIST", rows);
  if (!rows) return E_FAIL;
  const double f = QORSdaiCreatorHelper::LengthFactor();
  for (int i = 0; i < pointCount; ++i)
    if (DXSdaiAggrInstance* row = rows->CreateAggrInstance())
      for (int k = 0; k < 3; ++k) row->AddMember(coordinates[3 * std::size_t(i) + std::size_t(k)] * f);
  return op.Done(list.Instance());
}
