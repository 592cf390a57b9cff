// Length units as a reader sees them: the example host exports the two-level assembly in every
// unit of the settings, and OpenCASCADE, which converts what it reads into millimetres, finds the
// design's placements again; the file's unit declares the size of one unit in millimetres.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checks/OcctCheck.h"
#include "checks/StepCheck.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesign = fs::path(__FILE__).parent_path() / "../../../examples/designs/two-level-assembly.json";

struct Unit {
  const char* setting;
  const char* name;    // NAME of the conversion-based unit; empty for the millimetre
  double millimetres;  // one unit
};
constexpr Unit kUnits[] = {{"0", "", 1.0},           {"1", "INCH", 25.4},  {"2", "FOOT", 304.8},
                           {"3", "CENTIMETRE", 10.0}, {"4", "METRE", 1000.0}, {"5", "MICROMETRE", 0.001}};
constexpr const char* kProtocols[] = {"AP203", "AP214", "AP242E4"};

int RunHost(const std::string& args, std::string& output) {
  FILE* pipe = popen((std::string(STEPEXPORT_HOST) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;) output.append(buf.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The placement of every instance of the design, row-major 3x4 in millimetres as the reader
// gives it, with the product it places.
std::vector<std::pair<std::string, std::array<double, 12>>> DesignPlacements() {
  std::ifstream in(kDesign);
  const nlohmann::json design = nlohmann::json::parse(in);
  std::vector<std::pair<std::string, std::array<double, 12>>> out;
  for (const auto& product : design.at("products"))
    for (const auto& instance : product.value("instances", nlohmann::json::array())) {
      const std::vector<double> r = instance.value("rotation", std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1});
      const std::vector<double> t = instance.value("translation", std::vector<double>{0, 0, 0});
      out.push_back({instance.at("product"), {r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1], r[6], r[7], r[8], t[2]}});
    }
  return out;
}

bool SamePlacement(const std::array<double, 12>& read, const std::array<double, 12>& design) {
  for (int i = 0; i < 12; ++i)
    if (std::abs(read[i] - design[i]) > 1e-9 * std::max(1.0, std::abs(design[i]))) return false;
  return true;
}

std::string Text(const std::array<double, 12>& p) {
  std::string s;
  for (double v : p) s += std::to_string(v) + " ";
  return s;
}

// The SI unit an instance is, as ".PREFIX.METRE." text.
std::string SIUnitText(const stepcheck::Instance& unit) {
  const auto& si = unit.Params("SI_UNIT");
  return (si[0].Is<stepcheck::Enum>() ? "." + si[0].As<stepcheck::Enum>().item + "." : std::string("$")) + "." +
         si[1].As<stepcheck::Enum>().item + ".";
}

TEST(LengthUnits, EveryUnitReadsBackInMillimetresAndDeclaresItsSize) {
  const fs::path dir = fs::temp_directory_path() / ("length_units_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto design = DesignPlacements();
  ASSERT_EQ(design.size(), 3u);
  for (const char* protocol : kProtocols)
    for (const Unit& unit : kUnits) {
      SCOPED_TRACE(std::string(protocol) + " unit " + unit.setting);
      const std::string path = (dir / (std::string(protocol) + "_" + unit.setting + ".stp")).string();
      std::string output;
      ASSERT_EQ(RunHost(std::string("--set protocol=") + protocol + " --set unit=" + unit.setting + " " +
                            kDesign.string() + " " + path,
                        output),
                0)
          << output;
      // Nothing the run-time refused on the way (a derived attribute put, say).
      EXPECT_EQ(output.find("SDAI error"), std::string::npos) << output;

      const stepcheck::File file = stepcheck::ReadFile(path);
      const auto faults = stepcheck::Check(file);
      EXPECT_TRUE(faults.empty()) << faults.front();
      // The first unit of every context is the length unit: the millimetre, or a conversion-based
      // unit whose one unit is a LENGTH_MEASURE_WITH_UNIT of that many millimetres.
      const auto contexts = file.ByEntity("GLOBAL_UNIT_ASSIGNED_CONTEXT");
      ASSERT_FALSE(contexts.empty());
      for (const stepcheck::Instance* context : contexts) {
        const stepcheck::Instance& length =
            file.Deref(context->Params("GLOBAL_UNIT_ASSIGNED_CONTEXT")[0].As<stepcheck::List>().items.at(0));
        if (unit.millimetres == 1.0) {
          EXPECT_EQ(SIUnitText(length), ".MILLI..METRE.");
          continue;
        }
        const auto& conversion = length.Params("CONVERSION_BASED_UNIT");
        EXPECT_EQ(conversion[0].As<std::string>(), unit.name);
        const stepcheck::Instance& measure = file.Deref(conversion[1]);
        EXPECT_EQ(measure.Param(0).As<stepcheck::Typed>().Inner().As<double>(), unit.millimetres);
        EXPECT_EQ(SIUnitText(file.Deref(measure.Param(1))), ".MILLI..METRE.");
      }

      const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(path);
      // OpenCASCADE knows AP214 only in the form where a conversion-based unit's DIMENSIONS is an
      // entity; the schema of AP214 derives it, and the file follows the schema.
      for (const stepcheck::OcctMessage& fail : occt.fails)
        EXPECT_TRUE(std::string(protocol) == "AP214" && fail.type == "StepBasic_ConversionBasedUnitAndLengthUnit" &&
                    fail.message == "Parameter n0.1 (dimensions) not an Entity")
            << occt.FailText();
      EXPECT_EQ(occt.transfer, "done");
      EXPECT_EQ(occt.lengthUnit, unit.millimetres == 1.0 ? std::string("millimetre") : std::string(unit.name));
      std::vector<std::pair<std::string, std::array<double, 12>>> read;
      for (const stepcheck::OcctProduct& product : occt.products)
        read.insert(read.end(), product.components.begin(), product.components.end());
      ASSERT_EQ(read.size(), design.size());
      for (const auto& [product, placement] : design) {
        bool found = false;
        for (const auto& [readProduct, readPlacement] : read)
          found = found || (readProduct == product && SamePlacement(readPlacement, placement));
        EXPECT_TRUE(found) << product << " at " << Text(placement);
      }
    }
  fs::remove_all(dir);
}

// The tolerance reaches every file as its distance uncertainty, five times the tolerance in the
// file's unit: the bounds the setting allows give finite uncertainties that the schema and the
// reader take in every unit, and a tolerance beyond them (whose uncertainty overflows in the
// finest unit, or that no modeller works to) is refused before anything is written.
TEST(LengthUnits, TheToleranceBoundsGiveAFiniteUncertaintyInEveryUnit) {
  const fs::path dir = fs::temp_directory_path() / ("tolerance_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* protocol : {"AP203", "AP242E4"})
    for (const Unit& unit : {kUnits[0], kUnits[1], kUnits[5]})
      for (const double tolerance : {1e-6, 10.0}) {
        const std::string text = tolerance < 1 ? "1e-6" : "10";
        SCOPED_TRACE(std::string(protocol) + " unit " + unit.setting + " tolerance " + text);
        const std::string path = (dir / (std::string(protocol) + "_" + unit.setting + "_" + text + ".stp")).string();
        std::string output;
        ASSERT_EQ(RunHost(std::string("--set protocol=") + protocol + " --set unit=" + unit.setting +
                              " --set tolerance=" + text + " " + kDesign.string() + " " + path,
                          output),
                  0)
            << output;
        const stepcheck::File file = stepcheck::ReadFile(path);
        const auto faults = stepcheck::Check(file);
        EXPECT_TRUE(faults.empty()) << faults.front();
        const auto uncertainties = file.ByEntity("UNCERTAINTY_MEASURE_WITH_UNIT");
        ASSERT_FALSE(uncertainties.empty());
        for (const stepcheck::Instance* u : uncertainties) {
          const stepcheck::Value& value = u->Param(0);
          ASSERT_TRUE(value.Is<stepcheck::Typed>());
          const double read = value.As<stepcheck::Typed>().Inner().As<double>();
          EXPECT_NEAR(read, 5.0 * tolerance / unit.millimetres, 1e-12 * 5.0 * tolerance / unit.millimetres);
        }
        const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(path);
        EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
        EXPECT_EQ(occt.transfer, "done");
      }
  for (const char* refused : {"1e308", "1e-7", "11"}) {
    SCOPED_TRACE(refused);
    const fs::path path = dir / "refused.stp";
    std::string output;
    EXPECT_EQ(RunHost(std::string("--set unit=5 --set tolerance=") + refused + " " + kDesign.string() + " " +
                          path.string(),
                      output),
              2)
        << output;
    EXPECT_NE(output.find(std::string("bad value '") + refused + "' for setting 'tolerance' (allowed: a number from "
                                                                 "1e-6 to 10)"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(path));
  }
  fs::remove_all(dir);
}

}  // namespace
