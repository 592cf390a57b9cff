#pragma once
// The topology creators: free functions over the current topology writer service
// (QORStepTools::GetWriteTopologyService), asked on every call. Each takes the model and the
// instance name first, then the values in the order of the service's operation, and returns the
// new instance, or null when there is no service or the operation did not succeed.
//
// Two-phase writing: a …Default creator makes the solid, shell or face with no attribute set
// (so that others can refer to it already), and the …Update creator fills that very instance
// later, taking the model, the instance and the name, then the values.
//
// Lists are read from position 1 up to the count given, which must not exceed the list. No
// aggregate is written with an unset member: a null entry among those read, or a count of 0
// where the attribute needs a member (the faces of a shell, the edges of a loop, the voids of a
// solid, the segments of a composite curve), gives null. A negative count gives an empty
// aggregate; so do a bound count below 1, and a solid with voids given its outer shell alone.
// Flags are ints tested against 0: a non-zero sense flag (face, edge curve) or edge flag (loop)
// means reversed, a non-zero orientation flag of an oriented closed shell the same orientation.
#include "DXSdai.h"
#include "QORUnicodeString.h"

// Solids.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiManifoldBrep(DXSdaiModel* model, QORUnicodeString name,
                                                     DXSdaiAppInstance* outer);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiManifoldBrepDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiManifoldBrepUpdate(DXSdaiModel* model, DXSdaiAppInstance* solid,
                                                           QORUnicodeString name, DXSdaiAppInstance* outer);
// The shells are the outer shell, then the voids; the count covers all of them. The last
// integer is accepted and not read.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBrepWithVoids(DXSdaiModel* model, QORUnicodeString name,
                                                      QORListPtrDXSdaiAppInstance shells, int shellCount, int);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBrepWithVoidsDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBrepWithVoidsUpdate(DXSdaiModel* model, DXSdaiAppInstance* solid,
                                                            QORUnicodeString name, QORListPtrDXSdaiAppInstance shells,
                                                            int shellCount, int);

// Shells.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiClosedShell(DXSdaiModel* model, QORUnicodeString name,
                                                    QORListPtrDXSdaiAppInstance faces, int faceCount);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiClosedShellDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiClosedShellUpdate(DXSdaiModel* model, DXSdaiAppInstance* shell,
                                                          QORUnicodeString name, QORListPtrDXSdaiAppInstance faces,
                                                          int faceCount);
// Also writes the CLOSED_SHELL of the same name over the same faces that it orients.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrientedClosedShell(DXSdaiModel* model, QORUnicodeString name,
                                                            QORListPtrDXSdaiAppInstance faces, int faceCount,
                                                            int orientation);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrientedClosedShellDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrientedClosedShellUpdate(DXSdaiModel* model, DXSdaiAppInstance* shell,
                                                                  QORUnicodeString name,
                                                                  QORListPtrDXSdaiAppInstance faces, int faceCount,
                                                                  int orientation);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOpenShell(DXSdaiModel* model, QORUnicodeString name,
                                                  QORListPtrDXSdaiAppInstance faces, int faceCount);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOpenShellDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOpenShellUpdate(DXSdaiModel* model, DXSdaiAppInstance* shell,
                                                        QORUnicodeString name, QORListPtrDXSdaiAppInstance faces,
                                                        int faceCount);

// Faces.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAdvancedFace(DXSdaiModel* model, QORUnicodeString name,
                                                     DXSdaiAppInstance* surface, int senseFlag,
                                                     QORListPtrDXSdaiAppInstance bounds, int boundCount);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAdvancedFaceDefault(DXSdaiModel* model);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAdvancedFaceUpdate(DXSdaiModel* model, DXSdaiAppInstance* face,
                                                           QORUnicodeString name, DXSdaiAppInstance* surface,
                                                           int senseFlag, QORListPtrDXSdaiAppInstance bounds,
                                                           int boundCount);

// Bounds, loops, edges and vertices. A bound's ORIENTATION is always true; the outer flag only
// chooses FACE_OUTER_BOUND over FACE_BOUND. A loop writes one new ORIENTED_EDGE per edge, with
// one flag per edge.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiFaceBound(DXSdaiModel* model, QORUnicodeString name, DXSdaiAppInstance* loop,
                                                  int outerFlag);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiEdgeLoop(DXSdaiModel* model, QORUnicodeString name,
                                                 QORListPtrDXSdaiAppInstance edges, const int* orientationFlags,
                                                 int edgeCount);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrientedEdge(DXSdaiModel* model, QORUnicodeString name,
                                                     DXSdaiAppInstance* edge, DXSdaiBoolean orientation);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiConnectedEdgeSet(DXSdaiModel* model, QORUnicodeString name,
                                                         DXSdaiAppInstance* edge);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiEdgeCurve(DXSdaiModel* model, QORUnicodeString name,
                                                  DXSdaiAppInstance* curve, int senseFlag, DXSdaiAppInstance* start,
                                                  DXSdaiAppInstance* end);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiVertex(DXSdaiModel* model, QORUnicodeString name, DXSdaiAppInstance* point);

// Composite curves. The transition names an item of TRANSITION_CODE ("CONTINUOUS",
// "DISCONTINUOUS", ...); any other text gives null. A composite curve takes every entry of its
// list.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCompositeCurveSegment(DXSdaiModel* model, DXSdaiAppInstance* parent,
                                                              DXSdaiBoolean sameSense, QORUnicodeString transition);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCompositeCuve(DXSdaiModel* model, QORUnicodeString name,
                                                      QORListPtrDXSdaiAppInstance segments,
                                                      DXSdaiLogical selfIntersect);

// A composite curve that is also a plane-angle measure item (CURVE_11, AP242 second edition on):
// VALUE_COMPONENT 0.0 in the model's SI plane-angle unit, found or written. Written directly,
// without the service, with no trace or timer; null where the schema lacks the complex entity.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCurve_11(DXSdaiModel* model, QORUnicodeString name,
                                                 QORListPtrDXSdaiAppInstance segments, DXSdaiLogical selfIntersect);
