#include "QORStepBoundingBox.h"

template class QORStepBoundingBox<DXSdaiAppInstance*>;
template class QORStepBoundingBox<QORStepXMLNode>;
