#pragma once
// Key-value settings files: sections of keys, each key holding a list of texts. Written in ini
// form by QORDXIniFileWriter:
//   [section]
//   key=value          (one line per element of the key's list)
#include <map>
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"

using SETTING_VALUE = std::vector<QORUnicodeString>;
using SETTING_SECTION = std::map<QORUnicodeString, SETTING_VALUE>;
using SETTINGS = std::map<QORUnicodeString, SETTING_SECTION>;

class QOR_EXPORT QORDXKeyValueConfigFile {
 public:
  // SetSettingsFile operations.
  enum : int {
    kBindForWriting = 0,  // the file is (re)written later; its content is not read
    kRead = 1,            // the file's settings are read now
  };

  // E_INVALIDARG for an empty path; with kRead, E_FAIL when the file cannot be read.
  HRESULT SetSettingsFile(const QORUnicodeString& path, int operation);
  const QORUnicodeString& GetSettingsFile() const { return path_; }

  void SetAllSettings(SETTINGS settings) { settings_ = std::move(settings); }
  const SETTINGS& GetAllSettings() const { return settings_; }
  void SetValue(const QORUnicodeString& section, const QORUnicodeString& key, SETTING_VALUE value);
  // Null when the section or key is absent.
  const SETTING_VALUE* GetValue(const QORUnicodeString& section, const QORUnicodeString& key) const;

  // Reads ini text: "[section]" lines, "key=value" lines (a repeated key adds to its list),
  // ";" or "#" comment lines; blanks around names and values are dropped.
  static SETTINGS ParseIni(std::string_view text);

 private:
  QORUnicodeString path_;
  SETTINGS settings_;
};

class QOR_EXPORT QORDXIniFileWriter {
 public:
  // Writes the settings to the file the configuration is bound to.
  HRESULT WriteSettingsToFile(const QORDXKeyValueConfigFile& config);
  // E_INVALIDARG when a name holds a line break or "]" / "=" where they would change the
  // meaning; the file appears only when completely written.
  HRESULT WriteSettingsToFile(const SETTINGS& settings, const QORUnicodeString& path);
  static std::string ToIniText(const SETTINGS& settings);
};
