/*
 * Supplies the SI units of a STEP model and writes values together with them. Base units and named
 * derived units are first searched for in the model and written only when absent, so the model
 * itself is the record of what exists; no state is kept here. A derived unit lists the creators
 * and exponents of its components, and those creators call further ones down to the base units.
 * CreateMKSValueWithUnits uses a table to get from a kind of quantity to its measure type, entity
 * and unit creator.
 */
#include "QORStepSIUnits.h"

#include <array>
#include <cmath>
#include <string_view>

#include "QORSdaiCreatorHelper.h"

namespace {

using UnitCreator = DXSdaiAppInstance* (*)(DXSdaiModel*&);

// SI_UNIT's NAME is an enumeration; the named derived units also inherit DERIVED_UNIT's NAME (a
// label), so the attribute is taken from SI_UNIT where an entity has both.
const DXSdaiAttrDefinition* SiUnitAttr(const DXSdaiEntityDefinition* def, std::string_view name) {
  if (!def) return nullptr;
  for (int i = 0; i < def->GetAttrCount(); ++i) {
    const DXSdaiAttrDefinition* attr = def->GetAttr(i);
    if (attr->GetName() == name && attr->Def().owner && attr->Def().owner->name == "SI_UNIT") return attr;
  }
  // Reached when the entity takes no attribute of this name from SI_UNIT. It may then be an
  // attribute of another type, which EnumText reports as empty text.
  return def->AttrDefinition(name);
}

// The item name of an enumeration attribute; empty when the instance lacks the attribute, leaves
// it unset or holds something else than an enumeration there.
std::string_view EnumText(const DXSdaiAppInstance* instance, std::string_view attrName) {
  const DXSdaiAttrDefinition* attr = SiUnitAttr(instance->GetEntityDefinition(), attrName);
  if (!attr) return {};
  return instance->GetAttr(attr).GetEnum().GetName();
}

// Looks through the units in the order of the extent and returns the first whose NAME and PREFIX
// both match exactly. An empty prefix means "no prefix" and not "any prefix": a search for METRE
// with "" passes over a millimetre, whose PREFIX reads MILLI. Null means not found, and also a
// null model or an entity the schema lacks.
DXSdaiAppInstance* FindUnit(DXSdaiModel* model, std::string_view entityType, std::string_view unitName,
                            std::string_view prefix) {
  if (!model) return nullptr;
  const DXSdaiEntityDefinition* def = model->GetEntityDefinition(entityType);
  if (!def) return nullptr;
  DXSdaiAggrInstance* extent = model->GetEntityExtent(def);
  if (!extent || extent->GetMemberCount() < 1) return nullptr;
  const int count = extent->GetMemberCount();
  // Aggregate members are numbered from 1, so the loop includes `count` itself.
  for (int i = 1; i <= count; ++i) {
    DXSdaiAppInstance* member = extent->GetMember(i).GetInstance();
    // A length unit that is no SI unit has no enumerated NAME; it reads as empty text and so
    // cannot match.
    if (member && EnumText(member, "NAME") == unitName && EnumText(member, "PREFIX") == prefix) return member;
  }
  return nullptr;
}

// NAME (and PREFIX when given) of an SI unit instance, as enumeration items. False when the
// entity lacks one of them; the instance then stays with what was put.
bool PutSiNames(QORSdaiCreatorHelper& unit, const char* name, const char* prefix) {
  const DXSdaiAttrDefinition* nameAttr = SiUnitAttr(unit.Definition(), "NAME");
  if (!nameAttr) return false;
  // The enumeration value is made from the item's name together with the attribute, because the
  // attribute's type determines which items exist.
  unit.Instance()->PutAttr(nameAttr, sdaiENUMERATION, DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(name, nameAttr)));
  // PREFIX stays unset for a unit without prefix. EnumText reads that as empty text, which is what
  // a later FindUnit with "" compares against, so the unit is found again.
  if (!prefix) return true;
  const DXSdaiAttrDefinition* prefixAttr = SiUnitAttr(unit.Definition(), "PREFIX");
  if (!prefixAttr) return false;
  unit.Instance()->PutAttr(prefixAttr, sdaiENUMERATION, DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(prefix, prefixAttr)));
  return true;
}

// One row describes a base unit for both searching and writing. `searchType` is the single entity
// whose extent is scanned, while `entity` names the combined type to create, with its parts in
// alphabetical order joined by "+". `name` and `prefix` are items of the SI_UNIT enumerations.
struct BaseUnit {
  const char* searchType;
  const char* entity;
  const char* name;
  const char* prefix;  // null: none
};

// Searches first, so repeated calls on one model share a single instance. The null prefix of a row
// becomes empty text for the search but stays null for PutSiNames, which then leaves PREFIX unset.
DXSdaiAppInstance* BaseUnitIn(DXSdaiModel*& model, const BaseUnit& row) {
  if (DXSdaiAppInstance* found = FindUnit(model, row.searchType, row.name, row.prefix ? row.prefix : ""))
    return found;
  QORSdaiCreatorHelper unit(model, row.entity);
  if (!unit || !PutSiNames(unit, row.name, row.prefix)) return nullptr;
  return unit.Instance();
}

// Holds the creator and not a finished unit, so the component lists cost nothing in the model
// until MakeElements runs. A named unit that is found again therefore leaves its components
// untouched.
struct Component {
  UnitCreator unit;
  double exponent;
};

// The units and then the elements of a derived unit, each all made before any is tested (a unit
// written before a later one failed stays in the model, as do the elements). False when one of
// them could not be made.
template <std::size_t N>
bool MakeElements(DXSdaiModel*& model, const std::array<Component, N>& components,
                  std::array<DXSdaiAppInstance*, N>& elements) {
  std::array<DXSdaiAppInstance*, N> units{};
  // The creators reuse what the model has, so a metre needed by several derived units is written
  // once.
  for (std::size_t i = 0; i < N; ++i) units[i] = components[i].unit(model);
  for (DXSdaiAppInstance* unit : units)
    if (!unit) return false;
  // Elements are not searched for: each call writes new ones, even when an equal unit and exponent
  // are already present.
  for (std::size_t i = 0; i < N; ++i) elements[i] = CreateDerivedUnitElement(model, units[i], components[i].exponent);
  for (DXSdaiAppInstance* element : elements)
    if (!element) return false;
  return true;
}

// The array's size gives the number of members, so each component ends up in ELEMENTS exactly once
// and in the order of the list.
template <std::size_t N>
void FillElements(QORSdaiCreatorHelper& unit, const std::array<DXSdaiAppInstance*, N>& elements) {
  unit.Members("ELEMENTS", std::span<DXSdaiAppInstance* const>(elements.data(), N));
}

// A named SI derived unit: found again by its entity and NAME, else written with its elements.
template <std::size_t N>
DXSdaiAppInstance* NamedDerivedUnit(DXSdaiModel*& model, const char* entity, const char* name,
                                    const std::array<Component, N>& components) {
  // Comes before MakeElements, as otherwise each call would leave another set of elements behind.
  // The empty prefix keeps a kilonewton from being taken for a newton.
  if (DXSdaiAppInstance* found = FindUnit(model, entity, name, "")) return found;
  std::array<DXSdaiAppInstance*, N> elements{};
  if (!MakeElements(model, components, elements)) return nullptr;
  QORSdaiCreatorHelper unit(model, entity);
  if (!unit) return nullptr;
  FillElements(unit, elements);
  // The NAME is what FindUnit recognises the unit by; without it the next call would write the
  // unit again.
  if (!PutSiNames(unit, name, nullptr)) return nullptr;
  return unit.Instance();
}

// An unnamed derived unit, written on every call.
template <std::size_t N>
DXSdaiAppInstance* UnnamedDerivedUnit(DXSdaiModel*& model, const char* entity,
                                      const std::array<Component, N>& components) {
  // There is no NAME to search for, so nothing is looked up at this level. Two calls for an area
  // unit give two AREA_UNIT instances with an element each, but both elements refer to the same
  // metre.
  std::array<DXSdaiAppInstance*, N> elements{};
  if (!MakeElements(model, components, elements)) return nullptr;
  QORSdaiCreatorHelper unit(model, entity);
  if (!unit) return nullptr;
  FillElements(unit, elements);
  return unit.Instance();
}

// The measure type and measure-with-unit entity of each kind, and the creator of its unit.
struct Quantity {
  const char* measure;
  const char* withUnit;  // null: no such entity in any schema
  UnitCreator unit;
};

// Indexed by the value of MKS_UNIT, so the rows must stand in the order of that enumeration; the
// compiler does not notice two swapped rows. One row too many fails to compile, but a missing one
// leaves a last row of null pointers. The two density kinds at the end have no entity with a unit
// and can only be written as representation items.
constexpr std::array<Quantity, MKS_NONE> kQuantities{{
    {"LENGTH_MEASURE", "LENGTH_MEASURE_WITH_UNIT", CreateMKSLengthUnit},
    {"MASS_MEASURE", "MASS_MEASURE_WITH_UNIT", CreateMKSMassUnit},
    {"TIME_MEASURE", "TIME_MEASURE_WITH_UNIT", CreateMKSTimeUnit},
    {"ELECTRIC_CURRENT_MEASURE", "ELECTRIC_CURRENT_MEASURE_WITH_UNIT", CreateMKSElectricUnit},
    {"THERMODYNAMIC_TEMPERATURE_MEASURE", "THERMODYNAMIC_TEMPERATURE_MEASURE_WITH_UNIT", CreateMKSTemperatureUnit},
    {"AMOUNT_OF_SUBSTANCE_MEASURE", "AMOUNT_OF_SUBSTANCE_MEASURE_WITH_UNIT", CreateMKSAmountSubstanceUnit},
    {"LUMINOUS_INTENSITY_MEASURE", "LUMINOUS_INTENSITY_MEASURE_WITH_UNIT", CreateMKSLuminousIntensityUnit},
    {"FORCE_MEASURE", "FORCE_MEASURE_WITH_UNIT", CreateMKSForceUnit},
    {"PRESSURE_MEASURE", "PRESSURE_MEASURE_WITH_UNIT", CreateMKSPressureUnit},
    {"ENERGY_MEASURE", "ENERGY_MEASURE_WITH_UNIT", CreateMKSEnergyUnit},
    {"POWER_MEASURE", "POWER_MEASURE_WITH_UNIT", CreateMKSPowerUnit},
    {"ELECTRIC_CHARGE_MEASURE", "ELECTRIC_CHARGE_MEASURE_WITH_UNIT", CreateMKSElectricChargeUnit},
    {"ELECTRIC_POTENTIAL_MEASURE", "ELECTRIC_POTENTIAL_MEASURE_WITH_UNIT", CreateMKSElectricPotentialUnit},
    {"CAPACITANCE_MEASURE", "CAPACITANCE_MEASURE_WITH_UNIT", CreateMKSCapacitanceUnit},
    {"RESISTANCE_MEASURE", "RESISTANCE_MEASURE_WITH_UNIT", CreateMKSResistanceUnit},
    {"CONDUCTANCE_MEASURE", "CONDUCTANCE_MEASURE_WITH_UNIT", CreateMKSConductanceUnit},
    {"MAGNETIC_FLUX_MEASURE", "MAGNETIC_FLUX_MEASURE_WITH_UNIT", CreateMKSMagneticFluxUnit},
    {"MAGNETIC_FLUX_DENSITY_MEASURE", "MAGNETIC_FLUX_DENSITY_MEASURE_WITH_UNIT", CreateMKSMagneticFluxDensityUnit},
    {"INDUCTANCE_MEASURE", "INDUCTANCE_MEASURE_WITH_UNIT", CreateMKSInductanceUnit},
    {"AREA_MEASURE", "AREA_MEASURE_WITH_UNIT", CreateMKSAreaUnit},
    {"VOLUME_MEASURE", "VOLUME_MEASURE_WITH_UNIT", CreateMKSVolumeUnit},
    {"PLANE_ANGLE_MEASURE", "PLANE_ANGLE_MEASURE_WITH_UNIT", CreateMKSAngleUnit},
    {"POSITIVE_RATIO_MEASURE", nullptr, CreateMKSDerivedUnitDensity},
    {"POSITIVE_RATIO_MEASURE", nullptr, CreateMKSDerivedUnitSurfaceDensity},
}};

}  // namespace

// Matches exactly, as FindUnit does: to find a kilogram pass "GRAM" with "KILO", since "GRAM" with
// an empty prefix finds only a plain gram.
DXSdaiAppInstance* FindAppInstanceUnit(DXSdaiModel*& model, const QORUnicodeString& entityType,
                                       const QORUnicodeString& unitName, QORUnicodeString prefix) {
  return FindUnit(model, entityType.View(), unitName.View(), prefix.View());
}

// One factor of a derived unit, namely `unit` raised to `exponent`. Negative exponents put the
// unit in the denominator: a second with -2.0 stands for "per second squared".
DXSdaiAppInstance* CreateDerivedUnitElement(DXSdaiModel*& model, DXSdaiAppInstance* unit, double exponent) {
  return QORSdaiCreatorHelper(model, "DERIVED_UNIT_ELEMENT").Entity("UNIT", unit).Real("EXPONENT", exponent).Instance();
}

DXSdaiAppInstance* CreateMKSLengthUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"LENGTH_UNIT", "LENGTH_UNIT+NAMED_UNIT+SI_UNIT", "METRE", nullptr});
}
// The only base unit here with a prefix: the SI_UNIT names contain the gram, so the kilogram has
// to be put together from GRAM and KILO.
DXSdaiAppInstance* CreateMKSMassUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"MASS_UNIT", "MASS_UNIT+NAMED_UNIT+SI_UNIT", "GRAM", "KILO"});
}
DXSdaiAppInstance* CreateMKSTimeUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"TIME_UNIT", "NAMED_UNIT+SI_UNIT+TIME_UNIT", "SECOND", nullptr});
}
DXSdaiAppInstance* CreateMKSElectricUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"ELECTRIC_CURRENT_UNIT", "ELECTRIC_CURRENT_UNIT+NAMED_UNIT+SI_UNIT", "AMPERE", nullptr});
}
DXSdaiAppInstance* CreateMKSTemperatureUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"THERMODYNAMIC_TEMPERATURE_UNIT", "NAMED_UNIT+SI_UNIT+THERMODYNAMIC_TEMPERATURE_UNIT",
                            "KELVIN", nullptr});
}
DXSdaiAppInstance* CreateMKSAmountSubstanceUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model,
                    {"AMOUNT_OF_SUBSTANCE_UNIT", "AMOUNT_OF_SUBSTANCE_UNIT+NAMED_UNIT+SI_UNIT", "MOLE", nullptr});
}
DXSdaiAppInstance* CreateMKSLuminousIntensityUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model,
                    {"LUMINOUS_INTENSITY_UNIT", "LUMINOUS_INTENSITY_UNIT+NAMED_UNIT+SI_UNIT", "CANDELA", nullptr});
}
// The radian is handled like a base unit: it is a single named unit without elements.
DXSdaiAppInstance* CreateMKSAngleUnit(DXSdaiModel*& model) {
  return BaseUnitIn(model, {"PLANE_ANGLE_UNIT", "NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT", "RADIAN", nullptr});
}

// Newton = kg * m / s^2, hence the exponents 1, 1 and -2. The other mechanical units and, through
// the watt, the volt build on this one.
DXSdaiAppInstance* CreateMKSForceUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_FORCE_UNIT", "NEWTON",
                          std::array<Component, 3>{{{CreateMKSMassUnit, 1.0},
                                                    {CreateMKSLengthUnit, 1.0},
                                                    {CreateMKSTimeUnit, -2.0}}});
}
// Pascal = N / m^2. The force enters as the finished newton and is not broken down into its base
// units again.
DXSdaiAppInstance* CreateMKSPressureUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_PRESSURE_UNIT", "PASCAL",
                          std::array<Component, 2>{{{CreateMKSForceUnit, 1.0}, {CreateMKSLengthUnit, -2.0}}});
}
DXSdaiAppInstance* CreateMKSEnergyUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_ENERGY_UNIT", "JOULE",
                          std::array<Component, 2>{{{CreateMKSForceUnit, 1.0}, {CreateMKSLengthUnit, 1.0}}});
}
// Watt = J / s. In an empty model the calls go down through joule and newton, so kilogram, metre
// and second are written first, then newton, joule and watt. The metre of the joule and the second
// of the watt are the ones the newton already uses.
DXSdaiAppInstance* CreateMKSPowerUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_POWER_UNIT", "WATT",
                          std::array<Component, 2>{{{CreateMKSEnergyUnit, 1.0}, {CreateMKSTimeUnit, -1.0}}});
}
DXSdaiAppInstance* CreateMKSElectricChargeUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_ELECTRIC_CHARGE_UNIT", "COULOMB",
                          std::array<Component, 2>{{{CreateMKSElectricUnit, 1.0}, {CreateMKSTimeUnit, 1.0}}});
}
// Volt = W / A. This is where the electrical units join the mechanical ones, because the watt
// rests on the newton.
DXSdaiAppInstance* CreateMKSElectricPotentialUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_ELECTRIC_POTENTIAL_UNIT", "VOLT",
                          std::array<Component, 2>{{{CreateMKSElectricUnit, -1.0}, {CreateMKSPowerUnit, 1.0}}});
}
// Farad = C / V. Both components are derived units themselves, and both reach the same ampere
// through their own creators.
DXSdaiAppInstance* CreateMKSCapacitanceUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(
      model, "SI_CAPACITANCE_UNIT", "FARAD",
      std::array<Component, 2>{{{CreateMKSElectricChargeUnit, 1.0}, {CreateMKSElectricPotentialUnit, -1.0}}});
}
DXSdaiAppInstance* CreateMKSResistanceUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(
      model, "SI_RESISTANCE_UNIT", "OHM",
      std::array<Component, 2>{{{CreateMKSElectricUnit, -1.0}, {CreateMKSElectricPotentialUnit, 1.0}}});
}
// Siemens = 1 / ohm, so a single element with exponent -1 is enough.
DXSdaiAppInstance* CreateMKSConductanceUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_CONDUCTANCE_UNIT", "SIEMENS",
                          std::array<Component, 1>{{{CreateMKSResistanceUnit, -1.0}}});
}
DXSdaiAppInstance* CreateMKSMagneticFluxUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(
      model, "SI_MAGNETIC_FLUX_UNIT", "WEBER",
      std::array<Component, 2>{{{CreateMKSElectricPotentialUnit, 1.0}, {CreateMKSTimeUnit, 1.0}}});
}
// Tesla = Wb / m^2, where the weber is V * s.
DXSdaiAppInstance* CreateMKSMagneticFluxDensityUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(model, "SI_MAGNETIC_FLUX_DENSITY_UNIT", "TESLA",
                          std::array<Component, 2>{{{CreateMKSMagneticFluxUnit, 1.0}, {CreateMKSLengthUnit, -2.0}}});
}
DXSdaiAppInstance* CreateMKSInductanceUnit(DXSdaiModel*& model) {
  return NamedDerivedUnit(
      model, "SI_INDUCTANCE_UNIT", "HENRY",
      std::array<Component, 2>{{{CreateMKSMagneticFluxUnit, 1.0}, {CreateMKSElectricUnit, -1.0}}});
}

// The square metre has no SI name of its own, so it is written anew on each call; the same goes
// for the volume and the two densities below.
DXSdaiAppInstance* CreateMKSAreaUnit(DXSdaiModel*& model) {
  return UnnamedDerivedUnit(model, "AREA_UNIT", std::array<Component, 1>{{{CreateMKSLengthUnit, 2.0}}});
}
DXSdaiAppInstance* CreateMKSVolumeUnit(DXSdaiModel*& model) {
  return UnnamedDerivedUnit(model, "VOLUME_UNIT", std::array<Component, 1>{{{CreateMKSLengthUnit, 3.0}}});
}
// Kilogram per cubic metre. Without an entity of its own, the unit is a plain DERIVED_UNIT.
DXSdaiAppInstance* CreateMKSDerivedUnitDensity(DXSdaiModel*& model) {
  return UnnamedDerivedUnit(model, "DERIVED_UNIT",
                            std::array<Component, 2>{{{CreateMKSMassUnit, 1.0}, {CreateMKSLengthUnit, -3.0}}});
}
// Kilogram per square metre; it differs from the volume density only in the exponent of the metre.
DXSdaiAppInstance* CreateMKSDerivedUnitSurfaceDensity(DXSdaiModel*& model) {
  return UnnamedDerivedUnit(model, "DERIVED_UNIT",
                            std::array<Component, 2>{{{CreateMKSMassUnit, 1.0}, {CreateMKSLengthUnit, -2.0}}});
}

// Writes the value as it is given, so it must already be in the unit of its kind: a length of 25
// mm has to arrive as 0.025. A non-zero `asItem` gives a representation item that can stand in a
// representation; zero gives the measure-with-unit entity of the kind.
DXSdaiAppInstance* CreateMKSValueWithUnits(DXSdaiModel*& model, unsigned char asItem, double value, MKS_UNIT kind,
                                           QORUnicodeString name) {
  // The run-time refuses a real that is not finite; such a value is not written at all.
  if (!model || kind < MKS_LENGTH || kind >= MKS_NONE || !std::isfinite(value)) return nullptr;
  // The range test above makes this index valid, since the table has MKS_NONE rows.
  const Quantity& quantity = kQuantities[std::size_t(kind)];
  const char* entity = asItem ? "MEASURE_REPRESENTATION_ITEM" : quantity.withUnit;
  // Stops a density asked for without `asItem` before any unit has been written for it.
  if (!entity) return nullptr;
  // The unit comes before the measure, so a unit that cannot be made leaves no measure without a
  // unit behind.
  DXSdaiAppInstance* unit = quantity.unit(model);
  if (!unit) return nullptr;
  QORSdaiCreatorHelper measure(model, entity);
  if (!measure) return nullptr;
  // Only the representation item has a NAME; for the measure-with-unit entities `name` is ignored.
  if (asItem) measure.String("NAME", name);
  return measure.Select("VALUE_COMPONENT", DXSdaiPrimitiveH(value), quantity.measure)
      .Select("UNIT_COMPONENT", unit)
      .Instance();
}
