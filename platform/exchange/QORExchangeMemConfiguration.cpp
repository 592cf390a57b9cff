// In-memory effectivities, configuration objects, alternates and advanced filters.
#include "QORExchangeMemConfiguration.h"

#include "QORExchangeMemSupport.h"

using qor_mem::Answer;

namespace {

// The objects of a list as the interface the query hands out (objects of another kind left out).
template <class I, class Handle>
void AsList(const std::vector<Handle>& objects, QORListVal<QORVar<I>>& list) {
  // Resetting first means the result holds only what this call appends, so an empty source also
  // clears whatever list the caller passed in.
  list = {};
  for (const Handle& object : objects)
    if (QORVar<I> item(object.Get()); item) list.Append(item);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Effectivities

QOR_MEM_META(QORExchangeMemEffectivity, QORBaseUnknown)

HRESULT QORExchangeMemEffectivity::QueryInterface(const IID& iid, void** out) {
  // The null check has to come before the write that follows it. Clearing the target then means a
  // refused query leaves a null pointer behind instead of an old value.
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeEffectivityElement::kIID) return Answer<QORIExchangeEffectivityElement>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemEffectivity::GetKind(int& value) {
  value = kind;
  return S_OK;
}
HRESULT QORExchangeMemEffectivity::GetContextName(QORUnicodeString& name) {
  name = context;
  return S_OK;
}
HRESULT QORExchangeMemEffectivity::GetOperator(int& value) {
  value = op;
  return S_OK;
}
// The children are handed over as they stand, without AsList. An element without children still
// reports S_OK, so callers look at the list and not at the result code.
HRESULT QORExchangeMemEffectivity::GetChildren(QORListValQORIExchangeEffectivityElement_var& list) {
  list = children;
  return S_OK;
}
// The start and end fields serve both dates and unit numbers, and the kind decides which getter
// may show them. With kind kQOREffSerial, start "10" and end "20", this method gives two empty
// strings while GetUnitRange gives "10" and "20". Both return S_OK, so the result code does not
// tell whether the range applies.
HRESULT QORExchangeMemEffectivity::GetDateRange(QORUnicodeString& from, QORUnicodeString& to) {
  from = kind == kQOREffDated ? start : QORUnicodeString();
  to = kind == kQOREffDated ? end : QORUnicodeString();
  return S_OK;
}
// Counterpart of GetDateRange for serial effectivities; for another kind both strings are
// overwritten with empty ones.
HRESULT QORExchangeMemEffectivity::GetUnitRange(QORUnicodeString& from, QORUnicodeString& to) {
  from = kind == kQOREffSerial ? start : QORUnicodeString();
  to = kind == kQOREffSerial ? end : QORUnicodeString();
  return S_OK;
}
HRESULT QORExchangeMemEffectivity::GetSpecificationDescription(int& value, QORListValQORUnicodeString& names,
                                                               QORUnicodeString& name) {
  // Unlike the range getters, a wrong kind is a failure here, and the three outputs keep the
  // values the caller had in them.
  if (kind != kQOREffSpecification) return E_FAIL;
  value = choiceKind;
  names = variantNames;
  name = category;
  return S_OK;
}

HRESULT QORExchangeMemEffectivityHolder::GetEffectivities(QORListValQORIExchangeEffectivityElement_var& effectivities) {
  effectivities = _Effectivities;
  return S_OK;
}

// Helper for the QueryInterface of classes that hold effectivities. The interface is offered only
// while HasEffectivities() is true, so the same object can refuse it before its data is filled in
// and grant it afterwards. On refusal the output is not touched, so clearing it is up to the
// caller.
HRESULT QORExchangeMemEffectivityHolder::AnswerEffectivity(const IID& iid, void** out) {
  if (iid == QORIExchangeEffectivity::kIID && HasEffectivities()) return Answer<QORIExchangeEffectivity>(this, out);
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------------------------------------
// Configuration objects

QOR_MEM_META(QORExchangeMemConfigObject, QORBaseUnknown)

HRESULT QORExchangeMemConfigObject::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The class inherits all six configuration interfaces, so the C++ type alone cannot tell a model
  // from a variant. This switch makes the distinction: each kind grants its own interface, and a
  // request for one of the other five breaks out to the common part below.
  switch (kind_) {
    case Kind::Model:
      if (iid == QORIExchangeConfigModel::kIID) return Answer<QORIExchangeConfigModel>(this, out);
      break;
    case Kind::ModelVersion:
      if (iid == QORIExchangeConfigModelVersion::kIID) return Answer<QORIExchangeConfigModelVersion>(this, out);
      break;
    case Kind::VariantClass:
      if (iid == QORIExchangeConfigVariantClass::kIID) return Answer<QORIExchangeConfigVariantClass>(this, out);
      break;
    case Kind::Variant:
      if (iid == QORIExchangeConfigVariant::kIID) return Answer<QORIExchangeConfigVariant>(this, out);
      break;
    case Kind::VariantClassRelationship:
      if (iid == QORIExchangeConfigVariantClassRelationship::kIID)
        return Answer<QORIExchangeConfigVariantClassRelationship>(this, out);
      break;
    case Kind::VariantRelationship:
      if (iid == QORIExchangeConfigVariantRelationship::kIID)
        return Answer<QORIExchangeConfigVariantRelationship>(this, out);
      break;
  }
  // Reached by each request the switch did not grant. Only a success of AnswerPLM is passed on;
  // its failure code is dropped and the base class gives the final answer. A Variant asked for
  // QORIExchangeConfigModel takes this path.
  if (SUCCEEDED(AnswerPLM(iid, out))) return S_OK;
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemConfigObject::GetModelInformation(QORUnicodeString& id, QORUnicodeString& text,
                                                        QORUnicodeString& label) {
  id = identifier;
  text = description;
  label = name;
  return S_OK;
}
// The children vector is shared with GetVariants; the interface asked of AsList decides which
// entries come through, here the model versions.
HRESULT QORExchangeMemConfigObject::GetVersions(QORListVal<QORIExchangeConfigModelVersion_var>& versions) {
  AsList(children, versions);
  return S_OK;
}
// Both sorts of relationship sit in one vector and are told apart by the interface they answer.
// With two class relationships and one variant relationship stored, this method lists two and
// GetVariantRelationships lists one.
HRESULT QORExchangeMemConfigObject::GetVariantClassRelationships(
    QORListVal<QORIExchangeConfigVariantClassRelationship_var>& list) {
  AsList(relationships, list);
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetVariantRelationships(QORListVal<QORIExchangeConfigVariantRelationship_var>& list) {
  AsList(relationships, list);
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetModelVersionInformation(QORUnicodeString& id, QORUnicodeString& version,
                                                               QORUnicodeString& text, QORUnicodeString& label) {
  id = identifier;
  version = versionIdentifier;
  text = description;
  label = name;
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetVariantClassInformation(QORUnicodeString& id, QORUnicodeString& text,
                                                               bool& exclusive) {
  id = identifier;
  text = description;
  exclusive = implicitExclusive;
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetKey(QORUnicodeString& value) {
  // The identifier stands in for a missing key: an empty key with identifier "V1" gives "V1". If
  // both are empty the caller gets an empty string, still with S_OK.
  value = key.IsEmpty() ? identifier : key;
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetVariants(QORListVal<QORIExchangeConfigVariant_var>& variants) {
  AsList(children, variants);
  return S_OK;
}
HRESULT QORExchangeMemConfigObject::GetVariantInformation(QORUnicodeString& id, QORUnicodeString& text,
                                                          QORUnicodeString& label) {
  id = identifier;
  text = description;
  label = name;
  return S_OK;
}
// Reports the stored descriptive fields, not the Kind that steers QueryInterface; that one is read
// through ObjectKind().
HRESULT QORExchangeMemConfigObject::GetKind(QORUnicodeString& text, int& value) {
  text = kindText;
  value = kindValue;
  return S_OK;
}
// The handle comes out empty when related is unset or holds something other than a variant class.
// S_FALSE counts as success for SUCCEEDED, so callers must test the handle or compare with S_OK.
HRESULT QORExchangeMemConfigObject::GetVariantClass(QORIExchangeConfigVariantClass_var& variantClass) {
  variantClass = QORIExchangeConfigVariantClass_var(related.Get());
  return variantClass ? S_OK : S_FALSE;
}
// Reads the same related field as GetVariantClass, so one relationship satisfies at most one of
// the two: when it points to a variant, this returns S_OK and GetVariantClass returns S_FALSE.
HRESULT QORExchangeMemConfigObject::GetVariant(QORIExchangeConfigVariant_var& variant) {
  variant = QORIExchangeConfigVariant_var(related.Get());
  return variant ? S_OK : S_FALSE;
}

QOR_MEM_META(QORExchangeMemConfigurationRepresentation, QORExchangeMemRepresentation)

HRESULT QORExchangeMemConfigurationRepresentation::QueryInterface(const IID& iid, void** out) {
  // A null output is not rejected here but passed on to the base class with the other requests, so
  // the test only guards the Answer call.
  if (out && iid == QORIExchangeConfigurationRepresentation::kIID)
    return Answer<QORIExchangeConfigurationRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}
// The vector accepts configuration objects of any kind, yet only those built as Kind::Model answer
// the requested interface. A variant class stored in models by mistake would be left out of the
// result silently.
HRESULT QORExchangeMemConfigurationRepresentation::GetModels(QORListVal<QORIExchangeConfigModel_var>& list) {
  AsList(models, list);
  return S_OK;
}
HRESULT QORExchangeMemConfigurationRepresentation::GetVariantClasses(QORListVal<QORIExchangeConfigVariantClass_var>& list) {
  AsList(variantClasses, list);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Alternates and advanced filters

QOR_MEM_META(QORExchangeMemAlternateProduct, QORBaseUnknown)
HRESULT QORExchangeMemAlternateProduct::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeAlternateProduct::kIID) return Answer<QORIExchangeAlternateProduct>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
HRESULT QORExchangeMemAlternateProduct::GetBaseProduct(QORIExchangeProduct_var& product) {
  product = base;
  return S_OK;
}
// The two lists are handed out exactly as they were filled. Their lengths are not compared here,
// so code that pairs them by position depends on whoever filled them.
HRESULT QORExchangeMemAlternateProduct::GetAlternates(QORListValQORIExchangeProduct_var& products,
                                                      QORListVal<QORListValQORHandles_var>& lists) {
  products = alternates;
  lists = contexts;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemAlternateProductRepresentation, QORExchangeMemRepresentation)
HRESULT QORExchangeMemAlternateProductRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeAlternateProductRepresentation::kIID)
    return Answer<QORIExchangeAlternateProductRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}
// The member already has the interface type of the result, so it is assigned directly and needs no
// filtering, unlike the model lists of the configuration representation.
HRESULT QORExchangeMemAlternateProductRepresentation::GetAlternateProducts(
    QORListVal<QORIExchangeAlternateProduct_var>& list) {
  list = alternates;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemAdvancedFilter, QORBaseUnknown)
HRESULT QORExchangeMemAdvancedFilter::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == QORIExchangeAdvancedFilter::kIID) return Answer<QORIExchangeAdvancedFilter>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
// The filtered product is passed on as stored; a filter that was given none still returns S_OK, so
// the handle needs a test before use.
HRESULT QORExchangeMemAdvancedFilter::GetFilterDescription(QORUnicodeString& label, QORUnicodeString& text,
                                                           QORIExchangeProduct_var& filtered) {
  label = name;
  text = description;
  filtered = product;
  return S_OK;
}
HRESULT QORExchangeMemAdvancedFilter::GetFilterIdentifier(QORUnicodeString& id) {
  id = identifier;
  return S_OK;
}
// Criteria are effectivity elements, the same interface that QORExchangeMemEffectivity answers, so
// a reader can walk them with GetKind and GetChildren.
HRESULT QORExchangeMemAdvancedFilter::GetCriteria(QORListValQORIExchangeEffectivityElement_var& list) {
  list = criteria;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemAdvancedFilterRepresentation, QORExchangeMemRepresentation)
HRESULT QORExchangeMemAdvancedFilterRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeAdvancedFilterRepresentation::kIID)
    return Answer<QORIExchangeAdvancedFilterRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}
// Assigned as stored, in the same way as the alternate products; an empty list is a normal result
// and not an error.
HRESULT QORExchangeMemAdvancedFilterRepresentation::GetAdvancedFilters(QORListVal<QORIExchangeAdvancedFilter_var>& list) {
  list = filters;
  return S_OK;
}
