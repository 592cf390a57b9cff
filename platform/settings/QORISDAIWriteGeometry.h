/*
 * Abstract contract for a service that turns raw coordinates and already written instances into
 * STEP or IFC geometry records. Larger shapes are built bottom up: a curve returned by one call
 * becomes the basis, swept curve or profile of a later one, so operands must exist before the call
 * that refers to them. The interface holds no data of its own; results live in the model passed
 * in, whose arena owns the instances, so callers do not delete them and the pointers last as long
 * as the model. Signatures follow two styles, plain values in the earlier slots and const
 * references for scalars and names in the IFC operations from slot 36 on.
 */
#pragma once
// The geometry writer service: writes one ISO 10303-42 geometry entity (with the subordinate
// entities its attributes need) into an SDAI model and hands it back.
//
// Every operation takes the out instance first and the model second (except
// CreateSdaiIFCCartesianPointList3D), sets the out instance to null, and answers S_OK with the
// new instance, E_FAIL with a null out instance, or E_NOTIMPL (out instance untouched) when the
// service does not provide it. Operations are listed in slot order; the Reserved… slots hold
// places that other services fill and this platform's callers never reach by name.
//
// Triples are pointers to three consecutive doubles x, y, z; names are taken by value.
#include "DXSdai.h"
#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

// Declaration order is part of the binary contract: inserting, removing or moving a virtual
// function shifts the slots after it, and callers built against the old order would then reach the
// wrong function. The virtual base gives a class that implements several interfaces one shared
// QORBaseUnknown; the price is that static_cast cannot go from that base down to this class.
class QOR_EXPORT QORISDAIWriteGeometry : public virtual QORBaseUnknown {
 public:
  // Identifies this exact slot layout and these signatures. By COM custom an incompatible change
  // gets a new identifier instead of reusing this one.
  static constexpr IID kIID = QORParseGuid("{7C1E2B0A-5D3F-4A61-9E27-3B8D41F6C0A5}");
  // The local static is constructed once, on the first call, and that construction is thread-safe.
  // The base's MetaObject runs while the argument is built, so the parent's description is
  // obtained before this one. Passing the address of kIID is sound because it has static storage.
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORISDAIWriteGeometry", QORBaseUnknown::MetaObject(), "QORNull", QORMetaKind::Interface, &kIID});
  }

  using Instance = DXSdaiAppInstance*;

  virtual HRESULT CreateSdaiCartesianPoint(Instance& out, DXSdaiModel* model, const double* coordinates,
                                           QORUnicodeString name) = 0;                                      // 1
  // Takes the same parameter types as slot 1, so the compiler cannot catch a mix-up; the choice of
  // function alone decides the dimension of the point.
  virtual HRESULT CreateSdaiCartesianPoint2D(Instance& out, DXSdaiModel* model, const double* coordinates,
                                             QORUnicodeString name) = 0;                                    // 2
  // Refers to a point instance that already exists, which lets several placements share it. There
  // is no argument for the two directions; Part 42 makes them optional and reads missing ones as
  // global Z and X.
  virtual HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, QORUnicodeString name,
                                             DXSdaiAppInstance* location) = 0;                              // 3
  virtual HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, const double* location,
                                             const double* axis, const double* refDirection,
                                             QORUnicodeString name) = 0;                                    // 4
  // A direction carries no length: ratios (0,0,2) and (0,0,1) mean the same. Three zeros give no
  // direction and break the Part 42 rule.
  virtual HRESULT CreateSdaiDirection(Instance& out, DXSdaiModel* model, const double* ratios,
                                      QORUnicodeString name) = 0;                                           // 5
  // In a Part 42 placement the axis is local Z, here the plane's normal, and refDirection fixes
  // local X within the plane. The two must not be parallel, or X is undefined.
  virtual HRESULT CreateSdaiPlane(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                                  const double* refDirection, QORUnicodeString name) = 0;                   // 6
  virtual HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                         DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint,
                                         int sense, QORUnicodeString name) = 0;                             // 7
  // Selected over slot 7 by the argument types. Literal 0 for both trims is ambiguous, since it
  // converts to a null pointer as well as to double; write 0.0. Parameters count in the basis
  // curve's own terms: on a line whose vector has magnitude 5, parameter 2 lies 10 units from the
  // line's point.
  virtual HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                         double firstParameter, double secondParameter, int sense,
                                         QORUnicodeString name) = 0;                                        // 8
  virtual HRESULT CreateSdaiLine(Instance& out, DXSdaiModel* model, const double* point, const double* direction,
                                 QORUnicodeString name) = 0;                                                // 9
  // A Part 42 vector stores a direction and a magnitude rather than three components: (0,3,4) is
  // magnitude 5 along (0,0.6,0.8).
  virtual HRESULT CreateSdaiVector(Instance& out, DXSdaiModel* model, const double* components,
                                   QORUnicodeString name) = 0;                                              // 10
  // The aggregate pointer is taken by non-const reference, so callers need a named variable and
  // must allow for it being changed. Part 42 asks for at least two points.
  virtual HRESULT CreateSdaiPolyline(Instance& out, DXSdaiModel* model, DXSdaiAggrInstance*& points,
                                     QORUnicodeString name) = 0;                                            // 11
  virtual HRESULT CreateSdaiCircle(Instance& out, DXSdaiModel* model, double radius, const double* centre,
                                   const double* axis, const double* refDirection, QORUnicodeString name) = 0;  // 12
  // Part 42 lays semiAxis1 along local X, that is refDirection, and semiAxis2 along local Y.
  // Neither has to be the longer, so swapping them turns the ellipse by 90 degrees.
  virtual HRESULT CreateSdaiEllipse(Instance& out, DXSdaiModel* model, double semiAxis1, double semiAxis2,
                                    const double* centre, const double* axis, const double* refDirection,
                                    QORUnicodeString name) = 0;                                             // 13
  // Implementers must override the reserved slots too, or their class stays abstract and cannot be
  // created.
  virtual HRESULT Reserved14(Instance& out, DXSdaiModel* model, int, int, const double*, int,
                             QORUnicodeString name) = 0;                                                    // 14
  // The arrays travel without lengths, so the counts must match them. A B-spline needs degree +
  // pointCount + 1 knots counted with repeats: degree 3 with 4 points takes 8, such as
  // 0,0,0,0,1,1,1,1. Part 42 wants one positive weight per point.
  virtual HRESULT CreateSdaiNurbsCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                       const double* points, const double* weights, int closed, int knotCount,
                                       const double* knots, QORUnicodeString name) = 0;                     // 15
  // Part 42 measures the radius at the placement's location, and it changes along the axis with
  // the tangent of semiAngle: radius 2 at 45 degrees is 5 at a height of 3.
  virtual HRESULT CreateSdaiCone(Instance& out, DXSdaiModel* model, double radius, double semiAngle,
                                 const double* location, const double* axis, const double* refDirection,
                                 QORUnicodeString name) = 0;                                                // 16
  virtual HRESULT CreateSdaiCylinder(Instance& out, DXSdaiModel* model, double radius, const double* location,
                                     const double* axis, const double* refDirection, QORUnicodeString name) = 0;  // 17
  // The name comes before the radius here and in slot 21, unlike slots 16 and 17. The directions
  // leave the sphere's shape alone but fix where its parameters start.
  virtual HRESULT CreateSdaiSphere(Instance& out, DXSdaiModel* model, QORUnicodeString name, double radius,
                                   const double* location, const double* axis, const double* refDirection) = 0;  // 18
  // One triple gives both the direction and the length of the extrusion vector.
  virtual HRESULT CreateSdaiSurfaceOfExtrusion(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                               const double* extrusion, QORUnicodeString name) = 0;         // 19
  virtual HRESULT CreateSdaiSurfaceOfExtrusion(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                               const double*, const double*, const double*, const double*,
                                               double, const double*, QORUnicodeString name) = 0;           // 20
  // With majorRadius 2 and minorRadius 3 the tube reaches across the axis and the surface meets
  // itself; Part 42 keeps a separate degenerate entity for that case.
  virtual HRESULT CreateSdaiTorus(Instance& out, DXSdaiModel* model, QORUnicodeString name, double majorRadius,
                                  double minorRadius, const double* location, const double* axis,
                                  const double* refDirection, int degenerate) = 0;                          // 21
  // Point first, then direction, the reverse of slot 39. Both are const double pointers, so a swap
  // compiles silently.
  virtual HRESULT CreateSdaiSurfaceOfRevolution(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                                const double* axisPoint, const double* axisDirection,
                                                QORUnicodeString name) = 0;                                 // 22
  virtual HRESULT CreateSdaiSurfaceOfRevolution(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                                const double*, const double*, const double*, const double*,
                                                const double*, QORUnicodeString name) = 0;                  // 23
  virtual HRESULT CreateSdaiAxis1Placement(Instance& out, DXSdaiModel* model, const double* location,
                                           const double* axis, QORUnicodeString name) = 0;                  // 24
  // The distance is signed: Part 42 counts it positive along the basis surface's normal.
  virtual HRESULT CreateSdaiOffsetSurface(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basisSurface,
                                          double distance, QORUnicodeString name) = 0;                      // 25
  // A net of 4 by 3 points is 12 triples, 36 doubles. The knot rule of slot 15 applies to u and v
  // separately.
  virtual HRESULT CreateSdaiBSplineSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree, int uCount,
                                           int vCount, const double* points, int uClosed, int vClosed,
                                           int uKnotCount, int vKnotCount, const double* uKnots,
                                           const double* vKnots, QORUnicodeString name) = 0;                // 26
  virtual HRESULT CreateSdaiNurbsSurface(Instance& out, DXSdaiModel* model, int uDegree, int vDegree, int uCount,
                                         int vCount, const double* points, const double* weights, int uClosed,
                                         int vClosed, int uKnotCount, int vKnotCount, const double* uKnots,
                                         const double* vKnots, QORUnicodeString name) = 0;                  // 27
  virtual HRESULT Reserved28(Instance& out, DXSdaiModel* model, int, int, const double*, int,
                             QORUnicodeString name) = 0;                                                    // 28
  virtual HRESULT Reserved29(Instance& out, DXSdaiModel* model, int, int, const double*, int, const double*,
                             QORUnicodeString name) = 0;                                                    // 29
  virtual HRESULT CreateSdaiBSplineCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount,
                                         const double* points, int closed, int knotCount, const double* knots,
                                         QORUnicodeString name) = 0;                                        // 30
  virtual HRESULT Reserved31(Instance& out, DXSdaiModel* model, int, int, const double*, int, int, const double*,
                             const double*, QORUnicodeString name) = 0;                                     // 31
  virtual HRESULT Reserved32(Instance& out, DXSdaiModel* model) = 0;                                        // 32
  virtual HRESULT Reserved33(Instance& out, DXSdaiModel* model) = 0;                                        // 33
  virtual HRESULT Reserved34(Instance& out, DXSdaiModel* model) = 0;                                        // 34
  virtual HRESULT Reserved35(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) = 0;   // 35
  virtual HRESULT CreateSdaiIFCArbitraryClosedProfileDef(Instance& out, DXSdaiModel* model,
                                                         DXSdaiAppInstance* outerCurve,
                                                         const QORUnicodeString& name) = 0;                 // 36
  // The const references belong to the signature: an implementation taking depth by value does not
  // override this slot. IFC reads the direction in the solid's own placement, so turning the axis
  // turns the extrusion with it.
  virtual HRESULT CreateSdaiIFCExtrudedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                 const double* direction, const double& depth,
                                                 const double* location, const double* axis,
                                                 const double* refDirection, const QORUnicodeString& name) = 0;  // 37
  // IFC requires at least one inner curve here; a profile without holes belongs in slot 36.
  virtual HRESULT CreateSdaiIFCArbitraryProfileDefWithVoids(Instance& out, DXSdaiModel* model,
                                                            DXSdaiAppInstance* outerCurve,
                                                            QORListPtrDXSdaiAppInstance& innerCurves,
                                                            const QORUnicodeString& name) = 0;              // 38
  // The axis of revolution comes direction first, then its point.
  virtual HRESULT CreateSdaiIFCRevolvedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                 const double* axisDirection, const double* axisPoint,
                                                 const double& angle, const double* location, const double* axis,
                                                 const double* refDirection, const QORUnicodeString& name) = 0;  // 39
  // For a hollow pipe innerRadius must stay below radius: 10 and 8 leave a wall of 2.
  virtual HRESULT CreateSdaiIFCSweptDiskSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* directrix,
                                              const double& radius, const double& innerRadius,
                                              const double& startParameter, const double& endParameter,
                                              const QORUnicodeString& name) = 0;                            // 40
  // The model comes first, as a reference to a pointer, and the result last. Coordinates are
  // packed, so point i starts at 3 * i and 4 points take 12 doubles.
  virtual HRESULT CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount, const double* coordinates,
                                                    Instance& result) = 0;                                  // 41
  virtual HRESULT Reserved42(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) = 0;   // 42
  virtual HRESULT Reserved43(Instance& out, DXSdaiModel* model) = 0;                                        // 43
  virtual HRESULT Reserved44(Instance& out, DXSdaiModel* model, QORUnicodeString, QORUnicodeString) = 0;   // 44

 protected:
  // Being protected, it stops callers from deleting the service through this interface;
  // destruction is left to the implementing object.
  ~QORISDAIWriteGeometry() override = default;
};

using QORISDAIWriteGeometry_var = QORVar<QORISDAIWriteGeometry>;
