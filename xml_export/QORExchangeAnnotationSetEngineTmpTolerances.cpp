// The annotation-set engine's converters of dimensional sizes, dimensional locations and
// geometric tolerances.
//
// A tolerance's key is recorded as soon as its element exists, and the tolerance is marked as
// being converted until its details are written: a tolerance reached again meanwhile (applied to
// one that is applied to it, a composite segment naming it) is found instead of converted without
// end; the cycle is reported, the reference back written to the element already there, a segment
// that is the tolerance itself left out.
#include "QORExchangeAnnotationSetEngineTmp.h"
#include "QORExchangeErr.h"
#include "QORIExchangePMIDimensions.h"

namespace {

// Shared by the kind table and the composite segments, so that both hand ConvertOrFind the same
// text.
constexpr const char* kToleranceKind = "QORIExchangePMIGeometricalTolerance";

// The common reads of an item.
struct ItemData {
  // The list of aspects counts from 1, like the other QORExchangePMIList values here. As with
  // part.key, whose address goes into the handles, the data must live as long as the handle that
  // uses it.
  QORUnicodeString name, identifier;
  QORExchangePMIPartRecord part;
  QORExchangePMIList aspects;
};

// False means the item lacks the common PMI interface, and `data` is then left as it was. The
// results of the single reads are not tested, so a text that could not be read is not told apart
// from an empty one.
bool Read(const QORBaseUnknown_var& item, ItemData& data) {
  const QORIExchangePMI_var pmi(item);
  if (!pmi) return false;
  pmi->GetName(data.name);
  pmi->GetIdentifier(data.identifier);
  pmi->GetPartRecord(data.part);
  pmi->GetAppliedShapeAspects(data.aspects);
  return true;
}

// The kind name of a PMI item: the last of these it answers; empty for none.
QORUnicodeString KindOf(const QORBaseUnknown_var& item) {
  // Pairs the text that ConvertOrFind takes as the kind with the interface that proves it.
  struct Kind {
    const char* name;
    const IID* iid;
  };
  static const Kind kKinds[] = {
      {"QORIExchangePMIDatum", &QORIExchangePMIDatum::kIID},
      {"QORIExchangePMIDatumTarget", &QORIExchangePMIDatumTarget::kIID},
      {"QORIExchangePMIDatumSystem", &QORIExchangePMIDatumSystem::kIID},
      {"QORIExchangePMIDimensionalSize", &kIID_QORIExchangePMIDimensionalSize},
      {"QORIExchangePMIDimensionalLocation", &kIID_QORIExchangePMIDimensionalLocation},
      {kToleranceKind, &kIID_QORIExchangePMIGeometricalTolerance},
  };
  // The loop does not stop at a match, so the order of the table decides: an item that answers
  // both the datum and the geometrical tolerance interface is reported as a tolerance.
  QORUnicodeString found;
  for (const Kind& kind : kKinds) {
    // Reset for each kind, so that an answer to an earlier query cannot count for this one.
    void* answer = nullptr;
    if (item && SUCCEEDED(item->QueryInterface(*kind.iid, &answer)) && answer) {
      item->Release();  // the reference the answer added, which is the object's
      found = kind.name;
    }
  }
  return found;
}

}  // namespace

// Must be asked before ConvertOrFind, which would hand back the recorded key without a report. An
// item that cannot be read is no cycle. The message needs a sink, but the result does not depend
// on one.
bool QORExchangeAnnotationSetEngineTmp::IsPMICycle(const QORUnicodeString& from, const QORBaseUnknown_var& to) {
  ItemData other;
  if (!Read(to, other) || !_Converting.contains(other.identifier)) return false;
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.PMICycle", {other.name, from});
  return true;
}

// Resolves the aspect before it creates the element, so an item without a usable aspect leaves
// nothing written. _Why receives the reason for the cases that the caller could not tell from
// E_FAIL alone.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDimensionalSize(const QORBaseUnknown_var& item,
                                                                  QORUnicodeString& key) {
  const QORIExchangePMIDimensionalSize_var size(item);
  ItemData data;
  if (!size || !Read(item, data)) return E_FAIL;
  QORUnicodeString type, selection, aspectKey;
  size->GetTypeName(type);
  size->GetAngleSelection(selection);
  // Only the first aspect: a size measures one feature.
  if (data.aspects.IsEmpty()) {
    _Why = "it applies to no shape aspect";
    return E_FAIL;
  }
  // A conversion that succeeds without a key counts as a failure too, since the size would have
  // nothing to refer to.
  if (FAILED(FindOrConvertAspect(data.aspects[1], aspectKey)) || aspectKey.IsEmpty()) {
    _Why = "the shape aspect it applies to is not written";
    return E_FAIL;
  }
  // Decides which create call is used: an angular size passes on the angle selection and drops the
  // type name, any other size does the reverse.
  bool angular = false;
  size->IsAngular(angular);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &data.part.key};
  if (angular)
    _Writer->CreatePMIAngularSize(data.name, selection, &handle);
  else
    _Writer->CreatePMIDimensionalSize(data.name, type, &handle);
  _Writer->AddPMIDimAppliedTo(&handle, aspectKey);
  // The size item itself carries the value. If that step fails, the result is E_FAIL although the
  // element exists and `key` is filled.
  return ConvertDimensionValue(QORIExchangePMIDimension_var(item), handle);
}

// Works like the size, but between two aspects: both ends come from the first location element,
// and both must have keys before anything is created.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDimensionalLocation(const QORBaseUnknown_var& item,
                                                                      QORUnicodeString& key) {
  const QORIExchangePMIDimensionalLocation_var location(item);
  ItemData data;
  if (!location || !Read(item, data)) return E_FAIL;
  QORUnicodeString selection;
  bool angular = false;
  location->GetAngleSelection(selection);
  location->IsAngular(angular);
  QORExchangePMIList elements;
  location->GetLocationElements(elements);
  // The test for an empty list keeps elements[1] from being read out of range. An empty list and
  // an element of another kind both end as a null `first`, so one test covers them.
  const QORIExchangePMIDimensionalLocationElement_var first(elements.IsEmpty() ? QORBaseUnknown_var() : elements[1]);
  if (!first) {
    _Why = "it has no location element";
    return E_FAIL;
  }
  bool directed = false;
  QORBaseUnknown_var origin, target;
  QORUnicodeString type, originKey, targetKey;
  first->IsDirected(directed);
  first->GetOrigin(origin);
  first->GetTarget(target);
  first->GetTypeName(type);
  // The origin is tried first; when it fails, the target is not converted at all.
  if (FAILED(FindOrConvertAspect(origin, originKey)) || originKey.IsEmpty() ||
      FAILED(FindOrConvertAspect(target, targetKey)) || targetKey.IsEmpty()) {
    _Why = "its origin or target is not a shape aspect written";
    return E_FAIL;
  }
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &data.part.key};
  if (angular)
    _Writer->CreatePMIAngularLocation(data.name, selection, &handle);
  else
    _Writer->CreatePMIDimensionalLocation(data.name, type, directed, &handle);
  _Writer->AddPMIDimOriginAndTarget(&handle, originKey, targetKey);
  // Here the value is read from the location element, not from the item as it is for a size.
  return ConvertDimensionValue(QORIExchangePMIDimension_var(elements[1]), handle);
}

// Shared by sizes and locations, and called when the dimension element exists. Of the values,
// tolerances and fits read, only the first record of each is written.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDimensionValue(const QORIExchangePMIDimension_var& dimension,
                                                                 PMIElementHandle& handle) {
  if (!dimension) return E_FAIL;
  std::vector<QORExchangePMIValueRecord> values;
  std::vector<QORExchangePMIToleranceRecord> tolerances;
  std::vector<QORExchangePMIFitsRecord> fits;
  dimension->GetValues({}, values);
  dimension->GetTolerances(tolerances);
  dimension->GetFits(fits);
  if (values.empty()) {
    _Why = "it has no value";
    return E_FAIL;
  }
  QORExchangePMIValueRecord& record = values.front();
  // True only when both lists are empty: one fit and no tolerance gives false. It is worked out
  // before AddPMIDimValue because the handle passes its address to the writer.
  bool plain = tolerances.empty() && fits.empty();
  QORStepXMLNode element;
  // Points into `values` and at the locals above, so they must stay unchanged and alive until the
  // last call that takes it.
  PMIValueHandle value{&plain, &record.measure, &element};
  // Comes before the calls below that take the value handle, since they extend the value it
  // describes.
  _Writer->AddPMIDimValue(&handle, &value);
  // Formats belong to the value and flags to the whole dimension, hence the two different handles.
  // Both lists count from 1.
  for (int i = 1; i <= record.formats.Size(); ++i) _Writer->AddPMIDimValueFormat(&value, record.formats[i]);
  for (int i = 1; i <= record.flags.Size(); ++i) _Writer->AddPMIDimFlag(&handle, record.flags[i]);
  if (!tolerances.empty()) _Writer->AddPMIDimValueWithTolerances(&value, tolerances.front().lower, tolerances.front().upper);
  if (!fits.empty()) _Writer->AddPMIDimLimitsAndFits(&value, fits.front().texts[0], fits.front().texts[1], fits.front().texts[2]);
  return S_OK;
}

// Creates the element, records its key, marks the tolerance and only then writes the details.
// Example: T1 is applied to T2 and T2 to T1. While T1 is marked, its details convert T2; T2 then
// meets T1 in _Converting, the cycle is reported, and T2 refers to the key recorded for T1.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertGeometricalTolerance(const QORBaseUnknown_var& item,
                                                                       QORUnicodeString& key) {
  const QORIExchangePMIGeometricalTolerance_var tolerance(item);
  ItemData data;
  if (!tolerance || !Read(item, data)) return E_FAIL;
  QORUnicodeString type;
  tolerance->GetTypeName(type);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &data.part.key};
  _Writer->CreatePMIGeometricalTolerance(data.name, type, &handle);
  // Known from here on: what refers back to the tolerance while its details are written finds
  // its element.
  if (!key.IsEmpty()) _KeysById[data.identifier] = key;
  // The flag is false when the identifier was in the set already. Only the call that inserted it
  // erases it, so a nested call cannot clear the mark of an outer one.
  const bool converting = _Converting.insert(data.identifier).second;
  // The result is not passed on: the element exists by now, so details that stop early still leave
  // the tolerance with S_OK.
  ConvertToleranceElement(tolerance, data.name, data.part, handle);
  if (converting) _Converting.erase(data.identifier);
  return S_OK;
}

// Tries a shape aspect first, then another PMI item, and takes the part when there is neither.
// `kind` tells the writer which of them `key` names; `partKey` is the part of the thing applied
// to, which may differ from the tolerance's own.
HRESULT QORExchangeAnnotationSetEngineTmp::ResolveAppliedTo(const QORIExchangePMIGeometricalTolerance_var& tolerance,
                                                            const QORUnicodeString& name, QORUnicodeString& key,
                                                            QORUnicodeString& kind, QORUnicodeString& partKey) {
  if (!tolerance) return E_FAIL;
  QORBaseUnknown_var aspect, other;
  QORExchangePMIPartRecord record;
  tolerance->GetAppliedTo(aspect, other, record);
  if (aspect) {
    kind = "shape aspect";
    // An aspect without this interface leaves partKey at the value the caller gave it.
    if (const QORIExchangePMIShapeAspect_var shapeAspect(aspect); shapeAspect) {
      QORExchangePMIPartRecord aspectPart;
      shapeAspect->GetPartRecord(aspectPart);
      partKey = aspectPart.key;
    }
    return SUCCEEDED(FindOrConvertAspect(aspect, key)) && !key.IsEmpty() ? S_OK : E_FAIL;
  }
  if (other) {
    // ConvertOrFind has to be told the kind, so an item that answers none of the known kinds
    // cannot be converted.
    const QORUnicodeString otherKind = KindOf(other);
    ItemData target;
    if (otherKind.IsEmpty() || !Read(other, target)) return E_FAIL;
    kind = "pmi";
    partKey = target.part.key;
    // The key was recorded before the other tolerance was marked, so it can be looked up. If its
    // element got no key, the lookup is empty and the result is E_FAIL, but the recursion still
    // ends here.
    if (IsPMICycle(name, other)) {
      key = FindKey(target.identifier);
      return key.IsEmpty() ? E_FAIL : S_OK;
    }
    return ConvertOrFind(other, otherKind, key);
  }
  // A part needs no conversion: its key serves both as the reference and as the part key.
  kind = "part";
  key = record.key;
  partKey = key;
  return S_OK;
}

// The first element supplies the values, datum systems, modifiers and zones; the later ones only
// name composite segments. The steps run in the order main element, modifiers, segments, zones,
// and an early return keeps what was written so far.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertToleranceElement(
    const QORIExchangePMIGeometricalTolerance_var& tolerance, const QORUnicodeString& name,
    const QORExchangePMIPartRecord& part, PMIElementHandle& handle) {
  // Starts as the tolerance's own part, so the zones still have one when nothing better is
  // resolved.
  QORUnicodeString appliedKey, appliedKind, appliedPart = part.key;
  // A failure is tolerated: the main element is then written with whatever applied key was found,
  // possibly an empty one.
  ResolveAppliedTo(tolerance, name, appliedKey, appliedKind, appliedPart);
  QORExchangePMIList elements;
  tolerance->GetElements(elements);
  const QORIExchangePMIGeometricalToleranceElem_var first(elements.IsEmpty() ? QORBaseUnknown_var() : elements[1]);
  if (!first) return E_FAIL;
  // `flag` and `unused` only take outputs that the calls insist on; they are not read afterwards.
  bool flag = false, unused = false, hasFirst = false, hasSecond = false, unequal = false;
  QORExchangePMIMeasure value, firstSize, secondSize, displacement;
  QORUnicodeString areaType;
  first->GetToleranceValue(flag, value);
  first->GetUnitSizes(hasFirst, unused, firstSize, areaType, hasSecond, secondSize);
  first->GetUnequalDisplacement(unequal, displacement);
  QORExchangePMIList systems;
  QORListValQORUnicodeString modifiers, systemKeys;
  first->GetDatumSystems(systems);
  first->GetModifiers(modifiers);
  // The keys are gathered first because the main element takes them in one call. One system that
  // fails ends the details before that call, so values, modifiers, segments and zones are missing
  // too.
  for (const QORBaseUnknown_var& system : systems) {
    QORUnicodeString systemKey;
    if (FAILED(ConvertOrFind(system, "QORIExchangePMIDatumSystem", systemKey))) return E_FAIL;
    systemKeys.Append(systemKey);
  }
  _Writer->SetPMIGeometricalToleranceMainElement(value, unequal, displacement, hasFirst, firstSize, areaType, hasSecond,
                                                 secondSize, &systemKeys, &appliedKey, appliedKind, &handle);
  for (const QORUnicodeString& modifier : modifiers) _Writer->AddPMIGeometricalToleranceModifier(&handle, modifier);
  // The result is dropped, so a segment that fails does not keep the zones from being written.
  ConvertCompositeSegments(elements, name, handle);

  QORExchangePMIList zones;
  first->GetZones(zones);
  for (const QORBaseUnknown_var& z : zones) {
    const QORIExchangePMIToleranceZone_var zone(z);
    if (!zone) continue;
    QORUnicodeString form, zoneKey;
    zone->GetFormType(form);
    QORStepXMLNode zoneElement;
    // Zones go to the part of what the tolerance applies to, not necessarily to the tolerance's
    // own part.
    PMIElementHandle zoneHandle{&zoneElement, &zoneKey, &appliedPart};
    _Writer->CreatePMIToleranceZone(&handle, form, &zoneHandle);
    QORExchangePMIList projections;
    zone->GetProjections(projections);
    for (const QORBaseUnknown_var& p : projections) {
      const QORIExchangePMIToleranceZoneProjection_var projection(p);
      QORBaseUnknown_var aspect;
      // A null projection leaves `aspect` null, which ends the loop below before GetLength could
      // be called on it.
      if (projection) projection->GetShapeAspect(aspect);
      QORUnicodeString aspectKey;
      // A projection without a shape aspect written ends the zone's projections.
      if (!aspect || FAILED(FindOrConvertAspect(aspect, aspectKey)) || aspectKey.IsEmpty()) break;
      QORExchangePMIMeasure length;
      projection->GetLength(length);
      _Writer->AddPMIProjectedZoneDefinition(&zoneHandle, aspectKey, length);
    }
  }
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertCompositeSegments(const QORExchangePMIList& elements,
                                                                    const QORUnicodeString& name,
                                                                    PMIElementHandle& handle) {
  // Starts at 2 because element 1 is the tolerance's main element. With three elements where the
  // second names the tolerance itself, the cycle test skips that one and only the third is added.
  for (int i = 2; i <= elements.Size(); ++i) {
    const QORIExchangePMIGeometricalToleranceElem_var element(elements[i]);
    QORBaseUnknown_var segment;
    if (element) element->GetSegmentTolerance(segment);
    // An element that names no segment ends the list; segments added before it stay.
    if (!segment) return E_FAIL;
    // The tolerance itself, or one being converted, is no further segment.
    if (IsPMICycle(name, segment)) continue;
    QORUnicodeString segmentKey;
    if (FAILED(ConvertOrFind(segment, kToleranceKind, segmentKey))) return E_FAIL;
    _Writer->AddPMICompositeSegment(&handle, segmentKey);
  }
  return S_OK;
}
