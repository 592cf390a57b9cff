#pragma once
// Environment access. A variable counts as set when it is defined, whatever its value, even empty.
#include "QORHResult.h"
#include "QORUnicodeString.h"

// The variable's text, null when it is not defined. Valid until the environment changes.
QOR_EXPORT const char* QORGetEnv(const char* name);
// A copy of the variable's text (release it with QORFreeEnvValue, or free), null when not defined.
QOR_EXPORT char* QORGetEnvValue(const char* name);
QOR_EXPORT void QORFreeEnvValue(char* value);

class QOR_EXPORT QORDXEnvironmentVariable {
 public:
  static bool HasBeenSet(const char* name);
  // Reads the integer the text begins with (leading blanks, optional sign, digits; 0 when none,
  // clamped to the int range). Returns false and leaves `value` unchanged when the variable is
  // not set, so `value` holds the caller's default.
  static bool GetValue(const char* name, int& value);
  // The text; false and `value` unchanged when the variable is not set.
  static bool GetValue(const char* name, QORUnicodeString& value);
  // Define (overwriting) or remove a variable of this process.
  static HRESULT SetValue(const char* name, const char* value);
  static HRESULT Unset(const char* name);
};
