// The exact geometry of a representation: each top-level element written by the writer the
// element mapping gives it, with progress, interruption, statistics, the memory check and the
// product's geometric validation properties; then the geometrical sets and user features of its
// body as shape aspects (or instanced features), each with the items written for its elements.
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORDXError.h"
#include "QORDXGvp.h"
#include "QORDXMemoryManagement.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeErr.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeProperties.h"
#include "QORReport.h"
#include "QORSTEPExportInterface.h"
#include "QORSTEPOutputDocGeo.h"
#include "QORStepElement.h"
#include "QORStepExportHolders.h"
#include "QORStepGeometryCreators.h"
#include "QORStepOptions.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"
#include "QORStepToolsGvp.h"
#include "QORStepToolsUDA.h"
#include "QORStepTopology.h"
#include "QORStepWriterTools.h"
#include "QORTie.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kTranscriptionTimer = 145;

// The writer of an element: through the interface of its type for a surface or a curve.
QORIExchangeElement_var ConstructWriter(QORExchangeMapping* mapping, const QORBaseUnknown_var& element) {
  IID type{};
  if (const QORIExchangeSurface_var surface{element}) {
    if (surface->GetTypeIdentifier(type) == S_OK) return mapping->Construct(element, &type);
  } else if (const QORIExchangeCurve_var curve{element}) {
    if (curve->GetTypeIdentifier(type) == S_OK) return mapping->Construct(element, &type);
  }
  return mapping->Construct(element);
}

int RecordedCode(const QORBaseUnknown_var& element) {
  QORBaseUnknown_var writer;
  int code = QORStepElement::kNotWritten;
  return GetResult(element, writer, code) == S_OK ? code : QORStepElement::kNotWritten;
}

QORUnicodeString Number(int n) {
  QORUnicodeString text;
  text.BuildFromNum(n, "%d");
  return text;
}

// The items the writer recorded for an element wrote into `model`: the instance of an element
// writer, or what the body driver filed for the element (a lonely wire, edge or point, or the
// whole body).
void AppendItemsOf(const QORBaseUnknown_var& element, DXSdaiModel* model, DXSdaiAggrInstance* items, int& added) {
  const QORBaseUnknown_var writer = GetResult(element);
  QORBaseUnknown* impl = writer ? QORGetImplObject(writer.Get()) : nullptr;
  const auto add = [&](DXSdaiAppInstance* item) {
    if (item && item->GetModel() == model && SUCCEEDED(items->AddMember(item))) ++added;
  };
  if (auto* single = dynamic_cast<QORStepElement*>(impl)) add(single->GetSdaiInstance());
  if (auto* body = dynamic_cast<QORStepTopology*>(impl))
    for (DXSdaiAppInstance* item : body->GetListOfSdaiInstances(element)) add(item);
}

}  // namespace

QORUnicodeString QORSTEPOutputDocGeo::Owner() const {
  return QORUnicodeString("Representation '" + _RepresentationName.ToUTF8() + "'");
}

HRESULT QORSTEPOutputDocGeo::TranscriptGeometries(QORListValQORBaseUnknown_var* elements) {
  if (!elements) return E_FAIL;
  QORStepOptions* options = QORStepTools::GetStepOptions();
  bool ownManager = false;
  QORDXMemoryManagement* memory = QORDXMemoryManagement::GetDXMemoryManagement();
  if (!memory) {
    memory = QORDXMemoryManagement::CreateDXMemoryManagement(1);
    ownManager = true;
  }
  struct FreeManager {
    bool own;
    ~FreeManager() {
      if (own) QORDXMemoryManagement::FreeDXMemoryManagement();
    }
  } freeManager{ownManager};

  int level = 0;
  const bool levelRead = options && options->GetValidationPropertyLevel(level) == 0;
  if (levelRead && level >= 2) QORDXGvp::InitLastGeometricProperties();

  const int n = elements->Size();
  QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping();
  if (n == 0 || !_ExportContext) return E_FAIL;

  // The representation is one step of the save's progress: the transcription moves the progress
  // through that step's share, never back, and the save counts the step done after it.
  QORDisplayAdvController* controller = QORDisplayAdvController::GetCurrentController();
  const double start = controller ? controller->GetProgress() : 0.0;
  QORDXStats* stats = QORDXStats::QORDXStatsCurrent;
  if (stats) stats->StartTimer(kTranscriptionTimer);

  QORDXTrace& trace = GetStepTrace();
  QORIExchangeInterface_var exchangeInterface(static_cast<QORIExchangeInterface*>(_ExportContext));
  QORStepExportBody* body = QORStepExportBody::GetInstance();
  double reported = 0.0;
  int written = 0, notWritten = 0;
  bool interrupted = false;
  for (int i = 1; i <= n; ++i) {
    QORBaseUnknown_var element = (*elements)[i];
    if (!element) continue;
    if (trace.IsOn(2)) trace.Print(2, "Element to transcribe is a : %s\n", element->IsA());
    try {
      QORIExchangeElement_var writer = mapping ? ConstructWriter(mapping, element) : nullptr;
      if (!writer) {
        trace.Put(2, "<E> ERROR : End Element creation (not done) ... \n");
        // An element no writer handles is not written: it says so in the results and the report.
        PutResult(element, nullptr, QORStepElement::kNotWritten);
        QORStepElement::ReportElement(element, QORStepElement::kNotWritten);
        ++notWritten;
      } else {
        {
          ZorbTkCompatCtx scope;
          writer->Create(element, exchangeInterface);
        }
        trace.Put(2, "OK : End Element creation (done) ... \n");
        body->SetCurrentBodyForExport(nullptr);
        if (RecordedCode(element) == QORStepElement::kWritten)
          ++written;
        else
          ++notWritten;
      }
    } catch (const QORDXError& error) {
      // The host could not give the element what its writer needs: it is left out (the body
      // driver recorded its code), the others follow.
      body->SetCurrentBodyForExport(nullptr);
      QORStepWriterTools::ReportHostError(QORStepWriterTools::Describe(element, i, Owner()), error);
      const int code = RecordedCode(element) == QORStepElement::kErrorCaught ? QORStepElement::kErrorCaught
                                                                              : QORStepElement::kNotWritten;
      if (code == QORStepElement::kNotWritten) PutResult(element, nullptr, code);
      QORStepElement::ReportElement(element, code);
      ++notWritten;
    }

    const double fraction = double(i) / double(n);
    if (fraction > reported + 0.01) {
      reported += 0.01;
      if (trace.IsOn(2)) trace.Print(2, "\nTaux d'avancement : %lf\n", fraction * 100.0);
      if (controller) {
        controller->SetProgress(start + fraction);
        if (controller->IsInterrupted()) {
          interrupted = true;
          if (stats) stats->StoreMemoryPeak();
          break;
        }
      }
    }
    if (stats) stats->StoreMemoryPeak();
  }
  if (stats) stats->EndTimer(kTranscriptionTimer);

  if (levelRead && level < 2) {
    const QORDXGvp& gvp = QORDXGvp::GetLastGeometricProperties();
    if (QORReport* report = StaticReport()) {
      if (gvp.GetArea() != 0.0) report->PutMsgGeometricProperties(2, gvp.GetArea());
      if (gvp.GetLength() != 0.0) report->PutMsgGeometricProperties(3, gvp.GetLength());
    }
    if (stats) {
      double centroid[3] = {0, 0, 0};
      gvp.GetCentroid(centroid);
      const double point[3] = {-100000.0, -100000.0, -100000.0};
      stats->UpdateGeometricProperties(gvp.GetVolume(), gvp.GetArea(), gvp.GetLength(), centroid, point);
    }
  }
  if (levelRead && level >= 2 && QORStepTools::IsGVPRequested() && _Product) {
    QORDXGvp gvp = QORDXGvp::GetLastGeometricProperties();
    QORUnicodeString name;
    QORIExchangeProduct_var product;
    if (SUCCEEDED(_Product->GetInputProd(product)) && product) {
      QORUnicodeString version, productName, description, nomenclature;
      int source = 2;
      product->GetProductInformation(name, version, productName, description, nomenclature, source);
    }
    _Product->SetGvp(gvp);
    int children = 0;
    _Product->GetNbChilds(children);
    if (children == 0) QORStepToolsGvp::CreeGvp(_SdaiModel, _SdaiContext, _SdaiPDS, gvp, name, 0, 1);
  }

  if (memory && memory->CheckTotalTime())
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("Report", "QORReport.Msg.MemoryLow");
  if (notWritten > 0)
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ElementsNotWritten",
                       {Number(notWritten), Number(written + notWritten), _RepresentationName});

  // An interrupted transcription has not written its representation.
  return written > 0 && !interrupted ? S_OK : E_FAIL;
}

HRESULT QORSTEPOutputDocGeo::TranscriptAllGeometricalSet(QORIExchangeBoundaryRepresentation* boundaryRepresentation) {
  if (!boundaryRepresentation) return E_FAIL;
  QORStepWriterTools::HandedList<QORListValQORBaseUnknown_var> bodies(boundaryRepresentation);
  boundaryRepresentation->GetBodies(bodies.Out());
  if (bodies.Size() != 1) return S_FALSE;
  const QORBaseUnknown_var body = (*bodies)[1];
  const QORIExchangeBodyStructure_var structure(body);
  if (!structure) return S_FALSE;
  HRESULT result = S_FALSE;
  try {
    QORStepWriterTools::HandedList<QORListValQORIExchangeBodyStructure_var> structures(structure.Get());
    structure->GetBodyStructures(structures.Out());
    DXSdaiAppInstance* placement = nullptr;
    if (structures)
      for (const QORIExchangeBodyStructure_var& set : *structures) {
        DXSdaiAppInstance* aspect = nullptr;
        if (CreateGeometricalSet(QORBaseUnknown_var(set.Get()), aspect, placement) == S_OK) result = S_OK;
      }
  } catch (const QORDXError& error) {
    // The host could not give the body's sets: the geometry written stays, its sets are left out.
    QORStepWriterTools::ReportHostError("The geometrical sets of " + QORStepWriterTools::Describe(body, 1, Owner()),
                                        error);
  }
  return result;
}

HRESULT QORSTEPOutputDocGeo::CreateGeometricalSet(const QORBaseUnknown_var& bodyStructure, DXSdaiAppInstance*& aspect,
                                                  DXSdaiAppInstance*& placement) {
  const QORIExchangeBodyStructure_var structure(bodyStructure);
  if (!structure) return E_FAIL;
  try {
    return WriteGeometricalSet(structure, aspect, placement);
  } catch (const QORDXError& error) {
    // The host could not give what the set holds: the set is left out (its parent has no
    // relationship to it), the other sets are written.
    QORStepWriterTools::ReportHostError(bodyStructure, error);
    aspect = nullptr;
    return E_FAIL;
  }
}

HRESULT QORSTEPOutputDocGeo::WriteGeometricalSet(const QORIExchangeBodyStructure_var& structure,
                                                 DXSdaiAppInstance*& aspect, DXSdaiAppInstance*& placement) {
  const QORBaseUnknown_var bodyStructure(structure.Get());
  DXSdaiModel* model = _SdaiModel;
  // The one placement of the pass, made when a set has nothing else to hold.
  const auto sharedPlacement = [&]() {
    if (!placement) {
      const double origin[3] = {0, 0, 0};
      placement = CreateSdaiAxis2Placement3D(model, "", CreateSdaiCartesianPoint(model, "", origin));
    }
    return placement;
  };

  QORStepWriterTools::HandedList<QORListValQORBaseUnknown_var> elements(structure.Get());
  structure->GetElements(elements.Out());
  const bool empty = elements.Size() == 0;
  if (empty) sharedPlacement();

  std::vector<DXSdaiAppInstance*> children;
  {
    QORStepWriterTools::HandedList<QORListValQORIExchangeBodyStructure_var> substructures(structure.Get());
    structure->GetBodyStructures(substructures.Out());
    if (substructures)
      for (const QORIExchangeBodyStructure_var& child : *substructures) {
        DXSdaiAppInstance* childAspect = nullptr;
        CreateGeometricalSet(QORBaseUnknown_var(child.Get()), childAspect, placement);
        if (childAspect) children.push_back(childAspect);
      }
  }

  const QORIExchangeProperty_var property(bodyStructure);
  if (!property) return E_FAIL;
  QORUnicodeString type, name;
  property->GetTypeText(type);
  if (type != "GS" && type != "OGS" && type != "UdfFeature") return S_FALSE;
  property->GetName(name);
  const QORUnicodeString description = "Velmora Geometric Set";

  aspect = type == "UdfFeature" ? CreateSdaiInstancedFeature(model, name, description, _SdaiPDS, 0)
                                : CreateSdaiShapeAspect(model, name, description, _SdaiPDS, 0);
  if (!aspect) return E_FAIL;
  DXSdaiAppInstance* definition = CreateSdaiPropertyDefinition(model, name, description, aspect);
  if (!definition) return E_FAIL;
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* representation = CreateSdaiShapeRepresentation(model, name, items, _SdaiContext);
  int added = 0;
  if (items && !empty)
    for (const QORBaseUnknown_var& element : *elements)
      if (element) AppendItemsOf(element, model, items, added);
  // A set none of whose elements was written holds the placement as an empty set does, so that
  // its representation is never written without items.
  if (items && added == 0)
    if (DXSdaiAppInstance* origin = sharedPlacement()) items->AddMember(origin);
  CreateSdaiShapeDefinitionRepresentation(model, definition, representation);
  for (DXSdaiAppInstance* child : children)
    CreateSdaiShapeAspectRelationship(model, name + " Relationship", QORUnicodeString(), aspect, child);
  if (GetStepTrace().IsOn(2)) GetStepTrace().Print(2, "OK : End GeoSet %s creation (done) ... \n", name.ToUTF8().c_str());

  if (QORStepTools::AreUDAExported())
    if (const QORIExchangeUserProperties_var properties{bodyStructure}) {
      std::set<QORDXProperty> set;
      if (SUCCEEDED(QORStepToolsUDA::CollectUserProperties(properties.Get(), set)) && !set.empty())
        QORStepToolsUDA::WriteUserProperties(set, STEP_UDA_RP::PropertyDefinition::UserDefinedAttribute, model,
                                             _SdaiContext, aspect, aspect);
    }
  return S_OK;
}
