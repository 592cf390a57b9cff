#include "QORExchangeMemPool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOR_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QOR_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QOR_POOL_POISON(p, n) ((void)(p), (void)(n))
#define QOR_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Each chunk is a quarter of what the pool holds so far, the first chunk at first and this at
// most: a small representation takes little, a large one few chunks, and the unused end of the
// last chunk stays below a fifth of the pool.
constexpr std::size_t kLargestChunk = std::size_t(8) << 20;
// Chunks of this size and more are made of huge pages where the system has them: a large design
// then takes one page fault per 2 MiB instead of one per 4 KiB, the first touch of its memory
// being most of what building it costs.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

char* NewChunk(std::size_t bytes) {
  const bool huge = bytes >= kHugePage && bytes % kHugePage == 0;
  auto* chunk = static_cast<char*>(huge ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes));
  if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (huge) ::madvise(chunk, bytes, MADV_HUGEPAGE);
#endif
  return chunk;
}

}  // namespace

QORExchangeMemPool::~QORExchangeMemPool() {
  for (const auto& [chunk, bytes] : _Chunks) {
    // Freed objects were poisoned for the address checks: the heap takes the chunk back whole.
    QOR_POOL_UNPOISON(chunk, bytes);
    std::free(chunk);
  }
}

void* QORExchangeMemPool::AllocateBeyond(std::size_t size) {
  if (_Loose && !_Chunks.empty()) return nullptr;
  std::size_t bytes = std::clamp(_Reserved / 4, kFirstChunk, kLargestChunk);
  if (bytes >= kHugePage) bytes = bytes / kHugePage * kHugePage;
  if (size > bytes / 2) {
    // An object of half a chunk or more (none of the elements): a block of its own, so that the
    // current chunk goes on serving.
    char* block = NewChunk(size);
    _Chunks.emplace_back(block, size);
    _Reserved += size;
    _Count.fetch_add(1, std::memory_order_relaxed);
    return Stamp(block);
  }
  char* chunk = NewChunk(bytes);
  _Chunks.emplace_back(chunk, bytes);
  _Reserved += bytes;
  _Next = chunk + size;
  _End = chunk + bytes;
  _Count.fetch_add(1, std::memory_order_relaxed);
  return Stamp(chunk);
}

void QORExchangeMemPool::Free(void* object, std::size_t size) noexcept {
  if (!object) return;
  QORExchangeMemPool& pool = Of(object);
  QOR_POOL_POISON(object, size);
  (void)size;
  pool.Drop();
}

void* QORExchangeMemPool::AllocateLoose(std::size_t size) {
  static std::mutex mutex;
  static QORExchangeMemPool* current = nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  if (((size + 7) & ~std::size_t(7)) + sizeof(QORExchangeMemPool*) > kFirstChunk / 2) {
    auto* pool = new QORExchangeMemPool();
    void* made = pool->Allocate(size);
    pool->Release();
    return made;
  }
  void* made = current ? current->Allocate(size) : nullptr;
  if (!made) {
    // A full chunk is left to its objects: it goes with the last of them.
    if (current) current->Release();
    current = new QORExchangeMemPool();
    current->_Loose = true;
    made = current->Allocate(size);
  }
  return made;
}
