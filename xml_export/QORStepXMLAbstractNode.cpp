/*
 * Wraps an XML element in a reference-counted component with its own run-time class, and unwraps a
 * handle by testing that class before it reads the element.
 */
#include "QORStepXMLAbstractNode.h"

#include "QORTie.h"

const QORMetaClass* QORStepXMLAbstractNode::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLAbstractNode", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLAbstractNode::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown_var QORStepXMLAbstractNode::Wrap(const QORStepXMLNode& node) {
  return QORBaseUnknown_var::Adopt(new QORStepXMLAbstractNode(node));
}

QORStepXMLNode QORStepXMLAbstractNode::FromHandle(const QORBaseUnknown_var& handle) {
  QORBaseUnknown* object = handle ? QORGetImplObject(handle.Get()) : nullptr;
  if (!object || !object->IsAKindOf("QORStepXMLAbstractNode")) return {};
  // The kind test goes by class name; the cast then gives the typed pointer, and a failed cast
  // ends in a null node.
  const auto* carrier = dynamic_cast<const QORStepXMLAbstractNode*>(object);
  return carrier ? carrier->GetXMLNode() : QORStepXMLNode();
}
