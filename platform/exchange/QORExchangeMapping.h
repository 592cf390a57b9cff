#pragma once
// The element mapping: which writer handles which kind of exchange element, and the results the
// writers record per element. A representation document creates a mapping, fills it (one entry per
// exchange interface, in order), installs it process-wide (SetStaticMapping), and the writers then
// obtain writers with Construct on StaticMapping(); the mapping remembers a result for each element
// until RemoveResults.
//
// Results. The first writer constructed for an element becomes the element's result (code
// kConstructed); PutResult records a writer and a code, replacing what was recorded. Codes the
// writers use: 1 written, 0 not written, 3 the element does not answer its writer's interface, 4 a
// sub-element was not written, 6 invalid B-spline data, -1 an error caught by the body driver.
// Elements are told apart by identity (whatever interface they are given through): the mapping
// numbers the elements it records (QORBaseUnknown::Mark), so that an element never loses its
// result to another one made later at the same address, and a result holds no reference to its
// element.
//
// The instance mapping: the SDAI instance written for an exchange element, kept until
// DeleteInstanceMapping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "QORIExchangeTopology.h"

class DXSdaiAppInstance;

// One entry of a mapping: the exchange interface it serves and the factory of its writers (a
// function that answers a new writer holding its only reference).
struct QORExchangeInstanceConstructor {
  IID type;
  QORIExchangeElement_var (*factory)();
};

class QOR_EXPORT QORExchangeMapping : public QORBaseUnknown {
 public:
  static constexpr int kConstructed = 2;  // constructed, no code recorded yet

  QORExchangeMapping() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // Appends an entry; entries keep their order. E_INVALIDARG without factory.
  HRESULT Add(const QORExchangeInstanceConstructor& entry);
  int Count() const { return static_cast<int>(_Entries.size()); }
  const QORExchangeInstanceConstructor& Entry(int i) const { return _Entries[static_cast<std::size_t>(i)]; }

  // A new writer for `element`: with `type`, that of the first entry serving exactly that
  // interface; without, that of the first entry whose interface the element answers (a probe by
  // QueryInterface per entry: writers that hold an element through its interface pass its
  // identifier). Null when no entry fits or the factory makes none. The first writer constructed
  // for an element is remembered as its result.
  QORIExchangeElement_var Construct(const QORBaseUnknown_var& element, const IID* type = nullptr);
  QORIExchangeElement_var Construct(const QORBaseUnknown_var& element, const IID& type) {
    return Construct(element, &type);
  }

  // Records `writer` and `code` for `element` (nothing for a null element).
  HRESULT PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer, int code);
  // The writer recorded for `element`, null when none.
  QORBaseUnknown_var GetResult(const QORBaseUnknown_var& element) const;
  // S_OK with the writer and code recorded for `element`; S_FALSE, null and 0 when none.
  HRESULT GetResult(const QORBaseUnknown_var& element, QORBaseUnknown_var& writer, int& code) const;
  void RemoveResults();
  std::size_t ResultCount() const { return _Results.Count(); }

  // The process-wide mapping: SetStaticMapping keeps a reference (null uninstalls); StaticMapping
  // answers it without a new reference, null when none is installed.
  static void SetStaticMapping(QORExchangeMapping* mapping);
  static QORExchangeMapping* StaticMapping();

 protected:
  ~QORExchangeMapping() override = default;

 private:
  struct Result {
    const QORBaseUnknown* element = nullptr;  // the element's identity, compared, never followed
    QORBaseUnknown_var writer;
    int code = kConstructed;
  };

  // The results, numbered densely in the order the walk meets their elements, without a hash: a
  // result sits in chunks that never move (growing from kFirstChunk to kChunkSize results, so
  // that the many small representations of an assembly stay small), and its element carries its
  // number (Mark), so that a lookup reads the element it was given and that one result, most
  // often next to the results the walk made just before. A number is (chunk << kChunkBits |
  // place) + 1, the chunk one of the process-wide table of chunks, which says the mapping each
  // belongs to: a mark names a result of this mapping only when its chunk is this mapping's and
  // the result there is the element's. A result needs no reference to its element: a component
  // made later at the same address starts without a mark. An element whose mark names a result
  // of another mapping still alive keeps it; this mapping then keeps its result in a side index
  // (keyed by address, holding a reference). Not for use by two threads at once, as the
  // installed mapping.
  class ResultTable {
   public:
    ResultTable() = default;
    ResultTable(const ResultTable&) = delete;
    ResultTable& operator=(const ResultTable&) = delete;
    ~ResultTable() { Clear(); }

    // The result of `element` (any interface of it), null when none.
    Result* Find(QORBaseUnknown* element);
    const Result* Find(QORBaseUnknown* element) const { return const_cast<ResultTable*>(this)->Find(element); }
    // The result of `element`, a new one (code kConstructed) when none; `added` says which.
    Result& Insert(QORBaseUnknown* element, bool& added);
    std::size_t Count() const { return _Count; }
    // Releases the writers in the order recorded; lookups made meanwhile find nothing.
    void Clear();

   private:
    static constexpr int kChunkBits = 12;
    static constexpr std::uint32_t kChunkSize = std::uint32_t(1) << kChunkBits;
    static constexpr std::uint32_t kFirstChunk = 64;
    struct Chunk {
      const ResultTable* owner = nullptr;  // null while free
      Result* results = nullptr;
      std::uint32_t capacity = 0;
    };
    // Every mapping's chunks, by number, and the numbers free for reuse.
    static std::vector<Chunk>& Chunks();
    static std::vector<std::uint32_t>& FreeChunks();

    // The result `identity`'s mark names, when it is that element's, and the table it belongs to.
    static Result* Marked(const QORBaseUnknown* identity, const ResultTable*& owner);
    Result* FindIdentity(const QORBaseUnknown* identity, const ResultTable*& owner);
    Result& Add(QORBaseUnknown* identity, const ResultTable* owner);

    struct Owned {
      std::uint32_t id, capacity, used;
      Result* results;
    };
    std::vector<Owned> _Chunks;  // this table's chunks, in order
    std::size_t _Count = 0;
    struct Other {
      QORBaseUnknown_var element;
      Result* result;
    };
    std::unordered_map<const QORBaseUnknown*, Other> _Others;
  };

  // The entry Construct takes for an identifier given: the first of each interface, by a hash of
  // the identifier (open addressing, at most half full; 0 empty, else the entry's index + 1).
  const QORExchangeInstanceConstructor* FirstOfType(const IID& type) const;
  void IndexType(std::size_t entry);
  static std::size_t TypeSlot(const IID& type, std::size_t mask);

  std::vector<QORExchangeInstanceConstructor> _Entries;
  std::vector<std::uint32_t> _FirstOfType;
  ResultTable _Results;
};
using QORExchangeMapping_var = QORVar<QORExchangeMapping>;

// The identity of a component whatever interface it is reached through (its QORBaseUnknown).
QOR_EXPORT const void* QORExchangeIdentity(QORBaseUnknown* object);

// The results of the process-wide mapping, as the writers call them: nothing, null or S_FALSE
// when no mapping is installed.
QOR_EXPORT HRESULT PutResult(const QORBaseUnknown_var& element, const QORBaseUnknown_var& writer, int code);
QOR_EXPORT QORBaseUnknown_var GetResult(const QORBaseUnknown_var& element);
QOR_EXPORT HRESULT GetResult(const QORBaseUnknown_var& element, QORBaseUnknown_var& writer, int& code);
QOR_EXPORT void RemoveResults();

// The instance mapping (process-wide): the SDAI instance written for an exchange element.
QOR_EXPORT HRESULT PutInstanceMapping(const QORBaseUnknown_var& element, DXSdaiAppInstance* instance);
// The instance recorded for `element`, null when none.
QOR_EXPORT DXSdaiAppInstance* GetInstanceMapping(const QORBaseUnknown_var& element);
QOR_EXPORT void DeleteInstanceMapping();
