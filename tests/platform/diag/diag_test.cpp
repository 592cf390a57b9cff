/*
 * Exercises the diagnostic services that exporting code calls along the way: reports, statistics,
 * assertions, platform errors, progress and the memory warning. Most of them hang on process-wide
 * state, and the report, adapter, statistics, progress controller and memory manager are reached
 * through a pointer that is null until something has been created or installed. Code that reports
 * must therefore cope with null. The tests put this state back before they end, because several of
 * them begin by requiring that nothing is installed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "QORDXAssert.h"
#include "QORDXError.h"
#include "QORDXMemoryManagement.h"
#include "QORDXStats.h"
#include "QORDisplayAdvController.h"
#include "QORReport.h"

TEST(Report, ExistsOnlyWhenCreatedAndSumsCounts) {
  QORReport::DeleteInstance();
  EXPECT_EQ(StaticReport(), nullptr);
  QORReport* report = QORReport::CreateInstance();
  ASSERT_EQ(StaticReport(), report);
  // Counts are summed per pair of key and second argument. "TESSELLATED WIRE" with 1 gets 1 + 2 =
  // 3, and its single count with 0 stays apart.
  report->PutReport("TESSELLATED WIRE", 1, 1);
  report->PutReport("TESSELLATED POINT", 1, 5);
  // The Unicode form of a key must reach the same counter as the plain one.
  report->PutReport(QORUnicodeString("TESSELLATED WIRE"), 1, 2);
  report->PutReport("TESSELLATED WIRE", 0, 1);
  report->PutCharMsg("<E_Nux>");
  report->PutCharMsg("</E_Nux>\n");
  report->PutNb3DRepresentation(4);
  EXPECT_EQ(report->GetCount("TESSELLATED WIRE", 1), 3);
  EXPECT_EQ(report->GetCount("TESSELLATED WIRE", 0), 1);
  EXPECT_EQ(report->GetCount("TESSELLATED POINT", 1), 5);
  EXPECT_EQ(report->GetCount("TESSELLATED POINT", 0), 0);
  // Three pairs were counted. The question about "TESSELLATED POINT" with 0 just above must not
  // have added a fourth.
  EXPECT_EQ(report->GetCounts().size(), 3u);
  EXPECT_EQ(report->GetText(), "<E_Nux></E_Nux>\n");

  const double centre[3] = {1, 2, 3}, curve[3] = {4, 5, 6}, box[6] = {0, 0, 0, 10, 20, 30};
  report->PutMsgTessellatedProperties(1, 12, 7, centre, curve, 2.5, 9.0, box);
  report->PutMsgKinematicsVPs("Joint", {{"range", 1.5}}, {});
  const auto& e = report->GetEntries();
  // Two character messages, the representation count, the tessellated properties and the
  // kinematics make five; PutReport only feeds the counters and adds no entry.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[2].kind, QORReport::Kind::Nb3DRepresentation);
  EXPECT_EQ(e[2].count, 4);
  // The values are laid out flat in argument order: two counts, centre, curve, two numbers and the
  // box, 2 + 3 + 3 + 2 + 6 = 16. The leading 1 is not among them, so readers must index from the
  // 12.
  EXPECT_EQ(e[3].values, (std::vector<double>{12, 7, 1, 2, 3, 4, 5, 6, 2.5, 9.0, 0, 0, 0, 10, 20, 30}));
  EXPECT_EQ(e[4].key, "Joint");
  EXPECT_EQ(e[4].named.at("range"), 1.5);
  QORReport::DeleteInstance();
  EXPECT_EQ(StaticReport(), nullptr);
}

TEST(Report, AdapterCountsPerElementAndPerKey) {
  EXPECT_EQ(QORReportAdapter::GetInstance(), nullptr);
  QORReportAdapter* adapter = QORReportAdapter::CreateInstance();
  ASSERT_EQ(QORReportAdapter::GetInstance(), adapter);
  EXPECT_EQ(StaticReport(), nullptr);  // a report of its own
  // The adapter counts per address; the two variables only provide two different ones, and their
  // values play no part.
  int face = 0, edge = 0;
  adapter->PutReport(&face, 1, 1);
  adapter->PutReport(&edge, 0, 1);
  adapter->PutReport(&face, 1, 1);
  adapter->PutReport("EXTERNAL REFERENCES", 1, 1);
  adapter->PutCharMsg("Creation of the representation of P1");
  EXPECT_EQ(adapter->GetPropertyCount(&face, 1), 2);
  EXPECT_EQ(adapter->GetPropertyCount(&edge, 0), 1);
  EXPECT_EQ(adapter->GetPropertyCount(&edge, 1), 0);
  EXPECT_EQ(adapter->GetCount("EXTERNAL REFERENCES", 1), 1);
  QORReportAdapter::DeleteInstance();
  EXPECT_EQ(QORReportAdapter::GetInstance(), nullptr);
}

TEST(Stats, InactiveUntilCreated) {
  // Required, not just expected: statistics left over from elsewhere would make the checks below
  // meaningless.
  ASSERT_EQ(QORDXStats::QORDXStatsCurrent, nullptr);
  { QORDXStatsScope nothing(23); }  // harmless without statistics
  {
    QORDXStats stats;
    EXPECT_EQ(QORDXStats::QORDXStatsCurrent, &stats);
    {
      QORDXStats second;  // does not take over
      EXPECT_EQ(QORDXStats::QORDXStatsCurrent, &stats);
    }
    // The end of the second object must not clear the pointer either, since it never owned it.
    // Only the end of the first one does.
    EXPECT_EQ(QORDXStats::QORDXStatsCurrent, &stats);
  }
  EXPECT_EQ(QORDXStats::QORDXStatsCurrent, nullptr);
}

TEST(Stats, TimersCountersAndMemory) {
  QORDXStats stats;
  // Nested starts (a creator calling a creator) count each but time the outer span once.
  stats.StartTimer(23);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    // The scope names no statistics object: it reaches the local one through the current pointer,
    // which the constructor above has set.
    QORDXStatsScope inner(23);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stats.EndTimer(23);
  EXPECT_EQ(stats.GetTimerCount(23), 2);
  const double seconds = stats.GetTimerSeconds(23);
  // Only a lower bound is checked, because a sleep may last longer than asked. The inner end must
  // not stop the timer while the outer start is open.
  EXPECT_GE(seconds, 0.010);
  stats.EndTimer(23);  // an end without start changes nothing
  EXPECT_EQ(stats.GetTimerSeconds(23), seconds);
  stats.StartTimer(99);
  stats.EndTimer(99);
  stats.StartTimer(99);
  stats.EndTimer(99);
  EXPECT_EQ(stats.GetTimerCount(99), 2);
  EXPECT_EQ(stats.GetTimerCount(100), 0);
  stats.StartTimer(-1);
  // Ids end one below kMaxId, so kMaxId itself is already out of range.
  stats.StartTimer(QORDXStats::kMaxId);  // out of range: ignored
  EXPECT_EQ(stats.GetTimerCount(QORDXStats::kMaxId), 0);

  stats.Add(7, 2);
  stats.Add(7, 3.5);
  EXPECT_EQ(stats.GetCounter(7), 5.5);

  const double centroid[3] = {1, 2, 3}, point[3] = {-100000, -100000, -100000};
  stats.UpdateGeometricProperties(10, 20, 30, centroid, point);
  EXPECT_EQ(stats.GetGeometricProperties().area, 20);
  EXPECT_EQ(stats.GetGeometricProperties().point[2], -100000);

  // Memory grown while a record runs: 64 MiB touched page by page.
  stats.StartMemoryRecord(15);
  std::vector<char> block(64u << 20);
  for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
  stats.EndMemoryRecord(15);
  // Half of the 64 MiB is enough, which leaves room for memory that was resident before the record
  // began.
  EXPECT_GE(stats.GetMemoryRecord(15), 32ll << 20);
  const long long resident = QORDXStats::ResidentBytes();
  // The block is still alive here, so the peak must reach at least 64 MiB. The resident size is
  // read first so that the stored peak can be compared with it.
  stats.StoreMemoryPeak();
  EXPECT_GE(stats.GetMemoryPeak(), resident);
  EXPECT_GE(stats.GetMemoryPeak(), 64ll << 20);
}

TEST(Assertion, RecordsFileAndLineAndGoesOn) {
  // The count is shared by the process, so it starts from a known 0.
  QORResetAssertions();
  QORAssert(true, "StepExport.m/src/QORBrylToStep", 1);
  EXPECT_EQ(QORGetAssertionCount(), 0);
  QORDXAssert("StepExport.m/src/QORBrylToStep", 79);
  QORAssert(false, "StepExport.m/src/QORBrylToStep", 120);
  EXPECT_EQ(QORGetAssertionCount(), 2);
  EXPECT_EQ(QORGetLastAssertion().file, "StepExport.m/src/QORBrylToStep");
  EXPECT_EQ(QORGetLastAssertion().line, 120);
  QORResetAssertions();
  EXPECT_EQ(QORGetAssertionCount(), 0);
}

TEST(ErrorException, CaughtAsThePlatformErrorAndRaisedAgainWithALocation) {
  try {
    try {
      throw QORDXNullHandleError();
    } catch (QORDXError& e) {
      e.SetLocation("STEPPart42Export.m/src/QORStepTopology", 888);
      // A bare throw passes on the same object, with its location and its derived type. Throwing e
      // would copy it as a QORDXError, and the outer handler would not match.
      throw;
    }
  } catch (const QORDXNullHandleError& e) {
    EXPECT_EQ(e.GetId(), QORDXError::kNullHandle);
    EXPECT_EQ(e.GetFile(), "STEPPart42Export.m/src/QORStepTopology");
    EXPECT_EQ(e.GetLine(), 888);
    EXPECT_STREQ(e.what(), "null handle");
    return;
  }
  ADD_FAILURE() << "not caught";
}

TEST(Progress, ControllerIsInstalledByTheHost) {
  ASSERT_EQ(QORDisplayAdvController::GetCurrentController(), nullptr);
  QORDisplayAdvController controller;
  std::vector<double> shown;
  // The callback writes to a local vector by reference, so the controller must not report progress
  // after the vector is gone.
  controller.SetCallback([&](const QORDisplayAdvController& c) { shown.push_back(c.GetProgress()); });
  QORDisplayAdvController::SetCurrentController(&controller);
  ASSERT_EQ(QORDisplayAdvController::GetCurrentController(), &controller);

  auto* c = QORDisplayAdvController::GetCurrentController();
  c->SetProgress(0);
  c->SetProgress(42.5);
  c->SetProgress(150);  // kept in the range
  // A new text also calls the callback. The progress is unchanged, which gives the second 100 in
  // the list.
  c->SetText("Bracket");
  EXPECT_EQ(shown, (std::vector<double>{0, 42.5, 100, 100}));
  EXPECT_EQ(c->GetText(), "Bracket");
  c->SetRange(0, 200);
  c->SetProgress(50);
  // The fraction is the progress within the range: (50 - 0) / (200 - 0) = 0.25.
  EXPECT_DOUBLE_EQ(c->GetFraction(), 0.25);
  EXPECT_FALSE(c->IsInterrupted());
  // The request only raises a flag; the working code has to ask IsInterrupted and stop by itself.
  controller.RequestInterrupt();
  EXPECT_TRUE(c->IsInterrupted());
  // The controller is a local object, so it is taken out before it ends and leaves no dangling
  // pointer.
  QORDisplayAdvController::SetCurrentController(nullptr);
}

TEST(MemoryLow, ThresholdOfAvailableMemory) {
  const long long available = QORGetAvailableMemory();
  ASSERT_GT(available, 0) << "/proc/meminfo has no MemAvailable";
  // The threshold is global; it is kept here and put back at the end.
  const long long saved = QORGetMemoryLowThreshold();
  EXPECT_FALSE(QORIsMemoryLow());  // a normal machine
  // Memory counts as low when less is available than the threshold, so four times the present
  // amount raises the warning without using any memory.
  QORSetMemoryLowThreshold(available * 4);
  EXPECT_TRUE(QORIsMemoryLow());

  ASSERT_EQ(QORDXMemoryManagement::GetDXMemoryManagement(), nullptr);
  QORDXMemoryManagement* off = QORDXMemoryManagement::CreateDXMemoryManagement(0);
  // The threshold is still the raised one, so false here comes from the 0 given at creation and
  // not from plentiful memory.
  EXPECT_FALSE(off->CheckTotalTime());  // checks turned off
  QORDXMemoryManagement::FreeDXMemoryManagement();
  QORDXMemoryManagement* on = QORDXMemoryManagement::CreateDXMemoryManagement(1);
  EXPECT_EQ(QORDXMemoryManagement::GetDXMemoryManagement(), on);
  EXPECT_TRUE(on->CheckTotalTime());
  // No available amount lies below 0, so the true that follows can only be the warning remembered
  // from the check before.
  QORSetMemoryLowThreshold(0);
  EXPECT_TRUE(on->CheckTotalTime());  // a warning stays raised
  QORDXMemoryManagement::FreeDXMemoryManagement();
  EXPECT_EQ(QORDXMemoryManagement::GetDXMemoryManagement(), nullptr);
  QORSetMemoryLowThreshold(saved);
}
