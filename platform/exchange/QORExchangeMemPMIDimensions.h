/*
 * Declares records that keep dimension and tolerance data in public fields for a builder to fill
 * in place. Two bases carry what is shared, one the answers of a PMI item, the other the value
 * lists. A size has both; a location has only the first, because its values sit in its elements,
 * which have only the second. Tolerances nest in a similar way, down to the projections of a zone.
 * Destructors are protected, so outside code cannot delete these objects or put them on the stack:
 * they live by their references.
 */
#pragma once
// In-memory dimensions and geometric tolerances of an annotation set (QORIExchangePMIDimensions.h),
// as design files describe them: plain records whose fields are what the queries answer.
//
//   auto size = QORMake<QORExchangeMemPMIDimensionalSize>();
//   size->type = "DiameterSize";
//   size->values.push_back({{}, {12.5, "mm", 2}, {"NR2 2.2"}, {}, {}});
//   size->tolerances.push_back({{-0.1, "mm", 1}, {0.1, "mm", 1}});
//
// Shape aspects, datum systems and the tolerances one refers to are the annotation set's
// handles; these records hold a reference of each. Sizes, locations and tolerances are items of
// an annotation-set representation (QORExchangeMemAnnotationSetRepresentation::AddItem) and
// answer QORIExchangePMI.
#include <string>
#include <vector>

#include "QORIExchangePMIDimensions.h"

// What every dimension and tolerance answers as a PMI item.
class QOR_EXPORT QORExchangeMemPMICommon : public virtual QORIExchangePMI {
 public:
  // Written directly, with no setter and no check; the next query gives the new text.
  QORUnicodeString name, description, identifier;
  // A geometric tolerance also gives this record from GetAppliedTo, so it must be filled when the
  // tolerance applies to the part as a whole.
  QORExchangePMIPartRecord part;
  std::vector<QORBaseUnknown_var> appliesTo;  // shape aspects
  // GetPartRecord reads part alone, so setting this key does not change its answer.
  std::string partProduct;                    // the design's key of its part's product

  HRESULT GetName(QORUnicodeString& out) override;
  HRESULT GetDescription(QORUnicodeString& out) override;
  HRESULT GetIdentifier(QORUnicodeString& out) override;
  HRESULT GetPartRecord(QORExchangePMIPartRecord& out) override;
  HRESULT GetAppliedShapeAspects(QORExchangePMIList& aspects) override;

 protected:
  ~QORExchangeMemPMICommon() override = default;
};

// The values of a size or of a location's element.
class QOR_EXPORT QORExchangeMemPMIValues : public virtual QORIExchangePMIDimension {
 public:
  // The three lists are independent. In the example above one value and one tolerance record are
  // pushed and fits stays empty, so GetFits gives an empty list with S_OK.
  std::vector<QORExchangePMIValueRecord> values;
  std::vector<QORExchangePMIToleranceRecord> tolerances;
  std::vector<QORExchangePMIFitsRecord> fits;

  // The selector filters nothing in this implementation; do not count on it to pick one value out
  // of several.
  HRESULT GetValues(const QORUnicodeString& selector, std::vector<QORExchangePMIValueRecord>& out) override;
  HRESULT GetTolerances(std::vector<QORExchangePMIToleranceRecord>& out) override;
  HRESULT GetFits(std::vector<QORExchangePMIFitsRecord>& out) override;

 protected:
  ~QORExchangeMemPMIValues() override = default;
};

// A size is complete in itself: it can be added to a representation as an item and read as a
// dimension through the same object.
class QOR_EXPORT QORExchangeMemPMIDimensionalSize : public QORExchangeMemPMICommon,
                                                    public QORExchangeMemPMIValues,
                                                    public virtual QORIExchangePMIDimensionalSize {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Free text that is not checked against a list of types: "DiameterSize" comes back exactly as
  // written.
  QORUnicodeString type;
  bool angular = false;
  // Independent of angular, so a builder that sets one has to see to the other.
  QORUnicodeString angleSelection;

  HRESULT GetTypeName(QORUnicodeString& out) override;
  HRESULT IsAngular(bool& out) override;
  HRESULT GetAngleSelection(QORUnicodeString& out) override;

 protected:
  ~QORExchangeMemPMIDimensionalSize() override = default;
};

// One measured stretch of a location, with its own values, tolerances and fits. It does not answer
// QORIExchangePMI and is reached through the location's elements.
class QOR_EXPORT QORExchangeMemPMILocationElement : public QORExchangeMemPMIValues,
                                                    public virtual QORIExchangePMIDimensionalLocationElement {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // GetOrigin and GetTarget do not consult this flag; they give both ends either way.
  bool directed = false;
  // Counted handles, so both ends stay alive as long as the element does. A handle that led back
  // to the element's own location would keep the whole ring alive.
  QORBaseUnknown_var origin, target;
  QORUnicodeString type;

  HRESULT IsDirected(bool& out) override;
  HRESULT GetOrigin(QORBaseUnknown_var& out) override;
  HRESULT GetTarget(QORBaseUnknown_var& out) override;
  HRESULT GetTypeName(QORUnicodeString& out) override;

 protected:
  ~QORExchangeMemPMILocationElement() override = default;
};

// Adds the angular setting and the list of elements to the common item data. Code that looks for
// values must go one level down.
class QOR_EXPORT QORExchangeMemPMIDimensionalLocation : public QORExchangeMemPMICommon,
                                                        public virtual QORIExchangePMIDimensionalLocation {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  bool angular = false;
  QORUnicodeString angleSelection;
  // Typed handles let a builder go on editing an element after adding it; queries give them out as
  // base handles in this order.
  std::vector<QORVar<QORExchangeMemPMILocationElement>> elements;

  HRESULT IsAngular(bool& out) override;
  HRESULT GetAngleSelection(QORUnicodeString& out) override;
  HRESULT GetLocationElements(QORListVal<QORBaseUnknown_var>& out) override;

 protected:
  ~QORExchangeMemPMIDimensionalLocation() override = default;
};

// Pairs a shape aspect with a length and is reached from the zone that holds it.
class QOR_EXPORT QORExchangeMemPMIZoneProjection : public virtual QORIExchangePMIToleranceZoneProjection {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORBaseUnknown_var aspect;
  // No check is made for a zero or negative length; it is given as stored.
  QORExchangePMIMeasure length;

  HRESULT GetShapeAspect(QORBaseUnknown_var& out) override;
  HRESULT GetLength(QORExchangePMIMeasure& out) override;

 protected:
  ~QORExchangeMemPMIZoneProjection() override = default;
};

// One zone may be shared by several tolerance elements, since they hold it by reference; a change
// to it then shows in each of them.
class QOR_EXPORT QORExchangeMemPMIToleranceZone : public virtual QORIExchangePMIToleranceZone {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORUnicodeString form;
  std::vector<QORVar<QORExchangeMemPMIZoneProjection>> projections;

  HRESULT GetFormType(QORUnicodeString& out) override;
  HRESULT GetProjections(QORListVal<QORBaseUnknown_var>& out) override;

 protected:
  ~QORExchangeMemPMIToleranceZone() override = default;
};

// One element of a geometric tolerance, with its value, datum systems and zones. The flags below
// qualify the measures beside them, and both are stored separately, so setting a measure without
// its flag leaves it declared absent.
class QOR_EXPORT QORExchangeMemPMIToleranceElement : public virtual QORIExchangePMIGeometricalToleranceElem {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Has no flag of its own: GetToleranceValue reports it as present in every case.
  QORExchangePMIMeasure value;
  bool firstUnitSize = false, secondUnitSize = false;
  QORExchangePMIMeasure firstSize, secondSize;
  QORUnicodeString areaType;
  bool unequal = false;
  QORExchangePMIMeasure displacement;
  // Order is kept when these are handed out, and the same system may appear twice.
  std::vector<QORBaseUnknown_var> datumSystems;
  QORListValQORUnicodeString modifiers;
  // Left empty when there is no further segment. Segments form a chain of references that must not
  // return to its start, or the chain would keep itself alive.
  QORBaseUnknown_var segment;  // the tolerance of a further segment
  std::vector<QORVar<QORExchangeMemPMIToleranceZone>> zones;

  HRESULT GetToleranceValue(bool& flag, QORExchangePMIMeasure& out) override;
  HRESULT GetUnitSizes(bool& first, bool& unused, QORExchangePMIMeasure& firstOut, QORUnicodeString& areaOut,
                       bool& second, QORExchangePMIMeasure& secondOut) override;
  HRESULT GetUnequalDisplacement(bool& flag, QORExchangePMIMeasure& out) override;
  HRESULT GetDatumSystems(QORListVal<QORBaseUnknown_var>& out) override;
  HRESULT GetModifiers(QORListValQORUnicodeString& out) override;
  HRESULT GetSegmentTolerance(QORBaseUnknown_var& out) override;
  HRESULT GetZones(QORListVal<QORBaseUnknown_var>& out) override;

 protected:
  ~QORExchangeMemPMIToleranceElement() override = default;
};

// The item that is added to a representation for a geometric tolerance; its values are in the
// elements, not here.
class QOR_EXPORT QORExchangeMemPMIGeometricalTolerance : public QORExchangeMemPMICommon,
                                                         public virtual QORIExchangePMIGeometricalTolerance {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Two separate answers: the text is not built from the type or the elements, so a change to
  // those needs the text updated as well.
  QORUnicodeString text, type;
  std::vector<QORVar<QORExchangeMemPMIToleranceElement>> elements;
  // What it applies to: a shape aspect, else a PMI item, else its part.
  QORBaseUnknown_var appliedAspect, appliedItem;

  HRESULT GetText(QORUnicodeString& out) override;
  HRESULT GetTypeName(QORUnicodeString& out) override;
  HRESULT GetElements(QORListVal<QORBaseUnknown_var>& out) override;
  // The order of preference noted at the fields is not enforced: handles that are both set are
  // both given.
  HRESULT GetAppliedTo(QORBaseUnknown_var& aspect, QORBaseUnknown_var& item,
                       QORExchangePMIPartRecord& record) override;

 protected:
  ~QORExchangeMemPMIGeometricalTolerance() override = default;
};
