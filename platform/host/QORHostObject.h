#pragma once
// What every host component of this library does alike: answer one interface of its own and
// name its class.
#include "QORBaseUnknown.h"
#include "QORMetaClass.h"

namespace qorhost {

// Hands out `self` as interface I (one reference more).
template <class I, class T>
HRESULT Answer(T* self, void** out) {
  I* answer = self;
  answer->AddRef();
  *out = answer;
  return S_OK;
}

inline const QORMetaClass* Meta(QORMetaSlot& slot, const char* name) {
  return slot.Get({name, QORBaseUnknown::MetaObject()});
}

}  // namespace qorhost
