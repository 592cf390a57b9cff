#include "QORStepXMLOutputDocument.h"

#include "QORTie.h"

const QORMetaClass* QORStepXMLOutputDocument::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLOutputDocument", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLOutputDocument::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORStepXMLOutputDocument::CreateComponent() { return new QORStepXMLOutputDocument; }

HRESULT QORStepXMLOutputDocument::Initialize() { return S_OK; }

HRESULT QORStepXMLOutputDocument::SetConversionOptions(const QORListValQORUnicodeString& keys,
                                                       const QORListValQORUnicodeString& values) {
  _OptionKeys = keys;
  _OptionValues = values;
  return keys.Size() == values.Size() ? S_OK : S_FALSE;
}

HRESULT QORStepXMLOutputDocument::GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) {
  const int at = _OptionKeys.Locate(name);
  status = at && at <= _OptionValues.Size() ? 1 : 0;
  text = status ? _OptionValues[at] : QORUnicodeString();
  return status ? S_OK : S_FALSE;
}

HRESULT QORStepXMLOutputDocument::Import(QORIExchangeInputDocument_var& input) { return input ? S_OK : E_INVALIDARG; }

HRESULT QORStepXMLOutputDocument::SaveAs(const QORUnicodeString*) { return E_NOTIMPL; }

HRESULT QORStepXMLOutputDocument::Close() { return S_OK; }

HRESULT QORStepXMLOutputDocument::SetLogError(QORIExchangeLogError*) { return S_OK; }

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORStepXMLOutputDocument>(impl);
}
