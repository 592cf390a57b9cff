#pragma once
// The host's PDM and life-cycle data beside the product structure: the documents of a product,
// the files of a document, the filtering options a document was made with, the named extensions
// of a product and its geolocation. Operations are listed in slot order; lists are numbered from
// 1 and emptied first. Life-cycle data itself (identifiers, versions, dates, maturity, attributes)
// is QORIExchangeProductLifeCycle, the document header QORIExchangeDocumentHeaderInfo.
#include "QORIExchange.h"

// Every document of a product, its geometry document first.
class QOR_EXPORT QORIExchangeProductDocuments : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeProductDocuments, "{5C0E7C1B-3D8A-4E55-9A0B-6F1D2E3A4B71}")

  virtual HRESULT GetProductDocuments(QORListVal<QORIExchangeInputDocument_var>& documents) = 0;
};
using QORIExchangeProductDocuments_var = QORVar<QORIExchangeProductDocuments>;

// The files a document consists of (a datasheet of several files), as paths.
class QOR_EXPORT QORIExchangeDocumentFiles : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeDocumentFiles, "{8A41D2F0-77C3-4B1E-9D62-1E5C0B7A9F32}")

  virtual HRESULT GetDocumentFiles(QORListValQORUnicodeString& paths) = 0;
};
using QORIExchangeDocumentFiles_var = QORVar<QORIExchangeDocumentFiles>;

// The filtering options a document's representations were taken with.
class QOR_EXPORT QORIExchangeFilteringOptions : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeFilteringOptions, "{E2B7A913-0C4D-4F8E-B1A6-3D9F5C2E7A04}")

  // Whether the tessellated representation was asked for rather than the exact one.
  virtual HRESULT IsTessellatedRepresentationRequested(bool& tessellated) = 0;
};
using QORIExchangeFilteringOptions_var = QORVar<QORIExchangeFilteringOptions>;

// The named extensions of a product, each a set of user properties.
class QOR_EXPORT QORIExchangeProductWithExtension : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeProductWithExtension, "{41F6C8D2-9B3E-4A7F-8C15-D2E0A6B3F918}")

  virtual HRESULT GetExtensionCount(int& count) = 0;
  // Extensions are counted from 1; E_INVALIDARG outside 1..count.
  virtual HRESULT GetExtensionName(int index, QORUnicodeString& name) = 0;
  virtual HRESULT GetExtension(int index, QORIExchangeUserProperties_var& properties) = 0;
};
using QORIExchangeProductWithExtension_var = QORVar<QORIExchangeProductWithExtension>;

// Where a product stands on the earth.
class QOR_EXPORT QORIExchangeGeoLocation : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeGeoLocation, "{9D3A5E71-2C8B-4F06-A4E9-7B1C0D5F6E23}")

  // The coordinate reference system: description, authority, version, code, then four texts the
  // exporters do not read. E_FAIL when the product has none.
  virtual HRESULT GetCoordinateReferenceSystem(QORUnicodeString texts[8]) = 0;
  // The location's properties: names, values and value types ("length" values in millimetres).
  virtual HRESULT GetGeoLocationProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                           QORListValQORUnicodeString& types) = 0;
};
using QORIExchangeGeoLocation_var = QORVar<QORIExchangeGeoLocation>;
