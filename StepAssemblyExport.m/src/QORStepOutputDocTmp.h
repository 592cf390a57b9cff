#pragma once
// The carrier through which a representation document hands one representation's SDAI data
// (its model, four entity instances and its export context) to the host's semantic-PMI writer.
// It owns none of them. Its output-document-shaped operations exist for hosts that drive every
// document alike; the carrier writes nothing, so each of them answers E_FAIL.
#include "QORIExchange.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class QORSTEPExportInterface;

class QOR_EXPORT QORStepOutputDocTmp : public QORBaseUnknown {
 public:
  QORStepOutputDocTmp() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORStepOutputDocTmp* CreateItself() { return nullptr; }

  HRESULT InitOutput(DXSdaiModel*& model, DXSdaiAppInstance*& instance1, DXSdaiAppInstance*& instance2,
                     DXSdaiAppInstance*& instance3, DXSdaiAppInstance*& instance4, QORSTEPExportInterface*& context);
  // Fills every output and still answers E_FAIL: callers take the values, not the code.
  HRESULT GetData(DXSdaiModel*& model, DXSdaiAppInstance*& instance1, DXSdaiAppInstance*& instance2,
                  DXSdaiAppInstance*& instance3, DXSdaiAppInstance*& instance4, QORSTEPExportInterface*& context);

  HRESULT Initialize() { return E_FAIL; }
  HRESULT Close() { return E_FAIL; }
  HRESULT SetConversionOptions(const QORListValQORUnicodeString&, const QORListValQORUnicodeString&) { return E_FAIL; }
  HRESULT GetOptionStatus(const QORUnicodeString&, int&, QORUnicodeString&) { return E_FAIL; }
  HRESULT Import(QORIExchangeInputDocument_var&) { return E_FAIL; }
  HRESULT SaveAs(QORUnicodeString*) { return E_FAIL; }
  HRESULT SetLogError(QORIExchangeLogError*) { return E_FAIL; }

 protected:
  ~QORStepOutputDocTmp() override = default;

 private:
  DXSdaiModel* _Model = nullptr;
  DXSdaiAppInstance* _Instance1 = nullptr;
  DXSdaiAppInstance* _Instance2 = nullptr;
  DXSdaiAppInstance* _Instance3 = nullptr;
  DXSdaiAppInstance* _Instance4 = nullptr;
  QORSTEPExportInterface* _ExportContext = nullptr;
};
