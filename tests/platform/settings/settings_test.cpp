/*
 * Exercises the process-wide store of STEP settings and the readers built on it: the protocol and
 * unit tools, the options object and the exchange option store. A text value goes in through Set,
 * which checks it against the key's table entry; it comes back as text or number, or as a
 * predicate, schema name or conversion factor derived from it. Since the settings are shared by
 * the whole process, the tests that change them hold a guard that resets them on entry and exit.
 * Other tests compare the key table itself with the STEP tools and with the README.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "QORString.h"

namespace {
// Resets on both sides of a test: the constructor drops what earlier code left in the shared
// store, and the destructor also runs when an ASSERT returns early, so a failing test does not
// change the next one's starting values.
struct SettingsGuard {
  SettingsGuard() { QORStepSettings::Instance().Reset(); }
  ~SettingsGuard() { QORStepSettings::Instance().Reset(); }
};
}  // namespace

TEST(StepSettings, DefaultsAndUnknownKeys) {
  SettingsGuard guard;
  auto& s = QORStepSettings::Instance();
  EXPECT_EQ(s.Value("protocol"), "AP214");
  EXPECT_EQ(s.IntValue("unit"), 0);
  EXPECT_EQ(s.Set("no_such_key", "1"), E_INVALIDARG);
  // Reading an unknown key is not an error: it gives empty text. Only Set reports the bad name.
  EXPECT_TRUE(s.Value("no_such_key").IsEmpty());
  EXPECT_EQ(s.Set("protocol", "AP242E2"), S_OK);
  EXPECT_EQ(s.Value("protocol"), "AP242E2");
  EXPECT_TRUE(s.IsSet("protocol"));
  s.Reset();
  EXPECT_FALSE(s.IsSet("protocol"));
  for (const auto& key : QORStepSettings::Keys()) EXPECT_FALSE(key.meaning.empty()) << key.name;
}

// Numbers and the protocol are kept between reads (the writers read them per element): every
// change, a Set or a Reset, is read back at once, and a refused Set changes nothing.
TEST(StepSettings, NumbersAndTheProtocolFollowEveryChange) {
  SettingsGuard guard;
  auto& s = QORStepSettings::Instance();
  // This read comes before the Set on purpose: it lets the number be kept, so a kept 0 that
  // outlives the change would show in the reads below.
  EXPECT_EQ(s.IntValue("unit"), 0);
  EXPECT_TRUE(QORStepTools::IsAP214Requested());
  // Generations are compared only for being equal or different. An accepted Set must move the
  // number and a refused one must not, so a reader can use it to tell whether its kept values are
  // still good.
  const std::uint32_t before = s.Generation();
  ASSERT_EQ(s.Set("unit", "4"), S_OK);
  EXPECT_NE(s.Generation(), before);
  EXPECT_EQ(s.IntValue("unit"), 4);
  EXPECT_EQ(QORStepTools::GetUnit(), 4);
  const std::uint32_t set = s.Generation();
  EXPECT_EQ(s.Set("unit", "9"), E_INVALIDARG);
  EXPECT_EQ(s.Generation(), set);
  EXPECT_EQ(s.IntValue("unit"), 4);
  ASSERT_EQ(s.Set("protocol", "IFC4"), S_OK);
  // IsIFC2X3Requested is true for IFC4 as well, so it answers for more than the 2X3 schema and
  // cannot tell the two apart.
  EXPECT_TRUE(QORStepTools::IsIFC2X3Requested());
  EXPECT_TRUE(QORStepTools::IsIFC4Requested());
  // Changing the protocol must leave the unit alone, although both are kept between reads.
  EXPECT_EQ(s.IntValue("unit"), 4);
  ASSERT_EQ(s.Set("unit", "1"), S_OK);
  EXPECT_EQ(s.IntValue("unit"), 1);
  s.Reset();
  EXPECT_EQ(s.IntValue("unit"), 0);
  EXPECT_FALSE(QORStepTools::IsIFC2X3Requested());
  EXPECT_TRUE(QORStepTools::IsAP214Requested());
  // An unknown key reads as 0, which is also the valid number for the default unit, so the number
  // alone does not reveal a misspelt key.
  EXPECT_EQ(s.IntValue("no_such_key"), 0);
}

// Every key checks its values when they are set: a refused value leaves the setting as it was,
// and the refusal names the key, the value and what the key allows.
TEST(StepSettings, EveryKeyChecksItsValues) {
  SettingsGuard guard;
  auto& s = QORStepSettings::Instance();
  struct Row {
    const char* key;
    std::vector<const char*> accepted, refused;
  };
  // Numbers must fill the whole text in plain form: "2x", " 1", "+1" and "01" are refused where a
  // lenient parser would take them. Protocol and schema names are accepted in lower case too, but
  // "AP214 " with its trailing space is not. An empty text is a valid value for some keys, such as
  // kinematics and trace, and a refused one for others.
  const Row rows[] = {
      {"protocol", {"AP203", "ap242e4", "IFC4X3_ADD2"}, {"AP999", "", "AP214 ", "IFC"}},
      {"unit", {"0", "5"}, {"6", "-1", "1.5", "abc", "", "2x", "+1", " 1"}},
      {"assembly_mode", {"0", "6"}, {"7", "9", "-1", "abc", "2x", ""}},
      {"tess_mode", {"0", "2"}, {"3", "-1"}},
      {"tess_edges", {"0", "3"}, {"4", "-1"}},
      {"compress", {"0", "1"}, {"yes", "true", "2", "", "01"}},
      {"materials", {"1"}, {"on"}},
      {"kinematics", {"", "0", "2"}, {"3", "-1", "x"}},
      // The bounds are taken; what a modeller refuses, or whose multiples overflow, is not.
      {"tolerance",
       {"0.01", "1e-4", "2", "1e-6", "10"},
       {"0", "-1", "abc", "inf", "nan", "1,5", " 0.1", "", "1e308", "1e400", "9e-7", "1e-320", "10.5"}},
      {"validation_level", {"0", "3"}, {"-1", "x"}},
      {"internal_version", {"0", "2"}, {"-2", "1.0"}},
      {"trace_level", {"0", "10"}, {"-1", "ten"}},
      {"xml_schema", {"QORSTEPXML_AP242Ed4", "qorstepxml_ap242ed1"}, {"AP242", ""}},
      {"trace", {"", "stderr"}, {"/no/such/folder/trace.txt"}},
      {"author", {"", "Ann O'Hara", "anything at all"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    for (const char* value : r.accepted) {
      // The text starts filled so that the check below proves that a successful Set clears it,
      // rather than merely leaving it alone.
      std::string refusal = "stale";
      EXPECT_EQ(s.Set(r.key, value, &refusal), S_OK) << "'" << value << "'";
      EXPECT_EQ(s.Value(r.key), value);
      EXPECT_TRUE(refusal.empty());
    }
    // This is the last accepted value of the row, for example "5" for unit; each refused value
    // must leave exactly this text in place.
    const std::string before = s.Value(r.key).ToUTF8();
    for (const char* value : r.refused) {
      std::string refusal;
      EXPECT_EQ(s.Set(r.key, value, &refusal), E_INVALIDARG) << "'" << value << "'";
      EXPECT_EQ(s.Value(r.key), before) << "a refused value changes nothing";
      // The allowed text is taken from the key table, so the expected message follows the table
      // when a range is changed there.
      const QORStepSettings::Key* key = nullptr;
      for (const auto& k : QORStepSettings::Keys())
        if (k.name == r.key) key = &k;
      // The pointer is dereferenced in the next check, so a key missing from the table has to end
      // the test here.
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(refusal, "bad value '" + std::string(value) + "' for setting '" + r.key + "' (allowed: " +
                             std::string(key->allowed) + ")");
    }
  }
  // The trace row ends with "stderr" accepted and its one refused value changes nothing, so the
  // setting is emptied here before the remaining checks.
  s.Set("trace", "");
  std::string refusal;
  EXPECT_EQ(s.Set("no_such_key", "1", &refusal), E_INVALIDARG);
  EXPECT_EQ(refusal, "unknown setting 'no_such_key'");
  for (const auto& key : QORStepSettings::Keys()) {
    SCOPED_TRACE(key.name);
    EXPECT_FALSE(key.allowed.empty());
    // Set must accept each default, otherwise a caller could not put a key back to its default by
    // name.
    EXPECT_EQ(s.Set(key.name, key.defaultValue), S_OK) << "the default is allowed";
  }
}

// Every protocol the settings allow is one the STEP tools know, by its own name.
TEST(StepSettings, EveryAllowedProtocolIsKnownToTheTools) {
  SettingsGuard guard;
  std::string_view allowed;
  for (const auto& key : QORStepSettings::Keys())
    if (key.name == "protocol") allowed = key.allowed;
  int count = 0;
  // Walks a list separated by a comma and a space. With "AP203, AP214" the first end is 5 and the
  // next start 7; then find returns npos, min turns it into the length 12, and start becomes 14,
  // which ends the loop.
  for (std::size_t start = 0; start < allowed.size();) {
    const std::size_t end = std::min(allowed.find(", ", start), allowed.size());
    const std::string name(allowed.substr(start, end - start));
    ASSERT_EQ(QORStepSettings::Instance().Set("protocol", name), S_OK) << name;
    EXPECT_EQ(QORStepTools::GetProtocolName(), name);
    ++count;
    start = end + 2;
  }
  // A fixed count catches what the loop cannot: if the key were not found, the list would be empty
  // and no name would be checked. It has to be updated when a protocol is added or removed.
  EXPECT_EQ(count, 14);
}

// The README's table of settings is the store's: each key with its default and what it allows.
TEST(StepSettings, TheReadmeListsEveryKey) {
  // The path is built from this source file's own location, three folders below the README, so the
  // source tree must still be present when the test runs.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../README.md");
  ASSERT_TRUE(in) << "README.md";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& key : QORStepSettings::Keys()) {
    // The backticks and cell borders make the key match whole, so looking for trace does not stop
    // at the row of trace_level.
    const std::string start = "| `" + std::string(key.name) + "` | ";
    const std::size_t row = readme.find(start);
    ASSERT_NE(row, std::string::npos) << key.name;
    // If the row is the last line and has no newline, find gives npos and the length is huge;
    // substr then simply stops at the end of the text.
    const std::string line = readme.substr(row, readme.find('\n', row) - row);
    const std::string defaultCell = key.defaultValue.empty() ? "(empty)" : "`" + std::string(key.defaultValue) + "`";
    // The default has to be the very next cell. The 3 counts the closing " | ": a default of AP214
    // takes 7 characters with its backticks, so 10 are compared.
    EXPECT_EQ(line.substr(start.size(), defaultCell.size() + 3), defaultCell + " | ") << line;
    EXPECT_NE(line.find("| " + std::string(key.allowed) + " |"), std::string::npos) << line;
  }
}

TEST(StepTools, ProtocolPredicatesAndSchemaNames) {
  // The flags overlap by family: ap203 is true for the second edition and the Ext form too, and
  // ap214 also for its third edition, while the longer names mark one variant. The ifc flag is
  // checked against IsIFC2X3Requested, which must hold for IFC4X3_ADD2 as well.
  struct Row {
    const char* protocol;
    bool ap203, ap203e2, ap203ext, ap214, ap214e3, ap242, ifc;
    // The index does not follow the editions: AP214 has 2 while AP203E2 has 3. IFC protocols have
    // no index and give -1.
    int schemaIndex;
    const char* schema;
  };
  const Row rows[] = {
      {"AP203", 1, 0, 0, 0, 0, 0, 0, 0, "CONFIG_CONTROL_DESIGN"},
      {"AP203Ext", 1, 0, 1, 0, 0, 0, 0, 1, "CONFIG_CONTROL_DESIGN"},
      {"AP214", 0, 0, 0, 1, 0, 0, 0, 2, "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }"},
      {"AP203E2", 1, 1, 0, 0, 0, 0, 0, 3,
       "AP203_CONFIGURATION_CONTROLLED_3D_DESIGN_OF_MECHANICAL_PARTS_AND_ASSEMBLIES_MIM_LF { 1 0 10303 403 2 1 2 }"},
      {"AP214E3", 0, 0, 0, 1, 1, 0, 0, 4, "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }"},
      {"AP242E1", 0, 0, 0, 0, 0, 1, 0, 5, "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 1 1 4 }"},
      {"ap242e2", 0, 0, 0, 0, 0, 1, 0, 6, "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 3 1 4 }"},
      {"AP242E4", 0, 0, 0, 0, 0, 1, 0, 8, "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 5 1 4 }"},
      {"IFC2X3", 0, 0, 0, 0, 0, 0, 1, -1, "IFC2X3"},
      {"IFC4X3_ADD2", 0, 0, 0, 0, 0, 0, 1, -1, "IFC4X3_ADD2"},
  };
  SettingsGuard guard;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.protocol);
    ASSERT_EQ(QORStepSettings::Instance().Set("protocol", r.protocol), S_OK);
    EXPECT_EQ(QORStepTools::IsAP203Requested(), r.ap203);
    EXPECT_EQ(QORStepTools::IsAP203Ed2Requested(), r.ap203e2);
    EXPECT_EQ(QORStepTools::IsAP203ExtRequested(), r.ap203ext);
    EXPECT_EQ(QORStepTools::IsAP214Requested(), r.ap214);
    EXPECT_EQ(QORStepTools::IsAP214Ed3Requested(), r.ap214e3);
    EXPECT_EQ(QORStepTools::IsAP242Requested(), r.ap242);
    EXPECT_EQ(QORStepTools::IsIFC2X3Requested(), r.ifc);
    EXPECT_EQ(QORStepTools::GetSchemasForExport(), r.schemaIndex);
    EXPECT_EQ(QORStepTools::GetWriteSchemaName(), r.schema);
  }
}

// Getters here return a status, where 0 means given or on, so testing the result as a plain truth
// value reads it backwards. KinematicExportRequested is different: it returns the setting's
// number, or -1 when nothing was asked for.
TEST(StepTools, OptionsObjectAnswersZeroForOn) {
  SettingsGuard guard;
  // There is no options object until CreateCurrentOptions is called, and none again after
  // DeleteCurrentOptions, so callers must expect null.
  EXPECT_EQ(QORStepTools::GetStepOptions(), nullptr);
  ASSERT_EQ(QORStepOptions::CreateCurrentOptions(), 0);
  QORStepOptions* options = QORStepTools::GetStepOptions();
  ASSERT_NE(options, nullptr);
  double tolerance = 0.001;
  EXPECT_NE(options->GetTolerance(tolerance), 0);
  EXPECT_EQ(tolerance, 0.001);  // caller's default stays when nothing is given
  // The object was created before this change and still sees it, so it reads the store at each
  // call instead of copying the values at creation.
  QORStepSettings::Instance().Set("tolerance", "0.01");
  EXPECT_EQ(options->GetTolerance(tolerance), 0);
  EXPECT_EQ(tolerance, 0.01);
  QORStepSettings::Instance().Set("groups", "0");
  // Starts at 1 so that the 0 read below must have been written by the call.
  short groups = 1;
  EXPECT_EQ(options->GetGroupsSetting(groups), S_OK);
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(options->AnnotationsSetting(), 0);  // on by default
  EXPECT_EQ(QORStepOptions::KinematicExportRequested(), -1);
  QORStepSettings::Instance().Set("kinematics", "2");
  EXPECT_EQ(QORStepOptions::KinematicExportRequested(), 2);
  QORStepOptions::DeleteCurrentOptions();
  EXPECT_EQ(QORStepTools::GetStepOptions(), nullptr);
}

// This store is separate from the settings, so the guard would not empty it; the test deletes the
// instance itself. GetBooleanOption gives false both for "False" and for an absent name, and only
// GetOption tells them apart, with S_FALSE.
TEST(StepTools, ExchangeOptionStore) {
  QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance();
  ASSERT_NE(store, nullptr);
  store->SetVornConversionOptionForStep("Exchange_Mode", "True");
  store->SetVornConversionOptionForStep("NO_Geometry_Conversion", "False");
  QORUnicodeString value;
  EXPECT_EQ(store->GetOption("Exchange_Mode", value), S_OK);
  EXPECT_EQ(value, "True");
  EXPECT_TRUE(store->GetBooleanOption("Exchange_Mode"));
  EXPECT_FALSE(store->GetBooleanOption("NO_Geometry_Conversion"));
  EXPECT_EQ(store->GetOption("absent", value), S_FALSE);
  QORStepOptionsFromVorn::DeleteInstance();
  // GetInstance makes a fresh, empty store after a deletion, so the pointer held above must no
  // longer be used.
  EXPECT_FALSE(QORStepOptionsFromVorn::GetInstance()->GetBooleanOption("Exchange_Mode"));
  QORStepOptionsFromVorn::DeleteInstance();
}

TEST(StepTools, LengthUnits) {
  SettingsGuard guard;
  QORString name;
  EXPECT_EQ(QORStepTools::GetUnit(), 0);
  EXPECT_EQ(QORStepTools::GetConvertionFactor(name), 1.0);
  EXPECT_EQ(name, "MILLIMETRE");
  // The factor turns millimetres into the unit: one unit's worth of millimetres gives 1, and the
  // conversion-based unit's value component (the reciprocal) is exactly one unit in millimetres.
  const struct {
    const char* unit;
    const char* name;
    double millimetres;
  } units[] = {{"1", "INCH", 25.4}, {"2", "FOOT", 304.8}, {"3", "CENTIMETRE", 10.0}, {"4", "METRE", 1000.0},
               {"5", "MICROMETRE", 0.001}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.name);
    ASSERT_EQ(QORStepSettings::Instance().Set("unit", u.unit), S_OK);
    EXPECT_EQ(QORStepTools::GetUnit(), std::atoi(u.unit));
    const double factor = QORStepTools::GetConvertionFactor(name);
    EXPECT_EQ(name, u.name);
    // For INCH the factor is about 0.03937. The product may be a few rounding steps off 1, but the
    // reciprocal on the next line must be exactly 25.4, because EXPECT_EQ on doubles allows no
    // tolerance.
    EXPECT_DOUBLE_EQ(u.millimetres * factor, 1.0);
    EXPECT_EQ(1.0 / factor, u.millimetres);
  }
}
