/*
 * Implements an XML element as a light handle on a shared body. Copies of a node name the same
 * body, so a change made through one is seen through the others, and the modifying methods can be
 * const. A parent holds its children strongly while a child points back weakly, so a subtree lives
 * as long as some handle holds it. Content is nothing, a text or children, and setting one kind
 * replaces the other. A null node has no body: reading it gives empty values and changing it does
 * nothing.
 */
#include "QORStepXMLNode.h"

#include <algorithm>

#include <variant>

struct QORStepXMLNode::Body {
  explicit Body(QORDXUnicodeString n) : name(std::move(n)) {}
  // Without recursion, so that a tree of any depth goes without a deep call stack: the children
  // this body alone holds give up theirs before they go.
  ~Body() {
    std::vector<QORStepXMLNode>* children = Children();
    if (!children) return;
    // The children move to a local work list, so depth costs heap memory instead of stack.
    std::vector<QORStepXMLNode> pending = std::move(*children);
    while (!pending.empty()) {
      QORStepXMLNode last = std::move(pending.back());
      pending.pop_back();
      // Another count means that a handle elsewhere still holds this element, whose children must
      // then stay. When the count is 1, they are moved out first, so the element's own destructor
      // finds no children left to work through, even in a chain of 100000 elements.
      if (last._Body.use_count() != 1) continue;
      if (std::vector<QORStepXMLNode>* below = last._Body->Children())
        for (QORStepXMLNode& c : *below) pending.push_back(std::move(c));
    }
  }

  QORDXUnicodeString name;
  std::vector<Attribute> attributes;
  // Nothing, a text, or the children.
  std::variant<std::monostate, QORDXUnicodeString, std::vector<QORStepXMLNode>> content;
  // A strong pointer here would form a cycle with the parent's child list, and neither body would
  // ever be freed.
  std::weak_ptr<Body> parent;

  std::vector<QORStepXMLNode>* Children() { return std::get_if<std::vector<QORStepXMLNode>>(&content); }
  const std::vector<QORStepXMLNode>* Children() const { return std::get_if<std::vector<QORStepXMLNode>>(&content); }
};

namespace {

// The shared empty values the getters hand out for what is absent; made once, safely for
// threads that ask at the same time.
const QORDXUnicodeString& EmptyText() {
  static const QORDXUnicodeString empty;
  return empty;
}
const std::vector<QORStepXMLNode>& NoChildren() {
  static const std::vector<QORStepXMLNode> none;
  return none;
}
const std::vector<QORStepXMLNode::Attribute>& NoAttributes() {
  static const std::vector<QORStepXMLNode::Attribute> none;
  return none;
}

}  // namespace

QORStepXMLNode::QORStepXMLNode(QORDXUnicodeString name) : _Body(std::make_shared<Body>(std::move(name))) {}

QORStepXMLNode::~QORStepXMLNode() = default;

const QORDXUnicodeString& QORStepXMLNode::GetName() const { return _Body ? _Body->name : EmptyText(); }

bool QORStepXMLNode::HasName(const QORDXUnicodeString& name) const { return _Body && _Body->name == name; }

// Names stay unique: setting a present one replaces its value in place, so attributes keep the
// order in which they were first set.
void QORStepXMLNode::SetAttribute(QORDXUnicodeString name, QORDXUnicodeString value) const {
  if (!_Body) return;
  for (Attribute& a : _Body->attributes)
    if (a.first == name) {
      a.second = std::move(value);
      return;
    }
  _Body->attributes.emplace_back(std::move(name), std::move(value));
}

// The reference points into the body and must not be kept across changes to the attributes. An
// absent attribute and an empty one look the same here.
const QORDXUnicodeString& QORStepXMLNode::GetAttribute(const QORDXUnicodeString& name) const {
  for (const Attribute& a : Attributes())
    if (a.first == name) return a.second;
  return EmptyText();
}

// Unlike a comparison with GetAttribute, this is false for an absent attribute even when the value
// asked for is empty.
bool QORStepXMLNode::HasAttribute(const QORDXUnicodeString& name, const QORDXUnicodeString& value) const {
  for (const Attribute& a : Attributes())
    if (a.first == name) return a.second == value;
  return false;
}

bool QORStepXMLNode::HasAttributes() const { return !Attributes().empty(); }

std::vector<QORStepXMLNode::Attribute> QORStepXMLNode::GetAttributes() const { return Attributes(); }

const std::vector<QORStepXMLNode::Attribute>& QORStepXMLNode::Attributes() const {
  return _Body ? _Body->attributes : NoAttributes();
}

// Replaces the whole content, so an element that had children loses them.
void QORStepXMLNode::SetText(QORDXUnicodeString text) const {
  if (_Body) _Body->content = std::move(text);
}

const QORDXUnicodeString& QORStepXMLNode::GetText() const {
  const auto* text = _Body ? std::get_if<QORDXUnicodeString>(&_Body->content) : nullptr;
  return text ? *text : EmptyText();
}

// An empty text counts as none, so SetText with an empty string leaves the element empty for
// IsEmpty.
bool QORStepXMLNode::HasText() const { return !GetText().IsEmpty(); }

// The first child displaces a text. The child's parent link is set to this element, but the child
// is not taken out of an element that held it before, so the link names the latest one. Null
// children are refused, which the lookups by name rely on.
void QORStepXMLNode::AddChild(const QORStepXMLNode& child) const {
  if (!_Body || !child._Body) return;
  child._Body->parent = _Body;
  std::vector<QORStepXMLNode>* children = _Body->Children();
  if (!children) children = &_Body->content.emplace<std::vector<QORStepXMLNode>>();
  children->push_back(child);
}

// An index beyond the end appends: with 3 children, index 10 becomes 3.
void QORStepXMLNode::InsertChild(std::size_t index, const QORStepXMLNode& child) const {
  if (!_Body || !child._Body) return;
  child._Body->parent = _Body;
  std::vector<QORStepXMLNode>* children = _Body->Children();
  if (!children) children = &_Body->content.emplace<std::vector<QORStepXMLNode>>();
  children->insert(children->begin() + static_cast<std::ptrdiff_t>(std::min(index, children->size())), child);
}

// Takes out the first match only and returns false when there is none. Other handles to the
// removed child keep it and its subtree alive.
bool QORStepXMLNode::RemoveChild(const QORStepXMLNode& child) const {
  std::vector<QORStepXMLNode>* children = _Body && child._Body ? _Body->Children() : nullptr;
  if (!children) return false;
  const auto it = std::find(children->begin(), children->end(), child);
  if (it == children->end()) return false;
  // A child held by another element too keeps naming that one.
  if (child._Body->parent.lock() == _Body) child._Body->parent.reset();
  children->erase(it);
  return true;
}

// Refers to the live list, so adding or removing children during a loop over it would invalidate
// the iteration; GetChildren gives a separate list for that purpose.
const std::vector<QORStepXMLNode>& QORStepXMLNode::Children() const {
  const std::vector<QORStepXMLNode>* children = _Body ? _Body->Children() : nullptr;
  return children ? *children : NoChildren();
}

bool QORStepXMLNode::HasChildren() const { return !Children().empty(); }

int QORStepXMLNode::GetNbChildren() const { return static_cast<int>(Children().size()); }

int QORStepXMLNode::GetNbChildren(const QORDXUnicodeString& name) const {
  int n = 0;
  // The body is read without a check because AddChild and InsertChild let no null node into the
  // list.
  for (const QORStepXMLNode& c : Children()) n += c._Body->name == name ? 1 : 0;
  return n;
}

QORListValQORStepXMLNode QORStepXMLNode::GetChildren() const {
  QORListValQORStepXMLNode list;
  list.Reserve(GetNbChildren());
  for (const QORStepXMLNode& c : Children()) list.Append(c);
  return list;
}

QORListValQORStepXMLNode QORStepXMLNode::GetChildren(const QORDXUnicodeString& name) const {
  QORListValQORStepXMLNode list;
  for (const QORStepXMLNode& c : Children())
    if (c._Body->name == name) list.Append(c);
  return list;
}

// Searches direct children only and returns the first match. The null node for a missing name is
// what lets a caller look up a list element and create it when absent.
QORStepXMLNode QORStepXMLNode::GetChild(const QORDXUnicodeString& name) const {
  for (const QORStepXMLNode& c : Children())
    if (c._Body->name == name) return c;
  return {};
}

QORStepXMLNode QORStepXMLNode::GetFirstChild() const {
  const std::vector<QORStepXMLNode>& children = Children();
  return children.empty() ? QORStepXMLNode() : children.front();
}

// Once the parent's body is gone the weak link yields null, so a child that outlives its parent
// reports a null node, as a root does.
QORStepXMLNode QORStepXMLNode::GetParent() const { return _Body ? QORStepXMLNode(_Body->parent.lock()) : QORStepXMLNode(); }

// Attributes are left out of account: an element that carries only a "uidRef" is empty by this
// test.
bool QORStepXMLNode::IsEmpty() const { return !HasText() && !HasChildren(); }
