#pragma once
// How the export records set and hand out their fields: the value is stored or copied out
// whatever it is, and a null one answers E_FAIL so callers can tell an unset field.
#include "QORHResult.h"

namespace qor_record {

template <class H>
HRESULT Store(H& field, const H& value) {
  field = value;
  return value ? S_OK : E_FAIL;
}

template <class H>
HRESULT Give(H& out, const H& value) {
  out = value;
  return value ? S_OK : E_FAIL;
}

}  // namespace qor_record
