#pragma once
// Following references in a file read by the tests' Part 21 reader, with the compiled
// dictionary of its FILE_SCHEMA: instances by entity type (subtypes included), attributes by
// name, and the inverse references (who refers to an instance, through which attribute).
//
//   stepcheck::File file = stepcheck::ReadFile(path);
//   stepcheck::Navigator nav(file);
//   for (const Instance* callout : nav.OfType("DRAUGHTING_CALLOUT"))
//     for (const Instance* model : nav.Users(*callout, "DRAUGHTING_MODEL", "ITEMS")) ...
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SdaiDictionary.h"
#include "StepCheck.h"

namespace stepcheck {

// Numbers and texts of parameters: an integer or a real, or a typed parameter holding one
// (LENGTH_MEASURE(2.5)); throws std::bad_variant_access for anything else.
double Number(const Value& v);
std::vector<double> Numbers(const Value& list);               // a list of numbers
std::vector<std::vector<double>> NumberLists(const Value& v);  // a list of lists of numbers
std::vector<std::int64_t> Integers(const Value& list);
const std::string& Text(const Value& v);  // a string, or a typed parameter holding one

class Navigator {
 public:
  // Throws std::runtime_error when no dictionary answers the file's FILE_SCHEMA. `file` must
  // outlive the navigator and stay unchanged.
  explicit Navigator(const File& file);

  const File& file() const { return file_; }
  const sdai::dict::SchemaDef& schema() const { return *schema_; }

  // Entity of an instance (complex ones included); null when the dictionary does not know it.
  const sdai::dict::EntityDef* Entity(const Instance& inst) const;
  bool IsKindOf(const Instance& inst, std::string_view type) const;  // type in upper case
  // Instances that are `type` or of a subtype (complex instances having such a part), in file
  // order. Throws std::invalid_argument when the schema has no such entity.
  std::vector<const Instance*> OfType(std::string_view type) const;

  // The value of an explicit attribute, inherited ones included, by its upper-case name. Where
  // two parts of a complex instance declare the same name, "ENTITY.NAME" picks the declaring
  // entity. Throws std::out_of_range when the entity has no such attribute.
  const Value& Attr(const Instance& inst, std::string_view name) const;
  const Value* FindAttr(const Instance& inst, std::string_view name) const;  // null when absent
  // The instance an attribute refers to; null for $ (throws when it is no reference).
  const Instance* Ref(const Instance& inst, std::string_view name) const;
  // Every instance an attribute refers to, nested aggregates and typed parameters included.
  std::vector<const Instance*> Refs(const Instance& inst, std::string_view name) const;

  // One reference to an instance: who makes it and through which attribute ("" when the
  // user's entity is unknown to the dictionary).
  struct Use {
    const Instance* user;
    std::string_view attribute;
  };
  // Every reference to `target`, in file order of the users (one entry per reference).
  const std::vector<Use>& UsedIn(const Instance& target) const;
  // The distinct instances that refer to `target`, optionally only those of a type (subtypes
  // included) and through a given attribute.
  std::vector<const Instance*> Users(const Instance& target, std::string_view type = {},
                                     std::string_view attribute = {}) const;

 private:
  const File& file_;
  const sdai::dict::SchemaDef* schema_ = nullptr;
  std::unordered_map<const Instance*, const sdai::dict::EntityDef*> entities_;
  std::unordered_map<std::uint64_t, std::vector<Use>> uses_;
};

// Vectors of three coordinates and rigid placements as the readers of geometry rebuild them.
using Vec3 = std::array<double, 3>;
inline Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Scale(const Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
inline Vec3 Normalized(const Vec3& a) {
  const double n = Norm(a);
  return n > 0 ? Scale(a, 1 / n) : a;
}

// A rigid placement, row-major 3x4: the axes as columns, then the origin.
using Placement = std::array<double, 12>;
inline constexpr Placement kIdentityPlacement = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
Vec3 Apply(const Placement& m, const Vec3& p);
Placement Compose(const Placement& a, const Placement& b);  // a after b
inline Vec3 OriginOf(const Placement& m) { return {m[3], m[7], m[11]}; }
inline Vec3 AxisOf(const Placement& m) { return {m[2], m[6], m[10]}; }  // the placed z
// The placement an AXIS2_PLACEMENT_3D (or _2D, in its plane) gives: its location, its axis
// (z when unset), its reference direction made normal to the axis (x when unset or along the
// axis); the identity for null.
Placement PlacementOf(const Navigator& nav, const Instance* axis);

// The colour of a COLOUR_RGB, and that of a pre-defined colour by its name (null when the name
// is none of them).
Vec3 RgbOf(const Navigator& nav, const Instance& colourRgb);
const Vec3* PreDefinedColour(std::string_view name);

}  // namespace stepcheck
