#pragma once
// The topology writer service: the module's component behind QORISDAIWriteTopology, registered
// as "STEPTopologyWriter". It keeps no state; each operation works on the model and instances
// given, and the entities an operation writes for its own attributes (the oriented edges of a
// loop, the closed shell of an oriented closed shell) come from the service's own operations.
// The operations are defined by family: solids, shells and faces; bounds, loops, edges,
// vertices and composite curves.
#include "QORISDAIWriteTopology.h"

class QOR_EXPORT QORStepCreateTopology : public QORISDAIWriteTopology {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  HRESULT CreateSdaiManifoldBrep(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* outer,
                                 QORUnicodeString name) override;
  HRESULT CreateSdaiManifoldBrepDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiManifoldBrepUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* solid,
                                       DXSdaiAppInstance* outer, QORUnicodeString name) override;
  HRESULT CreateSdaiBrepWithVoids(Instance& out, DXSdaiModel* model, List shells, int shellCount, int,
                                  QORUnicodeString name) override;
  HRESULT CreateSdaiBrepWithVoidsDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiBrepWithVoidsUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* solid, List shells,
                                        int shellCount, int, QORUnicodeString name) override;
  HRESULT CreateSdaiClosedShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                                QORUnicodeString name) override;
  HRESULT CreateSdaiClosedShellDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiClosedShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell, List faces,
                                      int faceCount, QORUnicodeString name) override;
  HRESULT CreateSdaiOrientedClosedShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                                        int orientation, QORUnicodeString name) override;
  HRESULT CreateSdaiOrientedClosedShellDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiOrientedClosedShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell,
                                              List faces, int faceCount, int orientation,
                                              QORUnicodeString name) override;
  HRESULT CreateSdaiOpenShell(Instance& out, DXSdaiModel* model, List faces, int faceCount,
                              QORUnicodeString name) override;
  HRESULT CreateSdaiOpenShellDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiOpenShellUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* shell, List faces,
                                    int faceCount, QORUnicodeString name) override;
  HRESULT CreateSdaiAdvancedFace(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* surface, int senseFlag,
                                 List bounds, int boundCount, QORUnicodeString name) override;
  HRESULT CreateSdaiAdvancedFaceDefault(Instance& out, DXSdaiModel* model) override;
  HRESULT CreateSdaiAdvancedFaceUpdate(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* face,
                                       DXSdaiAppInstance* surface, int senseFlag, List bounds, int boundCount,
                                       QORUnicodeString name) override;
  HRESULT CreateSdaiFaceBound(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* loop, int outerFlag,
                              QORUnicodeString name) override;
  HRESULT CreateSdaiEdgeLoop(Instance& out, DXSdaiModel* model, List edges, const int* orientationFlags,
                             int edgeCount, QORUnicodeString name) override;
  HRESULT CreateSdaiOrientedEdge(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* edge,
                                 DXSdaiBoolean orientation, QORUnicodeString name) override;
  HRESULT CreateSdaiConnectedEdgeSet(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* edge,
                                     QORUnicodeString name) override;
  HRESULT CreateSdaiEdgeCurve(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* curve, int senseFlag,
                              DXSdaiAppInstance* start, DXSdaiAppInstance* end, QORUnicodeString name) override;
  HRESULT CreateSdaiVertex(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* point,
                           QORUnicodeString name) override;
  HRESULT CreateSdaiCompositeCurveSegment(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* parent,
                                          DXSdaiBoolean sameSense, QORUnicodeString transition) override;
  HRESULT CreateSdaiCompositeCurve(Instance& out, DXSdaiModel* model, List segments, DXSdaiLogical selfIntersect,
                                   QORUnicodeString name) override;
  HRESULT Reserved27(Instance& out, DXSdaiModel* model, void*, void*, void*) override;
  HRESULT Reserved28(Instance& out, DXSdaiModel* model) override;
  HRESULT Reserved29(Instance& out, DXSdaiModel* model, List, int, int) override;
  HRESULT Reserved30(Instance& out, DXSdaiModel* model, DXSdaiAppInstance*, int, QORUnicodeString) override;
  HRESULT Reserved31(Instance& out, DXSdaiModel* model, DXSdaiAppInstance*, int, List, int,
                     QORUnicodeString) override;

 protected:
  ~QORStepCreateTopology() override = default;
};

// The registered creation function of "STEPTopologyWriter" and the tie factory of the pair
// (QORStepCreateTopology, QORISDAIWriteTopology).
QOR_EXPORT QORBaseUnknown* CreateQORStepCreateTopology();
QOR_EXPORT QORBaseUnknown* CreateTIEQORISDAIWriteTopologyQORStepCreateTopology(QORBaseUnknown* impl);
