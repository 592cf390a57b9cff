// Rebuilds AP242 tessellated geometry from a parsed file: triangles, polylines and points in
// millimetres, with their placements, styles and validation properties.
#include "TessRead.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "StepNav.h"

namespace stepcheck {
namespace {

using Matrix = Placement;  // row-major 3x4
using Triangle = std::array<TessPoint, 3>;

constexpr const Matrix& kIdentity = kIdentityPlacement;

// A unit as metres raised to `exponent` times `factor`, in millimetres: mm, mm2, mm3.
struct UnitValue {
  double factor = 1;
  int exponent = 0;
  // Stays false on each early return, so a caller must test it before using factor; the default
  // factor of 1 then means nothing.
  bool known = false;
};

// Keyed by the enumeration item as written in SI_UNIT.PREFIX. A prefix that is not listed makes
// the whole unit unknown rather than counting as 1.
const std::map<std::string, double, std::less<>> kPrefixes = {
    {"EXA", 1e18},  {"PETA", 1e15}, {"TERA", 1e12}, {"GIGA", 1e9},   {"MEGA", 1e6},   {"KILO", 1e3},
    {"HECTO", 1e2}, {"DECA", 1e1},  {"DECI", 1e-1}, {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6},
    {"NANO", 1e-9}, {"PICO", 1e-12}, {"FEMTO", 1e-15}, {"ATTO", 1e-18},
};

// Walks the file once and collects a TessReport. Each item passes through Start, which resets the
// per-item state, then the readers of faces, edges and points, which append to it, and Finish,
// which derives the measures. The members matrix_, unit_, local_ and the curve sums belong to the
// item in progress, so two items must not be built at the same time.
class Reader {
 public:
  Reader(const File& file, const TessOptions& options) : file_(file), nav_(file), options_(options) {}

  // Goes from representations to annotations to topological shells, and only then looks for what
  // was left over. An item reached by several routes is reported once for each. OfType throws when
  // the schema lacks one of the entities named here.
  TessReport Run() {
    // Must come first: Start, Surface and Polyline copy an item's styles out of styles_ while it
    // is being built.
    ReadStyles();
    for (const Instance* rep : nav_.OfType("TESSELLATED_SHAPE_REPRESENTATION")) {
      TessRepresentation r;
      r.id = rep->id;
      r.name = Text(nav_.Attr(*rep, "NAME"));
      r.lengthUnitMm = ContextUnit(*rep);
      for (const Instance* item : nav_.Refs(*rep, "ITEMS"))
        if (nav_.IsKindOf(*item, "TESSELLATED_ITEM")) r.items.push_back(item->id);
      report_.representations.push_back(r);
      // Set before the visits because Start, Placed and the readers of faces and curves all scale
      // by it.
      unit_ = r.lengthUnitMm;
      for (std::uint64_t id : r.items) Visit(file_.Get(id), kIdentity, {}, rep->id, 0);
    }
    // The annotation's item is read again with the occurrence's id, even if a representation has
    // already listed it, so the two uses stay distinguishable.
    for (const Instance* occurrence : nav_.OfType("TESSELLATED_ANNOTATION_OCCURRENCE")) {
      const Instance* rep = Above(*occurrence, "REPRESENTATION");
      // Without a representation above the occurrence, coordinates are taken as millimetres and
      // the representation id is 0.
      unit_ = rep ? ContextUnit(*rep) : 1;
      if (const Instance* item = nav_.Ref(*occurrence, "ITEM"))
        Visit(*item, kIdentity, {}, rep ? rep->id : 0, occurrence->id);
    }
    for (const Instance* shell : nav_.OfType("CONNECTED_FACE_SET")) TopologicalShell(*shell);
    // Runs after the visits, when visited_ is complete. Coordinate lists are left out because they
    // are data of other items, not geometry of their own.
    for (const Instance* item : nav_.OfType("TESSELLATED_ITEM"))
      if (!visited_.count(item->id) && !nav_.IsKindOf(*item, "COORDINATES_LIST")) report_.unreached.push_back(item->id);
    CheckUsingRepresentations();
    ReadValidation();
    // Moved only now, since StylesOf reads it until the last item is built. Both moves leave the
    // reader empty, so Run works once per Reader.
    report_.styles = std::move(styles_);
    return std::move(report_);
  }

 private:
  // Problems are collected instead of thrown, so one bad face does not hide the rest. Values of an
  // unexpected kind still throw from the navigator's accessors.
  void Problem(const Instance& inst, const std::string& message) {
    report_.problems.push_back("#" + std::to_string(inst.id) + " " + inst.Name() + ": " + message);
  }

  bool Kind(const Instance& inst, std::string_view type) const { return nav_.IsKindOf(inst, type); }

  // ---- units ---------------------------------------------------------------------------

  UnitValue Unit(const Instance* unit, int depth = 0) {
    // Reduces a unit to a factor on a power of the millimetre, following conversion and derived
    // units down to SI ones.
    UnitValue u;
    // The depth limit ends chains of units that refer back to themselves; the result is then
    // unknown.
    if (!unit || depth > 8) return u;
    if (Kind(*unit, "SI_UNIT")) {
      // The part is named because other records of a complex unit instance may declare attributes
      // too. A prefix of $ is no Enum and leaves p at 1.
      const Value* prefix = nav_.FindAttr(*unit, "SI_UNIT.PREFIX");
      double p = 1;
      if (prefix && prefix->Is<Enum>()) {
        auto it = kPrefixes.find(prefix->As<Enum>().item);
        if (it == kPrefixes.end()) return u;
        p = it->second;
      }
      const std::string& name = nav_.Attr(*unit, "SI_UNIT.NAME").As<Enum>().item;
      // The prefix scales the metre, also in SQUARE_METRE and CUBIC_METRE.
      int e = name == "METRE" ? 1 : name == "SQUARE_METRE" ? 2 : name == "CUBIC_METRE" ? 3 : 0;
      // SI names other than these three, such as RADIAN, are no power of a length here and stay
      // unknown.
      if (e == 0) return u;
      // The prefixed metre is turned into millimetres before the power is taken: MILLI METRE gives
      // 0.001 * 1000 = 1, and CENTI SQUARE_METRE gives (0.01 * 1000)^2 = 100.
      return {std::pow(p * 1000, e), e, true};
    }
    if (Kind(*unit, "CONVERSION_BASED_UNIT")) {
      const Instance* measure = nav_.Ref(*unit, "CONVERSION_FACTOR");
      if (!measure) return u;
      UnitValue base = Unit(nav_.Ref(*measure, "UNIT_COMPONENT"), depth + 1);
      if (!base.known) return u;
      // An inch written as 25.4 millimetres gives 25.4 * 1, and one written as 0.0254 metres gives
      // 0.0254 * 1000, the same factor.
      return {Number(nav_.Attr(*measure, "VALUE_COMPONENT")) * base.factor, base.exponent, true};
    }
    if (Kind(*unit, "DERIVED_UNIT")) {
      // Starts as the neutral product, then multiplies in each element: metre to the power 3 gives
      // factor 1000^3 = 1e9 and exponent 1 * 3 = 3.
      u = {1, 0, true};
      for (const Instance* element : nav_.Refs(*unit, "ELEMENTS")) {
        UnitValue part = Unit(nav_.Ref(*element, "UNIT"), depth + 1);
        double exponent = Number(nav_.Attr(*element, "EXPONENT"));
        // The exponent is kept as an int, so a fractional one cannot be represented and makes the
        // whole unit unknown, as one unknown element does.
        if (!part.known || exponent != std::floor(exponent)) return {};
        u.factor *= std::pow(part.factor, exponent);
        u.exponent += part.exponent * static_cast<int>(exponent);
      }
      return u;
    }
    return u;
  }

  // Millimetres per length unit of a representation's context.
  double ContextUnit(const Instance& rep) {
    // The first LENGTH_UNIT of the context decides. When none is usable the result is 1 along with
    // a problem, so the geometry is still rebuilt in its written numbers.
    const Instance* context = nav_.Ref(rep, "CONTEXT_OF_ITEMS");
    if (context && Kind(*context, "GLOBAL_UNIT_ASSIGNED_CONTEXT"))
      for (const Instance* unit : nav_.Refs(*context, "UNITS"))
        if (Kind(*unit, "LENGTH_UNIT")) {
          UnitValue u = Unit(unit);
          // The exponent test refuses a unit that calls itself a length but resolves to an area or
          // volume.
          if (u.known && u.exponent == 1) return u.factor;
          Problem(*unit, "length unit not understood");
          return 1;
        }
    Problem(rep, "context without length unit");
    return 1;
  }

  // The nearest instance of `type` above an instance, through the instances that refer to it.
  const Instance* Above(const Instance& inst, std::string_view type) {
    // Breadth first through the inverse references, so a user one step away wins over one two
    // steps away. Within a level the first one found is returned.
    std::vector<const Instance*> level = {&inst};
    // Holds the start as well, so circular references are not followed twice.
    std::unordered_set<const Instance*> seen = {&inst};
    // Level 0 tests the direct users, so a match may be at most eight references away.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
      std::vector<const Instance*> next;
      for (const Instance* i : level)
        for (const Instance* user : nav_.Users(*i)) {
          if (Kind(*user, type)) return user;
          if (seen.insert(user).second) next.push_back(user);
        }
      level = std::move(next);
    }
    return nullptr;
  }

  // ---- styles --------------------------------------------------------------------------

  bool Colour(const Instance* colour, TessStyle& s) {
    // Returns true only when s.rgb was set, which lets SurfaceStyle go on to another source of
    // colour after a failure.
    if (!colour) return false;
    if (Kind(*colour, "COLOUR_RGB")) {
      s.rgb = RgbOf(nav_, *colour);
      return s.hasColour = true;
    }
    if (Kind(*colour, "PRE_DEFINED_COLOUR")) {
      s.colourName = Text(nav_.Attr(*colour, "NAME"));
      const Vec3* rgb = PreDefinedColour(s.colourName);
      // The unknown name stays in colourName for the report, but hasColour is not set.
      if (!rgb) {
        Problem(*colour, "unknown pre-defined colour '" + s.colourName + "'");
        return false;
      }
      s.rgb = *rgb;
      return s.hasColour = true;
    }
    Problem(*colour, "colour not understood");
    return false;
  }

  void SurfaceStyle(const Instance& usage, TessStyle& s) {
    s.kind = "surface";
    s.side = nav_.Attr(usage, "SIDE").As<Enum>().item;
    const Instance* side = nav_.Ref(usage, "STYLE");
    // The style still counts as a surface style with its side, even when nothing more can be read
    // from it.
    if (!side || !Kind(*side, "SURFACE_SIDE_STYLE")) return;
    // The rendering colour is held back until the loop ends, so a fill colour wins whatever the
    // order of the elements.
    const Instance* renderingColour = nullptr;
    bool filled = false;
    for (const Instance* element : nav_.Refs(*side, "STYLES")) {
      if (Kind(*element, "SURFACE_STYLE_FILL_AREA")) {
        // Once a fill colour has been read, later ones are ignored. One that could not be read
        // leaves filled false and the next gets its turn.
        for (const Instance* fill : nav_.Refs(*nav_.Ref(*element, "FILL_AREA"), "FILL_STYLES"))
          if (Kind(*fill, "FILL_AREA_STYLE_COLOUR") && !filled) filled = Colour(nav_.Ref(*fill, "FILL_COLOUR"), s);
      } else if (Kind(*element, "SURFACE_STYLE_RENDERING")) {
        renderingColour = nav_.Ref(*element, "SURFACE_COLOUR");
        if (Kind(*element, "SURFACE_STYLE_RENDERING_WITH_PROPERTIES"))
          for (const Instance* p : nav_.Refs(*element, "PROPERTIES"))
            if (Kind(*p, "SURFACE_STYLE_TRANSPARENT")) s.transparency = Number(nav_.Attr(*p, "TRANSPARENCY"));
      } else if (Kind(*element, "SURFACE_STYLE_TRANSPARENT")) {
        s.transparency = Number(nav_.Attr(*element, "TRANSPARENCY"));
      }
    }
    if (!filled && renderingColour) Colour(renderingColour, s);
  }

  // A curve width or marker size: a typed measure or a measure with unit; 0 for a
  // descriptive one.
  double Size(const Value& v) {
    // Follows a reference to the measure's VALUE_COMPONENT and then peels typed wrappers. The
    // number is returned as written, without applying a unit.
    const Value* number = &v;
    if (v.Is<Ref>()) number = nav_.FindAttr(file_.Deref(v), "VALUE_COMPONENT");
    while (number && number->Is<Typed>()) number = &number->As<Typed>().Inner();
    if (!number) return 0;
    if (number->Is<double>()) return number->As<double>();
    // A descriptive measure ends in a string here and gives 0.
    return number->Is<std::int64_t>() ? static_cast<double>(number->As<std::int64_t>()) : 0;
  }

  void ReadStyles() {
    for (const Instance* styled : nav_.OfType("STYLED_ITEM")) {
      const Value& item = nav_.Attr(*styled, "ITEM");
      if (!item.Is<Ref>()) continue;
      TessStyle base;
      // Fields shared by the styled item's styles; each style below starts as a copy, so a surface
      // and a curve style of one item become two entries.
      base.styledItem = styled->id;
      if (Kind(*styled, "OVER_RIDING_STYLED_ITEM")) {
        base.overriding = true;
        if (const Instance* over = nav_.Ref(*styled, "OVER_RIDDEN_STYLE")) base.overriddenStyle = over->id;
      }
      for (const Instance* assignment : nav_.Refs(*styled, "STYLES")) {
        for (const Instance* style : nav_.Refs(*assignment, "STYLES")) {
          TessStyle s = base;
          if (Kind(*style, "SURFACE_STYLE_USAGE")) {
            SurfaceStyle(*style, s);
          } else if (Kind(*style, "CURVE_STYLE")) {
            s.kind = "curve";
            if (const Instance* font = nav_.Ref(*style, "CURVE_FONT")) s.font = Text(nav_.Attr(*font, "NAME"));
            s.width = Size(nav_.Attr(*style, "CURVE_WIDTH"));
            Colour(nav_.Ref(*style, "CURVE_COLOUR"), s);
          } else if (Kind(*style, "POINT_STYLE")) {
            s.kind = "point";
            // The marker is either a reference to an instance with a NAME or a typed enumeration
            // item, as in MARKER_TYPE(.DOT.). Other forms leave s.marker as it was.
            const Value& marker = nav_.Attr(*style, "MARKER");
            if (marker.Is<Ref>()) s.marker = Text(nav_.Attr(file_.Deref(marker), "NAME"));
            else if (marker.Is<Typed>() && marker.As<Typed>().Inner().Is<Enum>())
              s.marker = marker.As<Typed>().Inner().As<Enum>().item;
            s.width = Size(nav_.Attr(*style, "MARKER_SIZE"));
            Colour(nav_.Ref(*style, "MARKER_COLOUR"), s);
          } else {
            // Skips the push below, so style kinds not read here leave no empty entry.
            continue;
          }
          // Keyed by the styled target, not by the STYLED_ITEM. An over-riding style joins the
          // same list, where its overriding flag tells it apart.
          styles_[item.As<Ref>().id].push_back(s);
        }
      }
    }
  }

  std::vector<TessStyle> StylesOf(std::uint64_t id) const {
    // Uses find and not operator[], which would add empty entries to the map that Run hands over
    // in the report.
    auto it = styles_.find(id);
    return it == styles_.end() ? std::vector<TessStyle>{} : it->second;
  }

  // ---- coordinates and placements ------------------------------------------------------

  const std::vector<TessPoint>& Coordinates(const Instance& list) {
    // Each list is parsed once, so its problems are reported once however many faces share it. The
    // returned reference stays valid while other lists are added, because an unordered_map does
    // not move its elements.
    auto it = coordinates_.find(list.id);
    if (it != coordinates_.end()) return it->second;
    std::vector<TessPoint>& points = coordinates_[list.id];
    visited_.insert(list.id);
    for (const std::vector<double>& p : NumberLists(nav_.Attr(list, "POSITION_COORDS"))) {
      if (p.size() != 3) Problem(list, "point of " + std::to_string(p.size()) + " coordinates");
      // A point with too few coordinates is filled with zeros, not dropped; dropping it would
      // shift the numbers of the points after it.
      points.push_back({p.size() > 0 ? p[0] : 0, p.size() > 1 ? p[1] : 0, p.size() > 2 ? p[2] : 0});
    }
    if (nav_.Attr(list, "NPOINTS").As<std::int64_t>() != static_cast<std::int64_t>(points.size()))
      Problem(list, "NPOINTS " + std::to_string(nav_.Attr(list, "NPOINTS").As<std::int64_t>()) + " for " +
                        std::to_string(points.size()) + " points");
    return points;
  }

  // Inside this class the name hides the Placement type, which is why the code here says Matrix.
  Matrix Placement(const Instance& axis) {
    if (!Kind(axis, "AXIS2_PLACEMENT_3D")) {
      Problem(axis, "placement not understood");
      return kIdentity;
    }
    return PlacementOf(nav_, &axis);
  }

  // A point of the file's coordinates, placed, in mm.
  TessPoint Placed(const TessPoint& p) const { return Scale(Apply(matrix_, p), unit_); }

  // ---- surfaces ------------------------------------------------------------------------

  // Triangles of a tessellated face or surface set into the current item.
  void Surface(const Instance& face, TessItem& item, bool reversed = false) {
    // Shared by faces, surface sets and the geometry of topological faces. It only appends to
    // item, so a shell gathers its faces in one mesh. `reversed` turns the triangles round for a
    // face whose sense is opposite to its geometry.
    visited_.insert(face.id);
    if (Kind(face, "CUBIC_BEZIER_TRIANGULATED_FACE")) {
      Problem(face, "cubic Bezier faces are not read");
      // Leaves before a TessFace is added, so a caller cannot count on one new face per call.
      return;
    }
    const std::vector<TessPoint>& coords = Coordinates(*nav_.Ref(face, "COORDINATES"));
    const std::int64_t pnmax = nav_.Attr(face, "PNMAX").As<std::int64_t>();
    const std::vector<std::int64_t> pnindex = Integers(nav_.Attr(face, "PNINDEX"));
    const std::vector<std::vector<double>> normals = NumberLists(nav_.Attr(face, "NORMALS"));
    // PNINDEX translates the face's own point numbers into positions in the coordinate list. When
    // it is empty the face numbers the whole list directly.
    if (!pnindex.empty() && static_cast<std::int64_t>(pnindex.size()) != pnmax)
      Problem(face, "PNINDEX of " + std::to_string(pnindex.size()) + " for PNMAX " + std::to_string(pnmax));
    if (pnindex.empty() && pnmax != static_cast<std::int64_t>(coords.size()))
      Problem(face, "PNMAX " + std::to_string(pnmax) + " without PNINDEX over " + std::to_string(coords.size()) +
                        " points");
    // There may be no normals, one for the whole face, or one per point number of the face.
    if (normals.size() > 1 && static_cast<std::int64_t>(normals.size()) != pnmax)
      Problem(face, std::to_string(normals.size()) + " NORMALS for PNMAX " + std::to_string(pnmax));

    TessFace f;
    f.id = face.id;
    f.type = face.Name();
    // The face owns the range [first, first + count) of the item's triangles; count is known only
    // after the loops below.
    f.first = item.mesh.triangles.size();
    f.normals = normals.size();
    f.styles = StylesOf(face.id);
    // Only the first bad index of a face is reported, so a wrong offset does not flood the problem
    // list.
    bool bad = false;
    // Turns a one-based face number into a point. With PNINDEX (7, 9, 12), i = 2 gives k = 9 and
    // so coords[8]. A number outside 1..n becomes k = 0, which the next test refuses.
    auto point = [&](std::int64_t i, TessPoint& out) {
      std::int64_t n = pnindex.empty() ? static_cast<std::int64_t>(coords.size()) : pnmax;
      std::int64_t k = i >= 1 && i <= n ? (pnindex.empty() ? i : pnindex[i - 1]) : 0;
      if (k < 1 || k > static_cast<std::int64_t>(coords.size())) {
        if (!bad) Problem(face, "index " + std::to_string(i) + " out of range");
        bad = true;
        return false;
      }
      out = coords[k - 1];
      return true;
    };
    auto add = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
      Triangle t;
      // Swapped before the lookups, so points and normals change places together.
      if (reversed) std::swap(b, c);
      // A triangle with a bad corner is left out entirely, from both local_ and the mesh.
      if (!point(a, t[0]) || !point(b, t[1]) || !point(c, t[2])) return;
      if (!normals.empty()) {
        auto n = [&](std::int64_t i) {
          // Normals go by the face's own point number, not by the coordinate index, so PNINDEX
          // plays no part here.
          std::size_t k = normals.size() == 1 ? 0 : static_cast<std::size_t>(i - 1);
          // A missing or malformed normal counts as zero and leaves the decision to the other
          // corners.
          if (i < 1 || k >= normals.size() || normals[k].size() != 3) return TessPoint{0, 0, 0};
          return TessPoint{normals[k][0], normals[k][1], normals[k][2]};
        };
        TessPoint na = n(a), nb = n(b), nc = n(c);
        TessPoint given = {na[0] + nb[0] + nc[0], na[1] + nb[1] + nc[1], na[2] + nb[2] + nc[2]};
        // The given normals belong to the geometry's own orientation and must turn with the
        // swapped triangle; otherwise each triangle of a reversed face would seem to disagree.
        if (reversed) given = Scale(given, -1);
        // Compares the winding with the sum of the corner normals. A zero product, as from a
        // triangle without area, does not count as disagreement.
        if (Dot(Cross(Sub(t[1], t[0]), Sub(t[2], t[0])), given) < 0) ++f.normalsDisagree;
      }
      // Pushed in step with mesh.triangles, because Finish pairs the two by index to get the
      // unplaced centroid.
      local_.push_back({Scale(t[0], unit_), Scale(t[1], unit_), Scale(t[2], unit_)});
      item.mesh.triangles.push_back({Placed(t[0]), Placed(t[1]), Placed(t[2])});
    };
    // The presence of the attribute decides the form: plain triples when there is a TRIANGLES
    // attribute, strips and fans otherwise.
    if (const Value* triangles = nav_.FindAttr(face, "TRIANGLES")) {
      for (const std::vector<std::int64_t>& t : IntegerLists(*triangles))
        if (t.size() == 3) add(t[0], t[1], t[2]);
        else Problem(face, "triangle of " + std::to_string(t.size()) + " indices");
    } else {
      const std::vector<std::vector<std::int64_t>> strips = IntegerLists(nav_.Attr(face, "TRIANGLE_STRIPS"));
      const std::vector<std::vector<std::int64_t>> fans = IntegerLists(nav_.Attr(face, "TRIANGLE_FANS"));
      if (strips.empty() && fans.empty()) Problem(face, "neither strips nor fans");
      // Every second triangle of a strip turns the other way round: swapped to keep the
      // orientation of the first.
      for (const std::vector<std::int64_t>& s : strips) {
        if (s.size() < 3) Problem(face, "strip of " + std::to_string(s.size()) + " indices");
        // The strip 1 2 3 4 gives (1, 2, 3) and then, with its first two swapped, (3, 2, 4).
        for (std::size_t k = 0; k + 2 < s.size(); ++k)
          k % 2 == 0 ? add(s[k], s[k + 1], s[k + 2]) : add(s[k + 1], s[k], s[k + 2]);
      }
      for (const std::vector<std::int64_t>& s : fans) {
        if (s.size() < 3) Problem(face, "fan of " + std::to_string(s.size()) + " indices");
        // The first point is common to the whole fan: 1 2 3 4 gives (1, 2, 3) and (1, 3, 4).
        for (std::size_t k = 1; k + 1 < s.size(); ++k) add(s[0], s[k], s[k + 1]);
      }
    }
    f.count = item.mesh.triangles.size() - f.first;
    // Summed over this face's range only, from placed points, so the area is in square
    // millimetres.
    for (std::size_t i = f.first; i < item.mesh.triangles.size(); ++i) {
      const Triangle& t = item.mesh.triangles[i];
      f.area += Norm(Cross(Sub(t[1], t[0]), Sub(t[2], t[0]))) / 2;
    }
    item.faces.push_back(std::move(f));
  }

  static std::vector<std::vector<std::int64_t>> IntegerLists(const Value& v) {
    std::vector<std::vector<std::int64_t>> out;
    for (const Value& m : v.As<List>().items) out.push_back(Integers(m));
    return out;
  }

  // ---- curves and points ---------------------------------------------------------------

  void Polyline(const Instance& owner, const std::vector<TessPoint>& coords, const std::vector<std::int64_t>& strip,
                TessItem& item) {
    // Adds one strip as a polyline and its share to the item's length, segment count and curve
    // sums.
    TessPolyline line;
    line.id = owner.id;
    line.type = owner.Name();
    line.styles = StylesOf(owner.id);
    // The same points before placement, in millimetres. Both vectors grow together, so index k
    // means the same point in each.
    std::vector<TessPoint> local;
    for (std::int64_t i : strip) {
      if (i < 1 || i > static_cast<std::int64_t>(coords.size())) {
        Problem(owner, "index " + std::to_string(i) + " out of range");
        // A bad index is skipped and its neighbours are joined: the strip 1 99 2 over five points
        // gives one segment.
        continue;
      }
      local.push_back(Scale(coords[i - 1], unit_));
      line.points.push_back(Placed(coords[i - 1]));
    }
    // Fewer than two points give no segment, but the polyline is still listed with length 0.
    for (std::size_t k = 1; k < line.points.size(); ++k) {
      double l = Norm(Sub(line.points[k], line.points[k - 1]));
      line.length += l;
      ++item.segments;
      for (int c = 0; c < 3; ++c) {
        // Weights the middle of each segment by its length; Finish divides by the total. One
        // segment from x = 0 to x = 4 adds 4 * 2 = 8, and 8 / 4 gives 2.
        curveSum_[c] += l * (line.points[k][c] + line.points[k - 1][c]) / 2;
        localCurveSum_[c] += l * (local[k][c] + local[k - 1][c]) / 2;
      }
    }
    item.length += line.length;
    item.polylines.push_back(std::move(line));
  }

  // Points of the face a connecting edge names, by the face's own point numbers.
  void CheckFaceStrip(const Instance& edge, const char* faceAttr, const char* stripAttr,
                      const std::vector<TessPoint>& edgePoints) {
    const Instance* face = nav_.Ref(edge, faceAttr);
    if (!face) return;
    const std::vector<TessPoint>& coords = Coordinates(*nav_.Ref(*face, "COORDINATES"));
    const std::vector<std::int64_t> pnindex = Integers(nav_.Attr(*face, "PNINDEX"));
    const std::vector<std::int64_t> strip = Integers(nav_.Attr(edge, stripAttr));
    // Points are compared pairwise, so the two strips must have the same length before the loop
    // can start.
    if (strip.size() != edgePoints.size()) {
      Problem(edge, std::string(stripAttr) + " of " + std::to_string(strip.size()) + " points for " +
                        std::to_string(edgePoints.size()));
      return;
    }
    for (std::size_t k = 0; k < strip.size(); ++k) {
      std::int64_t i = strip[k];
      std::int64_t n = pnindex.empty() ? static_cast<std::int64_t>(coords.size()) : static_cast<std::int64_t>(pnindex.size());
      // The same translation as in Surface: a face number goes through PNINDEX, or is used
      // directly when that is empty.
      std::int64_t c = i >= 1 && i <= n ? (pnindex.empty() ? i : pnindex[i - 1]) : 0;
      if (c < 1 || c > static_cast<std::int64_t>(coords.size())) {
        Problem(edge, std::string(stripAttr) + " index " + std::to_string(i) + " out of range");
        return;
      }
      // The tolerance grows with the distance from the origin but not below 1e-9: at 500 units it
      // is 5e-7. Both points are raw file coordinates, so neither unit nor placement enters.
      double scale = std::max(1.0, Norm(edgePoints[k]));
      if (Norm(Sub(coords[c - 1], edgePoints[k])) > 1e-9 * scale) {
        Problem(edge, std::string(stripAttr) + " point " + std::to_string(k + 1) + " is not the edge's point");
        // The first mismatch ends the check, since a shifted strip would differ at nearly each
        // point.
        return;
      }
    }
  }

  void Edge(const Instance& edge, TessItem& item) {
    visited_.insert(edge.id);
    // Bezier edges are refused although they are tessellated edges, because their points are not
    // simply joined by straight segments.
    if (!Kind(edge, "TESSELLATED_EDGE") || Kind(edge, "CUBIC_BEZIER_TESSELLATED_EDGE")) {
      Problem(edge, "edge not read");
      return;
    }
    const std::vector<TessPoint>& coords = Coordinates(*nav_.Ref(edge, "COORDINATES"));
    const std::vector<std::int64_t> strip = Integers(nav_.Attr(edge, "LINE_STRIP"));
    Polyline(edge, coords, strip, item);
    if (Kind(edge, "TESSELLATED_CONNECTING_EDGE")) {
      std::vector<TessPoint> points;
      for (std::int64_t i : strip)
        if (i >= 1 && i <= static_cast<std::int64_t>(coords.size())) points.push_back(coords[i - 1]);
      CheckFaceStrip(edge, "FACE1", "LINE_STRIP_FACE1", points);
      CheckFaceStrip(edge, "FACE2", "LINE_STRIP_FACE2", points);
    }
  }

  // Takes a one-based index. A bad one is reported and adds nothing, so item.points may be shorter
  // than the list it came from.
  void AddPoint(const Instance& owner, const std::vector<TessPoint>& coords, std::int64_t i, TessItem& item) {
    if (i < 1 || i > static_cast<std::int64_t>(coords.size())) {
      Problem(owner, "index " + std::to_string(i) + " out of range");
      return;
    }
    item.points.push_back(Placed(coords[i - 1]));
  }

  void Vertex(const Instance& vertex, TessItem& item) {
    visited_.insert(vertex.id);
    AddPoint(vertex, Coordinates(*nav_.Ref(vertex, "COORDINATES")), nav_.Attr(vertex, "POINT_INDEX").As<std::int64_t>(),
             item);
  }

  // An item's structured parts: faces, edges and vertices of solids, shells and wires.
  void Structured(const Instance& part, TessItem& item) {
    // Only parts that one of these readers accepts are marked as visited; another tessellated part
    // can therefore also appear among the unreached items.
    if (Kind(part, "TESSELLATED_FACE")) Surface(part, item);
    else if (Kind(part, "TESSELLATED_EDGE")) Edge(part, item);
    else if (Kind(part, "TESSELLATED_VERTEX")) Vertex(part, item);
    else Problem(part, "not read as a part of #" + std::to_string(item.id));
  }

  // ---- items ---------------------------------------------------------------------------

  TessItem Start(const Instance& inst, std::uint64_t representation, std::uint64_t annotation,
                 const std::vector<std::uint64_t>& parents) {
    // matrix_ and unit_ must already hold the item's values, as both go into its placement here.
    TessItem item;
    item.id = inst.id;
    item.type = inst.Name();
    if (const Value* name = nav_.FindAttr(inst, "NAME"); name && name->Is<std::string>()) item.name = name->As<std::string>();
    item.representation = representation;
    item.annotation = annotation;
    item.parents = parents;
    item.placement = matrix_;
    // Only the origin is a length; the axes are directions without a unit. An origin at 2 inches
    // becomes 50.8.
    for (int r = 0; r < 3; ++r) item.placement[4 * r + 3] *= unit_;
    item.styles = StylesOf(inst.id);
    // Clears what the previous item left behind, so that item must have gone through Finish first.
    local_.clear();
    curveSum_ = localCurveSum_ = {0, 0, 0};
    return item;
  }

  void Visit(const Instance& inst, Matrix placement, std::vector<std::uint64_t> parents, std::uint64_t representation,
             std::uint64_t annotation) {
    // Placement and parents are passed by value, so each branch of nested sets extends its own
    // copy. An annotation's item that is not tessellated is passed over without a problem.
    if (!Kind(inst, "TESSELLATED_ITEM")) return;
    visited_.insert(inst.id);
    // Ends sets that contain themselves; the parents list grows by one at each nesting level.
    if (parents.size() > 64) {
      Problem(inst, "geometric sets nested too deep");
      return;
    }
    if (Kind(inst, "REPOSITIONED_TESSELLATED_ITEM")) {
      // The item's own location is applied first and the inherited placement after it, so nested
      // repositioned sets add up from the inside out.
      if (const Instance* location = nav_.Ref(inst, "LOCATION")) placement = Compose(placement, Placement(*location));
      static const char* const kRepositionable[] = {"TESSELLATED_CURVE_SET", "TESSELLATED_GEOMETRIC_SET",
                                                    "TESSELLATED_POINT_SET", "TESSELLATED_SURFACE_SET",
                                                    "TESSELLATED_SHELL",     "TESSELLATED_SOLID",
                                                    "TESSELLATED_WIRE"};
      // Being repositioned says nothing about the geometry, so a complex instance must also be one
      // of these types. The item is still read after the problem.
      if (std::none_of(std::begin(kRepositionable), std::end(kRepositionable),
                       [&](const char* t) { return Kind(inst, t); }))
        Problem(inst, "repositioned item of no repositionable type");
    }
    // A set gets no TessItem of its own. Its id goes into the parents of its children, and its
    // placement is passed down to them.
    if (Kind(inst, "TESSELLATED_GEOMETRIC_SET")) {
      parents.push_back(inst.id);
      for (const Instance* child : nav_.Refs(inst, "CHILDREN"))
        Visit(*child, placement, parents, representation, annotation);
      return;
    }
    if (Kind(inst, "COORDINATES_LIST")) return;
    // Set only after the sets have returned, right before Start, so it holds the placement of this
    // very item and not of a sibling.
    matrix_ = placement;
    TessItem item = Start(inst, representation, annotation, parents);
    // Solids, shells and wires name their parts in ITEMS; the other kinds carry their geometry
    // themselves and go straight to the matching reader.
    if (Kind(inst, "TESSELLATED_SOLID") || Kind(inst, "TESSELLATED_SHELL") || Kind(inst, "TESSELLATED_WIRE")) {
      for (const Instance* part : nav_.Refs(inst, "ITEMS")) Structured(*part, item);
    } else if (Kind(inst, "TESSELLATED_SURFACE_SET") || Kind(inst, "TESSELLATED_FACE")) {
      Surface(inst, item);
    } else if (Kind(inst, "TESSELLATED_CURVE_SET")) {
      const std::vector<TessPoint>& coords = Coordinates(*nav_.Ref(inst, "COORDINATES"));
      for (const std::vector<std::int64_t>& strip : IntegerLists(nav_.Attr(inst, "LINE_STRIPS")))
        Polyline(inst, coords, strip, item);
    } else if (Kind(inst, "TESSELLATED_EDGE")) {
      Edge(inst, item);
    } else if (Kind(inst, "TESSELLATED_VERTEX")) {
      Vertex(inst, item);
    } else if (Kind(inst, "TESSELLATED_POINT_SET")) {
      const std::vector<TessPoint>& coords = Coordinates(*nav_.Ref(inst, "COORDINATES"));
      for (std::int64_t i : Integers(nav_.Attr(inst, "POINT_LIST"))) AddPoint(inst, coords, i, item);
    } else {
      Problem(inst, "tessellated item not read");
    }
    Finish(item);
    report_.items.push_back(std::move(item));
  }

  // A shell of TESSELLATED_FACE_SURFACEs, with the edges and vertices of its faces' bounds.
  void TopologicalShell(const Instance& shell) {
    std::vector<const Instance*> faces;
    for (const Instance* face : nav_.Refs(shell, "CFS_FACES"))
      if (Kind(*face, "TESSELLATED_FACE_SURFACE")) faces.push_back(face);
    // Shells without tessellated faces produce no item and no problem.
    if (faces.empty()) return;
    const Instance* rep = Above(shell, "SHAPE_REPRESENTATION");
    unit_ = rep ? ContextUnit(*rep) : 1;
    matrix_ = kIdentity;
    // The whole shell becomes one item with the identity placement, so its mesh can be tested for
    // closedness across face borders.
    TessItem item = Start(shell, rep ? rep->id : 0, 0, {});
    // Neighbouring faces share edges, and edges share vertices. The sets let each be read once, or
    // lengths and points would be counted twice.
    std::unordered_set<std::uint64_t> edges, vertices;
    for (const Instance* face : faces) {
      const Instance* geometry = nav_.Ref(*face, "TESSELLATED_FACE_GEOMETRY");
      bool sameSense = nav_.Attr(*face, "SAME_SENSE").As<Enum>().item == "T";
      // Surface may add no face at all, so the loop below starts from the count before the call
      // instead of taking the last one.
      std::size_t first = item.faces.size();
      if (geometry) Surface(*geometry, item, !sameSense);
      for (std::size_t i = first; i < item.faces.size(); ++i) {
        // Styles can sit on the topological face as well as on its geometry; the face's own ones
        // are added after those of the geometry.
        std::vector<TessStyle> own = StylesOf(face->id);
        item.faces[i].styles.insert(item.faces[i].styles.end(), own.begin(), own.end());
      }
      for (const Instance* bound : nav_.Refs(*face, "BOUNDS")) {
        const Instance* loop = nav_.Ref(*bound, "BOUND");
        if (!loop || !Kind(*loop, "EDGE_LOOP")) continue;
        for (const Instance* oriented : nav_.Refs(*loop, "EDGE_LIST")) {
          const Instance* edge = nav_.Ref(*oriented, "EDGE_ELEMENT");
          // insert comes last in the test, so only edges that are really read are remembered.
          if (!edge || !Kind(*edge, "TESSELLATED_EDGE_CURVE") || !edges.insert(edge->id).second) continue;
          if (const Instance* g = nav_.Ref(*edge, "TESSELLATED_EDGE_GEOMETRY")) Edge(*g, item);
          for (const char* end : {"EDGE_START", "EDGE_END"}) {
            const Instance* vertex = nav_.Ref(*edge, end);
            if (vertex && Kind(*vertex, "TESSELLATED_VERTEX_POINT") && vertices.insert(vertex->id).second)
              if (const Instance* g = nav_.Ref(*vertex, "TESSELLATED_VERTEX_GEOMETRY")) Vertex(*g, item);
          }
        }
      }
    }
    Finish(item);
    report_.items.push_back(std::move(item));
  }

  // ---- measures ------------------------------------------------------------------------

  void Finish(TessItem& item) {
    TessMesh& m = item.mesh;
    constexpr double kMax = std::numeric_limits<double>::max();
    // Starts inside out, so the first corner sets both limits. A mesh without triangles would keep
    // these values, hence the reset to zeros below.
    m.bbox = {kMax, kMax, kMax, -kMax, -kMax, -kMax};
    for (const Triangle& t : m.triangles)
      for (const TessPoint& p : t)
        for (int c = 0; c < 3; ++c) {
          m.bbox[c] = std::min(m.bbox[c], p[c]);
          m.bbox[c + 3] = std::max(m.bbox[c + 3], p[c]);
        }
    if (m.triangles.empty()) m.bbox = {};
    // Measuring from the middle of the box keeps the terms of the volume small for a part far from
    // the origin. For a closed mesh the choice of point does not change the sum.
    const TessPoint centre = {(m.bbox[0] + m.bbox[3]) / 2, (m.bbox[1] + m.bbox[4]) / 2, (m.bbox[2] + m.bbox[5]) / 2};
    TessPoint sum{}, localSum{};
    for (std::size_t i = 0; i < m.triangles.size(); ++i) {
      const Triangle& t = m.triangles[i];
      TessPoint a = Sub(t[0], centre), b = Sub(t[1], centre), c = Sub(t[2], centre);
      double area = Norm(Cross(Sub(b, a), Sub(c, a))) / 2;
      m.area += area;
      // Signed volume of the tetrahedron over the triangle: corners on the three axes at distance
      // 1 give 1/6. It is positive when the triangles turn counter-clockwise seen from outside.
      m.volume += Dot(a, Cross(b, c)) / 6;
      const Triangle& l = local_[i];
      for (int k = 0; k < 3; ++k) {
        // Weights the middle of each triangle by its area. The unplaced sum uses the same area,
        // because a rigid placement does not change it.
        sum[k] += area * (t[0][k] + t[1][k] + t[2][k]) / 3;
        localSum[k] += area * (l[0][k] + l[1][k] + l[2][k]) / 3;
      }
    }
    // Guards the division. An item without area, such as a wire, keeps its default centroids.
    if (m.area > 0) {
      m.centroid = Scale(sum, 1 / m.area);
      m.localCentroid = Scale(localSum, 1 / m.area);
    }
    if (item.length > 0) {
      item.curveCentroid = Scale(curveSum_, 1 / item.length);
      item.localCurveCentroid = Scale(localCurveSum_, 1 / item.length);
    }
    // Comes last because the merge tolerance is derived from the bounding box set above.
    Closedness(m);
  }

  // Corners within the tolerance are merged on a grid of cells of that size.
  void Closedness(TessMesh& m) const {
    if (m.triangles.empty()) return;
    double diagonal = std::hypot(m.bbox[3] - m.bbox[0], m.bbox[4] - m.bbox[1], m.bbox[5] - m.bbox[2]);
    // The floor keeps the tolerance above zero when the option or the diagonal is 0, since corners
    // are divided by it.
    double tol = std::max(options_.mergeTolerance * diagonal, 1e-300);
    struct CellHash {
      std::size_t operator()(const std::array<std::int64_t, 3>& c) const {
        // Negative cell numbers are made unsigned first, because unsigned products wrap where
        // signed ones would overflow with undefined behaviour.
        auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
        return std::hash<std::uint64_t>()(u(c[0]) * 73856093u ^ u(c[1]) * 19349663u ^ u(c[2]) * 83492791u);
      }
    };
    std::unordered_map<std::array<std::int64_t, 3>, std::vector<std::size_t>, CellHash> cells;
    std::vector<TessPoint> points;
    // Gives a corner the number of an earlier one within the tolerance, or a new one. The result
    // depends on the order of the triangles, since each corner is compared with those stored
    // before it.
    auto number = [&](const TessPoint& p) {
      std::array<std::int64_t, 3> c;
      // Clamped because converting a double outside the range of int64_t is undefined.
      for (int k = 0; k < 3; ++k) c[k] = static_cast<std::int64_t>(std::clamp(std::floor(p[k] / tol), -1e18, 1e18));
      // Close corners can fall on either side of a cell border: with a tolerance of 0.1, 0.099
      // lies in cell 0 and 0.101 in cell 1. The 27 cells around the corner cover each case.
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dz = -1; dz <= 1; ++dz) {
            auto it = cells.find({c[0] + dx, c[1] + dy, c[2] + dz});
            if (it == cells.end()) continue;
            for (std::size_t j : it->second)
              if (Norm(Sub(points[j], p)) <= tol) return j;
          }
      points.push_back(p);
      cells[c].push_back(points.size() - 1);
      return points.size() - 1;
    };
    std::map<std::pair<std::size_t, std::size_t>, int> edges;
    for (const Triangle& t : m.triangles) {
      std::size_t v[3] = {number(t[0]), number(t[1]), number(t[2])};
      // Two corners merged into one leave no triangle. It is counted and its edges are kept out of
      // the test below.
      if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
        ++m.degenerate;
        continue;
      }
      // Edges are counted with their direction, so two neighbours of the same orientation give (a,
      // b) and (b, a).
      for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
    }
    for (const auto& [edge, count] : edges) {
      auto back = edges.find({edge.second, edge.first});
      // A good edge runs exactly once each way. A border edge has no opposite, and two triangles
      // turning against each other give the same direction twice; both count as bad.
      if (count != 1 || back == edges.end() || back->second != 1) ++m.badEdges;
    }
    // A mesh whose triangles all degenerated has no edges and must not pass as closed.
    m.closed = m.badEdges == 0 && !edges.empty();
  }

  // ---- validation properties -----------------------------------------------------------

  void ReadValidation() {
    for (const Instance* pd : nav_.OfType("PROPERTY_DEFINITION")) {
      const Value& name = nav_.Attr(*pd, "NAME");
      // The name must equal the option exactly; other property definitions are passed over without
      // a problem.
      if (!name.Is<std::string>() || name.As<std::string>() != options_.validationName) continue;
      TessValidation v;
      v.propertyDefinition = pd->id;
      if (const Instance* definition = nav_.Ref(*pd, "DEFINITION")) {
        v.definition = definition->id;
        v.definitionType = definition->Name();
        // The property may describe a shape aspect instead of the item itself. The aspect is then
        // followed to the items it stands for, so that ValidationOf can find the property by item
        // id.
        if (Kind(*definition, "SHAPE_ASPECT")) {
          for (const Instance* usage : nav_.Users(*definition, "ITEM_IDENTIFIED_REPRESENTATION_USAGE", "DEFINITION"))
            for (const Instance* item : nav_.Refs(*usage, "IDENTIFIED_ITEM")) v.items.push_back(item->id);
          // Outside AP242: a shape representation of the aspect holds the item.
          for (const Instance* aspectPd : nav_.Users(*definition, "PROPERTY_DEFINITION", "DEFINITION"))
            for (const Instance* sdr : nav_.Users(*aspectPd, "SHAPE_DEFINITION_REPRESENTATION", "DEFINITION"))
              if (const Instance* rep = nav_.Ref(*sdr, "USED_REPRESENTATION"))
                for (const Instance* item : nav_.Refs(*rep, "ITEMS")) v.items.push_back(item->id);
        }
      }
      for (const Instance* pdr : nav_.Users(*pd, "PROPERTY_DEFINITION_REPRESENTATION", "DEFINITION")) {
        const Instance* rep = nav_.Ref(*pdr, "USED_REPRESENTATION");
        if (!rep) continue;
        v.representation = rep->id;
        // Read on demand because ContextUnit reports a problem when there is no length unit, and a
        // representation without points does not need one. 0 marks it as not read yet.
        double unit = 0;  // read on the first point
        for (const Instance* item : nav_.Refs(*rep, "ITEMS")) {
          TessValidation::Entry e;
          e.type = item->Name();
          if (const Value* n = nav_.FindAttr(*item, "NAME"); n && n->Is<std::string>()) e.name = n->As<std::string>();
          if (const Value* value = nav_.FindAttr(*item, "THE_VALUE")) {
            // Values without a unit, such as counts, have the same written and converted value.
            e.value = e.written = Number(*value);
          } else if (const Value* component = nav_.FindAttr(*item, "VALUE_COMPONENT")) {
            e.value = e.written = Number(*component);
            if (const Value* u = nav_.FindAttr(*item, "UNIT_COMPONENT"); u && u->Is<Ref>()) {
              UnitValue uv = Unit(&file_.Deref(*u));
              // Brings the value to mm, mm2 or mm3: 2 written in square centimetres becomes 2 *
              // 100 = 200. With an unknown unit it stays as written.
              if (uv.known) e.value = e.written * uv.factor;
              else Problem(*item, "unit not understood");
            }
          } else if (Kind(*item, "CARTESIAN_POINT")) {
            if (unit == 0) unit = ContextUnit(*rep);
            std::vector<double> c = Numbers(nav_.Attr(*item, "COORDINATES"));
            // Missing coordinates keep the default of e.point, and those beyond the third are
            // ignored.
            for (std::size_t k = 0; k < 3 && k < c.size(); ++k) e.point[k] = c[k] * unit;
          }
          v.entries.push_back(std::move(e));
        }
      }
      // Kept even when no representation gave an entry, so a property without values still shows
      // up in the report.
      report_.validation.push_back(std::move(v));
    }
  }

  // Tessellated items may only be used in tessellated shape representations.
  void CheckUsingRepresentations() {
    for (const Instance* item : nav_.OfType("TESSELLATED_ITEM"))
      for (const Instance* rep : nav_.Users(*item, "REPRESENTATION", "ITEMS"))
        if (!Kind(*rep, "TESSELLATED_SHAPE_REPRESENTATION"))
          Problem(*item, "in the items of #" + std::to_string(rep->id) + " " + rep->Name() +
                             ", not a tessellated shape representation");
  }

  const File& file_;
  // Holds a reference to the file given to the constructor, which must therefore outlive the
  // reader.
  Navigator nav_;
  TessOptions options_;
  TessReport report_;
  // By the id of the styled instance, in the order the styles were read.
  std::unordered_map<std::uint64_t, std::vector<TessStyle>> styles_;
  // By the id of the coordinate list, as written: without unit or placement, so items placed
  // differently can share it.
  std::unordered_map<std::uint64_t, std::vector<TessPoint>> coordinates_;
  // Ids of the instances a reader has reached. It does not stop a second visit; it only serves the
  // search for unreached items.
  std::unordered_set<std::uint64_t> visited_;
  // The item being rebuilt: its placement (file units), the unit, and its unplaced geometry.
  Matrix matrix_ = kIdentity;
  double unit_ = 1;
  // Unplaced triangles in millimetres, one for each entry of the item's mesh.triangles and in the
  // same order.
  std::vector<Triangle> local_;
  // Sums of segment length times midpoint, placed and unplaced, until Finish divides them by the
  // item's length.
  TessPoint curveSum_{}, localCurveSum_{};
};

}  // namespace

const TessValidation::Entry* TessValidation::Find(std::string_view name, std::size_t nth) const {
  // nth is counted down only on entries of the right name, as && stops before it otherwise: nth =
  // 1 skips one match and returns the second.
  for (const Entry& e : entries)
    if (e.name == name && nth-- == 0) return &e;
  return nullptr;
}

std::vector<const TessItem*> TessReport::OfType(std::string_view type) const {
  std::vector<const TessItem*> out;
  for (const TessItem& item : items) {
    // Compares names only, without subtypes. The whole name matches, and so does one "+"-joined
    // part: SHELL is found in SET+SHELL but not in SUBSHELL.
    std::string_view name = item.type;
    bool match = name == type;
    for (std::size_t start = 0; !match && start <= name.size();) {
      std::size_t plus = name.find('+', start);
      match = name.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start) == type;
      if (plus == std::string_view::npos) break;
      // Continues behind the "+". The substr above has already tested the last part by the time
      // the loop breaks.
      start = plus + 1;
    }
    if (match) out.push_back(&item);
  }
  return out;
}

// Gives several results when an item is shared by representations, sets or annotations, each with
// its own placement and parents.
std::vector<const TessItem*> TessReport::Occurrences(std::uint64_t id) const {
  std::vector<const TessItem*> out;
  for (const TessItem& item : items)
    if (item.id == id) out.push_back(&item);
  return out;
}

const TessValidation* TessReport::ValidationOf(std::uint64_t id) const {
  for (const TessValidation& v : validation)
    if (v.definition == id || std::find(v.items.begin(), v.items.end(), id) != v.items.end()) return &v;
  return nullptr;
}

std::string TessReport::ProblemText() const {
  std::string s;
  for (const std::string& p : problems) s += p + "\n";
  return s;
}

// Uses a new Reader for each call, because Run moves its results out.
TessReport ReadTessellated(const File& file, const TessOptions& options) { return Reader(file, options).Run(); }

}  // namespace stepcheck
