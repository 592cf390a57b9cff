#pragma once
// The export record of one product instance: its father and child product records, the host
// instance, and the usage occurrence and its product definition shape once they are written.
#include "QORDXGvp.h"
#include "QORIStepExportServices.h"

class QOR_EXPORT QORSTEPInstPrdExp : public virtual QORISTEPInstPrdExp {
 public:
  QORSTEPInstPrdExp() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORSTEPInstPrdExp* CreateItself() { return nullptr; }

  HRESULT SetFather(const QORISTEPProductExp_var& father) override;
  HRESULT SetChild(const QORISTEPProductExp_var& child) override;
  HRESULT SetInputInst(const QORIExchangeProductInstance_var& instance) override;
  HRESULT SetGvp(QORDXGvp& gvp) override;
  HRESULT SetSdaiPDS(DXSdaiAppInstance*& instance) override;
  HRESULT SetSdaiNAUO(DXSdaiAppInstance*& instance) override;
  HRESULT GetFather(QORISTEPProductExp_var& father) override;
  HRESULT GetChild(QORISTEPProductExp_var& child) override;
  HRESULT GetInputInst(QORIExchangeProductInstance_var& instance) override;
  HRESULT GetGvp(QORDXGvp& gvp) override;
  HRESULT GetSdaiPDS(DXSdaiAppInstance*& instance) override;
  HRESULT GetSdaiNAUO(DXSdaiAppInstance*& instance) override;

 protected:
  ~QORSTEPInstPrdExp() override = default;

 private:
  QORISTEPProductExp_var _Father, _Child;
  QORIExchangeProductInstance_var _InputInst;
  DXSdaiAppInstance* _PDS = nullptr;
  DXSdaiAppInstance* _NAUO = nullptr;
  QORDXGvp _Gvp;  // validation data of the occurrence, moved up the assembly
};

QOR_EXPORT QORBaseUnknown* CreateBOAQORISTEPInstPrdExpQORSTEPInstPrdExp(QORBaseUnknown* impl);
