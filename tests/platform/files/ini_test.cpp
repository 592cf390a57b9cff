/*
 * Checks that settings written by QORDXIniFileWriter come back unchanged through
 * QORDXKeyValueConfigFile. A config is bound to a path with SetSettingsFile, filled with
 * SetAllSettings and handed to the writer, which takes the path from it; a second overload takes
 * settings and path directly. With kRead, SetSettingsFile itself loads the file. Python and unzip
 * serve as outside readers of the text.
 */
#include <gtest/gtest.h>

#include "QORDXFileServices.h"
#include "QORDXIniFileWriter.h"
#include "QORDXKeyValueConfigFile.h"
#include "platform/files/files_test_util.h"

using namespace files_test;

namespace {
// Section, then key, then a list of values. The data covers spaces inside names and values,
// non-ASCII text, several values under one key, and a single empty value, which must not come back
// as an empty list.
SETTINGS Sample() {
  return SETTINGS{
      {"root files", {{"Names", {"model.stp"}}}},
      {"parts", {{"Files", {"a.stp", "b c.stp", "Größe.stp"}}, {"Count", {"3"}}, {"Empty", {""}}}},
  };
}
}  // namespace

TEST(IniFile, WriteThenReadBack) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  QORDXKeyValueConfigFile config;
  ASSERT_EQ(config.SetSettingsFile(dir.path() + "\\settings.ini", QORDXKeyValueConfigFile::kBindForWriting), S_OK);
  config.SetAllSettings(Sample());
  QORDXIniFileWriter writer;
  ASSERT_EQ(writer.WriteSettingsToFile(config), S_OK);

  QORDXKeyValueConfigFile read;
  ASSERT_EQ(read.SetSettingsFile(path, QORDXKeyValueConfigFile::kRead), S_OK);
  EXPECT_EQ(read.GetAllSettings(), Sample());
  const SETTING_VALUE* names = read.GetValue("root files", "Names");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(*names, SETTING_VALUE{"model.stp"});
  EXPECT_EQ(read.GetValue("root files", "names"), nullptr);  // keys are exact
  EXPECT_EQ(read.GetValue("absent", "Names"), nullptr);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST(IniFile, ArchiveIndexText) {
  TempDir dir;
  QORDXKeyValueConfigFile config;
  // With flags 0 a file that does not exist yet is no error, whereas kRead on an absent file gives
  // E_FAIL.
  ASSERT_EQ(config.SetSettingsFile(dir / "stpa.ini", 0), S_OK);
  config.SetAllSettings({{"root files", {{"Names", {"assembly.stp"}}}}});
  ASSERT_EQ(QORDXIniFileWriter().WriteSettingsToFile(config), S_OK);
  EXPECT_EQ(ReadFile(dir / "stpa.ini"), "[root files]\nNames=assembly.stp\n");

  // Python's configparser, which no one here wrote, reads it the same way.
  int status = -1;
  // Setting optionxform to str keeps configparser from lowercasing keys, so "Names" must match in
  // case too.
  const std::string value = RunCommand("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                                "c.read(sys.argv[1]); print(c['root files']['Names'], end='')\" " +
                                    Quote(dir / "stpa.ini") + " 2>/dev/null",
                                &status);
  if (status != 0) GTEST_SKIP() << "python3 not available";
  EXPECT_EQ(value, "assembly.stp");

  // The index goes into the archive beside the root file, as an export leaves it.
  ASSERT_EQ(QORDXFileServices::ArchiveFiles(dir / "out.stpa", {dir / "stpa.ini"}, 5), S_OK);
  EXPECT_EQ(RunCommand("unzip -p " + Quote(dir / "out.stpa") + " stpa.ini", &status), "[root files]\nNames=assembly.stp\n");
}

TEST(IniFile, ReadsForeignSyntax) {
  // Covers CRLF line ends, both comment signs, a pair before any header (filed under section ""),
  // trimming round names and values, a line without "=" (skipped), and a repeated key, whose
  // values add up in order.
  const SETTINGS s = QORDXKeyValueConfigFile::ParseIni(
      "; comment\r\n# other comment\r\nloose = 1\r\n[ root files ]\r\n  Names = a.stp \r\nNames=b.stp\r\nnot a pair\r\n");
  EXPECT_EQ(s, (SETTINGS{{"", {{"loose", {"1"}}}}, {"root files", {{"Names", {"a.stp", "b.stp"}}}}}));
}

TEST(IniFile, RefusesWhatCannotBeReadBackAndLeavesNoFile) {
  TempDir dir;
  QORDXIniFileWriter writer;
  // Each entry would read back as something else: a line break splits the line, "k=x" with value
  // "v" would become key "k" with value "x=v", ";k" would be a comment, and outer spaces would be
  // trimmed.
  const SETTINGS bad[] = {
      {{"sec\nx", {{"k", {"v"}}}}},
      {{"sec]", {{"k", {"v"}}}}},
      {{"s", {{"k=x", {"v"}}}}},
      {{"s", {{"", {"v"}}}}},
      {{"s", {{";k", {"v"}}}}},
      {{"s", {{"k", {"line\nbreak"}}}}},
      {{"s", {{"k", {" padded "}}}}},
  };
  for (const auto& settings : bad) EXPECT_EQ(writer.WriteSettingsToFile(settings, dir / "x.ini"), E_INVALIDARG);
  // The settings are valid here, so E_FAIL marks a failed write, as opposed to E_INVALIDARG for
  // refused input.
  EXPECT_EQ(writer.WriteSettingsToFile(Sample(), dir / "missing/x.ini"), E_FAIL);
  EXPECT_EQ(writer.WriteSettingsToFile(Sample(), ""), E_INVALIDARG);
  EXPECT_EQ(CountEntries(dir.path()), 0u);

  QORDXKeyValueConfigFile config;
  EXPECT_EQ(config.SetSettingsFile(dir / "absent.ini", QORDXKeyValueConfigFile::kRead), E_FAIL);
  EXPECT_EQ(config.SetSettingsFile("", 0), E_INVALIDARG);
}
