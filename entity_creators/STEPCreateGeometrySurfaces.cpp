// Elementary, swept and offset surfaces. All run under timer 23.
#include "QORStepGeometryCreators.h"
#include "STEPCreateGeometry.h"
#include "STEPGeometryOperation.h"

namespace {

// An elementary surface: its placement (a fixed name per surface) made first by the service,
// then the instance with NAME, POSITION and what `putValues` adds with the length factor.
template <class PutValues>
HRESULT CreateElementarySurface(STEPCreateGeometry& service, STEPGeometryOperation& op, DXSdaiModel* model,
                                const char* entity, const char* placementName, const double* location,
                                const double* axis, const double* refDirection, const QORUnicodeString& name,
                                PutValues&& putValues) {
  // The lookup comes ahead of the placement, so an entity that is not found does not leave a
  // placement with its point and directions unused in the model.
  if (!op.Find(model, entity)) return E_FAIL;
  DXSdaiAppInstance* position = nullptr;
  if (FAILED(service.CreateSdaiAxis2Placement3D(position, model, location, axis, refDirection, placementName)))
    return E_FAIL;  // a surface without a valid placement has no geometry
  // The surface is created after its placement succeeded, so a refused location or axis ends the
  // call with no surface instance made.
  QORSdaiCreatorHelper surface(model, entity);
  if (!surface) return E_FAIL;
  // ISO 10303-42 types the position of an elementary surface as a 3D placement entity, so it is
  // put directly with Entity and not through a select as for the conics.
  surface.String("NAME", name).Entity("POSITION", position);
  // The factor goes to the callback instead of being applied here, because the values are of mixed
  // kinds: lengths must be multiplied by it, angles and flags must not.
  putValues(surface, QORSdaiCreatorHelper::LengthFactor());
  return op.Done(surface.Instance());
}

// A plane is fully described by its placement, so its callback adds nothing. It still takes both
// parameters, because CreateElementarySurface calls it like the others.
constexpr auto kNoValues = [](QORSdaiCreatorHelper&, double) {};

}  // namespace

// The axis becomes the normal of the plane. A null refDirection is allowed, as the placement then
// goes without its x direction.
HRESULT STEPCreateGeometry::CreateSdaiPlane(Instance& out, DXSdaiModel* model, const double* location,
                                            const double* axis, const double* refDirection, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiPlane", kTimed);
  return CreateElementarySurface(*this, op, model, "PLANE", "Plane Axis2P3D", location, axis, refDirection, name,
                                 kNoValues);
}

// The radius is scaled in the callback and the location in the placement's point. With a factor of
// 10, a radius of 3 at (1, 0, 0) is written as 30 at (10, 0, 0).
HRESULT STEPCreateGeometry::CreateSdaiCylinder(Instance& out, DXSdaiModel* model, double radius,
                                               const double* location, const double* axis,
                                               const double* refDirection, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiCylinder", kTimed);
  return CreateElementarySurface(*this, op, model, "CYLINDRICAL_SURFACE", "Cylinder Axis2P3D", location, axis,
                                 refDirection, name,
                                 [&](QORSdaiCreatorHelper& s, double f) { s.Real("RADIUS", radius * f); });
}

// Radius and semi-angle are treated differently: the first is a length and takes the factor, the
// second is an angle and is written as passed. With a factor of 10, a radius of 2 and a semi-angle
// of 0.5 give 20 and 0.5. The angle must already be in the unit the model uses.
HRESULT STEPCreateGeometry::CreateSdaiCone(Instance& out, DXSdaiModel* model, double radius, double semiAngle,
                                           const double* location, const double* axis, const double* refDirection,
                                           QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiCone", kTimed);
  return CreateElementarySurface(*this, op, model, "CONICAL_SURFACE", "Cone Axis2P3D", location, axis, refDirection,
                                 name, [&](QORSdaiCreatorHelper& s, double f) {
                                   s.Real("RADIUS", radius * f).Real("SEMI_ANGLE", semiAngle);
                                 });
}

// The name comes before the radius here, whereas the cylinder and cone take it last. The axis is
// required even though it does not change the shape, because the placement refuses an unusable
// one.
HRESULT STEPCreateGeometry::CreateSdaiSphere(Instance& out, DXSdaiModel* model, QORUnicodeString name, double radius,
                                             const double* location, const double* axis,
                                             const double* refDirection) {
  STEPGeometryOperation op(out, "CreateSdaiSphere", kTimed);
  return CreateElementarySurface(*this, op, model, "SPHERICAL_SURFACE", "Sphere Axis2P3D", location, axis,
                                 refDirection, name,
                                 [&](QORSdaiCreatorHelper& s, double f) { s.Real("RADIUS", radius * f); });
}

// Both radii are lengths and are scaled alike. They are not compared with each other here: the
// caller states through the flag whether the torus is degenerate.
HRESULT STEPCreateGeometry::CreateSdaiTorus(Instance& out, DXSdaiModel* model, QORUnicodeString name,
                                            double majorRadius, double minorRadius, const double* location,
                                            const double* axis, const double* refDirection, int degenerate) {
  STEPGeometryOperation op(out, "CreateSdaiTorus", kTimed);
  // The flag picks the entity first and the value of SELECT_OUTER later. With 0 a plain torus is
  // written and SELECT_OUTER is left alone, as that entity has no such attribute. With 1 the
  // degenerate entity gets true, and with 2, or any other nonzero value, it gets false.
  const char* entity = degenerate != 0 ? "DEGENERATE_TOROIDAL_SURFACE" : "TOROIDAL_SURFACE";
  return CreateElementarySurface(*this, op, model, entity, "Torus Axis2P3D", location, axis, refDirection, name,
                                 [&](QORSdaiCreatorHelper& s, double f) {
                                   s.Real("MAJOR_RADIUS", majorRadius * f).Real("MINOR_RADIUS", minorRadius * f);
                                   // Only a flag of exactly 1 selects the outer part.
                                   if (degenerate != 0) s.Boolean("SELECT_OUTER", degenerate == 1);
                                 });
}

// Sweeps an existing curve along a vector whose length is kept: an extrusion of (0, 0, 5) with a
// factor of 10 yields the direction (0, 0, 1) and a magnitude of 50. The curve is referred to and
// not changed, so it must be created beforehand.
HRESULT STEPCreateGeometry::CreateSdaiSurfaceOfExtrusion(Instance& out, DXSdaiModel* model,
                                                         DXSdaiAppInstance* sweptCurve, const double* extrusion,
                                                         QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiSurfaceOfExtrusion", kTimed);
  if (!op.Find(model, "SURFACE_OF_LINEAR_EXTRUSION")) return E_FAIL;
  DXSdaiAppInstance* vector = nullptr;
  // A null or zero extrusion is caught here, since CreateSdaiVector refuses it. Without the check
  // the surface would be built with no axis.
  if (FAILED(CreateSdaiVector(vector, model, extrusion, "Extrusion Surface Vector"))) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "SURFACE_OF_LINEAR_EXTRUSION")
                     .String("NAME", name)
                     .Entity("SWEPT_CURVE", sweptCurve)
                     .Entity("EXTRUSION_AXIS", vector)
                     .Instance());
}

// The axis of revolution is made as an AXIS1_PLACEMENT, so axisPoint is scaled with the length
// factor and axisDirection is written as given. No angle is taken: the entity describes the full
// turn, and a partial surface has to be bounded elsewhere.
HRESULT STEPCreateGeometry::CreateSdaiSurfaceOfRevolution(Instance& out, DXSdaiModel* model,
                                                          DXSdaiAppInstance* sweptCurve, const double* axisPoint,
                                                          const double* axisDirection, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiSurfaceOfRevolution", kTimed);
  if (!op.Find(model, "SURFACE_OF_REVOLUTION")) return E_FAIL;
  DXSdaiAppInstance* axis = nullptr;
  // The placement validates the point and the direction, so this one check covers both inputs.
  if (FAILED(CreateSdaiAxis1Placement(axis, model, axisPoint, axisDirection, "Revolution Surface Axis1P")))
    return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "SURFACE_OF_REVOLUTION")
                     .String("NAME", name)
                     .Entity("SWEPT_CURVE", sweptCurve)
                     .Entity("AXIS_POSITION", axis)
                     .Instance());
}

// The distance keeps its sign: with a factor of 10, -2 is written as -20. By the standard a
// positive distance lies along the normal of the basis surface, so the sign selects the side and
// must not be stripped.
HRESULT STEPCreateGeometry::CreateSdaiOffsetSurface(Instance& out, DXSdaiModel* model,
                                                    DXSdaiAppInstance* basisSurface, double distance,
                                                    QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiOffsetSurface", kTimed);
  if (!op.Find(model, "OFFSET_SURFACE")) return E_FAIL;
  const double f = QORSdaiCreatorHelper::LengthFactor();
  return op.Done(QORSdaiCreatorHelper(model, "OFFSET_SURFACE")
                     .String("NAME", name)
                     .Entity("BASIS_SURFACE", basisSurface)
                     .Real("DISTANCE", distance * f)
                     // Mandatory in ISO 10303-42: a file without it is not valid, and whether
                     // the offset intersects itself is not known here.
                     .Logical("SELF_INTERSECT", THEsdaiUNKNOWN)
                     .Instance());
}

// Facades.

DXSdaiAppInstance* CreateSdaiPlane(DXSdaiModel* model, QORUnicodeString name, const double* location,
                                   const double* axis, const double* refDirection) {
  // As with the other facades in this group, the status of the service call is not passed on. The
  // returned pointer is the sole result, so test it before using the surface.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiPlane(out, model, location, axis, refDirection, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiCylinder(DXSdaiModel* model, QORUnicodeString name, double radius,
                                      const double* location, const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiCylinder(out, model, radius, location, axis, refDirection, std::move(name));
  });
}

// Radius and semiAngle are neighbouring doubles, so swapping them still compiles; the swapped
// angle would then be scaled as a length.
DXSdaiAppInstance* CreateSdaiCone(DXSdaiModel* model, QORUnicodeString name, double radius, double semiAngle,
                                  const double* location, const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiCone(out, model, radius, semiAngle, location, axis, refDirection, std::move(name));
  });
}

// The name moves to the place where the service's sphere operation wants it, ahead of the radius.
// Copying the argument order of the cylinder facade would not match.
DXSdaiAppInstance* CreateSdaiSphere(DXSdaiModel* model, QORUnicodeString name, double radius,
                                    const double* location, const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiSphere(out, model, std::move(name), radius, location, axis, refDirection);
  });
}

// The degenerate flag is forwarded untouched, so its values 0, 1 and other nonzero numbers keep
// the distinct meanings they have in the service.
DXSdaiAppInstance* CreateSdaiTorus(DXSdaiModel* model, QORUnicodeString name, double majorRadius,
                                   double minorRadius, const double* location, const double* axis,
                                   const double* refDirection, int degenerate) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiTorus(out, model, std::move(name), majorRadius, minorRadius, location, axis, refDirection,
                      degenerate);
  });
}

DXSdaiAppInstance* CreateSdaiSurfaceOfExtrusion(DXSdaiModel* model, QORUnicodeString name,
                                                DXSdaiAppInstance* sweptCurve, const double* extrusion) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiSurfaceOfExtrusion(out, model, sweptCurve, extrusion, std::move(name));
  });
}

// The point comes before the direction. Both are plain pointers to double, so the compiler cannot
// detect a swap.
DXSdaiAppInstance* CreateSdaiSurfaceOfRevolution(DXSdaiModel* model, QORUnicodeString name,
                                                 DXSdaiAppInstance* sweptCurve, const double* axisPoint,
                                                 const double* axisDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiSurfaceOfRevolution(out, model, sweptCurve, axisPoint, axisDirection, std::move(name));
  });
}

// The distance is passed unscaled, as the service applies the length factor when it writes the
// attribute.
DXSdaiAppInstance* CreateSdaiOffsetSurface(DXSdaiModel* model, QORUnicodeString name,
                                           DXSdaiAppInstance* basisSurface, double distance) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiOffsetSurface(out, model, basisSurface, distance, std::move(name));
  });
}

// Forms the service does not provide: the call still reaches it, and it answers E_NOTIMPL.

DXSdaiAppInstance* CreateSdaiSurfaceOfExtrusion(DXSdaiModel* model, DXSdaiAppInstance* sweptCurve, const double* t1,
                                                const double* t2, const double* t3, const double* t4, double value,
                                                const double* t5, QORUnicodeString name) {
  // The second argument tells the two extrusion forms apart: a name there leads to the form that
  // writes the surface, a swept curve leads here. The E_NOTIMPL status is dropped in the callback,
  // so the caller does not see the reason for a missing entity.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiSurfaceOfExtrusion(out, model, sweptCurve, t1, t2, t3, t4, value, t5, std::move(name));
  });
}

// Told apart from the working revolution form in the same way, by the swept curve standing second
// and the name last.
DXSdaiAppInstance* CreateSdaiSurfaceOfRevolution(DXSdaiModel* model, DXSdaiAppInstance* sweptCurve, const double* t1,
                                                 const double* t2, const double* t3, const double* t4,
                                                 const double* t5, QORUnicodeString name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiSurfaceOfRevolution(out, model, sweptCurve, t1, t2, t3, t4, t5, std::move(name));
  });
}

// The parameters are unnamed because none is read, and the service is not contacted. Callers get
// null for every input and must be ready for it.
DXSdaiAppInstance* CreateSdaiTrimmedSurface(DXSdaiModel*, QORUnicodeString, DXSdaiAppInstance*, double, double,
                                            double, double, int, int) {
  return nullptr;  // no operation writes it
}

// The name is a const reference in the IFC facades, so it is passed on as it is and not moved; the
// caller's string stays intact.
DXSdaiAppInstance* CreateSdaiIFCArbitraryClosedProfileDef(DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                          const QORUnicodeString& name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiIFCArbitraryClosedProfileDef(out, model, outerCurve, name);
  });
}

// The inner curves travel as a non-const reference right through to the service, so a temporary
// list cannot be passed.
DXSdaiAppInstance* CreateSdaiIFCArbitraryProfileDefWithVoids(DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                             QORListPtrDXSdaiAppInstance& innerCurves,
                                                             const QORUnicodeString& name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiIFCArbitraryProfileDefWithVoids(out, model, outerCurve, innerCurves, name);
  });
}

// No length factor is applied to depth or location at this level; both go to the service exactly
// as the caller gave them. Direction belongs to the extrusion, while axis and refDirection come
// after the location as its orientation.
DXSdaiAppInstance* CreateSdaiIFCExtrudedAreaSolid(DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                  const double* direction, const double& depth,
                                                  const double* location, const double* axis,
                                                  const double* refDirection, const QORUnicodeString& name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiIFCExtrudedAreaSolid(out, model, profile, direction, depth, location, axis, refDirection, name);
  });
}

// Here the axis direction comes before the axis point, the reverse of
// CreateSdaiSurfaceOfRevolution. Both are pointers to double, so a call copied from there compiles
// with the two exchanged.
DXSdaiAppInstance* CreateSdaiIFCRevolvedAreaSolid(DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                  const double* axisDirection, const double* axisPoint,
                                                  const double& angle, const double* location, const double* axis,
                                                  const double* refDirection, const QORUnicodeString& name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiIFCRevolvedAreaSolid(out, model, profile, axisDirection, axisPoint, angle, location, axis,
                                     refDirection, name);
  });
}

// Four doubles follow one another in this signature, so the order radius, inner radius, start and
// end parameter is not guarded by the types.
DXSdaiAppInstance* CreateSdaiIFCSweptDiskSolid(DXSdaiModel* model, DXSdaiAppInstance* directrix, const double& radius,
                                               const double& innerRadius, const double& startParameter,
                                               const double& endParameter, const QORUnicodeString& name) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiIFCSweptDiskSolid(out, model, directrix, radius, innerRadius, startParameter, endParameter, name);
  });
}

// Differs from the other facades: the entity is delivered through the result reference, and the
// return value is nullptr on every path. Read result after the call, not the returned pointer.
DXSdaiAppInstance* CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount, const double* coordinates,
                                                     DXSdaiAppInstance*& result) {
  // The service is obtained directly, without ForwardToGeometryService, because the output is the
  // caller's own reference. When no service is available, result keeps its earlier value, so set
  // it to null before calling to recognise that case.
  if (QORISDAIWriteGeometry_var service = QORStepTools::GetWriteGeometryService())
    service->CreateSdaiIFCCartesianPointList3D(model, pointCount, coordinates, result);
  return nullptr;
}
