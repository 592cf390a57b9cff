// Configuration data of design files: the configuration objects, alternate products and advanced
// filters of the input document, and the effectivities of instances.
#include <string>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemConfiguration.h"

namespace qor_design {

namespace {

struct Named {
  const char* name;
  int value;
};

constexpr Named kKinds[] = {{"none", kQOREffNone},       {"evolution", kQOREffEvolution}, {"variant", kQOREffVariant},
                            {"coupled", kQOREffCoupled}, {"dated", kQOREffDated},         {"serial", kQOREffSerial},
                            {"specification", kQOREffSpecification}};
constexpr Named kOperators[] = {{"none", kQOREffOpNone}, {"and", kQOREffAnd},     {"or", kQOREffOr},
                                {"not", kQOREffNot},     {"equals", kQOREffEquals}};
constexpr Named kSpecificationKinds[] = {{"variant", 1}, {"option", 2}, {"pack", 3}};

template <std::size_t N>
int Word(const JsonReader& r, const Value& object, const Path& path, std::string_view key, const Named (&words)[N],
         int fallback) {
  if (!object.contains(key)) return fallback;
  const std::string text = r.Text(object, path, key).ToUTF8();
  std::string allowed;
  for (const Named& w : words) {
    if (text == w.name) return w.value;
    allowed += allowed.empty() ? "" : ", ";
    allowed += w.name;
  }
  r.Fail(Member(path, key), "'" + text + "' is none of " + allowed);
}

QORExchangeMemConfigObject_var Object(QORExchangeMemConfigObject::Kind kind, const JsonReader& r, const Value& entry,
                                      const Path& path) {
  const QORExchangeMemConfigObject_var object = QORMake<QORExchangeMemConfigObject>(kind);
  object->identifier = r.Text(entry, path, "id", true);
  object->description = r.Text(entry, path, "description");
  object->name = r.Text(entry, path, "name");
  return object;
}

}  // namespace

QORIExchangeEffectivityElement_var ReadEffectivity(const JsonReader& r, const Value& entry, const Path& path) {
  r.Keys(entry, path, {"kind", "context", "operator", "start", "end", "children", "variants", "category",
                       "specification_kind"});
  const QORExchangeMemEffectivity_var effectivity = QORMake<QORExchangeMemEffectivity>();
  effectivity->kind = Word(r, entry, path, "kind", kKinds, kQOREffNone);
  effectivity->op = Word(r, entry, path, "operator", kOperators, kQOREffOpNone);
  effectivity->context = r.Text(entry, path, "context");
  effectivity->start = r.Text(entry, path, "start");
  effectivity->end = r.Text(entry, path, "end");
  effectivity->category = r.Text(entry, path, "category");
  effectivity->specificationKind = Word(r, entry, path, "specification_kind", kSpecificationKinds, 1);
  const Value* variants = r.Array(entry, path, "variants");
  for (std::size_t i = 0; variants && i < variants->size(); ++i) {
    if (!(*variants)[i].is_string()) r.Fail(Index(path, "variants", i), "expected a variant name");
    effectivity->variantNames.Append(QORUnicodeString((*variants)[i].Text()));
  }
  r.EachObject(entry, path, "children", [&](const Value& child, const Path& at) {
    effectivity->children.Append(ReadEffectivity(r, child, at));
  });
  return QORIExchangeEffectivityElement_var(effectivity.Get());
}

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
      r.Keys(entry, at, {"key", "id", "description", "exclusive", "variants"});
      const QORExchangeMemConfigObject_var variantClass = Object(Kind::VariantClass, r, entry, at);
      variantClass->key = r.Text(entry, at, "key");
      variantClass->implicitExclusive = r.Bool(entry, at, "exclusive", false);
      r.EachObject(entry, at, "variants", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"id", "name", "description"});
        variantClass->children.push_back(QORBaseUnknown_var(Object(Kind::Variant, r, v, vat).Get()));
      });
      QORUnicodeString key;
      variantClass->GetKey(key);
      if (!classes.emplace(key.ToUTF8(), variantClass).second)
        r.Fail(Member(at, "key"), "a variant class keyed '" + key.ToUTF8() + "' is already given");
      representation->variantClasses.push_back(variantClass);
    });
    const auto findClass = [&](const Value& entry, const Path& at) -> QORExchangeMemConfigObject& {
      const std::string key = r.Text(entry, at, "class", true).ToUTF8();
      const auto it = classes.find(key);
      if (it == classes.end()) r.Fail(Member(at, "class"), "unknown variant class '" + key + "'");
      return *it->second;
    };
    r.EachObject(*configuration, path, "models", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"id", "name", "description", "versions", "class_relationships", "variant_relationships"});
      const QORExchangeMemConfigObject_var model = Object(Kind::Model, r, entry, at);
      r.EachObject(entry, at, "versions", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"id", "version", "name", "description"});
        const QORExchangeMemConfigObject_var version = Object(Kind::ModelVersion, r, v, vat);
        version->versionIdentifier = r.Text(v, vat, "version");
        model->children.push_back(QORBaseUnknown_var(version.Get()));
      });
      r.EachObject(entry, at, "class_relationships", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"class", "kind", "kind_text"});
        const QORExchangeMemConfigObject_var relationship = QORMake<QORExchangeMemConfigObject>(Kind::VariantClassRelationship);
        relationship->related = QORBaseUnknown_var(&findClass(v, vat));
        relationship->kindValue = r.Integer(v, vat, "kind", 1);
        relationship->kindText = r.Text(v, vat, "kind_text");
        model->relationships.push_back(QORBaseUnknown_var(relationship.Get()));
      });
      r.EachObject(entry, at, "variant_relationships", [&](const Value& v, const Path& vat) {
        r.Keys(v, vat, {"class", "variant"});
        QORExchangeMemConfigObject& variantClass = findClass(v, vat);
        const QORUnicodeString wanted = r.Text(v, vat, "variant", true);
        QORBaseUnknown_var variant;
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
    document.SetRepresentation(kQORConfigurationRepresentation, QORIExchangeRepresentation_var(representation.Get()));
  }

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
        if (a.contains("context")) {
          QORExchangeMemProduct& assembly = findProduct(r.Text(a, aat, "context").ToUTF8(), Member(aat, "context"));
          context.Append(QORBaseUnknown_var(&assembly));
          if (a.contains("instance")) {
            const QORUnicodeString wanted = r.Text(a, aat, "instance");
            QORBaseUnknown_var instance;
            for (const QORExchangeMemProductInstance_var& candidate : assembly.Instances())
              if (candidate->Identifier() == wanted) instance = QORBaseUnknown_var(candidate.Get());
            if (!instance) r.Fail(Member(aat, "instance"), "no instance '" + wanted.ToUTF8() + "' in its context");
            context.Append(instance);
          }
        } else if (a.contains("instance")) {
          r.Fail(Member(aat, "instance"), "an instance needs its context");
        }
        alternate->contexts.Append(context);
      });
      representation->alternates.Append(QORIExchangeAlternateProduct_var(alternate.Get()));
    });
    document.SetRepresentation("AlternateProductRepresentation", QORIExchangeRepresentation_var(representation.Get()));
  }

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
      r.EachObject(entry, at, "criteria", [&](const Value& c, const Path& cat) {
        filter->criteria.Append(ReadEffectivity(r, c, cat));
      });
      representation->filters.Append(QORIExchangeAdvancedFilter_var(filter.Get()));
    });
    document.SetRepresentation("AdvFilterRepresentation", QORIExchangeRepresentation_var(representation.Get()));
  }
}

}  // namespace qor_design
