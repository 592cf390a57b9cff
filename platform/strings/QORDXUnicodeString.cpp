#include "QORDXUnicodeString.h"

#include <uuid/uuid.h>

#include "QORTime.h"

namespace {

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

QORDXUnicodeString QORDXUnicodeString::GenerateUUIDv5(const std::uint8_t* nameSpace, const QORUnicodeString& name) {
  if (!nameSpace) return {};
  uuid_t ns;
  uuid_t out;
  std::copy(nameSpace, nameSpace + sizeof(uuid_t), ns);
  uuid_generate_sha1(out, ns, name.c_str(), name.ByteLength());
  char text[37];
  uuid_unparse_lower(out, text);
  return QORDXUnicodeString(text);
}

QORDXUnicodeString QORDXUnicodeString::GenerateUUIDv5(const QORUnicodeString& nameSpace, const QORUnicodeString& name) {
  uuid_t ns;
  if (uuid_parse(nameSpace.c_str(), ns) != 0) return {};
  return GenerateUUIDv5(ns, name);
}

QORListVal<QORDXUnicodeString> QORDXUnicodeString::Tokenize(std::string_view separator) const {
  QORListVal<QORDXUnicodeString> pieces;
  const std::string_view text = View();
  if (separator.empty()) {
    pieces.Append(QORDXUnicodeString(text));
    return pieces;
  }
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
    pieces.Append(QORDXUnicodeString(text.substr(start, at - start)));
  pieces.Append(QORDXUnicodeString(text.substr(start)));
  return pieces;
}

bool QORDXUnicodeString::ReadBoolean(bool& value) const {
  static constexpr const char* kTrue[] = {"true", "yes", "1"};
  static constexpr const char* kFalse[] = {"false", "no", "0"};
  for (const char* t : kTrue)
    if (Compare(t)) return value = true, true;
  for (const char* f : kFalse)
    if (Compare(f)) return value = false, true;
  return false;
}

bool QORDXUnicodeString::IsISO8601DateTime() const { return QORTime::ParseISO8601(View()); }

QORDXUnicodeString QORDXUnicodeString::GetFileName() const {
  const std::size_t sep = LastSeparator(View());
  return sep == std::string_view::npos ? *this : QORDXUnicodeString(View().substr(sep + 1));
}

QORDXUnicodeString QORDXUnicodeString::GetDirectory() const {
  const std::size_t sep = LastSeparator(View());
  if (sep == std::string_view::npos) return {};
  return QORDXUnicodeString(View().substr(0, sep == 0 ? 1 : sep));
}

QORDXUnicodeString QORDXUnicodeString::GetExtension() const {
  const QORDXUnicodeString name = GetFileName();
  const std::size_t dot = name.View().rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return QORDXUnicodeString(name.View().substr(dot));
}

QORDXUnicodeString QORDXUnicodeString::GetFileNameWithoutExtension() const {
  const QORDXUnicodeString name = GetFileName();
  const std::size_t dot = name.View().rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return QORDXUnicodeString(name.View().substr(0, dot));
}

QORDXUnicodeString& QORDXUnicodeString::AppendPath(const QORUnicodeString& piece) {
  if (!IsEmpty() && !View().ends_with('/') && !View().ends_with('\\')) *this += "/";
  *this += piece;
  return *this;
}
