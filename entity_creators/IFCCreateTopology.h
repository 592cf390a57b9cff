#pragma once
// The topology writer service of IFC output, registered as "IfcTopologyWriter": the service that
// QORStepTools::GetWriteTopologyService hands out while an IFC schema is requested, so that the
// wire writer's composite curves reach IFC files through the same creator facades
// (QORStepTopologyCreators.h) as under STEP.
//
// It writes the IFC counterparts of the composite curve and its segments, IFCCOMPOSITECURVE and
// IFCCOMPOSITECURVESEGMENT (IFC representation items have no name: the names the callers give
// are not written). The operations it does not override are those of the STEP service; they find
// no entity of theirs in an IFC schema and answer E_FAIL.
#include "QORStepCreateTopology.h"

class QOR_EXPORT IFCCreateTopology final : public QORStepCreateTopology {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  HRESULT CreateSdaiCompositeCurveSegment(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* parent,
                                          DXSdaiBoolean sameSense, QORUnicodeString transition) override;
  HRESULT CreateSdaiCompositeCurve(Instance& out, DXSdaiModel* model, List segments, DXSdaiLogical selfIntersect,
                                   QORUnicodeString name) override;

 protected:
  ~IFCCreateTopology() override = default;
};

// The registered creation function of "IfcTopologyWriter".
QOR_EXPORT QORBaseUnknown* CreateIFCCreateTopology();
