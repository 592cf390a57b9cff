/*
 * Declares the component that writes STEP geometry entities into an SDAI model, and the template
 * that condenses flat knot arrays for its splines. Callers hold it as a QORISDAIWriteGeometry and
 * pass the target model with plain doubles or instances made earlier; the new entity comes back
 * through an Instance reference and the outcome as an HRESULT. The spline operations call
 * CreateSdaiCartesianPoint for their control points and ForEachKnotRun for their knots.
 * CreateSTEPCreateGeometry makes the object and the tie factory connects it to the interface.
 */
#pragma once
// The geometry writer service: the module's component behind QORISDAIWriteGeometry, registered
// as "StepGeomWriter". It keeps no state; each operation works on the model and values given
// and makes its subordinate entities through the service's own operations. The operations are
// defined by family: points, directions, vectors and placements; curves; surfaces; B-splines.
#include <span>

#include "QORISDAIWriteGeometry.h"

// Each writer operation is marked override, so a signature changed here without the same change in
// QORISDAIWriteGeometry fails to compile. The interface also fixes the order of the virtual
// functions, so moving declarations about in this class does not alter how callers reach them.
class QOR_EXPORT STEPCreateGeometry : public QORISDAIWriteGeometry {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // `coordinates` points at x, y and z in a row. The spline operations pass addresses inside their
  // own flat array, such as points + 6 for control point 2, so the pointer need not be the start
  // of an array.
  HRESULT CreateSdaiCartesianPoint(Instance& out, DXSdaiModel* model, const double* coordinates,
                                   QORUnicodeString name) override;
  HRESULT CreateSdaiCartesianPoint2D(Instance& out, DXSdaiModel* model, const double* coordinates,
                                     QORUnicodeString name) override;
  // This overload builds on a location instance that exists already, and the next one starts from
  // raw values. The name stands before the location here and at the end there.
  HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, QORUnicodeString name,
                                     DXSdaiAppInstance* location) override;
  HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                                     const double* refDirection, QORUnicodeString name) override;
  HRESULT CreateSdaiDirection(Instance& out, DXSdaiModel* model, const double* ratios, QORUnicodeString name) override;
  HRESULT CreateSdaiPlane(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                          const double* refDirection, QORUnicodeString name) override;
  // Trims the basis curve between two point instances, where the next overload trims between two
  // parameters. Literal 0 for both bounds fits either overload equally well and does not compile:
  // write 0.0 for parameters or nullptr for points.
  HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                 DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint, int sense,
                                 QORUnicodeString name) override;
  HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis, double firstParameter,
                                 double secondParameter, int sense, QORUnicodeString name) override;
  HRESULT CreateSdaiLine(Instance& out, DXSdaiModel* model, const double* point, const double* direction,
                         QORUnicodeString name) override;
  HRESULT CreateSdaiVector(Instance& out, DXSdaiModel* model, const double* components, QORUnicodeString name) override;
  // The points come as a ready aggregate, not as doubles. The pointer is taken by reference, so a
  // caller must pass a variable, and the operation is able to change it.
  HRESULT CreateSdaiPolyline(Instance& out, DXSdaiModel* model, DXSdaiAggrInstance*& points,
                             QORUnicodeString name) override;
  HRESULT CreateSdaiCircle(Instance& out, DXSdaiModel* model, double radius, const double* centre, const double* axis,
                           const double* refDirection, QORUnicodeString name) override;
  // In STEP the first semi-axis lies along the placement's X direction and need not be the longer
  // one, so exchanging the two values turns the ellipse by a quarter.
  HRESULT CreateSdaiEllipse(Instance& out, DXSdaiModel* model, double semiAxis1, double semiAxis2,
                            const double* centre, const double* axis, const double* refDirection,
                            QORUnicodeString name) override;
  HRESULT Reserved14(Instance& out, DXSdaiModel* model, int, int, const double*, int, QORUnicodeString name) override;
  // `weights` holds one value per control point and is required: null gives E_FAIL. The counts
  // must agree, so degree 2 with 4 points needs 12 coordinates, 4 weights and 4 + 2 + 1 = 7 knots.
  HRESULT CreateSdaiNurbsCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount, const double* points,
                               const double* weights, int closed, int knotCount, const double* knots,
                               QORUnicodeString name) override;
  // In STEP the radius of a conical surface is measured in the plane through `location` across the
  // axis, so moving the location along the axis calls for another radius.
  HRESULT CreateSdaiCone(Instance& out, DXSdaiModel* model, double radius, double semiAngle, const double* location,
                         const double* axis, const double* refDirection, QORUnicodeString name) override;
  HRESULT CreateSdaiCylinder(Instance& out, DXSdaiModel* model, double radius, const double* location,
                             const double* axis, const double* refDirection, QORUnicodeString name) override;
  // The name comes before the radius here and in CreateSdaiTorus, unlike in the cone and cylinder
  // operations.
  HRESULT CreateSdaiSphere(Instance& out, DXSdaiModel* model, QORUnicodeString name, double radius,
                           const double* location, const double* axis, const double* refDirection) override;
  HRESULT CreateSdaiSurfaceOfExtrusion(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                       const double* extrusion, QORUnicodeString name) override;
  // The values of this overload have no names because the operation answers E_NOTIMPL without
  // reading them.
  HRESULT CreateSdaiSurfaceOfExtrusion(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                       const double*, const double*, const double*, const double*, double,
                                       const double*, QORUnicodeString name) override;
  HRESULT CreateSdaiTorus(Instance& out, DXSdaiModel* model, QORUnicodeString name, double majorRadius,
                          double minorRadius, const double* location, const double* axis, const double* refDirection,
                          int degenerate) override;
  // The point on the axis comes before its direction. Both are const double*, so the compiler does
  // not notice when they are exchanged.
  HRESULT CreateSdaiSurfaceOfRevolution(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                        const double* axisPoint, const double* axisDirection,
                                        QORUnicodeString name) override;
  HRESULT CreateSdaiSurfaceOfRevolution(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                        const double*, const double*, const double*, const double*, const double*,
                                        QORUnicodeString name) override;
  HRESULT CreateSdaiAxis1Placement(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                                   QORUnicodeString name) override;
  HRESULT CreateSdaiOffsetSurface(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basisSurface,
                                  double distance, QORUnicodeString name) override;
  // `points` holds uCount * vCount triples with u running fastest: point (i, j) is triple i + j *
  // uCount. With uCount 4, point (1, 2) is triple 9 and starts at double 27. Each direction has
  // its own degree, closed flag and knot array, and both must pass the count rule of the curves.
  HRESULT CreateSdaiBSplineSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree, int uCount,
                                   int vCount, const double* points, int uClosed, int vClosed, int uKnotCount,
                                   int vKnotCount, const double* uKnots, const double* vKnots,
                                   QORUnicodeString name) override;
  // `weights` follows the same layout as the points, one value where they have three, so the
  // weight of point (i, j) is weights[i + j * uCount]. Null gives E_FAIL; a surface without
  // weights goes through CreateSdaiBSplineSurface.
  HRESULT CreateSdaiNurbsSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree, int uCount, int vCount,
                                 const double* points, const double* weights, int uClosed, int vClosed,
                                 int uKnotCount, int vKnotCount, const double* uKnots, const double* vKnots,
                                 QORUnicodeString name) override;
  HRESULT Reserved28(Instance& out, DXSdaiModel* model, int, int, const double*, int, QORUnicodeString name) override;
  HRESULT Reserved29(Instance& out, DXSdaiModel* model, int, int, const double*, int, const double*,
                     QORUnicodeString name) override;
  // The non-rational counterpart of CreateSdaiNurbsCurve: the same arguments without the weights,
  // and the same count rule.
  HRESULT CreateSdaiBSplineCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount, const double* points,
                                 int closed, int knotCount, const double* knots, QORUnicodeString name) override;
  HRESULT Reserved31(Instance& out, DXSdaiModel* model, int, int, const double*, int, int, const double*,
                     const double*, QORUnicodeString name) override;
  HRESULT Reserved32(Instance& out, DXSdaiModel* model) override;
  HRESULT Reserved33(Instance& out, DXSdaiModel* model) override;
  HRESULT Reserved34(Instance& out, DXSdaiModel* model) override;
  HRESULT Reserved35(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) override;
  HRESULT CreateSdaiIFCArbitraryClosedProfileDef(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                 const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCExtrudedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                         const double* direction, const double& depth, const double* location,
                                         const double* axis, const double* refDirection,
                                         const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCArbitraryProfileDefWithVoids(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                    QORListPtrDXSdaiAppInstance& innerCurves,
                                                    const QORUnicodeString& name) override;
  // The axis direction precedes the axis point here, the opposite of
  // CreateSdaiSurfaceOfRevolution, and the types do not tell them apart.
  HRESULT CreateSdaiIFCRevolvedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                         const double* axisDirection, const double* axisPoint, const double& angle,
                                         const double* location, const double* axis, const double* refDirection,
                                         const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCSweptDiskSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* directrix,
                                      const double& radius, const double& innerRadius, const double& startParameter,
                                      const double& endParameter, const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount, const double* coordinates,
                                            Instance& result) override;
  HRESULT Reserved42(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) override;
  HRESULT Reserved43(Instance& out, DXSdaiModel* model) override;
  HRESULT Reserved44(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) override;

 protected:
  // Protected, so the object cannot live on the stack, nor can outside code delete it through a
  // STEPCreateGeometry pointer; it is made with new in CreateSTEPCreateGeometry.
  ~STEPCreateGeometry() override = default;
};

// The registered creation function of "StepGeomWriter" and the tie factory of the pair
// (STEPCreateGeometry, QORISDAIWriteGeometry).
QOR_EXPORT QORBaseUnknown* CreateSTEPCreateGeometry();
QOR_EXPORT QORBaseUnknown* CreateTIEQORISDAIWriteGeometrySTEPCreateGeometry(QORBaseUnknown* impl);

// The knot-run rule of the B-spline operations: each run of adjacent, exactly equal knots of the
// flat array becomes one distinct knot and its multiplicity, in order. Only neighbours merge,
// so (0, 1, 0) stays three runs; a NaN equals nothing.
template <class Fn>
void ForEachKnotRun(std::span<const double> knots, Fn&& fn) {
  // Each pass handles the run [j, end) and goes on at its end, so the multiplicities add up to
  // knots.size(). (0, 0, 0, 1, 2, 2, 2) gives the calls (0, 3), (1, 1) and (2, 3); an empty span
  // gives no call.
  for (std::size_t j = 0; j < knots.size();) {
    const double k = knots[j];
    // Starting one past j means that a run has at least one member. A NaN, which does not even
    // equal itself, is therefore reported with multiplicity 1 and the loop still moves on.
    std::size_t end = j + 1;
    while (end < knots.size() && knots[end] == k) ++end;
    fn(k, static_cast<int>(end - j));
    j = end;
  }
}
