#pragma once
// What the operations of the IFC geometry writer service share: the operation object of the
// geometry services with the IFC service's trace lines (every operation runs under timer 23; no
// operation calls another, so that the timer never nests), and the subordinate entities every
// IFC operation builds on, in an explicit dimension.
#include "STEPGeometryOperation.h"

class IfcGeometryOperation : public STEPGeometryOperation {
 public:
  IfcGeometryOperation(DXSdaiAppInstance*& out, std::string_view operation)
      : STEPGeometryOperation(out, operation, kTimed, STEPOperationTrace{"Start IFCCreateGeometry::",
                                                                       "End IFCCreateGeometry::"}) {}
};

struct IfcGeometry {
  // 2 while the curve-dimension holder says two dimensions (a profile is written), else 3.
  static int HolderDimension();
  // IFCCARTESIANPOINT of the first `dimension` coordinates, in the length unit; null for none.
  static DXSdaiAppInstance* Point(DXSdaiModel* model, const double* coordinates, int dimension);
  // The same with the length unit's factor given, for callers writing many points at once.
  static DXSdaiAppInstance* Point(DXSdaiModel* model, const double* coordinates, int dimension,
                                  double lengthFactor);
  // IFCDIRECTION of the first `dimension` ratios; null when they have no length.
  static DXSdaiAppInstance* Direction(DXSdaiModel* model, const double* ratios, int dimension);
  // IFCVECTOR along the first `dimension` components, of their length; null when they have none.
  static DXSdaiAppInstance* Vector(DXSdaiModel* model, const double* components, int dimension);
  // IFCAXIS1PLACEMENT at `location` along `axis` (three dimensions); the caller checks both.
  static DXSdaiAppInstance* Axis1Placement(DXSdaiModel* model, const double* location, const double* axis);
  // IFCAXIS2PLACEMENT3D (axis and reference direction optional) or, in two dimensions,
  // IFCAXIS2PLACEMENT2D (the axis is not written); null for a missing location or a direction
  // without length.
  static DXSdaiAppInstance* Placement(DXSdaiModel* model, const double* location, const double* axis,
                                      const double* refDirection, int dimension);
};
