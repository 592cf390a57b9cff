#pragma once
// An element of the in-memory XML tree of an AP242 XML document, as a value handle: copies
// share one element, which lives as long as any handle holds it (a parent holds its children).
// A default-constructed handle is null and every operation accepts it.
//
// An element has a name fixed at creation (prefix included, "n0:Uos"), attributes in insertion
// order (one per name), and either a text or an ordered list of children: adding a child drops
// the text, setting a text drops the children. Its link to its parent does not own the parent.
// Names and texts are kept as given; writing them out (escaping included) is the serialiser's.
// Every name test is exact, letter case included. Handles compare and hash by element identity;
// a const handle still changes the element it designates, as a copy of it would.
//
// A tree is not synchronised: several threads may read it while none changes it.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "QORDXUnicodeString.h"
#include "QORHResult.h"
#include "QORListVal.h"

class QORStepXMLNode;
using QORListValQORStepXMLNode = QORListVal<QORStepXMLNode>;

class QOR_EXPORT QORStepXMLNode {
 public:
  using Attribute = std::pair<QORDXUnicodeString, QORDXUnicodeString>;

  QORStepXMLNode() = default;
  // A new element of that name, with no attribute, content or parent.
  explicit QORStepXMLNode(QORDXUnicodeString name);
  QORStepXMLNode(const QORStepXMLNode&) = default;
  QORStepXMLNode(QORStepXMLNode&&) noexcept = default;
  QORStepXMLNode& operator=(const QORStepXMLNode&) = default;
  QORStepXMLNode& operator=(QORStepXMLNode&&) noexcept = default;
  ~QORStepXMLNode();

  bool IsNull() const { return !_Body; }
  // Drops this handle's share of the element; the handle becomes null.
  void Release() { _Body.reset(); }

  const QORDXUnicodeString& GetName() const;
  bool HasName(const QORDXUnicodeString& name) const;

  // Replaces the value of an attribute of that name in its place, else appends the pair.
  void SetAttribute(QORDXUnicodeString name, QORDXUnicodeString value) const;
  // The value, or an empty text when there is no such attribute.
  const QORDXUnicodeString& GetAttribute(const QORDXUnicodeString& name) const;
  bool HasAttribute(const QORDXUnicodeString& name, const QORDXUnicodeString& value) const;
  bool HasAttributes() const;
  // A copy of the attributes in their order.
  std::vector<Attribute> GetAttributes() const;
  // The attributes in their order, without a copy (empty for a null handle).
  const std::vector<Attribute>& Attributes() const;

  // The content becomes the text; children are dropped.
  void SetText(QORDXUnicodeString text) const;
  // The text; empty when the element holds children or nothing.
  const QORDXUnicodeString& GetText() const;
  bool HasText() const;  // a non-empty text

  // Appends `child` (a null child changes nothing, a text is kept then); the child names this
  // element as its parent, also when another element holds it already.
  void AddChild(const QORStepXMLNode& child) const;
  // `child` before the child at `index` (appended past the end).
  void InsertChild(std::size_t index, const QORStepXMLNode& child) const;
  // Takes `child` (this very element, not one of the same name) out of the children; it then
  // names no parent unless another element took it since. False, and nothing changed, when it
  // is not a child here.
  bool RemoveChild(const QORStepXMLNode& child) const;
  bool HasChildren() const;
  int GetNbChildren() const;
  int GetNbChildren(const QORDXUnicodeString& name) const;
  // New lists of handles to the children (of that name), in order.
  QORListValQORStepXMLNode GetChildren() const;
  QORListValQORStepXMLNode GetChildren(const QORDXUnicodeString& name) const;
  // The children in their order, without a copy (empty when the content is not children).
  const std::vector<QORStepXMLNode>& Children() const;
  // The first child of that name, or a null handle.
  QORStepXMLNode GetChild(const QORDXUnicodeString& name) const;
  QORStepXMLNode GetFirstChild() const;
  // The parent, or a null handle when there is none or it no longer exists.
  QORStepXMLNode GetParent() const;

  // Neither a non-empty text nor a child (attributes do not count).
  bool IsEmpty() const;

  friend bool operator==(const QORStepXMLNode& a, const QORStepXMLNode& b) { return a._Body == b._Body; }
  std::size_t Hash() const noexcept { return std::hash<const void*>{}(_Body.get()); }

 private:
  struct Body;
  explicit QORStepXMLNode(std::shared_ptr<Body> body) : _Body(std::move(body)) {}

  std::shared_ptr<Body> _Body;
};

template <>
struct std::hash<QORStepXMLNode> {
  std::size_t operator()(const QORStepXMLNode& node) const noexcept { return node.Hash(); }
};
