#pragma once
// The topology writer service: writes one ISO 10303-42 topology entity into an SDAI model and
// hands it back.
//
// Every operation takes the out instance first and the model second, sets the out instance to
// null, and answers S_OK with the new (or filled) instance, E_FAIL with a null out instance, or
// E_NOTIMPL (out instance untouched) for the Reserved… slots, which hold places that other
// services fill. Operations are listed in slot order.
//
// Solids, shells and faces come in three forms: …Default creates the instance with no attribute
// set, so that it exists before its parts; …Update fills the attributes of an instance made by
// …Default; the combined form does both. Lists are read from position 1, up to the count given;
// names are taken by value and come last (the Default forms and the segment take none).
#include "DXSdai.h"
#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

class QOR_EXPORT QORISDAIWriteTopology : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{3F9A6D24-81C7-4E5B-B0D2-6A1C95E7F413}");
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORISDAIWriteTopology", QORBaseUnknown::MetaObject(), "QORNull", QORMetaKind::Interface, &kIID});
  }

  using Instance = DXSdaiAppInstance*;
  using List = QORListPtrDXSdaiAppInstance;

  // Solids. The shell list of a solid with voids holds the outer shell first, then the voids;
  // the second integer is accepted and not read.
  virtual HRESULT CreateSdaiManifoldBrep(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outer,
                                         QORUnicodeString name) = 0;                                           // 1
  virtual HRESULT CreateSdaiManifoldBrepDefault(Instance& out, DXSdaiModel* model) = 0;                        // 2
  virtual HRESULT CreateSdaiManifoldBrepUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* solid,
                                               DXSdaiAppInstance* outer, QORUnicodeString name) = 0;           // 3
  virtual HRESULT CreateSdaiBrepWithVoids(Instance& out, DXSdaiModel* model, List shells, int shellCount, int,
                                          QORUnicodeString name) = 0;                                          // 4
  virtual HRESULT CreateSdaiBrepWithVoidsDefault(Instance& out, DXSdaiModel* model) = 0;                       // 5
  virtual HRESULT CreateSdaiBrepWithVoidsUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* solid,
                                                List shells, int shellCount, int, QORUnicodeString name) = 0;  // 6

  // Shells. The orientation flag of an oriented closed shell is non-zero for the same orientation.
  virtual HRESULT CreateSdaiClosedShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                                        QORUnicodeString name) = 0;                                            // 7
  virtual HRESULT CreateSdaiClosedShellDefault(Instance& out, DXSdaiModel* model) = 0;                         // 8
  virtual HRESULT CreateSdaiClosedShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell,
                                              List faces, int faceCount, QORUnicodeString name) = 0;           // 9
  virtual HRESULT CreateSdaiOrientedClosedShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                                                int orientation, QORUnicodeString name) = 0;                   // 10
  virtual HRESULT CreateSdaiOrientedClosedShellDefault(Instance& out, DXSdaiModel* model) = 0;                 // 11
  virtual HRESULT CreateSdaiOrientedClosedShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell,
                                                      List faces, int faceCount, int orientation,
                                                      QORUnicodeString name) = 0;                              // 12
  virtual HRESULT CreateSdaiOpenShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                                      QORUnicodeString name) = 0;                                              // 13
  virtual HRESULT CreateSdaiOpenShellDefault(Instance& out, DXSdaiModel* model) = 0;                           // 14
  virtual HRESULT CreateSdaiOpenShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell,
                                            List faces, int faceCount, QORUnicodeString name) = 0;             // 15

  // Faces. A non-zero sense flag means the face is reversed against its surface.
  virtual HRESULT CreateSdaiAdvancedFace(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* surface,
                                         int senseFlag, List bounds, int boundCount,
                                         QORUnicodeString name) = 0;                                           // 16
  virtual HRESULT CreateSdaiAdvancedFaceDefault(Instance& out, DXSdaiModel* model) = 0;                        // 17
  virtual HRESULT CreateSdaiAdvancedFaceUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* face,
                                               DXSdaiAppInstance* surface, int senseFlag, List bounds,
                                               int boundCount, QORUnicodeString name) = 0;                     // 18

  // Bounds, loops, edges and vertices. A non-zero outer flag makes a FACE_OUTER_BOUND; a
  // non-zero edge flag of a loop, or sense flag of an edge curve, means reversed.
  virtual HRESULT CreateSdaiFaceBound(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* loop, int outerFlag,
                                      QORUnicodeString name) = 0;                                              // 19
  virtual HRESULT CreateSdaiEdgeLoop(Instance& out, DXSdaiModel* model, List edges, const int* orientationFlags,
                                     int edgeCount, QORUnicodeString name) = 0;                                // 20
  virtual HRESULT CreateSdaiOrientedEdge(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* edge,
                                         DXSdaiBoolean orientation, QORUnicodeString name) = 0;                // 21
  virtual HRESULT CreateSdaiConnectedEdgeSet(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* edge,
                                             QORUnicodeString name) = 0;                                       // 22
  virtual HRESULT CreateSdaiEdgeCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* curve, int senseFlag,
                                      DXSdaiAppInstance* start, DXSdaiAppInstance* end,
                                      QORUnicodeString name) = 0;                                              // 23
  virtual HRESULT CreateSdaiVertex(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* point,
                                   QORUnicodeString name) = 0;                                                 // 24

  // Composite curves. The transition is the name of an item of TRANSITION_CODE.
  virtual HRESULT CreateSdaiCompositeCurveSegment(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* parent,
                                                  DXSdaiBoolean sameSense, QORUnicodeString transition) = 0;   // 25
  virtual HRESULT CreateSdaiCompositeCurve(Instance& out, DXSdaiModel* model, List segments,
                                           DXSdaiLogical selfIntersect, QORUnicodeString name) = 0;            // 26

  virtual HRESULT Reserved27(Instance& out, DXSdaiModel* model, void*, void*, void*) = 0;                     // 27
  virtual HRESULT Reserved28(Instance& out, DXSdaiModel* model) = 0;                                           // 28
  virtual HRESULT Reserved29(Instance& out, DXSdaiModel* model, List, int, int) = 0;                          // 29
  virtual HRESULT Reserved30(Instance& out, DXSdaiModel* model, DXSdaiAppInstance*, int, QORUnicodeString) = 0;  // 30
  virtual HRESULT Reserved31(Instance& out, DXSdaiModel* model, DXSdaiAppInstance*, int, List, int,
                             QORUnicodeString) = 0;                                                            // 31

 protected:
  ~QORISDAIWriteTopology() override = default;
};

using QORISDAIWriteTopology_var = QORVar<QORISDAIWriteTopology>;
