#pragma once
// The tessellated entities that the exact-topology writers put under Part 42 topology when the
// options allow polyhedral geometry and an element's geometry is tessellated: a shell becomes a
// TESSELLATED_CLOSED_SHELL or TESSELLATED_OPEN_SHELL, a face a TESSELLATED_FACE_SURFACE over a
// TRIANGULATED_FACE, an edge a TESSELLATED_EDGE_CURVE over a TESSELLATED_EDGE, a vertex a
// TESSELLATED_VERTEX_POINT over a TESSELLATED_VERTEX.
//
// The shared coordinates list keeps one tessellated shell watertight: every point these
// functions write between two resets goes into one COORDINATES_LIST, and a point exactly equal
// to one already there (0.0 and -0.0 count as equal) is not written again, so that a face, its
// edges and its vertices index the same coordinates. Points are scaled by the length factor of
// the settings and keep every digit; normals are unit vectors and are not scaled.
//
// The list belongs to the model given to the reset: the functions give null for any other model.
// It is made with its first point, so that a shell that writes none leaves no empty list behind.
// The AP242 tessellated shape writer keeps lists of its own (QORStepTessCoordinates.h).
//
// Process-wide, on the export thread: one export at a time.
#include <span>

#include "DXSdai.h"
#include "QORIExchangeProperties.h"
#include "QORUnicodeString.h"

// Starts a new shared list in `model` (the shell writer, at the start of every tessellated shell).
QOR_EXPORT void ResetSharedCoordinatesList(DXSdaiModel* model);
// The current shared list, null before its first point (for checks).
QOR_EXPORT DXSdaiAppInstance* GetSharedCoordinatesList();

// The 1-based positions of the n points (3n reals) in the shared list, in input order, adding
// those not there yet; valid until the next call. Empty without a current list, for n below 1
// or a null array, or when the list cannot take a point.
QOR_EXPORT std::span<const int> AddPointsToSharedCoordinatesList(int n, const double* coordinates);

// 1.0 for the millimetre, else the factor of the length unit of the settings.
QOR_EXPORT double GetLengthUnitFactor();
// Whether the element reports its geometry as tessellated.
QOR_EXPORT bool IsTessellatedGeometry(const QORIExchangePropertyOnGeometricalElement_var& element);
// An instance of the entity of that name; null when the model has none.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiEntityByName(DXSdaiModel* model, const char* entity);

// TESSELLATED_EDGE " " over the shared list, LINE_STRIP the positions of its n points (2 at
// least).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSharedTessellatedEdge(DXSdaiModel* model, int n, const double* coordinates);
// TESSELLATED_VERTEX over the shared list at the position of its point.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedVertex(DXSdaiModel* model, const QORUnicodeString& name,
                                                          const double coordinates[3]);
// TRIANGULATED_FACE " " of n points (3n reals), one normal per point (3n reals) and t triangles
// (3t point numbers from 0 to n - 1): PNINDEX the points' positions in the shared list, PNMAX n,
// TRIANGLES the point numbers from 1. Null for counts or point numbers that do not fit.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSharedTriangulatedFace(DXSdaiModel* model, int n, const double* coordinates,
                                                               const double* normals, int t, const int* triangles);

// The topology over tessellated geometry. Null when the model lacks the entity, or for a missing
// geometry, vertex, bound or face: none is written with an unset member.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedVertexPoint(DXSdaiModel* model, const QORUnicodeString& name,
                                                               DXSdaiAppInstance* geometry);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedEdgeCurve(DXSdaiModel* model, const QORUnicodeString& name,
                                                             DXSdaiAppInstance* geometry, bool sameSense,
                                                             DXSdaiAppInstance* start, DXSdaiAppInstance* end);
// BOUNDS the bounds 1 to `count` (1 at least).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedFaceSurface(DXSdaiModel* model, const QORUnicodeString& name,
                                                               DXSdaiAppInstance* geometry, bool sameSense, int count,
                                                               const QORListPtrDXSdaiAppInstance& bounds);
// Fills a tessellated shell made earlier (CreateSdaiEntityByName: TESSELLATED_CLOSED_SHELL,
// TESSELLATED_OPEN_SHELL): NAME " ", CFS_FACES the faces 1 to `count` (1 at least). The shell, or
// null for a null shell or a missing face.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiTessellatedShellUpdate(DXSdaiAppInstance* shell, int count,
                                                               const QORListPtrDXSdaiAppInstance& faces);
// A new shell of the entity named (TESSELLATED_CLOSED_SHELL) over the faces, as above, and the
// ORIENTED_CLOSED_SHELL made earlier filled over it: NAME " ", CLOSED_SHELL_ELEMENT that shell,
// ORIENTATION the flag. The oriented shell, or null as above (then nothing is put on it).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrientedTessellatedClosedShellUpdate(DXSdaiAppInstance* oriented,
                                                                             DXSdaiModel* model, const char* entity,
                                                                             int count,
                                                                             const QORListPtrDXSdaiAppInstance& faces,
                                                                             bool orientation);
