/*
 * Writes the product-structure entities of a STEP model, with one creator per entity and a second
 * one for categories. Each creator opens a QORSdaiCreatorHelper on the model with the entity's
 * name, puts the attributes in one chain and returns the resulting instance. The results feed one
 * another, so callers work from the outside in: application context, product context, product,
 * formation, definition, and then the usage occurrence that joins two definitions. No state is
 * kept between calls.
 */
#include "QORStepProductCreators.h"

#include "QORSdaiCreatorHelper.h"

// Comes first in the chain: the instance it returns is what the product context and the product
// definition context take as their frame of reference.
DXSdaiAppInstance* CreateSdaiApplicationContext(DXSdaiModel*& model, const QORUnicodeString& application) {
  return QORSdaiCreatorHelper(model, "APPLICATION_CONTEXT").String("APPLICATION", application).Instance();
}

// Both texts have the same type, so swapped arguments compile without complaint. A call with
// "mechanical" and then "part" writes DISCIPLINE_TYPE 'mechanical' and NAME 'part'. The context is
// a non-const reference, so it has to be a pointer variable and cannot be the direct result of
// another creator.
DXSdaiAppInstance* CreateSdaiProductContext(DXSdaiModel*& model, const QORUnicodeString& disciplineType,
                                            const QORUnicodeString& name, DXSdaiAppInstance*& frameOfReference) {
  return QORSdaiCreatorHelper(model, "PRODUCT_CONTEXT")
      .String("NAME", name)
      .String("DISCIPLINE_TYPE", disciplineType)
      .Entity("FRAME_OF_REFERENCE", frameOfReference)
      .Instance();
}

// PROD_CTX holds a collection of contexts, so the single context is wrapped in a one-member list.
// The creator has no way to give a product a second context.
DXSdaiAppInstance* CreateSdaiProduct(DXSdaiModel*& model, const QORUnicodeString& id, const QORUnicodeString& name,
                                     const QORUnicodeString& description, DXSdaiAppInstance* const& productContext) {
  return QORSdaiCreatorHelper(model, "PRODUCT")
      .String("ID", id)
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Members("PROD_CTX", {productContext})
      .Instance();
}

// The product is taken by value, so the result of CreateSdaiProduct can be passed in directly.
DXSdaiAppInstance* CreateSdaiProductDefinitionFormation(DXSdaiModel*& model, const QORUnicodeString& id,
                                                        const QORUnicodeString& description,
                                                        DXSdaiAppInstance* product) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_FORMATION")
      .String("ID", id)
      .String("DESCRIPTION", description)
      .Entity("OF_PRODUCT", product)
      .Instance();
}

// Delegates with the base entity's name, so the attribute list of a plain definition is kept in
// one place. A change in CreateSdaiProductDefinition_Type also changes this one.
DXSdaiAppInstance* CreateSdaiProductDefinition(DXSdaiModel*& model, const QORUnicodeString& id,
                                               const QORUnicodeString& description, DXSdaiAppInstance* formation,
                                               DXSdaiAppInstance* frameOfReference) {
  return CreateSdaiProductDefinition_Type(model, "PRODUCT_DEFINITION", id, description, formation, frameOfReference);
}

// The context goes to PROD_DEF_CTX, not to an attribute called FRAME_OF_REFERENCE as in the
// context creators. Attributes that a subtype adds are not put here, so the caller has to set them
// on the returned instance.
DXSdaiAppInstance* CreateSdaiProductDefinition_Type(DXSdaiModel*& model, const char* entityName,
                                                    const QORUnicodeString& id, const QORUnicodeString& description,
                                                    DXSdaiAppInstance* formation,
                                                    DXSdaiAppInstance* frameOfReference) {
  return QORSdaiCreatorHelper(model, entityName)
      .String("ID", id)
      .String("DESCRIPTION", description)
      .Entity("FORMATION", formation)
      .Entity("PROD_DEF_CTX", frameOfReference)
      .Instance();
}

// Repeats the four attributes of CreateSdaiProductDefinition_Type instead of calling it, because
// DOCUMENTATION_IDS is put in the same chain. A change to the shared attributes has to be made in
// both places.
DXSdaiAppInstance* CreateSdaiPDWAD(DXSdaiModel*& model, const QORUnicodeString& id,
                                   const QORUnicodeString& description, DXSdaiAppInstance* formation,
                                   DXSdaiAppInstance* frameOfReference, DXSdaiAppInstance* document) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS")
      .String("ID", id)
      .String("DESCRIPTION", description)
      .Entity("FORMATION", formation)
      .Entity("PROD_DEF_CTX", frameOfReference)
      .Members("DOCUMENTATION_IDS", {document})
      .Instance();
}

DXSdaiAppInstance* CreateSdaiProductDefinitionContext(DXSdaiModel*& model, const QORUnicodeString& lifeCycleStage,
                                                      const QORUnicodeString& name,
                                                      DXSdaiAppInstance* const& frameOfReference) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_CONTEXT")
      .String("LIFE_CYCLE_STAGE", lifeCycleStage)
      .String("NAME", name)
      .Entity("FRAME_OF_REFERENCE", frameOfReference)
      .Instance();
}

// Refers to no other instance, so it can be made at any point before the association that takes it
// as ROLE.
DXSdaiAppInstance* CreateSdaiProductDefinitionContextRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                                          const QORUnicodeString& description) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_CONTEXT_ROLE")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Instance();
}

// Ties a definition to a context beyond the one in its PROD_DEF_CTX and says through the role what
// that context means. The three instances must exist beforehand and be held in pointer variables,
// as the parameters are non-const references.
DXSdaiAppInstance* CreateSdaiProductDefinitionContextAssociation(DXSdaiModel*& model, DXSdaiAppInstance*& definition,
                                                                 DXSdaiAppInstance*& frameOfReference,
                                                                 DXSdaiAppInstance*& role) {
  return QORSdaiCreatorHelper(model, "PRODUCT_DEFINITION_CONTEXT_ASSOCIATION")
      .Entity("DEFINITION", definition)
      .Entity("FRAME_OF_REFERENCE", frameOfReference)
      .Entity("ROLE", role)
      .Instance();
}

// The type of the last argument selects the overload: an aggregate pointer variable comes here, an
// instance pointer goes to the one below. A literal nullptr cannot bind to this reference, so it
// selects the other overload.
DXSdaiAppInstance* CreateSdaiProductRelatedProductCategory(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description,
                                                           DXSdaiAggrInstance*& products) {
  return QORSdaiCreatorHelper(model, "PRODUCT_RELATED_PRODUCT_CATEGORY")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Aggregate("PRODUCTS", products)
      .Instance();
}

// Each call writes a category of its own. Several products that belong in one category need the
// overload above, not repeated calls of this one.
DXSdaiAppInstance* CreateSdaiProductRelatedProductCategory(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description,
                                                           DXSdaiAppInstance* const& product) {
  return QORSdaiCreatorHelper(model, "PRODUCT_RELATED_PRODUCT_CATEGORY")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Members("PRODUCTS", {product})
      .Instance();
}

// The direction matters: `relating` is the definition of the assembly and `related` that of the
// component used in it. Both have the same type, so a swap compiles and turns the structure upside
// down.
DXSdaiAppInstance* CreateSdaiNextAssemblyUsageOccurrence(DXSdaiModel*& model, const QORUnicodeString& id,
                                                         const QORUnicodeString& name,
                                                         const QORUnicodeString& description,
                                                         const QORUnicodeString& referenceDesignator,
                                                         DXSdaiAppInstance* relating, DXSdaiAppInstance* related) {
  // One answer serves both ends, so they are written in the same form. It comes from the export
  // settings and not from `model`, so the two have to agree on the schema.
  const bool asSelect = QORStepTools::IsAP242Requested();
  return QORSdaiCreatorHelper(model, "NEXT_ASSEMBLY_USAGE_OCCURRENCE")
      .String("ID", id)
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .String("REFERENCE_DESIGNATOR", referenceDesignator)
      .EntityOrSelect("RELATING_PRODUCT_DEFINITION", relating, asSelect)
      .EntityOrSelect("RELATED_PRODUCT_DEFINITION", related, asSelect)
      .Instance();
}

// LOCATION is a list and keeps its order, so the caller appends the members in the order in which
// they are to be read.
DXSdaiAppInstance* CreateSdaiMultiLevelReferenceDesignator(DXSdaiModel*& model, const QORUnicodeString& idAndName,
                                                           const QORUnicodeString& description,
                                                           DXSdaiAggrInstance*& location) {
  return QORSdaiCreatorHelper(model, "MULTI_LEVEL_REFERENCE_DESIGNATOR")
      .String("ID", idAndName)
      .String("NAME", idAndName)
      .String("DESCRIPTION", description)
      .Aggregate("LOCATION", location)
      .Instance();
}
