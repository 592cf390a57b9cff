// The AP242 XML annotation-set writer: the operations of dimensions and geometric tolerances.
// Not written yet: each answers as the adapter does, writing nothing.
#include "QORStepXMLAnnotationSetWriter.h"

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDimensionalSize(const QORUnicodeString& name,
                                                                const QORUnicodeString& type,
                                                                PMIElementHandle* handle) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIDimensionalSize(name, type, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIAngularSize(const QORUnicodeString& name,
                                                            const QORUnicodeString& angleSelection,
                                                            PMIElementHandle* handle) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIAngularSize(name, angleSelection, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimAppliedTo(PMIElementHandle* dimension,
                                                          const QORUnicodeString& aspectKey) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimAppliedTo(dimension, aspectKey);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValue(PMIElementHandle* dimension, PMIValueHandle* value) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValue(dimension, value);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValueFormat(PMIValueHandle* value, const QORUnicodeString& format) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValueFormat(value, format);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimFlag(PMIElementHandle* dimension, const QORUnicodeString& flag) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimFlag(dimension, flag);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimValueWithTolerances(PMIValueHandle* value,
                                                                    const QORExchangePMIMeasure& lower,
                                                                    const QORExchangePMIMeasure& upper) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValueWithTolerances(value, lower, upper);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimLimitsAndFits(PMIValueHandle* value, const QORUnicodeString& first,
                                                              const QORUnicodeString& second,
                                                              const QORUnicodeString& third) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimLimitsAndFits(value, first, second, third);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIDimensionalLocation(const QORUnicodeString& name,
                                                                    const QORUnicodeString& type, bool directed,
                                                                    PMIElementHandle* handle) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIDimensionalLocation(name, type, directed, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIAngularLocation(const QORUnicodeString& name,
                                                                const QORUnicodeString& angleSelection,
                                                                PMIElementHandle* handle) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIAngularLocation(name, angleSelection, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIDimOriginAndTarget(PMIElementHandle* dimension,
                                                                const QORUnicodeString& originKey,
                                                                const QORUnicodeString& targetKey) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIDimOriginAndTarget(dimension, originKey, targetKey);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIGeometricalTolerance(const QORUnicodeString& name,
                                                                     const QORUnicodeString& type,
                                                                     PMIElementHandle* handle) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIGeometricalTolerance(name, type, handle);
}

HRESULT QORStepXMLAnnotationSetWriter::SetPMIGeometricalToleranceMainElement(
    const QORExchangePMIMeasure& value, bool unequallyDisposed, const QORExchangePMIMeasure& displacement,
    bool hasFirstUnitSize, const QORExchangePMIMeasure& firstUnitSize, const QORUnicodeString& areaUnitType,
    bool hasSecondUnitSize, const QORExchangePMIMeasure& secondUnitSize,
    const QORListValQORUnicodeString* datumSystemKeys, const QORUnicodeString* appliedKey,
    const QORUnicodeString& appliedKind, PMIElementHandle* tolerance) {
  return QOREExchangeAnnotationSetWriterAdapter::SetPMIGeometricalToleranceMainElement(
      value, unequallyDisposed, displacement, hasFirstUnitSize, firstUnitSize, areaUnitType, hasSecondUnitSize,
      secondUnitSize, datumSystemKeys, appliedKey, appliedKind, tolerance);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMICompositeSegment(PMIElementHandle* tolerance,
                                                              const QORUnicodeString& segmentKey) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMICompositeSegment(tolerance, segmentKey);
}

HRESULT QORStepXMLAnnotationSetWriter::CreatePMIToleranceZone(PMIElementHandle* tolerance,
                                                              const QORUnicodeString& formType,
                                                              PMIElementHandle* zone) {
  return QOREExchangeAnnotationSetWriterAdapter::CreatePMIToleranceZone(tolerance, formType, zone);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIProjectedZoneDefinition(PMIElementHandle* zone,
                                                                     const QORUnicodeString& aspectKey,
                                                                     const QORExchangePMIMeasure& length) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIProjectedZoneDefinition(zone, aspectKey, length);
}

HRESULT QORStepXMLAnnotationSetWriter::AddPMIGeometricalToleranceModifier(PMIElementHandle* tolerance,
                                                                          const QORUnicodeString& modifier) {
  return QOREExchangeAnnotationSetWriterAdapter::AddPMIGeometricalToleranceModifier(tolerance, modifier);
}
