#pragma once
// Turns a parsed schema into the C++ source of its SDAI dictionary: constant tables the
// compiler places in read-only data, plus one registration object.
#include <string>
#include <vector>

#include "ExpressModel.h"

namespace express {

struct WriterOptions {
  std::string sourceName;              // file name the dictionary was compiled from
  std::vector<std::string> objectIds;  // FILE_SCHEMA identifiers, the one to write first
  int order = 0;                       // position in the build list of dictionaries
};

// A type as the tables hold it; indices refer to ResolvedSchema::types / ::entities.
struct TypeRec {
  std::string kind;  // enumerator of sdai::dict::TypeKind
  std::string name;  // empty for anonymous types
  int element = -1;
  int entity = -1;
  std::int64_t lower = 0, upper = kUnbounded;
  bool optionalMembers = false, unique = false, fixedWidth = false;
  std::vector<std::string> items;
  std::vector<int> selections;
  std::vector<int> accepted;  // sorted type indices
};

struct AttrRec {
  std::string name;
  int type = -1;
  int owner = -1;
  bool optional = false;
  bool derived = false;
};

struct EntityRec {
  const EntityDecl* decl = nullptr;
  std::vector<int> supertypes;
  std::vector<int> ancestors;  // sorted, self included
  std::vector<AttrRec> attrs;
  int type = -1;
};

struct ResolvedSchema {
  std::string name;
  std::vector<TypeRec> types;       // named types (TYPE and ENTITY) sorted by name, then anonymous ones
  std::size_t namedCount = 0;
  std::vector<EntityRec> entities;  // sorted by name; `decl` points into the parsed Schema
};

// Throws std::runtime_error on a reference to an undeclared name or a cyclic hierarchy.
ResolvedSchema Resolve(const Schema& schema);
std::string WriteDictionary(const ResolvedSchema& schema, const WriterOptions& options);

}  // namespace express
