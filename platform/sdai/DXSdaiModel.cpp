// Session, repositories, models and their arenas.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "SdaiStorage.h"

using sdai::dict::TypeDef;
using sdai::dict::TypeKind;

namespace sdai::rt {

// Stands for each empty string that NewString stores, in whichever model, so empty texts take no
// arena space. The record belongs to no model and outlives them all.
const StringRec kEmptyString{0, {0, 0, 0, 0}};

namespace {

// Members of extents and of free aggregates: any entity instance.
TypeDef MakeType(TypeKind kind, const TypeDef* element) {
  TypeDef t;
  t.kind = kind;
  t.element = element;
  return t;
}
// This definition and the next are recognised by address, not by content: IsExtentType and
// IsFreeType compare pointers, so a copy of either would not be recognised.
const TypeDef kAnyInstance = MakeType(TypeKind::Entity, nullptr);
const TypeDef kExtentType = MakeType(TypeKind::Set, &kAnyInstance);

// Member arrays above this size are separate blocks, freed as soon as they are outgrown.
constexpr std::size_t kBigData = 16 * 1024;

// Inline member slots of a new aggregate: all of them for small bounded ones (LIST [1:3] of a
// point's coordinates), a few for the others.
std::uint32_t InlineCapacity(const TypeDef* t) {
  // The result is at least 1, which Append relies on: slot 0 later holds the address of an
  // outgrown member array. LIST [1:3] gives 3 and ARRAY [0:3] gives 4. SET [0:2147483647] is
  // bounded but over 16, so it falls through to its lower bound, raised from 0 to 4.
  if (t->upper != sdai::dict::kUnbounded) {
    const std::int64_t n = t->kind == TypeKind::Array ? t->upper - t->lower + 1 : t->upper;
    if (n >= 1 && n <= 16) return static_cast<std::uint32_t>(n);
  }
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t->lower, 4, 16));
}

// Blocks of chunks: the largest reserved at once, the size from which a block is aligned to and
// backed by huge pages, and the arena size from which its blocks are (smaller arenas, a model of
// a few parts, would pay a huge page for a few kilobytes).
constexpr std::size_t kMaxBlockBytes = std::size_t(64) << 20;
// ReserveBlock also tests that a block is a multiple of this size before asking for huge pages, so
// such a block holds no partial page.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
constexpr std::size_t kHugeArenaBytes = std::size_t(32) << 20;

// `bytes` of address space aligned to `align` (a power of two, at least kChunkBytes).
void* MapAligned(std::size_t bytes, std::size_t align) {
  // Map the alignment more and keep the aligned part.
  const std::size_t span = bytes + align;
  // With bytes and align both 0x200000 and a mapping at 0x7f0000123000, the aligned start is
  // 0x7f0000200000. The head of 0xDD000 bytes and the tail of 0x123000 bytes are unmapped,
  // together exactly the extra alignment.
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(p);
  const auto aligned = (base + align - 1) & ~(std::uintptr_t(align) - 1);
  if (aligned > base) munmap(p, aligned - base);
  const std::uintptr_t tail = aligned + bytes;
  if (base + span > tail) munmap(reinterpret_cast<void*>(tail), base + span - tail);
  if (tail > (std::uintptr_t(1) << 48)) {  // slots hold 48-bit addresses
    munmap(reinterpret_cast<void*>(aligned), bytes);
    throw std::bad_alloc();
  }
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

bool IsExtentType(const TypeDef* t) { return t == &kExtentType; }
// The extent type has the same element as the free types, so it has to be excluded by its own
// address.
bool IsFreeType(const TypeDef* t) { return t->element == &kAnyInstance && t != &kExtentType; }

// --- Arena --------------------------------------------------------------------------------

Arena::~Arena() {
  // Each entry is exactly the range MapAligned kept after trimming. No destructor runs for the
  // records inside, so a record must not own anything that needs releasing.
  for (const Block& b : blocks_) munmap(b.base, b.bytes);
}

// Called when the reserved chunks are used up, so the chunk count equals what the arena holds.
// Each block is as large as everything before it, up to 64 MB: blocks of 1, 1, 2 and 4 chunks,
// then 8. An arena that grows large therefore needs few mappings, and a small one reserves little.
void Arena::ReserveBlock() {
  const std::size_t held = chunks_.size() * kChunkBytes;
  const std::size_t bytes = std::clamp(held, kChunkBytes, kMaxBlockBytes);
  // At 32 MB held, the next block is 32 MB, a multiple of 2 MB, and gets huge pages; with 16 MB
  // held it is aligned to the chunk size only.
  const bool huge = held >= kHugeArenaBytes && bytes % kHugePageBytes == 0;
  void* base = MapAligned(bytes, huge ? kHugePageBytes : kChunkBytes);
  if (huge) madvise(base, bytes, MADV_HUGEPAGE);  // a hint: without huge pages, plain pages
  blocks_.push_back({base, bytes});
  nextChunk_ = static_cast<char*>(base);
  blockEnd_ = nextChunk_ + bytes;
}

// Opens the next chunk for records; whatever room was left at the end of the previous one stays
// unused. Blocks start at a multiple of kChunkBytes and are cut into pieces of that size, so every
// chunk start is such a multiple too.
void Arena::NewChunk() {
  // The fill of a chunk is written to its header only when the chunk is left. Until then the
  // header says 0 and cur_ is the true end of the records, so this must happen before cur_ is
  // moved.
  if (!chunks_.empty())
    reinterpret_cast<ChunkHeader*>(chunks_.back())->used = static_cast<std::uint32_t>(cur_ - ChunkRecords(chunks_.size() - 1));
  if (nextChunk_ == blockEnd_) ReserveBlock();
  char* c = nextChunk_;
  nextChunk_ += kChunkBytes;
  new (c) ChunkHeader{model_, 0, 0};
  chunks_.push_back(c);
  cur_ = c + kChunkHeaderBytes;
  end_ = c + kChunkBytes;
}

std::size_t Arena::UsedBytes() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) n += ChunkUsed(i);
  return n;
}

// --- SlotSet ------------------------------------------------------------------------------

namespace {
// The table index is taken from the low bits, while slots that hold addresses differ little there
// because of alignment. The shifts and the multiplication spread the higher bits into them.
std::size_t Mix(Slot s) {
  s ^= s >> 33;
  s *= 0xff51afd7ed558ccdull;
  s ^= s >> 33;
  return static_cast<std::size_t>(s);
}
}  // namespace

// Probes linearly from the hashed place. A free place ends the search, which is certain to come
// because Insert keeps at least half the table free. Zero marks a free place, so it cannot be a
// member.
bool SlotSet::Contains(Slot s) const {
  if (table_.empty()) return false;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = Mix(s) & mask;; i = (i + 1) & mask) {
    if (table_[i] == s) return true;
    if (table_[i] == 0) return false;
  }
}

bool SlotSet::Insert(Slot s) {
  // Tested before the search, so even a slot already present can trigger growth. A table of 64
  // takes 32 slots; the next call makes it 128. The size stays a power of two, as the mask
  // requires.
  if ((size_ + 1) * 2 > table_.size()) Grow();
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = Mix(s) & mask;; i = (i + 1) & mask) {
    if (table_[i] == s) return false;
    if (table_[i] == 0) {
      table_[i] = s;
      ++size_;
      return true;
    }
  }
}

void SlotSet::Grow() {
  // After the swap, old holds the previous content and table_ the larger zeroed one. Inserting
  // again recounts size_ from 0 and cannot grow the table once more, since the old slots fill at
  // most a quarter of it, or none of it on first use.
  std::vector<Slot> old(std::max<std::size_t>(64, table_.size() * 2), 0);
  old.swap(table_);
  size_ = 0;
  for (Slot s : old)
    if (s) Insert(s);
}

// --- ModelData ----------------------------------------------------------------------------

ModelData::ModelData(DXSdaiModel* owner_, DXSdaiRepo* repo_, std::string name_, const sdai::dict::SchemaDef& schema_,
                     std::string schemaText_)
    : owner(owner_), repo(repo_), name(std::move(name_)), schema(&schema_), schemaText(std::move(schemaText_)) {}

ModelData::~ModelData() {
  // Entries of blocks already released by Append are null, which free accepts. The arenas release
  // their own memory.
  for (void* b : bigBlocks) std::free(b);
}

namespace {
std::size_t NameSlotOf(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

// Has three outcomes: a null result means the name was never looked up, a pointer to a null
// definition means it was looked up and the schema lacks it, otherwise the definition is known.
// Key and size are compared first, so the text is read only for likely matches.
DXSdaiEntityDefinition** ModelData::FindName(std::string_view name, std::uint64_t key) {
  if (byName.empty()) return nullptr;
  const std::size_t mask = byName.size() - 1;
  for (std::size_t i = NameSlotOf(key, mask); byName[i].text; i = (i + 1) & mask) {
    NameSlot& slot = byName[i];
    if (slot.key == key && slot.size == name.size() && SameBytes(slot.text, name.data(), name.size()))
      return &slot.def;
  }
  return nullptr;
}

void ModelData::RememberName(std::string_view name, std::uint64_t key, DXSdaiEntityDefinition* def) {
  // Keeps the table at most half full, so that probing ends at a free place. Remembered entries
  // are placed again from their stored key, without hashing the text anew.
  if (2 * (names.size() + 1) > byName.size()) {
    std::vector<NameSlot> old(std::max<std::size_t>(64, 2 * byName.size()));
    old.swap(byName);
    const std::size_t mask = byName.size() - 1;
    for (const NameSlot& slot : old) {
      if (!slot.text) continue;
      std::size_t i = NameSlotOf(slot.key, mask);
      while (byName[i].text) i = (i + 1) & mask;
      byName[i] = slot;
    }
  }
  // The table keeps a pointer into this copy, not the caller's text, which may be gone after the
  // call. Stored names must therefore never move or be changed.
  const std::string& copy = names.emplace_back(name);
  const std::size_t mask = byName.size() - 1;
  std::size_t i = NameSlotOf(key, mask);
  while (byName[i].text) i = (i + 1) & mask;
  byName[i] = {key, copy.data(), copy.size(), def};
}

DXSdaiEntityDefinition* ModelData::EntityOf(const DXSdaiAppInstance* inst) const {
  // Needs no range check: NewInstance enters the definition in byIndex before it makes an instance
  // with that index.
  return byIndex[Access::Type(inst)];
}

// Does no checks; CreateEntityInstance has refused null, foreign, abstract and oversized
// definitions before. Numbers are handed out from 1 without gaps, so count is also the number of
// the latest instance.
DXSdaiAppInstance* ModelData::NewInstance(DXSdaiEntityDefinition& def) {
  const std::uint32_t index = def.Def().index;
  if (index >= byIndex.size()) byIndex.resize(index + 1, nullptr);
  byIndex[index] = &def;
  DXSdaiAppInstance* inst = Access::MakeInstance(instances.Allocate(def.RecordBytes()), index, ++count);
  // Arena memory is raw here, so each attribute slot is set to the unset value before the instance
  // is handed out.
  std::fill_n(Access::Slots(inst), def.GetAttrCount(), kUnset);
  return inst;
}

DXSdaiAggrInstance* ModelData::NewAggregate(const TypeDef* type) {
  const std::uint32_t cap = InlineCapacity(type);
  // Header and inline slots are one record, so an aggregate that stays within its first capacity
  // needs no second allocation.
  void* at = data.Allocate(sizeof(DXSdaiAggrInstance) + cap * sizeof(Slot));
  return Access::MakeAggregate(at, type, cap);
}

Slot ModelData::NewString(std::string_view text) {
  if (text.empty()) return FromPtr(Tag::String, &kEmptyString);
  // The extra byte is for the closing zero, which size does not count. Long texts get a separate
  // block through AllocateData.
  auto* rec = static_cast<StringRec*>(AllocateData(Align8(offsetof(StringRec, text) + text.size() + 1)));
  rec->size = static_cast<std::uint32_t>(text.size());
  std::memcpy(rec->text, text.data(), text.size());
  rec->text[text.size()] = '\0';
  return FromPtr(Tag::String, rec);
}

// The returned memory is not initialised. Anything up to 16 KB comes from the arena and stays
// until the model goes; larger requests can be released singly. Append tells the two apart by the
// same limit, so both must keep using kBigData.
void* ModelData::AllocateData(std::size_t bytes) {
  bytes = Align8(bytes);
  if (bytes <= kBigData) return data.Allocate(bytes);
  // A separate block; its first 8 bytes hold its position in bigBlocks.
  void* block = std::malloc(bytes + 8);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = bigBlocks.size();
  bigBlocks.push_back(block);
  bigBytes += bytes;
  return static_cast<char*>(block) + 8;
}

void ModelData::Refresh(Extent& e) {
  // Instances are never removed singly, so an equal count means nothing new. Otherwise the walk
  // resumes at the position kept in the extent, and the cost is that of the new instances only.
  if (e.seen == count) return;
  WalkInstances(*this, e.chunk, e.offset, [&](DXSdaiAppInstance* inst) {
    if (EntityOf(inst)->Def().IsKindOf(e.def)) Access::Append(e.aggr, FromPtr(Tag::Instance, inst));
  });
  e.seen = count;
}

// Stores without checking type, bound or duplicates; that is up to the caller. A full array is
// replaced by one of twice the capacity, at least 8: an inline capacity of 3 goes to 8, then 16.
// Slot values are copied, but addresses of member slots taken earlier no longer hold.
void Access::Append(DXSdaiAggrInstance* a, Slot s) {
  const std::uint32_t cap = Capacity(a);
  if (a->count_ == cap) {
    ModelData& m = *ModelOf(a);
    const std::uint32_t grown = std::max<std::uint32_t>(8, cap * 2);
    Slot* old = Members(a);
    auto* fresh = static_cast<Slot*>(m.AllocateData(grown * sizeof(Slot)));
    // Must precede the write to inline slot 0 below: while the members are still inline, that slot
    // is the first member.
    std::memcpy(fresh, old, a->count_ * sizeof(Slot));
    // An outgrown array of 2048 slots is exactly 16 KB and stays in the arena; one of 4096 slots
    // is a separate block and is freed.
    if ((a->cap_ & kOutOfLine) && cap * sizeof(Slot) > kBigData) {
      void* block = reinterpret_cast<char*>(old) - 8;
      // The entry is cleared rather than erased, because the other blocks store their own
      // positions in this list and erasing would shift them.
      m.bigBlocks[*static_cast<std::size_t*>(block)] = nullptr;
      m.bigBytes -= cap * sizeof(Slot);
      std::free(block);
    }
    InlineSlots(a)[0] = reinterpret_cast<std::uintptr_t>(fresh);
    a->cap_ = grown | kOutOfLine;
  }
  // Members is asked again because the array may just have been replaced.
  Members(a)[a->count_++] = s;
}

}  // namespace sdai::rt

using namespace sdai::rt;

// --- Error events and the session ---------------------------------------------------------

namespace {
// The handler is made on first use, so events raised during static initialisation of other code
// find it ready.
DXSdaiErrorEvent::Handler& CurrentHandler() {
  static DXSdaiErrorEvent::Handler handler = DXSdaiErrorEvent::DefaultErrorHandler;
  return handler;
}
}  // namespace

DXSdaiErrorEvent::Handler DXSdaiErrorEvent::SetErrorHandler(Handler handler) {
  Handler previous = std::move(CurrentHandler());
  CurrentHandler() = handler ? std::move(handler) : Handler(DefaultErrorHandler);
  return previous;
}

void DXSdaiErrorEvent::DefaultErrorHandler(int errorId, const char* text) {
  std::fprintf(stderr, "SDAI error %d: %s\n", errorId, text ? text : "");
}

// The event is logged before the handler runs, so a handler that reads the log finds it there. A
// null text becomes an empty one for both.
void DXSdaiErrorEvent::Raise(int errorId, const char* text) {
  DXSdaiSession& session = *DXSdaiSession::CurrentSession();
  if (session.logging_) {
    if (session.log_.size() >= 1000) session.log_.erase(session.log_.begin());
    session.log_.push_back({errorId, text ? text : ""});
  }
  if (const Handler& handler = CurrentHandler()) handler(errorId, text ? text : "");
}

DXSdaiSession* DXSdaiSession::CurrentSession() {
  static DXSdaiSession session;
  return &session;
}

DXSdaiSession::~DXSdaiSession() = default;

void DXSdaiSession::StartEventLogging() { logging_ = true; }
void DXSdaiSession::StopEventLogging() { logging_ = false; }

// Names are compared exactly, including case. Repositories are held by pointer, so those handed
// out earlier stay valid when the list grows.
DXSdaiVolatileModelRepo* DXSdaiSession::OpenVolatileModelRepo(DXSdaiName name) {
  for (auto& r : repos_)
    if (r->GetName() == name.text) return r.get();
  repos_.push_back(std::unique_ptr<DXSdaiVolatileModelRepo>(new DXSdaiVolatileModelRepo(std::string(name.text))));
  return repos_.back().get();
}

// --- Repositories -------------------------------------------------------------------------

DXSdaiRepo::~DXSdaiRepo() = default;

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string DefaultSchemaText(const sdai::dict::SchemaDef& schema) {
  std::string text(schema.name);
  if (!schema.objectIds.empty()) (text += ' ') += schema.objectIds.front();
  return text;
}

}  // namespace

DXSdaiModel* DXSdaiRepo::CreateModel(const QORUnicodeString& modelName, const QORUnicodeString& schemaText, int kind) {
  const sdai::dict::SchemaDef* schema = sdai::dict::FindSchema(schemaText.View());
  if (!schema) {
    Fail(DXSdaiErrorEvent::sdaiSD_NDEF, "CreateModel ", modelName, ": no dictionary for the schema '", schemaText, "'");
    return nullptr;
  }
  DXSdaiModel* model = CreateModel(modelName, schema, kind);
  // A text with an identifier, such as "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }", replaces the
  // default set by the other overload, without outer blanks. A bare name leaves the dictionary's
  // own spelling and first identifier.
  const std::string_view given = TrimBlanks(schemaText.View());
  if (model && given.find('{') != std::string_view::npos) Access::Data(model).schemaText = std::string(given);
  return model;
}

DXSdaiModel* DXSdaiRepo::CreateModel(const QORUnicodeString& modelName, const sdai::dict::SchemaDef* schema, int) {
  if (!schema) {
    Fail(DXSdaiErrorEvent::sdaiSD_NDEF, "CreateModel ", modelName, ": null schema");
    return nullptr;
  }
  // Names are not checked for duplicates; FindModel returns the model created first.
  models_.push_back(std::unique_ptr<DXSdaiModel>(new DXSdaiModel(this, modelName.ToUTF8(), *schema, DefaultSchemaText(*schema))));
  return models_.back().get();
}

HRESULT DXSdaiRepo::DeleteModel(DXSdaiModel* model) {
  // The pointer is only compared, never followed, so one to a model already deleted is answered
  // with E_INVALIDARG unless a newer model has the same address.
  auto it = std::find_if(models_.begin(), models_.end(), [model](const auto& m) { return m.get() == model; });
  if (!model || it == models_.end()) return E_INVALIDARG;
  models_.erase(it);
  return S_OK;
}

DXSdaiModel* DXSdaiRepo::FindModel(DXSdaiName modelName) const {
  for (const auto& m : models_)
    if (m->GetName() == modelName.text) return m.get();
  return nullptr;
}

// --- DXSdaiModel --------------------------------------------------------------------------

DXSdaiModel::DXSdaiModel(DXSdaiRepo* repo, std::string name, const sdai::dict::SchemaDef& schema, std::string schemaText)
    : d_(std::make_unique<ModelData>(this, repo, std::move(name), schema, std::move(schemaText))) {}

// Defined here because the header only declares ModelData, and unique_ptr needs the complete type
// to delete it.
DXSdaiModel::~DXSdaiModel() = default;

std::string_view DXSdaiModel::GetName() const { return d_->name; }
DXSdaiRepo* DXSdaiModel::GetRepo() const { return d_->repo; }
DXSdaiSchema* DXSdaiModel::Underlying_schema() const { return DXSdaiSchema::Of(d_->schema); }
const sdai::dict::SchemaDef& DXSdaiModel::GetSchemaDef() const { return *d_->schema; }
std::string_view DXSdaiModel::GetSchemaText() const { return d_->schemaText; }
std::uint32_t DXSdaiModel::GetInstanceCount() const { return d_->count; }
std::size_t DXSdaiModel::GetMemoryUsed() const {
  // Big blocks count the same as used and as reserved; their 8-byte prefix is in neither figure.
  return d_->instances.UsedBytes() + d_->data.UsedBytes() + d_->bigBytes;
}
std::size_t DXSdaiModel::GetMemoryReserved() const {
  return d_->instances.ReservedBytes() + d_->data.ReservedBytes() + d_->bigBytes;
}

// Although const, this writes to the name table, so even lookups must keep to one thread per
// model.
DXSdaiEntityDefinition* DXSdaiModel::GetEntityDefinition(DXSdaiName upperName) const {
  const std::string_view name = upperName.text;
  const std::uint64_t key = NameKey(name);
  if (DXSdaiEntityDefinition** known = d_->FindName(name, key)) return *known;
  char buffer[256];
  DXSdaiEntityDefinition* def = DXSdaiEntityDefinition::Of(d_->schema->FindEntity(UpperName(name, buffer)));
  // Misses are remembered too, as null, so repeated probes for a missing entity stay cheap. Past
  // 4096 names nothing is added and later ones are looked up in the schema each time, which bounds
  // the table at 8192 places.
  if (d_->names.size() < 4096) d_->RememberName(name, key, def);
  return def;
}

DXSdaiAppInstance* DXSdaiModel::CreateEntityInstance(const DXSdaiEntityDefinition* def) {
  if (!def) {
    Fail(DXSdaiErrorEvent::sdaiED_NDEF, "CreateEntityInstance in model ", d_->name, ": null entity definition");
    return nullptr;
  }
  const std::string_view name = def->GetName();
  // Has to come before the use of byIndex below, which holds only entities of this model's schema.
  if (def->Def().schema != d_->schema) {
    Fail(DXSdaiErrorEvent::sdaiED_NVLD, "CreateEntityInstance ", name, ": not an entity of the schema ", d_->schema->name,
         " of model ", d_->name);
    return nullptr;
  }
  if (def->IsAbstract()) {
    Fail(DXSdaiErrorEvent::sdaiED_NVLD, "CreateEntityInstance ", name, ": the entity is abstract");
    return nullptr;
  }
  // An instance is one unbroken arena record, so its size is tested here, before NewInstance asks
  // for it.
  if (def->RecordBytes() > Arena::kMaxRecord) {
    Fail(DXSdaiErrorEvent::sdaiED_NVLD, "CreateEntityInstance ", name, ": too many attributes");
    return nullptr;
  }
  // Only the registry's handles go into the model (callers cannot make others, but the model
  // must not depend on that); the model's own table answers known ones without the lock.
  const std::uint32_t index = def->Def().index;
  DXSdaiEntityDefinition* known = index < d_->byIndex.size() ? d_->byIndex[index] : nullptr;
  return d_->NewInstance(known ? *known : *DXSdaiEntityDefinition::Of(&def->Def()));
}

DXSdaiAppInstance* DXSdaiModel::CreateEntityInstance(DXSdaiName upperName) {
  DXSdaiEntityDefinition* def = GetEntityDefinition(upperName);
  if (!def) {
    Fail(DXSdaiErrorEvent::sdaiED_NDEF, "CreateEntityInstance: the schema of model ", d_->name, " has no entity ",
         upperName.text);
    return nullptr;
  }
  return CreateEntityInstance(def);
}

DXSdaiAggrInstance* DXSdaiModel::CreateAggrInstance(TypeKind kind, std::int64_t lower, std::int64_t upper) {
  if (kind != TypeKind::List && kind != TypeKind::Set && kind != TypeKind::Bag && kind != TypeKind::Array) {
    Fail(DXSdaiErrorEvent::sdaiAI_NVLD, "CreateAggrInstance in model ", d_->name, ": not an aggregate kind");
    return nullptr;
  }
  // Free aggregates of equal kind and bounds share one definition, so creating many default sets
  // adds a single entry. Aggregates keep its address, which is why the list holds pointers and
  // entries are not removed.
  const TypeDef* type = nullptr;
  for (const auto& t : d_->freeTypes)
    if (t->kind == kind && t->lower == lower && t->upper == upper) type = t.get();
  if (!type) {
    auto t = std::make_unique<TypeDef>();
    t->kind = kind;
    t->element = &kAnyInstance;
    t->lower = lower;
    t->upper = upper;
    type = t.get();
    d_->freeTypes.push_back(std::move(t));
  }
  return d_->NewAggregate(type);
}

DXSdaiAggrInstance* DXSdaiModel::CreateAggrInstance(const DXSdaiNamedType* aggregateType) {
  // Resolved leads from a defined type to the aggregate type beneath it, so both are accepted and
  // the aggregate records the underlying type.
  const TypeDef* t = aggregateType ? aggregateType->Def().Resolved() : nullptr;
  if (!t || !t->IsAggregate() || !t->element) {
    Fail(DXSdaiErrorEvent::sdaiAI_NVLD, "CreateAggrInstance in model ", d_->name, ": not an aggregate type");
    return nullptr;
  }
  return d_->NewAggregate(t);
}

DXSdaiAggrInstance* DXSdaiModel::GetEntityExtent(const DXSdaiEntityDefinition* def) {
  if (!def || def->Def().schema != d_->schema) return nullptr;
  // One extent is kept per entity and the same aggregate is returned on each call. The first call
  // walks all instances, later ones only those added since.
  auto [it, fresh] = d_->extents.try_emplace(&def->Def());
  Extent& e = it->second;
  if (fresh) {
    e.def = &def->Def();
    e.aggr = d_->NewAggregate(&kExtentType);
    // Keeps the address of the map's element, so extents must be a container whose elements stay
    // in place when others are added.
    d_->extentOf[e.aggr] = &e;
  }
  d_->Refresh(e);
  return e.aggr;
}

DXSdaiAggrInstance* DXSdaiModel::GetEntityExtent(DXSdaiName upperName) {
  // An unknown name yields a null definition and so a null extent, without an error event.
  return GetEntityExtent(GetEntityDefinition(upperName));
}
