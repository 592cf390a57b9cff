// The geometry data mapping: which instance refers to which geometry of which part, and the
// entity numbers that geometry gets in the part's Part 21 file.
#include "QORStepXMLGeomDataMapping.h"

#include <cstdio>
#include <utility>

#include "QORDXApplicativeDataMapping.h"

namespace {

// Holds the single reference that DeleteInstance gives up; null means that no mapping exists.
QORStepXMLGeomDataMapping* g_mapping = nullptr;

}  // namespace

const QORMetaClass* QORStepXMLGeomDataMapping::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLGeomDataMapping", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLGeomDataMapping::GetMetaObject() const { return MetaObject(); }

QORStepXMLGeomDataMapping::QORStepXMLGeomDataMapping() : _Service(QORMake<QORStepXMLWriterService>()) {}

// The returned pointer is borrowed: no reference is added for the caller, and it is not to be used
// after DeleteInstance.
QORStepXMLGeomDataMapping* QORStepXMLGeomDataMapping::CreateInstance() {
  if (!g_mapping) g_mapping = new QORStepXMLGeomDataMapping;  // the singleton holds the first reference
  return g_mapping;
}

QORStepXMLGeomDataMapping* QORStepXMLGeomDataMapping::GetInstance() { return g_mapping; }

// The global is cleared before the release, so code that runs during destruction finds no instance
// instead of a dying one. A second call does nothing.
void QORStepXMLGeomDataMapping::DeleteInstance() {
  if (QORStepXMLGeomDataMapping* mapping = std::exchange(g_mapping, nullptr)) mapping->Release();
}

// The owner serves as an identity only: its address is compared and it is never dereferenced.
void QORStepXMLGeomDataMapping::DeleteInstanceOf(const void* owner) {
  if (g_mapping && g_mapping->_Owner == owner) DeleteInstance();
}

HRESULT QORStepXMLGeomDataMapping::InsertEquivalentIDPart(int partId, const QORUnicodeString& partKey) {
  _PartKeys.try_emplace(partId, partKey);
  return S_OK;
}

// One call stands for one referring element, hence one slot for the whole list. Identifiers 3 and
// 5 followed by a call with 5 and 7 leave 3 and 5 on the first slot and put 7 on the second.
HRESULT QORStepXMLGeomDataMapping::InsertGeomInstancePair(const Identifiers* identifiers,
                                                          const QORUnicodeString& instanceKey) {
  if (!identifiers) return E_FAIL;
  std::map<int, QORStepXMLNode*>& geometry = _InstanceGeometry[instanceKey];
  QORStepXMLNode* slot = &_Slots.emplace_back();
  for (const int identifier : *identifiers) geometry.try_emplace(identifier, slot);
  return S_OK;
}

// The instance's geometry must be inserted first, otherwise the pair is passed over with S_OK.
// Once assigned here, the instance no longer counts as one without a part in InstancesOfPart.
HRESULT QORStepXMLGeomDataMapping::InsertInstancePartPair(const QORUnicodeString& instanceKey,
                                                          const QORUnicodeString& partKey) {
  if (!_InstanceGeometry.contains(instanceKey)) return S_OK;
  _PartInstances[partKey].push_back(instanceKey);
  _PartOfInstance.try_emplace(instanceKey, partKey);
  return S_OK;
}

HRESULT QORStepXMLGeomDataMapping::LocateCurveOrSurface(const QORUnicodeString& instanceKey, int identifier,
                                                        QORStepXMLNode*& slot) {
  const auto instance = _InstanceGeometry.find(instanceKey);
  if (instance == _InstanceGeometry.end()) return E_FAIL;
  const auto found = instance->second.find(identifier);
  if (found == instance->second.end()) return E_FAIL;
  slot = found->second;
  return S_OK;
}

// If part P has instance i1, part Q has i2, and i3 has no part yet, the result for P is i1 and i3.
// A known part may give an empty list and still return true.
bool QORStepXMLGeomDataMapping::InstancesOfPart(int partId, std::vector<QORUnicodeString>& instances) const {
  instances.clear();
  const auto key = _PartKeys.find(partId);
  if (key == _PartKeys.end()) return false;
  if (const auto own = _PartInstances.find(key->second); own != _PartInstances.end()) instances = own->second;
  for (const auto& [instance, geometry] : _InstanceGeometry)
    if (!_PartOfInstance.contains(instance)) instances.push_back(instance);
  return true;
}

HRESULT QORStepXMLGeomDataMapping::TriggerQORDXApplicativeDataMappingByIDPart(int partId) {
  std::vector<QORUnicodeString> instances;
  if (!InstancesOfPart(partId, instances)) return E_FAIL;
  HRESULT result = E_FAIL;
  // The applicative mapping is created only when there is an instance to register.
  QORDXApplicativeDataMapping* applicative = instances.empty() ? nullptr : QORDXApplicativeDataMapping::CreateInstance();
  if (!applicative) return result;
  for (const QORUnicodeString& instance : instances)
    for (const auto& [identifier, slot] : _InstanceGeometry.at(instance)) {
      // The host's mapping keeps every number recorded for an identifier, also those of files
      // written before this one: only what this file records counts.
      QORDXApplicativeDataMapping::Numbers before;
      // A failed lookup counts as zero numbers, so the first number recorded afterwards is taken
      // as new.
      _NumbersBefore[identifier] =
          SUCCEEDED(applicative->LocateInputID(identifier, &before, nullptr)) ? before.Size() : 0;
      result = applicative->StoreInputID(identifier, nullptr, nullptr);
    }
  return result;
}

// Runs after the trigger and the write of the same part's file, because it compares the numbers
// held now with the counts the trigger saved.
HRESULT QORStepXMLGeomDataMapping::UpdateAfterQORDXApplicativeDataMappingFill(int partId) {
  const QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::GetInstance();
  if (!applicative) return E_FAIL;
  std::vector<QORUnicodeString> instances;
  if (!InstancesOfPart(partId, instances)) return E_FAIL;
  HRESULT result = E_FAIL;
  for (const QORUnicodeString& instance : instances)
    for (const auto& [identifier, slot] : _InstanceGeometry.at(instance)) {
      const auto before = _NumbersBefore.find(identifier);
      if (before == _NumbersBefore.end()) continue;  // not registered for this file
      QORDXApplicativeDataMapping::Numbers numbers;
      // Numbers are indexed from 1. With 2 held before and 4 now, numbers[3] is the first one of
      // this file; with still 2, the write recorded nothing for the identifier.
      if (FAILED(applicative->LocateInputID(identifier, &numbers, nullptr)) || numbers.Size() <= before->second) continue;
      _Pending.push_back({slot, numbers[before->second + 1]});
      result = S_OK;
    }
  // The counts are valid for one file only. Left in place, they would let identifiers not
  // registered for the next file pass the check above.
  _NumbersBefore.clear();
  ApplyPendingNumbers();
  return result;
}

// An entry leaves the list once its number is written; one whose slot is still null stays for a
// later call. Numbers 41 and 57 for the same slot turn an empty "id" into "41" and then "41 57".
HRESULT QORStepXMLGeomDataMapping::ApplyPendingNumbers() {
  std::erase_if(_Pending, [this](const Pending& pending) {
    if (pending.slot->IsNull()) return false;
    // Enough for any 32-bit value: "-2147483648" takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", pending.number);
    QORUnicodeString value;
    QORStepXMLWriterService::GetAttributeValue(*pending.slot, "id", value);
    if (!value.IsEmpty()) value += " ";
    value += text;
    _Service->SetAttribute(*pending.slot, "id", value);
    return true;
  });
  return S_OK;
}
