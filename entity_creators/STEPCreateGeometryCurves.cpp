// Lines, circles, ellipses, polylines and trimmed curves. All run under timer 23.
#include "QORStepGeometryCreators.h"
#include "STEPCreateGeometry.h"
#include "STEPGeometryOperation.h"

// Builds the line from two entities made here first, the origin point and a vector. The direction
// need not have unit length, because CreateSdaiVector splits it into ratios and a magnitude: (0,
// 0, 2) becomes ratios (0, 0, 1) and a magnitude of 2 times the length factor.
HRESULT STEPCreateGeometry::CreateSdaiLine(Instance& out, DXSdaiModel* model, const double* point,
                                           const double* direction, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiLine", kTimed);
  // The arguments are tested before anything is created, so a refused point or direction leaves no
  // loose entity in the model.
  if (!IsGiven(point) || !IsUsableDirection(direction) || !op.Find(model, "LINE")) return E_FAIL;
  DXSdaiAppInstance* origin = nullptr;
  DXSdaiAppInstance* vector = nullptr;
  CreateSdaiCartesianPoint(origin, model, point, "Line Origine");
  CreateSdaiVector(vector, model, direction, "Line Direction");
  return op.Done(
      QORSdaiCreatorHelper(model, "LINE").String("NAME", name).Entity("PNT", origin).Entity("DIR", vector).Instance());
}

namespace {

// A conic: its placement made first by the service, then the instance with NAME, the lengths
// and POSITION as a select of the placement.
template <class PutLengths>
HRESULT CreateConic(STEPCreateGeometry& service, STEPGeometryOperation& op, DXSdaiModel* model, const char* entity,
                    const char* placementName, const double* centre, const double* axis, const double* refDirection,
                    const QORUnicodeString& name, PutLengths&& putLengths) {
  // The entity is looked up before the placement is made, so a failed lookup leaves no unused
  // placement, point or directions behind.
  if (!op.Find(model, entity)) return E_FAIL;
  DXSdaiAppInstance* position = nullptr;
  if (FAILED(service.CreateSdaiAxis2Placement3D(position, model, centre, axis, refDirection, placementName)))
    return E_FAIL;  // a conic without a valid placement has no geometry
  QORSdaiCreatorHelper conic(model, entity);
  if (!conic) return E_FAIL;
  conic.String("NAME", name);
  // The callback writes just what differs between the conics. It is handed the length factor and
  // must apply it itself: with a factor of 10, a radius of 2.5 has to be written as 25.
  putLengths(conic, QORSdaiCreatorHelper::LengthFactor());
  // In ISO 10303-42 the position of a conic is a select over 2D and 3D placements, hence Select
  // here where the elementary surfaces use Entity.
  return op.Done(conic.Select("POSITION", position).Instance());
}

}  // namespace

HRESULT STEPCreateGeometry::CreateSdaiCircle(Instance& out, DXSdaiModel* model, double radius, const double* centre,
                                             const double* axis, const double* refDirection, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiCircle", kTimed);
  // The centre is scaled inside the placement's point and the radius in the callback, so callers
  // pass both unscaled. Scaling either beforehand would apply the factor twice.
  return CreateConic(*this, op, model, "CIRCLE", "Circle Axis2P3D", centre, axis, refDirection, name,
                     [&](QORSdaiCreatorHelper& c, double f) { c.Real("RADIUS", radius * f); });
}

// The semi-axes are written in the order given, not sorted by size. By the standard the first one
// lies along the placement's x axis, so swapping the two turns the ellipse by a quarter.
HRESULT STEPCreateGeometry::CreateSdaiEllipse(Instance& out, DXSdaiModel* model, double semiAxis1, double semiAxis2,
                                              const double* centre, const double* axis, const double* refDirection,
                                              QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiEllipse", kTimed);
  return CreateConic(*this, op, model, "ELLIPSE", "Ellipse Axis2P3D", centre, axis, refDirection, name,
                     [&](QORSdaiCreatorHelper& e, double f) {
                       e.Real("SEMI_AXIS_1", semiAxis1 * f).Real("SEMI_AXIS_2", semiAxis2 * f);
                     });
}

// The points argument is an output: the helper hands back the POINTS aggregate through the
// reference. The early return leaves the caller's pointer as it was, so set it to null before the
// call and check it before adding members.
HRESULT STEPCreateGeometry::CreateSdaiPolyline(Instance& out, DXSdaiModel* model, DXSdaiAggrInstance*& points,
                                               QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiPolyline", kTimed);
  if (!op.Find(model, "POLYLINE")) return E_FAIL;
  // The caller fills POINTS afterwards; the aggregate is already the attribute's value.
  return op.Done(QORSdaiCreatorHelper(model, "POLYLINE").Aggregate("POINTS", points).String("NAME", name).Instance());
}

namespace {

constexpr std::string_view kTrimmedCurveEnd = "\n End STEPCreateGeometry::";

// What both trimmed-curve forms put around their trims.
DXSdaiAppInstance* PutTrimmedCurve(QORSdaiCreatorHelper& curve, const QORUnicodeString& name,
                                   DXSdaiAppInstance* basis, DXSdaiAggrInstance* trim1, DXSdaiAggrInstance* trim2,
                                   int sense, const char* masterRepresentation) {
  // The callers have already added the members when the trims are put here. Any nonzero sense
  // counts as true: 1 and -1 both write a true SENSE_AGREEMENT, and 0 writes false.
  return curve.String("NAME", name)
      .Entity("BASIS_CURVE", basis)
      .Put("TRIM_1", sdaiAGGR, DXSdaiPrimitiveH(trim1))
      .Put("TRIM_2", sdaiAGGR, DXSdaiPrimitiveH(trim2))
      .Boolean("SENSE_AGREEMENT", sense != 0)
      .Enum("MASTER_REPRESENTATION", masterRepresentation)
      .Instance();
}

}  // namespace

HRESULT STEPCreateGeometry::CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                                   DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint,
                                                   int sense, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiTrimmedCurve", kTimed, kTrimmedCurveEnd);
  if (!op.Find(model, "TRIMMED_CURVE")) return E_FAIL;
  QORSdaiCreatorHelper curve(model, "TRIMMED_CURVE");
  if (!curve) return E_FAIL;
  // The aggregates are created on the curve's own instance, so the curve has to exist before its
  // trims. Each trim receives one member, the point entity itself, whose coordinates are not
  // scaled again.
  DXSdaiAggrInstance* trim1 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM_1"));
  if (trim1) trim1->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(firstPoint));
  DXSdaiAggrInstance* trim2 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM_2"));
  if (trim2) trim2->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(secondPoint));
  return op.Done(PutTrimmedCurve(curve, name, basis, trim1, trim2, sense, "UNSPECIFIED"));
}

// Trims by curve parameters instead of points. The two values cannot be added as plain reals,
// because a trim holds select members, so this form needs the select's description from the schema
// first.
HRESULT STEPCreateGeometry::CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                                   double firstParameter, double secondParameter, int sense,
                                                   QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiTrimmedCurve", kTimed, kTrimmedCurveEnd);
  if (!op.Find(model, "TRIMMED_CURVE")) return E_FAIL;
  QORSdaiCreatorHelper curve(model, "TRIMMED_CURVE");
  if (!curve) return E_FAIL;
  const DXSdaiSchema* schema = model->Underlying_schema();
  // The description is reached in steps: the named type, its domain, then the domain seen as a
  // select type. A null at one of these steps ends in E_FAIL, as no member can be built without
  // it.
  const DXSdaiNamedType* trimming = schema ? schema->Type("TRIMMING_SELECT") : nullptr;
  if (!trimming) return E_FAIL;
  DXSdaiAggrInstance* trim1 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM_1"));
  const DXSdaiSelectType* selectType = trimming->Domain() ? trimming->Domain()->AsSelectType() : nullptr;
  if (!selectType) return E_FAIL;
  DXSdaiAggrInstance* trim2 = curve.Instance()->CreateAggrInstance(curve.Attr("TRIM_2"));
  // Each parameter is the one member of its trim, a PARAMETER_VALUE of the select.
  const auto append = [selectType](DXSdaiAggrInstance* trim, double parameter) {
    if (!trim) return;
    // A new select for each call keeps the two ends independent. The parameter is stored as given,
    // without the length factor, so 0.5 stays 0.5.
    DXSdaiSelectH member(selectType);
    member.set(DXSdaiPrimitiveH(parameter));
    trim->AddMember(sdaiSELECT, DXSdaiPrimitiveH(member));
  };
  append(trim1, firstParameter);
  append(trim2, secondParameter);
  // PARAMETER tells a reader of the model to rely on the parameter trims; the point form above
  // states no preference.
  return op.Done(PutTrimmedCurve(curve, name, basis, trim1, trim2, sense, "PARAMETER"));
}

// Facades.

DXSdaiAppInstance* CreateSdaiLine(DXSdaiModel* model, QORUnicodeString name, const double* point,
                                  const double* direction) {
  // The facades take the name second, while the service wants the output first and the name last.
  // The HRESULT is dropped in the callback, so a caller can judge success by the returned pointer
  // alone. The name is moved out, which makes the callback good for a single run.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiLine(out, model, point, direction, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiCircle(DXSdaiModel* model, QORUnicodeString name, double radius, const double* centre,
                                    const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiCircle(out, model, radius, centre, axis, refDirection, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiEllipse(DXSdaiModel* model, QORUnicodeString name, double semiAxis1, double semiAxis2,
                                     const double* centre, const double* axis, const double* refDirection) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiEllipse(out, model, semiAxis1, semiAxis2, centre, axis, refDirection, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiPolyline(DXSdaiModel* model, QORUnicodeString name, DXSdaiAggrInstance*& points) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiPolyline(out, model, points, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiTrimmedCurve(DXSdaiModel* model, QORUnicodeString name, DXSdaiAppInstance* basis,
                                          DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint, int sense) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiTrimmedCurve(out, model, basis, firstPoint, secondPoint, sense, std::move(name));
  });
}

// Chosen over the point form by the types of the two ends. Literal 0 for both would be ambiguous,
// since it converts to a null pointer as well as to a double; write 0.0.
DXSdaiAppInstance* CreateSdaiTrimmedCurve(DXSdaiModel* model, QORUnicodeString name, DXSdaiAppInstance* basis,
                                          double firstParameter, double secondParameter, int sense) {
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiTrimmedCurve(out, model, basis, firstParameter, secondParameter, sense, std::move(name));
  });
}
