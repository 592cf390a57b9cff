#pragma once
// The process-wide store of STEP settings: documented keys with defaults, set by the host
// (the example host reads them from its command line) and read at each use.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORStepSettings {
 public:
  struct Key {
    std::string_view name;
    std::string_view defaultValue;
    std::string_view meaning;
    std::string_view allowed;  // the values the key takes, as a refusal names them
  };

  static QORStepSettings& Instance();
  // Every key the store knows, in documentation order.
  static std::span<const Key> Keys();

  // E_INVALIDARG for a key the store does not know (so a misspelt script option is caught) and
  // for a value the key does not allow; the setting then stays as it was, and `refusal` (when
  // given) receives a message naming the key, the value and what the key allows.
  HRESULT Set(std::string_view key, std::string_view value, std::string* refusal = nullptr);
  // The value set, else the key's default; empty for an unknown key.
  QORUnicodeString Value(std::string_view key) const;
  // The value as UTF-8 (short values, as the protocol's, need no allocation).
  std::string Utf8Value(std::string_view key) const;
  int IntValue(std::string_view key) const;        // 0 when the value is not a number
  double RealValue(std::string_view key) const;    // 0.0 when the value is not a number
  bool IsSet(std::string_view key) const;
  // Back to every default.
  void Reset();
  // Changes with every Set and Reset: what a caller read from the settings stays good while
  // it is the same (readers of settings per element keep their answers so).
  std::uint32_t Generation() const;

 private:
  QORStepSettings() = default;
  struct Impl;
  Impl& impl() const;
  // f(text) under the store's lock, with the text set for `key`, else its default; a value
  // initialised result for an unknown key.
  template <class F>
  auto WithText(std::string_view key, F f) const -> decltype(f(std::string_view()));
};
