#include "QORStepShapeCreators.h"

#include "QORSdaiCreatorHelper.h"
#include "QORStepIdentificationAttributes.h"

namespace {

// The common part of every representation relationship; AP242 types the two representations
// as selects of a representation or a reference to one.
QORSdaiCreatorHelper& PutRelationship(QORSdaiCreatorHelper& relationship, const QORUnicodeString& name,
                                      const QORUnicodeString& description, DXSdaiAppInstance* rep1,
                                      DXSdaiAppInstance* rep2) {
  const bool asSelect = QORStepTools::IsAP242Requested();
  return relationship.String("NAME", name)
      .String("DESCRIPTION", description)
      .EntityOrSelect("REP_1", rep1, asSelect)
      .EntityOrSelect("REP_2", rep2, asSelect);
}

const QORUnicodeString kAlternateRepresentationName("alternative shape representation");

DXSdaiLogical AsLogical(int flag) { return flag != 0 ? THEsdaiTRUE : THEsdaiFALSE; }

}  // namespace

DXSdaiAppInstance* CreateSdaiProductDefinitionShape(DXSdaiModel*& model, const QORUnicodeString& name,
                                                    const QORUnicodeString& description,
                                                    DXSdaiAppInstance* definition) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_SHAPE")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Select("DEFINITION", definition)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiShapeDefinitionRepresentation(DXSdaiModel*& model, DXSdaiAppInstance* const& definition,
                                                           DXSdaiAppInstance* const& usedRepresentation) {
  return QORSdaiCreatorHelper(model, "SHAPE_DEFINITION_REPRESENTATION")
      .EntityOrSelect("DEFINITION", definition, QORStepTools::IsColorsLayersRequested() != 0)
      .Entity("USED_REPRESENTATION", usedRepresentation)
      .Instance();
}

DXSdaiAppInstance* CreatePartLinkToAlternateRepresentation(DXSdaiModel*& model, DXSdaiAppInstance*& definition,
                                                           DXSdaiAppInstance*& representation) {
  if (!model || !definition || !representation) return nullptr;
  DXSdaiAppInstance* link = CreateSdaiShapeDefinitionRepresentation(model, definition, representation);
  if (link) CreateNameAttribute(model, kAlternateRepresentationName, link);
  return link;
}

DXSdaiAppInstance* CreateSdaiShapeRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                 DXSdaiAggrInstance*& items, DXSdaiAppInstance* const& context) {
  return CreateSdaiRepresentation_Type("SHAPE_REPRESENTATION", model, name, context, items);
}

DXSdaiAppInstance* CreateSdaiShapeRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                 DXSdaiAppInstance* const& item, DXSdaiAppInstance* const& context) {
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* representation = CreateSdaiShapeRepresentation(model, name, items, context);
  if (representation && items) items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(item));
  return representation;
}

DXSdaiAppInstance* CreateSdaiRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                            DXSdaiAppInstance* const& item, DXSdaiAppInstance* const& context) {
  return QORSdaiCreatorHelper(model, "REPRESENTATION")
      .String("NAME", name)
      .Members("ITEMS", {item})
      .Entity("CONTEXT_OF_ITEMS", context)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                            DXSdaiAppInstance* const& context, DXSdaiAggrInstance*& items) {
  return CreateSdaiRepresentation_Type("REPRESENTATION", model, name, context, items);
}

DXSdaiAppInstance* CreateSdaiRepresentation_Type(const QORUnicodeString& entityName, DXSdaiModel*& model,
                                                 const QORUnicodeString& name, DXSdaiAppInstance* const& context,
                                                 DXSdaiAggrInstance*& items) {
  return QORSdaiCreatorHelper(model, entityName)
      .String("NAME", name)
      .Aggregate("ITEMS", items)
      .Entity("CONTEXT_OF_ITEMS", context)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiConstructiveGeometryRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                DXSdaiAppInstance* const& context,
                                                                DXSdaiAggrInstance*& items) {
  return CreateSdaiRepresentation_Type("CONSTRUCTIVE_GEOMETRY_REPRESENTATION", model, name, context, items);
}

DXSdaiAppInstance* CreateSdaiRepresentationContext(DXSdaiModel*& model, const QORUnicodeString& contextIdentifier,
                                                   const QORUnicodeString& contextType) {
  return QORSdaiCreatorHelper(model, "REPRESENTATION_CONTEXT")
      .String("CONTEXT_IDENTIFIER", contextIdentifier)
      .String("CONTEXT_TYPE", contextType)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiRepresentationItem(DXSdaiModel*& model, const QORUnicodeString& name) {
  return QORSdaiCreatorHelper(model, "REPRESENTATION_ITEM").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiRepresentationRelationship_Type(const QORUnicodeString& entityName, DXSdaiModel*& model,
                                                             const QORUnicodeString& name,
                                                             const QORUnicodeString& description,
                                                             DXSdaiAppInstance* rep1, DXSdaiAppInstance* rep2) {
  QORSdaiCreatorHelper relationship(model, entityName);
  return PutRelationship(relationship, name, description, rep1, rep2).Instance();
}

DXSdaiAppInstance* CreateSdaiRepresentationRelationship(DXSdaiModel*& model, const QORUnicodeString& name,
                                                        const QORUnicodeString& description, DXSdaiAppInstance* rep1,
                                                        DXSdaiAppInstance* rep2) {
  return CreateSdaiRepresentationRelationship_Type("REPRESENTATION_RELATIONSHIP", model, name, description, rep1,
                                                   rep2);
}

DXSdaiAppInstance* CreateSdaiConstructiveGeometryRelationship(DXSdaiModel*& model, const QORUnicodeString& name,
                                                              const QORUnicodeString& description,
                                                              DXSdaiAppInstance* rep1, DXSdaiAppInstance* rep2) {
  return CreateSdaiRepresentationRelationship_Type("CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP", model, name,
                                                   description, rep1, rep2);
}

DXSdaiAppInstance* CreateSdaiMechanicalDesignAndDraughtingRelationship(DXSdaiModel*& model,
                                                                       const QORUnicodeString& name,
                                                                       const QORUnicodeString& description,
                                                                       DXSdaiAppInstance* rep1,
                                                                       DXSdaiAppInstance* rep2) {
  if (DXSdaiAppInstance* relationship = CreateSdaiRepresentationRelationship_Type(
          "MECHANICAL_DESIGN_AND_DRAUGHTING_RELATIONSHIP", model, name, description, rep1, rep2))
    return relationship;
  return CreateSdaiRepresentationRelationship_Type("REPRESENTATION_RELATIONSHIP", model, name, description, rep1,
                                                   rep2);
}

DXSdaiAppInstance* CreateSdaiRepresentationRelationShip(DXSdaiModel*& model, const QORUnicodeString& name,
                                                        const QORUnicodeString& description, DXSdaiAppInstance* rep1,
                                                        DXSdaiAppInstance* rep2, DXSdaiAppInstance* transformation) {
  QORSdaiCreatorHelper relationship(
      model,
      "REPRESENTATION_RELATIONSHIP+REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION+SHAPE_REPRESENTATION_RELATIONSHIP");
  if (!PutRelationship(relationship, name, description, rep1, rep2)) return nullptr;
  // The operator is of the select TRANSFORMATION (an item-defined or a functionally defined
  // transformation) in every schema; it is put by attribute name.
  const DXSdaiSelectH operatorValue =
      relationship.MakeSelect(relationship.Attr("TRANSFORMATION_OPERATOR"), transformation);
  relationship.Instance()->PutAttr("TRANSFORMATION_OPERATOR", sdaiSELECT, DXSdaiPrimitiveH(operatorValue));
  return relationship.Instance();
}

DXSdaiAppInstance* CreateSdaiContextDependentShapeRepresentation(DXSdaiModel*& model,
                                                                 DXSdaiAppInstance* productDefinitionShape,
                                                                 DXSdaiAppInstance* representationRelationship) {
  return QORSdaiCreatorHelper(model, "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION")
      .Entity("REPRESENTED_PRODUCT_RELATION", productDefinitionShape)
      .Entity("REPRESENTATION_RELATION", representationRelationship)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiItemDefinitionTransformation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                          const QORUnicodeString& description,
                                                          DXSdaiAppInstance* item1, DXSdaiAppInstance* item2) {
  return QORSdaiCreatorHelper(model, "ITEM_DEFINED_TRANSFORMATION")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("TRANSFORM_ITEM_1", item1)
      .Entity("TRANSFORM_ITEM_2", item2)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiShapeAspect(DXSdaiModel*& model, const QORUnicodeString& name,
                                         const QORUnicodeString& description, DXSdaiAppInstance* const& ofShape,
                                         int productDefinitional) {
  return QORSdaiCreatorHelper(model, "SHAPE_ASPECT")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("OF_SHAPE", ofShape)
      .Logical("PRODUCT_DEFINITIONAL", AsLogical(productDefinitional))
      .Instance();
}

DXSdaiAppInstance* CreateSdaiInstancedFeature(DXSdaiModel*& model, const QORUnicodeString& name,
                                              const QORUnicodeString& description, DXSdaiAppInstance* const& ofShape,
                                              int productDefinitional) {
  // An instanced feature is a characterized object too, whose NAME is mandatory: it takes the
  // aspect's name.
  return QORSdaiCreatorHelper(model, "INSTANCED_FEATURE")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("OF_SHAPE", ofShape)
      .Logical("PRODUCT_DEFINITIONAL", AsLogical(productDefinitional))
      .String("NAME_CO", name)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiComponentPathShapeAspect(DXSdaiModel*& model, const QORUnicodeString& name,
                                                      const QORUnicodeString& description,
                                                      DXSdaiAppInstance* const& ofShape,
                                                      DXSdaiAppInstance* const& location,
                                                      DXSdaiAppInstance* const& componentShapeAspect) {
  return QORSdaiCreatorHelper(model, "COMPONENT_PATH_SHAPE_ASPECT")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("OF_SHAPE", ofShape)
      .Select("LOCATION", location)
      .Logical("PRODUCT_DEFINITIONAL", THEsdaiFALSE)
      .Select("COMPONENT_SHAPE_ASPECT", componentShapeAspect)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiShapeAspectRelationship(DXSdaiModel*& model, const QORUnicodeString& name,
                                                     const QORUnicodeString& description,
                                                     DXSdaiAppInstance* relating, DXSdaiAppInstance* related) {
  return QORSdaiCreatorHelper(model, "SHAPE_ASPECT_RELATIONSHIP")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("RELATING_SHAPE_ASPECT", relating)
      .Entity("RELATED_SHAPE_ASPECT", related)
      .Instance();
}
