#include "QORStepToolsPMI.h"

void QORStepToolsPMI::ConstructShapeReptoConstructiveGeoRepMapping(DXSdaiModel* model, ShapeRepMap& map) {
  map.clear();
  if (!model || !model->GetEntityDefinition("CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP")) return;
  DXSdaiIterInstance it(model->GetEntityExtent("CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP"));
  while (it.Next()) {
    DXSdaiAppInstance* relationship = it.GetCurrentInstance();
    if (!relationship) continue;
    // Read through the select values AP242 puts there.
    DXSdaiAppInstance* shape = relationship->GetAttr("REP_1").GetInstance();
    DXSdaiAppInstance* constructive = relationship->GetAttr("REP_2").GetInstance();
    if (shape && constructive) map.emplace(shape, constructive);
  }
}

DXSdaiAppInstance* QORStepToolsPMI::GetConstructiveGeoRepFromShapeRep(const ShapeRepMap& map,
                                                                      DXSdaiAppInstance* shapeRepresentation) {
  const auto it = map.find(shapeRepresentation);
  return it == map.end() ? nullptr : it->second;
}

void ReadAttrVectorOfSdaiInstance(DXSdaiAppInstance* instance, DXSdaiName attribute,
                                  std::vector<DXSdaiAppInstance*>& out) {
  out.clear();
  DXSdaiAggrInstance* aggregate = QORDXSdaiHelper::Instance::GetAggregate(instance, attribute);
  if (!aggregate) return;
  const int n = aggregate->GetMemberCount();
  out.reserve(std::size_t(n));
  for (int i = 1; i <= n; ++i)
    if (DXSdaiAppInstance* member = aggregate->GetMember(i).GetInstance()) out.push_back(member);
}
