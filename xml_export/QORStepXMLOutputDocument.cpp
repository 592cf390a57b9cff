// The AP242 XML output document: life cycle, options, import, the product-structure call-backs
// and the geometry files of the representations (the save is QORStepXMLOutputDocumentSave.cpp).
#include "QORStepXMLOutputDocument.h"

#include <string>

#include "QORDXAssemblyDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORDXStats.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeErr.h"
#include "QORSTEPOutputDoc.h"
#include "QORSTEPOutputDocStreamGeo.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLGeomDataMapping.h"
#include "QORTie.h"

const QORMetaClass* QORStepXMLOutputDocument::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLOutputDocument", ConfigMngtAbstractFactoryDXTranslator::MetaObject()});
}

const QORMetaClass* QORStepXMLOutputDocument::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORStepXMLOutputDocument::CreateComponent() { return new QORStepXMLOutputDocument; }

QORStepXMLOutputDocument::~QORStepXMLOutputDocument() {
  if (_SceneGraphOn) _SceneGraph.PrintStatistics();
  _SceneGraph.Clear();
  // The geometry records of this document's kinematics end with it.
  QORStepXMLGeomDataMapping::DeleteInstanceOf(this);
}

HRESULT QORStepXMLOutputDocument::Initialize() {
  _AssemblyMode = QORStepTools::GetAsmForExport() & 0xFF;
  _NoXMLForPart = QORDXEnvironmentVariable::HasBeenSet("QORStepXMLExport_NoXMLForPart");
  _SceneGraphOn = QORDXEnvironmentVariable::HasBeenSet("QORSTEP_SG");
  _SinglePart = false;
  ReadGeometryConversionOption();
  return S_OK;
}

void QORStepXMLOutputDocument::ReadGeometryConversionOption() {
  QORUnicodeString value;
  if (const QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance();
      store && store->GetOption("NO_Geometry_Conversion", value) == S_OK && QORStepOptionsFromVorn::Affirmatif(value))
    _GeometryConversion = false;
}

HRESULT QORStepXMLOutputDocument::SetConversionOptions(const QORListValQORUnicodeString& keys,
                                                       const QORListValQORUnicodeString& values) {
  const HRESULT result = ConfigMngtAbstractFactoryDXTranslator::SetConversionOptions(keys, values);
  if (const QORStepOptions* options = QORStepTools::GetStepOptions(); options && options->HiddenBodiesSetting() == 1) {
    _OptionKeys.Append(QORUnicodeString("ExportHiddenBodiesMode"));
    _OptionValues.Append(QORUnicodeString("False"));
  }
  if (QORStepOptionsFromVorn* store = QORStepOptionsFromVorn::GetInstance(); store && !keys.IsEmpty())
    for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i) store->SetVornConversionOptionForStep(keys[i], values[i]);
  // The task hands the host's options over after Initialize: read the option again.
  ReadGeometryConversionOption();
  return result;
}

HRESULT QORStepXMLOutputDocument::GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) {
  return ConfigMngtAbstractFactoryDXTranslator::GetOptionStatus(name, status, text);
}

HRESULT QORStepXMLOutputDocument::Import(QORIExchangeInputDocument_var& input) {
  if (!input) return E_INVALIDARG;
  _RootProductCount = 0;
  QORIExchangeRepresentation_var structure;
  if (input->GetRepresentation(kQORProductStructureRepresentation, structure) == S_OK)
    if (const QORIExchangeProductRepresentation_var products(structure); products)
      if (QORListValQORIExchangeProduct_var roots; SUCCEEDED(products->GetRootProducts(roots)))
        _RootProductCount = roots.Size();
  const QORIExchangeRepresentation_var annotations = PrepareAssemblyPMI(input);
  // The kinematics engine finds the elements of product instances through the assembly data
  // mapping, which the walk fills when it exists.
  // The setting alone decides: the STEP options object exists only once a Part 21 save made it.
  const bool kinematics = QORStepOptions::KinematicExportRequested() == 2;
  if (kinematics) QORDXAssemblyDataMapping::CreateInstance();
  QORDXStats* stats = QORDXStats::QORDXStatsCurrent;
  if (stats) {
    stats->StartMemoryRecord(15);
    stats->StartTimer(167);
  }
  // An earlier export's geometry records name elements of its own documents.
  QORStepXMLGeomDataMapping::DeleteInstance();
  const HRESULT result = ConfigMngtAbstractFactoryDXTranslator::Import(input);
  // Contact geometry whose part's file was written before its pair: the pair has it now.
  if (QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::GetInstance()) mapping->ApplyPendingNumbers();
  // A product's mechanism that met no instance, or kept none of its joints, has no pair to hold.
  if (QORStepXMLWriterPS* writer = GetNonNestedWriter()) writer->LeaveOutMechanismsWithoutPairs(&_AnimationKeys);
  if (SUCCEEDED(result)) WriteAdvancedFilters(input);
  if (SUCCEEDED(result) && annotations) WriteAnnotationSet(annotations);
  if (SUCCEEDED(result) && kinematics)
    if (QORIExchangeRepresentation_var representation;
        input->GetRepresentation("KinematicsRepresentation", representation) == S_OK && representation)
      WriteKinematics(representation);
  if (stats) {
    stats->EndTimer(167);
    stats->EndMemoryRecord(15);
  }
  return result;
}

HRESULT QORStepXMLOutputDocument::Close() { return S_OK; }

HRESULT QORStepXMLOutputDocument::SetLogError(QORIExchangeLogError* log) {
  _LogError = log;
  return S_OK;
}

QORStepXMLWriterPS* QORStepXMLOutputDocument::GetNonNestedWriter() const {
  return PerProductWriters() ? nullptr : _Writers.First();
}

HRESULT QORStepXMLOutputDocument::GetAssociatedWriterToPartView(const QORStepXMLNode& node,
                                                                QORStepXMLWriterPS*& writer) const {
  writer = nullptr;
  if (node.IsNull()) return E_INVALIDARG;
  if (const auto it = _WriterOfView.find(node); it != _WriterOfView.end()) {
    writer = it->second;
    return S_OK;
  }
  QORUnicodeString identifier;
  if (FAILED(QORStepXMLWriterService::GetPartVersionId(node, identifier))) return E_FAIL;
  writer = _Writers.Find(identifier);
  return writer ? S_OK : E_FAIL;
}

namespace {

// The representation a part's geometry file is made of: exact, else tessellated; null when none.
QORIExchangeRepresentation_var GeometryOf(const QORIExchangeProduct_var& product) {
  QORIExchangeInputDocument_var document;
  QORIExchangeRepresentation_var representation;
  if (product->GetDocument(document) != S_OK || !document) return representation;
  for (const char* type : {"BoundaryRepresentation", "TessellatedRepresentation"})
    if (document->GetRepresentation(type, representation) == S_OK && representation) return representation;
  return {};
}

int InstanceCount(const QORIExchangeProduct_var& product) {
  QORListValQORIExchangeProductInstance_var instances;
  return SUCCEEDED(product->GetProductInstances(instances)) ? instances.Size() : 0;
}

}  // namespace

QORUnicodeString QORStepXMLOutputDocument::RootFileName(const QORUnicodeString& identifier) const {
  QORUnicodeString option;
  for (int i = 1; i <= _OptionKeys.Size(); ++i)
    if (_OptionKeys[i] == "RootFilePath") {
      if (i <= _OptionValues.Size()) option = _OptionValues[i];
      break;
    }
  if (option.IsEmpty()) return {};
  const QORUnicodeString name = QORDXFileSystem::GetBasename(option) + ".stpx";
  return _RootProductCount <= 1 ? name : identifier + "-" + name;
}

HRESULT QORStepXMLOutputDocument::CreateProductReference(const QORIExchangeProduct_var& product,
                                                         const QORUnicodeString& name, QORBaseUnknown_var& out,
                                                         unsigned char root) {
  out = nullptr;
  if (QORDisplayAdvController* progress = QORDisplayAdvController::GetCurrentController()) progress->SetText(name);
  // One writer for the whole structure, made with the first product; in modes 3 and 4 one per
  // product.
  QORStepXMLWritersMap::Writer_var writer;
  const bool perProduct = PerProductWriters();
  if (!perProduct && !_Writers.IsEmpty()) {
    writer = _Writers.First();
    if (!writer) return E_FAIL;
  } else {
    writer = QORMake<QORStepXMLWriterPS>();
    writer->Init();
    if (root && InstanceCount(product) == 0 && _RootProductCount <= 1) _SinglePart = true;
  }
  if (perProduct) {
    writer->SetProduct(product);
    if (_AssemblyMode == 4 && !root) {
      // Mode 4 saves the roots' level only.
      writer->SetToSave(false);
    } else if (_NoXMLForPart && !root) {
      // The part's own Part 21 file stands for it: its parents refer to that file. A root keeps
      // its XML file, which is the target.
      if (const QORIExchangeRepresentation_var geometry = GeometryOf(product)) {
        QORUnicodeString repName;
        geometry->GetName(repName);
        writer->SetToSave(false);
        writer->SetFileName(repName + "_Rep.stp");
      }
    }
  }
  QORStepXMLNode view;
  writer->WritePart(product, name, view);
  QORUnicodeString identifier;
  if (FAILED(QORStepXMLWriterService::GetPartVersionId(view, identifier))) return E_UNEXPECTED;
  QORUnicodeString key = identifier;
  if (perProduct) {
    if (writer->GetFileName().IsEmpty()) {
      if (!root)
        writer->SetFileName(identifier + ".stpx");
      else if (const QORUnicodeString rootFile = RootFileName(identifier); !rootFile.IsEmpty())
        writer->SetFileName(rootFile);
      else if (_RootProductCount > 1)
        _RootsNamedAtSave.emplace_back(writer.Get(), identifier);
    }
    // Two products of one part identifier and version are two files: the second takes "_1".
    if (!writer->GetFileName().IsEmpty() && writer->IsToSave()) {
      const QORUnicodeString wanted = writer->GetFileName();
      writer->SetFileName(_WriterFileNames.Reserve(wanted));
      if (!(writer->GetFileName() == wanted))
        if (QORExchangeErr* sink = GetExchangeErr())
          sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.XMLPartSharesIdentifier",
                           {name, identifier, writer->GetFileName()});
    }
    for (int n = 1; _Writers.Find(key); ++n) key = identifier + "_" + QORUnicodeString(std::to_string(n));
  }
  _Writers.Put(key, writer);
  _WriterOfView[view] = writer.Get();
  // The part the numeric identifier of its geometry file stands for.
  if (QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::GetInstance())
    if (int number = 0; product->GetNumericIdentifier(number) == S_OK) mapping->InsertEquivalentIDPart(number, identifier);
  if (_SceneGraphOn) _SceneGraph.AddProduct(product, view);
  out = QORStepXMLAbstractNode::Wrap(view);
  return out ? S_OK : E_FAIL;
}

HRESULT QORStepXMLOutputDocument::CreateProductReferenceInstance(const QORBaseUnknown_var& father,
                                                                 const QORBaseUnknown_var& child,
                                                                 const QORIExchangeProductInstance_var& instance,
                                                                 QORBaseUnknown_var& out) {
  const QORStepXMLNode parentView = QORStepXMLAbstractNode::FromHandle(father);
  const QORStepXMLNode childView = QORStepXMLAbstractNode::FromHandle(child);
  QORStepXMLNode usage;
  if (WriteUsage(parentView, childView, instance, usage) == S_OK) {
    if (_SceneGraphOn) _SceneGraph.AddInstance(parentView, childView, instance);
    if (!usage.IsNull()) _UsageOfInstance[QORBaseUnknown_var(instance.Get()).Get()] = usage;
  }
  out = QORStepXMLAbstractNode::Wrap(usage);
  // The kinematic data names instances by their "InternalMapping" key.
  if (_AnimationKeys.GetState() != QORStepXMLAnimationKeys::kNoKinematics)
    _AnimationKeys.RegisterInstance(QORDXAssemblyDataMapping::InternalMappingKey(instance), out);
  // The instances of each part, whose pairs name geometry of the part's file.
  if (QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::GetInstance())
    if (QORUnicodeString key = QORDXAssemblyDataMapping::InternalMappingKey(instance), childId;
        !key.IsEmpty() && SUCCEEDED(QORStepXMLWriterService::GetPartVersionId(childView, childId)) && !childId.IsEmpty())
      mapping->InsertInstancePartPair(key, childId);
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::WriteUsage(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                                             const QORIExchangeProductInstance_var& instance, QORStepXMLNode& usage) {
  QORStepXMLWriterPS* writer = nullptr;
  if (GetAssociatedWriterToPartView(parentView, writer) != S_OK) return E_FAIL;
  QORStepXMLNode placedView = childView;
  if (QORStepXMLWriterPS* childWriter = nullptr;
      PerProductWriters() && GetAssociatedWriterToPartView(childView, childWriter) == S_OK) {
    // The parent's document names only files the save holds: in mode 4 no child's.
    const bool childFileSaved =
        childWriter->IsToSave() || (_AssemblyMode != 4 && childWriter->GetFileName().EndsWith("_Rep.stp"));
    // A root's file (an alternate's) is named only at the save: its reference view names it then.
    const bool named = !childWriter->GetFileName().IsEmpty();
    if (writer->WritePartReference(childWriter, placedView, childFileSaved && named) == S_OK && childFileSaved && !named)
      _DeferredReferences.push_back({writer, placedView, childWriter});
  }
  writer->WriteOccurrence(parentView, placedView, instance, usage);
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateRepReference(const QORIExchangeInputDocument_var& document,
                                                     const QORUnicodeString& name1, const QORUnicodeString& name2,
                                                     QORBaseUnknown_var&) {
  return CreateRepReferenceImpl(document, name1, name2, nullptr);
}

HRESULT QORStepXMLOutputDocument::CreateRepReference(const QORIExchangeInputDocument_var& document,
                                                     const QORIExchangeProduct_var& product,
                                                     const QORUnicodeString& name, QORBaseUnknown_var& out) {
  if (const HRESULT hr = CreateRepReferenceImpl(document, QORUnicodeString(), name, product); FAILED(hr) || product)
    return hr;
  // A representation of the root itself: its document, in the shared writer, or in a writer of
  // its own when there is no root product.
  QORStepXMLWritersMap::Writer_var writer(_RootProductCount != 0 ? GetNonNestedWriter() : nullptr);
  if (_RootProductCount == 0) {
    writer = QORMake<QORStepXMLWriterPS>();
    writer->Init();
    _Writers.Put("FirstRootRep", writer);
  }
  if (!writer) return E_FAIL;
  QORIExchangeInputDocument_var input = document;
  QORStepXMLNode version;
  const HRESULT hr = writer->WriteDocumentReference(input, version);
  if (hr == E_FAIL && !writer->GetPDMWriter()) return E_FAIL;
  out = QORStepXMLAbstractNode::Wrap(version);
  if (hr == S_OK) ++_RootProductCount;
  return S_OK;
}

QORStepXMLNode QORStepXMLOutputDocument::GetStepXMLNodeFromExchangeProduct(const QORIExchangeProduct_var& product) const {
  if (!product) return {};
  QORUnicodeString key;
  QORBaseUnknown_var handle;
  if (FAILED(BuildProductReferenceMappingKey(product, key)) || LocateProductReference(key, handle) != S_OK) return {};
  return QORStepXMLAbstractNode::FromHandle(handle);
}

HRESULT QORStepXMLOutputDocument::CreateRepReferenceImpl(const QORIExchangeInputDocument_var& input,
                                                         const QORUnicodeString& name1, const QORUnicodeString& name2,
                                                         const QORIExchangeProduct_var& product) {
  if (!_GeometryConversion || !input) return S_OK;
  const QORUnicodeString repName = name2.IsEmpty() ? name1 : name2;
  if (_AssemblyMode == 4) {
    _Deferred.push_back({input, repName, product});
    return S_OK;
  }
  return WriteRepresentation(input, repName, product);
}

HRESULT QORStepXMLOutputDocument::WriteRepresentation(const QORIExchangeInputDocument_var& input,
                                                      const QORUnicodeString& repName,
                                                      const QORIExchangeProduct_var& product) {
  if (_WorkingDirectory.IsEmpty()) {
    QORDXFileSystem::RemoveFoldersOfEndedProcesses(QORDXFileSystem::GetTemporaryDirectory());
    QORDXFileSystem::ClearLastError();
    _WorkingDirectory = QORDXFileSystem::GetUniqueTemporaryDir(QORDXFileSystem::GetTemporaryDirectory());
    if (_WorkingDirectory.IsEmpty()) {
      QORUnicodeString why = QORDXFileSystem::DescribeError(QORDXFileSystem::LastError());
      if (why.IsEmpty()) why = "no folder can be made in the temporary folder";
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.FileNotWritten",
                         {QORDXFileServices::TransformToValidFileName(repName + "_Rep.stp"), why});
      return E_FAIL;
    }
  }
  // Two representations of one name are two files: the second takes "_1" before the extension.
  const QORUnicodeString fileName =
      _GeometryFileNames.Reserve(QORDXFileServices::TransformToValidFileName(repName + "_Rep.stp"));
  QORUnicodeString path;
  // The product's identifier, at once as at the save, so that the geometry its pairs name gets
  // the entity numbers the file gives it.
  int partId = 0;
  if (product && product->GetNumericIdentifier(partId) != S_OK) partId = 0;
  QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::GetInstance();
  if (mapping) mapping->TriggerQORDXApplicativeDataMappingByIDPart(partId);
  const HRESULT saved = SaveRepresentation(_WorkingDirectory.Path(), input, fileName, path);
  if (mapping) mapping->UpdateAfterQORDXApplicativeDataMappingFill(partId);
  if (FAILED(saved)) return saved;
  const QORStepXMLNode view = GetStepXMLNodeFromExchangeProduct(product);
  if (QORStepXMLWriterPS* writer = nullptr; GetAssociatedWriterToPartView(view, writer) == S_OK)
    writer->AssignGeometryFile(view, input.Get(), path);
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::SaveRepresentation(const QORUnicodeString& directory,
                                                     QORIExchangeInputDocument_var input,
                                                     const QORUnicodeString& fileName, QORUnicodeString& path) {
  path = QORDXFileSystem::Join(directory, fileName);
  // A geometry file is one part's file whatever assembly mode splits the XML: the Part 21 save
  // writes it as one file.
  struct OneFileMode {
    std::string mode = QORStepSettings::Instance().Utf8Value("assembly_mode");
    OneFileMode() { QORStepSettings::Instance().Set("assembly_mode", "0"); }
    ~OneFileMode() { QORStepSettings::Instance().Set("assembly_mode", mode.empty() ? "0" : mode); }
  } oneFile;
  // The host's bar follows the XML save, which only grows: a part's file, saved on the way,
  // would start it again from nothing.
  struct QuietProgress {
    QORDisplayAdvController* held = QORDisplayAdvController::GetCurrentController();
    QuietProgress() { QORDisplayAdvController::SetCurrentController(nullptr); }
    ~QuietProgress() { QORDisplayAdvController::SetCurrentController(held); }
  } quiet;
  QORIExchangeOutputDocument_var document;
  if (QORStepOptions::IsActiveSTEPPersistenceMode())
    document = QORIExchangeOutputDocument_var(QORMake<QORSTEPOutputDocStreamGeo>().Get());
  else
    document = QORIExchangeOutputDocument_var(QORMake<QORSTEPOutputDoc>().Get());
  if (!document) return E_UNEXPECTED;
  document->Initialize();
  HRESULT hr = document->Import(input);
  if (SUCCEEDED(hr)) hr = document->SaveAs(&path);
  QORStepTools::CleanMapping();
  document->Close();
  // Under the compress setting the Part 21 save writes the file compressed, with its "Z".
  if (SUCCEEDED(hr) && !QORDXFileSystem::Exists(path) && QORDXFileSystem::Exists(path + "Z")) path = path + "Z";
  if (SUCCEEDED(hr) && !QORDXFileSystem::Exists(path)) {
    hr = E_FAIL;
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.FileNotWritten", {fileName, "its document wrote no file"});
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT QORStepXMLOutputDocument::CreateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                             QORBaseUnknown_var&) {
  return S_OK;
}

HRESULT QORStepXMLOutputDocument::UpdateProductReference(const QORIExchangeProduct_var&, QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::UpdateProductReferenceInstance(const QORIExchangeProductInstance_var&,
                                                                 QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::UpdateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                             QORBaseUnknown_var&) {
  return E_NOTIMPL;
}
HRESULT QORStepXMLOutputDocument::InitMappingLifeCycle() { return E_NOTIMPL; }
HRESULT QORStepXMLOutputDocument::CloseMappingLifeCycle() { return E_NOTIMPL; }

HRESULT QORStepXMLOutputDocument::EndPartProcessForInstance(const QORIExchangeProductInstance_var&) { return E_NOTIMPL; }

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeTranslator, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeConfigMngtTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeConfigMngtTranslator, QORStepXMLOutputDocument>(impl);
}
QORBaseUnknown* CreateTIEQORIExchangeTranslatorTmpQORStepXMLOutputDocument(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeTranslatorTmp, QORStepXMLOutputDocument>(impl);
}
