// Validation of a parsed exchange structure against the compiled dictionary of its FILE_SCHEMA.
#include <algorithm>
#include <charconv>
#include <regex>
#include <unordered_set>

#include "SdaiDictionary.h"
#include "StepCheck.h"

namespace stepcheck {
namespace {

using sdai::dict::AttrDef;
using sdai::dict::EntityDef;
using sdai::dict::SchemaDef;
using sdai::dict::TypeDef;
using sdai::dict::TypeKind;

// True when the name holds no letter a to z, so digits, underscores and the empty string pass.
// Callers test this before a dictionary lookup, which is how lower-case spellings get reported.
bool IsUpper(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Text of a value for the messages. std::visit needs a call operator for each alternative of the
// variant, so a new kind of value does not compile until it gets one here. Lists and binaries are
// named by kind alone, which keeps a message short however large the value is.
std::string Describe(const Value& v) {
  struct {
    std::string operator()(const Unset&) const { return "$"; }
    std::string operator()(const Derived&) const { return "*"; }
    std::string operator()(std::int64_t i) const { return "integer " + std::to_string(i); }
    std::string operator()(double d) const {
      char buf[32];
      // Without a format or precision, to_chars writes the shortest text that reads back as the
      // same double. It adds no terminating zero, so the string is built from the returned end
      // pointer. Such a text fits well within 32 characters.
      return "real " + std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
    }
    std::string operator()(const std::string& s) const { return "string '" + s + "'"; }
    std::string operator()(const Enum& e) const { return "." + e.item + "."; }
    std::string operator()(const Ref& r) const { return "#" + std::to_string(r.id); }
    std::string operator()(const Binary&) const { return "binary"; }
    std::string operator()(const List&) const { return "list"; }
    std::string operator()(const Typed& t) const { return "typed parameter " + t.type; }
  } visitor;
  return std::visit(visitor, v.AsVariant());
}

std::string KindName(const TypeDef* t) {
  switch (t->kind) {
    case TypeKind::Integer: return "INTEGER";
    case TypeKind::Real: return "REAL";
    case TypeKind::Number: return "NUMBER";
    case TypeKind::Boolean: return "BOOLEAN";
    case TypeKind::Logical: return "LOGICAL";
    case TypeKind::String: return "STRING";
    case TypeKind::Binary: return "BINARY";
    case TypeKind::Entity: return "a reference to " + std::string(t->entity ? t->entity->name : t->name);
    case TypeKind::Select: return "select " + std::string(t->name);
    case TypeKind::Enumeration: return "enumeration " + std::string(t->name);
    case TypeKind::List: return "LIST";
    case TypeKind::Set: return "SET";
    case TypeKind::Bag: return "BAG";
    case TypeKind::Array: return "ARRAY";
    default: return "GENERIC";
  }
}

// Entity types reached through a select and its nested selects.
bool SelectHasEntity(const TypeDef* sel, const EntityDef* e) {
  for (const TypeDef* s : sel->selections) {
    // IsKindOf is asked of the candidate, so an instance of a subtype of a listed entity is
    // accepted as well.
    if (s->kind == TypeKind::Entity && s->entity && e->IsKindOf(s->entity)) return true;
    if (s->kind == TypeKind::Select && SelectHasEntity(s, e)) return true;
  }
  return false;
}

// The named non-entity type `name` among a select's choices, nested selects included.
const TypeDef* SelectFindType(const TypeDef* sel, std::string_view name) {
  for (const TypeDef* s : sel->selections) {
    // A nested select is searched but never returned itself: a typed parameter has to name one of
    // the types inside it.
    if (s->kind == TypeKind::Select) {
      if (const TypeDef* t = SelectFindType(s, name)) return t;
    } else if (s->kind != TypeKind::Entity && s->name == name) {
      return s;
    }
  }
  return nullptr;
}

// Checks one file, for one call of Run. It keeps a reference to the file and uses instance
// addresses as keys, so the file must outlive the checker and stay unchanged meanwhile.
class Checker {
 public:
  explicit Checker(const File& file) : file_(file) {}

  std::vector<std::string> Run() {
    CheckHeader();
    // Without a schema there is nothing to check the data against, so the header messages are the
    // whole result. Faults in FILE_DESCRIPTION or FILE_NAME alone do not stop the run.
    if (!schema_) return std::move(out_);
    // All instances are resolved before any attribute is checked, because a reference may point
    // forward in the file and the value checks look up the definition of its target.
    ResolveInstances();
    for (const Instance& inst : file_.instances) {
      const EntityDef* def = defs_.at(&inst);
      // A null definition means ResolveInstances has already reported why, so its parameters are
      // left alone.
      if (!def) continue;
      prefix_ = "#" + std::to_string(inst.id) + " " + inst.Name() + ": ";
      if (!inst.complex) {
        CheckRecord(inst.records.front(), def->attributes, "");
        continue;
      }
      for (const Record& r : inst.records) {
        // A partial record carries only the attributes its own entity declares, so these are
        // picked by owner from the combined list, in dictionary order. An entity that declares
        // none gives an empty list, and its record must then be empty too.
        std::vector<AttrDef> own;
        for (const AttrDef& a : def->attributes)
          if (a.owner && a.owner->name == r.entity) own.push_back(a);
        CheckRecord(r, own, "record " + r.entity + ": ");
      }
    }
    return std::move(out_);
  }

 private:
  // Puts the current instance in front of the message. Both loops over the instances must
  // therefore set prefix_ before they call anything that reports; the header checks write to out_
  // directly.
  void Report(const std::string& message) { out_.push_back(prefix_ + message); }

  // The three mandatory header entities open the header, in this order.
  void CheckHeader() {
    static const char* const kNames[] = {"FILE_DESCRIPTION", "FILE_NAME", "FILE_SCHEMA"};
    const auto& h = file_.header;
    // The size is tested before the element, so a short header is never read past its end. One
    // message covers any misfit, and the return leaves schema_ null, which ends the run.
    for (std::size_t i = 0; i < 3; ++i)
      if (h.size() <= i || h[i].entity != kNames[i]) {
        out_.push_back("HEADER: FILE_DESCRIPTION, FILE_NAME and FILE_SCHEMA must open the header, in that order");
        return;
      }
    // 'S' string of at most 256 characters, 'L' non-empty list of them, 'T' time stamp,
    // 'I' implementation level.
    CheckHeaderRecord(h[0], "LI");
    // One letter per parameter: FILE_NAME needs seven, of which the second is the time stamp and
    // the third and fourth are lists of strings.
    CheckHeaderRecord(h[1], "STLLSSS");
    if (!CheckHeaderRecord(h[2], "L")) return;
    std::vector<std::string> schemas = file_.Schemas();
    if (schemas.size() != 1) {
      out_.push_back("FILE_SCHEMA: one schema expected, found " + std::to_string(schemas.size()));
      return;
    }
    schema_ = sdai::dict::FindSchema(schemas[0]);
    if (!schema_) out_.push_back("FILE_SCHEMA: unknown schema '" + schemas[0] + "'");
  }

  // Checks a header record against one kind letter per parameter. The result is true when no
  // message was added, found by comparing the message count before and after.
  bool CheckHeaderRecord(const Record& r, std::string_view kinds) {
    std::size_t before = out_.size();
    std::string prefix = r.entity + ": ";
    if (r.params.size() != kinds.size()) {
      out_.push_back(prefix + std::to_string(r.params.size()) + " parameters, expected " +
                     std::to_string(kinds.size()));
      return false;
    }
    // regex_match has to cover the whole text, so the open tail is what lets fractions of a second
    // or a zone offset follow the seconds.
    static const std::regex kTimeStamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}.*)");
    static const std::regex kLevel(R"(\d;\d)");
    // A string that is too long is reported but still returns true, so its pattern is tested as
    // well; only a value of another type returns false.
    auto text = [&](const Value& v, const std::string& where) {
      if (!v.Is<std::string>()) {
        out_.push_back(prefix + where + ": expected a string, got " + Describe(v));
        return false;
      }
      if (v.As<std::string>().size() > 256) out_.push_back(prefix + where + ": longer than 256 characters");
      return true;
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const Value& v = r.params[i];
      std::string where = "parameter " + std::to_string(i + 1);
      switch (kinds[i]) {
        case 'L':
          if (!v.Is<List>() || v.As<List>().items.empty()) {
            out_.push_back(prefix + where + ": expected a non-empty list of strings, got " + Describe(v));
            break;
          }
          for (const Value& m : v.As<List>().items) text(m, where);
          break;
        case 'T':
          if (text(v, where) && !std::regex_match(v.As<std::string>(), kTimeStamp))
            out_.push_back(prefix + where + ": time stamp '" + v.As<std::string>() + "' is not ISO 8601");
          break;
        case 'I':
          if (text(v, where) && !std::regex_match(v.As<std::string>(), kLevel))
            out_.push_back(prefix + where + ": implementation level '" + v.As<std::string>() + "' is not 'N;N'");
          break;
        default: text(v, where);
      }
    }
    return out_.size() == before;
  }

  // Gives each instance an entry in defs_, null when it cannot be resolved. The later at() calls
  // rely on this, as they throw on a missing key.
  void ResolveInstances() {
    std::unordered_set<std::uint64_t> seen;
    for (const Instance& inst : file_.instances) {
      prefix_ = "#" + std::to_string(inst.id) + " " + inst.Name() + ": ";
      // A duplicate is reported and then resolved like any other, since defs_ is keyed by address
      // and not by id.
      if (!seen.insert(inst.id).second) Report("duplicate instance id");
      const EntityDef* def = inst.complex ? ResolveComplex(inst) : ResolveSimple(inst.records.front().entity);
      defs_.emplace(&inst, def);
    }
  }

  const EntityDef* ResolvePart(const std::string& name) {
    if (!IsUpper(name)) {
      Report("entity name " + name + " not upper case");
      return nullptr;
    }
    const EntityDef* def = schema_->FindEntity(name);
    if (!def) Report("entity " + name + " not in schema " + std::string(schema_->name));
    return def;
  }

  const EntityDef* ResolveSimple(const std::string& name) {
    const EntityDef* def = ResolvePart(name);
    // Only simple instances are refused for being abstract. In a complex instance an abstract
    // supertype may have its partial record, so ResolveComplex calls ResolvePart directly.
    if (def && def->isAbstract) {
      Report("abstract entity instantiated alone");
      return nullptr;
    }
    return def;
  }

  // An external mapping must list its partial records sorted, each entity once, closed under
  // supertypes, and stand for more than one leaf (a single leaf is written as a simple instance).
  const EntityDef* ResolveComplex(const Instance& inst) {
    std::vector<const EntityDef*> parts;
    for (const Record& r : inst.records) {
      const EntityDef* def = ResolvePart(r.entity);
      if (!def) return nullptr;
      parts.push_back(def);
    }
    // Neighbours are compared by character code, and equality is tested first so that a repeat
    // gets its own message. LENGTH_UNIT, NAMED_UNIT, SI_UNIT passes; an underscore sorts after the
    // capitals, so AB comes before A_B.
    for (std::size_t i = 1; i < inst.records.size(); ++i) {
      if (inst.records[i - 1].entity == inst.records[i].entity) {
        Report("partial record " + inst.records[i].entity + " repeated");
        return nullptr;
      }
      if (inst.records[i - 1].entity > inst.records[i].entity) {
        Report("partial records not sorted");
        return nullptr;
      }
    }
    auto has = [&](const EntityDef* e) { return std::find(parts.begin(), parts.end(), e) != parts.end(); };
    bool closed = true;
    for (const EntityDef* p : parts) {
      // Walks up through all ancestors, not just the direct supertypes. The loop goes on after a
      // missing one so that all are reported; an ancestor reached by two paths is reported for
      // each.
      std::vector<const EntityDef*> pending(p->supertypes.begin(), p->supertypes.end());
      while (!pending.empty()) {
        const EntityDef* s = pending.back();
        pending.pop_back();
        if (!has(s)) {
          Report("supertype " + std::string(s->name) + " of " + std::string(p->name) + " missing");
          closed = false;
        }
        pending.insert(pending.end(), s->supertypes.begin(), s->supertypes.end());
      }
    }
    if (!closed) return nullptr;
    // A leaf is a part that no other part specialises. LENGTH_UNIT, NAMED_UNIT and SI_UNIT have
    // two leaves, since NAMED_UNIT is a supertype of both others; NAMED_UNIT with SI_UNIT has one
    // and is reported.
    std::vector<const EntityDef*> leaves;
    for (const EntityDef* p : parts)
      if (std::none_of(parts.begin(), parts.end(), [&](const EntityDef* q) { return q != p && q->IsKindOf(p); }))
        leaves.push_back(p);
    if (leaves.size() == 1) {
      Report("single leaf " + std::string(leaves[0]->name) + ": write a simple instance");
      return nullptr;
    }
    // Valid parts are not enough: the combination itself must be in the dictionary, under the name
    // that Name() gives the instance.
    const EntityDef* def = schema_->FindEntity(inst.Name());
    if (!def) Report("complex entity unknown to the dictionary");
    return def;
  }

  // Takes the dictionary's own attribute table for a simple instance or the filtered vector for a
  // partial record; std::size works on both.
  template <class Attrs>
  void CheckRecord(const Record& r, const Attrs& attrs, const std::string& where) {
    // Parameters are matched to attributes by position, so with a wrong count any further message
    // would blame the wrong attribute.
    if (r.params.size() != std::size(attrs)) {
      Report(where + std::to_string(r.params.size()) + " parameters, expected " + std::to_string(std::size(attrs)));
      return;
    }
    std::size_t i = 0;
    for (const AttrDef& a : attrs) {
      const Value& v = r.params[i++];
      std::string path = where + std::string(a.name);
      // The derived case comes first, so even $ is reported there as not being *.
      if (a.derived) {
        if (!v.Is<Derived>()) Report(path + ": derived attribute must be written *");
      } else if (v.Is<Derived>()) {
        Report(path + ": * where the attribute is not derived");
      } else if (v.Is<Unset>()) {
        if (!a.optional) Report(path + ": $ for a mandatory attribute");
      } else {
        CheckValue(v, a.type, path);
      }
    }
  }

  const Instance* Target(const Ref& ref, const std::string& path) {
    const Instance* target = file_.Find(ref.id);
    if (!target) Report(path + ": reference #" + std::to_string(ref.id) + " does not resolve");
    return target;
  }

  void CheckValue(const Value& v, const TypeDef* declared, const std::string& path) {
    if (!declared) return;
    const TypeDef* t = declared->Resolved();
    // CheckRecord has already dealt with $ and * as whole attributes, so these come from inside an
    // aggregate or a typed parameter.
    if (v.Is<Unset>() || v.Is<Derived>()) {
      Report(path + ": " + Describe(v) + " where a value is required");
      return;
    }
    if (v.Is<Typed>() && t->kind != TypeKind::Select && t->kind != TypeKind::Generic) {
      Report(path + ": typed parameter " + v.As<Typed>().type + " where no select is expected");
      return;
    }
    auto mismatch = [&] { Report(path + ": expected " + KindName(t) + ", got " + Describe(v)); };
    switch (t->kind) {
      case TypeKind::Integer:
        if (!v.Is<std::int64_t>()) mismatch();
        break;
      case TypeKind::Real:
        // An integer literal gets its own message: 1 is refused for a REAL where 1. is accepted,
        // while a NUMBER takes either.
        if (v.Is<std::int64_t>())
          Report(path + ": integer literal " + std::to_string(v.As<std::int64_t>()) + " for a REAL");
        else if (!v.Is<double>())
          mismatch();
        break;
      case TypeKind::Number:
        if (!v.Is<std::int64_t>() && !v.Is<double>()) mismatch();
        break;
      case TypeKind::Boolean:
      case TypeKind::Logical: {
        bool ok = v.Is<Enum>() && (v.As<Enum>().item == "T" || v.As<Enum>().item == "F" ||
                                   (t->kind == TypeKind::Logical && v.As<Enum>().item == "U"));
        if (!ok) mismatch();
        break;
      }
      case TypeKind::String:
        if (!v.Is<std::string>()) mismatch();
        break;
      case TypeKind::Binary:
        if (!v.Is<Binary>()) mismatch();
        break;
      case TypeKind::Enumeration:
        if (!v.Is<Enum>()) {
          mismatch();
        } else if (!IsUpper(v.As<Enum>().item) || t->ItemIndex(v.As<Enum>().item) < 0) {
          Report(path + ": ." + v.As<Enum>().item + ". is not an item of " + std::string(t->name));
        }
        break;
      case TypeKind::Entity: {
        if (!v.Is<Ref>()) {
          mismatch();
          break;
        }
        const Instance* target = Target(v.As<Ref>(), path);
        // A null target was reported by Target and a null definition by ResolveInstances, so
        // neither draws a second message here.
        const EntityDef* def = target ? defs_.at(target) : nullptr;
        if (def && t->entity && !def->IsKindOf(t->entity))
          Report(path + ": #" + std::to_string(target->id) + " " + target->Name() + " is not a kind of " +
                 std::string(t->entity->name));
        break;
      }
      case TypeKind::Select: CheckSelect(v, t, path); break;
      case TypeKind::List:
      case TypeKind::Set:
      case TypeKind::Bag:
      case TypeKind::Array: CheckAggregate(v, t, path); break;
      // A generic type accepts whatever got this far, typed parameters included.
      default: break;
    }
  }

  void CheckSelect(const Value& v, const TypeDef* sel, const std::string& path) {
    if (v.Is<Ref>()) {
      const Instance* target = Target(v.As<Ref>(), path);
      const EntityDef* def = target ? defs_.at(target) : nullptr;
      if (def && !SelectHasEntity(sel, def))
        Report(path + ": #" + std::to_string(target->id) + " " + target->Name() + " is not in select " +
               std::string(sel->name));
      return;
    }
    if (!v.Is<Typed>()) {
      Report(path + ": select " + std::string(sel->name) + " needs a reference or a typed parameter, got " +
             Describe(v));
      return;
    }
    const Typed& typed = v.As<Typed>();
    const TypeDef* chosen = IsUpper(typed.type) ? SelectFindType(sel, typed.type) : nullptr;
    if (!chosen) {
      Report(path + ": typed parameter " + typed.type + " is not in select " + std::string(sel->name));
      return;
    }
    // The inner value is checked against the chosen type, which may itself be an aggregate or a
    // select. The type name joins the path, as in "attribute(TYPE)".
    CheckValue(typed.Inner(), chosen, path + "(" + typed.type + ")");
  }

  void CheckAggregate(const Value& v, const TypeDef* t, const std::string& path) {
    if (!v.Is<List>()) {
      Report(path + ": expected " + KindName(t) + ", got " + Describe(v));
      return;
    }
    const auto& items = v.As<List>().items;
    auto n = static_cast<std::int64_t>(items.size());
    // ARRAY bounds are index bounds: the array holds exactly that many members.
    std::int64_t lo = t->lower, hi = t->upper;
    // An ARRAY [0:3] gives 3 - 0 + 1 = 4 for both limits, so the message reads "expected 4".
    if (t->kind == TypeKind::Array) lo = hi = t->upper - t->lower + 1;
    // The unbounded marker is tested before hi is used as a limit. A SET [1:?] without members is
    // reported as "0 members, expected at least 1". The members are still checked after a wrong
    // count.
    if (n < lo || (hi != sdai::dict::kUnbounded && n > hi)) {
      std::string bounds = lo == hi ? std::to_string(lo)
                           : hi == sdai::dict::kUnbounded ? "at least " + std::to_string(lo)
                                                          : std::to_string(lo) + " to " + std::to_string(hi);
      Report(path + ": " + std::to_string(n) + " members, expected " + bounds);
    }
    // A SET is unique by nature, other aggregates when declared so. Only references are compared,
    // by id; repeated plain values are not looked for.
    bool unique = t->unique || t->kind == TypeKind::Set;
    std::unordered_set<std::uint64_t> refs;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Value& m = items[i];
      std::string at = path + "[" + std::to_string(i + 1) + "]";
      // An empty place is allowed only in an ARRAY declared with optional members; elsewhere $ is
      // reported here and does not reach CheckValue.
      if (m.Is<Unset>() && t->kind == TypeKind::Array && t->optionalMembers) continue;
      if (m.Is<Unset>()) {
        Report(at + ": $ in an aggregate without optional members");
        continue;
      }
      if (unique && m.Is<Ref>() && !refs.insert(m.As<Ref>().id).second)
        Report(at + ": #" + std::to_string(m.As<Ref>().id) + " repeated in a " + KindName(t) + " of unique members");
      CheckValue(m, t->element, at);
    }
  }

  const File& file_;
  // Stays null until CheckHeader finds the schema; everything after the header check needs it set.
  const SchemaDef* schema_ = nullptr;
  std::unordered_map<const Instance*, const EntityDef*> defs_;
  std::string prefix_;
  std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> Check(const File& file) { return Checker(file).Run(); }

}  // namespace stepcheck
