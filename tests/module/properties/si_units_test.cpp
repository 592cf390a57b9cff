// SI units and measured values: named units are found again in the model before one is written,
// derived units bring the units they are made of, and the value writer picks the measure and
// unit of each quantity kind. Everything is read back from the written file.
#include <cmath>
#include <limits>
#include <map>

#include "PropertyTestSupport.h"
#include "QORStepSIUnits.h"
#include "QORStepToolsMaterials.h"

namespace propertytest {
namespace {

using SIUnits = CreatorTest;

// The NAME item of a written SI unit (".METRE."), with its PREFIX before it when set.
std::string UnitText(const stepcheck::File& file, const DXSdaiAppInstance* unit) {
  const stepcheck::Instance& written = file.Get(unit->GetInstanceId());
  const std::vector<stepcheck::Value>& params = written.complex ? written.Params("SI_UNIT") : written.Params();
  // SI_UNIT declares PREFIX and NAME, in this order, after every other attribute.
  const std::size_t n = params.size();
  std::string text = Render(params[n - 1]);
  if (!params[n - 2].Is<stepcheck::Unset>()) text = Render(params[n - 2]) + text;
  return text;
}

TEST_F(SIUnits, NamedBaseUnitsAreWrittenOncePerModel) {
  struct Case {
    DXSdaiAppInstance* (*create)(DXSdaiModel*&);
    const char* searchType;
    const char* written;
  };
  const Case cases[] = {
      {CreateMKSLengthUnit, "LENGTH_UNIT", "(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.))"},
      {CreateMKSMassUnit, "MASS_UNIT", "(MASS_UNIT()NAMED_UNIT(*)SI_UNIT(.KILO.,.GRAM.))"},
      {CreateMKSTimeUnit, "TIME_UNIT", "(NAMED_UNIT(*)SI_UNIT($,.SECOND.)TIME_UNIT())"},
      {CreateMKSElectricUnit, "ELECTRIC_CURRENT_UNIT", "(ELECTRIC_CURRENT_UNIT()NAMED_UNIT(*)SI_UNIT($,.AMPERE.))"},
      {CreateMKSTemperatureUnit, "THERMODYNAMIC_TEMPERATURE_UNIT",
       "(NAMED_UNIT(*)SI_UNIT($,.KELVIN.)THERMODYNAMIC_TEMPERATURE_UNIT())"},
      {CreateMKSAmountSubstanceUnit, "AMOUNT_OF_SUBSTANCE_UNIT",
       "(AMOUNT_OF_SUBSTANCE_UNIT()NAMED_UNIT(*)SI_UNIT($,.MOLE.))"},
      {CreateMKSLuminousIntensityUnit, "LUMINOUS_INTENSITY_UNIT",
       "(LUMINOUS_INTENSITY_UNIT()NAMED_UNIT(*)SI_UNIT($,.CANDELA.))"},
      {CreateMKSAngleUnit, "PLANE_ANGLE_UNIT", "(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.))"},
  };
  for (const char* protocol : {"AP214", "AP242E1"}) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    std::vector<DXSdaiAppInstance*> units;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.searchType);
      DXSdaiAppInstance* unit = c.create(m);
      ASSERT_NE(unit, nullptr);
      const std::uint32_t count = m->GetInstanceCount();
      EXPECT_EQ(c.create(m), unit);
      EXPECT_EQ(m->GetInstanceCount(), count);
      units.push_back(unit);
    }
    const stepcheck::File file = Write(protocol);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(Written(file, units[i]), cases[i].written);
      EXPECT_EQ(file.ByEntity(std::string(cases[i].searchType)).size(), 1u) << cases[i].searchType;
    }
  }
}

TEST_F(SIUnits, OnlyAUnitOfTheSameNameAndPrefixIsReused) {
  DXSdaiModel*& m = Open("AP242E1");
  // A millimetre, a gram without prefix and a conversion-based inch are already there.
  DXSdaiAppInstance* millimetre = HandMadeSiUnit(m, "LENGTH_UNIT+NAMED_UNIT+SI_UNIT", "METRE", "MILLI");
  DXSdaiAppInstance* gram = HandMadeSiUnit(m, "MASS_UNIT+NAMED_UNIT+SI_UNIT", "GRAM");
  ASSERT_EQ(QORStepSettings::Instance().Set("unit", "1"), S_OK);
  ASSERT_NE(QORStepToolsMaterials::CreateSdaiMeasureWithUnit(m, 1.0), nullptr);

  DXSdaiAppInstance* metre = CreateMKSLengthUnit(m);
  EXPECT_NE(metre, millimetre);
  EXPECT_EQ(CreateMKSLengthUnit(m), metre);
  DXSdaiAppInstance* kilogram = CreateMKSMassUnit(m);
  EXPECT_NE(kilogram, gram);
  EXPECT_EQ(CreateMKSMassUnit(m), kilogram);

  EXPECT_EQ(FindAppInstanceUnit(m, "LENGTH_UNIT", "METRE", "MILLI"), millimetre);
  EXPECT_EQ(FindAppInstanceUnit(m, "MASS_UNIT", "GRAM", ""), gram);
  EXPECT_EQ(FindAppInstanceUnit(m, "MASS_UNIT", "GRAM", "KILO"), kilogram);
  EXPECT_EQ(FindAppInstanceUnit(m, "LENGTH_UNIT", "INCH", ""), nullptr);
  EXPECT_EQ(FindAppInstanceUnit(m, "TIME_UNIT", "SECOND", ""), nullptr);
  EXPECT_EQ(FindAppInstanceUnit(m, "NO_SUCH_UNIT", "METRE", ""), nullptr);

  const stepcheck::File file = Write("prefixes");
  EXPECT_EQ(UnitText(file, metre), ".METRE.");
  EXPECT_EQ(UnitText(file, kilogram), ".KILO..GRAM.");
  EXPECT_EQ(file.ByEntity("LENGTH_UNIT").size(), 4u);  // millimetre twice (one for the inch), metre, inch
}

TEST_F(SIUnits, NamedDerivedUnitsWithTheirElements) {
  struct Case {
    DXSdaiAppInstance* (*create)(DXSdaiModel*&);
    const char* entity;
    const char* name;
    std::vector<std::string> exponents;
  };
  const Case cases[] = {
      {CreateMKSForceUnit, "SI_FORCE_UNIT", ".NEWTON.", {"1.", "1.", "-2."}},
      {CreateMKSPressureUnit, "SI_PRESSURE_UNIT", ".PASCAL.", {"1.", "-2."}},
      {CreateMKSEnergyUnit, "SI_ENERGY_UNIT", ".JOULE.", {"1.", "1."}},
      {CreateMKSPowerUnit, "SI_POWER_UNIT", ".WATT.", {"1.", "-1."}},
      {CreateMKSElectricChargeUnit, "SI_ELECTRIC_CHARGE_UNIT", ".COULOMB.", {"1.", "1."}},
      {CreateMKSElectricPotentialUnit, "SI_ELECTRIC_POTENTIAL_UNIT", ".VOLT.", {"-1.", "1."}},
      {CreateMKSCapacitanceUnit, "SI_CAPACITANCE_UNIT", ".FARAD.", {"1.", "-1."}},
      {CreateMKSResistanceUnit, "SI_RESISTANCE_UNIT", ".OHM.", {"-1.", "1."}},
      {CreateMKSConductanceUnit, "SI_CONDUCTANCE_UNIT", ".SIEMENS.", {"-1."}},
      {CreateMKSMagneticFluxUnit, "SI_MAGNETIC_FLUX_UNIT", ".WEBER.", {"1.", "1."}},
      {CreateMKSMagneticFluxDensityUnit, "SI_MAGNETIC_FLUX_DENSITY_UNIT", ".TESLA.", {"1.", "-2."}},
      {CreateMKSInductanceUnit, "SI_INDUCTANCE_UNIT", ".HENRY.", {"1.", "-1."}},
  };
  DXSdaiModel*& m = Open("AP242E2");
  std::vector<DXSdaiAppInstance*> units;
  for (const Case& c : cases) {
    DXSdaiAppInstance* unit = c.create(m);
    ASSERT_NE(unit, nullptr) << c.entity;
    const std::uint32_t count = m->GetInstanceCount();
    EXPECT_EQ(c.create(m), unit) << c.entity;
    EXPECT_EQ(m->GetInstanceCount(), count) << c.entity;
    units.push_back(unit);
  }
  const stepcheck::File file = Write("derived");
  // The components, by the unit each element refers to.
  const std::map<std::string, std::vector<DXSdaiAppInstance*>> components = {
      {"SI_FORCE_UNIT", {CreateMKSMassUnit(m), CreateMKSLengthUnit(m), CreateMKSTimeUnit(m)}},
      {"SI_PRESSURE_UNIT", {units[0], CreateMKSLengthUnit(m)}},
      {"SI_ENERGY_UNIT", {units[0], CreateMKSLengthUnit(m)}},
      {"SI_POWER_UNIT", {units[2], CreateMKSTimeUnit(m)}},
      {"SI_ELECTRIC_CHARGE_UNIT", {CreateMKSElectricUnit(m), CreateMKSTimeUnit(m)}},
      {"SI_ELECTRIC_POTENTIAL_UNIT", {CreateMKSElectricUnit(m), units[3]}},
      {"SI_CAPACITANCE_UNIT", {units[4], units[5]}},
      {"SI_RESISTANCE_UNIT", {CreateMKSElectricUnit(m), units[5]}},
      {"SI_CONDUCTANCE_UNIT", {units[7]}},
      {"SI_MAGNETIC_FLUX_UNIT", {units[5], CreateMKSTimeUnit(m)}},
      {"SI_MAGNETIC_FLUX_DENSITY_UNIT", {units[9], CreateMKSLengthUnit(m)}},
      {"SI_INDUCTANCE_UNIT", {units[9], CreateMKSElectricUnit(m)}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].entity);
    const stepcheck::Instance& written = file.Get(units[i]->GetInstanceId());
    EXPECT_EQ(written.Name(), cases[i].entity);
    EXPECT_EQ(UnitText(file, units[i]), cases[i].name);
    EXPECT_EQ(file.ByEntity(cases[i].entity).size(), 1u);
    std::vector<std::string> refs, exponents;
    for (const stepcheck::Value& ref : written.Param(0).As<stepcheck::List>().items) {
      const stepcheck::Instance& element = file.Deref(ref);
      ASSERT_EQ(element.Name(), "DERIVED_UNIT_ELEMENT");
      refs.push_back(Render(element.Param(0)));
      exponents.push_back(Render(element.Param(1)));
    }
    std::vector<std::string> expected;
    for (DXSdaiAppInstance* component : components.at(cases[i].entity)) expected.push_back(Ref(component));
    EXPECT_EQ(refs, expected);
    EXPECT_EQ(exponents, cases[i].exponents);
  }
}

TEST_F(SIUnits, FirstVoltWritesItsWholeChainInOrder) {
  DXSdaiModel*& m = Open("AP242E1");
  DXSdaiAppInstance* volt = CreateMKSElectricPotentialUnit(m);
  ASSERT_NE(volt, nullptr);
  const stepcheck::File file = Write("volt");
  std::vector<std::string> names;
  for (const stepcheck::Instance& i : file.instances) names.push_back(i.Name());
  const std::string e = "DERIVED_UNIT_ELEMENT";
  EXPECT_EQ(names, (std::vector<std::string>{"ELECTRIC_CURRENT_UNIT+NAMED_UNIT+SI_UNIT",
                                             "MASS_UNIT+NAMED_UNIT+SI_UNIT",
                                             "LENGTH_UNIT+NAMED_UNIT+SI_UNIT",
                                             "NAMED_UNIT+SI_UNIT+TIME_UNIT",
                                             e, e, e, "SI_FORCE_UNIT",
                                             e, e, "SI_ENERGY_UNIT",
                                             e, e, "SI_POWER_UNIT",
                                             e, e, "SI_ELECTRIC_POTENTIAL_UNIT"}));
}

TEST_F(SIUnits, UnnamedDerivedUnitsAreNewOnEveryCall) {
  DXSdaiModel*& m = Open("AP242E1");
  DXSdaiAppInstance* area1 = CreateMKSAreaUnit(m);
  DXSdaiAppInstance* area2 = CreateMKSAreaUnit(m);
  DXSdaiAppInstance* volume = CreateMKSVolumeUnit(m);
  DXSdaiAppInstance* density = CreateMKSDerivedUnitDensity(m);
  DXSdaiAppInstance* surface = CreateMKSDerivedUnitSurfaceDensity(m);
  ASSERT_NE(area1, nullptr);
  EXPECT_NE(area1, area2);
  const stepcheck::File file = Write("unnamed");
  EXPECT_EQ(file.ByEntity("AREA_UNIT").size(), 2u);
  EXPECT_EQ(file.ByEntity("DERIVED_UNIT_ELEMENT").size(), 7u);
  EXPECT_EQ(file.ByEntity("LENGTH_UNIT").size(), 1u);
  EXPECT_EQ(file.ByEntity("MASS_UNIT").size(), 1u);
  const std::string metre = Ref(CreateMKSLengthUnit(m));
  const std::string kilogram = Ref(CreateMKSMassUnit(m));
  const auto elements = [&](const DXSdaiAppInstance* unit) {
    std::string s;
    for (const stepcheck::Value& ref : file.Get(unit->GetInstanceId()).Param(0).As<stepcheck::List>().items)
      s += Render(file.Deref(ref)) + ";";
    return s;
  };
  EXPECT_EQ(file.Get(area1->GetInstanceId()).Name(), "AREA_UNIT");
  EXPECT_EQ(elements(area1), "DERIVED_UNIT_ELEMENT(" + metre + ",2.);");
  EXPECT_EQ(file.Get(volume->GetInstanceId()).Name(), "VOLUME_UNIT");
  EXPECT_EQ(elements(volume), "DERIVED_UNIT_ELEMENT(" + metre + ",3.);");
  EXPECT_EQ(file.Get(density->GetInstanceId()).Name(), "DERIVED_UNIT");
  EXPECT_EQ(elements(density), "DERIVED_UNIT_ELEMENT(" + kilogram + ",1.);DERIVED_UNIT_ELEMENT(" + metre + ",-3.);");
  EXPECT_EQ(elements(surface), "DERIVED_UNIT_ELEMENT(" + kilogram + ",1.);DERIVED_UNIT_ELEMENT(" + metre + ",-2.);");
}

// Every kind of the enumeration, as a representation item and as a measure with unit.
TEST_F(SIUnits, ValueWriterPicksTheMeasureAndUnitOfEachKind) {
  struct Case {
    MKS_UNIT kind;
    const char* measure;
    const char* unitEntity;  // of the unit written
  };
  const Case cases[] = {
      {MKS_LENGTH, "LENGTH", "LENGTH_UNIT+NAMED_UNIT+SI_UNIT"},
      {MKS_MASS, "MASS", "MASS_UNIT+NAMED_UNIT+SI_UNIT"},
      {MKS_TIME, "TIME", "NAMED_UNIT+SI_UNIT+TIME_UNIT"},
      {MKS_ELECTRIC_CURRENT, "ELECTRIC_CURRENT", "ELECTRIC_CURRENT_UNIT+NAMED_UNIT+SI_UNIT"},
      {MKS_THERMODYNAMIC_TEMPERATURE, "THERMODYNAMIC_TEMPERATURE",
       "NAMED_UNIT+SI_UNIT+THERMODYNAMIC_TEMPERATURE_UNIT"},
      {MKS_AMOUNT_OF_SUBSTANCE, "AMOUNT_OF_SUBSTANCE", "AMOUNT_OF_SUBSTANCE_UNIT+NAMED_UNIT+SI_UNIT"},
      {MKS_LUMINOUS_INTENSITY, "LUMINOUS_INTENSITY", "LUMINOUS_INTENSITY_UNIT+NAMED_UNIT+SI_UNIT"},
      {MKS_FORCE, "FORCE", "SI_FORCE_UNIT"},
      {MKS_PRESSURE, "PRESSURE", "SI_PRESSURE_UNIT"},
      {MKS_ENERGY, "ENERGY", "SI_ENERGY_UNIT"},
      {MKS_POWER, "POWER", "SI_POWER_UNIT"},
      {MKS_ELECTRIC_CHARGE, "ELECTRIC_CHARGE", "SI_ELECTRIC_CHARGE_UNIT"},
      {MKS_ELECTRIC_POTENTIAL, "ELECTRIC_POTENTIAL", "SI_ELECTRIC_POTENTIAL_UNIT"},
      {MKS_CAPACITANCE, "CAPACITANCE", "SI_CAPACITANCE_UNIT"},
      {MKS_RESISTANCE, "RESISTANCE", "SI_RESISTANCE_UNIT"},
      {MKS_CONDUCTANCE, "CONDUCTANCE", "SI_CONDUCTANCE_UNIT"},
      {MKS_MAGNETIC_FLUX, "MAGNETIC_FLUX", "SI_MAGNETIC_FLUX_UNIT"},
      {MKS_MAGNETIC_FLUX_DENSITY, "MAGNETIC_FLUX_DENSITY", "SI_MAGNETIC_FLUX_DENSITY_UNIT"},
      {MKS_INDUCTANCE, "INDUCTANCE", "SI_INDUCTANCE_UNIT"},
      {MKS_AREA, "AREA", "AREA_UNIT"},
      {MKS_VOLUME, "VOLUME", "VOLUME_UNIT"},
      {MKS_PLANE_ANGLE, "PLANE_ANGLE", "NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT"},
      {MKS_DENSITY, "POSITIVE_RATIO", "DERIVED_UNIT"},
      {MKS_SURFACE_DENSITY, "POSITIVE_RATIO", "DERIVED_UNIT"},
  };
  static_assert(std::size(cases) == MKS_NONE);
  DXSdaiModel*& m = Open("AP242E3");
  std::vector<DXSdaiAppInstance*> items, measures;
  for (const Case& c : cases) {
    items.push_back(CreateMKSValueWithUnits(m, 1, 12.5, c.kind, "attribute"));
    ASSERT_NE(items.back(), nullptr) << c.measure;
    const std::uint32_t count = m->GetInstanceCount();
    measures.push_back(CreateMKSValueWithUnits(m, 0, -4.0, c.kind, "unused"));
    if (c.kind == MKS_DENSITY || c.kind == MKS_SURFACE_DENSITY) {
      // No schema has a measure-with-unit entity of a ratio: nothing at all is written.
      EXPECT_EQ(measures.back(), nullptr);
      EXPECT_EQ(m->GetInstanceCount(), count);
    }
  }
  const stepcheck::File file = Write("kinds");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].measure);
    const std::string measure = std::string(cases[i].measure) + "_MEASURE";
    const stepcheck::Instance& item = file.Get(items[i]->GetInstanceId());
    EXPECT_EQ(item.Name(), "MEASURE_REPRESENTATION_ITEM");
    EXPECT_EQ(Render(item.Param(0)), "'attribute'");
    EXPECT_EQ(Render(item.Param(1)), measure + "(12.5)");
    EXPECT_EQ(file.Deref(item.Param(2)).Name(), cases[i].unitEntity);
    if (!measures[i]) continue;
    const stepcheck::Instance& withUnit = file.Get(measures[i]->GetInstanceId());
    EXPECT_EQ(withUnit.Name(), measure + "_WITH_UNIT");
    EXPECT_EQ(Render(withUnit.Param(0)), measure + "(-4.)");
    EXPECT_EQ(file.Deref(withUnit.Param(1)).Name(), cases[i].unitEntity);
    // A named unit is shared by the item and the measure of its kind.
    if (cases[i].kind != MKS_AREA && cases[i].kind != MKS_VOLUME) {
      EXPECT_EQ(Render(withUnit.Param(1)), Render(item.Param(2)));
    }
  }
}

TEST_F(SIUnits, ValueWriterWritesNothingForWhatItCannotWrite) {
  DXSdaiModel*& m = Open("AP242E1");
  for (int kind : {int(MKS_NONE), 25, -1}) {
    EXPECT_EQ(CreateMKSValueWithUnits(m, 1, 1.0, MKS_UNIT(kind), "x"), nullptr) << kind;
    EXPECT_EQ(CreateMKSValueWithUnits(m, 0, 1.0, MKS_UNIT(kind), "x"), nullptr) << kind;
  }
  for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(CreateMKSValueWithUnits(m, 1, value, MKS_LENGTH, "x"), nullptr) << value;
  EXPECT_EQ(m->GetInstanceCount(), 0u);
  DXSdaiModel* none = nullptr;
  EXPECT_EQ(CreateMKSValueWithUnits(none, 1, 1.0, MKS_LENGTH, "x"), nullptr);
}

// AP214 has no SI derived units: energy cannot be written, the base units it asked for stay.
TEST_F(SIUnits, SchemaWithoutTheDerivedUnitGivesNull) {
  DXSdaiModel*& m = Open("AP214");
  EXPECT_EQ(CreateMKSValueWithUnits(m, 0, 3.0, MKS_ENERGY, ""), nullptr);
  EXPECT_EQ(CreateMKSEnergyUnit(m), nullptr);
  DXSdaiAppInstance* length = CreateMKSValueWithUnits(m, 0, 3.0, MKS_LENGTH, "");
  ASSERT_NE(length, nullptr);
  const stepcheck::File file = Write("ap214");
  EXPECT_EQ(file.ByEntity("MASS_UNIT").size(), 1u);
  EXPECT_EQ(file.ByEntity("LENGTH_UNIT").size(), 1u);
  EXPECT_EQ(file.ByEntity("TIME_UNIT").size(), 1u);
  EXPECT_EQ(file.ByEntity("SI_FORCE_UNIT").size(), 0u);
  EXPECT_EQ(Written(file, length),
            "LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(3.)," + Ref(CreateMKSLengthUnit(m)) + ")");
}

}  // namespace
}  // namespace propertytest
