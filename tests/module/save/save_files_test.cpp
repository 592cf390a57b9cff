// What a whole save leaves on disk, read back: for the shipped designs and odd ones (duplicate
// names, extra and nested roots, an empty design, assemblies of assemblies, one file name for two
// products) in every assembly mode, protocol and kind of output, every file passes the schema
// check, every reference names a file the save wrote and every product of the design is in a
// file; one compression rule for all files of a save; the roots of modes 3 and 4; the host's
// identifiers in modes 5 and 6. Also what a save does when it cannot finish: a cancel through
// the progress controller, a folder in the way, a full disk: the failure is answered and no file
// is left behind, an existing target stays as it was. And the progress steps a save reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORDXFileSystem.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORMathTransformation.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "QORStepVisibilityMngr.h"
#include "module/FileReadBack.h"
#include "module/WriteFaults.h"
#include "module/save/SaveTestSupport.h"
#include "checks/StepCheck.h"
#ifdef STEPEXPORT_OCCT_CHECK
#include "checks/OcctCheck.h"
#endif

namespace fs = std::filesystem;
using readback::OutputFiles;
using Names = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

namespace {

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

QORMathTransformation Move(double x, double y, double z) { return QORMathTransformation(QORMathVector(x, y, z)); }

// Two products named "a" with geometry and one without, a product whose own name is "a_1", a
// sub-assembly placing a part used at the top too, names that give the same file name, a product
// named like another in another letter case.
QORDXDesign Duplicates() {
  QORExchangeDesignBuilder b("duplicates");
  auto& a1 = b.AddProduct("a");
  a1.AddRepresentation("BoundaryRepresentation", "a");
  auto& a2 = b.AddProduct("a");
  a2.AddRepresentation("BoundaryRepresentation", "a");
  auto& a3 = b.AddProduct("a", "B");
  auto& underscore = b.AddProduct("a_1");
  underscore.AddRepresentation("BoundaryRepresentation", "a_1");
  auto& slash = b.AddProduct("b/c");
  slash.AddRepresentation("BoundaryRepresentation", "b/c");
  auto& plain = b.AddProduct("b_c");
  plain.AddRepresentation("BoundaryRepresentation", "b_c");
  auto& upper = b.AddProduct("A");
  upper.AddRepresentation("BoundaryRepresentation", "A");
  auto& deep = b.AddProduct("deep");
  deep.AddInstance(slash, "d1", "d1");
  auto& sub = b.AddProduct("sub");
  sub.AddInstance(a1, "s1", "s1");
  sub.AddInstance(deep, "s2", "s2");
  auto& top = b.AddProduct("top");
  top.AddInstance(a1, "i1", "i1");
  top.AddInstance(a2, "i2", "i2", Move(10, 0, 0));
  top.AddInstance(underscore, "i3", "i3");
  top.AddInstance(a3, "i4", "i4", Move(1, 2, 3));
  top.AddInstance(sub, "i5", "i5");
  top.AddInstance(plain, "i6", "i6");
  top.AddInstance(upper, "i7", "i7");
  return b.Build();
}

// Explicit roots: a sub-assembly, the top that places it, and a part that no instance places.
QORDXDesign ExtraRoots() {
  QORExchangeDesignBuilder b("roots");
  auto& pin = b.AddProduct("pin");
  pin.AddRepresentation("BoundaryRepresentation", "pin");
  auto& hinge = b.AddProduct("hinge");
  hinge.AddInstance(pin, "p1", "p1");
  hinge.AddInstance(pin, "p2", "p2", Move(5, 0, 0));
  auto& top = b.AddProduct("top");
  top.AddInstance(hinge, "h", "h", Move(0, 0, 100));
  auto& spare = b.AddProduct("spare");
  spare.AddRepresentation("BoundaryRepresentation", "spare");
  b.AddRoot(hinge).AddRoot(top).AddRoot(spare);
  return b.Build();
}

// A root whose children are all assemblies, whose parts share one host file name.
QORDXDesign AssembliesOfAssemblies() {
  QORExchangeDesignBuilder b("assemblies");
  auto& p = b.AddProduct("p");
  p.SetFileName("same.stp");
  p.AddRepresentation("BoundaryRepresentation", "p");
  auto& q = b.AddProduct("q");
  q.SetFileName("same.stp");
  q.AddRepresentation("BoundaryRepresentation", "q");
  auto& u = b.AddProduct("u");
  u.AddInstance(p, "y", "y");
  auto& v = b.AddProduct("v");
  v.AddInstance(q, "w", "w");
  auto& t = b.AddProduct("t");
  t.AddInstance(u, "x", "x");
  t.AddInstance(v, "z", "z", Move(0, 50, 0));
  return b.Build();
}

// 300 parts placed in one assembly: a root file larger than a small disk.
QORDXDesign ManyParts() {
  QORExchangeDesignBuilder b("many");
  auto& top = b.AddProduct("top");
  for (int i = 0; i < 300; ++i) {
    auto& p = b.AddProduct("part" + std::to_string(i));
    p.AddRepresentation("BoundaryRepresentation", "part");
    top.AddInstance(p, "i" + std::to_string(i), "i", Move(i, 0, 0));
  }
  return b.Build();
}

QORDXDesign Empty() { return QORExchangeDesignBuilder("empty").Build(); }

QORDXDesign DesignFile(const char* name) {
  std::string error;
  QORDXDesign design = LoadDesignFile((kDesigns / name).string(), error);
  EXPECT_TRUE(design) << error;
  return design;
}

// The PRODUCT identifiers of a design, as the host gives them.
std::multiset<std::string> DesignProducts(const QORDXDesign& design) {
  std::multiset<std::string> ids;
  QORIExchangeRepresentation_var structure;
  QORIExchangeProductRepresentation_var products;
  if (design->GetRepresentation(kQORProductStructureRepresentation, structure) == S_OK) products = structure;
  std::set<const void*> seen;
  std::vector<QORIExchangeProduct_var> open;
  QORListValQORIExchangeProduct_var roots;
  if (products) products->GetRootProducts(roots);
  for (const auto& root : roots) open.push_back(root);
  while (!open.empty()) {
    QORIExchangeProduct_var product = open.back();
    open.pop_back();
    if (!seen.insert(product.Get()).second) continue;
    QORUnicodeString id, version, name, description, nomenclature;
    int source = 0;
    product->GetProductInformation(id, version, name, description, nomenclature, source);
    ids.insert(id.ToUTF8());
    QORListValQORIExchangeProductInstance_var instances;
    product->GetProductInstances(instances);
    for (const auto& instance : instances) {
      QORIExchangeProduct_var child;
      instance->GetReferenceProduct(child);
      open.push_back(child);
    }
  }
  return ids;
}

Names Texts(const stepcheck::File& file, const char* entity, std::size_t param) {
  Names texts;
  for (const stepcheck::Instance* i : file.ByEntity(entity)) texts.push_back(i->Params(entity).at(param).As<std::string>());
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Names of the files of a folder, archives as "archive/member", folders as "name/".
Names Listing(const Files& files) {
  Names names;
  for (const auto& [name, text] : files) names.push_back(name);
  return names;
}

// What a folder holds, archives unopened, folders as "name/".
Names Entries(const fs::path& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFiles : public savetest::SaveTest {
 protected:
  static void Settings(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Reset();
    for (const auto& [key, value] : pairs) ASSERT_EQ(QORStepSettings::Instance().Set(key, value), S_OK) << key;
  }
};

// Every Part 21 file of an output: valid, each reference naming a file of the output as written.
// The products found in the files are added to `products`.
void CheckFiles(const Files& files, const std::string& archive, std::set<std::string>& products) {
  for (const auto& [name, text] : files) {
    if (name.ends_with("stpa.ini")) continue;
    SCOPED_TRACE(name);
    const stepcheck::File file = stepcheck::ReadText(text);
    const std::vector<std::string> faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    for (const std::string& target : Texts(file, "DOCUMENT_FILE", 0))
      EXPECT_TRUE(files.contains(archive + target)) << "refers to " << target << ", which the save did not write";
    for (const std::string& id : Texts(file, "PRODUCT", 0)) products.insert(id);
  }
}

TEST_F(SaveFiles, EveryDesignModeAndProtocolWritesValidFilesWhoseReferencesResolve) {
  const std::pair<const char*, std::function<QORDXDesign()>> designs[] = {
      {"demo", [] { return BuildBuiltInDesign("demo"); }},
      {"single-part", [] { return DesignFile("single-part.json"); }},
      {"two-level-assembly", [] { return DesignFile("two-level-assembly.json"); }},
      {"properties-material-pdm", [] { return DesignFile("properties-material-pdm.json"); }},
      {"duplicates", Duplicates},
      {"extra roots", ExtraRoots},
      {"assemblies of assemblies", AssembliesOfAssemblies},
      {"empty", Empty},
  };
  struct Output {
    const char* name;
    bool compress;
  };
  const Output outputs[] = {{"out.stp", false}, {"out.stpZ", false}, {"out.stpa", false}, {"out.stp", true}};
  int n = 0;
  for (const auto& [label, build] : designs) {
    const QORDXDesign design = build();
    ASSERT_TRUE(design);
    const std::multiset<std::string> expected = DesignProducts(design);
    for (const char* protocol : {"AP203", "AP214", "AP242E4"})
      for (const char* mode : {"0", "1", "2", "3", "4", "5", "6"})
        for (const Output& output : outputs) {
          SCOPED_TRACE(std::string(label) + " " + protocol + " mode " + mode + " " + output.name +
                       (output.compress ? " compressed" : ""));
          Settings({{"protocol", protocol}, {"assembly_mode", mode}, {"compress", output.compress ? "1" : "0"}});
          const fs::path folder = Folder("case" + std::to_string(n++));
          ASSERT_EQ(Export(design, folder / output.name), S_OK);
          const Files files = OutputFiles(folder);
          const std::string archive = std::string(output.name).ends_with(".stpa") ? std::string(output.name) + "/" : "";
          std::set<std::string> products;
          CheckFiles(files, archive, products);
          // Mode 4 writes the top level only (the root's components, not their own structure).
          if (std::string(mode) == "4") continue;
          for (const std::string& id : expected) EXPECT_TRUE(products.contains(id)) << id << " is in no file";
        }
  }
}

// compress=1 and a ".stpZ" output are one rule: every Part 21 file of the save is compressed and
// named ".stpZ", the output included, and the references name the files so.
TEST_F(SaveFiles, OneCompressionRuleForEveryFileOfASave) {
  const QORDXDesign design = DesignFile("two-level-assembly.json");
  struct Case {
    const char* mode;
    const char* output;
    bool compress;
    Names files;
  };
  const Case cases[] = {
      {"2", "hinge.stp", true, {"hinge.stpZ", "pin_Rep.stpZ", "plate_Rep.stpZ"}},
      {"2", "hinge.stpZ", false, {"hinge.stpZ", "pin_Rep.stpZ", "plate_Rep.stpZ"}},
      {"3", "hinge.stp", true, {"hinge.stpZ", "pin_Rep.stpZ", "plate_Rep.stpZ"}},
      {"5", "hinge.stpZ", false, {"hinge.stpZ", "pin_Rep.stpZ", "plate_Rep.stpZ"}},
      {"2", "hinge.stp", false, {"hinge.stp", "pin_Rep.stp", "plate_Rep.stp"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " " + c.output + (c.compress ? " compressed" : ""));
    Settings({{"assembly_mode", c.mode}, {"compress", c.compress ? "1" : "0"}});
    const fs::path folder = Folder("z" + std::to_string(n++));
    ASSERT_EQ(Export(design, folder / c.output), S_OK);
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
      // Compressed means gzip, whatever reads the name.
      const std::string head = readback::ReadAll(entry.path()).substr(0, 2);
      EXPECT_EQ(head == "\x1f\x8b", names.back().ends_with("Z")) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files);
    const Files files = OutputFiles(folder);
    std::set<std::string> products;
    CheckFiles(files, "", products);
    const stepcheck::File root = stepcheck::ReadText(files.at(c.files.front()));
    EXPECT_EQ(Texts(root, "DOCUMENT_FILE", 0), Names(c.files.begin() + 1, c.files.end()));
  }
}

// Modes 3 and 4 put every root into the root file once: a root part that no instance places
// with the reference to its geometry file, a sub-assembly that is a root and a component of
// another root with its own components, once.
TEST_F(SaveFiles, ModesThreeAndFourKeepEveryRootOnce) {
  const QORDXDesign design = ExtraRoots();
  for (const char* mode : {"3", "4"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Settings({{"assembly_mode", mode}});
    const fs::path folder = Folder(std::string("roots") + mode);
    ASSERT_EQ(Export(design, folder / "top.stp"), S_OK);
    const Files files = OutputFiles(folder);
    const bool three = std::string(mode) == "3";
    EXPECT_EQ(Listing(files), three ? (Names{"pin_Rep.stp", "spare_Rep.stp", "top.stp"})
                                    : (Names{"spare_Rep.stp", "top.stp"}));
    const stepcheck::File root = stepcheck::ReadText(files.at("top.stp"));
    EXPECT_TRUE(stepcheck::Check(root).empty());
    EXPECT_EQ(Texts(root, "PRODUCT", 0), (Names{"hinge", "pin", "spare", "top"}));
    // The hinge's two pins and the top's hinge, each once.
    EXPECT_EQ(root.ByEntity("NEXT_ASSEMBLY_USAGE_OCCURRENCE").size(), 3u);
    EXPECT_EQ(Texts(root, "DOCUMENT_FILE", 0), three ? (Names{"pin_Rep.stp", "spare_Rep.stp"}) : Names{"spare_Rep.stp"});
#ifdef STEPEXPORT_OCCT_CHECK
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((folder / "top.stp").string());
    EXPECT_EQ(occt.read, "done") << occt.FailText();
    std::map<std::string, const stepcheck::OcctProduct*> byName;
    for (const auto& p : occt.products) byName[p.name] = &p;
    ASSERT_TRUE(byName.count("top") && byName.count("hinge") && byName.count("spare")) << occt.raw.dump();
    ASSERT_EQ(byName["top"]->components.size(), 1u);
    EXPECT_EQ(byName["top"]->components[0].first, "hinge");
    EXPECT_EQ(byName["top"]->components[0].second[11], 100.0);
    std::multiset<double> pins;
    for (const auto& [child, m] : byName["hinge"]->components) {
      EXPECT_EQ(child, "pin");
      pins.insert(m[3]);
    }
    EXPECT_EQ(pins, (std::multiset<double>{0.0, 5.0}));
#endif
  }
}

// Modes 5 and 6 keep the host's identifiers, duplicates too; the file names are what is made
// unique: two products naming one file get a file each, and every reference names a file of
// the save.
TEST_F(SaveFiles, ModesFiveAndSixKeepTheHostIdentifiers) {
  for (const char* mode : {"5", "6"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Settings({{"assembly_mode", mode}});
    const fs::path folder = Folder(std::string("pdm") + mode);
    ASSERT_EQ(Export(Duplicates(), folder / "top.stp"), S_OK);
    Files files = OutputFiles(folder);
    const stepcheck::File root = stepcheck::ReadText(files.at("top.stp"));
    Names ids = Texts(root, "PRODUCT", 0);
    ids.erase(std::remove(ids.begin(), ids.end(), "ID"), ids.end());  // mode 6's documents
    EXPECT_EQ(ids, (Names{"A", "a", "a", "a", "a_1", "b/c", "b_c", "deep", "sub", "top"}));

    ASSERT_EQ(Export(AssembliesOfAssemblies(), folder / "t.stp"), S_OK);
    files = OutputFiles(folder);
    EXPECT_TRUE(files.contains("same.stp") && files.contains("same_1.stp"));
    std::set<std::string> products;
    CheckFiles(files, "", products);
    const stepcheck::File t = stepcheck::ReadText(files.at("t.stp"));
    EXPECT_EQ(Texts(t, "DOCUMENT_FILE", 0), (Names{"same.stp", "same_1.stp"}));
    EXPECT_NE(Texts(stepcheck::ReadText(files.at("same.stp")), "PRODUCT", 0),
              Texts(stepcheck::ReadText(files.at("same_1.stp")), "PRODUCT", 0));
#ifdef STEPEXPORT_OCCT_CHECK
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((folder / "t.stp").string());
    EXPECT_EQ(occt.read, "done") << occt.FailText();
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
#endif
  }
}

// The progress of a save: the range is the number of steps, each step moves the value by one
// (products of the product pass, representations of the geometry pass and their own files,
// assemblies of the per-assembly pass), the text names the product being written; the value
// reaches the end of the range.
TEST_F(SaveFiles, ASaveReportsItsProgressSteps) {
  struct Case {
    const char* mode;
    int steps;
  };
  // Demo: three products, two representations (casing, shaft), one assembly (the gearbox).
  const Case cases[] = {{"0", 5}, {"2", 5}, {"3", 5}, {"4", 3}, {"6", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    Settings({{"assembly_mode", c.mode}});
    QORDisplayAdvController progress;
    std::vector<double> values;
    std::set<std::string> texts;
    progress.SetCallback([&](const QORDisplayAdvController& p) {
      values.push_back(p.GetProgress());
      texts.insert(p.GetText().ToUTF8());
      // The visibility manager of the save is there while the save runs.
      EXPECT_NE(QORStepVisibilityMngr::GetInstance(), nullptr);
    });
    QORDisplayAdvController::SetCurrentController(&progress);
    const fs::path folder = Folder(std::string("progress") + c.mode);
    ASSERT_EQ(Export(BuildBuiltInDesign("demo"), folder / "demo.stp"), S_OK);
    QORDisplayAdvController::SetCurrentController(nullptr);
    EXPECT_EQ(QORStepVisibilityMngr::GetInstance(), nullptr);  // deleted with the save
    EXPECT_EQ(progress.GetMaximum(), double(c.steps));
    EXPECT_EQ(progress.GetProgress(), double(c.steps));
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i] - values[i - 1], 1.0);
    EXPECT_TRUE(texts.contains("gearbox"));
  }
}

// The progress a host sees of a multi-part save only grows: what a representation's document
// reports within its step stays within that step's share, and the step ends where the next one
// begins. Also for IFC, which has steps of its own.
TEST_F(SaveFiles, TheProgressOfASaveOnlyGrows) {
  struct Case {
    const char* design;  // a built-in design, or a file of the shipped designs
    const char* protocol;
    const char* mode;
    const char* output;
  };
  const Case cases[] = {
      {"demo", "AP214", "0", "out.stp"},          {"demo", "AP214", "2", "out.stp"},
      {"demo", "AP242E4", "3", "out.stpZ"},       {"two-level-assembly.json", "AP214", "2", "out.stp"},
      {"two-level-assembly.json", "AP203", "4", "out.stp"}, {"demo", "IFC4", "0", "out.ifc"},
      // The XML saves write a Part 21 file per part on the way.
      {"demo", "AP242E4", "0", "out.stpx"},       {"two-level-assembly.json", "AP214", "3", "out.stpxZ"},
      {"demo", "AP214", "0", "out.stpA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " " + c.protocol + " mode " + c.mode);
    Settings({{"protocol", c.protocol}, {"assembly_mode", c.mode}});
    const QORDXDesign design =
        std::string(c.design).ends_with(".json") ? DesignFile(c.design) : BuildBuiltInDesign(c.design);
    QORDisplayAdvController progress;
    std::vector<double> values;
    progress.SetCallback([&](const QORDisplayAdvController& p) { values.push_back(p.GetProgress()); });
    QORDisplayAdvController::SetCurrentController(&progress);
    const fs::path folder = Folder(std::string("grows") + c.protocol + c.mode);
    ASSERT_EQ(Export(design, folder / c.output), S_OK);
    QORDisplayAdvController::SetCurrentController(nullptr);
    ASSERT_GT(values.size(), 2u);
    EXPECT_EQ(values.back(), progress.GetMaximum());
    for (std::size_t i = 1; i < values.size(); ++i)
      EXPECT_GE(values[i], values[i - 1]) << "value " << i << " of " << values.size();
  }
}

// A cancel through the progress controller, at any step of a save: the export stops, answers
// the failure, and the output folder holds what it held before, an older target unchanged.
TEST_F(SaveFiles, ACancelledExportLeavesNoFile) {
  const QORDXDesign design = BuildBuiltInDesign("demo");
  int n = 0;
  for (const char* mode : {"0", "2", "3", "5"})
    for (const char* output : {"demo.stp", "demo.stpZ", "demo.stpa"})
      for (int after : {1, 3, 5}) {
        SCOPED_TRACE(std::string("mode ") + mode + " " + output + " cancelled after step " + std::to_string(after));
        Settings({{"assembly_mode", mode}});
        const fs::path folder = Folder("cancel" + std::to_string(n++));
        std::ofstream(folder / output) << "an older file";
        QORDisplayAdvController progress;
        progress.SetCallback([&](const QORDisplayAdvController& p) {
          if (p.GetProgress() >= after) progress.RequestInterrupt();
        });
        QORDisplayAdvController::SetCurrentController(&progress);
        const HRESULT hr = Export(design, folder / output);
        QORDisplayAdvController::SetCurrentController(nullptr);
        EXPECT_EQ(hr, E_ABORT);
        EXPECT_EQ(Entries(folder), Names{output});
        EXPECT_EQ(readback::ReadAll(folder / output), "an older file");
      }
}

// A file of the save that cannot be written fails the whole save: a folder in the way of a part
// file, or a disk that fills up. Nothing new is left, an older target stays as it was.
TEST_F(SaveFiles, AFailedWriteLeavesNoFileBehind) {
  const QORDXDesign design = DesignFile("two-level-assembly.json");
  for (const char* mode : {"2", "3"})
    for (const char* output : {"hinge.stp", "hinge.stpZ", "hinge.stpa"}) {
      SCOPED_TRACE(std::string("mode ") + mode + " " + output);
      Settings({{"assembly_mode", mode}});
      const fs::path folder = Folder(std::string("inway") + mode + output);
      const std::string part = std::string(output).ends_with("Z") ? "pin_Rep.stpZ" : "pin_Rep.stp";
      fs::create_directory(folder / part);
      std::ofstream(folder / output) << "an older file";
      const HRESULT hr = Export(design, folder / output);
      if (std::string(output).ends_with(".stpa")) {
        // The part is a member of the archive: the folder is not in its way.
        EXPECT_EQ(hr, S_OK);
        continue;
      }
      EXPECT_TRUE(FAILED(hr));
      Names expected{output, part + "/"};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Entries(folder), expected);
      EXPECT_EQ(readback::ReadAll(folder / output), "an older file");
    }

  // A disk that fills up: a small file system of its own, else a limit on the size of every file
  // (the root file, the largest, is the one that fails).
  const QORDXDesign many = ManyParts();
  for (const char* mode : {"0", "2"})
    for (const char* output : {"many.stp", "many.stpZ", "many.stpa"}) {
      SCOPED_TRACE(std::string("full disk, mode ") + mode + " " + output);
      Settings({{"assembly_mode", mode}});
      const fs::path folder = dir_ / (std::string("full") + mode + output);
      const writefaults::SmallFileSystem disk(folder, 16 * 1024);
      {
        std::unique_ptr<writefaults::FileSizeLimit> limit;
        if (!disk.Mounted()) limit = std::make_unique<writefaults::FileSizeLimit>(12 * 1024);
        EXPECT_TRUE(FAILED(Export(many, folder / output)));
      }
      EXPECT_EQ(Entries(folder), Names{});
    }
}

// A save killed with SIGKILL leaves its staging folder beside the target (named after its
// process), half written, or half moved into place, when it died while committing: then some
// files of the folder are new and the others old. The next save into that folder removes what
// the dead save staged there, and leaves only its own complete files.
TEST_F(SaveFiles, ASaveAfterAKilledOneLeavesOnlyItsCompleteFiles) {
  Settings({{"assembly_mode", "2"}});
  const QORDXDesign design = DesignFile("two-level-assembly.json");
  const fs::path reference = Folder("reference");
  ASSERT_EQ(Export(design, reference / "hinge.stp"), S_OK);
  const Names expected = Entries(reference);
  ASSERT_GT(expected.size(), 2u);
  const auto stagingFolders = [](const fs::path& folder) {
    Names staged;
    for (const std::string& name : Entries(folder))
      if (name.starts_with("qor_")) staged.push_back(name);
    return staged;
  };

  // The child dies by SIGKILL at the point `die` makes it; the parent sees the signal.
  const auto killed = [](const std::function<void()>& die) {
    const pid_t child = ::fork();
    if (child == 0) {
      die();
      ::_exit(0);  // not reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };

  for (const bool whileMoving : {false, true}) {
    SCOPED_TRACE(whileMoving ? "killed while moving its files into place" : "killed while writing its files");
    const fs::path folder = Folder(whileMoving ? "moving" : "writing");
    for (const std::string& name : expected) std::ofstream(folder / name) << "an older file";
    ASSERT_TRUE(killed([&] {
      if (!whileMoving) {
        // Dies in the geometry pass, with part files staged and the target not yet written.
        QORDisplayAdvController progress;
        progress.SetCallback([](const QORDisplayAdvController& p) {
          if (p.GetMaximum() > 0 && p.GetProgress() >= p.GetMaximum() - 1.0) ::raise(SIGKILL);
        });
        QORDisplayAdvController::SetCurrentController(&progress);
        Export(design, folder / "hinge.stp");
        return;
      }
      // What the save leaves when it dies between two moves of its commit: a staging folder of
      // its own with the files not yet moved, the others already in place.
      QORDXFileSystem::UniquePath staging = QORDXFileSystem::GetUniqueTemporaryDir(folder.string().c_str());
      const fs::path staged = staging.Release().ToUTF8();
      for (std::size_t i = 0; i < expected.size(); ++i) {
        fs::copy_file(reference / expected[i], staged / expected[i]);
        if (i % 2 == 0) fs::rename(staged / expected[i], folder / expected[i]);
      }
      ::raise(SIGKILL);
    }));
    ASSERT_EQ(stagingFolders(folder).size(), 1u) << "the dead save's staging folder is left";

    ASSERT_EQ(Export(design, folder / "hinge.stp"), S_OK);
    EXPECT_EQ(Entries(folder), expected);
    EXPECT_TRUE(stagingFolders(folder).empty());
    for (const std::string& name : expected) {
      SCOPED_TRACE(name);
      const std::string text = readback::ReadAll(folder / name);
      ASSERT_NE(text, "an older file");
      const std::vector<std::string> faults = stepcheck::Check(stepcheck::ReadText(text));
      EXPECT_TRUE(faults.empty()) << faults.front();
    }
  }
}

// The staging folders of running saves stay: this process's, another one's whose process runs,
// an ended process's of another host (whose numbers are not this host's), and any folder whose
// name does not say it is a staging folder.
TEST_F(SaveFiles, ASaveLeavesTheStagingFoldersOfRunningSaves) {
  const fs::path folder = Folder("running");
  QORDXFileSystem::UniquePath mine = QORDXFileSystem::GetUniqueTemporaryDir(folder.string().c_str());
  const std::string parentName = fs::path(mine.Path().ToUTF8()).filename().string();
  const std::string pid = std::to_string(::getpid());
  // The parent process (the test runner's) runs: a folder named after it stays.
  std::string running = parentName;
  running.replace(4, pid.size(), std::to_string(::getppid()));
  // A child that has ended: its folder of this host goes, its folder of another host stays.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  std::string ended = parentName;
  ended.replace(4, pid.size(), std::to_string(child));
  fs::create_directory(folder / ended);
  const std::string otherHost = "qor_" + std::to_string(child) + "_other-host_abcdef";
  Names kept = {parentName + "/", running + "/", otherHost + "/", "qor_12ab_host_XXXXXX/", "qor_notes/"};
  for (const std::string& name : kept) fs::create_directory(folder / name.substr(0, name.size() - 1));
  std::ofstream(folder / "qor_1_file") << "a file";
  kept.push_back("qor_1_file");
  Settings({});
  ASSERT_EQ(Export(BuildBuiltInDesign("demo"), folder / "demo.stp"), S_OK);
  kept.push_back("demo.stp");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(folder), kept);
}

// A tessellated part whose mesh file is large: a face of a fine irregular grid.
QORDXDesign LargeMesh() {
  std::string vertices, triangles;
  constexpr int n = 60;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      vertices += (vertices.empty() ? "[" : ",[") + std::to_string(i * 0.3719 + j * 0.0013) + "," +
                  std::to_string(j * 0.4127 - i * 0.0017) + "," + std::to_string((i * 7 + j * 13) % 97 * 0.0101) + "]";
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      const int a = i * n + j, b = a + 1, c = a + n, d = c + 1;
      triangles += (triangles.empty() ? "" : ",") + ("[" + std::to_string(a) + "," + std::to_string(b) + "," +
                                                      std::to_string(d) + "],[" + std::to_string(a) + "," +
                                                      std::to_string(d) + "," + std::to_string(c) + "]");
    }
  std::string error;
  QORDXDesign design = ReadDesignText(
      R"({"name": "grid", "products": [{"id": "grid", "name": "grid", "representations": [
         {"type": "TessellatedRepresentation", "name": "grid", "nodes": [
           {"kind": "face", "vertices": [)" + vertices + R"(], "normals": [[0, 0, 1]], "triangles": [)" + triangles +
          R"(]}]}]}]})",
      error);
  EXPECT_TRUE(design) << error;
  return design;
}

// A full disk fails the save with a message that names the file it could not write and why, for
// every kind of file: a plain, compressed or archived Part 21 file and the host's mesh file.
TEST_F(SaveFiles, AFullDiskSaysWhichFileAndWhy) {
  const QORDXDesign many = ManyParts();
  const QORDXDesign mesh = LargeMesh();
  struct Row {
    const QORDXDesign& design;
    const char* output;
    const char* file;  // the file the message names
  };
  const Row rows[] = {
      {many, "many.stp", "many.stp"},         {many, "many.stpZ", "many.stpZ"}, {many, "many.stpa", "many.stp"},
      {mesh, "grid.stp", "grid_Rep.qrml"},    {mesh, "grid.stpZ", "grid_Rep.qrmlZ"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.output);
    Settings({{"protocol", "AP214"}});
    QORExchangeErr* sink = QORExchangeErr::CreateInstance();
    sink->Clear();
    const fs::path folder = dir_ / (std::string("disk_") + r.output);
    const writefaults::SmallFileSystem disk(folder, 16 * 1024);
    {
      // Where no file system can be mounted, a limit on the size of every file stands in.
      std::unique_ptr<writefaults::FileSizeLimit> limit;
      if (!disk.Mounted()) limit = std::make_unique<writefaults::FileSizeLimit>(12 * 1024);
      EXPECT_TRUE(FAILED(Export(r.design, folder / r.output)));
    }
    std::vector<std::string> said;
    for (const auto& m : sink->GetMessages())
      if (m.key == "QORStepMsg.Exp.FileNotWritten") said.push_back(m.Render().ToUTF8());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(std::string("File ") + r.file + " could not be written")) << said[0];
    const std::string cause = disk.Mounted() ? "Cause: No space left on device." : "Cause: File too large.";
    EXPECT_TRUE(said[0].ends_with(cause)) << said[0];
    EXPECT_EQ(Entries(folder), Names{});
  }
  QORExchangeErr::CreateInstance()->Clear();
}

}  // namespace
