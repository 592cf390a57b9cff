// Configuration data of a product-structure document: the effectivities of occurrences,
// alternate parts and occurrences, and the configurations of advanced filters.
#include "QORExchangeErr.h"
#include "QORMsgCatalog.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterPS.h"

namespace {

// Writes the effectivity, alternate and filter data of a product-structure document into nodes the
// caller already has. AssignOccurrenceEffectivities hands each effectivity of an instance to the
// PDM writer, while the two alternate writers link existing elements by uid. The two filter
// writers reduce a filter's criteria to one model through FilterModel, find that model's product
// concept, and hang a ProductConfiguration under it. Both finish in SetIdentificationContext,
// which points the exchange context at the identifier just written, so the container must already
// hold that context element. The service must exist for everything but the occurrence
// effectivities, which depend on the PDM writer instead.
constexpr const char* kIdentificationRole = "identification information";

// The model a criterion by serial number names; empty for any other criterion.
QORUnicodeString ModelOf(const QORIExchangeEffectivityElement_var& criterion) {
  if (!criterion) return {};
  // The result of GetKind is not tested: if the call leaves the kind unset, the preset value leads
  // to the empty text.
  int kind = kQOREffNone;
  criterion->GetKind(kind);
  QORUnicodeString text;
  if (kind == kQOREffSerial) criterion->GetContextName(text);
  return text;
}

// The model a filter's criteria apply to: that of its first criterion by serial number.
QORUnicodeString FilterModel(const QORListValQORIExchangeEffectivityElement_var& criteria) {
  // Criteria without a model are passed over: where ModelOf gives "", "M1", "M2" in turn, the
  // result is "M1".
  for (const QORIExchangeEffectivityElement_var& criterion : criteria)
    if (QORUnicodeString model = ModelOf(criterion); !model.IsEmpty()) return model;
  return {};
}

}  // namespace

// An instance without effectivities is left as it is, and a failed assignment neither stops the
// loop nor reaches the caller. The occurrence name serves only the message.
void QORStepXMLWriterPS::AssignOccurrenceEffectivities(const QORIExchangeProductInstance_var& instance,
                                                       const QORStepXMLNode& usage,
                                                       const QORUnicodeString& occurrenceName) {
  // Effectivities are PDM objects: without the PDM writer none is assigned; below level 2 the
  // schemas' usages carry none.
  if (!_PDMInfo) return;
  // Only the low byte of the setting is compared: 0x102 gives 2 and goes on, 0x101 gives 1 and
  // returns.
  if ((QORStepTools::GetXMLSchemasForExport() & 0xFF) < 2) return;
  const QORIExchangeEffectivity_var effectivity(instance);
  if (!effectivity) return;
  QORListValQORIExchangeEffectivityElement_var elements;
  effectivity->GetEffectivities(elements);
  for (const QORIExchangeEffectivityElement_var& element : elements) {
    if (!element) continue;
    if (FAILED(_PDMInfo->AssignEffectivity(usage, element)))
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutUnicodeMessage(QORMsgCatalog::BuildMessage("StepPDM", "StepPDM.ErrorEff", {occurrenceName}), 0, 0);
  }
}

// The relationship is a child of the base's version and refers to the alternate's version by uid,
// so it has a direction: swapping the two arguments changes the meaning. The product is only
// tested for null.
HRESULT QORStepXMLWriterPS::WriteAlternatePartVersion(const QORIExchangeAlternateProduct_var& product,
                                                      const QORStepXMLNode& base, const QORStepXMLNode& alternate) {
  if (!product || base.IsNull() || alternate.IsNull() || !_Service) return E_INVALIDARG;
  // Both versions are looked up before anything is created, so a failure leaves no half-written
  // relationship. Any result but S_OK counts as not found.
  QORStepXMLNode baseVersion, alternateVersion;
  if (QORStepXMLWriterService::FindAncestor(base, "PartVersion", baseVersion) != S_OK ||
      QORStepXMLWriterService::FindAncestor(alternate, "PartVersion", alternateVersion) != S_OK)
    return E_UNEXPECTED;
  const QORStepXMLNode relationship = _Service->CreateElement(baseVersion, "PartVersionRelationship", "PVeRel");
  _Service->AddChildWithAttribute(relationship, "Related", "uidRef", alternateVersion.GetAttribute("uid"));
  _Service->AddClassString(_Service->CreateElement(relationship, "RelationType"), "alternative");
  return S_OK;
}

// Unlike the part version case, no ancestor is looked up: the substitution goes directly under the
// base given, and the classification under the alternate. The caller must therefore pass the
// occurrence elements themselves.
HRESULT QORStepXMLWriterPS::WriteAlternateOccurrence(const QORIExchangeAlternateProduct_var& product,
                                                     const QORStepXMLNode& base, const QORStepXMLNode& alternate) {
  if (!product || base.IsNull() || alternate.IsNull() || !_Service) return E_INVALIDARG;
  const QORStepXMLNode substitution =
      _Service->CreateElement(base, "AssemblyOccurrenceRelationshipSubstitution", "AORelSub");
  _Service->AddChildWithAttribute(substitution, "Related", "uidRef", alternate.GetAttribute("uid"));
  const QORStepXMLNode classifiedAs = _Service->CreateElement(alternate, "ClassifiedAs");
  if (const auto uid = _Service->CreateClassification(_DataContainer, "ClassifiedAs", "alternative", {}, {}, {}))
    _Service->AddChildWithAttribute(classifiedAs, "Classification", "uidRef", *uid);
  return S_OK;
}

// Writes one configuration that ties a part version to the effectivities of the filter's first
// model. All checks that can refuse the filter come before the configuration is created.
HRESULT QORStepXMLWriterPS::WriteFilteredConfiguration(const QORIExchangeAdvancedFilter_var& filter,
                                                       const QORStepXMLNode& partVersion) {
  if (!filter || partVersion.IsNull()) return E_INVALIDARG;
  if (!_Service) return E_UNEXPECTED;
  QORListValQORIExchangeEffectivityElement_var criteria;
  filter->GetCriteria(criteria);
  const QORUnicodeString model = FilterModel(criteria);
  std::vector<QORStepXMLNode> effectivities;
  for (const QORIExchangeEffectivityElement_var& criterion : criteria) {
    // The criteria of the first model only.
    if (const QORUnicodeString text = ModelOf(criterion); text.IsEmpty() || !(text == model)) continue;
    // A criterion for which the service has no element is left out; the others still make a
    // configuration.
    if (const QORStepXMLNode* written = _Service->FindOrCreateEffectivity(criterion); written && !written->IsNull())
      effectivities.push_back(*written);
  }
  // This also covers a filter without any model: every criterion was then skipped above, so the
  // empty model never reaches ContextProductConcept.
  if (effectivities.empty()) return E_FAIL;
  const QORStepXMLNode productConcept = _Service->ContextProductConcept(model);
  if (productConcept.IsNull()) return E_FAIL;

  QORUnicodeString identifier, name, description;
  QORIExchangeProduct_var filtered;
  filter->GetFilterIdentifier(identifier);
  filter->GetFilterDescription(name, description, filtered);
  const QORStepXMLNode configuration = _Service->CreateElement(productConcept, "ProductConfiguration", "PConfig");
  // In the order of the schemas' sequence: description, identifier, name.
  if (!description.IsEmpty())
    _Service->AddChildWithNestedValue(configuration, "Description", "CharacterString", description);
  // The node is kept because the uid of its Identifier child is needed for the exchange context at
  // the end.
  QORStepXMLNode id = _Service->CreateElement(configuration, "Id");
  _Service->CreateIdentificationFrom(id, identifier, kIdentificationRole, ProducerOrganizationId(), false);
  if (!name.IsEmpty()) _Service->AddChildWithNestedValue(configuration, "Name", "CharacterString", name);
  const QORStepXMLNode association = _Service->CreateElement(configuration, "ProductDesignAssociation", "PDA");
  _Service->AddChildWithAttribute(association, "AssociatedDesign", "uidRef", partVersion.GetAttribute("uid"));
  _Service->AddChildWithNestedValue(association, "Description", "CharacterString", "filtering information");
  for (const QORStepXMLNode& effectivity : effectivities)
    _Service->CreateEffectivityAssignment(configuration, effectivity.GetAttribute("uid"));
  // A failure here means only that the context element is absent; the configuration has been
  // written by then.
  return SetIdentificationContext(id.GetChild("Identifier").GetAttribute("uid"));
}

// Writes the configuration as a reference to a definition held in another file: it has no
// effectivities and no part version, only the identifier, a classification and the document named
// by fileName.
HRESULT QORStepXMLWriterPS::WriteFilterDefinition(const QORIExchangeAdvancedFilter_var& filter,
                                                  const QORUnicodeString& fileName) {
  if (!filter) return E_INVALIDARG;
  if (!_Service) return E_UNEXPECTED;
  QORListValQORIExchangeEffectivityElement_var criteria;
  filter->GetCriteria(criteria);
  const QORUnicodeString model = FilterModel(criteria);
  // No list of effectivities is built here that would catch a filter without a model, so the empty
  // text is tested itself.
  if (model.IsEmpty()) return E_FAIL;
  const QORStepXMLNode productConcept = _Service->ContextProductConcept(model);
  if (productConcept.IsNull()) return E_FAIL;
  // One classification serves both the product concept and the configuration; each refers to it by
  // the same uid.
  const auto classification = _Service->CreateClassification(_DataContainer, "ClassifiedAs", "specified reference", {}, {}, {});
  if (classification)
    _Service->AddChildWithAttribute(_Service->CreateElement(productConcept, "ClassifiedAs"), "Classification", "uidRef",
                                    *classification);
  const QORStepXMLNode configuration = _Service->CreateElement(productConcept, "ProductConfiguration", "PConfig");
  if (classification)
    _Service->AddChildWithAttribute(_Service->CreateElement(configuration, "ClassifiedAs"), "Classification", "uidRef",
                                    *classification);
  QORUnicodeString identifier;
  filter->GetFilterIdentifier(identifier);
  // Identified in the producing organisation's context, as the filtered configuration is.
  QORStepXMLNode id = _Service->CreateElement(configuration, "Id");
  _Service->CreateIdentificationFrom(id, identifier, kIdentificationRole, ProducerOrganizationId(), false);
  // The file is attached to the product concept, not to the configuration, and its role makes
  // AssignDocument treat it as structured product data.
  AssignDocument(productConcept, fileName, "dictionary");
  return SetIdentificationContext(id.GetChild("Identifier").GetAttribute("uid"));
}

// There is one context for the whole document, so each call replaces the uid of the call before
// and the configuration written last is the one referred to.
HRESULT QORStepXMLWriterPS::SetIdentificationContext(const QORUnicodeString& uid) {
  const QORStepXMLNode context = _DataContainer.GetChild("ExchangeContext").GetChild("IdentificationContext");
  if (context.IsNull()) return E_FAIL;
  context.SetAttribute("uidRef", uid);
  return S_OK;
}
