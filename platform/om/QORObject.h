#pragma once
// A platform object of a late type: besides what its class answers, it answers the interfaces
// that the data extensions of its late type implement (QORExtension.h), each made on the first
// request and kept for the object's life. A host component gives such an object its behaviour
// by registering an extension of the late type; without one the object answers nothing more.
//
//   QORVar<QORObject> log = QORMake<QORObject>("VornTarnLOGFILE");
//   QORIExchangeLogError_var errors(log.Get());  // null unless a component extends the type
#include <string>

#include "QORBaseUnknown.h"
#include "QORExtension.h"
#include "QORMetaClass.h"

class QOR_EXPORT QORObject : public QORBaseUnknown {
 public:
  explicit QORObject(std::string lateType, std::string name = {});

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const std::string& GetLateType() const { return lateType_; }
  const std::string& GetName() const { return name_; }

 protected:
  ~QORObject() override = default;

 private:
  std::string lateType_;
  std::string name_;
  QORExtensible extensions_;
};
