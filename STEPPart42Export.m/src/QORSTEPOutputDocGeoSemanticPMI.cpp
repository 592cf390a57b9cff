// The semantic PMI of a representation: the host's semantic-PMI writer ("WriteStepPMI") writes it
// into the representation's model through a carrier of the document's SDAI data, fed by an engine
// that reads the semantic annotations (the native representation through "TPSGenericEnginePMI",
// or the multi-CAD engine); then each graphic annotation that the graphic PMI export placed in a
// DRAUGHTING_CALLOUT is linked to its semantic counterpart.
#include <unordered_set>

#include "DXSdai.h"
#include "QORDXConverterServices.h"
#include "QORDictionary.h"
#include "QORIDXHostEngines.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORSTEPOutputDocGeo.h"
#include "QORStepOptions.h"
#include "QORStepOutputDocTmp.h"
#include "QORStepPMIMapping.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"

namespace {

// The links of the engine's semantic objects, by the annotations' identifiers.
template <class Engine>
QORSTEPOutputDocGeo::LinkMap LinksOf(Engine& engine, const QORSTEPOutputDocGeo::IdentifierMap& identifiers) {
  // Two identifiers can lead to one callout, so the callouts already linked are remembered and the
  // first semantic object found for a callout wins. With (a, C1), (b, C1), (c, C2), all known to
  // the engine, the result is C1 with the object of a, and C2 with that of c.
  QORSTEPOutputDocGeo::LinkMap links;
  std::unordered_set<DXSdaiAppInstance*> linked;
  for (const auto& [identifier, callout] : identifiers) {
    QORBaseUnknown_var semantic;
    // This test comes before the callout is marked as linked: an annotation without semantic
    // object must not use up its callout, which a later annotation may still link.
    if (FAILED(engine->GetSemanticObject(identifier, semantic)) || !semantic || !callout) continue;
    if (linked.insert(callout).second) links.emplace_back(callout, semantic);
  }
  return links;
}

}  // namespace

// The carrier must be accepted before an engine feeds the writer, and the identifiers are gathered
// first because both engine paths need them for their links. S_OK says that the writer was made
// and took the carrier; the engine path's own result is not passed on.
HRESULT QORSTEPOutputDocGeo::ConvertSemanticPMI(QORIExchangeInputDocument_var& input, const QORBaseUnknown_var& engine,
                                                bool multiCAD) {
  QORIDXCreateSemanticPMI_var writer;
  if (FAILED(QORInstantiateComponent("WriteStepPMI", writer)) || !writer) return E_FAIL;
  auto carrier = QORMake<QORStepOutputDocTmp>();
  DXSdaiAppInstance *first = _SdaiPDS, *second = _SdaiPDS, *fourth = _SdaiPDS;
  carrier->InitOutput(_SdaiModel, first, second, _SdaiContext, fourth, _ExportContext);
  if (FAILED(writer->InitializeWithCarrier(QORBaseUnknown_var(carrier.Get())))) return E_FAIL;

  IdentifierMap identifiers;
  std::unordered_set<void*> known;
  DXSdaiAppInstance* draughtingModel = nullptr;
  // The callouts are looked up by index from 0 to count - 1. With a count of 0 the map stays
  // empty: the engine still runs, but no link is made.
  const unsigned count = GetAnnotationDraughtingModel(draughtingModel);
  for (unsigned i = 0; i < count; ++i) {
    DXSdaiAppInstance* callout = nullptr;
    void* identifier = nullptr;
    FindAnnotationCallout(_SdaiModel, i, callout, identifier);
    // The set only detects repeats; the vector carries the order, so the order of the links does
    // not depend on pointer values.
    if (known.insert(identifier).second) identifiers.emplace_back(identifier, callout);
  }

  const QORBaseUnknown_var writerHandle(writer.Get());
  if (multiCAD)
    ConvertMultiCADSemanticPMI(input, engine, writerHandle, identifiers);
  else
    ConvertVelmoraSemanticPMI(input, writerHandle, identifiers);
  // Reached whichever engine path ran and whatever it returned, once the writer has all its data
  // and links.
  writer->Finish();
  return S_OK;
}

HRESULT QORSTEPOutputDocGeo::ConvertVelmoraSemanticPMI(QORIExchangeInputDocument_var& input,
                                                       const QORBaseUnknown_var& writer,
                                                       const IdentifierMap& identifiers) {
  QORIExchangeRepresentation_var raw;
  // Only S_OK counts as an answer; any other code, even a success code, clears the handle, so the
  // method ends below with S_FALSE before an engine is made.
  if (!input || input->GetRepresentation("3dSemanticAnnotationRepresentation", raw) != S_OK) raw = nullptr;
  const QORIExchangeSemanticAnnotationRepresentation_var semantic(raw.Get());
  if (!semantic) return S_FALSE;
  QORIDXGenericEngineSemanticPMI_var engine;
  if (FAILED(QORInstantiateComponent("TPSGenericEnginePMI", engine)) || !engine) return E_FAIL;
  engine->Prepare(0);
  // Stays E_FAIL when the load fails or the writer is refused; otherwise it takes the success code
  // of SetWriter.
  HRESULT result = E_FAIL;
  if (SUCCEEDED(engine->LoadRepresentation(QORBaseUnknown_var(semantic.Get()), 0))) {
    const HRESULT written = engine->SetWriter(writer);
    if (SUCCEEDED(written)) {
      result = written;
      // The engine is asked for its semantic objects here, after it has fed the writer and before
      // Close. The outcome of the linking does not change the result.
      CreateGraphicToSemanticLink(LinksOf(engine, identifiers), writer);
    }
  }
  engine->Close();
  return result;
}

// The engine comes from the caller with its input already read, so nothing is loaded here, unlike
// the native path; it is still prepared and closed here.
HRESULT QORSTEPOutputDocGeo::ConvertMultiCADSemanticPMI(QORIExchangeInputDocument_var&,
                                                        const QORBaseUnknown_var& engineHandle,
                                                        const QORBaseUnknown_var& writer,
                                                        const IdentifierMap& identifiers) {
  const QORIDXMultiCADEngineSemanticPMI_var engine(engineHandle);
  if (!engine) return E_FAIL;
  engine->Prepare(0);
  const HRESULT written = engine->SetWriter(writer);
  if (SUCCEEDED(written)) CreateGraphicToSemanticLink(LinksOf(engine, identifiers), writer);
  engine->Close();
  return SUCCEEDED(written) ? written : E_FAIL;
}

// Links first, then counts: the number written is that of the links the writer accepted, not of
// those offered. Three links with one refused give 2.
HRESULT QORSTEPOutputDocGeo::CreateGraphicToSemanticLink(LinkMap links, const QORBaseUnknown_var& writerHandle) {
  const QORIDXCreateSemanticPMI_var writer(writerHandle);
  if (!writer) return E_FAIL;
  int accepted = 0;
  for (const auto& [callout, semantic] : links)
    if (callout && semantic && SUCCEEDED(writer->LinkGraphicToSemantic(callout, semantic))) ++accepted;
  // Leaves before anything is created, so a model without accepted links gets no property with a
  // zero count.
  if (accepted == 0) return S_FALSE;
  DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(_SdaiModel, "pmi validation property", "", _SdaiPDS);
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(_SdaiModel, "", _SdaiContext, items);
  // Ties the property to the representation whose items receive the count below; without this the
  // count would not be attached to the product definition shape.
  if (property && representation) CreateSdaiPropertyDefinitionRepresentation(_SdaiModel, property, representation);
  if (DXSdaiAppInstance* item =
          CreateSdaiIntegerRepresentationItem(_SdaiModel, "number of PMI presentation elements", accepted);
      item && items)
    items->AddMember(item);
  QORDXConverterServices::SetComplexity(3);
  return S_OK;
}
