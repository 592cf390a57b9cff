// B-spline curves and surfaces with knots, and their rational forms as complex instances with
// WEIGHTS_DATA. Callers hand the flat form (control points as triples, one weight per point,
// flat knot arrays with repeated knots); the operations write one CARTESIAN_POINT per control
// point and the knots as distinct values with multiplicities. All run under timer 23.
#include <cstdint>

#include "QORStepGeometryCreators.h"
#include "STEPCreateGeometry.h"
#include "STEPGeometryOperation.h"

namespace {

// A complex instance is named by its component entities joined with +, in the alphabetical order
// that STEP files use for such instances. BOUNDED_CURVE precedes B_SPLINE_CURVE because the letter
// O sorts before the underscore. Lookup and creation use this same string.
constexpr const char* kRationalCurve =
    "BOUNDED_CURVE+B_SPLINE_CURVE+B_SPLINE_CURVE_WITH_KNOTS+CURVE+GEOMETRIC_REPRESENTATION_ITEM+"
    "RATIONAL_B_SPLINE_CURVE+REPRESENTATION_ITEM";
// The surface counterpart, in the same order; SURFACE comes last where CURVE stood in the middle.
constexpr const char* kRationalSurface =
    "BOUNDED_SURFACE+B_SPLINE_SURFACE+B_SPLINE_SURFACE_WITH_KNOTS+GEOMETRIC_REPRESENTATION_ITEM+"
    "RATIONAL_B_SPLINE_SURFACE+REPRESENTATION_ITEM+SURFACE";

// One direction of a spline as the caller gave it. The arrays are only read as far as the
// counts reach, so the counts must agree with each other: at least degree + 1 control points and
// exactly points + degree + 1 flat knots (ISO 10303-42: the multiplicities sum to that).
struct SplineDirection {
  // The operations fill this struct by position as {degree, pointCount, knotCount, knots}. The
  // first three are all int, so a changed field order would still compile and mix up the counts.
  int degree;
  int pointCount;
  int knotCount;
  // Borrowed from the caller and read during the call; nothing here frees it.
  const double* knots;

  // Degree 3 with 5 points needs 5 + 3 + 1 = 9 knots, and 8 or 10 are refused. The sum is taken in
  // 64 bits so that counts near the int limit cannot overflow. When this holds there are at least
  // 2 points and 4 knots, so the later casts to size_t never see a negative count.
  bool CountsAgree() const {
    return degree >= 1 && pointCount > degree && knots &&
           std::int64_t{knotCount} == std::int64_t{pointCount} + degree + 1;
  }
};

// KNOTS and multiplicities from one flat knot array; a null aggregate gets no members and is
// put all the same.
void PutKnotRuns(QORSdaiCreatorHelper& spline, DXSdaiName knotsAttr, DXSdaiName multiplicitiesAttr,
                 const SplineDirection& d) {
  DXSdaiAppInstance* instance = spline.Instance();
  DXSdaiAggrInstance* knots = instance->CreateAggrInstance(spline.Attr(knotsAttr));
  DXSdaiAggrInstance* multiplicities = instance->CreateAggrInstance(spline.Attr(multiplicitiesAttr));
  // Both aggregates grow in step, so entry n of one belongs to entry n of the other. For degree 3
  // and 5 points, (0, 0, 0, 0, 0.5, 1, 1, 1, 1) becomes knots (0, 0.5, 1) with multiplicities (4,
  // 1, 4), which add up to the 9 flat knots.
  ForEachKnotRun(std::span<const double>(d.knots, std::size_t(d.knotCount)), [&](double knot, int multiplicity) {
    if (knots) knots->AddMember(knot);
    if (multiplicities) multiplicities->AddMember(multiplicity);
  });
  spline.Put(knotsAttr, sdaiAGGR, DXSdaiPrimitiveH(knots))
      .Put(multiplicitiesAttr, sdaiAGGR, DXSdaiPrimitiveH(multiplicities));
}

// A curve, plain or rational (`weights` given).
HRESULT CreateCurve(STEPCreateGeometry& service, STEPGeometryOperation& op, DXSdaiModel* model, const char* entity,
                    const SplineDirection& d, const double* points, const double* weights, int closed,
                    const QORUnicodeString& name) {
  // All of this is checked before anything is created, so refused input leaves no entity behind.
  // The counts come first, and the entity is looked up when they agree.
  if (!d.CountsAgree() || !points || !op.Find(model, entity)) return E_FAIL;
  const bool rational = weights != nullptr;
  QORSdaiCreatorHelper curve(model, entity);
  if (!curve) return E_FAIL;
  DXSdaiAggrInstance* controlPoints = curve.Instance()->CreateAggrInstance(curve.Attr("CONTROL_POINTS_LIST"));
  // WEIGHTS_DATA belongs to the rational entity, so it is asked for when weights were given and
  // stays null for a plain curve.
  DXSdaiAggrInstance* weightsData = rational ? curve.Instance()->CreateAggrInstance(curve.Attr("WEIGHTS_DATA")) : nullptr;
  if (!controlPoints || (rational && !weightsData)) return E_FAIL;  // the instance stays, without attributes
  const QORUnicodeString pointName("Control Point");
  for (int i = 0; i < d.pointCount; ++i) {
    DXSdaiAppInstance* point = nullptr;
    // Point i starts at double 3 * i, so point 2 reads doubles 6 to 8. The index is widened before
    // it is multiplied, which keeps a large net from overflowing int.
    service.CreateSdaiCartesianPoint(point, model, points + 3 * std::size_t(i), pointName);
    controlPoints->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(point));
    // Added in the same pass as the point, so the two lists have the same order and weight i
    // belongs to point i.
    if (rational) weightsData->AddMember(weights[i]);
  }
  // The form and the self-intersection are written as unspecified and unknown, because the shape
  // is not examined here. Closure is what the caller says, not a comparison of the end points.
  curve.String("NAME", name)
      .Integer("DEGREE", d.degree)
      .Put("CONTROL_POINTS_LIST", sdaiAGGR, DXSdaiPrimitiveH(controlPoints))
      .Enum("CURVE_FORM", "UNSPECIFIED")
      .Logical("CLOSED_CURVE", FlagAsLogical(closed))
      .Logical("SELF_INTERSECT", THEsdaiUNKNOWN);
  PutKnotRuns(curve, "KNOTS", "KNOT_MULTIPLICITIES", d);
  curve.Enum("KNOT_SPEC", "UNSPECIFIED");
  if (rational) curve.Put("WEIGHTS_DATA", sdaiAGGR, DXSdaiPrimitiveH(weightsData));
  // Only a curve that got all its attributes reaches this; the E_FAIL returns above do not pass
  // through op.Done.
  return op.Done(curve.Instance());
}

// A surface, plain or rational. The net is written as u.pointCount lists of v.pointCount
// points: list i holds points (i, 0) to (i, nV - 1), point (i, j) being triple i + j * nU.
HRESULT CreateSurface(STEPCreateGeometry& service, STEPGeometryOperation& op, DXSdaiModel* model, const char* entity,
                      const SplineDirection& u, const SplineDirection& v, const double* points,
                      const double* weights, int uClosed, int vClosed, const QORUnicodeString& name) {
  // Each direction has to satisfy the count rule by itself. Good u counts do not make up for a
  // wrong v knot array, since both arrays are read later.
  if (!u.CountsAgree() || !v.CountsAgree() || !points || !op.Find(model, entity)) return E_FAIL;
  const bool rational = weights != nullptr;
  QORSdaiCreatorHelper surface(model, entity);
  if (!surface) return E_FAIL;
  DXSdaiAggrInstance* controlPoints = surface.Instance()->CreateAggrInstance(surface.Attr("CONTROL_POINTS_LIST"));
  DXSdaiAggrInstance* weightsData =
      rational ? surface.Instance()->CreateAggrInstance(surface.Attr("WEIGHTS_DATA")) : nullptr;
  if (!controlPoints || (rational && !weightsData)) return E_FAIL;  // the instance stays, without attributes
  DXSdaiIterInstance pointRows(controlPoints);
  // For a plain surface weightsData is null and no row is added through this iterator.
  DXSdaiIterInstance weightRows(weightsData);
  const QORUnicodeString pointName("Control Point");
  const std::size_t nU = std::size_t(u.pointCount);
  // The input runs along u first and the output along v first, so the net is transposed on the
  // way. With 3 by 2 points, row 0 takes triples 0 and 3, row 1 takes 1 and 4, and row 2 takes 2
  // and 5.
  for (std::size_t i = 0; i < nU; ++i) {
    DXSdaiAggrInstance* pointRow = controlPoints->CreateAggrInstance(pointRows);
    DXSdaiAggrInstance* weightRow = rational ? weightsData->CreateAggrInstance(weightRows) : nullptr;
    for (std::size_t j = 0; j < std::size_t(v.pointCount); ++j) {
      const std::size_t k = i + j * nU;
      DXSdaiAppInstance* point = nullptr;
      service.CreateSdaiCartesianPoint(point, model, points + 3 * k, pointName);
      // If either row is missing, neither gets a member, so no point is listed without its weight
      // or the other way round. The loop goes on with the other points and rows.
      if (!pointRow || (rational && !weightRow)) continue;
      pointRow->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(point));
      // The same k as for the point: weights are stored in the input order of the net, not in the
      // order of the rows written.
      if (rational) weightRow->AddMember(weights[k]);
    }
  }
  surface.String("NAME", name)
      .Integer("U_DEGREE", u.degree)
      .Integer("V_DEGREE", v.degree)
      .Put("CONTROL_POINTS_LIST", sdaiAGGR, DXSdaiPrimitiveH(controlPoints));
  if (rational) surface.Put("WEIGHTS_DATA", sdaiAGGR, DXSdaiPrimitiveH(weightsData));
  surface.Enum("SURFACE_FORM", "UNSPECIFIED")
      .Logical("U_CLOSED", FlagAsLogical(uClosed))
      .Logical("V_CLOSED", FlagAsLogical(vClosed))
      .Logical("SELF_INTERSECT", THEsdaiUNKNOWN);
  // Each direction brings its own array and count, so the two lists may differ in length, as with
  // a surface of degree 3 in u and 1 in v.
  PutKnotRuns(surface, "U_KNOTS", "U_MULTIPLICITIES", u);
  PutKnotRuns(surface, "V_KNOTS", "V_MULTIPLICITIES", v);
  surface.Enum("KNOT_SPEC", "UNSPECIFIED");
  return op.Done(surface.Instance());
}

}  // namespace

HRESULT STEPCreateGeometry::CreateSdaiBSplineCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                                   const double* points, int closed, int knotCount,
                                                   const double* knots, QORUnicodeString name) {
  // `op` is built before any check and lives until the return, so refused calls go through it as
  // well.
  STEPGeometryOperation op(out, "CreateSdaiBSplineCurve", kTimed);
  // The null weights make CreateCurve take the plain path, which has to match the plain entity
  // name given here.
  return CreateCurve(*this, op, model, "B_SPLINE_CURVE_WITH_KNOTS", {degree, pointCount, knotCount, knots}, points,
                     nullptr, closed, name);
}

HRESULT STEPCreateGeometry::CreateSdaiNurbsCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                                 const double* points, const double* weights, int closed,
                                                 int knotCount, const double* knots, QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiNurbsCurve", kTimed);
  // Needed before the shared code, which reads null weights as a plain curve: it would create the
  // rational entity without WEIGHTS_DATA.
  if (!weights) return E_FAIL;
  return CreateCurve(*this, op, model, kRationalCurve, {degree, pointCount, knotCount, knots}, points, weights,
                     closed, name);
}

HRESULT STEPCreateGeometry::CreateSdaiBSplineSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree,
                                                     int uCount, int vCount, const double* points, int uClosed,
                                                     int vClosed, int uKnotCount, int vKnotCount,
                                                     const double* uKnots, const double* vKnots,
                                                     QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiBSplineSurface", kTimed);
  // The two braces are the u and the v direction in that order. Exchanged, they would still
  // compile but read the net with the wrong row length.
  return CreateSurface(*this, op, model, "B_SPLINE_SURFACE_WITH_KNOTS", {uDegree, uCount, uKnotCount, uKnots},
                       {vDegree, vCount, vKnotCount, vKnots}, points, nullptr, uClosed, vClosed, name);
}

HRESULT STEPCreateGeometry::CreateSdaiNurbsSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree,
                                                   int uCount, int vCount, const double* points,
                                                   const double* weights, int uClosed, int vClosed, int uKnotCount,
                                                   int vKnotCount, const double* uKnots, const double* vKnots,
                                                   QORUnicodeString name) {
  STEPGeometryOperation op(out, "CreateSdaiNurbsSurface", kTimed);
  // This writes a trace message and does not end the call; the checks below decide the result. The
  // test of `model` keeps a null model from being dereferenced. As it comes before the weights
  // test, the message can appear for a call that fails for lack of weights too.
  if (model && !model->GetEntityDefinition(kRationalSurface))
    GetStepTrace().Put(6, "<E> CreateSdaiNurbsSurface: erreur dans SdaiModel->GetEntityDefinition\n");
  // As for the curve, null weights would otherwise select the plain path under the rational entity
  // name.
  if (!weights) return E_FAIL;
  return CreateSurface(*this, op, model, kRationalSurface, {uDegree, uCount, uKnotCount, uKnots},
                       {vDegree, vCount, vKnotCount, vKnots}, points, weights, uClosed, vClosed, name);
}

// Facades.

DXSdaiAppInstance* CreateSdaiBSplineCurve(DXSdaiModel* model, QORUnicodeString name, int degree, int pointCount,
                                          const double* points, int closed, int knotCount, const double* knots) {
  // The facades take the name right after the model, while the service takes it last. The HRESULT
  // is dropped, so a caller of the facade has just the returned instance to go by. `name` is the
  // facade's own copy and is not used again, so it can be moved.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiBSplineCurve(out, model, degree, pointCount, points, closed, knotCount, knots, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiNurbsCurve(DXSdaiModel* model, QORUnicodeString name, int degree, int pointCount,
                                        const double* points, const double* weights, int closed, int knotCount,
                                        const double* knots) {
  // Here `points` and `weights` stand side by side as const double*, three values and one value
  // per control point, and the compiler does not catch an exchange.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiNurbsCurve(out, model, degree, pointCount, points, weights, closed, knotCount, knots,
                           std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiBSplineSurface(DXSdaiModel* model, QORUnicodeString name, int uDegree, int vDegree,
                                            int uCount, int vCount, const double* points, int uClosed, int vClosed,
                                            int uKnotCount, int vKnotCount, const double* uKnots,
                                            const double* vKnots) {
  // Closed flags, knot counts and knot arrays come in u, v pairs of equal type and are passed on
  // in that order; nothing is checked before the service does so.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiBSplineSurface(out, model, uDegree, vDegree, uCount, vCount, points, uClosed, vClosed, uKnotCount,
                               vKnotCount, uKnots, vKnots, std::move(name));
  });
}

DXSdaiAppInstance* CreateSdaiNurbsSurface(DXSdaiModel* model, QORUnicodeString name, int uDegree, int vDegree,
                                          int uCount, int vCount, const double* points, const double* weights,
                                          int uClosed, int vClosed, int uKnotCount, int vKnotCount,
                                          const double* uKnots, const double* vKnots) {
  // The weights are forwarded as they are, so null is refused by the service and not turned into a
  // plain surface.
  return ForwardToGeometryService([&](QORISDAIWriteGeometry& s, DXSdaiAppInstance*& out) {
    s.CreateSdaiNurbsSurface(out, model, uDegree, vDegree, uCount, vCount, points, weights, uClosed, vClosed,
                             uKnotCount, vKnotCount, uKnots, vKnots, std::move(name));
  });
}
