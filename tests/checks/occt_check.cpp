// occt_check FILE: reads a STEP file with OpenCASCADE's XCAF reader and prints one JSON object
// on standard output: read and transfer status, every fail and warning of the complete model
// check and of the transfer, shape counts, validity, volume, area, bounding box, vertex
// coordinates, the length of each wire, points on each edge and face with each face's normal
// there (as the face faces), products, colours, layers and the entities OpenCASCADE did not
// know; the mass properties, validity and sub-shape counts of each solid, of the whole shape and
// of each part; the styles, visibility, layers and validation properties OpenCASCADE
// attached to each shape and sub-shape it labels; the groups of the file with the kinds of shape
// their items became.
// Exit code: 0 when the file reads and transfers without fails, 1 otherwise, 2 on usage error.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <OSD.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <Quantity_Color.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <StepAP214_AppliedGroupAssignment.hxx>
#include <StepAP214_GroupItem.hxx>
#include <StepBasic_Group.hxx>
#include <TransferBRep.hxx>
#include <XCAFDoc_Area.hxx>
#include <XCAFDoc_Centroid.hxx>
#include <XCAFDoc_Volume.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_UndefinedEntity.hxx>
#include <TColStd_HSequenceOfExtendedString.hxx>
#include <TColStd_SequenceOfAsciiString.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDimTolObjects_DatumObject.hxx>
#include <XCAFDimTolObjects_DimensionObject.hxx>
#include <XCAFDimTolObjects_GeomToleranceObject.hxx>
#include <XCAFDoc_Datum.hxx>
#include <XCAFDoc_DimTolTool.hxx>
#include <XCAFDoc_Dimension.hxx>
#include <XCAFDoc_GeomTolerance.hxx>
#include <XCAFDoc_View.hxx>
#include <XCAFDoc_ViewTool.hxx>
#include <XCAFView_Object.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "OcctSolidFigures.h"

using nlohmann::json;

namespace {

// The cap applies to the points, wire lengths, edge samples and face samples separately. Counts
// such as "vertices" come from the full maps, so a shape with 300 vertices reports a count of 300
// but 256 points.
constexpr std::size_t kMaxVertices = 256;  // enough for test geometry, bounded for big files

// Without a replacement character the TCollection_AsciiString constructor encodes the text as
// UTF-8, which JSON strings need. The temporary lives until the returned std::string has copied
// its characters.
std::string Utf8(const TCollection_ExtendedString& s) { return TCollection_AsciiString(s).ToCString(); }

// A label without a name attribute gives an empty string, so the "name" keys of the report are
// present either way.
std::string LabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  return label.FindAttribute(TDataStd_Name::GetID(), name) ? Utf8(name->Get()) : std::string();
}

// These words go into the "read" key, and tests compare against them. A value outside the cases
// falls through to "unknown".
const char* StatusName(IFSelect_ReturnStatus s) {
  switch (s) {
    case IFSelect_RetVoid: return "void";
    case IFSelect_RetDone: return "done";
    case IFSelect_RetError: return "error";
    case IFSelect_RetFail: return "fail";
    case IFSelect_RetStop: return "stop";
  }
  return "unknown";
}

json Placement(const TopLoc_Location& loc) {
  const gp_Trsf& t = loc.Transformation();
  json m = json::array();
  // gp_Trsf counts rows and columns from 1 and has the translation in column 4. A pure shift by
  // (1, 2, 3) therefore puts 1, 2 and 3 at array indices 3, 7 and 11.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) m.push_back(t.Value(r, c));
  return m;  // row-major 3x4: rotation and translation
}

// Gathers the messages of the model's global checks, the model check list and the transfer into
// two arrays that share one set of seen messages. Fails() must be read after the last check has
// been added, because main derives the exit code from whether it is empty.
class Report {
 public:
  // The model may be null. Add then reports entity 0 for its messages, and AddChecks does not look
  // entities up by rank.
  explicit Report(const Handle(StepData_StepModel)& model) : model_(model) {}

  // `rankIsEntity`: model check lists number entities by rank; transfer check lists carry rank 1
  // even for messages without an entity, so only the check's own entity counts there.
  void AddChecks(const Interface_CheckIterator& list, const char* source, bool rankIsEntity) {
    for (list.Start(); list.More(); list.Next()) {
      const Handle(Interface_Check)& check = list.Value();
      Handle(Standard_Transient) ent = check->Entity();
      // Value accepts ranks from 1 to NbEntities. A number outside that range, such as 0 for a
      // check tied to no entity, leaves ent null, and the message is reported with entity 0 and an
      // empty type.
      if (ent.IsNull() && rankIsEntity && list.Number() > 0 && !model_.IsNull() &&
          list.Number() <= model_->NbEntities())
        ent = model_->Value(list.Number());
      // One check can carry several messages, counted from 1, and they become separate entries.
      // Fails go in before warnings, which matters because Add keeps the first of two equal
      // messages.
      for (int i = 1; i <= check->NbFails(); ++i) Add(fails_, source, ent, check->CFail(i));
      for (int i = 1; i <= check->NbWarnings(); ++i) Add(warnings_, source, ent, check->CWarning(i));
    }
  }

  // Takes a message that comes from no Interface_Check, such as the text of an exception caught
  // during the transfer. It lands among the fails, so it alone is enough to make the exit code 1.
  void AddGlobal(const Handle(Standard_Transient)& ent, const std::string& message) {
    Add(fails_, "transfer", ent, message.c_str());
  }

  // Global messages belong to the file as a whole, so they get entity 0 and source "model". Tests
  // look them up by that 0.
  void AddGlobal(const Handle(Interface_Check)& check) {
    for (int i = 1; i <= check->NbFails(); ++i) Add(fails_, "model", nullptr, check->CFail(i));
    for (int i = 1; i <= check->NbWarnings(); ++i) Add(warnings_, "model", nullptr, check->CWarning(i));
  }

  json& Fails() { return fails_; }
  json& Warnings() { return warnings_; }

 private:
  // The complete check list repeats the global check: keep each message once.
  void Add(json& out, const char* source, const Handle(Standard_Transient)& ent, const char* message) {
    // IdentLabel gives the number the entity has in the file, not its rank in the model: #21 is
    // reported as 21 even if it is the fifth entity.
    int id = (ent.IsNull() || model_.IsNull()) ? 0 : model_->IdentLabel(ent);
    std::string type = ent.IsNull() ? std::string() : ent->DynamicType()->Name();
    // The key joins entity, source and message with line breaks. The same text on #21 and #31
    // gives two entries, as does the same text from "model" and "transfer". The set serves fails
    // and warnings alike, so a warning that repeats a fail of the same key is dropped.
    if (!seen_.insert(std::to_string(id) + '\n' + source + '\n' + message).second) return;
    out.push_back({{"source", source}, {"entity", id}, {"type", type}, {"message", message}});
  }

  Handle(StepData_StepModel) model_;
  json fails_ = json::array();
  json warnings_ = json::array();
  std::set<std::string> seen_;
};

const char* ShapeTypeName(TopAbs_ShapeEnum type) {
  // The enum value is the index, so the names must stay in the order of TopAbs_ShapeEnum, from
  // COMPOUND at 0 to SHAPE at 8. Callers test for a null shape first, since a null shape has no
  // type to ask for.
  static const char* const kNames[] = {"COMPOUND", "COMPSOLID", "SOLID", "SHELL", "FACE",
                                       "WIRE",     "EDGE",      "VERTEX", "SHAPE"};
  return kNames[type];
}

json Point(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

// The figures of each solid of the shape (OcctSolidFigures.h), as the report gives them.
json SolidProperties(const TopoDS_Shape& shape) {
  // Starting from an array makes a shape without solids give [] and not null.
  json solids = json::array();
  for (const stepcheck::OcctSolid& s : stepcheck::SolidFigures(shape))
    solids.push_back({{"volume", s.volume}, {"area", s.area}, {"centroid", s.centroid}, {"valid", s.valid},
                      {"shells", s.shells}, {"faces", s.faces}, {"edges", s.edges}, {"vertices", s.vertices}});
  return solids;
}

// Writes its keys straight into out. A null shape gives the six counts as 0 and nothing else, so a
// reader of the report must expect "valid", "volume" and the sample lists to be absent.
void ShapeReport(const TopoDS_Shape& shape, json& out) {
  static const std::pair<TopAbs_ShapeEnum, const char*> kKinds[] = {
      {TopAbs_SOLID, "solids"}, {TopAbs_SHELL, "shells"}, {TopAbs_FACE, "faces"},
      {TopAbs_WIRE, "wires"},   {TopAbs_EDGE, "edges"},   {TopAbs_VERTEX, "vertices"}};
  for (const auto& [kind, key] : kKinds) {
    // The map holds a sub-shape once, whatever its orientation and however many parents share it.
    // In a cube the six faces use 24 edges in all, but two faces share each one, so the count is
    // 12.
    TopTools_IndexedMapOfShape map;
    if (!shape.IsNull()) TopExp::MapShapes(shape, kind, map);
    out[key] = map.Extent();
  }
  if (shape.IsNull()) return;
  // The cast makes the JSON value true or false whatever type Standard_Boolean stands for.
  out["valid"] = static_cast<bool>(BRepCheck_Analyzer(shape).IsValid());
  // Mass() means volume, area or length depending on which BRepGProp function filled the object,
  // so each figure needs its own GProp_GProps. A unit cube gives 1 here for the volume and 6 for
  // the area.
  GProp_GProps volume, area;
  BRepGProp::VolumeProperties(shape, volume);
  BRepGProp::SurfaceProperties(shape, area);
  out["volume"] = volume.Mass();
  out["area"] = area.Mass();
  // This is the centre of the volume, not of the surface.
  out["centroid"] = Point(volume.CentreOfMass());
  out["solid_properties"] = SolidProperties(shape);
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  // Get raises an exception on a void box, which a shape without geometry leaves, so "bbox" is
  // missing in that case. The bounds take in the tolerances of the shape and can lie slightly
  // outside the exact geometry.
  if (!box.IsVoid()) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    out["bbox"] = {x0, y0, z0, x1, y1, z1};
  }
  TopTools_IndexedMapOfShape vertices;
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  json points = json::array();
  // Indexed maps count from 1. A vertex shared by several edges appears once, and Pnt applies the
  // vertex's location, so the coordinates are those of the whole shape.
  for (int i = 1; i <= vertices.Extent() && points.size() < kMaxVertices; ++i) {
    gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
    points.push_back({p.X(), p.Y(), p.Z()});
  }
  out["points"] = points;

  // The length of each wire along its edges (a composite curve becomes a wire).
  TopTools_IndexedMapOfShape wires;
  TopExp::MapShapes(shape, TopAbs_WIRE, wires);
  json wireLengths = json::array();
  for (int i = 1; i <= wires.Extent() && wireLengths.size() < kMaxVertices; ++i) {
    GProp_GProps length;
    // Linear properties sum the lengths of the wire's edges, so Mass() is a length here: edges of
    // 3 and 4 give 7.
    BRepGProp::LinearProperties(wires(i), length);
    wireLengths.push_back(length.Mass());
  }
  out["wire_lengths"] = wireLengths;

  // Points of each edge's curve and each face's surface at sample parameters, so that tests can
  // compare the geometry read back with what was written, not only the vertices.
  json edgeSamples = json::array();
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent() && edgeSamples.size() < kMaxVertices; ++i) {
    double first = 0, last = 0;
    // The curve comes back with the edge's location applied, and first and last bound the part the
    // edge uses. The edge's orientation is not applied, so the samples of a reversed edge run
    // along the curve, against the edge.
    Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(edges(i)), first, last);
    // A degenerated edge, such as the one at the pole of a sphere, has no 3D curve. It is skipped,
    // so this list can be shorter than the "edges" count and its indices need not match the map's.
    if (curve.IsNull()) continue;
    json samples = json::array();
    // Five parameters, both ends included: a range from 0 to 2 is sampled at 0, 0.5, 1, 1.5 and 2.
    // The steps are equal in parameter, which need not mean equal distances along the curve.
    for (int k = 0; k <= 4; ++k) {
      const gp_Pnt p = curve->Value(first + (last - first) * k / 4.0);
      samples.push_back({p.X(), p.Y(), p.Z()});
    }
    edgeSamples.push_back(samples);
  }
  out["edge_samples"] = edgeSamples;
  json faceSamples = json::array(), faceNormals = json::array();
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent() && faceSamples.size() < kMaxVertices; ++i) {
    const TopoDS_Face& face = TopoDS::Face(faces(i));
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull()) continue;
    double u0, u1, v0, v1;
    // These are the bounds of the rectangle around the face in parameter space. On a face with a
    // hole or a slanted edge some samples can lie on the surface but outside the face.
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    json samples = json::array(), normals = json::array();
    for (int a = 0; a <= 2; ++a)
      for (int b = 0; b <= 2; ++b) {
        // A 3 by 3 grid with v running fastest: sample 3a + b belongs to step a in u and step b in
        // v, so index 4 is the middle of the rectangle.
        const double u = u0 + (u1 - u0) * a / 2.0, v = v0 + (v1 - v0) * b / 2.0;
        const gp_Pnt p = surface->Value(u, v);
        samples.push_back({p.X(), p.Y(), p.Z()});
        // The normal the face has there, turned with the face; null where the surface has none.
        GeomLProp_SLProps props(surface, u, v, 1, 1e-9);
        // The null entry keeps the normals in step with the samples, so that normal k belongs to
        // point k.
        if (!props.IsNormalDefined()) {
          normals.push_back(nullptr);
          continue;
        }
        gp_Dir n = props.Normal();
        // The surface's own normal follows from its u and v directions and knows nothing of the
        // face, so a face lying reversed on its surface needs the opposite one.
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        normals.push_back({n.X(), n.Y(), n.Z()});
      }
    // Both lists grow together, also when a face without a surface was skipped above, so one index
    // finds a face's samples and its normals.
    faceSamples.push_back(samples);
    faceNormals.push_back(normals);
  }
  out["face_samples"] = faceSamples;
  out["face_normals"] = faceNormals;
}

// What OpenCASCADE attached to one label: its shape's kind, colours (red, green, blue, alpha of
// the surface colour, else of the generic one), visibility, layers and validation properties.
json LabelStyle(const TDF_Label& label, const Handle(XCAFDoc_ColorTool)& colors,
                const Handle(XCAFDoc_LayerTool)& layers) {
  // A label without a shape gives a null shape, reported as an empty type.
  const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
  json s = {{"name", LabelName(label)}, {"type", shape.IsNull() ? "" : ShapeTypeName(shape.ShapeType())},
            {"visible", static_cast<bool>(colors->IsVisible(label))}};
  Quantity_ColorRGBA rgba;
  // A label with neither colour gets no "colour" key, which tells it apart from one that is black.
  if (colors->GetColor(label, XCAFDoc_ColorSurf, rgba) || colors->GetColor(label, XCAFDoc_ColorGen, rgba)) {
    double r, g, b;
    // Quantity_Color holds linear components, so sRGB has to be asked for: an sRGB 0.5 is held as
    // about 0.214 and comes back as 0.5. Alpha is not converted.
    rgba.GetRGB().Values(r, g, b, Quantity_TOC_sRGB);
    s["colour"] = {r, g, b, rgba.Alpha()};
  }
  // GetLayers fills a sequence that exists already, so one is created first.
  Handle(TColStd_HSequenceOfExtendedString) names = new TColStd_HSequenceOfExtendedString;
  layers->GetLayers(label, names);
  json layerNames = json::array();
  for (int i = 1; i <= names->Length(); ++i) layerNames.push_back(Utf8(names->Value(i)));
  s["layers"] = layerNames;
  double value = 0;
  // These are the values stored on the label, not calculated ones, so they can be compared with
  // what ShapeReport and SolidProperties work out from the geometry. A property the label lacks
  // leaves its key out.
  if (XCAFDoc_Volume::Get(label, value)) s["volume"] = value;
  if (XCAFDoc_Area::Get(label, value)) s["area"] = value;
  gp_Pnt centroid;
  if (XCAFDoc_Centroid::Get(label, centroid)) s["centroid"] = Point(centroid);
  return s;
}

// The groups of the file: each group's name and the kind of shape each of its items became.
json GroupReport(const Handle(StepData_StepModel)& model, const Handle(Transfer_TransientProcess)& tp) {
  json groups = json::array();
  if (model.IsNull()) return groups;
  for (int i = 1; i <= model->NbEntities(); ++i) {
    // DownCast gives a null handle for entities of another type, which is how the loop picks the
    // group assignments out of the whole model.
    Handle(StepAP214_AppliedGroupAssignment) assignment =
        Handle(StepAP214_AppliedGroupAssignment)::DownCast(model->Value(i));
    if (assignment.IsNull()) continue;
    json items = json::array();
    const Handle(StepAP214_HArray1OfGroupItem)& members = assignment->Items();
    for (int k = 1; !members.IsNull() && k <= members->Length(); ++k) {
      // The shape is looked up in the results of the transfer, so this must run after Transfer. An
      // item that became no shape is kept as an empty string, so the length of the list still
      // equals the number of items in the file.
      const TopoDS_Shape shape = tp.IsNull() ? TopoDS_Shape() : TransferBRep::ShapeResult(tp, members->Value(k).Value());
      items.push_back(shape.IsNull() ? "" : ShapeTypeName(shape.ShapeType()));
    }
    const Handle(StepBasic_Group) group = assignment->AssignedGroup();
    groups.push_back({{"name", group.IsNull() ? std::string() : group->Name()->ToCString()}, {"items", items}});
  }
  return groups;
}

// Reads the document that Transfer filled. Products, colours, layers and styles are listed
// separately, and the styles go over the same labels as the products.
void XcafReport(const Handle(TDocStd_Document)& doc, json& out) {
  Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
  Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());

  // Free shapes are those no assembly uses as a component, the roots of the product structure.
  // GetShapes below returns the parts and assemblies used by others as well.
  TDF_LabelSequence free;
  shapes->GetFreeShapes(free);
  out["free_shapes"] = free.Length();
  TDF_LabelSequence all;
  shapes->GetShapes(all);
  json products = json::array();
  for (const TDF_Label& label : all) {
    json p = {{"name", LabelName(label)},
              {"assembly", static_cast<bool>(XCAFDoc_ShapeTool::IsAssembly(label))},
              {"free", static_cast<bool>(XCAFDoc_ShapeTool::IsFree(label))},
              {"placement", Placement(XCAFDoc_ShapeTool::GetLocation(label))}};
    TDF_LabelSequence comps;
    XCAFDoc_ShapeTool::GetComponents(label, comps);
    json components = json::array();
    // A component is a use of a product: its own label has the name and placement of that use, and
    // the label it refers to has the product's name. Two uses of one part give two components with
    // the same "product". A part has no components and gets an empty list.
    for (const TDF_Label& c : comps) {
      TDF_Label ref;
      XCAFDoc_ShapeTool::GetReferredShape(c, ref);
      components.push_back({{"name", LabelName(c)},
                            {"product", ref.IsNull() ? std::string() : LabelName(ref)},
                            {"placement", Placement(XCAFDoc_ShapeTool::GetLocation(c))}});
    }
    p["components"] = components;
    // A part's own solids, as the part defines them (without the placements of its uses).
    if (!XCAFDoc_ShapeTool::IsAssembly(label)) p["solids"] = SolidProperties(XCAFDoc_ShapeTool::GetShape(label));
    products.push_back(p);
  }
  out["products"] = products;

  TDF_LabelSequence colorLabels;
  // This is the document's table of colours, whichever shapes use them. LabelStyle says which
  // shape has which.
  colors->GetColors(colorLabels);
  json colorList = json::array();
  for (const TDF_Label& label : colorLabels) {
    Quantity_Color c;
    if (!colors->GetColor(label, c)) continue;
    double r, g, b;
    c.Values(r, g, b, Quantity_TOC_sRGB);  // STEP colours are sRGB components
    colorList.push_back({r, g, b});
  }
  out["colors"] = colorList;

  TDF_LabelSequence layerLabels;
  layers->GetLayerLabels(layerLabels);
  json layerList = json::array();
  json invisibleLayers = json::array();
  for (const TDF_Label& label : layerLabels) {
    TCollection_ExtendedString name;
    if (!layers->GetLayer(label, name)) continue;
    layerList.push_back(Utf8(name));
    // A hidden layer is in both lists, so "invisible_layers" holds a subset of "layers".
    if (!layers->IsVisible(label)) invisibleLayers.push_back(Utf8(name));
  }
  out["layers"] = layerList;
  out["invisible_layers"] = invisibleLayers;

  json styled = json::array();
  for (const TDF_Label& label : all) {
    // The list is flat: a shape's entry is followed directly by those of its labelled sub-shapes.
    styled.push_back(LabelStyle(label, colors, layers));
    TDF_LabelSequence subShapes;
    XCAFDoc_ShapeTool::GetSubShapes(label, subShapes);
    for (const TDF_Label& sub : subShapes) styled.push_back(LabelStyle(sub, colors, layers));
  }
  out["styled"] = styled;
}


// Turns a null handle, a text that was not given, into an empty string so that callers need no
// test of their own.
std::string Ascii(const Handle(TCollection_HAsciiString)& text) { return text.IsNull() ? std::string() : text->ToCString(); }

// The names of the shapes a label of the GD&T table or of a view refers to.
json ShapeNames(const TDF_LabelSequence& labels) {
  json names = json::array();
  for (const TDF_Label& label : labels) {
    Handle(TDataStd_Name) name;
    // A label without a name still adds an empty string, so the length of the array is the number
    // of shapes referred to.
    names.push_back(label.FindAttribute(TDataStd_Name::GetID(), name) ? Utf8(name->Get()) : std::string());
  }
  return names;
}

// What OpenCASCADE made of an object's presentation: its name, the edges and faces of its shape,
// and its annotation plane.
void Presentation(const TopoDS_Shape& shape, const Handle(TCollection_HAsciiString)& name, bool hasPlane,
                  const gp_Ax2& plane, json& out) {
  // Shared by dimensions, tolerances and datums, so the three have the same presentation keys. A
  // null shape gives counts of 0 and no box.
  out["presentation_name"] = Ascii(name);
  TopTools_IndexedMapOfShape edges, faces;
  if (!shape.IsNull()) {
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
  }
  out["presentation_edges"] = edges.Extent();
  out["presentation_faces"] = faces.Extent();
  if (!shape.IsNull()) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (!box.IsVoid()) {
      double x0, y0, z0, x1, y1, z1;
      box.Get(x0, y0, z0, x1, y1, z1);
      out["presentation_bbox"] = {x0, y0, z0, x1, y1, z1};
    }
  }
  out["has_plane"] = hasPlane;
  // Callers pass a plane whether or not the object has one, so its values are reported only when
  // hasPlane says they mean something.
  if (hasPlane) {
    out["plane_origin"] = Point(plane.Location());
    out["plane_normal"] = {plane.Direction().X(), plane.Direction().Y(), plane.Direction().Z()};
  }
}

// The dimensions, geometric tolerances and datums of the GD&T table, and the saved views.
void PmiReport(const Handle(TDocStd_Document)& doc, json& out) {
  Handle(XCAFDoc_DimTolTool) tool = XCAFDoc_DocumentTool::DimTolTool(doc->Main());
  // GetRefShapeLabel fills two sequences because a dimension can run from one shape to another, as
  // a distance between two faces does. With a single side "second_shapes" is empty.
  auto shapes = [&](const TDF_Label& label, json& o) {
    TDF_LabelSequence first, second;
    tool->GetRefShapeLabel(label, first, second);
    o["shapes"] = ShapeNames(first);
    o["second_shapes"] = ShapeNames(second);
  };
  json dimensions = json::array(), tolerances = json::array(), datums = json::array();
  TDF_LabelSequence labels;
  tool->GetDimensionLabels(labels);
  for (const TDF_Label& label : labels) {
    Handle(XCAFDoc_Dimension) attribute;
    if (!label.FindAttribute(XCAFDoc_Dimension::GetID(), attribute)) continue;
    Handle(XCAFDimTolObjects_DimensionObject) object = attribute->GetObject();
    if (object.IsNull()) continue;
    // The type is the number of OpenCASCADE's enumerator, so tests must compare it with that enum
    // and not with a name.
    json o = {{"type", static_cast<int>(object->GetType())}, {"value", object->GetValue()},
              {"semantic_name", Ascii(object->GetSemanticName())}};
    // "lower" and "upper" appear for plus/minus tolerances alone; other dimensions leave both keys
    // out.
    if (object->IsDimWithPlusMinusTolerance()) {
      o["lower"] = object->GetLowerTolValue();
      o["upper"] = object->GetUpperTolValue();
    }
    Presentation(object->GetPresentation(), object->GetPresentationName(), object->HasPlane(), object->GetPlane(), o);
    shapes(label, o);
    dimensions.push_back(o);
  }
  // The sequence is reused for tolerances, datums and views. Clearing it keeps labels of the
  // previous kind out of the next loop.
  labels.Clear();
  tool->GetGeomToleranceLabels(labels);
  for (const TDF_Label& label : labels) {
    Handle(XCAFDoc_GeomTolerance) attribute;
    if (!label.FindAttribute(XCAFDoc_GeomTolerance::GetID(), attribute)) continue;
    Handle(XCAFDimTolObjects_GeomToleranceObject) object = attribute->GetObject();
    if (object.IsNull()) continue;
    json o = {{"type", static_cast<int>(object->GetType())}, {"value", object->GetValue()},
              {"semantic_name", Ascii(object->GetSemanticName())}};
    Presentation(object->GetPresentation(), object->GetPresentationName(), object->HasPlane(), object->GetPlane(), o);
    shapes(label, o);
    tolerances.push_back(o);
  }
  labels.Clear();
  tool->GetDatumLabels(labels);
  for (const TDF_Label& label : labels) {
    Handle(XCAFDoc_Datum) attribute;
    if (!label.FindAttribute(XCAFDoc_Datum::GetID(), attribute)) continue;
    Handle(XCAFDimTolObjects_DatumObject) object = attribute->GetObject();
    if (object.IsNull()) continue;
    json o = {{"name", Ascii(object->GetName())}, {"semantic_name", Ascii(object->GetSemanticName())}};
    Presentation(object->GetPresentation(), object->GetPresentationName(), object->HasPlane(), object->GetPlane(), o);
    shapes(label, o);
    datums.push_back(o);
  }
  out["dimensions"] = dimensions;
  out["tolerances"] = tolerances;
  out["datums"] = datums;

  Handle(XCAFDoc_ViewTool) views = XCAFDoc_DocumentTool::ViewTool(doc->Main());
  json viewList = json::array();
  labels.Clear();
  views->GetViewLabels(labels);
  for (const TDF_Label& label : labels) {
    Handle(XCAFDoc_View) attribute;
    if (!label.FindAttribute(XCAFDoc_View::GetID(), attribute)) continue;
    Handle(XCAFView_Object) object = attribute->GetObject();
    if (object.IsNull()) continue;
    // The order must follow the projection enum, whose value is the index. The range test below
    // reports "?" for a value outside 0 to 2, so the table is not read past its end.
    static const char* const kProjections[] = {"none", "parallel", "central"};
    const int type = static_cast<int>(object->Type());
    json v = {{"name", Ascii(object->Name())},
              {"projection", type >= 0 && type <= 2 ? kProjections[type] : "?"},
              {"projection_point", Point(object->ProjectionPoint())},
              {"view_direction", {object->ViewDirection().X(), object->ViewDirection().Y(), object->ViewDirection().Z()}},
              {"clipping", !object->ClippingExpression().IsNull()}};
    TDF_LabelSequence gdt, shapesShown;
    views->GetRefGDTLabel(label, gdt);
    views->GetRefShapeLabel(label, shapesShown);
    // Views give the number of annotations and shapes they show, not their names.
    v["gdt"] = gdt.Length();
    v["shapes"] = shapesShown.Length();
    viewList.push_back(v);
  }
  out["views"] = viewList;
}

}  // namespace

// Reading builds the STEP model, the checks look at that model, and the transfer fills the
// document and the table of results that the group, shape, product and PMI reports read. Those
// steps have to stay in this order.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: occt_check FILE\n";
    return 2;
  }
  // OpenCASCADE talks on standard output; keep it for the report and send the chatter to stderr.
  std::fflush(stdout);
  // reportFd keeps the original standard output while descriptor 1 is pointed at standard error,
  // which also catches text the library writes through stdio.
  int reportFd = dup(1);
  dup2(2, 1);

  Message::DefaultMessenger()->ChangePrinters().Clear();
  STEPControl_Controller::Init();
  // Installs handlers that turn signals such as a segmentation fault into Standard_Failure
  // exceptions, on which the try block around Transfer depends. The false leaves floating-point
  // exceptions untrapped.
  OSD::SetSignal(false);

  json out;
  out["file"] = argv[1];
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  // The document is a work area in memory: Transfer fills it, XcafReport and PmiReport read it,
  // and it is closed without being saved.
  Handle(TDocStd_Document) doc;
  app->NewDocument("BinXCAF", doc);

  STEPCAFControl_Reader reader;
  // The modes must be set before Transfer, which consults them. With one switched off, that kind
  // of data would not reach the document and its part of the report would come out empty.
  reader.SetColorMode(true);
  reader.SetNameMode(true);
  reader.SetLayerMode(true);
  reader.SetPropsMode(true);
  reader.SetGDTMode(true);
  reader.SetViewMode(true);
  // This parses the file and builds the model; shapes come into being in Transfer.
  IFSelect_ReturnStatus read = reader.ReadFile(argv[1]);
  out["read"] = StatusName(read);

  Handle(XSControl_WorkSession) ws = reader.Reader().WS();
  Handle(StepData_StepModel) model = Handle(StepData_StepModel)::DownCast(ws->Model());
  Report report(model);
  bool transferred = false;
  if (!model.IsNull()) {
    // The argument selects the syntactic check (true) or the semantic one (false), so both calls
    // are needed.
    report.AddGlobal(model->GlobalCheck(true));
    report.AddGlobal(model->GlobalCheck(false));
    report.AddChecks(ws->ModelCheckList(true), "model", true);

    json undefined = json::array();
    int undefinedCount = 0;
    for (int i = 1; i <= model->NbEntities(); ++i) {
      Handle(StepData_UndefinedEntity) u = Handle(StepData_UndefinedEntity)::DownCast(model->Value(i));
      if (u.IsNull()) continue;
      ++undefinedCount;
      // StepType is the type name as written in the file, which is all that is known of such an
      // entity's kind.
      undefined.push_back({{"entity", model->IdentLabel(u)}, {"type", u->StepType()}});
    }
    out["entities"] = model->NbEntities();
    out["undefined_count"] = undefinedCount;
    out["undefined"] = undefined;
  }

  // Without a complete read the keys set in this block are missing, "transfer" becomes "fail" and
  // the exit code is 1. The status and the messages collected so far are still printed.
  if (read == IFSelect_RetDone) {
    out["roots"] = reader.NbRootsForTransfer();
    TColStd_SequenceOfAsciiString lengths, angles, solidAngles;
    reader.ChangeReader().FileUnits(lengths, angles, solidAngles);
    // FileUnits wants all three sequences, but the report gives the first length unit alone, and
    // no key when the file names none.
    if (!lengths.IsEmpty()) out["length_unit"] = lengths.First().ToCString();
    // A broken file can make the translators dereference null handles: turn the crash into
    // a fail of the report instead of losing the report.
    try {
      // Must come first in the try block: where signals are handled by a long jump, this marks the
      // place the handler returns to.
      OCC_CATCH_SIGNALS
      transferred = reader.Transfer(doc);
    } catch (const Standard_Failure& e) {
      // transferred stays false here, and the run goes on with whatever the transfer had produced,
      // so the report is still complete in form.
      report.AddGlobal(nullptr, std::string("transfer aborted: ") + e.DynamicType()->Name() + " " +
                                    e.GetMessageString());
    }
    Handle(Transfer_TransientProcess) tp = ws->TransferReader()->TransientProcess();
    // The false asks for all checks and not just those with fails, so the transfer's warnings are
    // reported too.
    if (!tp.IsNull()) report.AddChecks(tp->CheckList(false), "transfer", false);
    out["groups"] = GroupReport(model, tp);
    out["shapes"] = reader.ChangeReader().NbShapes();
    json shape;
    // OneShape gives the single result itself, or a compound of them when there are several, so
    // the figures cover the whole file.
    ShapeReport(reader.ChangeReader().OneShape(), shape);
    // update overwrites keys that exist already, so ShapeReport's names must stay apart from those
    // set here, such as "roots" and "groups".
    out.update(shape);
    XcafReport(doc, out);
    PmiReport(doc, out);
  }
  out["transfer"] = transferred ? "done" : "fail";
  out["fails"] = report.Fails();
  out["warnings"] = report.Warnings();
  app->Close(doc);

  // Warnings do not count against the file; any fail does, even when the transfer itself
  // succeeded.
  bool ok = read == IFSelect_RetDone && transferred && report.Fails().empty();
  out["ok"] = ok;
  // Both buffers are emptied while descriptor 1 still leads to standard error. Left until after
  // the dup2 below, buffered chatter would end up in front of the JSON.
  std::cout.flush();
  std::fflush(stdout);
  dup2(reportFd, 1);
  close(reportFd);
  std::cout << out.dump() << std::endl;
  return ok ? 0 : 1;
}
