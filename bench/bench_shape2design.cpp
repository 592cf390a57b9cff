// shape2design's conversion of OpenCASCADE shapes into designs, on models of 10^3 to 10^5 faces
// built in memory before the clock starts:
//   boxes  a compound of N/6 boxes: many small solids, each edge shared by two faces
//   prism  one solid extruded from an N-gon: two faces of N edges each, N side faces
// Each run converts the model (BuildDesign) and formats the design file's text (WriteDesignText),
// the two steps the tool adds to OpenCASCADE's reading. Counter: faces_per_second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TDataStd_Name.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include "BenchOcctModels.h"
#include "DesignFromShape.h"
#include "QORExchangeDesignFile.h"
#include "ShapeSource.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace {

TopoDS_Shape Prism(int faces) {
  BRepBuilderAPI_MakePolygon polygon;
  for (int i = 0; i < faces; ++i) {
    const double a = 2 * std::numbers::pi * i / faces;
    polygon.Add(gp_Pnt(100 * std::cos(a), 100 * std::sin(a) * (1 + 0.1 * std::sin(7 * a)), 0));
  }
  polygon.Close();
  return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire()).Face(), gp_Vec(0, 0, 10)).Shape();
}

template <TopoDS_Shape (*Make)(int)>
void BM_Convert(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  ShapeSource source;
  source.name = "bench";
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", source.document);
  const TDF_Label part = XCAFDoc_DocumentTool::ShapeTool(source.document->Main())->AddShape(Make(faces), false);
  TDataStd_Name::Set(part, "bench");
  std::size_t bytes = 0;
  for (auto _ : state) {
    DesignSummary summary;
    std::string error;
    const QORDXDesign design = BuildDesign(source, {}, summary, error);
    if (!design) state.SkipWithError(error.c_str());
    bytes = WriteDesignText(design).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["faces_per_second"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_Convert<bench::Boxes>)->Name("boxes")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert<Prism>)->Name("prism")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
