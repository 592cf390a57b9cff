#include "QORDXMemoryManagement.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
std::atomic<long long> threshold{16ll << 20};
std::unique_ptr<QORDXMemoryManagement>& Slot() {
  static std::unique_ptr<QORDXMemoryManagement> slot;
  return slot;
}
}  // namespace

long long QORGetAvailableMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  long long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      if (std::sscanf(line + 13, "%lld", &kb) != 1) kb = -1;
      break;
    }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

namespace {

// The available memory read at most every 50 ms, process-wide: a transcription's manager lives
// for one representation, and reading /proc/meminfo costs some 60 µs, so that checking once per
// representation of a large assembly would otherwise weigh on the export.
long long RecentAvailableMemory() {
  static std::atomic<long long> available{-1}, readAt{0};
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  const long long last = readAt.load(std::memory_order_relaxed);
  if (last == 0 || now - last > 50'000'000) {
    available.store(QORGetAvailableMemory(), std::memory_order_relaxed);
    readAt.store(now, std::memory_order_relaxed);
  }
  return available.load(std::memory_order_relaxed);
}

}  // namespace

void QORSetMemoryLowThreshold(long long bytes) { threshold = bytes; }

long long QORGetMemoryLowThreshold() { return threshold; }

bool QORIsMemoryLow() {
  const long long available = QORGetAvailableMemory();
  return available >= 0 && available < threshold;
}

QORDXMemoryManagement* QORDXMemoryManagement::GetDXMemoryManagement() { return Slot().get(); }

QORDXMemoryManagement* QORDXMemoryManagement::CreateDXMemoryManagement(int setting) {
  if (!Slot()) Slot().reset(new QORDXMemoryManagement(setting));
  return Slot().get();
}

void QORDXMemoryManagement::FreeDXMemoryManagement() { Slot().reset(); }

bool QORDXMemoryManagement::CheckTotalTime() {
  if (setting_ == 0) return warning_;
  const long long available = RecentAvailableMemory();
  if (available >= 0 && available < threshold.load()) warning_ = true;
  return warning_;
}

int QORDXMemoryManagement::AllocationPossible(int count, int bytes) {
  if (setting_ == 0) return 1;
  const long long available = RecentAvailableMemory();
  if (available < 0) return 1;  // nothing known: nothing refused
  const long long wanted = static_cast<long long>(count > 0 ? count : 0) * (bytes > 0 ? bytes : 0);
  return available < threshold.load() || available < wanted ? 0 : 1;
}
