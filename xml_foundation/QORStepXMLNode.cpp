#include "QORStepXMLNode.h"

// The element's content (name, attributes, text, children) comes with the XML tree builder;
// handles only share and release it.
class QORStepXMLNodeBody {};

QORStepXMLNode::~QORStepXMLNode() = default;

void QORStepXMLNode::Release() { _Body.reset(); }
