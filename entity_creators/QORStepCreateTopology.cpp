// The component itself: meta-class, creation and tie functions, and the slots this service does
// not provide, which answer E_NOTIMPL and leave their out instance alone.
#include "QORStepCreateTopology.h"

#include "QORTie.h"

const QORMetaClass* QORStepCreateTopology::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepCreateTopology", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORStepCreateTopology::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* CreateQORStepCreateTopology() {
  return static_cast<QORISDAIWriteTopology*>(new QORStepCreateTopology());
}

QORBaseUnknown* CreateTIEQORISDAIWriteTopologyQORStepCreateTopology(QORBaseUnknown* impl) {
  return QORCreateTIE<QORISDAIWriteTopology, QORStepCreateTopology>(impl);
}

HRESULT QORStepCreateTopology::Reserved27(Instance&, DXSdaiModel*, void*, void*, void*) { return E_NOTIMPL; }
HRESULT QORStepCreateTopology::Reserved28(Instance&, DXSdaiModel*) { return E_NOTIMPL; }
HRESULT QORStepCreateTopology::Reserved29(Instance&, DXSdaiModel*, List, int, int) { return E_NOTIMPL; }
HRESULT QORStepCreateTopology::Reserved30(Instance&, DXSdaiModel*, DXSdaiAppInstance*, int, QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT QORStepCreateTopology::Reserved31(Instance&, DXSdaiModel*, DXSdaiAppInstance*, int, List, int,
                                          QORUnicodeString) {
  return E_NOTIMPL;
}
