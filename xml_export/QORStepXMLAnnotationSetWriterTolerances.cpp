// The AP242 XML annotation-set writer: the operations of dimensions, their values, geometric
// tolerances, their segments, zones and modifiers. Each element goes into the document of its
// part's writer, so that in the per-part modes it lies in the file of the shape elements it
// refers to; without a writer for the part nothing is written and the log says so.
#include "QORStepXMLAnnotationSetWriter.h"
#include "QORStepXMLPMIHandles.h"

namespace {

// The handle keeps its element as an untyped pointer to a node. A missing handle or pointer gives
// a null node, which WriterOfElement turns away.
QORStepXMLNode ValueOf(const PMIValueHandle* value) {
  return value && value->element ? *static_cast<QORStepXMLNode*>(value->element) : QORStepXMLNode();
}

// The root of the document an element belongs to.
QORStepXMLNode RootOf(QORStepXMLNode element) {
  // Climbs until a node has no parent. An element that has not been placed in a tree is its own
  // root, and so matches no document.
  for (QORStepXMLNode parent = element.GetParent(); !parent.IsNull(); parent = parent.GetParent()) element = parent;
  return element;
}

}  // namespace

// The writer whose document holds the element (a value handle names no part).
static QORStepXMLWriterPS* WriterOfElement(const QORStepXMLWritersMap* writers, const QORStepXMLNode& element) {
  // Null elements stop here, before RootOf asks for a parent.
  if (!writers || element.IsNull()) return nullptr;
  const QORStepXMLNode root = RootOf(element);
  // The document is recognised by its root. With two documents A and B, a value under a dimension
  // of B climbs to B's root, fails the comparison with A and returns B's writer. The value must
  // already lie in a document, so AddPMIDimValue has to come before the calls that refine the
  // value.
  for (const auto& [key, writer] : *writers)
    if (writer && writer->GetService() && writer->GetService()->GetRootNode() == root) return writer.Get();
  return nullptr;
}

HRESULT QORStepXMLAnnotationSetWriter::CreateAnnotation(const QORUnicodeString& element, const QORUnicodeString& type,
                                                        const QORUnicodeString& name, PMIElementHandle* handle,
                                                        const QORUnicodeString& member, const QORUnicodeString& text) {
  // The slot is the place behind the handle where the writer puts the new element; later calls on
  // the same handle read it from there through ElementOf.
  QORStepXMLNode* slot = SlotOf(handle);
  QORStepXMLWriterPS* writer = PartWriterFor(handle, element + " " + name);
  // The slot is tested first, so the handle's key is read only after SlotOf has given something.
  // The key is required because the element is created under it and later references name it.
  if (!slot || !handle->key || !writer) return E_FAIL;
  // Compare serves as an equality test here, true when the strings match. The result picks the
  // last argument below: "Description" for a dimension, "QualifyingNote" for a tolerance.
  const bool dimension = element.Compare("GeometricDimension");
  const HRESULT hr = writer->CreateAnnotationElement(element, type, name, "", *slot, *handle->key,
                                                     dimension ? "Description" : "QualifyingNote");
  // The extra member goes under the new element, so it waits until the creation has succeeded. An
  // empty member name means the type has none, as for plain sizes and tolerances.
  if (SUCCEEDED(hr) && !member.IsEmpty()) writer->AddChildWithText(member, text, *slot);
  return hr;
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDimensionalSize(const QORUnicodeString& name,
                                                                const QORUnicodeString& type,
                                                                PMIElementHandle* handle) {
  // The two empty arguments mean no extra member: a plain size is described by its type alone.
  return CreateAnnotation("GeometricDimension", type, name, handle, {}, {});
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIAngularSize(const QORUnicodeString& name,
                                                            const QORUnicodeString& angleSelection,
                                                            PMIElementHandle* handle) {
  return CreateAnnotation("GeometricDimension", "AngularSize", name, handle, "AngleSelection", angleSelection);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimAppliedTo(PMIElementHandle* dimension,
                                                          const QORUnicodeString& aspectKey) {
  QORStepXMLWriterPS* writer = WriterOf(dimension);
  // All is tested before writing, so a refused call leaves the document as it was.
  if (!writer || ElementOf(dimension).IsNull() || aspectKey.IsEmpty()) return E_FAIL;
  return writer->AddReference("IsAppliedTo", aspectKey, ElementOf(dimension));
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValue(PMIElementHandle* dimension, PMIValueHandle* value) {
  QORStepXMLWriterPS* writer = WriterOf(dimension);
  // The value handle must bring three things: the slot for the value's element, the measure and
  // the plain value. If one is missing, nothing is written.
  if (!writer || !value || !value->element || !value->measure || !value->plain) return E_FAIL;
  return writer->AddDimensionValue(ElementOf(dimension), *static_cast<QORStepXMLNode*>(value->element),
                                   *value->measure, *value->plain);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValueFormat(PMIValueHandle* value, const QORUnicodeString& format) {
  // A value handle names no part, so the document is found from the value's element. A value not
  // yet given to AddPMIDimValue finds none and ends in E_FAIL.
  QORStepXMLWriterPS* writer = WriterOfElement(_Writers, ValueOf(value));
  return writer ? writer->AddValueFormatQualifier(ValueOf(value), format) : E_FAIL;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimFlag(PMIElementHandle* dimension, const QORUnicodeString& flag) {
  QORStepXMLWriterPS* writer = WriterOf(dimension);
  return writer ? writer->AddTrueFlag(ElementOf(dimension), flag) : E_FAIL;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValueWithTolerances(PMIValueHandle* value,
                                                                    const QORExchangePMIMeasure& lower,
                                                                    const QORExchangePMIMeasure& upper) {
  QORStepXMLWriterPS* writer = WriterOfElement(_Writers, ValueOf(value));
  // Reading value->measure needs no null test of its own: a writer is found only for a non-null
  // element, and that comes only from a non-null handle.
  if (!writer || !value->measure) return E_FAIL;
  // The measure is handed over again together with both bounds, so the handle must still hold the
  // one the value was written with.
  return writer->SetValueWithTolerances(ValueOf(value), *value->measure, lower, upper);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimLimitsAndFits(PMIValueHandle* value, const QORUnicodeString& first,
                                                              const QORUnicodeString& second,
                                                              const QORUnicodeString& third) {
  QORStepXMLWriterPS* writer = WriterOfElement(_Writers, ValueOf(value));
  // As in AddPMIDimValueWithTolerances, a writer found implies a non-null value handle.
  if (!writer || !value->measure) return E_FAIL;
  // The host's fits record: deviation, grade, fitting type.
  return writer->SetLimitsAndFits(ValueOf(value), *value->measure, first, second, third);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDimensionalLocation(const QORUnicodeString& name,
                                                                    const QORUnicodeString& type, bool directed,
                                                                    PMIElementHandle* handle) {
  // The member is written in both cases: an undirected location says "false" instead of leaving it
  // out.
  return CreateAnnotation("GeometricDimension", type, name, handle, "Directed", directed ? "true" : "false");
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIAngularLocation(const QORUnicodeString& name,
                                                                const QORUnicodeString& angleSelection,
                                                                PMIElementHandle* handle) {
  return CreateAnnotation("GeometricDimension", "AngularLocation", name, handle, "AngleSelection", angleSelection);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimOriginAndTarget(PMIElementHandle* dimension,
                                                                const QORUnicodeString& originKey,
                                                                const QORUnicodeString& targetKey) {
  QORStepXMLWriterPS* writer = WriterOf(dimension);
  const QORStepXMLNode element = ElementOf(dimension);
  // Both keys are tested before the first reference is written, so a missing target key does not
  // leave a dimension with an origin alone.
  if (!writer || element.IsNull() || originKey.IsEmpty() || targetKey.IsEmpty()) return E_FAIL;
  writer->AddReference("Origin", originKey, element);
  return writer->AddReference("Target", targetKey, element);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIGeometricalTolerance(const QORUnicodeString& name,
                                                                     const QORUnicodeString& type,
                                                                     PMIElementHandle* handle) {
  // Only the element and its type are made here. The value, what it applies to and the datum
  // systems follow in SetPMIGeometricalToleranceMainElement, which needs the element behind this
  // handle.
  return CreateAnnotation("GeometricTolerance", type, name, handle, {}, {});
}

HRESULT QORStepXMLAnnotationSetWriter::SetPMIGeometricalToleranceMainElement(
    const QORExchangePMIMeasure& value, bool unequallyDisposed, const QORExchangePMIMeasure& displacement,
    bool hasFirstUnitSize, const QORExchangePMIMeasure& firstUnitSize, const QORUnicodeString& areaUnitType,
    bool hasSecondUnitSize, const QORExchangePMIMeasure& secondUnitSize,
    const QORListValQORUnicodeString* datumSystemKeys, const QORUnicodeString* appliedKey,
    const QORUnicodeString& appliedKind, PMIElementHandle* tolerance) {
  QORStepXMLWriterPS* writer = WriterOf(tolerance);
  const QORStepXMLNode t = ElementOf(tolerance);
  // A null list of datum systems is refused, but an empty list is accepted and simply gives no
  // "DatumSystem" reference.
  if (!writer || t.IsNull() || !appliedKey || appliedKey->IsEmpty() || !datumSystemKeys) return E_FAIL;
  QORUnicodeString reference = *appliedKey;
  // A tolerance on a whole part refers to the part's view, so the key is exchanged for that view's
  // uid. With kind "part" and key "K7", the reference becomes the uid found for "K7"; with another
  // kind it stays "K7". A failed lookup ends the call before anything is written.
  if (appliedKind.Compare("part") && FAILED(writer->GetPartViewUid(*appliedKey, reference))) return E_FAIL;
  writer->AddReference("AppliedTo", reference, t);
  if (!areaUnitType.IsEmpty()) writer->AddChildWithText("AreaUnitType", areaUnitType, t);
  writer->AddMeasureValue(t, value, "ToleranceValue", true);
  // The flags decide, not the measures: firstUnitSize, secondUnitSize and displacement are ignored
  // when their flag is false, so callers may then pass any measure.
  if (hasFirstUnitSize) writer->AddMeasureValue(t, firstUnitSize, "FirstUnitSize", false);
  if (hasSecondUnitSize) writer->AddMeasureValue(t, secondUnitSize, "SecondUnitSize", false);
  if (unequallyDisposed) writer->AddMeasureValue(t, displacement, "UnequallyDisposedToleranceZoneDisplacement", true);
  // One reference for each key, in the order of the list: keys D1 and D2 give a reference to D1,
  // then one to D2.
  for (const QORUnicodeString& key : *datumSystemKeys) writer->AddReference("DatumSystem", key, t);
  return S_OK;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMICompositeSegment(PMIElementHandle* tolerance,
                                                              const QORUnicodeString& segmentKey) {
  QORStepXMLWriterPS* writer = WriterOf(tolerance);
  if (!writer || ElementOf(tolerance).IsNull() || segmentKey.IsEmpty()) return E_FAIL;
  QORStepXMLNode relation;
  // The relationship is written under the composite tolerance and names the segment by key. The
  // call also hands back the new element in relation, which the next step needs as its parent.
  writer->AddElementWithChild(ElementOf(tolerance), relation, "GeometricToleranceRelationship", "Related", segmentKey,
                              true, true);
  return writer->AddNestedChild(relation, "RelationType", "ClassString", "composite", false, false);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIToleranceZone(PMIElementHandle* tolerance,
                                                              const QORUnicodeString& formType,
                                                              PMIElementHandle* zone) {
  QORStepXMLNode* slot = SlotOf(zone);
  // The tolerance serves only by its key, so its element is not asked for. The key has to be
  // tested before the next line, which reads it for the log text.
  if (!tolerance || !tolerance->key || tolerance->key->IsEmpty() || !slot) return E_FAIL;
  // The zone's part, not the tolerance's, chooses the document. This creates an element, so the
  // reporting PartWriterFor is used instead of WriterOf.
  QORStepXMLWriterPS* writer = PartWriterFor(zone, "the tolerance zone of " + *tolerance->key);
  if (!writer) return E_FAIL;
  // The slot receives the zone's element, which AddPMIProjectedZoneDefinition later finds through
  // the same handle.
  return writer->CreateToleranceZone(zone->partKey ? *zone->partKey : QORUnicodeString(), *slot, formType,
                                     *tolerance->key);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIProjectedZoneDefinition(PMIElementHandle* zone,
                                                                     const QORUnicodeString& aspectKey,
                                                                     const QORExchangePMIMeasure& length) {
  QORStepXMLWriterPS* writer = WriterOf(zone);
  // The zone must come from CreatePMIToleranceZone first; its part key then leads back to the same
  // document.
  return writer ? writer->AddProjectedZoneDefinition(ElementOf(zone), aspectKey, length) : E_FAIL;
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIGeometricalToleranceModifier(PMIElementHandle* tolerance,
                                                                          const QORUnicodeString& modifier) {
  QORStepXMLWriterPS* writer = WriterOf(tolerance);
  if (!writer || ElementOf(tolerance).IsNull()) return E_FAIL;
  // The same writer call as for datum reference modifiers; the enumeration name tells the two
  // kinds apart.
  return writer->AddModifier(ElementOf(tolerance), "GeometricToleranceModifierEnum", modifier);
}
