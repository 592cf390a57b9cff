#pragma once
// Handles on the SDAI dictionary that callers look up by name: schemas, entity and attribute
// definitions, and named types. Each wraps one object of the compiled dictionary
// (SdaiDictionary.h); there is one handle per dictionary object for the life of the process,
// so handles may be compared by address and kept as long as the caller likes.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"
#include "SdaiDictionary.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiEntityDefinition;
class DXSdaiSelectH;
class DXSdaiSelectType;
class DXSdaiEnumerationType;

namespace sdai::rt {
struct Registry;
}

// A name argument: takes a C string, a std::string(_view) or a QORUnicodeString alike.
struct DXSdaiName {
  std::string_view text;
  DXSdaiName(const char* s) : text(s ? std::string_view(s) : std::string_view()) {}
  DXSdaiName(std::string_view s) : text(s) {}
  DXSdaiName(const std::string& s) : text(s) {}
  DXSdaiName(const QORUnicodeString& s) : text(s.View()) {}
};

class QOR_EXPORT DXSdaiAttrDefinition {
 public:
  const sdai::dict::AttrDef& Def() const { return *def_; }
  std::string_view GetName() const { return def_->name; }
  const sdai::dict::TypeDef* GetType() const { return def_->type; }
  bool IsOptional() const { return def_->optional; }
  bool IsDerived() const { return def_->derived; }
  // The definition this attribute was looked up on, and its parameter position there.
  const DXSdaiEntityDefinition* GetEntity() const { return entity_; }
  int GetPosition() const { return position_; }

 private:
  friend class DXSdaiEntityDefinition;
  DXSdaiAttrDefinition(const sdai::dict::AttrDef& def, const DXSdaiEntityDefinition& entity, int position)
      : def_(&def), entity_(&entity), position_(position) {}
  const sdai::dict::AttrDef* def_;
  const DXSdaiEntityDefinition* entity_;
  int position_;
};

class QOR_EXPORT DXSdaiEntityDefinition {
 public:
  // The handle of a dictionary entity (simple or complex); null for null.
  static DXSdaiEntityDefinition* Of(const sdai::dict::EntityDef* def);

  const sdai::dict::EntityDef& Def() const { return *def_; }
  std::string_view GetName() const { return def_->name; }  // "+"-joined for a complex entity
  bool IsComplex() const { return def_->isComplex; }
  bool IsAbstract() const { return def_->isAbstract; }
  // True when this entity is `other` or a subtype of it (complex: one of its parts is).
  bool IsKindOf(const DXSdaiEntityDefinition* other) const;
  bool IsKindOf(DXSdaiName upperName) const;

  // Attribute by upper-case name (explicit and derived ones), null when the entity lacks it.
  DXSdaiAttrDefinition* AttrDefinition(DXSdaiName upperName) const;
  int GetAttrCount() const { return int(attrs_.size()); }
  DXSdaiAttrDefinition* GetAttr(int position) const;  // 0-based parameter position

  // New instance of this entity in `model`; null (with an error event) when the model is null,
  // of another schema, or the entity is abstract.
  DXSdaiAppInstance* CreateEntityInstance(DXSdaiModel* model) const;

  // Part 21 record layout. A simple entity writes its parameters in position order; a complex
  // one writes one partial record per part, each holding the parameters that part declares.
  struct PartRecord {
    std::string_view name;
    std::uint16_t first = 0;  // into WriteOrder()
    std::uint16_t count = 0;
  };
  std::span<const PartRecord> PartRecords() const { return parts_; }
  std::span<const std::uint16_t> WriteOrder() const { return order_; }
  // Bytes of one instance record in a model.
  std::uint32_t RecordBytes() const { return recordBytes_; }

  DXSdaiEntityDefinition(const DXSdaiEntityDefinition&) = delete;
  DXSdaiEntityDefinition& operator=(const DXSdaiEntityDefinition&) = delete;

 private:
  friend struct sdai::rt::Registry;
  explicit DXSdaiEntityDefinition(const sdai::dict::EntityDef& def);
  const sdai::dict::EntityDef* def_;
  std::vector<DXSdaiAttrDefinition> attrs_;  // sized once: handles point into it
  // Per attribute: its name's key (length and a few bytes) and where its copy starts in names_,
  // the names side by side: creators look attributes up by name on every call, and the scan
  // reads these two blocks, not the dictionary.
  struct AttrKey {
    std::uint64_t key;
    std::uint32_t offset;
  };
  std::vector<AttrKey> keys_;
  std::string names_;
  // Up to kHashedAttrs attributes, found by their key's slot (open addressing, at most half
  // full; 0 free, else the attribute's position + 1); beyond, by the dictionary's sorted names.
  static constexpr std::size_t kHashedAttrs = 32;
  std::array<std::uint8_t, 2 * kHashedAttrs> slots_{};
  static std::size_t AttrSlot(std::uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 58); }
  std::vector<PartRecord> parts_;
  std::vector<std::uint16_t> order_;
  std::uint32_t recordBytes_ = 0;
};

// A named (or anonymous underlying) type of a schema. Select and enumeration types are
// handed out as their subclasses, so dynamic_cast and AsSelectType work on any handle.
class QOR_EXPORT DXSdaiNamedType {
 public:
  static DXSdaiNamedType* Of(const sdai::dict::TypeDef* def);  // null for null
  virtual ~DXSdaiNamedType();

  const sdai::dict::TypeDef& Def() const { return *def_; }
  std::string_view GetName() const { return def_->name; }  // empty for an anonymous type
  sdai::dict::TypeKind GetKind() const { return def_->kind; }
  // A defined type's underlying type; any other type is its own domain.
  DXSdaiNamedType* Domain() const;
  DXSdaiSelectType* AsSelectType() const;
  DXSdaiEnumerationType* AsEnumerationType() const;

  DXSdaiNamedType(const DXSdaiNamedType&) = delete;
  DXSdaiNamedType& operator=(const DXSdaiNamedType&) = delete;

 protected:
  friend struct sdai::rt::Registry;
  explicit DXSdaiNamedType(const sdai::dict::TypeDef& def) : def_(&def) {}
  const sdai::dict::TypeDef* def_;
};

class QOR_EXPORT DXSdaiSelectType : public DXSdaiNamedType {
 public:
  // A new empty select value of this type; the caller deletes it.
  DXSdaiSelectH* CreateSelect() const;

 private:
  friend struct sdai::rt::Registry;
  using DXSdaiNamedType::DXSdaiNamedType;
};

class QOR_EXPORT DXSdaiEnumerationType : public DXSdaiNamedType {
 public:
  int GetItemCount() const { return int(def_->items.size()); }
  // 1-based position of an item (case-blind), 0 when the type has no such item.
  int GetIndex(DXSdaiName item) const;
  // Item at a 1-based position; empty outside 1..GetItemCount().
  QORUnicodeString GetItemName(int position) const;

 private:
  friend struct sdai::rt::Registry;
  using DXSdaiNamedType::DXSdaiNamedType;
};

class QOR_EXPORT DXSdaiSchema {
 public:
  static DXSdaiSchema* Of(const sdai::dict::SchemaDef* def);  // null for null

  const sdai::dict::SchemaDef& Def() const { return *def_; }
  std::string_view GetName() const { return def_->name; }
  // Named type by upper-case name, null when the schema has none.
  DXSdaiNamedType* Type(DXSdaiName upperName) const;
  // Entity by upper-case or "+"-joined name, null when the schema lacks it.
  DXSdaiEntityDefinition* GetEntityDefinition(DXSdaiName upperName) const;

  DXSdaiSchema(const DXSdaiSchema&) = delete;
  DXSdaiSchema& operator=(const DXSdaiSchema&) = delete;

 private:
  friend struct sdai::rt::Registry;
  explicit DXSdaiSchema(const sdai::dict::SchemaDef& def) : def_(&def) {}
  const sdai::dict::SchemaDef* def_;
};
