#pragma once
// The faceted forms of a volume and of a shell: the points and triangles the host's faceted
// entity (QORIExchangeFacetedEntity) gives, written as one planar face per triangle.
//
//   volume (CreateFacetedBrepInStep)   FACETED_BREP over a CLOSED_SHELL of FACE_SURFACEs, each on
//                                      the PLANE of its triangle, bounded by a POLY_LOOP; in IFC
//                                      output IFCFACETEDBREP over an IFCCLOSEDSHELL of IFCFACEs
//                                      with an IFCFACEOUTERBOUND
//   shell (CreateFacetedShellInStep)   OPEN_SHELL of the same FACE_SURFACEs; in IFC output an
//                                      IFCOPENSHELL of IFCFACEs with an IFCFACEBOUND; the shell of
//                                      a volume a CLOSED_SHELL (IFCCLOSEDSHELL) of them
//
// Points are written once each, in the host's order, and shared by the loops; a triangle runs
// through its points in the host's order (counter-clockwise seen from outside). The solid or
// shell carries the element's colour (a STYLED_ITEM under colours and layers, an IFC surface
// style for the IFC solid); a triangle whose colour differs from it gets an override (an
// OVER_RIDING_STYLED_ITEM, or an IFC surface style of its own).
//
// A triangle whose point numbers do not name three distinct points of the host's list is left
// out, so that a host count beyond its array never reaches memory; a form without any triangle
// left is not written. No face is ever null in a shell.
#include "DXSdai.h"
#include "QORIExchangeTopology.h"
#include "QORUnicodeString.h"

class QORSTEPExportInterface;
class QORStepElement;
class QORStepFaceOverrides;

class QOR_EXPORT QORStepFacetedForm {
 public:
  // The colour of a solid or shell (red, green, blue, transparency, as reals in 0..1) as four
  // bytes red, green, blue, opacity, as the triangles' colours are compared against it.
  struct Bytes {
    int value[4];
    bool operator==(const Bytes&) const = default;
  };
  static Bytes ColourBytes(const double colour[4]);
  // A triangle's colour integers as bytes: 0 to 254 stay, 255 and above (and negative ones) give
  // 255.
  static Bytes TriangleBytes(const int colour[4]);
  // A byte as a real: 0 gives 0.0 and 255 gives 1.0 exactly.
  static double ByteToReal(int byte);

  // The faceted B-rep of a volume; null when the element gives no facets or nothing could be
  // written.
  static DXSdaiAppInstance* CreateFacetedBrepInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                    const double colour[4]);
  // The faceted shell of a shell element: an open shell, or for the shell of a volume (`closed`)
  // a closed one, since a solid is bounded by closed shells only. Null as for the B-rep. With
  // `overrides` the shell is not styled here (the caller styles what holds it): the triangles'
  // colours wait in `overrides` for that styled item.
  static DXSdaiAppInstance* CreateFacetedShellInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                     const double colour[4], bool closed,
                                                     QORStepFaceOverrides* overrides = nullptr);
  // Whether the element reports itself hidden.
  static bool IsHidden(const QORBaseUnknown_var& element);

  // One triangle as a face; points are 1-based numbers into `points` and `coordinates` (3 reals a
  // point). Null when a creator fails.
  static DXSdaiAppInstance* CreateSdaiFaceSurface(DXSdaiModel* model, const QORUnicodeString& name, const int triangle[3],
                                                  const double* coordinates, const QORListPtrDXSdaiAppInstance& points);
  // Its FACE_OUTER_BOUND (ORIENTATION true) around a loop; null without loop.
  static DXSdaiAppInstance* CreateSdaiFaceBound(DXSdaiModel* model, const QORUnicodeString& name,
                                                DXSdaiAppInstance* loop);
  // Its POLY_LOOP through the three points, in that order.
  static DXSdaiAppInstance* CreateSdaiPolyLoop(DXSdaiModel* model, const QORUnicodeString& name, DXSdaiAppInstance* p1,
                                               DXSdaiAppInstance* p2, DXSdaiAppInstance* p3);
  // IFCFACE of one triangle, bounded by an IFCFACEOUTERBOUND (`outer`) or an IFCFACEBOUND.
  static DXSdaiAppInstance* CreateIfcFaceSurface(DXSdaiModel* model, const int triangle[3],
                                                const QORListPtrDXSdaiAppInstance& points, bool outer);
};
