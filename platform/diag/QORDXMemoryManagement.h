#pragma once
// Memory-low checks: memory counts as low when the available memory that /proc/meminfo reports
// falls below a threshold (16 MiB unless set), which a normal machine never reaches.
#include "QORHResult.h"

// Available memory in bytes ("MemAvailable"), or -1 when it cannot be read.
QOR_EXPORT long long QORGetAvailableMemory();
QOR_EXPORT void QORSetMemoryLowThreshold(long long bytes);
QOR_EXPORT long long QORGetMemoryLowThreshold();
QOR_EXPORT bool QORIsMemoryLow();

// The memory manager of a transcription: created by the first writer that needs it, checked
// after the work, freed by its creator.
class QOR_EXPORT QORDXMemoryManagement {
 public:
  static QORDXMemoryManagement* GetDXMemoryManagement();  // null when none exists
  // Creates the manager when absent; `setting` 0 turns its checks off.
  static QORDXMemoryManagement* CreateDXMemoryManagement(int setting);
  static void FreeDXMemoryManagement();

  // Checks the memory (the available memory as read within the last 50 ms); true, and the
  // warning stays raised, when it is low.
  bool CheckTotalTime();
  bool HasMemoryWarning() const { return warning_; }
  // Whether `count` blocks of `bytes` each can still be allocated: 0 when the checks are on and
  // the available memory is low or below count x bytes, else 1. The available memory is read at
  // most every 50 ms, so the query costs next to nothing per element.
  int AllocationPossible(int count, int bytes);
  int GetSetting() const { return setting_; }

 private:
  explicit QORDXMemoryManagement(int setting) : setting_(setting) {}
  int setting_;
  bool warning_ = false;
};
