#pragma once
// What express2dict keeps of an EXPRESS schema: the declarations that shape instances and
// their Part 21 records. Names are upper case.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace express {

inline constexpr std::int64_t kUnbounded = -1;

struct TypeExpr {
  enum class Kind {
    Integer, Real, Number, Boolean, Logical, String, Binary, Generic,
    Named,                        // reference to a TYPE or ENTITY by `name`
    List, Set, Bag, Array,
    Enumeration, Select,          // only as the underlying type of a TYPE declaration
  };
  Kind kind = Kind::Generic;
  std::string name;                 // Named
  std::int64_t lower = 0;           // aggregates: bounds; STRING/BINARY: width
  std::int64_t upper = kUnbounded;
  bool optionalMembers = false;     // ARRAY OF OPTIONAL
  bool unique = false;              // OF UNIQUE
  bool fixedWidth = false;          // STRING(n) FIXED
  std::unique_ptr<TypeExpr> element;
  // Enumeration / Select
  std::vector<std::string> items;   // own items in declared order
  std::string basedOn;              // BASED_ON
  bool extensible = false;
};

struct AttrDecl {
  std::string name;
  std::string redeclaredIn;  // SELF\<redeclaredIn>.<name>; empty for a new attribute
  bool optional = false;
  TypeExpr type;             // explicit attributes only
  int line = 0;
};

struct EntityDecl {
  std::string name;
  bool isAbstract = false;
  std::vector<std::string> supertypes;  // declared order
  std::vector<AttrDecl> explicitAttrs;  // new and redeclared explicit attributes, declared order
  std::vector<AttrDecl> derivedRedecls; // DERIVE SELF\x.y: turn an inherited parameter into "*"
  int line = 0;
};

struct TypeDecl {
  std::string name;
  TypeExpr underlying;
  int line = 0;
};

struct Schema {
  std::string name;
  std::vector<TypeDecl> types;      // file order
  std::vector<EntityDecl> entities; // file order
};

// Parses an EXPRESS long form. Throws std::runtime_error("<line>: <message>") on a syntax
// error.
Schema ParseSchema(std::string_view text);

}  // namespace express
