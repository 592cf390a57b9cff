#pragma once
// The host's product-structure translator base. An output document derives from it and answers
// QORIExchangeTranslator (by tie or by derivation); Import then walks an input document and calls
// the document back through that interface.
//
// The walk, depth first from the roots of the input's "ProductStructureRepresentation":
//   for a product met for the first time:
//     CreateProductReference(product, its identifier, out, root flag)
//     when its document holds a representation:
//       CreateRepReference(document, product identifier, representation name, out), or, when
//       the document answers QORIExchangeTranslatorTmp, its CreateRepReference(document,
//       product, representation name, out)
//       CreateRepReferenceInstance(product handle, representation handle, out)
//     when its document holds a motion ("Vorn_KINEMATIC_REPRESENTATION"):
//       CreateApplicativeDataReference(document, out)
//     for each of its instances, in order:
//       the instance's product, walked first when it is met for the first time
//       CreateProductReferenceInstance(father handle, child handle, instance, out)
//     with a motion: CreateApplicativeDataReferenceInstance(product handle, document, out), whose
//     failure does not stop the walk
// A product used several times is reported once; each of its instances is reported. An instance
// whose product is one of its own ancestors would make the walk endless and is skipped.
// Without any root, a representation that the input holds itself is reported with
// CreateRepReference(input, "", its name, out) (supplemental geometry); a motion is no
// representation of a document's geometry. Last, when the input holds
// applicative data ("AnnotationSetRepresentation", "AlternateProductRepresentation" or
// "Vorn_KINEMATIC_REPRESENTATION"), CreateApplicativeDataReference(input, out).
// The walk stops at the first call-back that fails and returns its code; a call-back answering
// S_FALSE does not stop it.
//
// While the process-wide QORDXAssemblyDataMapping exists, the handle returned for an instance is
// recorded in it under the instance's "InternalMapping" lifecycle identifier.
#include <map>

#include "QORIExchangeTranslator.h"

class QOR_EXPORT AbstractFactoryDataExchangeTranslator : public virtual QORBaseUnknown {
 public:
  AbstractFactoryDataExchangeTranslator() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // Keeps copies of both lists as the document's option lists (the lists may be the document's
  // own). S_FALSE when their lengths differ.
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values);
  // The value of the first key equal to `name`: S_OK, status 1 and the value; S_FALSE, status 0
  // and an empty text when the key is absent (or has no value).
  HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text);
  // Walks `input` as described above. E_INVALIDARG without input, E_NOINTERFACE when the object
  // does not answer QORIExchangeTranslator.
  HRESULT Import(QORIExchangeInputDocument_var& input);

  // The key under which the walk remembers the handle returned for a product: the product's
  // identity, so that two products with the same texts stay two products.
  static HRESULT BuildProductReferenceMappingKey(const QORIExchangeProduct_var& product, QORUnicodeString& key);
  // The handle CreateProductReference returned for the product of that key in the last Import:
  // S_OK, or S_FALSE and a null handle.
  HRESULT LocateProductReference(const QORUnicodeString& key, QORBaseUnknown_var& reference) const;

  const QORListValQORUnicodeString& GetOptionKeys() const { return _OptionKeys; }
  const QORListValQORUnicodeString& GetOptionValues() const { return _OptionValues; }

 protected:
  ~AbstractFactoryDataExchangeTranslator() override = default;

  // The document's option lists; derived documents append their own pairs to them.
  QORListValQORUnicodeString _OptionKeys;
  QORListValQORUnicodeString _OptionValues;

 private:
  class Walk;

  std::map<QORUnicodeString, QORBaseUnknown_var> _ProductReferences;
};
