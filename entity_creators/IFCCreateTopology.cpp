// The IFC topology writer service: composite curves and their segments, and the meta-class and
// creation function.
#include "IFCCreateTopology.h"

#include "QORStepCreateTopologyOperation.h"
#include "QORStepTools.h"

namespace {

constexpr STEPOperationTrace kIfcTopologyTrace{"Start IFCCreateTopology::", "End IFCCreateTopology::"};

}  // namespace

const QORMetaClass* IFCCreateTopology::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"IFCCreateTopology", QORStepCreateTopology::MetaObject()});
}
const QORMetaClass* IFCCreateTopology::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown* CreateIFCCreateTopology() { return static_cast<QORISDAIWriteTopology*>(new IFCCreateTopology()); }

HRESULT IFCCreateTopology::CreateSdaiCompositeCurveSegment(Instance& out, DXSdaiModel* model, DXSdaiAppInstance* parent,
                                                           DXSdaiBoolean sameSense, QORUnicodeString transition) {
  STEPGeometryOperation op(out, "CreateSdaiCompositeCurveSegment", kTimed, kIfcTopologyTrace);
  if (!parent || !op.Find(model, "IFCCOMPOSITECURVESEGMENT")) return E_FAIL;
  const DXSdaiEnum code =
      QORStepTools::GetSdaiEnum(transition, TopologyAttr(model, "IFCCOMPOSITECURVESEGMENT", "TRANSITION"));
  if (!code.IsValid()) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCCOMPOSITECURVESEGMENT")
                     .Put("TRANSITION", sdaiENUMERATION, DXSdaiPrimitiveH(code))
                     .Put("SAMESENSE", sdaiBOOLEAN, DXSdaiPrimitiveH(sameSense))
                     .Entity("PARENTCURVE", parent)
                     .Instance());
}

HRESULT IFCCreateTopology::CreateSdaiCompositeCurve(Instance& out, DXSdaiModel* model, List segments,
                                                    DXSdaiLogical selfIntersect, QORUnicodeString) {
  STEPGeometryOperation op(out, "CreateSdaiCompositeCurve", kTimed, kIfcTopologyTrace);
  if (!op.Find(model, "IFCCOMPOSITECURVE")) return E_FAIL;
  const std::optional<QORTopologyMembers> members =
      RequiredMembers(model, "IFCCOMPOSITECURVE", "SEGMENTS", segments, 1, segments.Size());
  if (!members) return E_FAIL;
  return op.Done(QORSdaiCreatorHelper(model, "IFCCOMPOSITECURVE")
                     .Members("SEGMENTS", *members)
                     .Logical("SELFINTERSECT", selfIntersect)
                     .Instance());
}
