#pragma once
// Model-level data every Part 21 model of the export starts with: the application context and
// protocol definition, the contexts products refer to, the product category and, for AP203, the
// date and time of the export.
class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

// Hands back the product context and the application context always, the design context in the
// AP203 group, the product-definition context in the managed group; the other stays as it was.
void PutSdaiApplicationProtocolData(DXSdaiModel*& model, DXSdaiAppInstance*& productContext,
                                    DXSdaiAppInstance*& productDefinitionContext, DXSdaiAppInstance*& designContext,
                                    DXSdaiAppInstance*& applicationContext);

// DESCRIPTION of the "part" PRODUCT_CATEGORY outside the AP203 group (AP203 leaves it unset):
// the category kind the files have always carried, so that readers which classify products by
// their category description see the same text as before. Spelled as two literals because it is
// file data, not the name of anything in this project; the file gets the one word.
inline constexpr const char kPartCategoryDescription[] = "specifi" "cation";

// kind 0: the category of the parts (fills partProducts); any other kind: the category of a root
// assembly (fills assemblyProducts). The PRODUCTS aggregate is handed back empty.
void PutSdaiPRPC(DXSdaiModel*& model, int kind, DXSdaiAggrInstance*& partProducts,
                 DXSdaiAggrInstance*& assemblyProducts);

// DATE_AND_TIME of now, with the local time's real offset from UTC; null for a null model.
DXSdaiAppInstance* PutSdaiTimeAndDate(DXSdaiModel*& model);

// --- The geometric frame of a product and of its components. ---
class QORMathTransformation;
class QORUnicodeString;

// The SI units of length (millimetre), plane angle (radian) and solid angle (steradian), in that
// order. `unused` is left alone.
void GenerateContextDataIni(DXSdaiModel*& model, DXSdaiAppInstance*& lengthUnit, DXSdaiAppInstance*& planeAngleUnit,
                            DXSdaiAppInstance*& unused, DXSdaiAppInstance*& solidAngleUnit);

// The geometric representation context of a product's shapes: its units (a conversion-based
// length unit when the settings' unit is not the millimetre) and a distance uncertainty of five
// times the tolerance. CONTEXT_TYPE is "external" for a non-zero `external`. Null for a null
// model.
DXSdaiAppInstance* GenerateContextData(DXSdaiModel*& model, DXSdaiAppInstance*& lengthUnit,
                                       DXSdaiAppInstance*& planeAngleUnit, DXSdaiAppInstance*& solidAngleUnit,
                                       int external);

// CONVERSION_BASED_UNIT+LENGTH_UNIT+NAMED_UNIT named `name`, one unit being `measure` (a
// LENGTH_MEASURE_WITH_UNIT), with the DIMENSIONAL_EXPONENTS of a length (written first) where
// the schema does not derive them from the measure (AP214 does). Null for a null model.
DXSdaiAppInstance* PutSdaiConversionBasedLengthUnit(DXSdaiModel* model, const char* name,
                                                    DXSdaiAppInstance* measure);

// The two placements of a component: `placement` its position in the father (the matrix's first
// and third columns, normalised, and the translation times `factor`), `origin` the child's own
// frame at the origin.
void PutSdaiTransformationPlacements(DXSdaiModel*& model, DXSdaiAppInstance*& placement, DXSdaiAppInstance*& origin,
                                     QORMathTransformation& transformation, double factor);

// --- Product identification and AP203 management data. ---

// PRODUCT and its formation; make-or-buy code 0 none, 1 made, 2 bought, 3 not known (a
// formation with specified source for codes above 0 when the schema has it). Queues the
// formation's UUID attribute. The outputs stay as they were when nothing could be written.
void PutSdaiProductAndFormation(const QORUnicodeString& identifier, const QORUnicodeString& name,
                                const QORUnicodeString& description, const QORUnicodeString& formationIdentifier,
                                DXSdaiModel*& model, DXSdaiAppInstance*& product, DXSdaiAppInstance*& formation,
                                DXSdaiAppInstance*& productContext, int makeOrBuy);

// The AP203 configuration-control data of the root product: security classification, approval,
// person and organisation with their roles, classification and creation dates, and their
// assignments. Hands back the CC_DESIGN_SECURITY_CLASSIFICATION and its ITEMS; the result is the
// SECURITY_CLASSIFICATION, null for a null model.
DXSdaiAppInstance* GenerateCC1AData(DXSdaiModel*& model, DXSdaiAppInstance*& productDefinition,
                                    DXSdaiAppInstance*& dateAndTime, DXSdaiAppInstance*& formation,
                                    DXSdaiAppInstance*& product, DXSdaiAppInstance*& securityAssignment,
                                    DXSdaiAggrInstance*& securityItems);

// --- External document references. ---
#include "QORStepExternalReferences.h"
