#include "QORStepXMLRealToString.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t kMaxLength = 512;
constexpr int kMaxPrecision = 999999999;
// Digits of a double's mantissa in hexadecimal.
constexpr int kHexMantissaDigits = 13;

}  // namespace

QORDXUnicodeString QORStepXMLRealToString(double value, int notation, int precision) {
  if (!std::isfinite(value)) return {};
  std::chars_format format = std::chars_format::hex;
  switch (notation) {
    case 1: format = std::chars_format::scientific; break;
    case 2: format = std::chars_format::fixed; break;
    case 3: format = std::chars_format::general; break;
    default: break;
  }
  if (precision < 0) precision = format == std::chars_format::hex ? kHexMantissaDigits : 6;
  if (precision > kMaxPrecision && (format == std::chars_format::scientific || format == std::chars_format::fixed))
    return {};
  // Past these the texts no longer change (a double has at most 767 significant decimal digits)
  // or are too long anyway, so a huge precision costs nothing.
  if (format == std::chars_format::general && precision > 800) precision = 800;
  if (format == std::chars_format::hex && precision > static_cast<int>(kMaxLength)) precision = kMaxLength;
  // One character more than allowed tells an overlong result from one that just fits.
  char buffer[kMaxLength + 1];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (r.ec != std::errc() || static_cast<std::size_t>(r.ptr - buffer) > kMaxLength) return {};
  return QORDXUnicodeString(buffer, static_cast<std::size_t>(r.ptr - buffer));
}
