// The product-structure writer: its life cycle, the part elements of a product, the part
// content, the save of its file and its small services.
#include "QORStepXMLWriterPS.h"

#include "QORDXAssemblyDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLVocabulary.h"

namespace {

constexpr const char* kIdentificationRole = "identification information";
constexpr const char* kExchangeIdentificationRole = "exchange identification information";

// The product's six information texts, of which the writer uses four.
struct ProductTexts {
  // The writer discards the nomenclature and the source value that the same call returns.
  QORUnicodeString identifier, version, name, description;
};

// An empty name falls back to the identifier, so "Name" carries the identifier text when the host
// gives none. The call's result is not checked: a failed call simply yields whatever texts it
// left.
ProductTexts TextsOf(const QORIExchangeProduct_var& product) {
  ProductTexts t;
  QORUnicodeString nomenclature;
  int source = 2;
  product->GetProductInformation(t.identifier, t.version, t.name, t.description, nomenclature, source);
  if (t.name.IsEmpty()) t.name = t.identifier;
  return t;
}

// The three parallel lists of the host's life-cycle identifiers; false without the interface.
struct LifeCycleLists {
  // Entry i of the three lists belongs together. The loops run to the size of values and index the
  // others with the same i, so roles and organizations must be at least as long.
  QORListValQORUnicodeString values, roles, organizations;
};

// True means that the object has the interface, not that it has entries: a failed read empties all
// three lists, and callers then find no role and an empty value.
bool LifeCycleOf(QORBaseUnknown* object, LifeCycleLists& lists) {
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  if (!lifeCycle) return false;
  if (FAILED(lifeCycle->GetLifeCycleIdentifiers(lists.values, lists.roles, lists.organizations))) lists = {};
  return true;
}

// The value of the first life-cycle entry in that role, empty when none.
QORUnicodeString ValueInRole(const LifeCycleLists& lists, const char* role, const QORUnicodeString* organization = nullptr) {
  // The lists count from 1. With roles (a, b, a) and values (1, 2, 3), role a gives 1; passing an
  // organisation skips entries whose organisation differs.
  for (int i = 1; i <= lists.values.Size(); ++i)
    if (lists.roles[i].Compare(role) && (!organization || lists.organizations[i].Compare(*organization)))
      return lists.values[i];
  return {};
}

// Only S_OK with a non-null document counts; another success code such as S_FALSE means no
// document.
bool HasDocument(const QORIExchangeProduct_var& product) {
  QORIExchangeInputDocument_var document;
  return product->GetDocument(document) == S_OK && document;
}

// A failed query counts as 0 instances, so the product is then not treated as an assembly.
int InstanceCount(const QORIExchangeProduct_var& product) {
  QORListValQORIExchangeProductInstance_var instances;
  return SUCCEEDED(product->GetProductInstances(instances)) ? instances.Size() : 0;
}

// Only the low byte is the level; the higher bits are masked off so that they cannot disturb the
// comparison with a minimum level.
int SchemaLevel() { return QORStepTools::GetXMLSchemasForExport() & 0xFF; }

}  // namespace

const QORMetaClass* QORStepXMLWriterPS::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLWriterPS", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLWriterPS::GetMetaObject() const { return MetaObject(); }

QORStepXMLWriterPS::~QORStepXMLWriterPS() = default;

// Starts a new document with a service of its own and makes the writer savable again. The product
// and file name are cleared, so they have to be set after this call.
HRESULT QORStepXMLWriterPS::Init() {
  _Product = nullptr;
  _FileName.Clear();
  _ToSave = true;
  _Service = QORMake<QORStepXMLWriterService>();
  const HRESULT hr = _Service->InitDocument();
  if (SUCCEEDED(hr)) {
    _DataContainer = _Service->GetDataContainerNode();
    _Root = _Service->GetRootNode();
  }
  // The option is read once here, so a later change of it takes effect at the next Init. Without
  // an option store the flag keeps its value.
  if (QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance()) _PDM = store->GetBooleanOption("Vorn_STP_PDM");
  return hr;
}

HRESULT QORStepXMLWriterPS::SetToSave(bool save) {
  _ToSave = save;
  return S_OK;
}

// The name is stored in its valid form, and Save checks the extension of that form, not of the
// name passed in.
HRESULT QORStepXMLWriterPS::SetFileName(const QORUnicodeString& name) {
  _FileName = QORDXFileServices::TransformToValidFileName(name);
  return S_OK;
}

HRESULT QORStepXMLWriterPS::SetProduct(const QORIExchangeProduct_var& product) {
  _Product = product;
  return S_OK;
}

// Creates the part elements first, then classifies the view by export mode, writes the content and
// finally registers the view for GetPartViewUid. The status is that of the content, or for a
// reference that of CreatePartElements.
HRESULT QORStepXMLWriterPS::WritePart(const QORIExchangeProduct_var& product, const QORUnicodeString& productName,
                                      QORStepXMLNode& partView) {
  if (!_Service) return E_FAIL;
  QORStepXMLNode part, version, view;
  HRESULT status = CreatePartElements(product, part, version, view, false);
  // Once the document is saved or marked not to be saved, the caller still gets a view with a
  // unique uid, but it is neither classified, filled nor registered.
  if (!_ToSave) {
    _Service->MakeUniqueUid(view, "PV");
    partView = view;
    return S_FALSE;
  }

  // The export mode the host's life-cycle data gives the product.
  QORUnicodeString mode;
  LifeCycleLists lifeCycle;
  const bool hasLifeCycle = LifeCycleOf(product.Get(), lifeCycle);
  if (hasLifeCycle) mode = ValueInRole(lifeCycle, "ExportMode");
  const bool reference = mode.Compare("reference");
  QORUnicodeString exportClass, classSystem;
  if (reference) {
    // Reference wins over partial structure, and the environment variable has an effect only for
    // products with life-cycle data.
    exportClass = "reference";
  } else if (hasLifeCycle && (mode.Compare("partial_structure") || QORDXEnvironmentVariable::HasBeenSet("STEPPDM_PVS"))) {
    exportClass = "partial structure";
    classSystem = "QV recommended value";
  }
  if (!exportClass.IsEmpty()) {
    const QORStepXMLNode classifiedAs = _Service->CreateElement(view, "ClassifiedAs");
    // The classification itself lives in the data container; the view holds only a reference to
    // its uid.
    if (const auto uid = _Service->CreateClassification(_DataContainer, "ClassifiedAs", exportClass, {}, {}, classSystem))
      _Service->AddChildWithAttribute(classifiedAs, "Classification", "uidRef", *uid);
  }
  // A part given by reference has no content of its own here; its documents would go to the
  // PDM writer, which this export does not have.
  if (!reference) status = WritePartContent(product, part, version, view, productName);

  partView = view;
  // Without the variable, or below schema level 3, no view is registered here and GetPartViewUid
  // cannot find it by this product name.
  if (QORDXEnvironmentVariable::HasBeenSet("QORDXSTEPXML_AssemblyPMI") && SchemaLevel() >= 3) {
    _PartViewsByProductName[productName] = view;
    // The PMI of a part names it by its part-version identifier, the key of its writer.
    if (QORUnicodeString partVersion; SUCCEEDED(QORStepXMLWriterService::GetPartVersionId(view, partVersion)))
      _PartViewsByProductName[partVersion] = view;
  }
  return status;
}

// Finds or creates the part, then adds a new version and view to it on each call. S_FALSE is a
// success here: it tells that the product has no document.
HRESULT QORStepXMLWriterPS::CreatePartElements(const QORIExchangeProduct_var& product, QORStepXMLNode& part,
                                               QORStepXMLNode& partVersion, QORStepXMLNode& partView,
                                               bool specifiedReference) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  const ProductTexts texts = TextsOf(product);
  // The version identifier is written from this text, so an empty version gets a placeholder
  // instead of an empty identifier.
  const QORUnicodeString versionText = texts.version.IsEmpty() ? QORUnicodeString("/NULL") : texts.version;
  const bool assembly = InstanceCount(product) > 0;
  const bool hasDocument = HasDocument(product);

  LifeCycleLists lifeCycle;
  const bool hasLifeCycle = LifeCycleOf(product.Get(), lifeCycle);
  const QORUnicodeString producer = ProducerOrganizationId();
  const QORUnicodeString identification =
      hasLifeCycle ? ValueInRole(lifeCycle, kIdentificationRole, &producer) : QORUnicodeString();

  QORStepXMLNode versions;
  // Products sharing the producer's identification value share one part: P100 in versions A and B
  // gives one "Part" with two "PartVersion" elements. The first product's identifiers, name and
  // type stay. An empty identification matches nothing, so such products each get their own part.
  if (const auto it = _PartsByIdentifier.find(identification); !identification.IsEmpty() && it != _PartsByIdentifier.end()) {
    part = it->second;
    versions = part.GetChild("Versions");
  } else {
    part = s.CreateElement(_DataContainer, "Part", "Pa");
    const QORStepXMLNode id = s.CreateElement(part, "Id");
    if (hasLifeCycle) {
      // Without PDM data only the first entry in the identification role is written, whatever its
      // organisation; with PDM data the whole lists go to the service.
      if (!_PDM) {
        for (int i = 1; i <= lifeCycle.values.Size(); ++i)
          if (lifeCycle.roles[i].Compare(kIdentificationRole)) {
            s.CreateIdentification(id, lifeCycle.values[i], lifeCycle.roles[i], lifeCycle.organizations[i], false);
            break;
          }
      } else {
        s.CreateIdentificationByRole(id, lifeCycle.values, lifeCycle.roles, lifeCycle.organizations, true);
      }
      if (!identification.IsEmpty()) _PartsByIdentifier[identification] = part;
    }
    // A product whose life-cycle data names it in no identification role keeps its own
    // identifier: a part without one could not be found again, and the product would be lost.
    if (id.GetNbChildren("Identifier") == 0)
      s.CreateIdentification(id, texts.identifier, kIdentificationRole, producer, false);
    s.AddChildWithNestedValue(part, "Name", "CharacterString", texts.name);
    // The condition groups as (assembly or no document), so only a product with a document and no
    // instances is a piece part. The view's type below depends on the instances alone.
    s.AddClassString(s.CreateElement(part, "PartTypes"), assembly || !hasDocument ? "assembly" : "piece part");
    versions = s.CreateElement(part, "Versions");
  }

  partVersion = s.CreateElement(versions, "PartVersion", "PVe");
  const QORStepXMLNode versionId = s.CreateElement(partVersion, "Id");
  if (!_PDM || !hasLifeCycle) {
    s.CreateIdentifier(versionId, part, versionText);
  } else {
    // The host gives no version identifiers of their own: the version text is identified in the
    // role of the part's chosen identifier, in the context of that identifier.
    QORListValQORUnicodeString values, roles, organizations;
    const int n = lifeCycle.values.Size();
    if (n > 0 && lifeCycle.roles.Size() > 0 && lifeCycle.organizations.Size() > 0) {
      int chosen = 1;
      // The first exchange identification entry wins and ends the loop; otherwise the last
      // identification entry is taken, or entry 1 if neither role occurs. Roles (identification,
      // other, identification) choose 3; roles (identification, exchange identification,
      // identification) choose 2.
      for (int i = 1; i <= n; ++i) {
        if (lifeCycle.roles[i].Compare(kIdentificationRole)) chosen = i;
        if (lifeCycle.roles[i].Compare(kExchangeIdentificationRole)) {
          chosen = i;
          break;
        }
      }
      values.Append(versionText);
      roles.Append(lifeCycle.roles[chosen]);
      // The organisation slot carries the key of the chosen part identifier, which ties the
      // version identifier to that part. One entry is appended to each list, keeping them
      // parallel.
      organizations.Append(QORStepXMLWriterService::IdentifierKey(lifeCycle.values[chosen], lifeCycle.roles[chosen],
                                                                  lifeCycle.organizations[chosen]));
    }
    s.CreateIdentificationByRole(versionId, values, roles, organizations, false);
  }

  partView = s.CreateElement(s.CreateElement(partVersion, "Views"), "PartView", "PV");
  // The xsi:type attribute makes an XML Schema reader take this "PartView" as the derived assembly
  // type.
  if (assembly) partView.SetAttribute("xsi:type", "n0:AssemblyDefinition");
  if (specifiedReference) {
    const QORStepXMLNode classifiedAs = s.CreateElement(partView, "ClassifiedAs");
    if (const auto uid = s.CreateClassification(_DataContainer, "ClassifiedAs", "specified reference", {}, {}, {}))
      s.AddChildWithAttribute(classifiedAs, "Classification", "uidRef", *uid);
  }

  QORDXUnicodeString contextUid;
  // One "ViewContext" serves all views of the document: the first call creates and registers it,
  // later calls find its uid and only refer to it.
  if (const QORDXUnicodeString* found = s.FindUid(QORStepXMLKey::ViewContext, "ViewContext")) {
    contextUid = *found;
  } else if (const QORStepXMLNode context = s.CreateElement(_DataContainer, "ViewContext", "VC"); !context.IsNull()) {
    contextUid = s.RegisterUid(QORStepXMLKey::ViewContext, "ViewContext", context.GetAttribute("uid"));
    s.AddChildWithNestedValue(context, "ApplicationDomain", "ProxyString", "mechanical design");
    s.AddChildWithNestedValue(context, "LifeCycleStage", "ProxyString", "design");
  }
  s.AddChildWithAttribute(partView, "InitialContext", "uidRef", contextUid);
  return hasDocument ? S_OK : S_FALSE;
}

HRESULT QORStepXMLWriterPS::WritePartContent(const QORIExchangeProduct_var& product, const QORStepXMLNode&,
                                             const QORStepXMLNode& partVersion, const QORStepXMLNode& partView,
                                             const QORUnicodeString&) {
  if (!_Service || !product) return E_FAIL;
  if (const ProductTexts texts = TextsOf(product); !texts.description.IsEmpty())
    _Service->CreateDescription(partVersion, texts.description);
  // Uses the same instance test as the view's xsi:type, so both mark the same products as
  // assemblies.
  if (InstanceCount(product) > 0) _Service->AddClassString(_Service->CreateElement(partView, "AssemblyType"), "design assembly");
  return S_OK;
}

// The directory is checked first, so a bad one is reported even when nothing is left to save. The
// early returns put no message; a missing root or a failed write does.
HRESULT QORStepXMLWriterPS::Save(const QORUnicodeString& directory) {
  if (!QORDXFileSystem::IsDirectory(directory)) return E_INVALIDARG;
  if (!_ToSave) return S_FALSE;
  if (!_Service || !QORDXFileSystem::GetExtension(_FileName).Compare(".stpx")) return E_UNEXPECTED;
  HRESULT hr = E_FAIL;
  if (!_Root.IsNull()) {
    // The header name must be set before the write, since the header is part of the document being
    // written.
    _Service->SetHeaderName(_FileName);
    hr = QORStepXMLWriterService::WriteFile(_Root, QORDXFileSystem::Join(directory, _FileName));
  }
  if (SUCCEEDED(hr)) {
    // A saved document is not written twice: the next Save returns S_FALSE. After a failure the
    // flag stays set, so Save can be tried again.
    _ToSave = false;
    return hr;
  }
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutUnicodeMessage("Impossible to save: " + _FileName, 0, 0);
  return hr;
}

HRESULT QORStepXMLWriterPS::AddChildWithText(const QORUnicodeString& name, const QORUnicodeString& text,
                                             const QORStepXMLNode& parent) {
  // Without a service nothing is added and the result is still S_OK, unlike AddNumericValue, which
  // returns E_FAIL.
  if (_Service) _Service->AddChildWithValue(parent, name, text);
  return S_OK;
}

// Accepts either key that WritePart registers, the product name or the part-version identifier. On
// a miss uid is left untouched.
HRESULT QORStepXMLWriterPS::GetPartViewUid(const QORUnicodeString& productName, QORUnicodeString& uid) const {
  const auto it = _PartViewsByProductName.find(productName);
  if (it == _PartViewsByProductName.end()) return E_FAIL;
  uid = it->second.GetAttribute("uid");
  return S_OK;
}

// The instance must already be in the assembly mapping under this key and the product-instance
// type; the stored object is turned back into a node. On failure node is left unchanged.
HRESULT QORStepXMLWriterPS::GetInstanceNode(const QORUnicodeString& instanceKey, QORStepXMLNode& node) const {
  const QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::GetInstance();
  QORBaseUnknown_var object;
  if (!mapping || FAILED(mapping->OutInstanceObject(instanceKey, QORDXAssemblyDataMapping::kProductInstanceType, object)) ||
      !object)
    return E_FAIL;
  node = QORStepXMLAbstractNode::FromHandle(object);
  return S_OK;
}

HRESULT QORStepXMLWriterPS::AddNumericValue(const QORStepXMLNode& parent, double value, const QORUnicodeString& name) {
  return _Service ? _Service->AddNumericValue(parent, name, value) : E_FAIL;
}
