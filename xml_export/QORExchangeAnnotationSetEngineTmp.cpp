// The annotation-set engine: its life cycle, the run over shape aspects and PMI kinds, and the
// conversion of shape aspects (the converters of the PMI kinds are in the files named for them).
#include "QORExchangeAnnotationSetEngineTmp.h"

#include <string>

#include "QORStepXMLPMIReport.h"
#include "QORTie.h"

namespace {

// The kinds in the order they are run, with the identifier the representation lists them by.
struct Kind {
  // Doubles as the lookup key into _Converters and as the kind named in the log, so it must match
  // a name filled in by Init letter for letter. For a name not in that table, Convert returns
  // E_FAIL before it records or reports anything.
  const char* name;
  const IID* iid;
};
// Run walks this table from top to bottom. The order decides only who is converted by the loop: an
// item that an earlier one refers to is converted through ConvertOrFind and skipped when its own
// kind comes up.
const Kind kKinds[] = {
    {"QORIExchangePMIDatumTarget", &QORIExchangePMIDatumTarget::kIID},
    {"QORIExchangePMIDatum", &QORIExchangePMIDatum::kIID},
    {"QORIExchangePMIDatumSystem", &QORIExchangePMIDatumSystem::kIID},
    {"QORIExchangePMIDimensionalSize", &kIID_QORIExchangePMIDimensionalSize},
    {"QORIExchangePMIDimensionalLocation", &kIID_QORIExchangePMIDimensionalLocation},
    {"QORIExchangePMIGeometricalTolerance", &kIID_QORIExchangePMIGeometricalTolerance},
};

// Gives an empty identifier when the item does not answer QORIExchangePMI.
QORUnicodeString IdentifierOf(const QORBaseUnknown_var& item) {
  QORUnicodeString identifier;
  if (const QORIExchangePMI_var pmi(item); pmi) pmi->GetIdentifier(identifier);
  return identifier;
}

// Marks an aspect as being converted for the time of its conversion.
class Converting {
 public:
  // insert().second is true only for the guard that added the identifier. A nested guard for the
  // same identifier gets false and leaves the mark for the outer one to remove.
  Converting(std::unordered_set<QORUnicodeString>& set, const QORUnicodeString& identifier)
      : set_(set), identifier_(identifier), inserted_(set.insert(identifier).second) {}
  ~Converting() {
    if (inserted_) set_.erase(identifier_);
  }
  // A copy would erase the mark a second time, or while the first guard still needs it.
  Converting(const Converting&) = delete;
  Converting& operator=(const Converting&) = delete;

 private:
  // Held by reference, so the set must outlive the guard; here it is a member of the engine and
  // the guards are locals of its methods.
  std::unordered_set<QORUnicodeString>& set_;
  QORUnicodeString identifier_;
  bool inserted_;
};

}  // namespace

const QORMetaClass* QORExchangeAnnotationSetEngineTmp::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORExchangeAnnotationSetEngineTmp", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORExchangeAnnotationSetEngineTmp::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* QORExchangeAnnotationSetEngineTmp::CreateComponent() {
  // The cast picks the interface through which the object is converted to QORBaseUnknown. The
  // engine's destructor is protected, so outside code cannot delete it through the engine type.
  return static_cast<QORIExchangeAnnotationSetGenericEngine*>(new QORExchangeAnnotationSetEngineTmp);
}

HRESULT QORExchangeAnnotationSetEngineTmp::InitFromDocument(const QORBaseUnknown_var&) { return E_NOTIMPL; }
HRESULT QORExchangeAnnotationSetEngineTmp::Close() { return E_NOTIMPL; }

// Must come before Run, which fails without a source. A null source is accepted here and only
// shows as E_FAIL in Run. Keys, failures and _LeftOut are not reset, so they carry over if the
// engine is used again.
HRESULT QORExchangeAnnotationSetEngineTmp::Init(const QORBaseUnknown_var& source) {
  _Source = source;
  _Converters["QORIExchangePMIDatumTarget"] = &QORExchangeAnnotationSetEngineTmp::ConvertDatumTarget;
  _Converters["QORIExchangePMIDatum"] = &QORExchangeAnnotationSetEngineTmp::ConvertDatum;
  _Converters["QORIExchangePMIDatumSystem"] = &QORExchangeAnnotationSetEngineTmp::ConvertDatumSystem;
  _Converters["QORIExchangePMIDimensionalSize"] = &QORExchangeAnnotationSetEngineTmp::ConvertDimensionalSize;
  _Converters["QORIExchangePMIDimensionalLocation"] = &QORExchangeAnnotationSetEngineTmp::ConvertDimensionalLocation;
  _Converters["QORIExchangePMIGeometricalTolerance"] = &QORExchangeAnnotationSetEngineTmp::ConvertGeometricalTolerance;
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::Run(const QORBaseUnknown_var& writer) {
  _Writer = QORIExchangeAnnotationSetWriter_var(writer);
  if (!_Writer) return E_FAIL;
  // Aspects go first so that the later kinds find their keys and elements. This fails only when
  // the source does not answer the representation interface; a single bad aspect does not stop the
  // run.
  if (FAILED(ConvertShapeAspects())) return E_FAIL;
  // A kind's failing item is left out and reported: the items after it, and the kinds after it,
  // are written all the same.
  for (const Kind& kind : kKinds) ConvertKind(kind.name, *kind.iid);
  // S_FALSE passes a FAILED test, so a caller that wants to know whether the output is complete
  // has to compare with S_OK. A component dropped to break a cycle counts as left out too.
  return _LeftOut ? S_FALSE : S_OK;
}

// Empty means either an unknown identifier or one recorded with an empty key. Callers treat both
// as not converted yet.
QORUnicodeString QORExchangeAnnotationSetEngineTmp::FindKey(const QORUnicodeString& identifier) const {
  const auto it = _KeysById.find(identifier);
  return it == _KeysById.end() ? QORUnicodeString() : it->second;
}

QORStepXMLNode QORExchangeAnnotationSetEngineTmp::FindShapeElement(const QORUnicodeString& key) const {
  const auto it = _ShapeElementsByKey.find(key);
  return it == _ShapeElementsByKey.end() ? QORStepXMLNode() : it->second;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertShapeAspects() {
  const QORIExchangeAnnotationSetRepresentation_var representation(_Source);
  if (!representation) return E_FAIL;
  QORExchangePMIList aspects;
  representation->GetDerivedShapeAspects(aspects);
  // The list is indexed from 1: with three aspects, i runs over 1, 2 and 3.
  for (int i = 1; i <= aspects.Size(); ++i) {
    const QORIExchangePMIShapeAspect_var aspect(aspects[i]);
    if (!aspect) {
      _LeftOut = true;
      QORStepXMLReportPMINotWritten(QORUnicodeString("shape aspect ") + QORUnicodeString(std::to_string(i)),
                                    "the annotation set gives no shape aspect there");
      continue;
    }
    ShapeAspectIdentification identification;
    aspect->GetIdentification(identification);
    // An aspect may have been written already as a component of an earlier one. If A is listed
    // first and derived from B, converting A writes B, and B is skipped at its own turn.
    if (!FindKey(identification.identifier).IsEmpty()) continue;
    QORUnicodeString key;
    // Listed aspects take the derived route whether or not they answer the derived interface. The
    // key is dropped here because RecordShapeElement has already stored it.
    ConvertDerivedShapeAspect(aspects[i], key);
  }
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertKind(const QORUnicodeString& kind, const IID& iid) {
  const QORIExchangeAnnotationSetRepresentation_var representation(_Source);
  if (!representation) return E_FAIL;
  QORExchangePMIList items;
  representation->GetItems(iid, items);
  for (int i = 1; i <= items.Size(); ++i) {
    if (!items[i]) {
      _LeftOut = true;
      QORStepXMLReportPMINotWritten(kind + " " + QORUnicodeString(std::to_string(i)), "the annotation set gives no item there");
      continue;
    }
    const QORUnicodeString identifier = IdentifierOf(items[i]);
    // The _Failed test keeps an item that failed as a reference of an earlier one from being run
    // and logged a second time.
    if (!FindKey(identifier).IsEmpty() || _Failed.contains(identifier)) continue;
    QORUnicodeString key;
    // The result can be ignored: Convert itself records the key or the failure.
    Convert(items[i], identifier, kind, key);
  }
  return S_OK;
}

// Expects the caller to have checked _KeysById and _Failed, as ConvertKind and ConvertOrFind do.
// The key is stored only after the converter returns, so an item has none while it is being
// converted.
HRESULT QORExchangeAnnotationSetEngineTmp::Convert(const QORBaseUnknown_var& item, const QORUnicodeString& identifier,
                                                   const QORUnicodeString& kind, QORUnicodeString& key) {
  const auto converter = _Converters.find(kind);
  if (converter == _Converters.end()) return E_FAIL;
  // Keeps an earlier item's reason out of this item's log line. A nested Convert clears the same
  // member, so a converter has to set its reason after converting the items it refers to.
  _Why.Clear();
  const HRESULT hr = (this->*converter->second)(item, key);
  if (FAILED(hr)) {
    // Left out, and not tried again by the items that refer to it.
    _Failed.insert(identifier);
    _LeftOut = true;
    QORStepXMLReportPMINotWritten(identifier + " (" + kind + ")",
                                  _Why.IsEmpty() ? QORUnicodeString("its conversion failed") : _Why);
    return E_FAIL;
  }
  _KeysById[identifier] = key;
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertOrFind(const QORBaseUnknown_var& item, const QORUnicodeString& kind,
                                                         QORUnicodeString& key) {
  if (!item) return E_FAIL;
  const QORUnicodeString identifier = IdentifierOf(item);
  key = FindKey(identifier);
  if (!key.IsEmpty()) return S_OK;
  // The failure was logged when it happened, so the referring item just gets E_FAIL, with key left
  // empty by the lookup above.
  if (_Failed.contains(identifier)) return E_FAIL;
  return FAILED(Convert(item, identifier, kind, key)) ? E_FAIL : S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::FindOrConvertAspect(const QORBaseUnknown_var& aspect, QORUnicodeString& key) {
  const QORIExchangePMIShapeAspect_var shapeAspect(aspect);
  if (!shapeAspect) return E_FAIL;
  ShapeAspectIdentification identification;
  shapeAspect->GetIdentification(identification);
  key = FindKey(identification.identifier);
  // Aspects bypass Convert and so are not entered in _Failed. S_OK can come with an empty key when
  // the writer gave none, so callers have to test the key as well.
  if (key.IsEmpty() && FAILED(ConvertAspectReference(aspect, key))) return E_FAIL;
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertAspectReference(const QORBaseUnknown_var& aspect,
                                                                  QORUnicodeString& key) {
  if (!aspect) return E_FAIL;
  // Tested first because a derived aspect must also answer the plain interface and would pass as
  // plain. The routes differ in where components come from: GetDerivedFrom here, GetSubAspects for
  // a plain aspect.
  if (QORIExchangePMIDerivedShapeAspect_var(aspect)) return ConvertDerivedShapeAspect(aspect, key);
  return ConvertShapeAspect(aspect, key);
}

// On false, the entries gathered before the stop stay in the list, and both callers still write
// their element with them.
bool QORExchangeAnnotationSetEngineTmp::CollectComponents(const QORExchangePMIList& aspects,
                                                          const QORUnicodeString& owner,
                                                          QORListValQORExchangePMIComponentEntry& entries) {
  for (const QORBaseUnknown_var& sub : aspects) {
    const QORIExchangePMIShapeAspect_var aspect(sub);
    if (!aspect) return false;
    ShapeAspectIdentification identification;
    aspect->GetIdentification(identification);
    // Has to come before the key lookup: an aspect in conversion has no key yet and would be
    // converted again. If A is made of B and B of A, converting A reaches B, B finds A marked and
    // is written without it, then A is written with B.
    if (_Converting.contains(identification.identifier)) {
      // Converting it again would never end.
      _LeftOut = true;
      // Only the message depends on the sink; the component is skipped either way.
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.PMIShapeAspectCycle", {owner});
      continue;
    }
    QORUnicodeString key = FindKey(identification.identifier);
    if (key.IsEmpty() && FAILED(ConvertAspectReference(sub, key))) return false;
    // An aspect that was not written has no key: its composite is written without it.
    if (key.IsEmpty()) continue;
    QORExchangePMIComponentEntry entry;
    entry.kind = QORExchangePMIComponentEntry::kComponent;
    entry.key = key;
    entries.Append(std::move(entry));
  }
  return true;
}

void QORExchangeAnnotationSetEngineTmp::RecordShapeElement(const QORUnicodeString& identifier,
                                                           const QORUnicodeString& key, const QORStepXMLNode& element) {
  // An empty key is stored too, which FindKey reports just like a missing one.
  _KeysById[identifier] = key;
  // Every shape element written, whichever pass wrote it, is there for the datums it is the
  // feature of.
  if (!key.IsEmpty() && !element.IsNull()) _ShapeElementsByKey[key] = element;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertDerivedShapeAspect(const QORBaseUnknown_var& aspect,
                                                                     QORUnicodeString& key) {
  const QORIExchangePMIShapeAspect_var shapeAspect(aspect);
  if (!shapeAspect) return E_FAIL;
  QORExchangePMIPartRecord part;
  ShapeAspectIdentification identification;
  bool composite = false;
  shapeAspect->GetPartRecord(part);
  shapeAspect->GetIdentification(identification);
  shapeAspect->IsComposite(composite);
  // Set before the components are collected, since that is where a cycle comes back to this
  // aspect. It lasts until the return, after the key is recorded, so there is no gap between the
  // mark and the key.
  const Converting converting(_Converting, identification.identifier);
  QORStepXMLNode element;
  // The handle holds addresses of locals, through which the writer hands back the element and the
  // key. It is good only for the calls made in this method.
  PMIElementHandle handle{&element, &key, &part.key};
  if (!composite) {
    _Writer->CreatePMISimpleShapeElement(identification, {}, {}, &handle);
  } else {
    QORListValGeometricItemForPMI items;
    shapeAspect->GetGeometricItems(items);
    QORExchangePMIList derivedFrom;
    // An aspect without the derived interface leaves the list empty. CollectComponents then
    // returns true, and the composite consists of its geometry alone.
    if (const QORIExchangePMIDerivedShapeAspect_var derived(aspect); derived) derived->GetDerivedFrom(derivedFrom);
    QORListValQORExchangePMIComponentEntry entries;
    // Components come before geometry in the entries. With two components and three geometric
    // items there are five entries; if collection stops early, no geometry is added.
    if (CollectComponents(derivedFrom, identification.identifier, entries))
      for (const GeometricItemForPMI& item : items) {
        QORExchangePMIComponentEntry entry;
        entry.kind = QORExchangePMIComponentEntry::kGeometry;
        entry.item = item;
        entries.Append(std::move(entry));
      }
    _Writer->CreatePMICompositeShapeElement(identification, entries, &handle);
  }
  RecordShapeElement(identification.identifier, key, element);
  return S_OK;
}

HRESULT QORExchangeAnnotationSetEngineTmp::ConvertShapeAspect(const QORBaseUnknown_var& aspect, QORUnicodeString& key) {
  const QORIExchangePMIShapeAspect_var shapeAspect(aspect);
  if (!shapeAspect) return E_FAIL;
  QORExchangePMIPartRecord part;
  ShapeAspectIdentification identification;
  QORExchangePMIList subAspects;
  QORListValGeometricItemForPMI items;
  shapeAspect->GetPartRecord(part);
  shapeAspect->GetIdentification(identification);
  shapeAspect->GetSubAspects(subAspects);
  shapeAspect->GetGeometricItems(items);
  const Converting converting(_Converting, identification.identifier);
  QORStepXMLNode element;
  PMIElementHandle handle{&element, &key, &part.key};
  QORListValQORExchangePMIComponentEntry entries;
  // The result is not needed: the geometry travels in its own list, so the element is written with
  // whatever components were collected.
  CollectComponents(subAspects, identification.identifier, entries);
  _Writer->CreatePMIShapeElement(identification, items, entries, &handle);
  RecordShapeElement(identification.identifier, key, element);
  return S_OK;
}

QORBaseUnknown* CreateTIEQORIExchangeAnnotationSetGenericEngineQORExchangeAnnotationSetEngineTmp(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeAnnotationSetGenericEngine, QORExchangeAnnotationSetEngineTmp>(impl);
}
