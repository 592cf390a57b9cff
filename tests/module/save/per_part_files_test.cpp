// The assembly modes that write one file per part and per assembly (2, 3 and 4, and mode 0 for
// contrast): the set of files a two-level assembly with shared parts gives, plain, compressed
// and archived; every external reference names a file of the output; every file passes the
// schema check; the root file loads in OpenCASCADE with the product names and placements of the
// design. Also the file names made from host texts, and the lone part of modes 3 and 4.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORMathTransformation.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "module/FileReadBack.h"
#include "module/OutputFolderCheck.h"
#include "module/save/SaveTestSupport.h"
#include "checks/StepCheck.h"
#include "checks/OcctCheck.h"

namespace fs = std::filesystem;
using readback::Gunzip;
using readback::ReadAll;
using readback::OutputFiles;
using readback::Unzip;

namespace {

using PerPartFiles = savetest::SaveTest;

QORMathTransformation Move(double x, double y, double z) { return QORMathTransformation(QORMathVector(x, y, z)); }

// bike (with geometry of its own unless told) holds a frame, two wheels and a bolt; a wheel holds
// a rim and two bolts. The bolt is shared by both levels, the wheel used twice.
QORDXDesign BuildBike(bool rootGeometry = true) {
  QORExchangeDesignBuilder b("bike");
  auto& bolt = b.AddProduct("bolt");
  bolt.AddRepresentation("BoundaryRepresentation", "bolt");
  auto& rim = b.AddProduct("rim");
  rim.AddRepresentation("BoundaryRepresentation", "rim");
  auto& frame = b.AddProduct("frame");
  frame.AddRepresentation("BoundaryRepresentation", "frame");
  auto& wheel = b.AddProduct("wheel");
  wheel.AddInstance(rim, "rim.1", "Rim");
  wheel.AddInstance(bolt, "bolt.1", "Bolt", Move(10, 0, 0));
  wheel.AddInstance(bolt, "bolt.2", "Bolt", Move(-10, 0, 0));
  auto& bike = b.AddProduct("bike");
  if (rootGeometry) bike.AddRepresentation("BoundaryRepresentation", "bike");
  bike.AddInstance(frame, "frame.1", "Frame");
  bike.AddInstance(wheel, "front", "Wheel", Move(500, 0, 0));
  bike.AddInstance(wheel, "rear", "Wheel", Move(-500, 0, 0));
  bike.AddInstance(bolt, "bolt.3", "Bolt", Move(0, 0, 100));
  b.AddRoot(bike);
  return b.Build();
}

using readback::Texts;

using Names = std::vector<std::string>;

struct ModeCase {
  const char* mode;
  const char* output;    // the output file's name
  bool compress;         // the "compress" setting
  Names files;           // every file of the output folder ("archive/member" inside an archive)
  std::map<std::string, Names> products;    // per file: the PRODUCT identifiers
  std::map<std::string, Names> references;  // per file: the files it refers to
};

TEST_F(PerPartFiles, EveryModeWritesItsFilesAndEveryReferenceResolves) {
  const Names parts = {"bike_Rep.stp", "bolt_Rep.stp", "frame_Rep.stp", "rim_Rep.stp"};
  const ModeCase cases[] = {
      // Mode 0: everything in the root file, which refers to no file it does not write.
      {"0", "bike.stp", false, {"bike.stp"}, {{"bike.stp", {"bike", "bolt", "frame", "rim", "wheel"}}}, {{"bike.stp", {}}}},
      // Mode 2: the whole structure in the root file, which refers to every part's file.
      {"2", "bike.stp", false, {"bike.stp", "bike_Rep.stp", "bolt_Rep.stp", "frame_Rep.stp", "rim_Rep.stp"},
       {{"bike.stp", {"bike", "bolt", "frame", "rim", "wheel"}}, {"bolt_Rep.stp", {"bolt"}}},
       {{"bike.stp", parts}, {"bolt_Rep.stp", {}}}},
      {"2", "bike.stpZ", true, {"bike.stpZ", "bike_Rep.stpZ", "bolt_Rep.stpZ", "frame_Rep.stpZ", "rim_Rep.stpZ"}, {},
       {{"bike.stpZ", {"bike_Rep.stpZ", "bolt_Rep.stpZ", "frame_Rep.stpZ", "rim_Rep.stpZ"}}}},
      {"2", "bike.stpa", false,
       {"bike.stpa/bike.stp", "bike.stpa/bike_Rep.stp", "bike.stpa/bolt_Rep.stp", "bike.stpa/frame_Rep.stp",
        "bike.stpa/rim_Rep.stp", "bike.stpa/stpa.ini"},
       {}, {{"bike.stpa/bike.stp", parts}}},
      // Mode 3: the root file holds the top level, the wheel's file the wheel's level.
      {"3", "bike.stp", false,
       {"bike.stp", "bike_Rep.stp", "bolt_Rep.stp", "frame_Rep.stp", "rim_Rep.stp", "wheel.stp"},
       {{"bike.stp", {"bike", "bolt", "frame", "wheel"}}, {"wheel.stp", {"bolt", "rim", "wheel"}}, {"rim_Rep.stp", {"rim"}}},
       {{"bike.stp", {"bike_Rep.stp", "bolt_Rep.stp", "frame_Rep.stp", "wheel.stp"}},
        {"wheel.stp", {"bolt_Rep.stp", "rim_Rep.stp"}}}},
      {"3", "bike.stpZ", true,
       {"bike.stpZ", "bike_Rep.stpZ", "bolt_Rep.stpZ", "frame_Rep.stpZ", "rim_Rep.stpZ", "wheel.stpZ"},
       {{"wheel.stpZ", {"bolt", "rim", "wheel"}}},
       {{"bike.stpZ", {"bike_Rep.stpZ", "bolt_Rep.stpZ", "frame_Rep.stpZ", "wheel.stpZ"}},
        {"wheel.stpZ", {"bolt_Rep.stpZ", "rim_Rep.stpZ"}}}},
      {"3", "bike.stpa", false,
       {"bike.stpa/bike.stp", "bike.stpa/bike_Rep.stp", "bike.stpa/bolt_Rep.stp", "bike.stpa/frame_Rep.stp",
        "bike.stpa/rim_Rep.stp", "bike.stpa/stpa.ini", "bike.stpa/wheel.stp"},
       {{"bike.stpa/wheel.stp", {"bolt", "rim", "wheel"}}},
       {{"bike.stpa/bike.stp", {"bike_Rep.stp", "bolt_Rep.stp", "frame_Rep.stp", "wheel.stp"}}}},
      // Mode 4: only the root's geometry is written, and the root file refers to no file more.
      {"4", "bike.stp", false, {"bike.stp", "bike_Rep.stp"},
       {{"bike.stp", {"bike", "bolt", "frame", "wheel"}}, {"bike_Rep.stp", {"bike"}}},
       {{"bike.stp", {"bike_Rep.stp"}}}},
      {"4", "bike.stpZ", true, {"bike.stpZ", "bike_Rep.stpZ"}, {}, {{"bike.stpZ", {"bike_Rep.stpZ"}}}},
      {"4", "bike.stpa", false, {"bike.stpa/bike.stp", "bike.stpa/bike_Rep.stp", "bike.stpa/stpa.ini"}, {},
       {{"bike.stpa/bike.stp", {"bike_Rep.stp"}}}},
  };
  const QORDXDesign design = BuildBike();
  int n = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " " + c.output);
    Reset();
    QORStepSettings::Instance().Set("protocol", "AP214");
    QORStepSettings::Instance().Set("assembly_mode", c.mode);
    if (c.compress) QORStepSettings::Instance().Set("compress", "1");
    const fs::path folder = Folder("case" + std::to_string(n++));
    ASSERT_EQ(Export(design, folder / c.output), S_OK);

    const std::map<std::string, std::string> files = OutputFiles(folder);
    // Every reference names a file beside it, exactly as written.
    readback::ExpectOutputFiles(files, c.output, c.files, [&](const std::string& name, const std::string&,
                                                              const stepcheck::File& file) {
      for (const std::string& format : Texts(file, "DESCRIPTIVE_REPRESENTATION_ITEM", 1))
        EXPECT_TRUE(format == "STEP AP214" || format == "STEP AP214 CC6") << format;
      if (const auto want = c.references.find(name); want != c.references.end()) {
        EXPECT_EQ(Texts(file, "DOCUMENT_FILE", 0), want->second);
      }
      if (const auto want = c.products.find(name); want != c.products.end()) {
        EXPECT_EQ(Texts(file, "PRODUCT", 0), want->second);
      }
    });
    if (!std::string_view(c.output).ends_with(".stpa")) continue;
    const std::string archive = std::string(c.output) + "/";
    EXPECT_NE(files.at(archive + "stpa.ini").find("bike.stp"), std::string::npos);
  }
}

// OpenCASCADE follows the references of the root file: the design's products and placements.
// (An assembly that also refers to a geometry file of its own comes back from OpenCASCADE as a
// nameless assembly beside a part of its name, so the bike here has no geometry.)
TEST_F(PerPartFiles, OpenCascadeLoadsTheRootFileWithItsReferences) {
  const QORDXDesign design = BuildBike(false);
  for (const char* mode : {"2", "3"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Reset();
    QORStepSettings::Instance().Set("protocol", "AP214");
    QORStepSettings::Instance().Set("assembly_mode", mode);
    const fs::path folder = Folder(std::string("occt") + mode);
    ASSERT_EQ(Export(design, folder / "bike.stp"), S_OK);
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((folder / "bike.stp").string());
    EXPECT_EQ(occt.read, "done") << occt.FailText();
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    std::map<std::string, const stepcheck::OcctProduct*> byName;
    for (const auto& p : occt.products) byName[p.name] = &p;
    ASSERT_TRUE(byName.count("bike")) << occt.raw.dump();
    std::multiset<std::pair<std::string, double>> components;
    for (const auto& [child, m] : byName["bike"]->components) components.insert({child, m[3]});
    EXPECT_EQ(components, (std::multiset<std::pair<std::string, double>>{
                              {"bolt", 0}, {"frame", 0}, {"wheel", -500}, {"wheel", 500}}));
    ASSERT_TRUE(byName.count("wheel")) << occt.raw.dump();
    components.clear();
    for (const auto& [child, m] : byName["wheel"]->components) components.insert({child, m[3]});
    EXPECT_EQ(components, (std::multiset<std::pair<std::string, double>>{{"bolt", -10}, {"bolt", 10}, {"rim", 0}}));
  }
}

// Host texts only ever name files inside the output folder, and two products whose names give
// the same file name keep a file each.
TEST_F(PerPartFiles, FileNamesComeFromValidNamesAndNeverCollide) {
  for (const char* mode : {"2", "3"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Reset();
    QORStepSettings::Instance().Set("protocol", "AP214");
    QORStepSettings::Instance().Set("assembly_mode", mode);
    QORExchangeDesignBuilder b("names");
    auto& slash = b.AddProduct("a/b");
    slash.AddRepresentation("BoundaryRepresentation", "a/b");
    auto& plain = b.AddProduct("a_b");
    plain.AddRepresentation("BoundaryRepresentation", "a_b");
    auto& up = b.AddProduct("../up");
    up.AddRepresentation("BoundaryRepresentation", "../up");
    auto& group = b.AddProduct("g:1");
    group.AddInstance(slash, "s", "s");
    auto& top = b.AddProduct("top");
    top.AddInstance(group, "g", "g");
    top.AddInstance(plain, "p", "p");
    top.AddInstance(up, "u", "u");
    const fs::path folder = Folder(std::string("names") + mode);
    ASSERT_EQ(Export(b.Build(), folder / "top.stp"), S_OK);
    EXPECT_FALSE(fs::exists(folder.parent_path() / "up_Rep.stp"));
    const std::map<std::string, std::string> files = OutputFiles(folder);
    Names names;
    for (const auto& [name, text] : files) names.push_back(name);
    Names expected{"_._up_Rep.stp", "a_b_Rep.stp", "a_b_Rep_1.stp", "top.stp"};
    if (std::string(mode) == "3") expected.push_back("g_1.stp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Each file holds its own product, and the references tell the two apart.
    std::map<std::string, std::string> owner;
    for (const auto& [name, text] : files) {
      const stepcheck::File file = stepcheck::ReadText(text);
      EXPECT_TRUE(stepcheck::Check(file).empty()) << name;
      if (name.ends_with("_Rep.stp") || name.ends_with("_Rep_1.stp")) owner[name] = Texts(file, "PRODUCT", 0).at(0);
      for (const std::string& target : Texts(file, "DOCUMENT_FILE", 0)) EXPECT_TRUE(files.contains(target)) << target;
    }
    EXPECT_EQ(owner["_._up_Rep.stp"], "../up");
    std::set<std::string> twins{owner["a_b_Rep.stp"], owner["a_b_Rep_1.stp"]};
    EXPECT_EQ(twins, (std::set<std::string>{"a/b", "a_b"}));
  }
}

// A sub-assembly named like the output never replaces the root file, also when compressed.
TEST_F(PerPartFiles, NoFileReplacesTheRootFile) {
  for (const char* output : {"top.stp", "top.stpZ"}) {
    SCOPED_TRACE(output);
    Reset();
    QORStepSettings::Instance().Set("assembly_mode", "3");
    if (std::string(output).ends_with("Z")) QORStepSettings::Instance().Set("compress", "1");
    QORExchangeDesignBuilder b("top");
    auto& leaf = b.AddProduct("leaf");
    leaf.AddRepresentation("BoundaryRepresentation", "leaf");
    auto& inner = b.AddProduct("top");
    inner.AddInstance(leaf, "l", "l");
    auto& outer = b.AddProduct("outer");
    outer.AddInstance(inner, "i", "i");
    b.AddRoot(outer);
    const fs::path folder = Folder(std::string("root") + output);
    ASSERT_EQ(Export(b.Build(), folder / output), S_OK);
    const std::map<std::string, std::string> files = OutputFiles(folder);
    const std::string z = std::string(output).ends_with("Z") ? "Z" : "";
    Names names;
    for (const auto& [name, text] : files) names.push_back(name);
    EXPECT_EQ(names, (Names{"leaf_Rep.stp" + z, "top.stp" + z, "top_1.stp" + z}));
    EXPECT_EQ(Texts(stepcheck::ReadText(files.at(output)), "PRODUCT", 0), (Names{"outer", "top"}));
    EXPECT_EQ(Texts(stepcheck::ReadText(files.at(output)), "DOCUMENT_FILE", 0), Names{"top_1.stp" + z});
  }
}

// One part in modes 3 and 4: its own file is the result, under the output name; no root file.
TEST_F(PerPartFiles, ALonePartReachesTheOutputPath) {
  for (const char* mode : {"3", "4"})
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::string("mode ") + mode + (compress ? " compressed" : ""));
      Reset();
      QORStepSettings::Instance().Set("assembly_mode", mode);
      if (compress) QORStepSettings::Instance().Set("compress", "1");
      QORExchangeDesignBuilder b("alone");
      b.AddProduct("pin/2").AddRepresentation("BoundaryRepresentation", "pin");
      const fs::path folder = Folder(std::string("alone") + mode + (compress ? "z" : ""));
      const std::string output = compress ? "result.stpZ" : "result.stp";
      ASSERT_EQ(Export(b.Build(), folder / output), S_OK);
      const std::map<std::string, std::string> files = OutputFiles(folder);
      ASSERT_EQ(files.size(), 1u);
      ASSERT_TRUE(files.contains(output));
      const stepcheck::File file = stepcheck::ReadText(files.at(output));
      EXPECT_TRUE(stepcheck::Check(file).empty());
      EXPECT_EQ(Texts(file, "PRODUCT", 0), Names{"pin/2"});
    }
}

// AP203's schema cannot refer to another file: in the modes that split the structure the files
// are written, the output refers to none of them, and the save says so when it starts. The
// protocols that can refer, and the modes that keep one file, say nothing.
TEST_F(PerPartFiles, AP203SaysItsSplitFilesAreReferredToByNone) {
  struct Row {
    const char* protocol;
    const char* mode;
    bool told;
    std::size_t files;  // in the output folder
  };
  const Row rows[] = {
      {"AP203", "2", true, 5}, {"AP203", "3", true, 6}, {"AP203Ext", "2", true, 5},
      {"AP203", "0", false, 1}, {"AP214", "2", false, 5}, {"AP203E2", "3", false, 6},
  };
  const QORDXDesign design = BuildBike();
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.protocol) + " mode " + r.mode);
    Reset();
    QORStepSettings::Instance().Set("protocol", r.protocol);
    QORStepSettings::Instance().Set("assembly_mode", r.mode);
    QORExchangeErr* sink = QORExchangeErr::CreateInstance();
    sink->Clear();
    const fs::path folder = Folder("ap203_" + std::to_string(n++));
    ASSERT_EQ(Export(design, folder / "bike.stp"), S_OK);
    std::vector<std::string> told;
    for (const auto& m : sink->GetMessages())
      if (m.key == "QORStepMsg.Exp.NoFileReferences") told.push_back(m.Render().ToUTF8());
    if (r.told) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0], std::string("The protocol ") + r.protocol + " cannot refer to other files: in assembly mode " +
                             r.mode + " the geometry goes to files of its own that bike.stp does not refer to, so a "
                             "reader of bike.stp finds no geometry.");
    } else {
      EXPECT_TRUE(told.empty()) << told.front();
    }
    // What the message says of the files as written: the output names no other file exactly when told.
    const std::map<std::string, std::string> files = OutputFiles(folder);
    EXPECT_EQ(files.size(), r.files);
    const stepcheck::File root = stepcheck::ReadText(files.at("bike.stp"));
    const std::vector<std::string> faults = stepcheck::Check(root);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(Texts(root, "DOCUMENT_FILE", 0).empty(), r.told || r.files == 1);
  }
  QORExchangeErr::CreateInstance()->Clear();
}

}  // namespace
