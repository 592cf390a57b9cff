// The curve and surface writers in a whole export, as a host runs it: a part whose
// representation holds N free elements of one kind, written through the element mapping into
// the product's geometric set and out to a Part 21 file (AP242E4).
//   circles    N circles
//   splines    N cubic B-spline curves of 8 control points
//   patches    N bicubic B-spline surfaces of 8 x 8 control points
// Counters: elements_per_second (written and saved), file_bytes. The design is built before the
// clock starts.
#include "BenchExport.h"
#include "QORExchangeBodyBuilder.h"
#include "QORStepSettings.h"

namespace {

enum Kind : int { kCircles = 0, kSplines = 1, kPatches = 2 };

QORDXDesign MakeDesign(Kind kind, int n) {
  QORExchangeDesignBuilder design("free geometry");
  auto& part = design.AddProduct("part");
  QORExchangeBodyBuilder b(part, "free geometry");
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * (i % 1000), y = 10.0 * (i / 1000);
    if (kind == kCircles) {
      b.AddItem(b.Circle({x, y, 0}, {0, 0, 1}, {1, 0, 0}, 1 + 0.001 * i));
    } else if (kind == kSplines) {
      QORNurbsCurve form;
      form.degree = 3;
      for (int k = 0; k < 8; ++k) form.poles.insert(form.poles.end(), {x + k, y + (k % 2), 0.1 * i});
      form.knots = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
      b.AddItem(b.BSplineCurve(form));
    } else {
      QORNurbsSurface form;
      form.uDegree = form.vDegree = 3;
      form.uCount = form.vCount = 8;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) form.poles.insert(form.poles.end(), {x + u, y + v, 0.01 * ((u * v + i) % 7)});
      form.uKnots = form.vKnots = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
      b.AddItem(b.BSplineSurface(form));
    }
  }
  design.AddRoot(part);
  return design.Build();
}

void BM_FreeGeometry(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  const int n = int(state.range(1));
  QORStepSettings::Instance().Reset();
  QORStepSettings::Instance().Set("protocol", "AP242E4");
  bench::ExportEach(state, MakeDesign(kind, n), "free.stp", "elements_per_second", n);
}

}  // namespace

BENCHMARK(BM_FreeGeometry)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{kCircles, kSplines, kPatches}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
