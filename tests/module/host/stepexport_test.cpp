// The example host as a user runs it: bad arguments, unreadable designs and unknown settings end
// with a message and a non-zero exit, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "checks/IfcCheck.h"
#include "checks/OcctCheck.h"
#include "checks/StepCheck.h"
#include "module/ExampleHost.h"

namespace {

using hosttest::HostRun;
using hosttest::RunHost;

// The demo's solids: a drum casing and a shaft placed twice, with their volumes.
constexpr double kCasingVolume = M_PI * 45 * 45 * 30, kShaftVolume = M_PI * 6 * 6 * 100;
constexpr std::array<double, 3> kCasingColour = {0.75, 0.76, 0.78}, kShaftColour = {0.35, 0.37, 0.40};

std::multiset<long> Rounded(std::initializer_list<double> volumes) {
  std::multiset<long> out;
  for (double v : volumes) out.insert(std::lround(v));
  return out;
}

// What OpenCASCADE fails on beyond the one thing its reader lacks: value items of user-defined
// attributes (BOOLEAN_ and REAL_REPRESENTATION_ITEM), which it keeps as unknown entities and so
// refuses as a representation's items.
std::string FailsBeyondUnknownItems(const stepcheck::OcctReport& occt, const stepcheck::File& file) {
  std::set<std::int64_t> unknown;
  for (const auto& u : occt.raw["undefined"]) unknown.insert(u["entity"].get<std::int64_t>());
  std::string other;
  for (const stepcheck::OcctMessage& m : occt.fails) {
    bool itemsUnknown = m.type == "StepRepr_Representation" && m.message.find("Entity has illegal type") != std::string::npos;
    if (itemsUnknown)
      for (const stepcheck::Value& item : file.Get(std::uint64_t(m.entity)).Param(1).As<stepcheck::List>().items)
        itemsUnknown = itemsUnknown && unknown.contains(std::int64_t(item.As<stepcheck::Ref>().id));
    if (!itemsUnknown) other += "#" + std::to_string(m.entity) + " " + m.type + ": " + m.message + "\n";
  }
  return other;
}

}  // namespace

TEST(ExampleHost, RefusesWhatItCannotUse) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("stepexport_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.json") << "{\"products\": [ {\"name\": 3} ]}";
  std::ofstream(dir / "garbage.json") << "not json at all";

  struct Row {
    std::string args;
    int exitCode;
    const char* message;
  };
  const Row rows[] = {
      {"", 2, "expected DESIGN and OUTPUT"},
      {"demo", 2, "expected DESIGN and OUTPUT"},
      {"--set", 2, "--set needs KEY=VALUE"},
      {"--set protocol demo out.stp", 2, "bad setting 'protocol'"},
      {"--set no_such_key=1 demo out.stp", 2, "unknown setting 'no_such_key'"},
      {"--frobnicate demo out.stp", 2, "unknown option '--frobnicate'"},
      {(dir / "missing.json").string() + " out.stp", 1, "cannot be read"},
      {(dir / "broken.json").string() + " out.stp", 1, "products[0].name"},
      {(dir / "garbage.json").string() + " out.stp", 1, "line 1"},
      // An export whose writer saves nothing ends with the writer's answer.
      {"demo " + (dir / "missing" / "x.stpxZ").string(), 1, "nothing saved"},
      {"--option demo out.stp", 2, "bad option 'demo'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    const HostRun run = RunHost("", r.args);
    EXPECT_EQ(run.exitCode, r.exitCode) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
  }
  std::filesystem::remove_all(dir);
}

TEST(ExampleHost, ExportsTheBuiltInDesignIntoAFolder) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_out_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const HostRun run = RunHost("", "--set protocol=AP242E2 demo " + (dir / "").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* name : {"demo.stp", "demo.stpZ", "demo.stpa", "demo.stpx", "demo.stpxZ"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name << "\n" << run.output;
    EXPECT_NE(run.output.find(name), std::string::npos) << "the host names what it wrote";
  }
  const stepcheck::File file = stepcheck::ReadFile((dir / "demo.stp").string());
  const auto faults = stepcheck::Check(file);
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(file.ByEntity("NEXT_ASSEMBLY_USAGE_OCCURRENCE").size(), 3u);
  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((dir / "demo.stp").string());
  EXPECT_EQ(FailsBeyondUnknownItems(occt, file), "");
  EXPECT_FALSE(occt.products.empty());
  // Its geometry comes back: three valid solids of the design's volumes, in their colours.
  ASSERT_EQ(occt.solidProperties.size(), 3u);
  std::multiset<long> volumes;
  for (const stepcheck::OcctSolid& solid : occt.solidProperties) {
    EXPECT_TRUE(solid.valid);
    volumes.insert(std::lround(solid.volume));
  }
  EXPECT_EQ(volumes, Rounded({kCasingVolume, kShaftVolume, kShaftVolume}));
  ASSERT_EQ(occt.colors.size(), 2u);
  for (const auto& colour : occt.colors) {
    const auto& expected = std::abs(colour[0] - kCasingColour[0]) < 1e-6 ? kCasingColour : kShaftColour;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c], expected[c], 1e-6);
  }
  std::filesystem::remove_all(dir);
}

// With the compress setting a ".stp" target is written as ".stpZ" and a ".stpx" one as ".stpxZ":
// the host names that file and its size, not the one it was asked for.
TEST(ExampleHost, NamesTheCompressedFileItWrote) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_z_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const std::string asked : {"demo.stp", "demo.stpx"}) {
    SCOPED_TRACE(asked);
    const HostRun run = RunHost("", "--set compress=1 demo " + (dir / asked).string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / asked));
    const std::filesystem::path written = dir / (asked + "Z");
    ASSERT_TRUE(std::filesystem::exists(written)) << run.output;
    const std::string line = written.string() + "\t" + std::to_string(std::filesystem::file_size(written)) + " bytes";
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  }
  std::filesystem::remove_all(dir);
}

// Without a protocol setting an IFC output is written in IFC4, and a folder receives the design
// in the STEP formats and the IFC ones.
TEST(ExampleHost, WithoutAProtocolIfcOutputIsIfc4) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_ifc_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"one.ifc", "one.ifcZIP"}) {
    const HostRun run = RunHost("", "demo " + (dir / name).string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  const stepcheck::File one = stepcheck::ReadFile((dir / "one.ifc").string());
  EXPECT_EQ(one.Schemas(), std::vector<std::string>{"IFC4"});
  EXPECT_TRUE(stepcheck::Check(one).empty());

  const HostRun run = RunHost("", "demo " + (dir / "all" / "").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* name : {"demo.stp", "demo.stpZ", "demo.stpa", "demo.ifc", "demo.ifcZIP"})
    EXPECT_TRUE(std::filesystem::exists(dir / "all" / name)) << name << "\n" << run.output;
  EXPECT_EQ(stepcheck::ReadFile((dir / "all" / "demo.stp").string()).Schemas().front().substr(0, 17), "AUTOMOTIVE_DESIGN");
  const stepcheck::File ifc = stepcheck::ReadFile((dir / "all" / "demo.ifc").string());
  EXPECT_EQ(ifc.Schemas(), std::vector<std::string>{"IFC4"});
  EXPECT_TRUE(stepcheck::Check(ifc).empty());
  EXPECT_EQ(ifc.ByEntity("IFCPROJECT").size(), 1u);
  // web-ifc finds one element per placed part, each a closed mesh of the part's volume in its
  // colour (circles meshed finely enough for 1e-3).
  const stepcheck::IfcReport report = stepcheck::RunIfcCheck((dir / "all" / "demo.ifc").string(), 256);
  const auto elements = report.ProductsOfType("IFCBUILDINGELEMENTPROXY");
  ASSERT_EQ(elements.size(), 3u) << report.exitCode;
  std::multiset<std::string> names;
  for (const stepcheck::IfcProduct* element : elements) {
    names.insert(element->name);
    const bool casing = element->name == "Casing";
    const double volume = casing ? kCasingVolume : kShaftVolume;
    EXPECT_TRUE(element->closed) << element->name;
    EXPECT_NEAR(element->volume, volume, 1e-3 * volume) << element->name;
    ASSERT_EQ(element->colors.size(), 1u) << element->name;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(element->colors[0][c], (casing ? kCasingColour : kShaftColour)[c], 1e-6) << element->name;
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"Casing", "Shaft", "Shaft"}));
  std::filesystem::remove_all(dir);
}

// The save writes the assembly validation properties when the settings ask for them.
TEST(ExampleHost, AssemblyValidationPropertiesOfTheDemo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_avp_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Mode 0 writes into the one file; mode 3 into the assembly's own file. AP203 has no item for a
  // count: its files hold the centroid alone.
  const std::pair<const char*, const char*> cases[] = {{"AP214", "0"}, {"AP242E2", "0"}, {"AP214", "3"},
                                                       {"AP242E2", "3"}, {"AP203", "0"},  {"AP203", "3"}};
  for (const auto& [protocol, mode] : cases) {
    SCOPED_TRACE(std::string(protocol) + " mode " + mode);
    const std::string path = (dir / (std::string(protocol) + "_" + mode + ".stp")).string();
    const HostRun run = RunHost("", std::string("--set protocol=") + protocol + " --set assembly_mode=" + mode +
                                " --set assembly_properties=1 demo " + path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const stepcheck::File file = stepcheck::ReadFile(path);
    const auto faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.front();
    bool children = false;
    for (const stepcheck::Instance* item : file.ByEntity(std::string(protocol) == "AP214" ? "VALUE_REPRESENTATION_ITEM"
                                                                                           : "INTEGER_REPRESENTATION_ITEM")) {
      if (item->Param(0).As<std::string>() != "number of children") continue;
      const stepcheck::Value& v = item->Param(1);
      children = v.Is<std::int64_t>() ? v.As<std::int64_t>() == 3 : v.As<stepcheck::Typed>().Inner().As<double>() == 3.0;
    }
    const bool ap203 = std::string(protocol) == "AP203";
    EXPECT_EQ(children, !ap203) << "the gearbox has three components";
    int centroids = 0;
    for (const stepcheck::Instance* point : file.ByEntity("CARTESIAN_POINT"))
      centroids += point->Param(0).As<std::string>() == "centre point";
    EXPECT_EQ(centroids, 1) << "the notional solids centroid of the gearbox";
  }
  std::filesystem::remove_all(dir);
}

// Every material a product has gets its raw-material product and its usage option from that
// product's definition, not only the first.
TEST(ExampleHost, EveryMaterialOfAProductIsWritten) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_materials_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "materials.json") << R"({
    "materials": [ { "id": "Steel", "number": 7 }, { "id": "Brass", "number": 8 } ],
    "products": [
      { "id": "asm", "instances": [ { "id": "a.1", "product": "a" }, { "id": "b.1", "product": "b" } ] },
      { "id": "a", "materials": ["Steel", "Brass"], "representations": [ { "type": "BoundaryRepresentation", "name": "a" } ] },
      { "id": "b", "materials": ["Brass"], "representations": [ { "type": "BoundaryRepresentation", "name": "b" } ] }
    ] })";
  for (const char* protocol : {"AP214", "AP242E2"}) {
    SCOPED_TRACE(protocol);
    const std::string path = (dir / (std::string(protocol) + ".stp")).string();
    const HostRun run = RunHost("", std::string("--set protocol=") + protocol + " --set materials=1 " +
                                (dir / "materials.json").string() + " " + path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const stepcheck::File file = stepcheck::ReadFile(path);
    const auto faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Which part's definition each usage option starts from, and the material it names.
    std::multiset<std::pair<std::string, std::string>> options;
    for (const stepcheck::Instance* option : file.ByEntity("MAKE_FROM_USAGE_OPTION")) {
      const stepcheck::Instance& part = file.Deref(option->Param(3));
      options.insert({part.Param(0).As<std::string>(), option->Param(0).As<std::string>()});
    }
    EXPECT_EQ(options, (std::multiset<std::pair<std::string, std::string>>{{"a", "Steel"}, {"a", "Brass"}, {"b", "Brass"}}));
  }
  std::filesystem::remove_all(dir);
}

// A value a key does not allow is refused before anything is exported, with the key, the value
// and what the key allows; so are outputs the host cannot write as asked.
TEST(ExampleHost, RefusesBadValuesAndOutputs) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_refusals_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path design = dir / "d.json";
  std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() / "../../../examples/designs/single-part.json",
                             design);
  const std::string out = (dir / "out.stp").string();
  struct Row {
    std::string args;
    std::string message;
  };
  const Row rows[] = {
      {"--set protocol=AP999 demo " + out, "bad value 'AP999' for setting 'protocol' (allowed: AP203, AP203Ext,"},
      {"--set assembly_mode=9 demo " + out, "bad value '9' for setting 'assembly_mode' (allowed: 0 to 6)"},
      {"--set assembly_mode=-1 demo " + out, "bad value '-1' for setting 'assembly_mode' (allowed: 0 to 6)"},
      {"--set assembly_mode=abc demo " + out, "bad value 'abc' for setting 'assembly_mode'"},
      {"--set assembly_mode=2x demo " + out, "bad value '2x' for setting 'assembly_mode'"},
      {"--set unit=7 demo " + out, "bad value '7' for setting 'unit' (allowed: 0 to 5)"},
      {"--set unit=1.5 demo " + out, "bad value '1.5' for setting 'unit'"},
      {"--set compress=yes demo " + out, "bad value 'yes' for setting 'compress' (allowed: 0 or 1)"},
      {"--set tolerance=0 demo " + out, "bad value '0' for setting 'tolerance' (allowed: a number from 1e-6 to 10)"},
      {"demo " + (dir / "x.txt").string(), "unknown output extension '.txt' (allowed: .stp, .stpZ, .stpa"},
      {"demo " + (dir / "noextension").string(), "unknown output extension ''"},
      {"demo " + (dir / "x.STP").string(), "unknown output extension '.STP'"},
      {"--set protocol=AP214 demo " + (dir / "x.ifc").string(), "an IFC file needs an IFC protocol"},
      {"--set protocol=AP242E1 demo " + (dir / "x.ifcZIP").string(), "an IFC file needs an IFC protocol"},
      {"--set protocol=IFC4 demo " + out, "a STEP file needs a STEP protocol"},
      {design.string() + " " + design.string(), "is the design file"},
      {design.string() + " " + (dir / "." / "d.json").string(), "is the design file"},
  };
  std::ifstream in(design);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    const HostRun run = RunHost("", r.args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
  }
  // Nothing was written, and the design is as it was.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"d.json"});
  std::ifstream again(design);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
  std::filesystem::remove_all(dir);
}

// A failed save says why before "nothing saved": a folder that does not exist, one that cannot be
// written, a file that cannot grow (a full disk), for each kind of Part 21 output.
TEST(ExampleHost, AFailedSaveSaysWhy) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("stepexport_failures_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "locked");
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Permissions do not bind root: a folder of the kernel's, which nobody may write, stands in.
  const std::filesystem::path locked = ::geteuid() == 0 ? std::filesystem::path("/sys") : dir / "locked";
  struct Row {
    std::string prefix;  // of the command line, before the host
    std::filesystem::path folder;
    std::vector<std::string> reasons;  // one of them is given
  };
  const Row rows[] = {
      {"", dir / "missing", {"No such file or directory", "does not exist"}},
      {"", locked, {"Permission denied", "Read-only file system"}},
      // A file size limit makes every write past two blocks fail, as a full disk does.
      {"trap '' XFSZ; ulimit -f 2; ", dir, {"File too large", "No space left on device"}},
  };
  for (const Row& r : rows)
    for (const char* extension : {".stp", ".stpZ", ".stpa"}) {
      const std::string output = (r.folder / (std::string("out") + extension)).string();
      SCOPED_TRACE(output + " " + r.prefix);
      const HostRun run = RunHost(r.prefix, "demo '" + output + "'");
      EXPECT_EQ(run.exitCode, 1) << run.output;
      const std::size_t end = run.output.find("': nothing saved");
      ASSERT_NE(end, std::string::npos) << run.output;
      bool said = false;
      for (const std::string& reason : r.reasons) said = said || run.output.rfind(reason, end) != std::string::npos;
      EXPECT_TRUE(said) << run.output;
    }
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}
