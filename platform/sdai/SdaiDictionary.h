#pragma once
// Dictionaries of the SDAI run-time: the entities, attributes and named types of one EXPRESS
// schema, compiled at build time from the schema's long form. Everything here is immutable
// once a schema is loaded, except the complex entities that FindEntity defines on demand.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "QORHResult.h"

namespace sdai::dict {

struct EntityDef;
struct SchemaDef;

enum class TypeKind : std::uint8_t {
  Integer,
  Real,
  Number,
  Boolean,
  Logical,
  String,
  Binary,
  Entity,       // a reference to an instance of `entity` (or of a subtype)
  Select,       // one of `selections`
  Enumeration,  // one of `items`
  Defined,      // a named type whose value is of type `element`
  List,
  Set,
  Bag,
  Array,
  Generic,      // GENERIC / AGGREGATE OF GENERIC in function signatures only
};

inline constexpr std::int64_t kUnbounded = -1;  // upper bound "?"

struct TypeDef {
  TypeKind kind = TypeKind::Generic;
  std::string_view name;                 // upper case; empty for anonymous types
  const TypeDef* element = nullptr;      // aggregates: member type; Defined: underlying type
  const EntityDef* entity = nullptr;     // Entity: the referenced entity
  std::int64_t lower = 0;                // aggregates: bounds; strings/binaries: width
  std::int64_t upper = kUnbounded;
  bool optionalMembers = false;          // ARRAY OF OPTIONAL
  bool unique = false;                   // LIST/ARRAY OF UNIQUE
  bool fixedWidth = false;               // STRING(n) FIXED
  std::span<const std::string_view> items;        // Enumeration: items in declared order
  std::span<const TypeDef* const> selections;     // Select: named types and entity types
  std::uint32_t index = 0;               // position in SchemaDef::types (anonymous types: beyond)
  // Select: every named type it takes directly or through nested selects, sorted by address
  // (one table per schema), so that SelectAccepts is a few binary searches.
  std::span<const TypeDef* const> accepted;

  bool IsAggregate() const {
    return kind == TypeKind::List || kind == TypeKind::Set || kind == TypeKind::Bag || kind == TypeKind::Array;
  }
  // Follows Defined types down to the first type that is not one.
  const TypeDef* Resolved() const;
  // 0-based position of an enumeration item (case-blind), -1 when absent.
  int ItemIndex(std::string_view item) const;
  // True when a value of named type `t` (an entity type, a defined type, an enumeration or a
  // nested select) may stand in this select, directly or through nested selects.
  bool SelectAccepts(const TypeDef* t) const;
};

struct AttrDef {
  std::string_view name;              // upper case; "NAME_CO"/"DESCRIPTION_CO" in complex entities
  const TypeDef* type = nullptr;
  const EntityDef* owner = nullptr;   // the entity that declares the attribute
  bool optional = false;
  bool derived = false;               // redeclared as DERIVE by the entity or complex: written "*"
  std::uint16_t index = 0;            // position among the entity's Part 21 parameters
};

struct EntityDef {
  std::string_view name;                        // upper case; "+"-joined for complex entities
  std::span<const EntityDef* const> supertypes; // direct supertypes, in declared order
  std::span<const AttrDef> attributes;          // every explicit attribute, Part 21 order (inherited first)
  std::span<const EntityDef* const> parts;      // complex entity: the leaf-to-root closure, sorted by name
  const TypeDef* type = nullptr;                // the entity as a named type (for references and selects)
  const SchemaDef* schema = nullptr;
  bool isAbstract = false;
  bool isComplex = false;
  std::uint32_t index = 0;                      // position in SchemaDef::entities, or beyond for complexes
  std::span<const std::uint16_t> attrsByName;   // positions in `attributes`, sorted by attribute name
  // This entity and all its supertypes (complex: its parts), sorted by address, for IsKindOf.
  std::span<const EntityDef* const> ancestors;

  const AttrDef* Attr(std::string_view upperName) const;  // null when absent
  int AttrIndex(std::string_view upperName) const;         // -1 when absent
  // True when this entity is `other` or a subtype of it (complex: when one of its parts is).
  bool IsKindOf(const EntityDef* other) const;
  bool IsKindOf(std::string_view upperName) const;
};

struct SchemaDef {
  std::string_view name;             // e.g. "AUTOMOTIVE_DESIGN"
  std::string_view source;           // the long form it was compiled from, e.g. "AP214E3_2010.exp"
  // Object identifiers this dictionary answers in FILE_SCHEMA, e.g. "{ 1 0 10303 214 3 1 1 }";
  // the first is the one written for new models of this dictionary. May be empty (IFC, AP203).
  std::span<const std::string_view> objectIds;
  std::span<const EntityDef* const> entities;  // sorted by name
  std::span<const TypeDef* const> types;       // named types (defined, select, enumeration, entity), sorted by name

  // Entity by upper-case name. A "+"-joined name defines the complex entity on first use when
  // its parts exist, are sorted and are closed under supertypes; null otherwise.
  const EntityDef* FindEntity(std::string_view upperName) const;
  const TypeDef* FindType(std::string_view upperName) const;  // named type, null when absent
};

// Compiled dictionary of a schema text as FILE_SCHEMA holds it: the schema name (case-blind),
// optionally followed by an object identifier in braces, which picks the edition when several
// dictionaries share a name. Without identifier the last edition of that name answers.
// Null when no dictionary matches.
QOR_EXPORT const SchemaDef* FindSchema(std::string_view schemaText);
// Every compiled dictionary, in build order (oldest edition first within a name).
QOR_EXPORT std::span<const SchemaDef* const> AllSchemas();

}  // namespace sdai::dict
