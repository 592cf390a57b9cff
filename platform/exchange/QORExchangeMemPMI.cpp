// In-memory semantic PMI: shape aspects, datum targets, datums and datum systems.
#include "QORExchangeMemPMI.h"

#include <string>

#include "QORDXApplicativeDataMapping.h"
#include "QORExchangeMemSupport.h"

using qor_mem::Answer;

namespace {

// Turns plain pointers into counted handles for a query's answer. Null pointers are skipped, so
// the result can be shorter than the input, but the order is kept. The input vector itself owns
// nothing: its objects must still be alive when this runs.
template <class T>
QORExchangePMIList Handles(const std::vector<T*>& objects) {
  QORExchangePMIList list;
  for (T* object : objects)
    if (object) list.Append(object->Handle());
  return list;
}

}  // namespace

// Looks up each face in the mapping to the written file's numbers. A face with no number is left
// out without an error, and with no mapping at all the list is empty. For faces {12, 15}, where 12
// has the numbers {40, 95} and 15 has none, the result is one item with the text "12" and the
// entity "95". The aspect and target queries call this each time, so their answers follow the
// mapping's current state.
QORListValGeometricItemForPMI QORExchangeMemPMIGeometricItems(const std::vector<int>& faces,
                                                             const QORUnicodeString& geometryFile) {
  QORListValGeometricItemForPMI items;
  const QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::GetInstance();
  for (const int face : faces) {
    QORDXApplicativeDataMapping::Numbers numbers;
    // The last number is that of the latest write of the file.
    if (!mapping || FAILED(mapping->LocateInputID(face, &numbers, nullptr)) || numbers.IsEmpty()) continue;
    GeometricItemForPMI item;
    item.texts.Append(QORUnicodeString(std::to_string(face)));
    item.text = "AdvancedFace";
    // The list counts from 1, so the index Size() is its last element; the IsEmpty test above
    // keeps this from reading position 0.
    item.entity = QORUnicodeString(std::to_string(numbers[numbers.Size()]));
    item.fileReference = geometryFile;
    items.Append(std::move(item));
  }
  return items;
}

// ---------------------------------------------------------------------------------------------
// Shape aspects

QOR_MEM_META(QORExchangeMemPMIShapeAspect, QORBaseUnknown)

QORExchangeMemPMIShapeAspect& QORExchangeMemPMIShapeAspect::Make(QORExchangeMemAnnotationSetRepresentation& owner,
                                                                 const QORUnicodeString& identifier) {
  auto* aspect = new QORExchangeMemPMIShapeAspect;
  // Adopt takes over the new object's first reference, so the aspect is released if a later step
  // throws. The cast picks the interface through which the handle reaches the object.
  const auto handle = QORBaseUnknown_var::Adopt(static_cast<QORIExchangePMIShapeAspect*>(aspect));
  aspect->identification.identifier = identifier;
  aspect->identification.kind = 1;
  // The local handle ends with this method, so the reference returned below relies on the one the
  // owner keeps. Don't use it beyond the owner's life.
  owner.Keep(handle);
  return *aspect;
}

HRESULT QORExchangeMemPMIShapeAspect::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePMIShapeAspect::kIID) return Answer<QORIExchangePMIShapeAspect>(this, out);
  // The second interface is answered only with the derived flag set, so callers can recognise a
  // derived aspect by querying for it. Set the flag before handing the aspect out, since COM
  // expects an object's answers not to change.
  if (out && derived && iid == QORIExchangePMIDerivedShapeAspect::kIID)
    return Answer<QORIExchangePMIDerivedShapeAspect>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPMIShapeAspect::GetIdentification(ShapeAspectIdentification& out) {
  out = identification;
  return S_OK;
}
HRESULT QORExchangeMemPMIShapeAspect::IsComposite(bool& out) {
  out = composite;
  return S_OK;
}
HRESULT QORExchangeMemPMIShapeAspect::GetSubAspects(QORExchangePMIList& aspects) {
  aspects = Handles(components);
  return S_OK;
}
HRESULT QORExchangeMemPMIShapeAspect::GetGeometricItems(QORListValGeometricItemForPMI& items) {
  // Worked out at query time, not stored: the entity numbers depend on what the mapping knows at
  // that moment.
  items = QORExchangeMemPMIGeometricItems(faces, geometryFile);
  return S_OK;
}
HRESULT QORExchangeMemPMIShapeAspect::GetPartRecord(QORExchangePMIPartRecord& out) {
  out = part;
  return S_OK;
}
HRESULT QORExchangeMemPMIShapeAspect::GetDerivedFrom(QORExchangePMIList& aspects) {
  // Gives the same components as GetSubAspects. Whether they are parts or sources is told by the
  // composite and derived flags, which neither method tests.
  aspects = Handles(components);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Items

QOR_MEM_META(QORExchangeMemPMIItem, QORBaseUnknown)

QORExchangeMemPMIItem& QORExchangeMemPMIItem::Make(QORExchangeMemAnnotationSetRepresentation& owner, Kind kind,
                                                   const QORUnicodeString& identifier) {
  auto* item = new QORExchangeMemPMIItem;
  const auto handle = QORBaseUnknown_var::Adopt(static_cast<QORIExchangePMI*>(item));
  // The kind decides which interfaces QueryInterface grants, so it has to be set before the item
  // goes to the owner.
  item->kind = kind;
  item->identifier = identifier;
  owner.Keep(handle);
  return *item;
}

HRESULT QORExchangeMemPMIItem::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  // One class serves every kind of item. The general interface is answered for each, the three
  // special ones just for the matching kind: a datum refuses the datum target interface although
  // the class has its methods.
  if (iid == QORIExchangePMI::kIID) return Answer<QORIExchangePMI>(this, out);
  if (kind == kDatumTarget && iid == QORIExchangePMIDatumTarget::kIID)
    return Answer<QORIExchangePMIDatumTarget>(this, out);
  if (kind == kDatum && iid == QORIExchangePMIDatum::kIID) return Answer<QORIExchangePMIDatum>(this, out);
  if (kind == kDatumSystem && iid == QORIExchangePMIDatumSystem::kIID)
    return Answer<QORIExchangePMIDatumSystem>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemPMIItem::GetName(QORUnicodeString& out) {
  out = name;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetDescription(QORUnicodeString& out) {
  out = description;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetIdentifier(QORUnicodeString& out) {
  out = identifier;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetPartRecord(QORExchangePMIPartRecord& out) {
  out = part;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetAppliedShapeAspects(QORExchangePMIList& aspects) {
  aspects = Handles(appliesTo);
  return S_OK;
}

HRESULT QORExchangeMemPMIItem::GetTargetType(QORUnicodeString& out) {
  out = targetType;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetTargetIdentifier(QORUnicodeString& out) {
  out = targetId;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetTargetGeometry(QORListValGeometricItemForPMI& items) {
  items = QORExchangeMemPMIGeometricItems(targetFaces, geometryFile);
  return S_OK;
}

HRESULT QORExchangeMemPMIItem::GetLabel(QORUnicodeString& out) {
  out = label;
  return S_OK;
}
HRESULT QORExchangeMemPMIItem::GetFeatureAspect(QORBaseUnknown_var& aspect) {
  // Without a feature the handle is emptied and S_FALSE returned, which still passes SUCCEEDED;
  // test for S_OK or look at the handle.
  aspect = feature ? feature->Handle() : QORBaseUnknown_var();
  return feature ? S_OK : S_FALSE;
}
HRESULT QORExchangeMemPMIItem::GetTargets(QORExchangePMIList& out) {
  out = Handles(targets);
  return S_OK;
}

HRESULT QORExchangeMemPMIItem::GetCompartmentLabels(QORUnicodeString& first, QORUnicodeString& second,
                                                    QORUnicodeString& third) {
  first = compartments[0].label;
  second = compartments[1].label;
  third = compartments[2].label;
  return S_OK;
}

// Finds the reference with a given label among the compartments and their common references, or
// null. The pointer leads into this item's own compartments, so it is good only until they change.
const QORExchangeMemPMIItem::Reference* QORExchangeMemPMIItem::Find(const QORUnicodeString& wanted) const {
  // Without this an empty text would match the first compartment that has no label.
  if (wanted.IsEmpty()) return nullptr;
  // All compartments are tried before any common reference. If compartment 1 has a common
  // reference "B" and compartment 2 is itself labelled "B", the answer is compartment 2.
  for (const Compartment& c : compartments)
    if (c.label == wanted) return &c;
  for (const Compartment& c : compartments)
    for (const Reference& r : c.common)
      if (r.label == wanted) return &r;
  return nullptr;
}

HRESULT QORExchangeMemPMIItem::GetDatum(const QORUnicodeString& wanted, QORBaseUnknown_var& datum) {
  const Reference* r = Find(wanted);
  // An unknown label and a reference without a datum both end in an empty handle and S_FALSE, so
  // the caller can't tell them apart.
  datum = r && r->datum ? r->datum->Handle() : QORBaseUnknown_var();
  return datum ? S_OK : S_FALSE;
}

HRESULT QORExchangeMemPMIItem::GetCommonDatumLabels(const QORUnicodeString& wanted, QORListValQORUnicodeString& labels) {
  labels.Clear();
  // Compares with the compartments' own labels instead of using Find, since the labels wanted are
  // those inside a compartment. If a compartment "A-B" holds A and B, asking for "A-B" gives A and
  // B, while "A" gives an empty list unless a compartment bears that label.
  for (const Compartment& c : compartments)
    if (!wanted.IsEmpty() && c.label == wanted) {
      for (const Reference& r : c.common) labels.Append(r.label);
      // Stops at the first match, so a second compartment with the same label adds nothing.
      break;
    }
  return S_OK;
}

HRESULT QORExchangeMemPMIItem::GetModifiers(const QORUnicodeString& wanted, QORListValQORExchangePMIModifier& modifiers) {
  modifiers.Clear();
  // An unknown label gives an empty list with S_OK, just like a reference that has no modifiers.
  if (const Reference* r = Find(wanted))
    for (const QORExchangePMIModifier& m : r->modifiers) modifiers.Append(m);
  return S_OK;
}
