#pragma once
// The converters of an annotation set's dimensional sizes, dimensional locations and geometric
// tolerances: each reads one host item and calls the annotation-set writer's dimension and
// tolerance operations, handing back the key (uid) of the element written. What they need of
// the annotation-set engine (the keys of items converted before, the conversion of the shape
// aspects, datum systems and tolerances they refer to) comes through
// QORExchangePMIConversionContext.
//
// Every item is converted once: its key is recorded as soon as its element exists, so that an
// item reached again while it is being converted (a tolerance applied to one that is applied to
// it, a composite segment naming its own tolerance) is found instead of converted without end;
// such a cycle is reported ("QORStepMsg.Exp.PMICycle") and the reference back is written to the
// element already there, or, for a segment, left out.
#include <unordered_set>
#include <vector>

#include "QORIExchangePMIDimensions.h"
#include "QORStepXMLNode.h"

// An element being written: the writer sets the element and its key; the part key names the
// part whose document receives it.
struct QORExchangePMIElement {
  QORStepXMLNode element;
  QORUnicodeString key;
  QORUnicodeString partKey;
};

// The value of a dimension: plain when it has neither tolerances nor fits.
struct QORExchangePMIValue {
  bool plain = true;
  QORExchangePMIMeasure measure;
  QORStepXMLNode element;
};

// The writer's operations the converters call (their results are not passed on).
class QORExchangePMIDimensionOperations {
 public:
  virtual ~QORExchangePMIDimensionOperations() = default;
  virtual HRESULT CreatePMIDimensionalSize(const QORUnicodeString& name, const QORUnicodeString& type,
                                           QORExchangePMIElement& dimension) = 0;
  virtual HRESULT CreatePMIAngularSize(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                       QORExchangePMIElement& dimension) = 0;
  virtual HRESULT AddPMIDimAppliedTo(QORExchangePMIElement& dimension, const QORUnicodeString& aspectKey) = 0;
  virtual HRESULT AddPMIDimValue(QORExchangePMIElement& dimension, QORExchangePMIValue& value) = 0;
  virtual HRESULT AddPMIDimValueFormat(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                                       const QORUnicodeString& format) = 0;
  virtual HRESULT AddPMIDimFlag(QORExchangePMIElement& dimension, const QORUnicodeString& flag) = 0;
  virtual HRESULT AddPMIDimValueWithTolerances(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                                               const QORExchangePMIMeasure& lower,
                                               const QORExchangePMIMeasure& upper) = 0;
  virtual HRESULT AddPMIDimLimitsAndFits(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                                         const QORExchangePMIFitsRecord& fits) = 0;
  virtual HRESULT CreatePMIDimensionalLocation(const QORUnicodeString& name, const QORUnicodeString& type,
                                               bool directed, QORExchangePMIElement& dimension) = 0;
  virtual HRESULT CreatePMIAngularLocation(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                           QORExchangePMIElement& dimension) = 0;
  virtual HRESULT AddPMIDimOriginAndTarget(QORExchangePMIElement& dimension, const QORUnicodeString& originKey,
                                           const QORUnicodeString& targetKey) = 0;
  virtual HRESULT CreatePMIGeometricalTolerance(const QORUnicodeString& name, const QORUnicodeString& text,
                                                const QORUnicodeString& type, QORExchangePMIElement& tolerance) = 0;
  // The tolerance's "AppliedTo" (`appliedKind` "shape aspect", "pmi" or "part", whose key is
  // the part key), values and datum systems.
  struct MainElement {
    QORExchangePMIMeasure value;
    bool unequal = false;
    QORExchangePMIMeasure displacement;
    bool firstUnitSize = false;
    QORExchangePMIMeasure firstSize;
    QORUnicodeString areaType;
    bool secondUnitSize = false;
    QORExchangePMIMeasure secondSize;
    std::vector<QORUnicodeString> datumSystemKeys;
    QORUnicodeString appliedKey, appliedKind;
  };
  virtual HRESULT SetPMIGeometricalToleranceMainElement(const MainElement& main, QORExchangePMIElement& tolerance) = 0;
  virtual HRESULT AddPMIGeometricalToleranceModifier(QORExchangePMIElement& tolerance,
                                                     const QORUnicodeString& modifier) = 0;
  virtual HRESULT AddPMICompositeSegment(QORExchangePMIElement& tolerance, const QORUnicodeString& segmentKey) = 0;
  virtual HRESULT CreatePMIToleranceZone(QORExchangePMIElement& tolerance, const QORUnicodeString& form,
                                         QORExchangePMIElement& zone) = 0;
  virtual HRESULT AddPMIProjectedZoneDefinition(QORExchangePMIElement& zone, const QORUnicodeString& aspectKey,
                                                const QORExchangePMIMeasure& length) = 0;
};

// What the converters need of the engine.
class QORExchangePMIConversionContext {
 public:
  // The common reads of a PMI item: name, identifier, the first text of its part record and
  // the shape aspects it applies to.
  struct Item {
    QORUnicodeString name, identifier, partKey;
    std::vector<QORBaseUnknown_var> aspects;
  };
  virtual ~QORExchangePMIConversionContext() = default;
  // E_FAIL for an item without the common PMI interface.
  virtual HRESULT ReadItem(const QORBaseUnknown_var& item, Item& out) = 0;
  // The key recorded for the identifier, empty when none.
  virtual QORUnicodeString FindKey(const QORUnicodeString& identifier) const = 0;
  virtual void RecordKey(const QORUnicodeString& identifier, const QORUnicodeString& key) = 0;
  // The key of a shape aspect, converted now when it was not; `partKey` receives the first text
  // of its part record.
  virtual HRESULT AspectKey(const QORBaseUnknown_var& aspect, QORUnicodeString& key, QORUnicodeString& partKey) = 0;
  // The key of a PMI item of that kind ("QORIExchangePMIDatumSystem" ...), converted now by the
  // converter of the kind when it was not, and recorded.
  virtual HRESULT ConvertOrFind(const QORBaseUnknown_var& item, const QORUnicodeString& kind, QORUnicodeString& key) = 0;
  // The last of the PMI kinds the item answers, in the order datum, datum target, datum
  // system, dimensional size, dimensional location, geometrical tolerance; empty for none.
  virtual QORUnicodeString KindOf(const QORBaseUnknown_var& item) = 0;
};

class QORExchangePMIDimensionConverters {
 public:
  QORExchangePMIDimensionConverters(QORExchangePMIConversionContext& context, QORExchangePMIDimensionOperations& writer)
      : _Context(context), _Writer(writer) {}

  // The converters of the three kinds: E_FAIL for an item of another kind, a dimension that
  // applies to no shape aspect, a location without element, origin or target, a dimension
  // without value, a tolerance whose datum system cannot be converted. `key` receives the uid of
  // the element written.
  HRESULT ConvertDimensionalSize(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertDimensionalLocation(const QORBaseUnknown_var& item, QORUnicodeString& key);
  HRESULT ConvertGeometricalTolerance(const QORBaseUnknown_var& item, QORUnicodeString& key);

 private:
  HRESULT ConvertDimensionValue(const QORIExchangePMIDimension_var& dimension, QORExchangePMIElement& handle);
  HRESULT ConvertToleranceElement(const QORIExchangePMIGeometricalTolerance_var& tolerance,
                                  const QORExchangePMIConversionContext::Item& item, QORExchangePMIElement& handle);
  HRESULT ResolveAppliedTo(const QORIExchangePMIGeometricalTolerance_var& tolerance,
                           const QORExchangePMIConversionContext::Item& item, QORUnicodeString& key,
                           QORUnicodeString& kind, QORUnicodeString& partKey);
  HRESULT ConvertCompositeSegments(const QORListVal<QORBaseUnknown_var>& elements,
                                   const QORExchangePMIConversionContext::Item& item, QORExchangePMIElement& handle);
  // The key of an aspect; E_FAIL for a null aspect or a failed conversion.
  HRESULT AspectKey(const QORBaseUnknown_var& aspect, QORUnicodeString& key);
  // True, after the report, when the identifier is being converted.
  bool IsCycle(const QORExchangePMIConversionContext::Item& from, const QORBaseUnknown_var& to);

  QORExchangePMIConversionContext& _Context;
  QORExchangePMIDimensionOperations& _Writer;
  // The identifiers of the tolerances being converted.
  std::unordered_set<QORUnicodeString> _Converting;
};
