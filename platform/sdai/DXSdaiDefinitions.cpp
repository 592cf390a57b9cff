// Handles on the dictionary and the registry that makes one per dictionary object.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "SdaiStorage.h"

namespace sdai::rt {
namespace {

// One mutex guards all three maps. Nothing here erases an entry, so a pointer returned by Registry
// stays good after the lock is released.
struct Handles {
  std::mutex mutex;
  std::unordered_map<const sdai::dict::SchemaDef*, std::unique_ptr<DXSdaiSchema>> schemas;
  // Per schema, entity handles by EntityDef::index (complex entities extend the range).
  std::unordered_map<const sdai::dict::SchemaDef*, std::vector<std::unique_ptr<DXSdaiEntityDefinition>>> entities;
  std::unordered_map<const sdai::dict::TypeDef*, std::unique_ptr<DXSdaiNamedType>> types;
};

Handles& TheHandles() {
  static Handles handles;
  return handles;
}

}  // namespace

DXSdaiEntityDefinition* Registry::Entity(const sdai::dict::EntityDef* def) {
  if (!def) return nullptr;
  Handles& h = TheHandles();
  std::lock_guard lock(h.mutex);
  auto& list = h.entities[def->schema];
  // Growing the list moves the unique_ptrs, not the definitions they own, so handles given out
  // earlier keep their address. Asking for index 5 of a 3-entry list makes it 6 long and leaves 3
  // and 4 null until they are requested.
  if (def->index >= list.size()) list.resize(def->index + 1);
  auto& slot = list[def->index];
  // The constructor runs with the mutex held, and std::mutex is not recursive, so it must not call
  // back into Registry.
  if (!slot) slot.reset(new DXSdaiEntityDefinition(*def));
  return slot.get();
}

DXSdaiNamedType* Registry::Type(const sdai::dict::TypeDef* def) {
  if (!def) return nullptr;
  Handles& h = TheHandles();
  std::lock_guard lock(h.mutex);
  auto& slot = h.types[def];
  if (!slot) {
    // The subclass is chosen by the same kind that AsSelectType and AsEnumerationType test, which
    // is what makes their static_casts valid.
    if (def->kind == sdai::dict::TypeKind::Select)
      slot.reset(new DXSdaiSelectType(*def));
    else if (def->kind == sdai::dict::TypeKind::Enumeration)
      slot.reset(new DXSdaiEnumerationType(*def));
    else
      slot.reset(new DXSdaiNamedType(*def));
  }
  return slot.get();
}

DXSdaiSchema* Registry::Schema(const sdai::dict::SchemaDef* def) {
  if (!def) return nullptr;
  Handles& h = TheHandles();
  std::lock_guard lock(h.mutex);
  auto& slot = h.schemas[def];
  if (!slot) slot.reset(new DXSdaiSchema(*def));
  return slot.get();
}

// Converts ASCII letters only. The result views either the original name or the caller's buffer,
// so both must outlive it. A name without lower-case letters, or longer than 256 characters, comes
// back unchanged.
std::string_view UpperName(std::string_view name, char (&buffer)[256]) {
  bool lower = false;
  for (char c : name) lower = lower || (c >= 'a' && c <= 'z');
  if (!lower || name.size() > sizeof buffer) return name;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return {buffer, name.size()};
}

}  // namespace sdai::rt

using sdai::dict::TypeKind;

// --- DXSdaiEntityDefinition ---------------------------------------------------------------

DXSdaiEntityDefinition::DXSdaiEntityDefinition(const sdai::dict::EntityDef& def) : def_(&def) {
  // Each attribute definition stores this handle's address, so the handle must stay where it was
  // built.
  const auto attrs = def.attributes;
  attrs_.reserve(attrs.size());
  for (std::size_t i = 0; i < attrs.size(); ++i)
    attrs_.push_back(DXSdaiAttrDefinition(attrs[i], *this, static_cast<int>(i)));
  for (const auto& a : attrs) {
    // The offset is taken before the name is appended: ID and NAME get offsets 0 and 2.
    keys_.push_back({sdai::rt::NameKey(a.name), static_cast<std::uint32_t>(names_.size())});
    names_ += a.name;
  }
  if (attrs.size() <= kHashedAttrs)
    for (std::size_t k = 0; k < attrs.size(); ++k) {
      // A taken slot sends the attribute to the next one, wrapping from 63 to 0. At most 32 of the
      // 64 slots fill, so this loop and the one in AttrDefinition always meet a free slot.
      std::size_t i = AttrSlot(keys_[k].key);
      while (slots_[i]) i = (i + 1) % slots_.size();
      slots_[i] = static_cast<std::uint8_t>(k + 1);
    }
  recordBytes_ = static_cast<std::uint32_t>(sizeof(DXSdaiAppInstance) + attrs.size() * sizeof(sdai::rt::Slot));

  // A simple entity has one record covering all its attributes, in plain position order.
  if (!def.isComplex) {
    parts_.push_back({def.name, 0, static_cast<std::uint16_t>(attrs.size())});
    for (std::size_t i = 0; i < attrs.size(); ++i) order_.push_back(static_cast<std::uint16_t>(i));
    return;
  }
  // A complex instance writes each parameter in the partial record of the part declaring it.
  const auto parts = def.parts;
  std::vector<std::size_t> partOf(attrs.size(), 0);
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    // An exact owner among the parts wins. Failing that, the first part that is a kind of the
    // owner takes the attribute, which covers attributes inherited from a supertype that is not
    // itself a part.
    std::size_t best = parts.size();
    for (std::size_t p = 0; p < parts.size() && best == parts.size(); ++p)
      if (parts[p] == attrs[i].owner) best = p;
    for (std::size_t p = 0; p < parts.size() && best == parts.size(); ++p)
      if (parts[p]->IsKindOf(attrs[i].owner)) best = p;
    // An attribute that matches no part goes to the first one, so it still gets a place in the
    // write order.
    partOf[i] = best == parts.size() ? 0 : best;
  }
  // Groups attribute positions by part, keeping their order within each. With two parts and partOf
  // {1, 0, 1}, order_ becomes {1, 0, 2}; the first record starts at 0 with count 1, the second at
  // 1 with count 2. A part without attributes keeps a record of count 0.
  for (std::size_t p = 0; p < parts.size(); ++p) {
    PartRecord record{parts[p]->name, static_cast<std::uint16_t>(order_.size()), 0};
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (partOf[i] == p) order_.push_back(static_cast<std::uint16_t>(i));
    record.count = static_cast<std::uint16_t>(order_.size() - record.first);
    parts_.push_back(record);
  }
}

DXSdaiEntityDefinition* DXSdaiEntityDefinition::Of(const sdai::dict::EntityDef* def) {
  return sdai::rt::Registry::Entity(def);
}

bool DXSdaiEntityDefinition::IsKindOf(const DXSdaiEntityDefinition* other) const {
  return other && def_->IsKindOf(other->def_);
}

bool DXSdaiEntityDefinition::IsKindOf(DXSdaiName upperName) const {
  char buffer[256];
  return def_->IsKindOf(sdai::rt::UpperName(upperName.text, buffer));
}

DXSdaiAttrDefinition* DXSdaiEntityDefinition::AttrDefinition(DXSdaiName upperName) const {
  const std::string_view name = upperName.text;
  if (keys_.size() <= kHashedAttrs) {
    // Names of one key follow each other in their slots in declaration order: the first is the
    // first declared.
    const std::uint64_t key = sdai::rt::NameKey(name);
    // Stopping at the first free slot is enough to prove a miss, because slots are filled once in
    // the constructor and never cleared.
    for (std::size_t i = AttrSlot(key); slots_[i]; i = (i + 1) % slots_.size()) {
      const std::size_t k = slots_[i] - 1u;
      // Different names may share a key, so the bytes decide. The length is compared first, which
      // keeps the byte comparison inside this attribute's stretch of names_.
      if (keys_[k].key == key && attrs_[k].GetName().size() == name.size() &&
          sdai::rt::SameBytes(names_.data() + keys_[k].offset, name.data(), name.size()))
        return const_cast<DXSdaiAttrDefinition*>(&attrs_[k]);
    }
  }
  // The hashed path has already missed on the name as given, so -1 goes straight to the upper-case
  // attempt.
  int i = keys_.size() <= kHashedAttrs ? -1 : def_->AttrIndex(name);
  if (i < 0) {
    char buffer[256];
    const std::string_view upper = sdai::rt::UpperName(upperName.text, buffer);
    // An unchanged data pointer means UpperName converted nothing, and a second search would only
    // repeat the first. A request for "Id" is retried as "ID".
    if (upper.data() != upperName.text.data()) i = def_->AttrIndex(upper);
  }
  return i < 0 ? nullptr : const_cast<DXSdaiAttrDefinition*>(&attrs_[static_cast<std::size_t>(i)]);
}

DXSdaiAttrDefinition* DXSdaiEntityDefinition::GetAttr(int position) const {
  // The sign is tested before the cast, since a negative position would turn into a huge unsigned
  // one.
  if (position < 0 || static_cast<std::size_t>(position) >= attrs_.size()) return nullptr;
  return const_cast<DXSdaiAttrDefinition*>(&attrs_[static_cast<std::size_t>(position)]);
}

DXSdaiAppInstance* DXSdaiEntityDefinition::CreateEntityInstance(DXSdaiModel* model) const {
  if (!model) {
    sdai::rt::Fail(DXSdaiErrorEvent::sdaiMO_NEXS, "CreateEntityInstance ", GetName(), ": null model");
    return nullptr;
  }
  return model->CreateEntityInstance(this);
}

// --- Named types --------------------------------------------------------------------------

DXSdaiNamedType::~DXSdaiNamedType() = default;

DXSdaiNamedType* DXSdaiNamedType::Of(const sdai::dict::TypeDef* def) { return sdai::rt::Registry::Type(def); }

DXSdaiNamedType* DXSdaiNamedType::Domain() const {
  // Goes down one level only: a defined type over another defined type yields that inner type, not
  // its final base. Without an element the type returns itself.
  if (def_->kind == TypeKind::Defined && def_->element) return Of(def_->element);
  return const_cast<DXSdaiNamedType*>(this);
}

DXSdaiSelectType* DXSdaiNamedType::AsSelectType() const {
  return def_->kind == TypeKind::Select ? static_cast<DXSdaiSelectType*>(const_cast<DXSdaiNamedType*>(this))
                                        : nullptr;
}

DXSdaiEnumerationType* DXSdaiNamedType::AsEnumerationType() const {
  return def_->kind == TypeKind::Enumeration
             ? static_cast<DXSdaiEnumerationType*>(const_cast<DXSdaiNamedType*>(this))
             : nullptr;
}

DXSdaiSelectH* DXSdaiSelectType::CreateSelect() const { return new DXSdaiSelectH(def_); }

// Adding 1 turns the dictionary's 0-based index into the position GetItemName accepts.
int DXSdaiEnumerationType::GetIndex(DXSdaiName item) const { return def_->ItemIndex(item.text) + 1; }

QORUnicodeString DXSdaiEnumerationType::GetItemName(int position) const {
  // Position 0, GetIndex's answer for an unknown item, ends here as an empty string.
  if (position < 1 || static_cast<std::size_t>(position) > def_->items.size()) return {};
  return QORUnicodeString(def_->items[static_cast<std::size_t>(position - 1)]);
}

// --- DXSdaiSchema -------------------------------------------------------------------------

DXSdaiSchema* DXSdaiSchema::Of(const sdai::dict::SchemaDef* def) { return sdai::rt::Registry::Schema(def); }

// The buffer only has to last for the lookup, as the returned handle refers to the dictionary's
// own type. A name in mixed case is found too, and a miss passes through Of as null.
DXSdaiNamedType* DXSdaiSchema::Type(DXSdaiName upperName) const {
  char buffer[256];
  return DXSdaiNamedType::Of(def_->FindType(sdai::rt::UpperName(upperName.text, buffer)));
}

DXSdaiEntityDefinition* DXSdaiSchema::GetEntityDefinition(DXSdaiName upperName) const {
  char buffer[256];
  return DXSdaiEntityDefinition::Of(def_->FindEntity(sdai::rt::UpperName(upperName.text, buffer)));
}
