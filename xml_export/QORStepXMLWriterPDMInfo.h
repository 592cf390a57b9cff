#pragma once
// The PDM and life-cycle objects of one AP242 XML document: approvals of maturity states,
// persons in organisations, documents with their versions, definitions and digital files,
// document assignments, effectivity assignments and classifications by customised type. The
// shared objects go into the document's data container once each (found again through the
// service's registries, documents through the writer's own); assignments go under the element
// the caller qualifies. The writer never writes a file itself.
//
// PDM data counts as requested while the environment variable "QORStepXMLExportPDMData" is set
// or the conversion option "Vorn_STP_PDM" is true (read at each call).
#include <unordered_map>

#include "QORIExchange.h"
#include "QORStepXMLNode.h"
#include "QORStepXMLWriterService.h"

class QOR_EXPORT QORStepXMLWriterPDMInfo : public QORBaseUnknown {
 public:
  // Without a service every operation that writes fails (E_FAIL). The native-maturity option
  // ("STEPPDM_ExportNativeMaturity" = "true") is read once, here.
  QORStepXMLWriterPDMInfo();
  explicit QORStepXMLWriterPDMInfo(QORStepXMLWriterService* service);

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // An "ApprovalAssignment" under `target` of the document's approval of the maturity state
  // (its approval status, or the state itself with native maturity).
  HRESULT CreateApproval(const QORStepXMLNode& target, const QORUnicodeString& maturity);
  // An "OrganizationOrPersonInOrganizationAssignment" in `role` under `target` of the person in
  // the organisation, each written once per document. S_OK.
  HRESULT CreatePersonInOrganization(const QORStepXMLNode& target, const QORUnicodeString& organization,
                                     const QORUnicodeString& person, const QORUnicodeString& role);
  // The document with its version, definition, properties and files, written once: S_OK when
  // written, S_FALSE when written before (`version` then names the earlier "DocumentVersion"),
  // E_FAIL for a document without header or when no definition results.
  HRESULT ExportDocument(const QORIExchangeInputDocument_var& document, QORStepXMLNode& version);
  // A "DocumentAssignment" under `target` of the document's version (exported when needed), in
  // the role of its kind ("mandatory" primary geometry, "description" supporting document).
  HRESULT AssignDocument(const QORIExchangeInputDocument_var& document, const QORStepXMLNode& target);
  // The approval, dates and owner of an object with life-cycle data, under `target`.
  HRESULT CreateLifeCycle(QORBaseUnknown* object, const QORStepXMLNode& target);
  HRESULT CreateLifeCycleFrom(QORIExchangeProductLifeCycle* lifeCycle, QORBaseUnknown* object,
                              const QORStepXMLNode& target);
  // An "EffectivityAssignment" under `target` of the effectivity, written once per document.
  // E_INVALIDARG for a null target or effectivity, E_FAIL without PDM data requested or for an
  // effectivity that cannot be written, S_FALSE for one that writes no element.
  HRESULT AssignEffectivity(const QORStepXMLNode& target, const QORIExchangeEffectivityElement_var& effectivity);
  // The customised type as the classification of `element` ("customized document type" for a
  // "Document", else "customized part type").
  HRESULT AddCustomizedTypeClassification(const QORStepXMLNode& element, const QORUnicodeString& customizedType);

  // The geometry "File" written for a document of primary geometry, null when none.
  QORStepXMLNode GetGeometryFile(QORBaseUnknown* document) const;

 protected:
  ~QORStepXMLWriterPDMInfo() override;

 private:
  HRESULT CreateDocument(const QORIExchangeInputDocument_var& document, QORStepXMLNode& documentNode,
                         QORStepXMLNode& version, QORStepXMLNode& definition);
  HRESULT CreateDocumentProperties(const QORIExchangeInputDocument_var& document, const QORStepXMLNode& version,
                                   const QORStepXMLNode& definition);
  HRESULT CreateDigitalFiles(const QORIExchangeInputDocument_var& document, const QORStepXMLNode& definition,
                             const QORDXUnicodeString& key);
  HRESULT CreateDocumentAssignment(const QORStepXMLNode& version, const QORStepXMLNode& target,
                                   const QORUnicodeString& role);

  QORStepXMLWriterService* _Service = nullptr;  // one reference held
  QORStepXMLNode _DataContainer;
  bool _NativeMaturity = false;
  // The "DocumentVersion" of each document key.
  std::unordered_map<QORUnicodeString, QORStepXMLNode> _Documents;
  // The geometry file of each document of primary geometry, by the document's identity.
  std::unordered_map<const void*, QORStepXMLNode> _GeometryFiles;
};

// Whether PDM data is requested.
QOR_EXPORT bool QORStepXMLIsPDMDataRequested();
