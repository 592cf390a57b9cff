#pragma once
// In-memory annotation, semantic, stream representations and cameras:
// QORIExchangeTessellatedAnnotationRepresentation, QORIExchangeSemanticAnnotationRepresentation
// with its QORIExchangeSemanticAnnotation components, QORIExchangeStreamRepresentation, and the
// cameras a boundary representation answers through QORIExchangeRepCameras.
//
//   auto pmi = QORMake<QORExchangeMemAnnotationRepresentation>("pmi");
//   QORExchangeAnnotationNode& set = pmi->AddSet("Annotation set 1");
//   QORExchangeAnnotationNode& flatness = pmi->AddMember(set, "Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_Flatness");
//   flatness.name = "Flatness.1";
//   flatness.plane = {{0, 0, 10, 1, 0, 0, 0, 1, 0}};  // origin, first, second direction
//   flatness.geometry = std::vector<int>{17};        // modeller identifiers of the faces
//   pmi->AddLines(flatness, {0, 0, 5, 0, 5, 2}, 1);  // (u, v) pairs, an open polyline
//   product.Document().SetRepresentation("3dTessellatedAnnotationRepresentation", pmi);
//
// Annotation nodes are plain records owned by their representation; their addresses are the
// handles the representation hands out. A query about a node of another representation answers
// E_INVALIDARG. The modeller-error request of a node (`raise`: "any", the interface name or
// "QORIExchangeTessellatedAnnotationRepresentation::GetLines") raises the platform's modeller
// error when the representation is asked that query about the node.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "QORExchangeMemory.h"
#include "QORIExchangeRepCameras.h"
#include "QORIExchangeRepresentationKinds.h"

// ---------------------------------------------------------------------------------------------
// Tessellated annotations

struct QOR_EXPORT QORExchangeAnnotationNode {
  struct Camera {
    std::array<float, 12> frame{};  // eye position, sight direction, up direction, target point
    QORUnicodeString type = "UNKNOWN_CAMERA";
    std::optional<double> angle, zoom;
  };

  int kind = QORExchangeAnnotation::kAnnotation;
  int geometryKind = -1;  // a geometric component's kind; -1 for any other node
  std::string type, subtype;
  QORUnicodeString name, text;
  bool defaultView = false;
  bool skip = false;  // the member fetch answers S_FALSE: reported and skipped
  float lineWidth = 0.13f;
  std::optional<std::array<float, 9>> plane;  // origin, first direction, second direction
  std::optional<std::array<int, 4>> colour;   // red, green, blue, alpha (255 opaque)
  std::optional<std::array<unsigned short, 2>> linePattern;  // pattern, repeat factor
  std::optional<std::vector<int>> geometry;                  // modeller identifiers
  std::vector<QORExchangeAnnotationNode*> related, members;
  std::optional<Camera> camera;
  QORExchangeAnnotationNode* clippingPlane = nullptr;
  bool clipping = false;
  // Geometry, in (u, v) pairs: lines (mode), closed loops (sizes: the loop sizes), filled areas
  // (blockKinds, sizes: the block sizes, indices: 1-based point numbers), arc (arc: centre u, v,
  // radius, start and end angle).
  std::vector<float> points;
  int mode = 1;
  std::vector<int> sizes, blockKinds, indices;
  std::array<double, 5> arc{};
  std::string key;    // the design's name for the node (related annotations, semantic links)
  std::string raise;  // the modeller-error request
};

class QOR_EXPORT QORExchangeMemAnnotationRepresentation : public QORExchangeMemRepresentation,
                                                          public virtual QORIExchangeTessellatedAnnotationRepresentation {
 public:
  explicit QORExchangeMemAnnotationRepresentation(QORUnicodeString name);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // Making nodes: a set, a member of a set or annotation (an annotation, plane, capture or
  // sub-group: kind 4), a geometric component of an annotation or sub-group (kind 6), a node that
  // only carries a plane (a capture's clipping plane).
  QORExchangeAnnotationNode& AddSet(QORUnicodeString name);
  QORExchangeAnnotationNode& AddMember(QORExchangeAnnotationNode& parent, std::string type = {},
                                       std::string subtype = {});
  QORExchangeAnnotationNode& AddLines(QORExchangeAnnotationNode& parent, std::vector<float> points, int mode);
  QORExchangeAnnotationNode& AddClosedLoops(QORExchangeAnnotationNode& parent, std::vector<float> points,
                                            std::vector<int> loopSizes);
  QORExchangeAnnotationNode& AddFilledAreas(QORExchangeAnnotationNode& parent, std::vector<float> points,
                                            std::vector<int> blockKinds, std::vector<int> blockSizes,
                                            std::vector<int> indices);
  QORExchangeAnnotationNode& AddArc(QORExchangeAnnotationNode& parent, double centreU, double centreV, double radius,
                                    double startAngle, double endAngle);
  QORExchangeAnnotationNode& AddPlaneNode(const std::array<float, 9>& plane);
  // The identifier mapping table (pairs: identifier, flags). Until one is given the table lists
  // every geometry identifier of the nodes, each once, with flags 0.
  void SetMappingTable(std::vector<int> pairs) { _Mapping = std::move(pairs); }
  const std::optional<std::vector<int>>& MappingTable() const { return _Mapping; }

  // The input options of its document that shape the geometry it hands out, as the host's
  // annotations take them: "Nux_Convert_Arc_To_Polyline" = "TRUE" answers arcs as open polylines
  // through their points; "Nux_No_Export_2DPolygon_Fill" = "TRUE" answers filled areas as the
  // closed outlines of their triangles, strips and fans. The document passes its options on.
  void SetDocumentOption(const QORUnicodeString& key, const QORUnicodeString& value);

  const std::vector<QORExchangeAnnotationNode*>& Sets() const { return _Sets; }
  // Every node in creation order.
  const std::vector<std::unique_ptr<QORExchangeAnnotationNode>>& Nodes() const { return _Nodes; }
  bool Owns(const void* node) const { return _Known.contains(node); }

  // QORIExchangeTessellatedAnnotationRepresentation
  HRESULT GetMappingTable(int& count, int*& table) override;
  HRESULT GetAnnotationSetCount(unsigned& count) override;
  HRESULT GetAnnotationSet(unsigned index, void*& set) override;
  HRESULT GetMemberCount(void* node, unsigned& count) override;
  HRESULT GetMember(void* node, unsigned index, void*& member) override;
  HRESULT GetNodeKind(void* node, int& kind) override;
  HRESULT GetTypeAndSubtype(void* node, const char*& type, const char*& subtype) override;
  HRESULT GetPlane(void* node, float origin[3], float first[3], float second[3]) override;
  HRESULT GetGeometryKind(void* node, int& kind) override;
  HRESULT GetLines(void* node, float*& points, int& pointCount, int& mode) override;
  HRESULT GetClosedLoops(void* node, float*& points, int& loopCount, int*& loopSizes) override;
  HRESULT GetFilledAreas(void* node, float*& points, int& pointCount, int& unused, int& blockCount, int*& blockKinds,
                         int*& blockSizes, int*& indices) override;
  HRESULT GetArc(void* node, double*& centre, double& radius, double& startAngle, double& endAngle,
                 int& unused) override;
  HRESULT GetColour(void* node, int& red, int& green, int& blue, int& alpha) override;
  HRESULT GetDisplayData(void* node, int& defaultView, float& lineWidth, QORUnicodeString& name) override;
  HRESULT GetGeometryIdentifiers(void* node, int& count, int*& identifiers) override;
  HRESULT GetRelatedAnnotations(void* node, int& count, void**& related) override;
  HRESULT GetCameraFrame(void* node, float eye[3], float sight[3], float up[3], float target[3]) override;
  HRESULT GetCameraType(void* node, QORUnicodeString& type, double& angle, double& zoom) override;
  HRESULT GetLinePattern(void* node, unsigned short& pattern, unsigned short& factor) override;
  HRESULT GetClippingPlane(void* node, void*& plane, bool& clipping) override;
  HRESULT GetText(void* node, QORUnicodeString& text) override;

 protected:
  ~QORExchangeMemAnnotationRepresentation() override;

 private:
  QORExchangeAnnotationNode& Make(QORExchangeAnnotationNode* parent, int kind);
  QORExchangeAnnotationNode& Geometry(QORExchangeAnnotationNode& parent, int geometryKind);
  // The geometry kind a node is answered as, after the document's options.
  int AnsweredKind(const QORExchangeAnnotationNode& node) const;
  // The node behind a handle after the modeller-error check; null when it is not one of ours.
  QORExchangeAnnotationNode* NodeOf(void* handle, const char* operation) const;

  std::vector<std::unique_ptr<QORExchangeAnnotationNode>> _Nodes;
  std::vector<QORExchangeAnnotationNode*> _Sets;
  std::unordered_set<const void*> _Known;
  std::optional<std::vector<int>> _Mapping;
  bool _ArcsAsPolylines = false;
  bool _FilledAsOutlines = false;
};
using QORExchangeMemAnnotationRepresentation_var = QORVar<QORExchangeMemAnnotationRepresentation>;

// ---------------------------------------------------------------------------------------------
// Semantic annotations

class QOR_EXPORT QORExchangeMemSemanticAnnotation : public virtual QORIExchangeSemanticAnnotation {
 public:
  QORExchangeMemSemanticAnnotation(QORUnicodeString kind, QORUnicodeString name)
      : kind(std::move(kind)), name(std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORUnicodeString kind, name;
  std::optional<double> value;
  std::optional<std::array<double, 2>> tolerance;  // lower, upper
  std::optional<QORUnicodeString> label;
  std::vector<int> faces;                          // modeller identifiers
  const QORExchangeAnnotationNode* graphic = nullptr;  // its presentation, a node of the document's annotations
  std::string graphicKey;                          // the design's key of that node

  HRESULT GetKind(QORUnicodeString& out) override;
  HRESULT GetName(QORUnicodeString& out) override;
  HRESULT GetValue(double& out) override;
  HRESULT GetTolerance(double& lower, double& upper) override;
  HRESULT GetLabel(QORUnicodeString& out) override;
  HRESULT GetFaces(int& count, int*& identifiers) override;
  HRESULT GetGraphicAnnotation(void*& node) override;

 protected:
  ~QORExchangeMemSemanticAnnotation() override = default;
};
using QORExchangeMemSemanticAnnotation_var = QORVar<QORExchangeMemSemanticAnnotation>;

class QOR_EXPORT QORExchangeMemSemanticRepresentation : public QORExchangeMemRepresentation,
                                                        public virtual QORIExchangeSemanticAnnotationRepresentation {
 public:
  explicit QORExchangeMemSemanticRepresentation(QORUnicodeString name);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemSemanticAnnotation& AddAnnotation(QORUnicodeString kind, QORUnicodeString name = {});
  const std::vector<QORExchangeMemSemanticAnnotation_var>& Annotations() const { return _Annotations; }
  // The table (pairs: identifier, flags) and whether it is complete. Until one is given the table
  // lists the face identifiers of the annotations, each once, with flags 0.
  void SetMappingTable(std::vector<int> pairs, bool complete) {
    _Mapping = std::move(pairs);
    _Complete = complete;
  }
  const std::optional<std::vector<int>>& MappingTable() const { return _Mapping; }
  bool IsComplete() const { return _Complete; }

  HRESULT GetMappingTable(bool& complete, int& count, int*& table) override;
  HRESULT GetAnnotationCount(unsigned& count) override;
  HRESULT GetAnnotation(unsigned index, QORBaseUnknown_var& annotation) override;

 protected:
  ~QORExchangeMemSemanticRepresentation() override = default;

 private:
  std::vector<QORExchangeMemSemanticAnnotation_var> _Annotations;
  std::optional<std::vector<int>> _Mapping;
  bool _Complete = false;
};
using QORExchangeMemSemanticRepresentation_var = QORVar<QORExchangeMemSemanticRepresentation>;

// ---------------------------------------------------------------------------------------------
// Stored STEP streams: the Part 21 text is kept plain; a stream of type "stpZ" is written in its
// gzip form.

class QOR_EXPORT QORExchangeMemStreamRepresentation : public QORExchangeMemRepresentation,
                                                      public virtual QORIExchangeStreamRepresentation {
 public:
  QORExchangeMemStreamRepresentation(QORUnicodeString name, QORUnicodeString fileType, int state, std::string text)
      : QORExchangeMemRepresentation(kQORStreamRepresentation, std::move(name)),
        _FileType(std::move(fileType)),
        _State(state),
        _Text(std::move(text)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const QORUnicodeString& FileType() const { return _FileType; }
  int State() const { return _State; }
  const std::string& Text() const { return _Text; }

  HRESULT GetFileType(QORUnicodeString& type) override;
  HRESULT GetState(int& state) override;
  HRESULT WriteStream(const QORUnicodeString& folder, const QORUnicodeString& fileName) override;

 protected:
  ~QORExchangeMemStreamRepresentation() override = default;

 private:
  QORUnicodeString _FileType;
  int _State;
  std::string _Text;
};
using QORExchangeMemStreamRepresentation_var = QORVar<QORExchangeMemStreamRepresentation>;

// ---------------------------------------------------------------------------------------------
// Cameras of a boundary representation

struct QORExchangeCameraData {
  std::optional<std::array<double, 3>> location, axis, secondDirection, target;
  std::optional<int> projection;  // 2: central
  std::optional<double> scale, angle;
};

// One view of a camera: each query answers E_FAIL, its argument untouched, when not given.
class QOR_EXPORT QORExchangeMemCameraProperties : public virtual QORIExchangeRepCameraProperties {
 public:
  explicit QORExchangeMemCameraProperties(QORExchangeCameraData data) : data(std::move(data)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeCameraData data;

  HRESULT GetLocation(double location[3]) override;
  HRESULT GetAxis(double axis[3]) override;
  HRESULT GetSecondDirection(double direction[3]) override;
  HRESULT GetTarget(double target[3]) override;
  HRESULT GetProjectionKind(int& kind) override;
  HRESULT GetScale(double& scale) override;
  HRESULT GetAngle(double& degrees) override;

 protected:
  ~QORExchangeMemCameraProperties() override = default;
};

class QOR_EXPORT QORExchangeMemCamera : public virtual QORIExchangeRepCamera {
 public:
  explicit QORExchangeMemCamera(QORUnicodeString name) : name(std::move(name)) {}
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemCamera& AddView(QORExchangeCameraData data);

  QORUnicodeString name;
  std::vector<QORVar<QORExchangeMemCameraProperties>> views;

  HRESULT GetCameraProperties(QORListVal<QORIExchangeRepCameraProperties_var>& properties) override;

 protected:
  ~QORExchangeMemCamera() override = default;
};
using QORExchangeMemCamera_var = QORVar<QORExchangeMemCamera>;
