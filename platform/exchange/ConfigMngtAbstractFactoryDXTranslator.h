#pragma once
// The host's configuration-management translator base: the product-structure translator base
// of an output document that also answers QORIExchangeConfigMngtTranslator and
// QORIExchangeTranslatorTmp. Its Import first reports the input's configuration objects (its
// "ConfigurationRepresentation"), when the document answers QORIExchangeConfigMngtTranslator:
//   for each model: CreateModel(model, out), then CreateModelVersion(model handle, version, out)
//     for each of its versions in order;
//   for each variant class: CreateVariantClass(class, out), then CreateVariant(variant, the
//     class's key, out) for each of its variants;
//   for each model: CreateVariantClassRelationship(first, class handle, relationship, out) and
//     CreateVariantRelationship(first, variant handle, relationship, out) for each of its
//     relationships, `first` being the handle of the model's last version (the model's own when
//     it has none).
// A call-back that fails leaves out what needs its handle; the walk goes on. Then it walks the
// product structure as the base does.
#include "AbstractFactoryDataExchangeTranslator.h"
#include "QORIExchangeConfigMngtTranslator.h"

class QOR_EXPORT ConfigMngtAbstractFactoryDXTranslator : public AbstractFactoryDataExchangeTranslator {
 public:
  ConfigMngtAbstractFactoryDXTranslator() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // The configuration objects, then the base's walk and its result. E_INVALIDARG without input.
  HRESULT Import(QORIExchangeInputDocument_var& input);

 protected:
  ~ConfigMngtAbstractFactoryDXTranslator() override = default;

 private:
  void ReportConfiguration(const QORIExchangeInputDocument_var& input);
};
