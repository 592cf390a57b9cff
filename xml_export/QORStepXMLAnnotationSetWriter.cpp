// The AP242 XML annotation-set writer: its context, the choice of writer, and the operations of
// shape elements, datum targets, datums and datum systems.
#include "QORStepXMLAnnotationSetWriter.h"
#include "QORStepXMLPMIHandles.h"

#include "QORStepXMLPMIReport.h"
#include "QORTie.h"


const QORMetaClass* QORStepXMLAnnotationSetWriter::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLAnnotationSetWriter", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORStepXMLAnnotationSetWriter::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORStepXMLAnnotationSetWriter::CreateComponent() {
  return static_cast<QORIExchangeAnnotationSetWriter*>(new QORStepXMLAnnotationSetWriter);
}

// This has to come before the operations: as long as no map is set, no writer can be chosen and
// they return E_FAIL.
HRESULT QORStepXMLAnnotationSetWriter::SetPMIWriterContext(void* context) {
  if (!context) return E_FAIL;
  // The cast is unchecked, so the caller must pass the address of a QORStepXMLWritersMap and
  // nothing else. The map is borrowed, not copied: it has to outlive the calls made here, and
  // writers entered in it later are seen too.
  _Writers = static_cast<const QORStepXMLWritersMap*>(context);
  return S_OK;
}

QORStepXMLWriterPS* QORStepXMLAnnotationSetWriter::GetPartWriter(const QORUnicodeString& partKey) const {
  if (!_Writers) return nullptr;
  if (QORStepXMLWriterPS* writer = _Writers->Find(partKey)) return writer;
  // The fallback holds for exactly one entry. With one writer in the map, an unknown or empty key
  // still gets that writer; with two, the same key gets null, since nothing tells which document
  // is meant.
  return _Writers->Size() == 1 ? _Writers->First() : nullptr;
}

QORStepXMLWriterPS* QORStepXMLAnnotationSetWriter::PartWriterFor(const PMIElementHandle* handle,
                                                                 const QORUnicodeString& what) const {
  if (!handle) return nullptr;
  // A handle without a part key is looked up under the empty key, so it still finds its writer
  // when the map has a single entry.
  const QORUnicodeString partKey = handle->partKey ? *handle->partKey : QORUnicodeString();
  QORStepXMLWriterPS* writer = WriterOf(handle);
  // Among several documents, a part without one of its own would lose its PMI without a word.
  if (!writer && _Writers)
    QORStepXMLReportPMINotWritten(what, QORUnicodeString("the data set has no XML document of its part ") + partKey);
  return writer;
}

QORStepXMLWriterPS* QORStepXMLAnnotationSetWriter::WriterOf(const PMIElementHandle* handle) const {
  // The same choice as PartWriterFor, but silent. It serves the steps that add to an element
  // already created, where the creating call has reported a part without a document.
  return handle ? GetPartWriter(handle->partKey ? *handle->partKey : QORUnicodeString()) : nullptr;
}

QORStepXMLWriterPS* QORStepXMLAnnotationSetWriter::GetFirstWriter() const {
  return _Writers ? _Writers->First() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shape elements

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIShapeElement(const ShapeAspectIdentification& identification,
                                                             const QORListValGeometricItemForPMI& items,
                                                             const QORListValQORExchangePMIComponentEntry& components,
                                                             PMIElementHandle* handle) {
  // The identifier only names the item in the log if the part has no writer; the part itself comes
  // from the handle.
  QORStepXMLWriterPS* writer = PartWriterFor(handle, identification.identifier);
  if (!writer) return E_FAIL;
  if (const HRESULT hr = writer->CreateShapeElementFromIdentification(identification, handle); FAILED(hr)) return hr;
  // The element can be read only now: the creation call above puts it behind the handle, and
  // everything below hangs from it.
  const QORStepXMLNode element = ElementOf(handle);
  // The schema puts the geometry before the relationships and the path's components.
  for (const GeometricItemForPMI& item : items) writer->AddGeometryReference(element, item);
  // Kind 1 is tested first and wins over the type name: a kind 1 item named
  // "ComponentPathShapeElement" gets relationships only. For an item that matches neither branch
  // the components are not written.
  if (identification.kind == 1)
    writer->AddReferenceList("ShapeElementRelationship", "Related", element, components);
  else if (identification.typeName == "ComponentPathShapeElement")
    writer->AddReferenceList("ComponentShapeElement", "ShapeElement", element, components);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMICompositeShapeElement(
    const ShapeAspectIdentification& identification, const QORListValQORExchangePMIComponentEntry& components,
    PMIElementHandle* handle) {
  QORStepXMLWriterPS* writer = PartWriterFor(handle, identification.identifier);
  if (!writer) return E_FAIL;
  // On failure the function leaves before AddComponents, which needs the element this call
  // creates.
  if (const HRESULT hr = writer->CreateShapeElementFromIdentification(identification, handle); FAILED(hr)) return hr;
  writer->AddComponents("Components", ElementOf(handle), components);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMISimpleShapeElement(const ShapeAspectIdentification& identification,
                                                                   const QORExchangePMIMeasure&,
                                                                   const QORListValQORUnicodeString&,
                                                                   PMIElementHandle* handle) {
  QORStepXMLWriterPS* writer = PartWriterFor(handle, identification.identifier);
  if (!writer) return E_FAIL;
  // The measure and the texts are left unnamed in the signature because nothing of them is
  // written; the result is the bare shape element.
  return writer->CreateShapeElementFromIdentification(identification, handle);
}

// ---------------------------------------------------------------------------------------------
// Datum targets, datums and datum systems

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDatumTarget(const QORUnicodeString& name,
                                                            const QORUnicodeString& description,
                                                            const QORUnicodeString& type,
                                                            const QORUnicodeString& targetId,
                                                            const QORListValGeometricItemForPMI& geometry,
                                                            PMIElementHandle* handle) {
  // The target id stands in for an empty name in the log message alone. The element below is still
  // created with the name as given.
  QORStepXMLWriterPS* writer = PartWriterFor(handle, name.IsEmpty() ? targetId : name);
  if (!writer || FAILED(writer->CreateShapeElement(name, type, description, handle))) return E_FAIL;
  // Read after CreateShapeElement, which fills the handle; the target id and the geometry both go
  // under this element.
  const QORStepXMLNode element = ElementOf(handle);
  writer->AddNestedChild(element, "TargetId", "IdentifierString", targetId, false, false);
  // An area or curve target is defined by its geometry, which the schema requires.
  if (!geometry.IsEmpty() && (type == "TargetArea" || type == "TargetCurve"))
    writer->AddGeometryReference(element, geometry[1], "IsDefinedBy");
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDatum(const QORUnicodeString& name, const QORUnicodeString& description,
                                                      const QORUnicodeString& label, PMIElementHandle* handle) {
  // As for datum targets, the label replaces an empty name only in the log.
  QORStepXMLWriterPS* writer = PartWriterFor(handle, name.IsEmpty() ? label : name);
  if (!writer || FAILED(writer->CreateShapeElement(name, "Datum", description, handle))) return E_FAIL;
  writer->AddNestedChild(ElementOf(handle), "Identification", "IdentifierString", label, false, false);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDatumFeature(const QORUnicodeString& datumKey, PMIElementHandle* feature) {
  if (datumKey.IsEmpty() || !feature) return E_FAIL;
  QORStepXMLWriterPS* writer = WriterOf(feature);
  if (!writer) return E_FAIL;
  // The link is written on the feature's side: the feature's element gets an "OfDatum" reference
  // to the datum's key. The feature's part therefore chooses the document, and the datum is known
  // here by key alone.
  writer->AddReference("OfDatum", datumKey, ElementOf(feature));
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDatumTarget(PMIElementHandle* datum, const QORUnicodeString& targetKey) {
  if (!datum) return E_FAIL;
  QORStepXMLWriterPS* writer = WriterOf(datum);
  if (!writer) return E_FAIL;
  // Here the link runs the other way from AddPMIDatumFeature: the datum's element holds the
  // reference and the target is named by key. The datum must have been created first, so that its
  // handle has an element.
  writer->AddDatumTargetReference(ElementOf(datum), targetKey);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMINamedDatumSystem(const QORUnicodeString& name,
                                                                 const QORUnicodeString& description,
                                                                 PMIElementHandle* handle) {
  QORStepXMLWriterPS* writer = PartWriterFor(handle, name);
  if (!writer) return E_FAIL;
  // The system starts without compartments; they are added one at a time by
  // AddPMIDatumReferenceCompartment.
  return writer->CreateShapeElement(name, "DatumSystem", description, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDatumReferenceCompartment(PMIElementHandle* system,
                                                                       const QORUnicodeString& datumKey,
                                                                       PMIElementHandle* compartment) {
  if (!system || !compartment) return E_FAIL;
  QORStepXMLWriterPS* writer = WriterOf(system);
  if (!writer) return E_FAIL;
  // The compartment's handle is passed whole, not as an element, so that the writer can fill it
  // for the calls that follow. Those calls choose their document by the compartment's own part
  // key, so with several documents it has to name the same part as the system.
  writer->AddDatumReferenceCompartment(ElementOf(system), datumKey, compartment);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDatumReferenceElement(PMIElementHandle* compartment,
                                                                   const QORUnicodeString& datumKey,
                                                                   PMIElementHandle* element) {
  if (!compartment || !element) return E_FAIL;
  QORStepXMLWriterPS* writer = WriterOf(compartment);
  if (!writer) return E_FAIL;
  // One level below the compartment, by the same scheme: the parent gives the writer and the
  // element to write under, and the new element's handle is filled for later modifiers.
  writer->AddDatumReferenceElement(ElementOf(compartment), datumKey, element);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDatumReferenceModifier(PMIElementHandle* handle,
                                                                    const QORExchangePMIModifier& modifier) {
  if (!handle) return E_FAIL;
  QORStepXMLWriterPS* writer = WriterOf(handle);
  if (!writer) return E_FAIL;
  // Only the handle's element matters, so the same call serves a compartment and a single datum
  // reference element.
  writer->AddModifier(ElementOf(handle), "SimpleDatumReferenceModifierEnum", modifier.name);
  return S_OK;
}

QORBaseUnknown* CreateTIEQORIExchangeAnnotationSetWriterQORStepXMLAnnotationSetWriter(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeAnnotationSetWriter, QORStepXMLAnnotationSetWriter>(impl);
}
