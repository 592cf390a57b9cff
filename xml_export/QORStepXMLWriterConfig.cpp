// The configuration-management writer: models, versions, variant classes, variants, their
// relationships and the save of the configuration document.
#include "QORStepXMLWriterConfig.h"

#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"

namespace {

constexpr const char* kIdentificationRole = "identification information";

// Registry keys of the document's objects: a model, a class and a variant of one identifier
// stay three objects, and a variant is its class's.
QORDXUnicodeString ModelKey(const QORUnicodeString& identifier) {
  return QORStepXMLWriterService::JoinKey({"model", identifier});
}
QORDXUnicodeString CategoryKey(const QORUnicodeString& key) { return QORStepXMLWriterService::JoinKey({"class", key}); }
QORDXUnicodeString VariantKey(const QORUnicodeString& categoryKey, const QORUnicodeString& identifier) {
  return QORStepXMLWriterService::JoinKey({"variant", categoryKey, identifier});
}

}  // namespace

const QORMetaClass* QORStepXMLWriterConfig::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLWriterConfig", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLWriterConfig::GetMetaObject() const { return MetaObject(); }

HRESULT QORStepXMLWriterConfig::Initialize() {
  _Service = nullptr;
  _FileName.Clear();
  _SavedFileName.Clear();
  _LatestModelVersion = QORStepXMLNode();
  _Service = QORMake<QORStepXMLWriterService>();
  _Unsaved = true;
  const HRESULT hr = _Service->InitDocument();
  if (FAILED(hr)) return hr;
  _DataContainer = _Service->GetDataContainerNode();
  _Root = _Service->GetRootNode();
  return hr;
}

void QORStepXMLWriterConfig::WriteIdentity(const QORStepXMLNode& element, const QORUnicodeString& identifier,
                                           const QORUnicodeString& description, const QORUnicodeString* name) {
  _Service->CreateDescription(element, description);
  _Service->CreateIdentification(_Service->CreateElement(element, "Id"), identifier, kIdentificationRole,
                                 ProducerOrganizationId(), false);
  if (name) _Service->AddChildWithNestedValue(element, "Name", "CharacterString", *name);
}

HRESULT QORStepXMLWriterConfig::CreateModel(const QORIExchangeConfigModel_var& model, QORStepXMLNode& element) {
  if (!_Service || !model) return E_FAIL;
  if (!QORStepOptionsFromVorn::GetInstance()) return E_FAIL;
  QORUnicodeString identifier, description, name;
  model->GetModelInformation(identifier, description, name);
  element = _Service->CreateElement(_DataContainer, "ProductConcept");
  element.SetAttribute("xsi:type", "n0:ProductClass");
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, ModelKey(identifier), _Service->MakeUniqueUid(element, "PC"));
  WriteIdentity(element, identifier, description, &name);
  _Service->AddClassOrClassString(_Service->CreateElement(element, "LevelType"), "ProductConcept", "Model", {},
                                  "Configuration Dictionary Level Type");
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
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, ModelKey(identifier), _Service->MakeUniqueUid(element, "PC"));
  WriteIdentity(element, identifier, description, &name);
  _Service->AddClassOrClassString(_Service->CreateElement(element, "LevelType"), "ProductConcept", "ModelVersion", {},
                                  "Configuration Dictionary Level Type");
  _Service->CreateIdentifier(_Service->CreateElement(element, "VersionId"), modelElement, versionIdentifier);
  CreateProductClassRelationship(modelElement, element, "hierarchy");
  if (!_LatestModelVersion.IsNull()) CreateProductClassRelationship(_LatestModelVersion, element, "version sequence");
  _LatestModelVersion = element;
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateProductClassRelationship(const QORStepXMLNode& relating,
                                                               const QORStepXMLNode& related,
                                                               const QORUnicodeString& relationType) {
  if (!_Service) return E_FAIL;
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
  variantClass->GetKey(key);
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, CategoryKey(key), _Service->MakeUniqueUid(element, "SC"));
  _Service->RegisterNode(QORStepXMLKey::ConfigurationObject, CategoryKey(key), element);
  WriteIdentity(element, identifier, description, nullptr);
  _Service->AddChildWithValue(element, "ImplicitExclusiveCondition", exclusive ? "true" : "false");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateVariant(const QORIExchangeConfigVariant_var& variant,
                                              const QORUnicodeString& categoryKey, QORStepXMLNode& element) {
  if (!_Service || !variant) return E_FAIL;
  QORUnicodeString identifier, description, name;
  variant->GetVariantInformation(identifier, description, name);
  // The domain model holds a specification in its category; the business object model in the
  // data container, naming its category.
  const QORDXUnicodeString* categoryUid = _Service->FindUid(QORStepXMLKey::ConfigurationObject, CategoryKey(categoryKey));
  const QORStepXMLNode* category = _Service->FindNode(QORStepXMLKey::ConfigurationObject, CategoryKey(categoryKey));
  const bool inCategory = QORStepXMLWriterService::SpecificationsInCategories() && category;
  element = _Service->CreateElement(inCategory ? *category : _DataContainer, "Specification");
  _Service->RegisterUid(QORStepXMLKey::ConfigurationObject, VariantKey(categoryKey, identifier),
                        _Service->MakeUniqueUid(element, "SP"));
  if (categoryUid && !inCategory) _Service->AddChildWithAttribute(element, "Category", "uidRef", *categoryUid);
  WriteIdentity(element, identifier, description, &name);
  _Service->AddChildWithValue(element, "Package", "false");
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
  if (!relationship) return S_OK;
  if (!HasModelVersion(category)) return S_FALSE;
  QORUnicodeString text;
  int kind = 1;
  relationship->GetKind(text, kind);
  element = _Service->CreateElement(_LatestModelVersion, "SpecificationCategoryAssignment", "SCA");
  if (!category.IsNull())
    _Service->AddChildWithAttribute(element, "AssignedCategory", "uidRef", category.GetAttribute("uid"));
  _Service->AddChildWithValue(element, "Mandatory", kind == 0 ? "true" : "false");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::CreateVariantRelationship(const QORStepXMLNode&, const QORStepXMLNode& specification,
                                                          const QORIExchangeConfigVariantRelationship_var& relationship,
                                                          QORStepXMLNode& element) {
  if (!_Service) return E_FAIL;
  element = QORStepXMLNode();
  if (!relationship) return S_OK;
  if (!HasModelVersion(specification)) return S_FALSE;
  element = _Service->CreateElement(_LatestModelVersion, "SpecificationAssignment", "SPA");
  if (!specification.IsNull())
    _Service->AddChildWithAttribute(element, "AssignedSpecification", "uidRef", specification.GetAttribute("uid"));
  _Service->AddClassString(_Service->CreateElement(element, "AssociationType"), "availability");
  return S_OK;
}

HRESULT QORStepXMLWriterConfig::Save(const QORUnicodeString& directory, const QORUnicodeString& fileName) {
  return Save(directory, fileName, QORStepTools::IsActiveSTEPCompress() != 0);
}

HRESULT QORStepXMLWriterConfig::Save(const QORUnicodeString& directory, const QORUnicodeString& fileName,
                                     bool compress) {
  if (!_Service) return E_FAIL;
  if (!_Unsaved) return S_FALSE;
  HRESULT hr = E_FAIL;
  if (!_Root.IsNull()) {
    if (_FileName.IsEmpty()) _FileName = QORDXFileServices::TransformToValidFileName(fileName);
    _Service->SetHeaderName(_FileName);
    const QORUnicodeString path = QORDXFileSystem::Join(directory, _FileName);
    hr = QORStepXMLWriterService::WriteFile(_Root, path);
    // Compressed beside itself, in the folder the caller gave: no other folder sees the file.
    if (SUCCEEDED(hr) && compress) {
      hr = QORSysCompressFileEx(path, 5, "Z");
      if (FAILED(hr)) QORDXFileSystem::Delete(path);
    }
  }
  if (SUCCEEDED(hr)) {
    _Unsaved = false;
    _SavedFileName = compress ? _FileName + "Z" : _FileName;
    return hr;
  }
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutUnicodeMessage("Impossible to save: " + _FileName, 0, 0);
  return hr;
}
