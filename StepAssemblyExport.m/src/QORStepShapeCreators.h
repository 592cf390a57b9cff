#pragma once
// Creators of the shape and representation entities (ISO 10303-41/43): product definition
// shapes and their link to a shape representation, representation contexts, representations
// (plain, shape, constructive geometry, or of an entity type given by name) with their items,
// representation relationships (plain, constructive geometry, mechanical design and
// draughting, and the shape representation relationship with the transformation that places a
// component), the context-dependent shape representation and the item-defined transformation
// of an assembly occurrence, and shape aspects with their relationship. Part of the library's
// programming interface.
//
// Each call creates new instances and returns the main one, or null when the model's schema
// lacks the entity. Creators with an `items` argument hand the empty ITEMS aggregate back; the
// items appended to it are the representation's items.
//
// With AP242 every representation relationship carries its two representations as select
// values, as that schema types them.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinitionShape(DXSdaiModel*& model, const QORUnicodeString& name,
                                                               const QORUnicodeString& description,
                                                               DXSdaiAppInstance* definition);

// DEFINITION is a select value while colours and layers are requested, a plain reference
// otherwise.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiShapeDefinitionRepresentation(DXSdaiModel*& model,
                                                                      DXSdaiAppInstance* const& definition,
                                                                      DXSdaiAppInstance* const& usedRepresentation);

// A shape definition representation of `definition` by `representation`, named "alternative
// shape representation" by a NAME_ATTRIBUTE. Null, with nothing created, when any argument is
// null.
QOR_EXPORT DXSdaiAppInstance* CreatePartLinkToAlternateRepresentation(DXSdaiModel*& model,
                                                                      DXSdaiAppInstance*& definition,
                                                                      DXSdaiAppInstance*& representation);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiShapeRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                            DXSdaiAggrInstance*& items,
                                                            DXSdaiAppInstance* const& context);
// With `item` as its one item.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiShapeRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                            DXSdaiAppInstance* const& item,
                                                            DXSdaiAppInstance* const& context);

// With `item` as its one item.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       DXSdaiAppInstance* const& item,
                                                       DXSdaiAppInstance* const& context);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       DXSdaiAppInstance* const& context, DXSdaiAggrInstance*& items);

// A REPRESENTATION or one of its subtypes, named by `entityName` (which comes before the model).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentation_Type(const QORUnicodeString& entityName, DXSdaiModel*& model,
                                                            const QORUnicodeString& name,
                                                            DXSdaiAppInstance* const& context,
                                                            DXSdaiAggrInstance*& items);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiConstructiveGeometryRepresentation(DXSdaiModel*& model,
                                                                           const QORUnicodeString& name,
                                                                           DXSdaiAppInstance* const& context,
                                                                           DXSdaiAggrInstance*& items);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentationContext(DXSdaiModel*& model,
                                                              const QORUnicodeString& contextIdentifier,
                                                              const QORUnicodeString& contextType);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name);

// A REPRESENTATION_RELATIONSHIP or one of its subtypes, named by `entityName` (which comes
// before the model).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentationRelationship_Type(const QORUnicodeString& entityName,
                                                                        DXSdaiModel*& model,
                                                                        const QORUnicodeString& name,
                                                                        const QORUnicodeString& description,
                                                                        DXSdaiAppInstance* rep1,
                                                                        DXSdaiAppInstance* rep2);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentationRelationship(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                   const QORUnicodeString& description,
                                                                   DXSdaiAppInstance* rep1, DXSdaiAppInstance* rep2);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiConstructiveGeometryRelationship(DXSdaiModel*& model,
                                                                         const QORUnicodeString& name,
                                                                         const QORUnicodeString& description,
                                                                         DXSdaiAppInstance* rep1,
                                                                         DXSdaiAppInstance* rep2);

// A schema without MECHANICAL_DESIGN_AND_DRAUGHTING_RELATIONSHIP gets a
// REPRESENTATION_RELATIONSHIP of the same values.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiMechanicalDesignAndDraughtingRelationship(DXSdaiModel*& model,
                                                                                  const QORUnicodeString& name,
                                                                                  const QORUnicodeString& description,
                                                                                  DXSdaiAppInstance* rep1,
                                                                                  DXSdaiAppInstance* rep2);

// The shape representation relationship with a transformation that places a component: the
// complex instance REPRESENTATION_RELATIONSHIP, REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION
// and SHAPE_REPRESENTATION_RELATIONSHIP. (Not the same function as
// CreateSdaiRepresentationRelationship.)
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRepresentationRelationShip(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                   const QORUnicodeString& description,
                                                                   DXSdaiAppInstance* rep1, DXSdaiAppInstance* rep2,
                                                                   DXSdaiAppInstance* transformation);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiContextDependentShapeRepresentation(
    DXSdaiModel*& model, DXSdaiAppInstance* productDefinitionShape, DXSdaiAppInstance* representationRelationship);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiItemDefinitionTransformation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                     const QORUnicodeString& description,
                                                                     DXSdaiAppInstance* item1,
                                                                     DXSdaiAppInstance* item2);

// PRODUCT_DEFINITIONAL is .T. for a non-zero flag, .F. for 0.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiShapeAspect(DXSdaiModel*& model, const QORUnicodeString& name,
                                                    const QORUnicodeString& description,
                                                    DXSdaiAppInstance* const& ofShape, int productDefinitional);
// As CreateSdaiShapeAspect; the name is also the feature's own (characterized-object) name.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiInstancedFeature(DXSdaiModel*& model, const QORUnicodeString& name,
                                                         const QORUnicodeString& description,
                                                         DXSdaiAppInstance* const& ofShape, int productDefinitional);
// PRODUCT_DEFINITIONAL is always .F..
QOR_EXPORT DXSdaiAppInstance* CreateSdaiComponentPathShapeAspect(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                 const QORUnicodeString& description,
                                                                 DXSdaiAppInstance* const& ofShape,
                                                                 DXSdaiAppInstance* const& location,
                                                                 DXSdaiAppInstance* const& componentShapeAspect);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiShapeAspectRelationship(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                const QORUnicodeString& description,
                                                                DXSdaiAppInstance* relating,
                                                                DXSdaiAppInstance* related);
