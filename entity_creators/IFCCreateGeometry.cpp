// The IFC geometry writer service: points, directions, vectors, placements, curves and planes,
// and the meta-class and creation function. Profiles and swept solids are in
// IFCCreateGeometrySolids.cpp.
#include "IFCCreateGeometry.h"

#include <cstdint>
#include <span>

#include "IFCGeometryOperation.h"
#include "QORStepExportHolders.h"

// Writes points, directions, placements, planes and curves as IFC entities into an SDAI model. A
// CreateSdai method opens an IfcGeometryOperation on its out argument, asks it to find the entity,
// and returns what Done makes of the finished instance. The instances come from the IfcGeometry
// functions, which build on one another (a line needs a point and a vector, a vector needs a
// direction), or from the local templates for conics, trimmed curves and splines. The
// curve-dimension holder and the length factor are shared state read during the call, so both must
// be set beforehand.
const QORMetaClass* IFCCreateGeometry::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"IFCCreateGeometry", STEPCreateGeometry::MetaObject()});
}
const QORMetaClass* IFCCreateGeometry::GetMetaObject() const { return MetaObject(); }

// Each call makes a new object. The cast fixes the route to the base: the caller receives the
// QORBaseUnknown that belongs to QORISDAIWriteGeometry.
QORBaseUnknown* CreateIFCCreateGeometry() { return static_cast<QORISDAIWriteGeometry*>(new IFCCreateGeometry()); }

// Read from the holder at each call and not cached, so the same service object writes 2D or 3D
// entities depending on what the holder says at that moment.
int IfcGeometry::HolderDimension() { return QORStep2D3DCurve::GetInstance()->IsCurve2D() ? 2 : 3; }

// Looks the length factor up for this one point. A loop over many points fetches it once and calls
// the other overload, as CreateSpline does.
DXSdaiAppInstance* IfcGeometry::Point(DXSdaiModel* model, const double* coordinates, int dimension) {
  return Point(model, coordinates, dimension, QORSdaiCreatorHelper::LengthFactor());
}

// The array must hold at least `dimension` doubles, because the span takes that count on trust.
// With dimension 2 a third coordinate is never read. A null array gives a null instance.
DXSdaiAppInstance* IfcGeometry::Point(DXSdaiModel* model, const double* coordinates, int dimension,
                                      double lengthFactor) {
  if (!coordinates) return nullptr;
  QORSdaiCreatorHelper point(model, "IFCCARTESIANPOINT");
  return point.Reals("COORDINATES", std::span<const double>(coordinates, std::size_t(dimension)), lengthFactor)
      .Instance();
}

// The ratios are written as given, neither normalised nor multiplied by the length factor, since
// they carry no unit. Only the first `dimension` of them count: (0, 0, 1) asked for in two
// dimensions leaves (0, 0), which has no usable length and gives null.
DXSdaiAppInstance* IfcGeometry::Direction(DXSdaiModel* model, const double* ratios, int dimension) {
  if (UsableLength(ratios, dimension) == 0.0) return nullptr;
  QORSdaiCreatorHelper direction(model, "IFCDIRECTION");
  return direction.Reals("DIRECTIONRATIOS", std::span<const double>(ratios, std::size_t(dimension))).Instance();
}

// A null axis or refDirection means "not given" and leaves its attribute unset, whereas one
// without a usable length makes the whole placement fail with null. The inputs are tested before
// the first point or direction is created, so a refused placement leaves no stray entities in the
// model.
DXSdaiAppInstance* IfcGeometry::Placement(DXSdaiModel* model, const double* location, const double* axis,
                                          const double* refDirection, int dimension) {
  if (!location) return nullptr;
  // The axis is ignored here altogether, so an axis that the 3D branch would refuse does no harm
  // in two dimensions.
  if (dimension == 2) {
    // The profile's plane: its normal is the solid's, so the axis has nothing to add.
    if (refDirection && UsableLength(refDirection, 2) == 0.0) return nullptr;
    DXSdaiAppInstance* point = Point(model, location, 2);
    DXSdaiAppInstance* x = refDirection ? Direction(model, refDirection, 2) : nullptr;
    QORSdaiCreatorHelper placement(model, "IFCAXIS2PLACEMENT2D");
    if (x) placement.Entity("REFDIRECTION", x);
    return placement.Entity("LOCATION", point).Instance();
  }
  // Both vectors are tested before either is written; testing one at a time would leave the point
  // and the first direction behind when the second is refused.
  if ((axis && UsableLength(axis, 3) == 0.0) || (refDirection && UsableLength(refDirection, 3) == 0.0)) return nullptr;
  DXSdaiAppInstance* point = Point(model, location, 3);
  DXSdaiAppInstance* z = axis ? Direction(model, axis, 3) : nullptr;
  DXSdaiAppInstance* x = refDirection ? Direction(model, refDirection, 3) : nullptr;
  QORSdaiCreatorHelper placement(model, "IFCAXIS2PLACEMENT3D");
  placement.Entity("LOCATION", point);
  if (z) placement.Entity("AXIS", z);
  if (x) placement.Entity("REFDIRECTION", x);
  return placement.Instance();
}

HRESULT IFCCreateGeometry::CreateSdaiCartesianPoint(Instance& out, DXSdaiModel* model, const double* coordinates,
                                                    QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiCartesianPoint");
  if (!coordinates || !op.Find(model, "IFCCARTESIANPOINT")) return E_FAIL;
  return op.Done(IfcGeometry::Point(model, coordinates, IfcGeometry::HolderDimension()));
}

HRESULT IFCCreateGeometry::CreateSdaiCartesianPoint2D(Instance& out, DXSdaiModel* model, const double* coordinates,
                                                      QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiCartesianPoint2D");
  if (!coordinates || !op.Find(model, "IFCCARTESIANPOINT")) return E_FAIL;
  return op.Done(IfcGeometry::Point(model, coordinates, 2));
}

// Ratios without a usable length are not tested here: Direction answers null for them, and that
// null is what Done receives. CreateSdaiVector relies on Vector in the same way.
HRESULT IFCCreateGeometry::CreateSdaiDirection(Instance& out, DXSdaiModel* model, const double* ratios,
                                               QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiDirection");
  if (!op.Find(model, "IFCDIRECTION")) return E_FAIL;
  return op.Done(IfcGeometry::Direction(model, ratios, IfcGeometry::HolderDimension()));
}

// Splits the components into a unit direction and a magnitude, and puts the length factor on the
// magnitude alone. (3, 4, 0) has length 5, so ORIENTATION gets (0.6, 0.8, 0) and MAGNITUDE gets 5
// times the factor.
DXSdaiAppInstance* IfcGeometry::Vector(DXSdaiModel* model, const double* components, int dimension) {
  const double length = UsableLength(components, dimension);
  if (length == 0.0) return nullptr;
  // The third component is read only in three dimensions, so a 2D caller may pass an array of two.
  const double unit[3] = {components[0] / length, components[1] / length, dimension == 3 ? components[2] / length : 0.0};
  return QORSdaiCreatorHelper(model, "IFCVECTOR")
      .Entity("ORIENTATION", Direction(model, unit, dimension))
      .Real("MAGNITUDE", length * QORSdaiCreatorHelper::LengthFactor())
      .Instance();
}

HRESULT IFCCreateGeometry::CreateSdaiVector(Instance& out, DXSdaiModel* model, const double* components,
                                            QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiVector");
  if (!op.Find(model, "IFCVECTOR")) return E_FAIL;
  return op.Done(IfcGeometry::Vector(model, components, IfcGeometry::HolderDimension()));
}

HRESULT IFCCreateGeometry::CreateSdaiAxis1Placement(Instance& out, DXSdaiModel* model, const double* location,
                                                    const double* axis, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiAxis1Placement");
  // The location and axis have to be tested here, because Axis1Placement passes on whatever Point
  // and Direction return.
  if (!location || UsableLength(axis, 3) == 0.0 || !op.Find(model, "IFCAXIS1PLACEMENT")) return E_FAIL;
  return op.Done(IfcGeometry::Axis1Placement(model, location, axis));
}

// Expects a non-null location and an axis of usable length: a null from Point or Direction would
// go straight into the attribute.
DXSdaiAppInstance* IfcGeometry::Axis1Placement(DXSdaiModel* model, const double* location, const double* axis) {
  return QORSdaiCreatorHelper(model, "IFCAXIS1PLACEMENT")
      .Entity("LOCATION", Point(model, location, 3))
      .Entity("AXIS", Direction(model, axis, 3))
      .Instance();
}

// Takes a point that is already an instance, so no length factor is applied here. AXIS and
// REFDIRECTION stay unset, which IFC reads as the default z and x directions.
HRESULT IFCCreateGeometry::CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, QORUnicodeString,
                                                      DXSdaiAppInstance* location) {
  IfcGeometryOperation op(out, "CreateSdaiAxis2Placement3D");
  if (!location || !op.Find(model, "IFCAXIS2PLACEMENT3D")) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCAXIS2PLACEMENT3D").Entity("LOCATION", location).Instance());
}

HRESULT IFCCreateGeometry::CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, const double* location,
                                                      const double* axis, const double* refDirection,
                                                      QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiAxis2Placement3D");
  // Read once, so that the entity looked up and the entity Placement builds are of the same
  // dimension.
  const int dimension = IfcGeometry::HolderDimension();
  if (!op.Find(model, dimension == 2 ? "IFCAXIS2PLACEMENT2D" : "IFCAXIS2PLACEMENT3D")) return E_FAIL;
  return op.Done(IfcGeometry::Placement(model, location, axis, refDirection, dimension));
}

HRESULT IFCCreateGeometry::CreateSdaiPlane(Instance& out, DXSdaiModel* model, const double* location,
                                           const double* axis, const double* refDirection, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiPlane");
  if (!op.Find(model, "IFCPLANE")) return E_FAIL;
  DXSdaiAppInstance* position = IfcGeometry::Placement(model, location, axis, refDirection, 3);
  // Stops before the IFCPLANE is created, which would otherwise be left without its POSITION.
  if (!position) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCPLANE").Entity("POSITION", position).Instance());
}

// The length of the direction is kept as the vector's magnitude, and IFC measures a line's
// parameter in multiples of that vector. A direction (0, 0, 2) gives the unit z direction with
// magnitude 2 times the length factor. While the holder says two dimensions, a line along z is
// refused, as its first two components are zero.
HRESULT IFCCreateGeometry::CreateSdaiLine(Instance& out, DXSdaiModel* model, const double* point,
                                          const double* direction, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiLine");
  const int dimension = IfcGeometry::HolderDimension();
  if (!point || UsableLength(direction, dimension) == 0.0 || !op.Find(model, "IFCLINE")) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCLINE")
                     .Entity("PNT", IfcGeometry::Point(model, point, dimension))
                     .Entity("DIR", IfcGeometry::Vector(model, direction, dimension))
                     .Instance());
}

namespace {

// A conic on its placement (2D or 3D as the holder says) with its lengths.
template <class PutLengths>
HRESULT CreateConic(IfcGeometryOperation& op, DXSdaiModel* model, const char* entity, const double* centre,
                    const double* axis, const double* refDirection, PutLengths&& putLengths) {
  if (!op.Find(model, entity)) return E_FAIL;
  DXSdaiAppInstance* position =
      IfcGeometry::Placement(model, centre, axis, refDirection, IfcGeometry::HolderDimension());
  // A missing or refused placement ends the call before the conic itself is created.
  if (!position) return E_FAIL;
  QORSdaiCreatorHelper conic(model, entity);
  if (!conic) return E_FAIL;
  // The callback receives the length factor and must apply it to its own lengths. Their sign has
  // to be checked by the caller, as nothing here looks at them.
  putLengths(conic, QORSdaiCreatorHelper::LengthFactor());
  // Select and not Entity, because POSITION of an IFC conic is a select type that admits either
  // the 2D or the 3D placement.
  return op.Done(conic.Select("POSITION", position).Instance());
}

}  // namespace

HRESULT IFCCreateGeometry::CreateSdaiCircle(Instance& out, DXSdaiModel* model, double radius, const double* centre,
                                            const double* axis, const double* refDirection, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiCircle");
  // The negated comparison also refuses NaN, which `radius <= 0.0` would let through.
  if (!(radius > 0.0)) return E_FAIL;  // IfcPositiveLengthMeasure
  return CreateConic(op, model, "IFCCIRCLE", centre, axis, refDirection,
                     [&](QORSdaiCreatorHelper& c, double f) { c.Real("RADIUS", radius * f); });
}

HRESULT IFCCreateGeometry::CreateSdaiEllipse(Instance& out, DXSdaiModel* model, double semiAxis1, double semiAxis2,
                                             const double* centre, const double* axis, const double* refDirection,
                                             QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiEllipse");
  // Neither semi-axis has to be the longer one: they are written in the order given, the first
  // lying along the placement's x direction.
  if (!(semiAxis1 > 0.0) || !(semiAxis2 > 0.0)) return E_FAIL;
  return CreateConic(op, model, "IFCELLIPSE", centre, axis, refDirection, [&](QORSdaiCreatorHelper& e, double f) {
    e.Real("SEMIAXIS1", semiAxis1 * f).Real("SEMIAXIS2", semiAxis2 * f);
  });
}

HRESULT IFCCreateGeometry::CreateSdaiPolyline(Instance& out, DXSdaiModel* model, DXSdaiAggrInstance*& points,
                                              QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiPolyline");
  if (!op.Find(model, "IFCPOLYLINE")) return E_FAIL;
  // The points come as a ready aggregate, so neither the holder's dimension nor the length factor
  // is applied here.
  return op.Done(QORSdaiCreatorHelper(model, "IFCPOLYLINE").Aggregate("POINTS", points).Instance());
}

namespace {

// An IFCTRIMMEDCURVE whose trims get their one member each from `append`.
template <class Append>
HRESULT CreateTrimmedCurve(IfcGeometryOperation& op, DXSdaiModel* model, DXSdaiAppInstance* basis, int sense,
                           const char* masterRepresentation, Append&& append) {
  if (!basis || !op.Find(model, "IFCTRIMMEDCURVE")) return E_FAIL;
  QORSdaiCreatorHelper curve(model, "IFCTRIMMEDCURVE");
  if (!curve) return E_FAIL;
  // Each trim is an aggregate in IFC, as an end may be given by a point, a parameter or both. It
  // has to be created on the curve before a member can be added.
  DXSdaiAggrInstance* trim1 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM1"));
  DXSdaiAggrInstance* trim2 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM2"));
  // The null tests come first, so that `append` is only called with existing aggregates. Its
  // second argument is the end being trimmed, 1 or 2.
  if (!trim1 || !trim2 || FAILED(append(trim1, 1)) || FAILED(append(trim2, 2))) return E_FAIL;
  return op.Done(curve.Entity("BASISCURVE", basis)
                     .Boolean("SENSEAGREEMENT", sense != 0)
                     .Enum("MASTERREPRESENTATION", masterRepresentation)
                     .Instance());
}

}  // namespace

HRESULT IFCCreateGeometry::CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                                  DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint,
                                                  int sense, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiTrimmedCurve");
  if (!firstPoint || !secondPoint) return E_FAIL;
  // Both ends are given by points, matching the CARTESIAN master representation. The points are
  // existing instances and go in unchanged.
  return CreateTrimmedCurve(op, model, basis, sense, "CARTESIAN", [&](DXSdaiAggrInstance* trim, int end) {
    return QORSdaiCreatorHelper::AddSelectMember(trim, model, "IFCTRIMMINGSELECT",
                                                 DXSdaiPrimitiveH(end == 1 ? firstPoint : secondPoint));
  });
}

HRESULT IFCCreateGeometry::CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                                  double firstParameter, double secondParameter, int sense,
                                                  QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiTrimmedCurve");
  return CreateTrimmedCurve(op, model, basis, sense, "PARAMETER", [&](DXSdaiAggrInstance* trim, int end) {
    // A bare number does not say which type of the select it is, so IFCPARAMETERVALUE names it; a
    // point instance carries its own type. The parameters are written without the length factor.
    return QORSdaiCreatorHelper::AddSelectMember(trim, model, "IFCTRIMMINGSELECT",
                                                 DXSdaiPrimitiveH(end == 1 ? firstParameter : secondParameter),
                                                 "IFCPARAMETERVALUE");
  });
}

namespace {

// An IFCBSPLINECURVEWITHKNOTS, or its rational form when `weights` are given. The counts must
// agree: at least degree + 1 control points and exactly points + degree + 1 flat knots.
HRESULT CreateSpline(IfcGeometryOperation& op, DXSdaiModel* model, int degree, int pointCount, const double* points,
                     const double* weights, int closed, int knotCount, const double* knots) {
  const char* entity = weights ? "IFCRATIONALBSPLINECURVEWITHKNOTS" : "IFCBSPLINECURVEWITHKNOTS";
  // A cubic with 4 control points needs 4 + 3 + 1 = 8 flat knots, and with 3 points it is refused
  // because the count must exceed the degree. The sum is done in 64 bits, so that large counts
  // cannot overflow an int and match by accident.
  const bool countsAgree = degree >= 1 && pointCount > degree && knots && points &&
                           std::int64_t{knotCount} == std::int64_t{pointCount} + degree + 1;
  if (!countsAgree || !op.Find(model, entity)) return E_FAIL;
  QORSdaiCreatorHelper curve(model, entity);
  if (!curve) return E_FAIL;
  DXSdaiAppInstance* instance = curve.Instance();
  DXSdaiAggrInstance* controlPoints = instance->CreateAggrInstance(curve.Attr("CONTROLPOINTSLIST"));
  DXSdaiAggrInstance* weightsData = weights ? instance->CreateAggrInstance(curve.Attr("WEIGHTSDATA")) : nullptr;
  DXSdaiAggrInstance* values = instance->CreateAggrInstance(curve.Attr("KNOTS"));
  DXSdaiAggrInstance* multiplicities = instance->CreateAggrInstance(curve.Attr("KNOTMULTIPLICITIES"));
  // A missing weights aggregate is a failure only for the rational form; otherwise its null is
  // expected.
  if (!controlPoints || (weights && !weightsData) || !values || !multiplicities) return E_FAIL;
  const int dimension = IfcGeometry::HolderDimension();
  const double lengthFactor = QORSdaiCreatorHelper::LengthFactor();
  for (int i = 0; i < pointCount; ++i) {
    // The input is always packed three doubles to a point, even when only two are written: point 2
    // starts at index 6 in either dimension. The index is widened before the multiplication, so
    // that it cannot overflow an int.
    controlPoints->AddMember(IfcGeometry::Point(model, points + 3 * std::size_t(i), dimension, lengthFactor));
    // Weights are pure numbers and take no length factor. They are added in step with the points,
    // so entry i of both lists belongs together.
    if (weightsData) weightsData->AddMember(weights[i]);
  }
  // IFC stores each distinct knot once with its multiplicity. The flat knots 0, 0, 0, 0, 1, 1, 1,
  // 1 become KNOTS (0, 1) and KNOTMULTIPLICITIES (4, 4). Adding to both lists in one callback
  // keeps them the same length.
  ForEachKnotRun(std::span<const double>(knots, std::size_t(knotCount)), [&](double knot, int multiplicity) {
    values->AddMember(knot);
    multiplicities->AddMember(multiplicity);
  });
  // Self-intersection is written as unknown because nothing here computes it, while closedness is
  // taken from the caller without comparing the end points.
  return op.Done(curve.Integer("DEGREE", degree)
                     .Enum("CURVEFORM", "UNSPECIFIED")
                     .Logical("CLOSEDCURVE", closed != 0 ? THEsdaiTRUE : THEsdaiFALSE)
                     .Logical("SELFINTERSECT", THEsdaiUNKNOWN)
                     .Enum("KNOTSPEC", "UNSPECIFIED")
                     .Instance());
}

}  // namespace

HRESULT IFCCreateGeometry::CreateSdaiBSplineCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                                  const double* points, int closed, int knotCount, const double* knots,
                                                  QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiBSplineCurve");
  // The null weights select the non-rational entity.
  return CreateSpline(op, model, degree, pointCount, points, nullptr, closed, knotCount, knots);
}

HRESULT IFCCreateGeometry::CreateSdaiNurbsCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                                const double* points, const double* weights, int closed,
                                                int knotCount, const double* knots, QORUnicodeString) {
  IfcGeometryOperation op(out, "CreateSdaiNurbsCurve");
  // Without this test null weights would make CreateSpline write the non-rational entity instead
  // of failing.
  if (!weights) return E_FAIL;
  return CreateSpline(op, model, degree, pointCount, points, weights, closed, knotCount, knots);
}
