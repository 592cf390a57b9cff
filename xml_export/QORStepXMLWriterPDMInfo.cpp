// The PDM and life-cycle writer: approvals, persons and organisations, documents with their
// versions, definitions and files, document and effectivity assignments, customised types.
#include "QORStepXMLWriterPDMInfo.h"

#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORIExchangeLifeCycle.h"
#include "QORStepOptions.h"
#include "QORStepXMLVocabulary.h"

namespace {

constexpr const char* kIdentificationRole = "identification information";
constexpr const char* kExchangeIdentificationRole = "exchange identification information";
// Other document kinds, and the -1 of a kind that could not be read, match neither value: they get
// no files and no specific type.
constexpr int kPrimaryGeometry = 0, kSpecification = 3;

struct IdentifierLists {
  QORListValQORUnicodeString values, roles, organizations;
  // The three lists cut to the length all of them reach.
  int Size() const { return std::min({values.Size(), roles.Size(), organizations.Size()}); }
};

// Casts to the base interface, so that one object reached through different interfaces gives one
// address. The address is only a map key here.
const void* Identity(QORBaseUnknown* object) {
  const QORBaseUnknown_var base(object);
  return base.Get();
}

QORUnicodeString AttributeOf(QORIExchangeProductLifeCycle* lifeCycle, const char* key) {
  QORListValQORUnicodeString keys, values;
  if (!lifeCycle || FAILED(lifeCycle->GetLifeCycleAttributes(keys, values))) return {};
  // The first matching key wins, unlike the owner lookup in CreateLifeCycleFrom, where a later one
  // does.
  for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i)
    if (keys[i].Compare(key)) return values[i];
  return {};
}

int KindOf(QORIExchangeDocumentHeaderInfo* header) {
  int kind = -1;
  if (!header || FAILED(header->GetDocumentKind(kind))) return -1;
  return kind;
}

// The text of a query, empty when it fails.
template <class Query>
QORUnicodeString Read(Query&& query) {
  QORUnicodeString text;
  if (FAILED(query(text))) text.Clear();
  return text;
}

// An "Id" that received no identifier still names its object, as the schemas require.
void NameIfEmpty(const QORStepXMLNode& id, const QORUnicodeString& fallback) {
  // Either form counts as an identifier, a child element or an id attribute. With neither, the Id
  // of a version with revision B becomes id B, and one with an empty fallback becomes /NULL.
  if (id.GetNbChildren("Identifier") == 0 && id.GetAttribute("id").IsEmpty())
    id.SetAttribute("id", fallback.IsEmpty() ? QORUnicodeString("/NULL") : fallback);
}

}  // namespace

bool QORStepXMLIsPDMDataRequested() {
  // Either switch is enough; the environment variable also works without an option store.
  if (QORDXEnvironmentVariable::HasBeenSet("QORStepXMLExportPDMData")) return true;
  const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
  return options && options->GetBooleanOption("Vorn_STP_PDM");
}

QORStepXMLWriterPDMInfo::QORStepXMLWriterPDMInfo() {
  QORUnicodeString native;
  // Without the option the flag keeps its initial value. CreateApproval uses it to choose between
  // the host's own maturity and the mapped approval status.
  if (const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
      options && options->GetOption("STEPPDM_ExportNativeMaturity", native) == S_OK)
    _NativeMaturity = native.Compare("true") != 0;
}

// Delegates first, so the maturity option is read here too. The data container is fetched once and
// kept, so the service must already have its document.
QORStepXMLWriterPDMInfo::QORStepXMLWriterPDMInfo(QORStepXMLWriterService* service) : QORStepXMLWriterPDMInfo() {
  _Service = service;
  if (_Service) {
    // The service is held as a plain pointer, so this reference is the one the destructor
    // releases.
    _Service->AddRef();
    _DataContainer = _Service->GetDataContainerNode();
  }
}

QORStepXMLWriterPDMInfo::~QORStepXMLWriterPDMInfo() {
  if (_Service) _Service->Release();
  _Service = nullptr;
}

const QORMetaClass* QORStepXMLWriterPDMInfo::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLWriterPDMInfo", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLWriterPDMInfo::GetMetaObject() const { return MetaObject(); }

// One Approval per status is shared by the whole document; each call adds only an
// ApprovalAssignment under its target that refers to it.
HRESULT QORStepXMLWriterPDMInfo::CreateApproval(const QORStepXMLNode& target, const QORUnicodeString& maturity) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORUnicodeString status = maturity;
  // Mapped before the lookup, so two maturities with the same mapped status share one Approval. A
  // native maturity is looked up and written as it is.
  if (!_NativeMaturity) QORStepXMLWriterService::MapMaturityToApproval(status);
  QORDXUnicodeString uid;
  if (const QORDXUnicodeString* found = s.FindUid(QORStepXMLKey::Approval, status)) {
    uid = *found;
  } else {
    const QORStepXMLNode approval = s.CreateElement(_DataContainer, "Approval");
    s.AddChildWithNestedValue(approval, "Description", "CharacterString", "disposition");
    s.AddClassOrClassString(s.CreateElement(approval, "Status"), "Approval", status, "ApprovalGraph", "ApprovalGraph");
    uid = s.RegisterUid(QORStepXMLKey::Approval, status, s.MakeUniqueUid(approval, "App"));
  }
  s.AddChildWithAttribute(s.CreateElement(target, "ApprovalAssignment", "APA"), "AssignedApproval", "uidRef", uid);
  return S_OK;
}

// Finds or makes the organisation, the person and the link between them, then assigns the link to
// the target. If P1 is owner and creator in O1, the document gets one of each and two assignments
// that differ in role.
HRESULT QORStepXMLWriterPDMInfo::CreatePersonInOrganization(const QORStepXMLNode& target,
                                                            const QORUnicodeString& organization,
                                                            const QORUnicodeString& person,
                                                            const QORUnicodeString& role) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORDXUnicodeString organizationUid, personUid;
  if (const QORDXUnicodeString* found = s.FindUid(QORStepXMLKey::Organization, organization)) {
    organizationUid = *found;
  } else if (const QORStepXMLNode made = s.CreateOrganization(_DataContainer, organization, organization, {});
             !made.IsNull()) {
    organizationUid = s.RegisterUid(QORStepXMLKey::Organization, organization, s.MakeUniqueUid(made, "O"));
  }
  if (const QORDXUnicodeString* found = s.FindUid(QORStepXMLKey::Person, person)) {
    personUid = *found;
  } else if (const QORStepXMLNode made = s.CreateElement(_DataContainer, "Person"); !made.IsNull()) {
    s.CreateIdentification(s.CreateElement(made, "Id"), person, kIdentificationRole, ProducerOrganizationId(), false);
    s.AddChildWithValue(made, "LastName", person);
    personUid = s.RegisterUid(QORStepXMLKey::Person, person, s.MakeUniqueUid(made, "P"));
  }
  // Either one may be missing if its element could not be made; the target then gets no
  // assignment, and the caller no error.
  if (organizationUid.IsEmpty() || personUid.IsEmpty()) return S_OK;
  // The organisation is part of the key, so one person in two organisations gets two links.
  const QORDXUnicodeString key = QORStepXMLWriterService::JoinKey({person, "employee", organization});
  QORDXUnicodeString linkUid;
  if (const QORDXUnicodeString* found = s.FindUid(QORStepXMLKey::PersonInOrganization, key)) {
    linkUid = *found;
  } else {
    const QORStepXMLNode link = s.CreateElement(_DataContainer, "PersonInOrganization");
    s.AddChildWithAttribute(link, "AssociatedOrganization", "uidRef", organizationUid);
    s.AddChildWithAttribute(link, "AssociatedPerson", "uidRef", personUid);
    s.AddClassString(s.CreateElement(link, "PersonRole"), "employee");
    linkUid = s.RegisterUid(QORStepXMLKey::PersonInOrganization, key, s.MakeUniqueUid(link, "PIO"));
  }
  const QORStepXMLNode assignment = s.CreateElement(target, "OrganizationOrPersonInOrganizationAssignment", "OOPIOA");
  s.AddChildWithAttribute(assignment, "AssignedPersonOrOrganization", "uidRef", linkUid);
  s.AddClassString(s.CreateElement(assignment, "Role"), role);
  return S_OK;
}

// Writes an identified document once and hands out its version each time. S_FALSE means it was
// written before, which is a success to AssignDocument. A new document goes through CreateDocument
// first, since properties and files need its version and definition.
HRESULT QORStepXMLWriterPDMInfo::ExportDocument(const QORIExchangeInputDocument_var& document,
                                                QORStepXMLNode& version) {
  const QORIExchangeDocumentHeaderInfo_var header(document);
  if (!header) return E_FAIL;
  const QORIExchangeProductLifeCycle_var lifeCycle(document);
  QORUnicodeString key;
  if (IdentifierLists versions; lifeCycle && SUCCEEDED(lifeCycle->GetVersionIdentifiers(versions.values, versions.roles,
                                                                                        versions.organizations)))
    for (int i = 1; i <= versions.Size(); ++i) key += versions.values[i] + versions.roles[i] + versions.organizations[i];
  // Version identifiers are preferred as the key; without them document identifier and revision
  // are joined, so DOC7 in revision B is found under DOC7B.
  if (key.IsEmpty())
    key = Read([&](QORUnicodeString& t) { return header->GetDocumentIdentifier(t); }) +
          Read([&](QORUnicodeString& t) { return header->GetDocumentFormationIdentifier(t); });
  // A document with nothing to identify it has an empty key and is written anew at each call.
  if (const auto it = _Documents.find(key); !key.IsEmpty() && it != _Documents.end()) {
    version = it->second;
    return S_FALSE;
  }
  if (!_Service) return E_FAIL;
  QORStepXMLNode documentNode, definition;
  HRESULT hr = CreateDocument(document, documentNode, version, definition);
  if (!key.IsEmpty()) _Documents[key] = version;
  if (definition.IsNull()) return E_FAIL;

  QORStepXMLWriterService& s = *_Service;
  // Only the two values below change the output. Without a life cycle or with another mode the
  // document is written in full and gets no export class.
  const QORUnicodeString mode = AttributeOf(lifeCycle.Get(), "ExportMode");
  const bool reference = mode.Compare("reference") != 0;
  QORUnicodeString exportClass, classSystem;
  if (reference) {
    exportClass = "reference";
  } else if (mode.Compare("partial_structure")) {
    exportClass = "partial structure";
    classSystem = "QV recommended value";
  }
  if (!exportClass.IsEmpty()) {
    const QORStepXMLNode classifiedAs = s.CreateElement(definition, "ClassifiedAs");
    if (const auto uid = s.CreateClassification(_DataContainer, "ClassifiedAs", exportClass, {}, {}, classSystem))
      s.AddChildWithAttribute(classifiedAs, "Classification", "uidRef", *uid);
  }
  const QORDXUnicodeString versionUid = version.GetAttribute("uid");
  // A reference names the document without its properties, and without its files too unless the
  // environment variable asks for them. Failures in these steps do not change the result, which is
  // that of CreateDocument.
  if (!reference) {
    CreateDocumentProperties(document, version, definition);
    CreateDigitalFiles(document, definition, versionUid);
  } else if (QORDXEnvironmentVariable::HasBeenSet("QORStepXMLExportDocumentAsReference_withFile")) {
    CreateDigitalFiles(document, definition, versionUid);
  }
  return hr;
}

// Builds the skeleton of Document, DocumentVersion and DocumentDefinition and identifies the first
// two. It uses the service and the header unchecked; ExportDocument has tested both.
HRESULT QORStepXMLWriterPDMInfo::CreateDocument(const QORIExchangeInputDocument_var& document,
                                                QORStepXMLNode& documentNode, QORStepXMLNode& version,
                                                QORStepXMLNode& definition) {
  QORStepXMLWriterService& s = *_Service;
  const QORIExchangeDocumentHeaderInfo_var header(document);
  const QORIExchangeProductLifeCycle_var lifeCycle(document);
  const bool pdm = QORStepXMLIsPDMDataRequested();
  const int kind = KindOf(header.Get());

  documentNode = s.CreateElement(_DataContainer, "Document", "D");
  if (const QORIExchangePLMProperties_var plm{document}) {
    QORUnicodeString type;
    QORListValQORUnicodeString markers;
    if (SUCCEEDED(plm->GetCustomizedType(type, markers)) && !type.IsEmpty())
      AddCustomizedTypeClassification(documentNode, type);
  }
  s.AddClassOrClassString(s.CreateElement(documentNode, "DocumentTypes"), "Document",
                          kind == kPrimaryGeometry ? "primary geometry"
                          : kind == kSpecification ? "specification"
                                                   : "",
                          {}, "Document Data Type");

  const QORStepXMLNode id = s.CreateElement(documentNode, "Id");
  IdentifierLists identifiers;
  if (lifeCycle) lifeCycle->GetLifeCycleIdentifiers(identifiers.values, identifiers.roles, identifiers.organizations);
  const QORUnicodeString headerId = Read([&](QORUnicodeString& t) { return header->GetDocumentIdentifier(t); });
  // With PDM data the identifiers are written by role; without it one is enough, the first in the
  // identification role. The header's identifier counts only when the document has no life cycle.
  // If none of this applies, NameIfEmpty supplies /NULL.
  if (lifeCycle && pdm) {
    s.CreateIdentificationByRole(id, identifiers.values, identifiers.roles, identifiers.organizations, true);
  } else if (lifeCycle) {
    for (int i = 1; i <= identifiers.Size(); ++i)
      if (identifiers.roles[i].Compare(kIdentificationRole, true)) {
        s.CreateIdentification(id, identifiers.values[i], identifiers.roles[i], identifiers.organizations[i], false);
        break;
      }
  } else if (!headerId.IsEmpty()) {
    s.CreateIdentification(id, headerId, kIdentificationRole, ProducerOrganizationId(), false);
  }
  NameIfEmpty(id, {});

  QORUnicodeString name = Read([&](QORUnicodeString& t) { return header->GetDocumentName(t); });
  if (name.IsEmpty() && lifeCycle) name = Read([&](QORUnicodeString& t) { return lifeCycle->GetLifeCycleName(t); });
  s.AddChildWithNestedValue(documentNode, "Name", "CharacterString", name);

  version = s.CreateElement(s.CreateElement(documentNode, "Versions"), "DocumentVersion", "DV");
  const QORStepXMLNode versionId = s.CreateElement(version, "Id");
  // Header first, then life cycle, then /NULL, so the revision is not empty after these steps and
  // can serve as the fallback of NameIfEmpty below.
  QORUnicodeString revision = Read([&](QORUnicodeString& t) { return header->GetDocumentFormationIdentifier(t); });
  if (revision.IsEmpty() && lifeCycle)
    revision = Read([&](QORUnicodeString& t) { return lifeCycle->GetLifeCycleRevision(t); });
  if (revision.IsEmpty()) revision = "/NULL";
  if (!pdm || !lifeCycle) {
    s.CreateIdentifier(versionId, documentNode, revision);
  } else {
    IdentifierLists versions;
    lifeCycle->GetVersionIdentifiers(versions.values, versions.roles, versions.organizations);
    // A version that already has an identifier in one of these two roles keeps its list; otherwise
    // the revision is added, provided the document itself has an identifier.
    const bool identified = std::any_of(versions.roles.begin(), versions.roles.end(), [](const QORUnicodeString& r) {
      return r.Compare(kIdentificationRole) || r.Compare(kExchangeIdentificationRole);
    });
    if (identifiers.Size() > 0 && !identified) {
      // The revision is identified in the role of the document's chosen identifier, in the
      // context of that identifier.
      int chosen = 1;
      // The first exchange role ends the search; among plain identification roles the last one
      // wins; with neither it stays 1. For the roles other, identification information, exchange
      // identification information the choice goes from 1 to 2 to 3.
      for (int i = 1; i <= identifiers.Size(); ++i) {
        if (identifiers.roles[i].Compare(kExchangeIdentificationRole)) {
          chosen = i;
          break;
        }
        if (identifiers.roles[i].Compare(kIdentificationRole)) chosen = i;
      }
      versions.values.Append(revision);
      versions.roles.Append(identifiers.roles[chosen]);
      // This slot holds the key of an identifier here, not the name of an organisation.
      versions.organizations.Append(QORStepXMLWriterService::IdentifierKey(
          identifiers.values[chosen], identifiers.roles[chosen], identifiers.organizations[chosen]));
    }
    s.CreateIdentificationByRole(versionId, versions.values, versions.roles, versions.organizations, false);
  }
  NameIfEmpty(versionId, revision);

  definition = s.CreateElement(s.CreateElement(version, "Views"), "DocumentDefinition", "DDD");
  definition.SetAttribute("xsi:type", "n0:DigitalDocumentDefinition");
  return S_OK;
}

// Description, update date and part properties do not depend on PDM data; maturity, creation date
// and owner are written only with it. It relies on the checks of ExportDocument for service and
// header.
HRESULT QORStepXMLWriterPDMInfo::CreateDocumentProperties(const QORIExchangeInputDocument_var& document,
                                                          const QORStepXMLNode& version,
                                                          const QORStepXMLNode& definition) {
  QORStepXMLWriterService& s = *_Service;
  const QORIExchangeDocumentHeaderInfo_var header(document);
  const QORIExchangeProductLifeCycle_var lifeCycle(document);
  const bool pdm = QORStepXMLIsPDMDataRequested();
  if (const QORUnicodeString description = Read([&](QORUnicodeString& t) { return header->GetDocumentDescription(t); });
      !description.IsEmpty())
    s.CreateDescription(version, description);
  if (pdm && lifeCycle && !QORDXEnvironmentVariable::HasBeenSet("QORSTEPPDM_NOMATURITY"))
    if (const QORUnicodeString maturity = Read([&](QORUnicodeString& t) { return lifeCycle->GetMaturity(t); });
        !maturity.IsEmpty())
      CreateApproval(version, maturity);
  if (pdm && lifeCycle)
    if (const QORUnicodeString date = Read([&](QORUnicodeString& t) { return lifeCycle->GetCreationDate(t); });
        !date.IsEmpty())
      s.CreateDateTimeAssignment(version, date, "creation");
  if (const QORUnicodeString date = Read([&](QORUnicodeString& t) { return header->GetDocumentDate(t); }); !date.IsEmpty())
    s.CreateDateTimeAssignment(version, date, "update");
  QORUnicodeString person, organization;
  if (pdm && SUCCEEDED(header->GetDocumentOwner(person, organization)) && !person.IsEmpty() && !organization.IsEmpty())
    CreatePersonInOrganization(version, organization, person, "owner");
  s.CreatePartProperties(document.Get(), definition, "document properties");
  return S_OK;
}

// A specification gets one file per path and primary geometry exactly one; other kinds get none
// and S_OK. The key is the uid of the document version, under which each file's uid is registered.
HRESULT QORStepXMLWriterPDMInfo::CreateDigitalFiles(const QORIExchangeInputDocument_var& document,
                                                    const QORStepXMLNode& definition, const QORDXUnicodeString& key) {
  const QORIExchangeDocumentHeaderInfo_var header(document);
  if (!header || !_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const int kind = KindOf(header.Get());
  QORUnicodeString fileKind, schemaVersion, third, fourth;
  // A failed query may have filled part of its outputs, so both used texts are emptied.
  if (FAILED(header->GetDocumentFormat(fileKind, schemaVersion, third, fourth))) fileKind.Clear(), schemaVersion.Clear();

  if (kind == kSpecification) {
    const QORIExchangeDocumentFiles_var files(document);
    QORListValQORUnicodeString paths;
    // Left before the Files element is made, so a specification without files does not get an
    // empty list.
    if (!files || FAILED(files->GetDocumentFiles(paths)) || paths.IsEmpty()) return S_OK;
    const QORStepXMLNode list = s.CreateElement(definition, "Files");
    for (const QORUnicodeString& path : paths) {
      QORUnicodeString dataFormat, characterCode, extension;
      GetStepXMLDataFormat(fileKind, schemaVersion, dataFormat, characterCode, extension);
      const QORStepXMLNode file = s.CreateDigitalFile(definition, path, "specification", dataFormat, characterCode, {});
      const QORDXUnicodeString uid = file.GetAttribute("uid");
      s.AddChildWithAttribute(list, "DigitalFile", "uidRef", uid);
      s.RegisterFileUid(key, uid);
    }
    return S_OK;
  }
  if (kind != kPrimaryGeometry) return S_OK;

  const QORStepOptionsFromVorn* options = QORStepOptionsFromVorn::GetInstance();
  QORUnicodeString option;
  // Conversion is on by default: only an option that is found and affirmative turns it off, so a
  // missing option store means conversion.
  const bool conversion = !(options && options->GetOption("NO_Geometry_Conversion", option) == S_OK &&
                            QORStepOptionsFromVorn::Affirmatif(option));
  // The representation the save converts, whose "_Rep.stp" file it writes.
  QORUnicodeString representationName;
  for (const char* type : {kQORBoundaryRepresentation, kQORTessellatedRepresentation})
    if (QORIExchangeRepresentation_var representation;
        document->GetRepresentation(type, representation) == S_OK && representation) {
      representation->GetName(representationName);
      break;
    }
  // With geometry conversion on, the file is the one the save converts the geometry into, not
  // the host's own file: that is the file the save brings along.
  QORUnicodeString fileName;
  // Without conversion the names are tried in order: the host's path, then the life-cycle name,
  // then the representation's name as for a converted file. A life-cycle name Wheel gives
  // Wheel_Rep.stp.
  if (!conversion) {
    if (QORUnicodeString path; SUCCEEDED(document->GetPath(path))) fileName = path;
    const QORIExchangeProductLifeCycle_var lifeCycle(document);
    if (fileName.IsEmpty() && lifeCycle)
      if (const QORUnicodeString name = Read([&](QORUnicodeString& t) { return lifeCycle->GetLifeCycleName(t); });
          !name.IsEmpty())
        fileName = name + "_Rep.stp";
  }
  if (fileName.IsEmpty() && !representationName.IsEmpty())
    fileName = QORDXFileServices::TransformToValidFileName(representationName + "_Rep.stp");
  // With conversion on, a document for which neither representation gave a name ends here, before
  // an empty Files element is made.
  if (fileName.IsEmpty()) return E_FAIL;

  const QORStepXMLNode list = s.CreateElement(definition, "Files");
  QORUnicodeString override;
  if (options) options->GetOption("OverloadReferencedGeometricFilesBy", override);
  // The tessellated override counts only where the general one is empty, and only for a document
  // that asks for tessellated representation. A missing filtering interface or a failed query is
  // taken as no.
  if (override.IsEmpty() && options) {
    options->GetOption("OverloadTessellatedReferencedGeometricFilesBy", override);
    bool tessellated = false;
    if (const QORIExchangeFilteringOptions_var filtering(document);
        !filtering || FAILED(filtering->IsTessellatedRepresentationRequested(tessellated)) || !tessellated)
      override.Clear();
  }
  QORUnicodeString dataFormat, characterCode, extension;
  // The host's format describes its own file, so for a converted one the format stays empty unless
  // an override sets it.
  if (!conversion) GetStepXMLDataFormat(fileKind, schemaVersion, dataFormat, characterCode, extension);
  std::vector<std::uint8_t> kinds;
  QORStepXMLWriterService::GetRepresentationKinds(document.Get(), kinds);
  // The override replaces the format found above, and the extension if it brings one. For
  // Wheel_Rep.stp and the extension abc the name becomes Wheel_Rep.abc in the same directory; if
  // the path cannot be split it stays.
  if (!override.IsEmpty()) {
    dataFormat.Clear(), characterCode.Clear(), extension.Clear();
    GetStepXMLDataFormat(override, {}, dataFormat, characterCode, extension);
    // Kind 4 goes with these two formats and is added only if it is not there yet.
    if ((dataFormat.Compare("Velmora Mosk") || dataFormat.Compare("Orvane Mosk")) &&
        std::find(kinds.begin(), kinds.end(), std::uint8_t{4}) == kinds.end())
      kinds.push_back(4);
    if (!extension.IsEmpty()) {
      QORUnicodeString directory, base, oldExtension;
      if (SUCCEEDED(QORDXFileServices::SplitPath(fileName, directory, base, oldExtension)))
        fileName = directory.IsEmpty() ? base + "." + extension : QORDXFileSystem::Join(directory, base + "." + extension);
    }
  }
  const QORStepXMLNode file = s.CreateDigitalFile(definition, fileName, "geometry", dataFormat, characterCode, kinds);
  const QORDXUnicodeString uid = file.GetAttribute("uid");
  s.AddChildWithAttribute(list, "DigitalFile", "uidRef", uid);
  s.RegisterFileUid(key, uid);
  // Kept only for converted geometry, so that GetGeometryFile leads to the element of the file the
  // save writes.
  if (conversion) _GeometryFiles[Identity(document.Get())] = file;
  return S_OK;
}

// A null node is the normal answer for a document not exported yet, for other kinds and for
// exports without conversion.
QORStepXMLNode QORStepXMLWriterPDMInfo::GetGeometryFile(QORBaseUnknown* document) const {
  const auto it = _GeometryFiles.find(Identity(document));
  return it == _GeometryFiles.end() ? QORStepXMLNode() : it->second;
}

// May be called for one document with many targets: ExportDocument then returns S_FALSE with the
// known version, and only the assignment is new. Two parts that share an identified document give
// one Document and two DocumentAssignments.
HRESULT QORStepXMLWriterPDMInfo::AssignDocument(const QORIExchangeInputDocument_var& document,
                                                const QORStepXMLNode& target) {
  const QORIExchangeDocumentHeaderInfo_var header(document);
  if (!header) return E_FAIL;
  QORStepXMLNode version;
  if (const HRESULT hr = ExportDocument(document, version); FAILED(hr)) return hr;
  const int kind = KindOf(header.Get());
  return CreateDocumentAssignment(version, target,
                                  kind == kPrimaryGeometry ? "mandatory"
                                  : kind == kSpecification ? "description"
                                                           : "");
}

HRESULT QORStepXMLWriterPDMInfo::CreateDocumentAssignment(const QORStepXMLNode& version, const QORStepXMLNode& target,
                                                          const QORUnicodeString& role) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const QORStepXMLNode assignment = s.CreateElement(target, "DocumentAssignment", "DA");
  // The reference goes to the version, not to the document above it.
  s.AddChildWithAttribute(assignment, "AssignedDocument", "uidRef", version.GetAttribute("uid"));
  s.AddClassString(s.CreateElement(assignment, "Role"), role);
  return S_OK;
}

HRESULT QORStepXMLWriterPDMInfo::CreateLifeCycle(QORBaseUnknown* object, const QORStepXMLNode& target) {
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  if (!lifeCycle) return E_FAIL;
  return CreateLifeCycleFrom(lifeCycle.Get(), object, target);
}

// The life cycle and the object come separately: maturity and dates are read from the first, owner
// data from the second, which may have no PLM interface. Missing data is skipped and still gives
// S_OK.
HRESULT QORStepXMLWriterPDMInfo::CreateLifeCycleFrom(QORIExchangeProductLifeCycle* lifeCycle, QORBaseUnknown* object,
                                                     const QORStepXMLNode& target) {
  if (!_Service || !lifeCycle) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const bool pdm = QORStepXMLIsPDMDataRequested();
  if (!QORDXEnvironmentVariable::HasBeenSet("QORSTEPPDM_NOMATURITY"))
    if (const QORUnicodeString maturity = Read([&](QORUnicodeString& t) { return lifeCycle->GetMaturity(t); });
        !maturity.IsEmpty())
      CreateApproval(target, maturity);
  // Creation date and owner need PDM data; maturity and update date do not.
  if (pdm)
    if (const QORUnicodeString date = Read([&](QORUnicodeString& t) { return lifeCycle->GetCreationDate(t); });
        !date.IsEmpty())
      s.CreateDateTimeAssignment(target, date, "creation");
  if (const QORUnicodeString date = Read([&](QORUnicodeString& t) { return lifeCycle->GetUpdateDate(t); }); !date.IsEmpty())
    s.CreateDateTimeAssignment(target, date, "update");
  if (const QORIExchangePLMObject_var plm(object); pdm && plm) {
    QORListValQORUnicodeString keys, values;
    QORUnicodeString organization, person;
    // A later key overrides an earlier one, and the owner is written only if both values were
    // found.
    if (SUCCEEDED(plm->GetPLMAttributes(keys, values)))
      for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i) {
        if (keys[i].Compare("Organization")) organization = values[i];
        if (keys[i].Compare("Person")) person = values[i];
      }
    if (!organization.IsEmpty() && !person.IsEmpty()) CreatePersonInOrganization(target, organization, person, "owner");
  }
  return S_OK;
}

HRESULT QORStepXMLWriterPDMInfo::AssignEffectivity(const QORStepXMLNode& target,
                                                   const QORIExchangeEffectivityElement_var& effectivity) {
  if (!_Service) return E_FAIL;
  if (target.IsNull() || !effectivity) return E_INVALIDARG;
  // Effectivities are configuration data, not PDM details: they are written whether or not PDM
  // data is asked for, or an export without it would lose them.
  const QORStepXMLNode* written = _Service->FindOrCreateEffectivity(effectivity);
  // Null means the effectivity could not be written; a null node means there is nothing to refer
  // to, so no assignment is made and S_FALSE says so.
  if (!written) return E_FAIL;
  if (written->IsNull()) return S_FALSE;
  _Service->CreateEffectivityAssignment(target, written->GetAttribute("uid"));
  return S_OK;
}

// Adds the type as a classification in a role that depends on the element: Document has its own,
// and other elements count as parts.
HRESULT QORStepXMLWriterPDMInfo::AddCustomizedTypeClassification(const QORStepXMLNode& element,
                                                                 const QORUnicodeString& customizedType) {
  if (!_Service) return E_FAIL;
  const QORUnicodeString role = element.GetName().Compare("Document") ? "customized document type" : "customized part type";
  // The host's mapping service that names the cloud variant's types is not part of this host:
  // the type stays as it is.
  const auto uid = _Service->CreateClassification(_DataContainer, {}, customizedType, "customized type", {}, role);
  // Left before ClassifiedAs is made, so that a failure adds no empty element to the document.
  if (!uid) return E_FAIL;
  _Service->AddChildWithAttribute(_Service->CreateElement(element, "ClassifiedAs"), "Classification", "uidRef", *uid);
  return S_OK;
}
