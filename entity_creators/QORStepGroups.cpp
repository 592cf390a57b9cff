/*
 * Pairs two stores by position: group k has its name at names_[k] and its model and ITEMS
 * aggregate at entries_[k - 1]. Nothing is registered or filed until InitExport has made both.
 * RangeOfGroup turns a model and name into the number that ExportGroups files items under.
 * ForgetModel renumbers, so numbers obtained before it may no longer hold.
 */
#include "QORStepGroups.h"

#include <algorithm>

#include "QORStepDocumentCreators.h"

QORListValQORUnicodeString* QORStepGroups::names_ = nullptr;
QORStepGroups::Entry* QORStepGroups::entries_ = nullptr;
int QORStepGroups::capacity_ = 0;

void QORStepGroups::InitExport() {
  CloseExport();
  names_ = new QORListValQORUnicodeString;
  capacity_ = 2;
  entries_ = new Entry[capacity_]{};
}

void QORStepGroups::CloseExport() {
  delete names_;
  names_ = nullptr;
  delete[] entries_;
  entries_ = nullptr;
  capacity_ = 0;
}

int QORStepGroups::RangeOfGroup(DXSdaiModel*& model, QORUnicodeString& name) {
  if (!names_ || !model) return 0;
  const int count = names_->Size();
  for (int k = 1; k <= count; ++k)
    if (entries_[k - 1].model == model && (*names_)[k] == name) return k;
  // Growth precedes the append so that entries_[count] exists: the third group finds count 2 equal
  // to capacity 2 and moves to 4 entries.
  if (count == capacity_) {
    Entry* grown = new Entry[2 * capacity_]{};
    std::copy(entries_, entries_ + count, grown);
    delete[] entries_;
    entries_ = grown;
    capacity_ *= 2;
  }
  names_->Append(name);
  entries_[count] = {model, CreateSdaiAppliedGroupAssignment(model, name, "")};
  return count + 1;
}

void QORStepGroups::ExportGroups(DXSdaiAppInstance*& item, int range) {
  if (!names_ || !item || range < 1 || range > names_->Size()) return;
  if (DXSdaiAggrInstance* items = entries_[range - 1].items) items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(item));
}

void QORStepGroups::ExportGroups(DXSdaiModel*& model, DXSdaiAppInstance*& item, QORListValQORUnicodeString*& names) {
  if (!names || !model) return;
  for (QORUnicodeString& name : *names) ExportGroups(item, RangeOfGroup(model, name));
}

int QORStepGroups::GetGroupCount() { return names_ ? names_->Size() : 0; }

int QORStepGroups::GetCapacity() { return capacity_; }

void QORStepGroups::ForgetModel(DXSdaiModel* model) {
  if (!names_ || !model) return;
  int kept = 0;
  for (int k = 1; k <= names_->Size();) {
    // After a removal the next group slides into position k, so neither index advances. With
    // models A, B, A, forgetting A leaves B as group 1.
    if (entries_[kept].model == model) {
      names_->RemoveAt(k);
      std::copy(entries_ + kept + 1, entries_ + capacity_, entries_ + kept);
      entries_[capacity_ - 1] = {};
    } else {
      ++k;
      ++kept;
    }
  }
}
