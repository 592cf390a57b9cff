#pragma once
// The annotation-set writer's operations for dimensions, their values, geometric tolerances,
// their segments, zones and modifiers, as AP242 XML: each element goes into the document of the
// product-structure writer of its part (the writers map's entry of the handle's part key, or the
// map's only writer), so that in the per-part modes it lies in the file of the shape elements it
// refers to. Without a writer for the part an operation writes nothing and answers E_FAIL.
#include "QORExchangePMIDimensionConverters.h"
#include "QORStepXMLWritersMap.h"

class QOR_EXPORT QORStepXMLPMIDimensionWriter : public QORExchangePMIDimensionOperations {
 public:
  explicit QORStepXMLPMIDimensionWriter(const QORStepXMLWritersMap& writers) : _Writers(writers) {}

  // The writer of the part key; the only writer of a map of one entry; else null.
  QORStepXMLWriterPS* GetPartWriter(const QORUnicodeString& partKey) const;

  HRESULT CreatePMIDimensionalSize(const QORUnicodeString& name, const QORUnicodeString& type,
                                   QORExchangePMIElement& dimension) override;
  HRESULT CreatePMIAngularSize(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                               QORExchangePMIElement& dimension) override;
  HRESULT AddPMIDimAppliedTo(QORExchangePMIElement& dimension, const QORUnicodeString& aspectKey) override;
  HRESULT AddPMIDimValue(QORExchangePMIElement& dimension, QORExchangePMIValue& value) override;
  HRESULT AddPMIDimValueFormat(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                               const QORUnicodeString& format) override;
  HRESULT AddPMIDimFlag(QORExchangePMIElement& dimension, const QORUnicodeString& flag) override;
  HRESULT AddPMIDimValueWithTolerances(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                                       const QORExchangePMIMeasure& lower, const QORExchangePMIMeasure& upper) override;
  HRESULT AddPMIDimLimitsAndFits(QORExchangePMIElement& dimension, QORExchangePMIValue& value,
                                 const QORExchangePMIFitsRecord& fits) override;
  HRESULT CreatePMIDimensionalLocation(const QORUnicodeString& name, const QORUnicodeString& type, bool directed,
                                       QORExchangePMIElement& dimension) override;
  HRESULT CreatePMIAngularLocation(const QORUnicodeString& name, const QORUnicodeString& angleSelection,
                                   QORExchangePMIElement& dimension) override;
  HRESULT AddPMIDimOriginAndTarget(QORExchangePMIElement& dimension, const QORUnicodeString& originKey,
                                   const QORUnicodeString& targetKey) override;
  HRESULT CreatePMIGeometricalTolerance(const QORUnicodeString& name, const QORUnicodeString& text,
                                        const QORUnicodeString& type, QORExchangePMIElement& tolerance) override;
  HRESULT SetPMIGeometricalToleranceMainElement(const MainElement& main, QORExchangePMIElement& tolerance) override;
  HRESULT AddPMIGeometricalToleranceModifier(QORExchangePMIElement& tolerance, const QORUnicodeString& modifier) override;
  HRESULT AddPMICompositeSegment(QORExchangePMIElement& tolerance, const QORUnicodeString& segmentKey) override;
  HRESULT CreatePMIToleranceZone(QORExchangePMIElement& tolerance, const QORUnicodeString& form,
                                 QORExchangePMIElement& zone) override;
  HRESULT AddPMIProjectedZoneDefinition(QORExchangePMIElement& zone, const QORUnicodeString& aspectKey,
                                        const QORExchangePMIMeasure& length) override;

 private:
  // The dimension or tolerance `element` of the type in the part's writer, with a member
  // holding `text` when `member` is given.
  HRESULT CreateAnnotation(const QORUnicodeString& element, const QORUnicodeString& type, const QORUnicodeString& name,
                           QORExchangePMIElement& handle, const QORUnicodeString& member, const QORUnicodeString& text);

  const QORStepXMLWritersMap& _Writers;
};
