// The XML element tree: content states, attribute order, parents and handle identity.
#include <gtest/gtest.h>

#include <unordered_set>

#include "QORStepXMLNode.h"

namespace {

TEST(XmlNode, ContentIsATextOrChildrenNeverBoth) {
  // The handles are const throughout, yet SetText and AddChild work through them: const fixes
  // which element a handle refers to, not that element's content.
  const QORStepXMLNode parent("PartVersion");
  EXPECT_TRUE(parent.IsEmpty());
  parent.SetText("t");
  EXPECT_TRUE(parent.HasText());
  parent.AddChild(QORStepXMLNode());  // a null child keeps the text
  EXPECT_EQ(parent.GetText(), "t");
  parent.AddChild(QORStepXMLNode("Id"));  // a child drops it
  EXPECT_FALSE(parent.HasText());
  EXPECT_EQ(parent.GetText(), "");
  EXPECT_EQ(parent.GetNbChildren(), 1);
  parent.AddChild(QORStepXMLNode("Views"));
  // Duplicate names are kept as separate children, so the list is now Id, Views, Id: three in all,
  // two of them named "Id".
  parent.AddChild(QORStepXMLNode("Id"));
  EXPECT_EQ(parent.GetNbChildren("Id"), 2);
  EXPECT_EQ(parent.GetChildren("Id").Size(), 2);
  EXPECT_EQ(parent.GetFirstChild().GetName(), "Id");
  EXPECT_TRUE(parent.GetChild("id").IsNull());  // names are compared with their letter case
  parent.SetText("again");  // a text drops the children
  EXPECT_EQ(parent.GetNbChildren(), 0);
  EXPECT_EQ(parent.GetText(), "again");

  const QORStepXMLNode empty("Name");
  // Setting an empty text leaves the element as empty as one that never had a text.
  empty.SetText("");
  empty.SetAttribute("a", "1");
  EXPECT_TRUE(empty.IsEmpty());  // attributes do not count
  empty.AddChild(QORStepXMLNode("x"));
  EXPECT_FALSE(empty.IsEmpty());
}

TEST(XmlNode, AttributesKeepTheirFirstPlace) {
  const QORStepXMLNode e("e");
  e.SetAttribute("b", "1");
  e.SetAttribute("a", "2");
  // Setting "b" again replaces its value in place: the order stays b, a and the count stays 2, so
  // attributes are neither sorted nor moved to the end.
  e.SetAttribute("b", "3");
  const std::vector<QORStepXMLNode::Attribute> attributes = e.GetAttributes();
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0], (QORStepXMLNode::Attribute{"b", "3"}));
  EXPECT_EQ(attributes[1], (QORStepXMLNode::Attribute{"a", "2"}));
  EXPECT_TRUE(e.HasAttribute("b", "3"));
  EXPECT_FALSE(e.HasAttribute("b", "1"));
  EXPECT_EQ(e.GetAttribute("missing"), "");
}

TEST(XmlNode, ParentsOwnChildrenNotTheOtherWayRound) {
  QORStepXMLNode child("c");
  {
    // The inner scope holds the only handles to both parents, while the child's handle outlives
    // it.
    const QORStepXMLNode first("p1"), second("p2");
    first.AddChild(child);
    second.AddChild(child);  // in both lists, naming the second
    EXPECT_EQ(first.GetNbChildren(), 1);
    EXPECT_EQ(child.GetParent(), second);
  }
  EXPECT_TRUE(child.GetParent().IsNull());  // the parents are gone

  // A handle to the root keeps the tree alive.
  QORStepXMLNode root("root");
  root.AddChild(QORStepXMLNode("leaf"));
  // This handle keeps the leaf but not its root, so releasing the last root handle leaves the leaf
  // without a parent.
  const QORStepXMLNode leaf = root.GetFirstChild();
  root.Release();
  EXPECT_TRUE(root.IsNull());
  EXPECT_TRUE(leaf.GetParent().IsNull());
}

TEST(XmlNode, RemovingAChildTakesOutThatElementOnly) {
  const QORStepXMLNode parent("Representations"), first("Representation"), second("Representation");
  parent.AddChild(first);
  parent.AddChild(second);
  EXPECT_FALSE(parent.RemoveChild(QORStepXMLNode("Representation")));  // same name, another element
  EXPECT_TRUE(parent.RemoveChild(first));
  EXPECT_EQ(parent.GetNbChildren(), 1);
  EXPECT_EQ(parent.GetFirstChild(), second);
  // Removal also clears the child's parent link, since that link still named this parent.
  EXPECT_TRUE(first.GetParent().IsNull());
  EXPECT_FALSE(parent.RemoveChild(first));  // once only
  EXPECT_FALSE(QORStepXMLNode().RemoveChild(second));
  EXPECT_FALSE(parent.RemoveChild(QORStepXMLNode()));

  // A child that another element took since keeps naming that one.
  const QORStepXMLNode other("Items");
  other.AddChild(second);
  // The element is in both lists but its link names "Items", so this removal shortens the list and
  // must leave the link alone.
  EXPECT_TRUE(parent.RemoveChild(second));
  EXPECT_TRUE(parent.IsEmpty());
  EXPECT_EQ(second.GetParent(), other);
}

TEST(XmlNode, NullHandlesAnswerEverythingEmpty) {
  const QORStepXMLNode null;
  null.SetAttribute("a", "b");
  null.SetText("t");
  null.AddChild(QORStepXMLNode("x"));
  EXPECT_TRUE(null.IsNull());
  EXPECT_TRUE(null.IsEmpty());
  EXPECT_EQ(null.GetName(), "");
  EXPECT_EQ(null.GetText(), "");
  // GetName gives "" here, yet HasName("") is false: a null handle does not pass for an element
  // with an empty name.
  EXPECT_FALSE(null.HasName(""));
  EXPECT_FALSE(null.HasAttributes());
  EXPECT_EQ(null.GetNbChildren(), 0);
  EXPECT_TRUE(null.GetChildren().IsEmpty());
  EXPECT_TRUE(null.GetParent().IsNull());
}

TEST(XmlNode, HandlesAreEqualAndHashAlikeByIdentityOnly) {
  const QORStepXMLNode a("same"), b("same");
  const QORStepXMLNode copy = a;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, copy);
  // Equal handles must hash alike, or the set below could keep both a and copy.
  EXPECT_EQ(std::hash<QORStepXMLNode>{}(a), std::hash<QORStepXMLNode>{}(copy));
  EXPECT_EQ(QORStepXMLNode(), QORStepXMLNode());
  // Three handles go in but refer to two elements, so copy is dropped as a duplicate of a, while b
  // stays despite its equal name.
  const std::unordered_set<QORStepXMLNode> set{a, b, copy};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
