#pragma once
// Token texts of the ISO 10303-21 writer, exposed so that their tables can be tested alone.
#include <string>
#include <string_view>

#include "QORHResult.h"

namespace sdai::p21 {

// Enough room for any REAL token FormatReal writes.
inline constexpr int kRealChars = 32;

// The shortest text that reads back as the same double, always with a decimal point and an
// upper-case exponent mark: "25.4", "0.", "-0.", "1.E-05", "1.E+20". `v` must be finite.
// Writes into `out` (kRealChars bytes) and returns the end.
QOR_EXPORT char* FormatReal(double v, char* out);

// Appends the STRING token of UTF-8 `text`, apostrophes included: apostrophes and backslashes
// doubled, other printable ASCII as is, control characters as \X\hh, other characters as
// \X2\hhhh...\X0\ runs (basic plane) or \X4\hhhhhhhh...\X0\ runs (beyond it), upper-case hex.
// Ill-formed UTF-8 bytes are written as U+FFFD.
QOR_EXPORT void AppendString(std::string& out, std::string_view text);

}  // namespace sdai::p21
