#pragma once
// The output document of one representation of a product: it writes the representation's
// geometry into the product's SDAI model. Until the body export fills it in, it accepts every
// call and writes no geometry, so a save goes through with the product structure alone; SaveAs
// still closes the product's own model (per-part assembly modes) into its file.
#include "QORDXUnicodeString.h"
#include "QORIExchangeTranslator.h"
#include "QORIStepExportServices.h"

class DXSdaiModel;
class DXSdaiAppInstance;

class QOR_EXPORT QORSTEPOutputDocGeo : public virtual QORIExchangeOutputDocument {
 public:
  // A document without product record: the caller sets the three SDAI fields below.
  QORSTEPOutputDocGeo() = default;
  // Writes into the product's own model link when it has one, else into its father's.
  explicit QORSTEPOutputDocGeo(QORISTEPProductExp_var& product);

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  void SetStpaPath(const QORDXUnicodeString& path) { _StpaPath = path; }

  HRESULT Initialize() override { return S_OK; }
  HRESULT SetConversionOptions(const QORListValQORUnicodeString&, const QORListValQORUnicodeString&) override {
    return S_OK;
  }
  HRESULT GetOptionStatus(const QORUnicodeString&, int& status, QORUnicodeString& text) override {
    status = 0;
    text.Clear();
    return S_FALSE;
  }
  HRESULT Import(QORIExchangeInputDocument_var&) override { return S_OK; }
  // Closes the product's own model into `path` (into the archive set by SetStpaPath when there
  // is one) when the product has geometry and a model of its own; else nothing to do.
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override { return S_OK; }
  HRESULT SetLogError(QORIExchangeLogError*) override { return S_OK; }

  // Set directly by the save service for the annotation sets of the root product.
  DXSdaiModel* _SdaiModel = nullptr;
  DXSdaiAppInstance* _SdaiPDS = nullptr;
  DXSdaiAppInstance* _SdaiContext = nullptr;

 protected:
  ~QORSTEPOutputDocGeo() override = default;

 private:
  QORISTEPProductExp_var _Product;
  QORDXUnicodeString _StpaPath;
};
