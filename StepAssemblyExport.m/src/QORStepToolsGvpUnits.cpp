#include "DXSdai.h"
#include "QORStepPropertyCreators.h"
#include "QORStepToolsGvp.h"

DXSdaiModel* QORStepToolsGvp::_SdaiModelRef = nullptr;
DXSdaiAppInstance* QORStepToolsGvp::_SdaiContextRef = nullptr;
DXSdaiAppInstance* QORStepToolsGvp::_SdaiVolumeUnit = nullptr;
DXSdaiAppInstance* QORStepToolsGvp::_SdaiAreaUnit = nullptr;

namespace {

DXSdaiAppInstance* FirstLengthUnit(DXSdaiAppInstance* context) {
  DXSdaiAggrInstance* units = QORDXSdaiHelper::Instance::GetAggregate(context, "UNITS");
  if (!units) return nullptr;
  DXSdaiIterInstance it(units);
  while (it.Next())
    if (DXSdaiAppInstance* unit = it.GetCurrentInstance(); unit && unit->IsKindOf("LENGTH_UNIT")) return unit;
  return nullptr;
}

// Whether `unit` is still a unit of `model` built for `context`: a DERIVED_UNIT of the model (the
// pointer is only compared until it is found there) whose one element raises the context's
// length unit to `exponent`.
bool StillValid(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* unit, double exponent) {
  if (!unit) return false;
  DXSdaiAggrInstance* extent = model->GetEntityExtent("DERIVED_UNIT");
  if (!extent) return false;
  bool found = false;
  const int count = extent->GetMemberCount();
  for (int i = 1; i <= count && !found; ++i) found = extent->GetMember(i).GetInstance() == unit;
  if (!found) return false;
  DXSdaiAggrInstance* elements = QORDXSdaiHelper::Instance::GetAggregate(unit, "ELEMENTS");
  if (!elements || elements->GetMemberCount() != 1) return false;
  DXSdaiAppInstance* element = elements->GetMember(1).GetInstance();
  return element && element->GetAttr("EXPONENT").GetReal() == exponent &&
         element->GetAttr("UNIT").GetInstance() == FirstLengthUnit(context);
}

DXSdaiAppInstance* CachedUnit(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance*& cached, int cubic) {
  if (!StillValid(model, context, cached, cubic ? 3.0 : 2.0)) {
    DXSdaiModel* m = model;
    DXSdaiAppInstance* element = CreateSdaiDerivedUnitElement(m, context, cubic);
    cached = element ? CreateSdaiDerivedUnit(m, element) : nullptr;
  }
  return cached;
}

}  // namespace

DXSdaiAppInstance* QORStepToolsGvp::GetSdaiDerivedUnit(DXSdaiModel* model, DXSdaiAppInstance* context, int kind) {
  if (!model || !context) return nullptr;
  if (model != _SdaiModelRef || context != _SdaiContextRef) {
    _SdaiModelRef = model;
    _SdaiContextRef = context;
    _SdaiVolumeUnit = nullptr;
    _SdaiAreaUnit = nullptr;
  }
  switch (kind) {
    case 0: return CachedUnit(model, context, _SdaiAreaUnit, 0);
    case 1: return CachedUnit(model, context, _SdaiVolumeUnit, 1);
    case 2: return FirstLengthUnit(context);
    default: return nullptr;
  }
}
