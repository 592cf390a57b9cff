#pragma once
// The semantic PMI of an annotation-set representation as the host hands it out, and the two
// interfaces through which a conversion engine replays it into a writer:
//
// - the PMI items (QORIExchangePMI, the common interface of every item, and one interface per
//   kind: datum targets, datums, datum systems; dimensions and tolerances have interfaces of
//   their own, whose identifiers are fixed here) and the shape aspects they apply to
//   (QORIExchangePMIShapeAspect, with QORIExchangePMIDerivedShapeAspect for derived ones);
// - the engine (QORIExchangeAnnotationSetGenericEngine), given the representation, then run with
//   a writer;
// - the writer (QORIExchangeAnnotationSetWriter), one operation per element it writes, and the
//   host's adapter (QOREExchangeAnnotationSetWriterAdapter) whose default operations write
//   nothing and answer E_NOTIMPL, so that a writer overrides only what it writes.
//
// Records pass between engine and writer by address: the engine owns them for one call, the
// writer fills what they point at and keeps none of them.
#include "QORIExchange.h"

using QORExchangePMIList = QORListVal<QORBaseUnknown_var>;

// A measure: a real value, its unit text and its number of decimals.
struct QORExchangePMIMeasure {
  double value = 0.0;
  QORUnicodeString unit;
  int decimals = 0;
};

// How a shape aspect is identified: name, description, type name (the element type it is
// written as; empty for a plain shape element), identifier, and the host's kind number (1: a
// plain aspect whose components are relationships).
struct ShapeAspectIdentification {
  QORUnicodeString name, description, typeName, identifier;
  int kind = 0;
};

// A geometric item a shape aspect stands on: texts of the host's own, the entity text (the
// entity's number in the Part 21 file that holds it) and that file's reference.
struct GeometricItemForPMI {
  QORListValQORUnicodeString texts;
  QORUnicodeString text;
  QORUnicodeString entity;
  QORUnicodeString fileReference;
};
using QORListValGeometricItemForPMI = QORListVal<GeometricItemForPMI>;

// The part an item belongs to: the first text is its part key (the part-version identifier of
// the part), then its identifier, version and name.
struct QORExchangePMIPartRecord {
  QORUnicodeString key, identifier, version, name;
};

// A modifier of a datum reference: the first text is its name.
struct QORExchangePMIModifier {
  QORUnicodeString name, value;
};
using QORListValQORExchangePMIModifier = QORListVal<QORExchangePMIModifier>;

// ---------------------------------------------------------------------------------------------
// PMI items and shape aspects

class QOR_EXPORT QORIExchangePMI : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMI, "{0C6E3B51-8E7F-4B1A-9C55-3F0A6D2E7B10}")
  virtual HRESULT GetName(QORUnicodeString& name) = 0;
  virtual HRESULT GetDescription(QORUnicodeString& description) = 0;
  // Unique among the items and shape aspects of its representation.
  virtual HRESULT GetIdentifier(QORUnicodeString& identifier) = 0;
  virtual HRESULT GetPartRecord(QORExchangePMIPartRecord& part) = 0;
  // The shape aspects (QORIExchangePMIShapeAspect) it applies to.
  virtual HRESULT GetAppliedShapeAspects(QORExchangePMIList& aspects) = 0;
};
using QORIExchangePMI_var = QORVar<QORIExchangePMI>;

class QOR_EXPORT QORIExchangePMIShapeAspect : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIShapeAspect, "{5A2F8C1D-3B64-4E09-8F7A-1D2C3B4A5E61}")
  virtual HRESULT GetIdentification(ShapeAspectIdentification& identification) = 0;
  virtual HRESULT IsComposite(bool& composite) = 0;
  virtual HRESULT GetSubAspects(QORExchangePMIList& aspects) = 0;
  virtual HRESULT GetGeometricItems(QORListValGeometricItemForPMI& items) = 0;
  virtual HRESULT GetPartRecord(QORExchangePMIPartRecord& part) = 0;
};
using QORIExchangePMIShapeAspect_var = QORVar<QORIExchangePMIShapeAspect>;

class QOR_EXPORT QORIExchangePMIDerivedShapeAspect : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDerivedShapeAspect, "{9B7D4E2A-6C15-4F38-A0B9-2E1F4C6D8A72}")
  // The aspects it is derived from.
  virtual HRESULT GetDerivedFrom(QORExchangePMIList& aspects) = 0;
};
using QORIExchangePMIDerivedShapeAspect_var = QORVar<QORIExchangePMIDerivedShapeAspect>;

class QOR_EXPORT QORIExchangePMIDatumTarget : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDatumTarget, "{3E8A1F6B-2D47-4C90-B5E3-7A9C0D1E2F83}")
  // The element type it is written as ("TargetArea", "TargetCurve", ...).
  virtual HRESULT GetTargetType(QORUnicodeString& type) = 0;
  virtual HRESULT GetTargetIdentifier(QORUnicodeString& identifier) = 0;
  // The geometry that defines an area or curve target; empty for none.
  virtual HRESULT GetTargetGeometry(QORListValGeometricItemForPMI& items) = 0;
};
using QORIExchangePMIDatumTarget_var = QORVar<QORIExchangePMIDatumTarget>;

class QOR_EXPORT QORIExchangePMIDatum : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDatum, "{7C4B2A9E-1F38-4D65-8B0C-4E2D6F8A1B94}")
  virtual HRESULT GetLabel(QORUnicodeString& label) = 0;
  // The shape aspect of its datum feature; S_FALSE and null when none.
  virtual HRESULT GetFeatureAspect(QORBaseUnknown_var& aspect) = 0;
  // Its datum targets (QORIExchangePMI items).
  virtual HRESULT GetTargets(QORExchangePMIList& targets) = 0;
};
using QORIExchangePMIDatum_var = QORVar<QORIExchangePMIDatum>;

class QOR_EXPORT QORIExchangePMIDatumSystem : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDatumSystem, "{2D9E6B3C-4A71-4E82-9F1D-5B3C7E9A2CA5}")
  // The labels of its first, second and third compartment; an empty label: no compartment.
  virtual HRESULT GetCompartmentLabels(QORUnicodeString& first, QORUnicodeString& second, QORUnicodeString& third) = 0;
  // The datum a label designates; S_FALSE and null when none.
  virtual HRESULT GetDatum(const QORUnicodeString& label, QORBaseUnknown_var& datum) = 0;
  // The labels of the common datums of a compartment's label.
  virtual HRESULT GetCommonDatumLabels(const QORUnicodeString& label, QORListValQORUnicodeString& labels) = 0;
  // The modifiers of a compartment's or a common datum's label.
  virtual HRESULT GetModifiers(const QORUnicodeString& label, QORListValQORExchangePMIModifier& modifiers) = 0;
};
using QORIExchangePMIDatumSystem_var = QORVar<QORIExchangePMIDatumSystem>;

// The identifiers of the interfaces of dimensions and geometric tolerances, by which the
// representation lists those items.
inline constexpr IID kIID_QORIExchangePMIDimensionalSize = QORParseGuid("{6F1A3C5E-7B92-4D04-A6E8-9C1B3D5F7AB6}");
inline constexpr IID kIID_QORIExchangePMIDimensionalLocation = QORParseGuid("{8A3C5E7B-9D14-4F26-B8AA-1E3D5F7B9CC7}");
inline constexpr IID kIID_QORIExchangePMIGeometricalTolerance = QORParseGuid("{1C5E7A9B-3F26-4A48-9DCC-3A5F7B9D1ED8}");

// ---------------------------------------------------------------------------------------------
// Engine and writer

// How an element the writer makes comes back to the engine: the writer sets the element (the
// address of its own element handle, opaque to the host) and the key (the element's uid); the
// part key names the part whose document receives it.
struct PMIElementHandle {
  void* element = nullptr;
  QORUnicodeString* key = nullptr;
  const QORUnicodeString* partKey = nullptr;
};

// A dimension value: whether it is a plain value, its measure, and the writer's element.
struct PMIValueHandle {
  bool* plain = nullptr;
  QORExchangePMIMeasure* measure = nullptr;
  void* element = nullptr;
};

// An entry of a component list: a shape element already written (its key) or a geometric item;
// an entry of neither kind is a null entry.
struct QORExchangePMIComponentEntry {
  enum Kind { kNone, kComponent, kGeometry };
  Kind kind = kNone;
  QORUnicodeString key;
  GeometricItemForPMI item;
};
using QORListValQORExchangePMIComponentEntry = QORListVal<QORExchangePMIComponentEntry>;

class QOR_EXPORT QORIExchangeAnnotationSetGenericEngine : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAnnotationSetGenericEngine, "{4B6D8F1A-2C35-4E57-A9BB-5C7E9A1B3FE9}")
  virtual HRESULT InitFromDocument(const QORBaseUnknown_var& document) = 0;
  // The annotation-set representation to convert.
  virtual HRESULT Init(const QORBaseUnknown_var& source) = 0;
  // Replays the representation into the writer (a QORIExchangeAnnotationSetWriter).
  virtual HRESULT Run(const QORBaseUnknown_var& writer) = 0;
  virtual HRESULT Close() = 0;
};
using QORIExchangeAnnotationSetGenericEngine_var = QORVar<QORIExchangeAnnotationSetGenericEngine>;

class QOR_EXPORT QORIExchangeAnnotationSetWriter : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeAnnotationSetWriter, "{6D8F1A3C-4E57-4A79-BBDD-7E9A1B3C5F0A}")
  // ---- Life cycle
  virtual HRESULT InitPMIWriter() = 0;
  // The address of the writer's context (what the writer writes into), kept, not owned.
  virtual HRESULT SetPMIWriterContext(void* context) = 0;
  virtual HRESULT ClosePMIWriter() = 0;
  virtual HRESULT CreatePMIStandard(const QORUnicodeString& standard) = 0;
  virtual HRESULT CreatePMIGraphicPresentation(PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIAuthorableText(const QORUnicodeString& text, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIAnnotationPlane(PMIElementHandle* handle) = 0;

  // ---- Shape aspects
  virtual HRESULT CreatePMIShapeAspect(const ShapeAspectIdentification& identification, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIShapeElement(const ShapeAspectIdentification& identification,
                                        const QORListValGeometricItemForPMI& items,
                                        const QORListValQORExchangePMIComponentEntry& components,
                                        PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMICompositeShapeElement(const ShapeAspectIdentification& identification,
                                                 const QORListValQORExchangePMIComponentEntry& components,
                                                 PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMISimpleShapeElement(const ShapeAspectIdentification& identification,
                                              const QORExchangePMIMeasure& measure,
                                              const QORListValQORUnicodeString& texts, PMIElementHandle* handle) = 0;

  // ---- Datum targets
  // `geometry`: what defines an area or curve target (empty for none).
  virtual HRESULT CreatePMIDatumTarget(const QORUnicodeString& name, const QORUnicodeString& description,
                                       const QORUnicodeString& type, const QORUnicodeString& targetId,
                                       const QORListValGeometricItemForPMI& geometry, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIAxisSystem(PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIPoint(const double point[3], PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMILine(const double origin[3], const double direction[3], PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIDirection(const double direction[3], PMIElementHandle* handle) = 0;
  virtual HRESULT AddPMIDatumTargetAxisSystem(PMIElementHandle* target, const QORUnicodeString& axisKey) = 0;
  virtual HRESULT AddPMIDatumTargetMeasure(PMIElementHandle* target, const QORUnicodeString& name,
                                           const QORExchangePMIMeasure& measure) = 0;

  // ---- Datums
  virtual HRESULT CreatePMIDatum(const QORUnicodeString& name, const QORUnicodeString& description,
                                 const QORUnicodeString& label, PMIElementHandle* handle) = 0;
  virtual HRESULT AddPMIDatumFeature(const QORUnicodeString& datumKey, PMIElementHandle* feature) = 0;
  virtual HRESULT AddPMIDatumTarget(PMIElementHandle* datum, const QORUnicodeString& targetKey) = 0;

  // ---- Datum systems
  virtual HRESULT CreatePMIDatumSystem(const QORUnicodeString& name, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMINamedDatumSystem(const QORUnicodeString& name, const QORUnicodeString& description,
                                            PMIElementHandle* handle) = 0;
  virtual HRESULT AddPMIDatumReferenceCompartment(PMIElementHandle* system, const QORUnicodeString& datumKey,
                                                  PMIElementHandle* compartment) = 0;
  virtual HRESULT AddPMIDatumReferenceElement(PMIElementHandle* compartment, const QORUnicodeString& datumKey,
                                              PMIElementHandle* element) = 0;
  virtual HRESULT RoundOutPMIDatumReferenceCompartment(PMIElementHandle* compartment) = 0;
  virtual HRESULT AddPMIDatumReferenceModifier(PMIElementHandle* handle, const QORExchangePMIModifier& modifier) = 0;
  virtual HRESULT AddPMIDatumSystemAxisSystem(PMIElementHandle* system, const QORUnicodeString& axisKey) = 0;

  // ---- Dimensions
  virtual HRESULT CreatePMIDimensionalSize(const QORUnicodeString& name, const QORUnicodeString& type,
                                           PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIAngularSize(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                       PMIElementHandle* handle) = 0;
  virtual HRESULT AddPMIDimAppliedTo(PMIElementHandle* dimension, const QORUnicodeString& aspectKey) = 0;
  virtual HRESULT AddPMIDimDimensionRepresentation(PMIElementHandle* dimension, const QORUnicodeString& text) = 0;
  virtual HRESULT AddPMIDimValue(PMIElementHandle* dimension, PMIValueHandle* value) = 0;
  virtual HRESULT AddPMIDimValueFormat(PMIValueHandle* value, const QORUnicodeString& format) = 0;
  virtual HRESULT AddPMIDimFlag(PMIElementHandle* dimension, const QORUnicodeString& flag) = 0;
  virtual HRESULT AddPMIDimRepT2Description(PMIElementHandle* dimension, const QORUnicodeString& text) = 0;
  virtual HRESULT AddPMIDimValueWithTolerances(PMIValueHandle* value, const QORExchangePMIMeasure& lower,
                                               const QORExchangePMIMeasure& upper) = 0;
  // The first three texts of the host's fits record.
  virtual HRESULT AddPMIDimLimitsAndFits(PMIValueHandle* value, const QORUnicodeString& first,
                                         const QORUnicodeString& second, const QORUnicodeString& third) = 0;
  virtual HRESULT CreatePMIDimensionalLocation(const QORUnicodeString& name, const QORUnicodeString& type,
                                               bool directed, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMIAngularLocation(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                           PMIElementHandle* handle) = 0;
  virtual HRESULT SetPMIDimensionalLocationElement(PMIElementHandle* dimension, const QORUnicodeString& key) = 0;
  virtual HRESULT AddPMIDimOriginAndTarget(PMIElementHandle* dimension, const QORUnicodeString& originKey,
                                           const QORUnicodeString& targetKey) = 0;

  // ---- Geometric tolerances
  virtual HRESULT CreatePMIGeometricalTolerance(const QORUnicodeString& name, const QORUnicodeString& type,
                                                PMIElementHandle* handle) = 0;
  virtual HRESULT SetPMIGeometricalToleranceElement(PMIElementHandle* tolerance, const QORUnicodeString& key) = 0;
  virtual HRESULT AddPMIGeometricalToleranceElement(PMIElementHandle* tolerance, const QORUnicodeString& key) = 0;
  virtual HRESULT SetPMIGeometricalToleranceMainElement(
      const QORExchangePMIMeasure& value, bool unequallyDisposed, const QORExchangePMIMeasure& displacement,
      bool hasFirstUnitSize, const QORExchangePMIMeasure& firstUnitSize, const QORUnicodeString& areaUnitType,
      bool hasSecondUnitSize, const QORExchangePMIMeasure& secondUnitSize,
      const QORListValQORUnicodeString* datumSystemKeys, const QORUnicodeString* appliedKey,
      const QORUnicodeString& appliedKind, PMIElementHandle* tolerance) = 0;
  virtual HRESULT AddPMICompositeSegment(PMIElementHandle* tolerance, const QORUnicodeString& segmentKey) = 0;
  virtual HRESULT CreatePMIToleranceZone(PMIElementHandle* tolerance, const QORUnicodeString& formType,
                                         PMIElementHandle* zone) = 0;
  virtual HRESULT AddPMITolZoneRepresetativeElement(PMIElementHandle* zone, const QORUnicodeString& key) = 0;
  virtual HRESULT AddPMINonUniformZoneDefinition(PMIElementHandle* zone, const QORUnicodeString& key) = 0;
  virtual HRESULT AddPMITolZoneDefBoundary(PMIElementHandle* zone, const QORUnicodeString& key) = 0;
  virtual HRESULT AddPMIProjectedZoneDefinition(PMIElementHandle* zone, const QORUnicodeString& aspectKey,
                                                const QORExchangePMIMeasure& length) = 0;
  virtual HRESULT AddPMITolZoneRunoutZoneDefinition(PMIElementHandle* zone, const QORExchangePMIMeasure& angle) = 0;
  virtual HRESULT AddPMIGeometricalToleranceModifier(PMIElementHandle* tolerance, const QORUnicodeString& modifier) = 0;

  // ---- Views and products
  virtual HRESULT CreatePMISavedView(const QORBaseUnknown_var& view, const QORListValQORUnicodeString& shown,
                                     const QORListValQORUnicodeString& hidden, PMIElementHandle* handle) = 0;
  virtual HRESULT CreatePMISavedView(const QORBaseUnknown_var& view, PMIElementHandle* handle) = 0;
  virtual HRESULT CreateProduct(const QORBaseUnknown_var& product, PMIElementHandle* handle) = 0;
};
using QORIExchangeAnnotationSetWriter_var = QORVar<QORIExchangeAnnotationSetWriter>;

// The host's adapter: every operation writes nothing and answers E_NOTIMPL.
class QOR_EXPORT QOREExchangeAnnotationSetWriterAdapter : public virtual QORIExchangeAnnotationSetWriter {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  HRESULT InitPMIWriter() override;
  HRESULT SetPMIWriterContext(void* context) override;
  HRESULT ClosePMIWriter() override;
  HRESULT CreatePMIStandard(const QORUnicodeString& standard) override;
  HRESULT CreatePMIGraphicPresentation(PMIElementHandle* handle) override;
  HRESULT CreatePMIAuthorableText(const QORUnicodeString& text, PMIElementHandle* handle) override;
  HRESULT CreatePMIAnnotationPlane(PMIElementHandle* handle) override;
  HRESULT CreatePMIShapeAspect(const ShapeAspectIdentification& identification, PMIElementHandle* handle) override;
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
  HRESULT CreatePMIDatumTarget(const QORUnicodeString& name, const QORUnicodeString& description,
                               const QORUnicodeString& type, const QORUnicodeString& targetId,
                               const QORListValGeometricItemForPMI& geometry, PMIElementHandle* handle) override;
  HRESULT CreatePMIAxisSystem(PMIElementHandle* handle) override;
  HRESULT CreatePMIPoint(const double point[3], PMIElementHandle* handle) override;
  HRESULT CreatePMILine(const double origin[3], const double direction[3], PMIElementHandle* handle) override;
  HRESULT CreatePMIDirection(const double direction[3], PMIElementHandle* handle) override;
  HRESULT AddPMIDatumTargetAxisSystem(PMIElementHandle* target, const QORUnicodeString& axisKey) override;
  HRESULT AddPMIDatumTargetMeasure(PMIElementHandle* target, const QORUnicodeString& name,
                                   const QORExchangePMIMeasure& measure) override;
  HRESULT CreatePMIDatum(const QORUnicodeString& name, const QORUnicodeString& description,
                         const QORUnicodeString& label, PMIElementHandle* handle) override;
  HRESULT AddPMIDatumFeature(const QORUnicodeString& datumKey, PMIElementHandle* feature) override;
  HRESULT AddPMIDatumTarget(PMIElementHandle* datum, const QORUnicodeString& targetKey) override;
  HRESULT CreatePMIDatumSystem(const QORUnicodeString& name, PMIElementHandle* handle) override;
  HRESULT CreatePMINamedDatumSystem(const QORUnicodeString& name, const QORUnicodeString& description,
                                    PMIElementHandle* handle) override;
  HRESULT AddPMIDatumReferenceCompartment(PMIElementHandle* system, const QORUnicodeString& datumKey,
                                          PMIElementHandle* compartment) override;
  HRESULT AddPMIDatumReferenceElement(PMIElementHandle* compartment, const QORUnicodeString& datumKey,
                                      PMIElementHandle* element) override;
  HRESULT RoundOutPMIDatumReferenceCompartment(PMIElementHandle* compartment) override;
  HRESULT AddPMIDatumReferenceModifier(PMIElementHandle* handle, const QORExchangePMIModifier& modifier) override;
  HRESULT AddPMIDatumSystemAxisSystem(PMIElementHandle* system, const QORUnicodeString& axisKey) override;
  HRESULT CreatePMIDimensionalSize(const QORUnicodeString& name, const QORUnicodeString& type,
                                   PMIElementHandle* handle) override;
  HRESULT CreatePMIAngularSize(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                               PMIElementHandle* handle) override;
  HRESULT AddPMIDimAppliedTo(PMIElementHandle* dimension, const QORUnicodeString& aspectKey) override;
  HRESULT AddPMIDimDimensionRepresentation(PMIElementHandle* dimension, const QORUnicodeString& text) override;
  HRESULT AddPMIDimValue(PMIElementHandle* dimension, PMIValueHandle* value) override;
  HRESULT AddPMIDimValueFormat(PMIValueHandle* value, const QORUnicodeString& format) override;
  HRESULT AddPMIDimFlag(PMIElementHandle* dimension, const QORUnicodeString& flag) override;
  HRESULT AddPMIDimRepT2Description(PMIElementHandle* dimension, const QORUnicodeString& text) override;
  HRESULT AddPMIDimValueWithTolerances(PMIValueHandle* value, const QORExchangePMIMeasure& lower,
                                       const QORExchangePMIMeasure& upper) override;
  HRESULT AddPMIDimLimitsAndFits(PMIValueHandle* value, const QORUnicodeString& first, const QORUnicodeString& second,
                                 const QORUnicodeString& third) override;
  HRESULT CreatePMIDimensionalLocation(const QORUnicodeString& name, const QORUnicodeString& type, bool directed,
                                       PMIElementHandle* handle) override;
  HRESULT CreatePMIAngularLocation(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                   PMIElementHandle* handle) override;
  HRESULT SetPMIDimensionalLocationElement(PMIElementHandle* dimension, const QORUnicodeString& key) override;
  HRESULT AddPMIDimOriginAndTarget(PMIElementHandle* dimension, const QORUnicodeString& originKey,
                                   const QORUnicodeString& targetKey) override;
  HRESULT CreatePMIGeometricalTolerance(const QORUnicodeString& name, const QORUnicodeString& type,
                                        PMIElementHandle* handle) override;
  HRESULT SetPMIGeometricalToleranceElement(PMIElementHandle* tolerance, const QORUnicodeString& key) override;
  HRESULT AddPMIGeometricalToleranceElement(PMIElementHandle* tolerance, const QORUnicodeString& key) override;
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
  HRESULT AddPMITolZoneRepresetativeElement(PMIElementHandle* zone, const QORUnicodeString& key) override;
  HRESULT AddPMINonUniformZoneDefinition(PMIElementHandle* zone, const QORUnicodeString& key) override;
  HRESULT AddPMITolZoneDefBoundary(PMIElementHandle* zone, const QORUnicodeString& key) override;
  HRESULT AddPMIProjectedZoneDefinition(PMIElementHandle* zone, const QORUnicodeString& aspectKey,
                                        const QORExchangePMIMeasure& length) override;
  HRESULT AddPMITolZoneRunoutZoneDefinition(PMIElementHandle* zone, const QORExchangePMIMeasure& angle) override;
  HRESULT AddPMIGeometricalToleranceModifier(PMIElementHandle* tolerance, const QORUnicodeString& modifier) override;
  HRESULT CreatePMISavedView(const QORBaseUnknown_var& view, const QORListValQORUnicodeString& shown,
                             const QORListValQORUnicodeString& hidden, PMIElementHandle* handle) override;
  HRESULT CreatePMISavedView(const QORBaseUnknown_var& view, PMIElementHandle* handle) override;
  HRESULT CreateProduct(const QORBaseUnknown_var& product, PMIElementHandle* handle) override;

 protected:
  ~QOREExchangeAnnotationSetWriterAdapter() override = default;
};
