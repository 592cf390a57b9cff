/*
 * Gathers the items to be hidden into one INVISIBILITY per model, through the single manager held
 * in instance_. models_ and items_ are parallel arrays whose first count_ places are in use, so
 * one index from Find serves both. AddInvisibleElement takes the next place at a model's first
 * hidden item and adds later ones to the same aggregate; CloseSdaiModel gives the place back.
 * Without a manager both return at once, so CreateStepVisibilityMngr has to come first.
 */
#include "QORStepVisibilityMngr.h"

#include <algorithm>

#include "QORStepPresentationCreators.h"

QORStepVisibilityMngr* QORStepVisibilityMngr::instance_ = nullptr;

namespace {

// The members of INVISIBLE_ITEM in every schema the writers serve.
bool IsInvisibleItem(const DXSdaiAppInstance* item) {
  return item->IsKindOf("STYLED_ITEM") || item->IsKindOf("PRESENTATION_LAYER_ASSIGNMENT") ||
         item->IsKindOf("DRAUGHTING_CALLOUT") || item->IsKindOf("REPRESENTATION");
}

}  // namespace

void QORStepVisibilityMngr::CreateStepVisibilityMngr() {
  if (!instance_) instance_ = new QORStepVisibilityMngr;
}

void QORStepVisibilityMngr::DeleteStepVisibilityMngr() {
  delete instance_;
  instance_ = nullptr;
}

QORStepVisibilityMngr* QORStepVisibilityMngr::GetInstance() { return instance_; }

int QORStepVisibilityMngr::Find(const DXSdaiModel* model) const {
  for (int i = 0; i < count_; ++i)
    if (models_[i] == model) return i;
  return -1;
}

void QORStepVisibilityMngr::AddInvisibleElement(DXSdaiModel*& model, DXSdaiAppInstance*& element,
                                                DXSdaiAppInstance*& invisible) {
  QORStepVisibilityMngr* m = instance_;
  if (!m || !model) return;
  DXSdaiAppInstance* hidden = invisible ? invisible : element;
  // An INVISIBILITY of nothing, or of what cannot be invisible, is not valid.
  if (!hidden || !IsInvisibleItem(hidden)) return;
  int at = m->Find(model);
  if (at < 0) {
    if (m->count_ == kCapacity) return;
    at = m->count_++;
    m->models_[at] = model;
    m->items_[at] = CreateSdaiInvisibility(model);
  }
  invisible = hidden;
  if (m->items_[at]) m->items_[at]->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(hidden));
}

void QORStepVisibilityMngr::CloseSdaiModel(DXSdaiModel*& model) {
  QORStepVisibilityMngr* m = instance_;
  if (!m) return;
  const int at = m->Find(model);
  if (at < 0) return;
  // Later entries move down one place, in both arrays alike, so the places in use stay contiguous
  // and the pairs hold: closing place 1 of 3 moves place 2 to 1 and clears place 2.
  std::copy(m->models_ + at + 1, m->models_ + m->count_, m->models_ + at);
  std::copy(m->items_ + at + 1, m->items_ + m->count_, m->items_ + at);
  --m->count_;
  m->models_[m->count_] = nullptr;
  m->items_[m->count_] = nullptr;
}
