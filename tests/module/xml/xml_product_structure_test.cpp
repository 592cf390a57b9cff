// The product-structure writer and the XML output document on small designs: parts, versions,
// views, occurrences and placements as written, checked and read back; the writer's save and the
// document's targets and options.
#include <cmath>
#include <fstream>
#include <limits>

#include "QORBrylToStep.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDictionary.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLOutputDocument.h"
#include "QORStepXMLWritersMap.h"
#include "QORTie.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"

namespace {

namespace fs = std::filesystem;

// Designs are built in memory, exported through the conversion task or written directly with a
// writer, and read back as a product structure. Messages end up in a shared sink that SetUp
// empties, so a test sees its own.
class XmlProductStructure : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    Set("xml_schema", "QORSTEPXML_AP242Ed1TC1");  // the business object model: its keyrefs check the references
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    XmlTest::TearDown();
  }

  // Runs the whole conversion from a design to a file in the test's folder, with optional
  // conversion options as parallel lists of keys and values. The design may be exported again, as
  // the life-cycle test does.
  HRESULT Export(QORExchangeDesignBuilder& b, const std::string& name, QORListValQORUnicodeString keys = {},
                 QORListValQORUnicodeString values = {}) {
    QORBaseUnknown_var input(b.Build().Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(input, none, {}, Path(name).c_str());
    // Options go in after Initialize and before the task runs. Without keys the call is left out,
    // so the task works with its defaults.
    if (!keys.IsEmpty()) task->AddConversionOptions(keys, values);
    const HRESULT hr = task->PerformDXTask();
    // The options live in a shared instance; it is dropped here so that those of one export do not
    // reach the next.
    QORStepOptionsFromVorn::DeleteInstance();
    return hr;
  }
  // The file checked against the schema and for its references, and its structure.
  xmlcheck::ProductStructure Read(const std::string& name, xmlcheck::Document* whole = nullptr) {
    // Problems are recorded with EXPECT and reading goes on, since a function with a return value
    // cannot use ASSERT.
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(Path(name), 1);
    EXPECT_TRUE(v.valid) << v.output;
    const xmlcheck::Document doc = xmlcheck::ReadFile(Path(name));
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    // The structure leaves out some elements, so a test that has to follow uids or look at raw
    // elements asks for a copy of the whole document as well.
    if (whole) *whole = doc;
    return xmlcheck::ReadProductStructure(doc);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const QORExchangeErr::Message& m : sink_->GetMessages()) texts.push_back(m.Render().ToUTF8());
    return texts;
  }

  QORExchangeErr* sink_ = nullptr;
};

// The class text a classification uid stands for: its class string, or its class's identifier.
std::string ClassOf(const xmlcheck::Document& doc, const std::string& classification) {
  // A classification names its class in one of two ways. The text may stand directly in
  // ClassString; otherwise Class refers to an element whose identifier is used, followed by the
  // one it is defined in. A class "partial structure" defined in "QV recommended value" gives
  // "partial structure in QV recommended value". A uid that leads nowhere makes at() throw, which
  // fails the test.
  std::map<std::string, const xmlcheck::Element*> byUid;
  for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children) byUid[e.AttrOr("uid")] = &e;
  const xmlcheck::Element* c = byUid.at(classification)->Child("Class");
  if (const xmlcheck::Element* s = c->Child("ClassString")) return s->text;
  const xmlcheck::Element* cls = byUid.at(c->Child("Class")->AttrOr("uidRef"));
  std::string text = cls->Child("Id")->AttrOr("id");
  if (const xmlcheck::Element* in = cls->Child("DefinedIn"))
    text += " in " + byUid.at(in->AttrOr("uidRef"))->Child("Id")->Child("Identifier")->AttrOr("id");
  return text;
}

TEST_F(XmlProductStructure, PartsCarryTheirTypesVersionsAndTexts) {
  QORExchangeDesignBuilder b("parts");
  auto& bare = b.AddProduct("bare");                               // neither instances nor documents
  auto& pin = b.AddProduct("pin", "", "Pin", "a ground pin");      // a document, no version
  // The representation is what makes pin a "piece part"; bare, with neither representation nor
  // instances, is expected as "assembly".
  pin.AddRepresentation("BoundaryRepresentation", "pin");
  auto& top = b.AddProduct("top", "C");                            // no name
  // Without an identifier the occurrence gets one made from the product's name and a number:
  // "Pin.1", with the capital of the name and not the "pin" of the identifier.
  top.AddInstance(pin, "", "");                                    // unnamed
  top.AddInstance(pin, "pin.2", "Right pin");
  top.AddInstance(bare, "bare.1", "");
  ASSERT_EQ(Export(b, "parts.stpx"), S_OK);
  const xmlcheck::ProductStructure ps = Read("parts.stpx");
  ASSERT_EQ(ps.parts.size(), 3u);
  // The rows show the fallbacks: a missing name becomes the identifier, a missing version becomes
  // "/NULL". The view of a part without instances has no type, even where the part itself counts
  // as an assembly.
  struct Row {
    const char* id;
    const char* name;
    const char* type;
    const char* version;
    const char* description;
    const char* viewType;
  } rows[] = {{"bare", "bare", "assembly", "/NULL", "", ""},
              {"pin", "Pin", "piece part", "/NULL", "a ground pin", ""},
              {"top", "top", "assembly", "C", "", "n0:AssemblyDefinition"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const xmlcheck::Part* p = ps.PartById(r.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, r.name);
    EXPECT_EQ(p->types, std::vector<std::string>{r.type});
    ASSERT_EQ(p->identifiers.size(), 1u);
    EXPECT_EQ(p->identifiers[0].role, "identification information");
    EXPECT_EQ(p->versions.at(0).id, r.version);
    EXPECT_EQ(p->versions.at(0).description, r.description);
    EXPECT_EQ(p->versions.at(0).views.at(0).type, r.viewType);
    // Every view must refer to the same context as the first one, which goes with the single
    // ViewContext counted at the end.
    EXPECT_EQ(p->versions.at(0).views.at(0).initialContext, ps.parts[0].versions[0].views[0].initialContext);
  }
  std::vector<std::string> occurrences, descriptions;
  for (const xmlcheck::Usage& u : ps.usages) {
    occurrences.push_back(ps.OccurrenceByUid(u.occurrence)->id);
    descriptions.push_back(u.description);
  }
  // The order is that in which the instances were added to top. The second instance's name, "Right
  // pin", is written as the description of the usage and not of the part.
  EXPECT_EQ(occurrences, (std::vector<std::string>{"Pin.1", "pin.2", "bare.1"}));
  EXPECT_EQ(descriptions, (std::vector<std::string>{"", "Right pin", ""}));
  // One view context for the document.
  EXPECT_EQ(std::count(ps.dataContainerChildren.begin(), ps.dataContainerChildren.end(), "ViewContext"), 1);
}

TEST_F(XmlProductStructure, PlacementsAreTheColumnsOfTheHostsMatrixOrTheIdentity) {
  QORExchangeDesignBuilder b("placed");
  auto& pin = b.AddProduct("pin", "A", "Pin");
  auto& top = b.AddProduct("top", "A", "Top");
  // Nine different numbers make the order visible: the rows 1 2 3, 4 5 6, 7 8 9 must come out by
  // columns, as 1 4 7 2 5 8 3 6 9. A symmetric matrix would hide a mix-up.
  top.AddInstance(pin, "pin.1", "", QORMathTransformation(QORMath3x3Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9), QORMathVector(10, 20, 30)));
  // One NaN in the translation is enough to make the whole placement unusable.
  top.AddInstance(pin, "pin.2", "", QORMathTransformation(QORMath3x3Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                                          QORMathVector(std::numeric_limits<double>::quiet_NaN(), 0, 0)));
  // A quarter turn about z, with a translation whose tiny and huge parts have to be written with
  // exponents and still be valid numbers for the schema.
  top.AddInstance(pin, "pin.3", "", QORMathTransformation(QORMath3x3Matrix(0, -1, 0, 1, 0, 0, 0, 0, 1),
                                                          QORMathVector(0.1, -1e-7, 1.5e20)));
  ASSERT_EQ(Export(b, "placed.stpx"), S_OK);
  const xmlcheck::ProductStructure ps = Read("placed.stpx");
  ASSERT_EQ(ps.usages.size(), 3u);
  EXPECT_EQ(ps.usages[0].rotationText, "1 4 7 2 5 8 3 6 9");
  EXPECT_EQ(ps.usages[0].translationText, "10 20 30");
  EXPECT_EQ(ps.usages[1].rotationText, "1 0 0 0 1 0 0 0 1");  // a NaN is no number
  EXPECT_EQ(ps.usages[1].translationText, "0 0 0");
  EXPECT_EQ(ps.usages[2].rotationText, "0 1 0 -1 0 0 0 0 1");
  EXPECT_EQ(ps.usages[2].translationText, "0.1 -1e-07 1.5e+20");
  // The one message names the component by its identifier and the product by its name, and the
  // other two placements raise none.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Component pin.2 of product Top has no position that can be written "
                                                 "(a value is not a finite number): it is placed without moving."});
}

// An instance whose placement cannot be read is written at the identity (both texts are required
// by the schemas) and reported.
TEST_F(XmlProductStructure, AnUnreadablePlacementIsTheIdentityAndReported) {
  // An instance that can give its name and nothing else. Both ways of asking for the placement
  // fail, so the writer has no second source to fall back on.
  class Unplaced final : public virtual QORIExchangeProductInstance {
   public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
      if (iid != QORIExchangeProductInstance::kIID && iid != IID_QORBaseUnknown) return E_NOINTERFACE;
      // The reference is counted before the pointer is handed out, as the caller will release it.
      AddRef();
      *out = static_cast<QORIExchangeProductInstance*>(this);
      return S_OK;
    }
    HRESULT GetInstanceName(QORUnicodeString& identifier, QORUnicodeString& name) override {
      identifier = "lost.1";
      name = "";
      return S_OK;
    }
    HRESULT GetPosition(double*, double*) override { return E_FAIL; }
    HRESULT GetTransformation(QORMathTransformation&) override { return E_FAIL; }
    // This fails too without harm, because the test passes the view of the used part to
    // WriteOccurrence itself.
    HRESULT GetReferenceProduct(QORIExchangeProduct_var&) override { return E_FAIL; }
  };
  QORExchangeDesignBuilder b("lost");
  auto& pin = b.AddProduct("pin", "A", "Pin");
  auto& top = b.AddProduct("top", "A", "Top");
  b.Build();
  // The writer is driven directly because the instance is not part of the design: both parts are
  // written first, and their views are then joined by the occurrence.
  auto writer = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(writer->Init(), S_OK);
  QORStepXMLNode pinView, topView, usage;
  writer->WritePart(QORIExchangeProduct_var(&pin), "pin", pinView);
  writer->WritePart(QORIExchangeProduct_var(&top), "top", topView);
  const QORIExchangeProductInstance_var lost = QORIExchangeProductInstance_var::Adopt(new Unplaced);
  // An unreadable placement is not an error for the caller; the occurrence is written and the
  // trouble shows up in the messages alone.
  EXPECT_EQ(writer->WriteOccurrence(topView, pinView, lost, usage), S_OK);
  writer->SetFileName("lost.stpx");
  ASSERT_EQ(writer->Save(dir_.string().c_str()), S_OK);
  const xmlcheck::ProductStructure ps = Read("lost.stpx");
  ASSERT_EQ(ps.usages.size(), 1u);
  // Both placement texts must be in the file, not merely implied by their absence.
  EXPECT_TRUE(ps.usages[0].placed);
  EXPECT_EQ(ps.usages[0].rotationText, "1 0 0 0 1 0 0 0 1");
  EXPECT_EQ(ps.usages[0].translationText, "0 0 0");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Component lost.1 of product Top has no position that can be written "
                                                 "(the placement cannot be read): it is placed without moving."});
}

// The host's life-cycle data: further versions of a part of one identification share its
// "Part"; the export mode classifies the view; a product it names in no identification role
// keeps its own identifier.
TEST_F(XmlProductStructure, LifeCycleDataSharesPartsAndClassifiesViews) {
  QORExchangeDesignBuilder b("life");
  auto& v1 = b.AddProduct("bolt-a", "1", "Bolt");
  auto& v2 = b.AddProduct("bolt-b", "2", "Bolt");
  // Two products with different identifiers but the same life-cycle one. They must end up as a
  // single Part "BOLT" with the versions "1" and "2".
  for (auto* p : {&v1, &v2}) p->AddLifeCycleIdentifier("BOLT", "identification information", "example.org");
  auto& referenced = b.AddProduct("ref", "A", "Referenced", "not written");
  // The description "not written" and the instance added to this product further down are there to
  // be left out, since a part given by reference has no content of its own.
  referenced.LifeCycle().AddAttribute("ExportMode", "reference");
  auto& partial = b.AddProduct("partial", "A", "Partial");
  partial.LifeCycle().AddAttribute("ExportMode", "partial_structure");
  auto& mapped = b.AddProduct("mapped", "A", "Mapped");
  // The role is not an identification role, so "PHY-1" must not become the part's identifier. The
  // product does have life-cycle data but no export mode, which matters for the STEPPDM_PVS case
  // below.
  mapped.AddLifeCycleIdentifier("PHY-1", "XPhysicalID", "ACME");
  auto& plain = b.AddProduct("plain", "A", "Plain");
  auto& top = b.AddProduct("top", "A", "Top");
  for (auto* p : {&v1, &v2, &referenced, &partial, &mapped, &plain}) top.AddInstance(*p, p->Identifier() + ".1", "");
  referenced.AddInstance(plain, "inner.1", "");

  // The same design is exported without and with the variable, and the second export writes to the
  // same file name. The variable is scoped to one pass of the loop.
  for (const bool pvs : {false, true}) {
    SCOPED_TRACE(pvs ? "STEPPDM_PVS" : "");
    const testenv::ScopedEnv env("STEPPDM_PVS", pvs);
    ASSERT_EQ(Export(b, "life.stpx"), S_OK);
    xmlcheck::Document doc;
    const xmlcheck::ProductStructure ps = Read("life.stpx", &doc);
    const xmlcheck::Part* bolt = ps.PartById("BOLT");
    ASSERT_NE(bolt, nullptr);
    ASSERT_EQ(bolt->versions.size(), 2u);
    EXPECT_EQ(bolt->versions[0].id, "1");
    EXPECT_EQ(bolt->versions[1].id, "2");
    // The product's own identifier gives way to the life-cycle one, so no Part of that name may be
    // left.
    EXPECT_EQ(ps.PartById("bolt-a"), nullptr);
    ASSERT_NE(ps.PartById("mapped"), nullptr);  // no identification role: its own identifier
    EXPECT_EQ(ps.PartById("mapped")->identifiers.at(0).role, "identification information");

    // Turns the classifications of a part's first view into readable class texts. They are uids,
    // so the whole document is needed to resolve them.
    const auto classes = [&](const char* id) {
      std::vector<std::string> list;
      for (const std::string& uid : ps.PartById(id)->versions.at(0).views.at(0).classifications)
        list.push_back(ClassOf(doc, uid));
      return list;
    };
    EXPECT_EQ(classes("ref"), std::vector<std::string>{"reference"});
    EXPECT_EQ(classes("partial"), std::vector<std::string>{"partial structure in QV recommended value"});
    // With the variable set, a product that has life-cycle data but no export mode is classified
    // as a partial structure; without it the view has no classification.
    EXPECT_EQ(classes("mapped"), pvs ? std::vector<std::string>{"partial structure in QV recommended value"}
                                     : std::vector<std::string>{});
    // The variable makes no difference to a product without life-cycle data, so this holds in both
    // passes.
    EXPECT_EQ(classes("plain"), std::vector<std::string>{});  // no life-cycle data
    // A part given by reference gets no content of its own.
    const xmlcheck::PartView& refView = ps.PartById("ref")->versions[0].views[0];
    EXPECT_EQ(refView.type, "n0:AssemblyDefinition");
    EXPECT_EQ(refView.assemblyType, "");
    // The text given when the product was added must be gone, not just the structure below it.
    EXPECT_EQ(ps.PartById("ref")->versions[0].description, "");
  }
}

// With the option "Vorn_STP_PDM" every identifier the settings let through is written: the
// part's in their roles (registered), the version's in the context of the part's chosen one,
// the usage's on the relationship.
TEST_F(XmlProductStructure, PdmDataWritesEveryIdentifierInItsRole) {
  QORExchangeDesignBuilder b("pdm");
  auto& pin = b.AddProduct("pin", "A", "Pin");
  pin.AddLifeCycleIdentifier("PIN-1", "identification information", "example.org");
  pin.AddLifeCycleIdentifier("X-PIN", "exchange identification information", "PARTNER");
  // An identifier in the role "InternalMapping" is held back, which is why the part is expected
  // with two identifiers and not three.
  pin.AddLifeCycleIdentifier("M-1", "InternalMapping", "");
  auto& top = b.AddProduct("top", "A", "Top");
  auto* used = top.AddInstance(pin, "pin.1", "Pin");
  used->AddLifeCycleIdentifier("U-1", "identification information", "example.org");
  used->AddLifeCycleIdentifier("M-2", "InternalMapping", "");
  // Identifiers beyond the first are written because of this option, passed as one key with one
  // value.
  ASSERT_EQ(Export(b, "pdm.stpx", {"Vorn_STP_PDM"}, {"True"}), S_OK);
  xmlcheck::Document doc;
  const xmlcheck::ProductStructure ps = Read("pdm.stpx", &doc);
  const xmlcheck::Part* p = ps.PartById("PIN-1");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->identifiers.size(), 2u);
  EXPECT_EQ(p->identifiers[1].id, "X-PIN");
  EXPECT_EQ(p->identifiers[1].role, "exchange identification information");
  // The version has a single identifier, "A". It takes the role of the part's exchange identifier
  // and refers to it as its context, so "X-PIN" is the chosen one here although "PIN-1" comes
  // first.
  const std::vector<xmlcheck::Identifier>& version = p->versions.at(0).identifiers;
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0].id, "A");
  EXPECT_EQ(version[0].role, "exchange identification information");
  EXPECT_EQ(version[0].context, p->identifiers[1].uid);
  // The structure does not carry the identifiers of a usage, so the element is looked up by hand:
  // the Part whose first identifier is "top", then down to the relationship in its view. It stays
  // null when there is no such part, and the ASSERT below stops the test.
  const xmlcheck::Element* relationship = nullptr;
  for (const xmlcheck::Element& part : doc.root.Child("DataContainer")->children)
    if (part.name == "Part" && !part.Child("Id")->children.empty() &&
        part.Child("Id")->children[0].AttrOr("id") == "top")
      relationship = part.Child("Versions")->Child("PartVersion")->Child("Views")->Child("PartView")->Child(
          "ViewOccurrenceRelationship");
  ASSERT_NE(relationship, nullptr);
  ASSERT_NE(relationship->Child("Id"), nullptr);
  // "U-1" alone is written; "M-2" is held back like the mapping identifier of the part.
  EXPECT_EQ(relationship->Child("Id")->ChildrenNamed("Identifier").size(), 1u);
  EXPECT_EQ(relationship->Child("Id")->Child("Identifier")->AttrOr("id"), "U-1");
}

TEST_F(XmlProductStructure, AWriterSavesItsDocumentOnce) {
  auto writer = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(writer->Init(), S_OK);
  const QORUnicodeString dir = dir_.string().c_str();
  struct Case {
    const char* name;
    // The writer itself takes nothing but a ".stpx" name: the compressed form, a name without
    // extension and a ".stp" name are all refused.
    HRESULT result;
  } refused[] = {{"a.stpxZ", E_UNEXPECTED}, {"a", E_UNEXPECTED}, {"a.stp", E_UNEXPECTED}};
  for (const Case& c : refused) {
    writer->SetFileName(c.name);
    EXPECT_EQ(writer->Save(dir), c.result) << c.name;
  }
  writer->SetFileName("a.stpx");
  // A folder that does not exist is reported as a wrong argument and is not created, as the empty
  // folder on the next line confirms.
  EXPECT_EQ(writer->Save(Path("missing").c_str()), E_INVALIDARG);
  EXPECT_TRUE(fs::is_empty(dir_));
  // The refusals above must not use up the one save, so this call still succeeds.
  ASSERT_EQ(writer->Save(dir), S_OK);
  // The time of the last write is kept to show that the second Save, which answers S_FALSE, leaves
  // the file alone and does not write it again with the same content.
  const auto written = fs::last_write_time(dir_ / "a.stpx");
  EXPECT_EQ(writer->Save(dir), S_FALSE);
  EXPECT_EQ(fs::last_write_time(dir_ / "a.stpx"), written);
  EXPECT_EQ(Read("a.stpx").header.name, "a.stpx");

  auto unsaved = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(unsaved->Init(), S_OK);
  unsaved->SetFileName("b.stpx");
  // Switched off this way, Save answers S_FALSE, the same as for a document already saved, and no
  // file appears.
  unsaved->SetToSave(false);
  EXPECT_EQ(unsaved->Save(dir), S_FALSE);
  EXPECT_EQ(unsaved->Save(Path("missing").c_str()), E_INVALIDARG);  // the folder is tested first
  EXPECT_FALSE(fs::exists(dir_ / "b.stpx"));
  // Refusals show in the return value alone; none of them adds a message.
  EXPECT_TRUE(Messages().empty());
}

// The document writes ".stpx" and ".stpxZ" targets (a ".stpx" one compressed under the compress
// setting); the archived form is not written yet.
TEST_F(XmlProductStructure, TheDocumentSavesStpxStpxZAndStpATargets) {
  // The file on disk can differ from the target: "a.STPX" is written as "a.stpx", and "a.stpx"
  // becomes "a.stpxZ" when compression is on. A ".stpA" target keeps its name under both settings.
  struct Case {
    const char* target;  // null: no path
    bool compress;
    HRESULT result;
    const char* written;
  } cases[] = {
      {"a.stpx", false, S_OK, "a.stpx"}, {"a.STPX", false, S_OK, "a.stpx"}, {"a.stpxZ", false, S_OK, "a.stpxZ"},
      {"a.stpA", false, S_OK, "a.stpA"}, {"a.stpA", true, S_OK, "a.stpA"}, {"a.stpx", true, S_OK, "a.stpxZ"}, {"a.stp", false, E_UNEXPECTED, nullptr},
      {nullptr, false, E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target ? c.target : "null") + (c.compress ? " compressed" : ""));
    // Set before the document is created, and set explicitly to "0" too, so that a case does not
    // inherit the setting of the one before it.
    Set("compress", c.compress ? "1" : "0");
    QORExchangeDesignBuilder b("d");
    b.AddProduct("p", "A", "P");
    QORIExchangeInputDocument_var input = b.Build();
    QORIExchangeOutputDocument_var document;
    ASSERT_EQ(QORInstantiateComponent("stpexpxml", document), S_OK);
    ASSERT_EQ(document->Initialize(), S_OK);
    ASSERT_EQ(document->Import(input), S_OK);
    const QORUnicodeString path = Path(c.target ? c.target : "").c_str();
    // For the null target a null pointer is passed, which is not the same as an empty path: the
    // result is E_INVALIDARG.
    EXPECT_EQ(document->SaveAs(c.target ? &path : nullptr), c.result);
    std::vector<std::string> files;
    // The whole folder is listed, so a temporary or uncompressed file left beside the result fails
    // the case as well.
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{});
    // The cases share their file names, so the folder is emptied and made again after each one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Nothing to save is no success.
  QORExchangeDesignBuilder empty("empty");
  // Importing a design without products succeeds; it is SaveAs that fails, and it leaves no file
  // behind.
  QORIExchangeInputDocument_var input = empty.Build();
  QORIExchangeOutputDocument_var document;
  ASSERT_EQ(QORInstantiateComponent("stpexpxml", document), S_OK);
  ASSERT_EQ(document->Import(input), S_OK);
  const QORUnicodeString path = Path("empty.stpx").c_str();
  EXPECT_EQ(document->SaveAs(&path), E_FAIL);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(XmlProductStructure, TheDocumentKeepsTheOptionsItIsGiven) {
  // The current options are created for the whole test and deleted at its end, around both passes
  // of the loop.
  QORStepOptions::CreateCurrentOptions();
  for (const char* hidden : {"0", "1"}) {
    SCOPED_TRACE(hidden);
    Set("hidden_bodies", hidden);
    QORIExchangeOutputDocument_var document;
    ASSERT_EQ(QORInstantiateComponent("stpexpxml", document), S_OK);
    EXPECT_EQ(document->SetConversionOptions({"A", "NO_Geometry_Conversion"}, {"1", "True"}), S_OK);
    // One key without a value: the call answers S_FALSE, and the next one with matching lists
    // works as usual.
    EXPECT_EQ(document->SetConversionOptions({"A"}, {}), S_FALSE);  // lists of different lengths
    EXPECT_EQ(document->SetConversionOptions({"A", "B"}, {"1", "2"}), S_OK);
    int status = 0;
    QORUnicodeString value;
    EXPECT_EQ(document->GetOptionStatus("B", status, value), S_OK);
    // "B" came with the last call and must be found with the value at its own position in the
    // lists, "2".
    EXPECT_EQ(value, "2");
    // Hidden bodies off: the pair that says so ends the lists.
    EXPECT_EQ(document->GetOptionStatus("ExportHiddenBodiesMode", status, value), hidden[0] == '0' ? S_OK : S_FALSE);
    QORUnicodeString stored;
    // This option was given in the first call and not in the last, yet the shared options still
    // have it: later calls do not remove it there.
    EXPECT_EQ(QORStepOptionsFromVorn::GetInstance()->GetOption("NO_Geometry_Conversion", stored), S_OK);
    // Dropped in every pass, so that the second one cannot find the option left over from the
    // first.
    QORStepOptionsFromVorn::DeleteInstance();
  }
  QORStepOptions::DeleteCurrentOptions();
}

// The writers of a document are kept in the order they were first registered, so that the first
// writer (the shared one) is the same from one run to the next.
TEST(XmlWritersMap, KeepsTheOrderOfFirstRegistration) {
  // Holds the writers so that they can be compared with what the map returns.
  std::vector<QORVar<QORStepXMLWriterPS>> writers;
  QORStepXMLWritersMap map;
  for (int i = 0; i < 50; ++i) {
    writers.push_back(QORMake<QORStepXMLWriterPS>());
    // The keys run down from "part-50" to "part-1", so that a map sorted by key would start with
    // "part-1" and fail the checks below.
    map.Put(QORUnicodeString("part-" + std::to_string(50 - i)), writers.back());
  }
  EXPECT_EQ(map.First(), writers.front().Get());
  const auto replacement = QORMake<QORStepXMLWriterPS>();
  map.Put("part-50", replacement);  // an entry present already takes the new writer in its place
  EXPECT_EQ(map.First(), replacement.Get());
  // Still 50, as the replacement took over an entry and did not add one.
  EXPECT_EQ(map.Size(), 50u);
  int i = 0;
  // i++ counts along with the iteration, so the keys are expected as "part-50", "part-49" and so
  // on to "part-1". The replaced entry must still be in front.
  for (const auto& [key, writer] : map) EXPECT_EQ(key, QORUnicodeString("part-" + std::to_string(50 - i++)));
  EXPECT_EQ(map.Find("part-1"), writers.back().Get());
  // An unknown key gives null and not some default writer.
  EXPECT_EQ(map.Find("part-0"), nullptr);
}

}  // namespace

namespace {

// What the writer keeps for the writers that come after it: the part view of a product name
// (only for assembly PMI, from the domain model's edition 5 on) and the element of an instance
// in the host's assembly data mapping.
TEST_F(XmlProductStructure, TheWriterFindsViewsAndInstancesForLaterWriters) {
  QORExchangeDesignBuilder b("kept");
  auto& pin = b.AddProduct("pin", "A", "Pin");
  b.Build();
  // Set for both levels, so that the level alone decides whether the view is kept.
  const testenv::ScopedEnv pmi("QORDXSTEPXML_AssemblyPMI", true);
  // The two levels lie on either side of the limit: the first must not keep the view, the second
  // must.
  for (const char* level : {"QORSTEPXML_AP242Ed3", "QORSTEPXML_AP242Ed4"}) {
    SCOPED_TRACE(level);
    Set("xml_schema", level);
    auto writer = QORMake<QORStepXMLWriterPS>();
    ASSERT_EQ(writer->Init(), S_OK);
    QORStepXMLNode view;
    writer->WritePart(QORIExchangeProduct_var(&pin), "pin", view);
    QORUnicodeString uid;
    const bool kept = std::string(level) == "QORSTEPXML_AP242Ed4";
    EXPECT_EQ(writer->GetPartViewUid("pin", uid), kept ? S_OK : E_FAIL);
    // uid starts out empty in each pass, so this also shows that a failed lookup leaves it empty.
    EXPECT_EQ(uid, kept ? QORUnicodeString(view.GetAttribute("uid")) : QORUnicodeString());
    EXPECT_EQ(writer->GetPartViewUid("other", uid), E_FAIL);
  }

  auto writer = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(writer->Init(), S_OK);
  QORStepXMLNode found;
  // Removes a mapping that may be left from elsewhere, so that the next call meets the case
  // without any mapping and has to answer E_FAIL.
  QORDXAssemblyDataMapping::DeleteInstance();
  EXPECT_EQ(writer->GetInstanceNode("M-1", found), E_FAIL);
  QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::CreateInstance();
  const QORStepXMLNode occurrence("ViewOccurrenceRelationship");
  // The mapping stores general handles, so the element goes in wrapped, under the type for product
  // instances; GetInstanceNode has to unwrap it again.
  mapping->StoreInstanceObject("M-1", QORDXAssemblyDataMapping::kProductInstanceType,
                               QORStepXMLAbstractNode::Wrap(occurrence));
  EXPECT_EQ(writer->GetInstanceNode("M-1", found), S_OK);
  EXPECT_EQ(found, occurrence);
  // Now the mapping exists but has no such key, which is a different path to E_FAIL from the one
  // above.
  EXPECT_EQ(writer->GetInstanceNode("M-2", found), E_FAIL);
  // The mapping is shared beyond this writer, so the test removes what it created.
  QORDXAssemblyDataMapping::DeleteInstance();
  // Handles of any other class carry no element.
  EXPECT_TRUE(QORStepXMLAbstractNode::FromHandle(QORBaseUnknown_var::Adopt(new QORBaseUnknown)).IsNull());
  EXPECT_TRUE(QORStepXMLAbstractNode::FromHandle(nullptr).IsNull());
}

}  // namespace
