#pragma once
// The export record of one product: the host product, the model link it is written into and the
// SDAI instances the product writer made for it, so that instances, representations and the end
// of save find them. It also decides, when geometry is recorded, whether the product gets a
// model (and file) of its own.
#include "QORDXGvp.h"
#include "QORIStepExportServices.h"

class QOR_EXPORT QORSTEPProductExp : public virtual QORISTEPProductExp {
 public:
  QORSTEPProductExp() = default;
  // `fatherLink` is the link of the model the product goes into by default; not owned.
  QORSTEPProductExp(QORSTEPSdaiLinkExp*& fatherLink, int assemblyMode)
      : _FatherLink(fatherLink), _AsmMode(assemblyMode) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORSTEPProductExp* CreateItself() { return nullptr; }

  HRESULT SetInputProd(const QORIExchangeProduct_var& product) override;
  HRESULT SetIsRoot(unsigned char root) override;
  HRESULT SetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*& link) override;
  HRESULT SetSdaiSR(DXSdaiAppInstance*& instance) override;
  HRESULT SetSdaiPD(DXSdaiAppInstance*& instance) override;
  HRESULT SetSdaiContext(DXSdaiAppInstance*& instance) override;
  HRESULT SetSdaiPDS(DXSdaiAppInstance*& instance) override;
  // In assembly modes 2 and above the first non-zero value opens a model of the product's own;
  // later calls keep it. Below 2 the product writes into its father's model.
  HRESULT SetThereIsGeo(int value) override;
  HRESULT SetExternalName(QORUnicodeString name) override;
  HRESULT SetNbChilds(int count) override;
  HRESULT SetGvp(QORDXGvp& gvp) override;
  HRESULT SetItemGvp(int pendingChildren) override;
  HRESULT SetThereIsOneVisibleInstance(short visible) override;
  HRESULT GetInputProd(QORIExchangeProduct_var& product) override;
  HRESULT GetIsRoot(unsigned char& root) override;
  HRESULT GetFatherSdaiLinkExp(QORSTEPSdaiLinkExp*& link) override;
  HRESULT GetMySdaiLinkExp(QORSTEPSdaiLinkExp*& link) override;
  HRESULT GetSdaiSR(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiPD(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiPD_Assy(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiPDS(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiPDS_Assy(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiContext(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiContext_Assy(DXSdaiAppInstance*& instance) override;
  HRESULT GetThereIsGeo(int& value) override;
  HRESULT GetExternalName(QORUnicodeString& name) override;
  HRESULT GetAsmExportMode(int& mode) override;
  HRESULT GetNbChilds(int& count) override;
  HRESULT GetGvp(QORDXGvp& gvp) override;
  HRESULT GetItemGvp(int& pendingChildren) override;
  HRESULT GetThereIsOneVisibleInstance() override;

  // Whether the own link is one this record opened (and will release).
  bool OwnsLink() const { return _OwnsLink; }

 protected:
  ~QORSTEPProductExp() override;

 private:
  // Opens a fresh model on the father link's repository as the record's own.
  void OpenOwnLink();
  void ReleaseOwnLink();

  QORSTEPSdaiLinkExp* _FatherLink = nullptr;
  QORSTEPSdaiLinkExp* _MyLink = nullptr;
  QORIExchangeProduct_var _InputProd;
  unsigned char _IsRoot = 0;
  DXSdaiAppInstance* _SR = nullptr;
  DXSdaiAppInstance* _PD = nullptr;
  DXSdaiAppInstance* _PDAssy = nullptr;
  DXSdaiAppInstance* _PDS = nullptr;
  DXSdaiAppInstance* _PDSAssy = nullptr;
  DXSdaiAppInstance* _Context = nullptr;
  DXSdaiAppInstance* _ContextAssy = nullptr;
  bool _OwnsLink = false;
  int _AsmMode = 1;
  int _ThereIsGeo = 0;
  int _NbChilds = 0;
  QORUnicodeString _ExternalName;
  QORDXGvp _Gvp;  // validation data of the product, gathered from its geometry and components
  int _ItemGvp = 0;
  short _OneVisibleInstance = 0;
};

QOR_EXPORT QORBaseUnknown* CreateBOAQORISTEPProductExpQORSTEPProductExp(QORBaseUnknown* impl);
