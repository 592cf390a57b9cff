#pragma once
// The visibility manager of a save: one INVISIBILITY per SDAI model (at most 100 models at a
// time), made with the model's first invisible item. A model that is closed or deleted must be
// forgotten first (CloseSdaiModel), which frees its place for another model.
#include "DXSdai.h"

class QOR_EXPORT QORStepVisibilityMngr {
 public:
  static constexpr int kCapacity = 100;

  static void CreateStepVisibilityMngr();
  // The INVISIBILITY instances stay in their models.
  static void DeleteStepVisibilityMngr();
  static QORStepVisibilityMngr* GetInstance();

  // Hides `invisible` in the model, or `element` when `invisible` is null (which then becomes
  // `element`). Nothing without a manager, for a null item or model, for a 101st model, or for
  // an item the schema cannot hide (only styled items, layer assignments, draughting callouts
  // and representations are invisible items): an unstyled curve stays visible.
  static void AddInvisibleElement(DXSdaiModel*& model, DXSdaiAppInstance*& element, DXSdaiAppInstance*& invisible);
  static void CloseSdaiModel(DXSdaiModel*& model);

  int GetModelCount() const { return count_; }
  // 0-based position of the model among those in use, -1 when it is not registered.
  int Find(const DXSdaiModel* model) const;

 private:
  QORStepVisibilityMngr() = default;
  ~QORStepVisibilityMngr() = default;
  QORStepVisibilityMngr(const QORStepVisibilityMngr&) = delete;
  QORStepVisibilityMngr& operator=(const QORStepVisibilityMngr&) = delete;

  static QORStepVisibilityMngr* instance_;
  DXSdaiModel* models_[kCapacity] = {};
  DXSdaiAggrInstance* items_[kCapacity] = {};
  int count_ = 0;
};
