#pragma once
// The carrier in which an XML element travels through the host: every element an XML call-back
// returns is a new QORStepXMLAbstractNode, and comes back in later call-backs as a handle that
// the document turns into its element again (FromHandle).
#include "QORBaseUnknown.h"
#include "QORStepXMLNode.h"
#include "QORVar.h"

class QOR_EXPORT QORStepXMLAbstractNode : public QORBaseUnknown {
 public:
  QORStepXMLAbstractNode() = default;
  explicit QORStepXMLAbstractNode(QORStepXMLNode node) : _Node(std::move(node)) {}
  // Copies share the element.
  QORStepXMLAbstractNode(const QORStepXMLAbstractNode& other) : QORBaseUnknown(), _Node(other._Node) {}
  QORStepXMLAbstractNode& operator=(const QORStepXMLAbstractNode& other) {
    _Node = other._Node;
    return *this;
  }

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  QORStepXMLNode GetXMLNode() const { return _Node; }
  void SetXMLNode(QORStepXMLNode node) { _Node = std::move(node); }

  // A new carrier of the element, as the handle a call-back hands out.
  static QORBaseUnknown_var Wrap(const QORStepXMLNode& node);
  // The element a handle carries; null for a null handle or one of any other class.
  static QORStepXMLNode FromHandle(const QORBaseUnknown_var& handle);

 protected:
  ~QORStepXMLAbstractNode() override = default;

 private:
  QORStepXMLNode _Node;
};
