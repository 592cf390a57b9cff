#pragma once
// The layer table of an export: one PRESENTATION_LAYER_ASSIGNMENT per layer number in use
// (0 to 999), named after the number, made in the model of the first item of that layer.
#include "DXSdai.h"

class QOR_EXPORT QORStepLayer {
 public:
  static constexpr int kLayerCount = 1000;

  // All layers unused, no layer reserved, no representation kept.
  static void InitExport();
  // Adds the item to the layer. Mode 0 excludes nothing, modes 1 and 2 the layer reserved for
  // the geometrically bounded and the manifold surface shape representation (none is ever
  // reserved); any other mode, a layer outside 0 to 999 or a null item adds nothing. An item of
  // another model than the layer's assignment gets an assignment of its own in its model.
  static void ExportLayer(DXSdaiModel*& model, DXSdaiAppInstance*& item, int layer, int mode);
  static int GetLayerMSSR();
  static void StoreGBSSR(DXSdaiAppInstance*& representation);
  // The PRESENTATION_LAYER_ASSIGNMENT of the layer, null when unused or out of range (to be
  // made invisible, say).
  static DXSdaiAppInstance* GetLayerAssignment(int layer);
  // Layers whose assignment lives in that model become unused.
  static void ForgetModel(DXSdaiModel* model);

 private:
  struct Slot {
    DXSdaiModel* model = nullptr;
    DXSdaiAppInstance* assignment = nullptr;
    DXSdaiAggrInstance* items = nullptr;
  };
  static Slot slots_[kLayerCount];
  static int reservedGBSSR_;
  static int reservedMSSR_;
  static DXSdaiAppInstance* gbssr_;
  static DXSdaiModel* gbssrModel_;
};
