// The host's semantic-PMI writer and its two engines.
#include <cstdlib>
#include <string_view>

#include "QORHostComponents.h"
#include "QORHostObject.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepOutputDocTmp.h"
#include "QORStepPMIMapping.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"
#include "QORTie.h"

namespace {

using qorhost::Answer;
using qorhost::Meta;

// The representation a product definition shape is shaped by: the USED_REPRESENTATION of its
// first SHAPE_DEFINITION_REPRESENTATION.
DXSdaiAppInstance* ShapeRepresentationOf(DXSdaiModel* model, DXSdaiAppInstance* shape) {
  // The scan stops at the first link whose DEFINITION is this very instance. The comparison is by
  // pointer, so an equal description held in another instance does not match.
  DXSdaiIterInstance it(model->GetEntityExtent("SHAPE_DEFINITION_REPRESENTATION"));
  while (it.Next())
    if (DXSdaiAppInstance* link = it.GetCurrentInstance(); link && link->GetAttr("DEFINITION").GetInstance() == shape)
      return link->GetAttr("USED_REPRESENTATION").GetInstance();
  return nullptr;
}

// The length unit among the units of a context.
DXSdaiAppInstance* LengthUnitOf(DXSdaiAppInstance* context) {
  // Members of an aggregate are numbered from 1, hence the bounds of the loop. A null aggregate
  // ends the loop before its count is read, and the result is then null.
  DXSdaiAggrInstance* units = QORDXSdaiHelper::Instance::GetAggregate(context, "UNITS");
  for (int i = 1; units && i <= units->GetMemberCount(); ++i)
    if (DXSdaiAppInstance* unit = units->GetMember(i).GetInstance(); unit && unit->IsKindOf("LENGTH_UNIT")) return unit;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The writer

const QORMetaClass* QORHostSemanticPMIWriter::MetaObject() {
  // One slot for the class, kept between calls. Meta passes it the class name and the meta object
  // of QORBaseUnknown as the parent.
  static QORMetaSlot slot;
  return Meta(slot, "QORHostSemanticPMIWriter");
}
const QORMetaClass* QORHostSemanticPMIWriter::GetMetaObject() const { return MetaObject(); }
// A successful answer carries one reference more, which the caller has to release. A null `out`
// and every other interface go to the base class.
HRESULT QORHostSemanticPMIWriter::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIDXCreateSemanticPMI::kIID) return Answer<QORIDXCreateSemanticPMI>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORBaseUnknown* QORHostSemanticPMIWriter::Create() {
  return static_cast<QORIDXCreateSemanticPMI*>(new QORHostSemanticPMIWriter);
}

// Has to succeed before anything can be written, as WriteSemanticAnnotation returns S_FALSE while
// _Model is null. The members are set only after all checks have passed, so a failed call leaves
// the earlier state in place.
HRESULT QORHostSemanticPMIWriter::InitializeWithCarrier(const QORBaseUnknown_var& carrier) {
  // The data can be read only from the implementation class, so the carrier is taken back from its
  // handle to that class. A null carrier or one of another class ends in E_INVALIDARG.
  auto* data = carrier ? dynamic_cast<QORStepOutputDocTmp*>(QORGetImplObject(carrier.Get())) : nullptr;
  if (!data) return E_INVALIDARG;
  DXSdaiModel* model = nullptr;
  DXSdaiAppInstance *shape = nullptr, *second = nullptr, *context = nullptr, *fourth = nullptr;
  QORSTEPExportInterface* exportContext = nullptr;
  // Only the model, the shape and the context are kept; the other three variables are there
  // because GetData fills six.
  data->GetData(model, shape, second, context, fourth, exportContext);
  if (!model || !shape || !context) return E_FAIL;
  _Model = model;
  _Shape = shape;
  _Context = context;
  _Representation = ShapeRepresentationOf(model, shape);
  _LengthUnit = LengthUnitOf(context);
  // The entries hold instances written before this call. Without the clearing,
  // LinkGraphicToSemantic could link an instance of an earlier model into the new one.
  _Written.clear();
  return S_OK;
}

// Drops the pointers without deleting what they point to. From here on WriteSemanticAnnotation
// returns S_FALSE and LinkGraphicToSemantic returns E_INVALIDARG, until the writer is initialized
// again.
HRESULT QORHostSemanticPMIWriter::Finish() {
  _Model = nullptr;
  _Shape = _Context = _Representation = _LengthUnit = nullptr;
  _Written.clear();
  return S_OK;
}

// Creates a measure in the length unit of the context. The value is multiplied by LengthFactor on
// the way: with a factor of 25.4, a value of 2 is written as 50.8. A null `name` leaves NAME
// unset, for an entity that is not a representation item.
DXSdaiAppInstance* QORHostSemanticPMIWriter::LengthMeasure(const char* entity, const char* name, double value) {
  // A value of a representation is a length measure with unit as well, as readers of PMI take
  // it (the complex of the recommended practices).
  static constexpr const char* kLengthItem =
      "LENGTH_MEASURE_WITH_UNIT+MEASURE_REPRESENTATION_ITEM+MEASURE_WITH_UNIT+REPRESENTATION_ITEM";
  // The complex entity takes the place of the plain one only when the schema of the model defines
  // it; otherwise the plain one is written. The view makes this a comparison of text, not of
  // pointers.
  if (std::string_view(entity) == "MEASURE_REPRESENTATION_ITEM" && _Model->GetEntityDefinition(kLengthItem))
    entity = kLengthItem;
  QORSdaiCreatorHelper measure(_Model, entity);
  if (name) measure.String("NAME", name);
  return measure.Select("VALUE_COMPONENT", DXSdaiPrimitiveH(value * QORSdaiCreatorHelper::LengthFactor()), "LENGTH_MEASURE")
      .Select("UNIT_COMPONENT", _LengthUnit)
      .Instance();
}

// Creates one aspect of the shape and ties each face to it by a usage of its own: three faces give
// one aspect and three usages, all against the same representation.
DXSdaiAppInstance* QORHostSemanticPMIWriter::AspectOn(const char* entity, const QORUnicodeString& name,
                                                      const std::vector<DXSdaiAppInstance*>& faces) {
  QORSdaiCreatorHelper aspect(_Model, entity);
  aspect.String("NAME", name).String("DESCRIPTION", "").Entity("OF_SHAPE", _Shape).Logical("PRODUCT_DEFINITIONAL",
                                                                                           THEsdaiTRUE);
  for (DXSdaiAppInstance* face : faces)
    CreateSdaiGeometricItemSpecificUsage(_Model, "", "", aspect.Instance(), _Representation, face);
  return aspect.Instance();
}

// S_OK means that an entity was written and recorded for linking, S_FALSE that there was nothing
// to write, E_INVALIDARG that the object is no semantic annotation. WriteAll relies on the
// difference between the first two.
HRESULT QORHostSemanticPMIWriter::WriteSemanticAnnotation(const QORBaseUnknown_var& object) {
  const QORIExchangeSemanticAnnotation_var annotation(object);
  if (!annotation) return E_INVALIDARG;
  if (!_Model || !QORStepTools::IsAP242Requested()) return S_FALSE;
  QORUnicodeString kind, name;
  annotation->GetKind(kind);
  annotation->GetName(name);
  int count = 0;
  int* identifiers = nullptr;
  std::vector<DXSdaiAppInstance*> faces;
  // The identifiers are turned into the STEP faces already written for them. One without a face,
  // or with a face of another model, is left out: of four identifiers with one of each sort, two
  // faces remain.
  if (SUCCEEDED(annotation->GetFaces(count, identifiers)))
    for (int i = 0; identifiers && i < count; ++i)
      if (DXSdaiAppInstance* face = QORStepTools::GetSTEPGeoByZorbId(identifiers[i]); face && face->GetModel() == _Model)
        faces.push_back(face);
  // The array belongs to the caller of GetFaces. It is released outside the success branch, since
  // freeing a null pointer does nothing.
  std::free(identifiers);
  // No entity has been created up to here, so an annotation without faces leaves the model as it
  // was.
  if (faces.empty()) return S_FALSE;

  DXSdaiAppInstance* written = nullptr;
  double value = 0.0;
  // Kind and value are tested together. A flatness whose value cannot be read matches no later
  // branch either, so `written` stays null and the result is S_FALSE.
  if (kind.View() == "flatness" && SUCCEEDED(annotation->GetValue(value))) {
    DXSdaiAppInstance* aspect = AspectOn("SHAPE_ASPECT", name, faces);
    written = QORSdaiCreatorHelper(_Model, "FLATNESS_TOLERANCE")
                  .String("NAME", name)
                  .String("DESCRIPTION", "")
                  .Entity("MAGNITUDE", LengthMeasure("LENGTH_MEASURE_WITH_UNIT", nullptr, value))
                  .Select("TOLERANCED_SHAPE_ASPECT", aspect)
                  .Instance();
  } else if (QORUnicodeString label; kind.View() == "datum" && SUCCEEDED(annotation->GetLabel(label))) {
    // The faces hang on the feature, while the datum carries the label and is reached through the
    // relationship from feature to datum. The feature is what is recorded, so a graphic annotation
    // is later linked to it and not to the datum.
    DXSdaiAppInstance* feature = AspectOn("DATUM_FEATURE", name, faces);
    // A datum is named by its identification alone.
    DXSdaiAppInstance* datum = QORSdaiCreatorHelper(_Model, "DATUM")
                                   .String("NAME", "")
                                   .String("DESCRIPTION", "")
                                   .Entity("OF_SHAPE", _Shape)
                                   .Logical("PRODUCT_DEFINITIONAL", THEsdaiFALSE)
                                   .String("IDENTIFICATION", label)
                                   .Instance();
    CreateSdaiShapeAspectRelationship(_Model, "", "", feature, datum);
    written = feature;
  } else if (kind.View() == "dimensional size" && SUCCEEDED(annotation->GetValue(value))) {
    DXSdaiAppInstance* aspect = AspectOn("SHAPE_ASPECT", name, faces);
    DXSdaiAppInstance* size =
        QORSdaiCreatorHelper(_Model, "DIMENSIONAL_SIZE").Entity("APPLIES_TO", aspect).String("NAME", "thickness").Instance();
    // Receives the item list of the new representation, to which the nominal value is then added.
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* representation =
        CreateSdaiRepresentation_Type("SHAPE_DIMENSION_REPRESENTATION", _Model, "", _Context, items);
    if (items) items->AddMember(LengthMeasure("MEASURE_REPRESENTATION_ITEM", "nominal value", value));
    // Joins the two halves: the size says what is measured on the shape, the representation holds
    // the number.
    QORSdaiCreatorHelper(_Model, "DIMENSIONAL_CHARACTERISTIC_REPRESENTATION")
        .Select("DIMENSION", size)
        .Entity("REPRESENTATION", representation);
    double lower = 0.0, upper = 0.0;
    // The tolerance is optional. Bounds of -0.1 and 0.2 are written as a range; equal bounds, such
    // as the 0 and 0 set above, leave the size with its nominal value alone.
    if (SUCCEEDED(annotation->GetTolerance(lower, upper)) && upper > lower) {
      DXSdaiAppInstance* range = QORSdaiCreatorHelper(_Model, "TOLERANCE_VALUE")
                                     .Entity("LOWER_BOUND", LengthMeasure("MEASURE_REPRESENTATION_ITEM", "lower limit", lower))
                                     .Entity("UPPER_BOUND", LengthMeasure("MEASURE_REPRESENTATION_ITEM", "upper limit", upper))
                                     .Instance();
      QORSdaiCreatorHelper(_Model, "PLUS_MINUS_TOLERANCE").Select("RANGE", range).Select("TOLERANCED_DIMENSION", size);
    }
    written = size;
  }
  if (!written) return S_FALSE;
  // The key is the pointer held by the handle, so LinkGraphicToSemantic finds the entity only when
  // it is given the same pointer again.
  _Written.emplace(object.Get(), written);
  return S_OK;
}

// Works only for an annotation that WriteSemanticAnnotation has written since the last
// InitializeWithCarrier. `callout` has to point to a DXSdaiAppInstance, as it is cast without a
// check.
HRESULT QORHostSemanticPMIWriter::LinkGraphicToSemantic(void* callout, const QORBaseUnknown_var& semantic) {
  const auto it = _Written.find(semantic.Get());
  if (!callout || it == _Written.end()) return E_INVALIDARG;
  DXSdaiAppInstance* draughtingModel = nullptr;
  GetAnnotationDraughtingModel(draughtingModel);
  DXSdaiAppInstance* link =
      CreateSdaiDraughtingModelItemAssociation(_Model, "PMI representation to presentation link", "", it->second,
                                               draughtingModel, static_cast<DXSdaiAppInstance*>(callout));
  return link ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// The engines

HRESULT QORHostSemanticEngineCore::WriteAll(const QORBaseUnknown_var& writerHandle) {
  // Writes all annotations of the loaded representation and notes which graphic annotation belongs
  // to which semantic one. An annotation that cannot be read or written is passed over, so S_OK
  // does not mean that every one was written.
  const QORIDXCreateSemanticPMI_var writer(writerHandle);
  if (!writer || !_Representation) return E_FAIL;
  unsigned count = 0;
  _Representation->GetAnnotationCount(count);
  for (unsigned i = 0; i < count; ++i) {
    QORBaseUnknown_var object;
    if (FAILED(_Representation->GetAnnotation(i, object)) || !object) continue;
    // Compared with S_OK because S_FALSE also counts as success. An annotation that was not
    // written must stay out of the map, or Find would return an object that the writer refuses to
    // link.
    if (writer->WriteSemanticAnnotation(object) != S_OK) continue;
    void* node = nullptr;
    if (const QORIExchangeSemanticAnnotation_var annotation{object};
        annotation && annotation->GetGraphicAnnotation(node) == S_OK && node)
      _ByGraphic.emplace(node, object);
  }
  return S_OK;
}

// A miss sets `semantic` to null as well, so a handle used again in a loop does not keep the
// result of the call before.
HRESULT QORHostSemanticEngineCore::Find(void* identifier, QORBaseUnknown_var& semantic) const {
  const auto it = _ByGraphic.find(identifier);
  semantic = it == _ByGraphic.end() ? QORBaseUnknown_var() : it->second;
  return semantic ? S_OK : S_FALSE;
}

void QORHostSemanticEngineCore::Forget() { _ByGraphic.clear(); }

const QORMetaClass* QORHostGenericEnginePMI::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORHostGenericEnginePMI");
}
const QORMetaClass* QORHostGenericEnginePMI::GetMetaObject() const { return MetaObject(); }
HRESULT QORHostGenericEnginePMI::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIDXGenericEngineSemanticPMI::kIID) return Answer<QORIDXGenericEngineSemanticPMI>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORBaseUnknown* QORHostGenericEnginePMI::Create() {
  return static_cast<QORIDXGenericEngineSemanticPMI*>(new QORHostGenericEnginePMI);
}
HRESULT QORHostGenericEnginePMI::Prepare(int) {
  Forget();
  return S_OK;
}
// Has to come before SetWriter, which fails without a representation. An object of another kind
// leaves _Representation null and gives E_INVALIDARG.
HRESULT QORHostGenericEnginePMI::LoadRepresentation(const QORBaseUnknown_var& representation, int) {
  _Representation = QORIExchangeSemanticAnnotationRepresentation_var(representation);
  return _Representation ? S_OK : E_INVALIDARG;
}
// More than a setter: the annotations are written during this call, with a writer that has to be
// initialized by then. GetSemanticObject finds nothing until it has run.
HRESULT QORHostGenericEnginePMI::SetWriter(const QORBaseUnknown_var& writer) { return WriteAll(writer); }
HRESULT QORHostGenericEnginePMI::GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) {
  return Find(identifier, semantic);
}
HRESULT QORHostGenericEnginePMI::Close() {
  Forget();
  _Representation = nullptr;
  return S_OK;
}

const QORMetaClass* QORHostMultiCADEnginePMI::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORHostMultiCADEnginePMI");
}
const QORMetaClass* QORHostMultiCADEnginePMI::GetMetaObject() const { return MetaObject(); }
HRESULT QORHostMultiCADEnginePMI::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIDXMultiCADEngineSemanticPMI::kIID) return Answer<QORIDXMultiCADEngineSemanticPMI>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}
QORBaseUnknown* QORHostMultiCADEnginePMI::Create() {
  return static_cast<QORIDXMultiCADEngineSemanticPMI*>(new QORHostMultiCADEnginePMI);
}
// Any result but S_OK resets `raw`, so a document without semantic annotations ends in S_FALSE,
// not in an error.
HRESULT QORHostMultiCADEnginePMI::InitializeFromDocument(QORIExchangeInputDocument_var& document) {
  QORIExchangeRepresentation_var raw;
  if (!document || document->GetRepresentation("3dSemanticAnnotationRepresentation", raw) != S_OK) raw = nullptr;
  _Representation = QORIExchangeSemanticAnnotationRepresentation_var(raw.Get());
  return _Representation ? S_OK : S_FALSE;
}
HRESULT QORHostMultiCADEnginePMI::Prepare(int) {
  Forget();
  return S_OK;
}
HRESULT QORHostMultiCADEnginePMI::SetWriter(const QORBaseUnknown_var& writer) { return WriteAll(writer); }
HRESULT QORHostMultiCADEnginePMI::GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) {
  return Find(identifier, semantic);
}
// Unlike the generic engine, this one keeps its representation, so GetMappingTable can still
// answer after Close.
HRESULT QORHostMultiCADEnginePMI::Close() {
  Forget();
  return S_OK;
}
// Both outputs are set first, so S_FALSE comes with an empty table. The `complete` flag is not
// passed on to the caller.
HRESULT QORHostMultiCADEnginePMI::GetMappingTable(int& count, int*& table) {
  count = 0;
  table = nullptr;
  if (!_Representation) return S_FALSE;
  bool complete = false;
  return _Representation->GetMappingTable(complete, count, table);
}
