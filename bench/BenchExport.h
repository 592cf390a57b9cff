#pragma once
// What the export benchmarks share: a whole export of a design as a host runs it (export task,
// output document, save service, file), the settings reset between cases, the timed loop of such
// exports, and the environment they read (sizes, a directory to keep the files written in).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORMathTransformation.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"

namespace bench {

// An integer from the environment, `fallback` when the variable is unset or empty.
inline int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// BENCH_KEEP_DIR, when set, names a directory where the files written are kept (to compare them
// between builds): copies `written` (a file or a folder) there as `name`.
inline void Keep(const std::filesystem::path& written, const std::string& name) {
  const char* keep = std::getenv("BENCH_KEEP_DIR");
  if (!keep || !*keep) return;
  std::filesystem::create_directories(keep);
  std::filesystem::copy(written, std::filesystem::path(keep) / name,
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
}

// The settings, options and flags of a fresh export under `protocol`.
inline void ResetSettings(const char* protocol) {
  QORStepSettings::Instance().Reset();
  QORStepOptions::DeleteCurrentOptions();
  QORStepOptionsFromVorn::DeleteInstance();
  QORStepTools::InitFlags(0);
  QORStepSettings::Instance().Set("protocol", protocol);
}

// One export of `design` to `path` through the export task; whether it succeeded.
inline bool ExportOnce(const QORDXDesign& design, const std::string& path) {
  QORBaseUnknown_var document(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(document, none, {}, path.c_str());
  return SUCCEEDED(task->PerformDXTask());
}

// Exports `design` to a file named `file` in a directory of its own, once per iteration, and
// counts `count` elements per second under `counter`, and the file's size as file_bytes; the
// settings are the caller's.
inline void ExportEach(benchmark::State& state, const QORDXDesign& design, const char* file, const char* counter,
                       int count) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string("bench_") + file + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / file).string();
  for (auto _ : state)
    if (!ExportOnce(design, path)) state.SkipWithError("export failed");
  state.counters[counter] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
  std::error_code ec;
  state.counters["file_bytes"] = double(std::filesystem::file_size(path, ec));
  std::filesystem::remove_all(dir);
}

// The product structures of the whole-export benchmarks: a root placing N parts, each used once
// (`shared` false), or one part N times; every part has a boundary representation, so that a
// mode writing a file per part with geometry writes one for it.
inline QORDXDesign ProductStructure(bool shared, int n) {
  QORExchangeDesignBuilder b("bench");
  std::vector<QORExchangeMemProduct*> parts;
  const int distinct = shared ? 1 : n;
  parts.reserve(std::size_t(distinct));
  for (int i = 0; i < distinct; ++i) {
    QORExchangeMemProduct& part = b.AddProduct("part" + std::to_string(i));
    part.AddRepresentation("BoundaryRepresentation", "part" + std::to_string(i));
    parts.push_back(&part);
  }
  QORExchangeMemProduct& root = b.AddProduct("root");
  for (int i = 0; i < n; ++i)
    root.AddInstance(*parts[std::size_t(shared ? 0 : i)], "i" + std::to_string(i), "instance " + std::to_string(i),
                     QORMathTransformation(QORMathVector(10.0 * (i % 1000), 10.0 * (i / 1000), 0.0)));
  b.AddRoot(root);
  return b.Build();
}

}  // namespace bench
