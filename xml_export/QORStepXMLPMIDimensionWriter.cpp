/*
 * Turns each annotation call of the PMI conversion into XML elements by choosing a
 * product-structure writer and handing the work to it or to its service. The create calls start
 * from a handle that carries a part key and pass its element slot to the writer to be filled; the
 * add and set calls then need that same handle with its element present. Elements point at each
 * other by uid, so the keys given to the later calls have to belong to elements of the document.
 * The class itself holds only a reference to the writers map, which must outlive it, and the
 * handles carry all state from one call to the next.
 */
#include "QORStepXMLPMIDimensionWriter.h"

namespace {

// The writer and the element of a handle; false when either is missing.
bool Target(const QORStepXMLPMIDimensionWriter& self, const QORExchangePMIElement& handle, QORStepXMLWriterPS*& writer) {
  // The writer is assigned even when the answer is false, so callers use it only after a true
  // answer.
  writer = self.GetPartWriter(handle.partKey);
  return writer && !handle.element.IsNull();
}

}  // namespace

// An exact match on the part key wins over the fallback, so a map of several entries never sends
// an element to another part's document by guess.
QORStepXMLWriterPS* QORStepXMLPMIDimensionWriter::GetPartWriter(const QORUnicodeString& partKey) const {
  if (QORStepXMLWriterPS* writer = _Writers.Find(partKey)) return writer;
  // With one entry, a handle whose key is unknown or empty still finds its document; with two
  // entries the same key gives null and the calling operation fails.
  return _Writers.Size() == 1 ? _Writers.First() : nullptr;
}

// The common path of dimensions and tolerances. The caller sets the part key of the handle
// beforehand, while its element and key are passed on for the writer to fill. An empty member name
// means that no extra child is wanted.
HRESULT QORStepXMLPMIDimensionWriter::CreateAnnotation(const QORUnicodeString& element, const QORUnicodeString& type,
                                                       const QORUnicodeString& name, QORExchangePMIElement& handle,
                                                       const QORUnicodeString& member, const QORUnicodeString& text) {
  // Target cannot be used here: it demands an element, and the handle has none before this call.
  QORStepXMLWriterPS* writer = GetPartWriter(handle.partKey);
  if (!writer) return E_FAIL;
  // Compare answers nonzero for equal strings, so this is true for a dimension. A
  // GeometricDimension therefore passes "Description" to the writer, and a GeometricTolerance
  // passes "QualifyingNote".
  const bool dimension = element.Compare("GeometricDimension");
  const HRESULT hr = writer->CreateAnnotationElement(element, type, name, "", handle.element, handle.key,
                                                     dimension ? "Description" : "QualifyingNote");
  // The child goes under the element just made, so it is added only once the creation has
  // succeeded.
  if (SUCCEEDED(hr) && !member.IsEmpty()) writer->AddChildWithText(member, text, handle.element);
  return hr;
}

HRESULT QORStepXMLPMIDimensionWriter::CreatePMIDimensionalSize(const QORUnicodeString& name,
                                                               const QORUnicodeString& type,
                                                               QORExchangePMIElement& dimension) {
  return CreateAnnotation("GeometricDimension", type, name, dimension, {}, {});
}

// The type is fixed, and the angle selection becomes the text of an AngleSelection child.
HRESULT QORStepXMLPMIDimensionWriter::CreatePMIAngularSize(const QORUnicodeString& name,
                                                           const QORUnicodeString& angleSelection,
                                                           QORExchangePMIElement& dimension) {
  return CreateAnnotation("GeometricDimension", "AngularSize", name, dimension, "AngleSelection", angleSelection);
}

HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimAppliedTo(QORExchangePMIElement& dimension,
                                                         const QORUnicodeString& aspectKey) {
  QORStepXMLWriterPS* writer = nullptr;
  // An empty key is refused before anything is written, as it would leave a reference that points
  // at nothing.
  if (!Target(*this, dimension, writer) || aspectKey.IsEmpty()) return E_FAIL;
  return writer->GetService()->AddChildWithAttribute(dimension.element, "IsAppliedTo", "uidRef", aspectKey);
}

// The value's element and measure are handed over together; the format, tolerance and fit
// operations take the same value handle again, so it has to be kept between the calls.
HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimValue(QORExchangePMIElement& dimension, QORExchangePMIValue& value) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, dimension, writer)) return E_FAIL;
  return writer->AddDimensionValue(dimension.element, value.element, value.measure, value.plain);
}

// The dimension serves only to find the writer; the qualifier itself goes to the value's element.
HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimValueFormat(QORExchangePMIElement& dimension,
                                                           QORExchangePMIValue& value,
                                                           const QORUnicodeString& format) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, dimension, writer)) return E_FAIL;
  return writer->AddValueFormatQualifier(value.element, format);
}

HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimFlag(QORExchangePMIElement& dimension, const QORUnicodeString& flag) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, dimension, writer)) return E_FAIL;
  return writer->AddTrueFlag(dimension.element, flag);
}

// The nominal measure goes along with both bounds, lower before upper; swapping them would
// exchange the limits without any error here.
HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimValueWithTolerances(QORExchangePMIElement& dimension,
                                                                   QORExchangePMIValue& value,
                                                                   const QORExchangePMIMeasure& lower,
                                                                   const QORExchangePMIMeasure& upper) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, dimension, writer)) return E_FAIL;
  return writer->SetValueWithTolerances(value.element, value.measure, lower, upper);
}

HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimLimitsAndFits(QORExchangePMIElement& dimension,
                                                             QORExchangePMIValue& value,
                                                             const QORExchangePMIFitsRecord& fits) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, dimension, writer)) return E_FAIL;
  // The host's order: deviation, grade, fitting type.
  return writer->SetLimitsAndFits(value.element, value.measure, fits.texts[0], fits.texts[1], fits.texts[2]);
}

// The direction is written in both cases: an undirected location gets an explicit "false" rather
// than no Directed child.
HRESULT QORStepXMLPMIDimensionWriter::CreatePMIDimensionalLocation(const QORUnicodeString& name,
                                                                   const QORUnicodeString& type, bool directed,
                                                                   QORExchangePMIElement& dimension) {
  return CreateAnnotation("GeometricDimension", type, name, dimension, "Directed", directed ? "true" : "false");
}

HRESULT QORStepXMLPMIDimensionWriter::CreatePMIAngularLocation(const QORUnicodeString& name,
                                                               const QORUnicodeString& angleSelection,
                                                               QORExchangePMIElement& dimension) {
  return CreateAnnotation("GeometricDimension", "AngularLocation", name, dimension, "AngleSelection", angleSelection);
}

HRESULT QORStepXMLPMIDimensionWriter::AddPMIDimOriginAndTarget(QORExchangePMIElement& dimension,
                                                               const QORUnicodeString& originKey,
                                                               const QORUnicodeString& targetKey) {
  QORStepXMLWriterPS* writer = nullptr;
  // Both keys are tested before the first child is added, so an empty target key cannot leave a
  // dimension with an origin alone.
  if (!Target(*this, dimension, writer) || originKey.IsEmpty() || targetKey.IsEmpty()) return E_FAIL;
  QORStepXMLWriterService& s = *writer->GetService();
  s.AddChildWithAttribute(dimension.element, "Origin", "uidRef", originKey);
  return s.AddChildWithAttribute(dimension.element, "Target", "uidRef", targetKey);
}

// The second argument stays unnamed because nothing of it goes into the XML here.
HRESULT QORStepXMLPMIDimensionWriter::CreatePMIGeometricalTolerance(const QORUnicodeString& name,
                                                                    const QORUnicodeString&,
                                                                    const QORUnicodeString& type,
                                                                    QORExchangePMIElement& tolerance) {
  return CreateAnnotation("GeometricTolerance", type, name, tolerance, {}, {});
}

HRESULT QORStepXMLPMIDimensionWriter::SetPMIGeometricalToleranceMainElement(const MainElement& main,
                                                                            QORExchangePMIElement& tolerance) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, tolerance, writer) || main.appliedKey.IsEmpty()) return E_FAIL;
  QORUnicodeString reference = main.appliedKey;
  // A tolerance on a whole part comes with the part's key, which must first be translated into the
  // uid of its part view. For other kinds the key is already the reference. The lookup precedes
  // all writing, so its failure leaves the tolerance unchanged.
  if (main.appliedKind.Compare("part") && FAILED(writer->GetPartViewUid(main.appliedKey, reference))) return E_FAIL;
  QORStepXMLWriterService& s = *writer->GetService();
  const QORStepXMLNode& t = tolerance.element;
  s.AddChildWithAttribute(t, "AppliedTo", "uidRef", reference);
  if (!main.areaType.IsEmpty()) writer->AddChildWithText("AreaUnitType", main.areaType, t);
  writer->AddMeasureValue(t, main.value, "ToleranceValue", true);
  // The unit sizes depend on separate flags, so either can be written without the other, while the
  // tolerance value above is written in every case.
  if (main.firstUnitSize) writer->AddMeasureValue(t, main.firstSize, "FirstUnitSize", false);
  if (main.secondUnitSize) writer->AddMeasureValue(t, main.secondSize, "SecondUnitSize", false);
  if (main.unequal) writer->AddMeasureValue(t, main.displacement, "UnequallyDisposedToleranceZoneDisplacement", true);
  // One reference per datum system, in the order of the list; an empty list adds none.
  for (const QORUnicodeString& key : main.datumSystemKeys) s.AddChildWithAttribute(t, "DatumSystem", "uidRef", key);
  return S_OK;
}

HRESULT QORStepXMLPMIDimensionWriter::AddPMIGeometricalToleranceModifier(QORExchangePMIElement& tolerance,
                                                                         const QORUnicodeString& modifier) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, tolerance, writer)) return E_FAIL;
  QORStepXMLWriterService& s = *writer->GetService();
  // The container is shared by the modifiers of a tolerance: the first call creates it and a
  // second finds it, giving one Modifiers element with two GeometricToleranceModifierEnum
  // children.
  QORStepXMLNode modifiers = tolerance.element.GetChild("Modifiers");
  if (modifiers.IsNull()) modifiers = s.CreateElement(tolerance.element, "Modifiers");
  return s.AddChildWithValue(modifiers, "GeometricToleranceModifierEnum", modifier);
}

// The link is stored on the tolerance and names the segment by its key, so the segment needs its
// key before this call. Two segments give two relationship elements.
HRESULT QORStepXMLPMIDimensionWriter::AddPMICompositeSegment(QORExchangePMIElement& tolerance,
                                                             const QORUnicodeString& segmentKey) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, tolerance, writer) || segmentKey.IsEmpty()) return E_FAIL;
  QORStepXMLWriterService& s = *writer->GetService();
  const QORStepXMLNode relation = s.CreateElement(tolerance.element, "GeometricToleranceRelationship", "");
  s.MakeUniqueUid(relation, "");
  s.AddChildWithAttribute(relation, "Related", "uidRef", segmentKey);
  return s.AddChildWithNestedValue(relation, "RelationType", "ClassString", "composite");
}

HRESULT QORStepXMLPMIDimensionWriter::CreatePMIToleranceZone(QORExchangePMIElement& tolerance,
                                                             const QORUnicodeString& form,
                                                             QORExchangePMIElement& zone) {
  // The zone's part key selects the document, not the tolerance's. The zone has no element yet,
  // and of the tolerance only the key is needed, to refer to it.
  QORStepXMLWriterPS* writer = GetPartWriter(zone.partKey);
  if (!writer || tolerance.key.IsEmpty()) return E_FAIL;
  return writer->CreateToleranceZone(zone.partKey, zone.element, form, tolerance.key);
}

// The definition extends an existing zone, so CreatePMIToleranceZone has to come first; a zone
// handle without an element is refused.
HRESULT QORStepXMLPMIDimensionWriter::AddPMIProjectedZoneDefinition(QORExchangePMIElement& zone,
                                                                    const QORUnicodeString& aspectKey,
                                                                    const QORExchangePMIMeasure& length) {
  QORStepXMLWriterPS* writer = nullptr;
  if (!Target(*this, zone, writer)) return E_FAIL;
  return writer->AddProjectedZoneDefinition(zone.element, aspectKey, length);
}
