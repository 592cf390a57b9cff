/*
 * Reads designs from JSON text into documents in memory and writes them back. On reading, the
 * parser hands finished records to DesignReader, which builds materials, representations and
 * products as they pass and keeps the instances and material references of products for later;
 * Finish then links these, adds roots and configuration data, and numbers what has no number. On
 * writing, DesignWriter first collects the keys of all products and then goes through the document
 * in a fixed order, leaving out values that the reader would fill in by itself. Defaults and
 * positions therefore have to agree on both sides. Reading reports a fault through an error text
 * and a null design.
 */
#include "QORExchangeDesignFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QORExchangeDesignJson.h"
#include "QORTie.h"

namespace {

using namespace qor_design;

// ---------------------------------------------------------------------------------------------
// Reading in one pass. The parser hands over each record (each product, material and
// representation, and each element of a body array or of a tessellation's nodes) as soon as it
// ends, and drops it: the reader never holds more than one record beside what it has built.

// What a value is to the design reader.
enum Node : int { kOther, kRoot, kMaterialList, kProductList, kProduct, kRepresentationList, kRepresentation, kBodyArray };

// A representation that has been read but not yet attached. Inside a product it has to wait,
// because its record ends before that of the product and the product does not exist until then.
struct PendingRepresentation {
  QORUnicodeString type;
  QORIExchangeRepresentation_var made;  // null: a plain representation of that name
  QORUnicodeString name;
};

// Builds the design from the records the parser hands over.
class DesignReader : public JsonReader, public RecordSink {
 public:
  explicit DesignReader(const LineIndex& lines) : JsonReader(lines), kept_(lines.Source()) {}

  // Classifies a value from its parent's kind and its key. For a face in the second product the
  // chain is kRoot, kProductList, kProduct, kRepresentationList, kRepresentation, kBodyArray, and
  // the face itself is kOther. The result decides whether the elements are streamed to Record.
  int KindOf(int parent, std::string_view key, bool element, bool array) override {
    Node kind = kOther;
    switch (parent) {
      // The parent kind -1 marks the outermost value of the text.
      case -1: kind = kRoot; break;
      case kRoot:
        kind = key == "products" ? kProductList : key == "materials" ? kMaterialList
             : key == "representations" ? kRepresentationList : kOther;
        break;
      case kProductList: kind = kProduct; break;
      case kProduct: kind = key == "representations" ? kRepresentationList : kOther; break;
      case kRepresentationList: kind = kRepresentation; break;
      // An element has no key of its own, so only named members of a representation are tested
      // against the streamed arrays.
      case kRepresentation: kind = !element && IsStreamedArray(key) ? kBodyArray : kOther; break;
      default: break;
    }
    (void)element;
    // A list that is no array, a record that is no object, is left to the checks, which name the fault.
    const bool list = kind == kBodyArray || kind == kProductList || kind == kMaterialList || kind == kRepresentationList;
    // Says that list kinds go with arrays and the remaining kinds with other values. "products":
    // {} would be a list that is no array: it becomes kOther, stays in the root value, and the
    // Array call in Finish reports it.
    if (list != array) return kOther;
    return kind;
  }
  // The four list kinds of KindOf. A new streamed list has to be added here, in the list test of
  // KindOf and in Record.
  bool Streams(int kind) const override {
    return kind == kBodyArray || kind == kProductList || kind == kMaterialList || kind == kRepresentationList;
  }
  // Starts the state that the records inside will fill. While product_ is set, representations
  // belong to that product; while it is null, they belong to the design's own document.
  void Opened(int kind) override {
    if (kind == kProduct) product_ = std::make_unique<ProductContext>();
    if (kind == kRepresentation) bodies_.reset(), nodes_.reset();
  }
  // The kind given is that of the list and the value is one element of it: kProductList comes with
  // a single product. Inner records end first, so faces arrive before their representation and
  // representations before their product.
  void Record(int kind, std::string_view key, const Value& value, const Path& path) override {
    switch (kind) {
      case kBodyArray: BodyElement(key, value, path); break;
      case kRepresentationList: Representation(value, path); break;
      case kProductList: Product(value, path); break;
      case kMaterialList: Material(value, path); break;
      default: break;
    }
  }

  // The number of fields every representation may have that the entry gives: a representation
  // that gives nothing more is a plain one (a name of its type, answering no interface of it).
  static std::size_t Given(const Value& entry) { return entry.contains("type") + entry.contains("name"); }

  // Whether the array `key` of a representation is read element by element.
  static bool IsStreamedArray(std::string_view key) { return key == "nodes" || BodyReader::IsBodyArray(key); }

  // Collects elements before the type of their representation is known. The readers are made at
  // the first element, so a null bodies_ or nodes_ tells Representation that none came.
  void BodyElement(std::string_view array, const Value& value, const Path& path) {
    if (array == "nodes") {
      if (!nodes_) nodes_ = std::make_unique<TessReader>(Lines());
      nodes_->Node(value, path);
      return;
    }
    if (!bodies_) bodies_ = std::make_unique<BodyReader>(Lines());
    bodies_->Element(array, value, path);
  }

  // Runs when a representation ends, after its body elements or nodes have been collected. It
  // checks the type, makes the object that fits it, and then either attaches it to the design's
  // document or leaves it waiting in the context of the current product.
  void Representation(const Value& entry, const Path& at) {
    if (!entry.is_object()) Fail(at, "expected an object");
    const QORUnicodeString type = Text(entry, at, "type", true);
    // The product structure is made from the products, never given as such.
    bool known = false;
    // Goes through the whole table without stopping; a match counts unless the type is the product
    // structure.
    for (const char* t : kQORRepresentationTypes) known = known || (type == t && type != kQORProductStructureRepresentation);
    if (!known) Fail(Member(at, "type"), "unknown representation type '" + type.ToUTF8() + "'");
    // A document holds one representation of each type. The set is separate for each product and
    // for the root, so two products may both have a BoundaryRepresentation.
    std::set<std::string>& held = product_ ? product_->types : rootTypes_;
    if (!held.insert(type.ToUTF8()).second) Fail(Member(at, "type"), "the document already holds a " + type.ToUTF8());
    // The type may stand after the arrays in the text, so the mismatch can only be seen here.
    // Since one type cannot satisfy both this test and the next, a representation with bodies as
    // well as nodes is refused too.
    if (bodies_ && type != kQORBoundaryRepresentation)
      Fail(Member(at, "type"), "bodies belong to a BoundaryRepresentation, not a " + type.ToUTF8());
    if (nodes_ && type != kQORTessellatedRepresentation)
      Fail(Member(at, "type"), "nodes belong to a TessellatedRepresentation, not a " + type.ToUTF8());
    PendingRepresentation pending{type, nullptr, Text(entry, at, "name")};
    // Links made while reading semantics go to the same owner as the representation itself,
    // because they are resolved per document.
    std::vector<SemanticLink>& links = product_ ? product_->links : rootLinks_;
    if (type == kQORBoundaryRepresentation) {
      Keys(entry, at, {"type", "name", "points", "curves", "surfaces", "vertices", "edges", "faces", "shells", "volumes",
                       "wires", "axes", "structures", "bodies", "items", "cameras"});
      // The elements have already gone to bodies_. These calls are made for the check that each
      // such field is an array.
      for (const Entry& member : entry.Members())
        if (BodyReader::IsBodyArray(member.key)) Array(entry, at, member.key);
      // A boundary representation is made even when no element came, so unlike other types it is
      // never left as a plain one.
      QORExchangeMemBoundaryRepresentation_var brep =
          bodies_ ? bodies_->Finish(pending.name) : QORMake<QORExchangeMemBoundaryRepresentation>(pending.name);
      ReadCameras(*this, entry, at, *brep);
      pending.made = QORIExchangeRepresentation_var(brep.Get());
    } else if (type == kQORTessellatedRepresentation) {
      Keys(entry, at, {"type", "name", "nodes", "roots"});
      Array(entry, at, "nodes");
      // With neither nodes nor roots the representation stays a plain one. With roots alone a
      // reader is still made, so that Finish can work on the roots.
      if (nodes_ || entry.contains("roots")) {
        if (!nodes_) nodes_ = std::make_unique<TessReader>(Lines());
        pending.made = QORIExchangeRepresentation_var(nodes_->Finish(entry, at, pending.name).Get());
      }
    } else if (type == "3dTessellatedAnnotationRepresentation") {
      Keys(entry, at, {"type", "name", "mapping", "sets"});
      // More fields than type and name means there is content. For {"type", "name"} the size is 2
      // and Given is 2, so the representation stays plain.
      if (entry.size() > Given(entry))
        pending.made = QORIExchangeRepresentation_var(ReadAnnotations(*this, entry, at, pending.name).Get());
    } else if (type == "3dSemanticAnnotationRepresentation") {
      Keys(entry, at, {"type", "name", "mapping", "complete", "annotations"});
      // The links are only collected here. What they point to may stand in a representation that
      // comes later, so they are resolved when the document is complete.
      if (entry.size() > Given(entry))
        pending.made = QORIExchangeRepresentation_var(ReadSemantics(*this, entry, at, pending.name, links).Get());
    } else if (type == kQORStreamRepresentation) {
      Keys(entry, at, {"type", "name", "file_type", "state", "text"});
      if (entry.size() > Given(entry))
        pending.made = QORIExchangeRepresentation_var(ReadStream(*this, entry, at, pending.name).Get());
    } else if (type == kQORAnnotationSetRepresentation && HasAnnotationSetPMI(entry)) {
      // References to parts gather in one list for the whole design, because a part is a product
      // and may come later in the text. Finish resolves them by product key.
      pending.made = QORIExchangeRepresentation_var(ReadAnnotationSetPMI(*this, entry, at, pending.name, pmiParts_).Get());
    } else if (type == "KinematicsRepresentation") {
      Keys(entry, at, {"type", "name", "joints", "mechanisms"});
      if (entry.size() > Given(entry))
        pending.made = QORIExchangeRepresentation_var(ReadKinematics(*this, entry, at, pending.name).Get());
    } else if (type == "Vorn_KINEMATIC_REPRESENTATION") {
      Keys(entry, at, {"type", "name", "animations"});
      // The check comes before ReadMotion, which is therefore only called for a representation
      // inside a product.
      if (!product_) Fail(Member(at, "type"), "a motion moves the instances of an assembly: give it in a product's representations");
      pending.made = QORIExchangeRepresentation_var(ReadMotion(*this, entry, at, pending.name).Get());
    } else {
      Keys(entry, at, {"type", "name"});
    }
    // The elements are used up. Left in place, they would count as bodies of whatever
    // representation ends next.
    bodies_.reset();
    nodes_.reset();
    // A product's representations wait for the product; those of the root can be attached at once,
    // because the design's document exists from the start.
    if (product_)
      product_->representations.push_back(std::move(pending));
    else
      Apply(builder_.Document(), pending);
  }

  // Adds one material as it passes. Materials are known by id, which therefore has to be unique
  // among them, while a product may have the same id as a material.
  void Material(const Value& object, const Path& path) {
    if (!object.is_object()) Fail(path, "expected an object");
    Keys(object, path, {"id", "version", "name", "description", "nomenclature", "source", "number"});
    QORExchangeMemMaterial& material = builder_.AddMaterial({});
    Identification(object, path, material);
    // Remembered because the final number is a position over materials and products together,
    // which is not known until the whole text is read.
    if (!object.contains("number")) numberless_.insert(&material);
    // The map below does not keep the order of the text, and the numbering in Finish depends on
    // it.
    materialOrder_.push_back(&material);
    if (!materials_.emplace(material.Identifier().ToUTF8(), &material).second)
      Fail(Member(path, "id"), "a material '" + material.Identifier().ToUTF8() + "' is already given");
  }

  // Runs when a product ends. The representations collected in product_ are attached first, then
  // the product's remaining data is read; instances and materials are put aside for Finish.
  void Product(const Value& object, const Path& path) {
    // This has to come before product_ is used: for an array in the place of a product KindOf
    // gives kOther, so no context was opened for it.
    if (!object.is_object()) Fail(path, "expected an object");
    Keys(object, path,
         {"key", "id", "version", "name", "description", "nomenclature", "source", "number", "file_name",
          "representations", "document", "user_properties", "plm_properties", "plm", "lifecycle", "materials",
          "instances"},
         {"documents", "extensions", "geolocation", "lifecycle_data", "customized_type", "property_sets",
          "mechanisms"});
    QORExchangeMemProduct& product = builder_.AddProduct({});
    Identification(object, path, product);
    if (!object.contains("number")) numberless_.insert(&product);
    productOrder_.push_back(&product);
    product.SetKey(Text(object, path, "key"));
    // Products are known by key, so two products may share an id if their keys differ. The fault
    // is reported at "key" when the text gives one and otherwise at "id".
    if (!products_.emplace(product.Key().ToUTF8(), &product).second)
      Fail(Member(path, object.contains("key") ? "key" : "id"),
           "a product keyed '" + product.Key().ToUTF8() + "' is already given");
    product.SetFileName(Text(object, path, "file_name"));
    // A product gets a document only when the design gives it one.
    for (const PendingRepresentation& pending : product_->representations) Apply(product.Document(), pending);
    // Called after all representations of the product are attached, since a link may lead from one
    // of them to another.
    if (!product_->links.empty()) LinkSemantics(product.Document(), product_->links);
    // Back to null, so that a representation of the root that follows the products is not taken
    // for one of this product.
    product_.reset();
    if (const Value* document = Object(object, path, "document")) Header(*document, Member(path, "document"), product.Document());
    Properties(object, path, "user_properties", product, true);
    Properties(object, path, "plm_properties", product, false);
    PLMAndLifeCycle(*this, object, path, product);
    ReadLifeCycleData(*this, object, path, product);
    ReadProductPDM(*this, object, path, product);
    EachObject(object, path, "documents", [&](const Value& entry, const Path& at) { Header(entry, at, product.AddDocument()); });
    ReadProductMechanisms(*this, object, path, product);
    // Instances and materials may name products and materials that come later: they are linked
    // at the end.
    if (object.contains("instances") || object.contains("materials"))
      links_.push_back({&product, &kept_.Keep({}, object, path)});
  }

  // Completes the design from what is left of the root value after streaming. The order matters:
  // links need every product, the configuration data needs the linked instances, and the numbers
  // need the full lists. Build comes last, after the final change.
  QORDXDesign Finish(const Value& root) {
    const Path top = Path().At(&root, root.Offset());
    if (!root.is_object()) Fail(top, "a design is a JSON object");
    Keys(root, top, {"name", "path", "header", "representations", "materials", "products", "roots", "configuration",
                     "alternates", "filters"});
    // The contents of these three went through Record already. The calls remain for the check that
    // a field of that name is an array.
    Array(root, top, "representations");
    Array(root, top, "materials");
    Array(root, top, "products");
    builder_.SetName(Text(root, top, "name"));
    builder_.SetPath(Text(root, top, "path"));
    if (const Value* header = Object(root, top, "header")) Header(*header, Member(top, "header"), builder_.Document());
    // The root's representations are all attached by now, wherever "representations" stood in the
    // text.
    LinkSemantics(builder_.Document(), rootLinks_);
    // An unknown key is answered with null here and not with Fail, so how to treat it is left to
    // LinkPMIParts.
    LinkPMIParts(pmiParts_, [&](const std::string& key) {
      const auto it = products_.find(key);
      return it == products_.end() ? nullptr : it->second;
    });
    for (const Link* link : LinkOrder()) {
      // The path is built again from the kept record, so that faults found this late still point
      // to the place in the text.
      const Path path(link->record->path, &link->record->value, link->record->value.Offset());
      Links(link->record->value, path, *link->product);
    }
    const Value* roots = Array(root, top, "roots");
    // The roots are taken in the order of the text. A key without a product is reported by
    // FindProduct at the entry itself.
    for (std::size_t i = 0; roots && i < roots->size(); ++i) {
      const Path path = Index(top, "roots", i);
      if (!(*roots)[i].is_string()) Fail(path, "expected a product key");
      builder_.AddRoot(FindProduct((*roots)[i].String(), path));
    }
    // Has to follow the Links calls: an alternate may name an instance of its context product, and
    // those instances have only just been added.
    ReadConfigurationData(*this, root, top, builder_.Document(),
                          [this](const std::string& key, const Path& path) -> QORExchangeMemProduct& {
                            return FindProduct(key, path);
                          });
    // Numbers not given: the position among the materials and then the products, from 1.
    int position = 0;
    for (QORExchangeMemProduct* p : materialOrder_) {
      ++position;
      if (numberless_.contains(p)) p->SetNumber(position);
    }
    for (QORExchangeMemProduct* p : productOrder_) {
      ++position;
      if (numberless_.contains(p)) p->SetNumber(position);
    }
    return builder_.Build();
  }

 private:
  // What is gathered for the product being read: its representations, the types already taken and
  // the semantic links. A new one is made for each product, so nothing carries over to the next.
  struct ProductContext {
    std::vector<PendingRepresentation> representations;
    std::set<std::string> types;
    std::vector<SemanticLink> links;
  };
  // A product's instances and materials, linked at the end.
  struct Link {
    QORExchangeMemProduct* product;
    const KeptRecords::Record* record;
  };

  // The links with every product's before those of the products it places (the file's order
  // among equals, links within a cycle last): each instance then goes to a product that has no
  // instances yet, so the check that a product does not contain itself costs nothing, whatever
  // the depth of the structure.
  std::vector<const Link*> LinkOrder() const {
    // From a product to its index in links_. Leaf products without materials have no entry here.
    std::unordered_map<const QORExchangeMemProduct*, std::size_t> linkOf;
    for (std::size_t i = 0; i < links_.size(); ++i) linkOf.emplace(links_[i].product, i);
    std::vector<std::vector<std::size_t>> children(links_.size());
    // Counts placements, not different parents: a child placed twice by one product is counted
    // twice and also stands twice in that product's children.
    std::vector<int> parents(links_.size(), 0);
    for (std::size_t i = 0; i < links_.size(); ++i) {
      const Value* instances = links_[i].record->value.Find("instances");
      for (std::size_t k = 0; instances && instances->is_array() && k < instances->size(); ++k) {
        const Value* product = (*instances)[k].Find("product");
        // Malformed entries and unknown keys are passed over without a message, because Links goes
        // through the same entries later and reports them with their path.
        if (!product || !product->is_string()) continue;
        const auto found = products_.find(product->String());
        if (found == products_.end()) continue;
        const auto child = linkOf.find(found->second);
        // A child with no links of its own needs no place in the order.
        if (child == linkOf.end()) continue;
        children[i].push_back(child->second);
        ++parents[child->second];
      }
    }
    std::vector<const Link*> order;
    std::vector<bool> placed(links_.size(), false);
    std::vector<std::size_t> ready;
    // Filled from the back, because ready is used as a stack: the lowest index ends on top and is
    // taken first.
    for (std::size_t i = links_.size(); i-- > 0;)
      if (parents[i] == 0) ready.push_back(i);
    // Take the products in the text as C, B, A, where A places B and C, and B places C. The counts
    // are C 2, B 1, A 0. A is placed first, which brings B to 0 and C to 1; B then brings C to 0.
    // The order is A, B, C.
    while (!ready.empty()) {
      const std::size_t i = ready.back();
      ready.pop_back();
      placed[i] = true;
      order.push_back(&links_[i]);
      // Walked backwards for the same reason as above: of the children that become ready together,
      // the first one placed is taken next.
      for (auto c = children[i].rbegin(); c != children[i].rend(); ++c)
        if (--parents[*c] == 0) ready.push_back(*c);
    }
    // What is left lies on a cycle or below one, since its count never reached zero. It is still
    // linked, and the instance that closes the cycle makes AddInstance return null, which Links
    // reports.
    for (std::size_t i = 0; i < links_.size(); ++i)
      if (!placed[i]) order.push_back(&links_[i]);
    return order;
  }

  // A made representation is set as it is; one without an object is added by its type and name
  // alone.
  static void Apply(QORExchangeMemInputDocument& document, const PendingRepresentation& pending) {
    if (pending.made)
      document.SetRepresentation(pending.type, pending.made);
    else
      document.AddRepresentation(pending.type, pending.name);
  }

  // Reads an array of pairs into two lists. The pair is checked whole before either list grows, so
  // the keys and values keep matching indexes.
  static void Pairs(const JsonReader& r, const Value& object, const Path& path, std::string_view key,
                    QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) {
    const Value* array = r.Array(object, path, key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      const Value& pair = (*array)[i];
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        r.Fail(Index(path, key, i), "expected a [key, value] pair of texts");
      keys.Append(QORUnicodeString(pair[0].Text()));
      values.Append(QORUnicodeString(pair[1].Text()));
    }
  }

  // Fills a PLM block. Every field is optional, and the approval is set only when its object is
  // given, so a block without one stays without an approval.
  static void PLM(const JsonReader& r, const Value& block, const Path& path, QORExchangePLMData& plm) {
    r.Keys(block, path, {"attributes", "approval", "date", "owner"});
    Pairs(r, block, path, "attributes", plm.attributeKeys, plm.attributeValues);
    if (const Value* approval = r.Object(block, path, "approval")) {
      const Path at = Member(path, "approval");
      r.Keys(*approval, at, {"status", "level", "date"});
      plm.SetApproval(r.Text(*approval, at, "status"), r.Text(*approval, at, "level"), r.Text(*approval, at, "date"));
    }
    plm.date = r.Text(block, path, "date");
    Pairs(r, block, path, "owner", plm.ownerKeys, plm.ownerValues);
  }

  // PLM is private, and the free function ReadPLMBlock at the end uses it so that configuration
  // objects share this reading.
  friend void qor_design::ReadPLMBlock(const JsonReader&, const Value&, const Path&, QORExchangeMemPLMHolder&);

  // Shared by products and instances. An empty "plm" object still asks the holder for its PLM
  // data, so {} is not the same as leaving the field out.
  static void PLMAndLifeCycle(const JsonReader& r, const Value& object, const Path& path,
                              QORExchangeMemPLMHolder& holder) {
    if (const Value* plm = r.Object(object, path, "plm")) PLM(r, *plm, Member(path, "plm"), holder.PLM());
    r.EachObject(object, path, "lifecycle", [&](const Value& entry, const Path& at) {
      r.Keys(entry, at, {"value", "role", "organization"});
      holder.AddLifeCycleIdentifier(r.Text(entry, at, "value"), r.Text(entry, at, "role"),
                                    r.Text(entry, at, "organization"));
    });
  }

  // Fills the header of the design's document, of a product's document or of one of its further
  // documents. For a product, the caller's request for the document is what gives it one, so even
  // an empty header object has an effect.
  void Header(const Value& header, const Path& path, QORExchangeMemInputDocument& document) const {
    Keys(header, path, {"id", "formation_id", "name", "description", "type", "format", "date", "box", "plm"},
         {"person", "organization", "kind", "files", "tessellated", "lifecycle", "lifecycle_data", "customized_type",
          "property_sets"});
    QORExchangeHeaderData& data = document.Header();
    data.identifier = Text(header, path, "id");
    data.formationIdentifier = Text(header, path, "formation_id");
    data.name = Text(header, path, "name");
    data.description = Text(header, path, "description");
    data.type = Text(header, path, "type");
    data.format = Text(header, path, "format");
    data.date = Text(header, path, "date");
    // Left unset on purpose until Numbers fills it. Without a "box" field no box is set, which
    // differs from a box of zeros.
    double box[6];
    if (Numbers(header, path, "box", box, 6)) data.SetBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    if (const Value* plm = Object(header, path, "plm")) PLM(*this, *plm, Member(path, "plm"), document.PLM());
    ReadHeaderPDM(*this, header, path, document);
  }

  void Properties(const Value& object, const Path& path, std::string_view key, QORExchangeMemProduct& product,
                  bool user) const {
    // Five lists run in parallel, one entry per property, and count from 1. The flag only chooses
    // which of the product's two sets receives them.
    QORExchangePropertyLists lists;
    PropertyLists(object, path, key, lists);
    for (int i = 1; i <= lists.names.Size(); ++i) {
      if (user)
        product.AddUserProperty(lists.names[i], lists.values[i], lists.types[i], lists.formattedValues[i], lists.groups[i]);
      else
        product.AddPLMProperty(lists.names[i], lists.values[i], lists.types[i], lists.formattedValues[i], lists.groups[i]);
    }
  }

  // The identification texts, source and number that products and materials share.
  void Identification(const Value& object, const Path& path, QORExchangeMemProduct& product) const {
    // The id is required; the other texts may be missing.
    product.SetIdentification(Text(object, path, "id", true), Text(object, path, "version"), Text(object, path, "name"),
                              Text(object, path, "description"), Text(object, path, "nomenclature"));
    // The fallback 2 is also the value that DesignWriter leaves out. If one changes, the other has
    // to follow.
    product.SetSource(Integer(object, path, "source", 2));
    // Without a number the current one is kept for now; Finish replaces it by the position through
    // numberless_.
    product.SetNumber(Integer(object, path, "number", product.Number()));
  }

  // Gives a product or fails at the given path, so callers need no null test. It is meant for the
  // time after the last product has been read, since before that a valid key could still be
  // unknown.
  QORExchangeMemProduct& FindProduct(const std::string& key, const Path& path) const {
    const auto it = products_.find(key);
    if (it == products_.end()) Fail(path, "unknown product '" + key + "'");
    return *it->second;
  }

  // Resolves the material ids and the instances of one product. It is called from Finish, when
  // both maps are complete, in the order that LinkOrder gives.
  void Links(const Value& object, const Path& path, QORExchangeMemProduct& product) const {
    const Value* materials = Array(object, path, "materials");
    for (std::size_t i = 0; materials && i < materials->size(); ++i) {
      const Path at = Index(path, "materials", i);
      if (!(*materials)[i].is_string()) Fail(at, "expected a material id");
      // Looked up by id, the same text under which Material entered it.
      const auto it = materials_.find((*materials)[i].String());
      if (it == materials_.end()) Fail(at, "unknown material '" + (*materials)[i].String() + "'");
      product.AddMaterial(*it->second);
    }
    EachObject(object, path, "instances", [&](const Value& entry, const Path& at) {
      Keys(entry, at, {"id", "name", "product", "rotation", "translation", "plm", "lifecycle", "effectivities"},
           {"lifecycle_data", "customized_type", "property_sets"});
      const QORUnicodeString key = Text(entry, at, "product", true);
      QORExchangeMemProduct& child = FindProduct(key.ToUTF8(), Member(at, "product"));
      // The defaults stand for an instance without placement: no rotation and no shift.
      // DesignWriter omits both values when they equal these.
      double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, translation[3] = {0, 0, 0};
      Numbers(entry, at, "rotation", rotation, 9);
      Numbers(entry, at, "translation", translation, 3);
      // Written as a negated comparison so that a translation that is not a number is refused as
      // well: every comparison with NaN is false, so the negation is true. A plain test for
      // "greater" would let it through.
      for (std::size_t k = 0; k < 3; ++k)
        if (!(std::fabs(translation[k]) <= QORExchangeBodyBuilder::kSizeBox))
          Fail(Index(at, "translation", k), BeyondTheBox(translation[k]));
      const QORMathTransformation placement(QORMath3x3Matrix(rotation),
                                            QORMathVector(translation[0], translation[1], translation[2]));
      QORExchangeMemProductInstance* instance =
          product.AddInstance(child, Text(entry, at, "id"), Text(entry, at, "name"), placement);
      // A null instance means that the child already contains this product, directly or further
      // down, or is the product itself. This is where cycles in the structure come to light.
      if (!instance)
        Fail(Member(at, "product"), "'" + key.ToUTF8() + "' contains '" + product.Key().ToUTF8() +
                                        "': a product cannot contain itself");
      PLMAndLifeCycle(*this, entry, at, *instance);
      EachObject(entry, at, "effectivities", [&](const Value& effectivity, const Path& e) {
        instance->AddEffectivity(ReadEffectivity(*this, effectivity, e));
      });
      ReadLifeCycleData(*this, entry, at, *instance);
    });
  }

  // Holds copies of the records that are needed after the parser has dropped them. links_ points
  // into it, so its records have to stay where they are until Finish is done.
  KeptRecords kept_;
  QORExchangeDesignBuilder builder_;
  // The maps and lists below hold plain pointers to what builder_ made. They are used no later
  // than Finish, before the design is handed out.
  std::unordered_map<std::string, QORExchangeMemProduct*> products_;
  std::unordered_map<std::string, QORExchangeMemMaterial*> materials_;
  std::vector<QORExchangeMemProduct*> materialOrder_, productOrder_;
  // Products and materials whose text gave no number. Materials fit in here because they are
  // handled as products for numbering.
  std::unordered_set<const QORExchangeMemProduct*> numberless_;
  std::set<std::string> rootTypes_;
  // Null outside a product. Several methods take this as the sign that a representation belongs to
  // the root.
  std::unique_ptr<ProductContext> product_;
  std::unique_ptr<BodyReader> bodies_;
  std::unique_ptr<TessReader> nodes_;
  std::vector<SemanticLink> rootLinks_;
  std::vector<PMIPartLink> pmiParts_;
  std::vector<Link> links_;
};

// ---------------------------------------------------------------------------------------------
// Writing a design. Everything the exchange interfaces answer is read through them; only what
// they do not carry (the design's name, the order of its products and materials, the keys) comes
// from the in-memory document.

const void* Identity(QORBaseUnknown* object) {
  // The pointer of the base handle serves as the identity of an object, so that a product is found
  // again whichever interface it was reached through. It is used as a map key and not
  // dereferenced.
  const QORBaseUnknown_var base(object);
  return base.Get();
}

void PutText(ojson& out, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) out[key] = text.ToUTF8();
}

// The lists count from 1 and have to be equally long: the loop runs over the keys and takes the
// value at the same index.
ojson PairsOf(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) {
  ojson pairs = ojson::array();
  for (int i = 1; i <= keys.Size(); ++i) pairs.push_back({keys[i].ToUTF8(), values[i].ToUTF8()});
  return pairs;
}

// An object that answers the PLM interface gets a "plm" field even if the block stays empty. An
// object that does not answer it gets none, and reading keeps that difference.
void PutPLM(ojson& out, QORBaseUnknown* object) {
  const QORIExchangePLMObject_var plm(object);
  if (!plm) return;
  ojson block = ojson::object();
  QORListValQORUnicodeString keys, values;
  if (SUCCEEDED(plm->GetPLMAttributes(keys, values)) && !keys.IsEmpty()) block["attributes"] = PairsOf(keys, values);
  QORUnicodeString status, level, date;
  // An approval with three empty texts is treated as no approval and is not written.
  if (SUCCEEDED(plm->GetApproval(status, level, date)) && !(status.IsEmpty() && level.IsEmpty() && date.IsEmpty())) {
    ojson approval = ojson::object();
    PutText(approval, "status", status);
    PutText(approval, "level", level);
    PutText(approval, "date", date);
    block["approval"] = approval;
  }
  if (SUCCEEDED(plm->GetPLMDate(date))) PutText(block, "date", date);
  // The lists still hold the attributes, so they are emptied before they are used for the owner.
  keys.Clear(), values.Clear();
  if (SUCCEEDED(plm->GetOwner(keys, values)) && !keys.IsEmpty()) block["owner"] = PairsOf(keys, values);
  out["plm"] = block;
}

void PutLifeCycle(ojson& out, QORBaseUnknown* object) {
  const QORIExchangeProductLifeCycle_var lifeCycle(object);
  QORListValQORUnicodeString values, roles, organizations;
  // No interface, a failed call and an empty list all lead to the same result: the field is left
  // out.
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

// Writes a header block under the given key. The block is written even when it is empty, because
// its presence is what makes Product give the product a document on reading.
void PutHeader(ojson& out, const char* key, QORIExchangeInputDocument* document) {
  const QORIExchangeDocumentHeaderInfo_var header(document);
  if (!header) return;
  ojson block = ojson::object();
  QORUnicodeString text, format, third, fourth;
  if (SUCCEEDED(header->GetDocumentIdentifier(text))) PutText(block, "id", text);
  if (SUCCEEDED(header->GetDocumentFormationIdentifier(text))) PutText(block, "formation_id", text);
  if (SUCCEEDED(header->GetDocumentName(text))) PutText(block, "name", text);
  if (SUCCEEDED(header->GetDocumentDescription(text))) PutText(block, "description", text);
  // The call delivers four texts. The first two are written as type and format, the others are not
  // used.
  if (SUCCEEDED(header->GetDocumentFormat(text, format, third, fourth))) {
    PutText(block, "type", text);
    PutText(block, "format", format);
  }
  if (SUCCEEDED(header->GetDocumentDate(text))) PutText(block, "date", text);
  double b[6];
  // The array is written only when the call succeeds, so a document without a box gets no field,
  // and reading sets none.
  if (SUCCEEDED(header->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5])))
    block["box"] = {b[0], b[1], b[2], b[3], b[4], b[5]};
  PutPLM(block, document);
  PutHeaderPDM(block, document);
  out[key] = block;
}

ojson PropertiesOf(const QORListValQORUnicodeString& names, const QORListValQORUnicodeString& values,
                   const QORListValQORUnicodeString& types, const QORListValQORUnicodeString& formatted,
                   const QORListValQORUnicodeString& groups) {
  ojson entries = ojson::array();
  // The five lists are parallel and count from 1. The name is always written, even when it is
  // empty; the other four texts are left out when empty.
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


// The in-memory representation of `type` of a document, null when it has none of that kind.
template <class T>
const T* MemRepresentation(QORIExchangeInputDocument* document, const char* type) {
  // Goes from the interface to the implementing object. The cast gives null for a plain
  // representation, which carries the type's name without being of the class.
  QORIExchangeRepresentation_var found;
  if (!document || document->GetRepresentation(type, found) != S_OK) return nullptr;
  return dynamic_cast<const T*>(QORGetImplObject(found.Get()));
}
const QORExchangeMemSemanticRepresentation* Semantics(QORIExchangeInputDocument* document) {
  return MemRepresentation<QORExchangeMemSemanticRepresentation>(document, "3dSemanticAnnotationRepresentation");
}
const QORExchangeMemAnnotationRepresentation* Annotations(QORIExchangeInputDocument* document) {
  return MemRepresentation<QORExchangeMemAnnotationRepresentation>(document, "3dTessellatedAnnotationRepresentation");
}

// The representations of a document, each as an object of its own lines (bodies one element a
// line), `indent` spaces in. False when there are none.
bool WriteRepresentations(std::ostream& out, QORIExchangeInputDocument* document, int indent) {
  QORListValQORUnicodeString types;
  if (!document || FAILED(document->GetRepresentationTypes(types))) return false;
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  bool any = false;
  for (const QORUnicodeString& type : types) {
    // The product structure is written as the "products" array and made again from it; the
    // configuration types are written by ConfigurationDataOf.
    if (type == kQORProductStructureRepresentation || IsConfigurationRepresentation(type)) continue;
    QORIExchangeRepresentation_var representation;
    if (document->GetRepresentation(type, representation) != S_OK) continue;
    ojson entry = {{"type", type.ToUTF8()}};
    QORUnicodeString name;
    representation->GetName(name);
    PutText(entry, "name", name);
    // The object is left open here, so that the function chosen below can add its members directly
    // to the stream. The closing brace follows after the chain.
    out << (any ? ",\n" : "[\n") << pad << "  {";
    bool first = true;
    for (const auto& [key, value] : entry.items()) {
      out << (first ? "" : ", ") << ojson(key).dump() << ": " << value.dump();
      first = false;
    }
    // The content is chosen by the class of the object, not by the type's name. An object of none
    // of these classes gets just its type and name, which Representation reads back as a plain
    // representation.
    QORBaseUnknown* impl = QORGetImplObject(representation.Get());
    if (auto* brep = dynamic_cast<const QORExchangeMemBoundaryRepresentation*>(impl)) {
      WriteBodies(out, *brep, indent + 4);
      WriteCameras(out, *brep, indent + 4);
    } else if (auto* tess = dynamic_cast<const QORExchangeMemTessellatedRepresentation*>(impl)) {
      WriteTessellation(out, *tess, indent + 4);
    } else if (auto* pmi = dynamic_cast<const QORExchangeMemAnnotationRepresentation*>(impl)) {
      // Annotations and semantics are each written with the other one of the same document at
      // hand. It may be null, when the document has none or only a plain one.
      WriteAnnotations(out, *pmi, indent + 4, Semantics(document));
    } else if (auto* semantic = dynamic_cast<const QORExchangeMemSemanticRepresentation*>(impl)) {
      WriteSemantics(out, *semantic, Annotations(document), indent + 4);
    } else if (auto* stream = dynamic_cast<const QORExchangeMemStreamRepresentation*>(impl)) {
      WriteStream(out, *stream, indent + 4);
    } else if (auto* set = dynamic_cast<const QORExchangeMemAnnotationSetRepresentation*>(impl)) {
      WriteAnnotationSetPMI(out, *set, indent + 4);
    } else if (auto* kinematics = dynamic_cast<const QORExchangeMemKinematicsRepresentation*>(impl)) {
      WriteKinematics(out, *kinematics, indent + 4);
    } else if (auto* motion = dynamic_cast<const QORExchangeMemKinematicMotion*>(impl)) {
      WriteMotion(out, *motion, indent + 4);
    }
    out << "}";
    any = true;
  }
  if (any) out << "\n" << pad << "]";
  return any;
}

// An object whose members are dumped one a line, `indent` spaces in, with its representations.
void WriteObject(std::ostream& out, const ojson& members, int indent, QORIExchangeInputDocument* document) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  out << "{";
  bool first = true;
  for (const auto& [key, value] : members.items()) {
    out << (first ? "\n" : ",\n") << pad << "  " << ojson(key).dump() << ": " << value.dump();
    first = false;
  }
  // Written to a buffer first, because the key must be printed before the list but only when there
  // is a list at all.
  std::ostringstream representations;
  if (WriteRepresentations(representations, document, indent + 2)) {
    out << (first ? "\n" : ",\n") << pad << "  \"representations\": " << representations.str();
    first = false;
  }
  out << "\n" << pad << "}";
}

// Writes one design, with the document's own fields first and then materials, products, roots and
// configuration data. The document has to outlive the writer, which holds a reference to it. A
// writer serves for one Write, as keys_ is filled along the way.
class DesignWriter {
 public:
  explicit DesignWriter(QORExchangeMemInputDocument& document) : document_(document) {}

  void Write(std::ostream& out) {
    ojson top = ojson::object();
    PutText(top, "name", document_.DesignName());
    QORUnicodeString path;
    document_.GetPath(path);
    PutText(top, "path", path);
    // The design's own document gets its header through the same function as the documents of
    // products.
    PutHeader(top, "header", &document_);
    out << "{";
    bool first = true;
    for (const auto& [key, value] : top.items()) {
      out << (first ? "\n" : ",\n") << "  " << ojson(key).dump() << ": " << value.dump();
      first = false;
    }
    std::ostringstream representations;
    if (WriteRepresentations(representations, &document_, 2)) {
      out << (first ? "\n" : ",\n") << "  \"representations\": " << representations.str();
      first = false;
    }

    // Counts over materials and products together, as Finish does. A product that follows two
    // materials has position 3, and its number is left out if it is 3.
    int position = 0;
    if (!document_.DesignMaterials().empty()) {
      out << (first ? "\n" : ",\n") << "  \"materials\": [";
      first = false;
      for (std::size_t i = 0; i < document_.DesignMaterials().size(); ++i) {
        ojson entry = ojson::object();
        Identification(entry, *document_.DesignMaterials()[i], ++position);
        out << (i ? ",\n" : "\n") << "    " << entry.dump();
      }
      out << "\n  ]";
    }

    // All keys are collected before the first product is written, because an instance may refer to
    // a product that comes later in the list.
    for (const QORExchangeMemProduct_var& product : document_.DesignProducts())
      keys_[Identity(product.Get())] = product->Key().ToUTF8();
    if (!document_.DesignProducts().empty()) {
      out << (first ? "\n" : ",\n") << "  \"products\": [";
      first = false;
      for (std::size_t i = 0; i < document_.DesignProducts().size(); ++i) {
        QORExchangeMemProduct& product = *document_.DesignProducts()[i];
        out << (i ? ",\n" : "\n") << "    ";
        QORIExchangeInputDocument_var document;
        // Goes through the interface to ask for the document. A product without one leaves the
        // handle null, and WriteRepresentations then reports that there is nothing to write.
        static_cast<QORIExchangeProduct&>(product).GetDocument(document);
        WriteObject(out, Product(product, ++position), 4, document.Get());
      }
      out << "\n  ]";
    }

    if (!document_.DesignRoots().empty()) {
      ojson roots = ojson::array();
      for (const QORExchangeMemProduct_var& root : document_.DesignRoots()) roots.push_back(KeyOf(root.Get()));
      out << (first ? "\n" : ",\n") << "  \"roots\": " << roots.dump();
      first = false;
    }
    // Comes after keys_ is filled, since alternates and filters name products by key. The fields
    // it returns are put directly at the top level.
    const ojson configuration =
        ConfigurationDataOf(document_, [this](QORBaseUnknown* product) { return KeyOf(product); });
    for (const auto& [key, value] : configuration.items()) {
      out << (first ? "\n" : ",\n") << "  " << ojson(key).dump() << ": " << value.dump();
      first = false;
    }
    out << "\n}\n";
  }

 private:
  // A product that is not among the design's products, or a null one, gives an empty text.
  std::string KeyOf(QORBaseUnknown* product) const {
    const auto it = keys_.find(Identity(product));
    return it == keys_.end() ? std::string() : it->second;
  }

  // Identification texts, source and number, through QORIExchangeProduct.
  static void Identification(ojson& out, QORIExchangeProduct& product, int position) {
    QORUnicodeString identifier, version, name, description, nomenclature;
    // Both start at the value that is left out, so a call that stores nothing adds no field.
    int source = 2, number = position;
    product.GetProductInformation(identifier, version, name, description, nomenclature, source);
    product.GetNumericIdentifier(number);
    out["id"] = identifier.ToUTF8();
    PutText(out, "version", version);
    PutText(out, "name", name);
    PutText(out, "description", description);
    PutText(out, "nomenclature", nomenclature);
    if (source != 2) out["source"] = source;
    // With position 3, the number 3 is omitted and 7 is written. Moving products or materials
    // around therefore changes which numbers appear in the text.
    if (number != position) out["number"] = number;
  }

  // Collects the members of one product. Its representations are not among them: WriteObject
  // streams those after these members, so large bodies are not held as JSON values.
  ojson Product(QORExchangeMemProduct& memory, int position) {
    QORIExchangeProduct& product = memory;
    // Optional interfaces are asked for, as a host's exporter would: they answer only with data.
    QORBaseUnknown* object = &memory;
    ojson out = ojson::object();
    QORUnicodeString identifier, version, name, description, nomenclature;
    int source = 2;
    product.GetProductInformation(identifier, version, name, description, nomenclature, source);
    // Left out when it equals the id, which is the common case. Instances and roots refer to the
    // product by this key in either case.
    if (memory.Key() != identifier) out["key"] = memory.Key().ToUTF8();
    Identification(out, product, position);
    QORUnicodeString fileName;
    if (product.GetRepresentationFileName(fileName) == S_OK) PutText(out, "file_name", fileName);

    QORIExchangeInputDocument_var document;
    if (product.GetDocument(document) == S_OK) PutHeader(out, "document", document.Get());
    QORListValQORUnicodeString names, values, types, formatted, groups;
    if (const QORIExchangeUserProperties_var user(object);
        user && SUCCEEDED(user->GetUserProperties(names, values, types, formatted, groups)))
      out["user_properties"] = PropertiesOf(names, values, types, formatted, groups);
    // An empty list leaves the field out, although the product answers the interface.
    if (const QORIExchangePLMProperties_var plm(object);
        plm && SUCCEEDED(plm->GetPLMProperties(names, values, types, formatted, groups)) && !names.IsEmpty())
      out["plm_properties"] = PropertiesOf(names, values, types, formatted, groups);
    PutPLM(out, object);
    PutLifeCycle(out, object);
    PutLifeCycleData(out, object);
    PutProductPDM(out, object);
    PutProductMechanisms(out, object);
    if (!memory.ExtraDocuments().empty()) {
      ojson documents = ojson::array();
      for (const QORExchangeMemInputDocument_var& extra : memory.ExtraDocuments()) {
        // PutHeader writes into an object under a key, so a temporary one receives the block and
        // only the block is added to the array.
        ojson holder = ojson::object();
        PutHeader(holder, "document", extra.Get());
        documents.push_back(holder["document"]);
      }
      out["documents"] = documents;
    }

    if (const QORIExchangeMaterialApplication_var application{object}) {
      int count = 0;
      application->GetMaterialCount(count);
      ojson materials = ojson::array();
      // This interface counts materials from 0, whereas the lists above count from 1.
      for (int i = 0; i < count; ++i) {
        QORIExchangeMaterialReference_var material;
        QORUnicodeString materialName;
        // A material that cannot be obtained leaves an empty text in its place, so the array keeps
        // as many entries as the product has materials.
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
    // If the position is not available, neither field is written and the instance reads back
    // unrotated at the origin.
    if (SUCCEEDED(instance->GetPosition(matrix, translation))) {
      const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      // An exact comparison: a matrix that differs from the identity in the last digit of one
      // entry is still written, so no placement is rounded away.
      if (!std::equal(matrix, matrix + 9, identity)) out["rotation"] = std::vector<double>(matrix, matrix + 9);
      if (translation[0] != 0 || translation[1] != 0 || translation[2] != 0)
        out["translation"] = std::vector<double>(translation, translation + 3);
    }
    PutPLM(out, instance.Get());
    PutLifeCycle(out, instance.Get());
    // Moved in only when there is at least one, so an instance without effectivities has no field.
    if (ojson effectivities = EffectivitiesOf(instance.Get()); !effectivities.empty())
      out["effectivities"] = std::move(effectivities);
    PutLifeCycleData(out, instance.Get());
    return out;
  }

  QORExchangeMemInputDocument& document_;
  // From the identity of a product to its key. It is empty until Write reaches the products, so
  // KeyOf must not be used before that.
  std::map<const void*, std::string> keys_;
};

}  // namespace

namespace {

// Reads the design; `release` (when set) is told, now and then, the offset before which the text
// is no longer read but for messages.
QORDXDesign ReadDesign(std::string_view text, std::string& error, std::function<void(std::size_t)> release) {
  // Cleared first, so after a successful read the caller finds an empty text and not an earlier
  // message.
  error.clear();
  try {
    // The index is declared before the reader, which uses it for the positions in messages, so it
    // also outlives the reader.
    const LineIndex lines(text);
    DesignReader reader(lines);
    Parser parser(text, reader);
    parser.OnProgress(std::move(release));
    // Parse runs to the end before Finish starts: by then each record has gone through the reader
    // and the root value holds what was not streamed. Faults in the design and in the syntax both
    // end as a null design with a message; other exceptions pass through.
    return reader.Finish(parser.Parse());
  } catch (const DesignError& e) {
    error = e.message;
  } catch (const SyntaxError& e) {
    error = e.message;
  }
  return {};
}

}  // namespace

void qor_design::ReadPLMBlock(const JsonReader& r, const Value& object, const Path& path,
                              QORExchangeMemPLMHolder& holder) {
  // Does nothing when the object has no "plm" field, so the holder is then not asked for its PLM
  // data.
  if (const Value* plm = r.Object(object, path, "plm")) DesignReader::PLM(r, *plm, Member(path, "plm"), holder.PLM());
}

void qor_design::PutPLMBlock(ojson& out, QORBaseUnknown* object) { PutPLM(out, object); }

QORDXDesign ReadDesignText(std::string_view text, std::string& error) { return ReadDesign(text, error, {}); }

// Reads a design from a path, mapped when it is a regular file with content and read whole
// otherwise. The path is put in front of each message, so callers can show it as it is.
QORDXDesign LoadDesignFile(const std::string& path, std::string& error) {
  const auto unreadable = [&] {
    error = "design '" + path + "': cannot be read";
    return QORDXDesign();
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unreadable();
  struct stat status {};
  QORDXDesign design;
  // The size is tested because a mapping of length zero is an error; an empty file takes the other
  // branch and fails as text without a design.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    // A regular file is mapped: its pages are read as the parser goes, and those it has passed
    // are given back, so that the text never stays in memory beside the design made of it.
    const auto size = static_cast<std::size_t>(status.st_size);
    // The mapping stays valid after the descriptor is closed, so the descriptor is closed at once
    // and needs no care on the later exits.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return unreadable();
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t released = 0;
    design = ReadDesign(std::string_view(static_cast<const char*>(mapped), size), error, [&](std::size_t offset) {
      // Rounded down to a whole page, since the page that contains the offset is still being read.
      // With pages of 4096 bytes, an offset of 10000 gives 8192.
      const std::size_t upTo = offset / page * page;
      // If 4096 bytes were released before, this gives back the next 4096. The pages come from a
      // file and are not changed, so a message that needs earlier text makes the system read them
      // again.
      if (upTo > released) ::madvise(static_cast<char*>(mapped) + released, upTo - released, MADV_DONTNEED);
      // Never moves back, so a smaller offset reported later releases nothing twice.
      released = std::max(released, upTo);
    });
    ::munmap(mapped, size);
  } else {
    // A pipe, a device or an empty file: read whole.
    std::string text;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A failed read gives up the whole text: a part of it is not passed on to the parser.
      if (n < 0) {
        ::close(fd);
        return unreadable();
      }
      // Zero marks the end of the input. A shorter read than asked for is normal for a pipe and
      // simply leads to another round.
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    design = ReadDesign(text, error, {});
  }
  // ReadDesign has put its message into error by now; this adds which file it belongs to. The
  // message of unreadable names the path itself and does not come through here.
  if (!design) error = "design '" + path + "': " + error;
  return design;
}

// Works for designs made in memory, because the order of the products and their keys come from
// that class. For another design it returns false and writes nothing. It does not look at the
// state of the stream, so that is for the caller to check.
bool WriteDesign(const QORDXDesign& design, std::ostream& out) {
  auto* document = dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
  if (!document) return false;
  DesignWriter(*document).Write(out);
  return true;
}

std::string WriteDesignText(const QORDXDesign& design) {
  std::ostringstream out;
  // An empty text means that the design could not be written, as a written design contains at
  // least its braces.
  return WriteDesign(design, out) ? out.str() : std::string();
}

bool SaveDesignFile(const QORDXDesign& design, const std::string& path, std::string& error) {
  // Tested before the file is opened: opening truncates it, so an existing file would otherwise be
  // lost for a design that cannot be written.
  if (!dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()))) {
    error = "design '" + path + "': the design was not made in memory";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) WriteDesign(design, out);
  // Closing flushes what is still buffered, so a full disk may show only now. The stream is
  // therefore tested after the close, and this one test also covers a failed open and failed
  // writes.
  out.close();
  if (!out) {
    error = "design '" + path + "': cannot be written";
    return false;
  }
  return true;
}
