// Design files: the dimensions and geometric tolerances of an "AnnotationSetRepresentation"
// (dimensional sizes and locations with their values, geometric tolerances with their elements,
// zones and projections). They refer to the representation's aspects and items, and tolerances
// to each other, by `id`, in any order.
#include <ostream>
#include <string>
#include <unordered_map>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemPMI.h"
#include "QORExchangeMemPMIDimensions.h"

#pragma GCC visibility push(hidden)

namespace qor_design {

namespace {

// The number of texts in one entry of `fits`. Values writes `record.texts[k]` for k below this, so
// the record's own list of texts must hold at least as many.
constexpr std::size_t kFitsTexts = 4;

// Tolerances may be applied to each other, or name themselves as a segment: the handles they hold
// of each other would keep them alive for ever. The representation keeps this record of them,
// which lets go of those handles when the representation goes.
class ToleranceLinks : public QORBaseUnknown {
 public:
  // These handles keep the tolerances alive until the destructor below has gone through them,
  // whatever else has let go of them by then.
  std::vector<QORVar<QORExchangeMemPMIGeometricalTolerance>> tolerances;

 protected:
  // Cuts the two handles by which one tolerance can hold another. With A applied to B and B
  // applied to A, each holds a reference to the other and neither count can reach zero; once
  // `appliedItem` and `segment` are cleared, the handles of this list are the last of that circle
  // and the tolerances can go with it.
  ~ToleranceLinks() override {
    for (const auto& t : tolerances) {
      t->appliedItem = nullptr;
      for (const auto& e : t->elements) e->segment = nullptr;
    }
  }
};

// Builds the objects of one representation. Read makes them and registers them through Common and
// Add, and a second visit to the tolerances fills in what they refer to, with Item and Element
// resolving ids against what was registered. The reader holds references to its arguments and
// plain pointers to the objects made, so it is meant for one Read and no longer, as
// ReadPMIDimensions uses it.
class DimensionReader {
 public:
  DimensionReader(const JsonReader& r, QORExchangeMemAnnotationSetRepresentation& rep, const PMIDimensionLookup& lookup)
      : r_(r), rep_(rep), lookup_(lookup) {}

  // The steps are: tolerances without their references, sizes, locations, then the tolerances
  // again. By the last step `tolerances_` and `items_` are complete, so a reference may point
  // forwards in the text as well as back.
  void Read(const Value& entry, const Path& path) {
    // Every tolerance first, so that one may name another given later.
    auto links = QORMake<ToleranceLinks>();
    // Kept but not passed to AddItem, as the record is no item of the representation. It is handed
    // over still empty and filled through `links` afterwards.
    rep_.Keep(QORBaseUnknown_var(links.Get()));
    r_.EachObject(entry, path, "geometric_tolerances", [&](const Value& t, const Path& at) {
      // The keys of a tolerance are checked here once, including the three that the second visit
      // reads; that visit does not call Keys on the tolerance again, so a new key belongs in this
      // list wherever it is read.
      r_.Keys(t, at,
              {"id", "part", "name", "description", "text", "type", "applies_to", "applied_aspect", "applied_item",
               "elements"});
      auto tolerance = QORMake<QORExchangeMemPMIGeometricalTolerance>();
      Common(*tolerance, t, at);
      tolerance->text = r_.Text(t, at, "text");
      tolerance->type = r_.Text(t, at, "type", true);
      // The entry by which the second visit and `segment` find the tolerance again. Another
      // tolerance stored under the same id would take its place.
      tolerances_[tolerance->identifier.ToUTF8()] = tolerance.Get();
      links->tolerances.push_back(tolerance);
      Add(QORBaseUnknown_var(tolerance.Get()));
    });
    r_.EachObject(entry, path, "dimensional_sizes", [&](const Value& d, const Path& at) {
      r_.Keys(d, at,
              {"id", "part", "name", "description", "type", "angular", "angle_selection", "applies_to", "values",
               "tolerances", "fits"});
      auto size = QORMake<QORExchangeMemPMIDimensionalSize>();
      Common(*size, d, at);
      size->type = r_.Text(d, at, "type");
      size->angular = r_.Bool(d, at, "angular", false);
      size->angleSelection = r_.Text(d, at, "angle_selection");
      Values(*size, d, at);
      Add(QORBaseUnknown_var(size.Get()));
    });
    r_.EachObject(entry, path, "dimensional_locations", [&](const Value& d, const Path& at) {
      // A location has no `values`, `tolerances` or `fits` of its own: they belong to its
      // elements, so Values is called for those and not for the location.
      r_.Keys(d, at, {"id", "part", "name", "description", "angular", "angle_selection", "applies_to", "elements"});
      auto location = QORMake<QORExchangeMemPMIDimensionalLocation>();
      Common(*location, d, at);
      location->angular = r_.Bool(d, at, "angular", false);
      location->angleSelection = r_.Text(d, at, "angle_selection");
      r_.EachObject(d, at, "elements", [&](const Value& e, const Path& eat) {
        r_.Keys(e, eat, {"type", "directed", "origin", "target", "values", "tolerances", "fits"});
        auto element = QORMake<QORExchangeMemPMILocationElement>();
        element->type = r_.Text(e, eat, "type");
        element->directed = r_.Bool(e, eat, "directed", false);
        // Looked up only when given. An absent end leaves the handle as it was made, and PutId
        // writes nothing for a null handle.
        if (e.contains("origin")) element->origin = Aspect(e, eat, "origin");
        if (e.contains("target")) element->target = Aspect(e, eat, "target");
        Values(*element, e, eat);
        location->elements.push_back(element);
      });
      Add(QORBaseUnknown_var(location.Get()));
    });
    // The second visit has to follow the sizes and locations too, since `applied_item` may name a
    // dimension. With a tolerance applied to a size "D1", Item finds "D1" in `items_` because
    // Common put it there during the step for sizes.
    r_.EachObject(entry, path, "geometric_tolerances", [&](const Value& t, const Path& at) {
      // `at` relies on the first visit having stored the tolerance under exactly this text: were
      // lookup_.identifier to return something other than the `id` as written, std::out_of_range
      // would be thrown here.
      QORExchangeMemPMIGeometricalTolerance& tolerance = *tolerances_.at(r_.Text(t, at, "id").ToUTF8());
      if (t.contains("applied_aspect")) tolerance.appliedAspect = Aspect(t, at, "applied_aspect");
      if (t.contains("applied_item")) tolerance.appliedItem = Item(r_.Text(t, at, "applied_item").ToUTF8(), Member(at, "applied_item"));
      r_.EachObject(t, at, "elements", [&](const Value& e, const Path& eat) {
        tolerance.elements.push_back(Element(e, eat));
      });
    });
  }

 private:
  // Both calls are needed: WritePMIDimensions walks what was kept, while AddItem enters the object
  // among the representation's items.
  void Add(const QORBaseUnknown_var& object) {
    rep_.Keep(object);
    rep_.AddItem(object);
  }

  // Fills the fields that sizes, locations and tolerances share, and registers the object under
  // its identifier for Item. `part` is set through the pointer given to lookup_.part, next to the
  // value that call returns.
  void Common(QORExchangeMemPMICommon& item, const Value& o, const Path& at) {
    item.identifier = lookup_.identifier(o, at);
    item.name = r_.Text(o, at, "name");
    item.description = r_.Text(o, at, "description");
    item.partProduct = lookup_.part(o, at, &item.part);
    const Value* aspects = r_.Array(o, at, "applies_to");
    for (std::size_t i = 0; aspects && i < aspects->size(); ++i) {
      const Path where = Index(at, "applies_to", i);
      if (!(*aspects)[i].is_string()) r_.Fail(where, "expected a text");
      item.appliesTo.push_back(lookup_.aspect((*aspects)[i].String(), where));
    }
    // A cast across from one base to another, which works at run time through the complete object.
    // The map takes no reference: the caller's local handle holds the object now, and Add passes
    // it to the representation afterwards.
    items_[item.identifier.ToUTF8()] = dynamic_cast<QORBaseUnknown*>(&item);
  }

  QORBaseUnknown_var Aspect(const Value& o, const Path& at, std::string_view key) {
    return lookup_.aspect(r_.Text(o, at, key).ToUTF8(), Member(at, key));
  }
  // A dimension or tolerance of this representation, else one of its other items.
  QORBaseUnknown_var Item(const std::string& id, const Path& at) {
    const auto it = items_.find(id);
    // The objects of this representation are tried first, so an id known to both sides names the
    // dimension or tolerance and `lookup_` is not asked.
    return it != items_.end() ? QORBaseUnknown_var(it->second) : lookup_.item(id, at);
  }

  // A measure: `value`, `unit` (empty: millimetre) and `decimals`.
  QORExchangePMIMeasure Measure(const Value& o, const Path& at, bool ofValue = false) {
    // An entry of `values` carries the fields of its measure beside its own in one object, so the
    // single Keys call must admit both sets. Values makes no such call for the entry itself and
    // leaves it to this one.
    if (ofValue)
      r_.Keys(o, at, {"value", "unit", "decimals", "text", "formats", "flags", "further"});
    else
      r_.Keys(o, at, {"value", "unit", "decimals"});
    QORExchangePMIMeasure m;
    m.value = r_.Real(o, at, "value", 0.0, true);
    m.unit = r_.Text(o, at, "unit");
    m.decimals = r_.Integer(o, at, "decimals", 0);
    if (m.decimals < 0) r_.Fail(Member(at, "decimals"), "expected a count of decimals, 0 or more");
    return m;
  }
  // An absent object gives a default measure rather than a failure. Callers for whom absence means
  // something therefore test `contains` themselves, as Element does for its sizes and Values for
  // `lower` and `upper`.
  QORExchangePMIMeasure MeasureOf(const Value& o, const Path& at, std::string_view key) {
    const Value* m = r_.Object(o, at, key);
    return m ? Measure(*m, Member(at, key)) : QORExchangePMIMeasure{};
  }

  QORListValQORUnicodeString Texts(const Value& o, const Path& at, std::string_view key) {
    QORListValQORUnicodeString texts;
    const Value* array = r_.Array(o, at, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      if (!(*array)[i].is_string()) r_.Fail(Index(at, key, i), "expected a text");
      texts.Append(QORUnicodeString((*array)[i].String()));
    }
    return texts;
  }

  void Values(QORExchangeMemPMIValues& values, const Value& o, const Path& at) {
    r_.EachObject(o, at, "values", [&](const Value& v, const Path& vat) {
      // The braces fill the record by position: text, measure, formats, flags, further. The last
      // three have the same type, so swapping them would still compile.
      values.values.push_back(
          {r_.Text(v, vat, "text"), Measure(v, vat, true), Texts(v, vat, "formats"), Texts(v, vat, "flags"),
           Texts(v, vat, "further")});
    });
    r_.EachObject(o, at, "tolerances", [&](const Value& t, const Path& tat) {
      r_.Keys(t, tat, {"lower", "upper"});
      // Tested before MeasureOf is called, which would quietly turn a missing side into a default
      // measure.
      if (!t.contains("lower") || !t.contains("upper"))
        r_.Fail(tat, "a tolerance gives its lower and its upper deviation");
      values.tolerances.push_back({MeasureOf(t, tat, "lower"), MeasureOf(t, tat, "upper")});
    });
    const Value* fits = r_.Array(o, at, "fits");
    for (std::size_t i = 0; fits && i < fits->size(); ++i) {
      const Path where = Index(at, "fits", i);
      // An entry is an array of exactly four texts, not an object; one of three or five texts is
      // refused here, so the loop below can index without further tests.
      if (!(*fits)[i].is_array() || (*fits)[i].size() != kFitsTexts)
        r_.Fail(where, "expected the four texts of limits and fits: deviation, grade, fitting type and the fourth");
      QORExchangePMIFitsRecord record;
      for (std::size_t k = 0; k < kFitsTexts; ++k) {
        if (!(*fits)[i][k].is_string()) r_.Fail(Index(where, "", k), "expected a text");
        record.texts[k] = QORUnicodeString((*fits)[i][k].String());
      }
      values.fits.push_back(record);
    }
  }

  // Called only in the second visit, when `tolerances_` holds every tolerance of the entry, so
  // `segment` may name one given later or the very tolerance this element belongs to.
  QORVar<QORExchangeMemPMIToleranceElement> Element(const Value& e, const Path& at) {
    r_.Keys(e, at,
            {"value", "unit_size", "area_type", "second_unit_size", "displacement", "datum_systems", "modifiers",
             "segment", "zones"});
    auto element = QORMake<QORExchangeMemPMIToleranceElement>();
    element->value = MeasureOf(e, at, "value");
    // Presence is kept apart from the measure, because a size given as 0 and a size not given
    // would otherwise look alike. ElementJson writes the size only when the flag is set;
    // `secondUnitSize` and `unequal` work the same way.
    element->firstUnitSize = e.contains("unit_size");
    element->firstSize = MeasureOf(e, at, "unit_size");
    element->areaType = r_.Text(e, at, "area_type");
    element->secondUnitSize = e.contains("second_unit_size");
    element->secondSize = MeasureOf(e, at, "second_unit_size");
    element->unequal = e.contains("displacement");
    element->displacement = MeasureOf(e, at, "displacement");
    // Asked of `lookup_` directly and not through Item, so the dimensions and tolerances in
    // `items_` are not considered.
    for (const QORUnicodeString& id : Texts(e, at, "datum_systems"))
      element->datumSystems.push_back(lookup_.item(id.ToUTF8(), Member(at, "datum_systems")));
    element->modifiers = Texts(e, at, "modifiers");
    if (e.contains("segment")) {
      const std::string id = r_.Text(e, at, "segment").ToUTF8();
      const auto it = tolerances_.find(id);
      if (it == tolerances_.end()) r_.Fail(Member(at, "segment"), "no geometric tolerance is given the id '" + id + "'");
      // One of the handles that may close a circle of tolerances; ToleranceLinks clears it.
      element->segment = QORBaseUnknown_var(it->second);
    }
    r_.EachObject(e, at, "zones", [&](const Value& z, const Path& zat) {
      r_.Keys(z, zat, {"form", "projections"});
      auto zone = QORMake<QORExchangeMemPMIToleranceZone>();
      zone->form = r_.Text(z, zat, "form");
      r_.EachObject(z, zat, "projections", [&](const Value& p, const Path& pat) {
        r_.Keys(p, pat, {"aspect", "length"});
        auto projection = QORMake<QORExchangeMemPMIZoneProjection>();
        if (p.contains("aspect")) projection->aspect = Aspect(p, pat, "aspect");
        // Has no flag for absence, unlike `aspect`: ElementJson writes a `length` for each
        // projection, the default measure if none was read.
        projection->length = MeasureOf(p, pat, "length");
        zone->projections.push_back(projection);
      });
      element->zones.push_back(zone);
    });
    return element;
  }

  const JsonReader& r_;
  QORExchangeMemAnnotationSetRepresentation& rep_;
  const PMIDimensionLookup& lookup_;
  // Plain pointers without a reference. The tolerances stand in both maps: here with their own
  // type for the second visit and for `segment`, in `items_` beside the dimensions for
  // `applied_item`.
  std::unordered_map<std::string, QORExchangeMemPMIGeometricalTolerance*> tolerances_;
  std::unordered_map<std::string, QORBaseUnknown*> items_;
};

// An empty text and an absent key are treated as the same, so empty texts are left out.
void Put(ojson& o, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) o[key] = text.ToUTF8();
}

// `value` is written even when it is 0, while 0 decimals are left out because Measure reads an
// absent `decimals` as 0.
ojson MeasureJson(const QORExchangePMIMeasure& m) {
  ojson o = {{"value", m.value}};
  Put(o, "unit", m.unit);
  if (m.decimals != 0) o["decimals"] = m.decimals;
  return o;
}

ojson TextsJson(const QORListValQORUnicodeString& texts) {
  ojson a = ojson::array();
  for (const QORUnicodeString& t : texts) a.push_back(t.ToUTF8());
  return a;
}

// The id by which the reader would find the object again, whichever of the three families it
// belongs to. A null handle or an object of another type gives an empty text, as a dynamic_cast of
// a null pointer is null.
std::string IdOf(const QORBaseUnknown_var& object) {
  if (auto* a = dynamic_cast<QORExchangeMemPMIShapeAspect*>(object.Get())) return a->identification.identifier.ToUTF8();
  if (auto* i = dynamic_cast<QORExchangeMemPMIItem*>(object.Get())) return i->identifier.ToUTF8();
  if (auto* c = dynamic_cast<QORExchangeMemPMICommon*>(object.Get())) return c->identifier.ToUTF8();
  return {};
}

void PutId(ojson& o, const char* key, const QORBaseUnknown_var& object) {
  if (object) o[key] = IdOf(object);
}

// `part` is written from `partProduct`, the value lookup_.part returned on reading, and not from
// the `part` field beside it.
ojson CommonJson(const QORExchangeMemPMICommon& c) {
  ojson o = {{"id", c.identifier.ToUTF8()}, {"part", c.partProduct}};
  Put(o, "name", c.name);
  Put(o, "description", c.description);
  return o;
}

void PutAppliesTo(ojson& o, const QORExchangeMemPMICommon& c) {
  if (c.appliesTo.empty()) return;
  ojson a = ojson::array();
  for (const QORBaseUnknown_var& x : c.appliesTo) a.push_back(IdOf(x));
  o["applies_to"] = a;
}

void PutValues(ojson& o, const QORExchangeMemPMIValues& v) {
  if (!v.values.empty()) {
    ojson a = ojson::array();
    for (const QORExchangePMIValueRecord& r : v.values) {
      ojson x = ojson::object();
      Put(x, "text", r.text);
      // Merges the measure's fields into the entry itself instead of nesting them, which is the
      // form Measure accepts with `ofValue` set.
      x.update(MeasureJson(r.measure));
      if (!r.formats.IsEmpty()) x["formats"] = TextsJson(r.formats);
      if (!r.flags.IsEmpty()) x["flags"] = TextsJson(r.flags);
      if (!r.further.IsEmpty()) x["further"] = TextsJson(r.further);
      a.push_back(x);
    }
    o["values"] = a;
  }
  if (!v.tolerances.empty()) {
    ojson a = ojson::array();
    for (const QORExchangePMIToleranceRecord& t : v.tolerances)
      a.push_back({{"lower", MeasureJson(t.lower)}, {"upper", MeasureJson(t.upper)}});
    o["tolerances"] = a;
  }
  if (!v.fits.empty()) {
    ojson a = ojson::array();
    for (const QORExchangePMIFitsRecord& f : v.fits) {
      ojson texts = ojson::array();
      for (const QORUnicodeString& t : f.texts) texts.push_back(t.ToUTF8());
      a.push_back(texts);
    }
    o["fits"] = a;
  }
}

// A false `angular` is left out, since the reader takes false for an absent one.
void PutAngle(ojson& o, bool angular, const QORUnicodeString& selection) {
  if (angular) o["angular"] = true;
  Put(o, "angle_selection", selection);
}

// The counterpart of DimensionReader::Element. Optional measures follow their flags and not their
// values, so a given size of 0 is written and a missing one is not.
ojson ElementJson(const QORExchangeMemPMIToleranceElement& e) {
  ojson o = {{"value", MeasureJson(e.value)}};
  if (e.firstUnitSize) o["unit_size"] = MeasureJson(e.firstSize);
  Put(o, "area_type", e.areaType);
  if (e.secondUnitSize) o["second_unit_size"] = MeasureJson(e.secondSize);
  if (e.unequal) o["displacement"] = MeasureJson(e.displacement);
  if (!e.datumSystems.empty()) {
    ojson a = ojson::array();
    for (const QORBaseUnknown_var& s : e.datumSystems) a.push_back(IdOf(s));
    o["datum_systems"] = a;
  }
  if (!e.modifiers.IsEmpty()) o["modifiers"] = TextsJson(e.modifiers);
  PutId(o, "segment", e.segment);
  if (!e.zones.empty()) {
    ojson zones = ojson::array();
    for (const auto& z : e.zones) {
      ojson zone = ojson::object();
      Put(zone, "form", z->form);
      if (!z->projections.empty()) {
        ojson projections = ojson::array();
        for (const auto& p : z->projections) {
          ojson projection = ojson::object();
          PutId(projection, "aspect", p->aspect);
          projection["length"] = MeasureJson(p->length);
          projections.push_back(projection);
        }
        zone["projections"] = projections;
      }
      zones.push_back(zone);
    }
    o["zones"] = zones;
  }
  return o;
}

}  // namespace

void ReadPMIDimensions(const JsonReader& r, const Value& entry, const Path& path,
                       QORExchangeMemAnnotationSetRepresentation& representation, const PMIDimensionLookup& lookup) {
  DimensionReader(r, representation, lookup).Read(entry, path);
}

// Sorts the kept objects by type into three arrays in one pass, then writes those that are not
// empty. Kept objects of other types, such as ToleranceLinks, match none of the casts and are
// passed over. `indent` must not be negative, as it becomes an unsigned length.
void WritePMIDimensions(std::ostream& out, const QORExchangeMemAnnotationSetRepresentation& rep, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  // Sizes, locations and tolerances, in that order; kPMIDimensionKeys must name them in the same
  // order.
  ojson arrays[3] = {ojson::array(), ojson::array(), ojson::array()};
  for (const QORBaseUnknown_var& kept : rep.Kept()) {
    if (auto* s = dynamic_cast<QORExchangeMemPMIDimensionalSize*>(kept.Get())) {
      ojson o = CommonJson(*s);
      // Written even when empty, unlike the texts that go through Put; the same holds for the type
      // of a tolerance below.
      o["type"] = s->type.ToUTF8();
      PutAngle(o, s->angular, s->angleSelection);
      PutAppliesTo(o, *s);
      PutValues(o, *s);
      arrays[0].push_back(o);
    } else if (auto* l = dynamic_cast<QORExchangeMemPMIDimensionalLocation*>(kept.Get())) {
      ojson o = CommonJson(*l);
      PutAngle(o, l->angular, l->angleSelection);
      PutAppliesTo(o, *l);
      ojson elements = ojson::array();
      for (const auto& e : l->elements) {
        ojson x = ojson::object();
        Put(x, "type", e->type);
        if (e->directed) x["directed"] = true;
        PutId(x, "origin", e->origin);
        PutId(x, "target", e->target);
        PutValues(x, *e);
        elements.push_back(x);
      }
      if (!elements.empty()) o["elements"] = elements;
      arrays[1].push_back(o);
    } else if (auto* t = dynamic_cast<QORExchangeMemPMIGeometricalTolerance*>(kept.Get())) {
      ojson o = CommonJson(*t);
      Put(o, "text", t->text);
      o["type"] = t->type.ToUTF8();
      PutAppliesTo(o, *t);
      PutId(o, "applied_aspect", t->appliedAspect);
      PutId(o, "applied_item", t->appliedItem);
      ojson elements = ojson::array();
      for (const auto& e : t->elements) elements.push_back(ElementJson(*e));
      if (!elements.empty()) o["elements"] = elements;
      arrays[2].push_back(o);
    }
  }
  // Each array begins with the comma that parts it from what stands before, so the caller must
  // already have written a field of the object and must close the object itself.
  for (int k = 0; k < 3; ++k)
    if (!arrays[k].empty()) out << ",\n" << pad << "\"" << kPMIDimensionKeys[k] << "\": " << arrays[k].dump();
}

}  // namespace qor_design

#pragma GCC visibility pop
