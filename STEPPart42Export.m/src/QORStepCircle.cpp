#include <cmath>

#include "DXSdai.h"
#include "QORDXError.h"
#include "QORIExchangeGeometry.h"
#include "QORStepCurve.h"
#include "QORStepGeometryCreators.h"
#include "QORStepTools.h"
#include "QORStepWriterFrame.h"
#include "ZorbTkCompatCtx.h"

namespace {
constexpr QORStepFrameWords kWords = {9, "STEP Interface NULL\n",
                                      "SdaiModel associated to the STEP Interface retrieved NULL \n",
                                      "Circle is not a QORIExchangeElement\n"};

// The unit vector from `from` to `to`; false when they coincide.
bool UnitTowards(const double from[3], const double to[3], double unit[3]) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) unit[i] = d[i] / length;
  return true;
}
}  // namespace

QORStepCircle::QORStepCircle() { GetStepTrace().Put(9, "Constructor QORStepCircle...\n"); }
QORStepCircle::~QORStepCircle() { GetStepTrace().Put(9, "Destructor QORStepCircle...\n"); }

const QORMetaClass* QORStepCircle::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepCircle", QORStepCurve::MetaObject()});
}
const QORMetaClass* QORStepCircle::GetMetaObject() const { return MetaObject(); }

QORIExchangeElement_var CreateQORStepCircle() { return QORStepElement::Make<QORStepCircle>(); }

DXSdaiAppInstance* QORStepCircle::CreateCurveStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  GetStepTrace().Put(9, "Begin QORStepCircle::CreateCurveStep\n");
  try {
    ZorbTkCompatCtx scope;
    const QORStepFrame<QORIExchangeCircle> circle(*this, element, context, kWords);
    if (!circle) return nullptr;
    double centre[3] = {0, 0, 0}, axis[3] = {0, 0, 0}, radius = 0.0;
    circle->GetCircle(centre, axis, radius);
    // Parameters on a circle count from its reference direction. IFC output points it at the
    // circle's first end. Part 21 edges trim by points and need none; a circle trimmed by its
    // parameters keeps the host's, else its arc would move to wherever a reader puts parameter 0.
    double reference[3] = {0, 0, 0};
    bool referenced = false;
    if (QORStepTools::IsIFC2X3Requested()) {
      double parameter = 0.0, start[3] = {0, 0, 0};
      referenced = circle->GetEndPoint(1, parameter, start) == S_OK && UnitTowards(centre, start, reference);
    } else if (IsTrimmed()) {
      referenced = circle->GetReferenceDirection(reference) == S_OK;
    }
    DXSdaiAppInstance* instance = Written(
        element, CreateSdaiCircle(circle.Model(), "generated circle", radius, centre, axis, referenced ? reference : nullptr));
    GetStepTrace().Put(9, "End QORStepCircle::CreateCurveStep\n");
    return instance;
  } catch (QORDXError& error) {
    GetStepTrace().Put(9, "Error in QORStepCircle::CreateCurveStep\n");
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepCircle", 0);
    throw;
  }
}
