#pragma once
// The module's own interfaces: the Part 21 save service that a Part 21 output document creates by
// name ("StepExpServices") and forwards every step to, and the three export records the service
// keeps per product, product instance and representation while the host walks a structure.
// The output document hands the records to the host as the results of its call-backs and gets
// them back as arguments, so the host only ever sees them as QORBaseUnknown handles.
//
// Operations are listed in slot order; every result is an HRESULT-style code.
#include "QORIExchange.h"

class DXSdaiAppInstance;
class QORDXGvp;
class QORSTEPSdaiLinkExp;

// The export record of one product.
class QOR_EXPORT QORISTEPProductExp : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{CF13C2FB-8EE7-4C3A-8C7B-2412456D332C}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORISTEPProductExp>("QORISTEPProductExp"); }

  virtual HRESULT SetInputProd(const QORIExchangeProduct_var& product) = 0;
  virtual HRESULT SetIsRoot(unsigned char root) = 0;
  virtual HRESULT SetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*& link) = 0;
  virtual HRESULT SetSdaiSR(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT SetSdaiPD(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT SetSdaiContext(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT SetSdaiPDS(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT SetThereIsGeo(int value) = 0;
  virtual HRESULT SetExternalName(QORUnicodeString name) = 0;
  virtual HRESULT SetNbChilds(int count) = 0;
  virtual HRESULT SetGvp(QORDXGvp& gvp) = 0;
  virtual HRESULT SetItemGvp(int pendingChildren) = 0;
  virtual HRESULT SetThereIsOneVisibleInstance(short visible) = 0;
  virtual HRESULT GetInputProd(QORIExchangeProduct_var& product) = 0;
  virtual HRESULT GetIsRoot(unsigned char& root) = 0;
  virtual HRESULT GetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*& link) = 0;
  virtual HRESULT GetMySdaiLinkExp(QORSTEPSdaiLinkExp*& link) = 0;
  virtual HRESULT GetSdaiSR(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiPD(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiPD_Assy(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiPDS(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiPDS_Assy(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiContext(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiContext_Assy(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetThereIsGeo(int& value) = 0;
  virtual HRESULT GetExternalName(QORUnicodeString& name) = 0;
  virtual HRESULT GetAsmExportMode(int& mode) = 0;
  virtual HRESULT GetNbChilds(int& count) = 0;
  virtual HRESULT GetGvp(QORDXGvp& gvp) = 0;
  virtual HRESULT GetItemGvp(int& pendingChildren) = 0;
  virtual HRESULT GetThereIsOneVisibleInstance() = 0;

 protected:
  ~QORISTEPProductExp() override = default;
};
using QORISTEPProductExp_var = QORVar<QORISTEPProductExp>;

// The export record of one product instance.
class QOR_EXPORT QORISTEPInstPrdExp : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{55490B1B-C809-4F72-99C6-204B24FED603}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORISTEPInstPrdExp>("QORISTEPInstPrdExp"); }

  virtual HRESULT SetFather(const QORISTEPProductExp_var& father) = 0;
  virtual HRESULT SetChild(const QORISTEPProductExp_var& child) = 0;
  virtual HRESULT SetInputInst(const QORIExchangeProductInstance_var& instance) = 0;
  virtual HRESULT SetGvp(QORDXGvp& gvp) = 0;
  virtual HRESULT SetSdaiPDS(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT SetSdaiNAUO(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetFather(QORISTEPProductExp_var& father) = 0;
  virtual HRESULT GetChild(QORISTEPProductExp_var& child) = 0;
  virtual HRESULT GetInputInst(QORIExchangeProductInstance_var& instance) = 0;
  virtual HRESULT GetGvp(QORDXGvp& gvp) = 0;
  virtual HRESULT GetSdaiPDS(DXSdaiAppInstance*& instance) = 0;
  virtual HRESULT GetSdaiNAUO(DXSdaiAppInstance*& instance) = 0;

 protected:
  ~QORISTEPInstPrdExp() override = default;
};
using QORISTEPInstPrdExp_var = QORVar<QORISTEPInstPrdExp>;

// The export record of one representation (the host document that holds it).
class QOR_EXPORT QORISTEPGeoRepExp : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{193CC011-8D79-48F5-B9D2-7682E91AC423}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORISTEPGeoRepExp>("QORISTEPGeoRepExp"); }

  virtual HRESULT SetInputDoc(const QORIExchangeInputDocument_var& document) = 0;
  virtual HRESULT SetFatherPrd(const QORISTEPProductExp_var& product) = 0;
  virtual HRESULT GetInputDoc(QORIExchangeInputDocument_var& document) = 0;
  virtual HRESULT GetFatherPrd(QORISTEPProductExp_var& product) = 0;
  // S_OK for a representation that is tessellated only, else E_FAIL.
  virtual HRESULT IsGeoTess() = 0;

 protected:
  ~QORISTEPGeoRepExp() override = default;
};
using QORISTEPGeoRepExp_var = QORVar<QORISTEPGeoRepExp>;

// The Part 21 save service of one output document.
class QOR_EXPORT QORIStepExportServices : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{6D399160-E17A-4672-ABF1-2C9E9164F870}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIStepExportServices>("QORIStepExportServices");
  }

  // Begins a save: writer services, options, SDAI context, repository and root model.
  virtual HRESULT Init() = 0;
  // A new product record in `record` (empty when none could be made).
  virtual HRESULT CreateProductExp(const QORIExchangeProduct_var& product, QORISTEPProductExp_var& record,
                                   unsigned char root) = 0;
  virtual HRESULT CreateInstPrdExp(const QORISTEPProductExp_var& father, const QORISTEPProductExp_var& child,
                                   QORISTEPInstPrdExp_var& record) = 0;
  virtual HRESULT SetInputInstance(const QORIExchangeProductInstance_var& instance,
                                   const QORISTEPInstPrdExp_var& record) = 0;
  virtual HRESULT CreateGeoRepExp(const QORIExchangeInputDocument_var& document, QORISTEPGeoRepExp_var& record) = 0;
  virtual HRESULT AddGeoRepToProduct(const QORISTEPProductExp_var& product, const QORISTEPGeoRepExp_var& representation) = 0;
  // Writes the recorded product structure for the output path.
  virtual HRESULT SaveAsStep(QORUnicodeString path) = 0;
  virtual HRESULT EndSave() = 0;
  virtual HRESULT PrepareAnnotationSetExport(const QORIExchangeInputDocument_var& document) = 0;
  virtual HRESULT WriteAnnotationSets() = 0;
  virtual HRESULT GetRootSdaiData() = 0;
  virtual HRESULT DeleteModel() = 0;

 protected:
  ~QORIStepExportServices() override = default;
};
using QORIStepExportServices_var = QORVar<QORIStepExportServices>;
