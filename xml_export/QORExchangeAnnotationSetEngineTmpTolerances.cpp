// The annotation-set engine's converters of dimensional sizes, dimensional locations and
// geometric tolerances. Not written yet: each such item is left out, and the log says so.
#include "QORExchangeAnnotationSetEngineTmp.h"

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDimensionalSize(const QORBaseUnknown_var&, QORUnicodeString&) {
  _Why = "dimensions are not written yet";
  return E_NOTIMPL;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDimensionalLocation(const QORBaseUnknown_var&, QORUnicodeString&) {
  _Why = "dimensions are not written yet";
  return E_NOTIMPL;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertGeometricalTolerance(const QORBaseUnknown_var&, QORUnicodeString&) {
  _Why = "geometric tolerances are not written yet";
  return E_NOTIMPL;
}
