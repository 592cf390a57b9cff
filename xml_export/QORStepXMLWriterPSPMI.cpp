// The product-structure writer's builders of semantic PMI: shape elements with their geometry,
// components and relationships, datums, datum targets, datum systems with their compartments,
// reference elements and modifiers.
#include "QORStepXMLPMIReport.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The handle stores its element as an untyped pointer, so the cast holds only if the caller put
// the address of a QORStepXMLNode there. A null handle and a handle without a slot both give null,
// which lets callers test once before storing a node.
QORStepXMLNode* SlotOf(PMIElementHandle* handle) { return handle ? static_cast<QORStepXMLNode*>(handle->element) : nullptr; }

// Writes through the pointer to the caller's own string. A handle that carries no key is accepted
// and simply does not learn the uid.
void SetKey(PMIElementHandle* handle, const QORUnicodeString& uid) {
  if (handle && handle->key) *handle->key = uid;
}

// The fallback is static because a reference is returned and must outlive the call. A missing
// handle and a missing part key both end as a lookup of the empty key.
const QORUnicodeString& PartKeyOf(const PMIElementHandle* handle) {
  static const QORUnicodeString kNone;
  return handle && handle->partKey ? *handle->partKey : kNone;
}

}  // namespace

// The node comes back by value, but copies share one body, so children added to the result land in
// the document. An unknown part gives a null node, which callers must test before building under
// it.
QORStepXMLNode QORStepXMLWriterPS::PartViewOf(const QORUnicodeString& partKey) const {
  const auto it = _PartViewsByProductName.find(partKey);
  return it == _PartViewsByProductName.end() ? QORStepXMLNode() : it->second;
}

// A type is mandatory on this route, whereas CreateShapeElementFromIdentification accepts an empty
// one and then leaves "xsi:type" out.
HRESULT QORStepXMLWriterPS::CreateShapeElement(const QORUnicodeString& name, const QORUnicodeString& type,
                                               const QORUnicodeString& description, PMIElementHandle* handle) {
  if (type.IsEmpty()) return E_FAIL;
  ShapeAspectIdentification identification;
  identification.name = name;
  identification.description = description;
  identification.typeName = type;
  return CreateShapeElementFromIdentification(identification, handle);
}

// The part view is looked up before anything is created, so a failure leaves the document, the
// handle's slot and its key as they were. On success the handle gets both the node and its uid,
// and later calls use these to extend the element or to refer to it.
HRESULT QORStepXMLWriterPS::CreateShapeElementFromIdentification(const ShapeAspectIdentification& identification,
                                                                 PMIElementHandle* handle) {
  if (!_Service || !handle) return E_FAIL;
  const QORStepXMLNode view = PartViewOf(PartKeyOf(handle));
  // The report names the element by its name and falls back to the identifier when the name is
  // empty.
  if (view.IsNull()) {
    // An element outside every document would hand out a uid that no file holds.
    const QORUnicodeString what = identification.name.IsEmpty() ? identification.identifier : identification.name;
    QORStepXMLReportPMINotWritten(what, QORUnicodeString("its part ") + PartKeyOf(handle) + " has no part view in the document");
    return E_FAIL;
  }
  QORStepXMLWriterService& s = *_Service;
  QORStepXMLNode element;
  s.CreateChild("ShapeElement", view, element, true);
  // The type name comes without a prefix: "Datum" is written as "n0:Datum".
  if (!identification.typeName.IsEmpty()) s.SetAttribute(element, "xsi:type", "n0:" + identification.typeName);
  const QORUnicodeString uid = s.MakeUniqueUid(element, {});
  s.AddChildWithNestedValue(element, "Description", "CharacterString", identification.description);
  s.AddChildWithNestedValue(element, "Name", "CharacterString", identification.name);
  if (QORStepXMLNode* slot = SlotOf(handle)) *slot = element;
  SetKey(handle, uid);
  return S_OK;
}

// Works in two passes. The first collects one key per entry, making a new shape element for each
// geometry entry, and the second writes the references in entry order. Entries component "a",
// geometry, component "b" give references to "a", the new element's uid and "b". With no entries
// the list element is still created, empty, and the result is S_OK.
HRESULT QORStepXMLWriterPS::AddComponents(const QORUnicodeString& listName, const QORStepXMLNode& parent,
                                          const QORListValQORExchangePMIComponentEntry& entries) {
  if (!_Service || parent.IsNull()) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  // The geometry entries' own shape elements come first: the schema puts "ShapeElement" before a
  // composite's "Components".
  std::vector<QORUnicodeString> keys;
  HRESULT result = S_OK;
  for (const QORExchangePMIComponentEntry& entry : entries) {
    if (entry.kind == QORExchangePMIComponentEntry::kComponent && !entry.key.IsEmpty()) {
      keys.push_back(entry.key);
    } else if (entry.kind == QORExchangePMIComponentEntry::kGeometry) {
      QORStepXMLNode element;
      s.CreateChild("ShapeElement", parent, element, true);
      keys.push_back(s.MakeUniqueUid(element, {}));
      AddGeometryReference(element, entry.item);
    } else {
      // An entry of another kind, or a component without a key, ends the collection. The keys
      // gathered before it are still listed below, so E_FAIL can come with a partly filled list.
      result = E_FAIL;
      break;
    }
  }
  QORStepXMLNode list;
  s.CreateChild(listName, parent, list, true);
  for (const QORUnicodeString& key : keys) s.AddChildWithAttribute(list, "ShapeElement", "uidRef", key);
  return result;
}

// Makes one holder element per entry with a single reference inside, instead of one common list.
// Only components with a key are accepted, since no shape element is made here for geometry. A
// refused entry stops the loop and the holders already written stay; an empty list writes nothing
// and gives S_OK.
HRESULT QORStepXMLWriterPS::AddReferenceList(const QORUnicodeString& element, const QORUnicodeString& reference,
                                             const QORStepXMLNode& parent,
                                             const QORListValQORExchangePMIComponentEntry& entries) {
  if (!_Service) return E_FAIL;
  for (const QORExchangePMIComponentEntry& entry : entries) {
    if (entry.kind != QORExchangePMIComponentEntry::kComponent || entry.key.IsEmpty()) return E_FAIL;
    QORStepXMLNode holder;
    _Service->CreateChild(element, parent, holder, true);
    AddReference(reference, entry.key, holder);
  }
  return S_OK;
}

// Each pair of file and entity gets one external reference object, and later uses only refer to
// its uid. Two shape elements that name entity "12" of the same file yield one
// ExternalRefBaseObject and two references to it.
HRESULT QORStepXMLWriterPS::AddGeometryReference(const QORStepXMLNode& shapeElement, const GeometricItemForPMI& item,
                                                  const QORUnicodeString& name) {
  if (!_Service || shapeElement.IsNull()) return E_FAIL;
  // "#12" of one part's file is not "#12" of another's.
  const QORUnicodeString key = QORStepXMLWriterService::JoinKey({item.fileReference, item.entity});
  auto it = _ExternalReferenceUids.find(key);
  if (it == _ExternalReferenceUids.end()) {
    QORStepXMLWriterService& s = *_Service;
    QORStepXMLNode reference;
    // The object goes into the data container, not under the shape element, because shape elements
    // of other parts of the tree may refer to it too.
    s.CreateChild("ExternalRefBaseObject", _DataContainer, reference, true);
    const QORUnicodeString uid = s.MakeUniqueUid(reference, {});
    s.SetAttribute(reference, "typeRef", "AdvancedFace");
    s.SetAttribute(reference, "URL", item.fileReference);
    s.AddChildWithNestedValue(reference, "extIdRef", "FreeFormatIdentifier", "#" + item.entity);
    // Taking over the iterator of the new entry lets the return below serve both the found and the
    // newly made case.
    it = _ExternalReferenceUids.emplace(key, uid).first;
  }
  return AddReference(name, it->second, shapeElement);
}

// The key is written as given, with no check that an element carries it, so callers pass a uid
// they have already obtained.
HRESULT QORStepXMLWriterPS::AddReference(const QORUnicodeString& name, const QORUnicodeString& key,
                                         const QORStepXMLNode& parent) {
  if (!_Service) return E_FAIL;
  QORStepXMLNode reference;
  _Service->CreateChild(name, parent, reference, true);
  _Service->SetAttribute(reference, "uidRef", key);
  return S_OK;
}

// The flag `reference` decides what `value` means. With child "Base" and value "u1", true writes a
// Base element whose "uidRef" is "u1", and false writes a Base element whose text is "u1". The new
// outer node is handed back through `element` for further children.
HRESULT QORStepXMLWriterPS::AddElementWithChild(const QORStepXMLNode& parent, QORStepXMLNode& element,
                                                const QORUnicodeString& name, const QORUnicodeString& child,
                                                const QORUnicodeString& value, bool reference, bool uid) {
  if (!_Service) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  s.CreateChild(name, parent, element, true);
  if (uid) s.MakeUniqueUid(element, {});
  if (reference) return AddReference(child, value, element);
  s.AddChildWithValue(element, child, value);
  return S_OK;
}

// For callers that need no access to the new element: the local node may go out of scope because
// the parent holds the element.
HRESULT QORStepXMLWriterPS::AddNestedChild(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                           const QORUnicodeString& child, const QORUnicodeString& value,
                                           bool reference, bool uid) {
  QORStepXMLNode element;
  return AddElementWithChild(parent, element, name, child, value, reference, uid);
}

// The system's "Constituents" element is looked up first and created only when missing, so all
// compartments of one system share one list. The handle is required here, unlike in
// AddDatumReferenceElement.
HRESULT QORStepXMLWriterPS::AddDatumReferenceCompartment(const QORStepXMLNode& system,
                                                         const QORUnicodeString& datumKey, PMIElementHandle* handle) {
  if (!_Service || system.IsNull() || !handle) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORStepXMLNode constituents = system.GetChild("Constituents");
  if (constituents.IsNull()) s.CreateChild("Constituents", system, constituents, true);
  QORStepXMLNode compartment;
  s.CreateChild("DatumReferenceCompartment", constituents, compartment, true);
  SetKey(handle, s.MakeUniqueUid(compartment, {}));
  // Without a datum key the compartment has no direct "Base"; its datums can then come from the
  // "CommonDatumList" that AddDatumReferenceElement puts into it.
  if (!datumKey.IsEmpty()) AddReference("Base", datumKey, compartment);
  if (QORStepXMLNode* slot = SlotOf(handle)) *slot = compartment;
  return S_OK;
}

// Call once per datum of a common datum: the first call creates the compartment's list and later
// calls reuse it. "Base" is written unconditionally, so the datum key must be filled. A null
// handle is allowed because SetKey and SlotOf both check for it.
HRESULT QORStepXMLWriterPS::AddDatumReferenceElement(const QORStepXMLNode& compartment,
                                                     const QORUnicodeString& datumKey, PMIElementHandle* handle) {
  if (!_Service || compartment.IsNull()) return E_FAIL;
  QORStepXMLWriterService& s = *_Service;
  QORStepXMLNode list = compartment.GetChild("CommonDatumList");
  if (list.IsNull()) s.CreateChild("CommonDatumList", compartment, list, true);
  QORStepXMLNode element;
  s.CreateChild("DatumReferenceElement", list, element, true);
  SetKey(handle, s.MakeUniqueUid(element, {}));
  AddReference("Base", datumKey, element);
  if (QORStepXMLNode* slot = SlotOf(handle)) *slot = element;
  return S_OK;
}

// Repeated calls for one element collect under a single "Modifiers" child, each adding a child
// called `name` with `text` as its value.
HRESULT QORStepXMLWriterPS::AddModifier(const QORStepXMLNode& element, const QORUnicodeString& name,
                                        const QORUnicodeString& text) {
  if (!_Service || element.IsNull()) return E_FAIL;
  QORStepXMLNode modifiers = element.GetChild("Modifiers");
  if (modifiers.IsNull()) _Service->CreateChild("Modifiers", element, modifiers, true);
  return _Service->AddChildWithValue(modifiers, name, text);
}

// The datum must already have text or children; attributes alone do not count, so a bare element
// is refused before "Targets" is created. Further targets of the same datum join the existing
// list.
HRESULT QORStepXMLWriterPS::AddDatumTargetReference(const QORStepXMLNode& datum, const QORUnicodeString& targetKey) {
  if (!_Service || datum.IsNull() || (!datum.HasText() && !datum.HasChildren())) return E_FAIL;
  QORStepXMLNode targets = datum.GetChild("Targets");
  if (targets.IsNull()) _Service->CreateChild("Targets", datum, targets, true);
  QORStepXMLNode reference;
  _Service->CreateChild("DatumTarget", targets, reference, true);
  return _Service->SetAttribute(reference, "uidRef", targetKey);
}
