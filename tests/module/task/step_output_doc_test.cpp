// The Part 21 output document "STEPGenExp": the option pairs it builds, how it forwards the
// walk's call-backs and the save to its save service (a recording one here), the placements it
// reports, and how it fails while no save service can be created. Last, the whole road from the
// export task through the real document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "QORBrylToStep.h"
#include "QORDXAssert.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORMathTransformation.h"
#include "QORReport.h"
#include "QORSTEPOutputDoc.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "module/task/TaskTestSupport.h"

using namespace task_test;

namespace {

// The option store is cleared too, because documents write into it and it outlives them. A value
// left there would falsify the checks for absent keys.
void ResetSettings() {
  QORStepSettings::Instance().Reset();
  QORStepOptions::DeleteCurrentOptions();
  QORStepOptionsFromVorn::DeleteInstance();
  unsetenv("QORDXMultiVersions");
}

// Reads a key from the option store. The marker for a missing key keeps it apart from a key stored
// with an empty text or with "False".
QORUnicodeString StoreValue(const char* key) {
  QORUnicodeString value;
  if (QORStepOptionsFromVorn::GetInstance()->GetOption(key, value) != S_OK) return "<absent>";
  return value;
}

// The document under test is the module's own class; the save service behind it is replaced, so
// the tests see which service calls each document call leads to.
class StepOutputDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    Services().Reset();
    doc_ = QORMake<QORSTEPOutputDoc>();
  }
  // The document is released first, while the option store and the other singletons still exist.
  // The flags are put back to 0 because the Close test leaves them at 1.
  void TearDown() override {
    doc_ = nullptr;
    ResetSettings();
    QORStepTools::InitFlags(0);
    Services().Reset();
    QORExchangeErr::DeleteInstance();
    QORReport::DeleteInstance();
  }
  Pairs DocPairs() const { return ToPairs(doc_->GetOptionKeys(), doc_->GetOptionValues()); }

  ComponentOverride override_{kFakeServiceRows};
  QORVar<QORSTEPOutputDoc> doc_;
};

// The version pairs add up: "1" brings the supplemental-geometry pair, "2" that one and the NoShow
// pair. The hidden-bodies pair depends on the options object alone and comes last.
TEST_F(StepOutputDoc, InitializeCreatesTheServiceAndPassesTheInternalVersionPairs) {
  struct Case {
    const char* version;
    bool optionsObject;
    Pairs pairs;
  } cases[] = {
      {"0", false, {}},
      {"1", false, {{"Compute_VP_On_Supplemental_Geom", "False"}}},
      {"2", false, {{"Compute_VP_On_Supplemental_Geom", "False"}, {"Compute_VP_On_NoShow", "False"}}},
      {"0", true, {{"ExportHiddenBodiesMode", "False"}}},
      {"2",
       true,
       {{"Compute_VP_On_Supplemental_Geom", "False"},
        {"Compute_VP_On_NoShow", "False"},
        {"ExportHiddenBodiesMode", "False"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("internal version ") + c.version + (c.optionsObject ? " with options" : ""));
    ResetSettings();
    Services().Reset();
    QORStepSettings::Instance().Set("internal_version", c.version);
    if (c.optionsObject) QORStepOptions::CreateCurrentOptions();
    // A new document after the settings are in place, since the pairs of the row before would
    // still be in the old one.
    doc_ = QORMake<QORSTEPOutputDoc>();
    EXPECT_EQ(doc_->Initialize(), S_OK);
    EXPECT_EQ(DocPairs(), c.pairs);
    // The option store gets the version pairs only, never the hidden-bodies pair.
    const bool v1 = std::string(c.version) >= "1", v2 = std::string(c.version) >= "2";
    // Comparing the versions as text works because they are single digits: "1" sets v1 alone, "2"
    // sets both flags and "0" neither.
    EXPECT_EQ(StoreValue("Compute_VP_On_Supplemental_Geom"), v1 ? "False" : "<absent>");
    EXPECT_EQ(StoreValue("Compute_VP_On_NoShow"), v2 ? "False" : "<absent>");
    EXPECT_EQ(StoreValue("ExportHiddenBodiesMode"), "<absent>");
  }
  // One service per document; a second Initialize begins the save again on it.
  Services().Reset();
  doc_ = QORMake<QORSTEPOutputDoc>();
  // S_FALSE differs from the usual S_OK, so seeing it twice shows that the service's answer is
  // passed on both times.
  Services().initResult = S_FALSE;
  EXPECT_EQ(doc_->Initialize(), S_FALSE);
  EXPECT_EQ(doc_->Initialize(), S_FALSE);
  EXPECT_EQ(Services().created, 1);
  EXPECT_EQ(Services().calls, (std::vector<std::string>{"Init", "Init"}));
}

// The layer and group pairs are present in both rows with "True" or "False". The others appear
// only when their setting is on: annotations and UDA vanish in the second row, and planes_axes
// adds two pairs at once.
TEST_F(StepOutputDoc, EachImportAppendsThePairsOfTheStepOptions) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    Pairs pairs;  // appended by one import
  } cases[] = {
      {"defaults",
       {},
       {{"Vorn_Export_Invisible_Layers", "False"},
        {"Export_Allow_Groups", "True"},
        {"Export_3DAnnotations", "True"},
        {"Export_Manage_UDA", "True"}}},
      {"every setting turned over",
       {{"invisible_layers", "1"},
        {"groups", "0"},
        {"annotations", "0"},
        {"uda", "0"},
        {"full_topology", "1"},
        {"planes_axes", "1"},
        {"hidden_bodies", "1"}},
       {{"Vorn_Export_Invisible_Layers", "True"},
        {"Export_Allow_Groups", "False"},
        {"Export_full_topo_mode", "True"},
        {"Export_Plane", "True"},
        {"Convert_axis_system", "True"},
        {"ExportHiddenBodiesMode", "True"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    for (const auto& [key, value] : c.settings) ASSERT_EQ(QORStepSettings::Instance().Set(key, value), S_OK) << key;
    QORStepOptions::CreateCurrentOptions();
    // Created after the settings and the options object, so that it holds no pairs from the row
    // before.
    doc_ = QORMake<QORSTEPOutputDoc>();
    ASSERT_EQ(doc_->SetConversionOptions(QORListValQORUnicodeString{"Host"}, QORListValQORUnicodeString{"1"}), S_OK);
    Pairs expected{{"Host", "1"}};
    // SetConversionOptions may add a hidden-bodies pair of its own. The test asks the options
    // object whether it should, so one expectation serves both rows.
    if (QORStepTools::GetStepOptions()->HiddenBodiesSetting() == 1) expected.emplace_back("ExportHiddenBodiesMode", "False");
    EXPECT_EQ(DocPairs(), expected);

    // An empty document gives the walk nothing to export, so the import's effect is limited to the
    // option pairs.
    QORIExchangeInputDocument_var empty(QORMake<QORExchangeMemInputDocument>().Get());
    ASSERT_EQ(doc_->Import(empty), S_OK);
    expected.insert(expected.end(), c.pairs.begin(), c.pairs.end());
    EXPECT_EQ(DocPairs(), expected);
    ASSERT_EQ(doc_->Import(empty), S_OK);
    // The second import adds the same pairs once more; nothing checks for keys that are already
    // there.
    expected.insert(expected.end(), c.pairs.begin(), c.pairs.end());
    EXPECT_EQ(DocPairs(), expected);

    int status = 0;
    QORUnicodeString text;
    // The host's option is still found with its value after two imports have added pairs behind
    // it.
    EXPECT_EQ(doc_->GetOptionStatus("Host", status, text), S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "1");
  }
  // Without an options object nothing is added, and lists of different lengths are reported.
  ResetSettings();
  doc_ = QORMake<QORSTEPOutputDoc>();
  EXPECT_EQ(doc_->SetConversionOptions(QORListValQORUnicodeString{"A", "B"}, QORListValQORUnicodeString{"1"}), S_FALSE);
  // The key that has a partner is stored in spite of the S_FALSE.
  EXPECT_EQ(StoreValue("A"), "1");
  QORIExchangeInputDocument_var empty(QORMake<QORExchangeMemInputDocument>().Get());
  ASSERT_EQ(doc_->Import(empty), S_OK);
  // Both keys given were kept, the one without a value included, and the import added none.
  EXPECT_EQ(doc_->GetOptionKeys().Size(), 2);
}

// The calls follow the structure and not the order of building: pin was added first, yet hinge is
// created first as the root. The pin comes next with its geometry, and the instance after that,
// once both of its ends exist. The annotation set is prepared last.
TEST_F(StepOutputDoc, ForwardsTheWalkToTheSaveService) {
  QORExchangeDesignBuilder b("hinge");
  auto& pin = b.AddProduct("pin");
  pin.AddRepresentation("BoundaryRepresentation", "pin");
  auto& hinge = b.AddProduct("hinge");
  hinge.AddInstance(pin, "pin.1");
  b.Document().AddRepresentation("AnnotationSetRepresentation", "PMI");
  QORIExchangeInputDocument_var input = b.Build();

  ASSERT_EQ(doc_->Initialize(), S_OK);
  ASSERT_EQ(doc_->Import(input), S_OK);
  EXPECT_EQ(Services().calls, (std::vector<std::string>{"Init", "CreateProductExp hinge root", "CreateProductExp pin",
                                                        "CreateGeoRepExp", "AddGeoRepToProduct", "CreateInstPrdExp",
                                                        "SetInputInstance", "PrepareAnnotationSetExport"}));
}

// A failing step does not stop the later ones, so EndSave is reached in each row. In the fourth
// row the annotations fail with E_UNEXPECTED and the end with E_FAIL, and the earlier code wins.
// S_FALSE from the save is turned into S_OK.
TEST_F(StepOutputDoc, SaveAsRunsEveryStepAndKeepsTheFirstFailure) {
  struct Case {
    HRESULT save, annotations, end, result;
  } cases[] = {
      {S_OK, S_OK, S_OK, S_OK},
      {S_FALSE, S_OK, S_OK, S_OK},
      {E_FAIL, S_OK, S_OK, E_FAIL},
      {S_OK, E_UNEXPECTED, E_FAIL, E_UNEXPECTED},
      {S_OK, S_OK, E_INVALIDARG, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // The reset comes before the results are set, so each row starts with an empty call list and
    // its own three answers.
    Services().Reset();
    Services().saveAsStepResult = c.save;
    Services().writeAnnotationSetsResult = c.annotations;
    Services().endSaveResult = c.end;
    doc_ = QORMake<QORSTEPOutputDoc>();
    ASSERT_EQ(doc_->Initialize(), S_OK);
    const QORUnicodeString path("/out/part.stp");
    EXPECT_EQ(doc_->SaveAs(&path), c.result);
    EXPECT_EQ(Services().calls,
              (std::vector<std::string>{"Init", "SaveAsStep /out/part.stp", "WriteAnnotationSets", "EndSave"}));
  }
}

// A placement may turn and move a component but not mirror or scale it. A negative determinant
// means mirroring: -1 for the mirror and the point reflection, -8 for the negative scale. A change
// of length means scaling: the scaled rotation stretches by 3 and keeps its handedness, so it gets
// that reason alone.
TEST_F(StepOutputDoc, ReportsMirroredAndScaledPlacements) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  QORReport* report = QORReport::CreateInstance();
  const QORMathVector shift(10, 20, 30);
  // A quarter turn about the z axis with determinant 1. Its zero diagonal would catch a scale
  // check that looks at the diagonal and not at the lengths of the axes.
  const QORMath3x3Matrix quarterTurn(0, -1, 0, 1, 0, 0, 0, 0, 1);
  struct Case {
    const char* name;
    QORMathTransformation placement;
    std::vector<std::string> reasons;
  } cases[] = {
      {"identity", QORMathTransformation(), {}},
      {"rotation and translation", QORMathTransformation(quarterTurn, shift), {}},
      {"mirror", QORMathTransformation(QORMath3x3Matrix(-1, 0, 0, 0, 1, 0, 0, 0, 1), shift), {"Mirroring"}},
      {"point reflection", QORMathTransformation(QORMath3x3Matrix(-1, 0, 0, 0, -1, 0, 0, 0, -1)), {"Mirroring"}},
      {"uniform scale", QORMathTransformation(QORMath3x3Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2)), {"Scaling"}},
      {"scaled rotation", QORMathTransformation(QORMath3x3Matrix(0, -3, 0, 3, 0, 0, 0, 0, 3), shift), {"Scaling"}},
      {"negative scale", QORMathTransformation(QORMath3x3Matrix(-2, 0, 0, 0, -2, 0, 0, 0, -2)), {"Mirroring", "Scaling"}},
  };
  // Creates the save service, without which the call-backs below would answer E_FAIL.
  ASSERT_EQ(doc_->Initialize(), S_OK);
  QORExchangeDesignBuilder b("assembly");
  auto& part = b.AddProduct("part");
  auto& assembly = b.AddProduct("assembly");
  QORBaseUnknown_var father, child;
  // Both ends must be created before an instance can join them, and the two handles are then used
  // for each row.
  ASSERT_EQ(doc_->CreateProductReference(QORIExchangeProduct_var(&assembly), "assembly", father, 1), S_OK);
  ASSERT_EQ(doc_->CreateProductReference(QORIExchangeProduct_var(&part), "part", child, 0), S_OK);

  long long entries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages are cleared for each row but the report is not, which is why entries keeps a
    // running total.
    sink->Clear();
    const QORIExchangeProductInstance_var instance(assembly.AddInstance(part, std::string("part.") + c.name, {}, c.placement));
    QORBaseUnknown_var out;
    // A reported placement gives S_FALSE, a success code, so the walk can go on to the next
    // instance.
    EXPECT_EQ(doc_->CreateProductReferenceInstance(father, child, instance, out), c.reasons.empty() ? S_OK : S_FALSE);
    const QORISTEPInstPrdExp_var record(out);
    ASSERT_TRUE(record);  // written all the same
    QORIExchangeProductInstance_var recorded;
    EXPECT_EQ(record->GetInputInst(recorded), S_OK);
    EXPECT_EQ(recorded.Get(), instance.Get());

    // An ASSERT, because the loop below indexes the messages by the number of expected reasons.
    ASSERT_EQ(sink->GetMessages().size(), c.reasons.size());
    for (std::size_t i = 0; i < c.reasons.size(); ++i) {
      const auto& m = sink->GetMessages()[i];
      EXPECT_EQ(m.catalog, "QORStepMsg");
      EXPECT_EQ(m.key, "QORStepMsg.Exp.InvalidPositionOfComponent");
      ASSERT_EQ(m.parameters.size(), 3u);
      EXPECT_EQ(m.parameters[0], std::string("part.") + c.name);
      EXPECT_EQ(m.parameters[1], "assembly");
      EXPECT_EQ(m.parameters[2], c.reasons[i]);
    }
    // One report entry per reported component, whatever its reasons.
    entries += c.reasons.empty() ? 0 : 1;
    // The total stays at 0 for the first two rows and then grows by one each time to 5. The
    // negative scale sends two messages but adds one entry.
    EXPECT_EQ(report->GetCount("InvalidPosition", 1), entries);
  }
}

TEST_F(StepOutputDoc, InstanceCallBackFailures) {
  ASSERT_EQ(doc_->Initialize(), S_OK);
  QORExchangeDesignBuilder b("assembly");
  auto& part = b.AddProduct("part");
  auto& assembly = b.AddProduct("assembly");
  const QORIExchangeProductInstance_var instance(assembly.AddInstance(part, "part.1"));
  QORBaseUnknown_var father, child, out;
  doc_->CreateProductReference(QORIExchangeProduct_var(&assembly), "", father, 1);
  doc_->CreateProductReference(QORIExchangeProduct_var(&part), "", child, 0);

  // Filled on purpose, to show that the failing call empties the handle and does not leave an old
  // object in it.
  out = father;
  EXPECT_EQ(doc_->CreateProductReferenceInstance(father, child, nullptr, out), E_FAIL);
  EXPECT_FALSE(out);

  // The service's refusal of the instance is the answer; the record stays in the out handle.
  Services().setInputInstanceResult = E_INVALIDARG;
  EXPECT_EQ(doc_->CreateProductReferenceInstance(father, child, instance, out), E_INVALIDARG);
  EXPECT_TRUE(QORISTEPInstPrdExp_var(out));
}

// Call-backs that need the service answer E_FAIL without it, while those the document does not
// support answer E_NOTIMPL. A caller can so tell a failure from a missing feature.
TEST(StepOutputDocWithoutService, EveryCallBackFailsCleanly) {
  ComponentOverride noService(kNoServiceRows);
  auto doc = QORMake<QORSTEPOutputDoc>();
  // Any failure code will do here; the test does not fix which one.
  EXPECT_TRUE(FAILED(doc->Initialize()));
  EXPECT_TRUE(doc->GetOptionKeys().IsEmpty());  // the option steps ran all the same (internal version 0)

  QORExchangeDesignBuilder b("assembly");
  auto& part = b.AddProduct("part");
  QORIExchangeInputDocument_var document(QORMake<QORExchangeMemInputDocument>().Get());
  const QORIExchangeProductInstance_var instance(b.AddProduct("a").AddInstance(part, "part.1"));
  // Starts with an old object in the handle, which the failing creations have to clear.
  QORBaseUnknown_var out(QORMake<QORExchangeMemProduct>("stale").Get()), any;
  EXPECT_EQ(doc->CreateProductReference(QORIExchangeProduct_var(&part), "part", out, 1), E_FAIL);
  EXPECT_EQ(doc->CreateProductReferenceInstance(any, any, instance, out), E_FAIL);
  EXPECT_FALSE(out);
  EXPECT_EQ(doc->CreateRepReference(document, "", "", out), E_FAIL);
  EXPECT_EQ(doc->CreateRepReferenceInstance(any, any, out), E_FAIL);
  EXPECT_EQ(doc->CreateApplicativeDataReference(document, out), E_FAIL);
  EXPECT_EQ(doc->UpdateProductReference(QORIExchangeProduct_var(&part), out), E_NOTIMPL);
  EXPECT_EQ(doc->UpdateProductReferenceInstance(instance, out), E_NOTIMPL);
  EXPECT_EQ(doc->UpdateRepReferenceInstance(any, any, out), E_NOTIMPL);
  EXPECT_EQ(doc->CreateApplicativeDataReferenceInstance(any, any, out), E_NOTIMPL);
  EXPECT_EQ(doc->InitMappingLifeCycle(), E_NOTIMPL);
  EXPECT_EQ(doc->CloseMappingLifeCycle(), E_NOTIMPL);
  // A null log is accepted, and the call needs no service.
  EXPECT_EQ(doc->SetLogError(nullptr), S_OK);

  // Nothing can be saved, and the document says so.
  const QORUnicodeString path("/out/a.stp");
  EXPECT_TRUE(FAILED(doc->SaveAs(&path)));
}

// With "True" Close deletes the store and puts the flags back to 0, so "Kept" is gone. With
// "False" both the value and the flags stay.
TEST_F(StepOutputDoc, CloseEndsTheOptionStoreOnlyInExchangeMode) {
  for (const char* mode : {"False", "True"}) {
    SCOPED_TRACE(mode);
    QORStepOptionsFromVorn::DeleteInstance();
    // Set to 1 beforehand, since a reset to 0 could not be seen otherwise.
    QORStepTools::InitFlags(1);
    doc_ = QORMake<QORSTEPOutputDoc>();
    doc_->SetConversionOptions(QORListValQORUnicodeString{"Exchange_Mode", "Kept"},
                               QORListValQORUnicodeString{mode, "yes"});
    EXPECT_EQ(doc_->Close(), S_OK);
    const bool ended = std::string(mode) == "True";
    EXPECT_EQ(StoreValue("Kept"), ended ? "<absent>" : "yes");
    EXPECT_EQ(QORStepTools::GetFlags(), ended ? 0 : 1);
    // The document forgot the store: a second Close ends nothing.
    QORStepTools::InitFlags(1);
    // Written straight into the store, not through the document. If the closed document still used
    // the store, it would now find exchange mode on in both rows and reset the flags.
    QORStepOptionsFromVorn::GetInstance()->SetVornConversionOptionForStep("Exchange_Mode", "True");
    EXPECT_EQ(doc_->Close(), S_OK);
    EXPECT_EQ(QORStepTools::GetFlags(), 1);
  }
}

// No creators are overridden here, so the components found are the ones the module registers
// itself.
TEST(StepOutputDocComponent, IsRegisteredWithTheModulesInterfaces) {
  QORIExchangeOutputDocument_var document;
  ASSERT_EQ(QORInstantiateComponent("STEPGenExp", document), S_OK);
  ASSERT_TRUE(document);
  // Asks for the object behind the interface, because the handle itself may belong to a forwarding
  // object.
  EXPECT_STREQ(QORGetImplObject(document.Get())->IsA(), "QORSTEPOutputDoc");
  EXPECT_TRUE(document->IsAKindOf("AbstractFactoryDataExchangeTranslator"));
  EXPECT_STREQ(document->GetMetaObject()->Library(), "Tervalon");
  EXPECT_TRUE(QORIExchangeTranslator_var(document));

  void* answer = nullptr;
  // The object comes back as an untyped pointer, so the cast below must name the same interface as
  // the id requested here.
  ASSERT_EQ(QORDictionary::CreateImplementation("QORSTEPOutputDoc", QORIExchangeTranslator::kIID, &answer), S_OK);
  QORIExchangeTranslator_var::Adopt(static_cast<QORIExchangeTranslator*>(answer));

  QORIExchangeOutputDocument_var xml;
  ASSERT_EQ(QORInstantiateComponent("stpexpxml", xml), S_OK);
  EXPECT_STREQ(xml->IsA(), "QORStepXMLOutputDocument");

  struct Interface {
    const char* name;
    const char* iid;
  } interfaces[] = {
      {"QORIStepExportServices", "{6D399160-E17A-4672-ABF1-2C9E9164F870}"},
      {"QORISTEPProductExp", "{CF13C2FB-8EE7-4C3A-8C7B-2412456D332C}"},
      {"QORISTEPInstPrdExp", "{55490B1B-C809-4F72-99C6-204B24FED603}"},
      {"QORISTEPGeoRepExp", "{193CC011-8D79-48F5-B9D2-7682E91AC423}"},
  };
  for (const Interface& i : interfaces) {
    const IID* registered = QORDictionary::FindInterface(i.name);
    ASSERT_NE(registered, nullptr) << i.name;
    EXPECT_EQ(QORGuidToString(*registered), i.iid);
  }
}

// The whole road: the export task, the real "STEPGenExp" and a recording save service.
TEST_F(StepOutputDoc, TaskDrivesTheRealDocumentThroughToTheService) {
  QORExchangeDesignBuilder b("hinge");
  auto& pin = b.AddProduct("pin");
  // The first matrix entry of -1 mirrors the pin in x, which makes the walk report a placement on
  // its way to the save.
  b.AddProduct("hinge").AddInstance(pin, "pin.1", {}, QORMathTransformation(QORMath3x3Matrix(-1, 0, 0, 0, 1, 0, 0, 0, 1)));
  QORBaseUnknown_var input(b.Build().Get()), none;
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();

  for (HRESULT save : {S_OK, E_FAIL}) {
    SCOPED_TRACE(save);
    Services().Reset();
    // One message is expected per run, so the one from the first run has to go.
    sink->Clear();
    Services().saveAsStepResult = save;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(input, none, {}, "/out/hinge.stp");
    EXPECT_EQ(task->PerformDXTask(), save);
    EXPECT_EQ(task->ConversionStatus(), save == S_OK ? 0 : 1);
    // The same calls in both runs: the failing save still leads to WriteAnnotationSets and
    // EndSave, and its code reaches the caller of the task. No geometry calls appear, as neither
    // product has a representation.
    EXPECT_EQ(Services().calls,
              (std::vector<std::string>{"Init", "CreateProductExp hinge root", "CreateProductExp pin", "CreateInstPrdExp",
                                        "SetInputInstance", "SaveAsStep /out/hinge.stp", "WriteAnnotationSets",
                                        "EndSave"}));
    // The mirrored pin was reported, and the walk went on.
    ASSERT_EQ(sink->GetMessages().size(), 1u);
    EXPECT_EQ(sink->GetMessages()[0].parameters[2], "Mirroring");
  }
  // The task's options reached the store through the document.
  EXPECT_EQ(StoreValue("Cycle_Detection"), "True");
  EXPECT_EQ(StoreValue("eXtremeRangeMode"), "Support_InputChoice");
}

// With the module's own save service the task writes the file, or fails when it cannot.
TEST(ExportTaskWithTheModulesWriters, WritesTheFileOrFailsWhenItCannot) {
  // Without the fixture nothing has cleaned up yet, so settings left by another test could change
  // the files written here.
  QORStepSettings::Instance().Reset();
  QORResetAssertions();
  // The process id keeps test processes running side by side out of each other's directory;
  // leftovers under the same name are removed first.
  const std::string dir = ::testing::TempDir() + "task_real_save_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  struct Case {
    std::string path;
    bool withProducts;
    HRESULT result;
  } cases[] = {
      {dir + "/a.stp", true, S_OK},
      {dir + "/empty.stp", false, S_OK},           // the root model alone, header data only
      {dir + "/no/such/dir/a.stp", true, E_FAIL},  // the root file cannot be written
      {dir + "/a.stpx", true, S_OK},               // the XML document
      {dir + "/no/such/dir/a.stpx", true, E_FAIL},
      {dir + "/empty.stpx", false, E_FAIL},        // an XML document of nothing is not saved
      {dir + "/a.stpxZ", true, S_OK},              // compressed XML
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.withProducts ? " with products" : " empty"));
    QORResetAssertions();
    QORExchangeDesignBuilder b("d");
    // A single product without geometry is enough to count as content. The XML writer refuses a
    // document without it, while Part 21 accepts both.
    if (c.withProducts) b.AddProduct("p");
    QORBaseUnknown_var input(b.Build().Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(input, none, {}, c.path.c_str());
    EXPECT_EQ(task->PerformDXTask(), c.result);
    EXPECT_EQ(task->ConversionStatus(), c.result == S_OK ? 0 : 1);
    // Checks both directions: a success must leave the file at exactly this path, and a failure
    // must leave none there.
    EXPECT_EQ(std::filesystem::exists(c.path), c.result == S_OK);
    // A save that cannot be done is an expected outcome and is reported by result and status, not
    // by an assertion.
    EXPECT_EQ(QORGetAssertionCount(), 0);
  }
  // Done by hand, as there is no TearDown here: the runs have filled the store, and later tests
  // expect it empty.
  QORStepOptionsFromVorn::DeleteInstance();
  std::filesystem::remove_all(dir);
}

}  // namespace
