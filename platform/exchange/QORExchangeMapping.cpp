#include "QORExchangeMapping.h"

#include <bit>
#include <utility>

#include "QORMetaClass.h"
#include "QORTie.h"

namespace {

QORExchangeMapping_var& Installed() {
  static QORExchangeMapping_var mapping;
  return mapping;
}

struct InstanceEntry {
  QORBaseUnknown_var element;
  DXSdaiAppInstance* instance = nullptr;
};

std::unordered_map<const void*, InstanceEntry>& Instances() {
  static std::unordered_map<const void*, InstanceEntry> instances;
  return instances;
}

}  // namespace

const void* QORExchangeIdentity(QORBaseUnknown* object) {
  void* base = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_QORBaseUnknown, &base)) || !base) return object;
  static_cast<QORBaseUnknown*>(base)->Release();
  return base;
}

const QORMetaClass* QORExchangeMapping::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORExchangeMapping", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORExchangeMapping::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMapping::Add(const QORExchangeInstanceConstructor& entry) {
  if (!entry.factory) return E_INVALIDARG;
  _Entries.push_back(entry);
  return S_OK;
}

QORIExchangeElement_var QORExchangeMapping::Construct(const QORBaseUnknown_var& element, const IID* type) {
  if (!element) return {};
  const QORExchangeInstanceConstructor* chosen = nullptr;
  for (const QORExchangeInstanceConstructor& entry : _Entries) {
    if (type) {
      if (entry.type != *type) continue;
    } else {
      // The answer points into an interface of unknown type; the reference it took is the one of
      // the object behind the element (a tie answers for its implementation).
      void* answer = nullptr;
      if (FAILED(element->QueryInterface(entry.type, &answer)) || !answer) continue;
      QORGetImplObject(element.Get())->Release();
    }
    chosen = &entry;
    break;
  }
  if (!chosen) return {};
  QORIExchangeElement_var writer = chosen->factory();
  if (!writer) return {};
  bool added = false;
  Result& result = _Results.Insert(QORExchangeIdentity(element.Get()), added);
  if (added) {
    result.element = element;
    result.writer = QORBaseUnknown_var(writer);
  }
  return writer;
}

HRESULT QORExchangeMapping::PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer,
                                      int code) {
  if (!element) return S_FALSE;
  bool added = false;
  Result& result = _Results.Insert(QORExchangeIdentity(element.Get()), added);
  if (!result.element) result.element = element;
  result.writer = writer;
  result.code = code;
  return S_OK;
}

QORBaseUnknown_var QORExchangeMapping::GetResult(const QORBaseUnknown_var& element) const {
  if (!element) return {};
  const Result* result = _Results.Find(QORExchangeIdentity(element.Get()));
  return result ? result->writer : QORBaseUnknown_var();
}

HRESULT QORExchangeMapping::GetResult(const QORBaseUnknown_var& element, QORBaseUnknown_var& writer,
                                      int& code) const {
  writer = nullptr;
  code = 0;
  if (!element) return S_FALSE;
  const Result* result = _Results.Find(QORExchangeIdentity(element.Get()));
  if (!result) return S_FALSE;
  writer = result->writer;
  code = result->code;
  return S_OK;
}

void QORExchangeMapping::RemoveResults() { _Results.Clear(); }

QORExchangeMapping::Result* QORExchangeMapping::ResultTable::Find(const void* key) {
  if (_Slots.empty() || !key) return nullptr;
  const std::size_t mask = _Slots.size() - 1;
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& slot = _Slots[i];
    if (slot.key == key) return &slot.result;
    if (!slot.key) return nullptr;
  }
}

QORExchangeMapping::Result& QORExchangeMapping::ResultTable::Insert(const void* key, bool& added) {
  // At most half full, so that probe sequences stay short.
  if (2 * (_Count + 1) > _Slots.size()) Grow();
  const std::size_t mask = _Slots.size() - 1;
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& slot = _Slots[i];
    if (slot.key == key) {
      added = false;
      return slot.result;
    }
    if (!slot.key) {
      slot.key = key;
      ++_Count;
      added = true;
      return slot.result;
    }
  }
}

void QORExchangeMapping::ResultTable::Grow() {
  std::vector<Slot> old(_Slots.empty() ? 64 : 2 * _Slots.size());
  old.swap(_Slots);
  _Shift = 64 - std::countr_zero(_Slots.size());
  const std::size_t mask = _Slots.size() - 1;
  for (Slot& slot : old) {
    if (!slot.key) continue;
    std::size_t i = Home(slot.key);
    while (_Slots[i].key) i = (i + 1) & mask;
    _Slots[i].key = slot.key;
    _Slots[i].result = std::move(slot.result);
  }
}

void QORExchangeMapping::ResultTable::Clear() {
  // The writers released here may look results up while they go: they see an empty table.
  std::vector<Slot> old;
  old.swap(_Slots);
  _Count = 0;
  _Shift = 64;
}

void QORExchangeMapping::SetStaticMapping(QORExchangeMapping* mapping) { Installed() = mapping; }

QORExchangeMapping* QORExchangeMapping::StaticMapping() { return Installed().Get(); }

HRESULT PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer, int code) {
  QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping();
  return mapping ? mapping->PutResult(element, writer, code) : S_FALSE;
}

QORBaseUnknown_var GetResult(const QORBaseUnknown_var& element) {
  QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping();
  return mapping ? mapping->GetResult(element) : QORBaseUnknown_var();
}

HRESULT GetResult(const QORBaseUnknown_var& element, QORBaseUnknown_var& writer, int& code) {
  QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping();
  if (mapping) return mapping->GetResult(element, writer, code);
  writer = nullptr;
  code = 0;
  return S_FALSE;
}

void RemoveResults() {
  if (QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping()) mapping->RemoveResults();
}

HRESULT PutInstanceMapping(const QORBaseUnknown_var& element, DXSdaiAppInstance* instance) {
  if (!element) return E_INVALIDARG;
  InstanceEntry& entry = Instances()[QORExchangeIdentity(element.Get())];
  entry.element = element;
  entry.instance = instance;
  return S_OK;
}

DXSdaiAppInstance* GetInstanceMapping(const QORBaseUnknown_var& element) {
  if (!element) return nullptr;
  const auto it = Instances().find(QORExchangeIdentity(element.Get()));
  return it == Instances().end() ? nullptr : it->second.instance;
}

void DeleteInstanceMapping() { Instances().clear(); }
