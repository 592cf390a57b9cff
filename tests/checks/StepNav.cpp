// Reference navigation over a parsed exchange structure, with the dictionary of its schema.
#include "StepNav.h"

#include <map>
#include <stdexcept>
#include <unordered_set>

namespace stepcheck {

using sdai::dict::AttrDef;
using sdai::dict::EntityDef;

// Typed wrappers are peeled by recursion, so A(B(3)) gives 3.0. The closing As<double> is what
// rejects $, *, strings and references, by throwing.
double Number(const Value& v) {
  if (v.Is<Typed>()) return Number(v.As<Typed>().Inner());
  if (v.Is<std::int64_t>()) return static_cast<double>(v.As<std::int64_t>());
  return v.As<double>();
}

// An empty list gives an empty vector, while $ throws because it is not a List. Callers that
// accept an unset attribute test for it first.
std::vector<double> Numbers(const Value& list) {
  std::vector<double> out;
  for (const Value& v : list.As<List>().items) out.push_back(Number(v));
  return out;
}

// The rows keep their own lengths; nothing here requires them to be equal, so a caller that needs
// triples checks each row.
std::vector<std::vector<double>> NumberLists(const Value& v) {
  std::vector<std::vector<double>> out;
  for (const Value& m : v.As<List>().items) out.push_back(Numbers(m));
  return out;
}

// Stricter than Numbers: a real such as 3. or a typed parameter throws, because indices must be
// written as plain integers.
std::vector<std::int64_t> Integers(const Value& list) {
  std::vector<std::int64_t> out;
  for (const Value& v : list.As<List>().items) out.push_back(v.As<std::int64_t>());
  return out;
}

// The result refers to the string inside the Value itself, so it lives only as long as the parsed
// file does.
const std::string& Text(const Value& v) {
  return v.Is<Typed>() ? Text(v.As<Typed>().Inner()) : v.As<std::string>();
}

namespace {

// The explicit attributes that one record of an instance of `def` holds, in parameter order:
// all of them for a simple instance, the part's own ones for a record of a complex instance.
std::vector<const AttrDef*> RecordAttributes(const EntityDef* def, const Instance& inst, const Record& r) {
  // The order of def->attributes is kept, so entry i belongs to r.params[i]; the constructor and
  // FindAttr both rely on that pairing. The pointers lead into the dictionary, not into copies.
  std::vector<const AttrDef*> out;
  for (const AttrDef& a : def->attributes)
    if (!inst.complex || (a.owner && a.owner->name == r.entity)) out.push_back(&a);
  return out;
}

// Every reference inside a value, nested aggregates and typed parameters included.
template <class F>
void ForEachRef(const Value& v, F&& f) {
  // Depth first and in written order, with repeats kept: (#5,(#6,#5)) calls f with 5, 6, 5. Values
  // of other kinds end the recursion silently.
  if (v.Is<Ref>()) {
    f(v.As<Ref>().id);
  } else if (v.Is<List>()) {
    for (const Value& m : v.As<List>().items) ForEachRef(m, f);
  } else if (v.Is<Typed>()) {
    for (const Value& m : v.As<Typed>().arg) ForEachRef(m, f);
  }
}

}  // namespace

// One pass fills both indexes: the entity of each instance and, per target id, the references made
// to it. Both keep addresses of elements of file.instances, which is why that vector must not
// change afterwards.
Navigator::Navigator(const File& file) : file_(file) {
  std::vector<std::string> schemas = file.Schemas();
  // Only the first schema text is looked up. schema_ stays null both when there is none and when
  // no dictionary answers it, and either case throws below.
  if (!schemas.empty()) schema_ = sdai::dict::FindSchema(schemas.front());
  if (!schema_)
    throw std::runtime_error("no dictionary for FILE_SCHEMA '" + (schemas.empty() ? "" : schemas.front()) + "'");
  for (const Instance& inst : file.instances) {
    const EntityDef* def = schema_->FindEntity(inst.Name());
    // A null entity is stored too, so Entity() can tell an instance already looked up from one it
    // has not seen.
    entities_.emplace(&inst, def);
    for (const Record& r : inst.records) {
      std::vector<const AttrDef*> attrs;
      if (def) attrs = RecordAttributes(def, inst, r);
      for (std::size_t i = 0; i < r.params.size(); ++i) {
        // Parameters beyond the known attributes, and those of an unknown entity, are indexed
        // under an empty name, so UsedIn still shows their references.
        std::string_view name = i < attrs.size() ? attrs[i]->name : std::string_view();
        // The key is the referenced id, not an address, so a reference to an id that no instance
        // has is recorded without failing here.
        ForEachRef(r.params[i], [&](std::uint64_t id) { uses_[id].push_back({&inst, name}); });
      }
    }
  }
}

const EntityDef* Navigator::Entity(const Instance& inst) const {
  // The lookup is by address. A copy of an instance is not found and has its entity resolved again
  // by name.
  auto it = entities_.find(&inst);
  return it == entities_.end() ? schema_->FindEntity(inst.Name()) : it->second;
}

bool Navigator::IsKindOf(const Instance& inst, std::string_view type) const {
  const EntityDef* def = Entity(inst);
  return def && def->IsKindOf(type);
}

std::vector<const Instance*> Navigator::OfType(std::string_view type) const {
  const EntityDef* wanted = schema_->FindEntity(type);
  // Resolving the name before the loop makes a misspelt type fail loudly instead of looking like a
  // file without such instances.
  if (!wanted) throw std::invalid_argument("no entity " + std::string(type) + " in " + std::string(schema_->name));
  std::vector<const Instance*> out;
  for (const Instance& inst : file_.instances) {
    const EntityDef* def = Entity(inst);
    if (def && def->IsKindOf(wanted)) out.push_back(&inst);
  }
  return out;
}

const Value* Navigator::FindAttr(const Instance& inst, std::string_view name) const {
  const EntityDef* def = Entity(inst);
  if (!def) return nullptr;
  std::string_view owner;
  // "SI_UNIT.PREFIX" splits into owner SI_UNIT and name PREFIX. Without a dot the owner stays
  // empty and the first matching record in file order wins.
  if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    owner = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  for (const Record& r : inst.records) {
    if (inst.complex && !owner.empty() && r.entity != owner) continue;
    std::vector<const AttrDef*> attrs = RecordAttributes(def, inst, r);
    // Both bounds are needed: a record written with too few parameters then gives null for the
    // absent ones instead of reading past its end.
    for (std::size_t i = 0; i < attrs.size() && i < r.params.size(); ++i)
      if (attrs[i]->name == name && (owner.empty() || attrs[i]->owner->name == owner)) return &r.params[i];
  }
  return nullptr;
}

const Value& Navigator::Attr(const Instance& inst, std::string_view name) const {
  if (const Value* v = FindAttr(inst, name)) return *v;
  throw std::out_of_range("#" + std::to_string(inst.id) + " " + inst.Name() + " has no attribute " +
                          std::string(name));
}

// One typed wrapper is peeled. A list or * throws std::bad_variant_access through Deref, and an id
// without an instance throws in Get.
const Instance* Navigator::Ref(const Instance& inst, std::string_view name) const {
  const Value& v = Attr(inst, name);
  if (v.Is<Unset>()) return nullptr;
  if (v.Is<Typed>()) return &file_.Deref(v.As<Typed>().Inner());
  return &file_.Deref(v);
}

std::vector<const Instance*> Navigator::Refs(const Instance& inst, std::string_view name) const {
  std::vector<const Instance*> out;
  // Order and repeats are kept. An attribute that is $ gives an empty result, but a dangling id
  // throws.
  ForEachRef(Attr(inst, name), [&](std::uint64_t id) { out.push_back(&file_.Get(id)); });
  return out;
}

const std::vector<Navigator::Use>& Navigator::UsedIn(const Instance& target) const {
  // A shared empty vector lets the function return a reference for unreferenced instances too.
  static const std::vector<Use> kNone;
  auto it = uses_.find(target.id);
  return it == uses_.end() ? kNone : it->second;
}

std::vector<const Instance*> Navigator::Users(const Instance& target, std::string_view type,
                                              std::string_view attribute) const {
  std::vector<const Instance*> out;
  // A user that names the target in two attributes, or twice in one list, has several Use entries;
  // the set keeps only its first.
  std::unordered_set<const Instance*> seen;
  for (const Use& u : UsedIn(target)) {
    // Users of unknown entity carry an empty attribute name, so an attribute filter drops them, as
    // the type filter does.
    if (!attribute.empty() && u.attribute != attribute) continue;
    if (!type.empty() && !IsKindOf(*u.user, type)) continue;
    if (seen.insert(u.user).second) out.push_back(u.user);
  }
  return out;
}

// Each row is three rotation terms and an offset: row {0, -1, 0, 10} takes (1, 2, 3) to -2 + 10 =
// 8.
Vec3 Apply(const Placement& m, const Vec3& p) {
  return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
          m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}

Placement Compose(const Placement& a, const Placement& b) {
  Placement r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      // The unwritten fourth row is 0 0 0 1, so only the origin column starts from a's own offset.
      // With shifts of 5 in a and 2 in b along x, the result is 5 + 1 * 2 = 7.
      double v = j == 3 ? a[4 * i + 3] : 0;
      for (int k = 0; k < 3; ++k) v += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = v;
    }
  return r;
}

namespace {
// The coordinates an attribute's instance gives (a two-dimensional one at z = 0); `fallback`
// when the entity has no such attribute, it is unset or holds no numbers.
Vec3 Coordinates(const Navigator& nav, const Instance& inst, std::string_view attribute, std::string_view list,
                 const Vec3& fallback) {
  // Tested first because Ref throws for an attribute the entity does not have, such as AXIS on a
  // two-dimensional placement.
  if (!nav.FindAttr(inst, attribute)) return fallback;
  const Instance* of = nav.Ref(inst, attribute);
  if (!of) return fallback;
  const std::vector<double> c = Numbers(nav.Attr(*of, list));
  if (c.empty()) return fallback;
  Vec3 v{0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < c.size(); ++i) v[i] = c[i];
  return v;
}
}  // namespace

Placement PlacementOf(const Navigator& nav, const Instance* axis) {
  if (!axis) return kIdentityPlacement;
  const Vec3 origin = Coordinates(nav, *axis, "LOCATION", "COORDINATES", {0, 0, 0});
  const Vec3 z = Normalized(Coordinates(nav, *axis, "AXIS", "DIRECTION_RATIOS", {0, 0, 1}));
  Vec3 x = Coordinates(nav, *axis, "REF_DIRECTION", "DIRECTION_RATIOS", {1, 0, 0});
  // A reference direction along z cannot give an x axis. For z = (1, 0, 0) with the default x the
  // cross product is zero, and since |z[0]| is not below 0.9 the substitute is (0, 0, 1).
  if (Norm(Cross(x, z)) < 1e-12) x = std::abs(z[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
  // Removes the part of x along z: with z = (0, 0, 1), x = (1, 0, 1) becomes (1, 0, 0).
  x = Normalized(Sub(x, Scale(z, Dot(x, z))));
  // z and x are perpendicular unit vectors by now, so y needs no normalizing and the axes are
  // right-handed.
  const Vec3 y = Cross(z, x);
  return {x[0], y[0], z[0], origin[0], x[1], y[1], z[1], origin[1], x[2], y[2], z[2], origin[2]};
}

Vec3 RgbOf(const Navigator& nav, const Instance& colourRgb) {
  return {Number(nav.Attr(colourRgb, "RED")), Number(nav.Attr(colourRgb, "GREEN")), Number(nav.Attr(colourRgb, "BLUE"))};
}

const Vec3* PreDefinedColour(std::string_view name) {
  // The names are lower case and compared exactly. std::less<> allows the search by string_view,
  // and the returned pointers stay valid because the map is static.
  static const std::map<std::string, Vec3, std::less<>> kColours = {
      {"black", {0, 0, 0}},  {"red", {1, 0, 0}},     {"green", {0, 1, 0}}, {"blue", {0, 0, 1}},
      {"yellow", {1, 1, 0}}, {"magenta", {1, 0, 1}}, {"cyan", {0, 1, 1}},  {"white", {1, 1, 1}},
  };
  const auto it = kColours.find(name);
  return it == kColours.end() ? nullptr : &it->second;
}

}  // namespace stepcheck
