#include "QORSTEPOutputDocGeo.h"

#include "QORSTEPSdaiLinkExp.h"

QORSTEPOutputDocGeo::QORSTEPOutputDocGeo(QORISTEPProductExp_var& product) : _Product(product) {
  if (!product) return;
  QORSTEPSdaiLinkExp* link = nullptr;
  if (FAILED(product->GetMySdaiLinkExp(link)) || !link) product->GetFatherSdaiLinkExp(link);
  if (link) _SdaiModel = link->model;
  product->GetSdaiPDS(_SdaiPDS);
  product->GetSdaiContext(_SdaiContext);
}

const QORMetaClass* QORSTEPOutputDocGeo::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPOutputDocGeo", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORSTEPOutputDocGeo::GetMetaObject() const { return MetaObject(); }
