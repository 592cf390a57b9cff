#pragma once
// An element of the in-memory XML tree of an AP242 XML document, as a value handle: copies
// share one node body, and the body goes with the last handle. A default-constructed handle is
// null and refers to no element.
#include <memory>

#include "QORHResult.h"

class QORStepXMLNodeBody;

class QOR_EXPORT QORStepXMLNode {
 public:
  QORStepXMLNode() = default;
  QORStepXMLNode(const QORStepXMLNode&) = default;
  QORStepXMLNode(QORStepXMLNode&&) noexcept = default;
  QORStepXMLNode& operator=(const QORStepXMLNode&) = default;
  QORStepXMLNode& operator=(QORStepXMLNode&&) noexcept = default;
  ~QORStepXMLNode();

  bool IsNull() const { return !_Body; }
  // Drops this handle's share of the body; the handle becomes null.
  void Release();

  // Handles are equal when they refer to the same body (two null handles are equal).
  friend bool operator==(const QORStepXMLNode& a, const QORStepXMLNode& b) { return a._Body == b._Body; }

 private:
  std::shared_ptr<QORStepXMLNodeBody> _Body;
};
