#include "QORStepPresentationRegistries.h"

#include "QORStepAttrCurveStyleExp.h"
#include "QORStepColour.h"
#include "QORStepGroups.h"
#include "QORStepLayer.h"
#include "QORStepVisibilityMngr.h"

void QORStepPresentationForgetModel(DXSdaiModel* model) {
  if (!model) return;
  ForgetColourModel(model);
  QORStepLayer::ForgetModel(model);
  QORStepGroups::ForgetModel(model);
  QORStepAttrCurveStyleExp::ForgetModel(model);
  QORStepVisibilityMngr::CloseSdaiModel(model);
}
