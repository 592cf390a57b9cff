#include "QORExchangeDesignFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QORTie.h"

namespace {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Parsing with line numbers: nlohmann's reader does not keep positions, so the text is fed to it
// through an iterator that tells how far it has read, and a SAX handler builds the tree while it
// notes the line of every field.

// Advances over the text and publishes the position of the next unread character.
struct TrackingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** next = nullptr;

  reference operator*() const { return *p; }
  TrackingIterator& operator++() {
    *next = ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.p == b.p; }
};

// Lines of byte offsets, counted forward as the reader goes.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  int LineOf(std::size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < scanned_) scanned_ = 0, line_ = 1;
    for (; scanned_ < offset; ++scanned_)
      if (text_[scanned_] == '\n') ++line_;
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  int line_ = 1;
};

class LineSax {
 public:
  LineSax(std::string_view text, const char** next, std::map<std::string, int>& lines)
      : begin_(text.data()), next_(next), counter_(text), lines_(lines) {}

  json& Root() { return root_; }
  const std::string& Error() const { return error_; }

  bool null() { return Put(json(nullptr)); }
  bool boolean(bool v) { return Put(json(v)); }
  bool number_integer(json::number_integer_t v) { return Put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
  bool string(json::string_t& v) { return Put(json(std::move(v))); }
  bool binary(json::binary_t&) { return Put(json()); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(json::string_t& k) {
    Frame& frame = stack_.back();
    if (frame.node->contains(k)) {
      error_ = "line " + std::to_string(Line()) + ": " + Member(frame.path, k) + ": duplicate field";
      return false;
    }
    key_ = std::move(k);
    lines_[Member(frame.path, key_)] = Line();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // The reader's own text carries its identifier and a column; the line is given in front.
    if (const auto colon = what.find(": "); what.starts_with("[json.exception") && colon != std::string::npos)
      what = what.substr(colon + 2);
    std::string field = stack_.empty() ? std::string() : stack_.back().path;
    if (!stack_.empty() && stack_.back().node->is_object() && !key_.empty()) field = Member(field, key_);
    error_ = "line " + std::to_string(counter_.LineOf(position == 0 ? 0 : position - 1)) + ": " +
             (field.empty() ? std::string("(top level)") : field) + ": " + what;
    return false;
  }

  static std::string Member(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

 private:
  struct Frame {
    json* node;
    std::string path;
  };

  int Line() {
    const auto read = static_cast<std::size_t>(*next_ - begin_);
    return counter_.LineOf(read == 0 ? 0 : read - 1);
  }

  // Puts a value where the reader stands; returns where it went and its path.
  json* Place(json&& value, std::string& path) {
    if (stack_.empty()) {
      root_ = std::move(value);
      path.clear();
      lines_[path] = Line();
      return &root_;
    }
    Frame& frame = stack_.back();
    if (frame.node->is_array()) {
      path = frame.path + "[" + std::to_string(frame.node->size()) + "]";
      lines_[path] = Line();
      frame.node->push_back(std::move(value));
      return &frame.node->back();
    }
    path = Member(frame.path, key_);
    json& slot = (*frame.node)[key_];
    slot = std::move(value);
    key_.clear();
    return &slot;
  }
  bool Put(json&& value) {
    std::string path;
    Place(std::move(value), path);
    return true;
  }
  bool Open(json&& container) {
    std::string path;
    json* node = Place(std::move(container), path);
    stack_.push_back({node, std::move(path)});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  const char* begin_;
  const char** next_;
  LineCounter counter_;
  std::map<std::string, int>& lines_;
  json root_;
  std::vector<Frame> stack_;
  std::string key_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Reading a design

struct DesignError {
  std::string message;
};

class DesignReader {
 public:
  explicit DesignReader(const std::map<std::string, int>& lines) : lines_(lines) {}

  QORDXDesign Read(const json& root) {
    if (!root.is_object()) Fail("", "a design is a JSON object");
    Keys(root, "", {"name", "path", "header", "representations", "materials", "products", "roots"});
    builder_.SetName(Text(root, "", "name"));
    builder_.SetPath(Text(root, "", "path"));
    if (const json* header = Object(root, "", "header")) Header(*header, "header", builder_.Document());
    Representations(root, "", [this]() -> QORExchangeMemInputDocument& { return builder_.Document(); });

    const json* materials = Array(root, "", "materials");
    for (std::size_t i = 0; materials && i < materials->size(); ++i) Material((*materials)[i], Index("materials", i));

    const json* products = Array(root, "", "products");
    std::vector<QORExchangeMemProduct*> made;
    for (std::size_t i = 0; products && i < products->size(); ++i)
      made.push_back(&Product((*products)[i], Index("products", i)));
    // Instances and materials name other products, which all exist by now.
    for (std::size_t i = 0; products && i < products->size(); ++i)
      Links((*products)[i], Index("products", i), *made[i]);

    const json* roots = Array(root, "", "roots");
    for (std::size_t i = 0; roots && i < roots->size(); ++i) {
      const std::string path = Index("roots", i);
      if (!(*roots)[i].is_string()) Fail(path, "expected a product key");
      builder_.AddRoot(FindProduct((*roots)[i].get<std::string>(), path));
    }
    return builder_.Build();
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& message) const {
    // A field that is missing has no line of its own: the nearest enclosing one is given.
    std::string at = path;
    auto line = lines_.find(at);
    while (line == lines_.end() && !at.empty()) {
      const auto cut = at.find_last_of(".[");
      at = cut == std::string::npos ? std::string() : at.substr(0, cut);
      line = lines_.find(at);
    }
    const int number = line == lines_.end() ? 1 : line->second;
    throw DesignError{"line " + std::to_string(number) + ": " + (path.empty() ? std::string("(top level)") : path) +
                      ": " + message};
  }

  static std::string Member(const std::string& path, const char* key) { return LineSax::Member(path, key); }
  static std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

  void Keys(const json& object, const std::string& path, std::initializer_list<const char*> allowed) const {
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) Fail(LineSax::Member(path, key), "unknown field");
    }
  }

  QORUnicodeString Text(const json& object, const std::string& path, const char* key, bool required = false) const {
    const auto it = object.find(key);
    if (it == object.end()) {
      if (required) Fail(Member(path, key), "missing (required)");
      return {};
    }
    if (!it->is_string()) Fail(Member(path, key), "expected a text");
    return QORUnicodeString(it->get<std::string>());
  }

  int Integer(const json& object, const std::string& path, const char* key, int fallback) const {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number_integer() || *it < INT32_MIN || *it > INT32_MAX) Fail(Member(path, key), "expected an integer");
    return it->get<int>();
  }

  bool Numbers(const json& object, const std::string& path, const char* key, double* values, std::size_t n) const {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    if (!it->is_array() || it->size() != n)
      Fail(Member(path, key), "expected an array of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i) {
      if (!(*it)[i].is_number()) Fail(Index(Member(path, key), i), "expected a number");
      values[i] = (*it)[i].get<double>();
    }
    return true;
  }

  const json* Array(const json& object, const std::string& path, const char* key) const {
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_array()) Fail(Member(path, key), "expected an array");
    return &*it;
  }

  const json* Object(const json& object, const std::string& path, const char* key) const {
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_object()) Fail(Member(path, key), "expected an object");
    return &*it;
  }

  // Each entry of an array of objects, checked to be an object.
  template <class F>
  void EachObject(const json& object, const std::string& path, const char* key, F&& f) const {
    const json* array = Array(object, path, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      const std::string at = Index(Member(path, key), i);
      if (!(*array)[i].is_object()) Fail(at, "expected an object");
      f((*array)[i], at);
    }
  }

  void Pairs(const json& object, const std::string& path, const char* key, QORListValQORUnicodeString& keys,
             QORListValQORUnicodeString& values) const {
    const json* array = Array(object, path, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      const json& pair = (*array)[i];
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        Fail(Index(Member(path, key), i), "expected a [key, value] pair of texts");
      keys.Append(QORUnicodeString(pair[0].get<std::string>()));
      values.Append(QORUnicodeString(pair[1].get<std::string>()));
    }
  }

  void PLM(const json& block, const std::string& path, QORExchangePLMData& plm) const {
    Keys(block, path, {"attributes", "approval", "date", "owner"});
    Pairs(block, path, "attributes", plm.attributeKeys, plm.attributeValues);
    if (const json* approval = Object(block, path, "approval")) {
      const std::string at = Member(path, "approval");
      Keys(*approval, at, {"status", "level", "date"});
      plm.SetApproval(Text(*approval, at, "status"), Text(*approval, at, "level"), Text(*approval, at, "date"));
    }
    plm.date = Text(block, path, "date");
    Pairs(block, path, "owner", plm.ownerKeys, plm.ownerValues);
  }

  void PLMAndLifeCycle(const json& object, const std::string& path, QORExchangeMemPLMHolder& holder) const {
    if (const json* plm = Object(object, path, "plm")) PLM(*plm, Member(path, "plm"), holder.PLM());
    EachObject(object, path, "lifecycle", [&](const json& entry, const std::string& at) {
      Keys(entry, at, {"value", "role", "organization"});
      holder.AddLifeCycleIdentifier(Text(entry, at, "value"), Text(entry, at, "role"), Text(entry, at, "organization"));
    });
  }

  void Header(const json& header, const std::string& path, QORExchangeMemInputDocument& document) const {
    Keys(header, path, {"id", "formation_id", "name", "description", "type", "format", "date", "box", "plm"});
    QORExchangeHeaderData& data = document.Header();
    data.identifier = Text(header, path, "id");
    data.formationIdentifier = Text(header, path, "formation_id");
    data.name = Text(header, path, "name");
    data.description = Text(header, path, "description");
    data.type = Text(header, path, "type");
    data.format = Text(header, path, "format");
    data.date = Text(header, path, "date");
    double box[6];
    if (Numbers(header, path, "box", box, 6)) data.SetBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    if (const json* plm = Object(header, path, "plm")) PLM(*plm, Member(path, "plm"), document.PLM());
  }

  // `document` is asked for only when there are representations: a product gets a document only
  // when the design gives it one.
  template <class GetDocument>
  void Representations(const json& object, const std::string& path, GetDocument&& documentOf) const {
    EachObject(object, path, "representations", [&](const json& entry, const std::string& at) {
      QORExchangeMemInputDocument& document = documentOf();
      Keys(entry, at, {"type", "name"});
      const QORUnicodeString type = Text(entry, at, "type", true);
      // The product structure is made from the products, never given as such.
      bool known = false;
      for (const char* t : kQORRepresentationTypes) known = known || (type == t && type != kQORProductStructureRepresentation);
      if (!known) Fail(Member(at, "type"), "unknown representation type '" + type.ToUTF8() + "'");
      QORIExchangeRepresentation_var existing;
      if (document.GetRepresentation(type, existing) == S_OK)
        Fail(Member(at, "type"), "the document already holds a " + type.ToUTF8());
      document.AddRepresentation(type, Text(entry, at, "name"));
    });
  }

  void Properties(const json& object, const std::string& path, const char* key, QORExchangeMemProduct& product,
                  bool user) const {
    EachObject(object, path, key, [&](const json& entry, const std::string& at) {
      Keys(entry, at, {"name", "value", "type", "formatted", "group"});
      QORUnicodeString name = Text(entry, at, "name", true);
      QORUnicodeString value = Text(entry, at, "value"), type = Text(entry, at, "type");
      QORUnicodeString formatted = Text(entry, at, "formatted"), group = Text(entry, at, "group");
      if (user)
        product.AddUserProperty(std::move(name), std::move(value), std::move(type), std::move(formatted), std::move(group));
      else
        product.AddPLMProperty(std::move(name), std::move(value), std::move(type), std::move(formatted), std::move(group));
    });
  }

  // The identification texts, source and number that products and materials share.
  void Identification(const json& object, const std::string& path, QORExchangeMemProduct& product) const {
    product.SetIdentification(Text(object, path, "id", true), Text(object, path, "version"), Text(object, path, "name"),
                              Text(object, path, "description"), Text(object, path, "nomenclature"));
    product.SetSource(Integer(object, path, "source", 2));
    product.SetNumber(Integer(object, path, "number", product.Number()));
  }

  void Material(const json& object, const std::string& path) {
    if (!object.is_object()) Fail(path, "expected an object");
    Keys(object, path, {"id", "version", "name", "description", "nomenclature", "source", "number"});
    QORExchangeMemMaterial& material = builder_.AddMaterial({});
    Identification(object, path, material);
    if (!materials_.emplace(material.Identifier().ToUTF8(), &material).second)
      Fail(Member(path, "id"), "a material '" + material.Identifier().ToUTF8() + "' is already given");
  }

  QORExchangeMemProduct& Product(const json& object, const std::string& path) {
    if (!object.is_object()) Fail(path, "expected an object");
    Keys(object, path,
         {"key", "id", "version", "name", "description", "nomenclature", "source", "number", "file_name",
          "representations", "document", "user_properties", "plm_properties", "plm", "lifecycle", "materials",
          "instances"});
    QORExchangeMemProduct& product = builder_.AddProduct({});
    Identification(object, path, product);
    product.SetKey(Text(object, path, "key"));
    if (!products_.emplace(product.Key().ToUTF8(), &product).second)
      Fail(Member(path, object.contains("key") ? "key" : "id"),
           "a product keyed '" + product.Key().ToUTF8() + "' is already given");
    product.SetFileName(Text(object, path, "file_name"));
    Representations(object, path, [&product]() -> QORExchangeMemInputDocument& { return product.Document(); });
    if (const json* document = Object(object, path, "document")) Header(*document, Member(path, "document"), product.Document());
    Properties(object, path, "user_properties", product, true);
    Properties(object, path, "plm_properties", product, false);
    PLMAndLifeCycle(object, path, product);
    return product;
  }

  QORExchangeMemProduct& FindProduct(const std::string& key, const std::string& path) const {
    const auto it = products_.find(key);
    if (it == products_.end()) Fail(path, "unknown product '" + key + "'");
    return *it->second;
  }

  void Links(const json& object, const std::string& path, QORExchangeMemProduct& product) const {
    const json* materials = Array(object, path, "materials");
    for (std::size_t i = 0; materials && i < materials->size(); ++i) {
      const std::string at = Index(Member(path, "materials"), i);
      if (!(*materials)[i].is_string()) Fail(at, "expected a material id");
      const auto it = materials_.find((*materials)[i].get<std::string>());
      if (it == materials_.end()) Fail(at, "unknown material '" + (*materials)[i].get<std::string>() + "'");
      product.AddMaterial(*it->second);
    }
    EachObject(object, path, "instances", [&](const json& entry, const std::string& at) {
      Keys(entry, at, {"id", "name", "product", "rotation", "translation", "plm", "lifecycle"});
      const QORUnicodeString key = Text(entry, at, "product", true);
      QORExchangeMemProduct& child = FindProduct(key.ToUTF8(), Member(at, "product"));
      double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, translation[3] = {0, 0, 0};
      Numbers(entry, at, "rotation", rotation, 9);
      Numbers(entry, at, "translation", translation, 3);
      const QORMathTransformation placement(QORMath3x3Matrix(rotation),
                                            QORMathVector(translation[0], translation[1], translation[2]));
      QORExchangeMemProductInstance* instance =
          product.AddInstance(child, Text(entry, at, "id"), Text(entry, at, "name"), placement);
      if (!instance)
        Fail(Member(at, "product"), "'" + key.ToUTF8() + "' contains '" + product.Key().ToUTF8() +
                                        "': a product cannot contain itself");
      PLMAndLifeCycle(entry, at, *instance);
    });
  }

  const std::map<std::string, int>& lines_;
  QORExchangeDesignBuilder builder_;
  std::map<std::string, QORExchangeMemProduct*> products_;
  std::map<std::string, QORExchangeMemMaterial*> materials_;
};

// ---------------------------------------------------------------------------------------------
// Writing a design. Everything the exchange interfaces answer is read through them; only what
// they do not carry (the design's name, the order of its products and materials, the keys) comes
// from the in-memory document.

using ojson = nlohmann::ordered_json;

const void* Identity(QORBaseUnknown* object) {
  const QORBaseUnknown_var base(object);
  return base.Get();
}

void PutText(ojson& out, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) out[key] = text.ToUTF8();
}

ojson PairsOf(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) {
  ojson pairs = ojson::array();
  for (int i = 1; i <= keys.Size(); ++i) pairs.push_back({keys[i].ToUTF8(), values[i].ToUTF8()});
  return pairs;
}

void PutPLM(ojson& out, QORBaseUnknown* object) {
  const QORIExchangePLMObject_var plm(object);
  if (!plm) return;
  ojson block = ojson::object();
  QORListValQORUnicodeString keys, values;
  if (SUCCEEDED(plm->GetPLMAttributes(keys, values)) && !keys.IsEmpty()) block["attributes"] = PairsOf(keys, values);
  QORUnicodeString status, level, date;
  if (SUCCEEDED(plm->GetApproval(status, level, date)) && !(status.IsEmpty() && level.IsEmpty() && date.IsEmpty())) {
    ojson approval = ojson::object();
    PutText(approval, "status", status);
    PutText(approval, "level", level);
    PutText(approval, "date", date);
    block["approval"] = approval;
  }
  if (SUCCEEDED(plm->GetPLMDate(date))) PutText(block, "date", date);
  keys.Clear(), values.Clear();
  if (SUCCEEDED(plm->GetOwner(keys, values)) && !keys.IsEmpty()) block["owner"] = PairsOf(keys, values);
  out["plm"] = block;
}

void PutLifeCycle(ojson& out, QORBaseUnknown* object) {
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  QORListValQORUnicodeString values, roles, organizations;
  if (!lifeCycle || FAILED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations)) || values.IsEmpty()) return;
  ojson entries = ojson::array();
  for (int i = 1; i <= values.Size(); ++i) {
    ojson entry = ojson::object();
    PutText(entry, "value", values[i]);
    PutText(entry, "role", roles[i]);
    PutText(entry, "organization", organizations[i]);
    entries.push_back(entry);
  }
  out["lifecycle"] = entries;
}

void PutRepresentations(ojson& out, QORIExchangeInputDocument* document) {
  QORListValQORUnicodeString types;
  if (!document || FAILED(document->GetRepresentationTypes(types))) return;
  ojson entries = ojson::array();
  for (const QORUnicodeString& type : types) {
    if (type == kQORProductStructureRepresentation) continue;
    QORIExchangeRepresentation_var representation;
    if (document->GetRepresentation(type, representation) != S_OK) continue;
    ojson entry = {{"type", type.ToUTF8()}};
    QORUnicodeString name;
    representation->GetName(name);
    PutText(entry, "name", name);
    entries.push_back(entry);
  }
  if (!entries.empty()) out["representations"] = entries;
}

void PutHeader(ojson& out, const char* key, QORIExchangeInputDocument* document) {
  const QORIExchangeDocumentHeaderInfo_var header(document);
  if (!header) return;
  ojson block = ojson::object();
  QORUnicodeString text, format, third, fourth;
  if (SUCCEEDED(header->GetDocumentIdentifier(text))) PutText(block, "id", text);
  if (SUCCEEDED(header->GetDocumentFormationIdentifier(text))) PutText(block, "formation_id", text);
  if (SUCCEEDED(header->GetDocumentName(text))) PutText(block, "name", text);
  if (SUCCEEDED(header->GetDocumentDescription(text))) PutText(block, "description", text);
  if (SUCCEEDED(header->GetDocumentFormat(text, format, third, fourth))) {
    PutText(block, "type", text);
    PutText(block, "format", format);
  }
  if (SUCCEEDED(header->GetDocumentDate(text))) PutText(block, "date", text);
  double b[6];
  if (SUCCEEDED(header->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5])))
    block["box"] = {b[0], b[1], b[2], b[3], b[4], b[5]};
  PutPLM(block, document);
  out[key] = block;
}

ojson PropertiesOf(const QORListValQORUnicodeString& names, const QORListValQORUnicodeString& values,
                   const QORListValQORUnicodeString& types, const QORListValQORUnicodeString& formatted,
                   const QORListValQORUnicodeString& groups) {
  ojson entries = ojson::array();
  for (int i = 1; i <= names.Size(); ++i) {
    ojson entry = {{"name", names[i].ToUTF8()}};
    PutText(entry, "value", values[i]);
    PutText(entry, "type", types[i]);
    PutText(entry, "formatted", formatted[i]);
    PutText(entry, "group", groups[i]);
    entries.push_back(entry);
  }
  return entries;
}

class DesignWriter {
 public:
  explicit DesignWriter(QORExchangeMemInputDocument& document) : document_(document) {}

  ojson Write() {
    ojson out = ojson::object();
    PutText(out, "name", document_.DesignName());
    QORUnicodeString path;
    document_.GetPath(path);
    PutText(out, "path", path);
    PutHeader(out, "header", &document_);
    PutRepresentations(out, &document_);

    int position = 0;
    ojson materials = ojson::array();
    for (const QORExchangeMemMaterial_var& material : document_.DesignMaterials()) {
      ojson entry = ojson::object();
      Identification(entry, *material, ++position);
      materials.push_back(entry);
    }
    if (!materials.empty()) out["materials"] = materials;

    for (const QORExchangeMemProduct_var& product : document_.DesignProducts())
      keys_[Identity(product.Get())] = product->Key().ToUTF8();
    ojson products = ojson::array();
    for (const QORExchangeMemProduct_var& product : document_.DesignProducts()) products.push_back(Product(*product, ++position));
    if (!products.empty()) out["products"] = products;

    if (!document_.DesignRoots().empty()) {
      ojson roots = ojson::array();
      for (const QORExchangeMemProduct_var& root : document_.DesignRoots()) roots.push_back(KeyOf(root.Get()));
      out["roots"] = roots;
    }
    return out;
  }

 private:
  std::string KeyOf(QORBaseUnknown* product) const {
    const auto it = keys_.find(Identity(product));
    return it == keys_.end() ? std::string() : it->second;
  }

  // Identification texts, source and number, through QORIExchangeProduct.
  static void Identification(ojson& out, QORIExchangeProduct& product, int position) {
    QORUnicodeString identifier, version, name, description, nomenclature;
    int source = 2, number = position;
    product.GetProductInformation(identifier, version, name, description, nomenclature, source);
    product.GetNumericIdentifier(number);
    out["id"] = identifier.ToUTF8();
    PutText(out, "version", version);
    PutText(out, "name", name);
    PutText(out, "description", description);
    PutText(out, "nomenclature", nomenclature);
    if (source != 2) out["source"] = source;
    if (number != position) out["number"] = number;
  }

  ojson Product(QORExchangeMemProduct& memory, int position) {
    QORIExchangeProduct& product = memory;
    // Optional interfaces are asked for, as a host's exporter would: they answer only with data.
    QORBaseUnknown* object = &memory;
    ojson out = ojson::object();
    QORUnicodeString identifier, version, name, description, nomenclature;
    int source = 2;
    product.GetProductInformation(identifier, version, name, description, nomenclature, source);
    if (memory.Key() != identifier) out["key"] = memory.Key().ToUTF8();
    Identification(out, product, position);
    QORUnicodeString fileName;
    if (product.GetRepresentationFileName(fileName) == S_OK) PutText(out, "file_name", fileName);

    QORIExchangeInputDocument_var document;
    if (product.GetDocument(document) == S_OK) {
      PutRepresentations(out, document.Get());
      PutHeader(out, "document", document.Get());
    }
    QORListValQORUnicodeString names, values, types, formatted, groups;
    if (const QORIExchangeUserProperties_var user(object);
        user && SUCCEEDED(user->GetUserProperties(names, values, types, formatted, groups)))
      out["user_properties"] = PropertiesOf(names, values, types, formatted, groups);
    if (const QORIExchangePLMProperties_var plm(object);
        plm && SUCCEEDED(plm->GetPLMProperties(names, values, types, formatted, groups)))
      out["plm_properties"] = PropertiesOf(names, values, types, formatted, groups);
    PutPLM(out, object);
    PutLifeCycle(out, object);

    if (const QORIExchangeMaterialApplication_var application{object}) {
      int count = 0;
      application->GetMaterialCount(count);
      ojson materials = ojson::array();
      for (int i = 0; i < count; ++i) {
        QORIExchangeMaterialReference_var material;
        QORUnicodeString materialName;
        if (SUCCEEDED(application->GetMaterial(i, material)) && material) material->GetMaterialName(materialName);
        materials.push_back(materialName.ToUTF8());
      }
      out["materials"] = materials;
    }

    QORListValQORIExchangeProductInstance_var instances;
    product.GetProductInstances(instances);
    if (!instances.IsEmpty()) {
      ojson entries = ojson::array();
      for (const QORIExchangeProductInstance_var& instance : instances) entries.push_back(Instance(instance));
      out["instances"] = entries;
    }
    return out;
  }

  ojson Instance(const QORIExchangeProductInstance_var& instance) const {
    ojson out = ojson::object();
    QORUnicodeString identifier, name;
    instance->GetInstanceName(identifier, name);
    PutText(out, "id", identifier);
    PutText(out, "name", name);
    QORIExchangeProduct_var child;
    instance->GetReferenceProduct(child);
    out["product"] = KeyOf(child.Get());
    double matrix[9], translation[3];
    if (SUCCEEDED(instance->GetPosition(matrix, translation))) {
      const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      if (!std::equal(matrix, matrix + 9, identity)) out["rotation"] = std::vector<double>(matrix, matrix + 9);
      if (translation[0] != 0 || translation[1] != 0 || translation[2] != 0)
        out["translation"] = std::vector<double>(translation, translation + 3);
    }
    PutPLM(out, instance.Get());
    PutLifeCycle(out, instance.Get());
    return out;
  }

  QORExchangeMemInputDocument& document_;
  std::map<const void*, std::string> keys_;
};

}  // namespace

QORDXDesign ReadDesignText(std::string_view text, std::string& error) {
  error.clear();
  std::map<std::string, int> lines;
  const char* next = text.data();
  LineSax sax(text, &next, lines);
  const TrackingIterator first{text.data(), &next}, last{text.data() + text.size(), &next};
  const bool parsed = json::sax_parse(first, last, &sax, nlohmann::json::input_format_t::json, true, false);
  if (!parsed) {
    error = sax.Error().empty() ? std::string("line 1: (top level): not a JSON text") : sax.Error();
    return {};
  }
  try {
    return DesignReader(lines).Read(sax.Root());
  } catch (const DesignError& e) {
    error = e.message;
  } catch (const std::exception& e) {  // the JSON library's own errors, should a check miss one
    error = std::string("line 1: (top level): ") + e.what();
  }
  return {};
}

QORDXDesign LoadDesignFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "design '" + path + "': cannot be read";
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  QORDXDesign design = ReadDesignText(text.str(), error);
  if (!design) error = "design '" + path + "': " + error;
  return design;
}

std::string WriteDesignText(const QORDXDesign& design) {
  auto* document = dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
  if (!document) return {};
  return DesignWriter(*document).Write().dump(2) + "\n";
}

bool SaveDesignFile(const QORDXDesign& design, const std::string& path, std::string& error) {
  const std::string text = WriteDesignText(design);
  if (text.empty()) {
    error = "design '" + path + "': the design was not made in memory";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "design '" + path + "': cannot be written";
    return false;
  }
  return true;
}
