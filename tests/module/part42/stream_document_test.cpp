// The output document of STEP persistence mode: a stored STEP stream copied to its target, in
// the target's form (plain, gzip, or the one member of a zip archive), with its report message;
// the temporary folder and the target's folder hold nothing of a conversion afterwards; a failed
// copy leaves an existing target as it was. And whole exports in persistence mode: every
// representation's file is its stream's Part 21 text byte for byte, every reference of the
// product structure names a written file, every file passes the schema check, OpenCASCADE reads
// the root file with the files it refers to; a missing or invalid stream fails the export and
// leaves no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QORDXFileSystem.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeMemAnnotation.h"
#include "QORMathTransformation.h"
#include "QORSTEPOutputDocStreamGeo.h"
#include "QORSysZipFile.h"
#include "checks/OcctCheck.h"
#include "module/FileReadBack.h"
#include "module/OutputFolderCheck.h"
#include "module/ScopedEnv.h"
#include "module/part42/Part42TestSupport.h"

namespace {

namespace fs = std::filesystem;
using part42test::Part42Export;
using readback::Gunzip;
using readback::ReadAll;
using testenv::ScopedEnv;

const fs::path kCube = fs::path(__FILE__).parent_path() / "../../../examples/designs/cube.json";

// A stored stream of type "stpZ" whose write gives a zip archive of one member, under a folder
// of the archive and a name of its own.
class ZippedStream final : public QORExchangeMemStreamRepresentation {
 public:
  explicit ZippedStream(std::string text) : QORExchangeMemStreamRepresentation("zipped", "stpZ", 2, std::move(text)) {}
  HRESULT WriteStream(const QORUnicodeString& folder, const QORUnicodeString& fileName) override {
    const fs::path member = fs::path(folder.ToUTF8()) / "member.stp";
    std::ofstream(member, std::ios::binary) << Text();
    QORSysZipFile zip;
    const QORUnicodeString archive = (fs::path(folder.ToUTF8()) / fileName.ToUTF8()).string();
    HRESULT hr = zip.OpenZip(archive, QORSysZipFile::kCreate);
    if (SUCCEEDED(hr)) hr = zip.AddFile(member.string(), "inner/original.stp", 6);
    if (SUCCEEDED(hr)) hr = zip.Close(0);
    fs::remove(member);
    return hr;
  }

 protected:
  ~ZippedStream() override = default;
};

// A stream that says "stpZ" but writes its text as it is: no conversion can read it.
class MislabelledStream final : public QORExchangeMemStreamRepresentation {
 public:
  explicit MislabelledStream(std::string text)
      : QORExchangeMemStreamRepresentation("mislabelled", "stpZ", 2, std::move(text)) {}
  HRESULT WriteStream(const QORUnicodeString& folder, const QORUnicodeString& fileName) override {
    std::ofstream(fs::path(folder.ToUTF8()) / fileName.ToUTF8(), std::ios::binary) << Text();
    return S_OK;
  }

 protected:
  ~MislabelledStream() override = default;
};

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The document alone, its stream in an input document of its own; "QORTemp" names a folder of
// the test's.
class StreamDocument : public Part42Export {
 protected:
  void SetUp() override {
    Part42Export::SetUp();
    fs::create_directories(temp_ = dir_ / "QORTemp");
    fs::create_directories(out_ = dir_ / "out");
    qorTemp_.emplace("QORTemp", temp_.string());
  }
  void TearDown() override {
    qorTemp_.reset();
    Part42Export::TearDown();
  }
  // Imports the stream and saves it as `target` of the output folder.
  HRESULT Save(const QORIExchangeRepresentation_var& stream, const std::string& target) {
    QORExchangeDesignBuilder design("streamed");
    if (stream) design.Document().SetRepresentation(kQORStreamRepresentation, stream);
    QORIExchangeInputDocument_var input = design.Build();
    auto document = QORMake<QORSTEPOutputDocStreamGeo>();
    const HRESULT imported = document->Import(input);
    EXPECT_EQ(imported, stream ? S_OK : E_FAIL);
    const QORUnicodeString path = (out_ / target).string();
    return document->SaveAs(&path);
  }
  static std::string ReportText() { return QORReportAdapter::GetInstance()->GetText().ToUTF8(); }
  static long long References(int status) { return QORReportAdapter::GetInstance()->GetCount("EXTERNAL REFERENCES", status); }

  fs::path temp_, out_;
  std::optional<ScopedEnv> qorTemp_;
};

const std::string kText = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\n"
                          "END-ISO-10303-21;\n";

QORIExchangeRepresentation_var Stream(const char* type, int state, const std::string& text = kText) {
  return QORMake<QORExchangeMemStreamRepresentation>("stream", type, state, text).Get();
}

bool IsGzip(const fs::path& file) {
  const std::string bytes = ReadAll(file);
  return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

TEST_F(StreamDocument, EveryStreamReachesItsTargetInTheTargetsForm) {
  struct Case {
    const char* what;
    QORIExchangeRepresentation_var stream;
    const char* target;
  };
  const Case cases[] = {
      {"plain to plain", Stream("stp", 2), "a_Rep.stp"},
      {"gzip to plain", Stream("stpZ", 2), "b_Rep.stp"},
      {"plain to compressed", Stream("stp", 2), "c_Rep.stpZ"},
      {"gzip to compressed", Stream("stpZ", 2), "d_Rep.stpZ"},
      {"zip of one member to plain", QORMake<ZippedStream>(kText).Get(), "e_Rep.stp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QORReportAdapter::GetInstance()->Clear();
    ASSERT_EQ(Save(c.stream, c.target), S_OK) << ReportText();
    const fs::path target = out_ / c.target;
    // The target's form, and the stream's text byte for byte.
    const bool compressed = std::string(c.target).ends_with("Z");
    EXPECT_EQ(IsGzip(target), compressed);
    EXPECT_EQ(compressed ? Gunzip(target) : ReadAll(target), kText);
    EXPECT_EQ(ReportText(), "Representation file " + fs::path(c.target).stem().string() + " written.");
    EXPECT_EQ(References(1), 1);
    EXPECT_EQ(References(0), 0);
    // Nothing of the copy is left beside the target or in the temporary folder.
    EXPECT_EQ(Listing(temp_), std::vector<std::string>{});
  }
  EXPECT_EQ(Listing(out_), (std::vector<std::string>{"a_Rep.stp", "b_Rep.stp", "c_Rep.stpZ", "d_Rep.stpZ", "e_Rep.stp"}));
}

TEST_F(StreamDocument, AStreamThatCannotBeCopiedFailsWithItsMessageAndWritesNothing) {
  struct Case {
    const char* what;
    QORIExchangeRepresentation_var stream;
    const char* target;
    const char* message;
  };
  const char* none = "Representation file x_Rep not written: there is no STEP stream to copy.";
  const char* invalid = "Representation file x_Rep not written: the STEP stream is invalid.";
  const Case cases[] = {
      {"invalid stream", Stream("stp", 0), "x_Rep.stp", invalid},
      {"no stream available", Stream("stp", 1), "x_Rep.stp", none},
      {"a type that is no STEP stream", Stream("igs", 0), "x_Rep.stp", none},
      {"no stream imported", nullptr, "x_Rep.stp", none},
      // No conversion gives this form: nothing is written, and that is no success.
      {"a target of another form", Stream("stp", 2), "x_Rep.step", none},
      {"a compressed stream that does not decompress", QORMake<MislabelledStream>(kText).Get(), "x_Rep.stp", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QORReportAdapter::GetInstance()->Clear();
    EXPECT_EQ(Save(c.stream, c.target), E_FAIL);
    EXPECT_EQ(ReportText(), c.message);
    EXPECT_EQ(References(0), 1);
    EXPECT_EQ(References(1), 0);
    EXPECT_EQ(Listing(out_), std::vector<std::string>{});
    EXPECT_EQ(Listing(temp_), std::vector<std::string>{});
  }
}

// An existing target is replaced only by the complete conversion.
TEST_F(StreamDocument, AnExistingTargetStaysUntilTheWholeCopyIsThere) {
  const fs::path target = out_ / "kept_Rep.stp";
  std::ofstream(target) << "earlier";
  EXPECT_EQ(Save(QORMake<MislabelledStream>(kText).Get(), "kept_Rep.stp"), E_FAIL);
  EXPECT_EQ(ReadAll(target), "earlier");
  EXPECT_EQ(Save(Stream("stpZ", 2), "kept_Rep.stp"), S_OK);
  EXPECT_EQ(ReadAll(target), kText);
  EXPECT_EQ(Listing(out_), std::vector<std::string>{"kept_Rep.stp"});
}

// Without "QORTemp" the conversion goes through a folder of its own in the system's temporary
// folder, never the working folder, and leaves nothing in either.
TEST_F(StreamDocument, WithoutQORTempTheSystemsTemporaryFolderServesAndIsLeftClean) {
  const fs::path system = dir_ / "system temp", working = dir_ / "working";
  fs::create_directories(system);
  fs::create_directories(working);
  const fs::path before = fs::current_path();
  {
    const ScopedEnv noQORTemp("QORTemp", std::nullopt), tmp("TMPDIR", system.string());
    fs::current_path(working);
    EXPECT_EQ(Save(Stream("stp", 2), "packed_Rep.stpZ"), S_OK);
    EXPECT_EQ(Save(Stream("stpZ", 2), "plain_Rep.stp"), S_OK);
    fs::current_path(before);
  }
  EXPECT_EQ(Gunzip(out_ / "packed_Rep.stpZ"), kText);
  EXPECT_EQ(ReadAll(out_ / "plain_Rep.stp"), kText);
  EXPECT_EQ(Listing(system), std::vector<std::string>{});
  EXPECT_EQ(Listing(working), std::vector<std::string>{});
  EXPECT_EQ(Listing(temp_), std::vector<std::string>{});
}

// --- Whole exports in persistence mode -------------------------------------------------------

class PersistenceExport : public Part42Export {
 protected:
  // The Part 21 text of a real part: the shipped cube, exported on its own.
  std::string PartText() {
    std::string error;
    const QORDXDesign cube = LoadDesignFile(kCube.string(), error);
    EXPECT_TRUE(cube) << error;
    Set("protocol", "AP214");
    EXPECT_EQ(Export(cube, "cube.stp"), S_OK) << Messages();
    std::string text = ReadAll(Path("cube.stp"));
    fs::remove(Path("cube.stp"));
    Reset();
    return text;
  }
};

// bike holds a frame and two wheels; a wheel holds a rim. Each part's geometry is a stream of
// `type`.
QORDXDesign Bike(const std::string& text, const char* type, const char* frameType = nullptr, int frameState = 2) {
  QORExchangeDesignBuilder b("bike");
  const auto stream = [&](QORExchangeMemProduct& part, const char* kind, int state) {
    part.Document().SetRepresentation(kQORStreamRepresentation,
                                      QORMake<QORExchangeMemStreamRepresentation>(part.Key(), kind, state, text).Get());
  };
  auto& rim = b.AddProduct("rim");
  stream(rim, type, 2);
  auto& frame = b.AddProduct("frame");
  stream(frame, frameType ? frameType : type, frameState);
  auto& wheel = b.AddProduct("wheel");
  wheel.AddInstance(rim, "rim.1", "Rim");
  auto& bike = b.AddProduct("bike");
  bike.AddInstance(frame, "frame.1", "Frame");
  bike.AddInstance(wheel, "front", "Wheel", QORMathTransformation(QORMathVector(500, 0, 0)));
  bike.AddInstance(wheel, "rear", "Wheel", QORMathTransformation(QORMathVector(-500, 0, 0)));
  b.AddRoot(bike);
  return b.Build();
}

using readback::Texts;

TEST_F(PersistenceExport, EveryStreamIsCopiedToTheFileItsReferenceNames) {
  const std::string part = PartText();
  ASSERT_FALSE(part.empty());
  using Names = std::vector<std::string>;
  struct Case {
    const char* mode;
    const char* streams;  // the streams' type
    const char* output;
    bool compress;
    Names files;           // "archive/member" inside an archive
    Names rootReferences;  // the files the root file refers to
  };
  const Names plain = {"bike.stp", "frame_Rep.stp", "rim_Rep.stp"};
  const Names packed = {"bike.stpZ", "frame_Rep.stpZ", "rim_Rep.stpZ"};
  const Case cases[] = {
      {"0", "stp", "bike.stp", false, plain, {"frame_Rep.stp", "rim_Rep.stp"}},
      {"0", "stpZ", "bike.stp", false, plain, {"frame_Rep.stp", "rim_Rep.stp"}},
      {"0", "stp", "bike.stpZ", true, packed, {"frame_Rep.stpZ", "rim_Rep.stpZ"}},
      {"0", "stpZ", "bike.stpZ", true, packed, {"frame_Rep.stpZ", "rim_Rep.stpZ"}},
      {"1", "stp", "bike.stp", false, plain, {}},
      {"2", "stpZ", "bike.stp", false, plain, {"frame_Rep.stp", "rim_Rep.stp"}},
      {"2", "stp", "bike.stpZ", true, packed, {"frame_Rep.stpZ", "rim_Rep.stpZ"}},
      {"2", "stpZ", "bike.stpa", false,
       {"bike.stpa/bike.stp", "bike.stpa/frame_Rep.stp", "bike.stpa/rim_Rep.stp", "bike.stpa/stpa.ini"},
       {"frame_Rep.stp", "rim_Rep.stp"}},
      {"3", "stpZ", "bike.stp", false, {"bike.stp", "frame_Rep.stp", "rim_Rep.stp", "wheel.stp"},
       {"frame_Rep.stp", "wheel.stp"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", " + c.streams + " streams" + (c.compress ? ", compressed" : ""));
    Reset();
    Set("protocol", "AP214");
    Set("persistence", "1");
    Set("assembly_mode", c.mode);
    if (c.compress) Set("compress", "1");
    const std::string folder = "case" + std::to_string(n++);
    fs::create_directories(Path(folder));
    ASSERT_EQ(Export(Bike(part, c.streams), folder + "/" + c.output), S_OK) << Messages();

    const std::map<std::string, std::string> files = readback::OutputFiles(Path(folder));
    // Every reference names a file; a representation's file is its stream, byte for byte.
    readback::ExpectOutputFiles(files, c.output, c.files, [&](const std::string& name, const std::string& text, const auto&) {
      if (name.find("_Rep.") != std::string::npos) EXPECT_EQ(text, part);
    });
    const std::string root = std::string(c.output).ends_with(".stpa") ? std::string(c.output) + "/bike.stp" : c.output;
    EXPECT_EQ(Texts(stepcheck::ReadText(files.at(root)), "DOCUMENT_FILE", 0), c.rootReferences);
  }
}

// OpenCASCADE reads the root file of mode 0 with its product structure, and each copied stream
// as the cube it holds.
TEST_F(PersistenceExport, OpenCascadeReadsTheRootFileAndTheCopiedStreams) {
  const std::string part = PartText();
  Set("protocol", "AP214");
  Set("persistence", "1");
  Set("assembly_mode", "0");
  ASSERT_EQ(Export(Bike(part, "stpZ"), "bike.stp"), S_OK) << Messages();
  const stepcheck::OcctReport root = stepcheck::RunOcctCheck(Path("bike.stp").string());
  EXPECT_EQ(root.read, "done") << root.FailText();
  EXPECT_TRUE(root.fails.empty()) << root.FailText();
  std::map<std::string, std::vector<double>> placed;  // component product -> x of each placement
  for (const stepcheck::OcctProduct& product : root.products)
    for (const auto& [child, m] : product.components) placed[child].push_back(m[3]);
  for (auto& [child, xs] : placed) std::sort(xs.begin(), xs.end());
  EXPECT_EQ(placed, (std::map<std::string, std::vector<double>>{{"frame", {0}}, {"rim", {0}}, {"wheel", {-500, 500}}}))
      << root.raw.dump();
  for (const char* file : {"frame_Rep.stp", "rim_Rep.stp"}) {
    SCOPED_TRACE(file);
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(file).string());
    EXPECT_TRUE(occt.ok && occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.solids, 1);
    EXPECT_TRUE(occt.valid);
  }
}

TEST_F(PersistenceExport, AMissingOrInvalidStreamFailsTheExportAndLeavesNoFile) {
  const std::string part = PartText();
  struct Case {
    const char* what;
    const char* frameType;
    int frameState;
    const char* message;
  };
  const Case cases[] = {
      {"invalid", "stp", 0, "Representation file frame_Rep not written: the STEP stream is invalid."},
      {"none", "stp", 1, "Representation file frame_Rep not written: there is no STEP stream to copy."},
      {"not a STEP stream", "igs", 2, "Representation file frame_Rep not written: there is no STEP stream to copy."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* mode : {"0", "2"}) {
      SCOPED_TRACE(std::string("mode ") + mode);
      Reset();
      QORReportAdapter::GetInstance()->Clear();
      Set("protocol", "AP214");
      Set("persistence", "1");
      Set("assembly_mode", mode);
      const std::string folder = "fail" + std::to_string(n++);
      fs::create_directories(Path(folder));
      EXPECT_TRUE(FAILED(Export(Bike(part, "stp", c.frameType, c.frameState), folder + "/bike.stp")));
      EXPECT_NE(QORReportAdapter::GetInstance()->GetText().ToUTF8().find(c.message), std::string::npos)
          << QORReportAdapter::GetInstance()->GetText().ToUTF8();
      EXPECT_EQ(Listing(Path(folder)), std::vector<std::string>{});
    }
  }
}

}  // namespace
