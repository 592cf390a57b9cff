#include "QOREStepExportServices.h"

#include "QORDXSaveFiles.h"

#include "QORStepSaveValidation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>

#include "DXSdaiModel.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXError.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORDXProperty.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORVornToTarnDocument.h"
#include "QORDictionary.h"
#include "QORIDXHostEngines.h"
#include "QORObject.h"
#include "QORExchangeErr.h"
#include "QORMathTransformation.h"
#include "QORMsgCatalog.h"
#include "QORPutSdaiHelper.h"
#include "QORReport.h"
#include "QORSTEPGeoRepExp.h"
#include "QORSTEPInstPrdExp.h"
#include "QORSTEPOutputDocGeo.h"
#include "QORSTEPOutputDocStreamGeo.h"
#include "QORSTEPProductExp.h"
#include "QORSTEPSdaiLinkExp.h"
#include "QORSTPARootFileWriter.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepOptions.h"
#include "QORStepPDMCreators.h"
#include "QORStepProductCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"
#include "QORStepToolsMaterials.h"
#include "QORStepToolsUDA.h"
#include "QORStepVisibilityMngr.h"

namespace {

constexpr int kProductPassTimer = 154;
constexpr int kGeometryPassTimer = 155;
// Why a file is given up whose representation's semantic PMI the host could not write.
constexpr const char* kSemanticPMILost = "the semantic PMI of its representation could not be written";

// Read once, when the library is loaded: a host sets it before it loads the module.
const bool g_instanceNameIsIdentifier = QORGetEnv("STEPHespa_InstanceUID") != nullptr;

void PutBanner(const char* line) {
  GetStepTrace().Put(3, "**************************************************************\n");
  GetStepTrace().Put(3, line);
  GetStepTrace().Put(3, "**************************************************************\n");
}

struct ProductIdentification {
  QORUnicodeString identifier, version, name, description, nomenclature;
  int source = 2;
};

ProductIdentification Identify(const QORIExchangeProduct_var& product) {
  ProductIdentification id;
  if (product)
    product->GetProductInformation(id.identifier, id.version, id.name, id.description, id.nomenclature, id.source);
  return id;
}

// The first text of the host product's information: its identifier.
QORUnicodeString ProductText(const QORISTEPProductExp_var& record) {
  QORIExchangeProduct_var product;
  if (record) record->GetInputProd(product);
  return Identify(product).identifier;
}

// The five lists of a property query as one set; equal properties merge.
std::set<QORDXProperty> BuildPropertySet(const QORListValQORUnicodeString (&lists)[5]) {
  std::set<QORDXProperty> properties;
  const auto entry = [&lists](int list, int i) { return i <= lists[list].Size() ? lists[list][i] : QORUnicodeString(); };
  for (int i = 1; i <= lists[0].Size(); ++i)
    properties.emplace(entry(0, i), entry(1, i), entry(2, i), entry(3, i), entry(4, i));
  return properties;
}

// The PLM data a product gives in assembly modes 5 and 6.
struct PLMData {
  QORUnicodeString versionName, approvalStatus, approvalLevel, dateText;
  QORUnicodeString organizationId, organizationName, organizationDescription = "departement", person, role;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double seconds = 0.0;
};

// Cuts "2008-08-10T13:32:15.0Z" into its fields; the fraction of the seconds is dropped.
void CutDate(const QORUnicodeString& text, PLMData& d) {
  std::string rest = text.ToUTF8();
  const auto field = [&rest](char separator, int& value) {
    const std::size_t at = rest.find(separator);
    if (at == std::string::npos) return;
    std::sscanf(rest.substr(0, at).c_str(), "%d", &value);
    rest.erase(0, at + 1);
  };
  field('-', d.year);
  field('-', d.month);
  field('T', d.day);
  field(':', d.hour);
  field(':', d.minute);
  if (const std::size_t dot = rest.find('.'); dot != std::string::npos)
    std::sscanf(rest.substr(0, dot + 1).c_str(), "%le", &d.seconds);
}

PLMData ReadPLMData(const QORIExchangeProduct_var& product) {
  PLMData d;
  const QORIExchangePLMObject_var plm(product);
  if (!plm) return d;
  QORListValQORUnicodeString keys, values;
  if (SUCCEEDED(plm->GetPLMAttributes(keys, values)))
    for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i)
      if (keys[i] == "VNAME") {
        d.versionName = values[i];
        break;
      }
  QORUnicodeString approvalDate;
  plm->GetApproval(d.approvalStatus, d.approvalLevel, approvalDate);
  plm->GetPLMDate(d.dateText);
  keys.Clear();
  values.Clear();
  if (SUCCEEDED(plm->GetOwner(keys, values)))
    for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i) {
      const QORUnicodeString key = keys[i].ToUpper();
      if (key == "ORGANIZATION") d.organizationId = values[i];
      else if (key == "ORGANIZATION NAME") d.organizationName = values[i];
      else if (key == "ORGANIZATION DESCRIPTION") d.organizationDescription = values[i];
      else if (key == "PERSON") d.person = values[i];
      else if (key == "ROLE") d.role = values[i];
    }
  CutDate(d.dateText, d);
  return d;
}

void AppendItem(DXSdaiAggrInstance* items, DXSdaiAppInstance* item) {
  if (items && item) items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(item));
}

// Appends `item` to the ITEMS of a representation.
void AppendRepresentationItem(DXSdaiAppInstance* representation, DXSdaiAppInstance* item) {
  if (representation && item) AppendItem(representation->GetAttr("ITEMS").GetAggregate(), item);
}

// The PDM data of modes 5 (approval) and 6 (also date, person and organisation) on a formation.
void WriteFormationPDM(DXSdaiModel*& model, DXSdaiAppInstance* formation, const PLMData& d, int mode) {
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* status = CreateSdaiApprovalStatus(model, d.approvalStatus);
  DXSdaiAppInstance* approval = CreateSdaiApproval(model, d.approvalLevel, status);
  CreateSdaiAppliedApprovalAssignment(model, approval, items);
  AppendItem(items, formation);
  if (mode != 6) return;
  if (d.day && d.month && d.year) {
    DXSdaiAppInstance* date = CreateSdaiCalendarDate(model, d.day, d.month, d.year);
    DXSdaiAppInstance* offset = CreateSdaiCoordinateUniversalTimeOffset(model, 0, 0);
    DXSdaiAppInstance* time = CreateSdaiLocalTime(model, d.hour, d.minute, d.seconds, offset);
    DXSdaiAppInstance* dateAndTime = CreateSdaiDateAndTime(model, date, time);
    DXSdaiAppInstance* role = CreateSdaiDateTimeRole(model, "update");
    items = nullptr;
    CreateSdaiAppliedDateAndTimeAssignment(model, dateAndTime, role, items);
    AppendItem(items, formation);
  }
  const QORUnicodeString organizationName = d.organizationName.IsEmpty() ? d.organizationId : d.organizationName;
  DXSdaiAppInstance* organization =
      CreateSdaiOrganization(model, d.organizationId, organizationName, d.organizationDescription);
  DXSdaiAppInstance* person = CreateSdaiPerson(model, d.person, d.person, QORUnicodeString());
  DXSdaiAppInstance* personAndOrganization = CreateSdaiPersonAndOrganization(model, person, organization);
  DXSdaiAppInstance* role = CreateSdaiPersonAndOrganizationRole(model, d.role);
  items = nullptr;
  CreateSdaiAppliedPersonAndOrganizationAssignment(model, personAndOrganization, role, items);
  AppendItem(items, formation);
}

// The managed reference of mode 6: the product's document, described by its header and PLM data
// where the host gives them.
DocumentReferenceRecord DocumentReference(const QORIExchangeProduct_var& product, const QORUnicodeString& external,
                                          const QORUnicodeString& dataFormat, DXSdaiAppInstance* definition,
                                          DXSdaiAppInstance* shape, DXSdaiModel* model) {
  DocumentReferenceRecord r;
  r.externalName = external;
  r.dataFormat = dataFormat;
  r.productDefinition = definition;
  r.shapeRepresentation = shape;
  r.model = model;
  r.documentId = "ID";
  r.documentName = "Name";
  r.documentFormat = dataFormat;
  r.approvalLevel = "approval level";
  r.approvalStatus = "approval status";
  QORUnicodeString date = "2008-08-10T13:32:15.0Z";
  QORIExchangeInputDocument_var document;
  if (product) product->GetDocument(document);
  const QORIExchangeDocumentHeaderInfo_var header{document};
  if (header) {
    QORUnicodeString third, fourth;
    header->GetDocumentIdentifier(r.documentId);
    header->GetDocumentFormationIdentifier(r.documentFormationId);
    header->GetDocumentName(r.documentName);
    header->GetDocumentDescription(r.documentDescription);
    header->GetDocumentFormat(r.documentType, r.documentFormat, third, fourth);
  }
  if (const QORIExchangePLMObject_var plm{document}) plm->GetApproval(r.approvalStatus, r.approvalLevel, date);
  if (header) header->GetDocumentDate(date);
  PLMData cut;
  CutDate(date, cut);
  r.year = cut.year;
  r.month = cut.month;
  r.day = cut.day;
  r.hour = cut.hour;
  r.minute = cut.minute;
  r.seconds = cut.seconds;
  return r;
}

// The data format an external reference gives for a product's geometry file.
QORUnicodeString GeometryDataFormat() {
  if (QORStepTools::IsAP214Ed3Requested()) return "STEP AP214E3";
  if (QORStepTools::IsAP214Requested()) return "STEP AP214";
  if (QORStepTools::IsAP203Ed2Requested()) return "STEP AP203E2";
  if (QORStepTools::IsAP242Requested()) return "STEP AP242";
  return {};
}

std::string Key(const QORUnicodeString& fileName) { return fileName.ToLower().ToUTF8(); }

// Identifier attributes queued for a model go in (or are dropped) before the model is closed.
void FlushIdentifierAttributes(DXSdaiModel* model) {
  if (!model) return;
  if (QORStepTools::IsGenericNamingEnabled()) CreateUUIDAttribute_apply(model);
  CreateUUIDAttribute_discard(model);
}

// The empty shape representation every product gets: one placement at the origin, so that the
// instances of its components have a frame to refer to.
DXSdaiAppInstance* PutPlaceholderShape(DXSdaiModel* model, DXSdaiAppInstance* context) {
  if (!model->GetEntityDefinition("SHAPE_REPRESENTATION")) return nullptr;
  const double origin[3] = {0, 0, 0};
  DXSdaiAppInstance* point =
      QORSdaiCreatorHelper(model, "CARTESIAN_POINT").String("NAME", "").Reals("COORDINATES", origin).Instance();
  DXSdaiAppInstance* placement =
      QORSdaiCreatorHelper(model, "AXIS2_PLACEMENT_3D").String("NAME", "").Entity("LOCATION", point).Instance();
  return QORSdaiCreatorHelper(model, "SHAPE_REPRESENTATION")
      .String("NAME", " ")
      .Entity("CONTEXT_OF_ITEMS", context)
      .Members("ITEMS", {placement})
      .Instance();
}

}  // namespace

const void* QOREStepExportServices::Identity(QORBaseUnknown* object) {
  void* base = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_QORBaseUnknown, &base)) || !base) return object;
  static_cast<QORBaseUnknown*>(base)->Release();
  return base;
}

const QORMetaClass* QOREStepExportServices::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QOREStepExportServices", QORIStepExportServices::MetaObject()});
}
const QORMetaClass* QOREStepExportServices::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QOREStepExportServices::CreateComponent() {
  return static_cast<QORIStepExportServices*>(new QOREStepExportServices);
}

QOREStepExportServices::QOREStepExportServices() : _Progress(QORDisplayAdvController::GetCurrentController()) {}

QOREStepExportServices::~QOREStepExportServices() {
  ReleaseRootLink();
  _Products.Clear();
  _Instances.Clear();
  _Representations.Clear();
  _NbProducts = _NbInstances = _NbRepresentations = 0;
  if (_SdaiContext) _SdaiContext->StopEventLogging();
  DXSdaiErrorEvent::SetErrorHandler({});
  QORStepVisibilityMngr::DeleteStepVisibilityMngr();
  QORStepTools::DeleteWriteGeometryService();
  QORStepTools::DeleteWriteTopologyService();
  _AnnotationSetExporter = nullptr;
  _RootProduct = nullptr;
}

void QOREStepExportServices::ReleaseRootLink() {
  if (!_RootLink) return;
  // A save that never reached its end leaves its root model unwritten: it goes with the link.
  if (_RootLink->model) {
    CreateUUIDAttribute_discard(_RootLink->model);
    _RootLink->DeleteModel();
  }
  _RootLink->Release();
  _RootLink = nullptr;
  _RootModel = nullptr;
}

HRESULT QOREStepExportServices::Init() {
  QORStepTools::CreateWriteGeometryService();
  QORStepTools::CreateWriteTopologyService();
  _Options = QORStepTools::GetStepOptions();
  if (!_Options) {
    QORStepOptions::CreateCurrentOptions();
    _Options = QORStepTools::GetStepOptions();
  }
  // An IFC file holds the whole design: no mode splits it.
  _AsmMode = QORStepTools::IsIFC2X3Requested() ? 0 : static_cast<unsigned char>(QORStepTools::GetAsmForExport());
  QORStepVisibilityMngr::CreateStepVisibilityMngr();
  PutBanner("**                 DEBUT FILE SAVE AS STEP                  **\n");
  QORStepTools::InitFlags(1);
  QORStepToolsUDA::ResetUserAttributeCounts();

  _SdaiContext = DXSdaiSession::CurrentSession();
  DXSdaiErrorEvent::SetErrorHandler(&DXSdaiErrorEvent::DefaultErrorHandler);
  if (_SdaiContext) {
    _SdaiContext->StartEventLogging();
    _Repository = _SdaiContext->OpenVolatileModelRepo("REPO");
  }
  if (!_RootLink) {
    _RootLink = new QORSTEPSdaiLinkExp(_Repository);
    _RootLink->OpenSDAIModel();
    _RootModel = _RootLink->model;
  }
  return S_OK;
}

HRESULT QOREStepExportServices::CreateProductExp(const QORIExchangeProduct_var& product, QORISTEPProductExp_var& record,
                                                 unsigned char root) {
  record = nullptr;
  auto* made = new QORSTEPProductExp(_RootLink, _AsmMode);
  record = QORISTEPProductExp_var::Adopt(made);
  made->SetInputProd(product);
  made->SetIsRoot(root);
  AppendProduct(record);
  ++_NbProducts;
  if (!_RootProduct && root) _RootProduct = record;
  return S_OK;
}

HRESULT QOREStepExportServices::CreateInstPrdExp(const QORISTEPProductExp_var& father,
                                                 const QORISTEPProductExp_var& child, QORISTEPInstPrdExp_var& record) {
  record = nullptr;
  auto* made = new QORSTEPInstPrdExp;
  record = QORISTEPInstPrdExp_var::Adopt(made);
  made->SetFather(father);
  made->SetChild(child);
  _Instances.Append(QORBaseUnknown_var(record.Get()));
  return S_OK;
}

HRESULT QOREStepExportServices::SetInputInstance(const QORIExchangeProductInstance_var& instance,
                                                 const QORISTEPInstPrdExp_var& record) {
  if (!instance || !record) return E_FAIL;
  record->SetInputInst(instance);
  return S_OK;
}

HRESULT QOREStepExportServices::CreateGeoRepExp(const QORIExchangeInputDocument_var& document,
                                                QORISTEPGeoRepExp_var& record) {
  record = nullptr;
  auto* made = new QORSTEPGeoRepExp;
  record = QORISTEPGeoRepExp_var::Adopt(made);
  made->SetInputDoc(document);
  _Representations.Append(QORBaseUnknown_var(record.Get()));
  return S_OK;
}

HRESULT QOREStepExportServices::AddGeoRepToProduct(const QORISTEPProductExp_var& product,
                                                   const QORISTEPGeoRepExp_var& representation) {
  if (!product || !representation) return E_FAIL;
  QORISTEPGeoRepExp_var attached = representation;
  QORISTEPProductExp_var owner;
  if (representation->GetFatherPrd(owner) == S_OK && owner) {
    // One representation used by several products gets one record per product.
    QORIExchangeInputDocument_var document;
    representation->GetInputDoc(document);
    CreateGeoRepExp(document, attached);
  }
  attached->SetFatherPrd(product);
  if (_AsmMode == 3) product->SetFatherSdaiLinkExp(_RootLink);
  // The protocol is asked on every save: a later export may ask for another one.
  if (attached->IsGeoTess() == S_OK && (_AsmMode == 2 || _AsmMode == 3) && !QORStepTools::IsAP242Requested())
    product->SetExternalName(ProductText(product) + "_Rep.qrml");
  product->SetThereIsGeo(1);
  return S_OK;
}

void QOREStepExportServices::AppendProduct(const QORISTEPProductExp_var& record) {
  _ProductPositions.emplace(Identity(record.Get()), _Products.Size());
  _Products.Append(QORBaseUnknown_var(record.Get()));
}

int QOREStepExportServices::ProductPosition(const QORISTEPProductExp_var& record) const {
  const auto at = _ProductPositions.find(Identity(record.Get()));
  return at == _ProductPositions.end() ? -1 : at->second;
}

void QOREStepExportServices::BuildUniqueProductNames() {
  _UniqueNames.clear();
  if (_Products.IsEmpty()) return;
  std::unordered_set<unsigned int> keys;
  _UniqueNames.reserve(std::size_t(_Products.Size()));
  for (const QORBaseUnknown_var& product : _Products) {
    _UniqueNames.push_back(ProductText(QORISTEPProductExp_var(product.Get())));
    keys.insert(_UniqueNames.back().ComputeHashKey());
  }
  // The first product of a name keeps it; each later one takes the name followed by "_" and the
  // next number of that name, skipping every candidate whose hash key is one of a product's own
  // names. Per name, the count of duplicates so far.
  std::unordered_map<std::string, int> duplicates;
  duplicates.reserve(_UniqueNames.size());
  for (QORUnicodeString& name : _UniqueNames) {
    const auto [entry, first] = duplicates.try_emplace(name.ToUTF8(), 0);
    if (first) continue;
    int& number = entry->second;
    QORUnicodeString candidate;
    do {
      QORUnicodeString suffix;
      suffix.BuildFromNum(++number, "%d");
      candidate = name + "_" + suffix;
    } while (keys.contains(candidate.ComputeHashKey()));
    name = candidate;
  }
}

HRESULT QOREStepExportServices::SaveAsStep(QORUnicodeString path) {
  _OutputPath = path;
  QORUnicodeString directory, name, extension;
  QORDXFileServices::SplitFilePath(path, directory, name, extension);
  const QORUnicodeString lower = extension.ToLower();
  _Archive = lower == ".stpa" || lower == "stpa";
  // One rule for every file of a save: compressed when the setting asks for it or the output is
  // a ".stpZ" file (an archive compresses its members itself).
  _Compressed = !_Archive && (QORStepTools::IsActiveSTEPCompress() || extension == "stpZ" || extension == ".stpZ");
  _OutputDirectory = directory;
  _NbProducts = _Products.Size();
  _NbInstances = _Instances.Size();
  _NbRepresentations = _Representations.Size();
  _LastNbChilds = _NbProductsPerAssembly = 0;
  _Failure = S_OK;
  // The root file's names are taken first: no part or assembly file may replace it.
  _FileNames.Clear();
  _AssemblyFiles.clear();
  _WrittenFiles.clear();
  _StagedFiles.clear();
  _OpenedModels.clear();
  _RootFileName = WrittenName(QORDXFileSystem::GetFileName(path));
  ReserveFileName(QORDXFileSystem::GetFileName(path));
  if (_Archive) ReserveFileName(name + ".stp");
  // Every file goes into a folder of its own beside the output first, and into place only once
  // the whole save succeeded: a failed save leaves nothing new behind and no target changed.
  // What a save killed before it could clean up left there (its staging folder, half written or
  // half moved) goes first, and so do the temporary folders of ended processes.
  const QORUnicodeString folder = directory.IsEmpty() ? QORUnicodeString(".") : directory;
  QORDXFileSystem::RemoveFoldersOfEndedProcesses(folder);
  QORDXFileSystem::RemoveFoldersOfEndedProcesses(QORDXFileSystem::GetTemporaryDirectory());
  _Staging = QORDXFileSystem::GetUniqueTemporaryDir(folder);
  // A folder that takes no file fails the save at once; what keeps it from being written is the
  // host's to tell, which knows the folder.
  if (_Staging.IsEmpty()) _Failure = E_FAIL;
  PlanGeometryFiles();
  if (!QORStepTools::IsIFC2X3Requested()) WarnOfUnreferencedFiles();
  _ProgressDone = 0;
  if (_Progress) {
    _Progress->SetRange(0.0, double(CountProgressSteps()));
    _Progress->SetProgress(0.0);
  }

  if (!Stopped()) {
    if (QORStepTools::IsIFC2X3Requested()) {
      SaveIfcProject();
    } else if (_AsmMode <= 2) {
      BuildUniqueProductNames();
      WriteProducts();
      ExportAllGeometries();
      QORStepSaveValidation(_RootModel, _Products, _Instances).WriteForSave(_AsmMode);
    } else if (_AsmMode <= 4) {
      BuildUniqueProductNames();
      ExportAllGeometries();
      SaveAssemblies();
    } else {
      // The host's identifiers stand as they are: only file names are made unique.
      _UniqueNames.clear();
      WriteProducts();
      ExportAllGeometries();
      QORStepSaveValidation(_RootModel, _Products, _Instances).WriteForSave(_AsmMode);
    }
  }
  Stopped();  // a cancel during the last pass counts too
  PutBanner("**                  FIN FILE SAVE AS STEP                   **\n");
  return _Failure;
}

bool QOREStepExportServices::Stopped() {
  if (SUCCEEDED(_Failure) && _Progress && _Progress->IsInterrupted()) {
    _Failure = E_ABORT;
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.SaveCancelled");
  }
  return FAILED(_Failure);
}

void QOREStepExportServices::Fail(HRESULT failure, const QORUnicodeString& file, const QORUnicodeString& cause) {
  if (FAILED(_Failure)) return;
  _Failure = FAILED(failure) ? failure : E_FAIL;
  // The system's error the file services noted on the way, else what the save knows.
  QORUnicodeString why = QORDXFileSystem::DescribeError(QORDXFileSystem::LastError());
  if (why.IsEmpty()) why = cause.IsEmpty() ? QORUnicodeString("the writer gave no reason") : cause;
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.FileNotWritten", {file, why});
}

void QOREStepExportServices::ProgressStep() {
  // A step ends at its own count, wherever a document moved the progress within it: the bar the
  // host shows only grows.
  ++_ProgressDone;
  if (_Progress) _Progress->SetProgress(std::max(_Progress->GetProgress(), double(_ProgressDone)));
}

int QOREStepExportServices::CountProgressSteps() const {
  int steps = 0;
  if (_AsmMode <= 2 || _AsmMode >= 5) steps += _Products.Size();  // the product pass
  for (const QORBaseUnknown_var& representation : _Representations) {
    ++steps;  // the geometry pass
    QORISTEPProductExp_var product;
    unsigned char root = 0;
    if (QORISTEPGeoRepExp_var(representation.Get())->GetFatherPrd(product) == S_OK) product->GetIsRoot(root);
    if (product && (_AsmMode == 3 || (_AsmMode == 4 && root))) ++steps;  // its own file
  }
  if (_AsmMode == 3 || _AsmMode == 4)
    for (const QORBaseUnknown_var& product : _Products) {
      QORISTEPProductExp_var record(product.Get());
      unsigned char root = 0;
      int children = 0;
      record->GetIsRoot(root);
      record->GetNbChilds(children);
      if (children > 0 && (root || _AsmMode == 3)) ++steps;  // the per-assembly pass
    }
  return steps;
}

QORUnicodeString QOREStepExportServices::StagedPath(const QORUnicodeString& fileName) const {
  return QORDXFileSystem::Join(_Staging.Path(), fileName);
}

QORUnicodeString QOREStepExportServices::StagedArchive() const {
  return StagedPath(QORDXFileSystem::GetFileName(_OutputPath));
}

void QOREStepExportServices::Staged(const QORUnicodeString& fileName) {
  if (_WrittenFiles.insert(Key(fileName)).second) _StagedFiles.push_back(fileName);
}

bool QOREStepExportServices::WritesGeometryFile(const QORISTEPProductExp_var& record) const {
  return _GeometryFiles.contains(Identity(record.Get()));
}

QORUnicodeString QOREStepExportServices::UniqueName(const QORISTEPProductExp_var& record) const {
  if (int(_UniqueNames.size()) == _Products.Size())
    if (const int position = ProductPosition(record); position >= 0) return _UniqueNames[std::size_t(position)];
  return ProductText(record);
}

QORUnicodeString QOREStepExportServices::ReserveFileName(const QORUnicodeString& wanted) {
  return _FileNames.Reserve(wanted);
}

QORUnicodeString QOREStepExportServices::WrittenName(const QORUnicodeString& fileName) const {
  if (!_Compressed) return fileName;
  // A compressed save compresses the mesh files of tessellated representations too.
  for (const char* extension : {".stp", ".qrml"})
    if (fileName.EndsWith(extension, false)) {
      const std::string& text = fileName.ToUTF8();
      return QORUnicodeString(text.substr(0, text.size() - std::strlen(extension))) + extension + "Z";
    }
  return fileName;
}

void QOREStepExportServices::SaveLonePartOfMesh(QORISTEPProductExp_var& product, const QORUnicodeString& mesh) {
  QORSTEPSdaiLinkExp* own = nullptr;
  product->GetMySdaiLinkExp(own);
  if (!own || !own->model) return;
  DXSdaiAppInstance *definition = nullptr, *shape = nullptr;
  product->GetSdaiPD(definition);
  product->GetSdaiSR(shape);
  PutSdaiExternalReference(mesh, "xmlmesh", QORUnicodeString(), definition, shape, own->model);
  CreateUUIDAttribute_discard(own->model);
  QORDXUnicodeString archivePath(StagedArchive());
  if (const HRESULT hr = own->CloseSDAIModel(StagedPath(_RootFileName), _Archive != 0, &archivePath); FAILED(hr))
    Fail(hr, _RootFileName);
  else
    Staged(_RootFileName);
}

HRESULT QOREStepExportServices::SaveIntoArchive(QORIExchangeOutputDocument_var& document, const QORUnicodeString& file) {
  const QORDXFileSystem::UniquePath temporary =
      QORDXFileSystem::GetUniqueTemporaryDir(QORDXFileSystem::GetTemporaryDirectory());
  if (temporary.IsEmpty()) return E_FAIL;
  const QORUnicodeString written = QORDXFileSystem::Join(temporary.Path(), file);
  const HRESULT saved = document->SaveAs(&written);
  if (saved != S_OK) return saved;
  return QORDXFileServices::ArchiveFiles(StagedArchive(), {written}, 5) < 0 ? E_FAIL : S_OK;
}

QORUnicodeString QOREStepExportServices::GeometryFileName(QORISTEPProductExp_var& record, const QORUnicodeString& name) {
  QORUnicodeString external;
  record->GetExternalName(external);
  if (external.IsEmpty()) {
    external = ReserveFileName(QORDXFileServices::TransformToValidFileName(name + "_Rep.stp"));
    record->SetExternalName(external);
  }
  return external;
}

void QOREStepExportServices::SaveAssemblies() {
  _NbProductsPerAssembly = _Products.Size();
  const QORUnicodeString dataFormat = GeometryDataFormat();
  const QORUnicodeString assemblyFormat = QORStepTools::IsAP242Requested() ? "STEP AP242" : "STEP AP214 CC6";

  // The instances of each assembly, in record order, found once for the whole pass.
  std::unordered_map<const void*, std::vector<QORISTEPInstPrdExp_var>> placedBy;
  // Mode 3: the products a sub-assembly places. A root among them is that sub-assembly's
  // component like any other, in a file of its own; every other root goes into the root file.
  std::unordered_set<const void*> inSubAssembly;
  for (const QORBaseUnknown_var& instance : _Instances) {
    QORISTEPInstPrdExp_var occurrence(instance.Get());
    QORISTEPProductExp_var father, child;
    if (occurrence->GetFather(father) != S_OK) continue;
    placedBy[Identity(father.Get())].push_back(occurrence);
    unsigned char fatherIsRoot = 0;
    father->GetIsRoot(fatherIsRoot);
    if (_AsmMode == 3 && !fatherIsRoot && occurrence->GetChild(child) == S_OK) inSubAssembly.insert(Identity(child.Get()));
  }
  const auto inRootFile = [&](const QORISTEPProductExp_var& record) {
    unsigned char root = 0;
    record->GetIsRoot(root);
    return root && !inSubAssembly.contains(Identity(record.Get()));
  };

  // Every assembly file that mode 3 writes gets its name before any parent refers to it.
  if (_AsmMode == 3)
    for (const QORBaseUnknown_var& product : _Products) {
      QORISTEPProductExp_var record(product.Get());
      int children = 0;
      record->GetNbChilds(children);
      if (!inRootFile(record) && children > 0)
        _AssemblyFiles[Identity(record.Get())] =
            ReserveFileName(QORDXFileServices::TransformToValidFileName(UniqueName(record) + ".stp"));
    }

  // A reference names a file only when this save writes it: a geometry file already written by
  // the geometry pass, or the file of an assembly still to come in this pass.
  const auto refer = [this](const QORUnicodeString& fileName, const QORUnicodeString& format,
                            QORISTEPProductExp_var& record, DXSdaiModel* model, bool written) {
    const QORUnicodeString name = WrittenName(fileName);
    if (written && !_WrittenFiles.contains(Key(name))) return;
    DXSdaiAppInstance *definition = nullptr, *shape = nullptr;
    record->GetSdaiPD(definition);
    record->GetSdaiSR(shape);
    PutSdaiExternalReference(name, format, QORUnicodeString(), definition, shape, model);
  };
  // A component is written once per file, with the reference to its own file.
  const auto writeComponent = [&](QORISTEPProductExp_var& child, QORSTEPSdaiLinkExp* link,
                                  std::unordered_set<const void*>& written) {
    if (!written.insert(Identity(child.Get())).second) return;
    QORUnicodeString childName;
    WriteProduct(child, childName, link, 0);
    DXSdaiModel* model = link->model;
    int grandChildren = 0, childGeometry = 0;
    child->GetNbChilds(grandChildren);
    child->GetThereIsGeo(childGeometry);
    if (model && grandChildren == 0 && childGeometry)
      refer(GeometryFileName(child, childName), GeometryFormatOf(child), child, model, true);
    else if (model && grandChildren > 0)
      if (const auto file = _AssemblyFiles.find(Identity(child.Get())); file != _AssemblyFiles.end())
        refer(file->second, assemblyFormat, child, model, false);
  };

  const bool assemblyProperties =
      _Options && QORStepOptions::AssemblyPropertiesRequested() && QORStepTools::IsColorsLayersRequested();
  QORStepSaveValidation validation(_RootModel, _Products, _Instances);
  // The products already in the root file: a root that another root places is written once.
  std::unordered_set<const void*> inRoot;

  // The roots first, so that each is in the root file once before any other file is written.
  std::vector<QORISTEPProductExp_var> order;
  order.reserve(std::size_t(_Products.Size()));
  for (const bool roots : {true, false})
    for (const QORBaseUnknown_var& product : _Products)
      if (QORISTEPProductExp_var record(product.Get()); inRootFile(record) == roots) order.push_back(record);

  for (QORISTEPProductExp_var& record : order) {
    if (Stopped()) break;
    record->GetThereIsOneVisibleInstance();
    int children = 0;
    record->GetNbChilds(children);
    _LastNbChilds = children;
    const bool root = inRootFile(record);
    if (children == 0) {
      // A root part is in the root file too, referring to its geometry file (a lone part is
      // the output itself).
      if (root && _Products.Size() > 1) {
        record->SetFatherSdaiLinkExp(_RootLink);
        writeComponent(record, _RootLink, inRoot);
      }
      continue;
    }

    QORSTEPSdaiLinkExp* link = nullptr;
    if (root) {
      link = _RootLink;
      record->SetFatherSdaiLinkExp(link);
    } else if (_AsmMode == 3) {
      link = new QORSTEPSdaiLinkExp(_Repository);
      link->OpenSDAIModel();
      PutSdaiPRPC(link->model, 1, link->partProducts, link->assemblyProducts);
    } else {
      continue;
    }
    if (!link->model) {
      if (link != _RootLink) link->Release();
      Fail(E_FAIL, _AsmMode == 3 && !root ? _AssemblyFiles[Identity(record.Get())] : _RootFileName,
           "no SDAI model could be opened for it");
      break;
    }

    std::unordered_set<const void*> local;
    std::unordered_set<const void*>& written = root ? inRoot : local;
    const void* self = Identity(record.Get());
    DXSdaiModel* model = link->model;
    QORUnicodeString name;
    if (written.insert(self).second) {
      WriteProduct(record, name, link, 0);
    } else {
      name = UniqueName(record);  // placed by a root written before it: its product is there
    }
    if (assemblyProperties) validation.WriteAssemblyValidationProperty(record, model);

    int geometry = 0;
    record->GetThereIsGeo(geometry);
    if (geometry) refer(GeometryFileName(record, name), dataFormat, record, model, true);

    const auto placed = placedBy.find(self);
    const std::size_t nbPlaced = placed == placedBy.end() ? 0 : placed->second.size();
    for (std::size_t i = 0; i < nbPlaced; ++i) {
      if (Stopped()) break;
      QORISTEPInstPrdExp_var& occurrence = placed->second[i];
      QORISTEPProductExp_var child;
      if (occurrence->GetChild(child) == S_OK) writeComponent(child, link, written);
      WriteInstance(occurrence, link);
    }

    if (link != _RootLink) {
      QORStepVisibilityMngr::CloseSdaiModel(link->model);
      FlushIdentifierAttributes(link->model);
      const QORUnicodeString file = WrittenName(_AssemblyFiles[self]);
      QORDXUnicodeString archivePath(StagedArchive());
      if (const HRESULT hr = link->CloseSDAIModel(StagedPath(file), _Archive != 0, &archivePath); FAILED(hr))
        Fail(hr, file);
      else
        Staged(file);
      link->Release();
    }
    ProgressStep();
  }
}

HRESULT QOREStepExportServices::WriteProducts() {
  [[maybe_unused]] QORDXStatsScope timer(kProductPassTimer);
  // The modes of one file per part write a lone part straight to the output path.
  _SinglePart = _Products.Size() == 1 && !_Representations.IsEmpty() && PerPartFiles();
  for (const QORBaseUnknown_var& product : _Products) {
    if (Stopped()) break;
    QORISTEPProductExp_var record(product.Get());
    if (_SinglePart) {
      record->SetExternalName(ProductText(record) + ".stp");
    } else {
      QORSTEPSdaiLinkExp* link = nullptr;
      record->GetFatherSdaiLinkExp(link);
      QORUnicodeString name;
      WriteProduct(record, name, link, 0);
    }
    ProgressStep();
  }
  for (const QORBaseUnknown_var& instance : _Instances) {
    if (Stopped()) break;
    QORISTEPInstPrdExp_var record(instance.Get());
    QORISTEPProductExp_var father;
    if (record->GetFather(father) != S_OK) continue;
    QORSTEPSdaiLinkExp* link = nullptr;
    father->GetFatherSdaiLinkExp(link);
    WriteInstance(record, link);
  }
  return S_OK;
}

QORSTEPSdaiLinkExp* QOREStepExportServices::OwnModel(QORISTEPProductExp_var& product) {
  QORSTEPSdaiLinkExp *own = nullptr, *father = nullptr;
  product->GetMySdaiLinkExp(own);
  product->GetFatherSdaiLinkExp(father);
  // Opened once: a second representation of the product finds its file written.
  if (own && own != father && !own->model && _OpenedModels.insert(own).second) own->OpenSDAIModel();
  return own;
}

QORUnicodeString QOREStepExportServices::GeometryFormatOf(const QORISTEPProductExp_var& record) const {
  return _MeshFiles.contains(Identity(record.Get())) ? QORUnicodeString("xmlmesh") : GeometryDataFormat();
}

void QOREStepExportServices::PlanGeometryFiles() {
  _GeometryFiles.clear();
  _MeshFiles.clear();
  _MeshNamed.clear();
  // In persistence mode every representation's stored stream is copied to a file of its own (a
  // save whose copy fails fails whole, so no reference is left without its file).
  const bool persistence = _Options && QORStepOptions::IsActiveSTEPPersistenceMode();
  for (const QORBaseUnknown_var& representation : _Representations) {
    QORISTEPGeoRepExp_var record(representation.Get());
    QORISTEPProductExp_var product;
    if (record->GetFatherPrd(product) != S_OK || !product) continue;
    // Tessellated-only geometry outside AP242 goes to the host's mesh file.
    if (!persistence && record->IsGeoTess() == S_OK && !QORStepTools::IsAP242Requested())
      _MeshFiles.insert(Identity(product.Get()));
    _GeometryFiles.insert(Identity(product.Get()));
  }
}

void QOREStepExportServices::WarnOfUnreferencedFiles() const {
  // A schema without DOCUMENT_FILE (AP203's first edition) names no other file: the geometry and
  // assembly files of the modes that split the structure are written, and nothing leads to them.
  if (!_RootModel || _RootModel->GetEntityDefinition("DOCUMENT_FILE") || _Products.Size() <= 1) return;
  const bool persistence = _Options && QORStepOptions::IsActiveSTEPPersistenceMode();
  const bool splits = _AsmMode >= 2 || (persistence && _AsmMode == 0);
  if (!splits || (_GeometryFiles.empty() && _AsmMode != 3)) return;
  QORUnicodeString mode;
  mode.BuildFromNum(_AsmMode, "%d");
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.NoFileReferences",
                     {QORStepTools::GetProtocolName(), mode, QORDXFileSystem::GetFileName(_OutputPath)});
}

HRESULT QOREStepExportServices::ExportAllGeometries() {
  [[maybe_unused]] QORDXStatsScope timer(kGeometryPassTimer);
  for (const QORBaseUnknown_var& representation : _Representations) {
    if (QORReport* report = StaticReport()) report->PutNb3DRepresentation(_NbRepresentations);
    if (Stopped()) break;
    QORISTEPGeoRepExp_var record(representation.Get());
    unsigned char root = 0;
    if (_AsmMode == 4) {
      QORISTEPProductExp_var product;
      if (record->GetFatherPrd(product) == S_OK) product->GetIsRoot(root);
    }
    if (_AsmMode != 4 || root || _Products.IsEmpty()) ExportProductGeometry(record, _AsmMode == 3 || root ? 1 : 0);
    ProgressStep();
  }
  return S_OK;
}

HRESULT QOREStepExportServices::ExportProductGeometry(QORISTEPGeoRepExp_var& representation, int writeOwnFile) {
  if (!representation) return E_FAIL;
  QORIExchangeInputDocument_var document;
  representation->GetInputDoc(document);
  if (document) document->Load(QORUnicodeString());
  QORISTEPProductExp_var product;
  representation->GetFatherPrd(product);

  if (QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance();
      store && store->GetBooleanOption("xDocument_Supplemental_Geometry") && _RootProduct && !product) {
    product = _RootProduct;
    representation->SetFatherPrd(product);
  }

  const bool persistence = _Options && QORStepOptions::IsActiveSTEPPersistenceMode();
  QORIExchangeRepresentation_var shape;
  if (document) {
    if (document->GetRepresentation(persistence ? kQORStreamRepresentation : kQORBoundaryRepresentation, shape) != S_OK)
      shape = nullptr;
    if (!shape && document->GetRepresentation(kQORTessellatedRepresentation, shape) != S_OK) shape = nullptr;
  }
  const bool tessellatedOnly = representation->IsGeoTess() == S_OK && !QORStepTools::IsAP242Requested();
  // In the modes of one file per part every product with geometry gets its file here.
  const bool ownFile = writeOwnFile == 1 || (writeOwnFile == 0 && PerPartFiles());

  // The host's mesh file is the only place of that geometry: it is written in every mode, beside a
  // lone part's file, which still reaches the output path.
  const bool mesh = !persistence && tessellatedOnly && product;
  const bool lonePart = _SinglePart && _Representations.Size() == 1;
  const bool loneMeshPart =
      mesh && _Representations.Size() == 1 && (_SinglePart || ((_AsmMode == 3 || _AsmMode == 4) && _Products.Size() == 1));

  QORUnicodeString name;
  if (product || !shape) {
    if (product && product->GetThereIsOneVisibleInstance() == S_OK) {
      // Two products of one name get two mesh files, as they get two STEP files.
      if (mesh && _MeshNamed.insert(Identity(product.Get())).second)
        product->SetExternalName(
            ReserveFileName(QORDXFileServices::TransformToValidFileName(ProductText(product) + "_Rep.qrml")));
      // A product whose geometry is the mesh file has no STEP file of its own, but a lone part's.
      if (!mesh || loneMeshPart) {
        QORSTEPSdaiLinkExp* own = OwnModel(product);
        if (ownFile) WriteProduct(product, name, own, 1);
      }
      if (writeOwnFile == 1) ProgressStep();
    }
  } else {
    shape->GetName(name);
    if (!persistence) {
      // Geometry without a product structure: a product of its own, named after the representation.
      auto* made = new QORSTEPProductExp(_RootLink, 1);
      product = QORISTEPProductExp_var::Adopt(made);
      made->SetThereIsGeo(1);
      made->SetThereIsOneVisibleInstance(1);
      AppendProduct(product);
      ++_NbProducts;
      representation->SetFatherPrd(product);
      WriteProduct(product, name, OwnModel(product), writeOwnFile);
    }
  }

  // In persistence mode the stored stream is copied. A representation that is tessellated only,
  // outside AP242, goes to the host's XML mesh document.
  QORIExchangeOutputDocument_var output;
  QORVar<QORSTEPOutputDocGeo> geometry;
  QORListValQORUnicodeString optionKeys, optionValues;
  if (persistence) {
    const auto stream = QORMake<QORSTEPOutputDocStreamGeo>();
    output = QORIExchangeOutputDocument_var(static_cast<QORIExchangeOutputDocument*>(stream.Get()));
  } else if (!tessellatedOnly && product) {
    geometry = QORMake<QORSTEPOutputDocGeo>(product);
    if (_Archive) geometry->SetStpaPath(StagedArchive());
    output = QORIExchangeOutputDocument_var(static_cast<QORIExchangeOutputDocument*>(geometry.Get()));
  } else if (mesh && SUCCEEDED(CreateQORVornToTarnDocument("MultiCADProductStructure", output))) {
    optionKeys.Append("Geometry_type");
    optionValues.Append("xmlmesh");
    if (QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance();
        store && store->GetBooleanOption("Exchange_Mode"))
      if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.APWithoutMosk", {""});
    if (QORReport* report = StaticReport())
      report->PutCharMsg(QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.APWithoutMosk", {""}).View());
  }
  if (!output || !document) return document ? document->Close() : S_OK;

  output->Initialize();
  // What the host raised while a document read the representation: the writers catch what they
  // ask of the host themselves; the host's own mesh document does not, and a representation it
  // cannot read fails the save rather than the process.
  QORUnicodeString hostError;
  const auto guarded = [&](auto&& step) {
    try {
      step();
    } catch (QORDXError& error) {
      if (!hostError.IsEmpty()) return;
      QORUnicodeString geometry;
      if (shape) shape->GetName(geometry);
      if (geometry.IsEmpty() && product) geometry = ProductText(product);
      hostError = QORUnicodeString("the host raised an error while the geometry \"") + geometry +
                  QORUnicodeString("\" was read: ") + QORUnicodeString(error.GetText().c_str());
    }
  };
  guarded([&] {
    if (output->SetConversionOptions(optionKeys, optionValues) == S_OK) output->Import(document);
  });
  if (QORStepTools::IsGenericNamingEnabled()) CreateUUIDAttribute_apply(_RootModel);
  // Semantic PMI asked for and not written: the save is given up, as for a file it cannot write,
  // rather than leave a file without it that looks complete.
  const bool semanticLost = geometry && geometry->SemanticPMIFailed();

  if (ownFile || persistence || mesh) {
    QORUnicodeString file;
    // The mesh file always has its own name: the lone part's output path is a STEP file.
    if (lonePart && !mesh) {
      file = _RootFileName;
    } else {
      QORUnicodeString external;
      if (product)
        product->GetExternalName(external);
      else  // a stored stream without product: a geometry file named as a product's is
        external = ReserveFileName(QORDXFileServices::TransformToValidFileName(name + "_Rep.stp"));
      // The representation's name is host text: only its valid form names a file.
      file = WrittenName(external.IsEmpty() ? QORDXFileServices::TransformToValidFileName(name) : external);
    }
    const QORUnicodeString path = StagedPath(file);
    QORDXFileSystem::ClearLastError();
    // Inside an archive the file is a member of the archive, not a file of the folder.
    HRESULT hr = E_FAIL;
    if (hostError.IsEmpty())
      guarded([&] { hr = (mesh || persistence) && _Archive ? SaveIntoArchive(output, file) : output->SaveAs(&path); });
    if (!hostError.IsEmpty())
      Fail(E_FAIL, file, hostError);
    else if (FAILED(hr))
      Fail(hr, file);
    else if (_Archive || QORDXFileSystem::Exists(path))
      Staged(file);
    if (loneMeshPart && ownFile && _WrittenFiles.contains(Key(file))) SaveLonePartOfMesh(product, file);
    if (semanticLost) Fail(E_FAIL, file, kSemanticPMILost);
  } else if (!hostError.IsEmpty()) {
    Fail(E_FAIL, _RootFileName, hostError);
  } else if (semanticLost) {
    Fail(E_FAIL, _RootFileName, kSemanticPMILost);
  }
  return document->Close();
}

HRESULT QOREStepExportServices::WriteProduct(QORISTEPProductExp_var& record, QORUnicodeString& name,
                                             QORSTEPSdaiLinkExp* link, int suppressExternalReference) {
  const int mode = _AsmMode;
  const bool externalReference = mode != 1 && _Instances.Size() > 0;
  QORIExchangeProduct_var product;
  if (record) record->GetInputProd(product);

  if (mode >= 5 && record) {
    QORUnicodeString fileName, external;
    if (product && product->GetRepresentationFileName(fileName) == S_OK) {
      // The host's file name, made unique on first use: two products never share a file.
      if (record->GetExternalName(external) == S_OK && external.IsEmpty())
        record->SetExternalName(ReserveFileName(QORDXFileServices::TransformToValidFileName(fileName)));
      record->SetThereIsGeo(1);
    }
  }
  if (!record || !link || !link->model) return E_FAIL;
  DXSdaiModel* model = link->model;

  DXSdaiAppInstance *lengthUnit = nullptr, *angleUnit = nullptr, *unused = nullptr, *solidAngleUnit = nullptr;
  GenerateContextDataIni(model, lengthUnit, angleUnit, unused, solidAngleUnit);
  ProductIdentification id;
  int nbChildren = 0;
  if (product) {
    id = Identify(product);
    name = id.identifier;
    QORListValQORIExchangeProductInstance_var children;
    if (SUCCEEDED(product->GetProductInstances(children))) nbChildren = children.Size();
  }
  DXSdaiAppInstance* context = GenerateContextData(model, lengthUnit, angleUnit, solidAngleUnit, externalReference);
  if (!context) return E_FAIL;

  if (DXSdaiAppInstance* shape = PutPlaceholderShape(model, context)) {
    record->SetSdaiSR(shape);
    record->SetSdaiContext(context);
  }

  PLMData plm;
  if (mode >= 5) plm = ReadPLMData(product);
  if (_Progress) _Progress->SetText(name);

  unsigned char root = 0;
  record->GetIsRoot(root);
  // In the product's own geometry file (per-part modes) its children are not there: it is a part.
  QORSTEPSdaiLinkExp *own = nullptr, *father = nullptr;
  record->GetMySdaiLinkExp(own);
  record->GetFatherSdaiLinkExp(father);
  const bool assembly = nbChildren > 0 && !(own == link && own != father);
  if (root && assembly) PutSdaiPRPC(model, 1, link->partProducts, link->assemblyProducts);
  if (!link->productContext) return E_FAIL;

  // The save's unique names stand for the identifiers when they cover every product record.
  if (int(_UniqueNames.size()) == _Products.Size())
    if (const int position = ProductPosition(record); position >= 0) name = _UniqueNames[std::size_t(position)];

  DXSdaiAppInstance *productInstance = nullptr, *formation = nullptr;
  if (mode >= 5) {
    PutSdaiProductAndFormation(name, plm.versionName, id.description, id.version, model, productInstance, formation,
                               link->productContext, 0);
    if (productInstance && formation) WriteFormationPDM(model, formation, plm, mode);
  } else {
    const int makeOrBuy = id.source >= 0 && id.source <= 2 ? id.source + 1 : 0;
    PutSdaiProductAndFormation(name, name, id.description, id.version, model, productInstance, formation,
                               link->productContext, makeOrBuy);
  }
  if (!productInstance || !formation) return E_FAIL;

  AppendItem(assembly ? link->assemblyProducts : link->PartProducts(), productInstance);

  DXSdaiAppInstance* definitionContext =
      QORStepTools::IsAP214Requested() || QORStepTools::IsAP203Ed2Requested() || QORStepTools::IsAP242Requested()
          ? link->productDefinitionContext
          : link->designContext;
  if (!definitionContext) return E_FAIL;
  DXSdaiAppInstance* definition = CreateSdaiProductDefinition(model, name, " ", formation, definitionContext);
  if (!definition) return E_FAIL;
  record->SetSdaiPD(definition);
  if (root && QORStepTools::IsAP203Requested() && !QORStepTools::IsAP203Ed2Requested())
    link->securityClassification = GenerateCC1AData(model, definition, link->dateAndTime, formation, productInstance,
                                                    unused, link->securityClassificationItems);

  DXSdaiAppInstance* definitionShape = CreateSdaiProductDefinitionShape(model, " ", " ", definition);
  if (!definitionShape) return E_FAIL;

  HRESULT result = S_OK;
  DXSdaiAppInstance* shape = nullptr;
  if (record->GetSdaiSR(shape) == S_OK) {
    DXSdaiAppInstance* shapeDefinition = CreateSdaiShapeDefinitionRepresentation(model, definitionShape, shape);
    record->SetSdaiPDS(definitionShape);
    GeometryFileName(record, name);
    if (!shapeDefinition) result = E_FAIL;
  }

  if (shape && SUCCEEDED(result)) {
    int geometry = 0;
    record->GetThereIsGeo(geometry);
    if (QORStepTools::AreUDAExported()) {
      QORListValQORUnicodeString lists[5];
      if (geometry == 0 || mode == 5 || mode == 6)
        if (const QORIExchangeUserProperties_var user{product};
            user && SUCCEEDED(user->GetUserProperties(lists[0], lists[1], lists[2], lists[3], lists[4]))) {
          QORStepToolsUDA::WriteUserProperties(BuildPropertySet(lists), STEP_UDA_RP::PropertyDefinition::UserDefinedAttribute,
                                               model, context, definition, nullptr);
          QORStepToolsUDA::WriteUserValidationProperties(model, context, definition);
        }
      for (auto& list : lists) list.Clear();
      if (const QORIExchangePLMProperties_var pdm{product};
          pdm && SUCCEEDED(pdm->GetPLMProperties(lists[0], lists[1], lists[2], lists[3], lists[4]))) {
        QORStepToolsUDA::WriteUserProperties(BuildPropertySet(lists), STEP_UDA_RP::PropertyDefinition::CustomizedPDMProperty,
                                             model, context, definition, nullptr);
        QORStepToolsUDA::WriteUserValidationProperties(model, context, definition);
      }
    }
    // Every material of the product, each with its usage option: a second one is no less the
    // product's.
    if (QORStepTools::GetStepOptions() && QORStepOptions::MaterialsRequested())
      if (const QORIExchangeMaterialApplication_var application{product}) {
        int materials = 0;
        if (FAILED(application->GetMaterialCount(materials))) materials = 1;
        for (int i = 0; i < materials; ++i) {
          QORIExchangeMaterialReference_var material;
          if (SUCCEEDED(application->GetMaterial(i, material)) && material)
            QORStepToolsMaterials::ExportMaterials(model, definition, link->productContext, material);
        }
      }
    // A reference names a file this save writes: the product's geometry file in the modes of
    // one file per part and in persistence mode (outside it mode 0 keeps the geometry in this
    // model; modes 3 and 4 refer to their files themselves).
    const bool persistence = _Options && QORStepOptions::IsActiveSTEPPersistenceMode();
    if (suppressExternalReference == 0 && externalReference && geometry != 0 &&
        (PerPartFiles() || persistence || _MeshFiles.contains(Identity(record.Get()))) && WritesGeometryFile(record)) {
      QORUnicodeString external;
      record->GetExternalName(external);
      external = WrittenName(external);
      const QORUnicodeString dataFormat = GeometryFormatOf(record);
      if (mode == 0 || mode == 2 || mode == 5)
        PutSdaiExternalReference(external, dataFormat, QORUnicodeString(), definition, shape, model);
      else if (mode == 6)
        PutSdaiDocumentReference(DocumentReference(product, external, dataFormat, definition, shape, model));
    }
  }

  CreateUUIDAttribute(model, QORUnicodeString("PRODUCT") + name, definitionShape);
  return result;
}

HRESULT QOREStepExportServices::WriteInstance(QORISTEPInstPrdExp_var& record, QORSTEPSdaiLinkExp* link) {
  if (!record) return E_FAIL;
  QORISTEPProductExp_var father, child;
  QORIExchangeProductInstance_var instance;
  record->GetFather(father);
  record->GetChild(child);
  record->GetInputInst(instance);

  QORUnicodeString occurrenceName;
  if (_AsmMode >= 5)
    if (const QORIExchangePLMObject_var plm{instance}) {
      QORListValQORUnicodeString keys, values;
      if (SUCCEEDED(plm->GetPLMAttributes(keys, values)))
        for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i)
          if (keys[i] == "VNAME" && !values[i].IsEmpty()) {
            occurrenceName = values[i];
            break;
          }
    }
  if (!father || !child || !instance || !link || !link->model) return E_FAIL;
  DXSdaiModel* model = link->model;

  QORUnicodeString identifier, instanceName;
  const HRESULT result = instance->GetInstanceName(identifier, instanceName);
  const double factor = QORSdaiCreatorHelper::LengthFactor();
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double translation[3] = {0, 0, 0};
  instance->GetPosition(matrix, translation);
  QORMathTransformation position(QORMath3x3Matrix(matrix), QORMathVector(translation[0], translation[1], translation[2]));
  DXSdaiAppInstance *placed = nullptr, *origin = nullptr;
  PutSdaiTransformationPlacements(model, placed, origin, position, factor);

  DXSdaiAppInstance *fatherPD = nullptr, *childPD = nullptr, *fatherSR = nullptr, *childSR = nullptr;
  father->GetSdaiPD(fatherPD);
  child->GetSdaiPD(childPD);
  father->GetSdaiSR(fatherSR);
  child->GetSdaiSR(childSR);
  DXSdaiAppInstance* occurrence =
      CreateSdaiNextAssemblyUsageOccurrence(model, identifier, occurrenceName, instanceName, " ", fatherPD, childPD);
  DXSdaiAppInstance* transformation = CreateSdaiItemDefinitionTransformation(model, " ", " ", origin, placed);
  DXSdaiAppInstance* relationship =
      CreateSdaiRepresentationRelationShip(model, " ", " ", childSR, fatherSR, transformation);
  DXSdaiAppInstance* definitionShape =
      CreateSdaiProductDefinitionShape(model, g_instanceNameIsIdentifier ? identifier : QORUnicodeString(" "), " ",
                                       occurrence);
  CreateSdaiContextDependentShapeRepresentation(model, definitionShape, relationship);
  if (QORStepTools::IsAP203Requested() && !QORStepTools::IsAP203Ed2Requested())
    AppendItem(link->securityClassificationItems, occurrence);
  record->SetSdaiPDS(definitionShape);
  AppendRepresentationItem(childSR, origin);
  AppendRepresentationItem(fatherSR, placed);

  if (const QORIExchangeProductLifeCycle_var lifeCycle{instance}) {
    QORListValQORUnicodeString values, roles, organizations;
    QORUnicodeString mapping;
    if (SUCCEEDED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations)))
      for (int i = 1; i <= roles.Size() && i <= values.Size(); ++i)
        if (roles[i] == "InternalMapping") {
          mapping = values[i];
          break;
        }
    if (!mapping.IsEmpty())
      if (QORDXAssemblyDataMapping* assembly = QORDXAssemblyDataMapping::GetInstance()) {
        QORBaseUnknown_var object;
        if (SUCCEEDED(assembly->GetInternalMappingInstance(instance, object)))
          if (const QORISTEPInstPrdExp_var mapped{object.Get()}) mapped->SetSdaiNAUO(occurrence);
      }
  }
  return result;
}

HRESULT QOREStepExportServices::EndSave() {
  Stopped();
  const bool onePartPerAssembly = _LastNbChilds == 0 && _NbProductsPerAssembly == 1;
  if (_RootLink && !_SinglePart && !onePartPerAssembly && SUCCEEDED(_Failure)) {
    QORStepVisibilityMngr::CloseSdaiModel(_RootLink->model);
    if (_Options && QORStepOptions::IsActiveSTEPPersistenceMode() && _NbProducts == 0) {
      CreateUUIDAttribute_discard(_RootLink->model);
      _RootLink->DeleteModel();
    } else {
      QORUnicodeString rootPath = StagedPath(_RootFileName), rootFile = _RootFileName;
      QORDXUnicodeString archivePath(StagedArchive());
      HRESULT hr = S_OK;
      if (_Archive) {
        QORUnicodeString directory, name, extension;
        QORDXFileServices::SplitFilePath(_OutputPath, directory, name, extension);
        rootFile = name + ".stp";
        rootPath = StagedPath(rootFile);
        QORDXFileSystem::ClearLastError();
        if (QORSTPARootFileWriter::WriteSTPARootIniFile(StagedArchive(), rootFile) < 0) {
          hr = E_FAIL;
          rootFile = "stpa.ini";
        }
      }
      // Identifier attributes still queued for the root model go in before it is written.
      if (QORStepTools::IsGenericNamingEnabled() && _RootLink->model) CreateUUIDAttribute_apply(_RootLink->model);
      CreateUUIDAttribute_discard(_RootLink->model);
      if (SUCCEEDED(hr)) hr = _RootLink->CloseSDAIModel(rootPath, _Archive != 0, &archivePath);
      if (FAILED(hr))
        Fail(hr, rootFile);
      else
        Staged(rootFile);
    }
  }
  ReleaseRootLink();
  // One part in modes 3 and 4: its own file is the result. Inside an archive it already is the
  // archive's member.
  // (A part whose geometry is a mesh file wrote its own file there already.)
  if (SUCCEEDED(_Failure) && onePartPerAssembly && (_AsmMode == 3 || _AsmMode == 4) && !_Products.IsEmpty() &&
      !_Archive && !_MeshFiles.contains(Identity(_Products[1].Get()))) {
    QORUnicodeString external;
    QORISTEPProductExp_var(_Products[1].Get())->GetExternalName(external);
    const QORUnicodeString part = WrittenName(external);
    if (!external.IsEmpty() && _WrittenFiles.contains(Key(part))) {
      QORDXFileSystem::ClearLastError();
      if (const HRESULT renamed = QORDXFileSystem::Rename(StagedPath(part), StagedPath(_RootFileName)); FAILED(renamed))
        Fail(renamed, _RootFileName);
      _StagedFiles.erase(std::remove(_StagedFiles.begin(), _StagedFiles.end(), part), _StagedFiles.end());
      _WrittenFiles.erase(Key(part));
      Staged(_RootFileName);
    }
  }
  // A lone part was to reach the output path: straight from its representation document, or by
  // the rename above.
  if (SUCCEEDED(_Failure) && (_SinglePart || onePartPerAssembly) && !_Archive && !_WrittenFiles.contains(Key(_RootFileName)))
    Fail(E_FAIL, _RootFileName, "the part's file it is made of was not written");
  if (SUCCEEDED(_Failure)) Commit();
  _Staging.Reset();
  PutBanner("**                  FIN FILE SAVE AS STEP                   **\n");
  return _Failure;
}

void QOREStepExportServices::Commit() {
  // An archive holds every file of the save; otherwise each file goes beside the output.
  std::vector<QORUnicodeString> files;
  if (_Archive)
    files.push_back(QORDXFileSystem::GetFileName(_OutputPath));
  else
    files = _StagedFiles;
  QORUnicodeString failed;
  if (const HRESULT hr = QORDXMoveFilesIntoPlace(_Staging.Path(), files, _OutputDirectory, _RootFileName, failed);
      FAILED(hr))
    Fail(hr, failed);
}

HRESULT QOREStepExportServices::PrepareAnnotationSetExport(const QORIExchangeInputDocument_var& document) {
  QORIExchangeRepresentation_var annotations;
  if (!document || document->GetRepresentation(kQORAnnotationSetRepresentation, annotations) != S_OK || !annotations)
    return 1;
  QORIExchangeApplicativeData_var exporter;
  if (FAILED(QORInstantiateComponent("StepAnnotationSetExporter", exporter)) || !exporter) return E_FAIL;
  _AnnotationSetExporter = QORBaseUnknown_var(exporter.Get());
  QORIExchangeInputDocument_var input = document;
  exporter->PrepareFromDocument(input);
  // The exporter reports into the host's log.
  const auto object = QORMake<QORObject>("VornTarnLOGFILE");
  void* answer = nullptr;
  const HRESULT asked = object->QueryInterface(QORIExchangeLogError::kIID, &answer);
  const QORIExchangeLogError_var log = QORIExchangeLogError_var::Adopt(static_cast<QORIExchangeLogError*>(answer));
  if (FAILED(asked) || !log) return FAILED(asked) ? asked : E_NOINTERFACE;
  log->OpenLog("");
  return exporter->SetLog(log.Get());
}

HRESULT QOREStepExportServices::WriteAnnotationSets() {
  const QORIExchangeApplicativeData_var exporter(_AnnotationSetExporter);
  if (!exporter) return S_FALSE;
  // A document without product record over the root's model writes the annotation sets there.
  const auto document = QORMake<QORSTEPOutputDocGeo>();
  if (_RootProduct) {
    DXSdaiAppInstance *shape = nullptr, *context = nullptr;
    _RootProduct->GetSdaiPDS(shape);
    _RootProduct->GetSdaiContext(context);
    document->SetSdaiData(_RootModel, shape, context);
  }
  QORBaseUnknown_var result;
  QORIExchangeOutputDocument_var output(static_cast<QORIExchangeOutputDocument*>(document.Get()));
  const HRESULT written = exporter->WriteInto(result, output);
  if (document->SemanticPMIFailed()) {
    Fail(E_FAIL, _RootFileName, kSemanticPMILost);
    return E_FAIL;
  }
  return written;
}

HRESULT QOREStepExportServices::GetRootSdaiData() { return _RootProduct ? S_OK : E_FAIL; }

HRESULT QOREStepExportServices::DeleteModel() {
  if (!_RootProduct) return 1;
  QORSTEPSdaiLinkExp* link = nullptr;
  if (_RootProduct->GetFatherSdaiLinkExp(link) != S_OK || !link) return E_FAIL;
  link->DeleteModel();
  return S_OK;
}
