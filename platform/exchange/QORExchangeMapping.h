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
// Elements are told apart by identity (whatever interface they are given through), and a result
// holds a reference to its element, so that an element never loses its result to another one
// made at the same address.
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
    QORBaseUnknown_var element;  // the element's identity: keeps it alive while its result is recorded
    QORBaseUnknown_var writer;
    int code = kConstructed;
  };

  // The results by element identity, without an allocation per result: the results in chunks
  // that never move, and an open-addressed index over them (linear probing, a power-of-two table
  // at most half full) whose slots hold a result's number and a tag of its key's hash, so that a
  // lookup reads one slot sequence and, for an element that has a result, that result. The table
  // holds an entry per vertex, edge, loop, face and geometry of a body.
  class ResultTable {
   public:
    Result* Find(const void* key);
    const Result* Find(const void* key) const { return const_cast<ResultTable*>(this)->Find(key); }
    // The result of `identity`, a new one (code kConstructed) when none; `added` says which.
    Result& Insert(QORBaseUnknown* identity, bool& added);
    std::size_t Count() const { return _Count; }
    void Clear();

   private:
    static constexpr int kChunkBits = 12;
    static std::uint64_t Hash(const void* key) {
      return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    }
    Result& At(std::size_t i) { return _Chunks[i >> kChunkBits][i & ((std::size_t(1) << kChunkBits) - 1)]; }
    void Grow();

    std::vector<std::unique_ptr<Result[]>> _Chunks;
    std::vector<std::uint64_t> _Slots;  // 0 empty, else (hash tag << 32) | (result number + 1)
    std::size_t _Count = 0;
  };

  std::vector<QORExchangeInstanceConstructor> _Entries;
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
