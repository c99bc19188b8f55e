// Deep scans against in-process sites, and the per-site text extraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogs/catalog_files.h"
#include "commands/search_commands.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/ad_text.h"
#include "harvest/deep_scan.h"
#include "harvest/run_control.h"
#include "harvest/search_run.h"
#include "platform/platform.h"
#include "support/fake_sites.h"
#include "support/recording_frontend.h"
#include "support/site_domains.h"
#include "support/web_page.h"

using vemtrix::test::Page;

using namespace vemtrix;
using vemtrix::testing::FakeSites;
using vemtrix::testing::RecordingFrontend;

namespace {

const std::string kHeaders = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

std::string ReadRealPage(const std::string& name) {
  std::ifstream in(std::string(VEMTRIX_REALPAGES_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(AdText, CraigslistContactAndBody) {
  vemtrix::testing::ListTheSitesOtherDomains();
  std::string page = kHeaders + "<h2>Loft</h2><a href=\"mailto:x@y.org\">x@y.org</a> <div id=\"userbody\">Body text</div>";
  EXPECT_EQ(ExtractAdText("toronto.craigslist.ca", page).text,
            "<a href=\"mailto:x@y.org\">x@y.org</a><br /><br />\r\nBody text");
  page = kHeaders + "<div id=\"userbody\">No mail here";
  EXPECT_EQ(ExtractAdText("toronto.craigslist.ca", page).text,
            "Could not find a valid email address.<br /><br />\r\nNo mail here");
  page = kHeaders + "<section id=\"postingbody\">new layout</section>";
  EXPECT_EQ(ExtractAdText("sfbay.craigslist.org", page).text, "new layout");  // today's posting body
  page = kHeaders + "<section>no marker</section>";
  EXPECT_EQ(ExtractAdText("sfbay.craigslist.org", page).text, page);  // no marker: the whole page
}

TEST(AdText, KijijiBothDomains) {
  vemtrix::testing::ListTheSitesOtherDomains();
  std::string page = kHeaders + "<h1 id=\"preview-local-title\">Sofa</h1> <img title='Zoom'>http://i/1.jpg\" /> x "
                                "<span id=\"preview-local-desc\">Comfy.</span>";
  EXPECT_EQ(ExtractAdText("toronto.kijiji.ca", page).text,
            "<h1 id=\"preview-local-title\">Sofa</h1><span id=\"preview-local-desc\">Comfy.</span><br />\r\n"
            "http://i/1.jpg\" />");
  page = kHeaders + "<h1 id=\"ad-title\">Desk</h1><div class=\"imageStack\"><img src=\"d.jpg\" /></div>"
                    "<span class=\"h3\">Description</span><p>Solid oak.</p>";
  EXPECT_EQ(ExtractAdText("losangeles.kijiji.com", page).text,
            "<h1 id=\"ad-title\">Desk</h1>Solid oak.<br />\r\n<img src=\"d.jpg\" />");
  page = kHeaders + "<h1 id=\"ad-title\">Bare</h1>";
  EXPECT_EQ(ExtractAdText("losangeles.kijiji.com", page).text, "<h1 id=\"ad-title\">Bare</h1><br />\r\n");
}

TEST(AdText, BackpageAndDaype) {
  EXPECT_EQ(ExtractAdText("phoenix.backpage.com", kHeaders + "a<div class=\"adPost\">TV<!-- end adPost -->b").text,
            "<div class=\"adPost\">TV");
  EXPECT_EQ(ExtractAdText("phoenix.backpage.com", kHeaders + "<div class=\"adPost\">TV, no end!").text,
            "<div class=\"adPost\">TV, no end");
  EXPECT_EQ(ExtractAdText("phoenix.backpage.com", kHeaders + "<div>no marker</div>").text, "");

  AdText ad = ExtractAdText("la.daype.com", kHeaders + "<!DOCTYPE HTML>\n<p>Date: 2026-10-31 12:00</p>");
  EXPECT_EQ(ad.text, "<!DOCTYPE HTML>\n<p>Date: 2026-10-31 12:00</p>");
  EXPECT_EQ(ad.date, "2026-10-31");
  EXPECT_EQ(ExtractAdText("la.daype.com", kHeaders + "<html>").text, "");
  EXPECT_EQ(ExtractAdText("www.example.org", "anything").text, "anything");
}

TEST(AdText, RealCraigslistPages) {
  vemtrix::testing::ListTheSitesOtherDomains();
  std::string page = ReadRealPage("craigslist_ad_toronto-apa_2012_userbody.html");
  if (page.empty()) GTEST_SKIP() << "real pages not available";
  std::string text = ExtractAdText("toronto.en.craigslist.ca", page).text;
  EXPECT_GE(text.size(), 50u);
  EXPECT_EQ(text.find("<html"), std::string::npos);  // cut to the body, not the whole page
  EXPECT_NE(text.find("<br /><br />\r\n"), std::string::npos);

  page = ReadRealPage("craigslist_ad_toronto-apa_2012_deleted.html");
  if (!page.empty()) {
    EXPECT_EQ(ExtractAdText("toronto.en.craigslist.ca", page).text, page);
  }
}

namespace {

class DeepScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings() = DefaultSettings();
    vemtrix::testing::ListTheSitesOtherDomains();
    Results().CreateWithCapacity(1000);
    AllowDeepScan();
    platform::SetRandomForTesting([](int low, int) { return low; });
    platform::SetSleepForTesting([this](int ms) {
      sleeps += 1;
      // Countdown steps only: the launcher's pause after starting a worker
      // may fall just after a worker's abort on a slow machine.
      if (DeepScanStopRequested() && ms < 1000) sleepsAfterAbort += 1;
      if (abortOnSleep) StopDeepScan();
    });
  }
  void TearDown() override {
    StopDeepScan();
    WaitForDeepScanEnd();
    platform::SetSleepForTesting(nullptr);
    platform::SetRandomForTesting(nullptr);
    AppSettings() = DefaultSettings();
  }

  void AddAd(const std::string& link, const std::string& description = "") {
    Results().AddFromSearch(AppendOptions(), "2026-11-01", "Ad " + link, link, description,
                            PriceOfAd("Ad " + link, description), "Toronto", "apartments");
  }
  void Scan() {
    StartOrStopDeepScan(AppSettings());
    WaitForDeepScanEnd();
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const std::string& r : sites.Server().Requests()) paths.push_back(vemtrix::testing::RequestPath(r));
    return paths;
  }

  RecordingFrontend ui;
  FakeSites sites;
  std::atomic<int> sleeps{0};
  std::atomic<int> sleepsAfterAbort{0};
  std::atomic<bool> abortOnSleep{false};
};

}  // namespace

TEST_F(DeepScanTest, NothingToDoSaysSo) {
  Scan();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "No worries");
  EXPECT_EQ(ui.Messages()[0].text, "Everything has already been downloaded, so there's no need to do a deep scan.");
  EXPECT_EQ(DeepScanActive.load(), 0);
}

TEST_F(DeepScanTest, EmptyRowsAreFilledAndFeedTextFollowsOnlyWithOverride) {
  AppSettings().OverrideRSS = 0;
  AppSettings().MaxThreads2 = 1;  // one worker: the order of downloads is the order of rows
  AppSettings().AudioPrompts = 1;
  AddAd("http://toronto.craigslist.ca/apa/1.html");
  AddAd("http://toronto.craigslist.ca/apa/2.html", "A feed description longer than twenty-five characters");
  AddAd("http://toronto.craigslist.ca/apa/3.html");
  Scan();
  EXPECT_EQ(Results().Field(1, kFieldFullText),
            "<a href=\"mailto:me@example.org\">me@example.org</a><br /><br />\r\n"
            "The full text of the ad at /apa/1.html, long enough to count.");
  EXPECT_NE(Results().Field(3, kFieldFullText).find("/apa/3.html"), std::string::npos);
  EXPECT_EQ(Results().Field(2, kFieldFullText).rfind("<!--RSS-->", 0), 0u);
  EXPECT_EQ(Paths().size(), 2u);
  EXPECT_EQ(DeepScanActive.load(), 0);
  EXPECT_EQ(ui.DeepScanStates().front(), true);
  EXPECT_EQ(ui.DeepScanStates().back(), false);
  EXPECT_FALSE(ui.Spoken().empty());
  EXPECT_EQ(ui.Spoken().back(), "Deep scanning complete!");
  EXPECT_EQ(ui.DeepScanRowsShown(), 1);
  EXPECT_EQ(Dirty.load(), 1);

  // With the override the feed row is downloaded, after every empty row.
  AppSettings().OverrideRSS = 1;
  AddAd("http://toronto.craigslist.ca/apa/4.html");
  Scan();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/apa/1.html", "/apa/3.html", "/apa/4.html", "/apa/2.html"}));
  EXPECT_NE(Results().Field(2, kFieldFullText).find("/apa/2.html, long enough"), std::string::npos);
}

// Rows whose site may not be asked yet (held back after a 403) wait, and
// hold no worker: the one worker takes the other site's rows meanwhile,
// then theirs in their order.
TEST_F(DeepScanTest, RowsOfAHeldSiteWaitWhileOthersAreTaken) {
  AppSettings().MaxThreads2 = 1;
  AddAd("http://toronto.kijiji.ca/c-ad-W0QQAdIdZ1");
  AddAd("http://toronto.craigslist.ca/apa/1.html");
  AddAd("http://toronto.kijiji.ca/c-ad-W0QQAdIdZ2");
  AddAd("http://toronto.craigslist.ca/apa/2.html");
  HoldOffSite(SiteId::Kijiji, 400);
  Scan();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/apa/1.html", "/apa/2.html", "/c-ad-W0QQAdIdZ1", "/c-ad-W0QQAdIdZ2"}));
  for (std::int32_t row = 1; row <= 4; ++row)
    EXPECT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(DeepScanTest, AnExpiredPostingIsMarked) {
  AddAd("http://toronto.craigslist.ca/apa/expired-9.html");
  Scan();
  EXPECT_EQ(Results().Field(1, kFieldFullText), "This posting has expired and will be removed shortly.");
  EXPECT_EQ(Results().Field(1, kFieldDate), "0000-00-00");
}

TEST_F(DeepScanTest, FiveShortPagesGiveUpAndTheRowKeepsWhatItHad) {
  AppSettings().MaxThreads2 = 1;
  AppSettings().OverrideRSS = 1;
  AddAd("http://toronto.craigslist.ca/apa/short-1.html", "The feed description of this ad, kept safe");
  Scan();
  EXPECT_EQ(Paths().size(), 5u);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "I'm having trouble downloading /apa/short-1.html from the server toronto.craigslist.ca. "
            "Aborting deep scan, sorry.");
  EXPECT_EQ(Results().Field(1, kFieldFullText), "<!--RSS-->The feed description of this ad, kept safe");
  EXPECT_EQ(sleeps.load(), 1 + 4 * 25 * 10);  // the launcher's pause, then four countdowns

  AddAd("http://toronto.craigslist.ca/apa/short-2.html");
  Scan();
  EXPECT_EQ(Results().Field(2, kFieldFullText), "");  // empty again, for a later deep scan
}

TEST_F(DeepScanTest, AFiftyCharacterTextIsKeptAtTheFirstDownload) {
  AddAd("http://toronto.craigslist.ca/apa/fifty-1.html");
  Scan();
  EXPECT_EQ(Results().Field(1, kFieldFullText), vemtrix::testing::FiftyCharacterAd());
  EXPECT_EQ(Paths().size(), 1u);
  EXPECT_TRUE(ui.Messages().empty());
}

// No error page, server error or padding is kept as an ad's text: each is a
// failed attempt. An error page that says the posting expired still marks it.
TEST_F(DeepScanTest, ErrorAndOversizedPagesFailButAnExpiryNoticeCounts) {
  AppSettings().MaxThreads2 = 1;
  struct Case {
    std::string link;
    std::size_t requests;
    std::string text;
  };
  const Case cases[] = {
      {"http://toronto.craigslist.ca/apa/gone-expired-1.html", 1,
       "This posting has expired and will be removed shortly."},
      {"http://toronto.craigslist.ca/apa/gone-2.html", 5, ""},
      {"http://error.craigslist.ca/apa/3.html", 5, ""},
      {"http://toronto.craigslist.ca/apa/huge-4.html", 5, ""},
  };
  for (const Case& c : cases) {
    Results().CreateWithCapacity(10);
    std::size_t before = sites.Server().Requests().size();
    std::int32_t givenUpBefore = DeepScanAdsGivenUp;
    AddAd(c.link);
    Scan();
    EXPECT_EQ(sites.Server().Requests().size() - before, c.requests) << c.link;
    EXPECT_EQ(Results().Field(1, kFieldFullText), c.text) << c.link;
    EXPECT_EQ(DeepScanAdsGivenUp - givenUpBefore, c.requests == 5 ? 1 : 0) << c.link;
  }
  EXPECT_EQ(ui.Messages().size(), 3u);

  // An ad's page on its own, as vemtrix-cli deep reads it.
  AdPageAttempt attempt = FetchAdPage(Page("toronto.craigslist.ca", "/apa/gone-2.html"), kDefaultUserAgent);
  EXPECT_FALSE(attempt.ok);
  EXPECT_EQ(FailureText(attempt.problem), "status 404");
  EXPECT_EQ(attempt.ad.text, "");
  EXPECT_EQ(FailureText(FetchAdPage(Page("toronto.craigslist.ca", "/apa/huge-4.html"), kDefaultUserAgent).problem),
            "too large");
  attempt = FetchAdPage(Page("toronto.craigslist.ca", "/apa/5.html"), kDefaultUserAgent);
  EXPECT_TRUE(attempt.ok);
  EXPECT_NE(attempt.ad.text.find("/apa/5.html, long enough"), std::string::npos);
}

// At the layouts of today a gone ad's page (404) is the ad removed, at
// once; a page that keeps failing is given up without stopping the scan,
// which goes on with the rest (the worker that gave up among them) and
// tells every page given up once, at its end; the rows say what happened.
TEST_F(DeepScanTest, TodayAGonePageIsRemovedAndAFailingOneIsToldOnceAtTheEnd) {
  AppSettings().CLLayout = kLayout2026;
  AppSettings().MaxThreads2 = 2;
  AppSettings().AudioPrompts = 1;
  const std::int32_t givenUpBefore = DeepScanAdsGivenUp;
  AddAd("http://toronto.craigslist.ca/apa/gone-1.html");
  AddAd("http://error.craigslist.ca/apa/2.html");
  for (int n = 3; n <= 6; ++n) AddAd("http://toronto.craigslist.ca/apa/" + std::to_string(n) + ".html");
  AddAd("http://missing.craigslist.ca/apa/7.html");
  Scan();
  EXPECT_EQ(Results().Field(1, kFieldFullText), "This posting has expired and will be removed shortly.");
  EXPECT_EQ(Results().Field(1, kFieldDate), "0000-00-00");
  EXPECT_EQ(Results().Field(2, kFieldFullText), "");  // for a later scan
  for (std::int32_t row = 3; row <= 6; ++row)
    EXPECT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  EXPECT_EQ(Results().Field(7, kFieldFullText), "This posting has expired and will be removed shortly.");
  std::map<std::string, int> asked;
  for (const std::string& r : sites.Server().Requests()) {
    asked[vemtrix::testing::HeaderValue(r, "Host") + vemtrix::testing::RequestPath(r)] += 1;
  }
  EXPECT_EQ(asked["toronto.craigslist.ca/apa/gone-1.html"], 1);
  EXPECT_EQ(asked["missing.craigslist.ca/apa/7.html"], 1);
  EXPECT_EQ(asked["error.craigslist.ca/apa/2.html"], 5);  // by one worker, not again by the other
  EXPECT_EQ(DeepScanAdsGivenUp - givenUpBefore, 1);
  EXPECT_EQ(DeepScanSummaryText(LastDeepScanTally()), "Deep scan: 4 texts, 2 removed, 1 failed");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Warning");
  EXPECT_EQ(ui.Messages()[0].text,
            "The deep scan could not download this ad's page:\n"
            "http://error.craigslist.ca/apa/2.html (the site answered 500)\n\n"
            "The other ads were scanned. A later deep scan tries these again.");
  const std::vector<std::string> spoken = ui.Spoken();
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Oh no! Deep scanning failed!"), 1);
  bool named = false;
  for (const auto& row : ui.WorkerRows()) {
    EXPECT_EQ(row.text.find("Connect problem"), std::string::npos) << row.text;
    named = named || row.text == "the site answered 500 (error.craigslist.ca)... Restarting in 25";
  }
  EXPECT_TRUE(named);

  // A watched search's scan shows nothing; at the 2009 layout the worker's
  // own box stands.
  AddAd("http://error.craigslist.ca/apa/8.html");
  DeepScanSettings watched = DeepScanSettingsFrom(AppSettings());
  watched.quietGiveUps = true;
  StartDeepScanLauncher(watched);
  WaitForDeepScanEnd();
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(DeepScanSummaryText(LastDeepScanTally()), "Deep scan: 0 texts, 0 removed, 2 failed");
  AppSettings().CLLayout = kLayout2009;
  Scan();
  ASSERT_EQ(ui.Messages().size(), 3u);  // rows 2 and 8, each by the worker that gave it up
  for (std::size_t m = 1; m <= 2; ++m) {
    EXPECT_EQ(ui.Messages()[m].caption, "Error");
    EXPECT_NE(ui.Messages()[m].text.find("Aborting deep scan, sorry."), std::string::npos);
  }
}

// A row whose link leads off the sites (a router on the local network,
// another web site) is never asked: it reads "Error" at once and the scan
// goes on with the next row.
TEST_F(DeepScanTest, ALinkOffTheSitesIsMarkedErrorWithoutBeingAsked) {
  AppSettings().MaxThreads2 = 1;
  const std::int32_t givenUpBefore = DeepScanAdsGivenUp;
  AddAd("http://192.168.1.1/router");
  AddAd("http://www.example.com/apa/2.html");
  AddAd("http://toronto.craigslist.ca/apa/3.html");
  Scan();
  EXPECT_EQ(Paths(), std::vector<std::string>{"/apa/3.html"});
  EXPECT_EQ(Results().Field(1, kFieldFullText), "Error");
  EXPECT_EQ(Results().Field(2, kFieldFullText), "Error");
  EXPECT_NE(Results().Field(3, kFieldFullText).find("/apa/3.html, long enough"), std::string::npos);
  EXPECT_EQ(DeepScanAdsGivenUp - givenUpBefore, 2);
  EXPECT_TRUE(ui.Messages().empty());
  bool named = false;
  for (const auto& row : ui.WorkerRows()) {
    named = named || (row.text == "not the site's own address: http://192.168.1.1/router" &&
                      row.light == WorkerLight::Problem);
  }
  EXPECT_TRUE(named);
}

TEST_F(DeepScanTest, AbortDuringACountdownLeavesNoRowPending) {
  AppSettings().MaxThreads2 = 1;
  AddAd("http://toronto.craigslist.ca/apa/short-1.html");
  AddAd("http://toronto.craigslist.ca/apa/2.html");
  abortOnSleep = true;
  Scan();
  EXPECT_EQ(sleepsAfterAbort.load(), 0);  // the abort ended the countdown at its next step
  EXPECT_EQ(Results().Field(1, kFieldFullText), "");
  EXPECT_EQ(Results().Field(2, kFieldFullText), "");
  EXPECT_EQ(DeepScanActive.load(), 0);

  // A later deep scan runs normally and takes the returned row again. (The
  // request of a download the abort ended may reach the site's log late.)
  abortOnSleep = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::size_t before = Paths().size();
  Scan();
  ASSERT_EQ(Paths().size(), before + 5);
  EXPECT_EQ(Paths().back(), "/apa/short-1.html");
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(DeepScanActive.load(), 0);
}

// "A deep scan is active" is the running launchers' and workers' own state:
// it stays set while the launcher still runs after its last worker ended, so
// that launcher, asked again then, starts the next worker with the flag
// never cleared in between, and it clears when the last of them ends.
TEST_F(DeepScanTest, TheActiveFlagLastsAsLongAsALauncherOrWorkerRuns) {
  AppSettings().MaxThreads2 = 1;
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  std::atomic<bool> workerEnded{false};
  // The launcher's pause after starting its worker lasts until the test lets it go.
  platform::SetSleepForTesting([&](int ms) {
    if (ms != 1000) return;
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::seconds(10), [&] { return released; });
    released = false;
  });
  struct Watching : RecordingFrontend {
    std::atomic<bool>* ended = nullptr;
    std::atomic<int> downloadsWithoutFlag{0};
    void ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight light, SiteId site) override {
      if (block == WorkerBlock::DeepScan && light == WorkerLight::Downloading && DeepScanActive == 0) ++downloadsWithoutFlag;
      if (block == WorkerBlock::DeepScan && light == WorkerLight::Idle) *ended = true;
      RecordingFrontend::ShowWorkerRow(block, slot, text, light, site);
    }
  } watching;
  watching.ended = &workerEnded;
  AddAd("http://toronto.craigslist.ca/apa/1.html");
  StartOrStopDeepScan(AppSettings());
  for (int i = 0; i < 500 && !workerEnded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(workerEnded.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker has counted itself out
  const std::int32_t whileLauncherRuns = DeepScanActive;
  // The search adds an ad and asks the launcher still running to go again.
  AddAd("http://toronto.craigslist.ca/apa/2.html");
  StartDeepScanLauncher(DeepScanSettingsFrom(AppSettings()));
  for (int round = 0; round < 2; ++round) {
    {
      std::lock_guard<std::mutex> guard(lock);
      released = true;
    }
    changed.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  WaitForDeepScanEnd();
  EXPECT_EQ(whileLauncherRuns, 1);
  EXPECT_EQ(watching.downloadsWithoutFlag.load(), 0);
  EXPECT_EQ(DeepScanActive.load(), 0);
  EXPECT_EQ(watching.DeepScanStates(), (std::vector<bool>{true, false}));
  EXPECT_NE(Results().Field(2, kFieldFullText).find("long enough to count"), std::string::npos);
}

// Abort while an ad's page is still coming ends that download within about
// 100 ms, with no countdown and no give-up message.
TEST_F(DeepScanTest, AbortEndsAnAdPageStillComing) {
  using Clock = std::chrono::steady_clock;
  AppSettings().MaxThreads2 = 1;
  sites.slowHostMs = 2500;
  AddAd("http://slow.craigslist.org/apa/1.html");
  StartOrStopDeepScan(AppSettings());
  while (sites.Server().Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Clock::time_point abortedAt = Clock::now();
  StopDeepScan();
  WaitForDeepScanEnd();
  EXPECT_LT(Clock::now() - abortedAt, std::chrono::milliseconds(1500));
  EXPECT_EQ(sleepsAfterAbort.load(), 0);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(Results().Field(1, kFieldFullText), "");
}

// Closing the window or Ctrl-C (StopAllRuns) ends a deep scan started on
// its own as Abort DS does: the page under way is left, no other is asked.
TEST_F(DeepScanTest, ClosingTheWindowEndsADeepScanOnItsOwn) {
  using Clock = std::chrono::steady_clock;
  AppSettings().MaxThreads2 = 1;
  sites.slowHostMs = 2500;
  for (const char* ad : {"1", "2", "3"}) AddAd(std::string("http://slow.craigslist.org/apa/") + ad + ".html");
  StartOrStopDeepScan(AppSettings());
  while (sites.Server().Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Clock::time_point closedAt = Clock::now();
  StopAllRuns();
  WaitForDeepScanEnd();
  const auto took = Clock::now() - closedAt;
  AllowWorkAgain();  // the program's end is over for the tests after this one
  ASSERT_TRUE(BeginSearchRun());
  EndSearchRun();
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(sites.Server().Requests().size(), 1u);
  EXPECT_EQ(Results().CountRowsNeedingText(false), 3);
}

TEST_F(DeepScanTest, TheCommandAbortsAnActiveScan) {
  DeepScanActive = 1;
  StartOrStopDeepScan(AppSettings());
  EXPECT_TRUE(DeepScanStopRequested());
  DeepScanActive = 0;
}

TEST_F(DeepScanTest, SearchWorkersLaunchItWhenAutomaticOrAlreadyActive) {
  ClearAllCatalogs();
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Seattle", "seattle.craigslist.org"});
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
  AppSettings().AutoDeepScan = 1;
  StopDeepScan();  // an earlier scan was stopped with Abort DS: not this run's
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org", "CL:bik", "red"}, AppSettings()));
  WaitForSearchRunEnd();
  WaitForDeepScanEnd();
  ASSERT_EQ(Results().Count(), 3);
  for (int row = 1; row <= 3; ++row) {
    EXPECT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  }
  EXPECT_EQ(DeepScanActive.load(), 0);

  // Not automatic, but a deep scan the user started is still active: the
  // ads the search adds are taken in too.
  AppSettings().AutoDeepScan = 0;
  DeepScanActive = 1;
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org", "CL:bik", "blue"}, AppSettings()));
  WaitForSearchRunEnd();
  WaitForDeepScanEnd();
  ASSERT_EQ(Results().Count(), 6);
  for (int row = 4; row <= 6; ++row) {
    EXPECT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  }
}

// A search that adds ads by the hundred asks for the deep scan after each;
// the launcher already running takes the requests instead of a thread per
// ad, and every ad still gets its text: those added after its worker ran out
// of work too, as the launcher, asked again, goes over the slots once more.
TEST_F(DeepScanTest, HundredsOfAddedAdsShareOneLauncher) {
  ClearAllCatalogs();
  AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "Seattle", "seattle.craigslist.org"});
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
  // The launcher's pause after starting its one worker lasts until the
  // search has ended, so the launcher runs while every ad is added.
  platform::SetSleepForTesting([](int ms) {
    for (int i = 0; ms == 1000 && SearchIsRunning() && i < 10000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The second term's feed is asked for only once the worker has done the
  // first feed's ads and ended.
  struct Gate : RecordingFrontend {
    std::atomic<bool> workerEnded{false};
    void ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight light, SiteId site) override {
      if (block == WorkerBlock::DeepScan && light == WorkerLight::Idle) workerEnded = true;
      for (int i = 0; block == WorkerBlock::Search && text.rfind("more ", 0) == 0 && !workerEnded && i < 10000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      RecordingFrontend::ShowWorkerRow(block, slot, text, light, site);
    }
  } gate;
  sites.adsPerFeed = 300;
  AppSettings().AutoDeepScan = 1;
  AppSettings().MaxThreads = 1;
  AppSettings().MaxThreads2 = 1;
  const std::int32_t before = DeepScanLaunchersStarted;
  ASSERT_TRUE(StartSearchRun({"seattle.craigslist.org", "CL:bik", "many,more"}, AppSettings()));
  WaitForSearchRunEnd();
  WaitForDeepScanEnd();
  ASSERT_EQ(Results().Count(), 600);
  EXPECT_EQ(DeepScanLaunchersStarted - before, 1);  // one per ad before: 600 threads
  for (int row = 1; row <= 600; ++row) {
    ASSERT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  }
  EXPECT_EQ(DeepScanActive.load(), 0);
}

TEST_F(DeepScanTest, SettingsChangedDuringAScanWaitForTheNextScan) {
  AppSettings().MaxThreads2 = 2;
  AppSettings().OverrideRSS = 0;
  AppSettings().UserAgent = "Agent at the start";
  for (int i = 1; i <= 6; ++i) AddAd("http://toronto.craigslist.ca/apa/" + std::to_string(i) + ".html");
  AddAd("http://toronto.craigslist.ca/apa/7.html", "A feed description longer than twenty-five characters");
  StartOrStopDeepScan(AppSettings());
  for (int i = 0; DeepScanActive != 0; ++i) {
    Settings& s = AppSettings();
    s.UserAgent = "Agent " + std::to_string(i);
    s.OverrideRSS = 1;
    s.MaxThreads2 = 1 + i % 12;
    s.AudioPrompts = i % 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitForDeepScanEnd();

  EXPECT_EQ(Paths().size(), 6u);  // the feed row stays: no override at the start
  for (const std::string& request : sites.Server().Requests()) {
    EXPECT_EQ(vemtrix::testing::HeaderValue(request, "User-Agent"), "Agent at the start");
  }
  EXPECT_EQ(Results().Field(7, kFieldFullText).rfind("<!--RSS-->", 0), 0u);
  EXPECT_TRUE(ui.Spoken().empty());
}

// Three workers share one bar (rows finished of rows to do, never going
// back), and the scan's end says what it did: texts, removed ads, failures.
TEST_F(DeepScanTest, OneBarForTheWholeScanAndALineAtItsEnd) {
  AppSettings().MaxThreads2 = 3;
  for (int i = 1; i <= 6; ++i) AddAd("http://toronto.craigslist.ca/apa/" + std::to_string(i) + ".html");
  AddAd("http://toronto.craigslist.ca/apa/expired-9.html");
  AddAd("http://toronto.craigslist.ca/apa/short-1.html");
  Scan();
  // After the command's first showing of where the bar stood: eight rows to
  // do, each an eighth of the bar.
  std::vector<int> progress = ui.Progress();
  ASSERT_GT(progress.size(), 2u);
  progress.erase(progress.begin());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 1000);
  EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](int permille) { return permille % 125 == 0; }));
  EXPECT_EQ(ui.RequestLines().back(), "Deep scan: 6 texts, 1 removed, 1 failed");
  EXPECT_TRUE(Results().WasRemoved("http://toronto.craigslist.ca/apa/expired-9.html"));
}
