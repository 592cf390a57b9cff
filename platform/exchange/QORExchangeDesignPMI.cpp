// Design files: the semantic PMI of an "AnnotationSetRepresentation" (shape aspects, datum
// targets, datums and datum systems). Items refer to each other by `id` within the
// representation, in any order; their parts are products, linked once every product is read.
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "QORDXFileServices.h"
#include "QORExchangeDesignJson.h"
#include "QORExchangeMemPMI.h"

#pragma GCC visibility push(hidden)

namespace qor_design {

namespace {

// The highest number of compartments accepted. The read loop indexes the system's compartments
// with a counter, so this must not exceed the number of places there.
constexpr int kCompartments = 3;

// Reads one representation in two passes over the same entry. The first creates the objects and
// notes them by id; the second turns the ids in the file into pointers through Aspect and Item.
// Products may not be read yet at that time, so parts are merely noted in parts_ for LinkPMIParts.
class PMIReader {
 public:
  PMIReader(const JsonReader& r, QORExchangeMemAnnotationSetRepresentation& rep, std::vector<PMIPartLink>& parts)
      : r_(r), rep_(rep), parts_(parts) {}

  void Read(const Value& entry, const Path& path) {
    // Every object first, so that references may name what comes later.
    r_.EachObject(entry, path, "shape_aspects", [&](const Value& a, const Path& at) {
      r_.Keys(a, at,
              {"id", "part", "name", "description", "type", "kind", "faces", "composite", "components", "derived",
               "listed"});
      // Make creates the aspect within the representation and returns a reference. Its address
      // goes into aspects_ and addresses of its fields into parts_, so the aspect must not move
      // afterwards.
      auto& aspect = QORExchangeMemPMIShapeAspect::Make(rep_, Identifier(a, at));
      aspect.identification.name = r_.Text(a, at, "name");
      aspect.identification.description = r_.Text(a, at, "description");
      aspect.identification.typeName = r_.Text(a, at, "type");
      // A missing kind means 1, and WriteAnnotationSetPMI leaves the key out for that value. Both
      // places must agree.
      aspect.identification.kind = r_.Integer(a, at, "kind", 1);
      aspect.composite = r_.Bool(a, at, "composite", false);
      aspect.derived = r_.Bool(a, at, "derived", false);
      aspect.faces = Faces(a, at, "faces");
      aspects_[aspect.identification.identifier.ToUTF8()] = &aspect;
      aspect.partProduct = Part(a, at, &aspect.part, &aspect.geometryFile);
      // An aspect with "listed": false exists and can be referred to by id, but is not added to
      // the derived aspects. The writer restores the flag from that absence.
      if (r_.Bool(a, at, "listed", true)) rep_.AddDerivedShapeAspect(aspect.Handle());
    });
    Items(entry, path, "datum_targets", QORExchangeMemPMIItem::kDatumTarget);
    Items(entry, path, "datums", QORExchangeMemPMIItem::kDatum);
    Items(entry, path, "datum_systems", QORExchangeMemPMIItem::kDatumSystem);
    // Lets the dimension reader use the same ids and lookups, so a dimension cannot take the id of
    // an aspect or item. Its parts get no geometry file, hence the null pointer.
    const PMIDimensionLookup lookup{
        [&](const Value& o, const Path& at) { return Identifier(o, at); },
        [&](const Value& o, const Path& at, QORExchangePMIPartRecord* part) { return Part(o, at, part, nullptr); },
        [&](const std::string& id, const Path& at) { return Aspect(id, at).Handle(); },
        [&](const std::string& id, const Path& at) { return Item(id, at).Handle(); }};
    // Has to follow the aspects and items, because its lookups search the two maps filled above
    // and fail on an id not yet there.
    ReadPMIDimensions(r_, entry, path, rep_, lookup);

    r_.EachObject(entry, path, "shape_aspects", [&](const Value& a, const Path& at) {
      // at() finds the id, as the first pass registered this very entry under it.
      QORExchangeMemPMIShapeAspect& aspect = *aspects_.at(r_.Text(a, at, "id").ToUTF8());
      for (const auto& [value, where] : Strings(a, at, "components"))
        aspect.components.push_back(&Aspect(value, where));
    });
    r_.EachObject(entry, path, "datums", [&](const Value& d, const Path& at) {
      QORExchangeMemPMIItem& datum = *items_.at(r_.Text(d, at, "id").ToUTF8());
      // Without the key the datum keeps no feature. The test is needed because looking up an empty
      // id would fail the read.
      if (d.contains("feature")) datum.feature = &Aspect(r_.Text(d, at, "feature").ToUTF8(), Member(at, "feature"));
      for (const auto& [value, where] : Strings(d, at, "targets")) datum.targets.push_back(&Item(value, where));
    });
    r_.EachObject(entry, path, "datum_systems", [&](const Value& s, const Path& at) {
      QORExchangeMemPMIItem& system = *items_.at(r_.Text(s, at, "id").ToUTF8());
      const Value* compartments = r_.Array(s, at, "compartments");
      // Checked before the loop, because the loop writes to compartments[n] without a test of its
      // own: three entries use places 0 to 2, and a fourth would go past them.
      if (compartments && compartments->size() > kCompartments)
        r_.Fail(Member(at, "compartments"), "a datum system has three compartments at most");
      std::size_t n = 0;
      r_.EachObject(s, at, "compartments", [&](const Value& c, const Path& cat) {
        r_.Keys(c, cat, {"label", "datum", "modifiers", "common"});
        // The counter lives outside the callback and is captured by reference, so compartments are
        // filled in file order.
        QORExchangeMemPMIItem::Compartment& compartment = system.compartments[n++];
        Reference(c, cat, compartment);
        // A common entry takes the same keys as its compartment except "common" itself, so the
        // nesting ends after one level.
        r_.EachObject(c, cat, "common", [&](const Value& e, const Path& eat) {
          r_.Keys(e, eat, {"label", "datum", "modifiers"});
          Reference(e, eat, compartment.common.emplace_back());
        });
      });
    });
  }

 private:
  // One set serves aspects, items and dimensions together. A datum "A" therefore clashes with a
  // shape aspect "A", though the two are kept in different maps.
  QORUnicodeString Identifier(const Value& object, const Path& at) {
    const QORUnicodeString id = r_.Text(object, at, "id", true);
    if (!ids_.emplace(id.ToUTF8()).second)
      r_.Fail(Member(at, "id"), "an aspect or item '" + id.ToUTF8() + "' is already given");
    return id;
  }

  // Creates the items of one kind and leaves their references to the second pass. The key lists
  // differ by kind, while the reads below are common to all kinds; a key foreign to the kind has
  // been refused by then, so its field is read as missing.
  void Items(const Value& entry, const Path& path, std::string_view key, QORExchangeMemPMIItem::Kind kind) {
    r_.EachObject(entry, path, key, [&](const Value& o, const Path& at) {
      if (kind == QORExchangeMemPMIItem::kDatumTarget)
        r_.Keys(o, at, {"id", "part", "name", "description", "type", "target_id", "faces"});
      else if (kind == QORExchangeMemPMIItem::kDatum)
        r_.Keys(o, at, {"id", "part", "name", "description", "label", "feature", "targets"});
      else
        r_.Keys(o, at, {"id", "part", "name", "description", "compartments"});
      auto& item = QORExchangeMemPMIItem::Make(rep_, kind, Identifier(o, at));
      item.name = r_.Text(o, at, "name");
      item.description = r_.Text(o, at, "description");
      item.targetType = r_.Text(o, at, "type");
      item.targetId = r_.Text(o, at, "target_id");
      item.targetFaces = Faces(o, at, "faces");
      item.label = r_.Text(o, at, "label");
      item.partProduct = Part(o, at, &item.part, &item.geometryFile);
      // Registered under its id for the second pass, which fetches it with at().
      items_[item.identifier.ToUTF8()] = &item;
      rep_.AddItem(item.Handle());
    });
  }

  // Also takes a compartment, which is a reference with common entries added. It belongs to the
  // second pass, since a datum may stand anywhere in the file.
  void Reference(const Value& object, const Path& at, QORExchangeMemPMIItem::Reference& reference) {
    reference.label = r_.Text(object, at, "label");
    if (object.contains("datum")) {
      QORExchangeMemPMIItem& datum = Item(r_.Text(object, at, "datum").ToUTF8(), Member(at, "datum"));
      // Datum targets, datums and datum systems share one map, so a known id is not enough: the
      // kind has to be checked as well.
      if (datum.kind != QORExchangeMemPMIItem::kDatum)
        r_.Fail(Member(at, "datum"), "'" + datum.identifier.ToUTF8() + "' is no datum");
      reference.datum = &datum;
    }
    for (const auto& [value, where] : Strings(object, at, "modifiers")) reference.modifiers.push_back({value, {}});
  }

  // Has a side effect: every face is also entered as a geometry link of the representation, with
  // the number as text. Calling it twice for one object would add the links twice.
  std::vector<int> Faces(const Value& object, const Path& at, std::string_view key) {
    std::vector<int> faces;
    const Value* array = r_.Array(object, at, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      // The range is tested before the cast to int, which could change a larger number: -7 passes,
      // 3000000000 fails because the limit is 2147483647. Negative identifiers are allowed.
      if (!(*array)[i].IntegerIn(INT32_MIN, INT32_MAX)) r_.Fail(Index(at, key, i), "expected a modeller identifier");
      faces.push_back(static_cast<int>((*array)[i].Integer()));
      const std::string id = std::to_string(faces.back());
      rep_.AddGeometryLink({{}, {}, {}, QORUnicodeString(id)});
    }
    return faces;
  }

  // Pairs each text with the path of its own element, so that a lookup failing later can point at
  // that element and not at the whole array.
  std::vector<std::pair<std::string, Path>> Strings(const Value& object, const Path& at, std::string_view key) {
    std::vector<std::pair<std::string, Path>> out;
    const Value* array = r_.Array(object, at, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      if (!(*array)[i].is_string()) r_.Fail(Index(at, key, i), "expected a text");
      out.emplace_back((*array)[i].String(), Index(at, key, i));
    }
    return out;
  }

  // Relies on Fail not returning, since the iterator is dereferenced right after it. The same
  // holds for Item.
  QORExchangeMemPMIShapeAspect& Aspect(const std::string& id, const Path& at) {
    const auto it = aspects_.find(id);
    if (it == aspects_.end()) r_.Fail(at, "no shape aspect is given the id '" + id + "'");
    return *it->second;
  }
  QORExchangeMemPMIItem& Item(const std::string& id, const Path& at) {
    const auto it = items_.find(id);
    if (it == items_.end()) r_.Fail(at, "no PMI item is given the id '" + id + "'");
    return *it->second;
  }

  // Returns the product's name and leaves a note to fill the part record later. The line is looked
  // up now because LinkPMIParts has no reader to ask. The noted pointers lead into the aspect or
  // item, which must therefore live until the linking is done.
  std::string Part(const Value& object, const Path& at, QORExchangePMIPartRecord* part, QORUnicodeString* file) {
    const std::string product = r_.Text(object, at, "part", true).ToUTF8();
    parts_.push_back({product, Member(at, "part").Text(), r_.LineOf(Member(at, "part")), part, file});
    return product;
  }

  const JsonReader& r_;
  QORExchangeMemAnnotationSetRepresentation& rep_;
  std::vector<PMIPartLink>& parts_;
  // The pointers in both maps own nothing; they serve the second pass and go away with the reader.
  std::unordered_map<std::string, QORExchangeMemPMIShapeAspect*> aspects_;
  std::unordered_map<std::string, QORExchangeMemPMIItem*> items_;
  std::unordered_set<std::string> ids_;
};

}  // namespace

// Tests for the presence of a key, so an empty array counts as PMI too.
bool HasAnnotationSetPMI(const Value& entry) {
  for (const char* key : {"shape_aspects", "datum_targets", "datums", "datum_systems"})
    if (entry.contains(key)) return true;
  for (std::string_view key : kPMIDimensionKeys)
    if (entry.contains(key)) return true;
  return false;
}

QORExchangeMemAnnotationSetRepresentation_var ReadAnnotationSetPMI(const JsonReader& r, const Value& entry,
                                                                   const Path& path, const QORUnicodeString& name,
                                                                   std::vector<PMIPartLink>& parts) {
  // The dimension keys are named here by index, while HasAnnotationSetPMI runs over all of them. A
  // key added to that list has to be added here as well, or it is not among the accepted ones.
  r.Keys(entry, path, {"type", "name", "shape_aspects", "datum_targets", "datums", "datum_systems"},
         {kPMIDimensionKeys[0], kPMIDimensionKeys[1], kPMIDimensionKeys[2]});
  const auto rep =
      QORExchangeMemAnnotationSetRepresentation_var::Adopt(new QORExchangeMemAnnotationSetRepresentation(name));
  // The reader lasts for this statement. What remains are the objects in the representation and
  // the notes in parts, which point into them, so the caller must keep the representation until
  // LinkPMIParts has run.
  PMIReader(r, *rep, parts).Read(entry, path);
  return rep;
}

// Runs once all products can be found and while the representations still exist, since it writes
// through the pointers noted by Part. An unknown product throws with the line and path noted at
// reading; links handled before it are already filled.
void LinkPMIParts(const std::vector<PMIPartLink>& parts,
                  const std::function<QORExchangeMemProduct*(const std::string&)>& find) {
  for (const PMIPartLink& link : parts) {
    QORExchangeMemProduct* product = find(link.product);
    if (!product)
      throw DesignError{"line " + std::to_string(link.line) + ": " + link.path + ": unknown product '" + link.product +
                        "'"};
    // The part key is the part-version identifier: the identifier, and "-" and the version when
    // there is one.
    QORExchangePMIPartRecord& part = *link.part;
    part.identifier = product->Identifier();
    part.version = product->Version();
    part.name = product->Name();
    // Identifier "P100" with version "B" gives "P100-B"; without a version the key is "P100".
    part.key = part.version.IsEmpty() ? part.identifier : part.identifier + "-" + part.version;
    // The part's geometry file is named after its exact (else tessellated) representation.
    if (link.file && product->HasDocument())
      for (const char* type : {kQORBoundaryRepresentation, kQORTessellatedRepresentation}) {
        QORIExchangeRepresentation_var representation;
        QORUnicodeString repName;
        // Asks for exactly S_OK, so another success code does not count as a representation found.
        // A name "Bracket" then gives "Bracket_Rep.stp", before it is made a valid file name.
        if (product->Document().GetRepresentation(type, representation) == S_OK && representation &&
            SUCCEEDED(representation->GetName(repName))) {
          *link.file = QORDXFileServices::TransformToValidFileName(repName + "_Rep.stp");
          // Stops at the first hit; otherwise the tessellated representation would overwrite the
          // name taken from the exact one.
          break;
        }
      }
  }
}

namespace {

void Put(ojson& o, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) o[key] = text.ToUTF8();
}

ojson Modifiers(const QORExchangeMemPMIItem::Reference& r) {
  ojson m = ojson::array();
  for (const QORExchangePMIModifier& modifier : r.modifiers) m.push_back(modifier.name.ToUTF8());
  return m;
}

// Serves compartments and their common entries alike. The common list of a compartment is not
// included; the caller adds it.
ojson ReferenceJson(const QORExchangeMemPMIItem::Reference& r) {
  ojson o = ojson::object();
  Put(o, "label", r.label);
  if (r.datum) o["datum"] = r.datum->identifier.ToUTF8();
  if (!r.modifiers.empty()) o["modifiers"] = Modifiers(r);
  return o;
}

}  // namespace

// Sorts the kept objects into four arrays and writes those that are not empty. Objects that are
// neither aspect nor item are passed over here. Each array starts with a comma, so the caller must
// have written a member before.
void WriteAnnotationSetPMI(std::ostream& out, const QORExchangeMemAnnotationSetRepresentation& rep, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  std::unordered_set<const void*> listed;
  for (const QORBaseUnknown_var& aspect : rep.Derived()) listed.insert(aspect.Get());
  ojson aspects = ojson::array(), arrays[3] = {ojson::array(), ojson::array(), ojson::array()};
  for (const QORBaseUnknown_var& kept : rep.Kept()) {
    if (auto* a = dynamic_cast<QORExchangeMemPMIShapeAspect*>(kept.Get())) {
      ojson o = {{"id", a->identification.identifier.ToUTF8()}, {"part", a->partProduct}};
      Put(o, "name", a->identification.name);
      Put(o, "description", a->identification.description);
      Put(o, "type", a->identification.typeName);
      if (a->identification.kind != 1) o["kind"] = a->identification.kind;
      if (!a->faces.empty()) o["faces"] = a->faces;
      if (a->composite) o["composite"] = true;
      if (!a->components.empty()) {
        ojson c = ojson::array();
        // Writes ids in place of pointers; PMIReader resolves them in its second pass, so the
        // order of the aspects does not matter.
        for (const QORExchangeMemPMIShapeAspect* x : a->components) c.push_back(x->identification.identifier.ToUTF8());
        o["components"] = c;
      }
      if (a->derived) o["derived"] = true;
      // Compares the pointer from the handle, as when the set was filled. The cast pointer may
      // hold a different address for the same object.
      if (!listed.contains(kept.Get())) o["listed"] = false;
      aspects.push_back(o);
    } else if (auto* i = dynamic_cast<QORExchangeMemPMIItem*>(kept.Get())) {
      ojson o = {{"id", i->identifier.ToUTF8()}, {"part", i->partProduct}};
      Put(o, "name", i->name);
      Put(o, "description", i->description);
      if (i->kind == QORExchangeMemPMIItem::kDatumTarget) {
        Put(o, "type", i->targetType);
        Put(o, "target_id", i->targetId);
        if (!i->targetFaces.empty()) o["faces"] = i->targetFaces;
      } else if (i->kind == QORExchangeMemPMIItem::kDatum) {
        Put(o, "label", i->label);
        if (i->feature) o["feature"] = i->feature->identification.identifier.ToUTF8();
        if (!i->targets.empty()) {
          ojson t = ojson::array();
          for (const QORExchangeMemPMIItem* x : i->targets) t.push_back(x->identifier.ToUTF8());
          o["targets"] = t;
        }
      } else {
        ojson compartments = ojson::array();
        for (const QORExchangeMemPMIItem::Compartment& c : i->compartments) {
          // Places never filled are not written: a system with just its first compartment set
          // gives an array of one entry.
          if (c.label.IsEmpty() && !c.datum && c.common.empty() && c.modifiers.empty()) continue;
          ojson j = ReferenceJson(c);
          if (!c.common.empty()) {
            ojson common = ojson::array();
            for (const QORExchangeMemPMIItem::Reference& r : c.common) common.push_back(ReferenceJson(r));
            j["common"] = common;
          }
          compartments.push_back(j);
        }
        if (!compartments.empty()) o["compartments"] = compartments;
      }
      // The kind is the index, so its values must run from 0 to 2 in the order of the key names
      // below: datum targets, datums, datum systems.
      arrays[i->kind].push_back(o);
    }
  }
  const char* keys[] = {"datum_targets", "datums", "datum_systems"};
  if (!aspects.empty()) out << ",\n" << pad << "\"shape_aspects\": " << aspects.dump();
  for (int k = 0; k < 3; ++k)
    if (!arrays[k].empty()) out << ",\n" << pad << "\"" << keys[k] << "\": " << arrays[k].dump();
  // Comes last and takes the same indent, continuing the object begun by the caller.
  WritePMIDimensions(out, rep, indent);
}

}  // namespace qor_design

#pragma GCC visibility pop
