#pragma once
// The XML element behind the annotation-set engine's element handle: the handle's element is the
// address of the writer's own QORStepXMLNode.
#include "QORIExchangeAnnotationSet.h"
#include "QORStepXMLNode.h"

inline QORStepXMLNode* SlotOf(const PMIElementHandle* handle) {
  return handle ? static_cast<QORStepXMLNode*>(handle->element) : nullptr;
}

// The element a handle carries; null when none.
inline QORStepXMLNode ElementOf(const PMIElementHandle* handle) {
  const QORStepXMLNode* slot = SlotOf(handle);
  return slot ? *slot : QORStepXMLNode();
}
