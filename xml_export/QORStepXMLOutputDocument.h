#pragma once
// The AP242 XML output document ("stpexpxml"), as far as the export task drives it today: it
// takes the task's calls in their order and writes nothing, so its save never reports a file.
// The XML export proper takes its place.
#include "QORIExchangeTranslator.h"

class QOR_EXPORT QORStepXMLOutputDocument : public virtual QORIExchangeOutputDocument {
 public:
  QORStepXMLOutputDocument() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "stpexpxml".
  static QORBaseUnknown* CreateComponent();

  HRESULT Initialize() override;
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override;
  HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) override;
  HRESULT Import(QORIExchangeInputDocument_var& input) override;
  // E_NOTIMPL: no XML file is written yet.
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override;
  HRESULT SetLogError(QORIExchangeLogError* log) override;

 protected:
  ~QORStepXMLOutputDocument() override = default;

 private:
  QORListValQORUnicodeString _OptionKeys;
  QORListValQORUnicodeString _OptionValues;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl);
