/*
 * Tests the guards that run before the Go, Load, New, Clear and Sort commands, each returning an
 * optional CommandMessage when the command must stop or ask first, and the counter pairs the
 * frontend shows after rows are deleted, cleared or a new search starts. Every test starts from
 * default settings, an empty result store of capacity 100, no search run or deep scan active and
 * Dirty and NewThisRun at zero, so each check sees only the state its test sets.
 */
#include <gtest/gtest.h>

#include <utility>

#include "commands/command_checks.h"
#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/deep_scan.h"
#include "harvest/run_control.h"
#include "support/recording_frontend.h"

using namespace vemtrix;
using vemtrix::testing::RecordingFrontend;

namespace {

class CommandChecksTest : public ::testing::Test {
 protected:
  // These flags and the store are globals that outlive a test, so each one is reset here rather
  // than relied on from the previous test.
  void SetUp() override {
    AppSettings() = DefaultSettings();
    Results().CreateWithCapacity(100);
    EndSearchRun();
    DeepScanActive = 0;
    Dirty = 0;
    NewThisRun = 0;
  }
  void TearDown() override {
    // Ending the run and clearing the flags again leaves nothing active for the next test, even
    // when this one stops partway.
    EndSearchRun();
    DeepScanActive = 0;
    Dirty = 0;
  }
  // Only a single-digit i keeps the date in the form 2026-12-0N; i = 1 gives "2026-12-01" and a
  // link ending in "1.html".
  static void AddRow(int i) {
    Results().AppendLoaded(
        SearchResult{"2026-12-0" + std::to_string(i), "Ad " + std::to_string(i), "Seattle", "bicycles",
                     "http://seattle.craigslist.org/bik/" + std::to_string(i) + ".html", "", ""});
  }
  // Gives "(none)" for an empty optional, so a failed EXPECT_EQ prints a readable value.
  static std::string Text(const std::optional<CommandMessage>& message) { return message ? message->text : "(none)"; }

  // The third test reads back the counter pairs this frontend recorded.
  RecordingFrontend ui_;
};

TEST_F(CommandChecksTest, GoNamesWhatIsMissingInOrderAndWhereToFixIt) {
  // The title is checked first, and whitespace alone counts as no title, so the title message
  // comes even though terms are set.
  EXPECT_EQ(Text(CheckGoNameAndTerms("  ", "bike")), "You have not set a search title. Please do that first.");
  EXPECT_FALSE(CheckGoNameAndTerms("", "bike")->showSearchSettings);
  // Only the missing-terms message asks for the search settings to be shown.
  std::optional<CommandMessage> noTerms = CheckGoNameAndTerms("bikes", " ");
  EXPECT_EQ(Text(noTerms), "You have not set any search terms. Please do that first.");
  EXPECT_TRUE(noTerms->showSearchSettings);
  EXPECT_FALSE(CheckGoNameAndTerms("bikes", "bike").has_value());

  SearchInputs inputs;
  // A default SearchInputs has neither cities nor sections, so cities are reported first.
  EXPECT_EQ(Text(CheckGoSelections(inputs)),
            "You have not selected any cities or regions to search. Please do that first.");
  inputs.SelectedCities = "http://seattle.craigslist.org/";
  std::optional<CommandMessage> noSections = CheckGoSelections(inputs);
  EXPECT_EQ(Text(noSections), "You have not selected any sections to search. Please do that first.");
  EXPECT_TRUE(noSections->showSearchSettings && noSections->systemModal);
  inputs.SelectedSections = "CL:bik";
  // Once both cities and sections are set there is nothing to report.
  EXPECT_FALSE(CheckGoSelections(inputs).has_value());
}

TEST_F(CommandChecksTest, ASearchOrDeepScanBlocksLoadNewClearAndSortingAndUnsavedResultsAsk) {
  // A search run, then a deep scan, marked active as they mark themselves.
  const std::pair<void (*)(), void (*)()> runs[] = {{[] { EXPECT_TRUE(BeginSearchRun()); }, [] { EndSearchRun(); }},
                                                    {[] { DeepScanActive = 1; }, [] { DeepScanActive = 0; }}};
  // Each pair marks one kind of activity and then clears it, so both sources are checked against
  // the same four guards.
  for (const auto& [begin, end] : runs) {
    begin();
    EXPECT_TRUE(RunActive());
    EXPECT_EQ(Text(CheckLoad()),
              "A search is currently active. You need to stop the current scan before loading an old one.");
    EXPECT_EQ(Text(CheckNew()),
              "A search is currently active. You need to stop the current scan before starting a new one.");
    // Load and New block with a system-modal box; Clear and Sort, checked next, do not.
    EXPECT_TRUE(CheckLoad()->systemModal && CheckNew()->systemModal);
    std::optional<CommandMessage> clear = CheckClear();
    EXPECT_EQ(Text(clear), "If you want to clear the results, please stop the search first.");
    EXPECT_FALSE(clear->systemModal);
    std::optional<CommandMessage> sort = CheckSort();
    EXPECT_EQ(Text(sort),
              "A search is currently active. You need to stop the current scan before sorting the results.");
    EXPECT_FALSE(sort->systemModal);
    end();
  }
  EXPECT_FALSE(RunActive());
  EXPECT_FALSE(CheckLoad() || CheckNew() || CheckClear() || CheckSort());

  // Questions: only with unsaved results (Load, New) or any results (Clear).
  EXPECT_FALSE(LoadUnsavedQuestion() || NewUnsavedQuestion() || ClearQuestion());
  Dirty = 1;
  AddRow(1);
  EXPECT_EQ(Text(LoadUnsavedQuestion()),
            "You have unsaved search results. Would you like to load anyway and lose these results?");
  EXPECT_EQ(Text(NewUnsavedQuestion()),
            "You have unsaved search results. Would you like to start a new search anyway and lose these results?");
  EXPECT_EQ(Text(ClearQuestion()), "Are you sure you want to premanently delete your search results?");
}

TEST_F(CommandChecksTest, ClearDeleteAndNewShowTheCountersAnewAndNewStartsCountingFromZero) {
  for (int i = 1; i <= 3; ++i) AddRow(i);
  NewThisRun = 2;

  Results().DeleteRows({2});
  ASSERT_FALSE(ui_.Counters().empty());
  // The pair is (NewThisRun, rows left): 2 new this run, and 3 rows minus one deleted gives 2.
  EXPECT_EQ(ui_.Counters().back(), std::make_pair(2, 2));

  Results().Clear();
  EXPECT_EQ(ui_.Counters().back(), std::make_pair(2, 0));

  // A row added just before the new search shows that StartNewSearch empties the store as well as
  // zeroing NewThisRun.
  AddRow(4);
  StartNewSearch("fresh start");
  EXPECT_EQ(CurrentSearch().name, "fresh start");
  EXPECT_EQ(NewThisRun.load(), 0);
  EXPECT_EQ(Results().Count(), 0);
  EXPECT_EQ(ui_.Counters().back(), std::make_pair(0, 0));
}

}  // namespace
