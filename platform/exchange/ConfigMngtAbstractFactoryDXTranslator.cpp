#include "ConfigMngtAbstractFactoryDXTranslator.h"

const QORMetaClass* ConfigMngtAbstractFactoryDXTranslator::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"ConfigMngtAbstractFactoryDXTranslator", AbstractFactoryDataExchangeTranslator::MetaObject()});
}

const QORMetaClass* ConfigMngtAbstractFactoryDXTranslator::GetMetaObject() const { return MetaObject(); }
