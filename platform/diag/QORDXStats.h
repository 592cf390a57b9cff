#pragma once
// Statistics of an export: timers and memory records by numeric identifier, counters, the
// memory peak and the last geometric properties. Only a created statistics object records
// anything: writers test QORDXStats::QORDXStatsCurrent for null first.
#include <array>
#include <chrono>

#include "QORHResult.h"

class QOR_EXPORT QORDXStats {
 public:
  static constexpr int kMaxId = 256;  // identifiers 0 to 255; others are ignored

  // The statistics object in use, null unless one was created.
  static QORDXStats* QORDXStatsCurrent;

  // Becomes the current object when there is none; stops being it when destroyed.
  QORDXStats();
  QORDXStats(const QORDXStats&) = delete;
  QORDXStats& operator=(const QORDXStats&) = delete;
  ~QORDXStats();

  // Nested starts of one timer count once each but time only the outermost span.
  void StartTimer(int id);
  void EndTimer(int id);
  double GetTimerSeconds(int id) const;
  long long GetTimerCount(int id) const;

  // Resident memory gained between start and end, summed over the records of an identifier.
  void StartMemoryRecord(int id);
  void EndMemoryRecord(int id);
  long long GetMemoryRecord(int id) const;  // bytes

  void StoreMemoryPeak();
  long long GetMemoryPeak() const { return memoryPeak_; }  // bytes, the highest stored

  void Add(int counter, double amount);
  double GetCounter(int counter) const;

  struct GeometricProperties {
    double volume = 0, area = 0, length = 0;
    double centroid[3] = {0, 0, 0};
    double point[3] = {0, 0, 0};
    long long updates = 0;
  };
  void UpdateGeometricProperties(double volume, double area, double length, const double centroid[3],
                                 const double point[3]);
  const GeometricProperties& GetGeometricProperties() const { return geometry_; }

  static long long ResidentBytes();      // now
  static long long PeakResidentBytes();  // the process's high-water mark

 private:
  struct Timer {
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::duration total{};
    long long count = 0;
    int depth = 0;
  };
  struct Memory {
    long long start = 0;
    long long total = 0;
  };
  static bool Valid(int id) { return id >= 0 && id < kMaxId; }

  std::array<Timer, kMaxId> timers_{};
  std::array<Memory, kMaxId> memory_{};
  std::array<double, kMaxId> counters_{};
  long long memoryPeak_ = 0;
  GeometricProperties geometry_;
};

// Times a block under a timer of the current statistics object, when there is one.
class QORDXStatsScope {
 public:
  explicit QORDXStatsScope(int id) : stats_(QORDXStats::QORDXStatsCurrent), id_(id) {
    if (stats_) stats_->StartTimer(id_);
  }
  QORDXStatsScope(const QORDXStatsScope&) = delete;
  QORDXStatsScope& operator=(const QORDXStatsScope&) = delete;
  ~QORDXStatsScope() {
    if (stats_ && stats_ == QORDXStats::QORDXStatsCurrent) stats_->EndTimer(id_);
  }

 private:
  QORDXStats* stats_;
  int id_;
};
