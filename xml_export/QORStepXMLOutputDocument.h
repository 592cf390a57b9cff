#pragma once
// The AP242 XML output document ("stpexpxml"). The export task drives it through
// QORIExchangeOutputDocument; the walk of its configuration-management translator base calls it
// back for every product and product instance, which one product-structure writer
// (QORStepXMLWriterPS) writes into one document; SaveAs writes that document as the ".stpx"
// target.
//
// Representations are not converted (no "_Rep.stp" geometry file is written) and the writer
// has no PDM writer; configuration objects, applicative data, ".stpxZ" and ".stpA" targets are
// not served yet.
#include "ConfigMngtAbstractFactoryDXTranslator.h"
#include "QORIExchangeTranslator.h"
#include "QORStepXMLWritersMap.h"

class QOR_EXPORT QORStepXMLOutputDocument : public ConfigMngtAbstractFactoryDXTranslator,
                                            public virtual QORIExchangeOutputDocument,
                                            public virtual QORIExchangeTranslator,
                                            public virtual QORIExchangeConfigMngtTranslator,
                                            public virtual QORIExchangeTranslatorTmp {
 public:
  QORStepXMLOutputDocument() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "stpexpxml".
  static QORBaseUnknown* CreateComponent();

  // ---- QORIExchangeOutputDocument
  // Reads the assembly mode. S_OK.
  HRESULT Initialize() override;
  // The base's lists, extended with ("ExportHiddenBodiesMode", "False") while hidden bodies are
  // not exported, and every pair handed to the exchange-option store.
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override;
  HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) override;
  // E_INVALIDARG without input; otherwise the walk's result.
  HRESULT Import(QORIExchangeInputDocument_var& input) override;
  // Saves every writer's document into the target's folder, a writer without file name under the
  // target's name with the extension ".stpx". E_INVALIDARG without path, E_NOTIMPL for ".stpxZ"
  // (or with STEP compression on) and ".stpA" targets, E_UNEXPECTED for any other extension,
  // E_FAIL when there is nothing to save; else the first failed save, or S_OK.
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override;
  HRESULT SetLogError(QORIExchangeLogError* log) override;

  // ---- QORIExchangeTranslator
  // The product's part, in the one shared writer; `out` carries its part view.
  HRESULT CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                 QORBaseUnknown_var& out, unsigned char root) override;
  HRESULT UpdateProductReference(const QORIExchangeProduct_var& product, QORBaseUnknown_var& reference) override;
  // The instance's occurrence in the parent's view, written by the parent's writer; `out`
  // carries the usage relationship (null when none was written). S_OK.
  HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var& father, const QORBaseUnknown_var& child,
                                         const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& out) override;
  HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& reference) override;
  // Representations are not converted: S_OK, nothing written.
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString& name1,
                             const QORUnicodeString& name2, QORBaseUnknown_var& out) override;
  HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  // Applicative data is not written: S_FALSE (E_INVALIDARG without document).
  HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document, QORBaseUnknown_var& out) override;
  HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var& instance,
                                                 const QORBaseUnknown_var& applicativeData,
                                                 QORBaseUnknown_var& out) override;
  HRESULT InitMappingLifeCycle() override;
  HRESULT CloseMappingLifeCycle() override;

  // ---- QORIExchangeConfigMngtTranslator: not served yet (E_NOTIMPL)
  HRESULT CreateModel(const QORBaseUnknown_var& model, QORBaseUnknown_var& out) override;
  HRESULT CreateModelVersion(const QORBaseUnknown_var& model, const QORBaseUnknown_var& version,
                             QORBaseUnknown_var& out) override;
  HRESULT CreateVariantClass(const QORBaseUnknown_var& variantClass, QORBaseUnknown_var& out) override;
  HRESULT CreateVariant(const QORBaseUnknown_var& variant, const QORUnicodeString& name, QORBaseUnknown_var& out) override;
  HRESULT CreateVariantClassRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                         const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) override;
  HRESULT CreateVariantRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                    const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) override;

  // ---- QORIExchangeTranslatorTmp
  // Representations are not converted: S_OK, nothing written.
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORIExchangeProduct_var& product,
                             const QORUnicodeString& name, QORBaseUnknown_var& out) override;
  HRESULT EndPartProcessForInstance(const QORIExchangeProductInstance_var& instance) override;
  HRESULT CreateProductApplicativeDataReference(QORIExchangeProduct_var product,
                                                QORListValQORIExchangeRepresentation_var& list) override;
  HRESULT CreateProductApplicativeDataReferenceInstance(QORIExchangeProductInstance_var instance,
                                                        QORIExchangeProduct_var product,
                                                        QORListValQORIExchangeRepresentation_var& list) override;

  // The writer that writes every product (the writer registered first), null before the first
  // product.
  QORStepXMLWriterPS* GetNonNestedWriter() const;

 protected:
  ~QORStepXMLOutputDocument() override;

 private:
  // The writer of the element's part version; E_INVALIDARG for a null element, E_FAIL when none.
  HRESULT GetAssociatedWriterToPartView(const QORStepXMLNode& node, QORStepXMLWriterPS*& writer) const;
  QORStepXMLWritersMap _Writers;
  int _AssemblyMode = 7;
  QORIExchangeLogError_var _LogError;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeConfigMngtTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeTranslatorTmpQORStepXMLOutputDocument(QORBaseUnknown* impl);
