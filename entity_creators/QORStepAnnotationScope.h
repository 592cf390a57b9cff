#pragma once
// What the presentation, PMI and view creators (QORStepWriteProperties) share around one call:
// statistics timer 23 (for the creators that are timed), and the "Start QORStepWriteProperties::<name>" / "End ..." lines on
// the STEP trace at level 10 for the creators that trace. The end line and the end of the
// timer follow on every path when the scope goes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "QORDXStats.h"
#include "QORDXTrace.h"

inline constexpr int kWritePropertiesTimer = 23;
inline constexpr int kWritePropertiesTraceLevel = 10;

class QORStepAnnotationScope {
 public:
  enum class Lines { None, StartOnly, StartAndEnd };
  enum class Timing { Timed, Untimed };

  QORStepAnnotationScope(std::string_view creator, Lines lines, Timing timing = Timing::Timed)
      : creator_(creator), lines_(lines) {
    if (timing == Timing::Timed) timer_.emplace(kWritePropertiesTimer);
    if (lines_ != Lines::None) Trace("Start QORStepWriteProperties::");
  }
  ~QORStepAnnotationScope() {
    if (lines_ == Lines::StartAndEnd) Trace("End QORStepWriteProperties::");
    timer_.reset();  // after the end line
  }
  QORStepAnnotationScope(const QORStepAnnotationScope&) = delete;
  QORStepAnnotationScope& operator=(const QORStepAnnotationScope&) = delete;

 private:
  // "<prefix><creator>\n", formatted only while the trace listens at its level.
  void Trace(std::string_view prefix) const {
    QORDXTrace& trace = GetStepTrace();
    if (!trace.IsOn(kWritePropertiesTraceLevel)) return;
    char line[128];
    const std::size_t n = std::min(prefix.size(), sizeof line - 1);
    std::memcpy(line, prefix.data(), n);
    const std::size_t m = std::min(creator_.size(), sizeof line - 1 - n);
    std::memcpy(line + n, creator_.data(), m);
    line[n + m] = '\n';
    trace.Put(kWritePropertiesTraceLevel, std::string_view(line, n + m + 1));
  }

  std::string_view creator_;
  Lines lines_;
  std::optional<QORDXStatsScope> timer_;
};
