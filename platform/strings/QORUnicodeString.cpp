#include "QORUnicodeString.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and moves past it; an ill-formed sequence yields U+FFFD and
// consumes one byte, so that decoding always makes progress.
char32_t DecodeUTF8(std::string_view s, std::size_t& pos, bool* wellFormed = nullptr) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
  else { extra = -1; }
  bool ok = extra > 0 && pos + static_cast<std::size_t>(extra) < s.size();
  for (int i = 1; ok && i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) ok = false;
    else cp = (cp << 6) | (b & 0x3F);
  }
  if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
  if (!ok) {
    if (wellFormed) *wellFormed = false;
    ++pos;
    return kReplacement;
  }
  pos += extra + 1;
  return cp;
}

void EncodeUTF8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Simple (one to one) case mappings of the scripts names and keys are written in: Latin (ASCII,
// Latin-1, Latin Extended-A), Greek and Cyrillic. Other code points map to themselves.
char32_t ToLowerCP(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x130) return 'i';
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t ToUpperCP(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (ToLowerCP(DecodeUTF8(a, i)) != ToLowerCP(DecodeUTF8(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

// Byte offset of character `index` (the byte length when past the end).
std::size_t ByteOffsetOfChar(std::string_view s, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < index && pos < s.size(); ++n) DecodeUTF8(s, pos);
  return pos;
}

std::size_t CountChars(std::string_view s) {
  std::size_t pos = 0, n = 0;
  while (pos < s.size()) {
    DecodeUTF8(s, pos);
    ++n;
  }
  return n;
}

template <char32_t (*Map)(char32_t)>
QORUnicodeString MapCase(const std::string& text, char (*asciiMap)(char)) {
  std::string out;
  out.reserve(text.size());
  if (IsAscii(text)) {
    for (char ch : text) out += asciiMap(ch);
  } else {
    for (std::size_t pos = 0; pos < text.size();) EncodeUTF8(Map(DecodeUTF8(text, pos)), out);
  }
  return QORUnicodeString(std::move(out));
}

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// One printf conversion of a number format, rewritten with an explicit length modifier.
struct ParsedFormat {
  char rewritten[96];
  enum Kind { Signed, Unsigned, Real } kind;
};

bool ParseNumberFormat(const char* format, ParsedFormat& out) {
  if (!format) return false;
  std::size_t w = 0;
  int conversions = 0;
  auto put = [&](char ch) {
    if (w + 1 >= sizeof(out.rewritten)) return false;
    out.rewritten[w++] = ch;
    return true;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      if (!put(*p)) return false;
      continue;
    }
    if (p[1] == '%') {
      if (!put('%') || !put('%')) return false;
      ++p;
      continue;
    }
    if (++conversions > 1) return false;
    if (!put('%')) return false;
    ++p;
    while (*p && std::strchr("-+ #0'", *p)) {
      if (*p != '\'' && !put(*p)) return false;
      ++p;
    }
    while (*p >= '0' && *p <= '9') {
      if (!put(*p++)) return false;
    }
    if (*p == '.') {
      if (!put(*p++)) return false;
      while (*p >= '0' && *p <= '9') {
        if (!put(*p++)) return false;
      }
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;  // replaced below
    if (!*p) return false;
    const char conv = *p;
    if (std::strchr("di", conv)) {
      out.kind = ParsedFormat::Signed;
      if (!put('l') || !put('l')) return false;
    } else if (std::strchr("uoxX", conv)) {
      out.kind = ParsedFormat::Unsigned;
      if (!put('l') || !put('l')) return false;
    } else if (std::strchr("fFeEgGaA", conv)) {
      out.kind = ParsedFormat::Real;
    } else {
      return false;  // '*', strings, characters, pointers: not numbers
    }
    if (!put(conv)) return false;
  }
  out.rewritten[w] = '\0';
  return conversions == 1;
}

long long RealToInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return LLONG_MAX;
  if (v <= -9.2233720368547758e18) return LLONG_MIN;
  return static_cast<long long>(v);
}

}  // namespace

HRESULT QORUnicodeString::BuildFromUTF8(const char* utf8, std::ptrdiff_t bytes) {
  text_.clear();
  if (!utf8) return E_INVALIDARG;
  const std::string_view in = bytes < 0 ? std::string_view(utf8) : std::string_view(utf8, static_cast<std::size_t>(bytes));
  bool wellFormed = true;
  for (std::size_t pos = 0; pos < in.size();) {
    const std::size_t start = pos;
    const char32_t cp = DecodeUTF8(in, pos, &wellFormed);
    if (cp == kReplacement && pos == start + 1 && static_cast<unsigned char>(in[start]) >= 0x80)
      EncodeUTF8(kReplacement, text_);
    else
      text_.append(in.substr(start, pos - start));
  }
  return wellFormed ? S_OK : S_FALSE;
}

HRESULT QORUnicodeString::BuildFromNum(double value, const char* format) {
  return FormatNumber(format, value, RealToInteger(value), static_cast<unsigned long long>(RealToInteger(value)));
}

HRESULT QORUnicodeString::FormatNumber(const char* format, double real, long long integer,
                                       unsigned long long natural) {
  ParsedFormat f;
  if (!ParseNumberFormat(format, f)) {
    text_.clear();
    return E_INVALIDARG;
  }
  char buffer[64];
  const locale_t previous = uselocale(CLocale());
  auto print = [&](char* dst, std::size_t size) {
    switch (f.kind) {
      case ParsedFormat::Signed: return std::snprintf(dst, size, f.rewritten, integer);
      case ParsedFormat::Unsigned: return std::snprintf(dst, size, f.rewritten, natural);
      default: return std::snprintf(dst, size, f.rewritten, real);
    }
  };
  const int n = print(buffer, sizeof buffer);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
    text_.assign(buffer, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    text_.resize(static_cast<std::size_t>(n));
    print(text_.data(), text_.size() + 1);
  } else {
    text_.clear();
  }
  uselocale(previous);
  return n >= 0 ? S_OK : E_INVALIDARG;
}

std::uint32_t QORUnicodeString::ComputeHashKey() const {
  std::uint32_t h = 2166136261u;
  for (char ch : text_) {
    h ^= static_cast<unsigned char>(ch);
    h *= 16777619u;
  }
  return h;
}

int QORUnicodeString::Compare(const QORUnicodeString& other, bool caseSensitive) const {
  if (caseSensitive) return text_ == other.text_ ? 1 : 0;
  return EqualsCaseBlind(text_, other.text_) ? 1 : 0;
}

std::size_t QORUnicodeString::GetLengthInChar() const { return CountChars(text_); }

QORUnicodeString QORUnicodeString::SubString(std::ptrdiff_t start, std::ptrdiff_t count) const {
  if (start < 0) start = 0;
  const std::size_t from = ByteOffsetOfChar(text_, static_cast<std::size_t>(start));
  if (count < 0) return QORUnicodeString(text_.substr(from));
  const std::size_t to = from + ByteOffsetOfChar(std::string_view(text_).substr(from), static_cast<std::size_t>(count));
  return QORUnicodeString(text_.substr(from, to - from));
}

std::ptrdiff_t QORUnicodeString::Find(std::string_view what, std::ptrdiff_t from) const {
  const std::size_t offset = ByteOffsetOfChar(text_, from < 0 ? 0 : static_cast<std::size_t>(from));
  const std::size_t at = text_.find(what, offset);
  if (at == std::string::npos) return -1;
  return static_cast<std::ptrdiff_t>(CountChars(std::string_view(text_).substr(0, at)));
}

std::ptrdiff_t QORUnicodeString::FindLast(std::string_view what) const {
  const std::size_t at = text_.rfind(what);
  if (at == std::string::npos) return -1;
  return static_cast<std::ptrdiff_t>(CountChars(std::string_view(text_).substr(0, at)));
}

bool QORUnicodeString::StartsWith(const QORUnicodeString& prefix, bool caseSensitive) const {
  if (caseSensitive) return View().starts_with(prefix.View());
  const std::size_t n = prefix.GetLengthInChar();
  return EqualsCaseBlind(std::string_view(text_).substr(0, ByteOffsetOfChar(text_, n)), prefix.text_);
}

bool QORUnicodeString::EndsWith(const QORUnicodeString& suffix, bool caseSensitive) const {
  if (caseSensitive) return View().ends_with(suffix.View());
  const std::size_t mine = GetLengthInChar(), theirs = suffix.GetLengthInChar();
  if (theirs > mine) return false;
  return EqualsCaseBlind(std::string_view(text_).substr(ByteOffsetOfChar(text_, mine - theirs)), suffix.text_);
}

int QORUnicodeString::ReplaceAll(std::string_view what, std::string_view by) {
  if (what.empty()) return 0;
  int count = 0;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at; (at = text_.find(what, pos)) != std::string::npos; pos = at + what.size()) {
    if (count++ == 0) out.reserve(text_.size());
    out.append(text_, pos, at - pos);
    out.append(by);
  }
  if (count == 0) return 0;
  out.append(text_, pos, std::string::npos);
  text_ = std::move(out);
  return count;
}

QORUnicodeString QORUnicodeString::ToLower() const {
  return MapCase<ToLowerCP>(text_, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

QORUnicodeString QORUnicodeString::ToUpper() const {
  return MapCase<ToUpperCP>(text_, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

void QORUnicodeString::Trim() {
  constexpr const char* kBlanks = " \t\r\n";
  const std::size_t first = text_.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    text_.clear();
    return;
  }
  text_.erase(text_.find_last_not_of(kBlanks) + 1);
  text_.erase(0, first);
}

std::ostream& operator<<(std::ostream& os, const QORUnicodeString& s) { return os << s.View(); }
