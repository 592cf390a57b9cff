#pragma once
// The annotation-set engine ("TempAnnoSetConversionEngine"): it replays the semantic PMI of one
// annotation-set representation into an annotation-set writer. Shape aspects first (every aspect
// the representation lists as derived), then, kind after kind, datum targets, datums, datum
// systems, dimensional sizes, dimensional locations and geometric tolerances.
//
// Every source item is converted once: the key the writer hands back for it (the uid of its
// element) is kept under the item's identifier, so that later items refer to it; an item referred
// to before its turn is converted on the spot. An item whose conversion fails is left out with a
// line of the log naming it, and the run goes on; it is not tried again. A composite aspect that
// is among its own components is written without the component that closes the cycle, and the
// log says so.
//
//   QORIExchangeAnnotationSetGenericEngine_var engine;   // QORInstantiateComponent(...)
//   engine->Init(representation);
//   writer->SetPMIWriterContext(&writers);
//   engine->Run(writer);
#include <unordered_map>
#include <unordered_set>

#include "QORIExchangeAnnotationSet.h"
#include "QORIExchangePMIDimensions.h"
#include "QORStepXMLNode.h"

class QOR_EXPORT QORExchangeAnnotationSetEngineTmp : public virtual QORIExchangeAnnotationSetGenericEngine {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "TempAnnoSetConversionEngine".
  static QORBaseUnknown* CreateComponent();

  // ---- QORIExchangeAnnotationSetGenericEngine
  HRESULT InitFromDocument(const QORBaseUnknown_var& document) override;  // E_NOTIMPL
  // Keeps the representation and fills the converter table. S_OK.
  HRESULT Init(const QORBaseUnknown_var& source) override;
  // E_FAIL for a null writer or source; S_FALSE when an item was left out; else S_OK.
  HRESULT Run(const QORBaseUnknown_var& writer) override;
  HRESULT Close() override;  // E_NOTIMPL

  // ---- Shared conversion operations
  // The key recorded for the identifier; empty when none.
  QORUnicodeString FindKey(const QORUnicodeString& identifier) const;
  // The key of the item, converted by the converter of `kind` when it has none yet. E_FAIL for
  // a null item, an item that failed already or a failing converter.
  HRESULT ConvertOrFind(const QORBaseUnknown_var& item, const QORUnicodeString& kind, QORUnicodeString& key);
  // The key of the shape aspect, converted when it has none yet.
  HRESULT FindOrConvertAspect(const QORBaseUnknown_var& aspect, QORUnicodeString& key);
  // A referenced aspect: as derived when it answers QORIExchangePMIDerivedShapeAspect, else plain.
  HRESULT ConvertAspectReference(const QORBaseUnknown_var& aspect, QORUnicodeString& key);
  // A listed (or referenced derived) aspect: a simple or composite shape element.
  HRESULT ConvertDerivedShapeAspect(const QORBaseUnknown_var& aspect, QORUnicodeString& key);
  // A referenced plain aspect: a shape element with its geometry and components.
  HRESULT ConvertShapeAspect(const QORBaseUnknown_var& aspect, QORUnicodeString& key);
  // The element written for a shape element's key; null when none.
  QORStepXMLNode FindShapeElement(const QORUnicodeString& key) const;

  // ---- Converters (item, out key), by PMI interface name
  using Converter = HRESULT (QORExchangeAnnotationSetEngineTmp::*)(const QORBaseUnknown_var&, QORUnicodeString&);
  // Datum targets, datums, datum systems (QORExchangeAnnotationSetEngineTmpDatums.cpp).
  HRESULT ConvertDatumTarget(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertDatum(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertDatumSystem(const QORBaseUnknown_var& item, QORUnicodeString& key);
  // One compartment of a datum system (S_FALSE for an empty label), and one of its common datums.
  HRESULT ConvertCompartment(const QORUnicodeString& label, const QORUnicodeString& partKey,
                             const QORIExchangePMIDatumSystem_var& system, PMIElementHandle& systemHandle);
  HRESULT ConvertCommonDatum(const QORUnicodeString& label, const QORIExchangePMIDatumSystem_var& system,
                             PMIElementHandle& compartmentHandle);
  // Dimensions and geometric tolerances (QORExchangeAnnotationSetEngineTmpTolerances.cpp).
  HRESULT ConvertDimensionalSize(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertDimensionalLocation(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertGeometricalTolerance(const QORBaseUnknown_var& item, QORUnicodeString& key);

  const QORIExchangeAnnotationSetWriter_var& Writer() const { return _Writer; }

 protected:
  ~QORExchangeAnnotationSetEngineTmp() override = default;

 private:
  HRESULT ConvertShapeAspects();
  HRESULT ConvertKind(const QORUnicodeString& kind, const IID& iid);
  // Runs the converter of `kind` on an item not converted yet, recording its key, or its
  // failure with a line of the log.
  HRESULT Convert(const QORBaseUnknown_var& item, const QORUnicodeString& identifier, const QORUnicodeString& kind,
                  QORUnicodeString& key);
  // The component entries of an aspect's sub-aspects, each converted when it has no key yet; a
  // sub-aspect that is being converted (a cycle) is left out and reported. False when the
  // collection stopped at a null entry or a failure.
  bool CollectComponents(const QORExchangePMIList& aspects, const QORUnicodeString& owner,
                         QORListValQORExchangePMIComponentEntry& entries);
  // Records the aspect's key and the element written for it.
  void RecordShapeElement(const QORUnicodeString& identifier, const QORUnicodeString& key, const QORStepXMLNode& element);
  // The parts of the dimension and tolerance converters (QORExchangeAnnotationSetEngineTmpTolerances.cpp).
  HRESULT ConvertDimensionValue(const QORIExchangePMIDimension_var& dimension, PMIElementHandle& handle);
  HRESULT ConvertToleranceElement(const QORIExchangePMIGeometricalTolerance_var& tolerance,
                                  const QORUnicodeString& name, const QORExchangePMIPartRecord& part,
                                  PMIElementHandle& handle);
  // What the tolerance applies to: its key, kind ("shape aspect", "pmi", "part") and part key.
  HRESULT ResolveAppliedTo(const QORIExchangePMIGeometricalTolerance_var& tolerance, const QORUnicodeString& name,
                           QORUnicodeString& key, QORUnicodeString& kind, QORUnicodeString& partKey);
  HRESULT ConvertCompositeSegments(const QORExchangePMIList& elements, const QORUnicodeString& name,
                                   PMIElementHandle& handle);
  // True, after the report, when the item `from` refers to is being converted.
  bool IsPMICycle(const QORUnicodeString& from, const QORBaseUnknown_var& to);

  QORBaseUnknown_var _Source;
  QORIExchangeAnnotationSetWriter_var _Writer;
  std::unordered_map<QORUnicodeString, QORUnicodeString> _KeysById;
  std::unordered_map<QORUnicodeString, QORStepXMLNode> _ShapeElementsByKey;
  std::unordered_map<QORUnicodeString, Converter> _Converters;
  // The identifiers being converted (a cycle runs into one of them) and those that failed.
  std::unordered_set<QORUnicodeString> _Converting, _Failed;
  bool _LeftOut = false;
  // Why the converter running failed, for the log; empty: its conversion failed.
  QORUnicodeString _Why;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeAnnotationSetGenericEngineQORExchangeAnnotationSetEngineTmp(
    QORBaseUnknown* impl);
