/*
 * Keeps six borrowed pointers between two calls: InitOutput stores them, GetData hands the same
 * ones back through its reference parameters. Before the first InitOutput, GetData yields six
 * nulls, the members' defaults.
 */
#include "QORStepOutputDocTmp.h"

const QORMetaClass* QORStepOutputDocTmp::MetaObject() {
  // The slot is static, so it outlives the call and every instance reports its class through the
  // same one.
  static QORMetaSlot slot;
  return slot.Get({"QORStepOutputDocTmp", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORStepOutputDocTmp::GetMetaObject() const { return MetaObject(); }

HRESULT QORStepOutputDocTmp::InitOutput(DXSdaiModel*& model, DXSdaiAppInstance*& instance1,
                                        DXSdaiAppInstance*& instance2, DXSdaiAppInstance*& instance3,
                                        DXSdaiAppInstance*& instance4, QORSTEPExportInterface*& context) {
  // The references are only read here. A null is stored like any other value, and a second call
  // replaces all six.
  _Model = model;
  _Instance1 = instance1;
  _Instance2 = instance2;
  _Instance3 = instance3;
  _Instance4 = instance4;
  _ExportContext = context;
  return S_OK;
}

HRESULT QORStepOutputDocTmp::GetData(DXSdaiModel*& model, DXSdaiAppInstance*& instance1, DXSdaiAppInstance*& instance2,
                                     DXSdaiAppInstance*& instance3, DXSdaiAppInstance*& instance4,
                                     QORSTEPExportInterface*& context) {
  model = _Model;
  instance1 = _Instance1;
  instance2 = _Instance2;
  instance3 = _Instance3;
  instance4 = _Instance4;
  context = _ExportContext;
  return E_FAIL;
}
