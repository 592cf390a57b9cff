#include "ConfigMngtAbstractFactoryDXTranslator.h"

#include <unordered_map>

#include "QORIExchangeConfiguration.h"

const QORMetaClass* ConfigMngtAbstractFactoryDXTranslator::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"ConfigMngtAbstractFactoryDXTranslator", AbstractFactoryDataExchangeTranslator::MetaObject()});
}

const QORMetaClass* ConfigMngtAbstractFactoryDXTranslator::GetMetaObject() const { return MetaObject(); }

HRESULT ConfigMngtAbstractFactoryDXTranslator::Import(QORIExchangeInputDocument_var& input) {
  if (!input) return E_INVALIDARG;
  ReportConfiguration(input);
  return AbstractFactoryDataExchangeTranslator::Import(input);
}

namespace {

const void* Identity(QORBaseUnknown* object) {
  const QORBaseUnknown_var base(object);
  return base.Get();
}

}  // namespace

void ConfigMngtAbstractFactoryDXTranslator::ReportConfiguration(const QORIExchangeInputDocument_var& input) {
  const QORIExchangeConfigMngtTranslator_var target(static_cast<QORBaseUnknown*>(this));
  QORIExchangeRepresentation_var representation;
  if (!target || input->GetRepresentation(kQORConfigurationRepresentation, representation) != S_OK) return;
  const QORIExchangeConfigurationRepresentation_var configuration(representation);
  if (!configuration) return;
  QORListVal<QORIExchangeConfigModel_var> models;
  QORListVal<QORIExchangeConfigVariantClass_var> classes;
  configuration->GetModels(models);
  configuration->GetVariantClasses(classes);

  // The handle each object was answered with, by the object's identity.
  std::unordered_map<const void*, QORBaseUnknown_var> handles;
  std::vector<QORBaseUnknown_var> firsts;
  for (const QORIExchangeConfigModel_var& model : models) {
    QORBaseUnknown_var modelHandle, first;
    if (!model || FAILED(target->CreateModel(QORBaseUnknown_var(model.Get()), modelHandle)) || !modelHandle) {
      firsts.emplace_back();
      continue;
    }
    first = modelHandle;
    QORListVal<QORIExchangeConfigModelVersion_var> versions;
    model->GetVersions(versions);
    for (const QORIExchangeConfigModelVersion_var& version : versions) {
      QORBaseUnknown_var out;
      if (version && SUCCEEDED(target->CreateModelVersion(modelHandle, QORBaseUnknown_var(version.Get()), out)) && out)
        first = out;
    }
    firsts.push_back(first);
  }
  for (const QORIExchangeConfigVariantClass_var& variantClass : classes) {
    QORBaseUnknown_var classHandle;
    if (!variantClass || FAILED(target->CreateVariantClass(QORBaseUnknown_var(variantClass.Get()), classHandle)))
      continue;
    if (classHandle) handles[Identity(variantClass.Get())] = classHandle;
    QORUnicodeString key;
    variantClass->GetKey(key);
    QORListVal<QORIExchangeConfigVariant_var> variants;
    variantClass->GetVariants(variants);
    for (const QORIExchangeConfigVariant_var& variant : variants) {
      QORBaseUnknown_var out;
      if (variant && SUCCEEDED(target->CreateVariant(QORBaseUnknown_var(variant.Get()), key, out)) && out)
        handles[Identity(variant.Get())] = out;
    }
  }
  const auto handleOf = [&](QORBaseUnknown* object) {
    const auto it = object ? handles.find(Identity(object)) : handles.end();
    return it == handles.end() ? QORBaseUnknown_var() : it->second;
  };
  for (int i = 1; i <= models.Size(); ++i) {
    const QORIExchangeConfigModel_var& model = models[i];
    const QORBaseUnknown_var& first = firsts[static_cast<std::size_t>(i - 1)];
    if (!model || !first) continue;
    QORListVal<QORIExchangeConfigVariantClassRelationship_var> classRelationships;
    model->GetVariantClassRelationships(classRelationships);
    for (const QORIExchangeConfigVariantClassRelationship_var& relationship : classRelationships) {
      QORIExchangeConfigVariantClass_var related;
      if (!relationship) continue;
      relationship->GetVariantClass(related);
      QORBaseUnknown_var out;
      target->CreateVariantClassRelationship(first, handleOf(related.Get()), QORBaseUnknown_var(relationship.Get()), out);
    }
    QORListVal<QORIExchangeConfigVariantRelationship_var> variantRelationships;
    model->GetVariantRelationships(variantRelationships);
    for (const QORIExchangeConfigVariantRelationship_var& relationship : variantRelationships) {
      QORIExchangeConfigVariant_var related;
      if (!relationship) continue;
      relationship->GetVariant(related);
      QORBaseUnknown_var out;
      target->CreateVariantRelationship(first, handleOf(related.Get()), QORBaseUnknown_var(relationship.Get()), out);
    }
  }
}
