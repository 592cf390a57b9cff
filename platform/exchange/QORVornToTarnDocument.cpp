// The host's XML mesh document: a tessellated representation as an XML file.
#include "QORVornToTarnDocument.h"

#include <libxml/xmlwriter.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "QORDXFileSystem.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORMetaClass.h"

namespace {

// Any kind without a case becomes "unknown", so a kind added to the host still gives a complete
// element.
const char* NodeKindName(int kind) {
  switch (kind) {
    case QORExchangeTess::kContainer: return "container";
    case QORExchangeTess::kSolid: return "solid";
    case QORExchangeTess::kSurfacic: return "shell";
    case QORExchangeTess::kCustom: return "custom";
    case QORExchangeTess::kCoordinateSystem: return "axes";
    default: return "unknown";
  }
}

// Null means there is no surface type to name: Face then leaves out the `surface` attribute and
// writes the mesh all the same.
const char* SurfaceName(int primitive) {
  switch (primitive) {
    case QORExchangeTess::kPlane: return "plane";
    case QORExchangeTess::kCylinder: return "cylinder";
    case QORExchangeTess::kCone: return "cone";
    case QORExchangeTess::kSphere: return "sphere";
    default: return nullptr;
  }
}

const char* ClosureName(int closure) {
  return closure == QORExchangeTess::kSegments ? "segments" : closure == QORExchangeTess::kClosed ? "closed" : "open";
}

// The file behind the XML writer: plain or gzip, its failures remembered with the system's error
// number of the first one.
struct Sink {
  // SaveAs opens just one of the two handles, and Write chooses gzip whenever `packed` is set. The
  // XML output buffer keeps the address of this object, so it must outlive the writer.
  std::FILE* plain = nullptr;
  gzFile packed = nullptr;
  bool failed = false;
  int error = 0;

  // Only the first failure sets `error`, since later ones are usually its consequences. The
  // callers clear `errno` before the operation, so a zero here means the library gave no reason,
  // and EIO stands in for it.
  void Failed() {
    if (!failed) error = errno ? errno : EIO;
    failed = true;
  }
  // Call-back for libxml2: it returns the bytes taken, or -1 to report an error. A short write
  // counts as a failure, and after one failure nothing more is sent to the file.
  static int Write(void* context, const char* data, int length) {
    auto* s = static_cast<Sink*>(context);
    if (s->failed || length < 0) return -1;
    errno = 0;
    const bool ok = s->packed ? gzwrite(s->packed, data, unsigned(length)) == length
                              : std::fwrite(data, 1, std::size_t(length), s->plain) == std::size_t(length);
    if (!ok) s->Failed();
    return ok ? length : -1;
  }
  // The XML buffer calls this when it is freed. The file stays open on purpose, because closing
  // can fail too and Finish has to see that result.
  static int Close(void*) { return 0; }
  // Closing pushes out data still buffered, so a full disk may show only here. It must run after
  // the writer is freed and also after a failed write, to release the handle. The pointers are
  // cleared, so a second call closes nothing and just repeats the verdict.
  bool Finish() {
    errno = 0;
    if (packed && gzclose(packed) != Z_OK) Failed();
    errno = 0;
    if (plain && std::fclose(plain) != 0) Failed();
    packed = nullptr, plain = nullptr;
    return !failed;
  }
};

// Walks the node graph depth first and streams each node to the XML writer. `ok_` latches the
// first writer error: all the output helpers test it, so later calls write nothing and Write
// reports the failure at the end. The representation is held by reference and must live as long as
// this object.
class MeshWriter {
 public:
  MeshWriter(const QORIExchangeTessellatedRepresentation_var& representation, xmlTextWriterPtr writer)
      : rep_(representation), w_(writer) {}

  bool Write(const QORUnicodeString& name) {
    // The later steps can be called without checks because they all depend on `ok_`, which starts
    // here with the result of the first two writer calls.
    ok_ = xmlTextWriterSetIndent(w_, 1) >= 0 && xmlTextWriterStartDocument(w_, nullptr, "UTF-8", nullptr) >= 0;
    Start("xmlmesh");
    Attribute("version", "1");
    Attribute("name", name.ToUTF8().c_str());
    Attribute("unit", "mm");
    unsigned roots = 0;
    // A root count or a root that cannot be read is skipped without failing the write; only
    // trouble in the XML writer makes the result false.
    if (SUCCEEDED(rep_->GetRootNodeCount(roots)))
      for (unsigned i = 0; i < roots && ok_; ++i) {
        QORBaseUnknown_var root;
        if (SUCCEEDED(rep_->GetRootNode(i, root))) Node(root, 0);
      }
    End();
    return ok_ && xmlTextWriterEndDocument(w_) >= 0;
  }

 private:
  static constexpr int kMaxDepth = 256;  // far beyond any design; a cycle of the host ends here

  void Start(const char* element) { ok_ = ok_ && xmlTextWriterStartElement(w_, BAD_CAST element) >= 0; }
  void End() { ok_ = ok_ && xmlTextWriterEndElement(w_) >= 0; }
  // The XML writer accepts attributes only between the start of an element and its first content.
  // All attributes, `invalid` included, must therefore be written before a List, a child node or
  // text, or `ok_` turns false.
  void Attribute(const char* attribute, const char* value) {
    ok_ = ok_ && xmlTextWriterWriteAttribute(w_, BAD_CAST attribute, BAD_CAST value) >= 0;
  }
  void Attribute(const char* attribute, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    Attribute(attribute, text);
  }
  template <class T>
  void Numbers(const char* attribute, const T* values, long long count) {
    // `text_` is shared by Numbers and List to reuse its memory. Each clears it first, because
    // Append adds to what is already there.
    text_.clear();
    Append(values, count);
    Attribute(attribute, text_.c_str());
  }
  template <class T>
  void Append(const T* values, long long count) {
    char number[48];
    for (long long i = 0; i < count; ++i) {
      // `to_chars` ignores the locale, so the decimal sign is a point everywhere, and it gives the
      // shortest text that reads back to the same value: 0.1f becomes "0.1", not "0.100000001".
      // The 48 characters are ample for an int or a float.
      const auto end = std::to_chars(number, number + sizeof number, values[i]).ptr;
      if (!text_.empty()) text_ += ' ';
      text_.append(number, end);
    }
  }
  // An element of numbers; `values` holds count × width numbers.
  template <class T>
  void List(const char* element, const T* values, long long count, int width, bool withCount = true) {
    // `count` counts entries, not numbers: 4 vertices of width 3 give count="4" and 12 numbers.
    // Strips and fans pass `withCount` false because each number is an entry by itself.
    Start(element);
    if (withCount) Attribute("count", count);
    text_.clear();
    Append(values, count * width);
    ok_ = ok_ && xmlTextWriterWriteString(w_, BAD_CAST text_.c_str()) >= 0;
    End();
  }
  // Vertex numbers of entries (3 × vertex number), each checked against the vertices.
  bool Vertices(const int* entries, long long count, int vertexCount) {
    // The host's entries are offsets into the coordinate array, so {0, 3, 6} becomes {0, 1, 2}.
    // With 3 vertices, 9 is refused because 9 / 3 = 3 lies past the last one, and 4 because it
    // points into the middle of a vertex. The result stays in `numbers_` until the next call.
    // After a false return it may be incomplete and must not be used. A null array passes when the
    // count is zero.
    numbers_.clear();
    if (count > 0 && !entries) return false;
    for (long long i = 0; i < count; ++i) {
      if (entries[i] < 0 || entries[i] % 3 != 0 || entries[i] / 3 >= vertexCount) return false;
      numbers_.push_back(entries[i] / 3);
    }
    return true;
  }

  void Common(const QORBaseUnknown_var& node) {
    // The modeller identifier is optional: it needs the extended interface and a successful call,
    // and is left out otherwise.
    if (const QORIExchangeTessellatedRepresentationPlus_var plus{rep_.Get()}) {
      unsigned identifier = 0;
      if (SUCCEEDED(plus->GetNodeIdentifier(node, identifier))) Attribute("modeller_id", identifier);
    }
    // The fourth value is the transparency. The return code says which part was given, so colour
    // and transparency are written independently, and a code other than the three tested writes
    // neither.
    int c[4] = {-1, -1, -1, -1};
    const HRESULT colour = rep_->GetColour(node, c[0], c[1], c[2], c[3]);
    if (colour == S_OK || colour == QORExchangeTess::kColourOnly) Numbers("colour", c, 3);
    if (colour == S_OK || colour == QORExchangeTess::kTransparencyOnly) Attribute("transparency", c[3]);
  }

  void Face(int primitive, const QORBaseUnknown_var& node) {
    int vertexCount = 0, normalCount = 0, triangleCount = 0, stripCount = 0, fanCount = 0;
    const float *vertices = nullptr, *normals = nullptr;
    const int *triangles = nullptr, *strips = nullptr, *stripLengths = nullptr, *fans = nullptr, *fanLengths = nullptr;
    // The element is opened before the mesh is read, so a face that cannot be read keeps its id,
    // surface and colour, and a later `use` can still refer to it.
    Start("face");
    Attribute("id", ++ids_);
    if (const char* surface = SurfaceName(primitive)) Attribute("surface", surface);
    Common(node);
    const bool read = SUCCEEDED(rep_->GetFaceMesh(node, vertexCount, vertices, normalCount, normals, triangleCount,
                                                  triangles, stripCount, strips, stripLengths, fanCount, fans,
                                                  fanLengths));
    // Everything is checked before the first List, because `invalid` is an attribute and could not
    // be added after content. The order matters too: each array is tested against its count before
    // something reads it. The number of normals must be 0, 1 or the number of vertices. `3LL`
    // keeps the product from overflowing an int.
    bool valid = read && vertexCount >= 0 && (vertexCount == 0 || vertices) && normalCount >= 0 &&
                 (normalCount == 0 || normals) && (normalCount <= 1 || normalCount == vertexCount) &&
                 triangleCount >= 0 && stripCount >= 0 && fanCount >= 0 && (stripCount == 0 || stripLengths) &&
                 (fanCount == 0 || fanLengths) && Vertices(triangles, 3LL * triangleCount, vertexCount);
    long long stripEntries = 0, fanEntries = 0;
    // The comma separates two steps: the length is tested, then added to the total. Fewer than 3
    // vertices make no triangle, so such a run rejects the face. Lengths 4 and 3 give 7 entries,
    // which is how far the check of `strips` below may read.
    for (int i = 0; valid && i < stripCount; ++i) valid = stripLengths[i] >= 3, stripEntries += stripLengths[i];
    for (int i = 0; valid && i < fanCount; ++i) valid = fanLengths[i] >= 3, fanEntries += fanLengths[i];
    valid = valid && Vertices(strips, stripEntries, vertexCount) && Vertices(fans, fanEntries, vertexCount);
    if (!valid) {
      Attribute("invalid", "true");
      End();
      return;
    }
    List("vertices", vertices, vertexCount, 3);
    if (normalCount > 0) List("normals", normals, normalCount, 3);
    // `numbers_` now holds the result of the last check, the fans, so the triangles are converted
    // again. The return value can be ignored because the same input has already passed.
    Vertices(triangles, 3LL * triangleCount, vertexCount);
    List("triangles", numbers_.data(), triangleCount, 3);
    // The runs lie one after another in a single array, with `at` as the start of the current one.
    // For lengths {4, 3} the first run covers entries 0 to 3 and the second starts at 4. The
    // increment adds the current length before `i` moves on.
    const auto runs = [&](const char* element, const int* entries, const int* lengths, int count) {
      for (int i = 0, at = 0; i < count; at += lengths[i++]) {
        Vertices(entries + at, lengths[i], vertexCount);
        List(element, numbers_.data(), lengths[i], 1, false);
      }
    };
    runs("strip", strips, stripLengths, stripCount);
    runs("fan", fans, fanLengths, fanCount);
    End();
  }

  // Points of a polyline, an edge given as one, or a point set.
  void Points(const float* points, int count, bool read) {
    if (!read || count < 0 || (count > 0 && !points)) {
      Attribute("invalid", "true");
      return;
    }
    List("points", points, count, 3);
  }

  void Edge(const QORBaseUnknown_var& node) {
    Start("edge");
    Attribute("id", ++ids_);
    Common(node);
    QORBaseUnknown_var face1, face2;
    const float* points = nullptr;
    const int* entries = nullptr;
    int count = 0;
    if (SUCCEEDED(rep_->GetEdge(node, face1, face2, points, count, entries))) {
      // The entries index the first face's vertices when the edge lies on it, else its own points.
      int limit = count, vertexCount = 0, n = 0, t = 0, s = 0, f = 0;
      const float *vertices = nullptr, *normals = nullptr;
      const int *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
      // The same pointer in both answers shows that the edge uses the coordinate array of the
      // face, so its entries may go up to the face's vertex count rather than the edge's own point
      // count. An edge of 2 points may thus hold the entries {27, 30}, vertices 9 and 10 of a
      // larger face.
      if (face1 && SUCCEEDED(rep_->GetFaceMesh(face1, vertexCount, vertices, n, normals, t, a, s, b, c, f, d, e)) &&
          vertices == points)
        limit = vertexCount;
      if (count < 0 || !points || !Vertices(entries, count, limit)) {
        Attribute("invalid", "true");
      } else {
        // The points of an edge can be scattered through the array, while List needs them in one
        // piece. Vertex `k` occupies floats 3k to 3k + 2, so vertex 2 copies floats 6, 7 and 8.
        // The file then holds the edge's coordinates themselves, with no reference to the face.
        gathered_.clear();
        for (int k : numbers_) gathered_.insert(gathered_.end(), points + 3 * k, points + 3 * k + 3);
        List("points", gathered_.data(), count, 3);
      }
    } else {
      int closure = 0;
      Points(points, count, SUCCEEDED(rep_->GetPolyline(node, points, count, closure)));
    }
    End();
  }

  void Primitive(const QORBaseUnknown_var& node) {
    int primitive = QORExchangeTess::kUnknownPrimitive;
    rep_->GetPrimitiveKind(node, primitive);
    // The range test relies on the face kinds lying between `kFace` and `kSphere` in the
    // enumeration. A new kind placed there is written as a face, without a surface name until
    // SurfaceName knows it.
    if (primitive >= QORExchangeTess::kFace && primitive <= QORExchangeTess::kSphere) return Face(primitive, node);
    if (primitive == QORExchangeTess::kEdge) return Edge(node);
    const float* points = nullptr;
    int count = 0;
    if (primitive == QORExchangeTess::kLine || primitive == QORExchangeTess::kCircle) {
      Start("polyline");
      Attribute("id", ++ids_);
      Attribute("kind", primitive == QORExchangeTess::kLine ? "line" : "circle");
      int closure = QORExchangeTess::kOpen;
      const bool read = SUCCEEDED(rep_->GetPolyline(node, points, count, closure));
      Attribute("closure", ClosureName(closure));
      Common(node);
      Points(points, count, read);
    } else if (primitive == QORExchangeTess::kPoint) {
      Start("pointset");
      Attribute("id", ++ids_);
      Common(node);
      Points(points, count, SUCCEEDED(rep_->GetPoints(node, points, count)));
    } else {
      // A kind not handled above still gets an element, because Node has already reserved its id
      // and another parent may refer to it.
      Start("primitive");
      Attribute("id", ++ids_);
      Common(node);
    }
    End();
  }

  void Node(const QORBaseUnknown_var& node, int depth) {
    if (!ok_ || depth > kMaxDepth) return;
    // Records the id before the node is written, so a node that contains itself is met as a `use`
    // instead of recursing. Identity is the object's pointer. The stored id is right only if the
    // element that follows takes the next number first: with `ids_` at 2 the map receives 3, and
    // `++ids_` then gives 3. Each path below must therefore increment `ids_` exactly once before
    // it visits a child.
    const auto [seen, added] = ids_by_node_.emplace(node.Get(), ids_ + 1);
    if (!added) {
      Start("use");
      Attribute("ref", seen->second);
      End();
      return;
    }
    int kind = QORExchangeTess::kUnknownNode;
    rep_->GetNodeKind(node, kind);
    if (kind == QORExchangeTess::kPrimitive) return Primitive(node);
    Start("node");
    Attribute("id", ++ids_);
    Attribute("kind", NodeKindName(kind));
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, translation[3] = {0, 0, 0};
    // Only S_OK writes a placement. Another success code leaves it out, and the identity values
    // set above never reach the file.
    if (rep_->GetPosition(node, matrix, translation) == S_OK) {
      Numbers("matrix", matrix, 9);
      Numbers("translation", translation, 3);
    }
    Common(node);
    unsigned count = 0;
    if (SUCCEEDED(rep_->GetChildCount(node, count)))
      for (unsigned i = 0; i < count && ok_; ++i) {
        QORBaseUnknown_var child;
        // A child that cannot be fetched is left out and its siblings are still written.
        if (SUCCEEDED(rep_->GetChild(node, i, child))) Node(child, depth + 1);
      }
    End();
  }

  const QORIExchangeTessellatedRepresentation_var& rep_;
  xmlTextWriterPtr w_;
  bool ok_ = true;
  long long ids_ = 0;
  std::unordered_map<const void*, long long> ids_by_node_;
  std::string text_;
  std::vector<int> numbers_;
  std::vector<float> gathered_;
};

// The calls build on each other: SetConversionOptions selects the mesh format, Import takes the
// representation and its name, and SaveAs walks the representation to write the file. The geometry
// is read from the host during SaveAs, not during Import.
class QORExchangeXMLMeshDocument final : public virtual QORIExchangeOutputDocument {
 public:
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORExchangeXMLMeshDocument", QORBaseUnknown::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // The caller receives a reference of its own and has to release it. Other interfaces, and a
    // null `out`, are left to the base class.
    if (out && iid == QORIExchangeOutputDocument::kIID) {
      QORIExchangeOutputDocument* self = this;
      self->AddRef();
      *out = self;
      return S_OK;
    }
    return QORBaseUnknown::QueryInterface(iid, out);
  }

  HRESULT Initialize() override {
    representation_ = nullptr;
    return S_OK;
  }
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override {
    // These lists count from 1, and the shorter one sets the limit. Other keys are ignored, and
    // the last "Geometry_type" wins. Without that key the earlier choice stands, so a first call
    // lacking it returns E_INVALIDARG.
    for (int i = 1; i <= keys.Size() && i <= values.Size(); ++i)
      if (keys[i] == "Geometry_type") mesh_ = values[i] == "xmlmesh";
    return mesh_ ? S_OK : E_INVALIDARG;
  }
  HRESULT GetOptionStatus(const QORUnicodeString&, int& status, QORUnicodeString& text) override {
    status = 0;
    text = QORUnicodeString();
    return E_NOTIMPL;
  }
  HRESULT Import(QORIExchangeInputDocument_var& input) override {
    QORIExchangeRepresentation_var representation;
    if (!mesh_ || !input || input->GetRepresentation(kQORTessellatedRepresentation, representation) != S_OK)
      return E_FAIL;
    representation_ = QORIExchangeTessellatedRepresentation_var(representation.Get());
    // Cleared first, so that a representation whose name cannot be read does not inherit the name
    // from an earlier Import.
    name_ = QORUnicodeString();
    if (representation_) representation->GetName(name_);
    return representation_ ? S_OK : E_FAIL;
  }
  // S_FALSE and no file when nothing was imported.
  HRESULT SaveAs(const QORUnicodeString* path) override {
    if (!path || path->IsEmpty()) return E_INVALIDARG;
    if (!representation_) return S_FALSE;
    const std::string target = path->ToUTF8();
    // The file grows under this name and takes the target's name only when complete, so an
    // existing target is untouched by a failed write. The gzip test looks at the target, since the
    // temporary name ends in "l".
    const std::string partial = target + ".partial";
    Sink sink;
    if (target.ends_with("Z")) {
      sink.packed = gzopen(partial.c_str(), "wb5");
    } else {
      sink.plain = std::fopen(partial.c_str(), "wb");
    }
    if (!sink.packed && !sink.plain) return QORDXFileSystem::FailWith(errno);
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(&Sink::Write, &Sink::Close, &sink, nullptr);
    // A created writer owns the buffer and frees it with itself. The buffer is closed separately
    // below only when the writer could not be created.
    xmlTextWriterPtr writer = buffer ? xmlNewTextWriter(buffer) : nullptr;
    bool written = false;
    try {
      if (writer) written = MeshWriter(representation_, writer).Write(name_);
    } catch (...) {
      // The host's own error goes on to the caller; the half-written file does not stay.
      xmlFreeTextWriter(writer);
      sink.Finish();
      std::remove(partial.c_str());
      throw;
    }
    if (writer) {
      // Has to come before Finish: freeing the writer sends the remaining text through
      // Sink::Write, which needs the file still open.
      xmlFreeTextWriter(writer);  // flushes and frees the buffer
    } else if (buffer) {
      xmlOutputBufferClose(buffer);
    }
    // Finish stands first so that the file is closed even when the writing failed; the other way
    // round, `&&` would skip it.
    written = sink.Finish() && written;
    // A failure says why where the system did: a full disk, a folder in the way.
    const HRESULT moved = written ? QORDXFileSystem::Rename(QORUnicodeString(partial), *path)
                                  : QORDXFileSystem::FailWith(sink.error);
    if (FAILED(moved)) std::remove(partial.c_str());
    return moved;
  }
  // Lets go of the representation, so a later SaveAs returns S_FALSE until the next Import.
  HRESULT Close() override {
    representation_ = nullptr;
    return S_OK;
  }
  HRESULT SetLogError(QORIExchangeLogError*) override { return S_OK; }

 private:
  ~QORExchangeXMLMeshDocument() override = default;
  bool mesh_ = false;
  QORIExchangeTessellatedRepresentation_var representation_;
  QORUnicodeString name_;
};

}  // namespace

HRESULT CreateQORVornToTarnDocument(const QORUnicodeString& kind, QORIExchangeOutputDocument_var& document) {
  // Cleared before the kind is tested, so an unknown kind cannot leave the caller holding an
  // earlier document.
  document = nullptr;
  if (kind != "MultiCADProductStructure") return E_NOTIMPL;
  document = QORIExchangeOutputDocument_var::Adopt(new QORExchangeXMLMeshDocument);
  return S_OK;
}
