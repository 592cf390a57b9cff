/*
 * Writes properties and the items that carry their values into a STEP model. A property definition
 * is tied to its object, and a property definition representation then links it to the
 * representation holding the value items. The typed items ask the schema for their entity first
 * and otherwise pass the value to a more general creator. Measure items also choose a measure
 * type, scale the value and attach a unit. For a derived unit the element is made first and then
 * handed to the creator of the unit.
 */
#include "QORStepPropertyCreators.h"

#include <cstdlib>

#include "QORSdaiCreatorHelper.h"
#include "QORStepToolsGvp.h"

namespace {

// A null model counts as lacking the entity, so the typed creators then take their fallback
// branch.
bool SchemaHas(DXSdaiModel* model, const char* entity) {
  return model && model->GetEntityDefinition(entity) != nullptr;
}

// Shared by the three value-item overloads, which differ only in the measure. VALUE_COMPONENT is a
// select, so the number has to travel with the name of its type: 7.0 with "COUNT_MEASURE" becomes
// COUNT_MEASURE(7.).
DXSdaiAppInstance* ValueItem(DXSdaiModel* model, const QORUnicodeString& name, double value, const char* measure) {
  return QORSdaiCreatorHelper(model, "VALUE_REPRESENTATION_ITEM")
      .String("NAME", name)
      .Select("VALUE_COMPONENT", DXSdaiPrimitiveH(value), measure)
      .Instance();
}

// IsKindOf also accepts instances that combine LENGTH_UNIT with other entity types, such as an SI
// length unit. If the context lists several length units, the first one wins.
DXSdaiAppInstance* FirstLengthUnit(DXSdaiAppInstance* context) {
  DXSdaiAggrInstance* units = QORDXSdaiHelper::Instance::GetAggregate(context, "UNITS");
  if (!units) return nullptr;
  DXSdaiIterInstance it(units);
  // The iterator starts before the first member, so Next has to be called before the first read.
  while (it.Next())
    if (DXSdaiAppInstance* unit = it.GetCurrentInstance(); unit && unit->IsKindOf("LENGTH_UNIT")) return unit;
  return nullptr;
}

}  // namespace

// DEFINITION is a select holding an entity instance. Unlike the number in ValueItem it is put
// without a type name.
DXSdaiAppInstance* CreateSdaiPropertyDefinition(DXSdaiModel*& model, const QORUnicodeString& name,
                                                const QORUnicodeString& description,
                                                DXSdaiAppInstance* const& definition) {
  return QORSdaiCreatorHelper(model, "PROPERTY_DEFINITION")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Select("DEFINITION", definition)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiPropertyDefinitionRepresentation(DXSdaiModel*& model,
                                                              DXSdaiAppInstance* const& definition,
                                                              DXSdaiAppInstance* const& usedRepresentation) {
  return QORSdaiCreatorHelper(model, "PROPERTY_DEFINITION_REPRESENTATION")
      .Select("DEFINITION", definition)
      .Entity("USED_REPRESENTATION", usedRepresentation)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiGeneralProperty(DXSdaiModel*& model, const QORUnicodeString& id,
                                             const QORUnicodeString& name, const QORUnicodeString& description) {
  return QORSdaiCreatorHelper(model, "GENERAL_PROPERTY")
      .String("ID", id)
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Instance();
}

// The two ends are put differently: the base is a plain entity reference to the general property,
// while the derived end is a select.
DXSdaiAppInstance* CreateSdaiGeneralPropertyAssociation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                        const QORUnicodeString& description,
                                                        DXSdaiAppInstance* baseDefinition,
                                                        DXSdaiAppInstance* derivedDefinition) {
  return QORSdaiCreatorHelper(model, "GENERAL_PROPERTY_ASSOCIATION")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("BASE_DEFINITION", baseDefinition)
      .Select("DERIVED_DEFINITION", derivedDefinition)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDescriptiveRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description) {
  return QORSdaiCreatorHelper(model, "DESCRIPTIVE_REPRESENTATION_ITEM")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiBooleanRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       QORUnicodeString value) {
  // The fallback keeps the text unchanged, whereas the boolean entity reduces it to two states.
  // The text "true" is thus stored as 'true' by the fallback but as false by the entity, since
  // only "TRUE" matches.
  if (!SchemaHas(model, "BOOLEAN_REPRESENTATION_ITEM")) return CreateSdaiDescriptiveRepresentationItem(model, name, value);
  return QORSdaiCreatorHelper(model, "BOOLEAN_REPRESENTATION_ITEM")
      .String("NAME", name)
      .Boolean("THE_VALUE", value == "TRUE")
      .Instance();
}

DXSdaiAppInstance* CreateSdaiIntegerRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       std::int32_t value) {
  // The int32_t argument selects the COUNT_MEASURE overload, so 7 is written as COUNT_MEASURE(7.).
  // Changing the type of `value` to double would silently turn it into a NUMERIC_MEASURE.
  if (!SchemaHas(model, "INTEGER_REPRESENTATION_ITEM")) return CreateSdaiValueRepresentationItem(model, name, value);
  return QORSdaiCreatorHelper(model, "INTEGER_REPRESENTATION_ITEM")
      .String("NAME", name)
      .Integer("THE_VALUE", value)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiRealRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name, double value) {
  // The double argument selects the NUMERIC_MEASURE overload.
  if (!SchemaHas(model, "REAL_REPRESENTATION_ITEM")) return CreateSdaiValueRepresentationItem(model, name, value);
  return QORSdaiCreatorHelper(model, "REAL_REPRESENTATION_ITEM")
      .String("NAME", name)
      .Real("THE_VALUE", value)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                     std::int32_t value) {
  return ValueItem(model, name, double(value), "COUNT_MEASURE");
}

DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name, double value) {
  return ValueItem(model, name, value, "NUMERIC_MEASURE");
}

// Writes no unit beside the number, so the caller has to pass it in the unit that readers will
// assume. CreateSdaiMeasureRepresentationItem is the one that scales and attaches a unit.
DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name, double value,
                                                     std::int32_t isVolume) {
  return ValueItem(model, name, value, isVolume ? "VOLUME_MEASURE" : "AREA_MEASURE");
}

DXSdaiAppInstance* CreateSdaiMeasureRepresentationItem(DXSdaiModel*& model, DXSdaiAppInstance*& unitContext,
                                                       const QORUnicodeString& name, double value, std::int32_t kind) {
  const char* measure = nullptr;
  switch (kind) {
    case 0: measure = "AREA_MEASURE"; break;
    case 1: measure = "VOLUME_MEASURE"; break;
    case 2: measure = "LENGTH_MEASURE"; break;
    // Differs from kind 2 in the measure type alone; unit and scaling are the same.
    case -2: measure = "POSITIVE_LENGTH_MEASURE"; break;
    // Leaves before a unit is asked for, so a refused kind adds nothing to the model. Kind -1 ends
    // here too, although its magnitude would be that of a volume.
    default: return nullptr;
  }
  // Folds 2 and -2 together, so the unit lookup and the scaling below only deal with 0, 1 and 2.
  const int magnitude = std::abs(kind);
  DXSdaiAppInstance* unit = QORStepToolsGvp::GetSdaiDerivedUnit(model, unitContext, magnitude);
  // Asked on every call, whatever the unit setting: the millimetre's factor is 1.
  QORString unitName;
  const double f = QORStepTools::GetConvertionFactor(unitName);
  // With a factor of 0.1, an area of 200 becomes 200 * 0.01 = 2, a volume of 5000 becomes 5000 *
  // 0.001 = 5 and a length of 25 becomes 2.5.
  const double written = magnitude == 0 ? value * f * f : magnitude == 1 ? value * f * f * f : value * f;
  QORSdaiCreatorHelper item(model, "MEASURE_REPRESENTATION_ITEM");
  if (!item) return nullptr;
  return item.String("NAME", name)
      .Select("VALUE_COMPONENT", DXSdaiPrimitiveH(written), measure)
      .Select("UNIT_COMPONENT", unit)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiCompoundRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name) {
  QORSdaiCreatorHelper item(model, "COMPOUND_REPRESENTATION_ITEM");
  // Has to come before the set is made: the next line calls the model directly, and a set without
  // an item would serve nothing.
  if (!item) return nullptr;
  // The bounds run from 0 to the largest signed 32-bit integer, so the set may be empty and has in
  // practice no upper limit.
  DXSdaiAggrInstance* set = model->CreateAggrInstance(sdai::dict::TypeKind::Set, 0, 2147483647);
  return item.String("NAME", name)
      .Select("ITEM_ELEMENT", DXSdaiPrimitiveH(set), "SET_REPRESENTATION_ITEM")
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDerivedUnit(DXSdaiModel*& model, DXSdaiAppInstance* const& element) {
  QORSdaiCreatorHelper unit(model, "DERIVED_UNIT");
  if (!unit) return nullptr;
  // The aggregate is created for the ELEMENTS attribute of this very unit, so it gets the kind and
  // bounds declared there. It is filled with the one element and then put as the attribute's
  // value.
  if (DXSdaiAggrInstance* elements = unit.Instance()->CreateAggrInstance(unit.Attr("ELEMENTS"))) {
    elements->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(element));
    unit.Put("ELEMENTS", sdaiAGGR, DXSdaiPrimitiveH(elements));
  }
  return unit.Instance();
}

// Gives the element that CreateSdaiDerivedUnit takes. With `cubic` 0 a millimetre in the context
// yields exponent 2.0, a square millimetre, and with 1 it yields 3.0, a cubic one.
DXSdaiAppInstance* CreateSdaiDerivedUnitElement(DXSdaiModel*& model, DXSdaiAppInstance* unitContext,
                                                std::int32_t cubic) {
  // The length unit is looked for first, so that no element without a unit is left behind.
  DXSdaiAppInstance* length = FirstLengthUnit(unitContext);
  if (!length) return nullptr;
  return QORSdaiCreatorHelper(model, "DERIVED_UNIT_ELEMENT")
      .Entity("UNIT", length)
      .Real("EXPONENT", cubic ? 3.0 : 2.0)
      .Instance();
}
