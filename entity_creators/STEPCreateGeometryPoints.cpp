// Points, directions, vectors and placements: the entities all other geometry is built from.
// None of them runs under timer 23 (they are the inner calls of every other operation).
#include "QORStepGeometryCreators.h"
#include "STEPCreateGeometry.h"
#include "STEPGeometryOperation.h"

// Writes the three coordinates multiplied by the length factor: with a factor of 10, (1, 2, 3) is
// stored as (10, 20, 30). Callers therefore pass unscaled values, and so do the placements and
// lines that create their points through this method.
HRESULT STEPCreateGeometry::CreateSdaiCartesianPoint(Instance& out, DXSdaiModel* model, const double* coordinates,
                                                     QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiCartesianPoint", kUntimed);
  if (!IsGiven(coordinates) || !op.Find(model, "CARTESIAN_POINT")) return E_FAIL;
  QORSdaiCreatorHelper point(model, "CARTESIAN_POINT");
  if (!point) return E_FAIL;
  const double f = QORSdaiCreatorHelper::LengthFactor();
  point.String("NAME", name);
  // The aggregate belongs to the point's instance, so it can be made once the helper is known to
  // be valid and not earlier.
  DXSdaiAggrInstance* xyz = point.Instance()->CreateAggrInstance(point.Attr("COORDINATES"));
  if (!xyz) return E_FAIL;  // the instance stays with its name only
  // Reads exactly three values, so the array behind the pointer must hold at least three doubles.
  for (int i = 0; i < 3; ++i) xyz->AddMember(coordinates[i] * f);
  point.Put("COORDINATES", sdaiAGGR, DXSdaiPrimitiveH(xyz));
  return op.Done(point.Instance());
}

// Writes the ratios exactly as passed. They have no unit, so no length factor applies, and they
// are not normalised here: (0, 0, 2) is stored as (0, 0, 2). CreateSdaiVector, which needs unit
// ratios, divides by the length before it calls this.
HRESULT STEPCreateGeometry::CreateSdaiDirection(Instance& out, DXSdaiModel* model, const double* ratios,
                                                QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiDirection", kUntimed);
  if (!IsUsableDirection(ratios) || !op.Find(model, "DIRECTION")) return E_FAIL;
  QORSdaiCreatorHelper direction(model, "DIRECTION");
  if (!direction) return E_FAIL;
  // The aggregate is the attribute's value from its creation: no second put.
  DXSdaiAggrInstance* xyz = direction.Instance()->CreateAggrInstance("DIRECTION_RATIOS");
  if (!xyz) return E_FAIL;
  for (int i = 0; i < 3; ++i) xyz->AddMember(ratios[i]);
  return op.Done(direction.String("NAME", name).Instance());
}

// Splits the components into a unit direction and a magnitude. For (0, 3, 4) the length is 5, the
// ratios are (0, 0.6, 0.8) and the magnitude is 5 times the length factor. Just the magnitude is
// scaled; scaling the ratios as well would count the factor twice.
HRESULT STEPCreateGeometry::CreateSdaiVector(Instance& out, DXSdaiModel* model, const double* components,
                                             QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiVector", kUntimed);
  const double length = UsableLength(components);  // a null triple is the zero vector
  // A length of exactly 0.0 is the sign of unusable components. Returning here also protects the
  // lines below, which divide by the length and read through the pointer.
  if (length == 0.0 || !op.Find(model, "VECTOR")) return E_FAIL;
  const double f = QORSdaiCreatorHelper::LengthFactor();
  // Multiplied by the reciprocal, as the ratios have always been written.
  const double inverse = 1.0 / length;
  const double ratios[3] = {components[0] * inverse, components[1] * inverse, components[2] * inverse};
  DXSdaiAppInstance* orientation = nullptr;
  CreateSdaiDirection(orientation, model, ratios, "Vector Direction");
  return op.Done(QORSdaiCreatorHelper(model, "VECTOR")
                     .String("NAME", name)
                     .Entity("ORIENTATION", orientation)
                     .Real("MAGNITUDE", length * f)
                     .Instance());
}

// Both inputs and the entity are checked before the point and direction are created, so a refusal
// leaves neither of them behind. The location is scaled by the point it becomes, while the axis is
// written unscaled.
HRESULT STEPCreateGeometry::CreateSdaiAxis1Placement(Instance& out, DXSdaiModel* model, const double* location,
                                                     const double* axis, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiAxis1Placement", kUntimed);
  if (!IsGiven(location) || !IsUsableDirection(axis) || !op.Find(model, "AXIS1_PLACEMENT")) return E_FAIL;
  DXSdaiAppInstance* point = nullptr;
  DXSdaiAppInstance* direction = nullptr;
  CreateSdaiCartesianPoint(point, model, location, "Axis1P Location");
  CreateSdaiDirection(direction, model, axis, "Axis1P Direction");
  return op.Done(QORSdaiCreatorHelper(model, "AXIS1_PLACEMENT")
                     .String("NAME", name)
                     .Entity("LOCATION", point)
                     .Entity("AXIS", direction)
                     .Instance());
}

// The refDirection may be null, which leaves REF_DIRECTION unset, an optional attribute in the
// standard. One that is given but unusable refuses the whole placement instead of being dropped
// quietly. The conics and elementary surfaces rely on this result and stop when it fails.
HRESULT STEPCreateGeometry::CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, const double* location,
                                                       const double* axis, const double* refDirection,
                                                       QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiAxis2Placement3D", kUntimed);
  if (!IsGiven(location) || !IsUsableDirection(axis) || (refDirection && !IsUsableDirection(refDirection)) ||
      !op.Find(model, "AXIS2_PLACEMENT_3D"))
    return E_FAIL;
  DXSdaiAppInstance* point = nullptr;
  DXSdaiAppInstance* zAxis = nullptr;
  DXSdaiAppInstance* xAxis = nullptr;
  CreateSdaiCartesianPoint(point, model, location, "Axis2P3D Location");
  CreateSdaiDirection(zAxis, model, axis, "Axis2P3D Direction");
  if (refDirection) CreateSdaiDirection(xAxis, model, refDirection, "Axis2P3D XDirection");
  QORSdaiCreatorHelper placement(model, "AXIS2_PLACEMENT_3D");
  placement.String("NAME", name).Entity("LOCATION", point).Entity("AXIS", zAxis);
  // The test is on the argument, matching the one that decided whether xAxis was created, so a
  // null refDirection never reaches the attribute.
  if (refDirection) placement.Entity("REF_DIRECTION", xAxis);
  return op.Done(placement.Instance());
}

// Places an existing point entity without scaling or copying its coordinates here. AXIS and
// REF_DIRECTION are left unset, for which ISO 10303-42 prescribes the default z and x directions.
HRESULT STEPCreateGeometry::CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, QORUnicodeString name,
                                                       DXSdaiAppInstance* location) {
  STEPGeometryOperation op(out, "CreateSdaiAxis2Placement3D", kUntimed);
  if (!op.Find(model, "AXIS2_PLACEMENT_3D")) return E_FAIL;
  return op.Done(
      QORSdaiCreatorHelper(model, "AXIS2_PLACEMENT_3D").String("NAME", name).Entity("LOCATION", location).Instance());
}

// Facades.

DXSdaiAppInstance* CreateSdaiCartesianPoint(DXSdaiModel* model, QORUnicodeString name, const double* coordinates) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiCartesianPoint(out, model, coordinates, std::move(name));
  });
}

// Planar points need this separate operation: handing a two-element array to
// CreateSdaiCartesianPoint would read past its end, because that one takes three coordinates.
DXSdaiAppInstance* CreateSdaiCartesianPoint2D(DXSdaiModel* model, QORUnicodeString name, const double* coordinates) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiCartesianPoint2D(out, model, coordinates, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiDirection(DXSdaiModel* model, QORUnicodeString name, const double* ratios) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiDirection(out, model, ratios, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiVector(DXSdaiModel* model, QORUnicodeString name, const double* components) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiVector(out, model, components, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiAxis1Placement(DXSdaiModel* model, QORUnicodeString name, const double* location,
                                            const double* axis) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiAxis1Placement(out, model, location, axis, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, QORUnicodeString name, const double* location,
                                              const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiAxis2Placement3D(out, model, location, axis, refDirection, std::move(name));
  });
}

// Takes a location that is already an entity. The service overload behind it expects the name
// ahead of the location, unlike the form with coordinates, where the name comes last.
DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, QORUnicodeString name,
                                              DXSdaiAppInstance* location) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiAxis2Placement3D(out, model, std::move(name), location);
  });
}
