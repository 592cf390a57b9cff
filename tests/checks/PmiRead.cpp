// Reads the graphic and semantic PMI of a parsed file by following its references.
#include "PmiRead.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <map>
#include <set>
#include <unordered_map>

#include "StepNav.h"

namespace stepcheck {
namespace {

double Distance(const PmiPoint& a, const PmiPoint& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Run fills report_ step by step, and later steps use earlier ones: ReadAnnotations looks heads up
// in the planes and the main model, ReadViews and ReadRelationships find annotations through
// index_. Oddities in the file are added to problems_ and reading goes on. A Reader serves for one
// Run, which moves the report out.
class Reader {
 public:
  explicit Reader(const File& file) : file_(file), nav_(file) {}

  PmiReport Run() {
    // A schema without draughting models (AP203 edition 1) holds no PMI.
    try {
      // Called for its exception alone: a schema that does not know the entity makes it throw, and
      // the report is returned empty.
      nav_.OfType("DRAUGHTING_MODEL");
    } catch (const std::invalid_argument&) {
      return std::move(report_);
    }
    // This order has to stay: the planes must be there before the annotations, and index_ must be
    // filled before views and relationships are read.
    FindMainModel();
    ReadPlanes();
    ReadAnnotations();
    ReadViews();
    ReadRelationships();
    // The representation-level properties hang on a product definition shape.
    for (const Instance* shape : nav_.OfType("PRODUCT_DEFINITION_SHAPE"))
      for (const auto& [name, value] : Validation(shape).first) report_.validation[name] += value;
    // report_ is a member, so without std::move it would be copied.
    return std::move(report_);
  }

 private:
  // --- small readers ----------------------------------------------------------------------
  const Value* Find(const Instance& inst, std::string_view name) const {
    // Turns the navigator's exception into null, so an attribute the entity does not have is
    // treated like one without a value.
    try {
      return nav_.FindAttr(inst, name);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  std::string NameOf(const Instance& inst) const {
    // The qualified names come first because a complex instance can carry more than one NAME. The
    // first that holds a string wins; an unset name falls through to the next, and in the end to
    // the empty string.
    for (const char* attr : {"REPRESENTATION_ITEM.NAME", "REPRESENTATION.NAME", "NAME"})
      if (const Value* v = Find(inst, attr); v && v->Is<std::string>()) return v->As<std::string>();
    return {};
  }
  // Null in three cases: no such attribute, a value that is no reference, or a reference to an
  // instance the file does not hold.
  const Instance* RefOf(const Instance& inst, std::string_view name) const {
    const Value* v = Find(inst, name);
    return v && v->Is<Ref>() ? file_.Find(v->As<Ref>().id) : nullptr;
  }
  // An attribute that cannot be read as references gives an empty list, so loops over the result
  // just do nothing.
  std::vector<const Instance*> RefsOf(const Instance& inst, std::string_view name) const {
    try {
      return nav_.Refs(inst, name);
    } catch (const std::exception&) {
      return {};
    }
  }
  PmiPoint Point(const Instance* point) const {
    PmiPoint p{0, 0, 0};
    if (!point) return p;
    const std::vector<double> c = Numbers(nav_.Attr(*point, "COORDINATES"));
    // Missing coordinates stay 0: a two-dimensional point (3, 4) becomes (3, 4, 0), and a null
    // point the origin.
    for (std::size_t i = 0; i < 3 && i < c.size(); ++i) p[i] = c[i];
    return p;
  }
  // Gives one point per entry of the list, short ones filled up with 0. None may be left out,
  // because line strips and triangles address the points by position.
  std::vector<PmiPoint> Coordinates(const Instance* list) const {
    std::vector<PmiPoint> points;
    if (!list) return points;
    for (const std::vector<double>& p : NumberLists(nav_.Attr(*list, "POSITION_COORDS")))
      points.push_back({p.size() > 0 ? p[0] : 0, p.size() > 1 ? p[1] : 0, p.size() > 2 ? p[2] : 0});
    return points;
  }
  // Goes from the styled item through its style assignments to the curve styles; other styles are
  // passed over. If there are several curve styles, each value comes from the last one that gives
  // it. `found` tells a default style from one that was read.
  PmiCurveStyle StyleOf(const Instance& styledItem) const {
    PmiCurveStyle style;
    for (const Instance* assignment : RefsOf(styledItem, "STYLES"))
      for (const Instance* curve : RefsOf(*assignment, "STYLES")) {
        if (!nav_.IsKindOf(*curve, "CURVE_STYLE")) continue;
        style.found = true;
        if (const Instance* font = RefOf(*curve, "CURVE_FONT")) style.font = NameOf(*font);
        if (const Value* width = Find(*curve, "CURVE_WIDTH")) style.width = Number(*width);
        // A colour is either given by its components or known by its name. With neither, a problem
        // is noted and rgb keeps the value it had.
        if (const Instance* colour = RefOf(*curve, "CURVE_COLOUR")) {
          if (nav_.IsKindOf(*colour, "COLOUR_RGB")) {
            style.rgb = RgbOf(nav_, *colour);
          } else if (const Vec3* rgb = PreDefinedColour(NameOf(*colour))) {
            style.rgb = *rgb;
          } else {
            problems_.push_back("#" + std::to_string(colour->id) + ": unknown colour");
          }
        }
      }
    return style;
  }

  // --- geometry -----------------------------------------------------------------------------
  void ReadGeometry(const Instance& item, const Placement& frame, std::vector<PmiGeometry>& out) {
    const std::string type = item.Name();
    if (nav_.IsKindOf(item, "TESSELLATED_GEOMETRIC_SET") || nav_.IsKindOf(item, "GEOMETRIC_CURVE_SET")) {
      Placement inner = frame;
      // A set may place its contents: the inner frame combines the frame handed down with the
      // set's own LOCATION, so nested sets add up. Without a location the parent's frame passes on
      // unchanged.
      if (const Instance* location = RefOf(item, "LOCATION")) inner = Compose(frame, PlacementOf(nav_, location));
      const char* members = nav_.IsKindOf(item, "TESSELLATED_GEOMETRIC_SET") ? "CHILDREN" : "ELEMENTS";
      // Sets are flattened: their members are added to `out`, and the set itself gets no entry.
      for (const Instance* child : RefsOf(item, members)) ReadGeometry(*child, inner, out);
      return;
    }
    PmiGeometry g;
    g.id = item.id;
    g.type = type;
    if (nav_.IsKindOf(item, "TESSELLATED_CURVE_SET")) {
      const std::vector<PmiPoint> points = Coordinates(RefOf(item, "COORDINATES"));
      for (const Value& strip : nav_.Attr(item, "LINE_STRIPS").As<List>().items) {
        std::vector<PmiPoint> line;
        for (std::int64_t i : Integers(strip)) {
          // File indices count from 1, so 0 must be refused before the subtraction below. A bad
          // index is noted and left out; its neighbours then join up directly. With 3 points, 4 is
          // the first index too large.
          if (i < 1 || std::size_t(i) > points.size()) {
            problems_.push_back("#" + std::to_string(item.id) + ": line strip index out of range");
            continue;
          }
          line.push_back(Apply(frame, points[std::size_t(i - 1)]));
        }
        g.polylines.push_back(line);
      }
    } else if (nav_.IsKindOf(item, "COMPLEX_TRIANGULATED_SURFACE_SET")) {
      const std::vector<PmiPoint> points = Coordinates(RefOf(item, "COORDINATES"));
      // Sum of triangle centres, each weighted by its area; divided by the total area at the end.
      double weighted[3] = {0, 0, 0};
      // One index out of range drops the whole triangle and is noted once, since the loop returns
      // at the first.
      auto add = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
        for (std::int64_t i : {a, b, c})
          if (i < 1 || std::size_t(i) > points.size()) {
            problems_.push_back("#" + std::to_string(item.id) + ": triangle index out of range");
            return;
          }
        const PmiPoint p = Apply(frame, points[std::size_t(a - 1)]), q = Apply(frame, points[std::size_t(b - 1)]),
                       r = Apply(frame, points[std::size_t(c - 1)]);
        // Half the length of the cross product: (0,0,0), (2,0,0), (0,2,0) give 4 / 2 = 2. It has
        // no sign, so the winding of a triangle does not matter.
        const double area = Norm(Cross(Sub(q, p), Sub(r, p))) / 2;
        g.area += area;
        for (int k = 0; k < 3; ++k) weighted[k] += area * (p[k] + q[k] + r[k]) / 3;
        ++g.triangles;
      };
      for (const Value& strip : nav_.Attr(item, "TRIANGLE_STRIPS").As<List>().items) {
        const std::vector<std::int64_t> s = Integers(strip);
        // Each index from the third on closes a triangle with the two before it: 1,2,3,4 gives
        // 1-2-3 and 2-3-4. Written as k + 2 < size because size - 2 would wrap for a strip of
        // fewer than two.
        for (std::size_t k = 0; k + 2 < s.size(); ++k) add(s[k], s[k + 1], s[k + 2]);
      }
      for (const Value& fan : nav_.Attr(item, "TRIANGLE_FANS").As<List>().items) {
        const std::vector<std::int64_t> f = Integers(fan);
        // All triangles share the first point: 1,2,3,4 gives 1-2-3 and 1-3-4.
        for (std::size_t k = 1; k + 1 < f.size(); ++k) add(f[0], f[k], f[k + 1]);
      }
      // The area test in the loop condition avoids a division by zero; without any area the centre
      // keeps its default.
      for (int k = 0; g.area > 0 && k < 3; ++k) g.areaCentre[k] = weighted[k] / g.area;
    } else if (nav_.IsKindOf(item, "POLYLINE")) {
      std::vector<PmiPoint> line;
      for (const Instance* p : RefsOf(item, "POINTS")) line.push_back(Apply(frame, Point(p)));
      g.polylines.push_back(line);
    } else if (nav_.IsKindOf(item, "TRIMMED_CURVE")) {
      const Instance* basis = RefOf(item, "BASIS_CURVE");
      // A trim can list a point as well as a parameter. Only the parameter is a typed value, as in
      // PARAMETER_VALUE(1.5), so the first typed entry is taken, and 0 if there is none.
      auto parameter = [&](const char* attr) {
        for (const Value& v : nav_.Attr(item, attr).As<List>().items)
          if (v.Is<Typed>()) return Number(v);
        return 0.0;
      };
      if (basis && nav_.IsKindOf(*basis, "CIRCLE")) {
        const Placement circle = PlacementOf(nav_, RefOf(*basis, "POSITION"));
        const double radius = Number(nav_.Attr(*basis, "RADIUS"));
        // The angles are taken as radians. The end is raised by full turns until it is not below
        // the start: from 3π/2 to π/2 becomes 3π/2 to 5π/2, a half circle across zero.
        double a = parameter("TRIM_1"), b = parameter("TRIM_2");
        while (b < a) b += 2 * std::numbers::pi;
        std::vector<PmiPoint> line;
        // 32 chords, so 33 points with both ends included. Lengths measured on them fall slightly
        // short of the arc: a full circle of radius 1 gives about 6.273, not 6.283.
        for (int i = 0; i <= 32; ++i) {
          const double t = a + (b - a) * i / 32;
          // The point is first placed by the circle's own position, then by the frame of the
          // surrounding sets.
          line.push_back(Apply(frame, Apply(circle, {radius * std::cos(t), radius * std::sin(t), 0})));
        }
        g.polylines.push_back(line);
      } else {
        problems_.push_back("#" + std::to_string(item.id) + ": trimmed curve without circle");
      }
    } else {
      problems_.push_back("#" + std::to_string(item.id) + ": " + type + " is no annotation geometry");
    }
    // Reached by unsupported geometry as well: it is listed with its id and type but without lines
    // or triangles.
    out.push_back(std::move(g));
  }

  // --- what the file holds ----------------------------------------------------------------
  void FindMainModel() {
    // The draughting model that holds the annotation planes, else the unnamed one.
    for (const Instance* model : nav_.OfType("DRAUGHTING_MODEL"))
      for (const Instance* item : RefsOf(*model, "ITEMS"))
        if (nav_.IsKindOf(*item, "ANNOTATION_PLANE") || nav_.IsKindOf(*item, "DRAUGHTING_CALLOUT")) {
          // The first model with such an item wins. The break leaves only the loop over its items;
          // later models are still looked at but cannot replace it.
          if (!report_.mainModel) report_.mainModel = model->id;
          break;
        }
    // An id of 0 means none found yet. This is the case when annotations are neither on planes nor
    // in callouts.
    if (!report_.mainModel)
      for (const Instance* model : nav_.OfType("DRAUGHTING_MODEL"))
        if (NameOf(*model).empty()) {
          report_.mainModel = model->id;
          break;
        }
  }

  // The "pmi validation property" entries of a definition.
  struct ValidationItems {
    std::map<std::string, double> first;      // numbers (a text counts 0)
    std::map<std::string, PmiPoint> second;   // points
    std::map<std::string, std::string> texts; // descriptions of descriptive items
  };
  // Follows the references backwards and then forwards: definition, property definitions on it,
  // their representations, items. Values are filed under the item's name, so within one definition
  // a later item replaces an earlier one of the same name. A null definition gives empty maps.
  ValidationItems Validation(const Instance* definition) const {
    ValidationItems out;
    if (!definition) return out;
    for (const Instance* property : nav_.Users(*definition, "PROPERTY_DEFINITION", "DEFINITION")) {
      if (NameOf(*property) != "pmi validation property") continue;
      for (const Instance* link : nav_.Users(*property, "PROPERTY_DEFINITION_REPRESENTATION", "DEFINITION"))
        if (const Instance* representation = RefOf(*link, "USED_REPRESENTATION"))
          for (const Instance* item : RefsOf(*representation, "ITEMS")) {
            const std::string name = NameOf(*item);
            // Points go to `second` only; the other kinds always leave an entry in `first`.
            if (nav_.IsKindOf(*item, "CARTESIAN_POINT")) {
              out.second[name] = Point(item);
            } else if (const Value* v = Find(*item, "THE_VALUE")) {
              out.first[name] = Number(*v);
            } else if (const Value* m = Find(*item, "VALUE_COMPONENT")) {
              out.first[name] = Number(*m);
            } else if (const Value* d = Find(*item, "DESCRIPTION"); d && d->Is<std::string>()) {
              // The 0 marks the name as present in the numbers too; the text itself goes to
              // `texts`.
              out.first[name] = 0;
              out.texts[name] = d->As<std::string>();
            }
          }
    }
    return out;
  }

  void ReadPlanes() {
    for (const Instance* plane : nav_.OfType("ANNOTATION_PLANE")) {
      PmiPlane p;
      p.id = plane->id;
      p.name = NameOf(*plane);
      // A plane without proper geometry is noted, but still added with its name and elements, so
      // annotations can be matched to it; origin and normal keep their defaults.
      if (const Instance* surface = RefOf(*plane, "ITEM"); surface && nav_.IsKindOf(*surface, "PLANE")) {
        const Placement f = PlacementOf(nav_, RefOf(*surface, "POSITION"));
        p.origin = OriginOf(f);
        p.normal = AxisOf(f);
      } else {
        problems_.push_back("#" + std::to_string(plane->id) + ": annotation plane without PLANE");
      }
      // Ids of the plane's elements, which ReadAnnotations compares with the head of each
      // annotation.
      for (const Instance* e : RefsOf(*plane, "ELEMENTS")) p.elements.push_back(e->id);
      report_.planes.push_back(p);
    }
  }

  void ReadAnnotations() {
    // The file is read in one of two ways: if it has any callout, each callout is an annotation;
    // otherwise annotations are put together from occurrences. In both cases the "head" is the
    // instance whose id stands for the annotation.
    const bool withCallouts = !nav_.OfType("DRAUGHTING_CALLOUT").empty();
    std::vector<const Instance*> heads;
    // Without callouts an annotation is its occurrences: those of one name and one style
    // assignment (a sub-group placed in a plane of its own has an occurrence of its own).
    std::map<std::uint64_t, std::vector<const Instance*>> groups;
    if (withCallouts) {
      heads = nav_.OfType("DRAUGHTING_CALLOUT");
    } else {
      for (const Instance* occurrence : nav_.OfType("ANNOTATION_OCCURRENCE")) {
        // Neither is an annotation of its own here: over-riding items are picked up later as
        // styles, and planes have been read by ReadPlanes.
        if (nav_.IsKindOf(*occurrence, "OVER_RIDING_STYLED_ITEM") || nav_.IsKindOf(*occurrence, "ANNOTATION_PLANE"))
          continue;
        // The style lists are compared as pointers, so the styles must be the very same instances.
        // Two occurrences named "Note" that both use #20 become one annotation; if the second uses
        // #21, even with equal contents, they stay two.
        const auto same = std::find_if(heads.begin(), heads.end(), [&](const Instance* head) {
          return NameOf(*head) == NameOf(*occurrence) && RefsOf(*head, "STYLES") == RefsOf(*occurrence, "STYLES");
        });
        if (same == heads.end()) {
          // The first occurrence of a group becomes its head, and its id is the key in `groups`,
          // so file order decides which one represents the annotation.
          heads.push_back(occurrence);
          groups[occurrence->id] = {occurrence};
        } else {
          groups[(*same)->id].push_back(occurrence);
        }
      }
    }
    // Without a main model this is null, and the membership test below is skipped so that not
    // every annotation is reported.
    const Instance* main = report_.mainModel ? file_.Find(report_.mainModel) : nullptr;
    std::set<std::uint64_t> mainItems;
    if (main)
      for (const Instance* item : RefsOf(*main, "ITEMS")) mainItems.insert(item->id);

    for (const Instance* head : heads) {
      PmiAnnotation a;
      a.name = NameOf(*head);
      std::vector<const Instance*> occurrences;
      if (withCallouts) {
        a.callout = head->id;
        occurrences = RefsOf(*head, "CONTENTS");
      } else {
        occurrences = groups[head->id];
      }
      if (main && !mainItems.contains(head->id))
        problems_.push_back("#" + std::to_string(head->id) + ": annotation not in the draughting model");
      for (const Instance* occurrence : occurrences) {
        // Over-riding items inside a callout contribute a style only; they must not become the
        // main occurrence or add their geometry.
        if (nav_.IsKindOf(*occurrence, "OVER_RIDING_STYLED_ITEM")) {
          a.overrides.push_back(StyleOf(*occurrence));
          continue;
        }
        // Id, type, style and type name come from the first ordinary occurrence; the later ones
        // add only geometry and over-riding styles.
        if (!a.occurrence) {
          a.occurrence = occurrence->id;
          a.occurrenceType = occurrence->Name();
          a.style = StyleOf(*occurrence);
          if (const Instance* set = RefOf(*occurrence, "ITEM")) a.typeName = NameOf(*set);
        }
        // Reading starts from the identity, so the points come out in the coordinates of the file,
        // moved only by the locations of the sets.
        if (const Instance* set = RefOf(*occurrence, "ITEM")) ReadGeometry(*set, kIdentityPlacement, a.geometry);
        // The over-riding styles of its components name the occurrence they over-ride.
        for (const Instance* other : nav_.Users(*occurrence, "OVER_RIDING_STYLED_ITEM", "OVER_RIDDEN_STYLE"))
          if (std::find(occurrences.begin(), occurrences.end(), other) == occurrences.end())
            a.overrides.push_back(StyleOf(*other));
      }
      // Sums the segments of all polylines; (0,0,0) to (3,4,0) adds 5. Lines are not joined to
      // each other, and triangulated geometry adds nothing. It has to follow the loop that
      // collects the geometry.
      for (const PmiGeometry& g : a.geometry)
        for (const auto& line : g.polylines)
          for (std::size_t i = 1; i < line.size(); ++i) a.length += Distance(line[i - 1], line[i]);

      for (const PmiPlane& plane : report_.planes)
        if (std::find(plane.elements.begin(), plane.elements.end(), head->id) != plane.elements.end())
          a.planes.push_back(plane.name);

      for (const Instance* association : nav_.Users(*head, "DRAUGHTING_MODEL_ITEM_ASSOCIATION", "IDENTIFIED_ITEM")) {
        const Instance* definition = RefOf(*association, "DEFINITION");
        if (!definition) continue;
        // The association's name decides its meaning: this one leads to the semantic counterpart,
        // every other to the faces the annotation refers to.
        if (NameOf(*association) == "PMI representation to presentation link") {
          ReadSemantic(*definition, a);
          continue;
        }
        for (const std::string& face : FacesOf(*definition)) a.affectedFaces.push_back(face);
      }
      // Several associations may have added faces, each sorted on its own, so the joined list is
      // sorted again. Tests can then compare it whatever the order in the file; names that occur
      // twice stay twice.
      std::sort(a.affectedFaces.begin(), a.affectedFaces.end());

      // Validation properties: through the characterized item of the callout, else on the
      // occurrence itself.
      const Instance* definition = head;
      for (const Instance* item : nav_.Users(*head, "CHARACTERIZED_ITEM_WITHIN_REPRESENTATION", "ITEM")) definition = item;
      ValidationItems items = Validation(definition);
      a.validation = std::move(items.first);
      a.validationPoints = std::move(items.second);
      a.validationTexts = std::move(items.texts);
      // The current size is the position the annotation is about to get, so this must come before
      // push_back. Positions stay right while the vector grows, where pointers would not.
      index_[head->id] = report_.annotations.size();
      report_.annotations.push_back(std::move(a));
    }
  }

  // The names of the faces a shape aspect stands for.
  std::vector<std::string> FacesOf(const Instance& aspect) const {
    std::vector<std::string> faces;
    // The link runs from the usage to the aspect, so it is followed backwards. A face without a
    // name gives an empty string, which keeps the number of entries equal to the number of items
    // found.
    for (const Instance* usage : nav_.Users(aspect, "GEOMETRIC_ITEM_SPECIFIC_USAGE", "DEFINITION"))
      if (const Instance* item = RefOf(*usage, "IDENTIFIED_ITEM")) faces.push_back(NameOf(*item));
    std::sort(faces.begin(), faces.end());
    return faces;
  }

  // A missing measure and a measure of zero both give 0.
  double MeasureOf(const Instance* measure) const {
    const Value* v = measure ? Find(*measure, "VALUE_COMPONENT") : nullptr;
    return v ? Number(*v) : 0.0;
  }

  // Fills the semantic fields of `a` by the kind of definition; a kind not handled here leaves
  // just its type and name. DATUM_FEATURE has to be tested before SHAPE_ASPECT, its supertype, or
  // the datum letter would never be read.
  void ReadSemantic(const Instance& definition, PmiAnnotation& a) const {
    a.semanticType = definition.Name();
    a.semanticName = NameOf(definition);
    if (nav_.IsKindOf(definition, "GEOMETRIC_TOLERANCE")) {
      a.semanticValue = MeasureOf(RefOf(definition, "MAGNITUDE"));
      if (const Instance* aspect = RefOf(definition, "TOLERANCED_SHAPE_ASPECT")) a.semanticFaces = FacesOf(*aspect);
    } else if (nav_.IsKindOf(definition, "DIMENSIONAL_SIZE")) {
      if (const Instance* aspect = RefOf(definition, "APPLIES_TO")) a.semanticFaces = FacesOf(*aspect);
      // A dimension does not hold its value: the representation that refers to it does, and among
      // its items only the one named "nominal value" counts.
      for (const Instance* value : nav_.Users(definition, "DIMENSIONAL_CHARACTERISTIC_REPRESENTATION", "DIMENSION"))
        if (const Instance* representation = RefOf(*value, "REPRESENTATION"))
          for (const Instance* item : RefsOf(*representation, "ITEMS"))
            if (NameOf(*item) == "nominal value") a.semanticValue = MeasureOf(item);
      for (const Instance* tolerance : nav_.Users(definition, "PLUS_MINUS_TOLERANCE", "TOLERANCED_DIMENSION"))
        if (const Instance* range = RefOf(*tolerance, "RANGE"); range && nav_.IsKindOf(*range, "TOLERANCE_VALUE")) {
          // Tells a tolerance of zero from no tolerance at all, as both leave the bounds at 0. The
          // bounds are stored as the file gives them and are not added to the nominal value.
          a.hasLimits = true;
          a.lower = MeasureOf(RefOf(*range, "LOWER_BOUND"));
          a.upper = MeasureOf(RefOf(*range, "UPPER_BOUND"));
        }
    } else if (nav_.IsKindOf(definition, "DATUM_FEATURE")) {
      a.semanticFaces = FacesOf(definition);
      // The datum hangs on a relationship in which this feature is the relating side; its
      // identification is the datum's letter.
      for (const Instance* relationship : nav_.Users(definition, "SHAPE_ASPECT_RELATIONSHIP", "RELATING_SHAPE_ASPECT"))
        if (const Instance* datum = RefOf(*relationship, "RELATED_SHAPE_ASPECT"); datum && nav_.IsKindOf(*datum, "DATUM"))
          a.datum = Text(nav_.Attr(*datum, "IDENTIFICATION"));
    } else if (nav_.IsKindOf(definition, "SHAPE_ASPECT")) {
      a.semanticFaces = FacesOf(definition);
    }
  }

  void ReadViews() {
    for (const Instance* model : nav_.OfType("DRAUGHTING_MODEL")) {
      // Each draughting model other than the main one counts as a view. If no main model was
      // found, its id is 0 and all of them are views.
      if (model->id == report_.mainModel) continue;
      PmiView v;
      v.id = model->id;
      v.name = NameOf(*model);
      v.entity = model->Name();
      for (const Instance* item : RefsOf(*model, "ITEMS")) {
        if (nav_.IsKindOf(*item, "CAMERA_MODEL_D3")) {
          v.camera = item->id;
          v.cameraType = item->Name();
          const Placement f = PlacementOf(nav_, RefOf(*item, "VIEW_REFERENCE_SYSTEM"));
          v.eye = OriginOf(f);
          v.sight = AxisOf(f);
          if (const Instance* volume = RefOf(*item, "PERSPECTIVE_OF_VOLUME"))
            v.projection = nav_.Attr(*volume, "PROJECTION_TYPE").As<Enum>().item;
          // Only records whether any clipping is given, not where it cuts.
          v.clipping = !RefsOf(*item, "SHAPE_CLIPPING").empty();
        } else if (nav_.IsKindOf(*item, "MAPPED_ITEM")) {
          // A view shows the part through a mapped item; the names of the items in the mapped
          // representation tell which geometry it shows.
          if (const Instance* map = RefOf(*item, "MAPPING_SOURCE"))
            if (const Instance* shown = RefOf(*map, "MAPPED_REPRESENTATION"))
              for (const Instance* geometry : RefsOf(*shown, "ITEMS")) v.geometry.push_back(NameOf(*geometry));
        } else if (nav_.IsKindOf(*item, "DRAUGHTING_CALLOUT") || nav_.IsKindOf(*item, "ANNOTATION_OCCURRENCE")) {
          // `shown` takes the id in any case, whereas the annotation learns the view's name only
          // if this item is its head, because index_ is keyed by heads.
          v.shown.push_back(item->id);
          if (const auto it = index_.find(item->id); it != index_.end())
            report_.annotations[it->second].views.push_back(v.name);
        }
      }
      std::sort(v.geometry.begin(), v.geometry.end());
      for (const Instance* user : nav_.Users(*model)) {
        if (nav_.IsKindOf(*user, "MODEL_GEOMETRIC_VIEW") || nav_.IsKindOf(*user, "DEFAULT_MODEL_GEOMETRIC_VIEW")) {
          v.modelView = user->Name();
          // Compares with the camera found among the model's items, so this loop has to run after
          // the one above.
          if (const Instance* camera = RefOf(*user, "ITEM"); !camera || camera->id != v.camera)
            problems_.push_back("#" + std::to_string(user->id) + ": model view without the view's camera");
        }
        if (nav_.IsKindOf(*user, "REPRESENTATION_RELATIONSHIP")) {
          const Instance* first = RefOf(*user, "REP_1");
          const Instance* second = RefOf(*user, "REP_2");
          // The relationship may name this model on either side; the view relates to whichever end
          // is the other one.
          const Instance* other = first && first->id == model->id ? second : first;
          if (other) v.relatedTo = NameOf(*other);
        }
      }
      // Only the numbers are kept for a view; points and texts are dropped.
      v.validation = Validation(model).first;
      report_.views.push_back(std::move(v));
    }
  }

  // Recorded in one direction: the relating annotation gets the id of the related callout, not the
  // reverse. A relationship with an end missing is passed over, as is one whose relating callout
  // is not an annotation.
  void ReadRelationships() {
    for (const Instance* relationship : nav_.OfType("DRAUGHTING_CALLOUT_RELATIONSHIP")) {
      const Instance* relating = RefOf(*relationship, "RELATING_DRAUGHTING_CALLOUT");
      const Instance* related = RefOf(*relationship, "RELATED_DRAUGHTING_CALLOUT");
      if (!relating || !related) continue;
      if (const auto it = index_.find(relating->id); it != index_.end())
        report_.annotations[it->second].related.push_back(related->id);
    }
  }

  const File& file_;
  Navigator nav_;
  PmiReport report_;
  std::unordered_map<std::uint64_t, std::size_t> index_;  // annotation by its head
  // Refers into report_, so it must be declared after it. Through this reference the const methods
  // can note problems too.
  std::vector<std::string>& problems_ = report_.problems;
};

}  // namespace

// `nth` counts from 0 among annotations of the same name. It is lowered only on a name match,
// because && stops before it otherwise: with nth 1 the first match lowers it to 0 and the second
// is returned.
const PmiAnnotation* PmiReport::Find(std::string_view name, std::size_t nth) const {
  for (const PmiAnnotation& a : annotations)
    if (a.name == name && nth-- == 0) return &a;
  return nullptr;
}

// The first view of that name, or null. Like Find, it returns a pointer into the report, so the
// report must outlive it.
const PmiView* PmiReport::View(std::string_view name) const {
  for (const PmiView& v : views)
    if (v.name == name) return &v;
  return nullptr;
}

// One problem a line, for assertion messages; empty when nothing was noted.
std::string PmiReport::ProblemText() const {
  std::string text;
  for (const std::string& p : problems) text += p + "\n";
  return text;
}

PmiReport ReadPmi(const File& file) { return Reader(file).Run(); }

}  // namespace stepcheck
