// Configuration data of design files: the configuration objects, alternate products and advanced
// filters of the input document, and the effectivities of instances.
#include <map>
#include <string>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemConfiguration.h"

namespace qor_design {

namespace {

// One row of a word table: the word used in the design text and the constant it stands for. Word
// searches a table by name when reading and NameOf by value when writing, so one new row serves
// both directions.
struct Named {
  const char* name;
  int value;
};

// The words are part of the file format. Renaming one makes texts that still use the old spelling
// fail in Word.
constexpr Named kKinds[] = {{"none", kQOREffNone},       {"evolution", kQOREffEvolution}, {"variant", kQOREffVariant},
                            {"coupled", kQOREffCoupled}, {"dated", kQOREffDated},         {"serial", kQOREffSerial},
                            {"variant_choice", kQOREffSpecification}};
// kQOREffOpNone has a word so that a text may say "none" outright, although EffectivityJson leaves
// the field out in that case.
constexpr Named kOperators[] = {{"none", kQOREffOpNone}, {"and", kQOREffAnd},     {"or", kQOREffOr},
                                {"not", kQOREffNot},     {"equals", kQOREffEquals}};
// The value 1, "variant", is the default on both sides: EffectivityJson omits it and
// ReadEffectivity falls back to it. The two have to change together.
constexpr Named kSpecificationKinds[] = {{"variant", 1}, {"option", 2}, {"pack", 3}};

// Translates an optional field through a word table. N is deduced from the array, so a table can
// grow without a count to maintain.
template <std::size_t N>
int Word(const JsonReader& r, const Value& object, const Path& path, std::string_view key, const Named (&words)[N],
         int fallback) {
  // Only an absent field gives the fallback. A field that is present has to match a row exactly,
  // letter case included.
  if (!object.contains(key)) return fallback;
  const std::string text = r.Text(object, path, key).ToUTF8();
  std::string allowed;
  // The list of allowed words is built during the search, so it is complete once no row has
  // matched: for kSpecificationKinds it reads "variant, option, pack".
  for (const Named& w : words) {
    if (text == w.name) return w.value;
    allowed += allowed.empty() ? "" : ", ";
    allowed += w.name;
  }
  // No return follows, so this relies on Fail leaving by an exception.
  r.Fail(Member(path, key), "'" + text + "' is none of " + allowed);
}

// The reverse of Word. A value without a row gives null, and the callers then leave the field out
// instead of writing something Word would refuse.
template <std::size_t N>
const char* NameOf(const Named (&words)[N], int value) {
  for (const Named& w : words)
    if (w.value == value) return w.name;
  return nullptr;
}

// An empty text is not written, so in a written design an absent field and an empty one mean the
// same.
void Put(ojson& out, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) out[key] = text.ToUTF8();
}

// Turns one effectivity element and, by recursion, its children into an object. Values equal to
// the fallbacks of ReadEffectivity are omitted, so an element with nothing set becomes {}. The
// children have to form a tree, since the recursion ends only at elements without children.
ojson EffectivityJson(const QORIExchangeEffectivityElement_var& element) {
  ojson out = ojson::object();
  // Set before the calls, so that a getter that stores nothing leaves "none" and the field is
  // omitted.
  int kind = kQOREffNone, op = kQOREffOpNone;
  element->GetKind(kind);
  element->GetOperator(op);
  if (const char* name = NameOf(kKinds, kind); name && kind != kQOREffNone) out["kind"] = name;
  QORUnicodeString context, start, end;
  element->GetContextName(context);
  Put(out, "context", context);
  if (op != kQOREffOpNone)
    if (const char* name = NameOf(kOperators, op)) out["operator"] = name;
  // The range has two getters but one pair of fields: start and end hold units for a serial
  // element and dates for every other kind, so a reader of the text needs the kind to interpret
  // them.
  if (kind == kQOREffSerial)
    element->GetUnitRange(start, end);
  else
    element->GetDateRange(start, end);
  Put(out, "start", start);
  Put(out, "end", end);
  int choiceKind = 1;
  QORListValQORUnicodeString variants;
  QORUnicodeString category;
  // Exactly S_OK is required. Another success code counts as "no description", and category,
  // variants and choice_kind are then all left out.
  if (element->GetSpecificationDescription(choiceKind, variants, category) == S_OK) {
    Put(out, "category", category);
    if (!variants.IsEmpty()) {
      ojson names = ojson::array();
      for (const QORUnicodeString& v : variants) names.push_back(v.ToUTF8());
      out["variants"] = names;
    }
    if (choiceKind != 1)
      if (const char* name = NameOf(kSpecificationKinds, choiceKind)) out["choice_kind"] = name;
  }
  QORListValQORIExchangeEffectivityElement_var children;
  element->GetChildren(children);
  if (!children.IsEmpty()) {
    ojson list = ojson::array();
    // A null child is dropped, so the written list can be shorter than the one the element gave.
    for (const QORIExchangeEffectivityElement_var& child : children)
      if (child) list.push_back(EffectivityJson(child));
    out["children"] = list;
  }
  return out;
}

// Null elements are skipped. Nothing to write gives an empty array, and leaving the field out in
// that case is up to the caller.
ojson EffectivityList(const QORListValQORIExchangeEffectivityElement_var& elements) {
  ojson list = ojson::array();
  for (const QORIExchangeEffectivityElement_var& element : elements)
    if (element) list.push_back(EffectivityJson(element));
  return list;
}

// The PLM block and life-cycle data of a configuration object.
void PutPDM(ojson& out, QORBaseUnknown* object) {
  PutPLMBlock(out, object);
  PutLifeCycleData(out, object);
}

// Makes a configuration object of the given kind and fills in what models, versions, variant
// classes and variants have in common. The callers check the entry's keys first and afterwards add
// what belongs to one kind, such as the key of a class or the version text of a model version.
QORExchangeMemConfigObject_var Object(QORExchangeMemConfigObject::Kind kind, const JsonReader& r, const Value& entry,
                                      const Path& path) {
  const QORExchangeMemConfigObject_var object = QORMake<QORExchangeMemConfigObject>(kind);
  // The id is the one text asked for as required; the description and the name may be missing.
  object->identifier = r.Text(entry, path, "id", true);
  object->description = r.Text(entry, path, "description");
  object->name = r.Text(entry, path, "name");
  ReadPLMBlock(r, entry, path, *object);
  ReadLifeCycleData(r, entry, path, *object);
  return object;
}

}  // namespace

// Tells which types ConfigurationDataOf writes under fields of their own. WriteRepresentations
// skips these, otherwise they would also appear in the "representations" list. A type added to one
// function has to be added to the other.
bool IsConfigurationRepresentation(const QORUnicodeString& type) {
  return type == kQORConfigurationRepresentation || type == "AlternateProductRepresentation" ||
         type == "AdvFilterRepresentation";
}

// An object that does not answer the effectivity interface gives an empty array, the same as one
// that has no effectivities.
ojson EffectivitiesOf(QORBaseUnknown* object) {
  QORListValQORIExchangeEffectivityElement_var elements;
  if (const QORIExchangeEffectivity_var effectivity(object); effectivity) effectivity->GetEffectivities(elements);
  return EffectivityList(elements);
}

// Builds up to three fields, "configuration", "alternates" and "filters", each only when the
// document holds the matching representation. Products are written through keyOf, so the caller's
// table of keys has to be filled before this is called.
ojson ConfigurationDataOf(QORIExchangeInputDocument& document, const std::function<std::string(QORBaseUnknown*)>& keyOf) {
  ojson out = ojson::object();
  QORIExchangeRepresentation_var representation;
  // Two tests are needed: the document has to hold the type, and what it holds has to answer the
  // configuration interface. A representation that merely carries the name fails the second one
  // and is not written here.
  if (document.GetRepresentation(kQORConfigurationRepresentation, representation) == S_OK)
    if (const QORIExchangeConfigurationRepresentation_var configuration(representation); configuration) {
      ojson block = ojson::object();
      QORListVal<QORIExchangeConfigVariantClass_var> classes;
      configuration->GetVariantClasses(classes);
      // The key of each variant's class, by the variant's identity.
      std::map<const void*, std::pair<std::string, std::string>> variantOf;
      // Filled by the loop over the classes and read by the models' relationships further down, so
      // the classes have to be gone through first.
      std::map<const void*, std::string> keyOfClass;
      ojson classList = ojson::array();
      for (const QORIExchangeConfigVariantClass_var& variantClass : classes) {
        ojson entry = ojson::object();
        QORUnicodeString identifier, description, key;
        bool exclusive = false;
        variantClass->GetVariantClassInformation(identifier, description, exclusive);
        variantClass->GetKey(key);
        // The key is written only where it differs from the id. A class with key C1 and id C1
        // gives just the id; with key K7 and id C1 it gives both.
        if (!(key == identifier)) entry["key"] = key.ToUTF8();
        entry["id"] = identifier.ToUTF8();
        Put(entry, "description", description);
        if (exclusive) entry["exclusive"] = true;
        PutPDM(entry, variantClass.Get());
        // The map is indexed by the pointer of the base interface, not of the variant class
        // interface, so that the lookup finds the object again when a relationship hands it out
        // later.
        keyOfClass[QORBaseUnknown_var(variantClass.Get()).Get()] = key.ToUTF8();
        QORListVal<QORIExchangeConfigVariant_var> variants;
        variantClass->GetVariants(variants);
        ojson variantList = ojson::array();
        for (const QORIExchangeConfigVariant_var& variant : variants) {
          ojson v = ojson::object();
          QORUnicodeString id, text, name;
          variant->GetVariantInformation(id, text, name);
          v["id"] = id.ToUTF8();
          Put(v, "name", name);
          Put(v, "description", text);
          PutPDM(v, variant.Get());
          // The class key is stored beside the id because a variant is looked up within its class
          // on reading: two classes may each have a variant with the id RED.
          variantOf[QORBaseUnknown_var(variant.Get()).Get()] = {key.ToUTF8(), id.ToUTF8()};
          variantList.push_back(v);
        }
        if (!variantList.empty()) entry["variants"] = variantList;
        classList.push_back(entry);
      }
      if (!classList.empty()) block["variant_classes"] = classList;
      QORListVal<QORIExchangeConfigModel_var> models;
      configuration->GetModels(models);
      ojson modelList = ojson::array();
      for (const QORIExchangeConfigModel_var& model : models) {
        ojson entry = ojson::object();
        QORUnicodeString identifier, description, name;
        model->GetModelInformation(identifier, description, name);
        entry["id"] = identifier.ToUTF8();
        Put(entry, "name", name);
        Put(entry, "description", description);
        PutPDM(entry, model.Get());
        QORListVal<QORIExchangeConfigModelVersion_var> versions;
        model->GetVersions(versions);
        ojson versionList = ojson::array();
        for (const QORIExchangeConfigModelVersion_var& version : versions) {
          ojson v = ojson::object();
          QORUnicodeString id, versionId, text, label;
          // The label is written as "name" and versionId as "version", the fields from which the
          // reader fills name and versionIdentifier.
          version->GetModelVersionInformation(id, versionId, text, label);
          v["id"] = id.ToUTF8();
          Put(v, "version", versionId);
          Put(v, "name", label);
          Put(v, "description", text);
          PutPDM(v, version.Get());
          versionList.push_back(v);
        }
        if (!versionList.empty()) entry["versions"] = versionList;
        QORListVal<QORIExchangeConfigVariantClassRelationship_var> classRelationships;
        model->GetVariantClassRelationships(classRelationships);
        ojson classRelationshipList = ojson::array();
        for (const QORIExchangeConfigVariantClassRelationship_var& relationship : classRelationships) {
          ojson r = ojson::object();
          QORIExchangeConfigVariantClass_var related;
          relationship->GetVariantClass(related);
          // A class that GetVariantClasses did not list is not in the map, and the lookup then
          // gives an empty text.
          r["class"] = keyOfClass[QORBaseUnknown_var(related.Get()).Get()];
          QORUnicodeString text;
          int kind = 1;
          relationship->GetKind(text, kind);
          // This kind is written as a plain number, since no word table covers it. 1 is left out
          // because the reader falls back to it.
          if (kind != 1) r["kind"] = kind;
          Put(r, "kind_text", text);
          classRelationshipList.push_back(r);
        }
        if (!classRelationshipList.empty()) entry["class_relationships"] = classRelationshipList;
        QORListVal<QORIExchangeConfigVariantRelationship_var> variantRelationships;
        model->GetVariantRelationships(variantRelationships);
        ojson variantRelationshipList = ojson::array();
        for (const QORIExchangeConfigVariantRelationship_var& relationship : variantRelationships) {
          QORIExchangeConfigVariant_var related;
          relationship->GetVariant(related);
          // Both names refer to the pair inside the map, so nothing is copied until the object is
          // built. A variant that was not met above gives two empty texts.
          const auto& [classKey, variantId] = variantOf[QORBaseUnknown_var(related.Get()).Get()];
          variantRelationshipList.push_back(ojson{{"class", classKey}, {"variant", variantId}});
        }
        if (!variantRelationshipList.empty()) entry["variant_relationships"] = variantRelationshipList;
        modelList.push_back(entry);
      }
      if (!modelList.empty()) block["models"] = modelList;
      // Written even when the block is empty: {} records that the document holds a configuration
      // representation, and ReadConfigurationData sets one again from it.
      out["configuration"] = block;
    }

  if (document.GetRepresentation("AlternateProductRepresentation", representation) == S_OK)
    if (const QORIExchangeAlternateProductRepresentation_var alternates(representation); alternates) {
      QORListVal<QORIExchangeAlternateProduct_var> list;
      alternates->GetAlternateProducts(list);
      ojson entries = ojson::array();
      for (const QORIExchangeAlternateProduct_var& alternate : list) {
        QORIExchangeProduct_var base;
        QORListValQORIExchangeProduct_var products;
        // Runs parallel to products: contexts[i] belongs to products[i]. Its first handle is the
        // assembly in which the alternate applies and its second, when present, the instance
        // within that assembly.
        QORListVal<QORListValQORHandles_var> contexts;
        alternate->GetBaseProduct(base);
        alternate->GetAlternates(products, contexts);
        ojson items = ojson::array();
        // These lists count from 1, unlike the standard containers used elsewhere in this
        // function.
        for (int i = 1; i <= products.Size(); ++i) {
          ojson item = {{"product", keyOf(products[i].Get())}};
          const QORListValQORHandles_var& context = contexts[i];
          // A context of size 0 gives an item with the product alone, size 1 adds "context", and
          // size 2 adds "instance" as well. An instance is thus never written without its context,
          // which the reader would refuse.
          if (context.Size() >= 1) item["context"] = keyOf(context[1].Get());
          if (context.Size() >= 2)
            if (const QORIExchangeProductInstance_var instance(context[2].Get()); instance) {
              QORUnicodeString id, name;
              instance->GetInstanceName(id, name);
              // The instance is written by its id, and the reader searches the context product's
              // instances for that same id.
              item["instance"] = id.ToUTF8();
            }
          items.push_back(item);
        }
        entries.push_back(ojson{{"base", keyOf(base.Get())}, {"alternates", items}});
      }
      // Set even without entries, so that an empty representation is still recorded in the text.
      out["alternates"] = entries;
    }

  if (document.GetRepresentation("AdvFilterRepresentation", representation) == S_OK)
    if (const QORIExchangeAdvancedFilterRepresentation_var filters(representation); filters) {
      QORListVal<QORIExchangeAdvancedFilter_var> list;
      filters->GetAdvancedFilters(list);
      ojson entries = ojson::array();
      for (const QORIExchangeAdvancedFilter_var& filter : list) {
        ojson entry = ojson::object();
        QORUnicodeString identifier, name, description;
        QORIExchangeProduct_var product;
        filter->GetFilterIdentifier(identifier);
        filter->GetFilterDescription(name, description, product);
        Put(entry, "id", identifier);
        Put(entry, "name", name);
        Put(entry, "description", description);
        // Written without a test for an empty key, because the reader requires the field.
        entry["product"] = keyOf(product.Get());
        QORListValQORIExchangeEffectivityElement_var criteria;
        filter->GetCriteria(criteria);
        if (!criteria.IsEmpty()) entry["criteria"] = EffectivityList(criteria);
        entries.push_back(entry);
      }
      out["filters"] = entries;
    }
  return out;
}

// The counterpart of EffectivityJson: reads one element and, by recursion, its children. An empty
// object is valid and gives an element with no kind, no operator and choice kind 1.
QORIExchangeEffectivityElement_var ReadEffectivity(const JsonReader& r, const Value& entry, const Path& path) {
  // A new field needs its name in this list as well as its own read below.
  r.Keys(entry, path, {"kind", "context", "operator", "start", "end", "children", "variants", "category",
                       "choice_kind"});
  const QORExchangeMemEffectivity_var effectivity = QORMake<QORExchangeMemEffectivity>();
  effectivity->kind = Word(r, entry, path, "kind", kKinds, kQOREffNone);
  effectivity->op = Word(r, entry, path, "operator", kOperators, kQOREffOpNone);
  effectivity->context = r.Text(entry, path, "context");
  // Both ends of the range are kept as text whatever the kind is; neither their form nor their
  // order is checked here.
  effectivity->start = r.Text(entry, path, "start");
  effectivity->end = r.Text(entry, path, "end");
  effectivity->category = r.Text(entry, path, "category");
  effectivity->choiceKind = Word(r, entry, path, "choice_kind", kSpecificationKinds, 1);
  const Value* variants = r.Array(entry, path, "variants");
  // The null test stands in the loop condition, so an absent array simply gives no rounds.
  for (std::size_t i = 0; variants && i < variants->size(); ++i) {
    if (!(*variants)[i].is_string()) r.Fail(Index(path, "variants", i), "expected a variant name");
    effectivity->variantNames.Append(QORUnicodeString((*variants)[i].Text()));
  }
  // The path of the child is passed down, so a fault deep in the tree is reported at its own
  // place.
  r.EachObject(entry, path, "children", [&](const Value& child, const Path& at) {
    effectivity->children.Append(ReadEffectivity(r, child, at));
  });
  return QORIExchangeEffectivityElement_var(effectivity.Get());
}

// The counterpart of ConfigurationDataOf. It must run after all products are read and their
// instances are linked, because alternates are resolved through findProduct and then searched for
// in the instances of the context product. Each of the three parts is optional and sets its own
// representation.
void ReadConfigurationData(const JsonReader& r, const Value& root, const Path& top, QORExchangeMemInputDocument& document,
                           const std::function<QORExchangeMemProduct&(const std::string&, const Path&)>& findProduct) {
  using Kind = QORExchangeMemConfigObject::Kind;
  if (const Value* configuration = r.Object(root, top, "configuration")) {
    const Path path = Member(top, "configuration");
    r.Keys(*configuration, path, {"models", "variant_classes"});
    const QORExchangeMemConfigurationRepresentation_var representation =
        QORMake<QORExchangeMemConfigurationRepresentation>();
    // Classes first: the models' relationships name them.
    std::unordered_map<std::string, QORExchangeMemConfigObject_var> classes;
    r.EachObject(*configuration, path, "variant_classes", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"key", "id", "description", "exclusive", "variants", "plm", "lifecycle_data"});
      const QORExchangeMemConfigObject_var variantClass = Object(Kind::VariantClass, r, entry, at);
      // The class gets its common fields first and its variants next, and becomes known to
      // findClass only once both are in place.
      variantClass->key = r.Text(entry, at, "key");
      variantClass->implicitExclusive = r.Bool(entry, at, "exclusive", false);
      r.EachObject(entry, at, "variants", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"id", "name", "description", "plm", "lifecycle_data"});
        // Children are held as base handles, so one list serves the versions of a model as well as
        // the variants of a class. The variant lookup below has to cast them back.
        variantClass->children.push_back(QORBaseUnknown_var(Object(Kind::Variant, r, v, vat).Get()));
      });
      // The key is asked of the object, not taken from the text just read. The writer uses the
      // same GetKey, so both directions name a class by the same string.
      QORUnicodeString key;
      variantClass->GetKey(key);
      // emplace leaves the first entry in place and reports false for a second class with the same
      // key. Without this test, relationships that name the key would all go to the first class.
      if (!classes.emplace(key.ToUTF8(), variantClass).second)
        r.Fail(Member(at, "key"), "a variant class keyed '" + key.ToUTF8() + "' is already given");
      representation->variantClasses.push_back(variantClass);
    });
    // Shared by both sorts of relationship. It returns the object itself, so a class and the
    // relationships that name it refer to one and the same object.
    const auto findClass = [&](const Value& entry, const Path& at) -> QORExchangeMemConfigObject& {
      const std::string key = r.Text(entry, at, "class", true).ToUTF8();
      const auto it = classes.find(key);
      if (it == classes.end()) r.Fail(Member(at, "class"), "unknown variant class '" + key + "'");
      return *it->second;
    };
    r.EachObject(*configuration, path, "models", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"id", "name", "description", "versions", "class_relationships", "variant_relationships", "plm",
                         "lifecycle_data"});
      const QORExchangeMemConfigObject_var model = Object(Kind::Model, r, entry, at);
      r.EachObject(entry, at, "versions", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"id", "version", "name", "description", "plm", "lifecycle_data"});
        const QORExchangeMemConfigObject_var version = Object(Kind::ModelVersion, r, v, vat);
        version->versionIdentifier = r.Text(v, vat, "version");
        model->children.push_back(QORBaseUnknown_var(version.Get()));
      });
      r.EachObject(entry, at, "class_relationships", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"class", "kind", "kind_text"});
        // A relationship is an object of the same type as models and variants, told apart by its
        // kind. Its target is in related.
        const QORExchangeMemConfigObject_var relationship = QORMake<QORExchangeMemConfigObject>(Kind::VariantClassRelationship);
        relationship->related = QORBaseUnknown_var(&findClass(v, vat));
        relationship->kindValue = r.Integer(v, vat, "kind", 1);
        relationship->kindText = r.Text(v, vat, "kind_text");
        model->relationships.push_back(QORBaseUnknown_var(relationship.Get()));
      });
      r.EachObject(entry, at, "variant_relationships", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"class", "variant"});
        // The search is confined to the variants of the named class, so the same variant id in
        // another class cannot be picked up by mistake.
        QORExchangeMemConfigObject& variantClass = findClass(v, vat);
        const QORUnicodeString wanted = r.Text(v, vat, "variant", true);
        QORBaseUnknown_var variant;
        // The loop does not stop at a match: if a class gives the same variant id twice, the
        // relationship goes to the later one.
        for (const QORBaseUnknown_var& candidate : variantClass.children)
          if (const auto* object = dynamic_cast<const QORExchangeMemConfigObject*>(candidate.Get());
              object && object->identifier == wanted)
            variant = candidate;
        if (!variant) r.Fail(Member(vat, "variant"), "unknown variant '" + wanted.ToUTF8() + "' of its class");
        const QORExchangeMemConfigObject_var relationship = QORMake<QORExchangeMemConfigObject>(Kind::VariantRelationship);
        relationship->related = variant;
        model->relationships.push_back(QORBaseUnknown_var(relationship.Get()));
      });
      representation->models.push_back(model);
    });
    // Handed over last, when classes and models are complete. A Fail further up leaves the
    // document without this representation.
    document.SetRepresentation(kQORConfigurationRepresentation, QORIExchangeRepresentation_var(representation.Get()));
  }

  // The presence of the array decides, not its length, which matches the writer setting
  // "alternates" even without entries.
  if (r.Array(root, top, "alternates")) {
    const QORVar<QORExchangeMemAlternateProductRepresentation> representation =
        QORMake<QORExchangeMemAlternateProductRepresentation>();
    r.EachObject(root, top, "alternates", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"base", "alternates"});
      const QORExchangeMemAlternateProduct_var alternate = QORMake<QORExchangeMemAlternateProduct>();
      alternate->base = QORIExchangeProduct_var(&findProduct(r.Text(entry, at, "base", true).ToUTF8(), Member(at, "base")));
      r.EachObject(entry, at, "alternates", [&](const Value& a, const Path& aat) {
        r.Keys(a, aat, {"product", "context", "instance"});
        alternate->alternates.Append(
            QORIExchangeProduct_var(&findProduct(r.Text(a, aat, "product", true).ToUTF8(), Member(aat, "product"))));
        QORListValQORHandles_var context;
        // The order of the two Append calls is the format of the context: the assembly first, then
        // the instance. ConfigurationDataOf reads them back by these positions.
        if (a.contains("context")) {
          QORExchangeMemProduct& assembly = findProduct(r.Text(a, aat, "context").ToUTF8(), Member(aat, "context"));
          context.Append(QORBaseUnknown_var(&assembly));
          if (a.contains("instance")) {
            const QORUnicodeString wanted = r.Text(a, aat, "instance");
            QORBaseUnknown_var instance;
            // The wanted id is compared with each instance placed directly in the assembly;
            // instances further down are not searched. With equal ids the last one is taken.
            for (const QORExchangeMemProductInstance_var& candidate : assembly.Instances())
              if (candidate->Identifier() == wanted) instance = QORBaseUnknown_var(candidate.Get());
            if (!instance) r.Fail(Member(aat, "instance"), "no instance '" + wanted.ToUTF8() + "' in its context");
            context.Append(instance);
          }
        } else if (a.contains("instance")) {
          // Instance ids are looked up within one product, so without a context there is nothing
          // to search and the entry is refused.
          r.Fail(Member(aat, "instance"), "an instance needs its context");
        }
        // Appended even when it is empty, so that contexts stays as long as alternates and each
        // index still names a matching pair.
        alternate->contexts.Append(context);
      });
      representation->alternates.Append(QORIExchangeAlternateProduct_var(alternate.Get()));
    });
    document.SetRepresentation("AlternateProductRepresentation", QORIExchangeRepresentation_var(representation.Get()));
  }

  // As with the alternates, an empty list still gives a representation.
  if (r.Array(root, top, "filters")) {
    const QORVar<QORExchangeMemAdvancedFilterRepresentation> representation =
        QORMake<QORExchangeMemAdvancedFilterRepresentation>();
    r.EachObject(root, top, "filters", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"id", "name", "description", "product", "criteria"});
      const QORVar<QORExchangeMemAdvancedFilter> filter = QORMake<QORExchangeMemAdvancedFilter>();
      filter->identifier = r.Text(entry, at, "id");
      filter->name = r.Text(entry, at, "name");
      filter->description = r.Text(entry, at, "description");
      filter->product =
          QORIExchangeProduct_var(&findProduct(r.Text(entry, at, "product", true).ToUTF8(), Member(at, "product")));
      // The criteria are effectivity trees in the same form as those of instances, so
      // ReadEffectivity serves both.
      r.EachObject(entry, at, "criteria", [&](const Value& c, const Path& cat) {
        filter->criteria.Append(ReadEffectivity(r, c, cat));
      });
      representation->filters.Append(QORIExchangeAdvancedFilter_var(filter.Get()));
    });
    document.SetRepresentation("AdvFilterRepresentation", QORIExchangeRepresentation_var(representation.Get()));
  }
}

}  // namespace qor_design
