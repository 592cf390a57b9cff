// Reference data and classes, identifiers with their roles and organisations, and units: the
// data container as written, read back.
#include "QORStepXMLVocabulary.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"

namespace {

using xmltest::Service;
using xmltest::Written;

// The data container's elements of that name, as written.
std::vector<xmlcheck::Element> Named(const QORStepXMLWriterService& s, const char* name) {
  // The elements are copied into the list, so the result stays valid after the container read here
  // is gone. The order is that of the children, which lets callers pick an element by index.
  std::vector<xmlcheck::Element> list;
  const xmlcheck::Element container = Written(s.GetDataContainerNode());
  for (const xmlcheck::Element& e : container.children)
    if (e.name == name) list.push_back(e);
  return list;
}

// Whether a value counts as reference data depends on key, attribute and value together:
// "geometry" is standard as the FileType of a File, yet not among the DocumentTypes of a Document.
TEST(XmlReferenceData, TellsReferenceDataFromOtherValues) {
  struct Case {
    const char* key;
    const char* attribute;
    const char* value;
    // The expected answer. AValueIsAClassStringOrOneSharedClass shows what hangs on it: a standard
    // value becomes a ClassString, another one a Class that is referred to by uid.
    bool standard;
  } cases[] = {
      {"Unit", "Prefix", "KILO", true},  // letter case ignored
      {"unit", "name", "square metre", true},
      {"Unit", "Quantity", "length", false},  // a known key, an attribute it does not list
      {"Document", "DocumentTypes", "drawing", true},
      {"Document", "DocumentTypes", "geometry", false},
      {"File", "FileType", "geometry", true},
      {"ClassifiedAs", "anything", "specified reference", true},
      {"properties classification", "Class", "part properties", true},
      {"GeometryTypes", "", "tessellated geometry", true},
      {"DataFormat", "", "TIFF CCITT GR4", true},
      {"DataFormat", "", "STEP AP242", true},
      {"Identifier", "Role", "unique object identification information", false},
      {"Part", "Kind", "company", false},
  };
  // The rows also show that the key may be written "Unit" or "unit", and that "ClassifiedAs"
  // accepts its value under the attribute "anything".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.attribute + "/" + c.value);
    EXPECT_EQ(QORStepXMLWriterService::IsStandardClassString(c.key, c.attribute, c.value), c.standard);
  }
}

// Covers both ways to write a value, then the sharing: equal values must lead to one Class, one
// ExternalClassSystem and one Classification, however often they are asked for.
TEST(XmlClasses, AValueIsAClassStringOrOneSharedClass) {
  auto s = Service();
  const QORStepXMLNode dc = s->GetDataContainerNode();
  // The holder gets three children in a fixed order, Prefix and then DocumentTypes twice, which
  // are read back below as children 0, 1 and 2.
  const QORStepXMLNode holder = s->CreateElement(dc, "Holder");
  s->AddClassOrClassString(s->CreateElement(holder, "Prefix"), "Unit", "Kilo", {}, {});
  // The second round repeats the arguments of the first, so it has to refer to the Class already
  // made instead of adding another.
  for (int i = 0; i < 2; ++i)
    s->AddClassOrClassString(s->CreateElement(holder, "DocumentTypes"), "Document", "geometry", "a description",
                             "External Class System");
  // Written returns a temporary that ends with this statement, so h must be a copy; a reference
  // into it would dangle on the next line.
  const xmlcheck::Element h = *Written(dc).Child("Holder");
  EXPECT_EQ(h.children[0].Child("ClassString")->text, "Kilo");  // written as given
  const std::string uid = h.children[1].Child("Class")->AttrOr("uidRef");
  EXPECT_EQ(h.children[2].Child("Class")->AttrOr("uidRef"), uid);
  const std::vector<xmlcheck::Element> classes = Named(*s, "Class");
  // An assertion that stops the test, because the elements are indexed afterwards.
  ASSERT_EQ(classes.size(), 2u);  // "geometry", then the identification role of its system
  const xmlcheck::Element& geometry = classes[0];
  EXPECT_EQ(geometry.AttrOr("uid"), uid);
  // The names are compared as an ordered list, so a change in the order of the children fails as
  // well as a missing one.
  EXPECT_EQ(geometry.ChildNames(), (std::vector<std::string>{"DefinedIn", "Description", "Id"}));
  EXPECT_EQ(geometry.Child("Id")->AttrOr("id"), "geometry");
  const std::vector<xmlcheck::Element> systems = Named(*s, "ExternalClassSystem");
  ASSERT_EQ(systems.size(), 1u);
  // The class does not contain its system but points to it: the uidRef of DefinedIn must equal the
  // uid of the single ExternalClassSystem.
  EXPECT_EQ(geometry.Child("DefinedIn")->AttrOr("uidRef"), systems[0].AttrOr("uid"));
  EXPECT_EQ(systems[0].Child("Id")->Child("Identifier")->AttrOr("id"), "External Class System");

  // A classification is made once per value and role.
  const auto first = s->CreateClassification(dc, "ClassifiedAs", "partial structure", "", "", "QV recommended value");
  const auto second = s->CreateClassification(dc, "ClassifiedAs", "partial structure", "", "", "QV recommended value");
  // Both results must hold a value before they are dereferenced; the call with an empty value
  // below gives a result that holds none.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_FALSE(s->CreateClassification(dc, "ClassifiedAs", "", "", "", ""));
  const std::vector<xmlcheck::Element> classifications = Named(*s, "Classification");
  // Three calls leave one Classification: the first makes it, the second finds it and the one with
  // the empty value adds nothing.
  ASSERT_EQ(classifications.size(), 1u);
  EXPECT_EQ(classifications[0].ChildNames(), std::vector<std::string>{"Class"});
  // One system comes from the "geometry" class above, the other is shared by the two equal
  // classification calls.
  EXPECT_EQ(Named(*s, "ExternalClassSystem").size(), 2u);
}

// Identifiers refer to their role and context by uid, so equal roles and organisations can be
// compared through the references, and the number of Class and Organization elements shows whether
// they were shared.
TEST(XmlIdentification, RolesAndOrganisationsAreMadeOncePerDocument) {
  auto s = Service();
  const QORStepXMLNode dc = s->GetDataContainerNode();
  const QORStepXMLNode a = s->CreateElement(dc, "A"), b = s->CreateElement(dc, "B"), c = s->CreateElement(dc, "C");
  s->CreateIdentification(s->CreateElement(a, "Id"), "a-1", "identification information", "ACME", false);
  s->CreateIdentification(s->CreateElement(b, "Id"), "b-1", "identification information", "ACME", false);
  // The empty value suppresses only the Identifier. The role and the organisation are still made,
  // which is why "part supplier role" and "OTHER" turn up in the lists checked below.
  s->CreateIdentification(s->CreateElement(c, "Id"), "", "part supplier role", "OTHER", false);  // no value
  // Kept in a named variable because ia and ib are references into it.
  const xmlcheck::Element written = Written(dc);
  const xmlcheck::Element& ia = *written.Child("A")->Child("Id")->Child("Identifier");
  const xmlcheck::Element& ib = *written.Child("B")->Child("Id")->Child("Identifier");
  EXPECT_EQ(ia.AttrOr("idRoleRef"), ib.AttrOr("idRoleRef"));
  EXPECT_EQ(ia.AttrOr("idContextRef"), ib.AttrOr("idContextRef"));
  EXPECT_EQ(written.Child("C")->Child("Id")->children.size(), 0u);
  const std::vector<xmlcheck::Element> classes = Named(*s, "Class");
  // Three calls with two different roles give two classes, in the order in which the roles were
  // first used.
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].ChildNames(), std::vector<std::string>{"Id"});  // a role of the reference data
  EXPECT_EQ(classes[1].Child("Description")->Child("CharacterString")->text, "Part Unique Identification");
  EXPECT_EQ(classes[1].Child("Id")->AttrOr("id"), "part supplier role");
  std::vector<std::string> organizations;
  for (const xmlcheck::Element& o : Named(*s, "Organization")) organizations.push_back(o.Child("Id")->AttrOr("id"));
  // ACME was passed twice and is listed once. "example.org" is passed by no call in this test and
  // stands ahead of the others, so the index of ACME is 1.
  EXPECT_EQ(organizations, (std::vector<std::string>{"example.org", "ACME", "OTHER"}));
  const xmlcheck::Element acme = Named(*s, "Organization")[1];
  EXPECT_EQ(acme.Child("Name")->Child("CharacterString")->text, "ACME");  // no name: the identifier
  EXPECT_EQ(acme.Child("OrganizationTypes"), nullptr);
}

// Repeated identifiers of occurrences are renamed, counted per document, so that the same
// export run twice gives the same file; identifiers elsewhere keep their value.
TEST(XmlIdentification, RepeatedOccurrenceIdentifiersAreCountedPerDocument) {
  for (int document = 0; document < 2; ++document) {
    SCOPED_TRACE(document);
    // A new service for each round. Were the count shared between services, the second round would
    // not begin with a plain "pin.1" again.
    auto s = Service();
    const QORStepXMLNode dc = s->GetDataContainerNode();
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
      // The Id sits below an Occurrence, and this parent is what makes repeated values subject to
      // renaming.
      const QORStepXMLNode id = s->CreateElement(s->CreateElement(dc, "Occurrence"), "Id");
      ids.push_back(s->CreateIdentifierElement(id, "pin.1", "C__1", "I__2").GetAttribute("id").ToUTF8());
    }
    // The first use keeps its value and the suffix counts the repeats from 0, so the third use
    // ends in 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"pin.1", "pin.1-dup-0", "pin.1-dup-1"}));
    // The same value has been used three times by now, but below a Part it is left alone.
    const QORStepXMLNode partId = s->CreateElement(s->CreateElement(dc, "Part"), "Id");
    EXPECT_EQ(s->CreateIdentifierElement(partId, "pin.1", "C__1", "I__2").GetAttribute("id"), "pin.1");
  }
}

// An identifier on a target takes the role of the source's identification identifier, or is the
// plain "id" attribute: with fewer than two source identifiers, and with none in the two roles
// (an "Identifier" without role is invalid in both schemas).
TEST(XmlIdentification, IdentifiersOnATargetTakeTheSourcesRoleOrAreAPlainId) {
  struct Case {
    const char* what;
    // The roles of the source's identifiers in the order they are created. Order matters: of two
    // exchange identifiers the later one is taken, while an identification one wins even when it
    // comes second.
    std::vector<const char*> sourceRoles;
    bool element;
    const char* role;
    int context;  // the source identifier whose uid is the context
  } cases[] = {
      {"one source identifier", {"identification information"}, false, "", 0},
      {"identification wins", {"exchange identification information", "identification information"}, true,
       "identification information", 1},
      {"the last exchange one", {"exchange identification information", "other", "exchange identification information"},
       true, "exchange identification information", 2},
      {"no identifier in either role", {"other", "part number identification information"}, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Service();
    const QORStepXMLNode dc = s->GetDataContainerNode();
    const QORStepXMLNode source = s->CreateElement(dc, "Source"), target = s->CreateElement(dc, "Target");
    const QORStepXMLNode sourceId = s->CreateElement(source, "Id");
    // Value and organisation are the same for all, so the identifiers of one source differ in role
    // and position only.
    for (const char* role : c.sourceRoles) s->CreateIdentification(sourceId, "s", role, "ACME", false);
    const QORStepXMLNode made = s->CreateIdentifier(target, source, "value");
    // A null node is the answer when the value went into the plain "id" attribute and no element
    // was made.
    EXPECT_EQ(made.IsNull(), !c.element);
    // The whole document is read, not just the target, so that references can be resolved wherever
    // they lead. The text is a series of sibling nodes, hence the enclosing root element, which
    // also declares the two prefixes.
    const xmlcheck::Document doc = [&] {
      const QORDXUnicodeString text = QORStepXMLWriterService::WriteNodesToText(s->GetRootNode().GetChildren());
      return xmlcheck::ReadText("<n0:Uos xmlns:n0=\"urn:n0\" xmlns:xsi=\"urn:xsi\">" + text.ToUTF8() + "</n0:Uos>");
    }();
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    const xmlcheck::Element& t = *doc.root.Child("DataContainer")->Child("Target");
    // With the plain attribute there is no Identifier child to look at, so the round must end
    // before the checks on one.
    if (!c.element) {
      EXPECT_EQ(t.AttrOr("id"), "value");
      EXPECT_TRUE(t.children.empty());
      continue;
    }
    const xmlcheck::Element& i = *t.Child("Identifier");
    EXPECT_EQ(i.AttrOr("id"), "value");
    // The context is the source identifier itself: the index from the table picks it by position,
    // and its uid must be what the new identifier refers to. The role reference is carried over
    // from the same identifier.
    const auto sources = doc.root.Child("DataContainer")->Child("Source")->Child("Id")->ChildrenNamed("Identifier");
    EXPECT_EQ(i.AttrOr("idContextRef"), sources[c.context]->AttrOr("uid"));
    EXPECT_EQ(i.AttrOr("idRoleRef"), sources[c.context]->AttrOr("idRoleRef"));
  }
}

// The same six identifiers are offered under different settings, and the values that come back
// tell which roles were let through.
TEST(XmlIdentification, TheSettingsChooseTheRolesWritten) {
  // The position in this list is the value of the identifier, so "4" in the table below means the
  // part number role.
  const std::vector<const char*> roles = {"identification information", "exchange identification information",
                                          "unique object identification information",
                                          "logical object identification information",
                                          "part number identification information", "InternalMapping"};
  // Mode 3 drops "1", the exchange role, compared with mode 0. The cloud switch brings it back
  // under mode 3 and adds "2" and "3". "5" is written in none of the rows.
  struct Case {
    int mode;
    bool cloud, nested;
    std::vector<std::string> written;
  } cases[] = {
      {0, false, false, {"0", "1", "4"}},
      {3, false, false, {"0", "4"}},
      {4, false, true, {"0", "1", "4"}},
      {3, true, false, {"0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode and both environment variables are in place before the service is created, and the
    // two variables are held by locals that live until the end of the round.
    QORStepSettings::Instance().Set("assembly_mode", std::to_string(c.mode));
    const testenv::ScopedEnv cloud("QORDXSTEPPDM_ForCloud", c.cloud);
    const testenv::ScopedEnv nested("QORDXSTEPPDM_ROUNDTRIP_With_Nested", c.nested);
    auto s = Service();
    // Three parallel lists: entry i of each together describes one identifier, so they have to be
    // filled in step.
    QORListValQORUnicodeString values, roleList, organizations;
    for (std::size_t i = 0; i < roles.size(); ++i) {
      values.Append(QORUnicodeString(std::to_string(i)));
      roleList.Append(roles[i]);
      organizations.Append("ACME");
    }
    const QORStepXMLNode id = s->CreateElement(s->GetDataContainerNode(), "Id");
    // Leaving out identifiers is not an error; the result is S_OK in rows that write only two of
    // the six.
    EXPECT_EQ(s->CreateIdentificationByRole(id, values, roleList, organizations, true), S_OK);
    std::vector<std::string> written;
    // ChildrenNamed yields pointers into this element, so it needs a name to outlive the loop;
    // called on a temporary, they would dangle in the loop body.
    const xmlcheck::Element writtenId = Written(id);
    for (const xmlcheck::Element* i : writtenId.ChildrenNamed("Identifier")) written.push_back(i->AttrOr("id"));
    EXPECT_EQ(written, c.written);
    // Identifiers in an identification role are registered for the identifiers made within them.
    EXPECT_NE(s->FindUid(QORStepXMLKey::Identifier,
                         QORStepXMLWriterService::IdentifierKey("0", "identification information", "ACME")),
              nullptr);
    // Being written is not enough to be registered: "4" appears in the expected output of all four
    // rows, yet its key must not be found.
    EXPECT_EQ(s->FindUid(QORStepXMLKey::Identifier,
                         QORStepXMLWriterService::IdentifierKey("4", "part number identification information", "ACME")),
              nullptr);
  }
  // The settings are a single shared instance, so without this the mode of the last row would
  // carry over into later tests.
  QORStepSettings::Instance().Reset();
}

// Units are matched by name and prefix. Kind and quantity do not take part, as the first two calls
// show, while "gram" with and without "kilo" gives two units.
TEST(XmlUnits, EachUnitIsWrittenOncePerDocument) {
  auto s = Service();
  QORDXUnicodeString a, b, kg, g;
  EXPECT_EQ(s->CreateUnit("SI system", "metre", "milli", "", a), S_OK);  // the skeleton's own
  EXPECT_EQ(s->CreateUnit("other kind", "metre", "milli", "length", b), S_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(s->CreateUnit("SI system", "gram", "kilo", "mass", kg), S_OK);
  EXPECT_EQ(s->CreateUnit("SI system", "gram", "", "mass", g), S_OK);
  EXPECT_NE(kg, g);
  QORDXUnicodeString none;
  // A unit without a name is refused, and the count of three below confirms that nothing was
  // written for it.
  EXPECT_EQ(s->CreateUnit("SI system", "", "milli", "", none), E_FAIL);
  const std::vector<xmlcheck::Element> units = Named(*s, "Unit");
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].Child("Kind")->Child("ClassString")->text, "SI system");  // the first kind stays
  EXPECT_EQ(units[1].ChildNames(), (std::vector<std::string>{"Kind", "Name", "Prefix", "Quantity"}));
  // The unit made with an empty prefix has no Prefix element at all, rather than an empty one.
  EXPECT_EQ(units[2].ChildNames(), (std::vector<std::string>{"Kind", "Name", "Quantity"}));

  struct Row {
    const char* type;
    const char* name;
  } rows[] = {{"courant", "ampere"}, {"temprtre", "kelvin"}, {"lumen", "candela"}, {"bool", "boolean representation"}};
  // The table is looked up by its own spellings, such as "courant" and "temprtre", and several
  // types may lead to a unit with a different name, as "lumen" does to "candela".
  for (const Row& r : rows) EXPECT_EQ(StepXMLQuantityTable(r.type)->name, r.name) << r.type;
  // The usual English words and a capitalised "Length" are not found, and a miss is a null
  // pointer, which callers have to test for.
  for (const char* missing : {"current", "temperature", "Length"}) EXPECT_EQ(StepXMLQuantityTable(missing), nullptr);
  // "boolean" is found as well as "bool". Such a record leaves kind, prefix and quantity empty, so
  // code using it cannot count on them.
  const QORStepXMLUnitRecord* boolean = StepXMLQuantityTable("boolean");
  EXPECT_TRUE(boolean->kind.IsEmpty() && boolean->prefix.IsEmpty() && boolean->quantity.IsEmpty());
  EXPECT_EQ(StepXMLQuantityTable("mass")->prefix, "kilo");
}

TEST(XmlVocabulary, ListsHoldTheirEntriesInOrder) {
  // This list is looked up by number, not by position: 51 is a key although there are just 19
  // entries, while its neighbour 52 is absent.
  EXPECT_EQ(StepXMLKinematicValidationPropertyNames.size(), 19u);
  EXPECT_FALSE(StepXMLKinematicValidationPropertyNames.contains(32));
  EXPECT_FALSE(StepXMLKinematicValidationPropertyNames.contains(52));
  EXPECT_EQ(StepXMLKinematicValidationPropertyNames.at(51), "number of screw_pairs");
  // Each subscript pins one entry, so an insertion or removal ahead of it that shifts the list
  // fails here.
  EXPECT_EQ(StepXMLGeometryTypes[4], "tessellated geometry");
  EXPECT_EQ(StepXMLDataFormats[12], "ISO 10303-242 Domain Model XML");
  EXPECT_EQ(StepXMLDataFormats[30], "TIFF");
  EXPECT_EQ(StepXMLMaturityStates[3], "WAITAPP");
  EXPECT_EQ(StepXMLPropertyKinds[3], "user defined attribute");
}

}  // namespace
