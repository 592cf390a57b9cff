/*
 * Holds configuration data in plain public fields and serves it through the exchange interfaces.
 * Whoever builds a document fills the fields directly; readers then start at a representation,
 * fetch its lists and query the entries through their interfaces. QueryInterface controls what a
 * reader can see, and for configuration objects the answer depends on the kind given at
 * construction. The getters read the fields at the moment of the call, so data should be complete
 * before an object is handed to readers. Destructors are protected, which leaves lifetime to the
 * handles.
 */
#pragma once
// In-memory configuration data: the configuration objects of a design (models with their
// versions and relationships, variant classes with their variants), alternate products and
// advanced filters, and the representations of the input document that hold them.
#include <utility>
#include <vector>

#include "QORExchangeMemEffectivity.h"
#include "QORExchangeMemory.h"

// One configuration object; it answers the interface of its kind only (and the PLM and
// life-cycle interfaces once their data was given).
class QOR_EXPORT QORExchangeMemConfigObject : public virtual QORIExchangeConfigModel,
                                              public virtual QORIExchangeConfigModelVersion,
                                              public virtual QORIExchangeConfigVariantClass,
                                              public virtual QORIExchangeConfigVariant,
                                              public virtual QORIExchangeConfigVariantClassRelationship,
                                              public virtual QORIExchangeConfigVariantRelationship,
                                              public QORExchangeMemPLMHolder {
 public:
  // Each value matches one of the six interfaces inherited above. A new value also needs a case in
  // QueryInterface, otherwise its objects would answer only the PLM and base interfaces.
  enum class Kind { Model, ModelVersion, VariantClass, Variant, VariantClassRelationship, VariantRelationship };
  // The kind is set once here and has no setter, so the interface an object answers for its kind
  // stays the same for its whole life.
  explicit QORExchangeMemConfigObject(Kind kind) : kind_(kind) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  // Gives builders the kind directly, without a query; GetKind is unrelated and returns kindText
  // and kindValue.
  Kind ObjectKind() const { return kind_; }

  // These fields are shared by all kinds, and each getter picks what it needs. The version
  // identifier is read only by GetModelVersionInformation, and the key only by GetKey, which falls
  // back to the identifier while the key is empty.
  QORUnicodeString identifier, versionIdentifier, description, name, key;
  // Matters only for variant classes, where GetVariantClassInformation reports it; false unless
  // the builder sets it.
  bool implicitExclusive = false;
  // Returned together with kindValue by GetKind. An object whose builder sets neither reports an
  // empty text and the value 1.
  QORUnicodeString kindText;
  int kindValue = 1;
  // Stored under the base type because the entries differ by the kind of the owner. An entry of an
  // unsuitable kind is accepted here but is missing from the lists that GetVersions and
  // GetVariants build.
  std::vector<QORBaseUnknown_var> children;       // versions of a model, variants of a class
  // Class relationships and variant relationships may be mixed in any order; the two getters sort
  // them out by interface.
  std::vector<QORBaseUnknown_var> relationships;  // of a model
  // One field serves both relationship kinds. While it is empty, GetVariantClass and GetVariant
  // return S_FALSE with an empty handle.
  QORBaseUnknown_var related;                     // the class or variant of a relationship

  HRESULT GetModelInformation(QORUnicodeString& id, QORUnicodeString& text, QORUnicodeString& label) override;
  HRESULT GetVersions(QORListVal<QORIExchangeConfigModelVersion_var>& versions) override;
  HRESULT GetVariantClassRelationships(QORListVal<QORIExchangeConfigVariantClassRelationship_var>& list) override;
  HRESULT GetVariantRelationships(QORListVal<QORIExchangeConfigVariantRelationship_var>& list) override;
  HRESULT GetModelVersionInformation(QORUnicodeString& id, QORUnicodeString& version, QORUnicodeString& text,
                                     QORUnicodeString& label) override;
  HRESULT GetVariantClassInformation(QORUnicodeString& id, QORUnicodeString& text, bool& exclusive) override;
  HRESULT GetKey(QORUnicodeString& value) override;
  HRESULT GetVariants(QORListVal<QORIExchangeConfigVariant_var>& variants) override;
  HRESULT GetVariantInformation(QORUnicodeString& id, QORUnicodeString& text, QORUnicodeString& label) override;
  HRESULT GetKind(QORUnicodeString& text, int& value) override;
  HRESULT GetVariantClass(QORIExchangeConfigVariantClass_var& variantClass) override;
  HRESULT GetVariant(QORIExchangeConfigVariant_var& variant) override;

 protected:
  // Protected, so outside code can neither delete an object directly nor place one on the stack;
  // it has to be created with new and held through a handle.
  ~QORExchangeMemConfigObject() override = default;

 private:
  Kind kind_;
};
using QORExchangeMemConfigObject_var = QORVar<QORExchangeMemConfigObject>;

// Entry point to the configuration objects. The base class supplies the general representation
// behaviour, and QueryInterface here adds one interface before deferring to it.
class QOR_EXPORT QORExchangeMemConfigurationRepresentation : public QORExchangeMemRepresentation,
                                                             public virtual QORIExchangeConfigurationRepresentation {
 public:
  // The name is taken by value and moved on to the base class, which spares a copy when a
  // temporary is passed.
  explicit QORExchangeMemConfigurationRepresentation(QORUnicodeString name = {})
      : QORExchangeMemRepresentation(kQORConfigurationRepresentation, std::move(name)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Models belong in the first vector and variant classes in the second. The element type does not
  // enforce this; the getters drop entries whose kind does not fit.
  std::vector<QORExchangeMemConfigObject_var> models, variantClasses;

  HRESULT GetModels(QORListVal<QORIExchangeConfigModel_var>& list) override;
  HRESULT GetVariantClasses(QORListVal<QORIExchangeConfigVariantClass_var>& list) override;

 protected:
  ~QORExchangeMemConfigurationRepresentation() override = default;
};
using QORExchangeMemConfigurationRepresentation_var = QORVar<QORExchangeMemConfigurationRepresentation>;

// Ties one base product to the products that may replace it. It has no constructor arguments, so
// the three fields are set after creation.
class QOR_EXPORT QORExchangeMemAlternateProduct : public virtual QORIExchangeAlternateProduct {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORIExchangeProduct_var base;
  QORListValQORIExchangeProduct_var alternates;
  // A list of lists: each entry is itself a list of handles. It is returned next to the alternates
  // by GetAlternates.
  QORListVal<QORListValQORHandles_var> contexts;

  HRESULT GetBaseProduct(QORIExchangeProduct_var& product) override;
  HRESULT GetAlternates(QORListValQORIExchangeProduct_var& products,
                        QORListVal<QORListValQORHandles_var>& lists) override;

 protected:
  ~QORExchangeMemAlternateProduct() override = default;
};
using QORExchangeMemAlternateProduct_var = QORVar<QORExchangeMemAlternateProduct>;

class QOR_EXPORT QORExchangeMemAlternateProductRepresentation
    : public QORExchangeMemRepresentation,
      public virtual QORIExchangeAlternateProductRepresentation {
 public:
  // The type is a fixed text here, while the configuration representation passes a named constant;
  // readers that select representations by type depend on the exact spelling.
  explicit QORExchangeMemAlternateProductRepresentation(QORUnicodeString name = {})
      : QORExchangeMemRepresentation("AlternateProductRepresentation", std::move(name)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Entries are held by interface and not by the in-memory class, so another implementation of the
  // interface could be listed as well.
  QORListVal<QORIExchangeAlternateProduct_var> alternates;
  HRESULT GetAlternateProducts(QORListVal<QORIExchangeAlternateProduct_var>& list) override;

 protected:
  ~QORExchangeMemAlternateProductRepresentation() override = default;
};

// Describes a filter on one product by a list of effectivity criteria. It only stores and returns
// them; no filtering is carried out here.
class QOR_EXPORT QORExchangeMemAdvancedFilter : public virtual QORIExchangeAdvancedFilter {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORUnicodeString identifier, name, description;
  QORIExchangeProduct_var product;
  // Held as effectivity elements, which may have children of their own, so a criterion can be a
  // whole tree.
  QORListValQORIExchangeEffectivityElement_var criteria;

  HRESULT GetFilterDescription(QORUnicodeString& label, QORUnicodeString& text, QORIExchangeProduct_var& filtered) override;
  HRESULT GetFilterIdentifier(QORUnicodeString& id) override;
  HRESULT GetCriteria(QORListValQORIExchangeEffectivityElement_var& list) override;

 protected:
  ~QORExchangeMemAdvancedFilter() override = default;
};

class QOR_EXPORT QORExchangeMemAdvancedFilterRepresentation : public QORExchangeMemRepresentation,
                                                              public virtual QORIExchangeAdvancedFilterRepresentation {
 public:
  explicit QORExchangeMemAdvancedFilterRepresentation(QORUnicodeString name = {})
      : QORExchangeMemRepresentation("AdvFilterRepresentation", std::move(name)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // The builder appends filters here, and GetAdvancedFilters returns the list without checking or
  // reordering it.
  QORListVal<QORIExchangeAdvancedFilter_var> filters;
  HRESULT GetAdvancedFilters(QORListVal<QORIExchangeAdvancedFilter_var>& list) override;

 protected:
  ~QORExchangeMemAdvancedFilterRepresentation() override = default;
};
