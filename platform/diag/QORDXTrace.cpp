#include "QORDXTrace.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

QORDXTrace::~QORDXTrace() { SetTarget({}); }

void QORDXTrace::Print(int level, const char* format, ...) {
  if (!IsOn(level) || !format) return;
  char local[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof local) {
    Write(std::string_view(local, static_cast<std::size_t>(n)));
  } else if (n > 0) {  // a long line: rare enough to allocate
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    Write(std::string_view(big.data(), static_cast<std::size_t>(n)));
  }
  va_end(again);
}

void QORDXTrace::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  if (!ownsFile_) std::fflush(file_);
}

void QORDXTrace::Update() { maxLevel_.store(file_ ? level_ : -1, std::memory_order_relaxed); }

HRESULT QORDXTrace::SetTarget(std::string_view target) {
  std::lock_guard lock(mutex_);
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  ownsFile_ = false;
  target_.assign(target);
  HRESULT hr = S_OK;
  if (target == "stderr") {
    file_ = stderr;
  } else if (!target.empty()) {
    file_ = std::fopen(target_.c_str(), "w");
    ownsFile_ = file_ != nullptr;
    if (!file_) {
      target_.clear();
      hr = E_FAIL;
    }
  }
  Update();
  return hr;
}

void QORDXTrace::SetLevel(int level) {
  std::lock_guard lock(mutex_);
  level_ = level;
  Update();
}

void QORDXTrace::Flush() {
  std::lock_guard lock(mutex_);
  if (file_) std::fflush(file_);
}

HRESULT QORDXTrace::ConfigureFromEnvironment(const char* targetVariable, const char* levelVariable) {
  const char* level = levelVariable ? std::getenv(levelVariable) : nullptr;
  char* end = nullptr;
  const long parsed = level && *level ? std::strtol(level, &end, 10) : kDefaultLevel;
  SetLevel(end && *end ? kDefaultLevel : static_cast<int>(parsed));
  const char* target = targetVariable ? std::getenv(targetVariable) : nullptr;
  return SetTarget(target ? target : "");
}

QORDXTrace& GetStepTrace() {
  static QORDXTrace& trace = []() -> QORDXTrace& {
    // Never destroyed: module code may still trace from static destructors at unload.
    auto* t = new QORDXTrace;
    t->ConfigureFromEnvironment("QORSTEP_TRACE", "QORSTEP_TRACE_LEVEL");
    return *t;
  }();
  return trace;
}
