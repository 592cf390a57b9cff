#pragma once
// What the presentation registries share: a model that is about to be closed or deleted is
// forgotten by all of them at once, so that none keeps a pointer into it.
#include "QORHResult.h"

class DXSdaiModel;

// Colour cache, styles and styled items, layers, groups, curve fonts and the visibility
// manager's entry of the model.
QOR_EXPORT void QORStepPresentationForgetModel(DXSdaiModel* model);
