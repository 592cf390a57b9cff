// Look-ups in the compiled dictionaries and the complex entities defined on demand.
#include "SdaiDictionary.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "SdaiDictionaryRegistry.h"

namespace sdai::dict {
namespace {

// Touches ASCII letters only and ignores the locale, so the order of names is the same everywhere.
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Stored names are upper case; the other side may be of any case.
int CompareName(std::string_view stored, std::string_view name) {
  const std::size_t n = std::min(stored.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned, the way std::string_view orders them; with a signed char, bytes
    // above 0x7F would sort before the letters.
    const auto a = static_cast<unsigned char>(stored[i]);
    const auto b = static_cast<unsigned char>(Upper(name[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return stored.size() < name.size() ? -1 : stored.size() > name.size() ? 1 : 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The table must be sorted by name in the order of CompareName. The search stops at the first name
// not below the wanted one, so equality still has to be tested.
template <class Def>
const Def* FindByName(std::span<const Def* const> sorted, std::string_view name) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                             [](const Def* d, std::string_view n) { return CompareName(d->name, n) < 0; });
  return it != sorted.end() && CompareName((*it)->name, name) == 0 ? *it : nullptr;
}

// The span must be sorted by address. std::less is used because plain < gives no guaranteed order
// for pointers to unrelated objects.
template <class T>
bool ContainsAddress(std::span<const T* const> sorted, const T* p) {
  return std::binary_search(sorted.begin(), sorted.end(), p, std::less<const T*>());
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsSpace(s.front()) || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (IsSpace(s.back()) || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

// Next token of an object identifier: "{", "}" or a run of other non-blank characters.
std::string_view NextOidToken(std::string_view& s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  if (s.empty()) return {};
  // A brace is a token by itself even when it touches a number: "{1 0}" gives "{", "1", "0" and
  // "}".
  std::size_t n = 1;
  if (s.front() != '{' && s.front() != '}')
    while (n < s.size() && !IsSpace(s[n]) && s[n] != '{' && s[n] != '}') ++n;
  const std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// Identifiers compare token by token, so "{1 0 10303 214 3 1 1}" equals "{ 1 0 10303 214 3 1 1 }".
bool SameObjectId(std::string_view a, std::string_view b) {
  for (;;) {
    const std::string_view x = NextOidToken(a), y = NextOidToken(b);
    if (x != y) return false;
    // Both tokens are equal here, so an empty one means that both texts ended together.
    if (x.empty()) return true;
  }
}

// A complex entity owns everything its EntityDef points to.
struct ComplexEntity {
  // The names in type and entity are views of this string, and a short string keeps its text
  // inside the object. The struct must therefore stay at one address once filled, which the
  // unique_ptr in the registry ensures.
  std::string name;
  std::vector<const EntityDef*> parts;      // by name
  std::vector<const EntityDef*> ancestors;  // by address
  std::vector<AttrDef> attributes;
  std::vector<std::uint16_t> byName;
  std::deque<std::string> renamed;          // deque: names stay put while it grows
  TypeDef type;
  EntityDef entity;
};

struct Registry {
  std::vector<std::pair<int, const SchemaDef*>> ordered;
  // The flat list behind AllSchemas. RegisterSchema rebuilds it, so a span taken before a
  // registration must not be used after it.
  std::vector<const SchemaDef*> schemas;
  std::shared_mutex complexMutex;
  // Entries are added and not removed, so the EntityDef pointers handed out stay valid.
  // std::less<> lets a string_view search the map without making a string.
  std::unordered_map<const SchemaDef*, std::map<std::string, std::unique_ptr<ComplexEntity>, std::less<>>> complexes;
};

Registry& TheRegistry() {
  // Built on first use, so schemas can register during static initialisation, whatever order that
  // runs in.
  static Registry registry;
  return registry;
}

void SortByName(std::vector<std::uint16_t>& order, std::span<const AttrDef> attrs) {
  order.resize(attrs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint16_t>(i);
  // Equal names keep their parameter order, so the binary search in Attr finds the first of them,
  // as its linear search would.
  std::stable_sort(order.begin(), order.end(),
                   [attrs](std::uint16_t a, std::uint16_t b) { return attrs[a].name < attrs[b].name; });
}

// The parameter list of a complex entity: per part (in name order) the part's own explicit
// attributes. A parameter takes the type of the most specific part that redeclares it and is
// derived when any part redeclares it as derived.
void BuildComplexAttributes(ComplexEntity& c) {
  for (const EntityDef* p : c.parts) {
    for (const AttrDef& own : p->attributes) {
      // Inherited attributes are skipped here because the part that owns them adds them itself;
      // FindComplex has checked that it is present.
      if (own.owner != p) continue;
      AttrDef a = own;
      a.derived = false;
      // The number of ancestors measures how specific a part is. If p has 2 ancestors and subtypes
      // with 3 and 5 both redeclare the attribute, the type comes from the one with 5. On a tie
      // the first part in name order wins.
      std::size_t specificity = p->ancestors.size();
      for (const EntityDef* q : c.parts) {
        if (q == p || !q->IsKindOf(p)) continue;
        for (const AttrDef& view : q->attributes) {
          // A redeclared attribute still carries its original owner, which is how the subtype's
          // view of it is recognised.
          if (view.owner != p || view.name != own.name) continue;
          a.derived = a.derived || view.derived;
          if (q->ancestors.size() > specificity) {
            specificity = q->ancestors.size();
            a.type = view.type;
            a.optional = view.optional;
          }
        }
      }
      a.index = static_cast<std::uint16_t>(c.attributes.size());
      c.attributes.push_back(a);
    }
  }
  // CHARACTERIZED_OBJECT's NAME/DESCRIPTION would clash with those of the other parts.
  for (AttrDef& a : c.attributes) {
    if (a.owner->name != "CHARACTERIZED_OBJECT") continue;
    const bool clash = std::any_of(c.attributes.begin(), c.attributes.end(),
                                   [&a](const AttrDef& b) { return b.owner != a.owner && b.name == a.name; });
    if (clash) {
      // The attribute name is a view, so the new text needs an owner that lives as long as the
      // complex entity. Renaming has to come before SortByName, or the index would be in the wrong
      // order.
      c.renamed.push_back(std::string(a.name) + "_CO");
      a.name = c.renamed.back();
    }
  }
}

const EntityDef* FindComplex(const SchemaDef& schema, std::string_view name) {
  Registry& registry = TheRegistry();
  {
    // Instances of a complex entity look it up again and again: no allocation on that path.
    std::shared_lock lock(registry.complexMutex);
    // Searches with the name as given. A lower-case spelling misses here and is found below under
    // its upper-case key.
    if (auto schemaIt = registry.complexes.find(&schema); schemaIt != registry.complexes.end())
      if (auto it = schemaIt->second.find(name); it != schemaIt->second.end()) return &it->second->entity;
  }
  std::string key(name);
  for (char& ch : key) ch = Upper(ch);
  std::unique_lock lock(registry.complexMutex);
  auto& cache = registry.complexes[&schema];
  // Looks again under the exclusive lock, since another thread may have built the entity after the
  // shared lock was released.
  if (auto it = cache.find(key); it != cache.end()) return &it->second->entity;

  auto c = std::make_unique<ComplexEntity>();
  std::string_view rest = key;
  std::string_view previous;
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view partName = rest.substr(0, plus);
    // Part names must rise strictly, so each combination has a single spelling and one cache
    // entry. "A+B" passes; "B+A", "A+A" and "A+" give null.
    if (partName.empty() || (!previous.empty() && !(previous < partName))) return nullptr;
    const EntityDef* part = FindByName(schema.entities, partName);
    if (!part || part->isComplex) return nullptr;
    c->parts.push_back(part);
    previous = partName;
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  // The parts themselves serve as the ancestor set, sorted by address for ContainsAddress. That is
  // complete only because the check below demands every ancestor of a part among the parts.
  c->ancestors = c->parts;
  std::sort(c->ancestors.begin(), c->ancestors.end(), std::less<const EntityDef*>());
  const std::span<const EntityDef* const> partSet(c->ancestors);
  for (const EntityDef* p : c->parts)
    for (const EntityDef* a : p->ancestors)
      if (!ContainsAddress(partSet, a)) return nullptr;  // a supertype of a part is missing

  // rest and previous are views of key and must not be read after this move.
  c->name = std::move(key);
  BuildComplexAttributes(*c);
  SortByName(c->byName, c->attributes);
  c->type.kind = TypeKind::Entity;
  c->type.name = c->name;
  c->type.entity = &c->entity;
  c->type.index = std::numeric_limits<std::uint32_t>::max();  // not among the named types
  // The spans set below point into the vectors of c, so those must be finished by now; growing one
  // later would leave its span dangling.
  EntityDef& e = c->entity;
  e.name = c->name;
  e.supertypes = c->parts;
  e.attributes = c->attributes;
  e.parts = c->parts;
  e.type = &c->type;
  e.schema = &schema;
  e.isComplex = true;
  // Numbers continue after the schema's own entities: with 900 of them, the first complex entity
  // gets 900 and the second 901. The exclusive lock keeps them distinct.
  e.index = static_cast<std::uint32_t>(schema.entities.size() + cache.size());
  e.attrsByName = c->byName;
  e.ancestors = c->ancestors;
  const std::string_view stored = c->name;
  return &cache.emplace(stored, std::move(c)).first->second->entity;
}

}  // namespace

void RegisterSchema(const SchemaDef* schema, int order) {
  Registry& registry = TheRegistry();
  // Schemas stay sorted by order, and one with an equal order goes behind those already there.
  // FindSchema relies on this when it picks the last match.
  auto at = std::upper_bound(registry.ordered.begin(), registry.ordered.end(), order,
                             [](int o, const auto& entry) { return o < entry.first; });
  registry.ordered.insert(at, {order, schema});
  registry.schemas.clear();
  for (const auto& entry : registry.ordered) registry.schemas.push_back(entry.second);
}

const SchemaDef* FindSchema(std::string_view schemaText) {
  const std::string_view text = Trim(schemaText);
  std::size_t end = 0;
  while (end < text.size() && !IsSpace(text[end]) && text[end] != '{') ++end;
  const std::string_view name = text.substr(0, end);
  const std::string_view objectId = Trim(text.substr(end));
  // Text after the name must be an object identifier in braces; anything else is refused rather
  // than ignored.
  if (name.empty() || (!objectId.empty() && objectId.front() != '{')) return nullptr;

  const SchemaDef* last = nullptr;
  bool named = false;  // some dictionary of that name declares identifiers
  for (const SchemaDef* s : AllSchemas()) {
    if (!EqualsNoCase(s->name, name)) continue;
    // Without an identifier the match with the highest order wins, as the list is walked in
    // ascending order.
    last = s;
    named = named || !s->objectIds.empty();
    if (!objectId.empty())
      for (std::string_view id : s->objectIds)
        if (SameObjectId(id, objectId)) return s;
  }
  // An identifier none of them knows picks nothing, unless that schema never names editions.
  return objectId.empty() || !named ? last : nullptr;
}

std::span<const SchemaDef* const> AllSchemas() { return TheRegistry().schemas; }

const TypeDef* TypeDef::Resolved() const {
  // Stops at an aggregate, or at a defined type without an element, so the result is not null.
  const TypeDef* t = this;
  while (t->kind == TypeKind::Defined && t->element) t = t->element;
  return t;
}

int TypeDef::ItemIndex(std::string_view item) const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (EqualsNoCase(items[i], item)) return static_cast<int>(i);
  return -1;
}

bool TypeDef::SelectAccepts(const TypeDef* t) const {
  if (kind != TypeKind::Select || !t) return false;
  if (!accepted.empty()) {
    if (ContainsAddress(accepted, t)) return true;
    // An entity that is not listed itself is accepted through a supertype. For a complex entity
    // the ancestors are its parts, so one accepted part is enough.
    if (t->kind == TypeKind::Entity && t->entity)
      for (const EntityDef* a : t->entity->ancestors)
        if (a->type && ContainsAddress(accepted, a->type)) return true;
    return false;
  }
  // Tables without the precomputed closure: walk the selections.
  for (const TypeDef* s : selections) {
    if (s == t) return true;
    if (s->kind == TypeKind::Entity && t->kind == TypeKind::Entity && t->entity && t->entity->IsKindOf(s->entity))
      return true;
    if (s->kind == TypeKind::Select && s->SelectAccepts(t)) return true;
  }
  return false;
}

const AttrDef* EntityDef::Attr(std::string_view upperName) const {
  // The name index is used only when it covers every attribute; otherwise a linear search answers.
  // Both compare exactly, so the name must already be in upper case.
  if (attrsByName.size() == attributes.size()) {
    auto it = std::lower_bound(attrsByName.begin(), attrsByName.end(), upperName,
                               [this](std::uint16_t i, std::string_view n) { return attributes[i].name < n; });
    return it != attrsByName.end() && attributes[*it].name == upperName ? &attributes[*it] : nullptr;
  }
  for (const AttrDef& a : attributes)
    if (a.name == upperName) return &a;
  return nullptr;
}

int EntityDef::AttrIndex(std::string_view upperName) const {
  const AttrDef* a = Attr(upperName);
  // Attr returns a pointer into attributes, so the difference is the position.
  return a ? static_cast<int>(a - attributes.data()) : -1;
}

bool EntityDef::IsKindOf(const EntityDef* other) const {
  if (!other) return false;
  if (other == this) return true;
  if (other->isComplex) {
    // all_of is true for an empty list, which would make everything a kind of an entity without
    // parts.
    if (other->parts.empty()) return false;
    // Being a kind of a complex entity means being a kind of each of its parts, so A+B+C is a kind
    // of A+B.
    return std::all_of(other->parts.begin(), other->parts.end(), [this](const EntityDef* p) { return IsKindOf(p); });
  }
  if (!ancestors.empty()) return ContainsAddress(ancestors, other);
  // Without a precomputed ancestor list the answer comes from walking up the supertypes, or the
  // parts of a complex entity.
  const auto below = isComplex ? parts : supertypes;
  return std::any_of(below.begin(), below.end(), [other](const EntityDef* s) { return s->IsKindOf(other); });
}

bool EntityDef::IsKindOf(std::string_view upperName) const {
  // An unknown name resolves to null, which the other overload answers with false. A name with '+'
  // may build and cache that complex entity on the way.
  if (schema) return IsKindOf(schema->FindEntity(upperName));
  if (CompareName(name, upperName) == 0) return true;
  const auto below = isComplex ? parts : supertypes;
  return std::any_of(below.begin(), below.end(), [upperName](const EntityDef* s) { return s->IsKindOf(upperName); });
}

const EntityDef* SchemaDef::FindEntity(std::string_view upperName) const {
  // A plus sign marks a complex entity, which is built at the first request and comes from the
  // registry afterwards.
  if (upperName.find('+') != std::string_view::npos) return FindComplex(*this, upperName);
  return FindByName(entities, upperName);
}

const TypeDef* SchemaDef::FindType(std::string_view upperName) const { return FindByName(types, upperName); }

}  // namespace sdai::dict
