#pragma once
// The Part 21 output document ("STEPGenExp"): the host drives it through
// QORIExchangeOutputDocument, and the product-structure walk of its translator base calls it back
// through QORIExchangeTranslator. It keeps no export data of its own: every step goes to the save
// service ("StepExpServices") it creates at Initialize.
#include "AbstractFactoryDataExchangeTranslator.h"
#include "QORIExchangeTranslator.h"
#include "QORIStepExportServices.h"

class QORStepOptionsFromVorn;

class QOR_EXPORT QORSTEPOutputDoc : public AbstractFactoryDataExchangeTranslator,
                                    public virtual QORIExchangeOutputDocument,
                                    public virtual QORIExchangeTranslator {
 public:
  // The XML export makes one per geometry file this way; the host makes it by name.
  QORSTEPOutputDoc() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORSTEPOutputDoc* CreateItself() { return nullptr; }
  // The creation function registered under "STEPGenExp".
  static QORBaseUnknown* CreateComponent();

  // QORIExchangeOutputDocument
  HRESULT Initialize() override;
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override;
  HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) override;
  HRESULT Import(QORIExchangeInputDocument_var& input) override;
  // The save, the annotation sets and the end of save of the service; the first failure among
  // them, and E_FAIL without a service, so that a host never takes a failed save for a file.
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override;
  HRESULT SetLogError(QORIExchangeLogError* log) override;

  // QORIExchangeTranslator: each call-back answers E_FAIL without a save service.
  HRESULT CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                 QORBaseUnknown_var& out, unsigned char root) override;
  HRESULT UpdateProductReference(const QORIExchangeProduct_var& product, QORBaseUnknown_var& reference) override;
  // 0, or 1 when the placement mirrors or scales the component (it is reported and written all
  // the same).
  HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var& father, const QORBaseUnknown_var& child,
                                         const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& out) override;
  HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& reference) override;
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString& name1,
                             const QORUnicodeString& name2, QORBaseUnknown_var& out) override;
  HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document, QORBaseUnknown_var& out) override;
  HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var& instance,
                                                 const QORBaseUnknown_var& applicativeData,
                                                 QORBaseUnknown_var& out) override;
  HRESULT InitMappingLifeCycle() override;
  HRESULT CloseMappingLifeCycle() override;

  // Hands the instance to its record and reports a mirrored or scaled placement: the service's
  // failure, else 0 or 1.
  HRESULT ApplyProdInstanceAttributAndTransformation(const QORISTEPProductExp_var& father,
                                                     const QORIExchangeProductInstance_var& instance,
                                                     const QORISTEPInstPrdExp_var& record);

 protected:
  ~QORSTEPOutputDoc() override = default;

 private:
  QORStepOptionsFromVorn* OptionStore();
  // The pairs every import hands to the walk, from the STEP options.
  void AppendImportOptions();
  // ("ExportHiddenBodiesMode", "False") while hidden bodies are not exported.
  void AppendHiddenBodiesOption();
  void AppendOption(const char* key, const char* value);

  QORIStepExportServices_var _Services;
  QORStepOptionsFromVorn* _OptionStore = nullptr;
};

// The forwarding-object creators of the document's two interfaces.
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDoc(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORSTEPOutputDoc(QORBaseUnknown* impl);
