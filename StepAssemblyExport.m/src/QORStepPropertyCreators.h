#pragma once
// Creators of the property entities (ISO 10303-41/45) and of the representation items that carry
// property values: property definitions and their representations, general properties and
// their association with a property definition, descriptive, boolean, integer, real, value,
// measure and compound items, and the derived units that area and volume measures refer to.
// Part of the library's programming interface.
//
// Each call creates new instances and returns the main one, or null when the model's schema
// lacks the entity. The boolean, integer and real items fall back to another item where the
// schema has no entity of theirs (AP214): a descriptive item holding the text, or a value item.
#include <cstdint>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;

QOR_EXPORT DXSdaiAppInstance* CreateSdaiPropertyDefinition(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description,
                                                           DXSdaiAppInstance* const& definition);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiPropertyDefinitionRepresentation(DXSdaiModel*& model,
                                                                         DXSdaiAppInstance* const& definition,
                                                                         DXSdaiAppInstance* const& usedRepresentation);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiGeneralProperty(DXSdaiModel*& model, const QORUnicodeString& id,
                                                        const QORUnicodeString& name,
                                                        const QORUnicodeString& description);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiGeneralPropertyAssociation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                   const QORUnicodeString& description,
                                                                   DXSdaiAppInstance* baseDefinition,
                                                                   DXSdaiAppInstance* derivedDefinition);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiDescriptiveRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                      const QORUnicodeString& description);

// THE_VALUE is .T. only for the exact text "TRUE". Without the entity: a descriptive item whose
// DESCRIPTION is `value`.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiBooleanRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                  QORUnicodeString value);

// THE_VALUE is an INTEGER in every schema that has the entity, so the integer literal is written
// whatever the protocol. Without the entity: a value item of a COUNT_MEASURE.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIntegerRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                  std::int32_t value);

// Without the entity: a value item of a NUMERIC_MEASURE.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRealRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                               double value);

// VALUE_COMPONENT is a COUNT_MEASURE of the integer, as a real.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                std::int32_t value);
// VALUE_COMPONENT is a NUMERIC_MEASURE.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                double value);
// VALUE_COMPONENT is a VOLUME_MEASURE for a non-zero `isVolume`, else an AREA_MEASURE; the value
// is written as given, not scaled.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiValueRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                double value, std::int32_t isVolume);

// A measure of `kind`: 0 area, 1 volume, 2 length, -2 positive length. The value is scaled by the
// length factor of the settings (squared for an area, cubed for a volume) and its unit is the one
// QORStepToolsGvp::GetSdaiDerivedUnit gives for `unitContext`. Null for any other kind.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiMeasureRepresentationItem(DXSdaiModel*& model, DXSdaiAppInstance*& unitContext,
                                                                  const QORUnicodeString& name, double value,
                                                                  std::int32_t kind);

// ITEM_ELEMENT is a new empty set; the caller fills it through the instance.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCompoundRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name);

// A DERIVED_UNIT of `element` alone.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDerivedUnit(DXSdaiModel*& model, DXSdaiAppInstance* const& element);

// The first length unit among the UNITS of `unitContext`, squared (cubed for a non-zero `cubic`).
// Null, with nothing created, when the context has no length unit.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDerivedUnitElement(DXSdaiModel*& model, DXSdaiAppInstance* unitContext,
                                                           std::int32_t cubic);
