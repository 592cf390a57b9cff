#pragma once
// The export record of one representation: the host document that holds it and the product
// record it is attached to.
#include "QORIStepExportServices.h"

class QOR_EXPORT QORSTEPGeoRepExp : public virtual QORISTEPGeoRepExp {
 public:
  QORSTEPGeoRepExp() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORSTEPGeoRepExp* CreateItself() { return nullptr; }

  HRESULT SetInputDoc(const QORIExchangeInputDocument_var& document) override;
  HRESULT SetFatherPrd(const QORISTEPProductExp_var& product) override;
  HRESULT GetInputDoc(QORIExchangeInputDocument_var& document) override;
  HRESULT GetFatherPrd(QORISTEPProductExp_var& product) override;
  HRESULT IsGeoTess() override;

 protected:
  ~QORSTEPGeoRepExp() override = default;

 private:
  QORIExchangeInputDocument_var _InputDoc;
  QORISTEPProductExp_var _FatherPrd;
};

QOR_EXPORT QORBaseUnknown* CreateBOAQORISTEPGeoRepExpQORSTEPGeoRepExp(QORBaseUnknown* impl);
