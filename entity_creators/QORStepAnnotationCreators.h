#pragma once
// Creators of graphic PMI entities (ISO 10303-46/-101 draughting and AP242 annotation):
// annotation occurrences, placeholders with leader lines, annotation planes, draughting
// callouts and their relationships, and the associations that tie an annotation or an item to
// the shape it is about. Part of the presentation, PMI and view family QORStepWriteProperties;
// part of the library's programming interface.
//
// Each returns the new instance (or the aggregate stated), null when the model's schema lacks
// the entity or the instance cannot be made. Aggregates handed back through an out argument are
// created empty and set only on success; the caller appends the members.
//
// The form of an annotation occurrence follows the protocol and, for AP242, the environment
// variable "QORDXDisableNuxStepTess", read once when the library is loaded: absent, AP242
// occurrences are TESSELLATED_ANNOTATION_OCCURRENCE; defined (whatever its value), they are
// ANNOTATION_CURVE_OCCURRENCE. Other protocols write the characterized complex form.
//
// With AP242 the ITEM of an occurrence and the IDENTIFIED_ITEM of an association are select
// values, as that schema types them; with the other protocols plain references.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

// True when AP242 annotation occurrences are tessellated: fixed when the library was loaded.
QOR_EXPORT bool AreTessellatedAnnotationsEnabled();

// STYLES holds exactly one element, the style (the run-time refuses a null one). ITEM is left
// unset when the item is null.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationOccurrence(DXSdaiModel* const& model, const QORUnicodeString& name,
                                                             DXSdaiAppInstance* const& style,
                                                             DXSdaiAppInstance* const& item);
// The over-riding form: as above, then OVER_RIDDEN_STYLE.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationOccurrenceORSI(DXSdaiModel* const& model,
                                                                 const QORUnicodeString& name,
                                                                 DXSdaiAppInstance* const& overriddenStyledItem,
                                                                 DXSdaiAppInstance* const& style,
                                                                 DXSdaiAppInstance* const& item);
// ANNOTATION_PLACEHOLDER_OCCURRENCE_WITH_LEADER_LINE: ROLE is always .GPS_DATA. (the role text
// is not used), LINE_SPACING is written as given (no unit factor), LEADER_LINE is handed back.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationPlaceHolderOccurrence(
    DXSdaiModel* const& model, const QORUnicodeString& name, DXSdaiAppInstance* const& style,
    DXSdaiAppInstance* const& item, const QORUnicodeString& role, const double& lineSpacing,
    DXSdaiAggrInstance*& leaderLine);
// STYLES is handed back; ELEMENTS is created and handed back only for a non-zero flag.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationPlane(DXSdaiModel* const& model, const QORUnicodeString& name,
                                                        DXSdaiAggrInstance*& styles, DXSdaiAggrInstance*& elements,
                                                        DXSdaiAppInstance* const& item, int withElements);
// CONTENTS is handed back.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationDraughting_Callout(DXSdaiModel* const& model,
                                                                     const QORUnicodeString& name,
                                                                     DXSdaiAggrInstance*& contents);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAnnotationDraughting_Callout_Relationship(
    DXSdaiModel* const& model, const QORUnicodeString& name, DXSdaiAppInstance* const& relating,
    DXSdaiAppInstance* const& related);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiCharacterizedItemWithinRepresentation(DXSdaiModel* model,
                                                                              const QORUnicodeString& name,
                                                                              DXSdaiAppInstance* const& item,
                                                                              DXSdaiAppInstance* const& representation);

// Associations: DEFINITION is a select value, USED_REPRESENTATION a reference.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDraughtingModelItemAssociation(
    DXSdaiModel* const& model, const QORUnicodeString& name, const QORUnicodeString& description,
    DXSdaiAppInstance* const& definition, DXSdaiAppInstance* const& usedRepresentation,
    DXSdaiAppInstance* const& identifiedItem);
// IDENTIFIED_ITEM is a select value with every protocol.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDraughtingModelItemAssociationWithPlaceHolder(
    DXSdaiModel* const& model, const QORUnicodeString& name, const QORUnicodeString& description,
    DXSdaiAppInstance* const& definition, DXSdaiAppInstance* const& usedRepresentation,
    DXSdaiAppInstance* const& identifiedItem, DXSdaiAppInstance* const& placeholder);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiGeometricItemSpecificUsage(
    DXSdaiModel* const& model, const QORUnicodeString& name, const QORUnicodeString& description,
    DXSdaiAppInstance* const& definition, DXSdaiAppInstance* const& usedRepresentation,
    DXSdaiAppInstance* const& identifiedItem);
// IDENTIFIED_ITEM is a new empty set (a SET_REPRESENTATION_ITEM select value), which is
// returned: the items the caller adds to it are the identified items.
QOR_EXPORT DXSdaiAggrInstance* CreateSdaiItemIdentifiedRepresentationUsage(
    DXSdaiModel* const& model, const QORUnicodeString& name, const QORUnicodeString& description,
    DXSdaiAppInstance* const& definition, DXSdaiAppInstance* const& usedRepresentation);
