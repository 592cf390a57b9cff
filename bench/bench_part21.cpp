// Instances created in an AP214 model and written as a Part 21 file, as the geometry and
// topology creators do it: definitions looked up by name on every call, values put through the
// checked run-time. Counters: instances (created and written) per second, file bytes per second,
// model memory per instance (records stored, and arena chunks reserved).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "DXSdai.h"
#include "QORStepTools.h"

namespace {

constexpr const char* kSchema = "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }";

DXSdaiAppInstance* CreatePoint(DXSdaiModel* model, const double* xyz) {
  DXSdaiEntityDefinition* def = model->GetEntityDefinition("CARTESIAN_POINT");
  DXSdaiAppInstance* p = model->CreateEntityInstance(def);
  DXSdaiAttrDefinition* name = def->AttrDefinition("NAME");
  DXSdaiAttrDefinition* coordinates = def->AttrDefinition("COORDINATES");
  p->PutAttr(name, sdaiSTRING, DXSdaiString(""));
  DXSdaiAggrInstance* c = p->CreateAggrInstance(coordinates);
  c->AddMember(xyz[0]);
  c->AddMember(xyz[1]);
  c->AddMember(xyz[2]);
  p->PutAttr(coordinates, sdaiAGGR, c);
  return p;
}

DXSdaiAppInstance* CreateVertex(DXSdaiModel* model, DXSdaiAppInstance* point) {
  DXSdaiEntityDefinition* def = model->GetEntityDefinition("VERTEX_POINT");
  DXSdaiAppInstance* v = model->CreateEntityInstance(def);
  v->PutAttr(def->AttrDefinition("NAME"), sdaiSTRING, DXSdaiString(""));
  v->PutAttr(def->AttrDefinition("VERTEX_GEOMETRY"), sdaiINSTANCE, point);
  return v;
}

// Coordinates of the i-th point: dimensions with a few decimals as users enter them, or full
// precision as computed geometry has them (the slower case to write).
void Coordinates(int i, bool computed, double* xyz) {
  if (computed) {
    xyz[0] = 100.0 * std::cos(i * 1e-3);
    xyz[1] = 100.0 * std::sin(i * 1e-3);
    xyz[2] = i * 0.1;
  } else {
    xyz[0] = (i % 1000) * 0.5;
    xyz[1] = (i % 777) * 25.4;
    xyz[2] = -(i % 100) * 0.125;
  }
}

std::string TargetPath() {
  return (std::filesystem::temp_directory_path() / ("bench_part21_" + std::to_string(::getpid()) + ".stp")).string();
}

// N points, and with `vertices` N VERTEX_POINTs on them as well, created and written.
void CreateAndWrite(benchmark::State& state, bool vertices) {
  const int n = static_cast<int>(state.range(0));
  const bool computed = state.range(1) != 0;
  DXSdaiRepo* repo = DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO");
  const std::string path = TargetPath();
  std::size_t fileBytes = 0, modelBytes = 0, reservedBytes = 0;
  for (auto _ : state) {
    DXSdaiModel* model = repo->CreateModel("bench", kSchema, 0);
    for (int i = 0; i < n; ++i) {
      double xyz[3];
      Coordinates(i, computed, xyz);
      DXSdaiAppInstance* p = CreatePoint(model, xyz);
      if (vertices) CreateVertex(model, p);
    }
    modelBytes = model->GetMemoryUsed();
    reservedBytes = model->GetMemoryReserved();
    if (QORStepTools::WriteExchangeStructure(model, path) != 1) state.SkipWithError("write failed");
    fileBytes = std::filesystem::file_size(path);
    repo->DeleteModel(model);
  }
  std::filesystem::remove(path);
  const double instances = static_cast<double>(n) * (vertices ? 2 : 1);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * instances));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
  state.counters["bytes_per_instance"] = static_cast<double>(modelBytes) / instances;
  state.counters["reserved_bytes_per_instance"] = static_cast<double>(reservedBytes) / instances;
  state.counters["file_bytes_per_instance"] = static_cast<double>(fileBytes) / instances;
}

void BM_Points(benchmark::State& state) { CreateAndWrite(state, false); }
void BM_PointsAndVertices(benchmark::State& state) { CreateAndWrite(state, true); }

// The two phases apart, for the points alone.
void BM_CreatePointsOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DXSdaiRepo* repo = DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO");
  for (auto _ : state) {
    DXSdaiModel* model = repo->CreateModel("bench", kSchema, 0);
    for (int i = 0; i < n; ++i) {
      double xyz[3];
      Coordinates(i, true, xyz);
      CreatePoint(model, xyz);
    }
    state.PauseTiming();
    repo->DeleteModel(model);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WritePointsOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DXSdaiRepo* repo = DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO");
  DXSdaiModel* model = repo->CreateModel("bench", kSchema, 0);
  const bool computed = state.range(1) != 0;
  for (int i = 0; i < n; ++i) {
    double xyz[3];
    Coordinates(i, computed, xyz);
    CreatePoint(model, xyz);
  }
  const std::string path = TargetPath();
  for (auto _ : state)
    if (QORStepTools::WriteExchangeStructure(model, path) != 1) state.SkipWithError("write failed");
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
  repo->DeleteModel(model);
}

BENCHMARK(BM_Points)->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"n", "computed"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointsAndVertices)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"n", "computed"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePointsOnly)->Arg(1000000)->ArgNames({"n"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePointsOnly)->ArgsProduct({{1000000}, {0, 1}})->ArgNames({"n", "computed"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
