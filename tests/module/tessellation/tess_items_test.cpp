// The AP242 tessellated item creators as the file holds them: faces, surface sets, edges, curve
// sets, point sets and vertices over shared coordinates lists, the containers, the placement of
// a repositioned item and the canonical-surface link; then one representation holding every
// tessellated entity, checked against each AP242 edition's schema.
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "QORDXTrace.h"
#include "QORStepShapeCreators.h"
#include "QORExchangeMemTessellation.h"
#include "QORStepTessItems.h"
#include "module/geometry/GeometryTestSupport.h"

namespace {

using creatortest::Ref;

// Fixture for the creator tests. Each test opens a model for one schema with Open, builds
// instances through the creators, then writes the file and compares the rendered text of single
// instances. ListOf builds in model_, so it may only be called after Open.
class TessItems : public geometrytest::GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // The default rounding, whatever the environment of the test run.
    if (const char* v = std::getenv("QORDXSTEPTessArrondi")) saved_ = v;
    // The variable is removed before the setting is reset, so that a digit count taken from the
    // environment earlier in the process does not reach the expected strings. Those rely on the
    // default, which writes 0.577350269 as 0.5774.
    unsetenv("QORDXSTEPTessArrondi");
    QORStepTess::ResetSignificantDigitsSetting();
  }
  // Undoes SetUp in the same order, environment first and setting second. A variable that was
  // unset before the test stays unset.
  void TearDown() override {
    if (saved_) setenv("QORDXSTEPTessArrondi", saved_->c_str(), 1);
    QORStepTess::ResetSignificantDigitsSetting();
    GeometryTest::TearDown();
  }

  // A list holding n points (k, k, k) for k = 1 .. n.
  DXSdaiAppInstance* ListOf(int n) {
    // Coordinates lie flat, three floats to a point, so n = 2 gives 1,1,1,2,2,2. As point k lies
    // at (k, k, k), a coordinate also tells the point's number.
    std::vector<float> xyz;
    for (int k = 1; k <= n; ++k) xyz.insert(xyz.end(), {float(k), float(k), float(k)});
    return CreateSdaiCoordinatesList(model_, n, xyz.data());
  }
  static int Int(DXSdaiAppInstance* i, const char* attr) { return i->GetAttr(attr).GetInteger(); }

  // Empty when the variable was not set at all, which differs from being set to an empty string:
  // only a value that was present is put back.
  std::optional<std::string> saved_;
};

// One face's worth of input in offset form.
float kNormals[12] = {0.577350269f, 0.577350269f, 0.577350269f, 0, 0, 1, 0, 1, 0, 1, 0, 0};
// Offsets count floats, not points, and start at 0, while the file numbers points from 1. The
// point number is offset / 3 + 1, so 30 gives 11, 33 gives 12 and 36 gives 13.
int kPointOffsets[3] = {30, 33, 36};  // the shared list's points 11, 12, 13
// Offsets of the same kind, but into the face's own points rather than the shared list: 0, 3, 6
// become the local numbers 1, 2, 3.
int kTriangle[3] = {0, 3, 6};

// Covers both levels of indexing: PNINDEX holds the shared list's numbers 11, 12, 13, while
// triangles, strips and fans hold local numbers from 1 to 3 that are looked up through PNINDEX.
TEST_F(TessItems, FaceMeshMapsItsPointsIntoTheSharedList) {
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAppInstance* list = ListOf(13);
  DXSdaiAppInstance* face = CreateSdaiFaceMesh(m, "face", 3, nullptr, 1, kNormals, 1, kTriangle, 0, nullptr, nullptr,
                                               0, nullptr, nullptr, kPointOffsets, list);
  // The strip comes back to its first point and is written with all four entries, (1,2,3,1); a
  // repeated point is not dropped. The fan below runs backwards and keeps that order as (3,2,1).
  int strip[4] = {0, 3, 6, 0};
  int stripLength[1] = {4};
  int fan[3] = {6, 3, 0};
  int fanLength[1] = {3};
  // The normal count is 0 here although an array is passed, and the face is written with an empty
  // normal list. AddFaceToSurfSet treats the same pair of arguments differently and takes one
  // normal per point.
  DXSdaiAppInstance* full = CreateSdaiFaceMesh(m, "full", 3, nullptr, 0, kNormals, 1, kTriangle, 1, strip,
                                               stripLength, 1, fan, fanLength, kPointOffsets, list);
  const stepcheck::File file = Write("face");
  EXPECT_EQ(Written(file, face),
            "COMPLEX_TRIANGULATED_FACE('face'," + Ref(list) + ",3,((0.5774,0.5774,0.5774)),$,(11,12,13),((1,2,3)),())");
  // Triangles and strips share one list, triangles first, and fans have a list of their own.
  EXPECT_EQ(Written(file, full), "COMPLEX_TRIANGULATED_FACE('full'," + Ref(list) +
                                     ",3,(),$,(11,12,13),((1,2,3),(1,2,3,1)),((3,2,1)))");
  EXPECT_EQ(Int(list, "NPOINTS"), 13);  // a face adds no points
}

// A refused face must leave no trace: the caller's list reference stays null and the model stays
// empty. The coordinates list may therefore only be created once the other input has been
// accepted.
TEST_F(TessItems, FaceMeshGuards) {
  DXSdaiModel*& m = Open("AP242E1");
  DXSdaiAppInstance* list = nullptr;
  // No triangle, strip or fan (counts without arrays count as none); no points.
  EXPECT_EQ(CreateSdaiFaceMesh(m, "f", 3, nullptr, 0, nullptr, 0, kTriangle, 0, nullptr, nullptr, 0, nullptr, nullptr,
                               kPointOffsets, list),
            nullptr);
  // Counts of 2, 1 and 1 with null arrays. The creator has to test the pointers as well as the
  // counts, or it would read through null.
  EXPECT_EQ(CreateSdaiFaceMesh(m, "f", 3, nullptr, 0, nullptr, 2, nullptr, 1, nullptr, nullptr, 1, nullptr, nullptr,
                               kPointOffsets, list),
            nullptr);
  // A valid triangle does not rescue a face that has no points.
  EXPECT_EQ(CreateSdaiFaceMesh(m, "f", 0, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0, nullptr, nullptr,
                               kPointOffsets, list),
            nullptr);
  EXPECT_EQ(list, nullptr);
  // Checked before the accepted call below, because that call adds both a face and a list to the
  // model.
  EXPECT_EQ(m->GetInstanceCount(), 0u);
  // A null list reference comes back holding a new empty list; normals counted but not given
  // are not read.
  DXSdaiAppInstance* face = CreateSdaiFaceMesh(m, "f", 3, nullptr, 3, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                               nullptr, nullptr, nullptr, list);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetEntityName(), "COORDINATES_LIST");
  EXPECT_EQ(Int(list, "NPOINTS"), 0);
  EXPECT_EQ(face->GetAttr("COORDINATES").GetInstance(), list);
  // Three normals were counted and three points announced, but both arrays are null. Both
  // aggregates exist and are empty, so a count without its array does not make the creator fail.
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(face, "NORMALS")->GetMemberCount(), 0);
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(face, "PNINDEX")->GetMemberCount(), 0);
}

// Three faces go into one set through the float, sequence and double forms. Each face's points are
// appended to the set's list and its local numbers are shifted by the number of points already
// there, so the totals run 10, 13, 16, 20.
TEST_F(TessItems, SurfaceSetGrowsByFacesOverItsOwnList) {
  SetUnit("5");  // micrometre: points scale, normals do not
  DXSdaiModel*& m = Open("AP242E3");
  DXSdaiAppInstance* set = CreateSdaiSurfaceSet(m, "set");
  ASSERT_NE(set, nullptr);
  DXSdaiAppInstance* list = set->GetAttr("COORDINATES").GetInstance();
  // Ten points at the origin, 30 floats, placed in the list directly rather than through a face.
  // The first face must therefore take its base from the list's contents, and its points become
  // 11, 12 and 13.
  float ten[30] = {};
  QORRawCollfloat held(30);
  held.Append(ten, 30);
  PopulateSdaiCoordinatesList(list, held);  // the set's list already holds 10 points

  float points[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  DXSdaiAppInstance* ignored = nullptr;
  AddFaceToSurfSet(set, 3, points, 3, kNormals, 1, kTriangle, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                   ignored);
  EXPECT_EQ(Int(list, "NPOINTS"), 13);
  // PNMAX follows the length of the whole list, not the number of points in the latest face.
  EXPECT_EQ(Int(set, "PNMAX"), 13);
  // The sequence form takes point numbers; no normals given, none read.
  AddFaceToSurfSet(set, {2, 0, 0, 0, 2, 0, 0, 0, 2}, {}, {1, 2, 3}, {4}, {1, 2, 3, 1}, {3}, {3, 2, 1}, nullptr, ignored);
  // The double form, with a strip whose entries the count gives; four points, no normals read.
  const double quad[12] = {0, 0, 3, 1, 0, 3, 1, 1, 3, 0, 1, 3};
  // Offsets 0, 3, 9, 6 are the local points 1, 2, 4, 3. With 16 points already in the list they
  // are written as 17, 18, 20, 19.
  const int strip[4] = {0, 3, 9, 6};
  const int length[1] = {4};
  AddFaceToSurfSet(set, 4, quad, 0, nullptr, 0, nullptr, 1, strip, length, 0, nullptr, nullptr, nullptr, ignored);
  // 13 points after the first face, 3 more from the sequence form and 4 from the double form make
  // 20.
  EXPECT_EQ(Int(list, "NPOINTS"), 20);
  EXPECT_EQ(Int(set, "PNMAX"), 20);
  // A null set has to be tolerated without a crash. The set written below shows that the call
  // changed nothing there either.
  DXSdaiAppInstance* nothing = nullptr;
  AddFaceToSurfSet(nothing, 3, points, 3, kNormals, 1, kTriangle, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                   ignored);

  const stepcheck::File file = Write("surface_set");
  // The three normals all come from the first face, since the other two gave none. The second face
  // adds 13 to its numbers, so its triangle is (14,15,16) and its fan (3,2,1) becomes (16,15,14).
  EXPECT_EQ(Written(file, set), "COMPLEX_TRIANGULATED_SURFACE_SET('set'," + Ref(list) +
                                    ",20,((0.5774,0.5774,0.5774),(0.,0.,1.),(0.,1.,0.)),(),"
                                    "((11,12,13),(14,15,16),(14,15,16,14),(17,18,20,19)),((16,15,14)))");
  const std::string written = Written(file, list);
  // The unit factor of 1000 turns 1 into 1000 and 2 into 2000. The points of the first and second
  // face stand next to each other, which shows that the second was appended directly behind the
  // first.
  EXPECT_NE(written.find("(1000.,0.,0.),(0.,1000.,0.),(0.,0.,1000.),(2000.,0.,0.)"), std::string::npos) << written;
  // The closing brackets in the searched text pin (0, 1, 3) of the double form as the list's last
  // point, scaled to (0, 1000, 3000).
  EXPECT_NE(written.find("(0.,1000.,3000.))"), std::string::npos) << written;
}

// A normal count of 0 with normals given takes one normal per point, in both pointer forms.
TEST_F(TessItems, SurfaceSetTakesOneNormalPerPointForACountOfZero) {
  // Four points and then three, each face with a normal count of 0 but a normal array, give 4 + 3
  // = 7 normals. Here the count of 0 means one per point, whereas a null array means none.
  DXSdaiModel*& m = Open("AP242E4");
  DXSdaiAppInstance* set = CreateSdaiSurfaceSet(m, "set");
  DXSdaiAppInstance* ignored = nullptr;
  float quad[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  float up[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  int strip[4] = {0, 3, 9, 6};
  int length[1] = {4};
  AddFaceToSurfSet(set, 4, quad, 0, up, 0, nullptr, 1, strip, length, 0, nullptr, nullptr, nullptr, ignored);
  const double side[9] = {0, 0, 0, 0, 1, 0, 0, 0, 1};
  const double east[9] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
  const int triangle[3] = {0, 3, 6};
  AddFaceToSurfSet(set, 3, side, 0, east, 1, triangle, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, ignored);
  const stepcheck::File file = Write("normals_per_point");
  EXPECT_EQ(Written(file, set), "COMPLEX_TRIANGULATED_SURFACE_SET('set'," + Ref(set->GetAttr("COORDINATES").GetInstance()) +
                                    ",7,((0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(1.,0.,0.),(1.,0.,0.),(1.,0.,0.)),"
                                    "(),((1,2,4,3),(5,6,7)),())");
}

// The sequence form carries its own sizes, so a run that asks for more entries than remain can be
// recognised and left out whole instead of being cut short or read past the end.
TEST_F(TessItems, SequenceFormLeavesOutRunsPastTheirEntries) {
  DXSdaiModel*& m = Open("AP242E4");
  DXSdaiAppInstance* set = CreateSdaiSurfaceSet(m, "set");
  DXSdaiAppInstance* ignored = nullptr;
  // The five triangle entries hold one full triple, (1,2,3), and the leftover 4, 4 is dropped. The
  // strip lengths 3 and 4 share five entries: the first takes 1, 2, 3, and the second finds only
  // two left and is dropped. The single fan entry has no length and yields no fan.
  AddFaceToSurfSet(set, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                   {1, 2, 3, 4, 4}, {3, 4}, {1, 2, 3, 4, 3}, {}, {1}, nullptr, ignored);
  const stepcheck::File file = Write("sequence");
  EXPECT_EQ(Written(file, set), "COMPLEX_TRIANGULATED_SURFACE_SET('set'," + Ref(set->GetAttr("COORDINATES").GetInstance()) +
                                    ",4,((0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,1.)),(),((1,2,3),(1,2,3)),())");
}

// Each line appends its points to the set's list and adds one strip of consecutive numbers. Four
// points give (1,2,3,4), and the next three continue with (5,6,7).
TEST_F(TessItems, CurveSetGrowsByLines) {
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAppInstance* set = CreateSdaiTessCurveSet(m, "curves");
  DXSdaiAppInstance* list = set->GetAttr("COORDINATES").GetInstance();
  double four[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  AddLineToCurveSet(set, 4, four);
  float three[9] = {0, 0, 1, 1, 0, 1, 1, 1, 1};
  AddLineToCurveSet(set, 3, three);
  EXPECT_EQ(Int(list, "NPOINTS"), 7);
  EXPECT_EQ(Written(Write("curves"), set), "TESSELLATED_CURVE_SET('curves'," + Ref(list) + ",((1,2,3,4),(5,6,7)))");
  AddLineToCurveSet(set, 0, three);  // no points: an empty strip
  // The cast chooses between the float and double overloads, which a bare nullptr would leave
  // ambiguous. Two points are announced but none given, so an empty strip is added and the list
  // does not grow.
  AddLineToCurveSet(set, 2, static_cast<float*>(nullptr));
  DXSdaiAggrInstance* strips = QORDXSdaiHelper::Instance::GetAggregate(set, "LINE_STRIPS");
  // Two real strips and two empty ones: a line without points still counts as a member, while the
  // list stays at 7 points.
  EXPECT_EQ(strips->GetMemberCount(), 4);
  EXPECT_EQ(strips->GetMember(3).GetAggregate()->GetMemberCount(), 0);
  EXPECT_EQ(Int(list, "NPOINTS"), 7);
}

// The mode decides how a run of points becomes edges. Mode 0 makes a separate edge of each pair,
// mode 1 one open strip, and mode 2 one strip closed by repeating the first number. The unlisted
// mode 7 gives the same result as mode 1.
TEST_F(TessItems, EdgeMeshModesOverANewList) {
  DXSdaiModel*& m = Open("AP242E2");
  // The odd number of points matters for mode 0: pairs (1,2) and (3,4) are formed and the fifth
  // point stays in the list without an edge.
  float five[15] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  const struct {
    int points;
    int mode;
    std::vector<std::string> strips;
  } cases[] = {
      {5, 0, {"(1,2)", "(3,4)"}}, {5, 1, {"(1,2,3,4,5)"}}, {5, 7, {"(1,2,3,4,5)"}},
      {5, 2, {"(1,2,3,4,5,1)"}},  {1, 0, {}},
  };
  std::vector<std::pair<QORListPtrDXSdaiAppInstance, std::size_t>> made;
  for (const auto& c : cases) made.emplace_back(CreateSdaiEdgeMesh(m, "e", c.points, five, c.mode), 0);
  // No points, or a null array, gives an empty result list rather than a null pointer, so callers
  // test Size().
  EXPECT_EQ(CreateSdaiEdgeMesh(m, "e", 0, five, 1).Size(), 0);
  EXPECT_EQ(CreateSdaiEdgeMesh(m, "e", 3, nullptr, 1).Size(), 0);
  const std::uint32_t count = m->GetInstanceCount();
  const stepcheck::File file = Write("edges");
  EXPECT_EQ(file.instances.size(), count);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const QORListPtrDXSdaiAppInstance& edges = made[i].first;
    // Has to stop the test on a mismatch, because the loop below indexes the expected strips by
    // the number of edges returned.
    ASSERT_EQ(edges.Size(), int(cases[i].strips.size())) << "mode " << cases[i].mode;
    // The returned list is indexed from 1 and the expected strips from 0, hence e - 1.
    for (int e = 1; e <= edges.Size(); ++e) {
      DXSdaiAppInstance* list = edges[e]->GetAttr("COORDINATES").GetInstance();
      EXPECT_EQ(Written(file, edges[e]), "TESSELLATED_EDGE('e'," + Ref(list) + ",$," + cases[i].strips[e - 1] + ")");
      EXPECT_EQ(Int(list, "NPOINTS"), cases[i].points);
    }
  }
  // One point and mode 0: no edge, but the list of that point.
  EXPECT_EQ(file.ByEntity("COORDINATES_LIST").size(), std::size(cases));
}

TEST_F(TessItems, EdgesOverAnExistingListAndBetweenFaces) {
  DXSdaiModel*& m = Open("AP242E3");
  DXSdaiAppInstance* list = ListOf(13);
  // Here the offsets address the shared list directly: 0, 3, 9 are points 1, 2, 4.
  int offsets[3] = {0, 3, 9};
  DXSdaiAppInstance* edge = CreateSdaiEdgeMesh(m, "edge", 3, offsets, list);
  DXSdaiAppInstance* none = nullptr;
  // Offsets mean nothing without a list to point into. Unlike the face creator, this form refuses
  // a null list and does not make a new one.
  EXPECT_EQ(CreateSdaiEdgeMesh(m, "edge", 3, offsets, none), nullptr);
  EXPECT_EQ(CreateSdaiEdgeMesh(m, "edge", 0, offsets, list), nullptr);

  DXSdaiAppInstance* face1 = CreateSdaiFaceMesh(m, "f1", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                                nullptr, nullptr, kPointOffsets, list);
  int otherOffsets[3] = {0, 3, 27};  // points 1, 2, 10
  DXSdaiAppInstance* face2 = CreateSdaiFaceMesh(m, "f2", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                                nullptr, nullptr, otherOffsets, list);
  // Edge offsets given with a face count through that face's points, not the shared list. 0 and 3
  // are face1's first and second points, numbers 11 and 12 in the list; 30 would be its eleventh
  // point, so two numbers remain.
  int onFace1[3] = {0, 3, 30};  // the last is beyond face1's three points and is left out
  int onFace2[3] = {3, 0, 6};
  DXSdaiAppInstance* unread = nullptr;
  // Without a second face the creator falls back to a plain TESSELLATED_EDGE, and no indices for
  // that side are needed.
  DXSdaiAppInstance* plain = CreateSdaiConnectingEdgeMesh(m, "", face1, list, 3, onFace1, none, unread, 0, nullptr);
  // Offsets 3 and 6 are face1's local points 2 and 3, which are the list's 12 and 13. The edge's
  // own strip is taken from face1.
  int twoOnFace1[2] = {3, 6};
  // Local points 2 and 1 of face2. They are written as given, (2,1), in the order that pairs them
  // with face1's (2,3); nothing requires the paired points to have equal coordinates, and here
  // they differ.
  int twoOnFace2[2] = {3, 0};
  DXSdaiAppInstance* connecting =
      CreateSdaiConnectingEdgeMesh(m, "", face1, list, 2, twoOnFace1, face2, unread, 2, twoOnFace2);
  // Four indices against the three points of face1. The run returns to its start, but the count
  // alone is enough for the whole edge to be refused.
  int four[4] = {0, 3, 6, 0};
  EXPECT_EQ(CreateSdaiConnectingEdgeMesh(m, "", face1, list, 4, four, face2, unread, 3, onFace2), nullptr)
      << "more edge indices than face1 has points";
  // The second face may be missing, the first may not: the edge takes its list numbers from it.
  EXPECT_EQ(CreateSdaiConnectingEdgeMesh(m, "", none, list, 2, twoOnFace1, face2, unread, 2, twoOnFace2), nullptr);

  const stepcheck::File file = Write("edges");
  EXPECT_EQ(Written(file, edge), "TESSELLATED_EDGE('edge'," + Ref(list) + ",$,(1,2,4))");
  EXPECT_EQ(Written(file, plain), "TESSELLATED_EDGE(''," + Ref(list) + ",$,(11,12))");
  EXPECT_EQ(Written(file, connecting), "TESSELLATED_CONNECTING_EDGE(''," + Ref(list) + ",$,(12,13),.U.," + Ref(face1) +
                                           "," + Ref(face2) + ",(2,3),(2,1))");
}

// Point sets and vertices bring their own coordinates, unlike faces and edges over a list. The
// points are appended, and the item refers to the numbers they receive.
TEST_F(TessItems, PointSetsAndVerticesAppendToTheSharedList) {
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAppInstance* list = ListOf(6);
  float two[6] = {7, 7, 7, 8, 8, 8};
  // The list holds 6 points, so the two new ones become 7 and 8, and the set names only those.
  DXSdaiAppInstance* onList = CreateSdaiPointSet(m, "ps", 2, two, list);
  EXPECT_EQ(Int(list, "NPOINTS"), 8);
  DXSdaiAppInstance* fresh = nullptr;
  // A null list reference is filled with a new list, where numbering starts at 1 again.
  DXSdaiAppInstance* own = CreateSdaiPointSet(m, "own", 2, two, fresh);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(CreateSdaiPointSet(m, "neg", -1, two, list), nullptr);

  DXSdaiAppInstance* four = ListOf(4);
  float one[3] = {5, 5, 5};
  DXSdaiAppInstance* vertex = CreateSdaiVertexMesh(m, "v", 1, one, four);
  DXSdaiAppInstance* vertexList = nullptr;
  DXSdaiAppInstance* newVertex = CreateSdaiVertexMesh(m, "v2", 1, one, vertexList);
  EXPECT_EQ(CreateSdaiVertexMesh(m, "v3", 1, nullptr, four), nullptr);

  const stepcheck::File file = Write("points");
  EXPECT_EQ(Written(file, onList), "TESSELLATED_POINT_SET('ps'," + Ref(list) + ",(7,8))");
  EXPECT_EQ(Written(file, own), "TESSELLATED_POINT_SET('own'," + Ref(fresh) + ",(1,2))");
  EXPECT_EQ(Written(file, fresh), "COORDINATES_LIST(' ',2,((7.,7.,7.),(8.,8.,8.)))");
  // A vertex refers to its point by a single number instead of a list: the fifth, behind the four
  // already there.
  EXPECT_EQ(Written(file, vertex), "TESSELLATED_VERTEX('v'," + Ref(four) + ",$,5)");
  EXPECT_EQ(Written(file, newVertex), "TESSELLATED_VERTEX('v2'," + Ref(vertexList) + ",$,1)");
  // 4 + 1 = 5: the vertex without coordinates was refused before it could lengthen the list.
  EXPECT_EQ(Int(four, "NPOINTS"), 5);
}

TEST_F(TessItems, PlacementOfARepositionedItemScalesItsOrigin) {
  SetUnit("5");  // micrometre: 1000
  DXSdaiModel*& m = Open("AP242E2");
  // Columns: x axis, y axis, z axis of a quarter turn about z.
  const float matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // Only the origin takes the unit factor of 1000; the directions stay as they are. The third
  // value has more digits than a rounded coordinate would keep, so rounding would show in the
  // result.
  const float origin[3] = {1.5f, -2, 0.123456789f};
  DXSdaiAppInstance* placement = CreateSdaiAxis2Placement3D(m, matrix, origin);
  ASSERT_NE(placement, nullptr);
  // The expected references depend on the order of creation: the placement takes id p, the x
  // direction p + 1, the z direction p + 2 and the origin p + 3. Creating the parts in another
  // order breaks these expectations even if the geometry is right.
  const std::uint32_t p = placement->GetInstanceId();
  const stepcheck::File file = Write("placement");
  EXPECT_EQ(Written(file, placement), "AXIS2_PLACEMENT_3D(' ',#" + std::to_string(p + 3) + ",#" + std::to_string(p + 2) +
                                          ",#" + std::to_string(p + 1) + ")");
  EXPECT_EQ(creatortest::Render(file.Get(p + 1)), "DIRECTION('',(0.,1.,0.))");
  EXPECT_EQ(creatortest::Render(file.Get(p + 2)), "DIRECTION('',(0.,0.,1.))");
  // Scaled, not rounded: the single-precision origin widened and multiplied.
  EXPECT_EQ(creatortest::Render(file.Get(p + 3)),
            "CARTESIAN_POINT('',(1500.,-2000.," + creatortest::Render(stepcheck::Value(double(0.123456789f) * 1000)) + "))");
  EXPECT_EQ(CreateSdaiAxis2Placement3D(m, nullptr, origin), nullptr);
  // A first or third column with no direction (zero, not a number, infinite) is refused as the
  // geometry creators refuse it: null, and nothing written.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The four rows spoil the first column with zeros, the third with zeros, the first with a NaN
  // and the third with an infinity. Only these two columns matter, since the y axis is not
  // written.
  const std::array<float, 9> degenerate[] = {{0, 0, 0, -1, 0, 0, 0, 0, 1},
                                             {0, 1, 0, -1, 0, 0, 0, 0, 0},
                                             {nan, 1, 0, -1, 0, 0, 0, 0, 1},
                                             {0, 1, 0, -1, 0, 0, 0, inf, 1}};
  // Taken after the valid placement, so the comparison shows that a refusal leaves no stray
  // direction or point in the model.
  const std::uint32_t before = m->GetInstanceCount();
  for (const auto& columns : degenerate)
    EXPECT_EQ(CreateSdaiAxis2Placement3D(m, columns.data(), origin), nullptr) << &columns - degenerate;
  EXPECT_EQ(m->GetInstanceCount(), before);
}

TEST_F(TessItems, CanonicalInfoLinksAFaceToItsSurface) {
  SetUnit("5");  // micrometre: 1000
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAppInstance* list = ListOf(13);
  DXSdaiAppInstance* face = CreateSdaiFaceMesh(m, "f", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                               nullptr, nullptr, kPointOffsets, list);
  DXSdaiAppInstance* plain = CreateSdaiFaceMesh(m, "g", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                                nullptr, nullptr, kPointOffsets, list);
  // A representation of two faces: one on a cylinder, one on nothing canonical.
  const auto tessellation = QORMake<QORExchangeMemTessellatedRepresentation>("mesh");
  QORExchangeMemTessNode& onCylinder = tessellation->Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
  onCylinder.SetCylinder({1, 2, 3}, {0, 0, 1}, 5);
  // The same triangle as on the cylinder, so the missing surface is the only difference between
  // the two nodes. onCylinder is still used after this call, so adding a face must leave earlier
  // nodes in place.
  QORExchangeMemTessNode& onNothing = tessellation->Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
  const QORIExchangeTessellatedRepresentation_var handle(
      static_cast<QORIExchangeTessellatedRepresentation*>(tessellation.Get()));
  AddCanonicalInfo(m, face, handle, static_cast<const QORBaseUnknown*>(&onCylinder));
  // Counted after the first link, which did create a surface. The two calls that follow must add
  // nothing to it.
  const std::uint32_t before = m->GetInstanceCount();
  AddCanonicalInfo(m, plain, handle, static_cast<const QORBaseUnknown*>(&onNothing));
  EXPECT_EQ(m->GetInstanceCount(), before) << "no canonical surface, nothing written";
  AddCanonicalInfo(m, face, QORIExchangeTessellatedRepresentation_var(), static_cast<const QORBaseUnknown*>(&onCylinder));
  EXPECT_EQ(m->GetInstanceCount(), before) << "no representation, nothing asked";

  const stepcheck::File file = Write("canonical");
  const stepcheck::Instance& written = file.Get(face->GetInstanceId());
  // Parameters count from 0, so 4 is the fifth, between the normals and PNINDEX. It is the $ in
  // the other face tests and becomes a reference once a surface is linked.
  const stepcheck::Value& link = written.Param(4);
  ASSERT_TRUE(link.Is<stepcheck::Ref>()) << creatortest::Render(written);
  const std::string surface = creatortest::Render(file.Deref(link));
  EXPECT_EQ(surface.substr(0, surface.find(',')), "CYLINDRICAL_SURFACE(''");
  // The radius of 5 is a length and takes the unit factor: 5 * 1000 = 5000.
  EXPECT_NE(surface.find(",5000.)"), std::string::npos) << surface;
  EXPECT_TRUE(file.Get(plain->GetInstanceId()).Param(4).Is<stepcheck::Unset>());
}

// The trace object is shared by the whole process, so its target and level are saved first and put
// back afterwards.
TEST_F(TessItems, TracesOneStartLinePerTracedCreator) {
  const std::string path = (dir_ / "trace.txt").string();
  const std::string previousTarget = GetStepTrace().GetTarget();
  const int previousLevel = GetStepTrace().GetLevel();
  ASSERT_EQ(GetStepTrace().SetTarget(path), S_OK);
  GetStepTrace().SetLevel(10);
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAggrInstance* items = nullptr;
  // Neither this creator nor the context creator leaves a trace line, which is why the expected
  // text begins with the solid.
  CreateSdaiTessellatedShapeRepresentation(m, "rep", items, CreateSdaiRepresentationContext(m, "c", "3D"));
  CreateSdaiSolidMesh(m, "s", items);
  DXSdaiAppInstance* list = nullptr;
  int offsets[2] = {0, 3};
  CreateSdaiEdgeMesh(m, "e", 2, offsets, list);  // refused, still traced
  // Restored before the file is read, and with no fatal assertion between the switch and this
  // point, so a failed expectation cannot leave later tests tracing into this file.
  GetStepTrace().SetTarget(previousTarget);
  GetStepTrace().SetLevel(previousLevel);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Start QORStepWriteTessellation::CreateSdaiSolidMesh\n"
            "Start QORStepWriteTessellation::CreateSdaiEdgeMesh\n");
}

// Every creator has to check the schema before it touches anything: results are null or empty, the
// aggregate and list references stay null, and the model holds no instance at the end.
TEST_F(TessItems, SchemasWithoutTessellationWriteNothing) {
  DXSdaiModel*& m = Open("AP214");
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* list = nullptr;
  float three[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(CreateSdaiTessellatedShapeRepresentation(m, "r", items, nullptr), nullptr);
  EXPECT_EQ(CreateSdaiTesselatedNode(m, "n", nullptr, items), nullptr);
  EXPECT_EQ(CreateSdaiSolidMesh(m, "s", items), nullptr);
  EXPECT_EQ(CreateSdaiSurfacicMesh(m, "s", items), nullptr);
  EXPECT_EQ(CreateSdaiWireMesh(m, "w", items), nullptr);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(CreateSdaiSurfaceSet(m, "s"), nullptr);
  EXPECT_EQ(CreateSdaiTessCurveSet(m, "c"), nullptr);
  EXPECT_EQ(CreateSdaiFaceMesh(m, "f", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0, nullptr, nullptr,
                               kPointOffsets, list),
            nullptr);
  EXPECT_EQ(CreateSdaiEdgeMesh(m, "e", 3, three, 1).Size(), 0);
  EXPECT_EQ(CreateSdaiPointSet(m, "p", 3, three, list), nullptr);
  EXPECT_EQ(CreateSdaiVertexMesh(m, "v", 1, three, list), nullptr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(m->GetInstanceCount(), 0u);
}

// One representation holding every tessellated entity, written in each AP242 edition and read
// back: the schema check finds every instance valid.
TEST_F(TessItems, EveryTessellatedEntityPassesTheSchemaCheckInEachEdition) {
  for (const char* protocol : {"AP242E1", "AP242E2", "AP242E3", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    // Each pass opens a model of its own, so all instances and aggregates below are built again
    // for every edition.
    DXSdaiModel*& m = Open(protocol);
    DXSdaiAppInstance* context = CreateSdaiRepresentationContext(m, "tessellation", "3D");
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* rep = CreateSdaiTessellatedShapeRepresentation(m, "mesh", items, context);
    ASSERT_TRUE(rep && items);

    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float origin[3] = {10, 0, 0};
    DXSdaiAggrInstance* children = nullptr;
    // The node's placement is created within the call, and children receives the aggregate that
    // the solid is added to later.
    DXSdaiAppInstance* node = CreateSdaiTesselatedNode(m, "node", CreateSdaiAxis2Placement3D(m, matrix, origin), children);
    ASSERT_TRUE(node && children);
    items->AddMember(node);

    // A solid of two faces over one shared list, with the edge between them.
    float square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    QORRawCollfloat points;
    points.Append(square, 12);
    DXSdaiAppInstance* list = CreateEmptySdaiCoordinatesList(m);
    PopulateSdaiCoordinatesList(list, points);
    int offsets1[3] = {0, 3, 6};
    // Offsets 0, 6, 9 are the list's points 1, 3, 4, and those of offsets1 are 1, 2, 3. The two
    // faces split the square along the diagonal from 1 to 3.
    int offsets2[3] = {0, 6, 9};
    // kNormals + 3 skips one normal of three floats and passes (0, 0, 1), which is perpendicular
    // to the square.
    DXSdaiAppInstance* face1 = CreateSdaiFaceMesh(m, "f1", 3, nullptr, 1, kNormals + 3, 1, kTriangle, 0, nullptr,
                                                  nullptr, 0, nullptr, nullptr, offsets1, list);
    int fan[3] = {0, 3, 6};
    int fanLength[1] = {3};
    DXSdaiAppInstance* face2 = CreateSdaiFaceMesh(m, "f2", 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 1,
                                                  fan, fanLength, offsets2, list);
    // The diagonal seen from both sides: local points 1 and 3 of face1, and with onFace2 local
    // points 1 and 2 of face2. Both pairs lead to the list's points 1 and 3.
    int onFace1[2] = {0, 6};
    int onFace2[2] = {0, 3};
    DXSdaiAppInstance* unread = nullptr;
    DXSdaiAppInstance* shared =
        CreateSdaiConnectingEdgeMesh(m, "", face1, list, 2, onFace1, face2, unread, 2, onFace2);
    int border[2] = {0, 3};
    DXSdaiAppInstance* edge = CreateSdaiEdgeMesh(m, "border", 2, border, list);
    DXSdaiAggrInstance* solidItems = nullptr;
    DXSdaiAppInstance* solid = CreateSdaiSolidMesh(m, "solid", solidItems);
    for (DXSdaiAppInstance* item : {face1, face2, shared, edge}) {
      // Tested before the item is added, so a refused creator is reported here and no null member
      // enters the solid.
      ASSERT_NE(item, nullptr);
      solidItems->AddMember(item);
    }
    children->AddMember(solid);

    // A shell of one face, a wire of an edge and a vertex, a point set.
    DXSdaiAggrInstance* shellItems = nullptr;
    DXSdaiAppInstance* shell = CreateSdaiSurfacicMesh(m, "shell", shellItems);
    shellItems->AddMember(CreateSdaiFaceMesh(m, "f3", 3, nullptr, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 0,
                                             nullptr, nullptr, offsets2, list));
    DXSdaiAggrInstance* wireItems = nullptr;
    DXSdaiAppInstance* wire = CreateSdaiWireMesh(m, "wire", wireItems);
    float polyline[9] = {0, 0, 5, 1, 0, 5, 1, 1, 5};
    // Mode 2 closes the three points into one strip, (1,2,3,1), hence exactly one edge, over a new
    // list of its own.
    const QORListPtrDXSdaiAppInstance edges = CreateSdaiEdgeMesh(m, "e", 3, polyline, 2);
    ASSERT_EQ(edges.Size(), 1);
    wireItems->AddMember(edges[1]);
    float apex[3] = {0, 0, 9};
    // The apex goes behind the square's four points in the solid's list and becomes number 5.
    // Appending leaves the numbers used by the faces and edges above valid.
    wireItems->AddMember(CreateSdaiVertexMesh(m, "v", 1, apex, list));
    DXSdaiAppInstance* pointList = nullptr;
    DXSdaiAppInstance* pointSet = CreateSdaiPointSet(m, "ps", 3, polyline, pointList);
    for (DXSdaiAppInstance* item : {shell, wire, pointSet}) items->AddMember(item);

    // A surface set and a curve set, grown face by face and line by line.
    DXSdaiAppInstance* surfaces = CreateSdaiSurfaceSet(m, "surfaces");
    DXSdaiAppInstance* ignored = nullptr;
    // One triangle and one fan over the same four points. The normal count is 0 and the array
    // null, so the set has no normals.
    AddFaceToSurfSet(surfaces, 4, square, 0, nullptr, 1, kTriangle, 0, nullptr, nullptr, 1, fan, fanLength, nullptr,
                     ignored);
    DXSdaiAppInstance* curves = CreateSdaiTessCurveSet(m, "curves");
    AddLineToCurveSet(curves, 3, polyline);
    for (DXSdaiAppInstance* item : {surfaces, curves}) items->AddMember(item);

    const stepcheck::File file = Write(std::string("all_") + protocol);
    // Guards against an empty success: an entity that was never written would also never fail the
    // schema check.
    for (const char* entity : {"TESSELLATED_SHAPE_REPRESENTATION", "TESSELLATED_SOLID", "TESSELLATED_SHELL",
                               "TESSELLATED_WIRE", "COMPLEX_TRIANGULATED_FACE", "TESSELLATED_EDGE",
                               "TESSELLATED_CONNECTING_EDGE", "TESSELLATED_VERTEX", "TESSELLATED_POINT_SET",
                               "COMPLEX_TRIANGULATED_SURFACE_SET", "TESSELLATED_CURVE_SET", "COORDINATES_LIST",
                               "REPOSITIONED_TESSELLATED_ITEM", "TESSELLATED_GEOMETRIC_SET", "AXIS2_PLACEMENT_3D"})
      EXPECT_FALSE(file.ByEntity(entity).empty()) << entity;
    // The node combines several entity types in one instance, so it has to be written in the
    // complex form.
    EXPECT_TRUE(file.Get(node->GetInstanceId()).complex);
  }
}

}  // namespace
