#pragma once
// The geometry writer service of IFC output, registered as "IfcGeomWriter": the service that
// QORStepTools::GetWriteGeometryService hands out while an IFC schema is requested, so that the
// curve and point writers and the IFC solid writers write IFC entities through the same creator
// facades (QORStepGeometryCreators.h) as under STEP.
//
// It writes the IFC counterpart of each operation it overrides:
//   points, directions, vectors      IFCCARTESIANPOINT, IFCDIRECTION, IFCVECTOR
//   placements                       IFCAXIS1PLACEMENT, IFCAXIS2PLACEMENT3D (IFCAXIS2PLACEMENT2D
//                                    in two dimensions)
//   curves                           IFCLINE, IFCCIRCLE, IFCELLIPSE, IFCPOLYLINE, IFCTRIMMEDCURVE,
//                                    IFCBSPLINECURVEWITHKNOTS and its rational form (not in IFC2X3)
//   planes                           IFCPLANE
//   profiles and swept solids        IFCARBITRARYCLOSEDPROFILEDEF, IFCARBITRARYPROFILEDEFWITHVOIDS,
//                                    IFCEXTRUDEDAREASOLID, IFCREVOLVEDAREASOLID, IFCSWEPTDISKSOLID
//   point lists                      IFCCARTESIANPOINTLIST3D (the IFC4 family)
// IFC representation items have no name: the names the callers give are not written, except a
// profile's, which becomes its PROFILENAME.
//
// While the curve-dimension holder says two dimensions (an IFC solid writer writes a profile,
// QORStep2D3DCurve), points, directions, vectors and placements are written in the plane of the
// profile: their first two coordinates. The profiles and solids themselves, and the placement
// and axis of a solid, are always three-dimensional. Lengths are multiplied by the length-unit
// factor of the settings, as the STEP service does.
//
// The operations it does not override are those of the STEP service; they find no entity of
// theirs in an IFC schema and answer E_FAIL (the surfaces other than the plane among them).
#include "STEPCreateGeometry.h"

class QOR_EXPORT IFCCreateGeometry final : public STEPCreateGeometry {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  HRESULT CreateSdaiCartesianPoint(Instance& out, DXSdaiModel* model, const double* coordinates,
                                   QORUnicodeString name) override;
  // The first two coordinates, whatever the dimension of the holder.
  HRESULT CreateSdaiCartesianPoint2D(Instance& out, DXSdaiModel* model, const double* coordinates,
                                     QORUnicodeString name) override;
  HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, QORUnicodeString name,
                                     DXSdaiAppInstance* location) override;
  HRESULT CreateSdaiAxis2Placement3D(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                                     const double* refDirection, QORUnicodeString name) override;
  HRESULT CreateSdaiDirection(Instance& out, DXSdaiModel* model, const double* ratios, QORUnicodeString name) override;
  HRESULT CreateSdaiPlane(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                          const double* refDirection, QORUnicodeString name) override;
  HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis,
                                 DXSdaiAppInstance* firstPoint, DXSdaiAppInstance* secondPoint, int sense,
                                 QORUnicodeString name) override;
  HRESULT CreateSdaiTrimmedCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* basis, double firstParameter,
                                 double secondParameter, int sense, QORUnicodeString name) override;
  HRESULT CreateSdaiLine(Instance& out, DXSdaiModel* model, const double* point, const double* direction,
                         QORUnicodeString name) override;
  HRESULT CreateSdaiVector(Instance& out, DXSdaiModel* model, const double* components, QORUnicodeString name) override;
  HRESULT CreateSdaiPolyline(Instance& out, DXSdaiModel* model, DXSdaiAggrInstance*& points,
                             QORUnicodeString name) override;
  HRESULT CreateSdaiCircle(Instance& out, DXSdaiModel* model, double radius, const double* centre, const double* axis,
                           const double* refDirection, QORUnicodeString name) override;
  HRESULT CreateSdaiEllipse(Instance& out, DXSdaiModel* model, double semiAxis1, double semiAxis2,
                            const double* centre, const double* axis, const double* refDirection,
                            QORUnicodeString name) override;
  HRESULT CreateSdaiNurbsCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount, const double* points,
                               const double* weights, int closed, int knotCount, const double* knots,
                               QORUnicodeString name) override;
  HRESULT CreateSdaiAxis1Placement(Instance& out, DXSdaiModel* model, const double* location, const double* axis,
                                   QORUnicodeString name) override;
  HRESULT CreateSdaiBSplineCurve(Instance& out, DXSdaiModel* model, int degree, int pointCount, const double* points,
                                 int closed, int knotCount, const double* knots, QORUnicodeString name) override;
  HRESULT CreateSdaiIFCArbitraryClosedProfileDef(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                 const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCExtrudedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                         const double* direction, const double& depth, const double* location,
                                         const double* axis, const double* refDirection,
                                         const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCArbitraryProfileDefWithVoids(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outerCurve,
                                                    QORListPtrDXSdaiAppInstance& innerCurves,
                                                    const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCRevolvedAreaSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* profile,
                                         const double* axisDirection, const double* axisPoint, const double& angle,
                                         const double* location, const double* axis, const double* refDirection,
                                         const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCSweptDiskSolid(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* directrix,
                                      const double& radius, const double& innerRadius, const double& startParameter,
                                      const double& endParameter, const QORUnicodeString& name) override;
  HRESULT CreateSdaiIFCCartesianPointList3D(DXSdaiModel*& model, int pointCount, const double* coordinates,
                                            Instance& result) override;

 protected:
  ~IFCCreateGeometry() override = default;
};

// The registered creation function of "IfcGeomWriter".
QOR_EXPORT QORBaseUnknown* CreateIFCCreateGeometry();
