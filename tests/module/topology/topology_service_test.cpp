// The topology writer service as a component: made by name and tied to its interface, the
// facades without a service, a model or a schema that has the entity, the slots it does not
// provide, and its start and end lines and timer.
#include <fstream>
#include <functional>
#include <sstream>

#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORDictionary.h"
#include "QORStepCreateTopology.h"
#include "TopologyTestSupport.h"

namespace topologytest {
namespace {

// One call of every creator of the family, on the model given, with instances that need not
// exist: none of these may write anything.
const std::vector<std::pair<const char*, std::function<DXSdaiAppInstance*(DXSdaiModel*)>>>& EveryCreator() {
  static const int kFlags[1] = {0};
  static DXSdaiAppInstance* const kAny = nullptr;
  static const std::vector<std::pair<const char*, std::function<DXSdaiAppInstance*(DXSdaiModel*)>>> kCalls = {
      {"manifold brep", [](DXSdaiModel* m) { return CreateSdaiManifoldBrep(m, "s", kAny); }},
      {"manifold brep default", [](DXSdaiModel* m) { return CreateSdaiManifoldBrepDefault(m); }},
      {"manifold brep update", [](DXSdaiModel* m) { return CreateSdaiManifoldBrepUpdate(m, kAny, "s", kAny); }},
      {"brep with voids", [](DXSdaiModel* m) { return CreateSdaiBrepWithVoids(m, "s", {kAny}, 1, 1); }},
      {"brep with voids default", [](DXSdaiModel* m) { return CreateSdaiBrepWithVoidsDefault(m); }},
      {"brep with voids update",
       [](DXSdaiModel* m) { return CreateSdaiBrepWithVoidsUpdate(m, kAny, "s", {kAny}, 1, 1); }},
      {"closed shell", [](DXSdaiModel* m) { return CreateSdaiClosedShell(m, "s", {}, -1); }},
      {"closed shell default", [](DXSdaiModel* m) { return CreateSdaiClosedShellDefault(m); }},
      {"closed shell update", [](DXSdaiModel* m) { return CreateSdaiClosedShellUpdate(m, kAny, "s", {}, -1); }},
      {"oriented closed shell", [](DXSdaiModel* m) { return CreateSdaiOrientedClosedShell(m, "s", {}, -1, 1); }},
      {"oriented closed shell default", [](DXSdaiModel* m) { return CreateSdaiOrientedClosedShellDefault(m); }},
      {"oriented closed shell update",
       [](DXSdaiModel* m) { return CreateSdaiOrientedClosedShellUpdate(m, kAny, "s", {}, -1, 1); }},
      {"open shell", [](DXSdaiModel* m) { return CreateSdaiOpenShell(m, "s", {}, -1); }},
      {"open shell default", [](DXSdaiModel* m) { return CreateSdaiOpenShellDefault(m); }},
      {"open shell update", [](DXSdaiModel* m) { return CreateSdaiOpenShellUpdate(m, kAny, "s", {}, -1); }},
      {"advanced face", [](DXSdaiModel* m) { return CreateSdaiAdvancedFace(m, "f", kAny, 0, {}, 0); }},
      {"advanced face default", [](DXSdaiModel* m) { return CreateSdaiAdvancedFaceDefault(m); }},
      {"advanced face update",
       [](DXSdaiModel* m) { return CreateSdaiAdvancedFaceUpdate(m, kAny, "f", kAny, 0, {}, 0); }},
      {"face bound", [](DXSdaiModel* m) { return CreateSdaiFaceBound(m, "b", kAny, 1); }},
      {"edge loop", [](DXSdaiModel* m) { return CreateSdaiEdgeLoop(m, "l", {}, kFlags, -1); }},
      {"oriented edge", [](DXSdaiModel* m) { return CreateSdaiOrientedEdge(m, "o", kAny, DXSdaiBoolean(true)); }},
      {"connected edge set", [](DXSdaiModel* m) { return CreateSdaiConnectedEdgeSet(m, "c", kAny); }},
      {"edge curve", [](DXSdaiModel* m) { return CreateSdaiEdgeCurve(m, "e", kAny, 0, kAny, kAny); }},
      {"vertex", [](DXSdaiModel* m) { return CreateSdaiVertex(m, "v", kAny); }},
      {"segment",
       [](DXSdaiModel* m) { return CreateSdaiCompositeCurveSegment(m, kAny, DXSdaiBoolean(true), "CONTINUOUS"); }},
      {"composite curve", [](DXSdaiModel* m) { return CreateSdaiCompositeCuve(m, "c", {kAny}, THEsdaiFALSE); }},
  };
  return kCalls;
}

using TopologyService = TopologyTest;

TEST_F(TopologyService, FacadesNeedTheServiceAModelAndTheEntity) {
  DXSdaiModel* const m = Open("AP214");
  ASSERT_EQ(QORStepTools::DeleteWriteTopologyService(), S_OK);
  EXPECT_EQ(QORStepTools::GetWriteTopologyService(), nullptr);
  for (const auto& [what, call] : EveryCreator()) EXPECT_EQ(call(m), nullptr) << what << " without a service";
  EXPECT_EQ(m->GetInstanceCount(), 0u);

  ASSERT_EQ(QORStepTools::CreateWriteTopologyService(), S_OK);
  EXPECT_EQ(QORStepTools::CreateWriteTopologyService(), S_FALSE);  // the save's service stays
  for (const auto& [what, call] : EveryCreator()) EXPECT_EQ(call(nullptr), nullptr) << what << " without a model";
  DXSdaiModel* const ifc = OpenSchema("IFC4");  // none of these entities
  for (const auto& [what, call] : EveryCreator()) EXPECT_EQ(call(ifc), nullptr) << what << " in IFC4";
  EXPECT_EQ(ifc->GetInstanceCount(), 0u);
  EXPECT_EQ(CreateSdaiCurve_11(nullptr, "c", {}, THEsdaiFALSE), nullptr);
  // The Default forms and the creators given only optional or no members succeed in the model.
  for (const char* what : {"manifold brep default", "closed shell default", "open shell default",
                           "oriented closed shell default", "brep with voids default", "advanced face default"})
    for (const auto& [name, call] : EveryCreator())
      if (std::string_view(name) == what) {
        EXPECT_NE(call(m), nullptr) << what;
      }
  EXPECT_EQ(m->GetInstanceCount(), 6u);
}

TEST_F(TopologyService, ComponentIsMadeByNameAndAnswersTheInterface) {
  QORISDAIWriteTopology_var service = QORStepTools::GetWriteTopologyService();
  ASSERT_NE(service, nullptr);
  EXPECT_STREQ(service->IsA(), "QORStepCreateTopology");
  EXPECT_STREQ(service->GetMetaObject()->Library(), "Tervalon");
  EXPECT_STREQ(service->GetMetaObject()->Base()->Name(), "QORBaseUnknown");
  EXPECT_EQ(QORISDAIWriteTopology::MetaObject()->Kind(), QORMetaKind::Interface);
  void* answer = nullptr;
  ASSERT_EQ(QORDictionary::CreateImplementation("QORStepCreateTopology", QORISDAIWriteTopology::kIID, &answer), S_OK);
  auto tied = QORISDAIWriteTopology_var::Adopt(static_cast<QORISDAIWriteTopology*>(answer));
  DXSdaiModel* const m = Open("AP214");
  DXSdaiAppInstance* shell = nullptr;
  EXPECT_EQ(tied->CreateSdaiClosedShellDefault(shell, m), S_OK);
  EXPECT_NE(shell, nullptr);
  // A failing operation answers E_FAIL with a null out instance, whatever it held.
  DXSdaiAppInstance* out = shell;
  EXPECT_EQ(tied->CreateSdaiClosedShellUpdate(out, m, shell, {}, 0, "s"), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(tied->CreateSdaiManifoldBrepUpdate(out, m, nullptr, nullptr, "s"), E_FAIL);
}

TEST_F(TopologyService, SlotsNotProvidedLeaveTheirOutInstanceAlone) {
  DXSdaiModel* const m = Open("AP214");
  QORISDAIWriteTopology_var s = QORStepTools::GetWriteTopologyService();
  DXSdaiAppInstance* const sentinel = reinterpret_cast<DXSdaiAppInstance*>(0x10);
  DXSdaiAppInstance* out = sentinel;
  EXPECT_EQ(s->Reserved27(out, m, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(s->Reserved28(out, m), E_NOTIMPL);
  EXPECT_EQ(s->Reserved29(out, m, {nullptr}, 1, 2), E_NOTIMPL);
  EXPECT_EQ(s->Reserved30(out, m, nullptr, 1, "x"), E_NOTIMPL);
  EXPECT_EQ(s->Reserved31(out, m, nullptr, 1, {nullptr}, 2, "x"), E_NOTIMPL);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(m->GetInstanceCount(), 0u);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The trace lines of one call, with the trace at level 10.
template <class Call>
std::string Traced(const std::string& path, Call&& call) {
  QORDXTrace& trace = GetStepTrace();
  const std::string previousTarget = trace.GetTarget();
  const int previousLevel = trace.GetLevel();
  EXPECT_EQ(trace.SetTarget(path), S_OK);
  trace.SetLevel(10);
  call();
  trace.Flush();
  trace.SetTarget(previousTarget);
  trace.SetLevel(previousLevel);
  return ReadText(path);
}

std::string Lines(std::initializer_list<const char*> operations, bool start) {
  std::string s;
  for (const char* op : operations) s += std::string(start ? "Start" : "End") + " QORStepWriteTopology::" + op + "\n";
  return s;
}

TEST_F(TopologyService, LinesEncloseTheStepsAndOnlyTheNamedOperationsAreTimed) {
  DXSdaiModel* const m = Open("AP214");
  const std::string path = (dir_ / "trace.txt").string();
  const double p[3] = {0, 0, 0}, q[3] = {1, 0, 0}, r[3] = {0, 1, 0};
  DXSdaiAppInstance* a = Vertex(m, p);
  DXSdaiAppInstance* b = Vertex(m, q);
  DXSdaiAppInstance* c = Vertex(m, r);
  List edges = {Segment(m, p, q, a, b), Segment(m, q, r, b, c), Segment(m, r, p, c, a)};
  QORDXStats stats;
  ASSERT_EQ(QORDXStats::QORDXStatsCurrent, &stats);
  const int flags[3] = {0, 1, 0};
  DXSdaiAppInstance* loop = nullptr;
  EXPECT_EQ(Traced(path, [&] { loop = CreateSdaiEdgeLoop(m, "loop", edges, flags, 3); }),
            "Start QORStepWriteTopology::CreateSdaiEdgeLoop\n" +
                Lines({"CreateSdaiOrientedEdge"}, true) + Lines({"CreateSdaiOrientedEdge"}, false) +
                Lines({"CreateSdaiOrientedEdge"}, true) + Lines({"CreateSdaiOrientedEdge"}, false) +
                Lines({"CreateSdaiOrientedEdge"}, true) + Lines({"CreateSdaiOrientedEdge"}, false) +
                "End QORStepWriteTopology::CreateSdaiEdgeLoop\n");
  EXPECT_EQ(stats.GetTimerCount(23), 1);  // the oriented edges are not timed

  DXSdaiAppInstance* face = CreateSdaiAdvancedFaceDefault(m);
  EXPECT_EQ(stats.GetTimerCount(23), 1);
  EXPECT_EQ(Traced(path, [&] { CreateSdaiClosedShell(m, "shell", {face}, 1); }),
            Lines({"CreateSdaiClosedShell", "CreateSdaiClosedShellDefault"}, true) +
                Lines({"CreateSdaiClosedShellDefault"}, false) + Lines({"CreateSdaiClosedShellUpdate"}, true) +
                Lines({"CreateSdaiClosedShellUpdate", "CreateSdaiClosedShell"}, false));
  EXPECT_EQ(stats.GetTimerCount(23), 2);

  // The oriented closed shell is not timed itself; the closed shell it writes is.
  EXPECT_EQ(Traced(path, [&] { CreateSdaiOrientedClosedShell(m, "void", {face}, 1, 0); }),
            Lines({"CreateSdaiOrientedClosedShell", "CreateSdaiOrientedClosedShellDefault"}, true) +
                Lines({"CreateSdaiOrientedClosedShellDefault"}, false) +
                Lines({"CreateSdaiOrientedClosedShellUpdate", "CreateSdaiClosedShell",
                       "CreateSdaiClosedShellDefault"},
                      true) +
                Lines({"CreateSdaiClosedShellDefault"}, false) + Lines({"CreateSdaiClosedShellUpdate"}, true) +
                Lines({"CreateSdaiClosedShellUpdate", "CreateSdaiClosedShell", "CreateSdaiOrientedClosedShellUpdate",
                       "CreateSdaiOrientedClosedShell"},
                      false));
  EXPECT_EQ(stats.GetTimerCount(23), 3);

  // A call that fails still ends its line.
  EXPECT_EQ(Traced(path, [&] { CreateSdaiClosedShell(m, "none", {face}, 0); }),
            Lines({"CreateSdaiClosedShell"}, true) + Lines({"CreateSdaiClosedShell"}, false));
  EXPECT_EQ(stats.GetTimerCount(23), 4);

  // The measure curve writes directly into the model: no line, no timer.
  DXSdaiModel* const ap242 = Open("AP242E2");
  EXPECT_EQ(Traced(path, [&] { CreateSdaiCurve_11(ap242, "c", {}, THEsdaiFALSE); }), "");
  EXPECT_EQ(stats.GetTimerCount(23), 4);
}

TEST_F(TopologyService, WithoutStatisticsTheLinesAreStillWritten) {
  ASSERT_EQ(QORDXStats::QORDXStatsCurrent, nullptr);
  DXSdaiModel* const m = Open("AP214");
  EXPECT_EQ(Traced((dir_ / "trace.txt").string(), [&] { CreateSdaiManifoldBrepDefault(m); }),
            Lines({"CreateSdaiManifoldBrepDefault"}, true) + Lines({"CreateSdaiManifoldBrepDefault"}, false));
}

}  // namespace
}  // namespace topologytest
