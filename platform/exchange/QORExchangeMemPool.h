#pragma once
// The memory of the in-memory elements: each boundary representation hands its elements out of
// a pool of its own, a few large chunks cut by bumping a pointer, instead of one heap block per
// element. An element's reference count still says when it is finished with (its destructor then
// runs and releases what it holds); its memory goes back with the pool, once the representation
// and the last of its elements are gone, so that an element held past its representation (by the
// module's element mapping, say) stays valid.
//
// Each object opens with a word naming its pool, so that the pool of any element is found from
// its address alone, and chunks need no alignment (an aligned heap block leaves a gap before it,
// which a design of many small representations would pay for each chunk). An element made with a
// plain `new` (outside a representation) comes from a pool of loose elements, one small chunk at a
// time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "QORHResult.h"

class QOR_EXPORT QORExchangeMemPool {
 public:
  // The chunk a pool starts with, and the only one of a pool of loose elements.
  static constexpr std::size_t kFirstChunk = std::size_t(4) << 10;

  // A new pool, held by its creator until Release.
  QORExchangeMemPool() = default;
  QORExchangeMemPool(const QORExchangeMemPool&) = delete;
  QORExchangeMemPool& operator=(const QORExchangeMemPool&) = delete;

  // Memory for one object of `size` bytes (8-byte aligned); the pool lives while it is held.
  void* Allocate(std::size_t size) {
    size = ((size + 7) & ~std::size_t(7)) + sizeof(QORExchangeMemPool*);
    if (size <= static_cast<std::size_t>(_End - _Next)) {
      char* at = _Next;
      _Next += size;
      _Count.fetch_add(1, std::memory_order_relaxed);
      return Stamp(at);
    }
    return AllocateBeyond(size);
  }
  // The creator is done with the pool: it goes with its last object.
  void Release() noexcept { Drop(); }

  // The pool an object of a pool lies in.
  static QORExchangeMemPool& Of(const void* object) noexcept {
    return **(static_cast<QORExchangeMemPool* const*>(object) - 1);
  }
  // Gives back an object's memory: its pool holds one object less.
  static void Free(void* object, std::size_t size) noexcept;
  // Memory for an object outside any representation.
  static void* AllocateLoose(std::size_t size);

  // Whether the pool is one of loose elements, which AllocateLoose hands out.
  bool IsLoose() const noexcept { return _Loose; }
  // The bytes the pool took from the heap.
  std::size_t Reserved() const noexcept { return _Reserved; }

 private:
  ~QORExchangeMemPool();
  void* AllocateBeyond(std::size_t size);
  void Drop() noexcept {
    if (_Count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // Writes the pool's word at `at`: the object follows it.
  void* Stamp(char* at) noexcept {
    *reinterpret_cast<QORExchangeMemPool**>(at) = this;
    return at + sizeof(QORExchangeMemPool*);
  }

  std::atomic<std::size_t> _Count{1};  // objects, and the creator while it holds the pool
  char* _Next = nullptr;                // where the current chunk's free part starts and ends
  char* _End = nullptr;
  std::size_t _Reserved = 0;
  std::vector<std::pair<void*, std::size_t>> _Chunks;  // each with its size
  bool _Loose = false;                  // one chunk only: the loose pool after it takes over
};
