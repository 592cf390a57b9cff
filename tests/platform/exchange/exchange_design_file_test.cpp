// Design-description files: read back as written, and malformed ones refused with the line and
// the field at fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "QORExchangeDesignFile.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Built from the path of this source file as it was compiled, so the tests read the designs in the
// source tree and not a copy beside the binary. If the compiler was given a relative path, the
// tests must run from the directory it was relative to.
const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

// Returns the bytes of the file. A file that cannot be opened gives an empty string and no error,
// so a wrong path shows up later: as a parse exception from json::parse, or as a search text that
// is not found.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every field at a value that is not its default.
const char* const kEveryField = R"({
  "name": "every field",
  "path": "/designs/every.json",
  "header": { "id": "ROOT", "formation_id": "2", "name": "Root document", "description": "the input",
              "type": "assembly", "format": "native", "date": "2020-02-02T02:02:02.0Z",
              "box": [-1.5, -2, -3, 1.5, 2, 3],
              "plm": { "attributes": [["VNAME", "R.1"]] } },
  "representations": [ { "type": "AnnotationSetRepresentation", "name": "root notes" } ],
  "materials": [ { "id": "Steel", "version": "S1", "name": "Steel S235", "description": "structural",
                   "nomenclature": "EN 10025", "source": 1, "number": 7 } ],
  "products": [
    { "key": "asm", "id": "ASM-1", "version": "C", "name": "Assembly", "description": "top",
      "nomenclature": "N-1", "source": 0, "number": 70, "file_name": "asm.stp",
      "plm": { "attributes": [["VNAME", "C.2"], ["STATE", "frozen"]],
               "approval": { "status": "approved", "level": "design", "date": "2008-08-10T13:32:15.0Z" },
               "date": "2008-08-10T13:32:15.0Z",
               "owner": [["Organization", "ACME"], ["PERSON", "jdoe"]] },
      "lifecycle": [ { "value": "PHY-1", "role": "XPhysicalID", "organization": "ACME" } ],
      "instances": [
        { "id": "pin.1", "name": "Pin one", "product": "pin",
          "rotation": [0, -1, 0, 1, 0, 0, 0, 0, 1], "translation": [1.25, -2, 3],
          "plm": { "attributes": [["VNAME", "occurrence"]] },
          "lifecycle": [ { "value": "K-1", "role": "InternalMapping" } ] },
        { "id": "pin.2", "product": "pin", "translation": [0, 0, 9] }
      ] },
    { "key": "pin", "id": "PIN", "version": "A",
      "representations": [ { "type": "BoundaryRepresentation", "name": "pin solid" },
                           { "type": "TessellatedRepresentation", "name": "pin mesh" } ],
      "document": { "id": "DOC-PIN", "name": "Pin model", "type": "geometry", "format": "native",
                    "date": "2021-01-01T00:00:00.0Z", "box": [0, 0, 0, 5, 5, 40],
                    "plm": { "approval": { "status": "released" } } },
      "user_properties": [
        { "name": "mass", "value": "2.5", "type": "mass", "formatted": "2.5 kg", "group": "physical" },
        { "name": "count", "value": "12", "type": "integer" },
        { "name": "note", "value": "é ünïcode", "type": "string" } ],
      "plm_properties": [ { "name": "cost", "value": "4711", "type": "integer", "group": "finance" } ],
      "materials": ["Steel"] },
    { "id": "PIN", "key": "pin-2", "plm": {} }
  ],
  "roots": ["asm", "pin-2"]
})";

// Reads the design in two ways. The spot checks compare single values against literals, and the
// closing comparison covers the whole design. A mistake that the reader and the writer share would
// cancel out in the round trip, and the spot checks are there to catch it.
TEST(DesignFile, EveryFieldReadsBackAsWritten) {
  std::string error;
  QORDXDesign design = ReadDesignText(kEveryField, error);
  ASSERT_TRUE(design) << error;

  // Spot checks through the exchange interfaces, independent of the writer.
  QORUnicodeString text;
  EXPECT_EQ(design->GetPath(text), S_OK);
  EXPECT_EQ(text, "/designs/every.json");
  QORIExchangeRepresentation_var representation;
  // The representation comes back under its general interface. Converting it to
  // QORIExchangeProductRepresentation_var below reaches the root products.
  ASSERT_EQ(design->GetRepresentation(kQORProductStructureRepresentation, representation), S_OK);
  QORListValQORIExchangeProduct_var roots;
  QORIExchangeProductRepresentation_var(representation)->GetRootProducts(roots);
  // The lists are indexed from 1, while C arrays such as matrix and box start at 0. The order
  // follows "roots" in the text: roots[1] is "asm" and roots[2] is "pin-2".
  ASSERT_EQ(roots.Size(), 2);
  QORUnicodeString id, version, name, description, nomenclature;
  // Both start at -1, a value the design does not hold. The source expected for "asm" is 0, so a
  // call that left the variable untouched could not pass by chance.
  int source = -1, number = -1;
  roots[1]->GetProductInformation(id, version, name, description, nomenclature, source);
  roots[1]->GetNumericIdentifier(number);
  EXPECT_EQ(id, "ASM-1");
  EXPECT_EQ(nomenclature, "N-1");
  EXPECT_EQ(source, 0);
  EXPECT_EQ(number, 70);
  // The product keyed "pin-2" has the same id "PIN" as the product keyed "pin"; the key is what
  // keeps the two apart in "roots" and in "instances".
  roots[2]->GetProductInformation(id, version, name, description, nomenclature, source);
  EXPECT_EQ(id, "PIN");
  // "pin-2" gives no "source", so 2 is what the reader supplies for a missing one. The "asm"
  // product gives 0 explicitly, which shows that a written 0 is not taken for a missing value.
  EXPECT_EQ(source, 2);
  // An empty "plm": {} still makes the product answer as a PLM object. Its presence carries
  // meaning of its own and has to survive the round trip below.
  EXPECT_TRUE(QORIExchangePLMObject_var(roots[2]));
  QORIExchangeInputDocument_var none;
  EXPECT_EQ(roots[2]->GetDocument(none), S_FALSE);  // no representation, no header: no document

  QORListValQORIExchangeProductInstance_var instances;
  roots[1]->GetProductInstances(instances);
  ASSERT_EQ(instances.Size(), 2);
  double matrix[9], translation[3];
  instances[1]->GetPosition(matrix, translation);
  // Entries 1 and 3 of the rotation are -1 and 1. A reader that swapped rows and columns would
  // exchange the two signs, so this pair pins the order of the nine numbers.
  EXPECT_EQ(matrix[1], -1);
  EXPECT_EQ(matrix[3], 1);
  EXPECT_EQ(translation[0], 1.25);
  QORIExchangeProduct_var pin;
  instances[1]->GetReferenceProduct(pin);
  // Five parallel lists: the same index in each belongs to one property, in the order of the text.
  // Index 1 is "mass" and index 3 is "note", whose value also checks that characters outside ASCII
  // come through.
  QORListValQORUnicodeString names, values, types, formatted, groups;
  ASSERT_EQ(QORIExchangeUserProperties_var(pin)->GetUserProperties(names, values, types, formatted, groups), S_OK);
  ASSERT_EQ(names.Size(), 3);
  EXPECT_EQ(types[1], "mass");
  EXPECT_EQ(formatted[1], "2.5 kg");
  EXPECT_EQ(groups[1], "physical");
  EXPECT_EQ(values[3], "é ünïcode");
  QORIExchangeInputDocument_var pinDocument;
  ASSERT_EQ(pin->GetDocument(pinDocument), S_OK);
  // The six numbers keep the order of "box" in the text, [0, 0, 0, 5, 5, 40], so the last output
  // is 40.
  double box[6];
  ASSERT_EQ(QORIExchangeDocumentHeaderInfo_var(pinDocument)->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]),
            S_OK);
  EXPECT_EQ(box[5], 40);
  // This approval gives a status but no level or date; a partly filled approval must still be
  // readable.
  QORUnicodeString status, level, date;
  QORIExchangePLMObject_var(pinDocument)->GetApproval(status, level, date);
  EXPECT_EQ(status, "released");
  QORListValQORUnicodeString owners, ownerValues;
  // The [key, value] pairs of "owner" are split into two parallel lists. The checks take the key
  // of the first pair and the value of the second, so both the split and the order are tested.
  QORIExchangePLMObject_var(roots[1])->GetOwner(owners, ownerValues);
  EXPECT_EQ(owners[1], "Organization");
  EXPECT_EQ(ownerValues[2], "jdoe");

  // Written again, the design is the same JSON value.
  const std::string written = WriteDesignText(design);
  // Compared as JSON values, so whitespace and the order of an object's fields do not count, while
  // the order of arrays does. The writer must also leave out what the text left out: writing
  // "source": 2 for "pin-2" would make the two values differ.
  EXPECT_EQ(json::parse(written), json::parse(kEveryField)) << written;
}

// The same round trip over the .json files in the designs folder, so a new design put there is
// covered without a change here. The ASSERT inside the loop ends the whole test, so files after a
// failing one are not tried.
TEST(DesignFile, ShippedDesignsReadBackAsWritten) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDesigns)) {
    if (entry.path().extension() != ".json") continue;
    // The loop runs the same checks on many files; the trace adds the file's name to a failure
    // message.
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    std::string error;
    QORDXDesign design = LoadDesignFile(entry.path().string(), error);
    ASSERT_TRUE(design) << error;
    EXPECT_EQ(json::parse(WriteDesignText(design)), json::parse(ReadText(entry.path())));
  }
  // Without a lower bound a folder holding no designs would pass, since the loop body would not
  // run. The tests in this file use four by name: demo.json, cube.json, tessellated-part.json and
  // solid-with-void.json.
  EXPECT_GE(files, 4);
}

// The demo exists twice, once built in code and once as a shipped file. This test ties them
// together, so a change to one needs the same change to the other.
TEST(DesignFile, BuiltInDemoIsTheShippedDemo) {
  QORDXDesign demo = BuildBuiltInDesign("demo");
  ASSERT_TRUE(demo);
  EXPECT_EQ(json::parse(WriteDesignText(demo)), json::parse(ReadText(kDesigns / "demo.json")));
  // An unknown name yields an empty design handle, which callers have to test for.
  EXPECT_FALSE(BuildBuiltInDesign("no such design"));
  // Compares the complete list, so adding a built-in design means extending this expectation.
  EXPECT_EQ(QORExchangeBuiltInDesignNames(), std::vector<std::string_view>{"demo"});
}

TEST(DesignFile, SavedFileLoadsAgain) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const fs::path path = fs::temp_directory_path() / ("h7-design-" + std::to_string(::getpid()) + ".json");
  std::string error;
  QORDXDesign demo = BuildBuiltInDesign("demo");
  ASSERT_TRUE(SaveDesignFile(demo, path.string(), error)) << error;
  QORDXDesign again = LoadDesignFile(path.string(), error);
  // Removed before the ASSERT below, which returns from the test when it fails and would leave the
  // file behind.
  fs::remove(path);
  ASSERT_TRUE(again) << error;
  // Both sides come from the writer, so the texts themselves can be compared and not just their
  // JSON values.
  EXPECT_EQ(WriteDesignText(again), WriteDesignText(demo));

  // The folder does not exist, so the file cannot be created, and the save has to report that
  // through its result and the message.
  EXPECT_FALSE(SaveDesignFile(demo, "/no/such/folder/design.json", error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
  EXPECT_FALSE(LoadDesignFile("/no/such/design.json", error));
  // The variable still held the message of the failed save. Comparing the whole text shows that a
  // failed load replaces the old message and does not append to it.
  EXPECT_EQ(error, "design '/no/such/design.json': cannot be read");
}

TEST(DesignFile, EveryShippedDesignSavedAndLoadedAgainIsTheSame) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kDesigns)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string error;
    const QORDXDesign design = LoadDesignFile(entry.path().string(), error);
    ASSERT_TRUE(design) << error;
    // Each turn of the loop uses the same name, which works because the file is removed again
    // before the next design is saved.
    const fs::path saved = fs::temp_directory_path() / ("h7-saved-" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(SaveDesignFile(design, saved.string(), error)) << error;
    const QORDXDesign again = LoadDesignFile(saved.string(), error);
    // The saved bytes must be read before the file is removed, because the comparison below needs
    // them.
    const std::string savedText = ReadText(saved);
    fs::remove(saved);
    ASSERT_TRUE(again) << error;
    // The same design: written again, byte for byte the file it was read from.
    EXPECT_EQ(WriteDesignText(again), savedText);
    // The check above compares the reloaded design with the saved file; this one compares it with
    // the design before saving. A save that dropped a field would pass the first check and fail
    // here.
    EXPECT_EQ(WriteDesignText(again), WriteDesignText(design));
  }
}

// The shipped designs edited in one place: the modeller refuses what no modeller makes, with the
// line and the field of the element at fault.
TEST(DesignFile, TheModellerRefusesWhatNoModellerMakes) {
  // One edit to a shipped design and the message it must cause. The text in from must match the
  // file character for character, including its spacing, and its first occurrence is the one
  // replaced.
  struct Case {
    const char* design;
    const char* from;
    const char* to;
    const char* message;  // after "products[0].representations[0]."
  };
  // No replacement holds a line break, so the line numbers are those of the shipped files, and
  // reformatting a design shifts them. Indices in the messages count from 0. For example, taking
  // face 5 out of the cube's shell leaves edge 4 used once, since that face's loop [8, 6, [10,
  // true], [4, true]] held its other use. Writing 3 for [3, true] turns that edge round, so use 1
  // (edge 7) ends 10 mm from where use 2 (edge 3) starts.
  const Case cases[] = {
      // Beyond the size box, below the resolution.
      {"cube.json", "[0, 10, 10], [10, 10, 10]", "[0, 10, 10], [10, 10, 1e308]",
       "line 36: {}vertices[7][2]: 1e+308 lies beyond the modeller's size box (\u00b11e+09 mm)"},
      {"cube.json", "{\"curve\": 0, \"start\": 0, \"end\": 1, \"range\": [0, 1]}",
       "{\"curve\": 0, \"start\": 0, \"end\": 1, \"range\": [0, 1e300]}",
       "line 39: {}edges[0].range[1]: 1e+300 lies beyond the modeller's size box (\u00b11e+09)"},
      {"cube.json", "{\"line\": {\"point\": [0, 0, 0], \"direction\": [10, 0, 0]}}",
       "{\"line\": {\"point\": [0, 0, 0], \"direction\": [1e-200, 0, 0]}}",
       "line 13: {}curves[0].line.direction: a direction of length 1e-200, below the modeller's resolution (1e-06)"},
      {"tessellated-part.json", "\"vertices\": [[0, 0, 0], [0, 10, 0]", "\"vertices\": [[0, 0, 1e19], [0, 10, 0]",
       "line 11: {}nodes[0].vertices[0][2]: 1e+19 lies beyond the modeller's size box (\u00b11e+09 mm)"},
      // What the writers cannot take.
      {"cube.json", "{\"surface\": 5, \"loops\": [[8, 6, [10, true], [4, true]]], \"name\": \"left\"}",
       "{\"surface\": 5, \"loops\": [], \"name\": \"left\"}",
       "line 58: {}faces[5].loops: a face without a loop: a loop bounds every face"},
      {"cube.json", "{\"faces\": [0, 1, 2, 3, 4, 5]}", "{\"faces\": [0, 1, 2, 3, 4, 5]}, {\"faces\": []}",
       "line 61: {}shells[1].faces: a shell without a face (nor facets)"},
      // Topology that no modeller makes.
      {"cube.json", "{\"faces\": [0, 1, 2, 3, 4, 5]}", "{\"faces\": [0, 1, 2, 3, 4]}",
       "line 64: {}volumes[0].shells[0]: shell 0 is not closed: edge 4 is used once (a volume's shell uses each of "
       "its edges twice, once each way)"},
      {"cube.json", "\"loops\": [[2, 7, [3, true], [6, true]]]", "\"loops\": [[2, 7, 3, [6, true]]]",
       "line 54: {}faces[1].loops[0]: the loop does not close: its use 1 ends 10 mm from where its use 2 starts (the "
       "modeller's tolerance is 0.001 mm)"},
      {"cube.json", "{\"faces\": [0, 1, 2, 3, 4, 5]}", "{\"faces\": [0, 1, 2, 3, 4, 5, 2]}",
       "line 61: {}shells[0].faces[6]: face 2 is listed twice in the shell"},
      {"solid-with-void.json", "{\"shells\": [0, 1], \"name\": \"hollow block\"", "{\"shells\": [1, 0], \"name\": \"hollow block\"",
       "line 113: {}volumes[0].shells[1]: void shell 0 reaches beyond the box of the outer shell (a void lies inside "
       "its solid)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.design) + ": " + c.to);
    std::string text = ReadText(kDesigns / c.design);
    const std::size_t at = text.find(c.from);
    // Stops when the shipped file no longer holds the text to edit. Otherwise replace would throw
    // on the npos position, and the cause would be harder to see.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    std::string message = c.message, error;
    // Puts the common start of the field path in place of the two characters "{}". Each message in
    // the table must hold that mark, or find returns npos and replace throws.
    message.replace(message.find("{}"), 2, "products[0].representations[0].");
    EXPECT_FALSE(ReadDesignText(text, error));
    // The full message is compared, so the line, the field path and the wording are all fixed by
    // the table.
    EXPECT_EQ(error, message);
  }
}

// These texts are valid JSON with a wrong content; broken syntax has its own tests below. The
// message has three parts: the line, the path of the field from the top level, and the reason.
TEST(DesignFile, MalformedDesignsNameTheLineAndTheField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Lines are counted from the \n in each text. A wrong value is reported at its own line, a
  // missing field at the line of the object that lacks it, and a duplicate at the second
  // occurrence. Several cases name a part "p" that no product defines and still expect another
  // fault, so the table also fixes which fault is reported first. One case defines its product
  // after the representation that refers to it: such a forward reference is accepted, and the
  // unknown feature is the fault.
  const Case cases[] = {
      {"[1, 2]", "line 1: (top level): a design is a JSON object"},
      {"{\n  \"name\": \"x\",\n  \"products\": [\n    { \"id\": 5 }\n  ]\n}", "line 4: products[0].id: expected a text"},
      {"{\n  \"products\": [ { \"id\": \"a\",\n    \"colour\": \"red\" } ]\n}", "line 3: products[0].colour: unknown field"},
      {"{\n  \"products\": [\n    { \"name\": \"no id\" }\n  ]\n}", "line 3: products[0].id: missing (required)"},
      {"{ \"products\": [\n  { \"id\": \"a\", \"instances\": [\n    { \"product\": \"b\" } ] } ] }",
       "line 3: products[0].instances[0].product: unknown product 'b'"},
      {"{ \"products\": [\n  { \"id\": \"a\" },\n  { \"id\": \"a\" } ] }",
       "line 3: products[1].id: a product keyed 'a' is already given"},
      {"{ \"products\": [ { \"id\": \"a\" },\n  { \"id\": \"b\", \"instances\": [ { \"product\": \"a\",\n"
       "    \"rotation\": [1, 0, 0] } ] } ] }",
       "line 3: products[1].instances[0].rotation: expected an array of 9 numbers"},
      {"{ \"products\": [ { \"id\": \"a\", \"instances\": [\n  { \"product\": \"a\" } ] } ] }",
       "line 2: products[0].instances[0].product: 'a' contains 'a': a product cannot contain itself"},
      {"{ \"products\": [ { \"id\": \"a\",\n  \"representations\": [ { \"type\": \"Brep\" } ] } ] }",
       "line 2: products[0].representations[0].type: unknown representation type 'Brep'"},
      {"{ \"products\": [ { \"id\": \"a\", \"source\": 1.5 } ] }", "line 1: products[0].source: expected an integer"},
      {"{ \"products\": [ { \"id\": \"a\", \"plm\": { \"owner\": [[\"PERSON\"]] } } ] }",
       "line 1: products[0].plm.owner[0]: expected a [key, value] pair of texts"},
      {"{ \"products\": [ { \"id\": \"a\", \"materials\": [\"Gold\"] } ] }",
       "line 1: products[0].materials[0]: unknown material 'Gold'"},
      {"{ \"roots\": [\"ghost\"] }", "line 1: roots[0]: unknown product 'ghost'"},
      {"{\n  \"name\": \"a\",\n  \"name\": \"b\"\n}", "line 3: name: duplicate field"},
      // Semantic PMI of an annotation set.
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\",\n  \"datums\": [ { \"id\": \"A\",\n"
       "    \"part\": \"ghost\" } ] } ] }",
       "line 3: representations[0].datums[0].part: unknown product 'ghost'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\",\n  \"datums\": [ { \"id\": \"A\", "
       "\"part\": \"p\",\n    \"feature\": \"f\" } ] } ], \"products\": [ { \"id\": \"p\" } ] }",
       "line 3: representations[0].datums[0].feature: no shape aspect is given the id 'f'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\",\n  \"shape_aspects\": [ { \"id\": \"A\", "
       "\"part\": \"p\" } ],\n  \"datums\": [ { \"id\": \"A\", \"part\": \"p\" } ] } ] }",
       "line 3: representations[0].datums[0].id: an aspect or item 'A' is already given"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"datum_systems\": [\n  { \"id\": \"S\", "
       "\"part\": \"p\", \"compartments\": [ {}, {}, {}, {} ] } ] } ] }",
       "line 2: representations[0].datum_systems[0].compartments: a datum system has three compartments at most"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"datum_targets\": [\n  { \"id\": \"T\", "
       "\"part\": \"p\" } ],\n  \"datum_systems\": [ { \"id\": \"S\", \"part\": \"p\", \"compartments\": [\n"
       "    { \"label\": \"A\", \"datum\": \"T\" } ] } ] } ] }",
       "line 4: representations[0].datum_systems[0].compartments[0].datum: 'T' is no datum"},
      // Dimensions and geometric tolerances.
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_sizes\": [\n"
       "  { \"id\": \"D\", \"part\": \"p\", \"applies_to\": [\"ghost\"] } ] } ] }",
       "line 2: representations[0].dimensional_sizes[0].applies_to[0]: no shape aspect is given the id 'ghost'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"datums\": [ { \"id\": \"D\", "
       "\"part\": \"p\" } ],\n  \"dimensional_sizes\": [ { \"id\": \"D\", \"part\": \"p\" } ] } ] }",
       "line 2: representations[0].dimensional_sizes[0].id: an aspect or item 'D' is already given"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_sizes\": [\n"
       "  { \"id\": \"D\", \"part\": \"p\", \"values\": [\n    { \"unit\": \"mm\" } ] } ] } ] }",
       "line 3: representations[0].dimensional_sizes[0].values[0].value: missing (required)"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_sizes\": [\n"
       "  { \"id\": \"D\", \"part\": \"p\", \"values\": [ { \"value\": 1,\n    \"decimals\": -2 } ] } ] } ] }",
       "line 3: representations[0].dimensional_sizes[0].values[0].decimals: expected a count of decimals, 0 or more"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_sizes\": [\n"
       "  { \"id\": \"D\", \"part\": \"p\", \"tolerances\": [\n    { \"lower\": { \"value\": -1 } } ] } ] } ] }",
       "line 3: representations[0].dimensional_sizes[0].tolerances[0]: a tolerance gives its lower and its upper "
       "deviation"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_sizes\": [\n"
       "  { \"id\": \"D\", \"part\": \"p\", \"fits\": [\n    [\"h\", \"7\"] ] } ] } ] }",
       "line 3: representations[0].dimensional_sizes[0].fits[0]: expected the four texts of limits and fits: "
       "deviation, grade, fitting type and the fourth"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"dimensional_locations\": [\n"
       "  { \"id\": \"L\", \"part\": \"p\", \"elements\": [\n    { \"origin\": \"nowhere\" } ] } ] } ] }",
       "line 3: representations[0].dimensional_locations[0].elements[0].origin: no shape aspect is given the id "
       "'nowhere'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"geometric_tolerances\": [\n"
       "  { \"id\": \"T\", \"part\": \"p\", \"type\": \"PositionTolerance\", \"elements\": [ {},\n"
       "    { \"segment\": \"U\" } ] } ] } ] }",
       "line 3: representations[0].geometric_tolerances[0].elements[1].segment: no geometric tolerance is given the "
       "id 'U'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"geometric_tolerances\": [\n"
       "  { \"id\": \"T\", \"part\": \"p\", \"type\": \"FlatnessTolerance\",\n    \"applied_item\": \"X\" } ] } ] }",
       "line 3: representations[0].geometric_tolerances[0].applied_item: no PMI item is given the id 'X'"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"geometric_tolerances\": [\n"
       "  { \"id\": \"T\", \"part\": \"p\" } ] } ] }",
       "line 2: representations[0].geometric_tolerances[0].type: missing (required)"},
      {"{ \"representations\": [ { \"type\": \"AnnotationSetRepresentation\", \"geometric_tolerances\": [\n"
       "  { \"id\": \"T\", \"part\": \"p\", \"type\": \"PositionTolerance\", \"elements\": [ { \"zones\": [\n"
       "    { \"form\": \"within_a_cylinder\", \"length\": 3 } ] } ] } ] } ] }",
       "line 3: representations[0].geometric_tolerances[0].elements[0].zones[0].length: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ReadDesignText(c.text, error));
    EXPECT_EQ(error, c.message);
  }
}

// Here only the start of the message is fixed, namely the line and the field being read; the
// parser's own wording follows it.
TEST(DesignFile, SyntaxErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  const Case cases[] = {
      {"{\n  \"name\": \"x\",\n  \"products\": [\n    { \"id\": \"a\" }\n    { \"id\": \"b\" }\n  ]\n}",
       "line 5: products: "},
      {"{\n  \"name\": \"unterminated\n}", "line 2: name: "},
      {"", "line 1: (top level): "},
      {"{ \"name\": \"x\" } trailing", "line 1: (top level): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ReadDesignText(c.text, error));
    EXPECT_TRUE(error.starts_with(c.prefix)) << error;
    // The prefix alone is not enough: some reason has to follow it.
    EXPECT_GT(error.size(), std::string(c.prefix).size()) << error;
  }
  // A file's message names the file first.
  const fs::path path = fs::temp_directory_path() / ("h7-bad-" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary, so it is closed and its content written out at the end of this
  // statement, before the file is loaded.
  std::ofstream(path) << "{\n  \"products\": 3\n}\n";
  std::string error;
  EXPECT_FALSE(LoadDesignFile(path.string(), error));
  fs::remove(path);
  // The path stands inside the quotes exactly as it was passed in, followed by the same message
  // that reading the text directly gives.
  EXPECT_EQ(error, "design '" + path.string() + "': line 2: products: expected an array");
}

// Runs of whitespace of every length, mixed with tabs, returns and newlines, across the reader's
// eight-byte steps and up to the end of the text: the fault after them is found where nlohmann's
// JSON parser finds it (its messages below, as it wrote them for these texts).
TEST(DesignFile, SyntaxErrorsAfterWhitespaceRunsNameTheirColumn) {
  // The message is checked at both ends: our line prefix at the start and the parser's text at the
  // end. What stands between them, the field, is left unchecked here.
  struct Case {
    const char* text;
    const char* line;  // our prefix: the line of the fault
    const char* message;
  };
  // Columns count from 1, start again after a newline, and take a tab as one column. In the first
  // case 11 blanks stand before the bracket, so it is at column 12. In the last, 8 blanks, a tab
  // and 8 blanks put the x at column 18. A whitespace run that is skipped with a wrong count would
  // shift these numbers.
  const Case cases[] = {
      {"{\n             \"name\": \"x\"\n           ]", "line 3: ",
       "parse error at line 3, column 12: syntax error while parsing object - unexpected ']'; expected '}'"},
      {"{\"name\":\t\r\n                    \"x\" ,                 \"roots\": []}x", "line 2: ",
       "parse error at line 2, column 55: syntax error while parsing value - invalid literal; last read: "
       "'\"roots\": []}x'; expected end of input"},
      {"{\"name\": \"x\"                 ", "line 1: ",
       "parse error at line 1, column 30: syntax error while parsing object - unexpected end of input; expected '}'"},
      {"{\"roots\": [       \n\n\t        ,]}", "line 3: ",
       "parse error at line 3, column 10: syntax error while parsing value - unexpected ','; expected '[', '{', or a "
       "literal"},
      {"{\"name\"                :1}        \r\n        \t        x", "line 2: ",
       "parse error at line 2, column 18: syntax error while parsing value - invalid literal; last read: "
       "'1}        <U+000D><U+000A>        <U+0009>        x'; expected end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ReadDesignText(c.text, error));
    EXPECT_TRUE(error.starts_with(c.line)) << error;
    EXPECT_TRUE(error.ends_with(c.message)) << error;
  }
  // The same design with no whitespace and with runs of 0 to 20 blanks between all its tokens.
  const std::string compact = "{\"name\":\"w\",\"products\":[{\"id\":\"a\",\"name\":\"b\"}],\"roots\":[\"a\"]}";
  std::string error;
  const QORDXDesign expected = ReadDesignText(compact, error);
  ASSERT_TRUE(expected) << error;
  const std::string reference = WriteDesignText(expected);
  // The compact text stands for a run of 0. Up to 20, the runs go past two steps of eight bytes
  // and end at different places within a step.
  for (int run = 1; run <= 20; ++run) {
    std::string spaced;
    for (const char c : compact) {
      if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',') {
        // Mixes the kinds of whitespace by position: tabs at k = 3, 10 and 17, newlines at 5 and
        // 16, a return at 9, and blanks elsewhere. Runs shorter than 4 are therefore all blanks.
        for (int k = 0; k < run; ++k) spaced += k % 7 == 3 ? '\t' : k % 11 == 5 ? '\n' : k % 13 == 9 ? '\r' : ' ';
        spaced += c;
        // The run after the character is plain blanks. Between two neighbouring marks, as in "[{",
        // both runs meet and give up to 40 characters, and the text also begins and ends with
        // whitespace.
        spaced.append(static_cast<std::size_t>(run), ' ');
      } else {
        spaced += c;
      }
    }
    SCOPED_TRACE(spaced);
    const QORDXDesign design = ReadDesignText(spaced, error);
    ASSERT_TRUE(design) << error;
    // The written text must match that of the compact design exactly, so whitespace between tokens
    // leaves no trace in what was read.
    EXPECT_EQ(WriteDesignText(design), reference);
  }
}

}  // namespace
