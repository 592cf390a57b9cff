#pragma once
// SI units of ISO 10303-41 and measured values with their unit. Part of the library's programming
// interface.
//
// A named SI unit (the seven base units, the plane angle and the twelve named derived units) is
// written at most once per model: its creator first looks for an instance of its entity type in
// the model whose NAME and PREFIX match, and hands that one back. The unnamed derived units (area,
// volume, density, surface density) and every derived-unit element are written anew on each call.
// Nothing is cached outside the model, so models can be filled one after another without a reset.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;

// The quantity kinds a measured value can have.
enum MKS_UNIT : int {
  MKS_LENGTH = 0,
  MKS_MASS = 1,
  MKS_TIME = 2,
  MKS_ELECTRIC_CURRENT = 3,
  MKS_THERMODYNAMIC_TEMPERATURE = 4,
  MKS_AMOUNT_OF_SUBSTANCE = 5,
  MKS_LUMINOUS_INTENSITY = 6,
  MKS_FORCE = 7,
  MKS_PRESSURE = 8,
  MKS_ENERGY = 9,
  MKS_POWER = 10,
  MKS_ELECTRIC_CHARGE = 11,
  MKS_ELECTRIC_POTENTIAL = 12,
  MKS_CAPACITANCE = 13,
  MKS_RESISTANCE = 14,
  MKS_CONDUCTANCE = 15,
  MKS_MAGNETIC_FLUX = 16,
  MKS_MAGNETIC_FLUX_DENSITY = 17,
  MKS_INDUCTANCE = 18,
  MKS_AREA = 19,
  MKS_VOLUME = 20,
  MKS_PLANE_ANGLE = 21,
  MKS_DENSITY = 22,
  MKS_SURFACE_DENSITY = 23,
  MKS_NONE = 24,  // no unit: nothing can be written for it
};

// The first instance of `entityType` (complex instances including it too) whose NAME and PREFIX
// enumeration items read exactly `unitName` and `prefix`; an unset prefix reads as the empty
// text, and a NAME that is not an enumeration (a conversion-based unit) never matches.
QOR_EXPORT DXSdaiAppInstance* FindAppInstanceUnit(DXSdaiModel*& model, const QORUnicodeString& entityType,
                                                  const QORUnicodeString& unitName, QORUnicodeString prefix);

// A new DERIVED_UNIT_ELEMENT of `unit` raised to `exponent`.
QOR_EXPORT DXSdaiAppInstance* CreateDerivedUnitElement(DXSdaiModel*& model, DXSdaiAppInstance* unit,
                                                       double exponent);

// Base units and the plane angle: metre, kilogram, second, ampere, kelvin, mole, candela, radian.
QOR_EXPORT DXSdaiAppInstance* CreateMKSLengthUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSMassUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSTimeUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSElectricUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSTemperatureUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSAmountSubstanceUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSLuminousIntensityUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSAngleUnit(DXSdaiModel*& model);

// Named SI derived units. The first request writes the units it is made of that the model lacks
// (the volt: ampere, kilogram, metre, second, newton, joule, watt), each with its elements.
// Null in a schema without the entity; the component units written before stay.
QOR_EXPORT DXSdaiAppInstance* CreateMKSForceUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSPressureUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSEnergyUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSPowerUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSElectricChargeUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSElectricPotentialUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSCapacitanceUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSResistanceUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSConductanceUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSMagneticFluxUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSMagneticFluxDensityUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSInductanceUnit(DXSdaiModel*& model);

// Unnamed derived units, new on every call: square and cubic metre, kilogram per cubic and per
// square metre.
QOR_EXPORT DXSdaiAppInstance* CreateMKSAreaUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSVolumeUnit(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSDerivedUnitDensity(DXSdaiModel*& model);
QOR_EXPORT DXSdaiAppInstance* CreateMKSDerivedUnitSurfaceDensity(DXSdaiModel*& model);

// `value` in the SI unit of `kind`: a MEASURE_REPRESENTATION_ITEM named `name` when `asItem` is
// non-zero, else the kind's measure-with-unit entity ("LENGTH_MEASURE_WITH_UNIT", ...). The value
// is written as given, typed by the kind's measure ("LENGTH_MEASURE", ...; "POSITIVE_RATIO_MEASURE"
// for the two densities). Null, with nothing written, for MKS_NONE and any kind outside the
// enumeration, and for the densities without `asItem`, which no schema has a measure-with-unit
// entity for; null also when the schema lacks the unit or the entity.
QOR_EXPORT DXSdaiAppInstance* CreateMKSValueWithUnits(DXSdaiModel*& model, unsigned char asItem, double value,
                                                      MKS_UNIT kind, QORUnicodeString name);
