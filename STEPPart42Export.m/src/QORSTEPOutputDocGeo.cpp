#include "QORSTEPOutputDocGeo.h"

#include "QORSTEPSdaiLinkExp.h"
#include "QORStepIdentificationAttributes.h"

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

HRESULT QORSTEPOutputDocGeo::SaveAs(const QORUnicodeString* path) {
  if (!path || !_Product) return S_OK;
  int geometry = 0, mode = 0;
  _Product->GetThereIsGeo(geometry);
  _Product->GetAsmExportMode(mode);
  QORSTEPSdaiLinkExp *own = nullptr, *father = nullptr;
  _Product->GetMySdaiLinkExp(own);
  _Product->GetFatherSdaiLinkExp(father);
  if (!geometry || mode < 2 || !own || own == father || !own->model) return S_OK;
  // Identifier attributes still queued for the model would point into it once it is gone.
  CreateUUIDAttribute_discard(own->model);
  QORDXUnicodeString archive(_StpaPath);
  return own->CloseSDAIModel(*path, !_StpaPath.IsEmpty(), _StpaPath.IsEmpty() ? nullptr : &archive);
}
