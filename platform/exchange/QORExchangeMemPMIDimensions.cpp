/*
 * Answers the dimension and geometric tolerance interfaces straight from the public fields of
 * plain records. A caller asks a record for an interface through QueryInterface, then calls
 * getters that copy fields out and return S_OK whether or not the fields were filled, so an unset
 * value shows as its default and not as a failure. Containment goes downwards: a location hands
 * out its elements, a tolerance its elements, a tolerance element its zones, a zone its
 * projections, as base handles to be queried again. Nothing is cached, so a field changed between
 * two calls shows in the second.
 */
#include "QORExchangeMemPMIDimensions.h"

#include "QORExchangeMemSupport.h"

using qor_mem::Answer;
using qor_mem::Meta;

namespace {

// Gives a base handle for each entry, in the vector's order. Entries are neither tested nor
// compared, so duplicates stay and the list ends up as long as the vector.
template <class T>
void HandOut(const std::vector<T>& from, QORListVal<QORBaseUnknown_var>& to) {
  // A list reused for a second call would otherwise keep its first answer: two old entries and
  // three items would give five instead of three.
  to.Clear();
  for (const T& item : from) to.Append(QORBaseUnknown_var(item.Get()));
}
// The common interface of an item, else its base's answer.
template <class T>
HRESULT AnswerPMI(T* self, const IID& iid, void** out) {
  // The test on out comes first, so that a null pointer goes on to the base and nothing is handed
  // out through it here.
  if (out && iid == QORIExchangePMI::kIID) return Answer<QORIExchangePMI>(self, out);
  // The qualified name switches off virtual dispatch. A plain call would return to the override
  // that called this helper and recurse without end.
  return self->QORBaseUnknown::QueryInterface(iid, out);
}

}  // namespace

// ---- Common

HRESULT QORExchangeMemPMICommon::GetName(QORUnicodeString& out) {
  out = name;
  return S_OK;
}
HRESULT QORExchangeMemPMICommon::GetDescription(QORUnicodeString& out) {
  out = description;
  return S_OK;
}
HRESULT QORExchangeMemPMICommon::GetIdentifier(QORUnicodeString& out) {
  out = identifier;
  return S_OK;
}
HRESULT QORExchangeMemPMICommon::GetPartRecord(QORExchangePMIPartRecord& out) {
  out = part;
  return S_OK;
}
// With no aspects the caller's list is still emptied, so an empty list after S_OK means that none
// were recorded.
HRESULT QORExchangeMemPMICommon::GetAppliedShapeAspects(QORExchangePMIList& aspects) {
  HandOut(appliesTo, aspects);
  return S_OK;
}

// ---- Values

HRESULT QORExchangeMemPMIValues::GetValues(const QORUnicodeString&, std::vector<QORExchangePMIValueRecord>& out) {
  // The selector has no effect and is left unnamed: whatever the caller passes, it gets the full
  // list.
  out = values;
  return S_OK;
}

// Tolerances are not paired with values here. The two vectors are filled separately and may differ
// in length.
HRESULT QORExchangeMemPMIValues::GetTolerances(std::vector<QORExchangePMIToleranceRecord>& out) {
  out = tolerances;
  return S_OK;
}

HRESULT QORExchangeMemPMIValues::GetFits(std::vector<QORExchangePMIFitsRecord>& out) {
  out = fits;
  return S_OK;
}

// ---- Sizes

const QORMetaClass* QORExchangeMemPMIDimensionalSize::MetaObject() {
  // The static slot belongs to this class alone and lasts as long as the program. The base given
  // to Meta is QORBaseUnknown, so the two field-holding base classes do not appear as parents.
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIDimensionalSize", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIDimensionalSize::GetMetaObject() const { return MetaObject(); }

// Tries the size's own interface, then the general dimension. A request for QORIExchangePMI fails
// both tests and is met by AnswerPMI, which passes anything else to QORBaseUnknown.
HRESULT QORExchangeMemPMIDimensionalSize::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIDimensionalSize::kIID) return Answer<QORIExchangePMIDimensionalSize>(this, out);
  if (out && iid == QORIExchangePMIDimension::kIID) return Answer<QORIExchangePMIDimension>(this, out);
  return AnswerPMI(this, iid, out);
}

HRESULT QORExchangeMemPMIDimensionalSize::GetTypeName(QORUnicodeString& out) {
  out = type;
  return S_OK;
}
HRESULT QORExchangeMemPMIDimensionalSize::IsAngular(bool& out) {
  out = angular;
  return S_OK;
}
// Copied without a look at angular, so a caller needs IsAngular to know whether the text applies.
HRESULT QORExchangeMemPMIDimensionalSize::GetAngleSelection(QORUnicodeString& out) {
  out = angleSelection;
  return S_OK;
}

// ---- Locations

const QORMetaClass* QORExchangeMemPMILocationElement::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMILocationElement", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMILocationElement::GetMetaObject() const { return MetaObject(); }

// Goes to QORBaseUnknown directly and not through AnswerPMI, because an element has no
// QORIExchangePMI base. Name, identifier and part record are found on the location that holds it.
HRESULT QORExchangeMemPMILocationElement::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIDimensionalLocationElement::kIID)
    return Answer<QORIExchangePMIDimensionalLocationElement>(this, out);
  if (out && iid == QORIExchangePMIDimension::kIID) return Answer<QORIExchangePMIDimension>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPMILocationElement::IsDirected(bool& out) {
  out = directed;
  return S_OK;
}
// An origin that was not set still gives S_OK, so it is the handle that a caller has to test.
HRESULT QORExchangeMemPMILocationElement::GetOrigin(QORBaseUnknown_var& out) {
  out = origin;
  return S_OK;
}
HRESULT QORExchangeMemPMILocationElement::GetTarget(QORBaseUnknown_var& out) {
  out = target;
  return S_OK;
}
HRESULT QORExchangeMemPMILocationElement::GetTypeName(QORUnicodeString& out) {
  out = type;
  return S_OK;
}

const QORMetaClass* QORExchangeMemPMIDimensionalLocation::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIDimensionalLocation", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIDimensionalLocation::GetMetaObject() const { return MetaObject(); }

// QORIExchangePMIDimension is not among the answers: a location has no value lists of its own, and
// a caller reads them from its elements.
HRESULT QORExchangeMemPMIDimensionalLocation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIDimensionalLocation::kIID)
    return Answer<QORIExchangePMIDimensionalLocation>(this, out);
  return AnswerPMI(this, iid, out);
}

HRESULT QORExchangeMemPMIDimensionalLocation::IsAngular(bool& out) {
  out = angular;
  return S_OK;
}
HRESULT QORExchangeMemPMIDimensionalLocation::GetAngleSelection(QORUnicodeString& out) {
  out = angleSelection;
  return S_OK;
}
// To read values, a caller queries a handed-out element for QORIExchangePMIDimension; for
// direction and ends, for QORIExchangePMIDimensionalLocationElement.
HRESULT QORExchangeMemPMIDimensionalLocation::GetLocationElements(QORListVal<QORBaseUnknown_var>& out) {
  HandOut(elements, out);
  return S_OK;
}

// ---- Zones

const QORMetaClass* QORExchangeMemPMIZoneProjection::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIZoneProjection", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIZoneProjection::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemPMIZoneProjection::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIToleranceZoneProjection::kIID)
    return Answer<QORIExchangePMIToleranceZoneProjection>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPMIZoneProjection::GetShapeAspect(QORBaseUnknown_var& out) {
  out = aspect;
  return S_OK;
}
HRESULT QORExchangeMemPMIZoneProjection::GetLength(QORExchangePMIMeasure& out) {
  out = length;
  return S_OK;
}

const QORMetaClass* QORExchangeMemPMIToleranceZone::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIToleranceZone", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIToleranceZone::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemPMIToleranceZone::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIToleranceZone::kIID) return Answer<QORIExchangePMIToleranceZone>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPMIToleranceZone::GetFormType(QORUnicodeString& out) {
  out = form;
  return S_OK;
}
// A zone without projections gives an empty list and S_OK.
HRESULT QORExchangeMemPMIToleranceZone::GetProjections(QORListVal<QORBaseUnknown_var>& out) {
  HandOut(projections, out);
  return S_OK;
}

// ---- Tolerances

const QORMetaClass* QORExchangeMemPMIToleranceElement::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIToleranceElement", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIToleranceElement::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemPMIToleranceElement::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIGeometricalToleranceElem::kIID)
    return Answer<QORIExchangePMIGeometricalToleranceElem>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

// The flag is true even for a value left at its default, so a builder has to fill value before the
// element is read.
HRESULT QORExchangeMemPMIToleranceElement::GetToleranceValue(bool& flag, QORExchangePMIMeasure& out) {
  flag = true;
  out = value;
  return S_OK;
}
// Both sizes are written whatever their flags say. With firstUnitSize set and secondUnitSize not,
// first is true, second is false and secondOut holds just what secondSize holds, so a caller reads
// a size only after its flag.
HRESULT QORExchangeMemPMIToleranceElement::GetUnitSizes(bool& first, bool& unused, QORExchangePMIMeasure& firstOut,
                                                        QORUnicodeString& areaOut, bool& second,
                                                        QORExchangePMIMeasure& secondOut) {
  first = firstUnitSize;
  unused = false;
  firstOut = firstSize;
  areaOut = areaType;
  second = secondUnitSize;
  secondOut = secondSize;
  return S_OK;
}
// The displacement is copied even when unequal is false; only the flag tells whether it counts.
HRESULT QORExchangeMemPMIToleranceElement::GetUnequalDisplacement(bool& flag, QORExchangePMIMeasure& out) {
  flag = unequal;
  out = displacement;
  return S_OK;
}
// The entries are base handles already, so they are appended as they are, after the same clearing
// that HandOut does.
HRESULT QORExchangeMemPMIToleranceElement::GetDatumSystems(QORListVal<QORBaseUnknown_var>& out) {
  out.Clear();
  for (const QORBaseUnknown_var& system : datumSystems) out.Append(system);
  return S_OK;
}
HRESULT QORExchangeMemPMIToleranceElement::GetModifiers(QORListValQORUnicodeString& out) {
  out = modifiers;
  return S_OK;
}
// The end of a chain of segments shows as an empty handle, not as a failed result.
HRESULT QORExchangeMemPMIToleranceElement::GetSegmentTolerance(QORBaseUnknown_var& out) {
  out = segment;
  return S_OK;
}
HRESULT QORExchangeMemPMIToleranceElement::GetZones(QORListVal<QORBaseUnknown_var>& out) {
  HandOut(zones, out);
  return S_OK;
}

const QORMetaClass* QORExchangeMemPMIGeometricalTolerance::MetaObject() {
  static QORMetaSlot slot;
  return Meta(slot, "QORExchangeMemPMIGeometricalTolerance", QORBaseUnknown::MetaObject());
}
const QORMetaClass* QORExchangeMemPMIGeometricalTolerance::GetMetaObject() const { return MetaObject(); }

HRESULT QORExchangeMemPMIGeometricalTolerance::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIGeometricalTolerance::kIID)
    return Answer<QORIExchangePMIGeometricalTolerance>(this, out);
  return AnswerPMI(this, iid, out);
}

HRESULT QORExchangeMemPMIGeometricalTolerance::GetText(QORUnicodeString& out) {
  out = text;
  return S_OK;
}
HRESULT QORExchangeMemPMIGeometricalTolerance::GetTypeName(QORUnicodeString& out) {
  out = type;
  return S_OK;
}
HRESULT QORExchangeMemPMIGeometricalTolerance::GetElements(QORListVal<QORBaseUnknown_var>& out) {
  HandOut(elements, out);
  return S_OK;
}
// Fills all three answers and leaves the choice to the caller, who takes the first that is set.
// With only appliedItem filled, aspect comes back empty, item is the one to use and record is
// merely the part it belongs to.
HRESULT QORExchangeMemPMIGeometricalTolerance::GetAppliedTo(QORBaseUnknown_var& aspect, QORBaseUnknown_var& item,
                                                            QORExchangePMIPartRecord& record) {
  aspect = appliedAspect;
  item = appliedItem;
  // The inherited record, the same that GetPartRecord gives, so the two answers cannot disagree.
  record = part;
  return S_OK;
}
