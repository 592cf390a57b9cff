/*
 * Turns dimensional sizes, dimensional locations and geometric tolerances into calls on a writer,
 * and leaves lookups and the conversion of what they refer to to a context. Sizes and locations
 * resolve their shape aspects first, then create the element and share one routine for the value.
 * A tolerance is created first, its key recorded and its identifier held in _Converting, because
 * its details can lead back to it through the context. The handle filled by the create call is
 * passed to the later calls, so creation has to come first.
 */
#include "QORExchangePMIDimensionConverters.h"

#include "QORExchangeErr.h"

namespace {

using Item = QORExchangePMIConversionContext::Item;

// The kind handed to the context for composite segments, which are themselves tolerances.
constexpr const char* kTolerance = "QORIExchangePMIGeometricalTolerance";

// The tolerance's identifier held in the set while it is converted.
class Converting {
 public:
  // insert().second is true only when the identifier was new. The object remembers this so that a
  // nested one for the same identifier leaves the entry alone.
  Converting(std::unordered_set<QORUnicodeString>& set, const QORUnicodeString& identifier)
      : set_(set), identifier_(identifier), added_(set.insert(identifier).second) {}
  // Runs on every way out of the scope, including an exception, so no identifier stays marked
  // after its conversion.
  ~Converting() {
    if (added_) set_.erase(identifier_);
  }
  // A copy would erase the identifier when it is destroyed, while the original still stands for a
  // running conversion.
  Converting(const Converting&) = delete;
  Converting& operator=(const Converting&) = delete;

 private:
  // Held by reference, so the set must outlive the object; here it is a member of the converters.
  std::unordered_set<QORUnicodeString>& set_;
  QORUnicodeString identifier_;
  bool added_;
};

}  // namespace

// For callers that do not need the aspect's part. Null is caught before the context is asked, and
// success without a key becomes E_FAIL, so S_OK promises a usable key.
HRESULT QORExchangePMIDimensionConverters::AspectKey(const QORBaseUnknown_var& aspect, QORUnicodeString& key) {
  if (!aspect) return E_FAIL;
  QORUnicodeString partKey;
  return SUCCEEDED(_Context.AspectKey(aspect, key, partKey)) && !key.IsEmpty() ? S_OK : E_FAIL;
}

// Compares identifiers, not object pointers, so two interfaces of one item match. An item that
// cannot be read counts as no cycle and is left for the caller's next step to deal with.
bool QORExchangePMIDimensionConverters::IsCycle(const Item& from, const QORBaseUnknown_var& to) {
  Item other;
  if (FAILED(_Context.ReadItem(to, other)) || !_Converting.contains(other.identifier)) return false;
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.PMICycle", {other.name, from.name});
  return true;
}

// A missing aspect or one without a key fails before the element is created. After that, only the
// value can still make the result E_FAIL.
HRESULT QORExchangePMIDimensionConverters::ConvertDimensionalSize(const QORBaseUnknown_var& object,
                                                                  QORUnicodeString& key) {
  const QORIExchangePMIDimensionalSize_var size(object.Get());
  Item item;
  if (!size || FAILED(_Context.ReadItem(object, item))) return E_FAIL;
  QORUnicodeString type, selection, aspectKey;
  size->GetTypeName(type);
  size->GetAngleSelection(selection);
  // Only the first aspect: a size measures one feature.
  if (item.aspects.empty() || FAILED(AspectKey(item.aspects.front(), aspectKey))) return E_FAIL;
  bool angular = false;
  size->IsAngular(angular);
  // Element and key start empty for the writer to fill; the part key is given, since it decides
  // which part's document receives the element.
  QORExchangePMIElement handle{{}, {}, item.partKey};
  if (angular)
    _Writer.CreatePMIAngularSize(item.name, selection, handle);
  else
    _Writer.CreatePMIDimensionalSize(item.name, type, handle);
  // Copied out right after creation, so the caller has the key even when the value below fails.
  key = handle.key;
  _Writer.AddPMIDimAppliedTo(handle, aspectKey);
  return ConvertDimensionValue(QORIExchangePMIDimension_var(object.Get()), handle);
}

HRESULT QORExchangePMIDimensionConverters::ConvertDimensionalLocation(const QORBaseUnknown_var& object,
                                                                      QORUnicodeString& key) {
  const QORIExchangePMIDimensionalLocation_var location(object.Get());
  Item item;
  if (!location || FAILED(_Context.ReadItem(object, item))) return E_FAIL;
  QORUnicodeString selection;
  bool angular = false;
  location->GetAngleSelection(selection);
  location->IsAngular(angular);
  QORListVal<QORBaseUnknown_var> elements;
  location->GetLocationElements(elements);
  // Must come before elements[1]: the list counts from 1, and an empty one has no such entry.
  if (elements.IsEmpty()) return E_FAIL;
  const QORIExchangePMIDimensionalLocationElement_var first(elements[1].Get());
  if (!first) return E_FAIL;
  bool directed = false;
  QORBaseUnknown_var origin, target;
  QORUnicodeString type, originKey, targetKey;
  first->IsDirected(directed);
  first->GetOrigin(origin);
  first->GetTarget(target);
  first->GetTypeName(type);
  // Both ends are needed before the location is created; a missing origin also keeps the target
  // from being converted.
  if (FAILED(AspectKey(origin, originKey)) || FAILED(AspectKey(target, targetKey))) return E_FAIL;
  QORExchangePMIElement handle{{}, {}, item.partKey};
  if (angular)
    _Writer.CreatePMIAngularLocation(item.name, selection, handle);
  else
    _Writer.CreatePMIDimensionalLocation(item.name, type, directed, handle);
  key = handle.key;
  _Writer.AddPMIDimOriginAndTarget(handle, originKey, targetKey);
  // The value belongs to the location element, so that is asked for the dimension interface, not
  // the item.
  return ConvertDimensionValue(QORIExchangePMIDimension_var(elements[1].Get()), handle);
}

HRESULT QORExchangePMIDimensionConverters::ConvertDimensionValue(const QORIExchangePMIDimension_var& dimension,
                                                                 QORExchangePMIElement& handle) {
  if (!dimension) return E_FAIL;
  std::vector<QORExchangePMIValueRecord> values;
  std::vector<QORExchangePMIToleranceRecord> tolerances;
  std::vector<QORExchangePMIFitsRecord> fits;
  dimension->GetValues({}, values);
  dimension->GetTolerances(tolerances);
  dimension->GetFits(fits);
  // Tested before front(), which is undefined on an empty vector. A dimension without a value
  // fails even if it has tolerances or fits.
  if (values.empty()) return E_FAIL;
  const QORExchangePMIValueRecord& record = values.front();
  // The first member is `plain`: one tolerance and no fits makes it false. The measure is copied,
  // and the empty element is there for AddPMIDimValue to fill before the later calls use it.
  QORExchangePMIValue value{tolerances.empty() && fits.empty(), record.measure, {}};
  _Writer.AddPMIDimValue(handle, value);
  for (int i = 1; i <= record.formats.Size(); ++i) _Writer.AddPMIDimValueFormat(handle, value, record.formats[i]);
  for (int i = 1; i <= record.flags.Size(); ++i) _Writer.AddPMIDimFlag(handle, record.flags[i]);
  if (!tolerances.empty())
    _Writer.AddPMIDimValueWithTolerances(handle, value, tolerances.front().lower, tolerances.front().upper);
  if (!fits.empty()) _Writer.AddPMIDimLimitsAndFits(handle, value, fits.front());
  return S_OK;
}

// S_OK means that the tolerance was created, not that its details are complete: the result of
// ConvertToleranceElement is dropped.
HRESULT QORExchangePMIDimensionConverters::ConvertGeometricalTolerance(const QORBaseUnknown_var& object,
                                                                       QORUnicodeString& key) {
  const QORIExchangePMIGeometricalTolerance_var tolerance(object.Get());
  Item item;
  if (!tolerance || FAILED(_Context.ReadItem(object, item))) return E_FAIL;
  QORUnicodeString text, type;
  tolerance->GetText(text);
  tolerance->GetTypeName(type);
  QORExchangePMIElement handle{{}, {}, item.partKey};
  _Writer.CreatePMIGeometricalTolerance(item.name, text, type, handle);
  key = handle.key;
  // Known from here on: what refers back to the tolerance while its details are written finds
  // its element.
  if (!key.IsEmpty()) _Context.RecordKey(item.identifier, key);
  // Needs a name to live until the end of the method; a temporary would unmark the tolerance
  // before its details are written. The key is recorded first, so a marked tolerance can be found
  // by its identifier if it has one.
  const Converting guard(_Converting, item.identifier);
  ConvertToleranceElement(tolerance, item, handle);
  return S_OK;
}

// Picks the aspect over the other item and the other item over the part. S_OK for an aspect or in
// a cycle means that `key` is not empty.
HRESULT QORExchangePMIDimensionConverters::ResolveAppliedTo(const QORIExchangePMIGeometricalTolerance_var& tolerance,
                                                            const Item& item, QORUnicodeString& key,
                                                            QORUnicodeString& kind, QORUnicodeString& partKey) {
  QORBaseUnknown_var aspect, other;
  QORListValQORUnicodeString record;
  tolerance->GetAppliedTo(aspect, other, record);
  if (aspect) {
    kind = "shape aspect";
    // Asks the context directly instead of the class's own AspectKey, because the aspect's part
    // key is needed for the zones.
    return SUCCEEDED(_Context.AspectKey(aspect, key, partKey)) && !key.IsEmpty() ? S_OK : E_FAIL;
  }
  if (other) {
    const QORUnicodeString otherKind = _Context.KindOf(other);
    if (otherKind.IsEmpty()) return E_FAIL;
    kind = "pmi";
    Item target;
    if (FAILED(_Context.ReadItem(other, target))) return E_FAIL;
    partKey = target.partKey;
    // Checked before ConvertOrFind so that the way back is reported and not followed. The
    // reference uses the key recorded when the other tolerance was created, and fails if there was
    // none.
    if (IsCycle(item, other)) {
      key = _Context.FindKey(target.identifier);
      return key.IsEmpty() ? E_FAIL : S_OK;
    }
    return _Context.ConvertOrFind(other, otherKind, key);
  }
  kind = "part";
  // The first text of the record is the part; an empty record falls back to the tolerance's own
  // part. With no record and item.partKey "P1", both key and partKey become "P1".
  key = record.IsEmpty() ? item.partKey : record[1];
  partKey = key;
  return S_OK;
}

// Collects the main element completely before it writes anything, then adds modifiers, segments
// and zones to the same handle. Only the first element is read for values; the rest are left to
// ConvertCompositeSegments.
HRESULT QORExchangePMIDimensionConverters::ConvertToleranceElement(
    const QORIExchangePMIGeometricalTolerance_var& tolerance, const Item& item, QORExchangePMIElement& handle) {
  QORExchangePMIDimensionOperations::MainElement main;
  QORUnicodeString appliedPartKey;
  ResolveAppliedTo(tolerance, item, main.appliedKey, main.appliedKind, appliedPartKey);
  QORListVal<QORBaseUnknown_var> elements;
  tolerance->GetElements(elements);
  if (elements.IsEmpty()) return E_FAIL;
  const QORIExchangePMIGeometricalToleranceElem_var first(elements[1].Get());
  if (!first) return E_FAIL;
  bool flag = false, unused = false;
  first->GetToleranceValue(flag, main.value);
  first->GetUnitSizes(main.firstUnitSize, unused, main.firstSize, main.areaType, main.secondUnitSize, main.secondSize);
  first->GetUnequalDisplacement(main.unequal, main.displacement);
  QORListVal<QORBaseUnknown_var> systems;
  QORListValQORUnicodeString modifiers;
  first->GetDatumSystems(systems);
  first->GetModifiers(modifiers);
  // A datum system that fails stops the details before the main element is written, so a set of
  // references is not written in part.
  for (int i = 1; i <= systems.Size(); ++i) {
    QORUnicodeString systemKey;
    if (FAILED(_Context.ConvertOrFind(systems[i], "QORIExchangePMIDatumSystem", systemKey))) return E_FAIL;
    main.datumSystemKeys.push_back(systemKey);
  }
  _Writer.SetPMIGeometricalToleranceMainElement(main, handle);
  for (int i = 1; i <= modifiers.Size(); ++i) _Writer.AddPMIGeometricalToleranceModifier(handle, modifiers[i]);
  // Its result is ignored, so the zones follow even when a segment could not be converted.
  ConvertCompositeSegments(elements, item, handle);

  QORListVal<QORBaseUnknown_var> zones;
  first->GetZones(zones);
  for (int z = 1; z <= zones.Size(); ++z) {
    const QORIExchangePMIToleranceZone_var zone(zones[z].Get());
    if (!zone) continue;
    QORUnicodeString form;
    zone->GetFormType(form);
    // The zone gets the part of what the tolerance applies to, as ResolveAppliedTo found it.
    QORExchangePMIElement zoneHandle{{}, {}, appliedPartKey};
    _Writer.CreatePMIToleranceZone(handle, form, zoneHandle);
    QORListVal<QORBaseUnknown_var> projections;
    zone->GetProjections(projections);
    for (int p = 1; p <= projections.Size(); ++p) {
      const QORIExchangePMIToleranceZoneProjection_var projection(projections[p].Get());
      QORBaseUnknown_var aspect;
      if (projection) projection->GetShapeAspect(aspect);
      QORUnicodeString aspectKey;
      // Covers a null projection too, since `aspect` is then null, so GetLength below is called
      // only on a valid one. The break ends this zone's projections; the next zone is still
      // written.
      if (FAILED(AspectKey(aspect, aspectKey))) break;
      QORExchangePMIMeasure length;
      projection->GetLength(length);
      _Writer.AddPMIProjectedZoneDefinition(zoneHandle, aspectKey, length);
    }
  }
  return S_OK;
}

HRESULT QORExchangePMIDimensionConverters::ConvertCompositeSegments(const QORListVal<QORBaseUnknown_var>& elements,
                                                                    const Item& item, QORExchangePMIElement& handle) {
  // Element 1 is the main one, so a single-element tolerance has no segments and succeeds at once.
  // A cycle skips just that segment, while a missing or failed one ends the loop and keeps those
  // added before.
  for (int i = 2; i <= elements.Size(); ++i) {
    const QORIExchangePMIGeometricalToleranceElem_var element(elements[i].Get());
    QORBaseUnknown_var segment;
    if (element) element->GetSegmentTolerance(segment);
    if (!segment) return E_FAIL;
    // A segment that is the tolerance itself, or one being converted, is no further segment.
    if (IsCycle(item, segment)) continue;
    QORUnicodeString segmentKey;
    if (FAILED(_Context.ConvertOrFind(segment, kTolerance, segmentKey))) return E_FAIL;
    _Writer.AddPMICompositeSegment(handle, segmentKey);
  }
  return S_OK;
}
