#include "QORDXAssert.h"

#include <mutex>

#include "QORDXTrace.h"

namespace {
struct Assertions {
  std::mutex mutex;
  QORAssertionRecord last;
  long long count = 0;
};
Assertions& State() {
  static Assertions state;
  return state;
}
}  // namespace

void QORAssert(bool condition, const char* file, int line) {
  if (condition) return;
  {
    Assertions& s = State();
    std::lock_guard lock(s.mutex);
    s.last.file = file ? file : "";
    s.last.line = line;
    ++s.count;
  }
  GetStepTrace().Print(1, "<A> Assertion failed in %s line %d\n", file ? file : "", line);
}

QORAssertionRecord QORGetLastAssertion() {
  Assertions& s = State();
  std::lock_guard lock(s.mutex);
  return s.last;
}

long long QORGetAssertionCount() {
  Assertions& s = State();
  std::lock_guard lock(s.mutex);
  return s.count;
}

void QORResetAssertions() {
  Assertions& s = State();
  std::lock_guard lock(s.mutex);
  s.last = {};
  s.count = 0;
}
