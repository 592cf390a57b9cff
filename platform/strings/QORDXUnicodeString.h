#pragma once
// The text type of the data-exchange layers: the same UTF-8 text, plus what those layers need on
// it (paths, name-based UUIDs, splitting, boolean and ISO 8601 reading).
#include <cstdint>

#include "QORListVal.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORDXUnicodeString : public QORUnicodeString {
 public:
  using QORUnicodeString::QORUnicodeString;
  QORDXUnicodeString() = default;
  QORDXUnicodeString(const QORUnicodeString& text) : QORUnicodeString(text) {}
  QORDXUnicodeString(QORUnicodeString&& text) : QORUnicodeString(std::move(text)) {}

  // Name-based UUID, version 5 of RFC 4122 (SHA-1), of the UTF-8 bytes of `name` in the namespace
  // given by its 16 octets in network order; lowercase text with hyphens. Empty for a null namespace.
  static QORDXUnicodeString GenerateUUIDv5(const std::uint8_t* nameSpace, const QORUnicodeString& name);
  // The same with the namespace as UUID text ("6ba7b810-9dad-11d1-80b4-00c04fd430c8"); empty when
  // that text is not a UUID.
  static QORDXUnicodeString GenerateUUIDv5(const QORUnicodeString& nameSpace, const QORUnicodeString& name);

  // Pieces between occurrences of `separator`, empty pieces included ("a||b" at "|" gives "a", "",
  // "b"; an empty text gives one empty piece). An empty separator gives the whole text.
  QORListVal<QORDXUnicodeString> Tokenize(std::string_view separator) const;

  // Reads "true"/"false", "yes"/"no", "1"/"0" (letter case ignored, no blanks); false when the
  // text is none of these, `value` then unchanged.
  bool ReadBoolean(bool& value) const;

  // True when the text is an ISO 8601 calendar date, optionally with a time and a zone
  // ("2024-03-01", "2024-03-01T10:20:30.5Z", "20240301T102030+0100").
  bool IsISO8601DateTime() const;

  // Path pieces; '/' and '\' both separate folders.
  QORDXUnicodeString GetFileName() const;        // "dir/a.b.stp" -> "a.b.stp"
  QORDXUnicodeString GetDirectory() const;       // "dir/a.stp" -> "dir"; "" without a folder
  QORDXUnicodeString GetExtension() const;       // "dir/a.b.stp" -> ".stp"; "" when none
  QORDXUnicodeString GetFileNameWithoutExtension() const;  // "dir/a.b.stp" -> "a.b"
  // Appends `piece` after one '/' (none added when this text is empty or already ends with one).
  QORDXUnicodeString& AppendPath(const QORUnicodeString& piece);
};

using QORListValQORDXUnicodeString = QORListVal<QORDXUnicodeString>;

template <>
struct std::hash<QORDXUnicodeString> {
  std::size_t operator()(const QORDXUnicodeString& s) const noexcept { return std::hash<std::string>{}(s.ToUTF8()); }
};
