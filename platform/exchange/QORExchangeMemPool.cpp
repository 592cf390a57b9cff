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

// Each chunk is a quarter of what the pool holds so far, one segment at first and this at most:
// a small representation takes little, a large one few chunks, and the unused end of the last
// chunk stays below a fifth of the pool.
constexpr std::size_t kLargestChunk = std::size_t(8) << 20;
// Chunks of this size and more are made of huge pages where the system has them: a large design
// then takes one page fault per 2 MiB instead of one per 4 KiB, the first touch of its memory
// being most of what building it costs.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

char* NewChunk(std::size_t bytes) {
  const bool huge = bytes >= kHugePage;
  auto* chunk = static_cast<char*>(std::aligned_alloc(huge ? kHugePage : QORExchangeMemPool::kSegment, bytes));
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

void QORExchangeMemPool::Open(char* at, char* end) {
  auto* segment = reinterpret_cast<Segment*>(at);
  segment->pool = this;
  segment->spare = 0;
  _Next = at + sizeof(Segment);
  _End = end;
}

void* QORExchangeMemPool::AllocateBeyond(std::size_t size) {
  constexpr std::size_t kRoom = kSegment - sizeof(Segment);
  if (size > kRoom) {
    // An object beyond a segment (none of the elements): a chunk of its own, opening with the pool.
    const std::size_t bytes = (size + sizeof(Segment) + kSegment - 1) / kSegment * kSegment;
    char* chunk = NewChunk(bytes);
    _Chunks.emplace_back(chunk, bytes);
    _Reserved += bytes;
    auto* segment = reinterpret_cast<Segment*>(chunk);
    segment->pool = this;
    segment->spare = 0;
    _Count.fetch_add(1, std::memory_order_relaxed);
    return chunk + sizeof(Segment);
  }
  if (_End && _End < _ChunkEnd) {
    // The next segment of the chunk.
    Open(_End, _End + kSegment);
  } else {
    if (_Loose && !_Chunks.empty()) return nullptr;
    _ChunkSize = std::clamp(_Reserved / 4 / kSegment * kSegment, kSegment, kLargestChunk);
    if (_ChunkSize >= kHugePage) _ChunkSize = _ChunkSize / kHugePage * kHugePage;
    char* chunk = NewChunk(_ChunkSize);
    _Chunks.emplace_back(chunk, _ChunkSize);
    _Reserved += _ChunkSize;
    _ChunkEnd = chunk + _ChunkSize;
    Open(chunk, chunk + kSegment);
  }
  void* made = _Next;
  _Next += size;
  _Count.fetch_add(1, std::memory_order_relaxed);
  return made;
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
  if (size + 7 > kSegment - sizeof(Segment)) {
    auto* pool = new QORExchangeMemPool();
    void* made = pool->Allocate(size);
    pool->Release();
    return made;
  }
  void* made = current ? current->Allocate(size) : nullptr;
  if (!made) {
    // A full segment is left to its objects: it goes with the last of them.
    if (current) current->Release();
    current = new QORExchangeMemPool();
    current->_Loose = true;
    made = current->Allocate(size);
  }
  return made;
}
