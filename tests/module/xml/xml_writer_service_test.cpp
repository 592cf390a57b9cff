// The writer service's uids, registries, primitives and look-ups.
#include <cmath>
#include <limits>

#include "XmlTestSupport.h"

namespace {

using xmltest::Service;
using xmltest::Written;

// The numbers run through the whole test: a draws 0, the null element 1, and the renaming of a 2.
// The next would be 3, so a uid ending in 0 after InitDocument can come only from a fresh count.
TEST(XmlWriterService, UidsArePrefixAndTheDocumentsRunningNumber) {
  auto s = Service(false);
  const QORStepXMLNode parent("p");
  // A null parent or an empty name makes nothing and draws no number.
  EXPECT_TRUE(s->CreateElement(QORStepXMLNode(), "x", "X").IsNull());
  EXPECT_TRUE(s->CreateElement(parent, "", "X").IsNull());
  const QORStepXMLNode a = s->CreateElement(parent, "a", "A");
  const QORStepXMLNode plain = s->CreateElement(parent, "b");
  // Had one of the refused calls above drawn a number, this uid would end in 1 or 2.
  EXPECT_EQ(a.GetAttribute("uid"), "A__0");
  // Without a prefix the element gets no uid and draws no number either: the next uid below ends
  // in 1, not in 2.
  EXPECT_FALSE(plain.HasAttributes());
  // Every prefix shares the counter; a null element draws a number all the same.
  EXPECT_EQ(s->MakeUniqueUid(QORStepXMLNode(), "N"), "N__1");
  // Set after the uid so that order can be checked. If MakeUniqueUid removed the old uid and
  // appended the new one, xsi:type would stand in front.
  a.SetAttribute("xsi:type", "t");
  EXPECT_EQ(s->MakeUniqueUid(a, "B"), "B__2");  // replaced in its place
  EXPECT_EQ(a.GetAttributes().front(), (QORStepXMLNode::Attribute{"uid", "B__2"}));
  // A new document starts again at 0.
  ASSERT_EQ(s->InitDocument(), S_OK);
  EXPECT_EQ(s->GetDataContainerNode().GetFirstChild().GetAttribute("uid"), "EC__0");
}

TEST(XmlWriterService, PrimitivesAppendAtOnceAndRefuseNullParents) {
  auto s = Service(false);
  const QORStepXMLNode parent("p");
  QORStepXMLNode out;
  // The last argument asks for the child to be appended, yet a null parent is no error here. The
  // element is made and stays without a parent, so S_OK does not tell a caller that it is
  // attached.
  EXPECT_EQ(s->CreateChild("lonely", QORStepXMLNode(), out, true), S_OK);
  EXPECT_EQ(out.GetName(), "lonely");
  EXPECT_TRUE(out.GetParent().IsNull());
  // With false the element is made but the parent is left as it was; attaching it is up to the
  // caller.
  EXPECT_EQ(s->CreateChild("kept", parent, out, false), S_OK);
  EXPECT_EQ(parent.GetNbChildren(), 0);

  // An empty text or an empty attribute value is valid input and still gives an element; empty
  // names and null parents are what the calls below refuse.
  EXPECT_EQ(s->AddChildWithValue(parent, "Empty", ""), S_OK);
  EXPECT_EQ(s->AddChildWithNestedValue(parent, "Name", "CharacterString", "a < b"), S_OK);
  EXPECT_EQ(s->AddChildWithAttribute(parent, "Ref", "uidRef", ""), S_OK);
  EXPECT_EQ(s->AddNumericValue(parent, "Value", 0.1), S_OK);
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_EQ(s->AddNumericValue(parent, "Bad", bad), E_INVALIDARG);
  EXPECT_EQ(s->AddChildWithValue(QORStepXMLNode(), "x", "t"), E_INVALIDARG);
  EXPECT_EQ(s->AddChildWithNestedValue(parent, "x", "", "t"), E_INVALIDARG);
  EXPECT_EQ(s->AddChildWithAttribute(parent, "x", "", "v"), E_INVALIDARG);
  // The setters answer a null element with E_FAIL, where the AddChild calls above answer a null
  // parent with E_INVALIDARG. A caller that compares codes must keep the two apart.
  EXPECT_EQ(s->SetAttribute(QORStepXMLNode(), "a", "b"), E_FAIL);
  EXPECT_EQ(s->SetText(QORStepXMLNode(), "t"), E_FAIL);
  // The second call must find the Items element made by the first. A null parent gives a null node
  // here, not an error code.
  const QORStepXMLNode items = s->GetOrCreateItems(parent);
  EXPECT_EQ(s->GetOrCreateItems(parent), items);
  EXPECT_TRUE(s->GetOrCreateRepresentations(QORStepXMLNode()).IsNull());

  const xmlcheck::Element e = Written(parent);
  // The list is compared whole and in order, so it also proves that the refused calls left nothing
  // behind, that "kept" was never attached and that Items was made once.
  EXPECT_EQ(e.ChildNames(), (std::vector<std::string>{"Empty", "Name", "Ref", "Value", "Items"}));
  EXPECT_EQ(e.Child("Name")->Child("CharacterString")->text, "a < b");
  // The fallback "absent" tells a missing attribute from one written with an empty value.
  EXPECT_EQ(e.Child("Ref")->AttrOr("uidRef", "absent"), "");
  EXPECT_EQ(e.Child("Value")->text, "0.1");
}

// Keys of different kinds never meet: an organisation and a class of the same text are two
// elements, while a role and a class value of one text share their class.
TEST(XmlWriterService, RegistryKeysOfDifferentKindsNeverMeet) {
  auto s = Service();
  EXPECT_EQ(s->RegisterUid(QORStepXMLKey::Organization, "ACME", "O__1"), "O__1");
  // FindUid gives a pointer that is null when the key has no entry, so a caller must test it
  // before reading the uid.
  EXPECT_EQ(s->FindUid(QORStepXMLKey::Class, "ACME"), nullptr);
  s->RegisterUid(QORStepXMLKey::Organization, "ACME", "O__2");
  EXPECT_EQ(*s->FindUid(QORStepXMLKey::Organization, "ACME"), "O__2");  // the later one stands
  EXPECT_EQ(s->FindNode(QORStepXMLKey::Occurrence, "ACME"), nullptr);
  EXPECT_EQ(s->FindFileUid("ACME"), nullptr);
  // Joined keys are unambiguous.
  EXPECT_NE(QORStepXMLWriterService::IdentifierKey("ab", "c", ""), QORStepXMLWriterService::IdentifierKey("a", "bc", ""));

  // Through the builders, written and read back.
  const QORStepXMLNode holder = s->CreateElement(s->GetDataContainerNode(), "Holder");
  // One text serves as both role and context: the role becomes a Class, the context an
  // Organization. A registry that looked at the text alone would hand the second of them the uid
  // of the first.
  s->CreateIdentification(s->CreateElement(holder, "Id"), "v", "custom role", "custom role", false);
  // The class made for the role above is found again by its text, so this adds a reference to it
  // and no second Class.
  s->AddClassOrClassString(s->CreateElement(holder, "Kind"), "Part", "custom role", {}, {});
  const xmlcheck::Element dc = Written(s->GetDataContainerNode());
  int classes = 0, organizations = 0;
  for (const xmlcheck::Element& c : dc.children) {
    // The comparison adds 0 or 1. The name is tested first, so the Id child is read only on
    // elements of the wanted kind.
    classes += c.name == "Class" && c.Child("Id")->AttrOr("id") == "custom role";
    organizations += c.name == "Organization" && c.Child("Id")->AttrOr("id") == "custom role";
  }
  EXPECT_EQ(classes, 1);
  EXPECT_EQ(organizations, 1);
  const xmlcheck::Element& written = *dc.Child("Holder");
  const std::string roleClass = written.Child("Id")->Child("Identifier")->AttrOr("idRoleRef");
  EXPECT_EQ(written.Child("Kind")->Child("Class")->AttrOr("uidRef"), roleClass);
  EXPECT_NE(written.Child("Id")->Child("Identifier")->AttrOr("idContextRef"), roleClass);
}

TEST(XmlWriterService, LookUpsWalkChildrenAndAncestors) {
  const QORStepXMLNode part("Part"), version("PartVersion"), views("Views"), view("PartView");
  part.AddChild(version);
  version.AddChild(views);
  views.AddChild(view);
  QORStepXMLNode found;
  EXPECT_EQ(QORStepXMLWriterService::FindAncestor(view, "partversion", found), S_OK);  // letter case ignored
  EXPECT_EQ(found, version);
  // The search begins at the parent, so an element is not its own ancestor even when its name
  // matches. The output still holds a node after this failure: callers must go by the result, not
  // by whether found is null.
  EXPECT_EQ(QORStepXMLWriterService::FindAncestor(version, "PartVersion", found), E_FAIL);
  EXPECT_EQ(found, version);  // the element itself
  EXPECT_EQ(QORStepXMLWriterService::FindAncestor(view, "Nothing", found), E_FAIL);
  EXPECT_EQ(QORStepXMLWriterService::FindAncestor(QORStepXMLNode(), "Part", found), E_INVALIDARG);

  QORStepXMLNode child;
  EXPECT_EQ(QORStepXMLWriterService::FindChild(version, "Id", child), E_FAIL);
  // A node already in the output turns the same failing search into S_OK. A caller that reuses its
  // variable must clear it first, or it takes the old node for the child it asked for.
  child = views;
  EXPECT_EQ(QORStepXMLWriterService::FindChild(version, "Id", child), S_OK);  // the output given stays
  EXPECT_EQ(child, views);
  // The empty name is refused although child still holds views, so the arguments are checked
  // before the output given can count as a result.
  EXPECT_EQ(QORStepXMLWriterService::FindChild(version, "", child), E_INVALIDARG);
  // GetFirstChild does not follow FindChild's rule: child is still set, yet a parent without
  // children gives E_FAIL.
  EXPECT_EQ(QORStepXMLWriterService::GetFirstChild(view, child), E_FAIL);
  EXPECT_EQ(QORStepXMLWriterService::GetFirstChild(QORStepXMLNode(), child), E_INVALIDARG);
  QORUnicodeString value = "unchanged";
  EXPECT_EQ(QORStepXMLWriterService::GetAttributeValue(QORStepXMLNode(), "a", value), E_FAIL);
  EXPECT_EQ(value, "unchanged");
}

// The part-version identifier by which writers are found again, and the names of unnamed
// occurrences.
TEST(XmlWriterService, PartVersionIdentifiersAndOccurrenceNames) {
  // A version that is empty or "/null" leaves the part's identifier alone, with S_FALSE. That is a
  // success code, so a caller that needs the full "hinge-B" form must compare with S_OK. A part
  // without identifier gives E_UNEXPECTED and an empty text.
  struct Case {
    const char* part;     // the part's "Id" attribute, or its first identifier's when it starts with '*'
    const char* version;  // the version's "Id" attribute
    HRESULT result;
    const char* identifier;
  } cases[] = {
      {"hinge", "B", S_OK, "hinge-B"},
      {"*hinge", "B", S_OK, "hinge-B"},
      {"hinge", "/null", S_FALSE, "hinge"},
      {"hinge", "", S_FALSE, "hinge"},
      {"", "B", E_UNEXPECTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + "/" + c.version);
    // A new service for each row keeps the parts and registered uids of earlier rows out of this
    // one.
    auto s = Service();
    const QORStepXMLNode part = s->CreateElement(s->GetDataContainerNode(), "Part");
    const QORStepXMLNode id = s->CreateElement(part, "Id");
    // The star is only a marker, and c.part + 1 skips it. An empty part takes neither branch, so
    // its Id element stays without any identifier.
    if (c.part[0] == '*')
      s->CreateIdentifierElement(id, c.part + 1, "C__1", "O__1");
    else if (c.part[0])
      id.SetAttribute("id", c.part);
    const QORStepXMLNode version = s->CreateElement(s->CreateElement(part, "Versions"), "PartVersion");
    s->CreateElement(version, "Id").SetAttribute("id", c.version);
    const QORStepXMLNode view = s->CreateElement(s->CreateElement(version, "Views"), "PartView");
    QORUnicodeString identifier;
    // The search starts at the view, two levels below the version, and has to climb to both the
    // version and the part.
    EXPECT_EQ(QORStepXMLWriterService::GetPartVersionId(view, identifier), c.result);
    EXPECT_EQ(identifier, c.identifier);
  }

  auto s = Service();
  const QORStepXMLNode part = s->CreateElement(s->GetDataContainerNode(), "Part");
  const QORStepXMLNode view =
      s->CreateElement(s->CreateElement(s->CreateElement(s->CreateElement(part, "Versions"), "PartVersion"), "Views"),
                       "PartView");
  // The number in the name follows the occurrences already in the view, one here and two further
  // down. A new occurrence must therefore be created before its name is asked for.
  s->CreateElement(view, "Occurrence");
  QORUnicodeString name;
  EXPECT_EQ(QORStepXMLWriterService::GetOccurrenceName(view, name), S_OK);
  EXPECT_EQ(name, ".1");  // a part without name or identifier
  const QORStepXMLNode id = s->CreateElement(part, "Id");
  id.SetAttribute("id", "plain");  // only an identifier in it names the part
  s->CreateIdentifierElement(id, "pin", "C__1", "O__1");
  s->CreateElement(view, "Occurrence");
  // Cleared so that the earlier result cannot pass for a new one.
  name.Clear();
  QORStepXMLWriterService::GetOccurrenceName(view, name);
  EXPECT_EQ(name, "pin.2");
  // The part's name wins over its identifier. No occurrence was added since the last call, so the
  // number stays 2.
  s->AddChildWithNestedValue(part, "Name", "CharacterString", "Pin");
  name.Clear();
  QORStepXMLWriterService::GetOccurrenceName(view, name);
  EXPECT_EQ(name, "Pin.2");
  name = "kept";
  QORStepXMLWriterService::GetOccurrenceName(QORStepXMLNode("PartView"), name);  // too shallow
  EXPECT_EQ(name, "kept");
}

}  // namespace
