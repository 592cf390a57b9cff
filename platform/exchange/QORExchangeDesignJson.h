#pragma once
// Shared by the readers and writers of design files (not part of their interface): the checked
// access to JSON values that names the line and the field of a fault, and the reading and writing
// of the geometry of representations (bodies, tessellations, annotations).
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesignParser.h"
#include "QORExchangeMemAnnotation.h"
#include "QORExchangeMemEffectivity.h"
#include "QORIExchangeAnnotationSet.h"
#include "QORExchangeMemKinematics.h"
#include "QORExchangeMemMotion.h"
#include "QORExchangeMemTessellation.h"

// Internal to the platform library (see QORExchangeDesignParser.h).
#pragma GCC visibility push(hidden)
namespace qor_design {

using ojson = nlohmann::ordered_json;

struct DesignError {
  std::string message;
};

// Checked access to the fields of JSON objects; every fault throws DesignError with the line.
class JsonReader {
 public:
  explicit JsonReader(const LineIndex& lines) : lines_(&lines) {}

  [[noreturn]] void Fail(const Path& path, const std::string& message) const;
  // The line of a field (or of its nearest enclosing field).
  int LineOf(const Path& path) const { return lines_->LineOf(path.Offset()); }
  const LineIndex& Lines() const { return *lines_; }
  // The message for a coordinate, length or parameter beyond the modeller's size box.
  static std::string BeyondTheBox(double value, const char* unit = " mm");

  // Refuses a member that is none of `allowed` and `more`; true when any member is one of `more`.
  bool Keys(const Value& object, const Path& path, std::initializer_list<std::string_view> allowed,
            std::initializer_list<std::string_view> more = {}) const;
  QORUnicodeString Text(const Value& object, const Path& path, std::string_view key, bool required = false) const;
  int Integer(const Value& object, const Path& path, std::string_view key, int fallback) const;
  bool Bool(const Value& object, const Path& path, std::string_view key, bool fallback) const;
  // A finite number; `fallback` when absent, a fault when required and absent.
  double Real(const Value& object, const Path& path, std::string_view key, double fallback,
              bool required = false) const;
  double RealValue(const Value& value, const Path& path) const;
  // `n` finite numbers into `values`; false when absent.
  bool Numbers(const Value& object, const Path& path, std::string_view key, double* values, std::size_t n) const;
  void NumbersOf(const Value& value, const Path& path, double* values, std::size_t n) const;
  // An array of numbers of any length (knots, weights).
  std::vector<double> NumberList(const Value& object, const Path& path, std::string_view key, bool required) const;
  // An array of triples, flattened; `count` triples at least.
  std::vector<double> Triples(const Value& object, const Path& path, std::string_view key, std::size_t count,
                              bool required) const;
  const Value* Array(const Value& object, const Path& path, std::string_view key) const;
  const Value* Object(const Value& object, const Path& path, std::string_view key) const;

  template <class F>
  void EachObject(const Value& object, const Path& path, std::string_view key, F&& f) const {
    const Value* array = Array(object, path, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      const Path at = Index(path, key, i);
      if (!(*array)[i].is_object()) Fail(at, "expected an object");
      f((*array)[i], at);
    }
  }

  // The five lists of user properties (name, value, type, formatted, group).
  void PropertyLists(const Value& object, const Path& path, std::string_view key,
                     QORExchangePropertyLists& lists) const;

 protected:
  const LineIndex* lines_;
};

// Values kept beyond their record (bodies and structures linked at the end of their
// representation, instances at the end of the design), with the path of each.
class KeptRecords {
 public:
  explicit KeptRecords(std::string_view text) : text_(text) {}
  struct Record {
    std::string key, path;
    Value value;
  };
  const Record& Keep(std::string key, const Value& value, const Path& path) {
    records_.push_back({std::move(key), path.Text(), arena_.Copy(value, text_)});
    return records_.back();
  }
  const std::deque<Record>& Records() const { return records_; }

 private:
  std::string_view text_;
  Arena arena_{1024};
  std::deque<Record> records_;  // kept where they are: links point at them
};

// Builds the bodies of one boundary representation from the elements of its arrays, in the order
// they are read; an element refers only to elements read before it, except that bodies, body
// structures and the top-level items are linked when the representation ends.
class BodyReader : public JsonReader {
 public:
  explicit BodyReader(const LineIndex& lines);
  ~BodyReader();

  // Whether `key` is an array of elements of a boundary representation.
  static bool IsBodyArray(std::string_view key);
  // One element of the array `key`, at `path`.
  void Element(std::string_view key, const Value& value, const Path& path);
  // Links what was kept for the end.
  QORExchangeMemBoundaryRepresentation_var Finish(const QORUnicodeString& name);

 private:
  struct Topology;
  KeptRecords kept_;
  // The array of the last element read: the elements of one array come one after the other.
  std::string_view lastKey_;
  std::size_t lastArray_ = 0;
  std::unique_ptr<Topology> topology_;
  QORExchangeMemBoundaryRepresentation_var representation_;
  QORExchangeBodyBuilder builder_;
};

// Writes the element arrays of a boundary representation as members of the representation's
// object (each array on its own lines, one element a line), `indent` spaces in.
void WriteBodies(std::ostream& out, const QORExchangeMemBoundaryRepresentation& representation, int indent);

// Builds a tessellated representation from the elements of its "nodes" array, one at a time; a
// node refers only to nodes read before it.
class TessReader : public JsonReader {
 public:
  explicit TessReader(const LineIndex& lines);
  void Node(const Value& value, const Path& path);
  // Takes the "roots" of the representation's object.
  QORExchangeMemTessellatedRepresentation_var Finish(const Value& entry, const Path& path,
                                                    const QORUnicodeString& name);

 private:
  QORExchangeMemTessellatedRepresentation_var representation_;
  std::vector<QORExchangeMemTessNode*> nodes_;
};

// A semantic annotation's "graphic" key, linked once the whole document is read.
struct SemanticLink {
  QORExchangeMemSemanticAnnotation* annotation;
  std::string path;
  int line;
};

// The other kinds, read from the representation's object.
void ReadCameras(const JsonReader& r, const Value& entry, const Path& path,
                 QORExchangeMemBoundaryRepresentation& representation);
QORExchangeMemAnnotationRepresentation_var ReadAnnotations(const JsonReader& r, const Value& entry, const Path& path,
                                                           const QORUnicodeString& name);
QORExchangeMemSemanticRepresentation_var ReadSemantics(const JsonReader& r, const Value& entry, const Path& path,
                                                       const QORUnicodeString& name, std::vector<SemanticLink>& links);
QORExchangeMemStreamRepresentation_var ReadStream(const JsonReader& r, const Value& entry, const Path& path,
                                                  const QORUnicodeString& name);
// The part of a PMI aspect or item (a product key), linked once every product is read: its part
// record and the name of its geometry file.
struct PMIPartLink {
  std::string product;
  std::string path;
  int line;
  QORExchangePMIPartRecord* part;
  QORUnicodeString* file;
};
// Whether an "AnnotationSetRepresentation" gives semantic PMI, and the representation read from it.
bool HasAnnotationSetPMI(const Value& entry);
QORExchangeMemAnnotationSetRepresentation_var ReadAnnotationSetPMI(const JsonReader& r, const Value& entry,
                                                                   const Path& path, const QORUnicodeString& name,
                                                                   std::vector<PMIPartLink>& parts);
// The PMI fields of the representation's object, each on a line of its own.
void WriteAnnotationSetPMI(std::ostream& out, const QORExchangeMemAnnotationSetRepresentation& representation,
                           int indent);
// The dimensions and geometric tolerances of an annotation set: what they read from the rest of
// the representation's PMI (QORExchangeDesignPMIDimensions.cpp).
struct PMIDimensionLookup {
  std::function<QORUnicodeString(const Value&, const Path&)> identifier;  // the object's id, made unique
  std::function<std::string(const Value&, const Path&, QORExchangePMIPartRecord*)> part;
  std::function<QORBaseUnknown_var(const std::string&, const Path&)> aspect, item;
};
inline constexpr std::string_view kPMIDimensionKeys[] = {"dimensional_sizes", "dimensional_locations",
                                                         "geometric_tolerances"};
void ReadPMIDimensions(const JsonReader& r, const Value& entry, const Path& path,
                       QORExchangeMemAnnotationSetRepresentation& representation, const PMIDimensionLookup& lookup);
void WritePMIDimensions(std::ostream& out, const QORExchangeMemAnnotationSetRepresentation& representation,
                        int indent);
// Fills the part records; throws DesignError for a product key that `find` does not know.
void LinkPMIParts(const std::vector<PMIPartLink>& parts,
                  const std::function<QORExchangeMemProduct*(const std::string&)>& find);
// Points each link at the annotation node of the document's "3dTessellatedAnnotationRepresentation"
// that its key names; throws DesignError for a key that names none.
void LinkSemantics(QORExchangeMemInputDocument& document, const std::vector<SemanticLink>& links);

// Writers of the same, members of the representation's object as WriteBodies writes them.
void WriteCameras(std::ostream& out, const QORExchangeMemBoundaryRepresentation& representation, int indent);
void WriteTessellation(std::ostream& out, const QORExchangeMemTessellatedRepresentation& representation, int indent);
// `semantics`: the document's semantic annotations, whose presentations get keys.
void WriteAnnotations(std::ostream& out, const QORExchangeMemAnnotationRepresentation& representation, int indent,
                      const QORExchangeMemSemanticRepresentation* semantics = nullptr);
void WriteSemantics(std::ostream& out, const QORExchangeMemSemanticRepresentation& representation,
                    const QORExchangeMemAnnotationRepresentation* graphics, int indent);
void WriteStream(std::ostream& out, const QORExchangeMemStreamRepresentation& representation, int indent);

// Configuration data: an effectivity element (an instance's "effectivities", a filter's
// "criteria"), and the input's "configuration", "alternates" and "filters", read once every
// product is known.
QORIExchangeEffectivityElement_var ReadEffectivity(const JsonReader& r, const Value& entry, const Path& path);
void ReadConfigurationData(const JsonReader& r, const Value& root, const Path& top, QORExchangeMemInputDocument& document,
                           const std::function<QORExchangeMemProduct&(const std::string&, const Path&)>& findProduct);

// The same written back: whether a representation type is one of those the configuration data
// is read into, the "effectivities" of an instance (empty without), and the "configuration",
// "alternates" and "filters" members of the design (products named by `keyOf`).
bool IsConfigurationRepresentation(const QORUnicodeString& type);
ojson EffectivitiesOf(QORBaseUnknown* object);
ojson ConfigurationDataOf(QORIExchangeInputDocument& document, const std::function<std::string(QORBaseUnknown*)>& keyOf);
// An array of texts (`what` names an entry in the message of a fault; QORExchangeDesignKinematics.cpp).
QORListValQORUnicodeString TextList(const JsonReader& r, const Value& object, const Path& path, std::string_view key,
                                    const char* what);
// The joints and mechanisms of a "KinematicsRepresentation" (QORExchangeDesignKinematics.cpp).
QORExchangeMemKinematicsRepresentation_var ReadKinematics(const JsonReader& r, const Value& entry, const Path& path,
                                                          const QORUnicodeString& name);
void WriteKinematics(std::ostream& out, const QORExchangeMemKinematicsRepresentation& representation, int indent);
// The animations of a "Vorn_KINEMATIC_REPRESENTATION" (QORExchangeDesignMotions.cpp).
QORExchangeMemKinematicMotion_var ReadMotion(const JsonReader& r, const Value& entry, const Path& path,
                                             const QORUnicodeString& name);
void WriteMotion(std::ostream& out, const QORExchangeMemKinematicMotion& motion, int indent);

// The key a design file gives an annotation node: its own, else "@" and its creation number.
std::string AnnotationKey(const QORExchangeAnnotationNode& node, std::size_t creationNumber);

// PDM and life-cycle fields (QORExchangeDesignPDM.cpp): their reading into the in-memory objects
// and their writing back through the interfaces. Products take "documents", "extensions",
// "geolocation" and the life-cycle keys; instances the life-cycle keys ("lifecycle_data",
// "customized_type", "property_sets"); headers also "person", "organization", "kind", "files",
// "tessellated" and "lifecycle".
void ReadLifeCycleData(const JsonReader& r, const Value& object, const Path& path, QORExchangeMemPLMHolder& holder);
void ReadProductPDM(const JsonReader& r, const Value& object, const Path& path, QORExchangeMemProduct& product);
void ReadHeaderPDM(const JsonReader& r, const Value& header, const Path& path, QORExchangeMemInputDocument& document);
void PutLifeCycleData(ojson& out, QORBaseUnknown* object);
// The "plm" block of a holder and its writing back (QORExchangeDesignFile.cpp).
void ReadPLMBlock(const JsonReader& r, const Value& object, const Path& path, QORExchangeMemPLMHolder& holder);
void PutPLMBlock(ojson& out, QORBaseUnknown* object);
void PutProductPDM(ojson& out, QORBaseUnknown* product);
void PutHeaderPDM(ojson& block, QORIExchangeInputDocument* document);
// The "mechanisms" of a product (QORExchangeDesignMechanisms.cpp), read and written back.
void ReadProductMechanisms(const JsonReader& r, const Value& product, const Path& path, QORExchangeMemProduct& p);
void PutProductMechanisms(ojson& out, QORBaseUnknown* product);

}  // namespace qor_design
#pragma GCC visibility pop
