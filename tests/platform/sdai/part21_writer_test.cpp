// The Part 21 writer: exact text of a small model, token tables, and failed writes.
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "Part21Text.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "SdaiTestSupport.h"

namespace {

using namespace sdaitest;
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, so the comparisons are byte for byte. A file
// that cannot be opened gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds to the base fixture a folder of its own for the written files, and undoes the settings that
// outlive a single test.
class Part21WriterTest : public SdaiTest {
 protected:
  void SetUp() override {
    SdaiTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder. What
    // an earlier run with the same id may have left is removed first, as Listing() must start from
    // an empty folder.
    dir_ = fs::temp_directory_path() / ("part21_writer_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // The settings object and the environment belong to the whole process. Left as they are, the
    // author or the fixed time of the golden test would show up in the files of later tests.
    QORStepSettings::Instance().Reset();
    ::unsetenv("SOURCE_DATE_EPOCH");
    // Comes last because it reports the error events nobody expected and then deletes the models.
    SdaiTest::TearDown();
  }
  // Names in the folder, to see that no temporary file was left.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(Part21WriterTest, GoldenTextOfASmallModel) {
  QORStepSettings& settings = QORStepSettings::Instance();
  ASSERT_EQ(settings.Set("description", "A test"), S_OK);
  ASSERT_EQ(settings.Set("author", "Ann O'Hara"), S_OK);
  ASSERT_EQ(settings.Set("organization", "Tervalon"), S_OK);
  ASSERT_EQ(settings.Set("preprocessor", "pre 1.0"), S_OK);
  ASSERT_EQ(settings.Set("originating_system", "host"), S_OK);
  ASSERT_EQ(settings.Set("authorization", "none"), S_OK);
  ::setenv("SOURCE_DATE_EPOCH", "1798386320", 1);

  DXSdaiAppInstance* origin = Point(0, 0, 0);
  // 3 * 25.4 is not 76.2 in binary floating point; the nearest shortest text is 76.19999999999999,
  // which the expected file shows.
  DXSdaiAppInstance* p = Point(1 * 25.4, 2 * 25.4, 3 * 25.4);
  // Replaces the empty name set by Point(). One string covers a doubled quote, a doubled backslash
  // and a character outside ASCII.
  p->PutAttr("NAME", sdaiSTRING, DXSdaiString("it's a\\b é"));
  DXSdaiAppInstance* vertex = New("VERTEX_POINT");
  vertex->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  vertex->PutAttr("VERTEX_GEOMETRY", sdaiINSTANCE, p);
  DXSdaiAppInstance* dir = New("DIRECTION");
  dir->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  DXSdaiAggrInstance* ratios = dir->CreateAggrInstance("DIRECTION_RATIOS");
  for (double r : {0.0, 0.0, 1.0}) ratios->AddMember(r);
  DXSdaiAppInstance* vector = New("VECTOR");
  vector->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  vector->PutAttr("ORIENTATION", sdaiINSTANCE, dir);
  // An integer put under sdaiREAL is stored as a real and so written as "1." with its point.
  vector->PutAttr("MAGNITUDE", sdaiREAL, 1);
  DXSdaiAppInstance* line = New("LINE");
  line->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  line->PutAttr("PNT", sdaiINSTANCE, origin);
  line->PutAttr("DIR", sdaiINSTANCE, vector);
  DXSdaiAppInstance* edgeCurve = New("EDGE_CURVE");
  edgeCurve->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  edgeCurve->PutAttr("EDGE_START", sdaiINSTANCE, vertex);
  edgeCurve->PutAttr("EDGE_END", sdaiINSTANCE, vertex);
  edgeCurve->PutAttr("EDGE_GEOMETRY", sdaiINSTANCE, line);
  edgeCurve->PutAttr("SAME_SENSE", sdaiBOOLEAN, THEsdaiTRUE);
  DXSdaiAppInstance* edge = New("ORIENTED_EDGE");
  edge->PutAttr("NAME", sdaiSTRING, DXSdaiString(""));
  // EDGE_START and EDGE_END are left alone: they are derived in ORIENTED_EDGE, and the writer puts
  // "*" in their places.
  edge->PutAttr("EDGE_ELEMENT", sdaiINSTANCE, edgeCurve);
  edge->PutAttr("ORIENTATION", sdaiBOOLEAN, THEsdaiFALSE);
  DXSdaiAppInstance* unit = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  // The letter P tells the two attributes apart: PREFIX gets MILLI, NAME gets METRE. DIMENSIONS is
  // derived and appears as "*" inside NAMED_UNIT.
  for (const char* attr : {"PREFIX", "NAME"}) {
    DXSdaiAttrDefinition* a = unit->GetEntityDefinition()->AttrDefinition(attr);
    unit->PutAttr(a, sdaiENUMERATION, QORStepTools::GetSdaiEnum(attr[0] == 'P' ? "MILLI" : "METRE", a));
  }
  DXSdaiAppInstance* measure = New("LENGTH_MEASURE_WITH_UNIT");
  DXSdaiAttrDefinition* value = measure->GetEntityDefinition()->AttrDefinition("VALUE_COMPONENT");
  DXSdaiSelectH length(value, 2.5);
  // Without the underlying type the select would hold a bare number; with it the value is written
  // as LENGTH_MEASURE(2.5).
  length.SetUnderlyingType(model_->Underlying_schema()->Type("LENGTH_MEASURE"));
  measure->PutAttr(value, sdaiSELECT, length);
  measure->PutAttr("UNIT_COMPONENT", sdaiINSTANCE, unit);
  DXSdaiAppInstance* offset = New("COORDINATED_UNIVERSAL_TIME_OFFSET");
  // The parameter between this one and SENSE stays unset, which is written as "$".
  offset->PutAttr("HOUR_OFFSET", sdaiINTEGER, -1);
  offset->PutAttr("SENSE", sdaiENUMERATION, DXSdaiEnum(offset->GetEntityDefinition()->AttrDefinition("SENSE"), 0));
  DXSdaiAppInstance* curve = New("COMPOSITE_CURVE");
  curve->PutAttr("NAME", sdaiSTRING, DXSdaiString("c"));
  // Creates the list but adds no members. An empty aggregate is written as "()", which is
  // different from an unset one.
  curve->CreateAggrInstance("SEGMENTS");
  curve->PutAttr("SELF_INTERSECT", sdaiLOGICAL, THEsdaiUNKNOWN);

  const fs::path target = dir_ / "golden.stp";
  ASSERT_EQ(QORStepTools::WriteExchangeStructure(model_, target.string()), 1);
  // Instances are numbered from 1 in the order of their creation. The time stamp comes from
  // SOURCE_DATE_EPOCH: 1798386320 seconds is 2026-12-27 15:45:20 in UTC. FILE_NAME holds only the
  // last part of the path, so the text does not depend on the folder.
  EXPECT_EQ(ReadText(target),
            "ISO-10303-21;\n"
            "HEADER;\n"
            "FILE_DESCRIPTION(('A test'),'2;1');\n"
            "FILE_NAME('golden.stp','2026-12-27T15:45:20+00:00',('Ann O''Hara'),('Tervalon'),'pre 1.0','host',"
            "'none');\n"
            "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }'));\n"
            "ENDSEC;\n"
            "DATA;\n"
            "#1=CARTESIAN_POINT('',(0.,0.,0.));\n"
            "#2=CARTESIAN_POINT('it''s a\\\\b \\X2\\00E9\\X0\\',(25.4,50.8,76.19999999999999));\n"
            "#3=VERTEX_POINT('',#2);\n"
            "#4=DIRECTION('',(0.,0.,1.));\n"
            "#5=VECTOR('',#4,1.);\n"
            "#6=LINE('',#1,#5);\n"
            "#7=EDGE_CURVE('',#3,#3,#6,.T.);\n"
            "#8=ORIENTED_EDGE('',*,*,#7,.F.);\n"
            "#9=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
            "#10=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(2.5),#9);\n"
            "#11=COORDINATED_UNIVERSAL_TIME_OFFSET(-1,$,.AHEAD.);\n"
            "#12=COMPOSITE_CURVE('c',(),.U.);\n"
            "ENDSEC;\n"
            "END-ISO-10303-21;\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"golden.stp"});
}

TEST_F(Part21WriterTest, IfcModelsUnderTheirSchemaAndTheCurrentTime) {
  DXSdaiModel* ifc = NewModel("IFC4");
  DXSdaiAppInstance* p = New("IFCCARTESIANPOINT", ifc);
  DXSdaiAggrInstance* c = p->CreateAggrInstance("COORDINATES");
  c->AddMember(1.5);
  c->AddMember(-2.0);
  const fs::path target = dir_ / "model.ifc";
  ASSERT_EQ(QORStepTools::WriteExchangeStructure(ifc, target.string()), 1);
  const std::string text = ReadText(target);
  // This schema has no object identifier, so its name stands alone.
  EXPECT_NE(text.find("\nFILE_SCHEMA(('IFC4'));\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n#1=IFCCARTESIANPOINT((1.5,-2.));\n"), std::string::npos) << text;
  // With SOURCE_DATE_EPOCH unset the time is the current one, so only its form can be checked.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(FILE_NAME\('model\.ifc','\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00',)")))
      << text;
}

TEST_F(Part21WriterTest, ManyInstancesOneALineInOrder) {
  constexpr int kPoints = 30000;  // several arena chunks
  // The coordinates follow from the index, so each line can be predicted: the first point, i = 0,
  // is line #1 with (0.,0.5,-1.).
  for (int i = 0; i < kPoints; ++i) Point(i, 0.5, -i - 1);
  const fs::path target = dir_ / "many.stp";
  ASSERT_EQ(QORStepTools::WriteExchangeStructure(model_, target.string()), 1);
  std::ifstream in(target);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Skips the header and the section lines; only instance lines start with "#".
    if (line.rfind("#", 0) != 0) continue;
    ++n;
    char expected[96];
    std::snprintf(expected, sizeof expected, "#%d=CARTESIAN_POINT('',(%d.,0.5,%d.));", n, n - 1, -n);
    if (line != expected) {
      // Stops at the first wrong line, because one lost or swapped instance would make all the
      // following ones differ too.
      ADD_FAILURE() << line << " instead of " << expected;
      break;
    }
  }
  EXPECT_EQ(n, kPoints);
}

TEST_F(Part21WriterTest, AFailedWriteLeavesNoTarget) {
  Point(1, 2, 3);
  const fs::path missing = dir_ / "missing" / "out.stp";
  EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, missing.string()), 0);
  // Besides checking the event this empties the list; otherwise TearDown would report it as
  // unexpected.
  ExpectError(DXSdaiErrorEvent::sdaiSY_ERR, "folder missing");
  EXPECT_FALSE(fs::exists(missing));

  // The target is a folder: the rename fails after the data are written; nothing is left.
  const fs::path folder = dir_ / "taken.stp";
  fs::create_directory(folder);
  EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, folder.string()), 0);
  ExpectError(DXSdaiErrorEvent::sdaiSY_ERR, "target is a folder");
  EXPECT_TRUE(fs::is_directory(folder));
  // The folder that was there is untouched, and no temporary file lies beside it.
  EXPECT_EQ(Listing(), std::vector<std::string>{"taken.stp"});

  EXPECT_EQ(QORStepTools::WriteExchangeStructure(nullptr, (dir_ / "x.stp").string()), 0);
  ExpectError(DXSdaiErrorEvent::sdaiMO_NEXS, "null model");
  EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, ""), 0);
  ExpectError(DXSdaiErrorEvent::sdaiSY_ERR, "empty path");
}

TEST_F(Part21WriterTest, ReplacesAnExistingTargetWhole) {
  const fs::path target = dir_ / "old.stp";
  // The stream is a temporary, closed at the end of this statement, so the old content is on disk
  // before the writer runs. It is far longer than the new file, so any remainder of it would show.
  std::ofstream(target) << std::string(100000, 'x');
  Point(1, 2, 3);
  ASSERT_EQ(QORStepTools::WriteExchangeStructure(model_, target.string()), 1);
  const std::string text = ReadText(target);
  EXPECT_EQ(text.rfind("ISO-10303-21;\n", 0), 0u);
  // The last 26 characters are "ENDSEC;" and "END-ISO-10303-21;" with their line ends, 8 + 18;
  // nothing may follow them.
  EXPECT_EQ(text.substr(text.size() - 26), "ENDSEC;\nEND-ISO-10303-21;\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"old.stp"});
}

TEST(Part21Text, StringEscapes) {
  struct Case {
    const char* text;
    const char* token;
  };
  // Control characters take the one-byte form \X\, characters up to FFFF four hex digits within
  // \X2\, higher ones eight within \X4\. Each byte of ill-formed UTF-8 becomes one FFFD, so the
  // three bytes of an encoded surrogate give three.
  const Case cases[] = {
      {"", "''"},
      {"it's", "'it''s'"},
      {"a\\b", "'a\\\\b'"},
      {"é", "'\\X2\\00E9\\X0\\'"},
      {"😀", "'\\X4\\0001F600\\X0\\'"},
      {"\n", "'\\X\\0A'"},
      {"tab\there\x7F", "'tab\\X\\09here\\X\\7F'"},
      {"Größe €", "'Gr\\X2\\00F600DF\\X0\\e \\X2\\20AC\\X0\\'"},  // one run per stretch of characters
      {"é😀ü", "'\\X2\\00E9\\X0\\\\X4\\0001F600\\X0\\\\X2\\00FC\\X0\\'"},
      {"bad \xFF\xC3 end", "'bad \\X2\\FFFDFFFD\\X0\\ end'"},  // ill-formed UTF-8
      {"\xED\xA0\x80", "'\\X2\\FFFDFFFDFFFD\\X0\\'"},          // an encoded surrogate
  };
  for (const Case& c : cases) {
    // AppendString adds to what is already there, so each case needs a fresh string.
    std::string out;
    sdai::p21::AppendString(out, c.text);
    EXPECT_EQ(out, c.token) << c.text;
  }
}

std::string Real(double v) {
  char text[sdai::p21::kRealChars];
  // The result of FormatReal marks where the text ends, so the buffer needs no terminating null.
  return std::string(text, sdai::p21::FormatReal(v, text));
}

TEST(Part21Text, RealsAreShortestAndReadBack) {
  struct Case {
    double value;
    const char* token;
  };
  const Case cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1.E+20"},
      {-0.0, "-0."},
      {0.0, "0."},
      {5e-324, "5.E-324"},
      {25.4 * 3, "76.19999999999999"},
      {25.4, "25.4"},
      {1e-5, "1.E-05"},
      {100.0, "100."},
      {-1.5, "-1.5"},
      {123456789012.0, "123456789012."},
      {DBL_MAX, "1.7976931348623157E+308"},
      {-2.2250738585072014e-308, "-2.2250738585072014E-308"},
  };
  for (const Case& c : cases) EXPECT_EQ(Real(c.value), c.token) << c.token;

  // Any finite double reads back bit for bit, in the REAL form of the standard, and has the
  // digits of std::to_chars's shortest text: random bit patterns, coordinates, large integers,
  // and decimals with few digits (the common case, which takes a path of its own).
  const std::regex real(R"(-?\d+\.\d*(E[+-]\d+)?)");
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(21);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Random bit patterns include infinities and NaNs, which have no REAL form.
    if (std::isfinite(v)) values.push_back(v);
  }
  for (int i = 0; i < 100000; ++i) {
    // The random shift spreads the integers evenly over their bit lengths, from 64 bits down to
    // one, where unshifted numbers would nearly all be huge. Divided by a power of ten up to 10^7
    // they give decimals, such as 12345 / 10^3 = 12.345.
    const double m = static_cast<double>(random() >> (random() % 64));
    values.push_back((i % 2 ? -m : m) / std::pow(10.0, static_cast<double>(random() % 8)));
  }
  for (double range : {1e3, 1e17}) {
    std::uniform_real_distribution<double> uniform(-range, range);
    for (int i = 0; i < 20000; ++i) values.push_back(uniform(random));
    for (int i = 0; i < 2000; ++i) values.push_back(std::round(uniform(random)));
  }
  for (double p = 1; p < 1e300; p *= 10) values.insert(values.end(), {p, 1 / p, 3 * p, 7 / p});
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    const std::string text = Real(v);
    if (i % 16 == 0) {
      ASSERT_TRUE(std::regex_match(text, real)) << text;
    }
    const double back = std::strtod(text.c_str(), nullptr);
    // Compares the bits and not the values, since 0.0 == -0.0 would hide a lost sign.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    char shortest[64];
    std::string reference(shortest, std::to_chars(shortest, shortest + sizeof shortest, v).ptr);
    const std::size_t e = reference.find('e');
    if (e != std::string::npos) reference[e] = 'E';
    // Without an exponent find gives npos, and the minimum is then the whole length.
    const std::size_t mantissaEnd = std::min(e, reference.size());
    // std::to_chars leaves out the point for whole mantissas, but a REAL needs one. It goes before
    // the exponent: "1E+20" becomes "1.E+20" and "100" becomes "100.", while "25.4" stays as it
    // is.
    if (reference.find('.') >= mantissaEnd) reference = reference.substr(0, mantissaEnd) + "." + reference.substr(mantissaEnd);
    ASSERT_EQ(text, reference) << std::hexfloat << v;
  }
}

}  // namespace
