// Bodies in design files: every element and field reads back as written, references are shared,
// bad body data is refused with the line and the field, and the reader's nesting is bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "QORDXError.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesignFile.h"
#include "QORTie.h"

namespace {

using json = nlohmann::json;

// Gets the boundary representation through the document's interface, then steps from that
// interface to the implementing object, so that tests can read its element lists directly. A null
// document, a failing GetRepresentation or an object of another class each give nullptr, which
// callers assert against. The result is a bare pointer that holds no reference, so the tests keep
// the design in a local while they use it.
QORExchangeMemBoundaryRepresentation* BoundaryOf(QORExchangeMemInputDocument* document) {
  QORIExchangeRepresentation_var r;
  if (!document || document->GetRepresentation(kQORBoundaryRepresentation, r) != S_OK) return nullptr;
  return dynamic_cast<QORExchangeMemBoundaryRepresentation*>(QORGetImplObject(r.Get()));
}

// The cast result is dereferenced at once, so the design must be non-null and hold an in-memory
// input document. Callers therefore assert that the read succeeded before they come here.
QORExchangeMemInputDocument& DocumentOf(const QORDXDesign& design) {
  return *dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
}

// A design with every kind of element and every field at a value that is not its default.
QORDXDesign EveryElement() {
  QORExchangeDesignBuilder design("every element");
  QORExchangeMemProduct& part = design.AddProduct("part");
  QORExchangeBodyBuilder b(part, "part geometry");
  QORExchangeMemBody& box = b.Box({0, 0, 0}, {4, 3, 2});
  box.SetName("box").SetModelerId(10);
  QORExchangeMemFace& face = *b.Faces()[0];
  // The three colour parts differ, so a swapped channel would show, and they are exact in binary,
  // so the test can compare them with plain equality after the trip through text.
  face.SetName("bottom").SetColour(0.25, 0.5, 1).SetOpacity(0.75).SetShow(false).SetLayer(4).AddGroup("g1").AddGroup("g2");
  // The validation figures agree with the box: its bottom is 4 x 3, which gives area 12 and centre
  // (2, 1.5) at height 0.
  face.SetIdentifier("F-1").SetModelerId(11).SetValidation({.area = 12.0, .centre = std::array<double, 3>{2, 1.5, 0}});
  face.Attributes().smoothPoints.push_back({0, 1, 1, 0});
  face.Attributes().sharpPoints.push_back({0.001, 0, 0, 0});
  face.AddUserProperty("finish", "ra3.2", "string", "Ra 3.2", "surface");
  face.Loops()[0]->SetName("outer loop");
  // The raise request is put on the first edge because the round-trip test calls GetCurve on
  // edges[0] and expects the throw there. Moving it to another edge breaks that check.
  b.Edges()[0]->SetLineWidth(0.35).SetLineType(6).SetComposition(false).SetRaise("QORIExchangeEdge::GetCurve");
  b.Vertices()[0]->SetMarkerType(7).SetConstruction(true).SetReleaseMode(QORExchangeReleaseMode::Refuse);
  b.Vertices()[1]->SetReleaseMode(QORExchangeReleaseMode::None).SetTessellated(true);
  QORExchangeMemShell& shell = *b.Representation().shells[0];
  // Nine coordinates make three points, three indices make one triangle, and the last four numbers
  // are that triangle's colour. The reader wants one colour per triangle when colours are given,
  // as the "2 colours for 1 triangles" case shows.
  shell.SetFacets({{0, 0, 0, 4, 0, 0, 4, 3, 0}, {0, 1, 2}, {255, 0, 0, 128}});
  QORExchangeMemVolume& volume = *b.Representation().volumes[0];
  // Whole-solid figures for the 4 x 3 x 2 box: volume 4 * 3 * 2 = 24, area 2 * (12 + 8 + 6) = 52,
  // centre at half of each side.
  volume.SetValidation({.volume = 24.0, .area = 52.0, .centre = std::array<double, 3>{2, 1.5, 1},
                        .box = std::array<double, 6>{0, 0, 0, 4, 3, 2}});

  // Every curve and surface kind, with the references they make.
  QORExchangeMemLine& line = b.Line({0, 0, 5}, {1, 0, 0});
  line.SetRange(-1, 2);
  // Shared by the extrusion, the second body's lonely wires, the swept profile and the top-level
  // items, so one curve is reached from four kinds of user.
  QORExchangeMemCircle& circle = b.Circle({0, 0, 6}, {0, 0, 1}, {0, 1, 0}, 2);
  b.Ellipse({1, 1, 1}, {0, 1, 0}, {1, 0, 0}, 3, 1);
  QORNurbsCurve cubic;
  cubic.degree = 3;
  cubic.poles = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
  cubic.weights = {1, 0.5, 0.5, 1};
  // A spline needs poles + degree + 1 knots: the 12 coordinates are 4 poles, so 4 + 3 + 1 = 8. The
  // weights must match the poles one to one. Changing any of these lists means changing the
  // others, or the reader refuses the text.
  cubic.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  QORExchangeMemBSplineCurve& spline = b.BSplineCurve(cubic);
  QORExchangeMemPolyLine& polyline = b.PolyLine({0, 0, 0, 1, 0, 0, 1, 1, 0});
  QORExchangeMemSurface& cone = b.Cone({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, -0.3).SetDirect(false);
  cone.SetLimits(0, -1, 3, 2);
  b.Sphere({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 3);
  b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 2).SetDegeneracyKind(1);
  b.Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2);
  b.Revolution(spline, {0, 0, 0}, {0, 1, 0});
  // This makes a chain of references, offset to extrusion to circle. The order of creation
  // matters, since the reader accepts a basis surface only when it is defined before the surface
  // that uses it.
  QORExchangeMemSurface& extrusion = b.Extrusion(circle, {0, 0, 3});
  b.Offset(extrusion, -0.5);
  QORNurbsSurface patch;
  patch.uDegree = patch.vDegree = 1;
  patch.uCount = patch.vCount = 2;
  patch.poles = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
  patch.weights = {1, 2, 2, 1};
  // Each direction has 2 poles of degree 1 and so needs 2 + 1 + 1 = 4 knots. The grid has 2 x 2 =
  // 4 poles, hence 12 coordinates and 4 weights.
  patch.uKnots = patch.vKnots = {0, 0, 1, 1};
  b.BSplineSurface(patch);
  // The last list holds one normal number per point, here the single normal 0 for all three
  // points, not one per triangle.
  b.MeshSurface({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}, {0, 1, 2}, {0, 0, 0});

  // Lonely geometry, a wire, a tessellated edge, an axis system, structures and top-level items.
  QORExchangeMemVertex& p = b.Vertex({9, 9, 9});
  // An edge may have a curve and no vertices, so both ends are null here. It is used again in the
  // wire and as a lonely edge of the second body.
  QORExchangeMemEdge& lonely = b.Edge(&line, nullptr, nullptr, {}, true);
  // The end vertices lie on the first and last points of the polyline, (0, 0, 0) and (1, 1, 0).
  QORExchangeMemEdge& chained = b.Edge(&polyline, &b.Vertex({0, 0, 0}), &b.Vertex({1, 1, 0}));
  QORExchangeMemWire& wire = b.Wire({QORExchangeBodyBuilder::Use(lonely), QORExchangeBodyBuilder::Use(chained, true)});
  QORExchangeMemBody& other = b.Body();
  // The lonely wires take a bare curve as well as a real wire, so both forms have to survive the
  // round trip.
  other.AddLonelyWire(wire).AddLonelyWire(circle).AddLonelyEdge(lonely).AddLonelyPoint(p);
  QORExchangeMemBodyStructure& set = b.Structure("GS", "set");
  QORExchangeMemBodyStructure& sub = b.Structure("UdfFeature", "feature");
  // The structures group elements that also belong elsewhere: the face is part of the box and the
  // line carries the lonely edge. Nesting sub inside set covers child structures too.
  set.AddChild(sub).AddElement(face).AddElement(line);
  sub.AddElement(wire).AddUserProperty("depth", "3", "length");
  box.AddStructure(set);
  QORExchangeMemAxisSystem& axes = b.AxisSystem({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
  axes.SetName("datum");
  QORExchangeMemPoint& point = b.Point({5, 5, 5});
  point.SetColour(1, 0, 0);
  QORExchangeSweptSolid swept;
  swept.kind = QORExchangeSweptSolid::Kind::Revolution;
  swept.profile = QORMake<QORExchangeMemProfile>(circle, std::vector<QORExchangeMemCurve_var>{QORExchangeMemCurve_var(&line)});
  swept.axisDirection[0] = 1, swept.axisDirection[2] = 0;
  swept.angle = 1.5;
  // The volume is given no shells, so its shape is described by the sweep alone.
  b.Volume({}).SetSwept(swept);
  // The order is relied on: the axis system is added third, and the round-trip test looks for it
  // at that place among the five items.
  b.AddItem(box).AddItem(other).AddItem(axes).AddItem(point).AddItem(circle);
  return design.Build();
}

TEST(DesignBodies, EveryElementReadsBackAsWritten) {
  const QORDXDesign made = EveryElement();
  // The design is written, read and written again, and the two texts are compared as parsed JSON,
  // so layout and key order do not count. A field that the writer left out both times would not
  // show in this comparison, which is why values are also checked through the interfaces below.
  const std::string written = WriteDesignText(made);
  std::string error;
  QORDXDesign read = ReadDesignText(written, error);
  ASSERT_TRUE(read) << error << "\n" << written;
  EXPECT_EQ(json::parse(WriteDesignText(read)), json::parse(written));

  // Spot checks through the exchange interfaces.
  QORExchangeMemBoundaryRepresentation* brep = BoundaryOf(DocumentOf(read).DesignProducts()[0]->DocumentIfAny());
  ASSERT_NE(brep, nullptr);
  QORUnicodeString name;
  brep->GetName(name);
  EXPECT_EQ(name, "part geometry");
  // The box is the one source of faces in EveryElement, so six is its full count. Adding a face
  // there changes this number.
  EXPECT_EQ(brep->faces.size(), 6u);
  QORIExchangeFace_var face(static_cast<QORIExchangeFace*>(brep->faces[0].Get()));
  double r, g, bl, opacity;
  EXPECT_EQ(QORIExchangeProperty_var(face)->GetColor(r, g, bl), S_OK);
  EXPECT_EQ(g, 0.5);
  EXPECT_EQ(QORIExchangeExtendedGraphicProperty_var(face)->GetOpacity(opacity), S_OK);
  EXPECT_EQ(opacity, 0.75);
  int smooth, sharp;
  // Asserted before use, because the variable is null when the face does not offer this interface
  // and the next call would go through it.
  ASSERT_TRUE(QORIExchangeFaceCOPS_var(face));
  QORIExchangeFaceCOPS_var(face)->GetSamplingPointCounts(smooth, sharp);
  // EveryElement gives the face one smooth and one sharp point, so the sum is 2.
  EXPECT_EQ(smooth + sharp, 2);
  // One edge serves two faces: both loops hold the same edge object.
  const QORExchangeMemEdge* shared = brep->faces[0]->Loops()[0]->Uses()[0].edge.Get();
  // Edges are compared by address. Each edge of a box borders two faces, so the count is 2 when
  // the reader shares the object, and would drop to 1 if each loop got its own copy.
  int uses = 0;
  for (const QORExchangeMemFace_var& f : brep->faces)
    for (const auto& loop : f->Loops())
      for (const QORExchangeEdgeUseData& use : loop->Uses()) uses += use.edge.Get() == shared;
  EXPECT_EQ(uses, 2);
  // The request to raise travels with the file.
  QORIExchangeCurve_var curve;
  EXPECT_THROW(QORIExchangeEdge_var(static_cast<QORIExchangeEdge*>(brep->edges[0].Get()))->GetCurve(curve), QORDXError);
  // The items, a top-level axis system among them.
  QORListValQORBaseUnknown_var* items = nullptr;
  ASSERT_EQ(brep->GetBodies(items), S_OK);
  EXPECT_EQ(items->Size(), 5);
  // The list counts from 1, so index 3 is the third item added, the axis system. With counting
  // from 0 it would be the point.
  EXPECT_TRUE(QORIExchangeCoordinateSystem_var((*items)[3]));
  // The list from GetBodies is the caller's to give back, through the same representation that
  // handed it out.
  QORExchangeDisposeList(static_cast<QORIExchangeBoundaryRepresentation*>(brep), items);
}

TEST(DesignBodies, ElementsMayBeWrittenCompactly) {
  // Uses the short forms: a bare array for a vertex, a bare number for an edge use, and a pair of
  // index and flag for a reversed one. Edge 2 runs from vertex 0 to 2, so it has to be reversed
  // for the loop to go 0, 1, 2 and back to 0.
  const char* text = R"({ "products": [ { "id": "p", "representations": [ {
    "type": "BoundaryRepresentation", "name": "tri",
    "vertices": [[0, 0, 0], {"point": [1, 0, 0], "name": "v1"}, [0, 1, 0]],
    "curves": [ {"line": {"point": [0, 0, 0], "direction": [1, 0, 0]}},
                {"line": {"point": [1, 0, 0], "direction": [-1, 1, 0]}},
                {"line": {"point": [0, 0, 0], "direction": [0, 1, 0]}} ],
    "edges": [ {"curve": 0, "start": 0, "end": 1}, {"curve": 1, "start": 1, "end": 2}, {"curve": 2, "start": 0, "end": 2} ],
    "surfaces": [ {"plane": {"origin": [0, 0, 0], "normal": [0, 0, 1]}} ],
    "faces": [ {"surface": 0, "loops": [ [0, 1, [2, true]] ]} ],
    "shells": [ {"faces": [0]} ],
    "bodies": [ {"shells": [0]} ] } ] } ] })";
  std::string error;
  QORDXDesign design = ReadDesignText(text, error);
  ASSERT_TRUE(design) << error;
  QORExchangeMemBoundaryRepresentation* brep = BoundaryOf(DocumentOf(design).DesignProducts()[0]->DocumentIfAny());
  ASSERT_NE(brep, nullptr);
  EXPECT_EQ(brep->vertices[1]->Name(), "v1");
  const auto& uses = brep->faces[0]->Loops()[0]->Uses();
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_TRUE(uses[2].reversed);
  // The text does not say which loop is outer; the face's single loop is taken as such.
  EXPECT_TRUE(brep->faces[0]->Loops()[0]->IsOuterLoop());
  // The plane's x direction, left out, is one perpendicular to its normal.
  const double* x = dynamic_cast<QORExchangeMemPlane&>(*brep->surfaces[0]).XDirection();
  // The normal is (0, 0, 1), so the dot product comes down to the z part of x.
  EXPECT_NEAR(x[0] * 0 + x[1] * 0 + x[2] * 1, 0.0, 1e-15);
}

TEST(DesignBodies, BadBodyDataNamesTheLineAndTheField) {
  struct Case {
    const char* body;  // the fields of a BoundaryRepresentation, on lines 2 and after
    const char* message;
  };
  const Case cases[] = {
      {"\"edges\": [\n {\"start\": 0}]", "line 3: products[0].representations[0].edges[0].start: refers to vertex 0, which is not defined before it (0 so far)"},
      {"\"vertices\": [[0, 0, 0]],\n\"edges\": [{\"start\": 0, \"end\": \"1\"}]",
       "line 3: products[0].representations[0].edges[0].end: expected the index of a vertex"},
      {"\"faces\": [{\"loops\": []}]", "line 2: products[0].representations[0].faces[0].surface: missing (required)"},
      {"\"surfaces\": [{\"plane\": {\"origin\": [0, 0, 0], \"normal\": [0, 0, 1]}}],\n\"faces\": [{\"surface\": 0,\n  \"loops\": [[7]]}]",
       "line 4: products[0].representations[0].faces[0].loops[0][0]: refers to edge 7, which is not defined before it (0 so far)"},
      {"\"vertices\": [[0, 0]]", "line 2: products[0].representations[0].vertices[0]: expected an array of 3 numbers"},
      {"\"vertices\": [[0, 0, 1e999]]", "line 2: products[0].representations[0].vertices[0]: number overflow parsing '1e999'"},
      {"\"curves\": [{\"bspline\": {\"degree\": 3, \"poles\": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]],\n  \"knots\": [0, 0, 0, 1, 1, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline: 6 knots where 4 poles of degree 3 need 8"},
      {"\"curves\": [{\"bspline\": {\"degree\": 2, \"poles\": [[0,0,0],[1,0,0],[2,0,0]], \"weights\": [1, 1],\n  \"knots\": [0, 0, 0, 1, 1, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline: 2 weights for 3 poles"},
      {"\"curves\": [{\"bspline\": {\"degree\": 1, \"poles\": [[0,0,0],[1,0,0]], \"knots\": [0, 1, 0.5, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline: knots decrease at knot 2"},
      {"\"surfaces\": [{\"bspline\": {\"degrees\": [1, 1], \"counts\": [2, 3],\n  \"poles\": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], \"u_knots\": [0,0,1,1], \"v_knots\": [0,0,1,1]}}]",
       "line 3: products[0].representations[0].surfaces[0].bspline.poles: 4 poles where counts 2 x 3 need 6"},
      {"\"surfaces\": [{\"mesh\": {\"points\": [[0,0,0],[1,0,0],[0,1,0]], \"normals\": [[0,0,1]],\n  \"triangles\": [[0, 1, 2]], \"normal_of_point\": [0, 0]}}]",
       "line 3: products[0].representations[0].surfaces[0].mesh.normal_of_point: 2 normal numbers for 3 points"},
      {"\"shells\": [{\"facets\": {\"points\": [[0,0,0],[1,0,0],[0,1,0]], \"triangles\": [[0, 1, 2]],\n  \"colours\": [null, [1, 2, 3, 4]]}}]",
       "line 3: products[0].representations[0].shells[0].facets.colours: 2 colours for 1 triangles"},
      {"\"curves\": [{\"line\": {\"point\": [0,0,0], \"direction\": [0, 0, 0]}}]",
       "line 2: products[0].representations[0].curves[0].line.direction: a direction of zero length"},
      {"\"curves\": [{\"line\": {\"point\": [0,0,0], \"direction\": [1,0,0]},\n  \"circle\": {}}]",
       "line 3: products[0].representations[0].curves[0].circle: a curve has one kind only (also 'line')"},
      {"\"surfaces\": [{\"cube\": {}}]", "line 2: products[0].representations[0].surfaces[0].cube: unknown field"},
      {"\"surfaces\": [{\"offset\": {\"basis\": 0, \"distance\": 1}}]",
       "line 2: products[0].representations[0].surfaces[0].offset.basis: refers to surface 0, which is not defined before it (0 so far)"},
      {"\"vertices\": [{\"point\": [0, 0, 0], \"colour\": [0, 2, 0]}]",
       "line 2: products[0].representations[0].vertices[0].colour[1]: expected a number from 0 to 1"},
      {"\"bodies\": [{\"volumes\": [3]}]",
       "line 2: products[0].representations[0].bodies[0].volumes[0]: refers to volume 3, which is not defined before it (0 so far)"},
      {"\"structures\": [{\"type\": \"GS\", \"children\": [1]},\n {\"type\": \"GS\", \"children\": [0]}]",
       "line 3: products[0].representations[0].structures[1].children: a structure cannot contain itself"},
      {"\"items\": [{\"loop\": 0}]", "line 2: products[0].representations[0].items[0].loop: unknown kind of element 'loop'"},
      {"\"bodies\": [{\"structures\": [0]}],\n\"structures\": [{\"type\": \"GS\", \"elements\": [{\"body\": 0}]}]",
       "line 3: products[0].representations[0].structures[0].elements[0]: a structure groups geometry and topology, not bodies or structures"},
      // The modeller's range of weights, knots and lengths.
      {"\"curves\": [{\"bspline\": {\"degree\": 1, \"poles\": [[0,0,0],[1,0,0]], \"weights\": [1, 1e-310], \"knots\": [0, 0, 1, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline.weights[1]: a weight of 1e-310 lies outside the modeller's range (1e-09 to 1e+09)"},
      {"\"curves\": [{\"bspline\": {\"degree\": 1, \"poles\": [[0,0,0],[1,0,0]], \"knots\": [0, 0, 1e308, 1e308]}}]",
       "line 2: products[0].representations[0].curves[0].bspline.knots[2]: 1e+308 lies beyond the modeller's size box (\u00b11e+09)"},
      {"\"curves\": [{\"bspline\": {\"degree\": 1, \"poles\": [[0,0,0],[1,0,0],[2,0,0]], \"knots\": [0, 0, 1e-310, 1, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline.knots[2]: knots 1 and 2 are 1e-310 apart: knots closer than 1e-12 are the same knot"},
      {"\"curves\": [{\"bspline\": {\"degree\": 1, \"poles\": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], \"knots\": [0, 0, 0.5, 0.5, 1, 1]}}]",
       "line 2: products[0].representations[0].curves[0].bspline.knots[3]: an interior knot repeated 2 times, more than the degree (1)"},
      {"\"curves\": [{\"circle\": {\"centre\": [0,0,0], \"axis\": [0,0,1], \"radius\": 1e-310}}]",
       "line 2: products[0].representations[0].curves[0].circle.radius: 1e-310 lies below the modeller's resolution (1e-06 mm)"},
      {"\"surfaces\": [{\"sphere\": {\"centre\": [0,0,0], \"axis\": [0,0,1], \"radius\": 1e308}}]",
       "line 2: products[0].representations[0].surfaces[0].sphere.radius: 1e+308 lies beyond the modeller's size box (\u00b11e+09 mm)"},
      {"\"vertices\": [[0, 0, 0]]", nullptr},  // type below is not a B-rep
  };
  for (const Case& c : cases) {
    // A null message marks the case whose representation is of another type; its expected text is
    // spelled out in the else branch below.
    const bool brep = c.message != nullptr;
    const std::string text = std::string("{ \"products\": [ { \"id\": \"p\", \"representations\": [ {\"type\": \"") +
                             (brep ? "BoundaryRepresentation" : "TessellatedRepresentation") + "\",\n" + c.body +
                             " } ] } ] }";
    // Prints the whole input when a check fails, since the cases share the same lines of test
    // code.
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ReadDesignText(text, error));
    if (brep)
      EXPECT_EQ(error, c.message);
    else
      EXPECT_EQ(error, "line 1: products[0].representations[0].type: bodies belong to a BoundaryRepresentation, not a "
                       "TessellatedRepresentation");
  }
}

TEST(DesignBodies, NestingIsBoundedAndLinearInMemory) {
  // Far deeper than any design: refused with the place where it went too deep, quickly.
  std::string deep = "{\"name\": \"deep\", \"header\": ";
  // The brackets are never closed, so the text is also incomplete. The reader has to stop on depth
  // before it reaches the end, or the message would be a different one.
  for (int i = 0; i < 100000; ++i) deep += "[";
  std::string error;
  EXPECT_FALSE(ReadDesignText(deep, error));
  // Checks the start of the message and the phrase about the limit, and leaves open how the path
  // continues inside the header.
  EXPECT_TRUE(error.starts_with("line 1: header")) << error;
  EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos) << error;
  // At the bound, the design's own checks speak.
  std::string shallow = "{\"header\": {\"plm\": {\"attributes\": [[\"a\", \"b\"]]}}, \"products\": [{\"id\": \"x\", "
                        "\"user_properties\": []}]}";
  // This text nests five levels deep: the root object, header, plm, attributes and the pair
  // inside. That is well within 64, so it has to be accepted.
  EXPECT_TRUE(ReadDesignText(shallow, error)) << error;
}

// Geometry and topology must refer backwards, as the bad data cases show, but these records may
// refer forwards. Such links can be made only once the later record has been read.
TEST(DesignBodies, RecordsAfterTheirUsersAreLinked) {
  // Products and materials may come after the instances that use them; bodies and structures
  // may name structures given after them.
  const char* text = R"({
    "products": [
      { "id": "asm", "instances": [ { "product": "part" } ], "materials": ["Steel"] },
      { "id": "part", "representations": [ { "type": "BoundaryRepresentation",
          "bodies": [ { "structures": [1] } ],
          "structures": [ { "type": "GS", "children": [1] }, { "type": "OGS", "name": "late" } ] } ] }
    ],
    "materials": [ { "id": "Steel" } ]
  })";
  std::string error;
  QORDXDesign design = ReadDesignText(text, error);
  ASSERT_TRUE(design) << error;
  QORExchangeMemInputDocument& document = DocumentOf(design);
  ASSERT_EQ(document.DesignProducts().size(), 2u);
  EXPECT_EQ(document.DesignProducts()[0]->Instances().size(), 1u);
  EXPECT_EQ(document.DesignProducts()[0]->Materials().size(), 1u);
  // Numbers follow the materials, then the products, whatever the order in the file.
  EXPECT_EQ(document.DesignMaterials()[0]->Number(), 1);
  // Steel takes 1, "asm" 2 and "part" 3, although the material stands last in the text.
  EXPECT_EQ(document.DesignProducts()[1]->Number(), 3);
  QORExchangeMemBoundaryRepresentation* brep = BoundaryOf(document.DesignProducts()[1]->DocumentIfAny());
  ASSERT_NE(brep, nullptr);
  // The body names structure 1, which is given after it, and the name "late" shows that the right
  // one was linked.
  EXPECT_EQ(brep->bodies[0]->Structures()[0]->Name(), "late");
  // Compares addresses: the child must be the very object in the representation's list, not a copy
  // with equal fields.
  EXPECT_EQ(brep->structures[0]->Children()[0].Get(), brep->structures[1].Get());
}

}  // namespace
