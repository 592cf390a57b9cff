#pragma once
// The writer of the configuration-management document of an export: configuration models and
// their versions as product classes (each version related to its model by "hierarchy" and to
// the version before it by "version sequence"), variant classes as variant categories,
// variants as variant choices, and the assignments of classes and variants to the latest model
// version. Each object carries its creation and update dates and the approval of its maturity
// and, with "Vorn_STP_PDM", its owner and creator. It owns the document's writer service and its
// PDM writer (none with "QORStepXMLExport_NoLifecycle") and is saved beside the product-structure
// files.
#include "QORIExchangeConfiguration.h"
#include "QORStepXMLNode.h"
#include "QORStepXMLWriterPDMInfo.h"
#include "QORStepXMLWriterService.h"

class QOR_EXPORT QORStepXMLWriterConfig : public QORBaseUnknown {
 public:
  QORStepXMLWriterConfig() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // A new document with unsaved content (what an earlier call built is dropped); the skeleton's
  // result.
  HRESULT Initialize();
  // A "ProductConcept" of type "n0:ProductClass" of level "Model". E_FAIL without document, model
  // or exchange-option store.
  HRESULT CreateModel(const QORIExchangeConfigModel_var& model, QORStepXMLNode& element);
  // Level "ModelVersion", with its version identifier, related to the model ("hierarchy") and to
  // the latest version before it ("version sequence"); it becomes the latest version.
  HRESULT CreateModelVersion(const QORStepXMLNode& modelElement, const QORIExchangeConfigModelVersion_var& version,
                             QORStepXMLNode& element);
  HRESULT CreateVariantClass(const QORIExchangeConfigVariantClass_var& variantClass, QORStepXMLNode& element);
  // A "Specification" of the category registered under `categoryKey` (the class's key).
  HRESULT CreateVariant(const QORIExchangeConfigVariant_var& variant, const QORUnicodeString& categoryKey,
                        QORStepXMLNode& element);
  // The class's assignment to the latest model version ("Mandatory" for kind 0). A relationship
  // that comes before any model version has no version to go to: it is reported and left out
  // (S_FALSE, null element). S_OK and nothing for a null relationship.
  HRESULT CreateVariantClassRelationship(const QORStepXMLNode& first, const QORStepXMLNode& category,
                                         const QORIExchangeConfigVariantClassRelationship_var& relationship,
                                         QORStepXMLNode& element);
  HRESULT CreateVariantRelationship(const QORStepXMLNode& first, const QORStepXMLNode& choice,
                                    const QORIExchangeConfigVariantRelationship_var& relationship,
                                    QORStepXMLNode& element);
  // Writes the document as `directory`/file name (the first name given, made a valid file name);
  // with `compress` then compressed there into the same name with "Z". S_FALSE when nothing was
  // written since the last save; a failure is reported as "Impossible to save: " and the name.
  HRESULT Save(const QORUnicodeString& directory, const QORUnicodeString& fileName, bool compress);
  HRESULT Save(const QORUnicodeString& directory, const QORUnicodeString& fileName);
  // The name of the file the last successful save wrote (with "Z" when compressed).
  const QORUnicodeString& GetSavedFileName() const { return _SavedFileName; }
  const QORUnicodeString& GetFileName() const { return _FileName; }
  QORStepXMLWriterService* GetService() const { return _Service.Get(); }

  HRESULT CreateProductClassRelationship(const QORStepXMLNode& relating, const QORStepXMLNode& related,
                                         const QORUnicodeString& relationType);
  // The owner ("Person" of the PLM attributes in their "Organization") and the creator ("Person"
  // of the creator attributes, in their organisation or else the owner's) of `object` under
  // `target`.
  HRESULT AddOwnerAndCreator(QORIExchangePLMObject* object, const QORStepXMLNode& target);

 protected:
  ~QORStepXMLWriterConfig() override = default;

 private:
  // Whether a latest model version takes assignments; without one the relationship of `related`
  // is reported.
  bool HasModelVersion(const QORStepXMLNode& related) const;
  // Description, identification and name of a configuration object under its element.
  void WriteIdentity(const QORStepXMLNode& element, const QORUnicodeString& identifier,
                     const QORUnicodeString& description, const QORUnicodeString* name);
  // The creation and update dates of an object with life-cycle data under its element.
  void WriteDates(QORBaseUnknown* object, const QORStepXMLNode& element);
  // The approval of the object's maturity under its element.
  void WriteApproval(QORBaseUnknown* object, const QORStepXMLNode& element);
  // Owner and creator, when PDM data of configuration objects is asked for (`pdm`).
  void WriteOwnerAndCreator(QORBaseUnknown* object, const QORStepXMLNode& element, bool pdm);
  // Approval, dates, owner and creator of a variant class or a variant.
  void WriteLifeCycle(QORBaseUnknown* object, const QORStepXMLNode& element);

  QORVar<QORStepXMLWriterPDMInfo> _PDMInfo;
  bool _Unsaved = false;
  QORVar<QORStepXMLWriterService> _Service;
  QORUnicodeString _FileName, _SavedFileName;
  QORStepXMLNode _DataContainer;
  QORStepXMLNode _Root;
  QORStepXMLNode _LatestModelVersion;
};
