#pragma once
// The PMI tools of the STEP settings: which shape representation of a model has a constructive
// geometry representation (the supplemental geometry beside it), and the instances an aggregate
// attribute holds. The graphic PMI writer builds the map once per representation and reads it for
// every saved view.
#include <unordered_map>
#include <vector>

#include "DXSdai.h"

class QOR_EXPORT QORStepToolsPMI {
 public:
  // From a shape representation to its constructive geometry representation.
  using ShapeRepMap = std::unordered_map<DXSdaiAppInstance*, DXSdaiAppInstance*>;

  // Empties `map`, then fills it from the model's CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP
  // instances: REP_1 (the shape representation) to REP_2; the first relationship of a shape
  // representation wins. A null model leaves the map empty.
  static void ConstructShapeReptoConstructiveGeoRepMapping(DXSdaiModel* model, ShapeRepMap& map);
  // The constructive geometry representation recorded for `shapeRepresentation`; null when none.
  static DXSdaiAppInstance* GetConstructiveGeoRepFromShapeRep(const ShapeRepMap& map,
                                                              DXSdaiAppInstance* shapeRepresentation);
};

// Replaces `out` with the instances the aggregate attribute holds, in order (members that are no
// instance are left out); empty when the instance is null or the attribute holds no aggregate.
QOR_EXPORT void ReadAttrVectorOfSdaiInstance(DXSdaiAppInstance* instance, DXSdaiName attribute,
                                             std::vector<DXSdaiAppInstance*>& out);
