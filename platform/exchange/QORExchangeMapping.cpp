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

namespace {

QORBaseUnknown* IdentityOf(QORBaseUnknown* object) {
  void* base = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_QORBaseUnknown, &base)) || !base) return object;
  static_cast<QORBaseUnknown*>(base)->Release();
  return static_cast<QORBaseUnknown*>(base);
}

}  // namespace

const void* QORExchangeIdentity(QORBaseUnknown* object) { return IdentityOf(object); }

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
  Result& result = _Results.Insert(IdentityOf(element.Get()), added);
  if (added) result.writer = QORBaseUnknown_var(writer);
  return writer;
}

HRESULT QORExchangeMapping::PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer,
                                      int code) {
  if (!element) return S_FALSE;
  bool added = false;
  Result& result = _Results.Insert(IdentityOf(element.Get()), added);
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
  const std::uint64_t hash = Hash(key), tag = hash >> 32;
  const std::size_t mask = _Slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = _Slots[i];
    if (!slot) return nullptr;
    if ((slot >> 32) != tag) continue;
    Result& result = At(static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1);
    if (result.element.Get() == key) return &result;
  }
}

QORExchangeMapping::Result& QORExchangeMapping::ResultTable::Insert(QORBaseUnknown* identity, bool& added) {
  // At most half full, so that probe sequences stay short (grown before the probe, so that the
  // probe's first empty slot is the new result's).
  if (2 * (_Count + 1) > _Slots.size()) Grow();
  const std::uint64_t hash = Hash(identity), tag = hash >> 32;
  const std::size_t mask = _Slots.size() - 1;
  std::size_t i = hash & mask;
  for (; _Slots[i]; i = (i + 1) & mask) {
    if ((_Slots[i] >> 32) != tag) continue;
    Result& result = At(static_cast<std::size_t>(_Slots[i] & 0xFFFFFFFFu) - 1);
    if (result.element.Get() == identity) {
      added = false;
      return result;
    }
  }
  const std::size_t n = _Count++;
  if ((n >> kChunkBits) == _Chunks.size()) _Chunks.push_back(std::make_unique<Result[]>(std::size_t(1) << kChunkBits));
  Result& result = At(n);
  result.element = identity;
  _Slots[i] = (tag << 32) | (n + 1);
  added = true;
  return result;
}

void QORExchangeMapping::ResultTable::Grow() {
  std::vector<std::uint64_t> slots(_Slots.empty() ? 64 : 2 * _Slots.size());
  const std::size_t mask = slots.size() - 1;
  for (std::size_t n = 0; n < _Count; ++n) {
    const std::uint64_t hash = Hash(At(n).element.Get());
    std::size_t i = hash & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = ((hash >> 32) << 32) | (n + 1);
  }
  _Slots.swap(slots);
}

void QORExchangeMapping::ResultTable::Clear() {
  // The writers released here may look results up while they go: they see an empty table.
  std::vector<std::unique_ptr<Result[]>> chunks;
  chunks.swap(_Chunks);
  std::vector<std::uint64_t>().swap(_Slots);
  _Count = 0;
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
