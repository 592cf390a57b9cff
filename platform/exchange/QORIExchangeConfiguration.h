#pragma once
// The host's configuration data as an exporter sees it: effectivities (when a part, an
// occurrence or a configuration is valid), the configuration objects of the input (models,
// their versions, variant classes, variants and their relationships), alternate products and
// advanced filters. Operations are listed in slot order; every query fills its out arguments
// only, and a list argument is emptied first.
#include "QORIExchange.h"

class QORIExchangeEffectivityElement;
using QORIExchangeEffectivityElement_var = QORVar<QORIExchangeEffectivityElement>;
using QORListValQORIExchangeEffectivityElement_var = QORListVal<QORIExchangeEffectivityElement_var>;
// A list of handles of any kind (the context of an alternate).
using QORListValQORHandles_var = QORListVal<QORBaseUnknown_var>;

// Kinds of effectivity elements (1 is what an element that gives none counts as).
enum QORExchangeEffectivityKind : int {
  kQOREffNone = 1,
  kQOREffEvolution = 4,
  kQOREffVariant = 8,
  kQOREffCoupled = 12,
  kQOREffDated = 16,
  kQOREffSerial = 32,
  kQOREffSpecification = 64,
};
// Operators of conditions (1: none given).
enum QORExchangeEffectivityOperator : int { kQOREffOpNone = 1, kQOREffAnd = 2, kQOREffOr = 3, kQOREffNot = 4, kQOREffEquals = 5 };

// One node of an effectivity: a dated or serial range, or a condition on the product's variants
// whose children are its operands.
class QOR_EXPORT QORIExchangeEffectivityElement : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeEffectivityElement, "{6A3F0D51-2C9B-4E7A-9B61-0E5C1A7D3F42}")

  virtual HRESULT GetKind(int& kind) = 0;
  // The name of the model (product concept) the effectivity is valid in.
  virtual HRESULT GetContextName(QORUnicodeString& name) = 0;
  virtual HRESULT GetOperator(int& op) = 0;
  virtual HRESULT GetChildren(QORListValQORIExchangeEffectivityElement_var& children) = 0;
  virtual HRESULT GetDateRange(QORUnicodeString& start, QORUnicodeString& end) = 0;
  virtual HRESULT GetUnitRange(QORUnicodeString& start, QORUnicodeString& end) = 0;
  // A condition on a variant choice: its kind (1 variant, 2 option, 3 pack), the variant names it
  // selects and the category (variant class) they belong to.
  virtual HRESULT GetSpecificationDescription(int& kind, QORListValQORUnicodeString& variantNames,
                                              QORUnicodeString& categoryName) = 0;
};

// The effectivities of an object's life-cycle data.
class QOR_EXPORT QORIExchangeEffectivity : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeEffectivity, "{C1E07B9A-5D44-4F0B-8E2D-74A9B3C6D815}")

  virtual HRESULT GetEffectivities(QORListValQORIExchangeEffectivityElement_var& effectivities) = 0;
};
using QORIExchangeEffectivity_var = QORVar<QORIExchangeEffectivity>;

// ---- Configuration objects. Each also answers QORIExchangeProductLifeCycle and
// QORIExchangePLMObject when the host keeps such data for it.

class QORIExchangeConfigModelVersion;
class QORIExchangeConfigVariant;
class QORIExchangeConfigVariantClass;
class QORIExchangeConfigVariantClassRelationship;
class QORIExchangeConfigVariantRelationship;
using QORIExchangeConfigModelVersion_var = QORVar<QORIExchangeConfigModelVersion>;
using QORIExchangeConfigVariant_var = QORVar<QORIExchangeConfigVariant>;
using QORIExchangeConfigVariantClass_var = QORVar<QORIExchangeConfigVariantClass>;
using QORIExchangeConfigVariantClassRelationship_var = QORVar<QORIExchangeConfigVariantClassRelationship>;
using QORIExchangeConfigVariantRelationship_var = QORVar<QORIExchangeConfigVariantRelationship>;

class QOR_EXPORT QORIExchangeConfigModel : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigModel, "{0D7B2E64-91A3-4C58-B7F0-2A6E9C1D4B73}")

  // The information query: identifier, description, name.
  virtual HRESULT GetModelInformation(QORUnicodeString& identifier, QORUnicodeString& description,
                                      QORUnicodeString& name) = 0;
  virtual HRESULT GetVersions(QORListVal<QORIExchangeConfigModelVersion_var>& versions) = 0;
  // The variant classes and variants the model's versions are assigned.
  virtual HRESULT GetVariantClassRelationships(QORListVal<QORIExchangeConfigVariantClassRelationship_var>& list) = 0;
  virtual HRESULT GetVariantRelationships(QORListVal<QORIExchangeConfigVariantRelationship_var>& list) = 0;
};
using QORIExchangeConfigModel_var = QORVar<QORIExchangeConfigModel>;

class QOR_EXPORT QORIExchangeConfigModelVersion : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigModelVersion, "{8E41C5B2-3F06-4A9D-A2E7-5B19D0C3F684}")

  // Identifier, version identifier, description, name.
  virtual HRESULT GetModelVersionInformation(QORUnicodeString& identifier, QORUnicodeString& versionIdentifier,
                                             QORUnicodeString& description, QORUnicodeString& name) = 0;
};

class QOR_EXPORT QORIExchangeConfigVariantClass : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigVariantClass, "{4B9F6A13-D82C-4E05-9C3B-61F7E2A0B596}")

  // Identifier, description, and whether its variants exclude each other.
  virtual HRESULT GetVariantClassInformation(QORUnicodeString& identifier, QORUnicodeString& description,
                                             bool& implicitExclusive) = 0;
  // The key its variants name it by.
  virtual HRESULT GetKey(QORUnicodeString& key) = 0;
  virtual HRESULT GetVariants(QORListVal<QORIExchangeConfigVariant_var>& variants) = 0;
};

class QOR_EXPORT QORIExchangeConfigVariant : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigVariant, "{E7302D8C-6B1F-4F93-85A4-C0D9B71E2A37}")

  // Identifier, description, name.
  virtual HRESULT GetVariantInformation(QORUnicodeString& identifier, QORUnicodeString& description,
                                        QORUnicodeString& name) = 0;
};

// A variant class assigned to a model's versions.
class QOR_EXPORT QORIExchangeConfigVariantClassRelationship : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigVariantClassRelationship, "{5C18E9F0-A47B-4D2E-B6C5-93E0F1A8D724}")

  // The kind: a text and an integer (0: the class is mandatory).
  virtual HRESULT GetKind(QORUnicodeString& text, int& kind) = 0;
  virtual HRESULT GetVariantClass(QORIExchangeConfigVariantClass_var& variantClass) = 0;
};

// A variant made available in a model's versions.
class QOR_EXPORT QORIExchangeConfigVariantRelationship : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigVariantRelationship, "{A93D4F27-0E6B-4C81-9F52-D8B7C3E61A05}")

  virtual HRESULT GetVariant(QORIExchangeConfigVariant_var& variant) = 0;
};

// "ConfigurationRepresentation" of an input document: its models and variant classes.
class QOR_EXPORT QORIExchangeConfigurationRepresentation : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeConfigurationRepresentation, "{2F65A0C9-B3D8-4E17-A04B-7E9C52D1F836}")

  virtual HRESULT GetModels(QORListVal<QORIExchangeConfigModel_var>& models) = 0;
  virtual HRESULT GetVariantClasses(QORListVal<QORIExchangeConfigVariantClass_var>& classes) = 0;
};
using QORIExchangeConfigurationRepresentation_var = QORVar<QORIExchangeConfigurationRepresentation>;
inline constexpr const char* kQORConfigurationRepresentation = "ConfigurationRepresentation";

// ---- Alternates: products that may stand for a base product, everywhere (a context of no
// handle), in one assembly (a context of the assembly's product: every use of the base there)
// or for one instance (the assembly's product and that instance).
class QOR_EXPORT QORIExchangeAlternateProduct : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAlternateProduct, "{D40B7E15-8C29-4A63-B1F8-0E6A95C2D347}")

  virtual HRESULT GetBaseProduct(QORIExchangeProduct_var& base) = 0;
  // Two parallel lists: the alternate products, and for each its context.
  virtual HRESULT GetAlternates(QORListValQORIExchangeProduct_var& alternates,
                                QORListVal<QORListValQORHandles_var>& contexts) = 0;
};
using QORIExchangeAlternateProduct_var = QORVar<QORIExchangeAlternateProduct>;

// "AlternateProductRepresentation".
class QOR_EXPORT QORIExchangeAlternateProductRepresentation : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAlternateProductRepresentation, "{17C9F3A2-E05D-4B86-9A4C-B2D8E6F0135A}")

  virtual HRESULT GetAlternateProducts(QORListVal<QORIExchangeAlternateProduct_var>& alternates) = 0;
};
using QORIExchangeAlternateProductRepresentation_var = QORVar<QORIExchangeAlternateProductRepresentation>;

// ---- Advanced filters: a product filtered by criteria, each an effectivity element whose kind
// says what it filters on (32: by serial number, its context naming the model).
class QOR_EXPORT QORIExchangeAdvancedFilter : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAdvancedFilter, "{93E2B6D4-1F7A-4C05-8D39-A6C0E4B2F718}")

  // The description query: name, description and the filtered product.
  virtual HRESULT GetFilterDescription(QORUnicodeString& name, QORUnicodeString& description,
                                       QORIExchangeProduct_var& product) = 0;
  virtual HRESULT GetFilterIdentifier(QORUnicodeString& identifier) = 0;
  virtual HRESULT GetCriteria(QORListValQORIExchangeEffectivityElement_var& criteria) = 0;
};
using QORIExchangeAdvancedFilter_var = QORVar<QORIExchangeAdvancedFilter>;

// "AdvFilterRepresentation".
class QOR_EXPORT QORIExchangeAdvancedFilterRepresentation : public virtual QORIExchangeRepresentation {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAdvancedFilterRepresentation, "{6E0A8C3F-B924-4D71-A5E6-3C9F17B0D482}")

  virtual HRESULT GetAdvancedFilters(QORListVal<QORIExchangeAdvancedFilter_var>& filters) = 0;
};
using QORIExchangeAdvancedFilterRepresentation_var = QORVar<QORIExchangeAdvancedFilterRepresentation>;
