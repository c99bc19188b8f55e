// Search runs against in-process sites. Sleeping and the random source are
// replaced, so retry countdowns take no real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "catalogs/catalog_files.h"
#include "catalogs/search_plan.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/run_control.h"
#include "harvest/search_run.h"
#include "harvest/site_pace.h"
#include "output/csv_export.h"
#include "output/html_output.h"
#include "output/record_scope.h"
#include "platform/platform.h"
#include "support/fake_sites.h"
#include "support/recording_frontend.h"
#include "support/simulator_process.h"
#include "support/test_folder.h"

using namespace vemtrix;
using vemtrix::testing::FakeSites;
using vemtrix::testing::RecordingFrontend;

namespace {

void LoadTestCatalogs() {
  ClearAllCatalogs();
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Seattle", "seattle.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Default", "boston.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Nowhere", "down.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Nowhere 2", "down2.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Broken", "error.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Gone", "missing.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Half", "cut.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Nearly", "onebyte.craigslist.org"});
  for (const char* n : {"1", "2", "3"})
    AppendCatalogRow(CityCatalog(SiteId::Craigslist),
                     {"US", "US", "United States", std::string("Gone ") + n, std::string("missing") + n + ".craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Slow", "slow.craigslist.org"});
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "fuo", "furniture"});
  AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Ontario", "Toronto", "toronto.kijiji.ca"});
  // A city whose address goes on to a page of its own.
  AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Quebec", "Ville de Quebec",
                                                 "http://quebec.kijiji.ca/ville-de-qu\xc3\xa9" "bec"});
  AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy and sell", "27", "b-furniture", "furniture"});
  AppendCatalogRow(CityCatalog(SiteId::Backpage), {"USA", "Arizona", "Phoenix", "phoenix.backpage.com"});
  AppendCatalogRow(SectionCatalog(SiteId::Backpage), {"4374", "For Sale", "0", "", "forsale"});
  AppendCatalogRow(SectionCatalog(SiteId::Backpage), {"4374", "For Sale", "5172", "Electronics", "electronics"});
  AppendCatalogRow(CityCatalog(SiteId::Daype), {"California", "Los Angeles", "la.daype.com"});
  AppendCatalogRow(CityCatalog(SiteId::Daype), {"California", "San Diego", "sd.daype.com"});
  for (const char* code : {"furniture", "cars", "jobs"}) {
    AppendCatalogRow(SectionCatalog(SiteId::Daype), {"For sale", code, std::string("Daype ") + code, "fs"});
  }
}

class SearchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings() = DefaultSettings();
    SetSiteSearched(AppSettings(), SiteId::Backpage, true);
    SetSiteSearched(AppSettings(), SiteId::Daype, true);
    LoadTestCatalogs();
    Results().CreateWithCapacity(1000);
    NewThisRun = 0;
    platform::SetRandomForTesting([](int low, int) { return low; });
    platform::SetSleepForTesting([this](int ms) {
      sleeps += 1;
      sleptMs += ms;
      lastSleepMs = ms;
      if (SearchStopRequested()) sleepsAfterAbort += 1;
      if (onSleep) onSleep();
    });
  }
  void TearDown() override {
    StopSearchRun();
    WaitForSearchRunEnd();
    platform::SetSleepForTesting(nullptr);
    platform::SetRandomForTesting(nullptr);
    AppSettings() = DefaultSettings();
  }

  void Run(const std::string& cities, const std::string& sections, const std::string& terms) {
    ASSERT_TRUE(StartSearchRun({cities, sections, terms}, AppSettings()));
    WaitForSearchRunEnd();
  }

  std::vector<std::string> RequestLines() {
    std::vector<std::string> lines;
    for (const std::string& r : sites.Server().Requests()) {
      lines.push_back(vemtrix::testing::HeaderValue(r, "Host") + " " + vemtrix::testing::RequestPath(r));
    }
    return lines;
  }

  RecordingFrontend ui;
  FakeSites sites;
  std::atomic<int> sleeps{0};
  std::atomic<int> sleptMs{0};
  std::atomic<int> lastSleepMs{0};
  std::atomic<int> sleepsAfterAbort{0};
  std::function<void()> onSleep;
};

}  // namespace

TEST_F(SearchRunTest, ExpansionOrderSkippedPairsAndDisplayNames) {
  SearchPlan plan = PlanSearch({"seattle.craigslist.org,toronto.kijiji.ca,boston.craigslist.org,unknown.host",
                                "CL:bik,KJ:27\\b-furniture", "red,blue"}, AppSettings());
  EXPECT_EQ(plan.total, 4 * 2 * 2);
  std::vector<std::string> got;
  for (const PlannedJob& p : plan.jobs) {
    got.push_back(std::to_string(p.number) + " " + p.job.city.text + " " + p.job.sectionCode + " " + p.job.term + " " +
                  p.job.cityName + "/" + p.job.sectionName);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "0 seattle.craigslist.org bik red Seattle/bicycles",
                     "1 seattle.craigslist.org bik blue Seattle/bicycles",
                     // Seattle x Kijiji section: skipped but counted (2, 3).
                     "6 toronto.kijiji.ca 27\\b-furniture red Toronto/furniture",
                     "7 toronto.kijiji.ca 27\\b-furniture blue Toronto/furniture",
                     "8 boston.craigslist.org bik red United States/bicycles",  // "Default" city
                     "9 boston.craigslist.org bik blue United States/bicycles",
                 }));
  // Each city's address is read once, as the plan is made.
  ASSERT_FALSE(plan.jobs.empty());
  EXPECT_TRUE(plan.jobs[0].job.city.readable);
  EXPECT_EQ(plan.jobs[0].job.city.address.host, "seattle.craigslist.org");
  EXPECT_FALSE(plan.jobs[0].job.city.address.secure);

  // A site that is switched off yields nothing for its cities.
  SetSiteSearched(AppSettings(), SiteId::Kijiji, false);
  EXPECT_EQ(PlanSearch({"toronto.kijiji.ca", "KJ:27\\b-furniture", "x"}, AppSettings()).jobs.size(), 0u);

  // Backpage codes gain the section's folder; the name depends on the category.
  plan = PlanSearch({"phoenix.backpage.com", "BP:4374\\0,BP:4374\\5172", "tv"}, AppSettings());
  ASSERT_EQ(plan.jobs.size(), 2u);
  EXPECT_EQ(plan.jobs[0].job.sectionCode, "4374\\0\\forsale");
  EXPECT_EQ(plan.jobs[0].job.sectionName, "For Sale");
  EXPECT_EQ(plan.jobs[1].job.sectionCode, "4374\\5172\\electronics");
  EXPECT_EQ(plan.jobs[1].job.sectionName, "Electronics");

  // Terms are searched without the spaces around them; an empty one is not.
  plan = PlanSearch({"seattle.craigslist.org", "CL:bik", " bike, sofa bed ,, "}, AppSettings());
  ASSERT_EQ(plan.jobs.size(), 2u);
  EXPECT_EQ(plan.jobs[0].job.term, "bike");
  EXPECT_EQ(plan.jobs[1].job.term, "sofa bed");
  EXPECT_EQ(plan.total, 2);
}

TEST_F(SearchRunTest, DaypeFeedIsQueriedOncePerCityAndTerm) {
  std::string sections = "DA:fs\\furniture,DA:fs\\cars,DA:fs\\jobs";
  EXPECT_EQ(PlanSearch({"la.daype.com,sd.daype.com", sections, "a,b"}, AppSettings()).jobs.size(), 12u);
  AppSettings().DaypeRSS = 1;
  SearchPlan plan = PlanSearch({"la.daype.com,sd.daype.com", sections, "a,b"}, AppSettings());
  ASSERT_EQ(plan.jobs.size(), 4u);
  EXPECT_EQ(plan.total, 12);
  for (const PlannedJob& p : plan.jobs) EXPECT_EQ(p.job.sectionName, "Daype furniture");
  EXPECT_EQ(plan.jobs[2].number, 6);  // San Diego starts after all of Los Angeles
}

TEST_F(SearchRunTest, OneWorkerRunsTheJobsInOrderAndFillsTheStore) {
  AppSettings().MaxThreads = 1;
  AppSettings().AudioPrompts = 1;
  std::int32_t searchesBefore = AppSettings().SuperSearches;
  Run("seattle.craigslist.org,boston.craigslist.org", "CL:bik", "red,blue");

  EXPECT_EQ(RequestLines(), (std::vector<std::string>{
                                "seattle.craigslist.org /search/bik?query=red&format=rss",
                                "seattle.craigslist.org /search/bik?query=blue&format=rss",
                                "boston.craigslist.org /search/bik?query=red&format=rss",
                                "boston.craigslist.org /search/bik?query=blue&format=rss",
                            }));
  EXPECT_EQ(Results().Count(), 12);
  EXPECT_EQ(NewThisRun.load(), 12);
  EXPECT_EQ(Results().Field(1, kFieldCity), "Seattle");
  EXPECT_EQ(Results().Field(1, kFieldSection), "bicycles");
  EXPECT_EQ(Results().Field(12, kFieldCity), "United States");
  EXPECT_FALSE(SearchIsRunning());
  EXPECT_EQ(AppSettings().SuperSearches - searchesBefore, 1);
  EXPECT_EQ(ui.RunsEnded(), 1);
  EXPECT_EQ(ui.Spoken(), std::vector<std::string>{"Search complete!"});

  // Progress went 0, 25, 50, 75, 100 %.
  EXPECT_EQ(ui.Progress(), (std::vector<int>{0, 250, 500, 750, 1000, 1000}));
  EXPECT_EQ(ProgressPermille.load(), 1000);

  // Every row ended dull and with no site.
  auto rows = ui.WorkerRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().text, "red in bicycles in Seattle");
  EXPECT_EQ(rows.front().light, WorkerLight::Downloading);
  EXPECT_EQ(rows.front().site, SiteId::Craigslist);
  EXPECT_EQ(rows.back().light, WorkerLight::Idle);
  EXPECT_EQ(rows.back().site, SiteId::None);
}

// A job whose site may not be asked yet (here held back after a 403) waits
// in the queue, not in a worker: the one worker does the other site's jobs
// meanwhile, then the held site's in their order.
TEST_F(SearchRunTest, AHeldSiteWaitsInTheQueueNotInAWorker) {
  AppSettings().MaxThreads = 1;
  HoldOffSite(SiteId::Kijiji, 400);
  Run("toronto.kijiji.ca,seattle.craigslist.org", "CL:bik,KJ:27\\b-furniture", "red,blue");
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{
                                "seattle.craigslist.org /search/bik?query=red&format=rss",
                                "seattle.craigslist.org /search/bik?query=blue&format=rss",
                                "toronto.kijiji.ca /f-SearchAdRss?catId=27&Keyword=red",
                                "toronto.kijiji.ca /f-SearchAdRss?catId=27&Keyword=blue",
                            }));
  EXPECT_EQ(ui.WorkerRows().front().text, "red in bicycles in Seattle");
  // The progress stays at the first job not started (Toronto's red, the
  // third of eight combinations) until it starts.
  EXPECT_EQ(ui.Progress(), (std::vector<int>{250, 375, 1000, 1000}));
  EXPECT_EQ(RunSummaryText(ui.Summaries().back()), "Search complete: 9 results, 9 new");
}

// A city whose address goes on to a page of its own is searched on its host,
// like the site's other cities, and an error page there is named by the
// address asked.
TEST_F(SearchRunTest, ACityAddressWithAPathIsSearchedOnItsHost) {
  const std::string city = "http://quebec.kijiji.ca/ville-de-qu\xc3\xa9" "bec";
  Run(city, "KJ:27\\b-furniture", "sofa");
  EXPECT_EQ(RequestLines(), std::vector<std::string>{"quebec.kijiji.ca /f-SearchAdRss?catId=27&Keyword=sofa"});
  EXPECT_TRUE(ui.Messages().empty());
  ASSERT_EQ(Results().Count(), 3);
  EXPECT_EQ(Results().Field(1, kFieldCity), "Ville de Quebec");
  EXPECT_EQ(Results().Field(1, kFieldLink).rfind("http://quebec.kijiji.ca/c-ad-", 0), 0u);
  EXPECT_EQ(ui.WorkerRows().front().site, SiteId::Kijiji);

  Run(city, "KJ:27\\b-furniture", "gone");  // a path holding "gone": the fake sites answer 404
  EXPECT_EQ(RequestLines().back(), "quebec.kijiji.ca /f-SearchAdRss?catId=27&Keyword=gone");
  EXPECT_EQ(ui.RequestLines().back(), "Error 404 for http://quebec.kijiji.ca/f-SearchAdRss?catId=27&Keyword=gone");
  EXPECT_EQ(Results().Count(), 3);
}

TEST_F(SearchRunTest, ManyWorkersAddEveryAdOnce) {
  AppSettings().MaxThreads = 12;
  Run("seattle.craigslist.org,boston.craigslist.org", "CL:bik,CL:fuo", "same1,same2,same3,red");
  // "same" terms give the same ads in every query of a city.
  EXPECT_EQ(Results().Count(), 2 * (3 + 3 + 3));
  EXPECT_EQ(sites.Server().Requests().size(), 16u);
}

TEST_F(SearchRunTest, FiveFailuresGiveUpWithOneMessageAndFreeTheSlot) {
  AppSettings().MaxThreads = 1;
  Run("down.craigslist.org,seattle.craigslist.org", "CL:bik", "x");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Error");
  EXPECT_EQ(ui.Messages()[0].text,
            "I'm having trouble connecting to the search for x on the server down.craigslist.org in the section "
            "bik. Aborting search, sorry.");
  EXPECT_EQ(sites.Server().Requests().size(), 6u);  // five attempts, then the next job
  EXPECT_EQ(Results().Count(), 3);
  // Four countdowns of 25 seconds in 100 ms steps.
  EXPECT_EQ(sleptMs.load(), 4 * 25 * 1000);
  bool countdownShown = false;
  bool slotReused = false;
  for (const auto& row : ui.WorkerRows()) {
    countdownShown = countdownShown || (row.text == "Connect problem (Nowhere)... Restarting in 25" &&
                                        row.light == WorkerLight::Problem);
    slotReused = slotReused || (row.slot == 1 && row.text == "x in bicycles in Seattle");
  }
  EXPECT_TRUE(countdownShown);
  EXPECT_TRUE(slotReused);
  EXPECT_EQ(ErrorBoxShown.load(), 0);

  // Watching (repeat on), nothing waits for an answer: the run's give-ups,
  // and its automatic deep scan's, go without a box or a word.
  AppSettings().RepeatSearch = 1;
  AppSettings().AutoDeepScan = 1;
  AppSettings().AudioPrompts = 1;
  const std::int32_t adsGivenUpBefore = DeepScanAdsGivenUp;
  Run("down.craigslist.org,seattle.craigslist.org", "CL:bik", "short");
  WaitForDeepScanEnd();
  EXPECT_EQ(ui.Messages().size(), 1u);
  // The three short ad pages at least; which other rows the scan meets
  // while the run still adds them depends on timing.
  EXPECT_GE(DeepScanAdsGivenUp - adsGivenUpBefore, 3);
  // The summary counts those given up by its end; the window counts the
  // rest when the scan ends.
  RunSummary summary = ui.Summaries().back();
  EXPECT_EQ(RunSummaryText(summary), "Search complete: 6 results, 3 new; 1 of 2 searches failed" +
                                         (summary.adTextsGivenUp > 0
                                              ? "; " + std::to_string(summary.adTextsGivenUp) +
                                                    (summary.adTextsGivenUp == 1 ? " ad text" : " ad texts") +
                                                    " given up"
                                              : std::string()));
  summary.adTextsGivenUp = QuietAdTextsGivenUp();
  EXPECT_EQ(summary.adTextsGivenUp, DeepScanAdsGivenUp - adsGivenUpBefore);
  EXPECT_NE(RunSummaryText(summary).find("; 1 of 2 searches failed; " + std::to_string(summary.adTextsGivenUp) +
                                         " ad texts given up"),
            std::string::npos);
  std::vector<std::string> spoken = ui.Spoken();
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Oh no! Search failed!"), 0);
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Oh no! Deep scanning failed!"), 0);
}

// A server error or a cut-off feed is a failed attempt, retried and given
// up like no answer at all; an error page (4xx) is a page without ads whose
// request stays named in the status bar after the run.
TEST_F(SearchRunTest, ServerErrorsAndCutPagesAreRetriedAndErrorPagesNamed) {
  AppSettings().MaxThreads = 1;
  ui.WhileMessageShown([] {});
  const std::int32_t givenUpBefore = SearchJobsGivenUp;
  Run("error.craigslist.org,cut.craigslist.org,missing.craigslist.org,seattle.craigslist.org", "CL:bik", "x");

  std::vector<std::string> requested = RequestLines();
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "error.craigslist.org /search/bik?query=x&format=rss"), 5);
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "cut.craigslist.org /search/bik?query=x&format=rss"), 5);
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "missing.craigslist.org /search/bik?query=x&format=rss"),
            1);
  EXPECT_EQ(SearchJobsGivenUp - givenUpBefore, 2);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[0].text.find("on the server error.craigslist.org"), std::string::npos);
  EXPECT_NE(ui.Messages()[1].text.find("on the server cut.craigslist.org"), std::string::npos);
  EXPECT_EQ(Results().Count(), 3);  // Seattle's, and none from half a feed
  for (std::int32_t row = 1; row <= 3; ++row) EXPECT_EQ(Results().Field(row, kFieldCity), "Seattle");

  std::vector<std::string> lines = ui.RequestLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error 404 for http://missing.craigslist.org/search/bik?query=x&format=rss");

  // The next run starts with a clean slate.
  Run("seattle.craigslist.org", "CL:fuo", "x");
  EXPECT_EQ(ui.RequestLines().back(), "");
}

// A city that moved answers with a redirect to another host of its site,
// which has no such page: the error page is named by the address the job
// asked, and is a page without ads, not a failed search.
TEST_F(SearchRunTest, AnErrorPageAfterARedirectNamesTheAddressTheJobAsked) {
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Moved", "moved.craigslist.org"});
  Run("moved.craigslist.org", "CL:bik", "x");
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{"moved.craigslist.org /search/bik?query=x&format=rss",
                                                      "missing.moved.craigslist.org /search/bik?query=x&format=rss"}));
  EXPECT_EQ(ui.RequestLines().back(), "Error 404 for http://moved.craigslist.org/search/bik?query=x&format=rss");
  ASSERT_FALSE(ui.Summaries().empty());
  EXPECT_TRUE(ui.Summaries().back().failed.empty());
  EXPECT_EQ(Results().Count(), 0);
}

TEST_F(SearchRunTest, AFeedOneByteShortIsRetriedAndEachRunNamesOnlyItsOwnErrorPages) {
  AppSettings().MaxThreads = 1;
  ui.WhileMessageShown([] {});
  const std::int32_t givenUpBefore = SearchJobsGivenUp;
  Run("onebyte.craigslist.org,missing1.craigslist.org,missing2.craigslist.org", "CL:bik", "x");
  std::vector<std::string> requested = RequestLines();
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "onebyte.craigslist.org /search/bik?query=x&format=rss"),
            5);
  EXPECT_EQ(SearchJobsGivenUp - givenUpBefore, 1);
  EXPECT_EQ(ui.RequestLines().back(),
            "2 error pages, the last: Error 404 for http://missing2.craigslist.org/search/bik?query=x&format=rss");

  // The next run names its own one error page only, and a run without any names none.
  Run("missing3.craigslist.org,seattle.craigslist.org", "CL:bik", "x");
  EXPECT_EQ(ui.RequestLines().back(), "Error 404 for http://missing3.craigslist.org/search/bik?query=x&format=rss");
  Run("seattle.craigslist.org", "CL:bik", "y");
  EXPECT_EQ(ui.RequestLines().back(), "");
  EXPECT_EQ(Results().Count(), 6);  // Seattle's three for each term; nothing from the short feed
}

// Today's Craigslist is asked over https whatever the catalog's address says,
// and an error page there is named by the https address that was asked.
TEST_F(SearchRunTest, AnErrorPageOfTodaysCraigslistNamesTheHttpsAddressAsked) {
  const std::string folder = TestFolder("https-ca");
  ASSERT_TRUE(vemtrix::testing::MakeTestCertificates(folder, "*.craigslist.org"));
  setenv("SSL_CERT_FILE", (folder + "ca.pem").c_str(), 1);
  struct TrustGoes {
    ~TrustGoes() { unsetenv("SSL_CERT_FILE"); }
  } trustGoes;
  vemtrix::testing::SimulatorProcess sim;
  ASSERT_TRUE(sim.Start({"--fault", "404"}, folder + "good.pem", folder + "good.key"));
  SetHttpConnectTo("127.0.0.1", sim.Port(), sim.TlsPort());
  AppSettings().CLLayout = kLayout2026;
  Run("seattle.craigslist.org", "CL:bik", "x");
  ASSERT_FALSE(ui.RequestLines().empty());
  EXPECT_EQ(ui.RequestLines().back(), "Error 404 for https://seattle.craigslist.org/search/bik?query=x");
  const std::string log = sim.Control("/__sim/log");
  EXPECT_NE(log.find("\"tls\": true, \"server_name\": \"seattle.craigslist.org\""), std::string::npos) << log;
  EXPECT_EQ(Results().Count(), 0);
}

// The end of a run tells how it went: the searches given up and why, the
// rows it added, and whether Abort stopped it.
TEST_F(SearchRunTest, TheRunsSummaryNamesEachGivenUpSearchAndItsReason) {
  AppSettings().MaxThreads = 1;
  ui.WhileMessageShown([] {});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Looping", "redirect.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Bloated", "huge.craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Unknown", "gone.craigslist.org"});
  const std::string cities =
      "seattle.craigslist.org,down.craigslist.org,error.craigslist.org,cut.craigslist.org,"
      "redirect.craigslist.org,huge.craigslist.org,gone.craigslist.org,missing.craigslist.org";
  SetHttpUnresolvedDomains("gone.craigslist.org");
  Run(cities, "CL:bik", "x");
  SetHttpUnresolvedDomains("");

  ASSERT_EQ(ui.Summaries().size(), 1u);
  RunSummary summary = ui.Summaries()[0];
  std::vector<std::string> lines;
  for (const FailedSearch& failed : summary.failed) lines.push_back(FailedSearchLine(failed));
  ASSERT_EQ(lines, (std::vector<std::string>{
                       "x in bicycles in Nowhere: no answer",
                       "x in bicycles in Broken: server error 500",
                       "x in bicycles in Half: page cut short",
                       "x in bicycles in Looping: redirect left over",
                       "x in bicycles in Bloated: too large",
                       "x in bicycles in Unknown: host not found",
                   }));
  EXPECT_EQ(summary.failed[5].cityAddress, "gone.craigslist.org");
  EXPECT_EQ(RunSummaryText(summary), "Search complete: 3 results, 3 new; 6 of 8 searches failed");
  // The unknown host was never asked.
  for (const std::string& line : RequestLines()) EXPECT_EQ(line.find("gone.craigslist"), std::string::npos);

  // The same search again finds nothing new; an aborted run says so.
  Run("seattle.craigslist.org", "CL:bik", "x");
  EXPECT_EQ(RunSummaryText(ui.Summaries().back()), "Search complete: 3 results, 0 new");
  onSleep = [] { StopSearchRun(); };  // Abort during the first retry countdown
  Run("down.craigslist.org,seattle.craigslist.org", "CL:fuo", "x");
  EXPECT_EQ(RunSummaryText(ui.Summaries().back()), "Search aborted: 3 results, 0 new");
  EXPECT_TRUE(ui.Summaries().back().failed.empty());
}

// A load leaves out an ad older than two months; the next run finds it on
// the site again: it is back in the list, but it is news to nothing that
// tells of new ads: the run's summary, the new-results counter, the row's
// new flag (bold rows, the balloon, the outputs' "new" scope and NEW mark).
TEST_F(SearchRunTest, AnAdALoadLeftOutAsOldIsNoNewsWhenARunFindsItAgain) {
  AppSettings().MaxThreads = 1;
  AppSettings().DiscardSearches = 1;
  std::string dir = TestFolder("left-out");
  platform::SetProgramDirectory(dir.substr(0, dir.size() - 1));
  const std::string old = "http://seattle.craigslist.org/ad/bik-x-1.html";
  ASSERT_TRUE(platform::WriteWholeFile(dir + "watched.vem",
                                       "Vemtrix Saved Search\r\nCurrentSearchname: watched\r\nSearchTerms: x\r\n"
                                       "Result: \"2001-05-04\",\"Ad bik-x-1\",\"Seattle\",\"bicycles\",\"" + old +
                                           "\",\"\"\r\n"
                                       "Result: \"2099-01-01\",\"kept\",\"Seattle\",\"bicycles\",\"http://a/1\",\"\"\r\n"));
  ASSERT_TRUE(LoadSearch("watched", true, AppSettings()));
  ASSERT_EQ(Results().Count(), 1);

  Run("seattle.craigslist.org", "CL:bik", "x");
  EXPECT_EQ(Results().Count(), 4);  // added as any ad is
  EXPECT_EQ(RunSummaryText(ui.Summaries().back()), "Search complete: 4 results, 2 new");
  EXPECT_TRUE(Results().WasLeftOutAsOld(old));
  EXPECT_FALSE(Results().WasLeftOutAsOld("http://seattle.craigslist.org/ad/bik-x-2.html"));
  const std::int32_t oldRow = Results().RowOfLink(old);
  ASSERT_GT(oldRow, 1);
  EXPECT_FALSE(Results().IsNews(oldRow));
  EXPECT_FALSE(Results().IsNews(1));  // loaded
  EXPECT_TRUE(Results().IsNews(Results().RowOfLink("http://seattle.craigslist.org/ad/bik-x-2.html")));
  EXPECT_EQ(NewThisRun.load(), 2);
  EXPECT_EQ(ui.Counters().back(), std::make_pair(2, 4));
  const NewAndOldCounts counts = CountNewAndOld();
  EXPECT_EQ(counts.fresh, 2);
  EXPECT_EQ(counts.old, 2);
  std::vector<std::string> newOnly;
  ForEachRecordInScope(OutputScope::NewOnly,
                       [&newOnly](std::int32_t, const SearchResult& row, std::int32_t) { newOnly.push_back(row.link); });
  EXPECT_EQ(newOnly.size(), 2u);
  EXPECT_EQ(std::count(newOnly.begin(), newOnly.end(), old), 0);
  const std::string csv = CsvFileText(OutputScope::NewOnly, AppSettings());
  EXPECT_EQ(csv.find(old), std::string::npos);
  EXPECT_NE(csv.find("bik-x-2.html"), std::string::npos);
  AppSettings().HTMLitem = "<p>**ITEMLINK** **NEW**</p>";
  const std::string html = HtmlPageText(OutputScope::All, AppSettings());
  EXPECT_NE(html.find(old + " </p>"), std::string::npos) << html;
  EXPECT_NE(html.find("bik-x-2.html NEW</p>"), std::string::npos) << html;

  // Saved with the others and loaded again, the ad is in the list as it came.
  ASSERT_TRUE(SaveSearch(AppSettings()));
  AppSettings().DiscardSearches = 0;
  ASSERT_TRUE(LoadSearch("watched", true, AppSettings()));
  EXPECT_FALSE(Results().WasLeftOutAsOld(old));  // a load starts afresh
  EXPECT_EQ(Results().Count(), 4);
  platform::SetProgramDirectory("");
}

// A site that refuses the client is left alone for a while after each 403
// and given up after the third, with one message for the site; a site that
// asks for time (429) gets it, and its jobs are done.
TEST_F(SearchRunTest, ASiteThatRefusesIsGivenUpAndOneThatAsksForTimeGetsIt) {
  AppSettings().MaxThreads = 1;
  SetBlockedHoldMs(300);
  for (const char* n : {"1", "2", "3", "4"})
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", std::string("Blocked ") + n,
                                                       std::string("blocked") + n + ".craigslist.org"});
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Busy", "busy.craigslist.org"});
  const auto start = std::chrono::steady_clock::now();
  Run("blocked1.craigslist.org,toronto.kijiji.ca,blocked2.craigslist.org,blocked3.craigslist.org,"
      "blocked4.craigslist.org",
      "CL:bik,KJ:27\\b-furniture", "x");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  // Three requests, each after the hold the one before began: none after the third.
  std::vector<std::string> requested = RequestLines();
  EXPECT_EQ(std::count_if(requested.begin(), requested.end(),
                          [](const std::string& line) { return line.rfind("blocked", 0) == 0; }),
            3);
  EXPECT_EQ(requested.front(), "blocked1.craigslist.org /search/bik?query=x&format=rss");
  EXPECT_GE(ms.count(), 600);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Craigslist has blocked my searches (403). Giving up its remaining searches, sorry.");
  EXPECT_EQ(Results().Count(), 3);  // Toronto's: the other site goes on
  RunSummary summary = ui.Summaries().back();
  // Only Blocked 1 was asked: the others are listed apart, as not asked.
  EXPECT_EQ(FailedSearchLines(summary.failed),
            (std::vector<std::string>{
                "x in bicycles in Blocked 1: blocked by the site (403)",
                "x in bicycles in Blocked 2: not asked: Craigslist refused this run (403)",
                "x in bicycles in Blocked 3: not asked: Craigslist refused this run (403)",
                "x in bicycles in Blocked 4: not asked: Craigslist refused this run (403)",
            }));
  EXPECT_EQ(FailedSearchesText(summary, 3),
            "Searches that failed in the last run:\r\n\r\n"
            "x in bicycles in Blocked 1: blocked by the site (403)\r\n\r\n"
            "x in bicycles in Blocked 2: not asked: Craigslist refused this run (403)\r\n"
            "x in bicycles in Blocked 3: not asked: Craigslist refused this run (403)\r\n"
            "... and 1 more.");
  // Every Craigslist search refused while it is read as in 2009: the summary
  // says what to try, on the settings page or on the command line.
  EXPECT_EQ(RunSummaryText(summary),
            "Search complete: 3 results, 3 new; 1 of 5 searches failed; 3 of 5 searches not asked. Craigslist did "
            "not answer as in 2009: tick \"Read Craigslist as it is today (2026)\" on Vemtrix Settings, then press "
            "Download Sections and Cities... there.");
  EXPECT_NE(RunSummaryText(summary, SummaryHints::CommandLine)
                .find("Craigslist did not answer as in 2009: run with --set CLLayout=2026 and catalogs of today"),
            std::string::npos);

  // A 429 waits as long as the site asks (Retry-After: 1), counted down,
  // and is asked again: no failed attempt, no message.
  sites.busyAnswers = 2;
  const std::int32_t givenUpBefore = SearchJobsGivenUp;
  Run("busy.craigslist.org", "CL:bik", "x");
  requested = RequestLines();
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "busy.craigslist.org /search/bik?query=x&format=rss"), 3);
  EXPECT_EQ(Results().Count(), 6);
  std::vector<vemtrix::testing::RecordedWorkerRow> rows = ui.WorkerRows();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const vemtrix::testing::RecordedWorkerRow& row) {
                            return row.text == "Too many requests (Busy)... Asking again in 1";
                          }),
            2);
  // The status bar says whose wait it is.
  const std::vector<std::string> lines = ui.RequestLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Craigslist asked us to wait: 1 s"), lines.end());
  // The first run's refusals do not give up Craigslist in the next.
  summary = ui.Summaries().back();
  EXPECT_EQ(SearchJobsGivenUp - givenUpBefore, 0);
  EXPECT_EQ(RunSummaryText(summary), "Search complete: 6 results, 3 new");
  SetBlockedHoldMs(0);
}

TEST_F(SearchRunTest, OnlyOneGiveUpMessageAtATime) {
  AppSettings().MaxThreads = 2;
  AppSettings().AudioPrompts = 1;
  // The first message stays up until the other worker has given up too.
  ui.WhileMessageShown([] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
  Run("down.craigslist.org,down2.craigslist.org", "CL:bik", "x");
  EXPECT_EQ(ui.Messages().size(), 1u);
  // Which is said first depends on whether the last job is handed out
  // before a worker gives up; each is said once.
  std::vector<std::string> spoken = ui.Spoken();
  std::sort(spoken.begin(), spoken.end());
  EXPECT_EQ(spoken, (std::vector<std::string>{"Oh no! Search failed!", "Search complete!"}));
}

TEST_F(SearchRunTest, AbortDuringACountdownEndsTheWorkerAtOnce) {
  AppSettings().MaxThreads = 1;
  onSleep = [] { StopSearchRun(); };  // the user presses Abort during the first countdown
  Run("down.craigslist.org,seattle.craigslist.org", "CL:bik", "x,y");
  EXPECT_EQ(sleeps.load(), 1);             // the 100 ms step during which Abort came
  EXPECT_EQ(sleepsAfterAbort.load(), 0);  // and no further step after it
  EXPECT_EQ(sites.Server().Requests().size(), 1u);  // nothing more was dispatched
  EXPECT_FALSE(SearchIsRunning());
  EXPECT_EQ(ui.RunsEnded(), 1);
  EXPECT_TRUE(ui.Spoken().empty());
}

// Abort means quiet: a job whose last attempt was under way, and the deep
// scan the run started, end without a give-up message or another countdown.
TEST_F(SearchRunTest, AfterAbortNoGiveUpMessageFromTheRunOrItsDeepScan) {
  AppSettings().MaxThreads = 1;
  AppSettings().AudioPrompts = 1;
  const std::int32_t givenUpBefore = SearchJobsGivenUp;
  // The user presses Abort while the fifth attempt is downloading: each
  // answer is late enough for the user's thread to get there on a busy machine.
  sites.delayMs = 500;
  std::thread user([this] {
    while (sites.Server().Requests().size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopSearchRun();
  });
  Run("down.craigslist.org,seattle.craigslist.org", "CL:bik", "x");
  user.join();
  EXPECT_EQ(sites.Server().Requests().size(), 5u);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_TRUE(ui.Spoken().empty());
  EXPECT_EQ(SearchJobsGivenUp, givenUpBefore);

  // The run's automatic deep scan meets ad pages it cannot use; Abort comes
  // during its first countdown. The test server answers one request at a
  // time, so the ad page may be answered before or after the slow job's
  // page: the Abort waits until the slow job's ads are in, whichever it was.
  sites.delayMs = 0;
  sites.slowHostMs = 1000;
  AppSettings().AudioPrompts = 0;
  AppSettings().MaxThreads = 2;
  AppSettings().MaxThreads2 = 1;
  AppSettings().AutoDeepScan = 1;
  AllowDeepScan();
  onSleep = [this] {
    if (lastSleepMs != 100) return;  // a countdown's step; the launcher pauses 1000 ms
    for (int waited = 0; Results().Count() < 6 && waited < 10000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    StopSearchRun();
  };
  const std::size_t before = sites.Server().Requests().size();
  Run("seattle.craigslist.org,slow.craigslist.org", "CL:bik", "short");
  WaitForDeepScanEnd();
  std::vector<std::string> requested = RequestLines();
  requested.erase(requested.begin(), requested.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(std::count_if(requested.begin(), requested.end(),
                          [](const std::string& r) { return r.find("/ad/") != std::string::npos; }),
            1);  // one ad page, not retried, and no scan started after the Abort
  EXPECT_EQ(Results().Count(), 6);  // the slow job still adds what it got
  EXPECT_EQ(sleepsAfterAbort.load(), 0);
  EXPECT_TRUE(ui.Messages().empty());
  for (std::int32_t row = 1; row <= Results().Count(); ++row) {
    EXPECT_EQ(Results().Field(row, kFieldFullText).find("too short"), std::string::npos);
    EXPECT_NE(Results().Field(row, kFieldFullText), "Pending");
  }
  EXPECT_EQ(DeepScanActive.load(), 0);
}

// Abort while a page is still coming ends that download within about 100
// ms: the run ends at once, quietly, with no countdown.
TEST_F(SearchRunTest, AbortEndsADownloadUnderWay) {
  using Clock = std::chrono::steady_clock;
  AppSettings().MaxThreads = 1;
  sites.slowHostMs = 2500;
  std::atomic<Clock::rep> abortedAt{0};
  std::thread user([&] {
    while (sites.Server().Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abortedAt = Clock::now().time_since_epoch().count();
    StopSearchRun();
  });
  Run("slow.craigslist.org", "CL:bik", "x");
  const Clock::time_point ended = Clock::now();
  user.join();
  EXPECT_LT(ended - Clock::time_point(Clock::duration(abortedAt.load())), std::chrono::milliseconds(1500));
  EXPECT_EQ(sleeps.load(), 0);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(sites.Server().Requests().size(), 1u);
}

TEST_F(SearchRunTest, OverflowEndsTheJobButNotTheRun) {
  AppSettings().MaxThreads = 1;
  Results().CreateWithCapacity(5);
  sites.adsPerFeed = 4;
  Run("seattle.craigslist.org", "CL:bik,CL:fuo", "red,blue");
  EXPECT_EQ(Results().Count(), 5);
  EXPECT_EQ(sites.Server().Requests().size(), 4u);  // every job still ran
  ASSERT_GE(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("overflowed (5 elements)"), std::string::npos);
  EXPECT_FALSE(SearchIsRunning());
}

TEST_F(SearchRunTest, ASecondRunCannotStartWhileOneIsActive) {
  AppSettings().MaxThreads = 1;
  onSleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  ASSERT_TRUE(StartSearchRun({"down.craigslist.org", "CL:bik", "x"}, AppSettings()));
  EXPECT_FALSE(StartSearchRun({"seattle.craigslist.org", "CL:bik", "x"}, AppSettings()));
  StopSearchRun();
  WaitForSearchRunEnd();
  EXPECT_FALSE(SearchIsRunning());
}

TEST_F(SearchRunTest, SettingsChangedDuringARunWaitForTheNextRun) {
  AppSettings().MaxThreads = 3;
  AppSettings().UserAgent = "Agent at the start";
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org,boston.craigslist.org", "CL:bik,CL:fuo", "red,blue,green"},
                             AppSettings()));
  // The settings page changes the record while the workers run.
  for (int i = 0; SearchIsRunning(); ++i) {
    Settings& s = AppSettings();
    s.UserAgent = "Agent " + std::to_string(i);
    s.MaxThreads = 1 + i % 12;
    s.MaxResults = 5000 + i;
    s.RSSdescription = i % 2;
    s.AudioPrompts = i % 2;
    s.AutoDeepScan = i % 2;
    s.SearchTitles = i % 2;
    s.HasPictures = i % 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitForSearchRunEnd();

  const std::vector<std::string> requests = sites.Server().Requests();
  ASSERT_EQ(requests.size(), 12u);
  for (const std::string& request : requests) {
    EXPECT_EQ(vemtrix::testing::HeaderValue(request, "User-Agent"), "Agent at the start");
    EXPECT_EQ(vemtrix::testing::RequestPath(request).find("&hasPic"), std::string::npos);
  }
  ASSERT_EQ(Results().Count(), 36);
  for (std::int32_t row = 1; row <= Results().Count(); ++row) {
    EXPECT_EQ(Results().Field(row, kFieldFullText).rfind("<!--RSS-->", 0), 0u) << row;
  }
  EXPECT_TRUE(ui.Spoken().empty());
  EXPECT_EQ(DeepScanActive.load(), 0);
}
