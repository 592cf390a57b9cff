/*
 * Asks the object's own class for an interface first and the late type's extensions only after
 * E_NOINTERFACE, so an extension cannot replace a built-in answer.
 */
#include "QORObject.h"

// extensions_ is declared after lateType_, so the string passed to it is already built.
QORObject::QORObject(std::string lateType, std::string name)
    : lateType_(std::move(lateType)), name_(std::move(name)), extensions_(this, lateType_.c_str()) {}

const QORMetaClass* QORObject::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORObject", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORObject::GetMetaObject() const { return MetaObject(); }

HRESULT QORObject::QueryInterface(const IID& iid, void** out) {
  const HRESULT own = QORBaseUnknown::QueryInterface(iid, out);
  if (own != E_NOINTERFACE) return own;
  return extensions_.QueryExtension(iid, out);
}
