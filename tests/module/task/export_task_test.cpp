// The export task driven against recording output documents that stand in for "STEPGenExp" and
// "stpexpxml": the writer it picks, the options it passes, the order of its calls, its results
// and its status.
#include <gtest/gtest.h>

#include <cstdlib>

#include "QORBrylToStep.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDXAssert.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "module/task/TaskTestSupport.h"

using namespace task_test;

namespace {

// The file name the task's assertions carry. Tests compare it as a whole string, and together with
// the line number it tells which check in the task fired.
constexpr const char* kAssertFile = "StepExport.m/src/QORBrylToStep";

// Both names are taken over at once, so whichever writer the task picks ends up in the same
// script, and the component name noted with each call tells the two apart.
const QORRegistrationFunction kRecordingRows[] = {
    [] { return QORDictionary::RegisterCreator("STEPGenExp", &RecordingDocument::CreatePart21); },
    [] { return QORDictionary::RegisterCreator("stpexpxml", &RecordingDocument::CreateXml); },
};

// The names stay registered but their creators yield null, so creation fails although the
// component is known. The unary plus turns each inner lambda into a plain function pointer.
const QORRegistrationFunction kNoWriterRows[] = {
    [] { return QORDictionary::RegisterCreator("STEPGenExp", +[]() -> QORBaseUnknown* { return nullptr; }); },
    [] { return QORDictionary::RegisterCreator("stpexpxml", +[]() -> QORBaseUnknown* { return nullptr; }); },
};

QORExchangeMemInputDocument_var NewDocument() { return QORMake<QORExchangeMemInputDocument>(); }

// These three sources are process-wide and steer the pairs the task adds. One left behind would
// change the expected pairs of whichever test or table row runs next.
void ResetSettings() {
  QORStepSettings::Instance().Reset();
  QORStepOptions::DeleteCurrentOptions();
  unsetenv("QORDXMultiVersions");
}

// Task and input live for a whole test, so option lists and load counts build up over repeated
// runs. The script is shared state that a test resets itself between table rows.
class ExportTask : public ::testing::Test {
 protected:
  // The assertion count has to start at zero, because tests compare its total and not a
  // difference.
  void SetUp() override {
    ResetSettings();
    Script().Reset();
    QORResetAssertions();
    task_ = QORMake<QORBrylToStep>();
    input_ = NewDocument();
  }
  // The error sink and the mapping are singletons. Deleting them here also covers a test that
  // stopped early at a failed ASSERT, which would otherwise hand them to the next one.
  void TearDown() override {
    ResetSettings();
    Script().Reset();
    QORExchangeErr::DeleteInstance();
    QORDXAssemblyDataMapping::DeleteInstance();
  }

  // Initialises and performs the current task_ with the fixture's input_ and returns the result of
  // PerformDXTask. The task is not recreated, so options added before the call are still in its
  // lists and take part in the run.
  HRESULT Run(const std::string& path, QORBaseUnknown_var annotation = nullptr,
              const QORListValQORBaseUnknown_var& supplemental = {}) {
    QORBaseUnknown_var input(input_.Get());
    task_->Initialize(input, annotation, supplemental, QORUnicodeString(path));
    return task_->PerformDXTask();
  }

  // The pairs the task adds with the default settings and no options object.
  static Pairs DefaultTaskPairs() {
    // The lists are compared element by element, so the order of these five pairs is part of the
    // expectation.
    return {{"eXtremeRangeMode", "Support_InputChoice"},
            {"eXtremeRangeLimitation", "Support_OnlySmallOrLarge"},
            {"Vorn_Export_UserParameters", "True"},
            {"Cycle_Detection", "True"},
            {"ExchangeMultiVersions", "True"}};
  }

  // As a member it is constructed before SetUp runs and destroyed after TearDown, so no run of the
  // task in a test happens without the recording creators.
  ComponentOverride override_{kRecordingRows};
  QORBrylToStep_var task_;
  QORExchangeMemInputDocument_var input_;
};

// In these rows the setting matters for .stpa alone: "1" moves it from STEPGenExp to stpexpxml,
// while .stp stays on STEPGenExp under both values and .stpA is not taken for .stpa.
TEST_F(ExportTask, ChoosesTheWriterByTheExactExtension) {
  struct Case {
    const char* path;
    bool xmlInArchive;
    const char* writer;
  } cases[] = {
      {"/out/a.stpx", false, "stpexpxml"},
      {"/out/a.stpxZ", false, "stpexpxml"},
      {"/out/a.stpa", false, "STEPGenExp"},
      {"/out/a.stpa", true, "stpexpxml"},
      {"/out/a.stp", false, "STEPGenExp"},
      {"/out/a.stp", true, "STEPGenExp"},
      {"/out/a.STPX", false, "STEPGenExp"},  // the comparison is case-sensitive
      {"/out/a.stpA", true, "STEPGenExp"},
      {"/out/a.ifcZIP", false, "STEPGenExp"},
      {"/out/a", false, "STEPGenExp"},
      {"/out/a|b.stp", false, "STEPGenExp"},  // only compressed paths are validated
      {"/out/a.stpZ", false, "STEPGenExp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.xmlInArchive ? " with stpa_with_stpx" : ""));
    Script().Reset();
    // Written for each row, also as "0", because a "1" from an earlier row would still be in
    // force.
    QORStepSettings::Instance().Set("stpa_with_stpx", c.xmlInArchive ? "1" : "0");
    EXPECT_EQ(Run(c.path), S_OK);
    ASSERT_FALSE(Script().calls.empty());
    // Looking at each call and not just the first shows that no part of the run went to the other
    // writer.
    for (const DocumentCall& call : Script().calls) EXPECT_EQ(call.component, c.writer) << call.operation;
    EXPECT_EQ(Script().calls.back().operation, "SaveAs");
    // The path reaches SaveAs unchanged, including for the compressed extension .stpxZ.
    EXPECT_EQ(Script().calls.back().path, c.path);
    EXPECT_EQ(task_->ConversionStatus(), 0);
  }
}

// The name check comes before the writer is created or called, so the script stays empty. The same
// "a|b" with .stp passes in the table above.
TEST_F(ExportTask, InvalidCompressedFileNameFailsBeforeAnyWriter) {
  for (const char* path : {"/out/a|b.stpZ", "/out/a<b>.stpxZ"}) {
    SCOPED_TRACE(path);
    Script().Reset();
    EXPECT_EQ(Run(path), E_FAIL);
    EXPECT_TRUE(Script().calls.empty());
    EXPECT_EQ(task_->ConversionStatus(), 1);
  }
  // A bad file name is reported through the result and the status alone. The count covers both
  // paths, since nothing resets it inside the loop.
  EXPECT_EQ(QORGetAssertionCount(), 0);
}

// The rows show which source governs which pair. Persistence and kinematics give a pair only with
// an options object: the second row sets both to "1" without one and gets neither. UDA and generic
// naming work without it. QORDXMultiVersions drops its pair at "0" and keeps it when unset or "3".
// Kinematics "0", "1" and "2" give Motion, Mechanism and NewMechanism.
TEST_F(ExportTask, AddsItsOwnOptionPairsAfterTheHosts) {
  struct Case {
    const char* name;
    bool optionsObject;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* multiVersions;  // null: unset
    Pairs taskPairs;
  } cases[] = {
      {"defaults without options object", false, {}, nullptr, DefaultTaskPairs()},
      {"no options object, UDA off, generic naming, QORDXMultiVersions=0",
       false,
       {{"uda", "0"}, {"generic_naming", "1"}, {"persistence", "1"}, {"kinematics", "1"}},
       "0",
       {{"eXtremeRangeMode", "Support_InputChoice"},
        {"eXtremeRangeLimitation", "Support_OnlySmallOrLarge"},
        {"Cycle_Detection", "True"},
        {"EnableGenericNaming", "True"}}},
      {"options object, persistence, several representations, motion, QORDXMultiVersions=3",
       true,
       {{"persistence", "1"}, {"multi_representation", "1"}, {"kinematics", "0"}},
       "3",
       {{"eXtremeRangeMode", "Support_InputChoice"},
        {"eXtremeRangeLimitation", "Support_OnlySmallOrLarge"},
        {"BodyStructure", "True"},
        {"Vorn_Export_UserParameters", "True"},
        {"Persistence_Mode", "True"},
        {"MultiBrylGeomRepProcessing", "MergeVisible"},
        {"Cycle_Detection", "True"},
        {"ExchangeKinematicMotion", "True"},
        {"ExchangeMultiVersions", "True"}}},
      {"options object, no geometrical sets, mechanism",
       true,
       {{"geometrical_sets", "0"}, {"kinematics", "1"}},
       nullptr,
       {{"eXtremeRangeMode", "Support_InputChoice"},
        {"eXtremeRangeLimitation", "Support_OnlySmallOrLarge"},
        {"Vorn_Export_UserParameters", "True"},
        {"Cycle_Detection", "True"},
        {"ExchangeKinematicMechanism", "True"},
        {"ExchangeMultiVersions", "True"}}},
      {"options object, new mechanism, no kinematics pair without request",
       true,
       {{"kinematics", "2"}, {"uda", "0"}},
       "0",
       {{"eXtremeRangeMode", "Support_InputChoice"},
        {"eXtremeRangeLimitation", "Support_OnlySmallOrLarge"},
        {"BodyStructure", "True"},
        {"Cycle_Detection", "True"},
        {"ExchangeKinematicNewMechanism", "True"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the options object and the environment variable of the row before; the row then sets
    // up just what it names.
    ResetSettings();
    Script().Reset();
    // An ASSERT, so that a key or value the settings refuse stops the test here and does not show
    // up later as a puzzling difference in the pairs.
    for (const auto& [key, value] : c.settings) ASSERT_EQ(QORStepSettings::Instance().Set(key, value), S_OK) << key;
    if (c.optionsObject) QORStepOptions::CreateCurrentOptions();
    if (c.multiVersions) setenv("QORDXMultiVersions", c.multiVersions, 1);

    // A new task for each row, because the old one would still hold the host pair and the task
    // pairs of earlier rows.
    task_ = QORMake<QORBrylToStep>();
    // Given before Initialize, which therefore must not clear the lists: the expected result
    // begins with this pair.
    EXPECT_EQ(task_->AddConversionOptions(QORListValQORUnicodeString{"Host_Key"}, QORListValQORUnicodeString{"Host"}), S_OK);
    ASSERT_EQ(Run("/out/a.stp"), S_OK);

    Pairs expected{{"Host_Key", "Host"}};
    expected.insert(expected.end(), c.taskPairs.begin(), c.taskPairs.end());
    // Guards the index below. Call 0 is the writer's Initialize and call 1 the first passing of
    // options.
    ASSERT_GE(Script().calls.size(), 2u);
    EXPECT_EQ(Script().calls[1].operation, "SetConversionOptions");
    EXPECT_EQ(Script().calls[1].options, expected);
  }
}

// Block values become text on the way in: true turns into "True", false into "False" and 7 into
// "7", in the order they were set.
TEST_F(ExportTask, TakesHostOptionsFromListsAndKeyValueBlocks) {
  QOROmxKeyValueBlock block;
  block.Set("On", true);
  block.Set("Off", false);
  block.Set("Count", 7);
  block.Set("Name", "text");
  EXPECT_EQ(task_->AddConversionOptions(block), S_OK);
  EXPECT_EQ(ToPairs(task_->GetOptionKeys(), task_->GetOptionValues()),
            (Pairs{{"On", "True"}, {"Off", "False"}, {"Count", "7"}, {"Name", "text"}}));

  // Lists of different lengths are taken whole and reported.
  EXPECT_EQ(task_->AddConversionOptions(QORListValQORUnicodeString{"A", "B"}, QORListValQORUnicodeString{"1"}), S_FALSE);
  // Four pairs came from the block, so two more keys make 6 while one more value makes 5.
  EXPECT_EQ(task_->GetOptionKeys().Size(), 6);
  EXPECT_EQ(task_->GetOptionValues().Size(), 5);
  // The single value brings the values to 6 and level with the keys. The answer is S_OK although
  // the two lists passed here differ in length.
  EXPECT_EQ(task_->AddConversionOptions(QORListValQORUnicodeString{}, QORListValQORUnicodeString{"2"}), S_OK);

  // The lists only grow: a second run adds the task's pairs again.
  ASSERT_EQ(Run("/out/a.stp"), S_OK);
  const int afterFirst = task_->GetOptionKeys().Size();
  // The six keys already held plus the five default pairs make 11; the second run below brings
  // them to 16.
  EXPECT_EQ(afterFirst, 6 + int(DefaultTaskPairs().size()));
  ASSERT_EQ(Run("/out/a.stp"), S_OK);
  EXPECT_EQ(task_->GetOptionKeys().Size(), afterFirst + int(DefaultTaskPairs().size()));
}

// Options are passed again before each group of imports: plain for the main input, marked for the
// annotation document, and marked once for the supplemental inputs together.
TEST_F(ExportTask, ImportsMainAnnotationAndSupplementalInputsInOrder) {
  QORExchangeMemInputDocument_var annotation = NewDocument();
  QORExchangeMemInputDocument_var first = NewDocument();
  QORExchangeMemInputDocument_var second = NewDocument();
  QORListValQORBaseUnknown_var supplemental;
  supplemental.Append(QORBaseUnknown_var(first.Get()));
  // Placed between two documents to show that skipping it does not stop the ones behind it.
  supplemental.Append(QORBaseUnknown_var(QORMake<QORExchangeMemProduct>("not a document").Get()));
  supplemental.Append(QORBaseUnknown_var(second.Get()));

  ASSERT_EQ(Run("/out/a.stp", QORBaseUnknown_var(annotation.Get()), supplemental), S_OK);

  const std::vector<std::string> expected{"Initialize", "SetConversionOptions", "Import", "SetConversionOptions",
                                          "Import",     "SetConversionOptions", "Import", "Import",
                                          "SaveAs"};
  // An ASSERT, because the fixed indices below are meaningful only while the sequence is exactly
  // this one.
  ASSERT_EQ(Script().Operations(), expected);
  const auto& calls = Script().calls;
  EXPECT_EQ(calls[2].input, Identity(input_.Get()));
  EXPECT_EQ(calls[4].input, Identity(annotation.Get()));
  EXPECT_EQ(calls[6].input, Identity(first.Get()));
  EXPECT_EQ(calls[7].input, Identity(second.Get()));

  Pairs base = DefaultTaskPairs();
  EXPECT_EQ(calls[1].options, base);
  Pairs withRoot = base;
  withRoot.emplace_back("AnnotationSet_Root", "True");
  EXPECT_EQ(calls[3].options, withRoot);
  // Built from the base list and not from withRoot: the root mark must be gone again when the
  // supplemental inputs are imported.
  Pairs withSupplemental = base;
  withSupplemental.emplace_back("AnnotationSet_Supplemental_Geometry", "True");
  EXPECT_EQ(calls[5].options, withSupplemental);

  // The one input that is no document was skipped with an assertion.
  EXPECT_EQ(QORGetAssertionCount(), 1);
  EXPECT_EQ(QORGetLastAssertion().file, kAssertFile);
  // The line identifies the check that fired, here the one for a supplemental input that is no
  // document.
  EXPECT_EQ(QORGetLastAssertion().line, 266);
  // The task loads the main and supplemental inputs; the annotation document is imported as it is.
  EXPECT_EQ(input_->LoadCount(), 1);
  EXPECT_EQ(annotation->LoadCount(), 0);
  EXPECT_EQ(first->LoadCount(), 1);
  EXPECT_EQ(second->LoadCount(), 1);
  EXPECT_EQ(task_->ConversionStatus(), 0);
}

// The second passing of options happens even when there is nothing left to import, and it then
// carries no supplemental mark.
TEST_F(ExportTask, PassesOptionsAgainWithoutSupplementalInputs) {
  ASSERT_EQ(Run("/out/a.stpx"), S_OK);
  EXPECT_EQ(Script().Operations(),
            (std::vector<std::string>{"Initialize", "SetConversionOptions", "Import", "SetConversionOptions", "SaveAs"}));
  EXPECT_EQ(Script().calls[3].options, DefaultTaskPairs());
}

// Each link pairs an instance with a geometry id, and the lookup goes from geometry to instance:
// "face-7" leads to "instance-1".
TEST_F(ExportTask, RecordsTheGeometryLinksOfAnAnnotationSetForTheImports) {
  auto annotations = QORMake<QORExchangeMemAnnotationSetRepresentation>("PMI");
  annotations->AddGeometryLink({{}, "note", "instance-1", "face-7"});
  annotations->AddGeometryLink({{}, "note", "instance-2", "edge-3"});
  QORUnicodeString seenFace, seenEdge;
  // The mapping has to be read while an import is running, because it is gone once the run
  // returns. The ASSERT leaves just this lambda, so a missing mapping also shows in the two
  // strings staying empty.
  Script().onImport = [&] {
    QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::GetInstance();
    ASSERT_NE(mapping, nullptr);
    mapping->LocateGeometryId("face-7", seenFace);
    mapping->LocateGeometryId("edge-3", seenEdge);
  };
  ASSERT_EQ(Run("/out/a.stp", QORBaseUnknown_var(annotations.Get())), S_OK);
  EXPECT_EQ(seenFace, "instance-1");
  EXPECT_EQ(seenEdge, "instance-2");
  // An annotation set that is no document is not imported, and the mapping ends with the run.
  EXPECT_EQ(Script().imports, 1);
  EXPECT_EQ(QORDXAssemblyDataMapping::GetInstance(), nullptr);
}

TEST_F(ExportTask, AFailingImportEndsTheTaskWithoutSaving) {
  // A failure code used nowhere else in this test, so finding it in the result shows that the
  // import's own code is handed back and not replaced by a general one.
  constexpr HRESULT kRefused = HRESULT(0x80070005);
  struct Case {
    // The index into importResults, which follows the order of the imports. Each of the three
    // places has its own assertion line.
    int failingImport;  // 0 main, 1 annotation set, 2 first supplemental
    int assertionLine;
  } cases[] = {{0, 235}, {1, 246}, {2, 273}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingImport);
    Script().Reset();
    // Needed for each row, since exactly one assertion is expected from it.
    QORResetAssertions();
    Script().importResults.assign(3, S_OK);
    Script().importResults[c.failingImport] = kRefused;
    QORListValQORBaseUnknown_var supplemental;
    supplemental.Append(QORBaseUnknown_var(NewDocument().Get()));
    EXPECT_EQ(Run("/out/a.stp", QORBaseUnknown_var(NewDocument().Get()), supplemental), kRefused);
    // Failing at index 1 means two imports were made: the main one and the annotation document.
    // Nothing behind the failing import is tried.
    EXPECT_EQ(Script().imports, c.failingImport + 1);
    EXPECT_EQ(Script().Operations().back(), "Import");
    EXPECT_EQ(QORGetLastAssertion().line, c.assertionLine);
    EXPECT_EQ(QORGetAssertionCount(), 1);
    EXPECT_EQ(task_->ConversionStatus(), 1);
  }
  // A result that is not negative goes on.
  Script().Reset();
  // One entry is enough, as this run imports the main input alone. S_FALSE does not come through:
  // the run ends with the result of the save.
  Script().importResults = {S_FALSE};
  EXPECT_EQ(Run("/out/a.stp"), S_OK);
}

// The status is 0 for a new task, becomes 1 when a run fails and goes back to 0 at Initialize,
// before the next run has started.
TEST_F(ExportTask, StatusFollowsTheRunAndTheSave) {
  EXPECT_EQ(task_->ConversionStatus(), 0);

  // No input at all.
  EXPECT_EQ(task_->PerformDXTask(), E_UNEXPECTED);
  EXPECT_EQ(QORGetLastAssertion().line, 79);
  EXPECT_EQ(task_->ConversionStatus(), 1);

  // An input that is no input document.
  QORBaseUnknown_var product(QORMake<QORExchangeMemProduct>("p").Get()), none;
  task_->Initialize(product, none, {}, "/out/a.stp");
  EXPECT_EQ(task_->ConversionStatus(), 0);
  EXPECT_EQ(task_->PerformDXTask(), E_UNEXPECTED);
  // A different line from the one above: the input exists this time but does not offer the
  // document interface.
  EXPECT_EQ(QORGetLastAssertion().line, 84);
  EXPECT_EQ(task_->ConversionStatus(), 1);
  // Neither of the two bad inputs got as far as a writer.
  EXPECT_TRUE(Script().calls.empty());

  struct Case {
    HRESULT save;
    int status;
  } cases[] = {{E_FAIL, 1}, {E_NOTIMPL, 1}, {S_FALSE, 0}, {S_OK, 0}};
  // The save's code is returned unchanged, and its sign decides the status: S_FALSE comes back as
  // S_FALSE yet counts as success. The same task runs all four rows, so a failed run does not
  // block the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    Script().saveResult = c.save;
    EXPECT_EQ(Run("/out/a.stp"), c.save);
    EXPECT_EQ(task_->ConversionStatus(), c.status);
  }
}

// The sink is not cleared between the runs, so the .stp run has to come first for its list to be
// seen empty.
TEST_F(ExportTask, WarnsOfAnInchUnitForXmlOnly) {
  QORStepSettings::Instance().Set("unit", "1");
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  ASSERT_EQ(Run("/out/a.stp"), S_OK);
  EXPECT_TRUE(sink->GetMessages().empty());
  ASSERT_EQ(Run("/out/a.stpx"), S_OK);
  ASSERT_EQ(sink->GetMessages().size(), 1u);
  EXPECT_EQ(sink->GetMessages()[0].catalog, "QORStepMsg");
  EXPECT_EQ(sink->GetMessages()[0].key, "QORStepMsg.Exp.WrongUnitForStpx");
}

// Kept off the fixture, whose member would register the recording writers. The input is a proper
// document, so the run gets past the input checks and stops where the writer is created.
TEST(ExportTaskWithoutWriter, ReportsThatNoWriterCouldBeCreated) {
  ComponentOverride noWriters(kNoWriterRows);
  QORResetAssertions();
  for (const char* path : {"/out/a.stp", "/out/a.stpx"}) {
    SCOPED_TRACE(path);
    auto task = QORMake<QORBrylToStep>();
    QORBaseUnknown_var input(NewDocument().Get()), none;
    task->Initialize(input, none, {}, path);
    EXPECT_EQ(task->PerformDXTask(), E_UNEXPECTED);
    EXPECT_EQ(QORGetLastAssertion().file, kAssertFile);
    // The same line for both paths: one check covers both writers.
    EXPECT_EQ(QORGetLastAssertion().line, 120);
    EXPECT_EQ(task->ConversionStatus(), 1);
  }
}

TEST(ExportTaskComponent, AnswersTheProgressTaskInterface) {
  auto task = QORMake<QORBrylToStep>();
  // Goes through the base pointer, so the interface has to be found by asking the object and not
  // by a conversion the compiler knows.
  const QORIExchangeProgressTask_var progress(static_cast<QORBaseUnknown*>(task.Get()));
  ASSERT_TRUE(progress);
  EXPECT_STREQ(task->IsA(), "QORBrylToStep");
  EXPECT_STREQ(task->GetMetaObject()->Library(), "Tervalon");
  // Through the interface the task runs as through the class: no input, E_UNEXPECTED.
  EXPECT_EQ(progress->PerformDXTask(), E_UNEXPECTED);
  // The run through the interface changed the status of the same object, not of a copy.
  EXPECT_EQ(task->ConversionStatus(), 1);
  // The forwarding object keeps the task alive and answers for it.
  QORBaseUnknown_var tie = QORBaseUnknown_var::Adopt(CreateTIEQORIExchangeProgressTaskQORBrylToStep(task.Get()));
  ASSERT_TRUE(tie);
  const QORIExchangeProgressTask_var throughTie(tie);
  // Asking the forwarding object for the interface leads to the very pointer that the task itself
  // gave.
  EXPECT_EQ(throughTie.Get(), progress.Get());
}

}  // namespace
