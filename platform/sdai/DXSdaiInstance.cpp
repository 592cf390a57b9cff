// Entity instances and aggregates: checked puts, reads and iteration.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "SdaiStorage.h"

using sdai::dict::AttrDef;
using sdai::dict::EntityDef;
using sdai::dict::TypeDef;
using sdai::dict::TypeKind;
using namespace sdai::rt;

namespace {

// One switch for the whole process, not one per model or aggregate. AddMember reads it with
// relaxed order, which is enough because no other data is published through it.
std::atomic<bool> g_duplicateCheck{true};

// Sets keep their instances unique by a scan while small, by a hash index beyond.
constexpr std::uint32_t kScanLimit = 32;

const char* KindName(int kind) {
  switch (kind) {
    case sdaiINTEGER: return "an integer";
    case sdaiREAL: return "a real";
    case sdaiBOOLEAN: return "a boolean";
    case sdaiLOGICAL: return "a logical";
    case sdaiSTRING: return "a string";
    case sdaiENUMERATION: return "an enumeration";
    case sdaiINSTANCE: return "an instance";
    case sdaiAGGR: return "an aggregate";
    default: return "no value";
  }
}

// Names a type for error messages. A named type gives just its name; an unnamed one is spelled out
// from its kind, so an unnamed list with bounds 1 and 3 over INTEGER reads "LIST [1:3] OF
// INTEGER". The depth limit cuts deeply nested element types short with "...".
std::string Describe(const TypeDef* t, int depth = 0) {
  if (!t) return "?";
  if (!t->name.empty()) return std::string(t->name);
  switch (t->kind) {
    case TypeKind::Integer: return "INTEGER";
    case TypeKind::Real: return "REAL";
    case TypeKind::Number: return "NUMBER";
    case TypeKind::Boolean: return "BOOLEAN";
    case TypeKind::Logical: return "LOGICAL";
    case TypeKind::String: return "STRING";
    case TypeKind::Binary: return "BINARY";
    case TypeKind::Entity: return t->entity ? std::string(t->entity->name) : "any entity";
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Bag:
    case TypeKind::Array: {
      static const char* const kNames[] = {"LIST", "SET", "BAG", "ARRAY"};
      // Subtracting List turns the kind into an index into kNames, so List, Set, Bag and Array
      // must stay consecutive and in this order in TypeKind. A reordering there would give wrong
      // names here, or read past the table.
      std::string s = kNames[static_cast<int>(t->kind) - static_cast<int>(TypeKind::List)];
      s += " [" + std::to_string(t->lower) + ":" + (t->upper < 0 ? std::string("?") : std::to_string(t->upper)) + "] OF ";
      return s + (depth < 4 ? Describe(t->element, depth + 1) : "...");
    }
    default: return "GENERIC";
  }
}

// The kind a value takes under the caller's type code; -1 when they do not agree. An unset
// value passes under any code; any value may come as a select.
int Effective(int code, const DXSdaiPrimitiveH& v) {
  const int k = v.GetValueType();
  // Tested before the type code is looked at, which is what lets UnsetAttr go through the ordinary
  // put path whatever code comes with the empty value.
  if (k == sdaiUNSET) return sdaiUNSET;
  switch (code) {
    case sdaiINTEGER: return k == sdaiINTEGER ? k : -1;
    // An integer given under the real code becomes a real from here on. It then fits a REAL place
    // but no longer an INTEGER one, since Encode does not narrow reals.
    case sdaiREAL: return k == sdaiREAL || k == sdaiINTEGER ? sdaiREAL : -1;
    case sdaiBOOLEAN:
    // Returns the caller's code and not the value's kind, so booleans and logicals are
    // interchangeable here. Whether UNKNOWN is acceptable is decided later, by the type of the
    // place in Encode.
    case sdaiLOGICAL: return k == sdaiBOOLEAN || k == sdaiLOGICAL ? code : -1;
    case sdaiSTRING:
    case sdaiENUMERATION:
    case sdaiINSTANCE:
    case sdaiAGGR: return k == code ? k : -1;
    case sdaiSELECT: return k;
    default: return -1;
  }
}

// A value to encode: its kind, where it comes from and the named type given to its select.
struct In {
  int kind;
  const DXSdaiPrimitiveH* h;
  const TypeDef* named;
  // Drops the type name once it has been used to choose a branch of a select. Without this, a
  // select named as its own underlying type would send Select into itself with the same arguments.
  In Plain() const { return {kind, h, nullptr}; }
};

bool SelectTakesEntity(const TypeDef* select, const EntityDef* e) {
  // An entity that has a type of its own is judged by that type alone. The ancestors are tried
  // only for an entity without one, and a single accepted ancestor is enough.
  if (e->type) return select->SelectAccepts(e->type);
  for (const EntityDef* a : e->ancestors)
    if (a->type && select->SelectAccepts(a->type)) return true;
  return false;
}

// True when values typed `from` may stand where `to` is expected.
bool Compatible(const TypeDef* from, const TypeDef* to) {
  if (from == to) return true;
  if (!from || !to) return false;
  from = from->Resolved();
  to = to->Resolved();
  if (from == to) return true;
  if (to->kind == TypeKind::Number) return from->kind == TypeKind::Integer || from->kind == TypeKind::Real;
  if (from->kind != to->kind) return false;
  switch (to->kind) {
    // A target without an entity takes instances of any entity; a source without one fits only
    // such a target.
    case TypeKind::Entity: return !to->entity || (from->entity && from->entity->IsKindOf(to->entity));
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Bag:
    // Only the kind of aggregate and its elements are compared, not the bounds. A LIST OF INTEGER
    // therefore passes for a LIST OF NUMBER, while a SET never passes for a LIST.
    case TypeKind::Array: return Compatible(from->element, to->element);
    case TypeKind::Enumeration:
    case TypeKind::Select: return false;  // distinct named types
    default: return true;
  }
}

// Turns a value into a slot for a place of type `place`. Allocates (strings, typed select
// values) only once every check has passed, so a failed put leaves nothing behind.
class Encoder {
 public:
  explicit Encoder(ModelData& m) : m_(m) {}
  // Set by No together with the reason, and meaningful only after Encode has returned false. The
  // reason is a noun phrase, because Put and AddMember continue it with "cannot be put into" or
  // "cannot be a member".
  int errorId = 0;
  std::string why;

  // Resolves the place to its underlying type, hands selects over to Select, and otherwise matches
  // the kind of the value against the kind of the place. A case that finds no match breaks out to
  // the common type error at the end. On failure out is not to be used. The depth counts the steps
  // between Encode, Select and Typed, and stops selects that lead back into each other.
  bool Encode(const TypeDef* place, const In& v, Slot& out, int depth = 0) {
    if (!place) return No(DXSdaiErrorEvent::sdaiAT_NDEF, "a value (the place has no type)");
    if (depth > 8) return No(DXSdaiErrorEvent::sdaiVT_NVLD, "a value nested too deep");
    const TypeDef* r = sdai::rt::Resolve(place);
    if (r->kind == TypeKind::Select) return Select(r, v, out, depth);
    // A generic place takes numbers, logicals, strings and instances. It refuses enumerations,
    // because the slot keeps only the index and Plain needs the type of the place to give it a
    // meaning.
    const bool any = r->kind == TypeKind::Generic;
    switch (v.kind) {
      case sdaiUNSET:
        out = kUnset;
        return true;
      case sdaiINTEGER:
        // The integer is widened before it is stored, so 3 put into a REAL place reads back as the
        // real 3.0. In a NUMBER place it stays an integer and reads back as one.
        if (r->kind == TypeKind::Real) {
          out = FromReal(static_cast<double>(v.h->GetInteger()));
          return true;
        }
        if (r->kind == TypeKind::Integer || r->kind == TypeKind::Number || any) {
          out = FromInt(v.h->GetInteger());
          return true;
        }
        break;
      case sdaiREAL:
        if (r->kind == TypeKind::Real || r->kind == TypeKind::Number || any) {
          const double d = v.h->GetReal();
          if (!std::isfinite(d)) return No(DXSdaiErrorEvent::sdaiVA_NVLD, "a real that is not finite");
          out = FromReal(d);
          return true;
        }
        break;
      case sdaiBOOLEAN:
      case sdaiLOGICAL:
        if (r->kind == TypeKind::Boolean || r->kind == TypeKind::Logical || any) {
          const DXSdaiLogical l = v.h->GetLogical();
          // A LOGICAL place can hold UNKNOWN, a BOOLEAN one cannot, even though both are stored
          // under the same tag.
          if (r->kind == TypeKind::Boolean && l == THEsdaiUNKNOWN)
            return No(DXSdaiErrorEvent::sdaiVA_NVLD, "UNKNOWN");
          out = Box(Tag::Logical, l.GetValue());
          return true;
        }
        break;
      case sdaiSTRING:
        if (r->kind == TypeKind::String || any) {
          out = m_.NewString(v.h->GetString().View());
          return true;
        }
        break;
      case sdaiENUMERATION:
        if (r->kind == TypeKind::Enumeration) {
          const DXSdaiEnum e = v.h->GetEnum();
          // Types are compared by address with the resolved type of the place, so an enumeration
          // with identical items but another definition is refused. This must hold, as the stored
          // index is later read against the type of the place.
          if (e.GetTypeDef() != r) return No(DXSdaiErrorEvent::sdaiVT_NVLD, "an enumeration of another type");
          if (!e.IsValid()) return No(DXSdaiErrorEvent::sdaiVA_NVLD, "an enumeration index out of range");
          out = Box(Tag::Enum, static_cast<std::uint32_t>(e.GetIndex()));
          return true;
        }
        break;
      case sdaiINSTANCE:
        if (r->kind == TypeKind::Entity || any) {
          DXSdaiAppInstance* inst = v.h->GetInstance();
          // Comes before EntityOf, so that this model looks up only its own instances. Slots hold
          // bare pointers, and the same rule keeps them from pointing into another model.
          if (!Owned(inst)) return false;
          const EntityDef& e = m_.EntityOf(inst)->Def();
          if (!any && r->entity && !e.IsKindOf(r->entity))
            return No(DXSdaiErrorEvent::sdaiEI_NVLD, "an instance of " + std::string(e.name));
          out = FromPtr(Tag::Instance, inst);
          return true;
        }
        break;
      case sdaiAGGR:
        if (r->IsAggregate()) return Aggregate(r, v.h->GetAggregate(), out);
        break;
    }
    return No(DXSdaiErrorEvent::sdaiVT_NVLD, std::string(KindName(v.kind)));
  }

 private:
  bool No(int id, std::string reason) {
    errorId = id;
    why = std::move(reason);
    return false;
  }

  bool Owned(DXSdaiAppInstance* inst) {
    if (ModelOf(inst) == &m_) return true;
    return No(DXSdaiErrorEvent::sdaiEI_NVLD, "an instance of another model");
  }

  // Stores a reference to the aggregate, not a copy: members added to it afterwards show through
  // the attribute. It keeps its own type when that is merely compatible; only a free aggregate is
  // retyped.
  bool Aggregate(const TypeDef* r, DXSdaiAggrInstance* a, Slot& out) {
    if (ModelOf(a) != &m_) return No(DXSdaiErrorEvent::sdaiAI_NVLD, "an aggregate of another model");
    const TypeDef* own = a->GetAggrType();
    if (IsExtentType(own)) return No(DXSdaiErrorEvent::sdaiAI_NVLD, "an extent");
    if (IsFreeType(own)) {
      // A free aggregate takes the type of its place once its kind and members fit it.
      if (own->kind != r->kind) return No(DXSdaiErrorEvent::sdaiAI_NVLD, "an aggregate of type " + Describe(own));
      // The members of a free aggregate are read as instances without looking at their tags, so
      // free aggregates must hold nothing else.
      const Slot* members = Access::Members(a);
      for (std::uint32_t i = 0; i < Access::Count(a); ++i) {
        auto* inst = AsPtr<DXSdaiAppInstance>(members[i]);
        const TypeDef* element = r->element ? r->element->Resolved() : nullptr;
        const bool fits = element && ((element->kind == TypeKind::Entity &&
                                       (!element->entity || m_.EntityOf(inst)->Def().IsKindOf(element->entity))) ||
                                      (element->kind == TypeKind::Select &&
                                       SelectTakesEntity(element, &m_.EntityOf(inst)->Def())));
        if (!fits) return No(DXSdaiErrorEvent::sdaiEI_NVLD, "an aggregate holding an instance of " +
                                                                std::string(m_.EntityOf(inst)->GetName()));
      }
      // Done after the loop, so a member that does not fit leaves the aggregate free and usable
      // elsewhere. Once retyped it is no longer free, and a later put into another place goes
      // through Compatible.
      Access::TypeRef(a) = r;
    } else if (!Compatible(own, r)) {
      return No(DXSdaiErrorEvent::sdaiAI_NVLD, "an aggregate of type " + Describe(own));
    }
    out = FromPtr(Tag::Aggregate, a);
    return true;
  }

  // Named non-entity types of `select` (through nested selects) that can hold a value of the
  // kind of `v`.
  const TypeDef* Candidate(const TypeDef* select, const In& v, int& found) {
    std::vector<const TypeDef*> walked;
    std::span<const TypeDef* const> accepted = select->accepted;
    if (accepted.empty()) {  // tables without the closure: gather it
      Gather(select, walked, 0);
      accepted = walked;
    }
    const TypeDef* hit = nullptr;
    found = 0;
    for (const TypeDef* t : accepted) {
      // Entities are left out because Select handles instances before it gets here. Nested selects
      // are left out because their own members are in the gathered list as well.
      if (t->kind != TypeKind::Defined && t->kind != TypeKind::Enumeration) continue;
      const TypeDef* r = t->Resolved();
      bool fits = false;
      switch (v.kind) {
        // No widening here, unlike in Encode. An integer finds no candidate in a select whose only
        // numeric type is REAL, but passes when given under the real code, or with that type
        // named, since Typed then goes through Encode.
        case sdaiINTEGER: fits = r->kind == TypeKind::Integer || r->kind == TypeKind::Number; break;
        case sdaiREAL: fits = r->kind == TypeKind::Real || r->kind == TypeKind::Number; break;
        case sdaiBOOLEAN:
        case sdaiLOGICAL: fits = r->kind == TypeKind::Boolean || r->kind == TypeKind::Logical; break;
        case sdaiSTRING: fits = r->kind == TypeKind::String; break;
        case sdaiENUMERATION: fits = r == v.h->GetEnum().GetTypeDef(); break;
        case sdaiAGGR: {
          const DXSdaiAggrInstance* a = v.h->GetAggregate();
          const TypeDef* own = a->GetAggrType();
          // A free aggregate needs only the right kind at this point. Its members are checked when
          // Typed encodes it against the chosen type.
          fits = r->IsAggregate() && (IsFreeType(own) ? own->kind == r->kind : Compatible(own, r));
          break;
        }
        default: break;
      }
      if (fits && t != hit) {
        hit = t;
        ++found;
      }
    }
    return hit;
  }

  // Collects the selections depth first into one flat list. The search for t in out drops a type
  // reached by two paths, which would otherwise count twice in Candidate, and also ends cycles
  // between selects.
  static void Gather(const TypeDef* select, std::vector<const TypeDef*>& out, int depth) {
    for (const TypeDef* t : select->selections) {
      if (std::find(out.begin(), out.end(), t) != out.end()) continue;
      out.push_back(t);
      if (t->kind == TypeKind::Select && depth < 8) Gather(t, out, depth + 1);
    }
  }

  bool Typed(const TypeDef* named, const In& v, Slot& out, int depth) {
    Slot inner;
    // The value is encoded against the named type first and the record allocated after, so a
    // refused value costs no storage. The record keeps named itself, not its resolved type, so
    // that Decode can report it as the underlying type.
    if (!Encode(named, v.Plain(), inner, depth + 1)) return false;
    if (inner == kUnset) {
      out = kUnset;
      return true;
    }
    auto* rec = static_cast<TypedRec*>(m_.AllocateData(sizeof(TypedRec)));
    rec->type = named;
    rec->value = inner;
    out = FromPtr(Tag::Typed, rec);
    return true;
  }

  // Settles which member type of the select applies. A type named by the caller decides; failing
  // that, an instance is judged by its entity; for other values Candidate must find exactly one
  // type. Instances are stored bare because they carry their entity with them, other values in a
  // typed record.
  bool Select(const TypeDef* select, const In& v, Slot& out, int depth) {
    if (v.kind == sdaiUNSET) {
      out = kUnset;
      return true;
    }
    if (const TypeDef* n = v.named) {
      // A named entity only narrows the check: the instance must be of that entity, and is then
      // stored without a record, exactly as if no type had been named.
      if (n->kind == TypeKind::Entity) {
        if (!n->entity || !SelectTakesEntity(select, n->entity))
          return No(DXSdaiErrorEvent::sdaiVT_NVLD, "a value of type " + Describe(n));
        return Encode(n, v.Plain(), out, depth + 1);
      }
      // The select may be named itself, which says nothing about the member type, so the call
      // below starts over without the name and lets the value decide.
      if (n != select && !select->SelectAccepts(n))
        return No(DXSdaiErrorEvent::sdaiVT_NVLD, "a value of type " + Describe(n));
      if (n->kind == TypeKind::Select) return Select(n, v.Plain(), out, depth + 1);
      return Typed(n, v, out, depth);
    }
    if (v.kind == sdaiINSTANCE) {
      DXSdaiAppInstance* inst = v.h->GetInstance();
      if (!Owned(inst)) return false;
      const EntityDef& e = m_.EntityOf(inst)->Def();
      if (!SelectTakesEntity(select, &e))
        return No(DXSdaiErrorEvent::sdaiEI_NVLD, "an instance of " + std::string(e.name));
      out = FromPtr(Tag::Instance, inst);
      return true;
    }
    int found = 0;
    const TypeDef* c = Candidate(select, v, found);
    if (found == 0)
      return No(DXSdaiErrorEvent::sdaiVT_NVLD, std::string(KindName(v.kind)));
    if (found > 1)
      return No(DXSdaiErrorEvent::sdaiVT_NVLD, std::string(KindName(v.kind)) + " without its type (" + Describe(select) +
                                                   " has several for it: name one with SetUnderlyingType)");
    return Typed(c, v, out, depth);
  }

  ModelData& m_;
};

// Reads a slot back as a value holder.
DXSdaiPrimitiveH Plain(Slot s, const TypeDef* r) {
  if (!IsBoxed(s)) return DXSdaiPrimitiveH(AsReal(s));
  switch (TagOf(s)) {
    case Tag::Integer: return DXSdaiPrimitiveH(AsInt(s));
    case Tag::Logical: {
      const DXSdaiLogical l(static_cast<DXSdaiLogical::Value>(s & 0xFF));
      return r && r->kind == TypeKind::Boolean ? DXSdaiPrimitiveH(DXSdaiBoolean(l)) : DXSdaiPrimitiveH(l);
    }
    case Tag::Enum:
      return DXSdaiPrimitiveH(DXSdaiEnum(r && r->kind == TypeKind::Enumeration ? r : nullptr,
                                         static_cast<int>(s & 0xFFFFFFFF)));
    case Tag::String: return DXSdaiPrimitiveH(DXSdaiString(AsPtr<const StringRec>(s)->View()));
    case Tag::Instance: return DXSdaiPrimitiveH(AsPtr<DXSdaiAppInstance>(s));
    case Tag::Aggregate: return DXSdaiPrimitiveH(AsPtr<DXSdaiAggrInstance>(s));
    default: return {};
  }
}

DXSdaiPrimitiveH Decode(Slot s, const TypeDef* place) {
  const TypeDef* r = place ? place->Resolved() : nullptr;
  const bool typed = IsBoxed(s) && TagOf(s) == Tag::Typed;
  // An unset value comes back plain even from a select place, so callers see the same empty value
  // whatever the type of the attribute.
  if (s == kUnset || (!typed && !(r && r->kind == TypeKind::Select))) return Plain(s, r);
  DXSdaiSelectH select(r && r->kind == TypeKind::Select ? r : nullptr);
  if (typed) {
    const auto* rec = AsPtr<const TypedRec>(s);
    select.SetUnderlyingType(rec->type);
    select.set(Plain(rec->value, rec->type->Resolved()));
  } else {
    // Untyped values in a select are instances, which need no type to be read.
    select.set(Plain(s, nullptr));
  }
  return DXSdaiPrimitiveH(select);
}

// Position of `attr` in instances of `e`: its own when looked up on `e`, else the attribute
// of `e` that the same entity declares under that name (or renamed NAME_CO / DESCRIPTION_CO).
int PositionIn(const DXSdaiEntityDefinition& e, const DXSdaiAttrDefinition& attr) {
  if (attr.GetEntity() == &e) return attr.GetPosition();
  const AttrDef& want = attr.Def();
  const auto attrs = e.Def().attributes;
  for (std::size_t i = 0; i < attrs.size(); ++i)
    if (attrs[i].owner == want.owner && attrs[i].name == want.name) return static_cast<int>(i);
  for (std::size_t i = 0; i < attrs.size(); ++i)
    if (attrs[i].owner == want.owner && attrs[i].name.size() == want.name.size() + 3 &&
        attrs[i].name.starts_with(want.name) && attrs[i].name.ends_with("_CO"))
      return static_cast<int>(i);
  return -1;
}

// What the error messages of Put need to name the place. It holds a reference and a view, so it
// must not outlive the call.
struct Where {
  const DXSdaiEntityDefinition& e;
  std::uint32_t id;
  std::string_view attr;
};

// The shared path of every put: checks and encodes, stores only on success.
HRESULT Put(DXSdaiAppInstance* self, ModelData& m, const Where& w, int position, int code, const DXSdaiPrimitiveH& h,
            const char* op) {
  // The position is not checked here; callers must have it from AttrPosition and have turned away
  // -1.
  const AttrDef& a = w.e.Def().attributes[static_cast<std::size_t>(position)];
  if (a.derived) {
    Fail(DXSdaiErrorEvent::sdaiAT_NVLD, op, " ", w.e.GetName(), ".", w.attr, " (#", w.id, "): the attribute is derived");
    return E_FAIL;
  }
  const int kind = Effective(code, h);
  if (kind < 0) {
    Fail(DXSdaiErrorEvent::sdaiVT_NVLD, op, " ", w.e.GetName(), ".", w.attr, " (#", w.id, "): type code ", code,
         " given with ", KindName(h.GetValueType()));
    return E_FAIL;
  }
  Encoder enc(m);
  Slot s;
  if (!enc.Encode(a.type, In{kind, &h, h.IsSelect() ? h.GetUnderlyingTypeDef() : nullptr}, s)) {
    Fail(enc.errorId, op, " ", w.e.GetName(), ".", w.attr, " (#", w.id, "): ", enc.why, " cannot be put into ",
         Describe(a.type));
    return E_FAIL;
  }
  // Encode accepts an unset value for any place, so the mandatory rule is applied here, where the
  // attribute is known.
  if (s == kUnset && !a.optional) {
    Fail(DXSdaiErrorEvent::sdaiVA_NSET, op, " ", w.e.GetName(), ".", w.attr, " (#", w.id,
         "): the attribute is mandatory and cannot be unset");
    return E_FAIL;
  }
  // The only write in Put. After any failure above, the attribute still has its previous value.
  Access::Slots(self)[position] = s;
  return S_OK;
}

}  // namespace

// --- DXSdaiAppInstance ----------------------------------------------------------------------

namespace {

// Position of an attribute in `self`'s record; -1 with an error event when there is none.
int AttrPosition(const DXSdaiAppInstance* self, const DXSdaiAttrDefinition* attr, const char* op) {
  const DXSdaiEntityDefinition& e = *ModelOf(self)->EntityOf(self);
  if (!attr) {
    Fail(DXSdaiErrorEvent::sdaiAT_NDEF, op, " ", e.GetName(), " (#", self->GetInstanceId(), "): null attribute definition");
    return -1;
  }
  const int position = PositionIn(e, *attr);
  if (position < 0)
    Fail(DXSdaiErrorEvent::sdaiAT_NDEF, op, " ", e.GetName(), " (#", self->GetInstanceId(), "): the entity has no attribute ",
         attr->GetName(), " of ", attr->Def().owner ? attr->Def().owner->name : std::string_view("?"));
  return position;
}

int AttrPosition(const DXSdaiAppInstance* self, DXSdaiName name, const char* op) {
  const DXSdaiEntityDefinition& e = *ModelOf(self)->EntityOf(self);
  const DXSdaiAttrDefinition* attr = e.AttrDefinition(name);
  if (!attr)
    Fail(DXSdaiErrorEvent::sdaiAT_NDEF, op, " ", e.GetName(), " (#", self->GetInstanceId(), "): the entity has no attribute ",
         name.text);
  // The definition was looked up on the instance's own entity, so its position can be used
  // directly, without PositionIn.
  return attr ? attr->GetPosition() : -1;
}

}  // namespace

HRESULT DXSdaiAppInstance::PutAttr(const DXSdaiAttrDefinition* attr, int typeCode, const DXSdaiPrimitiveH& value) {
  const int position = AttrPosition(this, attr, "PutAttr");
  if (position < 0) return E_INVALIDARG;
  ModelData& m = *ModelOf(this);
  const DXSdaiEntityDefinition& e = *m.EntityOf(this);
  // The name is taken from the instance's entity at the position found, not from the caller's
  // definition, so messages show a renamed attribute under the name it has there.
  return Put(this, m, Where{e, id_, e.Def().attributes[std::size_t(position)].name}, position, typeCode, value, "PutAttr");
}

HRESULT DXSdaiAppInstance::PutAttr(DXSdaiName attrName, int typeCode, const DXSdaiPrimitiveH& value) {
  const int position = AttrPosition(this, attrName, "PutAttr");
  if (position < 0) return E_INVALIDARG;
  ModelData& m = *ModelOf(this);
  const DXSdaiEntityDefinition& e = *m.EntityOf(this);
  return Put(this, m, Where{e, id_, e.Def().attributes[std::size_t(position)].name}, position, typeCode, value, "PutAttr");
}

HRESULT DXSdaiAppInstance::PutAttr(const DXSdaiAttrDefinition* attr, const DXSdaiPrimitiveH& value) {
  return PutAttr(attr, value.GetType(), value);
}

HRESULT DXSdaiAppInstance::PutAttr(DXSdaiName attrName, const DXSdaiPrimitiveH& value) {
  return PutAttr(attrName, value.GetType(), value);
}

// An empty value sent through the normal put, so derived and mandatory attributes refuse to be
// unset with the same events as any other put.
HRESULT DXSdaiAppInstance::UnsetAttr(const DXSdaiAttrDefinition* attr) { return PutAttr(attr, DXSdaiPrimitiveH()); }
HRESULT DXSdaiAppInstance::UnsetAttr(DXSdaiName attrName) { return PutAttr(attrName, DXSdaiPrimitiveH()); }

DXSdaiPrimitiveH DXSdaiAppInstance::GetAttr(const DXSdaiAttrDefinition* attr) const {
  const int position = AttrPosition(this, attr, "GetAttr");
  if (position < 0) return {};
  const AttrDef& a = ModelOf(this)->EntityOf(this)->Def().attributes[std::size_t(position)];
  // A derived attribute reads as an empty value without an error event, whereas an attribute the
  // entity lacks raises one in AttrPosition.
  return a.derived ? DXSdaiPrimitiveH() : Decode(Access::Slots(this)[position], a.type);
}

DXSdaiPrimitiveH DXSdaiAppInstance::GetAttr(DXSdaiName attrName) const {
  const int position = AttrPosition(this, attrName, "GetAttr");
  if (position < 0) return {};
  const AttrDef& a = ModelOf(this)->EntityOf(this)->Def().attributes[std::size_t(position)];
  return a.derived ? DXSdaiPrimitiveH() : Decode(Access::Slots(this)[position], a.type);
}

// Answers false alike for an unknown name, a derived attribute and an unset one. It compares the
// raw slot and decodes nothing.
bool DXSdaiAppInstance::TestAttr(DXSdaiName attrName) const {
  const DXSdaiAttrDefinition* attr = GetEntityDefinition()->AttrDefinition(attrName);
  return attr && !attr->IsDerived() && Access::Slots(this)[attr->GetPosition()] != kUnset;
}

namespace {

DXSdaiAggrInstance* CreateAggr(DXSdaiAppInstance* self, int position) {
  // AttrPosition has already raised the event, so this stays silent.
  if (position < 0) return nullptr;
  ModelData& m = *ModelOf(self);
  const DXSdaiEntityDefinition& e = *m.EntityOf(self);
  const AttrDef& a = e.Def().attributes[std::size_t(position)];
  const TypeDef* r = a.type ? a.type->Resolved() : nullptr;
  if (a.derived || !r || !r->IsAggregate() || !r->element) {
    Fail(DXSdaiErrorEvent::sdaiAI_NVLD, "CreateAggrInstance ", e.GetName(), ".", a.name, " (#", self->GetInstanceId(),
         "): the attribute is not of an aggregate type");
    return nullptr;
  }
  DXSdaiAggrInstance* aggr = m.NewAggregate(r);
  // Replaces whatever the attribute held. A previous aggregate is detached from this attribute,
  // not emptied or reused. The new one has the resolved type of the attribute, so its members are
  // checked from the first AddMember on.
  Access::Slots(self)[position] = FromPtr(Tag::Aggregate, aggr);
  return aggr;
}

}  // namespace

DXSdaiAggrInstance* DXSdaiAppInstance::CreateAggrInstance(const DXSdaiAttrDefinition* attr) {
  return CreateAggr(this, AttrPosition(this, attr, "CreateAggrInstance"));
}

DXSdaiAggrInstance* DXSdaiAppInstance::CreateAggrInstance(DXSdaiName attrName) {
  return CreateAggr(this, AttrPosition(this, attrName, "CreateAggrInstance"));
}

bool DXSdaiAppInstance::IsKindOf(DXSdaiName upperEntityName) const {
  // Through the model's table of names: writers test kinds by name on every element.
  const ModelData& m = *ModelOf(this);
  const DXSdaiEntityDefinition* def = m.owner->GetEntityDefinition(upperEntityName);
  // A name that the owner does not know gives false, not an error.
  return def && m.EntityOf(this)->IsKindOf(def);
}

bool DXSdaiAppInstance::IsKindOf(const DXSdaiEntityDefinition* def) const {
  return GetEntityDefinition()->IsKindOf(def);
}

std::string_view DXSdaiAppInstance::GetEntityName() const { return GetEntityDefinition()->GetName(); }

DXSdaiEntityDefinition* DXSdaiAppInstance::GetEntityDefinition() const { return ModelOf(this)->EntityOf(this); }

DXSdaiModel* DXSdaiAppInstance::GetModel() const { return ModelOf(this)->owner; }

// --- DXSdaiAggrInstance ----------------------------------------------------------------------

namespace {

// Highest number of members, or -1 for no limit. An array's bounds are indices and both count, so
// ARRAY [0:3] holds 4; for the other kinds the upper bound is the limit itself, so LIST [0:3]
// holds 3.
std::int64_t MaxMembers(const TypeDef* t) {
  if (t->upper == sdai::dict::kUnbounded) return -1;
  return t->kind == TypeKind::Array ? t->upper - t->lower + 1 : t->upper;
}

std::string AggrName(const DXSdaiAggrInstance* a) { return Describe(a->GetAggrType()); }

// True when `s` is an instance the aggregate already holds; keeps the hash index of large
// aggregates up to date whatever the switch says, so that it is never stale.
bool Duplicate(DXSdaiAggrInstance* a, ModelData& m, Slot s, bool check) {
  const std::uint32_t n = Access::Count(a);
  auto it = m.duplicateIndex.find(a);
  // Insert stands before check on purpose: the instance is recorded even with the check off. In
  // the other order, additions made while it is off would be missing from the index and pass as
  // new later.
  if (it != m.duplicateIndex.end()) return !it->second.Insert(s) && check;
  if (!check) return false;
  const Slot* members = Access::Members(a);
  if (n < kScanLimit) {
    for (std::uint32_t i = 0; i < n; ++i)
      if (members[i] == s) return true;
    return false;
  }
  // Reached once the aggregate has 32 members and the check is on. The existing instances go into
  // a new index first, then s; from then on the lookup above answers without a scan.
  SlotSet& index = m.duplicateIndex[a];
  for (std::uint32_t i = 0; i < n; ++i)
    if (IsBoxed(members[i]) && TagOf(members[i]) == Tag::Instance) index.Insert(members[i]);
  return !index.Insert(s);
}

}  // namespace

HRESULT DXSdaiAggrInstance::AddMember(int typeCode, const DXSdaiPrimitiveH& value) {
  ModelData& m = *ModelOf(this);
  if (IsExtentType(type_)) {
    Fail(DXSdaiErrorEvent::sdaiAI_NVLD, "AddMember: an extent is read-only");
    return E_FAIL;
  }
  const std::int64_t max = MaxMembers(type_);
  // Comes before the duplicate test, so an instance offered to a full set gives E_FAIL even if it
  // is already a member.
  if (max >= 0 && count_ >= max) {
    Fail(DXSdaiErrorEvent::sdaiVA_NVLD, "AddMember to ", AggrName(this), ": the aggregate is full");
    return E_FAIL;
  }
  const int kind = Effective(typeCode, value);
  if (kind < 0) {
    Fail(DXSdaiErrorEvent::sdaiVT_NVLD, "AddMember to ", AggrName(this), ": type code ", typeCode, " given with ",
         KindName(value.GetValueType()));
    return E_FAIL;
  }
  Encoder enc(m);
  Slot s;
  if (!enc.Encode(type_->element, In{kind, &value, value.IsSelect() ? value.GetUnderlyingTypeDef() : nullptr}, s)) {
    Fail(enc.errorId, "AddMember to ", AggrName(this), ": ", enc.why, " cannot be a member");
    return E_FAIL;
  }
  if (s == kUnset && !type_->optionalMembers) {
    Fail(DXSdaiErrorEvent::sdaiVA_NSET, "AddMember to ", AggrName(this), ": a member cannot be unset");
    return E_FAIL;
  }
  // Has to stay the last test, since Duplicate may enter the instance in the index; a refusal
  // after it would leave an index entry without a member. Only instances are compared: equal
  // numbers or strings are all kept, even in a SET.
  if ((type_->kind == TypeKind::Set || type_->unique) && IsBoxed(s) && TagOf(s) == Tag::Instance &&
      Duplicate(this, m, s, g_duplicateCheck.load(std::memory_order_relaxed)))
    return S_FALSE;  // already a member: skipped
  Access::Append(this, s);
  return S_OK;
}

HRESULT DXSdaiAggrInstance::AddMember(const DXSdaiPrimitiveH& value) { return AddMember(value.GetType(), value); }

HRESULT DXSdaiAggrInstance::AddMember(double value) {
  // The hot path of coordinates and parameters: no holder.
  const TypeDef* element = type_->element ? sdai::rt::Resolve(type_->element) : nullptr;
  const std::int64_t max = MaxMembers(type_);
  // Every condition that could refuse the value is tested here, and if one fails the general
  // AddMember takes over and raises the event. Skipping Duplicate is right because it concerns
  // instances only. Keep these tests in step with the general path.
  if (element && (element->kind == TypeKind::Real || element->kind == TypeKind::Number) && std::isfinite(value) &&
      (max < 0 || count_ < max) && !IsExtentType(type_)) {
    Access::Append(this, FromReal(value));
    return S_OK;
  }
  return AddMember(sdaiREAL, DXSdaiPrimitiveH(value));
}

HRESULT DXSdaiAggrInstance::AddMember(int value) { return AddMember(sdaiINTEGER, DXSdaiPrimitiveH(value)); }

HRESULT DXSdaiAggrInstance::AddMember(DXSdaiAppInstance* value) {
  return AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(value));
}

// The new aggregate becomes a member while still empty and is filled afterwards through the
// returned pointer. It takes the resolved element type, so its own members are checked against the
// declared nesting.
DXSdaiAggrInstance* DXSdaiAggrInstance::CreateAggrInstance() {
  ModelData& m = *ModelOf(this);
  const TypeDef* element = type_->element ? type_->element->Resolved() : nullptr;
  if (!element || !element->IsAggregate() || !element->element || IsExtentType(type_)) {
    Fail(DXSdaiErrorEvent::sdaiAI_NVLD, "CreateAggrInstance in ", AggrName(this), ": the members are not aggregates");
    return nullptr;
  }
  const std::int64_t max = MaxMembers(type_);
  if (max >= 0 && count_ >= max) {
    Fail(DXSdaiErrorEvent::sdaiVA_NVLD, "CreateAggrInstance in ", AggrName(this), ": the aggregate is full");
    return nullptr;
  }
  DXSdaiAggrInstance* inner = m.NewAggregate(element);
  Access::Append(this, FromPtr(Tag::Aggregate, inner));
  return inner;
}

DXSdaiAggrInstance* DXSdaiAggrInstance::CreateAggrInstance(DXSdaiIterInstance& iter) {
  DXSdaiAggrInstance* inner = CreateAggrInstance();
  if (inner) {
    iter.aggr_ = this;
    // Positions start at 1, so after the append the count is the position of the new member. On
    // failure the iterator is left as it was.
    iter.pos_ = static_cast<int>(count_);
  }
  return inner;
}

int DXSdaiAggrInstance::GetMemberCount() const {
  if (IsExtentType(type_)) {
    ModelData& m = *ModelOf(this);
    // An extent is brought up to date before its count is read, so this call can change the stored
    // members although it is const. Code that reads members of an extent must ask for the count
    // first, as GetMember does.
    if (auto it = m.extentOf.find(this); it != m.extentOf.end()) m.Refresh(*it->second);
  }
  return static_cast<int>(count_);
}

DXSdaiPrimitiveH DXSdaiAggrInstance::GetMember(int position) const {
  // Positions run from 1 to the count; anything else gives an empty value without an event. The
  // call to GetMemberCount also refreshes an extent before its members are read below.
  if (position < 1 || position > GetMemberCount()) return {};
  return Decode(Access::Members(this)[position - 1], type_->element);
}

DXSdaiModel* DXSdaiAggrInstance::GetModel() const { return ModelOf(this)->owner; }
bool DXSdaiAggrInstance::IsExtent() const { return IsExtentType(type_); }

void DXSdaiAggrInstance::DXSdaiDisableDuplicateCheck() { g_duplicateCheck = false; }
void DXSdaiAggrInstance::DXSdaiEnableDuplicateCheck() { g_duplicateCheck = true; }
bool DXSdaiAggrInstance::IsDuplicateCheckEnabled() { return g_duplicateCheck; }

// --- DXSdaiIterInstance ------------------------------------------------------------------------

void DXSdaiIterInstance::End() { pos_ = aggr_ ? aggr_->GetMemberCount() + 1 : 0; }

// Position 0 is before the first member and count + 1 after the last. With 3 members, calls from 0
// give 1, 2, 3, then 4 with false, and further calls stay at 4. The count is read anew each time,
// so members added during a loop are still visited.
bool DXSdaiIterInstance::Next() {
  if (!aggr_) return false;
  const int n = aggr_->GetMemberCount();
  if (pos_ <= n) ++pos_;
  return pos_ <= n;
}

// The mirror of Next: from the position End sets, the first call lands on the last member. It
// stops at 0, from where Next starts again at the first member.
bool DXSdaiIterInstance::Previous() {
  if (!aggr_) return false;
  if (pos_ > 0) --pos_;
  return pos_ >= 1 && pos_ <= aggr_->GetMemberCount();
}

bool DXSdaiIterInstance::TestPosition() const { return aggr_ && pos_ >= 1 && pos_ <= aggr_->GetMemberCount(); }

// Before the first or after the last member GetMember gives an empty value, so no position test is
// needed first.
DXSdaiPrimitiveH DXSdaiIterInstance::GetCurrentValue() const { return aggr_ ? aggr_->GetMember(pos_) : DXSdaiPrimitiveH(); }

// --- Helper -----------------------------------------------------------------------------------

DXSdaiAggrInstance* QORDXSdaiHelper::Instance::GetAggregate(DXSdaiAppInstance* instance, DXSdaiName attrName) {
  if (!instance) return nullptr;
  const DXSdaiAttrDefinition* attr = instance->GetEntityDefinition()->AttrDefinition(attrName);
  // Looking the attribute up here instead of reading by name avoids the error event that GetAttr
  // raises for an attribute the entity lacks. Callers can probe for an optional aggregate and just
  // test for null.
  if (!attr || attr->IsDerived()) return nullptr;
  return instance->GetAttr(attr).GetAggregate();
}
