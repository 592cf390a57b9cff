// The configuration-management writer: models, versions, variant classes, variants, their
// relationships and the save of the configuration document.
#include "QORStepXMLWriterConfig.h"

#include "QORDXFileServices.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXFileSystem.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"

namespace {

constexpr const char* kIdentificationRole = "identification information";

// Read once, when the library is loaded: a later change does not bring approvals back or take
// them away in the middle of a session.
const bool kNoMaturity = QORDXEnvironmentVariable::HasBeenSet("QORSTEPPDM_NOMATURITY");

// Whether the owner and creator of configuration objects are asked for: the conversion option
// alone decides (the PDM environment variable is for the product structure).
bool OwnersRequested() {
  // Without an option store nobody asked for owners, so the answer is false.
  const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
  return options && options->GetBooleanOption("Vorn_STP_PDM");
}

QORUnicodeString ReadText(HRESULT (QORIExchangeProductLifeCycle::*query)(QORUnicodeString&),
                          QORIExchangeProductLifeCycle* lifeCycle) {
  // The query comes as a member pointer, so one helper serves both dates and the maturity. A null
  // life cycle or a failed call gives an empty text, which the callers take as nothing to write.
  QORUnicodeString text;
  if (!lifeCycle || FAILED((lifeCycle->*query)(text))) text.Clear();
  return text;
}

// The values of keys "Organization" and "Person" (ignoring case; a later key wins).
void OrganizationAndPerson(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values,
                           QORUnicodeString& organization, QORUnicodeString& person) {
  // The lists count from 1 and the shorter one ends the walk. A key that does not occur leaves its
  // output as it was, which AddOwnerAndCreator builds on for the organisation.
  for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i) {
    if (keys[i].Compare("Organization")) organization = values[i];
    if (keys[i].Compare("Person")) person = values[i];
  }
}

// Registry keys of the document's objects: a model, a class and a variant of one identifier
// stay three objects, and a variant is its class's.
QORDXUnicodeString ModelKey(const QORUnicodeString& identifier) {
  return QORStepXMLWriterService::JoinKey({"model", identifier});
}
QORDXUnicodeString CategoryKey(const QORUnicodeString& key) { return QORStepXMLWriterService::JoinKey({"class", key}); }
// The category key is what the class's GetKey returns, not its identifier; CreateVariantClass
// registers under the same key.
QORDXUnicodeString VariantKey(const QORUnicodeString& categoryKey, const QORUnicodeString& identifier) {
  return QORStepXMLWriterService::JoinKey({"variant", categoryKey, identifier});
}

}  // namespace

const QORMetaClass* QORStepXMLWriterConfig::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLWriterConfig", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLWriterConfig::GetMetaObject() const { return MetaObject(); }

// Drops the state of an earlier document before building the new one. The order matters: the PDM
// writer's constructor reads the data container from the service, so it is made after InitDocument
// has succeeded.
HRESULT QORStepXMLWriterConfig::Initialize() {
  _PDMInfo = nullptr;
  _Service = nullptr;
  // Save keeps a file name it already has, so the old one must be emptied for the new document to
  // take its own.
  _FileName.Clear();
  _SavedFileName.Clear();
  // A leftover version would get the new document's first version as its successor.
  _LatestModelVersion = QORStepXMLNode();
  _Service = QORMake<QORStepXMLWriterService>();
  _Unsaved = true;
  const HRESULT hr = _Service->InitDocument();
  if (FAILED(hr)) return hr;
  // Without the PDM writer approvals, owners and creators are silently left out; dates still
  // appear, because they go through the service.
  if (!QORDXEnvironmentVariable::HasBeenSet("QORStepXMLExport_NoLifecycle"))
    _PDMInfo = QORMake<QORStepXMLWriterPDMInfo>(_Service.Get());
  _DataContainer = _Service->GetDataContainerNode();
  _Root = _Service->GetRootNode();
  return hr;
}

// The name is a pointer so that a variant class can pass null and get no Name element.
void QORStepXMLWriterConfig::WriteIdentity(const QORStepXMLNode& element, const QORUnicodeString& identifier,
                                           const QORUnicodeString& description, const QORUnicodeString* name) {
  _Service->CreateDescription(element, description);
  _Service->CreateIdentification(_Service->CreateElement(element, "Id"), identifier, kIdentificationRole,
                                 ProducerOrganizationId(), false);
  if (name) _Service->AddChildWithNestedValue(element, "Name", "CharacterString", *name);
}

// Dates depend neither on the PDM writer nor on the PDM option. Each is queried by itself, so a
// missing creation date does not hold back the update date.
void QORStepXMLWriterConfig::WriteDates(QORBaseUnknown* object, const QORStepXMLNode& element) {
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  if (!lifeCycle) return;
  if (const QORUnicodeString date = ReadText(&QORIExchangeProductLifeCycle::GetCreationDate, lifeCycle.Get());
      !date.IsEmpty())
    _Service->CreateDateTimeAssignment(element, date, "creation");
  if (const QORUnicodeString date = ReadText(&QORIExchangeProductLifeCycle::GetUpdateDate, lifeCycle.Get());
      !date.IsEmpty())
    _Service->CreateDateTimeAssignment(element, date, "update");
}

void QORStepXMLWriterConfig::WriteApproval(QORBaseUnknown* object, const QORStepXMLNode& element) {
  if (kNoMaturity || !_PDMInfo) return;
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  // Needs no check of the life cycle, since ReadText turns a null one into an empty maturity and
  // nothing is written.
  if (const QORUnicodeString maturity = ReadText(&QORIExchangeProductLifeCycle::GetMaturity, lifeCycle.Get());
      !maturity.IsEmpty())
    _PDMInfo->CreateApproval(element, maturity);
}

void QORStepXMLWriterConfig::WriteOwnerAndCreator(QORBaseUnknown* object, const QORStepXMLNode& element, bool pdm) {
  if (const QORIExchangePLMObject_var plm(object); pdm && plm) AddOwnerAndCreator(plm.Get(), element);
}

// Models and model versions call the three parts themselves instead, because their LevelType, and
// for a version its VersionId, is written before the approval.
void QORStepXMLWriterConfig::WriteLifeCycle(QORBaseUnknown* object, const QORStepXMLNode& element) {
  WriteApproval(object, element);
  WriteDates(object, element);
  WriteOwnerAndCreator(object, element, OwnersRequested());
}

// S_OK means only that a service was there: a failed query or an incomplete pair of organisation
// and person leaves its assignment out without an error.
HRESULT QORStepXMLWriterConfig::AddOwnerAndCreator(QORIExchangePLMObject* object, const QORStepXMLNode& target) {
  if (!_Service) return E_FAIL;
  if (!object) return S_OK;
  QORListValQORUnicodeString keys, values;
  QORUnicodeString organization, owner, creator;
  if (SUCCEEDED(object->GetPLMAttributes(keys, values))) OrganizationAndPerson(keys, values, organization, owner);
  if (_PDMInfo && !organization.IsEmpty() && !owner.IsEmpty())
    _PDMInfo->CreatePersonInOrganization(target, organization, owner, "owner");
  // The lists are emptied but the organisation stays. With Organization O1 and Person P1 from the
  // first query and only Person P2 from the second, the owner is P1 in O1 and the creator P2 in
  // O1.
  keys.Clear(), values.Clear();
  if (SUCCEEDED(object->GetOwner(keys, values))) OrganizationAndPerson(keys, values, organization, creator);
  if (_PDMInfo && !organization.IsEmpty() && !creator.IsEmpty())
    _PDMInfo->CreatePersonInOrganization(target, organization, creator, "creator");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateModel(const QORIExchangeConfigModel_var& model, QORStepXMLNode& element) {
  if (!_Service || !model) return E_FAIL;
  // Checked before the element is made, so a refused model leaves nothing in the document.
  if (!QORStepOptionsFromVorn::GetInstance()) return E_FAIL;
  QORUnicodeString identifier, description, name;
  model->GetModelInformation(identifier, description, name);
  element = _Service->CreateElement(_DataContainer, "ProductConcept");
  element.SetAttribute("xsi:type", "n0:ProductClass");
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, ModelKey(identifier), _Service->MakeUniqueUid(element, "PC"));
  WriteIdentity(element, identifier, description, &name);
  WriteOwnerAndCreator(model.Get(), element, OwnersRequested());
  WriteDates(model.Get(), element);
  _Service->AddClassOrClassString(_Service->CreateElement(element, "LevelType"), "ProductConcept", "Model", {},
                                  "Configuration Dictionary Level Type");
  WriteApproval(model.Get(), element);
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateModelVersion(const QORStepXMLNode& modelElement,
                                                   const QORIExchangeConfigModelVersion_var& version,
                                                   QORStepXMLNode& element) {
  if (!_Service || !version) return E_FAIL;
  QORUnicodeString identifier, versionIdentifier, description, name;
  version->GetModelVersionInformation(identifier, versionIdentifier, description, name);
  element = _Service->CreateElement(_DataContainer, "ProductConcept");
  element.SetAttribute("xsi:type", "n0:ProductClass");
  // The uid has to be on the element before it is related to others:
  // CreateProductClassRelationship reads it back from the attribute.
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, ModelKey(identifier), _Service->MakeUniqueUid(element, "PC"));
  WriteIdentity(element, identifier, description, &name);
  WriteOwnerAndCreator(version.Get(), element, OwnersRequested());
  WriteDates(version.Get(), element);
  _Service->AddClassOrClassString(_Service->CreateElement(element, "LevelType"), "ProductConcept", "ModelVersion", {},
                                  "Configuration Dictionary Level Type");
  _Service->CreateIdentifier(_Service->CreateElement(element, "VersionId"), modelElement, versionIdentifier);
  WriteApproval(version.Get(), element);
  // The relationships hang under the model and under the previous version and point to the new
  // one. For versions A, B and C that gives A to B and B to C besides three hierarchy links.
  CreateProductClassRelationship(modelElement, element, "hierarchy");
  if (!_LatestModelVersion.IsNull()) CreateProductClassRelationship(_LatestModelVersion, element, "version sequence");
  // Replaced only after the sequence link is made, or the version would be related to itself.
  // Assignments of classes and variants go to this version from now on.
  _LatestModelVersion = element;
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateProductClassRelationship(const QORStepXMLNode& relating,
                                                               const QORStepXMLNode& related,
                                                               const QORUnicodeString& relationType) {
  if (!_Service) return E_FAIL;
  // The relating element holds the relationship and the related one is only referenced by uid; a
  // null related element leaves the reference out.
  const QORStepXMLNode relationship = _Service->CreateElement(relating, "ProductClassRelationship", "PCR");
  if (!related.IsNull()) _Service->AddChildWithAttribute(relationship, "Related", "uidRef", related.GetAttribute("uid"));
  _Service->AddClassString(_Service->CreateElement(relationship, "RelationType"), relationType);
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateVariantClass(const QORIExchangeConfigVariantClass_var& variantClass,
                                                   QORStepXMLNode& element) {
  if (!_Service || !variantClass) return E_FAIL;
  QORUnicodeString identifier, description, key;
  bool exclusive = false;
  variantClass->GetVariantClassInformation(identifier, description, exclusive);
  element = _Service->CreateElement(_DataContainer, "SpecificationCategory");
  // CreateVariant finds its class through this key, the uid for a reference and the node for
  // nesting, so a class has to be created before its variants.
  variantClass->GetKey(key);
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, CategoryKey(key), _Service->MakeUniqueUid(element, "SC"));
  _Service->RegisterNode(QORStepXMLKey::ConfigurationObject, CategoryKey(key), element);
  WriteIdentity(element, identifier, description, nullptr);
  _Service->AddChildWithValue(element, "ImplicitExclusiveCondition", exclusive ? "true" : "false");
  WriteLifeCycle(variantClass.Get(), element);
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateVariant(const QORIExchangeConfigVariant_var& variant,
                                              const QORUnicodeString& categoryKey, QORStepXMLNode& element) {
  if (!_Service || !variant) return E_FAIL;
  QORUnicodeString identifier, description, name;
  variant->GetVariantInformation(identifier, description, name);
  // The domain model holds a variant choice in its category; the business object model in the
  // data container, naming its category.
  const QORDXUnicodeString* categoryUid = _Service->FindUid(QORStepXMLKey::ConfigurationObject, CategoryKey(categoryKey));
  const QORStepXMLNode* category = _Service->FindNode(QORStepXMLKey::ConfigurationObject, CategoryKey(categoryKey));
  // A variant whose class is not registered is not refused: it goes to the data container, without
  // a Category reference.
  const bool inCategory = QORStepXMLWriterService::SpecificationsInCategories() && category;
  if (inCategory) {
    // The category's variant choices come before its assignments.
    const std::vector<QORStepXMLNode>& children = category->Children();
    // Stops at the first child whose name ends in Assignment. For Id, ImplicitExclusiveCondition,
    // ApprovalAssignment that is index 2; the next variant then goes in at 3, so variants keep
    // their order. Without an assignment the variant comes last.
    std::size_t at = 0;
    while (at < children.size() && !children[at].GetName().EndsWith("Assignment")) ++at;
    element = QORStepXMLNode("Specification");
    category->InsertChild(at, element);
  } else {
    element = _Service->CreateElement(_DataContainer, "Specification");
  }
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, VariantKey(categoryKey, identifier),
                        _Service->MakeUniqueUid(element, "SP"));
  // A nested variant needs no reference, because its place names the category.
  if (categoryUid && !inCategory) _Service->AddChildWithAttribute(element, "Category", "uidRef", *categoryUid);
  WriteIdentity(element, identifier, description, &name);
  _Service->AddChildWithValue(element, "Package", "false");
  WriteLifeCycle(variant.Get(), element);
  return S_OK;
}

bool QORStepXMLWriterConfig::HasModelVersion(const QORStepXMLNode& related) const {
  if (!_LatestModelVersion.IsNull()) return true;
  // Built without a version to hang under, the assignment would reach no document.
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ConfigurationWithoutModelVersion",
                     {related.GetChild("Id").GetChild("Identifier").GetAttribute("id")});
  return false;
}

HRESULT QORStepXMLWriterConfig::CreateVariantClassRelationship(
    const QORStepXMLNode&, const QORStepXMLNode& category,
    const QORIExchangeConfigVariantClassRelationship_var& relationship, QORStepXMLNode& element) {
  if (!_Service) return E_FAIL;
  element = QORStepXMLNode();
  // Tested before the version, so a null relationship is not reported as one without a version.
  if (!relationship) return S_OK;
  if (!HasModelVersion(category)) return S_FALSE;
  QORUnicodeString text;
  // Starts as 1, so a GetKind that sets nothing yields Mandatory false.
  int kind = 1;
  relationship->GetKind(text, kind);
  element = _Service->CreateElement(_LatestModelVersion, "SpecificationCategoryAssignment", "SCA");
  if (!category.IsNull())
    _Service->AddChildWithAttribute(element, "AssignedCategory", "uidRef", category.GetAttribute("uid"));
  _Service->AddChildWithValue(element, "Mandatory", kind == 0 ? "true" : "false");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateVariantRelationship(const QORStepXMLNode&, const QORStepXMLNode& choice,
                                                          const QORIExchangeConfigVariantRelationship_var& relationship,
                                                          QORStepXMLNode& element) {
  if (!_Service) return E_FAIL;
  element = QORStepXMLNode();
  if (!relationship) return S_OK;
  if (!HasModelVersion(choice)) return S_FALSE;
  element = _Service->CreateElement(_LatestModelVersion, "SpecificationAssignment", "SPA");
  if (!choice.IsNull())
    _Service->AddChildWithAttribute(element, "AssignedSpecification", "uidRef", choice.GetAttribute("uid"));
  // The type is fixed; nothing but the relationship's presence is read from it.
  _Service->AddClassString(_Service->CreateElement(element, "AssociationType"), "availability");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::Save(const QORUnicodeString& directory, const QORUnicodeString& fileName) {
  // Leaves the choice of compression to the STEP setting; nonzero means compress.
  return Save(directory, fileName, QORStepTools::IsActiveSTEPCompress() != 0);
}

HRESULT QORStepXMLWriterConfig::Save(const QORUnicodeString& directory, const QORUnicodeString& fileName,
                                     bool compress) {
  if (!_Service) return E_FAIL;
  if (!_Unsaved) return S_FALSE;
  // Stays E_FAIL for a null root, so that case ends in the message below like a failed write.
  HRESULT hr = E_FAIL;
  if (!_Root.IsNull()) {
    // The first name wins even after a failed save: a retry under another name still writes the
    // first.
    if (_FileName.IsEmpty()) _FileName = QORDXFileServices::TransformToValidFileName(fileName);
    // Set before the write, so that the header in the file carries the name.
    _Service->SetHeaderName(_FileName);
    const QORUnicodeString path = QORDXFileSystem::Join(directory, _FileName);
    hr = QORStepXMLWriterService::WriteFile(_Root, path);
    // Compressed beside itself, in the folder the caller gave: no other folder sees the file.
    if (SUCCEEDED(hr) && compress) {
      hr = QORSysCompressFileEx(path, 5, "Z");
      // A failed compression counts as a failed save, so the plain file is removed again.
      if (FAILED(hr)) QORDXFileSystem::Delete(path);
    }
  }
  // State changes only on success, so a failed save can be tried again. Compressed, config.xml is
  // remembered as config.xmlZ.
  if (SUCCEEDED(hr)) {
    _Unsaved = false;
    _SavedFileName = compress ? _FileName + "Z" : _FileName;
    return hr;
  }
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutUnicodeMessage("Impossible to save: " + _FileName, 0, 0);
  return hr;
}
