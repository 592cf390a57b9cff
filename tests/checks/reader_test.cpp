// The strict Part 21 reader of "the schema check": values read back, string decoding, and the
// syntax faults it must refuse with their line.
#include <gtest/gtest.h>

#include "StepCheck.h"

namespace stepcheck {
namespace {

std::string Wrap(std::string_view data) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
         "FILE_NAME('a','2024-01-01T00:00:00',(''),(''),'','','');\n"
         "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }'));\nENDSEC;\nDATA;\n" +
         std::string(data) + "ENDSEC;\nEND-ISO-10303-21;\n";
}

TEST(Part21Reader, ReadsEveryKindOfParameter) {
  File f = ReadText(Wrap(
      "/* a comment */ #1 = CARTESIAN_POINT('p', (0.0, -1.5, 2.E3));\n"
      "#2=MEASURE_REPRESENTATION_ITEM('m',LENGTH_MEASURE(2.5),#3);\n"
      "#3 = FOO($, *, .T., 42, -7, \"3F\", ((1,2),(3)), ());\n"
      "#10 = (GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))\n"
      "  REPRESENTATION_CONTEXT('c','3D'));\n"));
  ASSERT_EQ(f.instances.size(), 4u);
  EXPECT_EQ(f.Schemas(), std::vector<std::string>{"AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }"});
  ASSERT_NE(f.Header("FILE_NAME"), nullptr);
  EXPECT_EQ(f.Header("FILE_POPULATION"), nullptr);

  const Instance& p = f.Get(1);
  EXPECT_EQ(p.Name(), "CARTESIAN_POINT");
  EXPECT_EQ(p.line, 8u);
  EXPECT_EQ(p.Param(0).As<std::string>(), "p");
  const auto& xyz = p.Param(1).As<List>().items;
  ASSERT_EQ(xyz.size(), 3u);
  EXPECT_EQ(xyz[1].As<double>(), -1.5);
  EXPECT_EQ(xyz[2].As<double>(), 2000.0);

  const Typed& t = f.Get(2).Param(1).As<Typed>();
  EXPECT_EQ(t.type, "LENGTH_MEASURE");
  EXPECT_EQ(t.Inner().As<double>(), 2.5);
  EXPECT_EQ(f.Deref(f.Get(2).Param(2)).id, 3u);

  const auto& q = f.Get(3).Params();
  EXPECT_TRUE(q[0].Is<Unset>());
  EXPECT_TRUE(q[1].Is<Derived>());
  EXPECT_EQ(q[2].As<Enum>().item, "T");
  EXPECT_EQ(q[3].As<std::int64_t>(), 42);  // integers stay integers
  EXPECT_EQ(q[4].As<std::int64_t>(), -7);
  EXPECT_EQ(q[5].As<Binary>().hex, "3F");
  EXPECT_EQ(q[6].As<List>().items[0].As<List>().items[1].As<std::int64_t>(), 2);
  EXPECT_TRUE(q[7].As<List>().items.empty());

  const Instance& c = f.Get(10);
  EXPECT_TRUE(c.complex);
  EXPECT_EQ(c.Name(), "GEOMETRIC_REPRESENTATION_CONTEXT+GLOBAL_UNIT_ASSIGNED_CONTEXT+REPRESENTATION_CONTEXT");
  EXPECT_EQ(c.Params("GEOMETRIC_REPRESENTATION_CONTEXT")[0].As<std::int64_t>(), 3);
  EXPECT_EQ(c.Params("REPRESENTATION_CONTEXT")[1].As<std::string>(), "3D");
  EXPECT_THROW(c.Params(), std::logic_error);
  EXPECT_THROW(c.Params("POINT"), std::out_of_range);

  EXPECT_EQ(f.ByEntity("REPRESENTATION_CONTEXT").size(), 1u);
  EXPECT_EQ(f.ByEntity("CARTESIAN_POINT").size(), 1u);
  EXPECT_EQ(f.Find(99), nullptr);
  EXPECT_THROW(f.Get(99), std::out_of_range);
}

TEST(Part21Reader, DecodesStringsToUtf8) {
  const std::pair<const char*, const char*> cases[] = {
      {R"('it''s')", "it's"},
      {R"('a\\b')", "a\\b"},
      {R"('\X\E9t\X\E9')", "\xC3\xA9t\xC3\xA9"},
      {R"('\X2\00E9263A\X0\!')", "\xC3\xA9\xE2\x98\xBA!"},
      {R"('\X2\D83DDE00\X0\')", "\xF0\x9F\x98\x80"},
      {R"('\X4\0001F600\X0\')", "\xF0\x9F\x98\x80"},
      {R"('\S\i')", "\xC3\xA9"},
      {"'long\r\n line'", "long line"},
      {"''", ""},
  };
  for (const auto& [literal, utf8] : cases) {
    File f = ReadText(Wrap(std::string("#1=A(") + literal + ");\n"));
    EXPECT_EQ(f.Get(1).Param(0).As<std::string>(), utf8) << literal;
  }
}

TEST(Part21Reader, RefusesSyntaxFaultsWithTheirLine) {
  struct Case {
    const char* data;
    std::size_t line;
    const char* message;
  };
  // Data starts on line 8 of the wrapped file.
  const Case cases[] = {
      {"#1=A('x')\n#2=B();\n", 9, "';' expected"},
      {"#1=A('it's');\n", 8, "',' or ')' expected"},
      {"#1=A('open);\n", 8, "unterminated string"},
      {"#1=A(1.0e5);\n", 8, "malformed number"},
      {"#1=A(1E5);\n", 8, "malformed number"},
      {"#1=A(.5);\n", 8, "enumeration item expected"},
      {"#1=A(.T);\n", 8, "'.' expected after enumeration item"},
      {"#1=A(99999999999999999999);\n", 8, "integer out of range"},
      {R"(#1=A('\Q\');)", 8, "unknown string escape"},
      {R"(#1=A('\X\e9');)", 8, "upper-case hex digit expected"},
      {R"(#1=A('\X2\00E9');)", 8, "upper-case hex digit expected"},
      {R"(#1=A('\X2\DC00\X0\');)", 8, "invalid code point"},
      {"#1=A('caf\xC3\xA9');\n", 8, "character outside the basic alphabet"},
      {"#1=A(\"4F\");\n", 8, "unused bits"},
      {"\n\n#1=A(#);\n", 10, "instance id expected"},
      {"#1=A(1)\n;\n#2=B(/* open\n\n", 10, "unterminated comment"},
      {"#1=A((1,2);\n", 8, "',' or ')' expected"},
      {"#1=A(1);\n#2 B(1);\n", 9, "'=' expected"},
      {"#1=(A(1) B(2);\n", 8, "keyword expected"},
  };
  for (const Case& c : cases) {
    try {
      ReadText(Wrap(c.data));
      ADD_FAILURE() << "accepted: " << c.data;
    } catch (const SyntaxError& e) {
      EXPECT_EQ(e.line, c.line) << c.data << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.data << " -> " << e.what();
    }
  }
}

TEST(Part21Reader, RefusesBrokenFileStructure) {
  const std::pair<std::string, const char*> cases[] = {
      {"HEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n", "ISO-10303-21 expected"},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nENDSEC;\nEND-ISO-10303-21;\n", "DATA section expected"},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\n", "END-ISO-10303-21 expected"},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n#1=A();\n", "text after"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadText(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const SyntaxError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadFile("/nonexistent/file.stp"), std::runtime_error);
}

TEST(Part21Reader, AcceptsNamedDataSectionsAndKeepsDuplicates) {
  File f = ReadText(
      "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'3;1');ENDSEC;"
      "DATA('one',('S'));#1=A(1);#1=B(2);ENDSEC;DATA;#2=C(3);ENDSEC;END-ISO-10303-21;");
  ASSERT_EQ(f.instances.size(), 3u);
  EXPECT_EQ(f.Get(1).Name(), "A");  // the first of a repeated id answers
  EXPECT_EQ(f.Get(2).Name(), "C");
}

}  // namespace
}  // namespace stepcheck
