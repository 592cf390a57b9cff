#include "QORSTEPOutputDocGeo.h"

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "DXSdai.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDXConverterServices.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORDictionary.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeErr.h"
#include "QORExchangeMapping.h"
#include "QORIDXHostEngines.h"
#include "QORIExchangeProperties.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORMsgCatalog.h"
#include "QORReport.h"
#include "QORSTEPExportInterface.h"
#include "QORSTEPSdaiLinkExp.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepColour.h"
#include "QORStepElement.h"
#include "QORStepGraphicPMI.h"
#include "QORStepGroups.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLayer.h"
#include "QORStepOptions.h"
#include "QORStepPMIMapping.h"
#include "QORStepTessellatedShapeWriter.h"
#include "QORStepTools.h"
#include "QORStepToolsUDA.h"
#include "QORIExchangeRepCameras.h"
#include "QORStepViewCreators.h"
#include "QORStepWriterTools.h"
#include "QORTie.h"
#include "VornTessToIFCTess.h"

namespace {

// The PRODUCT_DEFINITION a PRODUCT_DEFINITION_SHAPE shapes.
DXSdaiAppInstance* DefinitionOf(DXSdaiAppInstance* productDefinitionShape) {
  return productDefinitionShape ? productDefinitionShape->GetAttr("DEFINITION").GetInstance() : nullptr;
}

// The definitions whose product properties were written, by model name (unique within the
// process) and instance number: a product with several representations gets its properties once.
// The models of a save are deleted from their repository when it ends: their entries go as soon
// as a later representation finds them gone, so that the table holds those of one save.
using PropertiesTable = std::map<std::string, std::set<std::uint32_t>, std::less<>>;
PropertiesTable& PropertiesWritten() {
  static PropertiesTable written;
  return written;
}

// Whether the definition's properties are still to be written in `model`; they count as written
// from then on.
bool FirstPropertiesOf(DXSdaiModel* model, const DXSdaiAppInstance* definition) {
  PropertiesTable& table = PropertiesWritten();
  const DXSdaiRepo* repository = model->GetRepo();
  for (auto entry = table.begin(); entry != table.end();)
    entry = entry->first != model->GetName() && (!repository || !repository->FindModel(entry->first))
                ? table.erase(entry)
                : std::next(entry);
  return table[std::string(model->GetName())].insert(definition->GetInstanceId()).second;
}

// A representation of the input by type name, cast to the interface asked for.
template <class I>
QORVar<I> Representation(QORIExchangeInputDocument_var& input, const char* type, QORIExchangeRepresentation_var* raw = nullptr) {
  QORIExchangeRepresentation_var representation;
  if (input->GetRepresentation(type, representation) != S_OK) representation = nullptr;
  if (raw) *raw = representation;
  return QORVar<I>(representation.Get());
}

// The name the messages give a representation: its boundary representation's, else its
// annotations' (a document of annotation sets has no other).
QORUnicodeString NameForMessages(QORIExchangeInputDocument_var& input, const QORIExchangeRepresentation_var& raw) {
  QORUnicodeString name;
  if (raw) raw->GetName(name);
  for (const char* type : {"3dSemanticAnnotationRepresentation", "3dTessellatedAnnotationRepresentation"})
    if (name.IsEmpty())
      if (const QORIExchangeRepresentation_var representation = Representation<QORIExchangeRepresentation>(input, type))
        representation->GetName(name);
  return name;
}

// The identifier of the input's "XPhysicalID" role, empty when it has none.
QORUnicodeString PhysicalIdentifier(QORIExchangeInputDocument_var& input) {
  const QORIExchangeProductLifeCycle_var lifeCycle(input.Get());
  if (!lifeCycle) return {};
  QORListValQORUnicodeString values, roles, organizations;
  if (FAILED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations))) return {};
  for (int i = 1; i <= roles.Size() && i <= values.Size(); ++i)
    if (roles[i] == "XPhysicalID") return values[i];
  return {};
}

// Hands a list back to the object that made it.
template <class List>
void Dispose(QORBaseUnknown* owner, List*& list) {
  QORExchangeDisposeList(owner, list);
}

}  // namespace

QORSTEPOutputDocGeo::QORSTEPOutputDocGeo(QORISTEPProductExp_var& product) : _Product(product) {}

std::size_t QORSTEPOutputDocGeo::CountProductsWithUserProperties() {
  std::size_t count = 0;
  for (const auto& [model, definitions] : PropertiesWritten()) count += definitions.size();
  return count;
}

QORSTEPOutputDocGeo::~QORSTEPOutputDocGeo() {
  _Product = nullptr;
  _SdaiModel = nullptr;
  _SdaiPD = _SdaiContext = _SdaiApplicationContext = _SdaiProductContext = _SdaiSR = _SdaiPDS = nullptr;
  _ItemsAggregate = nullptr;
  // The results of this document's writers go with it (also when another document has installed
  // its mapping since).
  if (_Mapping) {
    _Mapping->RemoveResults();
    _Mapping->Release();
  }
  DeleteInstanceMapping();
  if (_ExportContext) _ExportContext->Release();
  if (QORStepTools::GetStepOptions() && QORStepOptions::KinematicExportRequested() != 1) QORStepTools::CleanMapping();
}

const QORMetaClass* QORSTEPOutputDocGeo::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPOutputDocGeo", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORSTEPOutputDocGeo::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocGeo(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeOutputDocument, QORSTEPOutputDocGeo>(impl);
}

HRESULT QORSTEPOutputDocGeo::Initialize() {
  if (!_Product) return E_FAIL;
  QORSTEPSdaiLinkExp* link = nullptr;
  if (FAILED(_Product->GetMySdaiLinkExp(link)) || !link) _Product->GetFatherSdaiLinkExp(link);
  if (link) {
    _SdaiModel = link->model;
    _SdaiApplicationContext = link->applicationContext;
    _SdaiProductContext = link->productContext;
  }
  _Product->GetSdaiSR(_SdaiSR);
  _Product->GetSdaiPD(_SdaiPD);
  _Product->GetSdaiPDS(_SdaiPDS);
  _Product->GetSdaiContext(_SdaiContext);

  if (QORStepTools::IsColorsLayersRequested()) {
    AllocateColourExported();
    QORStepLayer::InitExport();
    QORStepAttrCurveStyleExp::InitTabCurveStyleExport();
  }
  if (QORStepTools::IsGroupsRequested()) QORStepGroups::InitExport();
  // The IFC styles of another representation's model must not be handed to this one.
  QORStepElement::InitializeIfcColors();

  // The product's own user properties: the save writes them for products without geometry and
  // in modes 5 and 6; here those of the others, once per product.
  if (QORStepTools::AreUDAExported()) {
    int geometry = 0, mode = 0;
    _Product->GetThereIsGeo(geometry);
    _Product->GetAsmExportMode(mode);
    DXSdaiAppInstance* definition = DefinitionOf(_SdaiPDS);
    if (geometry && mode < 5 && definition && _SdaiModel && FirstPropertiesOf(_SdaiModel, definition)) {
      QORIExchangeProduct_var product;
      _Product->GetInputProd(product);
      WriteUserProperties(QORBaseUnknown_var(product.Get()), definition);
    }
  }
  return StartExportContext(false);
}

HRESULT QORSTEPOutputDocGeo::InitializeWithModel(DXSdaiModel* model, DXSdaiAggrInstance* itemsAggregate) {
  _SdaiModel = model;
  _ItemsAggregate = itemsAggregate;
  if (!model) return E_FAIL;
  return StartExportContext(true);
}

HRESULT QORSTEPOutputDocGeo::StartExportContext(bool ownModel) {
  if (_ExportContext) _ExportContext->Release();
  _ExportContext = new QORSTEPExportInterface;
  auto mapping = QORMake<QORExchangeMapping>();
  if (!mapping) return E_FAIL;
  const HRESULT hr = ownModel ? _ExportContext->InitializeAsOutput(_SdaiModel, _ItemsAggregate)
                              : _ExportContext->InitializeAsOutput(_SdaiModel, _SdaiContext, _SdaiSR, _SdaiPDS);
  if (hr != S_OK) return E_FAIL;
  _ExportContext->InitializeMapping(mapping.Get());
  QORExchangeMapping::SetStaticMapping(mapping.Get());
  if (_Mapping) _Mapping->Release();
  _Mapping = mapping.Detach();
  return S_OK;
}

void QORSTEPOutputDocGeo::WriteUserProperties(const QORBaseUnknown_var& source, DXSdaiAppInstance* definition) {
  const QORIExchangeUserProperties_var properties(source);
  if (!properties) return;
  std::set<QORDXProperty> set;
  if (FAILED(QORStepToolsUDA::CollectUserProperties(properties.Get(), set)) || set.empty()) return;
  QORStepToolsUDA::WriteUserProperties(set, STEP_UDA_RP::PropertyDefinition::UserDefinedAttribute, _SdaiModel,
                                       _SdaiContext, definition, nullptr);
}

void QORSTEPOutputDocGeo::CloseRegistries() {
  if (QORStepTools::IsColorsLayersRequested()) {
    CreateMDGPROfListOfSIFace(_SdaiModel, _SdaiContext);
    CreateMDGPROfListOfSIBrep(_SdaiModel, _SdaiContext);
    CreateMDGPROfListOfSIEdgeWire(_SdaiModel, _SdaiContext);
    DeleteColourExported();
    if (QORStepTools::IsGroupsRequested()) QORStepGroups::CloseExport();
  }
  if (QORStepTools::AreUDAExported())
    QORStepToolsUDA::WriteUserValidationProperties(_SdaiModel, _SdaiContext, DefinitionOf(_SdaiPDS));
}

HRESULT QORSTEPOutputDocGeo::Import(QORIExchangeInputDocument_var& input) {
  HRESULT result = E_FAIL;
  if (!input) {
    CloseRegistries();
    return result;
  }

  const QORUnicodeString physicalId = PhysicalIdentifier(input);
  QORDXAssemblyDataMapping* assembly = QORDXAssemblyDataMapping::GetInstance();
  if (assembly && !physicalId.IsEmpty()) assembly->PrepareApplicativeDataMapping(physicalId);

  QORStepOptionsFromVorn* exchangeOptions = QORStepOptionsFromVorn::GetInstance();
  // The semantic PMI comes from the multi-CAD engine when the option asks for it.
  const bool multiCAD = exchangeOptions && exchangeOptions->GetBooleanOption("multicad_semantic_pmi_engine");
  QORIDXMultiCADEngineSemanticPMI_var engine;
  if (multiCAD && QORInstantiateComponent("DerirUVUVerevuVIZ", engine) == S_OK && engine)
    engine->InitializeFromDocument(input);

  const bool annotations = QORStepTools::AreAnnotationsExported() != 0;
  QORIExchangeTessellatedAnnotationRepresentation_var annotationRepresentation;
  if (annotations) {
    if (QORStepTools::IsAP242Requested() && AreTessellatedAnnotationsEnabled()) {
      input->SetOption("Nux_Convert_Arc_To_Polyline", "TRUE");
    } else {
      input->SetOption("Nux_Render_Filled_Text_As_Polygon", "TRUE");
      input->SetOption("Nux_No_Export_2DPolygon_Fill", "TRUE");
    }
    input->SetOption("Nux_AnnotationGroup_Geometries", "TRUE");
    annotationRepresentation =
        Representation<QORIExchangeTessellatedAnnotationRepresentation>(input, "3dTessellatedAnnotationRepresentation");
    if (annotationRepresentation) InitMappingFromTessellatedAnnotationRepresentation(annotationRepresentation);
    if (QORStepTools::AreSemanticAnnotationsExported())
      InitMappingFromSemanticAnnotationRepresentation(
          Representation<QORIExchangeSemanticAnnotationRepresentation>(input, "3dSemanticAnnotationRepresentation"));
    if (engine) InitMappingFromPMIEngine(engine);
  }

  QORStepOptions* options = QORStepTools::GetStepOptions();
  QORIExchangeApplicativeData_var composites;
  if (options && options->CompositesSetting() == 0 &&
      QORInstantiateComponent("StepCompositesExporter", composites) == S_OK && composites)
    composites->PrepareFromDocument(input);

  // The exact geometry, unless the settings want the tessellated form. AP203 and AP214 hold no
  // tessellated geometry: they keep the exact form, and the report says the other is not written.
  QORIExchangeRepresentation_var raw;
  QORIExchangeBoundaryRepresentation_var brep =
      Representation<QORIExchangeBoundaryRepresentation>(input, kQORBoundaryRepresentation, &raw);
  if (raw) raw->GetName(_RepresentationName);
  const bool holdsTessellation = QORStepTools::IsAP242Requested() || QORStepTools::IsIFC2X3Requested();
  if (brep) {
    QORListValQORBaseUnknown_var* bodies = nullptr;
    if (SUCCEEDED(brep->GetBodies(bodies)) && bodies && !bodies->IsEmpty() &&
        ((QORStepTools::GetStepTessMode() == 2 && holdsTessellation) || QORStepTools::IsIFCTessellatedExportPreferred()))
      brep = nullptr;
    if (bodies) Dispose(raw.Get(), bodies);
  }
  if (!holdsTessellation && QORStepTools::GetStepTessMode() != 0)
    if (QORReport* report = StaticReport())
      if (Representation<QORIExchangeTessellatedRepresentation>(input, kQORTessellatedRepresentation)) {
        const QORUnicodeString parameters[] = {QORStepTools::GetProtocolName()};
        report->PutCharMsg(
            QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.TessellatedNotInProtocol", parameters).View());
      }

  if (QORStepTools::AreUDAExported() && raw) WriteUserProperties(QORBaseUnknown_var(raw.Get()), _SdaiPD);

  QORIExchangeTessellatedRepresentation_var tessellated;
  if (QORStepTools::IsAP242Requested() && (!brep || QORStepTools::GetStepTessMode() == 1)) {
    tessellated = Representation<QORIExchangeTessellatedRepresentation>(input, kQORTessellatedRepresentation);
    if (tessellated) ExportTessellatedShapeRepresentation(tessellated, _SdaiContext, _SdaiModel, _SdaiSR, _SdaiPDS);
  }

  const bool ifc = QORStepTools::IsIFC2X3Requested();
  bool notForReferenceView = false;
  if (!QORStepTools::IsIFCDesignTransferViewExportPreferred() && ifc && brep && !CheckReferenceViewMVD(brep.Get())) {
    brep = nullptr;
    notForReferenceView = true;
  }
  if (ifc && !brep) {
    QORIExchangeTessellatedRepresentation_var faceted =
        Representation<QORIExchangeTessellatedRepresentation>(input, kQORTessellatedRepresentation);
    if (faceted) {
      VornTessToIFCTess::Convert(faceted, _SdaiModel, _ItemsAggregate);
    } else if (notForReferenceView) {
      // Neither form IFC can take: say so rather than leave the element silently out.
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.NoIfcReferenceViewGeometry", {_RepresentationName});
    }
  }

  if (brep && raw) {
    QORListValQORBaseUnknown_var* bodies = nullptr;
    brep->GetBodies(bodies);
    QORListValQORBaseUnknown_var* elements = nullptr;
    if (bodies && !bodies->IsEmpty()) {
      elements = new QORListValQORBaseUnknown_var;
      for (const QORBaseUnknown_var& body : *bodies) elements->Append(body);
    }
    if (bodies) Dispose(raw.Get(), bodies);
    if (QORDisplayAdvController* controller = QORDisplayAdvController::GetCurrentController())
      controller->SetText(_RepresentationName);
    result = TranscriptGeometries(elements);
    if (options && QORStepOptions::ManageGeoSet()) TranscriptAllGeometricalSet(brep.Get());
    delete elements;
    if (composites) {
      QORIExchangeOutputDocument_var self(static_cast<QORIExchangeOutputDocument*>(this));
      const HRESULT exported = composites->Export(input, self);
      composites = nullptr;
      if (exported == S_OK) QORDXConverterServices::SetComplexity(3);
    }
    if (result != S_OK && ifc) {
      if (!tessellated) tessellated = Representation<QORIExchangeTessellatedRepresentation>(input, kQORTessellatedRepresentation);
      if (tessellated) {
        if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.ExactExp.Failed.GeometryAsTess");
        VornTessToIFCTess::Convert(tessellated, _SdaiModel, _ItemsAggregate);
      }
    }
  }

  if (annotations && annotationRepresentation) {
    QORIExchangeValidationProperties_var validation;
    if (tessellated && !brep) validation = QORIExchangeValidationProperties_var(tessellated.Get());
    ExportTessellatedAnnotationRepresentation(annotationRepresentation, _SdaiContext, _SdaiModel, _SdaiPDS, validation);
    QORIExchangeRepCameraProperties_var camera;
    if (const QORIExchangeRepCameras_var cameras{brep.Get()}) {
      QORBaseUnknown_var found;
      if (cameras->GetCamera(QORUnicodeString(), found) == S_OK)
        if (const QORIExchangeRepCamera_var view{found}) {
          QORListVal<QORIExchangeRepCameraProperties_var> properties;
          if (SUCCEEDED(view->GetCameraProperties(properties)) && !properties.IsEmpty()) camera = properties[1];
        }
    }
    CreateDefaultSavedView(_SdaiModel, _SdaiPDS, _SdaiContext, camera, GetDefaultSavedViewModel());
  }

  // A semantic-PMI writer that is missing or refuses its carrier fails the import; what this
  // export opened is still closed. Where the file holds semantic PMI (AP242) it would be lost:
  // SemanticPMIFailed has the save give up.
  _SemanticPMIFailed = false;
  if (annotations && QORStepTools::AreSemanticAnnotationsExported() &&
      ConvertSemanticPMI(input, QORBaseUnknown_var(engine.Get()), multiCAD) == E_FAIL) {
    result = E_FAIL;
    _SemanticPMIFailed = QORStepTools::IsAP242Requested() != 0;
    if (QORExchangeErr* sink = GetExchangeErr(); sink && _SemanticPMIFailed)
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.SemanticPMINotWritten", {NameForMessages(input, raw)});
  }

  if (annotations) ResetAnnotationExportData();
  if (assembly && !physicalId.IsEmpty()) assembly->UpdateFromApplicativeDataMapping(physicalId);

  CloseRegistries();
  return result;
}

bool QORSTEPOutputDocGeo::CheckReferenceViewMVD(QORIExchangeBoundaryRepresentation* boundaryRepresentation) {
  if (!boundaryRepresentation) return true;
  QORStepWriterTools::HandedList<QORListValQORBaseUnknown_var> bodies(boundaryRepresentation);
  boundaryRepresentation->GetBodies(bodies.Out());
  for (int i = 1; i <= bodies.Size(); ++i) {
    const QORBaseUnknown_var element = (*bodies)[i];
    try {
      if (!SweptForReferenceView(element)) return false;
    } catch (const QORDXError& error) {
      // A body the host cannot describe is no swept solid the view takes: the tessellated form
      // stands for the representation.
      QORStepWriterTools::ReportHostError(QORStepWriterTools::Describe(element, i, Owner()), error);
      return false;
    }
  }
  return true;
}

bool QORSTEPOutputDocGeo::SweptForReferenceView(const QORBaseUnknown_var& element) {
  const QORIExchangeBody_var body(element);
  const QORIExchangePropertyOnGeometricalElement_var flags(element);
  short tessellated = 0;
  if (!body || (flags && SUCCEEDED(flags->GetTessellated(tessellated)) && tessellated == 1)) return false;
  QORStepWriterTools::HandedList<QORListValQORIExchangeVolume_var> volumes(body.Get());
  {
    QORStepWriterTools::HandedList<QORListValQORIExchangeShell_var> shells(body.Get());
    body->GetVolumes(volumes.Out());
    body->GetShells(shells.Out());
  }
  if (volumes)
    for (const QORIExchangeVolume_var& volume : *volumes) {
      bool swept = false;
      double a[3], b[3], c[3], depth = 0, angle = 0, radius = 0, inner = 0, start = 0, end = 0;
      if (const QORIExchangeExtrudedSolid_var extruded{volume}) {
        QORIExchangeBldProfileDef_var profile;
        swept = SUCCEEDED(extruded->GetExtrusion(a, depth, profile));
      }
      if (const QORIExchangeRevolvedSolid_var revolved{volume}) {
        QORIExchangeBldProfileDef_var profile;
        swept = SUCCEEDED(revolved->GetRevolution(b, c, angle, profile));
      }
      if (const QORIExchangeSweptDiskSolid_var disk{volume}) {
        QORBaseUnknown_var directrix;
        swept = SUCCEEDED(disk->GetSweptDisk(directrix, radius, inner, start, end));
      }
      if (!swept) return false;
    }
  return true;
}

HRESULT QORSTEPOutputDocGeo::SaveAs(const QORUnicodeString* path) {
  if (!_Product) return S_OK;
  int geometry = 0, mode = 0;
  _Product->GetThereIsGeo(geometry);
  _Product->GetAsmExportMode(mode);
  if (path && geometry && mode >= 2) {
    QORSTEPSdaiLinkExp *own = nullptr, *father = nullptr;
    _Product->GetMySdaiLinkExp(own);
    _Product->GetFatherSdaiLinkExp(father);
    // Only a model of the product's own is closed here: the father's belongs to the save.
    if (own && own != father && own->model) {
      // Identifier attributes still queued for the model would point into it once it is gone.
      CreateUUIDAttribute_discard(own->model);
      QORDXUnicodeString archive(_StpaPath);
      const HRESULT closed = own->CloseSDAIModel(*path, !_StpaPath.IsEmpty(), _StpaPath.IsEmpty() ? nullptr : &archive);
      if (closed != S_OK) return closed;
    }
  }

  QORIExchangeProduct_var product;
  if (FAILED(_Product->GetInputProd(product)) || !product) return S_OK;
  QORUnicodeString identifier, version, name, description, nomenclature;
  int source = 2;
  const HRESULT identified = product->GetProductInformation(identifier, version, name, description, nomenclature, source);
  if (QORReportAdapter* report = QORReportAdapter::GetInstance()) {
    const QORUnicodeString parameters[] = {identifier};
    report->PutCharMsg(QORMsgCatalog::Substitute(QORMsgCatalog::GetText("QORStepMsg", "QORStepMsg.Exp.CreationOfRep"),
                                                 parameters)
                           .View());
    report->PutCharMsg("\n======================================================\n");
  }
  return identified;
}
