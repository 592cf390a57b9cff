#pragma once
// The call-backs an output document answers beside QORIExchangeTranslator when the host's
// configuration-management walk (ConfigMngtAbstractFactoryDXTranslator) drives it: the
// configuration objects of the input (models, their versions, variant classes, variants and
// their relationships) and the second set of product-structure call-backs (a representation with
// its product, the applicative data of a product and of an instance). Configuration objects are
// handed over as plain component handles; the handles an output document returns are its own
// objects, handed back to later call-backs. Operations are listed in slot order.
#include "QORIExchange.h"

using QORListValQORIExchangeRepresentation_var = QORListVal<QORIExchangeRepresentation_var>;

class QOR_EXPORT QORIExchangeConfigMngtTranslator : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigMngtTranslator, "{39BC2F71-FB1D-4CA1-8F3F-B0B2ED2A38BD}")

  virtual HRESULT CreateModel(const QORBaseUnknown_var& model, QORBaseUnknown_var& out) = 0;
  // `model` is the handle CreateModel returned.
  virtual HRESULT CreateModelVersion(const QORBaseUnknown_var& model, const QORBaseUnknown_var& version,
                                     QORBaseUnknown_var& out) = 0;
  virtual HRESULT CreateVariantClass(const QORBaseUnknown_var& variantClass, QORBaseUnknown_var& out) = 0;
  virtual HRESULT CreateVariant(const QORBaseUnknown_var& variant, const QORUnicodeString& name,
                                QORBaseUnknown_var& out) = 0;
  // `first` and `second` are handles the document returned for the related objects.
  virtual HRESULT CreateVariantClassRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                                 const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) = 0;
  virtual HRESULT CreateVariantRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                            const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) = 0;
};
using QORIExchangeConfigMngtTranslator_var = QORVar<QORIExchangeConfigMngtTranslator>;

class QOR_EXPORT QORIExchangeTranslatorTmp : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeTranslatorTmp, "{71B9E1C1-23EA-4052-8555-DD6628B618ED}")

  // A document holding representations, with the product it belongs to (null for the input's
  // own representation) and the representation's name.
  virtual HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document,
                                     const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                     QORBaseUnknown_var& out) = 0;
  virtual HRESULT EndPartProcessForInstance(const QORIExchangeProductInstance_var& instance) = 0;
  // The applicative data of a product (its mechanisms, as representations).
  virtual HRESULT CreateProductApplicativeDataReference(QORIExchangeProduct_var product,
                                                        QORListValQORIExchangeRepresentation_var& list) = 0;
  virtual HRESULT CreateProductApplicativeDataReferenceInstance(QORIExchangeProductInstance_var instance,
                                                                QORIExchangeProduct_var product,
                                                                QORListValQORIExchangeRepresentation_var& list) = 0;
};
using QORIExchangeTranslatorTmp_var = QORVar<QORIExchangeTranslatorTmp>;
