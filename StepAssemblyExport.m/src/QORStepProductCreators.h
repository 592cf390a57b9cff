#pragma once
// Creators of the product-structure entities (ISO 10303-41/44): application and product
// contexts, products with their formations and definitions, product-definition contexts with
// their roles, product categories, next-assembly usage occurrences and multi-level reference
// designators. Part of the library's programming interface; other modules call them too.
//
// Each call creates new instances and returns the main one, or null when the model's schema
// lacks the entity (or the model is null). Strings are written as given, also when empty.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

QOR_EXPORT DXSdaiAppInstance* CreateSdaiApplicationContext(DXSdaiModel*& model, const QORUnicodeString& application);

// The discipline type comes before the name.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductContext(DXSdaiModel*& model, const QORUnicodeString& disciplineType,
                                                       const QORUnicodeString& name,
                                                       DXSdaiAppInstance*& frameOfReference);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProduct(DXSdaiModel*& model, const QORUnicodeString& id,
                                                const QORUnicodeString& name, const QORUnicodeString& description,
                                                DXSdaiAppInstance* const& productContext);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinitionFormation(DXSdaiModel*& model, const QORUnicodeString& id,
                                                                   const QORUnicodeString& description,
                                                                   DXSdaiAppInstance* product);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinition(DXSdaiModel*& model, const QORUnicodeString& id,
                                                          const QORUnicodeString& description,
                                                          DXSdaiAppInstance* formation,
                                                          DXSdaiAppInstance* frameOfReference);

// A PRODUCT_DEFINITION or one of its subtypes, named by `entityName`, with the attributes of
// PRODUCT_DEFINITION only.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinition_Type(DXSdaiModel*& model, const char* entityName,
                                                               const QORUnicodeString& id,
                                                               const QORUnicodeString& description,
                                                               DXSdaiAppInstance* formation,
                                                               DXSdaiAppInstance* frameOfReference);

// PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS with `document` as its one documentation id.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPDWAD(DXSdaiModel*& model, const QORUnicodeString& id,
                                              const QORUnicodeString& description, DXSdaiAppInstance* formation,
                                              DXSdaiAppInstance* frameOfReference, DXSdaiAppInstance* document);

// The life-cycle stage comes before the name.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinitionContext(DXSdaiModel*& model,
                                                                 const QORUnicodeString& lifeCycleStage,
                                                                 const QORUnicodeString& name,
                                                                 DXSdaiAppInstance* const& frameOfReference);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinitionContextRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                     const QORUnicodeString& description);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductDefinitionContextAssociation(DXSdaiModel*& model,
                                                                            DXSdaiAppInstance*& definition,
                                                                            DXSdaiAppInstance*& frameOfReference,
                                                                            DXSdaiAppInstance*& role);

// Hands the empty PRODUCTS aggregate back in `products`; the caller appends the products.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductRelatedProductCategory(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                      const QORUnicodeString& description,
                                                                      DXSdaiAggrInstance*& products);
// With `product` as the one member of PRODUCTS.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiProductRelatedProductCategory(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                      const QORUnicodeString& description,
                                                                      DXSdaiAppInstance* const& product);

// With AP242 the two product definitions are select values, as that schema types them.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiNextAssemblyUsageOccurrence(DXSdaiModel*& model, const QORUnicodeString& id,
                                                                    const QORUnicodeString& name,
                                                                    const QORUnicodeString& description,
                                                                    const QORUnicodeString& referenceDesignator,
                                                                    DXSdaiAppInstance* relating,
                                                                    DXSdaiAppInstance* related);

// ID and NAME both take `idAndName`; the empty LOCATION list is handed back in `location`.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiMultiLevelReferenceDesignator(DXSdaiModel*& model,
                                                                      const QORUnicodeString& idAndName,
                                                                      const QORUnicodeString& description,
                                                                      DXSdaiAggrInstance*& location);
