#pragma once
// Writers of validation properties (ISO 10303 recommended practices for geometric and assembly
// validation properties), shared by the product export, the body export and the tessellated
// output. All members are static.
//
// The measures of many validation properties refer to the same two DERIVED_UNIT instances: the
// area and the volume unit are built once per model and representation context and handed out
// again while that pair stays the one asked for.
#include "QORHResult.h"

class DXSdaiModel;
class DXSdaiAppInstance;

class QOR_EXPORT QORStepToolsGvp {
 public:
  QORStepToolsGvp() = default;
  ~QORStepToolsGvp() = default;

  // The unit of a validation measure in `context`: kind 0 the area unit, 1 the volume unit (each
  // built on first request for the pair of model and context, then reused), 2 the first length
  // unit of the context's UNITS (not cached). Null for any other kind, or when the context has
  // no length unit.
  static DXSdaiAppInstance* GetSdaiDerivedUnit(DXSdaiModel* model, DXSdaiAppInstance* context, int kind);

 private:
  // The pair the cached units belong to, and the units; process-wide, used by one export at a
  // time. Before a cached unit is handed out again it is looked for among the model's units, so
  // that a model deleted since, whose address a new model took, never hands out its units.
  static DXSdaiModel* _SdaiModelRef;
  static DXSdaiAppInstance* _SdaiContextRef;
  static DXSdaiAppInstance* _SdaiVolumeUnit;
  static DXSdaiAppInstance* _SdaiAreaUnit;
};
