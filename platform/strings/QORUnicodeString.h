#pragma once
// The platform's Unicode text: UTF-8 inside, used for every name, path, option key and value.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  std::string text_;
};

template <>
struct std::hash<QORUnicodeString> {
  std::size_t operator()(const QORUnicodeString& s) const noexcept { return std::hash<std::string>{}(s.ToUTF8()); }
};
