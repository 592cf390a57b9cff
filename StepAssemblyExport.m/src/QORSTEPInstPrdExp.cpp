#include "QORSTEPInstPrdExp.h"

#include "QORSTEPRecordFields.h"
#include "QORTie.h"

using qor_record::Give;
using qor_record::Store;

const QORMetaClass* QORSTEPInstPrdExp::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPInstPrdExp", QORISTEPInstPrdExp::MetaObject()});
}
const QORMetaClass* QORSTEPInstPrdExp::GetMetaObject() const { return MetaObject(); }

HRESULT QORSTEPInstPrdExp::SetFather(const QORISTEPProductExp_var& father) { return Store(_Father, father); }
HRESULT QORSTEPInstPrdExp::SetChild(const QORISTEPProductExp_var& child) { return Store(_Child, child); }
HRESULT QORSTEPInstPrdExp::SetInputInst(const QORIExchangeProductInstance_var& instance) {
  return Store(_InputInst, instance);
}
HRESULT QORSTEPInstPrdExp::SetGvp(QORDXGvp& gvp) {
  _Gvp = gvp;
  return S_OK;
}
HRESULT QORSTEPInstPrdExp::SetSdaiPDS(DXSdaiAppInstance*& instance) { return Store(_PDS, instance); }
HRESULT QORSTEPInstPrdExp::SetSdaiNAUO(DXSdaiAppInstance*& instance) { return Store(_NAUO, instance); }
HRESULT QORSTEPInstPrdExp::GetFather(QORISTEPProductExp_var& father) { return Give(father, _Father); }
HRESULT QORSTEPInstPrdExp::GetChild(QORISTEPProductExp_var& child) { return Give(child, _Child); }
HRESULT QORSTEPInstPrdExp::GetInputInst(QORIExchangeProductInstance_var& instance) {
  return Give(instance, _InputInst);
}
HRESULT QORSTEPInstPrdExp::GetGvp(QORDXGvp& gvp) {
  gvp = _Gvp;
  return S_OK;
}
HRESULT QORSTEPInstPrdExp::GetSdaiPDS(DXSdaiAppInstance*& instance) { return Give(instance, _PDS); }
HRESULT QORSTEPInstPrdExp::GetSdaiNAUO(DXSdaiAppInstance*& instance) { return Give(instance, _NAUO); }

QORBaseUnknown* CreateBOAQORISTEPInstPrdExpQORSTEPInstPrdExp(QORBaseUnknown* impl) {
  return QORCreateBOA<QORISTEPInstPrdExp, QORSTEPInstPrdExp>(impl);
}
