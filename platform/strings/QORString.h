#pragma once
// Plain byte text (unit names, C-level file names): no encoding is assumed.
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

#include "QORUnicodeString.h"

class QORString {
 public:
  QORString() = default;
  QORString(const char* text) : text_(text ? text : "") {}
  QORString(std::string text) : text_(std::move(text)) {}
  QORString(std::string_view text) : text_(text) {}
  explicit QORString(const QORUnicodeString& utf8) : text_(utf8.ToUTF8()) {}

  const char* c_str() const { return text_.c_str(); }
  const char* CastToCharPtr() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  std::string_view View() const { return text_; }
  int GetLengthInByte() const { return static_cast<int>(text_.size()); }
  std::size_t size() const { return text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Clear() { text_.clear(); }
  QORUnicodeString ToUnicode() const { return QORUnicodeString(text_); }

  QORString& operator=(const char* text) { text_ = text ? text : ""; return *this; }
  QORString& operator+=(std::string_view o) { text_ += o; return *this; }
  friend QORString operator+(QORString a, std::string_view b) { a += b; return a; }
  friend bool operator==(const QORString& a, const QORString& b) { return a.text_ == b.text_; }
  friend bool operator==(const QORString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend std::strong_ordering operator<=>(const QORString& a, const QORString& b) { return a.text_ <=> b.text_; }

 private:
  std::string text_;
};
