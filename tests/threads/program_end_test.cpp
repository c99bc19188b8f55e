// The program's end in the middle of every kind of work (a search whose
// request hangs, a deep scan whose ad page hangs, a run's alert that the
// server never answers, the update check whose page never comes): the end
// stops it and waits for its threads, and a process that then exits destroys
// nothing a thread still uses (the sanitizer builds run these). And how a
// run ends around its alerts and its Abort.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "catalogs/catalog_files.h"
#include "commands/command_checks.h"
#include "commands/search_commands.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/alerts.h"
#include "harvest/deep_scan.h"
#include "harvest/run_control.h"
#include "harvest/search_run.h"
#include "harvest/update_check.h"
#include "harvest/worker_runs.h"
#include "platform/platform.h"
#include "support/hanging_sites.h"
#include "support/recording_frontend.h"

using namespace vemtrix;
using vemtrix::testing::HangingSites;
using vemtrix::testing::RecordingFrontend;

namespace {

enum class Work { Search, DeepScan, Alert, UpdateCheck };

class ProgramEndTest : public ::testing::TestWithParam<Work> {
 protected:
  void SetUp() override {
    AllowWorkAgain();
    AppSettings() = DefaultSettings();
    ClearAllCatalogs();
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Seattle", "seattle.craigslist.org"});
    AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
    Results().CreateWithCapacity(1000);
    ForgetWaitingAlerts();
  }
  void TearDown() override {
    EXPECT_TRUE(EndAllWork(10000));
    AllowWorkAgain();
    ForgetWaitingAlerts();
    AppSettings() = DefaultSettings();
  }

  // Starts the work, which then waits for an answer that does not come.
  void StartWork(Work work) {
    const SearchInputs inputs{"seattle.craigslist.org", "CL:bik", "lamp"};
    switch (work) {
      case Work::Search:
        ASSERT_TRUE(StartSearchRun(inputs, AppSettings()));
        break;
      case Work::DeepScan:
        sites.answerSearches = true;
        ASSERT_TRUE(StartSearchRun(inputs, AppSettings()));
        WaitForSearchRunEnd();
        ASSERT_EQ(Results().Count(), 3);
        StartOrStopDeepScan(AppSettings());
        break;
      case Work::Alert:
        sites.answerSearches = true;
        AppSettings().AlertURL = "http://ntfy.sh/bikes";
        AppSettings().AlertOnFirstRun = 1;
        ASSERT_TRUE(StartSearchRun(inputs, AppSettings()));
        break;
      case Work::UpdateCheck:
        AppSettings().CheckForUpdates = 1;
        ASSERT_TRUE(StartUpdateCheck(210));
        break;
    }
    ASSERT_TRUE(sites.WaitForHeldRequest());
  }

  RecordingFrontend ui;
  HangingSites sites;
};

std::string WorkName(const ::testing::TestParamInfo<Work>& info) {
  switch (info.param) {
    case Work::Search: return "Search";
    case Work::DeepScan: return "DeepScan";
    case Work::Alert: return "Alert";
    case Work::UpdateCheck: return "UpdateCheck";
  }
  return "";
}

}  // namespace

// Each request would wait 10 s for its answer (and an alert 20 s, the
// update check 120 s): the end stops it and has every thread joined well
// before, and the process that exits then is clean.
TEST_P(ProgramEndTest, EndsTheWorkAndItsThreadsBeforeTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartWork(GetParam());
        const bool ended = EndAllWork(5000);
        const int left = WorkThreadsRunning();
        sites.released = true;
        std::exit(ended && left == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // The same in this process: nothing of the work is left running, and a
  // question the work would ask after its stop is not asked.
  StartWork(GetParam());
  ASSERT_TRUE(EndAllWork(5000));
  EXPECT_EQ(WorkThreadsRunning(), 0);
  EXPECT_FALSE(SearchIsRunning());
  EXPECT_EQ(DeepScanActive.load(), 0);
  EXPECT_TRUE(ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfWork, ProgramEndTest,
                         ::testing::Values(Work::Search, Work::DeepScan, Work::Alert, Work::UpdateCheck), WorkName);

// The run ends after its alerts: "Sending alert..." meanwhile, Go! refused
// with that word (Abort does not reach the alert), and only then the run's
// end reaches the window.
TEST_F(ProgramEndTest, ARunEndsAfterItsAlertsAndGoIsRefusedMeanwhile) {
  sites.answerSearches = true;
  AppSettings().AlertURL = "http://ntfy.sh/bikes";
  AppSettings().AlertOnFirstRun = 1;
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org", "CL:bik", "lamp"}, AppSettings()));
  ASSERT_TRUE(sites.WaitForHeldRequest());
  EXPECT_TRUE(SearchIsRunning());
  EXPECT_EQ(ui.RunsEnded(), 0);
  EXPECT_EQ(ui.RequestLines().back(), kSendingAlertText);
  const auto refused = CheckGoWhileSendingAlerts();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->rfind(kSendingAlertText, 0), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sites.released = true;
  WaitForSearchRunEnd();
  EXPECT_EQ(ui.RunsEnded(), 1);
  EXPECT_FALSE(CheckGoWhileSendingAlerts().has_value());
  ASSERT_EQ(ui.Summaries().size(), 1u);
  EXPECT_TRUE(ui.Summaries()[0].alertFailures.empty());
  EXPECT_EQ(ui.Summaries()[0].added, 3);
}

// Abort while a job's give-up message waits for the user: the dispatcher
// stops waiting for a free slot and the run ends; the worker ends when the
// message is answered.
TEST_F(ProgramEndTest, AbortEndsTheRunWhileAGiveUpMessageWaits) {
  platform::SetSleepForTesting([](int) {});
  AppSettings().MaxThreads = 1;
  sites.silent = true;    // closed without a word
  sites.released = true;  // every request fails at once
  std::atomic<bool> answered{false};
  std::atomic<bool> shown{false};
  ui.WhileMessageShown([&] {
    shown = true;
    while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // Two jobs: the second waits for the first's slot.
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "fuo", "furniture"});
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org", "CL:bik,CL:fuo", "lamp"}, AppSettings()));
  for (int i = 0; i < 1000 && !shown; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(shown);
  StopSearchRun();
  WaitForSearchRunEnd();
  EXPECT_EQ(sites.held.load(), 5);  // the first job's five attempts; the second never started
  EXPECT_FALSE(WaitForWorkThreads(200));  // the worker whose message is up
  EXPECT_EQ(WorkThreadsRunning(), 1);
  answered = true;
  EXPECT_TRUE(WaitForWorkThreads(5000));
  platform::SetSleepForTesting(nullptr);
}
