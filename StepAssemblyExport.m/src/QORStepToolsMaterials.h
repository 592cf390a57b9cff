#pragma once
// The material of a part: a product of its own in the category "raw material", with a formation
// and a definition, to which the part's definition is linked by a MAKE_FROM_USAGE_OPTION whose
// quantity is a length measure with its unit. All members are static; nothing is looked up in
// the model or reused, so each material exported writes a complete set of entities.
#include "QORHResult.h"
#include "QORIExchange.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

class QOR_EXPORT QORStepToolsMaterials {
 public:
  // Writes `material` (a host material that also answers QORIExchangeProduct: its numeric
  // identifier becomes the product's ID, its identifier the product's NAME) and links
  // `partDefinition` to it. The material's PRODUCT_DEFINITION, or null when nothing could be
  // written (no model, not a product, a failed query).
  static DXSdaiAppInstance* ExportMaterials(DXSdaiModel* model, DXSdaiAppInstance*& partDefinition,
                                            DXSdaiAppInstance*& productContext,
                                            QORIExchangeMaterialReference_var material);

  // The material's product, formation and definition. With a null `categoryProducts` a new
  // category named `categoryName` is written first and its PRODUCTS aggregate handed back there;
  // otherwise the product joins that aggregate. The definition refers to a product definition
  // context of the model made for the application context of `productContext` (the first one
  // there is, else a new "part definition" context of the life-cycle stage "design").
  static DXSdaiAppInstance* CreateSdaiMaterials(DXSdaiModel* model, DXSdaiAppInstance*& productContext,
                                                const QORUnicodeString& identifier, const QORUnicodeString& name,
                                                const QORUnicodeString& categoryName,
                                                DXSdaiAggrInstance*& categoryProducts);

  // A LENGTH_MEASURE_WITH_UNIT of `value` times the length factor of the settings, in a new
  // millimetre unit, with the CONVERSION_BASED_UNIT of the settings' unit that refers to it.
  // Null, with nothing written, when the schema lacks one of the entities.
  static DXSdaiAppInstance* CreateSdaiMeasureWithUnit(DXSdaiModel* model, double value);

  // With AP242 the two product definitions are select values, as that schema types them.
  static DXSdaiAppInstance* CreateSdaiMakeFromUsageOption(DXSdaiModel* model, const QORUnicodeString& idAndName,
                                                          const QORUnicodeString& description,
                                                          DXSdaiAppInstance* relating, DXSdaiAppInstance* related,
                                                          int ranking, const QORUnicodeString& rankingRationale,
                                                          DXSdaiAppInstance* quantity);

  // The FORMATION of a product definition, and the OF_PRODUCT of that formation; null for null.
  static DXSdaiAppInstance* GetPrdDefForInPrdDef(DXSdaiAppInstance* productDefinition);
  static DXSdaiAppInstance* GetPrdInPrdDef(DXSdaiAppInstance* productDefinition);
};
