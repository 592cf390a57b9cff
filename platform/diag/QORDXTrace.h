#pragma once
// Trace channels. A channel is silent until it is given a target (a file path or "stderr");
// then it writes every text whose level is at most its maximum level. The STEP trace is
// configured at first use from the environment variables "QORSTEP_TRACE" (target) and
// "QORSTEP_TRACE_LEVEL" (maximum level, 10 when unset). A silent channel costs one comparison:
// nothing is formatted or allocated.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "QORHResult.h"

class QOR_EXPORT QORDXTrace {
 public:
  static constexpr int kDefaultLevel = 10;

  QORDXTrace() = default;
  QORDXTrace(const QORDXTrace&) = delete;
  QORDXTrace& operator=(const QORDXTrace&) = delete;
  ~QORDXTrace();

  bool IsOn(int level) const noexcept { return level <= maxLevel_.load(std::memory_order_relaxed); }
  // Writes the text as given (callers end their lines themselves).
  void Put(int level, std::string_view text) {
    if (IsOn(level)) Write(text);
  }
  // printf-style; the format is looked at only when the level is on.
  void Print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // "" silences the channel, "stderr" writes to the standard error stream, anything else is a
  // file path (truncated on opening). E_FAIL when the file cannot be opened (the channel is then
  // silent).
  HRESULT SetTarget(std::string_view target);
  const std::string& GetTarget() const { return target_; }
  // Maximum level written while a target is set.
  void SetLevel(int level);
  int GetLevel() const { return level_; }
  void Flush();
  // Reads the target and level from the two environment variables again.
  HRESULT ConfigureFromEnvironment(const char* targetVariable, const char* levelVariable);

 private:
  void Write(std::string_view text);
  void Update();  // recomputes the level tested by IsOn

  std::atomic<int> maxLevel_{-1};  // -1 while silent: every level is above it
  int level_ = kDefaultLevel;
  std::string target_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::mutex mutex_;
};

// The STEP trace channel of the export module.
QOR_EXPORT QORDXTrace& GetStepTrace();
