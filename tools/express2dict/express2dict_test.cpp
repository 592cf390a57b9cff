// The EXPRESS reader on constructs the long forms at hand use rarely or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "DictionaryWriter.h"
#include "ExpressModel.h"

namespace {

using namespace express;

struct Compiled {
  Schema schema;
  ResolvedSchema resolved;

  const TypeRec& Type(const std::string& name) const {
    for (const TypeRec& t : resolved.types)
      if (t.name == name) return t;
    throw std::runtime_error("no type " + name);
  }
  const EntityRec& Entity(const std::string& name) const {
    for (const EntityRec& e : resolved.entities)
      if (e.decl->name == name) return e;
    throw std::runtime_error("no entity " + name);
  }
  std::vector<std::string> Attributes(const std::string& entity) const {
    std::vector<std::string> out;
    for (const AttrRec& a : Entity(entity).attrs) out.push_back(a.name);
    return out;
  }
  std::vector<std::string> Selections(const std::string& select) const {
    std::vector<std::string> out;
    for (int s : Type(select).selections) out.push_back(resolved.types[s].name);
    return out;
  }
};

Compiled Compile(const std::string& text) {
  Compiled c{ParseSchema(text), {}};
  c.resolved = Resolve(c.schema);
  return c;
}

using Names = std::vector<std::string>;

TEST(Express2Dict, SkipsCommentsStringsAndAlgorithms) {
  const Compiled c = Compile(
      "(* header (* nested *) ENTITY fake; END_ENTITY; *)\r\n"
      "schema Mixed_Case 'version 1';\r\n"
      "CONSTANT k : STRING := 'END_CONSTANT; '' ENTITY x;'; END_CONSTANT;\r\n"
      "function f(a : INTEGER) : INTEGER;\r\n"
      "  FUNCTION inner : BOOLEAN; RETURN (TRUE); END_FUNCTION;\r\n"
      "  RETURN (a); -- END_FUNCTION; in a comment\r\n"
      "END_FUNCTION;\r\n"
      "PROCEDURE p; END_PROCEDURE;\r\n"
      "RULE r FOR (thing); WHERE wr1 : SIZEOF(thing) > 0; END_RULE;\r\n"
      "SUBTYPE_CONSTRAINT sc FOR thing; END_SUBTYPE_CONSTRAINT;\r\n"
      "Entity Thing;\r\n"
      "  Label : STRING;\r\n"
      "WHERE\r\n"
      "  wr1 : Label <> 'END_ENTITY; DERIVE';\r\n"
      "END_ENTITY;\r\n"
      "END_SCHEMA;\r\n");
  EXPECT_EQ(c.schema.name, "MIXED_CASE");
  ASSERT_EQ(c.resolved.entities.size(), 1u);
  EXPECT_EQ(c.Attributes("THING"), Names{"LABEL"});
  EXPECT_EQ(c.Entity("THING").decl->line, 11);
}

TEST(Express2Dict, TypeExpressions) {
  const Compiled c = Compile(R"(SCHEMA s;
    TYPE code = STRING(10) FIXED; END_TYPE;
    TYPE blob = BINARY(32); END_TYPE;
    TYPE triple = ARRAY [1:3] OF OPTIONAL UNIQUE REAL(6); END_TYPE;
    TYPE rows = LIST [1:?] OF UNIQUE LIST [2:2] OF INTEGER; END_TYPE;
    TYPE bag_of = SET OF code; END_TYPE;
    TYPE sized = LIST [1:hi_index(1)] OF NUMBER; END_TYPE;
    TYPE alias = code; END_TYPE;
    ENTITY e; a, b : OPTIONAL triple; c : LIST [1:3] OF UNIQUE code; d : LIST [1:3] OF UNIQUE code; END_ENTITY;
    END_SCHEMA;)");
  const auto& types = c.resolved.types;
  const TypeRec& code = types[c.Type("CODE").element];
  EXPECT_EQ(c.Type("CODE").kind, "Defined");
  EXPECT_EQ(code.kind, "String");
  EXPECT_EQ(code.lower, 10);
  EXPECT_EQ(code.upper, 10);
  EXPECT_TRUE(code.fixedWidth);
  EXPECT_EQ(types[c.Type("BLOB").element].upper, 32);
  EXPECT_FALSE(types[c.Type("BLOB").element].fixedWidth);

  const TypeRec& triple = types[c.Type("TRIPLE").element];
  EXPECT_EQ(triple.kind, "Array");
  EXPECT_EQ(triple.lower, 1);
  EXPECT_EQ(triple.upper, 3);
  EXPECT_TRUE(triple.optionalMembers);
  EXPECT_TRUE(triple.unique);
  EXPECT_EQ(types[triple.element].kind, "Real");

  const TypeRec& rows = types[c.Type("ROWS").element];
  EXPECT_EQ(rows.upper, kUnbounded);
  EXPECT_TRUE(rows.unique);
  const TypeRec& row = types[rows.element];
  EXPECT_EQ(row.kind, "List");
  EXPECT_EQ(row.lower, 2);
  EXPECT_EQ(row.upper, 2);
  EXPECT_FALSE(row.unique);

  const TypeRec& set = types[c.Type("BAG_OF").element];
  EXPECT_EQ(set.kind, "Set");
  EXPECT_EQ(set.lower, 0);
  EXPECT_EQ(set.upper, kUnbounded);
  EXPECT_EQ(types[set.element].name, "CODE");
  EXPECT_EQ(types[c.Type("SIZED").element].upper, kUnbounded);  // a computed bound is not known here
  EXPECT_EQ(types[c.Type("ALIAS").element].name, "CODE");

  // Several names share one declaration; equal anonymous types share one table entry.
  const EntityRec& e = c.Entity("E");
  ASSERT_EQ(c.Attributes("E"), (Names{"A", "B", "C", "D"}));
  EXPECT_TRUE(e.attrs[0].optional && e.attrs[1].optional);
  EXPECT_FALSE(e.attrs[2].optional);
  EXPECT_EQ(e.attrs[2].type, e.attrs[3].type);
  EXPECT_EQ(types[e.attrs[0].type].name, "TRIPLE");
}

TEST(Express2Dict, BasedOnMergesIntoTheExtensibleType) {
  const Compiled c = Compile(R"(SCHEMA s;
    TYPE base = EXTENSIBLE GENERIC_ENTITY SELECT (a); END_TYPE;
    TYPE ext1 = EXTENSIBLE SELECT BASED_ON base WITH (b); END_TYPE;
    TYPE ext2 = SELECT BASED_ON ext1 WITH (c, a); END_TYPE;
    TYPE empty = EXTENSIBLE GENERIC_ENTITY SELECT; END_TYPE;
    TYPE filled = SELECT BASED_ON empty WITH (c); END_TYPE;
    TYPE colour = EXTENSIBLE ENUMERATION OF (red, green); END_TYPE;
    TYPE more = ENUMERATION BASED_ON colour WITH (blue); END_TYPE;
    TYPE other = EXTENSIBLE ENUMERATION BASED_ON colour WITH (black); END_TYPE;
    TYPE none = EXTENSIBLE ENUMERATION; END_TYPE;
    ENTITY a; END_ENTITY; ENTITY b; END_ENTITY; ENTITY c; END_ENTITY;
    END_SCHEMA;)");
  EXPECT_EQ(c.Selections("BASE"), (Names{"A", "B", "C"}));
  EXPECT_EQ(c.Selections("EXT1"), (Names{"A", "B", "C"}));
  EXPECT_EQ(c.Selections("EXT2"), (Names{"A", "B", "C"}));
  EXPECT_EQ(c.Selections("EMPTY"), Names{"C"});
  EXPECT_EQ(c.Type("COLOUR").kind, "Enumeration");
  EXPECT_EQ(c.Type("COLOUR").items, (Names{"RED", "GREEN", "BLUE", "BLACK"}));
  EXPECT_EQ(c.Type("MORE").items, (Names{"RED", "GREEN", "BLUE"}));  // a sibling's items are not its own
  EXPECT_EQ(c.Type("OTHER").items, (Names{"RED", "GREEN", "BLACK"}));
  EXPECT_TRUE(c.Type("NONE").items.empty());
}

TEST(Express2Dict, InheritanceAndRedeclarations) {
  const Compiled c = Compile(R"(SCHEMA s;
    ENTITY root ABSTRACT SUPERTYPE; id : INTEGER; note : OPTIONAL STRING; END_ENTITY;
    ENTITY left SUPERTYPE OF (ONEOF(bottom, other) ANDOR bottom) SUBTYPE OF (root); l : REAL;
    DERIVE SELF\root.id : INTEGER := 1; twice : INTEGER := 2 * l; END_ENTITY;
    ENTITY right ABSTRACT SUBTYPE OF (root); r : REAL; SELF\root.note : STRING; END_ENTITY;
    ENTITY bottom SUBTYPE OF (left, right); b : REAL;
    DERIVE SELF\left.twice : INTEGER := 3;
    INVERSE back : SET [0:?] OF root FOR id;
    UNIQUE ur1 : b;
    WHERE wr1 : b > 0;
    END_ENTITY;
    ENTITY other SUBTYPE OF (left); END_ENTITY;
    END_SCHEMA;)");
  // Supertypes depth-first in declared order, each once: ROOT reached through both LEFT and RIGHT.
  EXPECT_EQ(c.Attributes("BOTTOM"), (Names{"ID", "NOTE", "L", "R", "B"}));
  EXPECT_EQ(c.Attributes("RIGHT"), (Names{"ID", "NOTE", "R"}));
  EXPECT_EQ(c.Attributes("OTHER"), (Names{"ID", "NOTE", "L"}));

  const auto& types = c.resolved.types;
  const EntityRec& root = c.Entity("ROOT");
  const EntityRec& left = c.Entity("LEFT");
  const EntityRec& right = c.Entity("RIGHT");
  const EntityRec& bottom = c.Entity("BOTTOM");
  EXPECT_TRUE(root.decl->isAbstract);
  EXPECT_FALSE(left.decl->isAbstract);
  EXPECT_TRUE(right.decl->isAbstract);

  EXPECT_FALSE(root.attrs[0].derived);
  EXPECT_TRUE(left.attrs[0].derived);
  EXPECT_TRUE(bottom.attrs[0].derived);  // inherited through LEFT
  EXPECT_TRUE(c.Entity("OTHER").attrs[0].derived);
  EXPECT_FALSE(right.attrs[0].derived);
  EXPECT_EQ(bottom.attrs[0].owner, static_cast<int>(&root - c.resolved.entities.data()));

  EXPECT_TRUE(root.attrs[1].optional);
  EXPECT_FALSE(right.attrs[1].optional);  // SELF\root.note : STRING (not OPTIONAL)
  EXPECT_FALSE(bottom.attrs[1].optional);
  EXPECT_EQ(types[right.attrs[1].type].kind, "String");

  std::vector<std::string> ancestors;
  for (int a : bottom.ancestors) ancestors.push_back(c.resolved.entities[a].decl->name);
  EXPECT_EQ(ancestors, (Names{"BOTTOM", "LEFT", "RIGHT", "ROOT"}));
}

TEST(Express2Dict, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"SCHEMA s;\nENTITY e;\n  a : no_such_type;\nEND_ENTITY;\nEND_SCHEMA;", "3: unknown type NO_SUCH_TYPE"},
      {"SCHEMA s;\nENTITY e SUBTYPE OF (nobody);\nEND_ENTITY;\nEND_SCHEMA;", "2: unknown entity NOBODY"},
      {"SCHEMA s;\nENTITY e;\n  a : INTEGER;\nEND_SCHEMA;", "expected"},
      {"SCHEMA s;\nENTITY e; END_ENTITY;\nENTITY f SUBTYPE OF (e);\n  SELF\\e.x : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;",
       "4: SELF\\E.X redeclares no inherited attribute"},
      {"SCHEMA s;\nENTITY e SUBTYPE OF (f); END_ENTITY;\nENTITY f SUBTYPE OF (e); END_ENTITY;\nEND_SCHEMA;", "cyclic"},
      {"SCHEMA s;\nTYPE t = INTEGER; END_TYPE;\nENTITY t; END_ENTITY;\nEND_SCHEMA;", "3: duplicate name T"},
      {"SCHEMA s;\n(* open comment\nEND_SCHEMA;", "2: unterminated comment"},
      {"SCHEMA s;\nTYPE t = INTEGER; END_TYPE;\n", "END_SCHEMA missing"},
  };
  for (const Case& c : cases) {
    try {
      Compile(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Express2Dict, GeneratedSourceStartsWithItsOrigin) {
  const Compiled c = Compile("SCHEMA s; ENTITY e; a : INTEGER; END_ENTITY; END_SCHEMA;");
  const std::string code = WriteDictionary(c.resolved, {"s.exp", {"{ 1 2 }"}, 3});
  EXPECT_EQ(code.substr(0, code.find('\n')), "// generated from s.exp; do not edit");
  EXPECT_NE(code.find("SchemaRegistration kRegistration(&kSchema, 3)"), std::string::npos);
  EXPECT_NE(code.find("{ 1 2 }"), std::string::npos);
}

}  // namespace
