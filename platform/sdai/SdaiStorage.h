#pragma once
// Inside of the SDAI run-time (not for callers): value slots, arenas and model data.
//
// Every attribute value and aggregate member is one 8-byte slot. A slot whose bit pattern is
// not a NaN is a finite double (puts reject NaN and infinities); the NaN space holds tagged
// payloads: unset, integer, logical, enumeration index, and pointers to a string, an instance,
// an aggregate or a typed select value. Instances are records "entity index, instance number,
// one slot per attribute" laid end to end in the model's instance arena, so the arena itself
// is the list of instances in creation order. Aggregates, strings and typed select values live
// in the model's data arena. Arena chunks are aligned to their size and start with a header
// naming their model, so the model of any instance or aggregate is found from its address.
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "DXSdaiModel.h"

namespace sdai::rt {

using Slot = std::uint64_t;

enum class Tag : std::uint64_t { Unset = 1, Integer, Logical, Enum, String, Instance, Aggregate, Typed };

inline constexpr Slot kBoxBits = 0xFFF0'0000'0000'0000ull;
inline constexpr Slot kPayloadMask = 0x0000'FFFF'FFFF'FFFFull;

constexpr Slot Box(Tag t, std::uint64_t payload) {
  return kBoxBits | (static_cast<std::uint64_t>(t) << 48) | (payload & kPayloadMask);
}
inline constexpr Slot kUnset = Box(Tag::Unset, 0);

constexpr bool IsBoxed(Slot s) { return (s >> 52) == 0xFFF && ((s >> 48) & 0xF) != 0; }
constexpr Tag TagOf(Slot s) { return static_cast<Tag>((s >> 48) & 0xF); }
inline double AsReal(Slot s) { return std::bit_cast<double>(s); }
inline Slot FromReal(double d) { return std::bit_cast<Slot>(d); }
inline std::int32_t AsInt(Slot s) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(s)); }
inline Slot FromInt(std::int32_t i) { return Box(Tag::Integer, static_cast<std::uint32_t>(i)); }
template <class T>
T* AsPtr(Slot s) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(s & kPayloadMask));
}
template <class T>
Slot FromPtr(Tag t, T* p) {
  return Box(t, reinterpret_cast<std::uintptr_t>(p));
}

// A stored string: UTF-8 bytes, NUL-terminated.
struct StringRec {
  std::uint32_t size;
  char text[4];
  std::string_view View() const { return {text, size}; }
};
// The one empty string every model shares.
extern const StringRec kEmptyString;

// A select value reached through a named type: written TYPE_NAME(value).
struct TypedRec {
  const sdai::dict::TypeDef* type;
  Slot value;
};

inline constexpr std::size_t kChunkBytes = std::size_t(256) * 1024;  // a power of two: chunks align to it

struct ModelData;

struct ChunkHeader {
  ModelData* model;
  std::uint32_t used;  // bytes of records after the header (kept for full chunks)
  std::uint32_t spare;
};
inline constexpr std::size_t kChunkHeaderBytes = sizeof(ChunkHeader);

inline ModelData* ModelOf(const void* p) {
  const auto base = reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(kChunkBytes) - 1);
  return reinterpret_cast<const ChunkHeader*>(base)->model;
}

constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t(7); }

// Bump allocator over aligned chunks. Records never straddle chunks; the records of a chunk
// are contiguous from its header on. The chunks are cut from blocks the arena reserves in sizes
// that grow with it (each as large as all before, up to kMaxBlockBytes), so that a large model
// costs few mappings, and blocks of a large arena are backed by huge pages where the system
// offers them: their first touch faults 2 MB at a time.
class Arena {
 public:
  explicit Arena(ModelData* model) : model_(model) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  static constexpr std::size_t kMaxRecord = kChunkBytes - kChunkHeaderBytes;

  // `bytes` is a multiple of 8 and at most kMaxRecord.
  void* Allocate(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - cur_) < bytes) NewChunk();
    char* p = cur_;
    cur_ += bytes;
    return p;
  }
  std::size_t ChunkCount() const { return chunks_.size(); }
  char* ChunkRecords(std::size_t i) const { return chunks_[i] + kChunkHeaderBytes; }
  std::size_t ChunkUsed(std::size_t i) const {
    return i + 1 == chunks_.size() ? static_cast<std::size_t>(cur_ - ChunkRecords(i))
                                   : reinterpret_cast<const ChunkHeader*>(chunks_[i])->used;
  }
  std::size_t UsedBytes() const;
  std::size_t ReservedBytes() const { return chunks_.size() * kChunkBytes; }

 private:
  void NewChunk();
  void ReserveBlock();
  ModelData* model_;
  std::vector<char*> chunks_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  struct Block {
    void* base;
    std::size_t bytes;
  };
  std::vector<Block> blocks_;
  char* nextChunk_ = nullptr;  // the next chunk of the last block
  char* blockEnd_ = nullptr;
};

// Open-addressing set of slot values: the duplicate index of a large SET.
class SlotSet {
 public:
  bool Insert(Slot s);  // false when already present
  bool Contains(Slot s) const;

 private:
  void Grow();
  std::vector<Slot> table_;  // 0 = empty (no pointer slot is 0)
  std::size_t size_ = 0;
};

// Length and a few characters of a name: cheap to make, and different for most names of a
// schema, so that comparisons and hashes rarely need the whole text.
inline std::uint64_t NameKey(std::string_view name) {
  const std::size_t n = name.size();
  if (n == 0) return 0;
  const auto at = [&name](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])); };
  return n | at(0) << 16 | at(n - 1) << 24 | at(n / 2) << 32 | at(n > 1 ? 1 : 0) << 40;
}

// Whether `n` bytes at `a` and `b` are the same: for names, short enough that comparing them
// here, a word at a time with the last word overlapping, costs less than a call to memcmp.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  const auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + n - 8) == word(b + n - 8);
  }
  for (; n; --n)
    if (*a++ != *b++) return false;
  return true;
}

// TypeDef::Resolved, inline for the hot paths.
inline const sdai::dict::TypeDef* Resolve(const sdai::dict::TypeDef* t) {
  while (t->kind == sdai::dict::TypeKind::Defined && t->element) t = t->element;
  return t;
}

struct Extent {
  DXSdaiAggrInstance* aggr = nullptr;
  const sdai::dict::EntityDef* def = nullptr;
  std::size_t chunk = 0;   // where the last walk stopped
  std::size_t offset = 0;
  std::uint32_t seen = 0;  // instances walked so far
};

struct ModelData {
  ModelData(DXSdaiModel* owner, DXSdaiRepo* repo, std::string name, const sdai::dict::SchemaDef& schema,
            std::string schemaText);
  ~ModelData();

  DXSdaiModel* owner;
  DXSdaiRepo* repo;
  std::string name;
  const sdai::dict::SchemaDef* schema;
  std::string schemaText;
  Arena instances{this};
  Arena data{this};
  std::uint32_t count = 0;
  // Entity handle per EntityDef::index of the entities instantiated (the records hold the index).
  std::vector<DXSdaiEntityDefinition*> byIndex;
  // Entity definitions by the names callers look them up with, misses (null) included:
  // creators look up the same few names on every call. Open addressing on the name's key (at
  // most half full), each slot with its copy of the name, so that a lookup reads one small
  // table and not the dictionary.
  struct NameSlot {
    std::uint64_t key = 0;
    const char* text = nullptr;  // null: a free slot
    std::size_t size = 0;
    DXSdaiEntityDefinition* def = nullptr;
  };
  std::vector<NameSlot> byName;
  std::deque<std::string> names;  // the copies the slots point into
  DXSdaiEntityDefinition** FindName(std::string_view name, std::uint64_t key);
  void RememberName(std::string_view name, std::uint64_t key, DXSdaiEntityDefinition* def);
  // Member arrays too large for a chunk, freed with the model.
  std::vector<void*> bigBlocks;
  std::size_t bigBytes = 0;
  std::unordered_map<const DXSdaiAggrInstance*, SlotSet> duplicateIndex;
  std::unordered_map<const sdai::dict::EntityDef*, Extent> extents;
  std::unordered_map<const DXSdaiAggrInstance*, Extent*> extentOf;
  // Types of the free aggregates (CreateAggrInstance by kind and bounds).
  std::vector<std::unique_ptr<sdai::dict::TypeDef>> freeTypes;

  DXSdaiEntityDefinition* EntityOf(const DXSdaiAppInstance* inst) const;
  DXSdaiAppInstance* NewInstance(DXSdaiEntityDefinition& def);
  DXSdaiAggrInstance* NewAggregate(const sdai::dict::TypeDef* type);
  Slot NewString(std::string_view text);
  void* AllocateData(std::size_t bytes);
  void Refresh(Extent& e);
};

// The read-only aggregates of extents, and free aggregates (of any instance until put).
bool IsExtentType(const sdai::dict::TypeDef* t);
bool IsFreeType(const sdai::dict::TypeDef* t);

// Walks instance records from (chunk, offset), updating the position.
template <class F>
void WalkInstances(const ModelData& m, std::size_t& chunk, std::size_t& offset, F&& f) {
  for (; chunk < m.instances.ChunkCount(); ++chunk, offset = 0) {
    char* records = m.instances.ChunkRecords(chunk);
    const std::size_t used = m.instances.ChunkUsed(chunk);
    while (offset < used) {
      auto* inst = reinterpret_cast<DXSdaiAppInstance*>(records + offset);
      offset += m.EntityOf(inst)->RecordBytes();
      f(inst);
    }
    if (chunk + 1 == m.instances.ChunkCount()) return;  // keep the position in the open chunk
  }
}

// Private access for the run-time's own code.
struct Access {
  static ModelData& Data(const DXSdaiModel* m) { return *m->d_; }
  static std::uint32_t Type(const DXSdaiAppInstance* i) { return i->type_; }
  static Slot* Slots(const DXSdaiAppInstance* i) {
    return reinterpret_cast<Slot*>(const_cast<char*>(reinterpret_cast<const char*>(i)) + sizeof(DXSdaiAppInstance));
  }
  static DXSdaiAppInstance* MakeInstance(void* at, std::uint32_t type, std::uint32_t id) {
    return new (at) DXSdaiAppInstance(type, id);
  }
  static DXSdaiAggrInstance* MakeAggregate(void* at, const sdai::dict::TypeDef* type, std::uint32_t inlineCap) {
    return new (at) DXSdaiAggrInstance(type, inlineCap);
  }

  static constexpr std::uint32_t kOutOfLine = 0x8000'0000u;
  static std::uint32_t Count(const DXSdaiAggrInstance* a) { return a->count_; }
  static const sdai::dict::TypeDef*& TypeRef(DXSdaiAggrInstance* a) { return a->type_; }
  static Slot* InlineSlots(const DXSdaiAggrInstance* a) {
    return reinterpret_cast<Slot*>(const_cast<char*>(reinterpret_cast<const char*>(a)) + sizeof(DXSdaiAggrInstance));
  }
  static Slot* Members(const DXSdaiAggrInstance* a) {
    Slot* in = InlineSlots(a);
    return (a->cap_ & kOutOfLine) ? reinterpret_cast<Slot*>(static_cast<std::uintptr_t>(in[0])) : in;
  }
  static std::uint32_t Capacity(const DXSdaiAggrInstance* a) { return a->cap_ & ~kOutOfLine; }
  // Appends without checks; grows the member array as needed.
  static void Append(DXSdaiAggrInstance* a, Slot s);
};

static_assert(sizeof(DXSdaiAppInstance) == 8);
static_assert(sizeof(DXSdaiAggrInstance) == 16);

// The run-time's handle registry: one handle per dictionary object.
struct Registry {
  static DXSdaiEntityDefinition* Entity(const sdai::dict::EntityDef* def);
  static DXSdaiNamedType* Type(const sdai::dict::TypeDef* def);
  static DXSdaiSchema* Schema(const sdai::dict::SchemaDef* def);
};

// Upper-cases `name` into `buffer` when it holds lower-case letters (names are looked up upper
// case); names longer than the buffer are returned as they are.
std::string_view UpperName(std::string_view name, char (&buffer)[256]);

// Raises an error event whose text is the parts one after the other.
inline void AppendPart(std::string& s, std::string_view v) { s += v; }
inline void AppendPart(std::string& s, const char* v) { s += v ? v : ""; }
inline void AppendPart(std::string& s, const std::string& v) { s += v; }
inline void AppendPart(std::string& s, const QORUnicodeString& v) { s += v.View(); }
template <std::integral T>
void AppendPart(std::string& s, T v) {
  s += std::to_string(v);
}
template <class... Parts>
void Fail(int errorId, const Parts&... parts) {
  std::string text;
  (AppendPart(text, parts), ...);
  DXSdaiErrorEvent::Raise(errorId, text.c_str());
}

}  // namespace sdai::rt
