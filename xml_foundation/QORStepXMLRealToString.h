#pragma once
// The text of a real number in an AP242 XML document, the same whatever the locale: the
// conversions of printf with the precision given, decimal point ".".
//
//   notation 1: scientific, "%.*e"     notation 2: fixed, "%.*f"
//   notation 3: general, "%.*g"        any other: hexadecimal, "%.*a" without "0x"
//
// A negative precision counts as 6 (hexadecimal: the 13 digits of the whole mantissa). A value
// that is no finite number (an infinity, a NaN), and a text longer than 512 characters, give an
// empty text: neither is an xs:double, so no caller writes them as a number.
#include "QORDXUnicodeString.h"

QOR_EXPORT QORDXUnicodeString QORStepXMLRealToString(double value, int notation, int precision);

