#include "QORDXStats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

QORDXStats* QORDXStats::QORDXStatsCurrent = nullptr;

QORDXStats::QORDXStats() {
  if (!QORDXStatsCurrent) QORDXStatsCurrent = this;
}

QORDXStats::~QORDXStats() {
  if (QORDXStatsCurrent == this) QORDXStatsCurrent = nullptr;
}

void QORDXStats::StartTimer(int id) {
  if (!Valid(id)) return;
  Timer& t = timers_[id];
  if (t.depth++ == 0) t.start = std::chrono::steady_clock::now();
  ++t.count;
}

void QORDXStats::EndTimer(int id) {
  if (!Valid(id)) return;
  Timer& t = timers_[id];
  if (t.depth == 0) return;  // an end without start
  if (--t.depth == 0) t.total += std::chrono::steady_clock::now() - t.start;
}

double QORDXStats::GetTimerSeconds(int id) const {
  return Valid(id) ? std::chrono::duration<double>(timers_[id].total).count() : 0.0;
}

long long QORDXStats::GetTimerCount(int id) const { return Valid(id) ? timers_[id].count : 0; }

void QORDXStats::StartMemoryRecord(int id) {
  if (Valid(id)) memory_[id].start = ResidentBytes();
}

void QORDXStats::EndMemoryRecord(int id) {
  if (Valid(id)) memory_[id].total += ResidentBytes() - memory_[id].start;
}

long long QORDXStats::GetMemoryRecord(int id) const { return Valid(id) ? memory_[id].total : 0; }

void QORDXStats::StoreMemoryPeak() {
  const long long peak = PeakResidentBytes();
  if (peak > memoryPeak_) memoryPeak_ = peak;
}

void QORDXStats::Add(int counter, double amount) {
  if (Valid(counter)) counters_[counter] += amount;
}

double QORDXStats::GetCounter(int counter) const { return Valid(counter) ? counters_[counter] : 0.0; }

void QORDXStats::UpdateGeometricProperties(double volume, double area, double length, const double centroid[3],
                                           const double point[3]) {
  geometry_.volume = volume;
  geometry_.area = area;
  geometry_.length = length;
  for (int i = 0; i < 3; ++i) {
    geometry_.centroid[i] = centroid ? centroid[i] : 0.0;
    geometry_.point[i] = point ? point[i] : 0.0;
  }
  ++geometry_.updates;
}

long long QORDXStats::ResidentBytes() {
  long long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

long long QORDXStats::PeakResidentBytes() {
  struct rusage usage;
  const long long peak = ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss * 1024ll : 0;  // kilobytes
  // The kernel's high-water mark is updated lazily and may trail the resident size for a while.
  return std::max(peak, ResidentBytes());
}
