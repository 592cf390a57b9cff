/*
 * Reads ini text into nested maps and writes such maps back as ini text. SetSettingsFile binds a
 * path and, for kRead, replaces the settings with what ParseIni finds. The writer first checks
 * that names and values would survive ParseIni unchanged, then builds the text and commits it
 * through a QORDXTempFile. Comments and the original order are lost in a round trip, since the
 * maps keep sorted names and values only.
 */
#include "QORDXKeyValueConfigFile.h"

#include <fstream>
#include <sstream>

#include "QORDXFileSystem.h"
#include "QORDXTempFile.h"

namespace {

std::string_view Trim(std::string_view s) {
  // With '\r' among the blanks, lines ending in CR LF read like those ending in LF.
  constexpr std::string_view blanks = " \t\r";
  const auto b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A text that reads back as itself: no line break, no blanks at its ends.
bool IsStable(std::string_view s) { return !HasLineBreak(s) && Trim(s).size() == s.size(); }

}  // namespace

HRESULT QORDXKeyValueConfigFile::SetSettingsFile(const QORUnicodeString& path, int operation) {
  if (path.IsEmpty()) return E_INVALIDARG;
  path_ = path;
  if (operation != kRead) return S_OK;
  std::ifstream in(QORDXFileSystem::ToNative(path), std::ios::binary);
  // On this failure the new path is already bound, while the settings stay as they were.
  if (!in) return E_FAIL;
  std::ostringstream text;
  text << in.rdbuf();
  settings_ = ParseIni(text.str());
  return S_OK;
}

void QORDXKeyValueConfigFile::SetValue(const QORUnicodeString& section, const QORUnicodeString& key,
                                       SETTING_VALUE value) {
  // Replaces the whole list of the key, creating section and key as needed.
  settings_[section][key] = std::move(value);
}

const SETTING_VALUE* QORDXKeyValueConfigFile::GetValue(const QORUnicodeString& section,
                                                       const QORUnicodeString& key) const {
  const auto s = settings_.find(section);
  if (s == settings_.end()) return nullptr;
  const auto k = s->second.find(key);
  // The pointer refers into the map: it stays good while other keys are added, but not once all
  // settings are replaced.
  return k == s->second.end() ? nullptr : &k->second;
}

SETTINGS QORDXKeyValueConfigFile::ParseIni(std::string_view text) {
  SETTINGS out;
  // Stays valid while sections are added, because a std::map does not move its elements.
  SETTING_SECTION* section = nullptr;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      // A repeated header continues the earlier section, and a header without keys still creates
      // one.
      section = &out[QORUnicodeString(Trim(line.substr(1, line.size() - 2)))];
      continue;
    }
    const auto eq = line.find('=');
    // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c". Lines without '=' or
    // without a key are skipped.
    if (eq == std::string_view::npos || eq == 0) continue;
    if (!section) section = &out[QORUnicodeString()];  // keys before any section header
    (*section)[QORUnicodeString(Trim(line.substr(0, eq)))].emplace_back(Trim(line.substr(eq + 1)));
  }
  return out;
}

HRESULT QORDXIniFileWriter::WriteSettingsToFile(const QORDXKeyValueConfigFile& config) {
  return WriteSettingsToFile(config.GetAllSettings(), config.GetSettingsFile());
}

std::string QORDXIniFileWriter::ToIniText(const SETTINGS& settings) {
  std::string out;
  for (const auto& [section, keys] : settings) {
    out += '[';
    out += section.View();
    out += "]\n";
    // Key "unit" with the values "mm" and "in" gives the lines "unit=mm" and "unit=in"; a key with
    // an empty list gives none.
    for (const auto& [key, values] : keys)
      for (const auto& value : values) {
        out += key.View();
        out += '=';
        out += value.View();
        out += '\n';
      }
  }
  return out;
}

HRESULT QORDXIniFileWriter::WriteSettingsToFile(const SETTINGS& settings, const QORUnicodeString& path) {
  if (path.IsEmpty()) return E_INVALIDARG;
  for (const auto& [section, keys] : settings) {
    // An empty section name passes: it is written as "[]" and reads back as empty.
    if (!IsStable(section.View()) || section.View().find(']') != std::string_view::npos) return E_INVALIDARG;
    for (const auto& [key, values] : keys) {
      const auto k = key.View();
      // A key starting with '[' could read back as a header, as in "[a=b]", and one starting with
      // ';' or '#' as a comment.
      if (k.empty() || !IsStable(k) || k.find('=') != std::string_view::npos || k.front() == '[' ||
          k.front() == ';' || k.front() == '#')
        return E_INVALIDARG;
      for (const auto& value : values)
        if (!IsStable(value.View())) return E_INVALIDARG;
    }
  }
  const std::string text = ToIniText(settings);
  QORDXTempFile out(QORDXFileSystem::ToNative(path));
  if (!out.IsOpen() || !out.Write(text.data(), text.size())) return E_FAIL;
  return out.Commit();
}
