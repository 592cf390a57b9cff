#pragma once
// Writers of validation properties (ISO 10303 recommended practices for geometric and assembly
// validation properties), shared by the product export, the body export and the tessellated
// output. All members are static.
//
// The measures of many validation properties refer to the same two DERIVED_UNIT instances: the
// area and the volume unit are built once per model and representation context and handed out
// again while that pair stays the one asked for.
//
// Under AP242 the values of one definition go into one representation (one property set);
// the earlier protocols give each value a representation and property of its own. Every
// description that carries the name of what is described ends in " of " and that name. The
// creators' results are not tested: what could not be made is passed on as null.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;
class QORDXGvp;

class QOR_EXPORT QORStepToolsGvp {
 public:
  QORStepToolsGvp() = default;
  ~QORStepToolsGvp() = default;

  // The unit of a validation measure in `context`: kind 0 the area unit, 1 the volume unit (each
  // built on first request for the pair of model and context, then reused), 2 the first length
  // unit of the context's UNITS (not cached). Null for any other kind, or when the context has
  // no length unit.
  static DXSdaiAppInstance* GetSdaiDerivedUnit(DXSdaiModel* model, DXSdaiAppInstance* context, int kind);

  // The assembly validation properties of an assembly: its number of children (an integer item
  // under AP242, a count value elsewhere), defined on `countDefinition` (the product
  // definition), and the notional solids centroid, the solid centroid of `gvp` (the origin when
  // absent), defined on `centroidDefinition` (its product definition shape).
  static void CreeAvp(DXSdaiModel* model, DXSdaiAppInstance* context, QORUnicodeString& name,
                      DXSdaiAppInstance* countDefinition, int count, DXSdaiAppInstance* centroidDefinition,
                      QORDXGvp& gvp);

  // The geometric validation properties of `definition`: the centroids present in `gvp`, its
  // box when `withBox` is not 0 and the box is a finite one, then, unless `centroidsOnly` is not
  // 0, the volume, area, shell area and curve length measures. Returns the ITEMS aggregate of
  // the one AP242 representation, so that later items (a product box) join the set; null when
  // that representation was not made.
  static DXSdaiAggrInstance* CreeGvp(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* definition,
                                     QORDXGvp& gvp, QORUnicodeString& name, int centroidsOnly, int withBox);

  // The shape aspect "Solid" of `productDefinitionShape` to which the properties of the solid
  // `item` are attached: under AP242 tied to the item by a geometric item specific usage in the
  // representation that holds the item (`usedRepresentation`; when null, the shape
  // representation of that shape), elsewhere through a shape representation of its own.
  static DXSdaiAppInstance* CreeShapeAspect(DXSdaiModel* model, DXSdaiAppInstance* context,
                                            DXSdaiAppInstance* productDefinitionShape, DXSdaiAppInstance* item,
                                            DXSdaiAppInstance* usedRepresentation = nullptr);

 private:
  // The shape representation the properties of `productDefinitionShape` refer to: the one its
  // shape definition representation uses, or, when exactly one plain shape representation
  // relationship leads from that one to another (not a geometrically bounded one), that other.
  static DXSdaiAppInstance* GetShapeRepFromPDS(DXSdaiModel*& model, DXSdaiAppInstance*& productDefinitionShape);

  // The pair the cached units belong to, and the units; process-wide, used by one export at a
  // time. Before a cached unit is handed out again it is looked for among the model's units, so
  // that a model deleted since, whose address a new model took, never hands out its units.
  static DXSdaiModel* _SdaiModelRef;
  static DXSdaiAppInstance* _SdaiContextRef;
  static DXSdaiAppInstance* _SdaiVolumeUnit;
  static DXSdaiAppInstance* _SdaiAreaUnit;
};
