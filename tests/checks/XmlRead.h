#pragma once
// A reader of AP242 XML files of our own, over libxml2's parser (sharing nothing with the
// module's writer): the element tree as written, a check of the file's references (every "uid"
// unique, every "uidRef", "idRoleRef" and "idContextRef" naming a "uid" of the same file), and
// the product structure it holds: header, parts with their versions and views (with their
// document assignments), the usages with their occurrences and placements, and the files.
//
//   const xmlcheck::Document doc = xmlcheck::ReadFile(path);     // throws on a malformed file
//   EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
//   const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xmlcheck {

struct Element {
  std::string name;  // as written, prefix included
  std::vector<std::pair<std::string, std::string>> attributes;  // in the file's order
  std::string text;  // the character data directly inside the element
  std::vector<Element> children;
  int line = 0;

  const std::string* Attr(std::string_view attribute) const;  // null when absent
  std::string AttrOr(std::string_view attribute, std::string fallback = {}) const;
  const Element* Child(std::string_view childName) const;  // the first one; null when none
  std::vector<const Element*> ChildrenNamed(std::string_view childName) const;
  std::vector<std::string> ChildNames() const;
};

struct Document {
  bool declared = false;  // the file starts with an XML declaration
  std::string version, encoding;
  Element root;
};

// Throws std::runtime_error naming the file and libxml2's message for a file that is not well
// formed; no external entity or network access.
Document ReadFile(const std::string& path);
Document ReadText(std::string_view text);

// One line per fault, empty for a file whose references all resolve.
std::vector<std::string> CheckReferences(const Document& document);

// An "Identifier" with its role read through the role class it refers to.
struct Identifier {
  std::string uid, id;
  std::string role;     // the "id" of the role class's "Id"; empty without "idRoleRef"
  std::string context;  // "idContextRef" as written
};

struct Occurrence {
  std::string uid, type, id;  // id: the "Id"'s "id" attribute, else its first identifier's
  std::vector<Identifier> identifiers;
};

// A "DocumentAssignment": the uid of the document or file it assigns and its role.
struct DocumentAssignment {
  std::string uid, assigned, role;
};

struct PartView {
  std::string uid, type, initialContext, assemblyType;
  std::vector<DocumentAssignment> documents;
  std::vector<std::string> classifications;  // uidRefs of "ClassifiedAs"
  std::vector<Occurrence> occurrences;
};

struct PartVersion {
  std::string uid, id, description;
  std::vector<Identifier> identifiers;
  std::vector<PartView> views;
};

struct Part {
  std::string uid, id, name;
  std::vector<std::string> types;
  std::vector<Identifier> identifiers;
  std::vector<PartVersion> versions;
};

// A "ViewOccurrenceRelationship": the parent view it is under, the occurrence it relates to and
// the view holding that occurrence, and its placement as written.
struct Usage {
  std::string uid, type, description, relationType;
  std::string parentView, occurrence, childView;
  bool placed = false;  // a "CartesianTransformation" with both texts
  std::string rotationText, translationText;
  std::array<double, 9> rotation{};  // as written: three columns
  std::array<double, 3> translation{};
};

// A "File" of the data container: its type, file type, identification, location (folder text
// and "id") and the format property it refers to, with that property's data format and
// character code.
struct File {
  std::string uid, type, fileType;
  std::vector<Identifier> identifiers;
  std::string locationId, location;
  std::string formatUid, dataFormat, characterCode;
  std::vector<std::string> geometryTypes;  // uidRefs of its content's classifications
};

struct Header {
  std::vector<std::string> children;  // names in the file's order
  std::string name, timeStamp, author, organization, preprocessor, originatingSystem, authorization;
  std::vector<std::string> documentation;
};

struct ProductStructure {
  std::string rootName;
  std::vector<std::pair<std::string, std::string>> rootAttributes;
  Header header;
  std::vector<std::string> dataContainerChildren;  // names in the file's order
  std::vector<Part> parts;
  std::vector<Usage> usages;
  std::vector<File> files;

  const Part* PartById(std::string_view id) const;
  const File* FileByUid(std::string_view uid) const;
  // The part and version of a view; nulls when no view has that uid.
  std::pair<const Part*, const PartVersion*> OwnerOfView(std::string_view viewUid) const;
  const Occurrence* OccurrenceByUid(std::string_view uid) const;
};

// Throws std::runtime_error for a file without "Header" or "DataContainer" under its root, or
// a number that does not read as one in a placement.
ProductStructure ReadProductStructure(const Document& document);

}  // namespace xmlcheck
