#pragma once
// The host's dimensions and geometric tolerances of an annotation set, as the annotation-set
// engine reads them: dimensional sizes and locations with their values (plain, with
// tolerances, or with limits and fits), geometrical tolerances with their elements, zones and
// projections. Every item also answers the common PMI interface of the annotation set (its
// name, identifier, part record and the shape aspects it applies to).
//
// Queries fill their out arguments only; lists are lists of handles the caller holds a
// reference of. The in-memory implementations are in QORExchangeMemPMIDimensions.h.
#include <array>
#include <vector>

#include "QORIExchangeAnnotationSet.h"

// A measure's unit text is "mm", "inch", "degree", "radian" ... (empty: millimetre).

// One value of a dimension: a text (not written), the measure, its format texts (value-format
// qualifiers such as "NR2 1.2"), the names of the dimension's flags that are true
// ("TheoreticalExact", "Auxiliary" ...), and a further list the export does not use.
struct QORExchangePMIValueRecord {
  QORUnicodeString text;
  QORExchangePMIMeasure measure;
  QORListValQORUnicodeString formats, flags, further;
};

// The deviations of a toleranced value.
struct QORExchangePMIToleranceRecord {
  QORExchangePMIMeasure lower, upper;
};

// Limits and fits: deviation, grade, fitting type and a fourth text, in the host's order.
struct QORExchangePMIFitsRecord {
  std::array<QORUnicodeString, 4> texts;
};

// What carries values: a size itself, or the first element of a location.
class QOR_EXPORT QORIExchangePMIDimension : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDimension, "{6C3E2A61-58B1-4C7B-9E1C-2F1A94C0D301}")
  // The values the selector names (empty: all of them).
  virtual HRESULT GetValues(const QORUnicodeString& selector, std::vector<QORExchangePMIValueRecord>& values) = 0;
  virtual HRESULT GetTolerances(std::vector<QORExchangePMIToleranceRecord>& tolerances) = 0;
  virtual HRESULT GetFits(std::vector<QORExchangePMIFitsRecord>& fits) = 0;
};
using QORIExchangePMIDimension_var = QORVar<QORIExchangePMIDimension>;

class QOR_EXPORT QORIExchangePMIDimensionalSize : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDimensionalSize, "{6F1A3C5E-7B92-4D04-A6E8-9C1B3D5F7AB6}")
  // "DiameterSize", "RadialSize", "ThicknessSize" ... (the schema's type names).
  virtual HRESULT GetTypeName(QORUnicodeString& type) = 0;
  virtual HRESULT IsAngular(bool& angular) = 0;
  // "equal", "large" or "small".
  virtual HRESULT GetAngleSelection(QORUnicodeString& selection) = 0;
};
using QORIExchangePMIDimensionalSize_var = QORVar<QORIExchangePMIDimensionalSize>;

class QOR_EXPORT QORIExchangePMIDimensionalLocation : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDimensionalLocation, "{8A3C5E7B-9D14-4F26-B8AA-1E3D5F7B9CC7}")
  virtual HRESULT IsAngular(bool& angular) = 0;
  virtual HRESULT GetAngleSelection(QORUnicodeString& selection) = 0;
  // Elements answering QORIExchangePMIDimensionalLocationElement and QORIExchangePMIDimension.
  virtual HRESULT GetLocationElements(QORListVal<QORBaseUnknown_var>& elements) = 0;
};
using QORIExchangePMIDimensionalLocation_var = QORVar<QORIExchangePMIDimensionalLocation>;

class QOR_EXPORT QORIExchangePMIDimensionalLocationElement : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIDimensionalLocationElement, "{6C3E2A61-58B1-4C7B-9E1C-2F1A94C0D304}")
  virtual HRESULT IsDirected(bool& directed) = 0;
  // The shape aspects measured from and to (null when none).
  virtual HRESULT GetOrigin(QORBaseUnknown_var& aspect) = 0;
  virtual HRESULT GetTarget(QORBaseUnknown_var& aspect) = 0;
  // "LinearDistance", "CurvedDistance" ...
  virtual HRESULT GetTypeName(QORUnicodeString& type) = 0;
};
using QORIExchangePMIDimensionalLocationElement_var = QORVar<QORIExchangePMIDimensionalLocationElement>;

class QOR_EXPORT QORIExchangePMIGeometricalTolerance : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIGeometricalTolerance, "{1C5E7A9B-3F26-4A48-9DCC-3A5F7B9D1ED8}")
  virtual HRESULT GetText(QORUnicodeString& text) = 0;
  // "FlatnessTolerance", "PositionTolerance" ...
  virtual HRESULT GetTypeName(QORUnicodeString& type) = 0;
  // Elements answering QORIExchangePMIGeometricalToleranceElem: the tolerance's own first, then
  // one per further segment of a composite tolerance.
  virtual HRESULT GetElements(QORListVal<QORBaseUnknown_var>& elements) = 0;
  // What it applies to: a shape aspect, else another PMI item (both may be null), and the
  // part record of its part (the first text is the part key).
  virtual HRESULT GetAppliedTo(QORBaseUnknown_var& aspect, QORBaseUnknown_var& item,
                               QORExchangePMIPartRecord& partRecord) = 0;
};
using QORIExchangePMIGeometricalTolerance_var = QORVar<QORIExchangePMIGeometricalTolerance>;

// A projection of a tolerance zone: the shape aspect it ends on, and its length.
class QOR_EXPORT QORIExchangePMIToleranceZoneProjection : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIToleranceZoneProjection, "{6C3E2A61-58B1-4C7B-9E1C-2F1A94C0D306}")
  virtual HRESULT GetShapeAspect(QORBaseUnknown_var& aspect) = 0;
  virtual HRESULT GetLength(QORExchangePMIMeasure& length) = 0;
};
using QORIExchangePMIToleranceZoneProjection_var = QORVar<QORIExchangePMIToleranceZoneProjection>;

class QOR_EXPORT QORIExchangePMIToleranceZone : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIToleranceZone, "{6C3E2A61-58B1-4C7B-9E1C-2F1A94C0D307}")
  // "within_a_cylinder", "between_two_parallel_planes" ... (the schema's zone forms).
  virtual HRESULT GetFormType(QORUnicodeString& form) = 0;
  virtual HRESULT GetProjections(QORListVal<QORBaseUnknown_var>& projections) = 0;
};
using QORIExchangePMIToleranceZone_var = QORVar<QORIExchangePMIToleranceZone>;

class QOR_EXPORT QORIExchangePMIGeometricalToleranceElem : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePMIGeometricalToleranceElem, "{6C3E2A61-58B1-4C7B-9E1C-2F1A94C0D308}")
  // The tolerance value; the flag is the host's and not used.
  virtual HRESULT GetToleranceValue(bool& flag, QORExchangePMIMeasure& value) = 0;
  // Unit-basis data: the first unit size when `first`, the area-unit type ("square",
  // "circular" ... or empty), the second unit size when `second`; `unused` is the host's.
  virtual HRESULT GetUnitSizes(bool& first, bool& unused, QORExchangePMIMeasure& firstSize, QORUnicodeString& areaType,
                               bool& second, QORExchangePMIMeasure& secondSize) = 0;
  // The displacement of an unequally disposed zone, when `unequal`.
  virtual HRESULT GetUnequalDisplacement(bool& unequal, QORExchangePMIMeasure& displacement) = 0;
  // The datum systems (PMI items) it refers to, in order.
  virtual HRESULT GetDatumSystems(QORListVal<QORBaseUnknown_var>& systems) = 0;
  // The schema's modifier texts ("maximum_material_requirement" ...).
  virtual HRESULT GetModifiers(QORListValQORUnicodeString& modifiers) = 0;
  // The tolerance of the segment this element stands for (a further element of a composite
  // tolerance); null for the tolerance's own element.
  virtual HRESULT GetSegmentTolerance(QORBaseUnknown_var& tolerance) = 0;
  // Zones answering QORIExchangePMIToleranceZone.
  virtual HRESULT GetZones(QORListVal<QORBaseUnknown_var>& zones) = 0;
};
using QORIExchangePMIGeometricalToleranceElem_var = QORVar<QORIExchangePMIGeometricalToleranceElem>;

// The representation lists the items of each kind by these identifiers.
static_assert(QORIExchangePMIDimensionalSize::kIID == kIID_QORIExchangePMIDimensionalSize);
static_assert(QORIExchangePMIDimensionalLocation::kIID == kIID_QORIExchangePMIDimensionalLocation);
static_assert(QORIExchangePMIGeometricalTolerance::kIID == kIID_QORIExchangePMIGeometricalTolerance);
