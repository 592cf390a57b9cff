#pragma once
// The platform's assertion routine: a failed precondition is recorded with its source file and
// line (and put on the STEP trace at level 1); it never stops the process.
#include <string>

#include "QORHResult.h"

struct QORAssertionRecord {
  std::string file;
  int line = 0;
};

// Records a failure when `condition` is false.
QOR_EXPORT void QORAssert(bool condition, const char* file, int line);
// Records a failed precondition.
inline void QORDXAssert(const char* file, int line) { QORAssert(false, file, line); }

QOR_EXPORT QORAssertionRecord QORGetLastAssertion();
QOR_EXPORT long long QORGetAssertionCount();
QOR_EXPORT void QORResetAssertions();
