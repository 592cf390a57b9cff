#pragma once
// Interface and class identifiers: 128-bit GUIDs, written as "{6D399160-E17A-4672-ABF1-2C9E9164F870}".
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Laid out as the usual GUID record so that identifiers read the same in every tool.
struct IID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr bool operator==(const IID&, const IID&) = default;
  friend constexpr std::strong_ordering operator<=>(const IID&, const IID&) = default;
};
using CLSID = IID;

namespace qor_guid_detail {
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Reads `digits` hex digits at `pos`; false on a non-hex character.
constexpr bool ReadHex(std::string_view text, std::size_t pos, std::size_t digits, std::uint64_t& value) {
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int v = HexValue(text[pos + i]);
    if (v < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(v);
  }
  return true;
}
}  // namespace qor_guid_detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex digits of either case).
constexpr std::optional<IID> QORTryParseGuid(std::string_view text) {
  using qor_guid_detail::ReadHex;
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return std::nullopt;
  IID id;
  std::uint64_t v = 0;
  if (!ReadHex(text, 0, 8, v)) return std::nullopt;
  id.data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(text, 9, 4, v)) return std::nullopt;
  id.data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, 14, 4, v)) return std::nullopt;
  id.data3 = static_cast<std::uint16_t>(v);
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t pos = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
    if (!ReadHex(text, pos, 2, v)) return std::nullopt;
    id.data4[i] = static_cast<std::uint8_t>(v);
  }
  return id;
}

// For identifiers written in the source: a malformed text fails the build when used in a constant.
constexpr IID QORParseGuid(std::string_view text) {
  const std::optional<IID> id = QORTryParseGuid(text);
  if (!id) throw std::invalid_argument("malformed GUID text");
  return *id;
}

// Upper-case text with braces, the form the parser reads back.
inline std::string QORGuidToString(const IID& id) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "{";
  const auto put = [&](std::uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
  };
  put(id.data1, 8);
  text += '-';
  put(id.data2, 4);
  text += '-';
  put(id.data3, 4);
  text += '-';
  put(id.data4[0], 2);
  put(id.data4[1], 2);
  text += '-';
  for (std::size_t i = 2; i < 8; ++i) put(id.data4[i], 2);
  text += '}';
  return text;
}

template <>
struct std::hash<IID> {
  std::size_t operator()(const IID& id) const noexcept {
    std::uint64_t low = 0;
    for (std::uint8_t b : id.data4) low = (low << 8) | b;
    const std::uint64_t high = (std::uint64_t{id.data1} << 32) | (std::uint64_t{id.data2} << 16) | id.data3;
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ull));
  }
};
