// shape2design: models made by OpenCASCADE go through the tool, and the design loaded back by the
// platform's loader holds OpenCASCADE's products, instances, topology and geometry: the same
// counts, every vertex where OpenCASCADE has it, every curve and surface giving OpenCASCADE's
// points at OpenCASCADE's parameters, closed loops, consistently oriented closed shells, face
// normals as OpenCASCADE's, names and colours.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass3d.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Elips.hxx>
#include <gp_Hypr.hxx>
#include <gp_Parab.hxx>

#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeMemTessellation.h"
#include "QORTie.h"

// OpenCASCADE keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace {

namespace fs = std::filesystem;
using V3 = std::array<double, 3>;

// ---------------------------------------------------------------------------------------------
// Running the tool

struct ToolRun {
  // Stays -1 when the command did not end by a normal exit, a value none of the tests expects.
  int exitCode = -1;
  std::string out, err;
};

// Reads in binary so that the text is byte for byte what the tool wrote. A file that does not
// exist gives an empty string, which a test then sees as missing output.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Quotes one word for the shell, as Run goes through std::system. A single quote cannot stand
// inside single quotes, so it closes them, adds an escaped quote and opens them again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Shape2Design : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number and the test's name keep tests that run at the same time apart. The names
    // of parameterised tests hold slashes, so the path can be several folders deep;
    // create_directories makes them all.
    _Dir = fs::temp_directory_path() /
           ("shape2design_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    // A process number can come round again, so whatever an earlier run left under the same name
    // is cleared first; BadInput, for one, relies on out.json not being there.
    fs::remove_all(_Dir);
    fs::create_directories(_Dir);
  }
  void TearDown() override {
    // The files of a failed test stay in place, so that its model and the tool's output can be
    // looked at.
    if (!HasFailure()) fs::remove_all(_Dir);
  }

  std::string Path(const std::string& name) const { return (_Dir / name).string(); }

  // Runs the tool as a process of its own with its two output streams sent to separate files,
  // which are read once it has ended. The next run in the same test overwrites both files.
  // `timeout` asks the tool to stop after 120 seconds and kills it 10 seconds later if it is still
  // there.
  ToolRun Run(const std::vector<std::string>& args) const {
    // A sanitized tool reports the suppressed OpenCASCADE caches unless told not to.
    // A read that runs away ends the test instead of holding it.
    std::string cmd = "LSAN_OPTIONS=print_suppressions=0 timeout -k 10 120 " + Quote(SHAPE2DESIGN_TOOL);
    for (const std::string& a : args) cmd += " " + Quote(a);
    const fs::path out = _Dir / "tool.out", err = _Dir / "tool.err";
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    ToolRun run;
    const int status = std::system(cmd.c_str());
    // `status` is a wait status and not the exit code, so the code has to be taken out of it, and
    // only when the process ended normally.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  // Runs the tool on `model` and loads what it wrote; the tool says `warnings` and nothing else.
  QORDXDesign Convert(const std::string& model, const std::vector<std::string>& options = {},
                      const std::vector<std::string>& warnings = {}) {
    const std::string json = Path("design.json");
    std::vector<std::string> args = options;
    args.push_back(model);
    args.push_back(json);
    const ToolRun run = Run(args);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns the design. After a failure it goes on and may hand back an empty design, so callers
    // test the result before they use it.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string said;
    for (const std::string& warning : warnings) said += "shape2design: " + model + ": warning: " + warning + "\n";
    // The whole error stream is compared, in order. A warning the test did not list fails it just
    // as a missing one does; tests that look for parts of the text call Run directly.
    EXPECT_EQ(run.err, said);
    std::string error;
    QORDXDesign design = LoadDesignFile(json, error);
    EXPECT_TRUE(design) << error;
    return design;
  }

  fs::path _Dir;
};

// ---------------------------------------------------------------------------------------------
// Walking the loaded design

template <class M>
M* Mem(QORBaseUnknown* object) {
  // Goes from an interface pointer to the class that implements it. The result is null for a null
  // object and for one implemented by another class, so callers can use it as a type test too.
  return object ? dynamic_cast<M*>(QORGetImplObject(object)) : nullptr;
}

// A list handed out by `owner`, copied and handed back.
template <class T, class Call>
std::vector<QORVar<T>> Take(QORBaseUnknown* owner, Call call) {
  // The list belongs to `owner` and has to go back to that same owner, so the items are copied
  // into a vector first and the list is handed back before returning. `list` stays null when the
  // call gives none; the result is then empty.
  QORExchangeList<QORVar<T>>* list = nullptr;
  call(list);
  std::vector<QORVar<T>> items;
  if (list)
    for (const QORVar<T>& item : *list) items.push_back(item);
  QORExchangeDisposeList(owner, list);
  return items;
}

// Dereferences without a test, so the design must have loaded: the tests assert that before they
// come here.
QORExchangeMemInputDocument& DocumentOf(const QORDXDesign& design) {
  return *Mem<QORExchangeMemInputDocument>(design.Get());
}

// The first product with that name, or null. Where two products share a name, as in
// SameNamesKeepDistinctKeys, the second cannot be reached this way.
QORExchangeMemProduct* ProductNamed(const QORDXDesign& design, const std::string& name) {
  for (const QORExchangeMemProduct_var& product : DocumentOf(design).DesignProducts())
    if (product->Name().ConvertToChar() == name) return product.Get();
  return nullptr;
}

// Null for a product without a document or without exact geometry. Assembly uses this to show that
// its assembly product holds no shape of its own.
QORExchangeMemBoundaryRepresentation* BrepOf(QORExchangeMemProduct& product) {
  if (!product.DocumentIfAny()) return nullptr;
  QORIExchangeRepresentation_var representation;
  if (product.Document().GetRepresentation(kQORBoundaryRepresentation, representation) != S_OK) return nullptr;
  return Mem<QORExchangeMemBoundaryRepresentation>(representation.Get());
}

V3 Xyz(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
V3 Xyz(const gp_Vec& v) { return {v.X(), v.Y(), v.Z()}; }
double Distance(const V3& a, const V3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
std::string Show(const V3& a) {
  return "(" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ", " + std::to_string(a[2]) + ")";
}

V3 PointOf(QORIExchangeVertex* vertex) {
  V3 p{};
  // On a failure the test goes on with the point at the origin, so one bad vertex is reported and
  // does not stop the checks after it.
  EXPECT_EQ(vertex->GetPoint(p.data()), S_OK);
  return p;
}

// The diagonal of the bounding box, from which the tolerances are scaled: a box of 10 x 20 x 30
// gives about 37.4. The box is taken from the geometry and not from a triangulation. A shape
// without extent in the box gives 1, so that the tolerance does not become meaningless.
double ModelSize(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  return box.IsVoid() ? 1.0 : std::sqrt(box.SquareExtent());
}

// The OpenCASCADE basis of a surface: through trims and offsets.
Handle(Geom_Surface) Basis(Handle(Geom_Surface) surface) {
  // Trims and offsets can be nested in either order, so the loop peels one layer at a time until
  // neither cast succeeds: a trimmed offset of a cylinder ends at the cylinder.
  for (;;) {
    if (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface))
      surface = trimmed->BasisSurface();
    else if (auto offset = Handle(Geom_OffsetSurface)::DownCast(surface))
      surface = offset->BasisSurface();
    else
      return surface;
  }
}

// A cylinder, cone, sphere or torus on an indirect axis system goes on the reversed axis: the
// exchange surface is parametrised (u, -v) and its normal is reversed.
bool Mirrored(const TopoDS_Face& face) {
  // Works on the basis, so the offset of a mirrored cylinder counts as mirrored too. Planes are
  // left out here, because Face treats an indirect plane on its own where it looks at the
  // direction of the loops.
  const Handle(Geom_Surface) basis = Basis(BRep_Tool::Surface(face));
  auto elementary = Handle(Geom_ElementarySurface)::DownCast(basis);
  return elementary && !basis->IsKind(STANDARD_TYPE(Geom_Plane)) && !elementary->Position().Direct();
}

Handle(Geom_Curve) Unwrapped(Handle(Geom_Curve) curve) {
  while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
  return curve;
}

// The exchange type that holds each OpenCASCADE curve type; B-splines for the others.
IID ExpectedCurveType(const BRepAdaptor_Curve& source) {
  switch (source.GetType()) {
    case GeomAbs_Line: return QORIExchangeLine::kIID;
    case GeomAbs_Circle: return QORIExchangeCircle::kIID;
    case GeomAbs_Ellipse: return QORIExchangeEllipse::kIID;
    case GeomAbs_OffsetCurve: {
      // The offset of a line is a line; of a circle, in its plane, a circle.
      const Handle(Geom_OffsetCurve) offset = source.OffsetCurve();
      // The basis is unwrapped first, since the offset may have been taken of a trimmed line or
      // circle, whose type alone would not tell.
      const Handle(Geom_Curve) basis = Unwrapped(offset->BasisCurve());
      if (basis->IsKind(STANDARD_TYPE(Geom_Line))) return QORIExchangeLine::kIID;
      // IsParallel also accepts opposite directions, so an offset inwards and one outwards both
      // give a circle. With a direction tilted away from the circle's axis the result falls
      // through to the B-spline.
      if (auto circle = Handle(Geom_Circle)::DownCast(basis); circle && circle->Axis().Direction().IsParallel(offset->Direction(), 1e-12))
        return QORIExchangeCircle::kIID;
      return QORIExchangeBSplineCurve::kIID;
    }
    // Bezier curves, hyperbolas and parabolas end here along with the B-splines themselves.
    default: return QORIExchangeBSplineCurve::kIID;
  }
}

// An extrusion goes by the name of tabulated cylinder on the exchange side. Surface types not
// listed, Bezier surfaces among them, are expected as B-splines.
IID ExpectedSurfaceType(GeomAbs_SurfaceType type) {
  switch (type) {
    case GeomAbs_Plane: return QORIExchangePlane::kIID;
    case GeomAbs_Cylinder: return QORIExchangeCylinder::kIID;
    case GeomAbs_Cone: return QORIExchangeCone::kIID;
    case GeomAbs_Sphere: return QORIExchangeSphere::kIID;
    case GeomAbs_Torus: return QORIExchangeTorus::kIID;
    case GeomAbs_SurfaceOfRevolution: return QORIExchangeSurfaceOfRevolution::kIID;
    case GeomAbs_SurfaceOfExtrusion: return QORIExchangeTabulatedCylinder::kIID;
    case GeomAbs_OffsetSurface: return QORIExchangeOffsetSurface::kIID;
    default: return QORIExchangeBSplineSurface::kIID;
  }
}

// Checks one part: the boundary representation against the shape OpenCASCADE reads.
class PartCheck {
 public:
  // The maps number the sub-shapes from 1 in the order MapShapes meets them, and the whole check
  // rests on the design listing its elements in that same order: map index i stands at position i
  // - 1. The tolerance is a thousand-millionth of the part's size, so about 3.7e-8 for a box of 10
  // x 20 x 30.
  PartCheck(const TopoDS_Shape& shape, QORExchangeMemBoundaryRepresentation& brep)
      : _Shape(shape), _Brep(brep), _Tolerance(1e-9 * ModelSize(shape)) {
    TopExp::MapShapes(shape, TopAbs_VERTEX, _VertexMap);
    TopExp::MapShapes(shape, TopAbs_EDGE, _EdgeMap);
    TopExp::MapShapes(shape, TopAbs_FACE, _FaceMap);
    TopExp::MapShapes(shape, TopAbs_SOLID, _SolidMap);
    // Degenerated edges, such as those at the poles of a sphere, have no counterpart in the
    // design. The indices kept are in ascending order, which the binary search in EdgeSlot needs.
    for (int i = 1; i <= _EdgeMap.Extent(); ++i)
      if (!BRep_Tool::Degenerated(TopoDS::Edge(_EdgeMap(i)))) _KeptEdges.push_back(i);
    // Faces of void shells face the material in the design (the writer turns void shells round).
    _VoidFace.assign(static_cast<std::size_t>(_FaceMap.Extent()) + 1, false);
    // Marks the faces of each shell that is not its solid's outer one. IsSame disregards
    // orientation, so the outer shell is recognised however it is turned. Face uses the marks to
    // turn the expected normal round.
    for (TopExp_Explorer s(shape, TopAbs_SOLID); s.More(); s.Next()) {
      const TopoDS_Shell outer = BRepClass3d::OuterShell(TopoDS::Solid(s.Current()));
      for (TopExp_Explorer sh(s.Current(), TopAbs_SHELL); sh.More(); sh.Next())
        if (!sh.Current().IsSame(outer))
          for (TopExp_Explorer f(sh.Current(), TopAbs_FACE); f.More(); f.Next())
            _VoidFace[static_cast<std::size_t>(_FaceMap.FindIndex(f.Current()))] = true;
    }
  }

  void All() {
    Counts();
    // An ASSERT that fails inside Counts leaves only Counts. Without this test the checks below
    // would index the design's vectors with numbers from the maps, beyond their end when the
    // counts differ.
    if (::testing::Test::HasFatalFailure()) return;
    Vertices();
    Edges();
    Faces();
    Shells();
  }

  void Counts() {
    ASSERT_EQ(_Brep.vertices.size(), static_cast<std::size_t>(_VertexMap.Extent()));
    ASSERT_EQ(_Brep.edges.size(), _KeptEdges.size());
    ASSERT_EQ(_Brep.faces.size(), static_cast<std::size_t>(_FaceMap.Extent()));
    // When the solids are expected as open shells the design must hold no volume at all; the faces
    // are then counted through the bodies' open shells, so that none is lost on the way.
    ASSERT_EQ(_Brep.volumes.size(), _OpenSolids ? 0u : static_cast<std::size_t>(_SolidMap.Extent()));
    if (_OpenSolids) {
      // Every face in the open shells that stand for the solids.
      std::size_t faces = 0;
      for (const QORExchangeMemBody_var& body : _Brep.bodies)
        for (const QORExchangeMemShell_var& shell : body->OpenShells()) faces += shell->Faces().size();
      ASSERT_EQ(faces, static_cast<std::size_t>(_FaceMap.Extent()));
    }
  }

  // The design gives the solids as open shells (shells the modeller does not call closed).
  PartCheck& SolidsAsOpenShells(bool open = true) {
    // Returns the check itself so that it can be set in one expression before All(); it has no
    // effect on counts already made.
    _OpenSolids = open;
    return *this;
  }

  void Vertices() {
    for (int i = 1; i <= _VertexMap.Extent(); ++i) {
      // The design's point is compared with the vertex as placed: BRep_Tool::Pnt includes the
      // vertex's location.
      const V3 p = PointOf(_Brep.vertices[static_cast<std::size_t>(i - 1)].Get());
      EXPECT_LE(Distance(p, Xyz(BRep_Tool::Pnt(TopoDS::Vertex(_VertexMap(i))))), _Tolerance) << "vertex " << i;
    }
  }

  void Edges() {
    for (std::size_t k = 0; k < _KeptEdges.size(); ++k) Edge(_KeptEdges[k], *_Brep.edges[k]);
  }

  void Faces() {
    for (int i = 1; i <= _FaceMap.Extent(); ++i) Face(i, *_Brep.faces[static_cast<std::size_t>(i - 1)]);
  }

  // Every closed shell of a solid uses each of its edges once each way.
  void Shells() {
    for (const QORExchangeMemVolume_var& volume : _Brep.volumes)
      for (const QORExchangeMemShell_var& shell : volume->Shells()) {
        // Adds 1 for a use along the edge and takes 1 off for a use against it. The seam of a
        // cylinder, used twice by one face in opposite directions, comes to 0 just as an edge
        // between two faces does. The sum compares directions and does not count the uses: an edge
        // used twice each way also gives 0.
        std::map<const QORExchangeMemEdge*, int> balance;
        for (const QORExchangeMemFace_var& face : shell->Faces())
          for (const QORExchangeMemLoop_var& loop : face->Loops())
            for (const QORExchangeEdgeUseData& use : loop->Uses()) balance[use.edge.Get()] += use.reversed ? -1 : 1;
        for (const auto& [edge, sum] : balance) EXPECT_EQ(sum, 0) << "a closed shell uses an edge unevenly";
      }
  }

  double Tolerance() const { return _Tolerance; }
  // The OpenCASCADE types met, with whether a mirrored surface was among them.
  const std::set<int>& CurveTypes() const { return _CurveTypes; }
  // Collected while Edges and Faces run, so these sets are empty until All() has been called. The
  // tests use them to make sure that a model really brought the types it was made for.
  const std::set<int>& SurfaceTypes() const { return _SurfaceTypes; }
  bool SawMirrored() const { return _SawMirrored; }

 private:
  // The map finds a vertex whatever its orientation. The vertex must be one of the shape's own,
  // since an unknown one has index 0 and no element.
  QORExchangeMemVertex* VertexElement(const TopoDS_Vertex& v) const {
    return _Brep.vertices[static_cast<std::size_t>(_VertexMap.FindIndex(v) - 1)].Get();
  }

  void Edge(int index, QORExchangeMemEdge& element) {
    SCOPED_TRACE("edge " + std::to_string(index));
    // The map keeps the orientation in which an edge was first met. Turned forward, its first
    // vertex is the start of its curve, which is how the design's edge is expected to run; the
    // orientation of a use in a face is checked in Face.
    const TopoDS_Edge edge = TopoDS::Edge(_EdgeMap(index).Oriented(TopAbs_FORWARD));
    QORIExchangeEdge_var exchange(&element);
    ASSERT_TRUE(exchange);
    TopoDS_Vertex start, end;
    TopExp::Vertices(edge, start, end);
    QORIExchangeVertex_var s, e;
    exchange->GetStartVertex(s);
    exchange->GetEndVertex(e);
    EXPECT_EQ(Mem<QORExchangeMemVertex>(s.Get()), VertexElement(start));
    EXPECT_EQ(Mem<QORExchangeMemVertex>(e.Get()), VertexElement(end));
    int reversed = -1;
    exchange->GetReversed(reversed);
    // The design's edge must run along its curve, so its start vertex belongs to the lower end of
    // the range read below.
    EXPECT_EQ(reversed, 0);

    QORIExchangeCurve_var curve;
    ASSERT_EQ(exchange->GetCurve(curve), S_OK);
    double a = 0, b = 0;
    ASSERT_EQ(exchange->GetParameterRange(a, b), S_OK);
    const BRepAdaptor_Curve source(edge);
    // The position on the design's curve at parameter t; order 0 of Evaluate is the point and
    // order 1, used further down, the first derivative.
    auto at = [&](double t) {
      V3 p{};
      EXPECT_EQ(curve->Evaluate(0, t, p.data()), S_OK);
      return p;
    };
    // The edge's ends are its vertices, within the vertices' tolerances.
    EXPECT_LE(Distance(at(a), PointOf(s.Get())), std::max(_Tolerance, BRep_Tool::Tolerance(start)));
    EXPECT_LE(Distance(at(b), PointOf(e.Get())), std::max(_Tolerance, BRep_Tool::Tolerance(end)));
    const GeomAbs_CurveType type = source.GetType();
    _CurveTypes.insert(type);
    IID exchangeType{};
    EXPECT_EQ(curve->GetTypeIdentifier(exchangeType), S_OK);
    EXPECT_EQ(exchangeType, ExpectedCurveType(source)) << "OpenCASCADE curve type " << type;
    if (type == GeomAbs_Hyperbola || type == GeomAbs_Parabola) {
      // Converted with a parametrisation of its own: the points lie on OpenCASCADE's curve.
      TopLoc_Location location;
      double f, l;
      Handle(Geom_Curve) c = BRep_Tool::Curve(edge, location, f, l);
      // Curve gives the geometry without the edge's placement together with its location. The
      // design's points are in the part's coordinates, so the curve is moved there before points
      // are projected onto it.
      c = Handle(Geom_Curve)::DownCast(c->Transformed(location.Transformation()));
      // Nine samples, both ends included. Parameters cannot be compared for these two types, so
      // what is measured is the distance of each point to the nearest point of the curve.
      for (int i = 0; i <= 8; ++i) {
        const V3 p = at(a + (b - a) * i / 8.0);
        GeomAPI_ProjectPointOnCurve projection(gp_Pnt(p[0], p[1], p[2]), c);
        ASSERT_GT(projection.NbPoints(), 0);
        EXPECT_LE(projection.LowerDistance(), _Tolerance) << "sample " << i;
      }
      return;
    }
    // Everything else keeps OpenCASCADE's parametrisation and the edge's range.
    EXPECT_NEAR(a, source.FirstParameter(), 1e-12 * std::max(1.0, std::abs(a)));
    EXPECT_NEAR(b, source.LastParameter(), 1e-12 * std::max(1.0, std::abs(b)));
    for (int i = 0; i <= 8; ++i) {
      const double t = a + (b - a) * i / 8.0;
      gp_Pnt p;
      gp_Vec d;
      source.D1(t, p, d);
      EXPECT_LE(Distance(at(t), Xyz(p)), _Tolerance) << "t = " << t;
      V3 derivative{};
      EXPECT_EQ(curve->Evaluate(1, t, derivative.data()), S_OK);
      // The limit grows with the length of the derivative once that exceeds 1: a derivative of
      // length 50 may be off by 5e-6.
      EXPECT_LE(Distance(derivative, Xyz(d)), 1e-7 * std::max(1.0, d.Magnitude())) << "t = " << t;
    }
  }

  void Face(int index, QORExchangeMemFace& element) {
    SCOPED_TRACE("face " + std::to_string(index));
    const TopoDS_Face face = TopoDS::Face(_FaceMap(index));
    QORIExchangeFace_var exchange(&element);
    ASSERT_TRUE(exchange);
    QORIExchangeSurface_var surface;
    ASSERT_EQ(exchange->GetSurface(surface), S_OK);
    int orientation = -1;
    exchange->GetOrientation(orientation);
    // Read once for the face and used for two things below: the sign of v in the samples, and the
    // record that a mirrored surface was met.
    const bool mirrored = Mirrored(face);
    double limits[2][2];
    surface->GetParameterLimits(limits[0], limits[1]);
    // `false` leaves the adaptor unrestricted by the face's own parameter bounds, so that the
    // surface as a whole is described.
    const BRepAdaptor_Surface source(face, false);
    _SurfaceTypes.insert(source.GetType());
    _SawMirrored = _SawMirrored || mirrored;
    IID exchangeType{};
    EXPECT_EQ(surface->GetTypeIdentifier(exchangeType), S_OK);
    EXPECT_EQ(exchangeType, ExpectedSurfaceType(source.GetType())) << "OpenCASCADE surface type " << source.GetType();
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    // A grid of 5 x 5 points at sixths of the parameter box, its border left out, where poles and
    // seams lie. A sample may fall into a hole of the face; that does no harm, as the two surfaces
    // are compared and not the trimmed faces.
    for (int i = 1; i < 6; ++i)
      for (int j = 1; j < 6; ++j) {
        const double u = u0 + (u1 - u0) * i / 6.0, v = v0 + (v1 - v0) * j / 6.0;
        double uv[2] = {u, mirrored ? -v : v};
        // A surface of revolution runs along its curve by u and turns by v.
        if (Basis(BRep_Tool::Surface(face))->IsKind(STANDARD_TYPE(Geom_SurfaceOfRevolution))) uv[0] = v, uv[1] = u;
        // A periodic B-spline comes in non-periodic form over one period.
        if (source.GetType() == GeomAbs_BSplineSurface || source.GetType() == GeomAbs_OffsetSurface) {
          // Brings u into the one period that starts at the design's lower limit. With a period of
          // 5, a lower limit of 2 and u = 1, fmod(1 - 2 + 50, 5) is 4 and the result is 6, the
          // same point one period on. The ten periods added keep the argument of fmod from being
          // negative, for which it would return a negative rest.
          if (source.IsUPeriodic()) uv[0] = limits[0][0] + std::fmod(uv[0] - limits[0][0] + 10 * source.UPeriod(), source.UPeriod());
          if (source.IsVPeriodic()) uv[1] = limits[0][1] + std::fmod(uv[1] - limits[0][1] + 10 * source.VPeriod(), source.VPeriod());
        }
        gp_Pnt p;
        gp_Vec du, dv;
        source.D1(u, v, p, du, dv);
        V3 got{};
        ASSERT_EQ(surface->Evaluate(0, uv, got.data()), S_OK);
        EXPECT_LE(Distance(got, Xyz(p)), _Tolerance) << "at " << u << ", " << v << ": " << Show(got) << " for " << Show(Xyz(p));
        // The face's normal: the surface's, reversed with the face.
        gp_Vec n = du.Crossed(dv);
        // At a pole or an apex the two derivatives do not span a plane and there is no normal to
        // compare. The second condition covers a derivative of length zero, for which the first
        // compares 0 with 0 and is false.
        if (n.Magnitude() < 1e-9 * du.Magnitude() * dv.Magnitude() || n.Magnitude() == 0) continue;
        n.Normalize();
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        // The two turns are independent: a reversed face in a void shell is turned twice and ends
        // with the normal of its surface.
        if (_VoidFace[static_cast<std::size_t>(index)]) n.Reverse();
        V3 normal{};
        ASSERT_EQ(surface->Evaluate(1, uv, normal.data()), S_OK);
        // Orientation 1 says that the face looks against its surface's normal. For a mirrored
        // surface, whose normal comes out reversed, this is what brings the face's normal back to
        // OpenCASCADE's.
        if (orientation == 1)
          for (double& c : normal) c = -c;
        EXPECT_LE(Distance(normal, Xyz(n)), 1e-7) << "normal at " << u << ", " << v;
      }

    // Loops are closed chains of edge uses, the outer loop first.
    const auto loops = Take<QORIExchangeLoop>(exchange.Get(), [&](auto*& l) { exchange->GetLoops(l); });
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    for (std::size_t k = 0; k < loops.size(); ++k) {
      short isOuter = -1;
      loops[k]->IsOuter(isOuter);
      // The outer loop has to be the first one and the only one marked as outer.
      EXPECT_EQ(isOuter, k == 0 ? 1 : 0);
      const auto uses = Take<QORIExchangeEdgeUse>(loops[k].Get(), [&](auto*& l) { loops[k]->GetEdgeUses(l); });
      ASSERT_FALSE(uses.empty());
      std::vector<std::pair<QORIExchangeVertex*, QORIExchangeVertex*>> ends;
      // `ends` holds plain pointers. This vector keeps references to the vertices, which would
      // otherwise be let go with `a` and `b` at the end of each turn of the loop.
      std::vector<QORIExchangeVertex_var> keep;
      for (const QORIExchangeEdgeUse_var& use : uses) {
        QORIExchangeEdge_var edge;
        int backwards = 0;
        use->GetEdge(edge);
        use->GetOrientation(backwards);
        QORIExchangeVertex_var a, b;
        edge->GetStartVertex(a);
        edge->GetEndVertex(b);
        keep.push_back(a);
        keep.push_back(b);
        // A use against its edge starts at the edge's end vertex, so the two are swapped; below,
        // the end of each use can then be compared with the start of the next.
        ends.emplace_back(backwards ? b.Get() : a.Get(), backwards ? a.Get() : b.Get());
      }
      // The remainder takes the last use back to the first. A loop of one circle has a single use,
      // whose end is compared with its own start. The comparison is between the implementing
      // objects, so vertices that merely lie at the same place do not close a loop.
      for (std::size_t u = 0; u < ends.size(); ++u)
        EXPECT_EQ(Mem<QORExchangeMemVertex>(ends[u].second), Mem<QORExchangeMemVertex>(ends[(u + 1) % ends.size()].first))
            << "loop " << k << " broken after use " << u;
      if (source.GetType() == GeomAbs_Plane) {
        // Seen from the face's normal, the outer loop runs counter-clockwise, the others not.
        V3 area{0, 0, 0};
        std::vector<V3> points;
        for (const QORIExchangeEdgeUse_var& use : uses) {
          QORIExchangeEdge_var edge;
          QORIExchangeCurve_var curve;
          int backwards = 0;
          double a = 0, b = 0;
          use->GetEdge(edge);
          use->GetOrientation(backwards);
          edge->GetCurve(curve);
          edge->GetParameterRange(a, b);
          // Sixteen points for each use, starting at its start and leaving out its end, which the
          // next use contributes. Uses against their edge are walked from b down to a. The polygon
          // follows arcs closely enough for the sign of its area.
          for (int i = 0; i < 16; ++i) {
            V3 p{};
            curve->Evaluate(0, backwards ? b - (b - a) * i / 16.0 : a + (b - a) * i / 16.0, p.data());
            points.push_back(p);
          }
        }
        // Sums the polygon's area vector: its direction is that about which the loop runs
        // counter-clockwise, its length twice the area. For the unit square (0,0), (1,0), (1,1),
        // (0,1) in the xy plane the terms of area[2] are 0, 0, 2 and 0, so it points along +z with
        // length 2.
        for (std::size_t i = 0; i < points.size(); ++i) {
          const V3& p = points[i];
          const V3& q = points[(i + 1) % points.size()];
          area[0] += (p[1] - q[1]) * (p[2] + q[2]);
          area[1] += (p[2] - q[2]) * (p[0] + q[0]);
          area[2] += (p[0] - q[0]) * (p[1] + q[1]);
        }
        gp_Dir n = source.Plane().Axis().Direction();
        if (!source.Plane().Direct()) n.Reverse();  // the normal of (u, v): X x Y
        // The area along the face's normal, which is the plane's normal turned round when the
        // orientation is 1. Only the sign is used.
        const double side = (area[0] * n.X() + area[1] * n.Y() + area[2] * n.Z()) * (orientation == 1 ? -1 : 1);
        if (k == 0) {
          EXPECT_GT(side, 0) << "outer loop runs clockwise";
        } else {
          EXPECT_LT(side, 0) << "inner loop " << k << " runs counter-clockwise";
        }
      }
      if (k == 0 && !outer.IsNull()) {
        // The outer loop is made of the outer wire's edges.
        for (const QORIExchangeEdgeUse_var& use : uses) {
          QORIExchangeEdge_var edge;
          use->GetEdge(edge);
          bool found = false;
          // The wire's edges are looked up by their place in the design, so that the comparison is
          // between design elements. A loop wrongly put first, such as that of a hole, would bring
          // an edge that is not found here.
          for (TopExp_Explorer ex(outer, TopAbs_EDGE); ex.More() && !found; ex.Next())
            found = _Brep.edges[static_cast<std::size_t>(EdgeSlot(ex.Current()))].Get() == Mem<QORExchangeMemEdge>(edge.Get());
          EXPECT_TRUE(found) << "outer loop of an edge of another wire";
        }
      }
    }
  }

  // The position of a kept edge among the design's edges.
  int EdgeSlot(const TopoDS_Shape& edge) const {
    // Counts the kept edges before this one: with kept indices 1, 2 and 4, the edge with index 4
    // stands at position 2. The search needs an edge that was kept, as a degenerated one has no
    // position of its own.
    const int index = _EdgeMap.FindIndex(edge);
    return static_cast<int>(std::lower_bound(_KeptEdges.begin(), _KeptEdges.end(), index) - _KeptEdges.begin());
  }

  const TopoDS_Shape _Shape;
  QORExchangeMemBoundaryRepresentation& _Brep;
  const double _Tolerance;
  TopTools_IndexedMapOfShape _VertexMap, _EdgeMap, _FaceMap, _SolidMap;
  // Map indices of the edges that are not degenerated, ascending; the place in this list is the
  // place in the design's edges.
  std::vector<int> _KeptEdges;
  // By map index of the face, so from 1; slot 0 stays unused.
  std::vector<bool> _VoidFace;
  // Changes what Counts expects and nothing else: vertices, edges and faces are checked alike, and
  // Shells finds no volume to look at.
  bool _OpenSolids = false;
  std::set<int> _CurveTypes, _SurfaceTypes;
  bool _SawMirrored = false;
};

// ---------------------------------------------------------------------------------------------
// Models

TopoDS_Shape Box() { return BRepPrimAPI_MakeBox(gp_Pnt(-5, -10, 0), 10, 20, 30).Shape(); }

// The axis is off the origin and tilted between y and z, so a placement that is lost or applied
// with swapped axes shows in the points.
TopoDS_Shape Cylinder() {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1)), 4, 12).Shape();
}

TopoDS_Shape FilletedBlock() {
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(40, 30, 20).Shape();
  BRepFilletAPI_MakeFillet fillet(block);
  // A radius of 3 stays well below half of the shortest side, 20, so the roundings of opposite
  // edges do not meet and flat parts of the faces remain between them.
  for (TopExp_Explorer ex(block, TopAbs_EDGE); ex.More(); ex.Next()) fillet.Add(3.0, TopoDS::Edge(ex.Current()));
  return fillet.Shape();
}

TopoDS_Wire WireOf(const TopoDS_Edge& edge) { return BRepBuilderAPI_MakeWire(edge).Wire(); }

TopoDS_Shape Loft() {
  // The first flag asks for a solid and the second, false, for a smooth surface through the
  // sections rather than ruled pieces between them. The sections, a circle, a tilted ellipse and a
  // smaller circle off the axis, are chosen so that no simpler surface fits.
  BRepOffsetAPI_ThruSections loft(true, false);
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 10)).Edge()));
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Elips(gp_Ax2(gp_Pnt(2, 0, 15), gp_Dir(0, 0.1, 1)), 14, 6)).Edge()));
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 3, 30), gp_Dir(0, 0, 1)), 5)).Edge()));
  loft.Build();
  return loft.Shape();
}

// For a periodic curve the first point must not be repeated at the end, as the interpolation
// closes the curve by itself. OpenCASCADE's arrays count from 1, hence the shifted index.
Handle(Geom_BSplineCurve) Interpolated(std::vector<gp_Pnt> points, bool periodic) {
  Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) array->SetValue(static_cast<int>(i) + 1, points[i]);
  GeomAPI_Interpolate interpolation(array, periodic, 1e-9);
  interpolation.Perform();
  return interpolation.Curve();
}

Handle(Geom_BSplineSurface) Patch() {
  // A grid of 5 x 4 points, x from 4 to 20 and y from 5 to 20, with heights that stay between -2
  // and 2: curved in both directions, yet gentle enough to be offset by the 0.75 that Surfaces
  // uses.
  TColgp_Array2OfPnt points(1, 5, 1, 4);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) points(i, j) = gp_Pnt(4 * i, 5 * j, std::sin(i) * std::cos(j) * 2);
  return GeomAPI_PointsToBSplineSurface(points).Surface();
}

TopoDS_Compound Compound(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  // MakeCompound comes before the first Add. An empty list gives an empty compound, which is still
  // a shape and not a null one; BadInput uses it as a model without geometry.
  builder.MakeCompound(compound);
  for (const TopoDS_Shape& s : shapes) builder.Add(compound, s);
  return compound;
}

// Changes the location only: the copy shares its geometry with the original, so a design that
// ignored locations would put both at one place.
TopoDS_Shape Moved(const TopoDS_Shape& shape, double x, double y, double z) {
  gp_Trsf t;
  t.SetTranslation(gp_Vec(x, y, z));
  return shape.Moved(TopLoc_Location(t));
}

// Every elementary, swept and offset surface: solids, and faces of their own.
TopoDS_Shape Surfaces() {
  // None of the axes of this frame runs along x, y or z, so the cone tests the whole placement.
  const gp_Ax2 tilted(gp_Pnt(0, 0, 0), gp_Dir(0.3, -0.2, 1), gp_Dir(1, 0, -0.3));
  const TopoDS_Shape cone = BRepPrimAPI_MakeCone(tilted, 4, 1.5, 6).Shape();
  // The second radius is 0, so this cone ends in a point with a degenerated edge there; the cone
  // above is cut off before its tip. Its axis points down the z axis.
  const TopoDS_Shape apex = BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(12, 0, 0), gp_Dir(0, 0, -1)), 3, 0, 5).Shape();
  const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(gp_Pnt(24, 0, 0), 3.5).Shape();
  const TopoDS_Shape torus = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 20, 0), gp_Dir(1, 1, 1)), 6, 1.5).Shape();
  // Tube crossing the axis: R 2 < r 3, the outer part.
  const TopoDS_Shape apple =
      BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(20, 20, 0), gp_Dir(0, 0, 1)), 2, 3), 0,
                              2 * std::numbers::pi, -1.2, 1.2, 1e-7)
          .Shape();
  // A Bezier profile turned half round the z axis, and a B-spline profile pushed along a slant.
  TColgp_Array1OfPnt poles(1, 4);
  // The profile is turned about a line at x = 25. Its poles lie at x from 30 to 34, and a Bezier
  // curve stays within the hull of its poles, so the curve keeps 5 to 9 away from the axis and the
  // surface does not touch it.
  poles(1) = gp_Pnt(30, 0, 0);
  poles(2) = gp_Pnt(34, 0, 3);
  poles(3) = gp_Pnt(31, 0, 6);
  poles(4) = gp_Pnt(33, 0, 9);
  const TopoDS_Edge profile = BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles)).Edge();
  const TopoDS_Shape revolution =
      BRepPrimAPI_MakeRevol(profile, gp_Ax1(gp_Pnt(25, 0, 0), gp_Dir(0, 0, 1)), std::numbers::pi).Shape();
  const TopoDS_Edge wave = BRepBuilderAPI_MakeEdge(Interpolated(
      {gp_Pnt(0, 40, 0), gp_Pnt(3, 42, 0), gp_Pnt(6, 39, 1), gp_Pnt(9, 41, 0)}, false)).Edge();
  const TopoDS_Shape extrusion = BRepPrimAPI_MakePrism(wave, gp_Vec(1, 2, 7)).Shape();
  // A radius of 3 offset by 1.25 could be written as a cylinder of radius 4.25. It is built as an
  // offset surface so that this type reaches the tool, and the offset type is what
  // ExpectedSurfaceType asks for.
  const Handle(Geom_Surface) cylinder = new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(40, 0, 0), gp_Dir(0, 1, 0)), 3);
  const TopoDS_Shape offsetCylinder =
      BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(cylinder, 1.25), 0.5, 2.5, -2, 4, 1e-7).Shape();
  // The negative distance goes against the patch's normal, so that both directions of an offset
  // are covered together with the cylinder above.
  const TopoDS_Shape offsetPatch = BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(Patch(), -0.75), 1e-7).Shape();
  return Compound({cone, apex, sphere, torus, apple, revolution, extrusion, offsetCylinder, offsetPatch});
}

// Mirrored solids: OpenCASCADE copies their geometry onto indirect axis systems.
TopoDS_Shape MirroredSolids() {
  // The solids stand 10 apart along x and do not overlap: the widest, the torus, reaches 4 + 1
  // from its centre, so from 25 to 35, and the sphere before it ends at 22.5.
  const TopoDS_Shape solids = Compound({BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 3, 5).Shape(),
                                        BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(10, 0, 0), gp_Dir(0, 0, 1)), 3, 1, 4).Shape(),
                                        BRepPrimAPI_MakeSphere(gp_Pnt(20, 0, 0), 2.5).Shape(),
                                        BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(30, 0, 0), gp_Dir(0, 0, 1)), 4, 1).Shape()});
  gp_Trsf mirror;
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 1, 0), gp_Dir(0, 1, 0.2)));
  // `true` has the geometry copied, so the mirroring goes into the surfaces themselves and not
  // into a location. That is what gives the axis systems the other hand, which Mirrored looks for
  // and the test asks for.
  return BRepBuilderAPI_Transform(solids, mirror, true).Shape();
}

// Free curves of every kind, a wire and a point.
TopoDS_Shape Curves() {
  const gp_Ax2 frame(gp_Pnt(1, 2, 3), gp_Dir(0.2, 0.1, 1), gp_Dir(1, 0, -0.2));
  const Handle(Geom_BSplineCurve) closed =
      Interpolated({gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 3), gp_Pnt(0, 10, 0), gp_Pnt(-5, 5, 1)}, true);
  const Handle(Geom_BSplineCurve) planar =
      Interpolated({gp_Pnt(0, -10, 0), gp_Pnt(4, -12, 0), gp_Pnt(8, -9, 0), gp_Pnt(12, -11, 0)}, false);
  TColgp_Array1OfPnt poles(1, 4);
  poles(1) = gp_Pnt(0, 20, 0);
  poles(2) = gp_Pnt(3, 25, 2);
  poles(3) = gp_Pnt(6, 18, -1);
  poles(4) = gp_Pnt(9, 22, 0);
  // Needed for the edge that starts a fifth of a period before the end of the closed curve and
  // stops 0.3 of a period behind it. It covers half the curve and crosses the place where the
  // parameter starts over, which a non-periodic form has to handle.
  const double period = closed->LastParameter() - closed->FirstParameter();
  // Nine single edges, one wire of two edges and one vertex. Other tests count on it: BodiesByKind
  // expects ten wires and one point, and TessellatedFreeContent eleven lines and one point, so an
  // entry added here changes their numbers.
  std::vector<TopoDS_Shape> shapes = {
      BRepBuilderAPI_MakeEdge(gp_Pnt(-3, -3, -3), gp_Pnt(4, 5, 6)).Edge(),
      BRepBuilderAPI_MakeEdge(gp_Elips(frame, 6, 2), 0.3, 2.5).Edge(),
      BRepBuilderAPI_MakeEdge(gp_Hypr(frame, 5, 3), -1, 1.5).Edge(),
      BRepBuilderAPI_MakeEdge(gp_Parab(frame, 2), -3, 4).Edge(),
      BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles)).Edge(),
      BRepBuilderAPI_MakeEdge(closed).Edge(),
      // Across the origin of the periodic curve.
      BRepBuilderAPI_MakeEdge(closed, closed->LastParameter() - 0.2 * period, closed->LastParameter() + 0.3 * period)
          .Edge(),
      BRepBuilderAPI_MakeEdge(new Geom_OffsetCurve(planar, 1.5, gp_Dir(0, 0, 1))).Edge(),
      BRepBuilderAPI_MakeEdge(new Geom_OffsetCurve(new Geom_Circle(frame, 4), 1, frame.Direction()), 0, 2).Edge(),
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 20), gp_Pnt(5, 0, 20)).Edge(),
                              BRepBuilderAPI_MakeEdge(gp_Pnt(5, 0, 20), gp_Pnt(5, 5, 22)).Edge())
          .Wire(),
      BRepBuilderAPI_MakeVertex(gp_Pnt(7, 7, 7)).Vertex(),
  };
  return Compound(shapes);
}

TopoDS_Shape BoxWithVoid() {
  // The sphere of radius 4 lies wholly inside the box, from -3 to 5 in x against walls at -10 and
  // 10, so the cut gives one solid with two shells that do not touch. Its centre is off the
  // origin, and AwayFromTheCavity relies on it being (1, 0, 0).
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, -10), 20, 20, 20).Shape(),
                         BRepPrimAPI_MakeSphere(gp_Pnt(1, 0, 0), 4).Shape())
      .Shape();
}

// How far the normal of BoxWithVoid's sphere face, as the design turns the face, points away from
// the cavity's centre (1, 0, 0) at one point: above 0 when it faces the material.
double AwayFromTheCavity(QORExchangeMemFace& face) {
  QORIExchangeFace_var sphere(&face);
  QORIExchangeSurface_var surface;
  sphere->GetSurface(surface);
  int orientation = 0;
  sphere->GetOrientation(orientation);
  // A fixed parameter pair away from the sphere's poles, where the normal is well defined. One
  // point is enough, as the direction is the same over the whole face.
  const double uv[2] = {0.4, 0.3};
  V3 p{}, n{};
  surface->Evaluate(0, uv, p.data());
  surface->Evaluate(1, uv, n.data());
  // The scalar product of the radius at that point with the normal. With a normal of length 1 it
  // is 4, the sphere's radius, or -4, so the sign is never a matter of rounding.
  const double outward = (p[0] - 1) * n[0] + p[1] * n[1] + p[2] * n[2];
  return orientation == 1 ? -outward : outward;
}

TopoDS_Shape PlateWithHole() {
  // The cylinder runs from z = -1 to z = 6 through a plate from 0 to 5. It sticks out on both
  // sides, so its end faces do not fall together with the plate's, and the hole goes right
  // through. The top and bottom faces get an inner loop each, which is what the check of clockwise
  // loops needs.
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 40, 30, 5).Shape(),
                         BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(15, 12, -1), gp_Dir(0, 0, 1)), 4, 7).Shape())
      .Shape();
}

// One box placed twice: one geometry, two locations.
TopoDS_Shape LocatedBoxes() {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(3, 4, 5).Shape();
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 1, 0)), 0.7);
  // The maps in PartCheck tell the two apart by their location, so two solids, twelve faces and
  // twenty-four edges are expected although only one box is stored.
  return Compound({Moved(box, 10, 0, 0), box.Moved(TopLoc_Location(turn))});
}

// A plate with two holes that overlap by `overlap`: where they meet, the loops of the plate's top
// and bottom faces nearly touch. OpenCASCADE's mesher leaves those faces without triangles at the
// tool's deflection when they overlap by 1e-8 (they mesh ten times finer), and also ten times
// finer when they overlap by 2e-7.
TopoDS_Shape OverlappingHoles(double overlap) {
  const TopoDS_Shape plate = BRepPrimAPI_MakeBox(100, 100, 10).Shape();
  const auto hole = [](double x) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 50, -1), gp_Dir(0, 0, 1)), 10, 12).Shape();
  };
  // The holes have radius 10 and centres 20 - overlap apart: with an overlap of 1e-8 that is
  // 19.99999999, so they cut into each other by far less than any feature of the plate. The
  // cylinders start below the plate and end above it.
  return BRepAlgoAPI_Cut(BRepAlgoAPI_Cut(plate, hole(30)).Shape(), hole(50 - overlap)).Shape();
}

// OpenCASCADE's reading of a STEP file, as the tool reads it; null when it fails.
Handle(TDocStd_Document) ReadStep(const std::string& path) {
  STEPCAFControl_Reader reader;
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  // The transfer is tried only when the file was read. A null document instead of a half-filled
  // one lets the callers test for failure in one place.
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || !reader.Transfer(document)) document.Nullify();
  return document;
}

bool WriteStep(const Handle(TDocStd_Document)& document, const std::string& path) {
  STEPCAFControl_Writer writer;
  return writer.Transfer(document) && writer.Write(path.c_str()) == IFSelect_RetDone;
}

// The tests compare with the shape read back from the file and not with the one they made, so that
// both sides start from the same bytes and number the sub-shapes alike.
TopoDS_Shape ReadBrep(const std::string& path) {
  TopoDS_Shape shape;
  BRep_Builder builder;
  EXPECT_TRUE(BRepTools::Read(shape, path.c_str(), builder));
  return shape;
}

struct Model {
  // Used as the file's stem, as the expected product name and as the suffix of the test's name, so
  // it must consist of letters, digits and underscores, which is what gtest takes.
  const char* name;
  // A function and not a shape, so that a model is built when its test runs and not while the
  // tests are being registered.
  std::function<TopoDS_Shape()> make;
  // OpenCASCADE types the model is made to hold, all of which the design must have met.
  std::set<int> surfaceTypes = {}, curveTypes = {};
  bool mirrored = false;  // surfaces on indirect axis systems
  // What the tool says of the model, where it writes its solids as open shells.
  std::vector<std::string> openSolids = {};
};

// gtest calls this to print a parameter; without it a failure would show the bytes of the
// structure.
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

// ---------------------------------------------------------------------------------------------
// Tests

class BrepModels : public Shape2Design, public ::testing::WithParamInterface<Model> {};

TEST_P(BrepModels, DesignHoldsTheShape) {
  // The file's name decides the name of the product, which is checked further down against the
  // same string.
  const std::string model = Path(std::string(GetParam().name) + ".brep");
  ASSERT_TRUE(BRepTools::Write(GetParam().make(), model.c_str()));
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  const auto& products = DocumentOf(design).DesignProducts();
  ASSERT_EQ(products.size(), 1u);
  EXPECT_STREQ(products[0]->Name().ConvertToChar(), GetParam().name);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*products[0]);
  ASSERT_TRUE(brep);
  // The design has been written, loaded again and is now compared with OpenCASCADE's own reading
  // of the same file.
  PartCheck check(ReadBrep(model), *brep);
  check.All();
  // Guards the test itself: should OpenCASCADE build a model from other surfaces or curves than
  // intended, PartCheck would still pass without having seen the type in question.
  for (const int type : GetParam().surfaceTypes) EXPECT_TRUE(check.SurfaceTypes().count(type)) << "surface type " << type;
  for (const int type : GetParam().curveTypes) EXPECT_TRUE(check.CurveTypes().count(type)) << "curve type " << type;
  if (GetParam().mirrored) {
    EXPECT_TRUE(check.SawMirrored());
  }
}

// In each entry the first list holds surface types and the second curve types. A missing or empty
// list asks for nothing; the geometry is checked in full all the same.
INSTANTIATE_TEST_SUITE_P(
    Shape2Design, BrepModels,
    ::testing::Values(
        Model{"box", Box, {GeomAbs_Plane}, {GeomAbs_Line}}, Model{"cylinder", Cylinder, {GeomAbs_Cylinder}, {GeomAbs_Circle}},
        Model{"filleted", FilletedBlock, {GeomAbs_Plane, GeomAbs_Cylinder}}, Model{"loft", Loft, {GeomAbs_BSplineSurface}},
        Model{"surfaces", Surfaces,
              {GeomAbs_Plane, GeomAbs_Cone, GeomAbs_Sphere, GeomAbs_Torus, GeomAbs_SurfaceOfRevolution,
               GeomAbs_SurfaceOfExtrusion, GeomAbs_OffsetSurface},
              {GeomAbs_Line, GeomAbs_Circle, GeomAbs_BezierCurve, GeomAbs_BSplineCurve}},
        Model{"mirrored", MirroredSolids, {GeomAbs_Cylinder, GeomAbs_Cone, GeomAbs_Sphere, GeomAbs_Torus}, {}, true},
        Model{"curves", Curves, {},
              {GeomAbs_Line, GeomAbs_Ellipse, GeomAbs_Hyperbola, GeomAbs_Parabola, GeomAbs_BezierCurve,
               GeomAbs_BSplineCurve, GeomAbs_OffsetCurve}},
        Model{"void", BoxWithVoid, {GeomAbs_Plane, GeomAbs_Sphere}}, Model{"located", LocatedBoxes},
        Model{"plate", PlateWithHole, {GeomAbs_Plane, GeomAbs_Cylinder}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A STEP file written by OpenCASCADE's plain writer goes the same way as a BRep file.
TEST_F(Shape2Design, StepPart) {
  const std::string model = Path("block.step");
  STEPControl_Writer writer;
  writer.Transfer(FilletedBlock(), STEPControl_AsIs);
  ASSERT_EQ(writer.Write(model.c_str()), IFSelect_RetDone);
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  const auto& products = DocumentOf(design).DesignProducts();
  ASSERT_EQ(products.size(), 1u);

  // Compared with OpenCASCADE's reading of the file and not with the block in memory, whose order
  // of faces and edges the file need not keep. One free shape means that the part was not split
  // up.
  const Handle(TDocStd_Document) document = ReadStep(model);
  ASSERT_FALSE(document.IsNull());
  TDF_LabelSequence roots;
  XCAFDoc_DocumentTool::ShapeTool(document->Main())->GetFreeShapes(roots);
  ASSERT_EQ(roots.Length(), 1);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*products[0]);
  ASSERT_TRUE(brep);
  PartCheck(XCAFDoc_ShapeTool::GetShape(roots(1)), *brep).All();
}

// Bodies by kind of content: solids, open shells, lonely wires, lonely points.
TEST_F(Shape2Design, BodiesByKind) {
  // A face by itself belongs to no solid, so it is expected as an open shell. It lies at z = 50,
  // clear of the two boxes, which reach up to 30.
  const TopoDS_Shape face = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 50), gp_Dir(0, 0, 1)), -1, 1, -1, 1).Shape();
  const std::string model = Path("mixed.brep");
  ASSERT_TRUE(BRepTools::Write(Compound({Box(), Moved(Box(), 30, 0, 0), face, Curves()}), model.c_str()));
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*DocumentOf(design).DesignProducts()[0]);
  ASSERT_TRUE(brep);
  // One row for each body with the numbers of volumes, open shells, lonely wires and lonely
  // points. The two boxes share the first body, the face is the second, the nine edges and the
  // wire of Curves make ten wires in the third, and the vertex is the fourth.
  std::vector<std::array<std::size_t, 4>> kinds;
  for (const QORExchangeMemBody_var& body : brep->bodies)
    kinds.push_back({body->Volumes().size(), body->OpenShells().size(), body->LonelyWires().size(),
                     body->LonelyPoints().size()});
  const std::vector<std::array<std::size_t, 4>> expected = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 10, 0}, {0, 0, 0, 1}};
  EXPECT_EQ(kinds, expected);
  PartCheck(ReadBrep(model), *brep).All();
}

// A solid with a cavity: one volume, the outer shell first; the void's faces turned towards the
// material, as a closed shell of its own.
TEST_F(Shape2Design, VoidShellComesSecond) {
  const std::string model = Path("void.brep");
  ASSERT_TRUE(BRepTools::Write(BoxWithVoid(), model.c_str()));
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*DocumentOf(design).DesignProducts()[0]);
  ASSERT_TRUE(brep);
  ASSERT_EQ(brep->volumes.size(), 1u);
  const auto& shells = brep->volumes[0]->Shells();
  ASSERT_EQ(shells.size(), 2u);
  EXPECT_EQ(shells[0]->Faces().size(), 6u);
  // The cavity is a whole sphere, which is a single face, so one normal tells how the shell is
  // turned. ASSERT, because the next line takes that face.
  ASSERT_EQ(shells[1]->Faces().size(), 1u);
  // The sphere's normal, seen from the sphere's inside, points away from the centre.
  EXPECT_GT(AwayFromTheCavity(*shells[1]->Faces()[0]), 0.0);
}

// A two-part assembly written by OpenCASCADE's XCAF writer: products, instances with their
// placements, names, and colours of parts and of a face.
TEST_F(Shape2Design, Assembly) {
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
  // Kept in a variable because the pin's top face is looked up in this very shape: AddSubShape
  // takes only a sub-shape of the shape the label stands for.
  const TopoDS_Shape pinShape = BRepPrimAPI_MakeCylinder(2, 10).Shape();
  const TDF_Label plate = shapes->AddShape(BRepPrimAPI_MakeBox(40, 20, 5).Shape(), false);
  const TDF_Label pin = shapes->AddShape(pinShape, false);
  TDataStd_Name::Set(plate, "Plate");
  TDataStd_Name::Set(pin, "Pin");
  colours->SetColor(plate, Quantity_Color(0.8, 0.1, 0.1, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  colours->SetColor(pin, Quantity_ColorRGBA(Quantity_Color(0.1, 0.2, 0.9, Quantity_TOC_sRGB), 0.5f), XCAFDoc_ColorSurf);
  TopoDS_Shape top;  // the pin's face at z = 10
  // The pin stands on z = 0 and is 10 high, so of its two flat faces only the upper one lies above
  // 5.
  for (TopExp_Explorer ex(pinShape, TopAbs_FACE); ex.More(); ex.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(ex.Current()));
    if (s.GetType() == GeomAbs_Plane && s.Plane().Location().Z() > 5) top = ex.Current();
  }
  const TDF_Label topLabel = shapes->AddSubShape(pin, top);
  ASSERT_FALSE(topLabel.IsNull());
  colours->SetColor(topLabel, Quantity_Color(0.0, 1.0, 0.0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
  TDataStd_Name::Set(topLabel, "Pin top");
  // An empty label that becomes an assembly through the components added below.
  const TDF_Label hinge = shapes->NewShape();
  TDataStd_Name::Set(hinge, "Hinge");
  gp_Trsf left, right;
  left.SetTranslation(gp_Vec(5, 10, 5));
  right.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), std::numbers::pi / 2);
  // SetRotation sets the whole transformation, so the translation has to be put in after it. The
  // right pin is turned by 90 degrees about z, which makes an instance matrix that was transposed
  // show up.
  right.SetTranslationPart(gp_Vec(35, 10, 5));
  shapes->AddComponent(hinge, plate, TopLoc_Location());
  TDataStd_Name::Set(shapes->AddComponent(hinge, pin, TopLoc_Location(left)), "Pin left");
  TDataStd_Name::Set(shapes->AddComponent(hinge, pin, TopLoc_Location(right)), "Pin right");
  // Rebuilds the shape of the assembly from its components; until then the label does not hold
  // what was added.
  shapes->UpdateAssemblies();
  const std::string model = Path("hinge.step");
  // The controller has to be set up before the setting below, as it brings the parameter with it.
  // The setting has the writer put out the name "Pin top", which belongs to a face and not to a
  // product.
  STEPCAFControl_Controller::Init();
  Interface_Static::SetIVal("write.stepcaf.subshapes.name", 1);
  ASSERT_TRUE(WriteStep(document, model));

  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  // Three products although the pin is placed twice: the two placements are instances of one
  // product.
  ASSERT_EQ(DocumentOf(design).DesignProducts().size(), 3u);
  QORExchangeMemProduct* assembly = ProductNamed(design, "Hinge");
  QORExchangeMemProduct* platePart = ProductNamed(design, "Plate");
  QORExchangeMemProduct* pinPart = ProductNamed(design, "Pin");
  ASSERT_TRUE(assembly && platePart && pinPart);
  ASSERT_EQ(DocumentOf(design).DesignRoots().size(), 1u);
  EXPECT_EQ(DocumentOf(design).DesignRoots()[0].Get(), assembly);
  EXPECT_FALSE(BrepOf(*assembly));
  const auto& instances = assembly->Instances();
  ASSERT_EQ(instances.size(), 3u);
  std::map<std::string, QORExchangeMemProductInstance*> byName;
  // Instances are found by name and not by position, so the test does not depend on their order.
  // The plate's component got no name here and is only counted.
  for (const auto& instance : instances) byName[instance->Name().ConvertToChar()] = instance.Get();
  ASSERT_TRUE(byName.count("Pin left") && byName.count("Pin right")) << instances[1]->Name().ConvertToChar();
  for (const auto& [name, trsf] : {std::pair{"Pin left", left}, {"Pin right", right}}) {
    QORExchangeMemProductInstance& instance = *byName[name];
    EXPECT_EQ(&instance.Product(), pinPart);
    // The first three columns of a gp_Trsf hold the rotation and the fourth the translation, both
    // counted from 1 like the design's matrix and vector.
    for (int r = 1; r <= 3; ++r) {
      for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(instance.Placement().GetMatrix().GetCoef(r, c), trsf.Value(r, c), 1e-12) << name;
      EXPECT_NEAR(instance.Placement().GetVector().GetCoord(r), trsf.Value(r, 4), 1e-9) << name;
    }
  }

  auto colourOf = [](QORExchangeMemElement& element) {
    // Starts with a value no colour has, so that a colour not given cannot pass for black.
    V3 c{-1, -1, -1};
    EXPECT_EQ(element.GetColor(c[0], c[1], c[2]), S_OK);
    return c;
  };
  QORExchangeMemBoundaryRepresentation* plateBrep = BrepOf(*platePart);
  QORExchangeMemBoundaryRepresentation* pinBrep = BrepOf(*pinPart);
  ASSERT_TRUE(plateBrep && pinBrep);
  ASSERT_EQ(plateBrep->volumes.size(), 1u);
  ASSERT_EQ(pinBrep->volumes.size(), 1u);
  // The colour was set on the part's label and is expected on its volume. Half opacity comes from
  // the alpha value of the pin's colour.
  EXPECT_LE(Distance(colourOf(*plateBrep->volumes[0]), {0.8, 0.1, 0.1}), 1e-6);
  EXPECT_LE(Distance(colourOf(*pinBrep->volumes[0]), {0.1, 0.2, 0.9}), 1e-6);
  double opacity = 0;
  EXPECT_EQ(pinBrep->volumes[0]->GetOpacity(opacity), S_OK);
  EXPECT_NEAR(opacity, 0.5, 1e-6);
  int green = 0;
  for (const QORExchangeMemFace_var& face : pinBrep->faces) {
    V3 c{};
    // Passes over faces without a colour of their own and faces of another colour. The count after
    // the loop makes sure that exactly one was found, so the checks inside cannot be skipped
    // unnoticed.
    if (face->GetColor(c[0], c[1], c[2]) != S_OK || Distance(c, {0, 1, 0}) > 1e-6) continue;
    ++green;
    EXPECT_STREQ(face->Name().ConvertToChar(), "Pin top");
    QORIExchangeSurface_var surface;
    face->GetSurface(surface);
    double origin[3], normal[3], x[3];
    // The green face has to be the plane at z = 10, the face chosen above, and not just some face
    // that got its name and colour.
    ASSERT_TRUE(QORIExchangePlane_var(surface));
    QORIExchangePlane_var(surface)->GetPlane(origin, normal, x);
    EXPECT_NEAR(origin[2], 10, 1e-9);
  }
  EXPECT_EQ(green, 1);

  // The parts' geometry, as OpenCASCADE reads the file.
  const Handle(TDocStd_Document) back = ReadStep(model);
  ASSERT_FALSE(back.IsNull());
  TDF_LabelSequence labels;
  XCAFDoc_DocumentTool::ShapeTool(back->Main())->GetShapes(labels);
  int checked = 0;
  for (const TDF_Label& label : labels) {
    Handle(TDataStd_Name) name;
    // The assembly has no geometry of its own to compare, and a label without a name cannot be
    // matched with a product. That Plate and Pin were both compared is what the count of 2 says at
    // the end.
    if (XCAFDoc_ShapeTool::IsAssembly(label) || !label.FindAttribute(TDataStd_Name::GetID(), name)) continue;
    const std::string text = TCollection_AsciiString(name->Get()).ToCString();
    QORExchangeMemProduct* part = ProductNamed(design, text);
    ASSERT_TRUE(part) << text;
    SCOPED_TRACE(text);
    PartCheck(XCAFDoc_ShapeTool::GetShape(label), *BrepOf(*part)).All();
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// Products with one name keep distinct keys, so that the design file can name each.
TEST_F(Shape2Design, SameNamesKeepDistinctKeys) {
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const TDF_Label a = shapes->AddShape(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), false);
  const TDF_Label b = shapes->AddShape(BRepPrimAPI_MakeBox(2, 2, 2).Shape(), false);
  TDataStd_Name::Set(a, "Part");
  TDataStd_Name::Set(b, "Part");
  const TDF_Label top = shapes->NewShape();
  TDataStd_Name::Set(top, "Top");
  shapes->AddComponent(top, a, TopLoc_Location());
  shapes->AddComponent(top, b, TopLoc_Location());
  shapes->UpdateAssemblies();
  const std::string model = Path("twins.stp");
  ASSERT_TRUE(WriteStep(document, model));
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  const auto& products = DocumentOf(design).DesignProducts();
  ASSERT_EQ(products.size(), 3u);
  // The assembly is the first product, so the two parts are the second and third. Their names stay
  // equal, and only the keys tell them apart.
  EXPECT_NE(products[1]->Key(), products[2]->Key());
  EXPECT_EQ(products[1]->Name(), products[2]->Name());
  ASSERT_EQ(ProductNamed(design, "Top")->Instances().size(), 2u);
  // Compares addresses: were the names used to find products, both instances would end at the same
  // one.
  EXPECT_NE(&ProductNamed(design, "Top")->Instances()[0]->Product(), &ProductNamed(design, "Top")->Instances()[1]->Product());
}

// ---------------------------------------------------------------------------------------------
// --tessellate

// Checks a part's tessellated representation against OpenCASCADE's shape: one root container of
// one solid item per solid, one surfacic item per shell of no solid and free content for free
// curves and points; face nodes whose vertices lie on their faces, with the faces' normals and
// triangles that wind round them (so that each solid item encloses OpenCASCADE's volume); edge
// nodes on their edges, between the nodes of their faces; nodes and exact elements paired by
// modeller identifier.
void CheckTessellation(const TopoDS_Shape& shape, QORExchangeMemProduct& product) {
  QORIExchangeRepresentation_var held;
  ASSERT_EQ(product.Document().GetRepresentation("TessellatedRepresentation", held), S_OK);
  auto* tessellation = Mem<QORExchangeMemTessellatedRepresentation>(held.Get());
  ASSERT_TRUE(tessellation);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(product);
  ASSERT_TRUE(brep);
  // Mesh points are stored as float, with about seven digits, so they are held to a
  // hundred-thousandth of the part's size, much less strict than the tolerance PartCheck uses for
  // the exact geometry.
  const double size = ModelSize(shape), onShape = 1e-5 * size;

  // The exact face or edge of each modeller identifier.
  TopTools_IndexedMapOfShape faceMap, edgeMap, solidMap;
  TopExp::MapShapes(shape, TopAbs_FACE, faceMap);
  TopExp::MapShapes(shape, TopAbs_EDGE, edgeMap);
  TopExp::MapShapes(shape, TopAbs_SOLID, solidMap);
  // Leads from the identifier of a mesh node to the exact shape it stands for. Faces and edges
  // share this one map, so their identifiers must not overlap within a part.
  std::map<unsigned, TopoDS_Shape> byIdentifier;
  for (int i = 1; i <= faceMap.Extent(); ++i) {
    int identifier = 0;
    ASSERT_EQ(brep->faces[static_cast<std::size_t>(i - 1)]->GetModelerId(identifier), S_OK);
    byIdentifier[static_cast<unsigned>(identifier)] = faceMap(i);
  }
  // Runs over the design's edges while i runs over OpenCASCADE's. It moves on only for edges that
  // are not degenerated, which keeps the two in step.
  std::size_t k = 0;
  for (int i = 1; i <= edgeMap.Extent(); ++i) {
    if (BRep_Tool::Degenerated(TopoDS::Edge(edgeMap(i)))) continue;
    int identifier = 0;
    ASSERT_EQ(brep->edges[k++]->GetModelerId(identifier), S_OK);
    byIdentifier[static_cast<unsigned>(identifier)] = edgeMap(i);
  }

  const auto& roots = tessellation->Roots();
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_EQ(roots[0]->Kind(), QORExchangeTess::kContainer);
  int solids = 0;
  for (const QORExchangeMemTessNode* item : tessellation->Children(*roots[0])) {
    // Collects the volume of one item from its face triangles, and starts again for the next item.
    double volume = 0;
    for (const QORExchangeMemTessNode* node : tessellation->Children(*item)) {
      ASSERT_EQ(node->Kind(), QORExchangeTess::kPrimitive);
      const std::span<const float> points = tessellation->PointsOf(*node);
      // Three floats for each vertex: vertex 2 stands at positions 6, 7 and 8.
      auto point = [&](int v) { return gp_Pnt(points[3 * v], points[3 * v + 1], points[3 * v + 2]); };
      if (node->IsFace()) {
        ASSERT_TRUE(byIdentifier.count(node->ModellerId())) << node->ModellerId();
        const TopoDS_Face face = TopoDS::Face(byIdentifier[node->ModellerId()]);
        const std::span<const float> normals = tessellation->NormalsOf(*node);
        ASSERT_EQ(normals.size(), points.size());
        const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
        for (std::size_t v = 0; v < points.size() / 3; ++v) {
          // Projects onto the surface behind the face, without its trims. This shows that a vertex
          // lies on the right surface, not that it is within the face's borders.
          GeomAPI_ProjectPointOnSurf projection(point(static_cast<int>(v)), surface);
          ASSERT_GT(projection.NbPoints(), 0);
          EXPECT_LE(projection.LowerDistance(), onShape) << "a vertex off its face";
          double u, w;
          projection.LowerDistanceParameters(u, w);
          gp_Pnt p;
          gp_Vec du, dv;
          surface->D1(u, w, p, du, dv);
          gp_Vec n = du.Crossed(dv);
          // No normal can be asked for at a pole or an apex, where the derivatives do not span a
          // plane.
          if (n.Magnitude() < 1e-9) continue;
          n.Normalize();
          // Unlike PartCheck, this does not turn the faces of void shells round: the mesh keeps
          // OpenCASCADE's direction, out of the material. The triangles of a cavity therefore take
          // volume off the sum below.
          if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
          const gp_Vec given(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
          EXPECT_LE((given - n).Magnitude(), 1e-3) << "a normal not the face's";
        }
        const std::vector<int> triangles = tessellation->TrianglesOf(*node);
        ASSERT_FALSE(triangles.empty());
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
          const gp_Pnt a = point(triangles[t]), b = point(triangles[t + 1]), c = point(triangles[t + 2]);
          const gp_Vec area = gp_Vec(a, b).Crossed(gp_Vec(a, c));
          // The signed volume of the tetrahedron from the origin to the triangle. For (1,0,0),
          // (0,1,0), (0,0,1) the product of the sides is (1,1,1), its product with the first
          // corner 1, and the volume 1/6. Over a closed mesh wound outwards these add up to the
          // enclosed volume, wherever the origin lies.
          volume += gp_Vec(a.XYZ()).Dot(area) / 6;
          const int v = triangles[t];
          const gp_Vec normal(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
          // Slivers are passed over, because rounding to float can turn them. `area` is twice the
          // triangle's area, and the limit scales with the square of the part's size: about 0.0014
          // for a size of 37.4.
          if (area.Magnitude() > 1e-6 * size * size) EXPECT_GT(area.Dot(normal), 0) << "a triangle against its face";
        }
      } else if (node->Primitive() == QORExchangeTess::kEdge) {
        ASSERT_TRUE(byIdentifier.count(node->ModellerId())) << node->ModellerId();
        const TopoDS_Edge edge = TopoDS::Edge(byIdentifier[node->ModellerId()]);
        const QORExchangeMemTessNode::Extras* extras = node->ExtrasIfAny();
        // An edge node has no points of its own, so the face whose points it uses must be there.
        // The second face may be missing, as at the border of an open shell.
        ASSERT_TRUE(extras && extras->face1);
        // Its faces are the nodes of the edge's faces.
        for (const QORExchangeMemTessNode* face : {extras->face1, extras->face2}) {
          if (!face) continue;
          bool bounds = false;
          // Looks for the edge among those of the face the node names. IsSame disregards
          // orientation, which differs between the two faces that share an edge.
          for (TopExp_Explorer ex(byIdentifier[face->ModellerId()], TopAbs_EDGE); ex.More() && !bounds; ex.Next())
            bounds = ex.Current().IsSame(edge);
          EXPECT_TRUE(bounds) << "an edge node between faces not its edge's";
        }
        const std::span<const float> facePoints = tessellation->PointsOf(*extras->face1);
        double first, last;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);  // placed
        // Indices into the points of the first face, not of the edge node; three floats are taken
        // for each of them below.
        const std::vector<int> vertices = tessellation->EdgeVerticesOf(*node);
        ASSERT_GE(vertices.size(), 2u);
        for (const int v : vertices) {
          const gp_Pnt p(facePoints[3 * v], facePoints[3 * v + 1], facePoints[3 * v + 2]);
          GeomAPI_ProjectPointOnCurve projection(p, curve);
          ASSERT_GT(projection.NbPoints(), 0);
          EXPECT_LE(projection.LowerDistance(), onShape) << "an edge point off its edge";
        }
      }
    }
    if (item->Kind() == QORExchangeTess::kSolid) {
      // Each solid item encloses its solid's volume, outwards, and is its volume's counterpart
      // where the solid is a volume.
      ++solids;
      int identifier = 0;
      // A solid written as open shells has no volume to be paired with, but its mesh is still a
      // solid item and must still enclose the volume.
      if (!brep->volumes.empty()) {
        ASSERT_EQ(brep->volumes[static_cast<std::size_t>(solids - 1)]->GetModelerId(identifier), S_OK);
        EXPECT_EQ(item->ModellerId(), static_cast<unsigned>(identifier));
      }
      // Within what the mesh's deflection (a thousandth of the part's size) can miss.
      GProp_GProps properties, area;
      BRepGProp::VolumeProperties(solidMap(solids), properties);
      BRepGProp::SurfaceProperties(solidMap(solids), area);
      // The room left is a thickness of two thousandths of the part's size over the solid's
      // surface. For a box of 10 x 20 x 30 that is 2e-3 * 37.4 * 2200, about 165 of 6000; a mesh
      // with a cavity filled or faces turned the wrong way is further off than curved faces cut
      // short.
      EXPECT_NEAR(volume, properties.Mass(), 2e-3 * size * area.Mass()) << "solid " << solids;
    }
  }
  // Every solid has to be met as a solid item; otherwise the checks inside the branch would not
  // have run.
  EXPECT_EQ(solids, solidMap.Extent());
}

class TessellatedModels : public Shape2Design, public ::testing::WithParamInterface<Model> {};

TEST_P(TessellatedModels, TrianglesOnTheShape) {
  const std::string model = Path(std::string(GetParam().name) + ".brep");
  ASSERT_TRUE(BRepTools::Write(GetParam().make(), model.c_str()));
  // The messages listed for a model serve twice: they are the whole error output expected here,
  // and below, if there are any, the solids are expected as open shells.
  const QORDXDesign design = Convert(model, {"--tessellate"}, GetParam().openSolids);
  ASSERT_TRUE(design);
  QORExchangeMemProduct& product = *DocumentOf(design).DesignProducts()[0];
  const TopoDS_Shape shape = ReadBrep(model);
  // The exact geometry is checked with the option on too, so the mesh must not have replaced or
  // changed it.
  PartCheck(shape, *BrepOf(product)).SolidsAsOpenShells(!GetParam().openSolids.empty()).All();
  CheckTessellation(shape, product);
}

INSTANTIATE_TEST_SUITE_P(Shape2Design, TessellatedModels,
                         ::testing::Values(Model{"box", Box}, Model{"cylinder", Cylinder},
                                           Model{"filleted", FilletedBlock}, Model{"void", BoxWithVoid},
                                           Model{"mirrored", MirroredSolids}, Model{"located", LocatedBoxes},
                                           // An edge of four faces where the holes meet: no
                                           // closed shell for the modeller, a closed mesh.
                                           Model{.name = "overlapping_holes",
                                                 .make = [] { return OverlappingHoles(1e-8); },
                                                 .openSolids = {"solid 1: its shell 1 is not closed: edge 19 is used "
                                                                "4 times (written as open shells)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Free content: open shells and free faces as surfacic items, free curves as polylines and free
// vertices as one point set, each within the deflection of its curve.
TEST_F(Shape2Design, TessellatedFreeContent) {
  const TopoDS_Shape face = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 50), gp_Dir(0, 0, 1)), -1, 1, -1, 1).Shape();
  const std::string model = Path("mixed.brep");
  // One solid, one free face, then the free curves and the point: one of each kind of content, in
  // the order the item kinds are expected below.
  ASSERT_TRUE(BRepTools::Write(Compound({Box(), face, Curves()}), model.c_str()));
  const QORDXDesign design = Convert(model, {"--tessellate"});
  ASSERT_TRUE(design);
  QORExchangeMemProduct& product = *DocumentOf(design).DesignProducts()[0];
  CheckTessellation(ReadBrep(model), product);
  QORIExchangeRepresentation_var held;
  ASSERT_EQ(product.Document().GetRepresentation("TessellatedRepresentation", held), S_OK);
  auto* tessellation = Mem<QORExchangeMemTessellatedRepresentation>(held.Get());
  ASSERT_TRUE(tessellation);
  std::vector<int> kinds;
  int lines = 0, points = 0;
  for (const QORExchangeMemTessNode* item : tessellation->Children(*tessellation->Roots()[0])) {
    kinds.push_back(item->Kind());
    for (const QORExchangeMemTessNode* node : tessellation->Children(*item)) {
      // Adds the truth of the comparison, so 1 for each line node. The point set is a single node,
      // so its points are counted and not the nodes.
      lines += node->Primitive() == QORExchangeTess::kLine;
      if (node->Primitive() == QORExchangeTess::kPoint) points += static_cast<int>(tessellation->PointsOf(*node).size() / 3);
    }
  }
  // The extra brackets keep the commas of the list from being taken for commas between the macro's
  // arguments.
  EXPECT_EQ(kinds, (std::vector<int>{QORExchangeTess::kSolid, QORExchangeTess::kSurfacic, QORExchangeTess::kCustom,
                                     QORExchangeTess::kCustom}));
  EXPECT_EQ(lines, 11);  // nine free edges and the two edges of the free wire
  EXPECT_EQ(points, 1);
}

// A face without triangles even ten times finer: the solid's mesh is an open shell of the faces
// that have triangles, and the tool says so.
TEST_F(Shape2Design, UnmeshableFaceLeavesAnOpenShell) {
  const std::string model = Path("holes.brep");
  ASSERT_TRUE(BRepTools::Write(OverlappingHoles(2e-7), model.c_str()));
  const std::string json = Path("design.json");
  // Run and not Convert, which would compare the whole error output; here only the three warnings
  // are looked for, wherever they stand.
  const ToolRun run = Run({"--tessellate", model, json});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* message : {"warning: face mesh 3: OpenCASCADE made no triangles, also ten times finer (left out)",
                              "warning: face mesh 5: OpenCASCADE made no triangles, also ten times finer (left out)",
                              "warning: solid mesh 1: a face has no triangles, so its mesh is given as an open shell"})
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  std::string error;
  const QORDXDesign design = LoadDesignFile(json, error);
  ASSERT_TRUE(design) << error;
  QORExchangeMemProduct& product = *DocumentOf(design).DesignProducts()[0];
  QORIExchangeRepresentation_var held;
  ASSERT_EQ(product.Document().GetRepresentation("TessellatedRepresentation", held), S_OK);
  auto* tessellation = Mem<QORExchangeMemTessellatedRepresentation>(held.Get());
  ASSERT_TRUE(tessellation);
  const auto items = tessellation->Children(*tessellation->Roots()[0]);
  ASSERT_EQ(items.size(), 1u);
  // Without triangles for all its faces the mesh does not enclose the solid, so the item must be a
  // surfacic one and not a solid.
  EXPECT_EQ(items[0]->Kind(), QORExchangeTess::kSurfacic);
  int faces = 0;
  for (const QORExchangeMemTessNode* node : tessellation->Children(*items[0])) faces += node->IsFace();
  // Faces 3 and 5 have no triangles, as the warnings say; the faces that remain each have a node.
  EXPECT_EQ(faces, 7);
}

// Bad input: a message naming the model, a non-zero exit, no design written.
TEST_F(Shape2Design, BadInput) {
  {
    // The stream is a temporary that ends with the statement, so the file is written and closed
    // before the tool reads it.
    std::ofstream(Path("garbage.step")) << "this is not STEP\n";
    std::ofstream(Path("garbage.brep")) << "neither is this a BRep file\n";
    std::ofstream(Path("model.iges")) << "IGES\n";
    // A valid file that holds a shape without content. It passes the reading and is refused
    // afterwards, which is why the message differs from that for garbage.
    ASSERT_TRUE(BRepTools::Write(Compound({}), Path("empty.brep").c_str()));
    STEPControl_Writer writer;
    writer.Transfer(Compound({}), STEPControl_AsIs);
    writer.Write(Path("empty.step").c_str());
    ASSERT_TRUE(BRepTools::Write(Box(), Path("box.brep").c_str()));
  }
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Code 1 stands for a model that cannot be used or a design that cannot be written, code 2 for a
  // wrong call. The folder in the seventh case does not exist, so there the reading succeeds and
  // the writing fails.
  const std::vector<Case> cases = {
      {{Path("missing.step"), Path("out.json")}, 1, "cannot open the file"},
      {{Path("garbage.step"), Path("out.json")}, 1, "not a readable STEP file"},
      {{Path("garbage.brep"), Path("out.json")}, 1, "not a readable OpenCASCADE BRep file"},
      {{Path("model.iges"), Path("out.json")}, 1, "unknown model type '.iges'"},
      {{Path("empty.brep"), Path("out.json")}, 1, "holds no geometry"},
      {{Path("empty.step"), Path("out.json")}, 1, "holds no geometry"},
      {{Path("box.brep"), Path("no/such/folder/out.json")}, 1, "out.json"},
      {{Path("box.brep")}, 2, "usage: shape2design"},
      {{"--fast", Path("box.brep"), Path("out.json")}, 2, "unknown option '--fast'"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.args[0];
    // The cases share one output path, so a design written by one of them would also fail those
    // that follow.
    EXPECT_FALSE(fs::exists(Path("out.json"))) << c.args[0];
  }
}

// ---------------------------------------------------------------------------------------------
// STEP files of our own (testdata/): box.stp, a red box; rig.stp, an assembly whose part Bracket
// is made of two representations of no product of their own; tessellated_sub_shape.stp, a part whose
// only shape is a tessellated solid through a shape aspect.

std::string Fixture(const std::string& name) { return (fs::path(SHAPE2DESIGN_TESTDATA) / name).string(); }

using Edits = std::vector<std::pair<std::string, std::string>>;

// The fixture's text with each `from`, which must stand in it once, replaced by its `to`.
std::string Edited(const std::string& fixture, const Edits& edits) {
  std::string text = Slurp(Fixture(fixture));
  // The edits are made one after another, each on the text the earlier ones left; a later `from`
  // can therefore match text that an earlier edit put in.
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replacing at npos would throw, so a text that is not found is reported and passed over.
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  return text;
}

// Files that OpenCASCADE's reader crashes on, recurses through without end or reads for hours,
// each a valid file edited in one place: a message that names the entity and the cause, exit 1,
// no design, and never a signal or a sanitizer's report.
TEST_F(Shape2Design, BrokenStepFilesAreRefused) {
  // Two records exactly as they stand in box.stp. Several cases edit the same record in different
  // ways, so a change to the fixture has to be followed here.
  const std::string vertex = "#31=VERTEX_POINT('',#30);", lineOrigin = "#26=CARTESIAN_POINT('Line Origine',(0.,0.,30.));";
  struct Case {
    const char* what;
    const char* fixture;
    Edits edits;
    // All of them have to be in the output, so that both the cause and the entity are asked for
    // where a message has two parts.
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"a dangling reference", "box.stp", {{vertex, "#31=VERTEX_POINT('',#999);"}},
       {"broken references: Unresolved Reference, Ent.Id.#31 Param.n0 2 (Id.#999)"}},
      {"a reference number above 2^31-1", "box.stp", {{vertex, "#31=VERTEX_POINT('',#2147483648);"}},
       {"broken references: Unresolved Reference, Ent.Id.#31"}},
      {"a reference to an entity of the wrong type", "box.stp", {{vertex, "#31=VERTEX_POINT('',#33);"}},
       {"OpenCASCADE could not transfer #170 MANIFOLD_SOLID_BREP: Exception is raised"}},
      {"a solid whose shell is a face", "box.stp",
       {{"#170=MANIFOLD_SOLID_BREP('',#169);", "#170=MANIFOLD_SOLID_BREP('',#168);"}},
       {"OpenCASCADE broke off the transfer (", "#170 MANIFOLD_SOLID_BREP: Parameter n0.2 (outer) : Entity has illegal type"}},
      {"a misspelt entity name", "box.stp", {{"#30=CARTESIAN_POINT(", "#30=CARTESIAN_PIONT("}},
       {"OpenCASCADE could not transfer #170 MANIFOLD_SOLID_BREP"}},
      {"a misspelt colour entity", "box.stp", {{"#172=FILL_AREA_STYLE_COLOUR(", "#172=FILL_AREA_STYLE_COLOR("}},
       {"OpenCASCADE broke off the transfer (", "#173 FILL_AREA_STYLE: Parameter n0.1 (fill_styles) : Entity has illegal type"}},
      {"a self-referencing placement", "box.stp",
       {{"#11=AXIS2_PLACEMENT_3D('',#10,$,$);", "#11=AXIS2_PLACEMENT_3D('',#11,$,$);"}},
       {"OpenCASCADE could not transfer #18 PRODUCT_DEFINITION"}},
      {"a renumbered record", "box.stp", {{"#30=CARTESIAN_POINT(", "#31=CARTESIAN_POINT("}},
       {"broken references: Ident defined SEVERAL TIMES : #31"}},
      {"a representation mapped into itself", "rig.stp",
       {{"#1004=REPRESENTATION_MAP(#27,#1002);", "#1004=REPRESENTATION_MAP(#27,#28);"}},
       {"a representation holds itself: #28 SHAPE_REPRESENTATION → #1003 MAPPED_ITEM → #1004 REPRESENTATION_MAP → #28"}},
      {"a representation related to itself", "rig.stp",
       {{"#1001=SHAPE_REPRESENTATION_RELATIONSHIP(' ',' ',#28,#1000);",
         "#1001=SHAPE_REPRESENTATION_RELATIONSHIP(' ',' ',#28,#28);"}},
       {"a representation holds itself: #28 SHAPE_REPRESENTATION → #28"}},
      {"an assembly placed into itself", "rig.stp",
       {{"#60=(REPRESENTATION_RELATIONSHIP(' ',' ',#28,#12)", "#60=(REPRESENTATION_RELATIONSHIP(' ',' ',#12,#12)"}},
       {"a representation holds itself: #12 SHAPE_REPRESENTATION → #12"}},
      {"a line origin at 1e38", "box.stp", {{lineOrigin, "#26=CARTESIAN_POINT('Line Origine',(1.E+38,0.,30.));"}},
       {"#26 CARTESIAN_POINT: 1e+38 mm lies beyond the modeller's size box (1e+09 mm)"}},
      {"a line origin at 1e17 along the line (hours in the reader)", "box.stp",
       {{lineOrigin, "#26=CARTESIAN_POINT('Line Origine',(0.,1.E+17,30.));"}},
       {"#26 CARTESIAN_POINT: 1e+17 mm lies beyond the modeller's size box"}},
      {"a product whose only shape is a tessellated solid through a shape aspect", "tessellated_sub_shape.stp", {},
       {"warning: names of solids, faces and edges left out: #17 SHAPE_REPRESENTATION holds an item that "
        "OpenCASCADE cannot read (item 2)",
        "the model holds no geometry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string model = Path("broken.stp");
    // Each case overwrites the same file; opening it cuts off what the previous case wrote. Binary
    // mode keeps the line ends of the fixture.
    std::ofstream(model, std::ios::binary) << Edited(c.fixture, c.edits);
    const ToolRun run = Run({model, Path("out.json")});
    // Exactly 1, so a tool that crashed or was stopped by the time limit fails here although it
    // gave no design either.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // rfind from position 0 can match only at the very beginning, so this asks for the output to
    // start with the tool's and the model's name.
    EXPECT_EQ(run.err.rfind("shape2design: " + model + ": ", 0), 0u) << run.err;
    for (const std::string& message : c.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // Reports of the sanitizers carry this word in their name, so one of them in the output fails
    // the case even when the messages are there.
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("out.json")));
  }
}

// The size box holds lengths in millimetres, whatever the file's unit.
TEST_F(Shape2Design, SizeBoxInTheFileUnit) {
  // 1e8 in a millimetre file is a tenth of the box of 1e9 mm and is taken. With the unit changed
  // to metres the same number means 1e11 mm, which is refused.
  const Edits far = {{"#26=CARTESIAN_POINT('Line Origine',(0.,0.,30.));", "#26=CARTESIAN_POINT('Line Origine',(0.,1.E+8,30.));"}};
  Edits metres = far;
  // Drops the prefix of the unit and leaves the rest as it is, so the two files differ in nothing
  // but the meaning of their lengths.
  metres.push_back({"SI_UNIT(.MILLI.,.METRE.)", "SI_UNIT($,.METRE.)"});
  const std::string model = Path("far.stp");
  std::ofstream(model, std::ios::binary) << Edited("box.stp", far);
  EXPECT_TRUE(Convert(model));
  std::ofstream(model, std::ios::binary) << Edited("box.stp", metres);
  const ToolRun run = Run({model, Path("out.json")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("#26 CARTESIAN_POINT: 1e+11 mm lies beyond the modeller's size box"), std::string::npos) << run.err;
}

// OpenCASCADE's naming of sub-shapes crashes on a representation that holds an item it cannot
// read: the names are left out, with a warning, and the rest is read.
TEST_F(Shape2Design, UnreadableItemLeavesSubShapeNamesOut) {
  // A second representation tied to the part through a shape aspect. Its items are #11, a
  // placement the box already has, and the tessellated solid #903, which the parser cannot read;
  // hence "item 2" in the warning.
  const std::string aspect = "#900=SHAPE_ASPECT('','mesh',#19,.F.);\n"
                             "#901=PROPERTY_DEFINITION('','',#900);\n"
                             "#902=SHAPE_REPRESENTATION('',(#11,#903),#9);\n"
                             "#903=TESSELLATED_SOLID('',(#905),$);\n"
                             "#904=COORDINATES_LIST('',4,((0.,0.,0.),(10.,0.,0.),(0.,20.,0.),(0.,0.,30.)));\n"
                             "#905=TRIANGULATED_FACE('',#904,4,(),$,(),((1,3,2),(1,2,4),(2,3,4),(3,1,4)));\n"
                             "#906=SHAPE_DEFINITION_REPRESENTATION(#901,#902);\n";
  const std::string sdr = "#20=SHAPE_DEFINITION_REPRESENTATION(#19,#12);\n";
  const std::string model = Path("box.stp");
  // The record serves as an anchor: it is replaced by the new records followed by itself, so
  // nothing of the box is lost.
  std::ofstream(model, std::ios::binary) << Edited("box.stp", {{sdr, aspect + sdr}});
  const std::string json = Path("design.json");
  const ToolRun run = Run({model, json});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "shape2design: " + model + ": warning: names of solids, faces and edges left out: #902 "
                     "SHAPE_REPRESENTATION holds an item that OpenCASCADE cannot read (item 2)\n");
  std::string error;
  const QORDXDesign design = LoadDesignFile(json, error);
  ASSERT_TRUE(design) << error;
  ASSERT_EQ(DocumentOf(design).DesignProducts().size(), 1u);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*DocumentOf(design).DesignProducts()[0]);
  ASSERT_TRUE(brep);
  ASSERT_EQ(brep->volumes.size(), 1u);
  // Leaving names out must not cost anything else: the volume, its six faces and the red colour
  // are there as in the unchanged file.
  EXPECT_EQ(brep->faces.size(), 6u);
  V3 colour{};
  EXPECT_EQ(brep->volumes[0]->GetColor(colour[0], colour[1], colour[2]), S_OK);
  EXPECT_LE(Distance(colour, {0.8, 0.1, 0.1}), 1e-6);
}

// A part made of representations of no product of their own (one through a representation
// relationship, one through a mapped item), which OpenCASCADE labels as shapes of their own:
// the design has the file's products and no others, and the part holds both solids where
// OpenCASCADE places them.
TEST_F(Shape2Design, ShapesOfNoProductJoinTheirPart) {
  const std::string model = Fixture("rig.stp");
  const QORDXDesign design = Convert(model);
  ASSERT_TRUE(design);
  std::multiset<std::string> inFile, inDesign;
  const std::string text = Slurp(model);
  // Takes the first quoted text of each product record. The bracket right behind PRODUCT keeps
  // records such as PRODUCT_DEFINITION from matching.
  const std::regex product(R"(=PRODUCT\('([^']*)')");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), product); it != std::sregex_iterator(); ++it)
    inFile.insert((*it)[1]);
  for (const QORExchangeMemProduct_var& p : DocumentOf(design).DesignProducts()) inDesign.insert(p->Name().ConvertToChar());
  // Multisets, so that a product given twice or left out shows even when the names are the same.
  EXPECT_EQ(inDesign, inFile);
  EXPECT_EQ(inFile, (std::multiset<std::string>{"Bracket", "Pin", "Rig"}));

  QORExchangeMemProduct* rig = ProductNamed(design, "Rig");
  QORExchangeMemProduct* bracket = ProductNamed(design, "Bracket");
  ASSERT_TRUE(rig && bracket);
  std::multiset<std::string> uses;
  for (const auto& instance : rig->Instances()) uses.insert(instance->Product().Name().ConvertToChar());
  EXPECT_EQ(uses, (std::multiset<std::string>{"Bracket", "Pin", "Pin"}));
  EXPECT_TRUE(bracket->Instances().empty());
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*bracket);
  ASSERT_TRUE(brep);
  ASSERT_EQ(brep->volumes.size(), 2u);
  // The two solids come from two representations and still end up in one body of one part, with no
  // instances below it.
  ASSERT_EQ(brep->bodies.size(), 1u);

  // OpenCASCADE's Bracket: an assembly of its two solids, placed.
  const Handle(TDocStd_Document) read = ReadStep(model);
  ASSERT_FALSE(read.IsNull());
  TDF_LabelSequence labels;
  XCAFDoc_DocumentTool::ShapeTool(read->Main())->GetShapes(labels);
  bool checked = false;
  for (const TDF_Label& label : labels) {
    Handle(TDataStd_Name) name;
    if (!label.FindAttribute(TDataStd_Name::GetID(), name) || TCollection_AsciiString(name->Get()) != "Bracket") continue;
    // The shape of this label is a compound of the two solids where they are placed, so the
    // comparison also covers the placements that were worked into the part's geometry.
    PartCheck(XCAFDoc_ShapeTool::GetShape(label), *brep).All();
    checked = true;
  }
  // Fails when no label was called Bracket; without it the loop could end without having compared
  // anything.
  EXPECT_TRUE(checked);
}

// ---------------------------------------------------------------------------------------------
// Parts that convert in part: what the platform's modeller would refuse is left out, with a
// warning that names it and why, and the design holds the rest.

// `shape` with its edge `index` replaced by an edge between the same vertices without any curve.
TopoDS_Shape WithBareEdge(const TopoDS_Shape& shape, int index) {
  // The index counts as MapShapes does, which is also how the tool's messages number edges: edge 1
  // here is "edge 1" in the warnings.
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  // Turned forward, so that `start` and `end` are the ends along the curve whatever the
  // orientation in which the map met the edge.
  const TopoDS_Edge edge = TopoDS::Edge(edges(index).Oriented(TopAbs_FORWARD));
  TopoDS_Vertex start, end;
  TopExp::Vertices(edge, start, end);
  TopoDS_Edge bare;
  BRep_Builder builder;
  builder.MakeEdge(bare);
  // The orientation of a vertex within an edge says which end it is: forward for the start,
  // reversed for the end.
  builder.Add(bare, start.Oriented(TopAbs_FORWARD));
  builder.Add(bare, end.Oriented(TopAbs_REVERSED));
  const Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
  reshape->Replace(edge, bare);
  // Replaces the edge wherever it is used, so both faces that share it lose it. For edge 1 of the
  // box these are faces 1 and 3, which leaves 4 faces and 11 edges.
  return reshape->Apply(shape);
}

// A 10 mm square face at z = 50 on the plane through `origin`, its loop ending `gap` short of
// where it starts.
TopoDS_Shape SquareFace(double gap, const gp_Pnt& origin = gp_Pnt(0, 0, 50)) {
  std::vector<TopoDS_Vertex> vertices;
  for (const gp_Pnt& p : {gp_Pnt(0, 0, 50), gp_Pnt(10, 0, 50), gp_Pnt(10, 10, 50), gp_Pnt(0, 10, 50)})
    vertices.push_back(BRepBuilderAPI_MakeVertex(p).Vertex());
  // With a gap a fifth vertex is made at (0, gap, 50), so the last edge stops that far from the
  // first corner. Without one the first vertex itself is used again, which closes the loop by a
  // shared vertex and not just by an equal place.
  vertices.push_back(gap > 0 ? BRepBuilderAPI_MakeVertex(gp_Pnt(0, gap, 50)).Vertex() : vertices[0]);
  BRep_Builder builder;
  TopoDS_Wire wire;
  builder.MakeWire(wire);
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
    builder.Add(wire, BRepBuilderAPI_MakeEdge(vertices[i], vertices[i + 1]).Edge());
  TopoDS_Face face;
  // The origin only shifts where the plane's parameters start. A point with z = 50 gives the same
  // plane, so an origin at 5e9 leaves a face that is sound except for the point its plane is given
  // by.
  builder.MakeFace(face, new Geom_Plane(gp_Pln(origin, gp_Dir(0, 0, 1))), 1e-7);
  // The builder adds the wire without checking it, which is what lets an open loop into the face.
  builder.Add(face, wire);
  return face;
}

// The multiplicities must add up to the number of poles plus the degree plus 1, or OpenCASCADE
// throws: for three poles, {3, 3} with degree 2 makes 6 and {2, 1, 2} with degree 1 makes 5. An
// empty list of weights gives a curve without weights.
Handle(Geom_BSplineCurve) Spline(std::vector<gp_Pnt> poles, std::vector<double> weights, std::vector<double> knots,
                                 std::vector<int> multiplicities, int degree) {
  TColgp_Array1OfPnt p(1, static_cast<int>(poles.size()));
  TColStd_Array1OfReal w(1, static_cast<int>(poles.size())), k(1, static_cast<int>(knots.size()));
  TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
  for (std::size_t i = 0; i < poles.size(); ++i) {
    p(static_cast<int>(i) + 1) = poles[i];
    w(static_cast<int>(i) + 1) = weights.empty() ? 1.0 : weights[i];
  }
  for (std::size_t i = 0; i < knots.size(); ++i) {
    k(static_cast<int>(i) + 1) = knots[i];
    m(static_cast<int>(i) + 1) = multiplicities[i];
  }
  return weights.empty() ? new Geom_BSplineCurve(p, k, m, degree) : new Geom_BSplineCurve(p, w, k, m, degree);
}

// The box comes first and so takes faces 1 to 6, edges 1 to 12 and vertices 1 to 8. What is added
// starts at face 7, edge 13 and vertex 9, which are the numbers in the expected warnings.
TopoDS_Shape WithBox(const TopoDS_Shape& shape) { return Compound({Box(), shape}); }

// A box with an edge of the chamfer `cut` across one corner of its top and bottom.
TopoDS_Shape ChamferedBlock(double cut) {
  // Five corners, two of them `cut` away from where the fourth corner of the square would be. The
  // slanting edge has length 1.41 * cut: for 5e-7 that is about 7.1e-7, below the resolution of
  // 1e-6. It occurs at the bottom and at the top, so two of the 15 edges go and 13 stay.
  BRepBuilderAPI_MakePolygon outline;
  for (const gp_Pnt& p : {gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(cut, 10, 0), gp_Pnt(0, 10 - cut, 0)})
    outline.Add(p);
  outline.Close();
  return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(outline.Wire()).Face(), gp_Vec(0, 0, 10)).Shape();
}

// Two sides of the given length and a third 1.41 times as long. For 5e-7 all three are below the
// resolution, so the edges and the face go while the three vertices stay.
TopoDS_Shape Triangle(double side) {
  return BRepBuilderAPI_MakeFace(
             BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 100), gp_Pnt(side, 0, 100), gp_Pnt(0, side, 100), true).Wire())
      .Shape();
}

// Each model holds something the modeller refuses: the tool exits with 0, says what it left out
// and why, and writes a design the platform's loader takes, with the rest.
TEST_F(Shape2Design, PartlyConvertedPartsKeepTheRest) {
  struct Counts {
    // `shells` counts the open shells only. The plain box is {1, 0, 6, 12, 8}, and the expected
    // counts are best read as differences from it.
    std::size_t volumes, shells, faces, edges, vertices;
    bool operator==(const Counts&) const = default;
  };
  struct Case {
    const char* what;
    std::function<TopoDS_Shape()> make;  // null: box.stp with `edits`
    Edits edits;
    std::vector<std::string> warnings;
    Counts kept;
  };
  const gp_Ax2 high(gp_Pnt(0, 0, 100), gp_Dir(0, 0, 1));
  const std::vector<Case> cases = {
      {"an edge without a curve", [] { return WithBareEdge(Box(), 1); }, {},
       {"edge 1: no 3D curve (left out)", "face 1: its loop 1 lost edge 1 (left out)",
        "face 3: its loop 1 lost edge 1 (left out)",
        "solid 1: face 1 of its shell 1 was left out (written as open shells)"},
       {0, 1, 4, 11, 8}},
      {"a loop that does not close", [] { return WithBox(SquareFace(1)); }, {},
       {"face 7: its loop 1 does not close: edge 16 ends 1 mm from where edge 13 starts (the modeller's tolerance is "
        "0.001 mm) (left out)"},
       {1, 0, 6, 16, 13}},
      {"a loop of a STEP file missing an edge", nullptr,
       {{"#54=EDGE_LOOP('',(#55,#56,#57,#58));", "#54=EDGE_LOOP('',(#55,#56,#57));"}},
       {"face 1: its loop 1 does not close: edge 3 ends 30 mm from where edge 1 starts (the modeller's tolerance is "
        "0.001 mm) (left out)"},
       {0, 1, 5, 12, 8}},
      {"a face without a loop",
       [] { return WithBox(BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 50), gp_Dir(0, 0, 1))).Shape()); }, {},
       {"face 7: no loop (left out)"},
       {1, 0, 6, 12, 8}},
      {"a vertex beyond the size box",
       [] { return WithBox(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 100), gp_Pnt(2e9, 0, 100)).Edge()); }, {},
       {"vertex 10: its point (2e+09, 0, 100) lies beyond the modeller's size box (±1e+09 mm) (left out)",
        "edge 13: its vertex 10 was left out (left out)"},
       {1, 0, 6, 12, 9}},
      {"a circle centred beyond the size box",
       [] {
         // Radius and distance of the centre are equal, so around the angle pi the circle passes
         // through the origin. The arc reaches 1.5e9 * 1e-8 = 15 mm to either side: the edge
         // itself lies well within the size box and only the centre is beyond it.
         return WithBox(BRepBuilderAPI_MakeEdge(new Geom_Circle(gp_Ax2(gp_Pnt(1.5e9, 0, 0), gp_Dir(0, 0, 1)), 1.5e9),
                                                std::numbers::pi - 1e-8, std::numbers::pi + 1e-8)
                            .Edge());
       },
       {},
       {"edge 13: a circle centred at (1.5e+09, 0, 0) lies beyond the modeller's size box (±1e+09 mm) (left out)"},
       {1, 0, 6, 12, 10}},
      {"a circle below the resolution",
       [&] { return WithBox(BRepBuilderAPI_MakeEdge(new Geom_Circle(high, 8e-7)).Edge()); }, {},
       {"edge 13: a circle of radius 8e-07 mm lies below the modeller's resolution (1e-06 mm) (left out)"},
       {1, 0, 6, 12, 9}},
      {"a weight out of range",
       [] {
         // The middle weight of 1e-10 is below the range, which starts at 1e-9; the poles and
         // knots are ordinary, so the weight alone is to blame.
         return WithBox(BRepBuilderAPI_MakeEdge(Spline({gp_Pnt(0, 0, 100), gp_Pnt(5, 5, 100), gp_Pnt(10, 0, 100)},
                                                       {1, 1e-10, 1}, {0, 1}, {3, 3}, 2))
                            .Edge());
       },
       {},
       {"edge 13: a B-spline weight of 1e-10 lies outside the modeller's range (1e-09 to 1e+09) (left out)"},
       {1, 0, 6, 12, 10}},
      {"knots closer than the knot resolution",
       [] {
         // The first two knots are 1e-13 apart, closer than the 1e-12 the modeller can tell apart,
         // but different enough for OpenCASCADE to build the curve.
         return WithBox(BRepBuilderAPI_MakeEdge(Spline({gp_Pnt(0, 0, 100), gp_Pnt(5, 5, 100), gp_Pnt(10, 0, 100)}, {},
                                                       {0, 1e-13, 1}, {2, 1, 2}, 1))
                            .Edge());
       },
       {},
       {"edge 13: B-spline knots 1e-13 apart, closer than the modeller's knot resolution (1e-12) (left out)"},
       {1, 0, 6, 12, 10}},
      {"a plane through a point beyond the size box", [] { return WithBox(SquareFace(0, gp_Pnt(5e9, 0, 50))); }, {},
       {"face 7: a plane through (5e+09, 0, 50) lies beyond the modeller's size box (±1e+09 mm) (left out)"},
       {1, 0, 6, 16, 12}},
      {"a line whose range lies beyond the size box",
       [] {
         // The line starts at x = -5e9 and the edge runs over its parameters 5e9 to 5e9 + 10, so
         // its points lie between x = 0 and x = 10. The message names the range, although the
         // line's origin is also beyond the box.
         return WithBox(
             BRepBuilderAPI_MakeEdge(new Geom_Line(gp_Pnt(-5e9, 0, 100), gp_Dir(1, 0, 0)), 5e9, 5e9 + 10).Edge());
       },
       {},
       {"edge 13: its range [5000000000, 5000000010] on its curve lies beyond the modeller's size box (±1e+09) (left "
        "out)"},
       {1, 0, 6, 12, 10}},
      {"an offset below the resolution",
       [] {
         // The offset of 5e-7 is half the resolution of 1e-6. The plane and the face of 10 x 10
         // are ordinary, so its edges and vertices stay and only the face goes.
         const Handle(Geom_Surface) plane = new Geom_Plane(gp_Pln(gp_Pnt(0, 0, 100), gp_Dir(0, 0, 1)));
         return WithBox(BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(plane, 5e-7), 0, 10, 0, 10, 1e-7).Shape());
       },
       {},
       {"face 7: an offset of 5e-07 mm lies below the modeller's resolution (1e-06 mm) (left out)"},
       {1, 0, 6, 16, 12}},
      // The tiny edges' neighbours meet within the modeller's tolerance: the solid stays closed.
      {"edges below the resolution", [] { return ChamferedBlock(5e-7); }, {},
       {"edge 12: shorter than the modeller's resolution (1e-06 mm) (left out)",
        "edge 13: shorter than the modeller's resolution (1e-06 mm) (left out)"},
       {1, 0, 7, 13, 10}},
      {"a face below the resolution", [] { return WithBox(Triangle(5e-7)); }, {},
       {"edge 13: shorter than the modeller's resolution (1e-06 mm) (left out)",
        "edge 14: shorter than the modeller's resolution (1e-06 mm) (left out)",
        "edge 15: shorter than the modeller's resolution (1e-06 mm) (left out)",
        "face 7: smaller than the modeller's resolution (1e-06 mm) (left out)"},
       {1, 0, 6, 12, 11}},
  };
  // With the mesh too: the exact elements it stands for are those kept.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--tessellate"}})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (options.empty() ? "" : ", tessellated"));
      // The extension picks the reader, so a shape built here goes through the BRep path and an
      // edited fixture through the STEP path.
      const std::string model = Path(c.make ? "part.brep" : "part.stp");
      if (c.make)
        ASSERT_TRUE(BRepTools::Write(c.make(), model.c_str()));
      else
        std::ofstream(model, std::ios::binary) << Edited("box.stp", c.edits);
      const QORDXDesign design = Convert(model, options, c.warnings);
      // Convert has already reported the failure; the other cases can still run.
      if (!design) continue;
      QORExchangeMemBoundaryRepresentation* brep = BrepOf(*DocumentOf(design).DesignProducts()[0]);
      ASSERT_TRUE(brep);
      Counts kept{brep->volumes.size(), 0, brep->faces.size(), brep->edges.size(), brep->vertices.size()};
      // Volumes, faces, edges and vertices are listed by the representation itself, while open
      // shells have to be gathered from its bodies.
      for (const QORExchangeMemBody_var& body : brep->bodies) kept.shells += body->OpenShells().size();
      EXPECT_EQ(kept, c.kept) << kept.volumes << " volumes, " << kept.shells << " open shells, " << kept.faces
                              << " faces, " << kept.edges << " edges, " << kept.vertices << " vertices";
      if (options.empty()) continue;
      QORIExchangeRepresentation_var held;
      ASSERT_EQ(DocumentOf(design).DesignProducts()[0]->Document().GetRepresentation("TessellatedRepresentation", held),
                S_OK);
      auto* tessellation = Mem<QORExchangeMemTessellatedRepresentation>(held.Get());
      ASSERT_TRUE(tessellation);
      std::size_t faces = 0;
      for (const QORExchangeMemTessNode* item : tessellation->Children(*tessellation->Roots()[0]))
        for (const QORExchangeMemTessNode* node : tessellation->Children(*item)) faces += node->IsFace();
      // A face left out of the exact geometry must not come back as a mesh, and a face that was
      // kept must have one.
      EXPECT_EQ(faces, kept.faces);
    }
}

// A solid with a cavity whose outer shell lost a face: its shells are open shells, the cavity's
// faces turned out of the material again (towards the cavity), as OpenCASCADE has them.
TEST_F(Shape2Design, OpenedSolidTurnsItsVoidBack) {
  const std::string model = Path("void.brep");
  // Edge 1 belongs to the outer box, so the cavity keeps its whole sphere while two faces of the
  // box are lost.
  ASSERT_TRUE(BRepTools::Write(WithBareEdge(BoxWithVoid(), 1), model.c_str()));
  const QORDXDesign design = Convert(model, {},
                                     {"edge 1: no 3D curve (left out)", "face 1: its loop 1 lost edge 1 (left out)",
                                      "face 2: its loop 1 lost edge 1 (left out)",
                                      "solid 1: face 1 of its shell 1 was left out (written as open shells)"});
  ASSERT_TRUE(design);
  QORExchangeMemBoundaryRepresentation* brep = BrepOf(*DocumentOf(design).DesignProducts()[0]);
  ASSERT_TRUE(brep);
  EXPECT_TRUE(brep->volumes.empty());
  std::vector<QORExchangeMemShell*> shells;
  for (const QORExchangeMemBody_var& body : brep->bodies)
    for (const QORExchangeMemShell_var& shell : body->OpenShells()) shells.push_back(shell.Get());
  ASSERT_EQ(shells.size(), 2u);
  // Six faces of the box less the two that shared the edge. The cavity's shell comes second, as it
  // does in a closed volume.
  EXPECT_EQ(shells[0]->Faces().size(), 4u);
  ASSERT_EQ(shells[1]->Faces().size(), 1u);
  // The opposite sign to VoidShellComesSecond: once the solid is no longer a volume, the sphere's
  // normal points at the cavity's centre.
  EXPECT_LT(AwayFromTheCavity(*shells[1]->Faces()[0]), 0.0);
}

}  // namespace
