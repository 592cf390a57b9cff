#pragma once
// The host's interface of an exchange task: one operation that runs the whole task. The host
// platform's exchange headers do not carry it yet, so the module declares it here.
#include "QORIExchange.h"

class QOR_EXPORT QORIExchangeProgressTask : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{8ADC9A3F-8BAC-4F47-BD88-B63DAD0FBA91}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeProgressTask>("QORIExchangeProgressTask");
  }

  // Runs the task; the task's own result code.
  virtual HRESULT PerformDXTask() = 0;

 protected:
  ~QORIExchangeProgressTask() override = default;
};
using QORIExchangeProgressTask_var = QORVar<QORIExchangeProgressTask>;
