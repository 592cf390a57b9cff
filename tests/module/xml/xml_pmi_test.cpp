// The semantic PMI of an assembly in AP242 XML: shape aspects, datums, datum targets and datum
// systems of each part, written under its part view, checked against the edition-5 domain model
// and for their references, and their geometry followed into the part's geometry file.
#include <fstream>
#include <map>
#include <set>

#include "QORBrylToStep.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepXMLAnnotationSetWriter.h"
#include "QORStepXMLWritersMap.h"
#include "XmlTestSupport.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"
#include "checks/XsdCheck.h"
#include "module/FileReadBack.h"
#include "module/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kLevel2 = "QORSTEPXML_AP242Ed3";
constexpr const char* kLevel3 = "QORSTEPXML_AP242Ed4";

// The shape elements of a part view, by "xsi:type" ("" for none) and name.
using Elements = std::multimap<std::pair<std::string, std::string>, const xmlcheck::Element*>;

std::string NameOf(const xmlcheck::Element& e) {
  const xmlcheck::Element* name = e.Child("Name");
  const xmlcheck::Element* text = name ? name->Child("CharacterString") : nullptr;
  return text ? text->text : std::string();
}

// Every element of a tree with a uid, by uid.
void IndexUids(const xmlcheck::Element& e, std::map<std::string, const xmlcheck::Element*>& uids) {
  if (const std::string* uid = e.Attr("uid")) uids[*uid] = &e;
  for (const xmlcheck::Element& c : e.children) IndexUids(c, uids);
}

// One XML file of the data set as read back.
struct XmlFile {
  xmlcheck::Document doc;
  xmlcheck::ProductStructure ps;
  std::map<std::string, const xmlcheck::Element*> uids;
};

class XmlPmi : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    XmlTest::TearDown();
  }

  static std::string DesignText() { return readback::ReadAll(kDesigns / "assembly-datums.json"); }
  QORDXDesign Load(const std::string& text) {
    const fs::path file = dir_ / "design.json";
    std::ofstream(file) << text;
    std::string error;
    QORDXDesign design = LoadDesignFile(file.string(), error);
    EXPECT_TRUE(design) << error;
    return design;
  }
  HRESULT Export(const QORDXDesign& design, const std::string& path) {
    QORBaseUnknown_var input(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(input, none, {}, path.c_str());
    const HRESULT hr = task->PerformDXTask();
    QORStepOptionsFromVorn::DeleteInstance();
    return hr;
  }
  // Every XML file of the folder, each through the schema check of `level` and the uid check.
  std::map<std::string, XmlFile> ReadXml(const fs::path& folder, int level) {
    std::map<std::string, XmlFile> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".stpx") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(entry.path().string(), level);
      EXPECT_TRUE(v.valid) << v.output;
      XmlFile& f = files[entry.path().filename().string()];
      f.doc = xmlcheck::ReadFile(entry.path().string());
      EXPECT_EQ(xmlcheck::CheckReferences(f.doc), std::vector<std::string>{});
      f.ps = xmlcheck::ReadProductStructure(f.doc);
    }
    for (auto& [name, f] : files) IndexUids(f.doc.root, f.uids);
    return files;
  }
  std::string Messages() const {
    std::string texts;
    for (const QORExchangeErr::Message& m : sink_->GetMessages()) texts += m.Render().ToUTF8() + "\n";
    return texts;
  }

  QORExchangeErr* sink_ = nullptr;
};

// The part view of a part in a file: the view of the part itself, not a reference to it (a
// reference view is classified).
const xmlcheck::Element* PartViewOf(const XmlFile& f, const std::string& partId) {
  const xmlcheck::Part* part = f.ps.PartById(partId);
  if (!part) return nullptr;
  for (const xmlcheck::PartVersion& version : part->versions)
    for (const xmlcheck::PartView& view : version.views)
      if (view.classifications.empty()) return f.uids.at(view.uid);
  return nullptr;
}

Elements ShapeElementsOf(const xmlcheck::Element& view) {
  Elements elements;
  for (const xmlcheck::Element* e : view.ChildrenNamed("ShapeElement"))
    elements.emplace(std::make_pair(e->AttrOr("xsi:type"), NameOf(*e)), e);
  return elements;
}

const xmlcheck::Element* Only(const Elements& elements, const std::string& type, const std::string& name) {
  EXPECT_EQ(elements.count({type, name}), 1u) << type << " " << name;
  const auto it = elements.find({type, name});
  return it == elements.end() ? nullptr : it->second;
}

// The face a geometry reference names: the "ExternalRefBaseObject" it refers to names the part's
// geometry file and "#n", and instance n of that file is an ADVANCED_FACE; its name.
std::string FaceNamed(const XmlFile& f, const xmlcheck::Element& reference, const fs::path& folder,
                      const std::string& geometryFile) {
  const auto it = f.uids.find(reference.AttrOr("uidRef"));
  if (it == f.uids.end() || it->second->name != "ExternalRefBaseObject") return "(no external reference)";
  const xmlcheck::Element& external = *it->second;
  EXPECT_EQ(external.AttrOr("typeRef"), "AdvancedFace");
  EXPECT_EQ(external.AttrOr("URL"), geometryFile);
  const xmlcheck::Element* id = external.Child("extIdRef");
  const xmlcheck::Element* text = id ? id->Child("FreeFormatIdentifier") : nullptr;
  if (!text || text->text.size() < 2 || text->text[0] != '#') return "(no entity)";
  const stepcheck::File part21 = stepcheck::ReadFile((folder / geometryFile).string());
  const stepcheck::Instance* face = part21.Find(std::stoull(text->text.substr(1)));
  if (!face || face->Name() != "ADVANCED_FACE") return "(no face)";
  return stepcheck::Text(face->Param(0));
}

std::string Ref(const xmlcheck::Element* e, const char* child) {
  const xmlcheck::Element* c = e ? e->Child(child) : nullptr;
  return c ? c->AttrOr("uidRef") : std::string();
}

// The shipped assembly of two parts with datums, in assembly modes 0 and 3 at level 3 with
// assembly PMI: every file valid, each part's datums, target, aspects and system once, in its
// own part view (in mode 3 in its own file), each reference resolving in that file; each geometry
// reference an ADVANCED_FACE of the face the design names in that part's geometry file; the
// system's compartments in order with their bases and modifier.
TEST_F(XmlPmi, EachPartsDatumsGoToItsOwnPartView) {
  const testenv::ScopedEnv pmi("QORDXSTEPXML_AssemblyPMI", true);
  Set("xml_schema", kLevel3);
  const QORDXDesign design = Load(DesignText());
  ASSERT_TRUE(design);
  for (const char* mode : {"0", "3"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Set("assembly_mode", mode);
    const fs::path out = dir_ / ("out" + std::string(mode));
    fs::create_directories(out);
    ASSERT_EQ(Export(design, (out / "x.stpx").string()), S_OK) << Messages();
    EXPECT_EQ(Messages().find("PMI"), std::string::npos) << Messages();
    const std::map<std::string, XmlFile> files = ReadXml(out, 3);
    const struct {
      const char* part;
      const char* file;      // its XML file in mode 3
      const char* geometry;  // its geometry file
    } parts[] = {{"plate", "plate-A.stpx", "plate_Rep.stp"}, {"bracket", "bracket-B.stpx", "bracket_Rep.stp"}};
    std::size_t shapeElements = 0;
    for (const auto& [name, f] : files)
      for (const xmlcheck::Part& part : f.ps.parts)
        for (const xmlcheck::PartVersion& version : part.versions)
          for (const xmlcheck::PartView& view : version.views)
            shapeElements += f.uids.at(view.uid)->ChildrenNamed("ShapeElement").size();
    EXPECT_EQ(shapeElements, 2u * 10u);  // every element once in the data set
    for (const auto& p : parts) {
      SCOPED_TRACE(p.part);
      const std::string fileName = std::string(mode) == "0" ? "x.stpx" : p.file;
      ASSERT_TRUE(files.contains(fileName));
      const XmlFile& f = files.at(fileName);
      const xmlcheck::Element* view = PartViewOf(f, p.part);
      ASSERT_NE(view, nullptr);
      const Elements e = ShapeElementsOf(*view);
      EXPECT_EQ(e.size(), 10u);
      const auto uidOf = [](const xmlcheck::Element* x) { return x ? x->AttrOr("uid") : std::string("?"); };
      const auto face = [&](const xmlcheck::Element* x, const char* reference = "RepresentedGeometry") {
        const xmlcheck::Element* r = x ? x->Child(reference) : nullptr;
        return r ? FaceNamed(f, *r, out, p.geometry) : std::string("(no reference)");
      };

      // Datums A and B on their features' faces, C on its target's.
      const xmlcheck::Element* a = Only(e, "n0:Datum", "A");
      const xmlcheck::Element* b = Only(e, "n0:Datum", "B");
      const xmlcheck::Element* c = Only(e, "n0:Datum", "C");
      const xmlcheck::Element* featureA = Only(e, "n0:DatumFeature", "A");
      const xmlcheck::Element* featureB = Only(e, "n0:DatumFeature", "B");
      EXPECT_EQ(Ref(featureA, "OfDatum"), uidOf(a));
      EXPECT_EQ(Ref(featureB, "OfDatum"), uidOf(b));
      EXPECT_EQ(face(featureA), "bottom");
      EXPECT_EQ(face(featureB), "front");
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->Child("Identification")->Child("IdentifierString")->text, "A");
      const xmlcheck::Element* target = Only(e, "n0:TargetArea", "C1");
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->Child("TargetId")->Child("IdentifierString")->text, "C1");
      EXPECT_EQ(face(target, "IsDefinedBy"), "left");
      ASSERT_NE(c, nullptr);
      ASSERT_NE(c->Child("Targets"), nullptr);
      EXPECT_EQ(Ref(c->Child("Targets"), "DatumTarget"), uidOf(target));

      // The composite of two plain aspects, each on its face.
      const xmlcheck::Element* top = Only(e, "", "top face");
      const xmlcheck::Element* right = Only(e, "", "right face");
      EXPECT_EQ(face(top), "top");
      EXPECT_EQ(face(right), "right");
      const xmlcheck::Element* composite = Only(e, "n0:CompositeGroupShapeElement", "top and right");
      ASSERT_NE(composite, nullptr);
      std::vector<std::string> components;
      for (const xmlcheck::Element* r : composite->Child("Components")->ChildrenNamed("ShapeElement"))
        components.push_back(r->AttrOr("uidRef"));
      EXPECT_EQ(components, (std::vector<std::string>{uidOf(top), uidOf(right)}));

      // A|B(M)|C.
      const xmlcheck::Element* system = Only(e, "n0:DatumSystem", "A|B(M)|C");
      ASSERT_NE(system, nullptr);
      const auto compartments = system->Child("Constituents")->ChildrenNamed("DatumReferenceCompartment");
      ASSERT_EQ(compartments.size(), 3u);
      EXPECT_EQ(Ref(compartments[0], "Base"), uidOf(a));
      EXPECT_EQ(Ref(compartments[1], "Base"), uidOf(b));
      EXPECT_EQ(Ref(compartments[2], "Base"), uidOf(c));
      EXPECT_EQ(compartments[0]->Child("Modifiers"), nullptr);
      ASSERT_NE(compartments[1]->Child("Modifiers"), nullptr);
      EXPECT_EQ(compartments[1]->Child("Modifiers")->Child("SimpleDatumReferenceModifierEnum")->text,
                "maximum_material_requirement");
      EXPECT_EQ(compartments[2]->Child("Modifiers"), nullptr);
    }
  }
}

// Without the variable, or below level 3, no semantic PMI is written.
TEST_F(XmlPmi, NoSemanticPmiBelowLevel3OrWithoutTheVariable) {
  const QORDXDesign design = Load(DesignText());
  ASSERT_TRUE(design);
  const struct {
    const char* name;
    bool variable;
    const char* level;
    int check;
  } cases[] = {{"level 2 with the variable", true, kLevel2, 2}, {"level 3 without it", false, kLevel3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testenv::ScopedEnv pmi("QORDXSTEPXML_AssemblyPMI", c.variable);
    Set("xml_schema", c.level);
    for (const char* mode : {"0", "3"}) {
      Set("assembly_mode", mode);
      const fs::path out = dir_ / (std::string(c.level) + mode + (c.variable ? "v" : ""));
      fs::create_directories(out);
      ASSERT_EQ(Export(design, (out / "x.stpx").string()), S_OK) << Messages();
      const std::map<std::string, XmlFile> files = ReadXml(out, c.check);
      EXPECT_FALSE(files.empty());
      for (const auto& [name, f] : files)
        EXPECT_EQ(readback::ReadAll(out / name).find("ShapeElement"), std::string::npos);
    }
  }
}

// Broken host data: a datum whose target is not a datum target, and a composite aspect among its
// own components. The run completes, the log names what was left out, and everything else is
// written, valid.
TEST_F(XmlPmi, BrokenItemsAreLeftOutAndReported) {
  const testenv::ScopedEnv pmi("QORDXSTEPXML_AssemblyPMI", true);
  Set("xml_schema", kLevel3);
  Set("assembly_mode", "0");
  std::string text = DesignText();
  const std::string datums = "\"datums\": [";
  text.replace(text.find(datums), datums.size(),
               datums +
                   "\n{\"id\": \"plate-D\", \"part\": \"plate\", \"name\": \"D\", \"label\": \"D\", "
                   "\"targets\": [\"plate-ABC\"]},");
  const std::string components = "\"components\": [\"plate-top\", \"plate-right\"]";
  text.replace(text.find(components), components.size(),
               "\"components\": [\"plate-top\", \"plate-top-and-right\", \"plate-right\"]");
  const QORDXDesign design = Load(text);
  ASSERT_TRUE(design);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  ASSERT_EQ(Export(design, (out / "x.stpx").string()), S_OK) << Messages();
  const std::string log = Messages();
  EXPECT_NE(log.find("PMI plate-D (QORIExchangePMIDatum) is not written: its target plate-ABC is not written"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Shape aspect plate-top-and-right is among its own components"), std::string::npos) << log;
  const std::map<std::string, XmlFile> files = ReadXml(out, 3);
  ASSERT_TRUE(files.contains("x.stpx"));
  const XmlFile& f = files.at("x.stpx");
  for (const char* part : {"plate", "bracket"}) {
    SCOPED_TRACE(part);
    const Elements e = ShapeElementsOf(*PartViewOf(f, part));
    for (const char* label : {"A", "B", "C"}) Only(e, "n0:Datum", label);
    Only(e, "n0:DatumSystem", "A|B(M)|C");
    const xmlcheck::Element* composite = Only(e, "n0:CompositeGroupShapeElement", "top and right");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Child("Components")->ChildrenNamed("ShapeElement").size(), 2u);
  }
}

// The writer on its own, over a map of two product-structure writers: a part key that names
// neither is refused with a line of the log, and a writer without a part view for the key makes
// nothing and hands out no key.
TEST_F(XmlPmi, AnItemWithoutDocumentOrPartViewIsNotWritten) {
  auto first = QORMake<QORStepXMLWriterPS>();
  auto second = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(first->Init(), S_OK);
  ASSERT_EQ(second->Init(), S_OK);
  QORStepXMLWritersMap writers;
  writers.Put("plate-A", first);
  auto writer = QORMake<QORStepXMLAnnotationSetWriter>();
  EXPECT_EQ(writer->SetPMIWriterContext(nullptr), E_FAIL);
  ASSERT_EQ(writer->SetPMIWriterContext(&writers), S_OK);

  // One writer: it takes every key; it has no part view for it.
  QORStepXMLNode element;
  QORUnicodeString key;
  const QORUnicodeString other("other-1");
  PMIElementHandle handle{&element, &key, &other};
  EXPECT_EQ(writer->CreatePMIDatum("A", "", "A", &handle), E_FAIL);
  EXPECT_TRUE(element.IsNull());
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_NE(Messages().find("PMI A is not written: its part other-1 has no part view in the document"),
            std::string::npos)
      << Messages();

  sink_->Clear();
  writers.Put("bracket-B", second);
  EXPECT_EQ(writer->CreatePMIDatum("A", "", "A", &handle), E_FAIL);
  EXPECT_NE(Messages().find("PMI A is not written: the data set has no XML document of its part other-1"),
            std::string::npos)
      << Messages();
  EXPECT_EQ(writer->GetPartWriter("bracket-B"), second.Get());
  EXPECT_EQ(writer->GetFirstWriter(), first.Get());
}

}  // namespace

namespace {

// The dimension or tolerance element of a file whose "Id" or "Name" is `name`; every one so
// named in the file counted into `count`.
const xmlcheck::Element* Annotation(const XmlFile& f, const char* element, const std::string& name,
                                    std::size_t* count) {
  const xmlcheck::Element* found = nullptr;
  for (const xmlcheck::Element* e : f.doc.root.Child("DataContainer")->ChildrenNamed(element)) {
    const xmlcheck::Element* id = e->Child("Id");
    if ((id && id->AttrOr("id") == name) || NameOf(*e) == name) {
      found = e;
      ++*count;
    }
  }
  return found;
}

// The shipped assembly with dimensions and tolerances, in assembly modes 0 and 3 at level 3 with
// assembly PMI: every file valid; each dimension and tolerance once in the data set, in the file
// of its part; each reference resolving there to the shape element of the face the design names
// (through its geometry reference into the part's geometry file) or to the item it names; values
// with the design's number, decimals and unit, the qualifiers of plain values present; the pair
// of tolerances applied to each other reported once and the export complete.
TEST_F(XmlPmi, DimensionsAndTolerancesGoToTheFileOfTheirPart) {
  const testenv::ScopedEnv pmi("QORDXSTEPXML_AssemblyPMI", true);
  Set("xml_schema", kLevel3);
  const QORDXDesign design = Load(readback::ReadAll(kDesigns / "assembly-dimensions.json"));
  ASSERT_TRUE(design);
  for (const char* mode : {"0", "3"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    sink_->Clear();
    Set("assembly_mode", mode);
    const fs::path out = dir_ / ("out" + std::string(mode));
    fs::create_directories(out);
    ASSERT_EQ(Export(design, (out / "x.stpx").string()), S_OK) << Messages();
    const std::string log = Messages();
    const std::string cycle = "is reached again through";
    ASSERT_NE(log.find(cycle), std::string::npos) << log;
    EXPECT_EQ(log.find(cycle, log.find(cycle) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("not written"), std::string::npos) << log;
    EXPECT_EQ(log.find("unit"), std::string::npos) << log;
    const std::map<std::string, XmlFile> files = ReadXml(out, 3);
    const bool perPart = std::string(mode) == "3";
    const std::string plateFile = perPart ? "plate-A.stpx" : "x.stpx";
    const std::string bracketFile = perPart ? "bracket-B.stpx" : "x.stpx";
    ASSERT_TRUE(files.contains(plateFile));
    ASSERT_TRUE(files.contains(bracketFile));

    // Each element once in the data set, found in its part's file.
    const auto once = [&](const char* element, const char* name, const std::string& file) {
      std::size_t count = 0;
      const xmlcheck::Element* found = nullptr;
      for (const auto& [fileName, f] : files) {
        const xmlcheck::Element* e = Annotation(f, element, name, &count);
        if (fileName == file) found = e;
      }
      EXPECT_EQ(count, 1u) << name;
      EXPECT_NE(found, nullptr) << name << " in " << file;
      return found;
    };
    // The face of the shape element a reference resolves to, in that part's geometry file.
    const auto faceOf = [&](const std::string& file, const std::string& geometry, const xmlcheck::Element* e,
                            const char* reference) -> std::string {
      const xmlcheck::Element* r = e ? e->Child(reference) : nullptr;
      if (!r) return "(no reference)";
      const XmlFile& f = files.at(file);
      const auto it = f.uids.find(r->AttrOr("uidRef"));
      if (it == f.uids.end() || it->second->name != "ShapeElement") return "(no shape element)";
      const xmlcheck::Element* g = it->second->Child("RepresentedGeometry");
      return g ? FaceNamed(f, *g, out, geometry) : "(no geometry)";
    };
    const auto value = [](const xmlcheck::Element* e, const char* child) -> std::string {
      const xmlcheck::Element* v = e ? e->Child("DimensionValue") : nullptr;
      const xmlcheck::Element* c = v ? v->Child(child) : nullptr;
      return c ? c->text : "(none)";
    };
    const auto unitOf = [&](const std::string& file, const xmlcheck::Element* e) -> std::string {
      const xmlcheck::Element* v = e ? e->Child("DimensionValue") : nullptr;
      const xmlcheck::Element* u = v ? v->Child("Unit") : nullptr;
      const auto it = u ? files.at(file).uids.find(u->AttrOr("uidRef")) : files.at(file).uids.end();
      if (it == files.at(file).uids.end()) return "(none)";
      return it->second->Child("Name")->Child("ClassString")->text;
    };

    // The plate's dimensions.
    const xmlcheck::Element* bore = once("GeometricDimension", "Bore", plateFile);
    EXPECT_EQ(faceOf(plateFile, "plate_Rep.stp", bore, "IsAppliedTo"), "back");
    ASSERT_NE(bore, nullptr);
    EXPECT_EQ(bore->Child("DimensionValue")->AttrOr("xsi:type"), "n0:ValueWithTolerances");
    EXPECT_EQ(value(bore, "TolerancedValue"), "12.50");
    EXPECT_EQ(value(bore, "LowerLimit"), "-0.1");
    EXPECT_EQ(value(bore, "UpperLimit"), "0.2");
    EXPECT_EQ(unitOf(plateFile, bore), "metre");
    const xmlcheck::Element* gap = once("GeometricDimension", "Gap", plateFile);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->AttrOr("xsi:type"), "n0:LinearDistance");
    EXPECT_EQ(gap->Child("Directed")->text, "true");
    EXPECT_EQ(faceOf(plateFile, "plate_Rep.stp", gap, "Origin"), "left");
    EXPECT_EQ(faceOf(plateFile, "plate_Rep.stp", gap, "Target"), "right");
    EXPECT_EQ(value(gap, "ValueComponent"), "40.0");
    ASSERT_NE(gap->Child("DimensionValue")->Child("Qualifiers"), nullptr);
    EXPECT_EQ(gap->Child("DimensionValue")->Child("Qualifiers")->ChildrenNamed("ValueFormatTypeQualifier").size(), 1u);
    // Plain values of both parts, each on its face with its number, decimals and unit.
    const struct {
      const char* name;
      bool plate;
      const char* face;
      const char* value;
      const char* unit;
      bool qualifiers;
    } plain[] = {{"Cone", true, "top", "45.0", "degree", false},
                 {"Wall", true, "left", "0.250", "inch", true},
                 {"Taper", false, "left", "0.7854", "radian", false}};
    for (const auto& c : plain) {
      SCOPED_TRACE(c.name);
      const std::string& file = c.plate ? plateFile : bracketFile;
      const xmlcheck::Element* d = once("GeometricDimension", c.name, file);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(faceOf(file, c.plate ? "plate_Rep.stp" : "bracket_Rep.stp", d, "IsAppliedTo"), c.face);
      EXPECT_EQ(value(d, "ValueComponent"), c.value);
      EXPECT_EQ(unitOf(file, d), c.unit);
      EXPECT_EQ(d->Child("DimensionValue")->Child("Qualifiers") != nullptr, c.qualifiers);
    }
    EXPECT_EQ(once("GeometricDimension", "Cone", plateFile)->AttrOr("xsi:type"), "n0:AngularSize");

    // The bracket's dimensions.
    const xmlcheck::Element* fit = once("GeometricDimension", "Fit", bracketFile);
    EXPECT_EQ(faceOf(bracketFile, "bracket_Rep.stp", fit, "IsAppliedTo"), "back");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->Child("DimensionValue")->AttrOr("xsi:type"), "n0:LimitsAndFits");
    EXPECT_EQ(value(fit, "LimitedValue"), "20");
    EXPECT_EQ(value(fit, "Deviation"), "h");
    EXPECT_EQ(value(fit, "Grade"), "7");

    // The bracket's tolerances.
    const XmlFile& b = files.at(bracketFile);
    const auto uidOf = [](const xmlcheck::Element* x) { return x ? x->AttrOr("uid") : std::string("?"); };
    const auto tolerance = [&](const char* name) { return once("GeometricTolerance", name, bracketFile); };
    const xmlcheck::Element* flatness = tolerance("Flatness");
    EXPECT_EQ(faceOf(bracketFile, "bracket_Rep.stp", flatness, "AppliedTo"), "top");
    ASSERT_NE(flatness, nullptr);
    EXPECT_EQ(flatness->Child("ToleranceValue")->Child("ValueComponent")->text, "0.05");
    const xmlcheck::Element* position = tolerance("Position");
    EXPECT_EQ(faceOf(bracketFile, "bracket_Rep.stp", position, "AppliedTo"), "right");
    ASSERT_NE(position, nullptr);
    const Elements shapes = ShapeElementsOf(*PartViewOf(b, "bracket"));
    EXPECT_EQ(Ref(position, "DatumSystem"), uidOf(Only(shapes, "n0:DatumSystem", "A|B(M)|C")));
    EXPECT_EQ(position->Child("Modifiers")->Child("GeometricToleranceModifierEnum")->text,
              "maximum_material_requirement");
    const xmlcheck::Element* zone = nullptr;
    for (const auto& [key, shape] : shapes)
      if (key.first == "n0:ToleranceZone") zone = shape;
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(Ref(zone->Child("ZoneFor"), "GeometricTolerance"), uidOf(position));
    const xmlcheck::Element* definition = zone->Child("ToleranceZoneDefinition");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->AttrOr("xsi:type"), "n0:ProjectedZoneDefinition");
    EXPECT_EQ(faceOf(bracketFile, "bracket_Rep.stp", definition, "ProjectionEnd"), "top");
    EXPECT_EQ(definition->Child("ProjectionLength")->Child("ValueComponent")->text, "15.0");
    const xmlcheck::Element* composite = tolerance("Composite");
    const xmlcheck::Element* segment = tolerance("Segment");
    EXPECT_EQ(faceOf(bracketFile, "bracket_Rep.stp", composite, "AppliedTo"), "back");
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->ChildrenNamed("GeometricToleranceRelationship").size(), 1u);
    const xmlcheck::Element* relation = composite->Child("GeometricToleranceRelationship");
    EXPECT_EQ(Ref(relation, "Related"), uidOf(segment));
    EXPECT_EQ(relation->Child("RelationType")->Child("ClassString")->text, "composite");
    const xmlcheck::Element* first = tolerance("First");
    const xmlcheck::Element* second = tolerance("Second");
    EXPECT_EQ(Ref(first, "AppliedTo"), uidOf(second));
    EXPECT_EQ(Ref(second, "AppliedTo"), uidOf(first));
    // Nothing of the bracket in the plate's file, and back.
    if (perPart) {
      std::size_t none = 0;
      Annotation(files.at(plateFile), "GeometricTolerance", "Flatness", &none);
      Annotation(files.at(bracketFile), "GeometricDimension", "Bore", &none);
      EXPECT_EQ(none, 0u);
    }
  }
}

}  // namespace
