#pragma once
// The host's configuration-management translator base: the product-structure translator base
// of an output document that also answers QORIExchangeConfigMngtTranslator and
// QORIExchangeTranslatorTmp. Its Import is the product-structure walk of the base, unchanged:
// the input's configuration objects are not reported yet.
#include "AbstractFactoryDataExchangeTranslator.h"
#include "QORIExchangeConfigMngtTranslator.h"

class QOR_EXPORT ConfigMngtAbstractFactoryDXTranslator : public AbstractFactoryDataExchangeTranslator {
 public:
  ConfigMngtAbstractFactoryDXTranslator() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

 protected:
  ~ConfigMngtAbstractFactoryDXTranslator() override = default;
};
