#pragma once
// The output side of an exchange: the output document a host drives, and the call-backs through
// which the host's product-structure walk (AbstractFactoryDataExchangeTranslator::Import)
// reports the structure to it. The handles an output document returns from the call-backs are
// its own objects; the walk only hands them back to later call-backs.
#include "QORIExchange.h"

class QOR_EXPORT QORIExchangeTranslator : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{64DCE5EE-8FDD-4D6E-A2BE-0E75671ED247}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORIExchangeTranslator>("QORIExchangeTranslator"); }

  // Slot 1. One call per product of the structure; `name` is the product's identifier, `root`
  // is 1 for a root of the structure. `out` receives the document's handle for the product.
  virtual HRESULT CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                         QORBaseUnknown_var& out, unsigned char root) = 0;
  // Slot 2 (not called by the walk).
  virtual HRESULT UpdateProductReference(const QORIExchangeProduct_var& product, QORBaseUnknown_var& reference) = 0;
  // Slot 3. One call per instance, with the handles returned for its father and its product.
  virtual HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var& father, const QORBaseUnknown_var& child,
                                                 const QORIExchangeProductInstance_var& instance,
                                                 QORBaseUnknown_var& out) = 0;
  // Slot 4 (not called by the walk).
  virtual HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var& instance,
                                                 QORBaseUnknown_var& reference) = 0;
  // Slot 5. One call per document holding a product's representations (or the input's own
  // representation): `name1` is the product's identifier (empty without product), `name2` the
  // representation's name.
  virtual HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString& name1,
                                     const QORUnicodeString& name2, QORBaseUnknown_var& out) = 0;
  // Slot 6. Ties a representation to its product: the handles returned for both.
  virtual HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                             QORBaseUnknown_var& out) = 0;
  // Slot 7 (not called by the walk).
  virtual HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                             QORBaseUnknown_var& out) = 0;
  // Slot 8. The input document's applicative data (annotation sets, alternates, kinematic motion).
  virtual HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document,
                                                 QORBaseUnknown_var& out) = 0;
  // Slot 9 (not called by the walk).
  virtual HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var& instance,
                                                         const QORBaseUnknown_var& applicativeData,
                                                         QORBaseUnknown_var& out) = 0;
  // Slots 10 and 11 (not called by the walk).
  virtual HRESULT InitMappingLifeCycle() = 0;
  virtual HRESULT CloseMappingLifeCycle() = 0;

 protected:
  ~QORIExchangeTranslator() override = default;
};
using QORIExchangeTranslator_var = QORVar<QORIExchangeTranslator>;

class QOR_EXPORT QORIExchangeOutputDocument : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{AB80C1F5-4FFD-43E2-AC71-2CFB9A223616}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeOutputDocument>("QORIExchangeOutputDocument");
  }

  virtual HRESULT Initialize() = 0;
  // Two parallel lists of option keys and values.
  virtual HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) = 0;
  virtual HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) = 0;
  virtual HRESULT Import(QORIExchangeInputDocument_var& input) = 0;
  virtual HRESULT SaveAs(const QORUnicodeString* path) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT SetLogError(QORIExchangeLogError* log) = 0;

 protected:
  ~QORIExchangeOutputDocument() override = default;
};
using QORIExchangeOutputDocument_var = QORVar<QORIExchangeOutputDocument>;
