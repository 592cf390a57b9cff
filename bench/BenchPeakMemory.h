#pragma once
// The rise of the process's peak resident memory over a span of work, taken the same way for
// every writer a benchmark compares: freed heap memory goes back to the system first, then the
// peak is reset to the current size (Linux 4.0 and later).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// Resident memory of the process, in bytes, from /proc/self/status ("VmRSS:", "VmHWM:").
inline std::size_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::size_t(std::strtoull(line.c_str() + std::strlen(field), nullptr, 10)) * 1024;
  return 0;
}

class PeakMemory {
 public:
  void Start() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    base_ = StatusBytes("VmRSS:");
  }
  std::size_t Rise() const {
    const std::size_t peak = StatusBytes("VmHWM:");
    return peak > base_ ? peak - base_ : 0;
  }

 private:
  std::size_t base_ = 0;
};

// The peak memory of the last iteration's `write` and whether any failed.
struct Peak {
  std::size_t bytes = 0;
  bool failed = false;
};

// Times `write` (true when it wrote what it should) once per iteration, after an untimed
// `before`, and measures the memory it added.
template <class Before, class Write>
Peak MeasurePeak(benchmark::State& state, Before before, Write write) {
  Peak peak;
  PeakMemory memory;
  for (auto _ : state) {
    state.PauseTiming();
    before();
    memory.Start();
    state.ResumeTiming();
    const bool written = write();
    state.PauseTiming();
    peak.bytes = memory.Rise();
    peak.failed = peak.failed || !written;
    state.ResumeTiming();
  }
  return peak;
}

}  // namespace bench
