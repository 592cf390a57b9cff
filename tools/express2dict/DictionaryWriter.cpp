// Resolves a parsed schema (named types, anonymous types, inheritance, redeclarations) and
// prints it as tables. Everything is computed here so that the run-time only reads.
#include "DictionaryWriter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace express {
namespace {

using K = TypeExpr::Kind;

[[noreturn]] void Fail(int line, const std::string& message) {
  throw std::runtime_error(std::to_string(line) + ": " + message);
}

const char* SimpleKind(K k) {
  switch (k) {
    case K::Integer: return "Integer";
    case K::Real: return "Real";
    case K::Number: return "Number";
    case K::Boolean: return "Boolean";
    case K::Logical: return "Logical";
    case K::String: return "String";
    case K::Binary: return "Binary";
    case K::Generic: return "Generic";
    case K::List: return "List";
    case K::Set: return "Set";
    case K::Bag: return "Bag";
    case K::Array: return "Array";
    default: return nullptr;
  }
}

class Resolver {
 public:
  explicit Resolver(const Schema& s) : schema_(s) {}

  std::vector<TypeRec> types;
  std::vector<EntityRec> entities;
  std::size_t namedCount = 0;

  void Run() {
    std::vector<std::string> names;
    for (const TypeDecl& t : schema_.types) {
      if (!declByName_.emplace(t.name, Decl{&t, nullptr}).second) Fail(t.line, "duplicate name " + t.name);
      names.push_back(t.name);
    }
    for (const EntityDecl& e : schema_.entities) {
      if (!declByName_.emplace(e.name, Decl{nullptr, &e}).second) Fail(e.line, "duplicate name " + e.name);
      names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    namedCount = names.size();
    types.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      typeIndex_[names[i]] = static_cast<int>(i);
      types[i].name = names[i];
      if (declByName_[names[i]].entity) {
        entityIndex_[names[i]] = static_cast<int>(entities.size());
        EntityRec rec;
        rec.decl = declByName_[names[i]].entity;
        rec.type = static_cast<int>(i);
        types[i].kind = "Entity";
        types[i].entity = static_cast<int>(entities.size());
        entities.push_back(std::move(rec));
      }
    }
    for (const TypeDecl& t : schema_.types) ResolveNamedType(t);
    for (std::size_t i = 0; i < namedCount; ++i)
      if (types[i].kind == "Select") Accepted(static_cast<int>(i), 0);
    for (EntityRec& e : entities)
      for (const std::string& s : e.decl->supertypes) e.supertypes.push_back(EntityIndex(s, e.decl->line));
    for (std::size_t i = 0; i < entities.size(); ++i) Ancestors(static_cast<int>(i), 0);
    for (std::size_t i = 0; i < entities.size(); ++i) FlattenAttributes(static_cast<int>(i));
  }

 private:
  struct Decl {
    const TypeDecl* type;
    const EntityDecl* entity;
  };

  int TypeIndex(const std::string& name, int line) const {
    auto it = typeIndex_.find(name);
    if (it == typeIndex_.end()) Fail(line, "unknown type " + name);
    return it->second;
  }
  int EntityIndex(const std::string& name, int line) const {
    auto it = entityIndex_.find(name);
    if (it == entityIndex_.end()) Fail(line, "unknown entity " + name);
    return it->second;
  }

  // Anonymous types are shared between all attributes that spell them alike.
  int Resolve(const TypeExpr& t, int line) {
    if (t.kind == K::Named) return TypeIndex(t.name, line);
    const char* kind = SimpleKind(t.kind);
    if (!kind) Fail(line, "ENUMERATION and SELECT need a TYPE declaration of their own");
    TypeRec rec;
    rec.kind = kind;
    rec.lower = t.lower;
    rec.upper = t.upper;
    rec.optionalMembers = t.optionalMembers;
    rec.unique = t.unique;
    rec.fixedWidth = t.fixedWidth;
    if (t.element) rec.element = Resolve(*t.element, line);
    const std::string key = rec.kind + ' ' + std::to_string(rec.element) + ' ' + std::to_string(rec.lower) + ' ' +
                            std::to_string(rec.upper) + ' ' + std::to_string(rec.optionalMembers) +
                            std::to_string(rec.unique) + std::to_string(rec.fixedWidth);
    auto [it, added] = anonymous_.emplace(key, static_cast<int>(types.size()));
    if (added) types.push_back(std::move(rec));
    return it->second;
  }

  // Items of an enumeration or select: those of the BASED_ON chain first, then the own ones;
  // an extensible type also takes the items of every type based on it, in file order.
  std::vector<std::string> Items(const TypeDecl& t) {
    std::vector<std::string> out;
    auto add = [&out](const std::vector<std::string>& items) {
      for (const std::string& i : items)
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    };
    std::vector<const TypeDecl*> chain;  // t, its base, the base's base, ...
    for (const TypeDecl* d = &t; d; d = d->underlying.basedOn.empty() ? nullptr : BaseOf(*d)) {
      if (chain.size() > schema_.types.size()) Fail(t.line, "cyclic BASED_ON");
      chain.push_back(d);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) add((*it)->underlying.items);
    for (const TypeDecl& other : schema_.types) {
      if (&other == &t || other.underlying.kind != t.underlying.kind) continue;
      for (const TypeDecl* d = other.underlying.basedOn.empty() ? nullptr : BaseOf(other); d;
           d = d->underlying.basedOn.empty() ? nullptr : BaseOf(*d)) {
        if (d == &t) {
          add(other.underlying.items);
          break;
        }
      }
    }
    return out;
  }
  const TypeDecl* BaseOf(const TypeDecl& t) const {
    auto it = declByName_.find(t.underlying.basedOn);
    if (it == declByName_.end() || !it->second.type || it->second.type->underlying.kind != t.underlying.kind)
      Fail(t.line, "BASED_ON " + t.underlying.basedOn + " is not a type of the same kind");
    return it->second.type;
  }

  void ResolveNamedType(const TypeDecl& t) {
    TypeRec& rec = types[typeIndex_.at(t.name)];
    switch (t.underlying.kind) {
      case K::Enumeration:
        rec.kind = "Enumeration";
        rec.items = Items(t);
        break;
      case K::Select:
        rec.kind = "Select";
        for (const std::string& n : Items(t)) rec.selections.push_back(TypeIndex(n, t.line));
        break;
      default: {
        const int element = Resolve(t.underlying, t.line);  // may grow `types`
        TypeRec& r = types[typeIndex_.at(t.name)];
        r.kind = "Defined";
        r.element = element;
      }
    }
  }

  const std::vector<int>& Accepted(int type, int depth) {
    TypeRec& rec = types[type];
    if (!rec.accepted.empty() || rec.selections.empty()) return rec.accepted;
    if (depth > 64) Fail(0, "select " + rec.name + " nests itself");
    std::set<int> all;
    for (int s : rec.selections) {
      all.insert(s);
      if (types[s].kind == "Select") {
        const std::vector<int>& nested = Accepted(s, depth + 1);
        all.insert(nested.begin(), nested.end());
      }
    }
    types[type].accepted.assign(all.begin(), all.end());
    return types[type].accepted;
  }

  const std::vector<int>& Ancestors(int e, int depth) {
    EntityRec& rec = entities[e];
    if (!rec.ancestors.empty()) return rec.ancestors;
    if (depth > 256) Fail(rec.decl->line, "cyclic SUBTYPE OF at " + rec.decl->name);
    std::set<int> all{e};
    for (int s : rec.supertypes) {
      const std::vector<int>& a = Ancestors(s, depth + 1);
      all.insert(a.begin(), a.end());
    }
    entities[e].ancestors.assign(all.begin(), all.end());
    return entities[e].ancestors;
  }

  // Supertypes depth-first in declared order, each once, the entity itself last.
  void Walk(int e, std::vector<int>& order, std::vector<bool>& seen) const {
    if (seen[e]) return;
    seen[e] = true;
    for (int s : entities[e].supertypes) Walk(s, order, seen);
    order.push_back(e);
  }

  // The inherited parameter SELF\<in>.<name> refers to: declared by <in> or one of its supertypes.
  AttrRec* Target(std::vector<AttrRec>& attrs, const AttrDecl& a) const {
    const std::vector<int>& scope = entities[EntityIndex(a.redeclaredIn, a.line)].ancestors;
    for (AttrRec& r : attrs)
      if (r.name == a.name && std::binary_search(scope.begin(), scope.end(), r.owner)) return &r;
    return nullptr;
  }

  void FlattenAttributes(int e) {
    std::vector<int> order;
    std::vector<bool> seen(entities.size());
    Walk(e, order, seen);
    std::vector<AttrRec> attrs;
    for (int x : order)
      for (const AttrDecl& a : entities[x].decl->explicitAttrs)
        if (a.redeclaredIn.empty())
          attrs.push_back({a.name, Resolve(a.type, a.line), x, a.optional, false});
    // Supertypes come before subtypes in `order`, so the most specific redeclaration wins.
    for (int x : order) {
      for (const AttrDecl& a : entities[x].decl->explicitAttrs) {
        if (a.redeclaredIn.empty()) continue;
        AttrRec* target = Target(attrs, a);
        if (!target) Fail(a.line, "SELF\\" + a.redeclaredIn + "." + a.name + " redeclares no inherited attribute");
        target->type = Resolve(a.type, a.line);
        target->optional = a.optional;
      }
      for (const AttrDecl& a : entities[x].decl->derivedRedecls)
        if (AttrRec* target = Target(attrs, a)) target->derived = true;  // else it redeclares a derived one
    }
    entities[e].attrs = std::move(attrs);
  }

  const Schema& schema_;
  std::unordered_map<std::string, Decl> declByName_;
  std::unordered_map<std::string, int> typeIndex_;
  std::unordered_map<std::string, int> entityIndex_;
  std::unordered_map<std::string, int> anonymous_;
};

// One string literal holds every name; the tables refer to it by offset.
class StringPool {
 public:
  std::string Ref(const std::string& s) {
    auto [it, added] = offsets_.emplace(s, data_.size());
    if (added) data_ += s;
    return "V(" + std::to_string(it->second) + ", " + std::to_string(s.size()) + ")";
  }
  std::string Literal() const {
    std::string out = "constexpr char kStrings[] =\n    \"";
    std::size_t column = 0;
    for (char c : data_) {
      if (column >= 100) {
        out += "\"\n    \"";
        column = 0;
      }
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        const unsigned v = static_cast<unsigned char>(c);
        out += '\\';
        out += static_cast<char>('0' + (v >> 6));
        out += static_cast<char>('0' + ((v >> 3) & 7));
        out += static_cast<char>('0' + (v & 7));
      } else {
        out += c;
      }
      ++column;
    }
    out += "\";\n";
    return out;
  }

 private:
  std::string data_;
  std::unordered_map<std::string, std::size_t> offsets_;
};

std::string Span(const char* array, std::size_t offset, std::size_t count) {
  if (count == 0) return "{}";
  return "{" + std::string(array) + " + " + std::to_string(offset) + ", " + std::to_string(count) + "}";
}

// Elements of a table, appended as text.
class Table {
 public:
  Table(std::string declaration) : declaration_(std::move(declaration)) {}
  std::size_t size() const { return count_; }
  void Add(const std::string& element) {
    body_ += "    " + element + ",\n";
    ++count_;
  }
  std::string Text() const {
    if (count_ == 0) return {};
    return declaration_ + "[] = {\n" + body_ + "};\n";
  }

 private:
  std::string declaration_;
  std::string body_;
  std::size_t count_ = 0;
};

std::string Int(std::int64_t v) {
  return v == kUnbounded ? "kUnbounded" : std::to_string(v);
}

}  // namespace

ResolvedSchema Resolve(const Schema& schema) {
  Resolver r(schema);
  r.Run();
  return {schema.name, std::move(r.types), r.namedCount, std::move(r.entities)};
}

std::string WriteDictionary(const ResolvedSchema& r, const WriterOptions& options) {

  StringPool strings;
  Table items("constinit const std::string_view kItems");
  Table selections("constinit const TypeDef* const kSelections");
  Table accepted("constinit const TypeDef* const kAccepted");
  Table supertypes("constinit const EntityDef* const kSupertypes");
  Table ancestors("constinit const EntityDef* const kAncestors");
  Table attrs("constinit const AttrDef kAttributes");
  Table byName("constinit const std::uint16_t kAttributesByName");
  Table typeDefs("constinit const TypeDef kT");
  Table entityDefs("constinit const EntityDef kE");
  Table namedTypes("constinit const TypeDef* const kNamedTypes");
  Table entityList("constinit const EntityDef* const kEntities");
  Table objectIds("constinit const std::string_view kObjectIds");

  auto T = [](int i) { return "&kT[" + std::to_string(i) + "]"; };
  auto E = [](int i) { return "&kE[" + std::to_string(i) + "]"; };

  for (std::size_t i = 0; i < r.types.size(); ++i) {
    const TypeRec& t = r.types[i];
    std::string s = "{.kind = TypeKind::" + t.kind;
    if (!t.name.empty()) s += ", .name = " + strings.Ref(t.name);
    if (t.element >= 0) s += ", .element = " + T(t.element);
    if (t.entity >= 0) s += ", .entity = " + E(t.entity);
    if (t.lower != 0) s += ", .lower = " + Int(t.lower);
    if (t.upper != kUnbounded) s += ", .upper = " + Int(t.upper);
    if (t.optionalMembers) s += ", .optionalMembers = true";
    if (t.unique) s += ", .unique = true";
    if (t.fixedWidth) s += ", .fixedWidth = true";
    if (!t.items.empty()) {
      s += ", .items = " + Span("kItems", items.size(), t.items.size());
      for (const std::string& item : t.items) items.Add(strings.Ref(item));
    }
    if (!t.selections.empty()) {
      s += ", .selections = " + Span("kSelections", selections.size(), t.selections.size());
      for (int sel : t.selections) selections.Add(T(sel));
    }
    s += ", .index = " + std::to_string(i);
    if (!t.accepted.empty()) {
      s += ", .accepted = " + Span("kAccepted", accepted.size(), t.accepted.size());
      for (int a : t.accepted) accepted.Add(T(a));
    }
    typeDefs.Add(s + "}");
    if (i < r.namedCount) namedTypes.Add(T(static_cast<int>(i)));
  }

  for (std::size_t i = 0; i < r.entities.size(); ++i) {
    const EntityRec& e = r.entities[i];
    std::string s = "{.name = " + strings.Ref(e.decl->name);
    if (!e.supertypes.empty()) {
      s += ", .supertypes = " + Span("kSupertypes", supertypes.size(), e.supertypes.size());
      for (int sup : e.supertypes) supertypes.Add(E(sup));
    }
    if (!e.attrs.empty()) {
      s += ", .attributes = " + Span("kAttributes", attrs.size(), e.attrs.size());
      for (std::size_t a = 0; a < e.attrs.size(); ++a) {
        const AttrRec& at = e.attrs[a];
        attrs.Add("{" + strings.Ref(at.name) + ", " + T(at.type) + ", " + E(at.owner) + ", " +
                  (at.optional ? "true" : "false") + ", " + (at.derived ? "true" : "false") + ", " +
                  std::to_string(a) + "}");
      }
    }
    s += ", .type = " + T(e.type) + ", .schema = &kSchema";
    if (e.decl->isAbstract) s += ", .isAbstract = true";
    s += ", .index = " + std::to_string(i);
    if (!e.attrs.empty()) {
      std::vector<std::uint16_t> sorted(e.attrs.size());
      for (std::size_t a = 0; a < sorted.size(); ++a) sorted[a] = static_cast<std::uint16_t>(a);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](std::uint16_t x, std::uint16_t y) { return e.attrs[x].name < e.attrs[y].name; });
      s += ", .attrsByName = " + Span("kAttributesByName", byName.size(), sorted.size());
      for (std::uint16_t a : sorted) byName.Add(std::to_string(a));
    }
    s += ", .ancestors = " + Span("kAncestors", ancestors.size(), e.ancestors.size());
    for (int a : e.ancestors) ancestors.Add(E(a));
    entityDefs.Add(s + "}");
    entityList.Add(E(static_cast<int>(i)));
  }
  for (const std::string& oid : options.objectIds) objectIds.Add(strings.Ref(oid));

  const std::string schemaName = strings.Ref(r.name);
  const std::string sourceName = strings.Ref(options.sourceName);

  std::string out;
  out += "// generated from " + options.sourceName + "; do not edit\n";
  out += "#include <cstdint>\n#include <string_view>\n\n#include \"SdaiDictionary.h\"\n#include \"SdaiDictionaryRegistry.h\"\n\n";
  out += "#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"\n\n";
  out += "namespace {\nusing namespace sdai::dict;\n\n";
  out += strings.Literal();
  out += "constexpr std::string_view V(std::size_t offset, std::size_t size) { return {kStrings + offset, size}; }\n\n";
  out += "extern const TypeDef kT[" + std::to_string(r.types.size()) + "];\n";
  if (!r.entities.empty()) out += "extern const EntityDef kE[" + std::to_string(r.entities.size()) + "];\n";
  out += "extern const SchemaDef kSchema;\n\n";
  for (const Table* t : {&items, &selections, &accepted, &supertypes, &ancestors, &attrs, &byName, &typeDefs,
                         &entityDefs, &namedTypes, &entityList, &objectIds})
    out += t->Text();
  out += "constinit const SchemaDef kSchema = {.name = " + schemaName + ", .source = " + sourceName;
  if (objectIds.size()) out += ", .objectIds = " + Span("kObjectIds", 0, objectIds.size());
  if (entityList.size()) out += ", .entities = " + Span("kEntities", 0, entityList.size());
  if (namedTypes.size()) out += ", .types = " + Span("kNamedTypes", 0, namedTypes.size());
  out += "};\n\n";
  out += "const SchemaRegistration kRegistration(&kSchema, " + std::to_string(options.order) + ");\n\n";
  out += "}  // namespace\n";
  return out;
}

}  // namespace express
