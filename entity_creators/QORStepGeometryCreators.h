#pragma once
// The geometry creators: free functions over the current geometry writer service
// (QORStepTools::GetWriteGeometryService), asked on every call. Each takes the model and the
// instance name first, then the values in the order of the service's operation, and returns the
// new instance, or null when there is no service or the operation did not succeed.
//
// Triples are pointers to three doubles x, y, z. Lengths are multiplied by the length-unit
// factor of the settings; direction ratios, angles, parameters, knots and weights are written as
// given. A zero direction or vector, or spline counts that do not agree, give null.
#include "DXSdai.h"
#include "QORUnicodeString.h"

// Points, directions, vectors and placements.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCartesianPoint(DXSdaiModel* model, QORUnicodeString name,
                                                       const double* coordinates);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCartesianPoint2D(DXSdaiModel* model, QORUnicodeString name,
                                                         const double* coordinates);  // not provided: null
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDirection(DXSdaiModel* model, QORUnicodeString name, const double* ratios);
// Components may be null (a zero vector, so null).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiVector(DXSdaiModel* model, QORUnicodeString name, const double* components);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAxis1Placement(DXSdaiModel* model, QORUnicodeString name,
                                                       const double* location, const double* axis);
// The reference direction may be null: REF_DIRECTION is then left unset.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, QORUnicodeString name,
                                                         const double* location, const double* axis,
                                                         const double* refDirection);
// NAME and LOCATION only.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, QORUnicodeString name,
                                                         DXSdaiAppInstance* location);

// Lines, conics, polylines and trimmed curves.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiLine(DXSdaiModel* model, QORUnicodeString name, const double* point,
                                             const double* direction);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCircle(DXSdaiModel* model, QORUnicodeString name, double radius,
                                               const double* centre, const double* axis, const double* refDirection);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiEllipse(DXSdaiModel* model, QORUnicodeString name, double semiAxis1,
                                                double semiAxis2, const double* centre, const double* axis,
                                                const double* refDirection);
// Hands back the empty POINTS aggregate, to which the caller appends its points in order.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPolyline(DXSdaiModel* model, QORUnicodeString name,
                                                 DXSdaiAggrInstance*& points);
// Trimmed by two point instances (MASTER_REPRESENTATION .UNSPECIFIED.) or by two parameters
// (.PARAMETER.); a non-zero sense agrees with the basis curve.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTrimmedCurve(DXSdaiModel* model, QORUnicodeString name,
                                                     DXSdaiAppInstance* basis, DXSdaiAppInstance* firstPoint,
                                                     DXSdaiAppInstance* secondPoint, int sense);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTrimmedCurve(DXSdaiModel* model, QORUnicodeString name,
                                                     DXSdaiAppInstance* basis, double firstParameter,
                                                     double secondParameter, int sense);

// Elementary, swept and offset surfaces.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPlane(DXSdaiModel* model, QORUnicodeString name, const double* location,
                                              const double* axis, const double* refDirection);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCylinder(DXSdaiModel* model, QORUnicodeString name, double radius,
                                                 const double* location, const double* axis,
                                                 const double* refDirection);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCone(DXSdaiModel* model, QORUnicodeString name, double radius,
                                             double semiAngle, const double* location, const double* axis,
                                             const double* refDirection);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSphere(DXSdaiModel* model, QORUnicodeString name, double radius,
                                               const double* location, const double* axis,
                                               const double* refDirection);
// degenerate 0: TOROIDAL_SURFACE; otherwise DEGENERATE_TOROIDAL_SURFACE, SELECT_OUTER TRUE for 1.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTorus(DXSdaiModel* model, QORUnicodeString name, double majorRadius,
                                              double minorRadius, const double* location, const double* axis,
                                              const double* refDirection, int degenerate);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfaceOfExtrusion(DXSdaiModel* model, QORUnicodeString name,
                                                           DXSdaiAppInstance* sweptCurve, const double* extrusion);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfaceOfRevolution(DXSdaiModel* model, QORUnicodeString name,
                                                            DXSdaiAppInstance* sweptCurve, const double* axisPoint,
                                                            const double* axisDirection);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOffsetSurface(DXSdaiModel* model, QORUnicodeString name,
                                                      DXSdaiAppInstance* basisSurface, double distance);

// B-spline curves and surfaces from their flat form: control points as triples (a surface's net
// with its first index fastest, point (i, j) at i + j * uCount), one weight per point, and flat
// knot arrays with repeated knots (count = points + degree + 1 in each direction).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBSplineCurve(DXSdaiModel* model, QORUnicodeString name, int degree,
                                                     int pointCount, const double* points, int closed, int knotCount,
                                                     const double* knots);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiNurbsCurve(DXSdaiModel* model, QORUnicodeString name, int degree,
                                                   int pointCount, const double* points, const double* weights,
                                                   int closed, int knotCount, const double* knots);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBSplineSurface(DXSdaiModel* model, QORUnicodeString name, int uDegree,
                                                       int vDegree, int uCount, int vCount, const double* points,
                                                       int uClosed, int vClosed, int uKnotCount, int vKnotCount,
                                                       const double* uKnots, const double* vKnots);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiNurbsSurface(DXSdaiModel* model, QORUnicodeString name, int uDegree,
                                                     int vDegree, int uCount, int vCount, const double* points,
                                                     const double* weights, int uClosed, int vClosed, int uKnotCount,
                                                     int vKnotCount, const double* uKnots, const double* vKnots);

// Forms this service does not provide; they return null and write nothing.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfaceOfExtrusion(DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                                           const double* t1, const double* t2, const double* t3,
                                                           const double* t4, double value, const double* t5,
                                                           QORUnicodeString name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfaceOfRevolution(DXSdaiModel* model, DXSdaiAppInstance* sweptCurve,
                                                            const double* t1, const double* t2, const double* t3,
                                                            const double* t4, const double* t5,
                                                            QORUnicodeString name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTrimmedSurface(DXSdaiModel* model, QORUnicodeString name,
                                                       DXSdaiAppInstance* basisSurface, double u1, double u2,
                                                       double v1, double v2, int usense, int vsense);

// IFC geometry: served by the service the platform hands out for IFC schemas, not by this one.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCArbitraryClosedProfileDef(DXSdaiModel* model,
                                                                     DXSdaiAppInstance* outerCurve,
                                                                     const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCArbitraryProfileDefWithVoids(DXSdaiModel* model,
                                                                        DXSdaiAppInstance* outerCurve,
                                                                        QORListPtrDXSdaiAppInstance& innerCurves,
                                                                        const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCExtrudedAreaSolid(DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                             const double* direction, const double& depth,
                                                             const double* location, const double* axis,
                                                             const double* refDirection,
                                                             const QORUnicodeString& name);
// The axis of revolution comes direction first, then its point.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCRevolvedAreaSolid(DXSdaiModel* model, DXSdaiAppInstance* profile,
                                                             const double* axisDirection, const double* axisPoint,
                                                             const double& angle, const double* location,
                                                             const double* axis, const double* refDirection,
                                                             const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCSweptDiskSolid(DXSdaiModel* model, DXSdaiAppInstance* directrix,
                                                          const double& radius, const double& innerRadius,
                                                          const double& startParameter, const double& endParameter,
                                                          const QORUnicodeString& name);
// Passes its arguments to the service unchanged; the result comes back through `result`, and the
// function itself returns null.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount,
                                                                const double* coordinates,
                                                                DXSdaiAppInstance*& result);
