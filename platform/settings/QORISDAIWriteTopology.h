#pragma once
// The topology writer service: writes ISO 10303-42 topology entities into an SDAI model. Its
// operations are declared with the service that provides them; until then the interface only
// carries its identifier, so that the service can be created and looked up like the geometry one.
#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORVar.h"

class QOR_EXPORT QORISDAIWriteTopology : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{3F9A6D24-81C7-4E5B-B0D2-6A1C95E7F413}");
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORISDAIWriteTopology", QORBaseUnknown::MetaObject(), "QORNull", QORMetaKind::Interface, &kIID});
  }

 protected:
  ~QORISDAIWriteTopology() override = default;
};

using QORISDAIWriteTopology_var = QORVar<QORISDAIWriteTopology>;
