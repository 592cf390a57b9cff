#pragma once
// Creators of the AP242 tessellated items (ISO 10303-42 tessellation): the tessellated shape
// representation, the repositioned geometric set, solid, shell and wire containers, triangulated
// faces and surface sets, edges (plain and connecting), curve sets, point sets and vertices, the
// placement of a repositioned item and the link from a face to the exact surface it came from.
// Part of the library's programming interface.
//
// Each returns the new instance, or null when the model's schema lacks the entity or a guard
// below refuses the input. Containers hand their new, empty ITEMS or CHILDREN aggregate back for
// the caller to fill. Creators that take the coordinates list by reference store a list they had
// to make in it, so that the next item of the representation shares it.
//
// Indices arrive in offset form (the position of a point's x value in a flat array of three
// values per point; written as offset / 3 + 1), except in the sequence form of AddFaceToSurfSet,
// which takes 1-based point numbers. Coordinates are scaled and rounded as the coordinates lists
// are (QORStepTessCoordinates.h); normals are rounded to 4 digits and never scaled.
//
// Every count is checked against the array it describes: a null array counts as nothing, a
// negative count as zero, and no normal is read when the normal count is 0 (except by
// AddFaceToSurfSet, for which a count of 0 with normals given means one normal per point).
//
// Creators other than the shape representation, the placement and the extending functions put
// "Start QORStepWriteTessellation::<operation>" on the STEP trace at level 10; none is timed.
#include <array>
#include <vector>

#include "DXSdai.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORStepGeometryCreators.h"
#include "QORStepTessCoordinates.h"
#include "QORUnicodeString.h"

// Containers and the representation.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedShapeRepresentation(DXSdaiModel*& model,
                                                                       const QORUnicodeString& name,
                                                                       DXSdaiAggrInstance*& items,
                                                                       DXSdaiAppInstance* const& context);
// A TESSELLATED_GEOMETRIC_SET repositioned by `location` (an AXIS2_PLACEMENT_3D, left unset when
// null).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTesselatedNode(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       DXSdaiAppInstance* location, DXSdaiAggrInstance*& children);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSolidMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                  DXSdaiAggrInstance*& items);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfacicMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                     DXSdaiAggrInstance*& items);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiWireMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                 DXSdaiAggrInstance*& items);
// A COMPLEX_TRIANGULATED_SURFACE_SET over a new empty list of its own, to which AddFaceToSurfSet
// adds faces.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSurfaceSet(DXSdaiModel*& model, const QORUnicodeString& name);
// A TESSELLATED_CURVE_SET over a new empty list of its own, to which AddLineToCurveSet adds lines.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessCurveSet(DXSdaiModel*& model, const QORUnicodeString& name);

// A COMPLEX_TRIANGULATED_FACE over the shared list (a new empty one when `coordinates` holds
// null). The face adds no points: PNINDEX maps its nbPoints points (pointOffsets, offset form)
// into the list, which the caller fills; `points` is not read. TRIANGLE_STRIPS holds the single
// triangles and then the strips, TRIANGLE_FANS the fans, all numbering the face's own points.
// Null when nbPoints is below 1 or there is no triangle, strip or fan.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiFaceMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints,
                                                 float* points, int nbNormals, float* normals, int nbTriangles,
                                                 int* triangles, int nbStrips, int* stripIndices, int* stripLengths,
                                                 int nbFans, int* fanIndices, int* fanLengths, int* pointOffsets,
                                                 DXSdaiAppInstance*& coordinates);
// Edges over one new list of the points: mode 0 one two-point edge per pair (an odd last point
// is left out), mode 2 one closed polyline, any other mode one open polyline.
QOR_EXPORT QORListPtrDXSdaiAppInstance CreateSdaiEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                          int nbPoints, float* points, int mode);
// One TESSELLATED_EDGE through the points at those offsets of an existing list.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbIndices,
                                                 int* offsets, DXSdaiAppInstance*& coordinates);
// An edge between two faces, its indices given as offsets into each face's own points: a
// TESSELLATED_CONNECTING_EDGE (SMOOTH unknown) when face2 and offsets2 are given, else a plain
// TESSELLATED_EDGE. LINE_STRIP addresses the shared list through face1's PNINDEX; offsets
// beyond it are left out, and null comes back when PNINDEX is shorter than the edge. A face with
// an empty PNINDEX numbers its own list directly: LINE_STRIP is then offset / 3 + 1. secondList
// is not read.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiConnectingEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           DXSdaiAppInstance*& face1, DXSdaiAppInstance*& coordinates,
                                                           int nbIndices1, int* offsets1, DXSdaiAppInstance*& face2,
                                                           DXSdaiAppInstance*& secondList, int nbIndices2,
                                                           int* offsets2);
// The points appended to the list (a new list of them when `coordinates` holds null).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPointSet(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints,
                                                 float* points, DXSdaiAppInstance*& coordinates);
// As the point set; POINT_INDEX is the index of the last point given.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiVertexMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints,
                                                   float* points, DXSdaiAppInstance*& coordinates);
// The placement of a repositioned item: the first column of the matrix (three triples, taken
// as columns) is the reference direction, the third the axis; the origin is scaled by the length
// factor and not rounded. Creates the placement, the two directions and the point, in that order;
// nothing when either column is zero or not finite.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, const float* matrix,
                                                         const float* origin);

// Extending functions: nothing happens when the item reference holds null. A surface set's face
// appends its points to the set's list and its triangles, strips and fans renumbered into that
// list; PNINDEX stays empty. pointOffsets and coordinates are not read.
QOR_EXPORT void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, int nbPoints, float* points, int nbNormals,
                                 float* normals, int nbTriangles, int* triangles, int nbStrips, int* stripIndices,
                                 int* stripLengths, int nbFans, int* fanIndices, int* fanLengths, int* pointOffsets,
                                 DXSdaiAppInstance*& coordinates);
QOR_EXPORT void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, int nbPoints, const double* points, int nbNormals,
                                 const double* normals, int nbTriangles, const int* triangles, int nbStrips,
                                 const int* stripIndices, const int* stripLengths, int nbFans, const int* fanIndices,
                                 const int* fanLengths, const int* pointOffsets,
                                 DXSdaiAppInstance* const& coordinates);
// Sequence form: three doubles per point, one triple per normal, triangle corners and strip and
// fan entries as 1-based point numbers. A strip or fan that would run past its entries is left
// out, with those after it.
QOR_EXPORT void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, std::vector<double> points,
                                 std::vector<std::array<double, 3>> normals, std::vector<int> triangles,
                                 std::vector<int> stripLengths, std::vector<int> stripIndices,
                                 std::vector<int> fanLengths, std::vector<int> fanIndices, const int* pointOffsets,
                                 DXSdaiAppInstance* const& coordinates);
// One line strip through the points, appended to the set's list. No points: an empty strip.
QOR_EXPORT void AddLineToCurveSet(DXSdaiAppInstance*& curveSet, int nbPoints, float* points);
QOR_EXPORT void AddLineToCurveSet(DXSdaiAppInstance*& curveSet, int nbPoints, double* points);

namespace QORStepTess {
// Points GEOMETRIC_LINK of the face at the surface, when the schema has that attribute.
QOR_EXPORT void LinkCanonicalSurface(DXSdaiModel* model, DXSdaiAppInstance* face, DXSdaiAppInstance* surface);
}  // namespace QORStepTess

// Links a triangulated face to the exact surface it was tessellated from: the representation is
// asked, with the key by which it knows the face (the face node's pointer), for a plane, a
// cylinder, a cone and a sphere in that order. Each surface made (empty name, through the
// geometry creators) takes the place of the one before, so the last one wins; the sphere takes
// the axis the plane or cone query left, else (0, 0, 1). Nothing for a null representation or
// face, or when no query succeeds.
QOR_EXPORT void AddCanonicalInfo(DXSdaiModel*& model, DXSdaiAppInstance*& face,
                                 const QORIExchangeTessellatedRepresentation_var& representation, const void* faceKey);
