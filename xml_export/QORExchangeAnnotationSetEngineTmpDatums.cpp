// The annotation-set engine's converters of datum targets, datums and datum systems.
#include "QORExchangeAnnotationSetEngineTmp.h"

namespace {

// The texts every PMI item gives.
struct ItemTexts {
  // The identifier indexes _KeysById once an item is written. The converters put the address of
  // part.key into their handles, so an ItemTexts must outlive the handles built on it.
  QORUnicodeString identifier, name, description;
  QORExchangePMIPartRecord part;
};

// Dereferences the item without a test; the three converters return E_FAIL for a null interface
// before they call it.
ItemTexts TextsOf(const QORIExchangePMI_var& item) {
  ItemTexts t;
  item->GetIdentifier(t.identifier);
  item->GetName(t.name);
  item->GetDescription(t.description);
  item->GetPartRecord(t.part);
  return t;
}

}  // namespace

// Fails before anything is written when the item lacks either interface. The writer fills
// `element` and `key` through the pointers in the handle, which is why the key can be recorded
// only after the create call.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDatumTarget(const QORBaseUnknown_var& item, QORUnicodeString& key) {
  const QORIExchangePMI_var pmi(item);
  const QORIExchangePMIDatumTarget_var target(item);
  if (!pmi || !target) return E_FAIL;
  const ItemTexts t = TextsOf(pmi);
  QORUnicodeString type, targetId;
  QORListValGeometricItemForPMI geometry;
  target->GetTargetType(type);
  target->GetTargetIdentifier(targetId);
  target->GetTargetGeometry(geometry);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &t.part.key};
  _Writer->CreatePMIDatumTarget(t.name, t.description, type, targetId, geometry, &handle);
  _KeysById[t.identifier] = key;
  return S_OK;
}

// Writes the datum first, then what it stands on: the shape aspect of its feature when that has a
// key, otherwise its datum targets. A failure in the second step returns E_FAIL with the datum
// element already created and `key` filled, but without an entry in _KeysById.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDatum(const QORBaseUnknown_var& item, QORUnicodeString& key) {
  const QORIExchangePMI_var pmi(item);
  const QORIExchangePMIDatum_var datum(item);
  if (!pmi || !datum) return E_FAIL;
  const ItemTexts t = TextsOf(pmi);
  QORUnicodeString label;
  datum->GetLabel(label);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &t.part.key};
  _Writer->CreatePMIDatum(t.name, t.description, label, &handle);

  QORBaseUnknown_var feature;
  QORUnicodeString aspectKey;
  // Only S_OK counts as having a feature; another success code such as S_FALSE gives a null aspect
  // and leads to the targets.
  const QORIExchangePMIShapeAspect_var aspect = datum->GetFeatureAspect(feature) == S_OK ? QORIExchangePMIShapeAspect_var(feature)
                                                                                          : QORIExchangePMIShapeAspect_var();
  if (aspect) {
    ShapeAspectIdentification identification;
    aspect->GetIdentification(identification);
    aspectKey = FindKey(identification.identifier);
    // The derived interface is asked for first, so an aspect that answers it goes to its own
    // converter. The results are not tested: a conversion that yields no key leaves aspectKey
    // empty, and the datum then falls back to its targets.
    if (aspectKey.IsEmpty()) {
      if (QORIExchangePMIDerivedShapeAspect_var(feature))
        ConvertDerivedShapeAspect(feature, aspectKey);
      else
        ConvertShapeAspect(feature, aspectKey);
    }
  }
  // A key is set only inside the branch where `aspect` is valid, so `aspect` can be dereferenced
  // here. A key alone is not enough: the element behind it must exist and have text or children.
  if (!aspectKey.IsEmpty()) {
    QORStepXMLNode featureElement = FindShapeElement(aspectKey);
    if (featureElement.IsNull() || (!featureElement.HasText() && !featureElement.HasChildren())) {
      _Why = "its feature has no shape element";
      return E_FAIL;
    }
    // The feature may belong to another part than the datum, so its handle carries the part key of
    // the aspect and not t.part.key.
    QORExchangePMIPartRecord aspectPart;
    aspect->GetPartRecord(aspectPart);
    PMIElementHandle featureHandle{&featureElement, &aspectKey, &aspectPart.key};
    _Writer->AddPMIDatumFeature(key, &featureHandle);
  } else {
    // Targets are looked up, not converted, so they must have been converted before the datum. The
    // first one that fails ends the datum, with the earlier ones already added; an empty list adds
    // nothing and still succeeds.
    QORExchangePMIList targets;
    datum->GetTargets(targets);
    for (const QORBaseUnknown_var& entry : targets) {
      const QORIExchangePMI_var target(entry);
      if (!target) {
        _Why = "one of its targets is no PMI item";
        return E_FAIL;
      }
      QORUnicodeString targetIdentifier;
      target->GetIdentifier(targetIdentifier);
      const QORUnicodeString targetKey = FindKey(targetIdentifier);
      if (targetKey.IsEmpty()) {
        _Why = QORUnicodeString("its target ") + targetIdentifier + " is not written";
        return E_FAIL;
      }
      _Writer->AddPMIDatumTarget(&handle, targetKey);
    }
  }
  // Reached only when the feature or the targets went through, so a datum that failed is not found
  // by its identifier later.
  _KeysById[t.identifier] = key;
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDatumSystem(const QORBaseUnknown_var& item, QORUnicodeString& key) {
  const QORIExchangePMI_var pmi(item);
  const QORIExchangePMIDatumSystem_var system(item);
  if (!pmi || !system) return E_FAIL;
  const ItemTexts t = TextsOf(pmi);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &t.part.key};
  // The system element must exist before its compartments, which are added to it through the same
  // handle.
  _Writer->CreatePMINamedDatumSystem(t.name, t.description, &handle);
  // Unused compartments keep an empty label, which ConvertCompartment skips with S_FALSE: labels
  // "A", "" and "C" lead to two attempts at a compartment.
  QORUnicodeString labels[3];
  system->GetCompartmentLabels(labels[0], labels[1], labels[2]);
  // A compartment that cannot be written leaves the others and the system's result as they are.
  for (const QORUnicodeString& label : labels) ConvertCompartment(label, t.part.key, system, handle);
  _KeysById[t.identifier] = key;
  return S_OK;
}

namespace {

// The key of the datum a datum system's label designates: E_FAIL when none, when it is no PMI
// item, or when it could not be written (an element that is in no file cannot be referred to).
HRESULT DatumKeyOf(QORExchangeAnnotationSetEngineTmp& engine, const QORIExchangePMIDatumSystem_var& system,
                   const QORUnicodeString& label, bool& found, QORUnicodeString& key) {
  // A label without a datum gives S_OK with `found` false and `key` untouched, and the callers
  // differ on it: ConvertCompartment goes on with an empty datum key, ConvertCommonDatum fails. A
  // datum that exists but yields no key is E_FAIL for both.
  QORBaseUnknown_var datum;
  found = system->GetDatum(label, datum) == S_OK && datum;
  if (!found) return S_OK;
  if (!QORIExchangePMI_var(datum)) return E_FAIL;
  if (FAILED(engine.ConvertOrFind(datum, "QORIExchangePMIDatum", key)) || key.IsEmpty()) return E_FAIL;
  return S_OK;
}

}  // namespace

// Resolves the datum before it adds anything, so a datum that cannot be written leaves no
// compartment behind. The compartment is then added to the system, and common datums and modifiers
// are added to the compartment.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertCompartment(const QORUnicodeString& label,
                                                              const QORUnicodeString& partKey,
                                                              const QORIExchangePMIDatumSystem_var& system,
                                                              PMIElementHandle& systemHandle) {
  if (label.IsEmpty()) return S_FALSE;
  bool found = false;
  QORUnicodeString datumKey;
  if (FAILED(DatumKeyOf(*this, system, label, found, datumKey))) return E_FAIL;
  QORStepXMLNode element;
  QORUnicodeString compartmentKey;
  PMIElementHandle compartment{&element, &compartmentKey, &partKey};
  _Writer->AddPMIDatumReferenceCompartment(&systemHandle, datumKey, &compartment);
  QORListValQORUnicodeString common;
  system->GetCommonDatumLabels(label, common);
  // The first common label that is empty or cannot be converted ends the compartment with S_OK:
  // what was added stays, and neither the later labels nor the compartment's modifiers are
  // written.
  for (const QORUnicodeString& commonLabel : common)
    if (commonLabel.IsEmpty() || FAILED(ConvertCommonDatum(commonLabel, system, compartment))) return S_OK;
  QORListValQORExchangePMIModifier modifiers;
  system->GetModifiers(label, modifiers);
  for (const QORExchangePMIModifier& modifier : modifiers) _Writer->AddPMIDatumReferenceModifier(&compartment, modifier);
  return S_OK;
}

// Adds one further datum to a compartment as a reference element of its own, in the compartment's
// part. Its modifiers are read by its own label and attached to that reference, not to the
// compartment.
HRESULT QORExchangeAnnotationSetEngineTmp::ConvertCommonDatum(const QORUnicodeString& label,
                                                              const QORIExchangePMIDatumSystem_var& system,
                                                              PMIElementHandle& compartmentHandle) {
  bool found = false;
  QORUnicodeString datumKey;
  if (FAILED(DatumKeyOf(*this, system, label, found, datumKey)) || !found) return E_FAIL;
  QORStepXMLNode element;
  QORUnicodeString elementKey;
  PMIElementHandle reference{&element, &elementKey, compartmentHandle.partKey};
  _Writer->AddPMIDatumReferenceElement(&compartmentHandle, datumKey, &reference);
  QORListValQORExchangePMIModifier modifiers;
  system->GetModifiers(label, modifiers);
  for (const QORExchangePMIModifier& modifier : modifiers) _Writer->AddPMIDatumReferenceModifier(&reference, modifier);
  return S_OK;
}
