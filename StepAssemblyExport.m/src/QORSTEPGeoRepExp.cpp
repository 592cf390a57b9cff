#include "QORSTEPGeoRepExp.h"

#include "QORSTEPRecordFields.h"
#include "QORTie.h"

using qor_record::Give;
using qor_record::Store;

const QORMetaClass* QORSTEPGeoRepExp::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPGeoRepExp", QORISTEPGeoRepExp::MetaObject()});
}
const QORMetaClass* QORSTEPGeoRepExp::GetMetaObject() const { return MetaObject(); }

HRESULT QORSTEPGeoRepExp::SetInputDoc(const QORIExchangeInputDocument_var& document) {
  return Store(_InputDoc, document);
}
HRESULT QORSTEPGeoRepExp::SetFatherPrd(const QORISTEPProductExp_var& product) { return Store(_FatherPrd, product); }
HRESULT QORSTEPGeoRepExp::GetInputDoc(QORIExchangeInputDocument_var& document) { return Give(document, _InputDoc); }
HRESULT QORSTEPGeoRepExp::GetFatherPrd(QORISTEPProductExp_var& product) { return Give(product, _FatherPrd); }

HRESULT QORSTEPGeoRepExp::IsGeoTess() {
  if (!_InputDoc) return E_FAIL;
  QORIExchangeRepresentation_var tessellated, brep;
  if (_InputDoc->GetRepresentation(kQORTessellatedRepresentation, tessellated) != S_OK) tessellated = nullptr;
  if (_InputDoc->GetRepresentation(kQORBoundaryRepresentation, brep) != S_OK) brep = nullptr;
  return tessellated && !brep ? S_OK : E_FAIL;
}

QORBaseUnknown* CreateBOAQORISTEPGeoRepExpQORSTEPGeoRepExp(QORBaseUnknown* impl) {
  return QORCreateBOA<QORISTEPGeoRepExp, QORSTEPGeoRepExp>(impl);
}
