#include "QORDXEnvironmentVariable.h"

#include <climits>
#include <cstdlib>
#include <cstring>

const char* QORGetEnv(const char* name) { return name && *name ? std::getenv(name) : nullptr; }

char* QORGetEnvValue(const char* name) {
  const char* value = QORGetEnv(name);
  return value ? strdup(value) : nullptr;
}

void QORFreeEnvValue(char* value) { std::free(value); }

bool QORDXEnvironmentVariable::HasBeenSet(const char* name) { return QORGetEnv(name) != nullptr; }

bool QORDXEnvironmentVariable::GetValue(const char* name, int& value) {
  const char* text = QORGetEnv(name);
  if (!text) return false;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text) value = 0;
  else if (n > INT_MAX) value = INT_MAX;
  else if (n < INT_MIN) value = INT_MIN;
  else value = static_cast<int>(n);
  return true;
}

bool QORDXEnvironmentVariable::GetValue(const char* name, QORUnicodeString& value) {
  const char* text = QORGetEnv(name);
  if (!text) return false;
  value = QORUnicodeString(text);
  return true;
}

HRESULT QORDXEnvironmentVariable::SetValue(const char* name, const char* value) {
  if (!name || !*name || std::strchr(name, '=') || !value) return E_INVALIDARG;
  return setenv(name, value, 1) == 0 ? S_OK : E_FAIL;
}

HRESULT QORDXEnvironmentVariable::Unset(const char* name) {
  if (!name || !*name || std::strchr(name, '=')) return E_INVALIDARG;
  return unsetenv(name) == 0 ? S_OK : E_FAIL;
}
