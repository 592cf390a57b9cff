// A host of the installed module: it loads the module by name, builds a design with one solid
// and exports it to every output file named on its command line, STEP or IFC by extension.
//
//   outside_host OUTPUT...      exit 0 when every file was saved
#include <cstdio>
#include <numbers>
#include <string>

#include "QORBrylToStep.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeErr.h"
#include "QORModule.h"
#include "QORStepSettings.h"

namespace {

// A steel pin: a cylinder of radius 5 and length 40 along +z, with its extruded form for IFC.
QORDXDesign BuildPin() {
  QORExchangeDesignBuilder design("pin");
  QORExchangeMemProduct& pin = design.AddProduct("pin", "A", "Pin", "Ground steel pin");
  QORExchangeBodyBuilder b(pin, "pin");
  using B = QORExchangeBodyBuilder;
  const double radius = 5, length = 40;
  QORExchangeMemVertex& v0 = b.Vertex({radius, 0, 0});
  QORExchangeMemVertex& v1 = b.Vertex({radius, 0, length});
  const std::array<double, 2> turn = {0, 2 * std::numbers::pi};
  // A full circle is a closed edge, so it starts and ends on the same vertex and its parameter
  // runs one whole turn, 0 to 2 pi.
  QORExchangeMemEdge& bottom = b.Edge(&b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, radius), &v0, &v0, turn);
  QORExchangeMemEdge& top = b.Edge(&b.Circle({0, 0, length}, {0, 0, 1}, {1, 0, 0}, radius), &v1, &v1, turn);
  // The direction is the full length vector, so parameter 1 lands on v1: (5, 0, 0) + 1 * (0, 0,
  // 40) = (5, 0, 40).
  QORExchangeMemEdge& seam = b.Edge(&b.Line({radius, 0, 0}, {0, 0, length}), &v0, &v1, std::array<double, 2>{0, 1});
  // One loop bounds the whole side: down the seam, round the bottom, up the seam, back round the
  // top. The seam is used once each way because the cylinder closes on itself there.
  QORExchangeMemFace& side = b.Face(&b.Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, radius),
                                    {{B::Use(seam, true), B::Use(bottom), B::Use(seam), B::Use(top, true)}});
  // The normal points down, out of the solid, so the bottom circle, which turns about +z, is used
  // reversed here.
  QORExchangeMemFace& lower = b.Face(&b.Plane({0, 0, 0}, {0, 0, -1}, {1, 0, 0}), {{B::Use(bottom, true)}});
  QORExchangeMemFace& cap = b.Face(&b.Plane({0, 0, length}, {0, 0, 1}, {1, 0, 0}), {{B::Use(top)}});
  QORExchangeMemVolume& volume = b.Volume({&b.Shell({&side, &lower, &cap})});
  QORExchangeSweptSolid swept;
  swept.profile = QORMake<QORExchangeMemProfile>(b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, radius),
                                                 std::vector<QORExchangeMemCurve_var>{});
  swept.depth = length;
  volume.SetSwept(std::move(swept));
  b.Body().AddVolume(volume);
  volume.SetColour(0.4, 0.4, 0.45).SetName("pin");
  return design.Build();
}

bool EndsWith(const std::string& s, const std::string& end) {
  // The size test comes first because the subtraction would wrap round for a string shorter than
  // the ending.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool Export(const QORDXDesign& design, const std::string& output) {
  const bool ifc = EndsWith(output, ".ifc");
  // The settings are one shared instance, so the protocol is set anew for each output. The ending
  // is matched by case: "pin.IFC" is written as AP214.
  QORStepSettings::Instance().Set("protocol", ifc ? "IFC4" : "AP214");
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  auto task = QORMake<QORBrylToStep>();
  QORBaseUnknown_var main(design.Get()), annotations;
  task->Initialize(main, annotations, {}, QORUnicodeString(output));
  const HRESULT hr = task->PerformDXTask();
  for (const auto& m : sink->GetMessages()) std::fprintf(stderr, "outside_host: %s\n", m.Render().c_str());
  if (FAILED(hr) || task->ConversionStatus() != 0) {
    std::fprintf(stderr, "outside_host: '%s' not saved\n", output.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: outside_host OUTPUT...\n");
    return 2;
  }
  std::string error;
  void* module = QORLoadModule("QORStepExport", &error);
  if (!module) {
    std::fprintf(stderr, "outside_host: cannot load the export module: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  {
    // The inner block destroys the design before the module is unloaded.
    const QORDXDesign design = BuildPin();
    // A failed output is counted and the remaining ones are still tried.
    for (int i = 1; i < argc; ++i) failures += !Export(design, argv[i]);
  }
  QORUnloadModule(module);
  return failures == 0 ? 0 : 1;
}
