/*
 * Files items under presentation layers, with one slot per layer number holding the assignment and
 * its items aggregate for one model at a time. ExportLayer creates the assignment when a layer is
 * first used for a model and appends to it afterwards. InitExport empties this shared state, and
 * ForgetModel drops what belongs to one model.
 */
#include "QORStepLayer.h"

#include <cstdio>

#include "QORStepPresentationCreators.h"

QORStepLayer::Slot QORStepLayer::slots_[QORStepLayer::kLayerCount];
int QORStepLayer::reservedGBSSR_ = -1;
int QORStepLayer::reservedMSSR_ = -1;
DXSdaiAppInstance* QORStepLayer::gbssr_ = nullptr;
DXSdaiModel* QORStepLayer::gbssrModel_ = nullptr;

void QORStepLayer::InitExport() {
  for (Slot& slot : slots_) slot = {};
  reservedGBSSR_ = -1;
  reservedMSSR_ = -1;
  gbssr_ = nullptr;
  gbssrModel_ = nullptr;
}

void QORStepLayer::ExportLayer(DXSdaiModel*& model, DXSdaiAppInstance*& item, int layer, int mode) {
  // Mode 0 takes every layer, modes 1 and 2 skip their own reserved layer, and other modes file
  // nothing.
  if (mode == 1 ? layer == reservedGBSSR_ : mode == 2 ? layer == reservedMSSR_ : mode != 0) return;
  if (layer < 0 || layer >= kLayerCount || !item || !model) return;
  Slot& slot = slots_[layer];
  if (slot.model != model) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", layer);
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* assignment = CreateSdaiPresentationLayerAssignment(model, name, " ", items);
    // The model is recorded even when creation fails, so later items of that layer are skipped
    // without another attempt.
    slot = {model, assignment, assignment ? items : nullptr};
  }
  if (slot.items) slot.items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(item));
}

int QORStepLayer::GetLayerMSSR() { return reservedMSSR_; }

void QORStepLayer::StoreGBSSR(DXSdaiAppInstance*& representation) {
  if (reservedGBSSR_ == -1) {
    gbssr_ = representation;
    // Kept beside the instance so that ForgetModel can compare models without touching the
    // instance.
    gbssrModel_ = representation ? representation->GetModel() : nullptr;
  }
}

DXSdaiAppInstance* QORStepLayer::GetLayerAssignment(int layer) {
  return layer >= 0 && layer < kLayerCount ? slots_[layer].assignment : nullptr;
}

void QORStepLayer::ForgetModel(DXSdaiModel* model) {
  if (!model) return;
  for (Slot& slot : slots_)
    if (slot.model == model) slot = {};
  if (gbssrModel_ == model) gbssr_ = nullptr, gbssrModel_ = nullptr;
}
