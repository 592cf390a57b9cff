/*
 * Picks a writer for an exchange element from an ordered list of entries and keeps, per element,
 * the writer and code last recorded. Add has to supply entries before Construct can choose one;
 * the first construction records a result, PutResult overwrites it and RemoveResults drops them
 * together. Results sit in chunks found through a mark stored in the element, and process-wide
 * tables translate the mark's chunk number into the owning mapping. The free functions forward to
 * the installed mapping, while the instance map is independent of it and has its own clearing
 * call. No lock guards these shared tables.
 */
#include "QORExchangeMapping.h"

#include <algorithm>
#include <utility>

#include "QORMetaClass.h"
#include "QORTie.h"

namespace {

QORExchangeMapping_var& Installed() {
  static QORExchangeMapping_var mapping;
  return mapping;
}

struct InstanceEntry {
  // Holding the element keeps its address from being reused, so the map's raw pointer key stays
  // unambiguous while the entry exists.
  QORBaseUnknown_var element;
  DXSdaiAppInstance* instance = nullptr;
};

std::unordered_map<const void*, InstanceEntry>& Instances() {
  static std::unordered_map<const void*, InstanceEntry> instances;
  return instances;
}

}  // namespace

namespace {

// The reference taken by the query is given back at once, so the returned pointer is borrowed and
// good only while the caller keeps the object alive. An object that does not answer the query
// serves as its own identity, and null gives null.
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
  if (2 * _Entries.size() <= _FirstOfType.size()) {
    IndexType(_Entries.size() - 1);
    return S_OK;
  }
  _FirstOfType.assign(std::max<std::size_t>(64, 4 * _Entries.size()), 0);
  for (std::size_t i = 0; i < _Entries.size(); ++i) IndexType(i);
  return S_OK;
}

void QORExchangeMapping::IndexType(std::size_t i) {
  const std::size_t mask = _FirstOfType.size() - 1;
  std::size_t k = TypeSlot(_Entries[i].type, mask);
  while (_FirstOfType[k] && _Entries[_FirstOfType[k] - 1].type != _Entries[i].type) k = (k + 1) & mask;
  // An interface already present keeps its slot, so a later entry for the same interface never
  // displaces the earlier one.
  if (!_FirstOfType[k]) _FirstOfType[k] = static_cast<std::uint32_t>(i + 1);
}

// Only the first three fields of the identifier are hashed. Identifiers differing elsewhere share
// a start slot and are told apart by the full comparison while probing.
std::size_t QORExchangeMapping::TypeSlot(const IID& type, std::size_t mask) {
  const std::uint64_t head = std::uint64_t(type.data1) << 32 | std::uint64_t(type.data2) << 16 | type.data3;
  return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

const QORExchangeInstanceConstructor* QORExchangeMapping::FirstOfType(const IID& type) const {
  if (_FirstOfType.empty()) return nullptr;
  const std::size_t mask = _FirstOfType.size() - 1;
  for (std::size_t k = TypeSlot(type, mask); _FirstOfType[k]; k = (k + 1) & mask) {
    const QORExchangeInstanceConstructor& entry = _Entries[_FirstOfType[k] - 1];
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// With a type given, the element itself is not queried, so the caller answers for it supporting
// that interface. Without one, entry order decides: an element answering both the second and fifth
// entries gets the second, so specific interfaces belong before general ones.
QORIExchangeElement_var QORExchangeMapping::Construct(const QORBaseUnknown_var& element, const IID* type) {
  if (!element) return {};
  const QORExchangeInstanceConstructor* chosen = type ? FirstOfType(*type) : nullptr;
  if (!type)
    for (const QORExchangeInstanceConstructor& entry : _Entries) {
      // The answer points into an interface of unknown type; the reference it took is the one of
      // the object behind the element (a tie answers for its implementation).
      void* answer = nullptr;
      if (FAILED(element->QueryInterface(entry.type, &answer)) || !answer) continue;
      QORGetImplObject(element.Get())->Release();
      chosen = &entry;
      break;
    }
  if (!chosen) return {};
  QORIExchangeElement_var writer = chosen->factory();
  // Leaving before the insertion means a factory that makes nothing leaves no result behind.
  if (!writer) return {};
  bool added = false;
  Result& result = _Results.Insert(element.Get(), added);
  // A result already there, whether from an earlier construction or from PutResult, keeps its
  // writer and code; the new writer is still returned.
  if (added) result.writer = QORBaseUnknown_var(writer);
  return writer;
}

HRESULT QORExchangeMapping::PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer,
                                      int code) {
  if (!element) return S_FALSE;
  bool added = false;
  Result& result = _Results.Insert(element.Get(), added);
  result.writer = writer;
  result.code = code;
  return S_OK;
}

QORBaseUnknown_var QORExchangeMapping::GetResult(const QORBaseUnknown_var& element) const {
  const Result* result = _Results.Find(element.Get());
  return result ? result->writer : QORBaseUnknown_var();
}

HRESULT QORExchangeMapping::GetResult(const QORBaseUnknown_var& element, QORBaseUnknown_var& writer,
                                      int& code) const {
  // Both outputs are reset before the lookup so that a miss cannot leave the caller's old values
  // in place.
  writer = nullptr;
  code = 0;
  const Result* result = _Results.Find(element.Get());
  if (!result) return S_FALSE;
  writer = result->writer;
  code = result->code;
  return S_OK;
}

void QORExchangeMapping::RemoveResults() { _Results.Clear(); }

// --- The results --------------------------------------------------------------------------------

namespace {
// Chunks beyond this many are not numbered (a number has 32 bits): their elements go to the
// side index.
constexpr std::uint32_t kMaxChunks = std::uint32_t(1) << 20;
// Lies above the largest chunk number handed out, so it cannot be mistaken for a real one.
constexpr std::uint32_t kUnnumbered = ~std::uint32_t(0);
}  // namespace

std::vector<QORExchangeMapping::ResultTable::Chunk>& QORExchangeMapping::ResultTable::Chunks() {
  static std::vector<Chunk> chunks;
  return chunks;
}

std::vector<std::uint32_t>& QORExchangeMapping::ResultTable::FreeChunks() {
  static std::vector<std::uint32_t> ids;
  return ids;
}

// Undoes the numbering made in Add. Mark 4102 gives n = 4101, hence chunk 1 (4101 >> 12) and place
// 5 (4101 & 4095). The owner is set only on success, and may be a different table from the one
// asking.
QORExchangeMapping::Result* QORExchangeMapping::ResultTable::Marked(const QORBaseUnknown* identity,
                                                                    const ResultTable*& owner) {
  const std::uint32_t mark = identity->Mark();
  if (mark == 0) return nullptr;
  // A mark outlives its chunk: the number may have gone to a chunk of another size since.
  const std::uint32_t n = mark - 1, id = n >> kChunkBits, place = n & (kChunkSize - 1);
  const std::vector<Chunk>& chunks = Chunks();
  if (id >= chunks.size() || !chunks[id].owner || place >= chunks[id].capacity) return nullptr;
  Result* result = &chunks[id].results[place];
  // Rejects a stale mark whose chunk number was reused. A place not yet filled holds a null
  // element and fails here too.
  if (result->element != identity) return nullptr;
  owner = chunks[id].owner;
  return result;
}

// When another table owns the mark, the result is null but `owner` still names that table; Insert
// passes it on so that Add leaves the mark alone.
QORExchangeMapping::Result* QORExchangeMapping::ResultTable::FindIdentity(const QORBaseUnknown* identity,
                                                                          const ResultTable*& owner) {
  owner = nullptr;
  Result* result = Marked(identity, owner);
  if (result && owner == this) return result;
  // Searched even when the mark leads nowhere, because the mapping that numbered the element may
  // have been cleared since this entry was made.
  if (!_Others.empty())
    if (const auto it = _Others.find(identity); it != _Others.end()) return it->second.result;
  return nullptr;
}

QORExchangeMapping::Result* QORExchangeMapping::ResultTable::Find(QORBaseUnknown* element) {
  if (!element || _Count == 0) return nullptr;
  // The element given is most often its own identity: its mark answers without a query.
  const ResultTable* owner = nullptr;
  if (Result* result = FindIdentity(element, owner)) return result;
  QORBaseUnknown* identity = IdentityOf(element);
  return identity == element ? nullptr : FindIdentity(identity, owner);
}

// The element must not be null, as its mark is read straight away; both callers check first.
QORExchangeMapping::Result& QORExchangeMapping::ResultTable::Insert(QORBaseUnknown* element, bool& added) {
  added = false;
  const ResultTable* owner = nullptr;
  if (Result* result = FindIdentity(element, owner)) return *result;
  QORBaseUnknown* identity = IdentityOf(element);
  if (identity != element)
    if (Result* result = FindIdentity(identity, owner)) return *result;
  added = true;
  return Add(identity, owner);
}

QORExchangeMapping::Result& QORExchangeMapping::ResultTable::Add(QORBaseUnknown* identity, const ResultTable* owner) {
  // Chunks double from 64 up to 4096 results, so the 100th element lands at place 35 of the second
  // chunk. Growing adds a chunk and never moves existing results, which keeps pointers to them
  // valid.
  if (_Chunks.empty() || _Chunks.back().used == _Chunks.back().capacity) {
    const std::uint32_t capacity = _Chunks.empty() ? kFirstChunk : std::min(kChunkSize, 2 * _Chunks.back().capacity);
    Result* results = new Result[capacity];
    std::uint32_t id = kUnnumbered;
    if (!FreeChunks().empty()) {
      id = FreeChunks().back();
      FreeChunks().pop_back();
    } else if (Chunks().size() < kMaxChunks) {
      id = static_cast<std::uint32_t>(Chunks().size());
      Chunks().emplace_back();
    }
    if (id != kUnnumbered) Chunks()[id] = {this, results, capacity};
    _Chunks.push_back({id, capacity, 0, results});
  }
  Owned& chunk = _Chunks.back();
  const std::uint32_t place = chunk.used++;
  Result& result = chunk.results[place];
  result.element = identity;
  ++_Count;
  // An element another mapping has numbered keeps its number: this one keeps it aside.
  if (chunk.id == kUnnumbered || (owner && owner != this))
    _Others.emplace(identity, Other{QORBaseUnknown_var(identity), &result});
  else
    identity->SetMark((chunk.id << kChunkBits | place) + 1);
  return result;
}

void QORExchangeMapping::ResultTable::Clear() {
  // Detached first: the writers released below may look results up while they go, and find none.
  std::vector<Owned> chunks;
  chunks.swap(_Chunks);
  _Count = 0;
  std::unordered_map<const QORBaseUnknown*, Other> others;
  others.swap(_Others);
  for (const Owned& chunk : chunks)
    if (chunk.id != kUnnumbered) {
      // Clearing the owner makes marks still carried by elements fail in Marked, without visiting
      // those elements. It comes before any writer is released or array deleted, so no lookup can
      // reach memory on its way out.
      Chunks()[chunk.id] = {};
      FreeChunks().push_back(chunk.id);
    }
  // The writers go in the order they were recorded, through memory laid out in that order.
  for (const Owned& chunk : chunks) {
    // Done by hand because delete[] destroys array members from last to first, which would reverse
    // the release order.
    for (std::uint32_t i = 0; i < chunk.used; ++i) chunk.results[i].writer = nullptr;
    delete[] chunk.results;
  }
}

// Switching mappings carries no results over: the free functions see only those of the newly
// installed one.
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
  // A second call for the same element, through whatever interface, overwrites the instance in the
  // existing entry.
  InstanceEntry& entry = Instances()[QORExchangeIdentity(element.Get())];
  entry.element = element;
  entry.instance = instance;
  return S_OK;
}

// Null covers both an element without an entry and one recorded with a null instance. Using find
// avoids creating an entry on a miss.
DXSdaiAppInstance* GetInstanceMapping(const QORBaseUnknown_var& element) {
  if (!element) return nullptr;
  const auto it = Instances().find(QORExchangeIdentity(element.Get()));
  return it == Instances().end() ? nullptr : it->second.instance;
}

// Drops the references held on the elements; the instances are plain pointers and are not deleted
// here.
void DeleteInstanceMapping() { Instances().clear(); }
