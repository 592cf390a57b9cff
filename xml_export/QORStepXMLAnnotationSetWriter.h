#pragma once
// The AP242 XML annotation-set writer ("STEPXMLAnnotationSetWriter"): the semantic PMI that the
// annotation-set engine replays, written into the documents of the XML output document's
// product-structure writers. It holds the address of the document's writers map (given with
// SetPMIWriterContext) and owns nothing else.
//
// Shape elements, datum targets, datums, datum systems and tolerance zones go to the writer of
// the item's part (the map's entry for the part key; with a single entry, that one); a part that
// has no writer of its own among several gets nothing, and the log says so. Dimensions,
// geometric tolerances and what is written under them go there too, so that in the per-part
// modes they lie in the file of the shape elements they refer to.
//
// The operations this writer does not override are the adapter's: they write nothing.
#include "QORIExchangeAnnotationSet.h"
#include "QORStepXMLWritersMap.h"

class QOR_EXPORT QORStepXMLAnnotationSetWriter : public QOREExchangeAnnotationSetWriterAdapter {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "STEPXMLAnnotationSetWriter".
  static QORBaseUnknown* CreateComponent();

  // ---- Context: the address of a QORStepXMLWritersMap; E_FAIL for null (the previous kept).
  HRESULT SetPMIWriterContext(void* context) override;

  // ---- Shape elements (QORStepXMLAnnotationSetWriter.cpp)
  HRESULT CreatePMIShapeElement(const ShapeAspectIdentification& identification,
                                const QORListValGeometricItemForPMI& items,
                                const QORListValQORExchangePMIComponentEntry& components,
                                PMIElementHandle* handle) override;
  HRESULT CreatePMICompositeShapeElement(const ShapeAspectIdentification& identification,
                                         const QORListValQORExchangePMIComponentEntry& components,
                                         PMIElementHandle* handle) override;
  HRESULT CreatePMISimpleShapeElement(const ShapeAspectIdentification& identification,
                                      const QORExchangePMIMeasure& measure, const QORListValQORUnicodeString& texts,
                                      PMIElementHandle* handle) override;

  // ---- Datum targets, datums and datum systems (QORStepXMLAnnotationSetWriter.cpp)
  HRESULT CreatePMIDatumTarget(const QORUnicodeString& name, const QORUnicodeString& description,
                               const QORUnicodeString& type, const QORUnicodeString& targetId,
                               const QORListValGeometricItemForPMI& geometry, PMIElementHandle* handle) override;
  HRESULT CreatePMIDatum(const QORUnicodeString& name, const QORUnicodeString& description,
                         const QORUnicodeString& label, PMIElementHandle* handle) override;
  HRESULT AddPMIDatumFeature(const QORUnicodeString& datumKey, PMIElementHandle* feature) override;
  HRESULT AddPMIDatumTarget(PMIElementHandle* datum, const QORUnicodeString& targetKey) override;
  HRESULT CreatePMINamedDatumSystem(const QORUnicodeString& name, const QORUnicodeString& description,
                                    PMIElementHandle* handle) override;
  HRESULT AddPMIDatumReferenceCompartment(PMIElementHandle* system, const QORUnicodeString& datumKey,
                                          PMIElementHandle* compartment) override;
  HRESULT AddPMIDatumReferenceElement(PMIElementHandle* compartment, const QORUnicodeString& datumKey,
                                      PMIElementHandle* element) override;
  HRESULT AddPMIDatumReferenceModifier(PMIElementHandle* handle, const QORExchangePMIModifier& modifier) override;

  // ---- Dimensions and geometric tolerances (QORStepXMLAnnotationSetWriterTolerances.cpp)
  HRESULT CreatePMIDimensionalSize(const QORUnicodeString& name, const QORUnicodeString& type,
                                   PMIElementHandle* handle) override;
  HRESULT CreatePMIAngularSize(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                               PMIElementHandle* handle) override;
  HRESULT AddPMIDimAppliedTo(PMIElementHandle* dimension, const QORUnicodeString& aspectKey) override;
  HRESULT AddPMIDimValue(PMIElementHandle* dimension, PMIValueHandle* value) override;
  HRESULT AddPMIDimValueFormat(PMIValueHandle* value, const QORUnicodeString& format) override;
  HRESULT AddPMIDimFlag(PMIElementHandle* dimension, const QORUnicodeString& flag) override;
  HRESULT AddPMIDimValueWithTolerances(PMIValueHandle* value, const QORExchangePMIMeasure& lower,
                                       const QORExchangePMIMeasure& upper) override;
  HRESULT AddPMIDimLimitsAndFits(PMIValueHandle* value, const QORUnicodeString& first, const QORUnicodeString& second,
                                 const QORUnicodeString& third) override;
  HRESULT CreatePMIDimensionalLocation(const QORUnicodeString& name, const QORUnicodeString& type, bool directed,
                                       PMIElementHandle* handle) override;
  HRESULT CreatePMIAngularLocation(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                   PMIElementHandle* handle) override;
  HRESULT AddPMIDimOriginAndTarget(PMIElementHandle* dimension, const QORUnicodeString& originKey,
                                   const QORUnicodeString& targetKey) override;
  HRESULT CreatePMIGeometricalTolerance(const QORUnicodeString& name, const QORUnicodeString& type,
                                        PMIElementHandle* handle) override;
  HRESULT SetPMIGeometricalToleranceMainElement(const QORExchangePMIMeasure& value, bool unequallyDisposed,
                                                const QORExchangePMIMeasure& displacement, bool hasFirstUnitSize,
                                                const QORExchangePMIMeasure& firstUnitSize,
                                                const QORUnicodeString& areaUnitType, bool hasSecondUnitSize,
                                                const QORExchangePMIMeasure& secondUnitSize,
                                                const QORListValQORUnicodeString* datumSystemKeys,
                                                const QORUnicodeString* appliedKey, const QORUnicodeString& appliedKind,
                                                PMIElementHandle* tolerance) override;
  HRESULT AddPMICompositeSegment(PMIElementHandle* tolerance, const QORUnicodeString& segmentKey) override;
  HRESULT CreatePMIToleranceZone(PMIElementHandle* tolerance, const QORUnicodeString& formType,
                                 PMIElementHandle* zone) override;
  HRESULT AddPMIProjectedZoneDefinition(PMIElementHandle* zone, const QORUnicodeString& aspectKey,
                                        const QORExchangePMIMeasure& length) override;
  HRESULT AddPMIGeometricalToleranceModifier(PMIElementHandle* tolerance, const QORUnicodeString& modifier) override;

  // ---- The writer chosen for a call
  // The map's writer for the part key; with a single entry, that entry's for any key; else null.
  QORStepXMLWriterPS* GetPartWriter(const QORUnicodeString& partKey) const;
  // As GetPartWriter, the log saying why when there is none for `what`.
  QORStepXMLWriterPS* PartWriterFor(const PMIElementHandle* handle, const QORUnicodeString& what) const;
  // The writer of the map's first entry; null for an empty map or before any map.
  QORStepXMLWriterPS* GetFirstWriter() const;
  // The part writer of a handle's part key; null for a null handle.
  QORStepXMLWriterPS* WriterOf(const PMIElementHandle* handle) const;

 protected:
  ~QORStepXMLAnnotationSetWriter() override = default;

 private:
  // A dimension or tolerance `element` of the type in its part's writer, with a member holding
  // `text` when `member` is given (QORStepXMLAnnotationSetWriterTolerances.cpp).
  HRESULT CreateAnnotation(const QORUnicodeString& element, const QORUnicodeString& type, const QORUnicodeString& name,
                           PMIElementHandle* handle, const QORUnicodeString& member, const QORUnicodeString& text);

  const QORStepXMLWritersMap* _Writers = nullptr;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeAnnotationSetWriterQORStepXMLAnnotationSetWriter(QORBaseUnknown* impl);
