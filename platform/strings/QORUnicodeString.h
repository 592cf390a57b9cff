#pragma once
// The platform's Unicode text: UTF-8 inside, used for every name, path, option key and value.
// Positions and lengths given in characters count Unicode code points, from 0.
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "QORHResult.h"

class QOR_EXPORT QORUnicodeString {
 public:
  QORUnicodeString() = default;
  QORUnicodeString(const char* utf8) : text_(utf8 ? utf8 : "") {}
  QORUnicodeString(std::string utf8) : text_(std::move(utf8)) {}
  QORUnicodeString(std::string_view utf8) : text_(utf8) {}
  QORUnicodeString(const char* utf8, std::size_t bytes) : text_(utf8, bytes) {}

  // UTF-8 bytes.
  const std::string& ToUTF8() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  std::string_view View() const { return text_; }
  std::size_t ByteLength() const { return text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Clear() { text_.clear(); }

  // Narrow text as the exchange layers take it: the UTF-8 bytes, NUL-terminated, ByteLength() long.
  const char* ConvertToChar() const { return text_.c_str(); }
  // Replaces the text by `bytes` UTF-8 bytes (up to the NUL when bytes < 0). Ill-formed sequences
  // become U+FFFD and give S_FALSE; a null pointer empties the text and gives E_INVALIDARG.
  HRESULT BuildFromUTF8(const char* utf8, std::ptrdiff_t bytes = -1);

  // Replaces the text by one number formatted with a printf format holding exactly one conversion
  // (e.g. "%d", "%u", "%x", "%g", "%.15g", "%12.4f"); length modifiers are optional. Always uses the
  // "C" locale, whatever the process locale. An integer conversion given a real truncates it (and
  // the converse converts). A format without exactly one conversion, or with '*', gives
  // E_INVALIDARG and an empty text. Reuses the text's buffer, so repeated calls do not allocate.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  HRESULT BuildFromNum(T value, const char* format = "%d") {
    using U = std::make_unsigned_t<T>;
    const auto asUnsigned = static_cast<unsigned long long>(static_cast<U>(value));
    const auto asSigned = static_cast<long long>(value);
    const double asReal = std::is_signed_v<T> ? static_cast<double>(asSigned) : static_cast<double>(asUnsigned);
    return FormatNumber(format, asReal, asSigned, asUnsigned);
  }
  HRESULT BuildFromNum(double value, const char* format = "%g");

  // 32-bit FNV-1a of the UTF-8 bytes: stable across runs and platforms.
  std::uint32_t ComputeHashKey() const;

  // Text comparison of the platform: 1 when both texts are equal, 0 otherwise. Case-blind by
  // default (simple case folding of Latin, Greek and Cyrillic letters).
  int Compare(const QORUnicodeString& other, bool caseSensitive = false) const;

  // Number of characters (code points).
  std::size_t GetLengthInChar() const;
  // `count` characters from character `start` (to the end when count < 0); empty past the end.
  QORUnicodeString SubString(std::ptrdiff_t start, std::ptrdiff_t count = -1) const;
  // Character position of the first `what` at or after character `from`; -1 when absent.
  std::ptrdiff_t Find(std::string_view what, std::ptrdiff_t from = 0) const;
  std::ptrdiff_t FindLast(std::string_view what) const;
  bool StartsWith(const QORUnicodeString& prefix, bool caseSensitive = true) const;
  bool EndsWith(const QORUnicodeString& suffix, bool caseSensitive = true) const;
  // Replaces every non-overlapping `what` by `by`, left to right; returns the number replaced.
  int ReplaceAll(std::string_view what, std::string_view by);
  QORUnicodeString ToLower() const;
  QORUnicodeString ToUpper() const;
  // Removes leading and trailing blanks (space, tab, CR, LF).
  void Trim();

  QORUnicodeString& operator+=(const QORUnicodeString& o) { text_ += o.text_; return *this; }
  QORUnicodeString& operator+=(std::string_view o) { text_ += o; return *this; }
  QORUnicodeString& operator+=(const char* o) { text_ += o; return *this; }
  friend QORUnicodeString operator+(QORUnicodeString a, const QORUnicodeString& b) { a += b; return a; }
  friend QORUnicodeString operator+(QORUnicodeString a, const char* b) { a += b; return a; }

  friend bool operator==(const QORUnicodeString& a, const QORUnicodeString& b) { return a.text_ == b.text_; }
  friend bool operator==(const QORUnicodeString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend std::strong_ordering operator<=>(const QORUnicodeString& a, const QORUnicodeString& b) {
    return a.text_ <=> b.text_;
  }

 private:
  HRESULT FormatNumber(const char* format, double real, long long integer, unsigned long long natural);

  std::string text_;
};

// Writes the UTF-8 bytes (diagnostics, test messages).
QOR_EXPORT std::ostream& operator<<(std::ostream& os, const QORUnicodeString& s);

template <>
struct std::hash<QORUnicodeString> {
  std::size_t operator()(const QORUnicodeString& s) const noexcept { return std::hash<std::string>{}(s.ToUTF8()); }
};
