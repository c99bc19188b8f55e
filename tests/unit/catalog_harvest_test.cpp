// Whole catalog harvests against a small in-process world of catalog pages.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/catalog_walk.h"
#include "commands/catalog_download.h"
#include "core/settings.h"
#include "harvest/http_get.h"
#include "harvest/sites.h"
#include "platform/platform.h"
#include "support/fake_sites.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"
#include "support/test_folder.h"
#include "sites/craigslist/craigslist.h"
#include "sites/kijiji/kijiji.h"

using namespace vemtrix;
using namespace vemtrix::testing;

namespace {

// Wraps a page body in an HTTP/1.0 200 response with an HTML content type; the blank line after
// the headers is what separates them from the body.
std::string Ok(const std::string& body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body; }
// Answer for every key that is in neither the overrides nor the world pages, unless it falls under
// the prefix handled in the server's handler.
const std::string kNotFound = "HTTP/1.0 404 Not Found\r\n\r\n<html><body><h1>Not Found</h1></body></html>\n";

// host + path -> response of the small world.
std::map<std::string, std::string> WorldPages() {
  return {
      {"www.backpage.com/",
       Ok("<p class=\"cityLinkList\"><a href=\"http://toronto.backpage.com/x\">Toronto, ON</a></p>")},
      {"losangeles.backpage.com/online/classifieds/index",
       Ok("<div id=\"indexSectionButtons\"><a href=\"/BuySell/?section=4378\">buy sell</a></div>")},
      {"www.daype.com/", Ok("<span class='head1'>Ohio</span><a href=\"http://cleveland.daype.com/x\">Cleveland</a>"
                            " <div class=bg_footer>")},
      {"losangeles.daype.com/classifieds.html",
       Ok("<td class=head1>For Sale</td><a href=\"http://la.daype.com/classifieds/bikes/13/\">bikes</a> bg_footer")},
      {"geo.craigslist.org/iso/us/de",
       "HTTP/1.0 302 Found\r\nLocation: http://delaware.craigslist.org/\r\n\r\n<html>moved</html>"},
      {"geo.craigslist.org/iso/ca/on", Ok("<div id=\"list\"><a href=\"http://toronto.craigslist.ca/\">toronto</a>")},
      {"geo.craigslist.org/iso/us",
       Ok("<div id=\"list\"><a href=\"http://delaware.craigslist.org/\">delaware</a> <br>"
          "<a href=\"http://guam.craigslist.org/\">guam</a>")},
      {"losangeles.kijiji.com/",
       Ok("<h2 class=\"title\"><a href=\"http://losangeles.kijiji.com/buy/?catId=10\">buy</a></h2>")},
      {"www.kijiji.ca/", Ok("<div class=\"catlist\"><h2 class=\"homeMetaCatName\">Qu\xC3\xA9" "bec</h2>"
                            "<li><a href=\"http://montreal.kijiji.ca\">Montr\xC3\xA9" "al</a></li></div>")},
      {"www.kijiji.com/", Ok("please click on your state below <a href=\"http://www.kijiji.com/state/ohio\">Ohio</a>")},
      {"www.kijiji.com/state/ohio",
       Ok("Please select a city below <a href=\"http://cleveland.kijiji.com/\">Cleveland</a></div>")},
  };
}

// The nine catalog files in the order the harvest's steps write them; the index here matches
// kStepTitles one for one, and the failure test relies on KJcitylist.csv being last.
const char* const kFiles[] = {"BPcitylist.csv", "BPsectlist.csv", "DAcitylist.csv", "DAsectlist.csv", "CLsectlist.csv",
                              "CLstatelist.csv", "CLcitylist.csv", "KJsectlist.csv", "KJcitylist.csv"};

// Button captions expected in step order; a complete run is expected to show all nine and then
// "Start".
const std::vector<std::string> kStepTitles = {
    "Grabbing BP Cities", "Grabbing BP Sections", "Grabbing DA Cities", "Grabbing DA Sections", "Grabbing CL Sections",
    "Grabbing CL States", "Grabbing CL Cities",   "Grabbing KJ Sections", "Grabbing KJ Cities"};

// Records what the harvest reports: the log as appended, the "Begin
// Download" captions, the button states (begin, cancel) and the sites.
class RecordingHarvestView : public HarvestView {
 public:
  // Each callback takes lock_ because the harvest reports while the test may be reading; the
  // getters below hand back copies made under the same lock.
  void LogAppended(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    log_ += text;
  }
  void ButtonCaption(const std::string& caption) override {
    std::lock_guard<std::mutex> guard(lock_);
    captions_.push_back(caption);
    // StopHarvest is called from inside the caption callback, so the stop lands exactly as the
    // named step begins; for example "Grabbing DA Cities" lets both BP steps finish first.
    if (caption == stopAtCaption) StopHarvest();  // as the dialog closed half-way does
  }
  // Each pair is (begin enabled, cancel enabled) in the order reported; a whole run is expected to
  // give a disabled pair and then (true, false).
  void ButtonsEnabled(bool beginDownload, bool cancel) override {
    std::lock_guard<std::mutex> guard(lock_);
    buttons_.emplace_back(beginDownload, cancel);
  }
  void SiteChanged(SiteId site) override {
    std::lock_guard<std::mutex> guard(lock_);
    sites_.push_back(site);
  }
  std::string HarvestLog() {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
  }
  std::vector<std::string> HarvestCaptions() {
    std::lock_guard<std::mutex> guard(lock_);
    return captions_;
  }
  std::vector<std::pair<bool, bool>> HarvestButtons() {
    std::lock_guard<std::mutex> guard(lock_);
    return buttons_;
  }
  // Set by the test only between runs and read by ButtonCaption without the lock.
  std::string stopAtCaption;
  std::vector<SiteId> HarvestSites() {
    std::lock_guard<std::mutex> guard(lock_);
    return sites_;
  }

 private:
  std::mutex lock_;
  std::string log_;
  std::vector<std::string> captions_;
  std::vector<std::pair<bool, bool>> buttons_;
  std::vector<SiteId> sites_;
};

// Serves the fake world over a loopback server, counts the requests for each key and records each
// sleep the harvest asks for instead of waiting. Tests may override single pages between runs.
class CatalogHarvest : public ::testing::Test {
 protected:
  CatalogHarvest()
      : server_([this](platform::TcpConnection& client, const std::string& request) {
          const std::string key = HeaderValue(request, "Host") + RequestPath(request);
          std::string answer;
          {
            std::lock_guard<std::mutex> guard(lock_);
            // Counted before choosing the answer, so a request that gets an empty answer still
            // counts; the tests compare differences of these counts.
            ++requests_[key];
            auto special = overrides_.find(key);
            auto page = pages_.find(key);
            // An override wins over the world page of the same key, which is how one test swaps a
            // single page for a broken one.
            if (special != overrides_.end()) {
              answer = special->second;
            } else if (page != pages_.end()) {
              answer = page->second;
            } else if (key.rfind("toronto.craigslist.ca/", 0) == 0) {
              answer = Ok("<option disabled value=\"\">--group\n<option value=\"abc\">some thing\n"
                          "<option disabled value=\"\">--next\n<option value=\"zzz\">not this\n");
            } else {
              answer = kNotFound;
            }
          }
          // Sent after the lock is released; the lock only guards the maps and counters.
          client.Send(answer);  // an empty answer: the connection closes without a word
        }) {}

  // Deletes all nine files so nothing from an earlier test is read back. It then points the
  // program folder at the test folder, replaces sleeping with a recorder so retry waits cost
  // nothing and can be counted, and sends every HTTP connection to the loopback port whatever the
  // host.
  void SetUp() override {
    folder_ = TestFolder("harvest");
    for (const char* name : kFiles) platform::DeleteFileAt(folder_ + name);
    platform::SetProgramDirectory(folder_);
    platform::SetSleepForTesting([this](int ms) {
      std::lock_guard<std::mutex> guard(lock_);
      sleeps_.push_back(ms);
    });
    SetHttpConnectTo("127.0.0.1", server_.Port());
    ClearCatalog(CityCatalog(SiteId::Kijiji));
    ResetHarvestLog();
    // 0 here; the tests read 1 after a successful run and -1 after a failed or stopped one.
    FirstRunResult = 0;
  }

  // Undoes each global hook set by SetUp or by a test, so later tests reach the normal connection,
  // resolving and sleeping again.
  void TearDown() override {
    SetHttpConnectTo("", 0);
    SetHttpUnresolvedDomains("");
    SetGoneSites("");  // a download that records gone sites tells the engine too
    platform::SetSleepForTesting(nullptr);
    platform::SetProgramDirectory("");
  }

  void Override(const std::string& key, const std::string& answer) {
    std::lock_guard<std::mutex> guard(lock_);
    overrides_[key] = answer;
  }
  // The failure test removes its override at the end of each case so the next case starts from the
  // world page.
  void RemoveOverride(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock_);
    overrides_.erase(key);
  }
  // operator[] makes a key that was never asked read as 0.
  int Requests(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_[key];
  }
  std::vector<int> Sleeps() {
    std::lock_guard<std::mutex> guard(lock_);
    return sleeps_;
  }
  // Returns the marker "(missing)" when the file cannot be read; the tests compare against that
  // marker to tell a file that was not written.
  std::string File(const char* name) {
    std::string text;
    return platform::ReadWholeFile(folder_ + name, text) ? text : "(missing)";
  }
  // The size check comes first, so a text shorter than the tail gives false instead of a compare
  // starting out of range.
  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  RecordingFrontend frontend_;
  RecordingHarvestView ui_;
  std::string folder_;

 private:
  std::mutex lock_;
  // A fresh copy of the world for each test, so overrides never change it.
  std::map<std::string, std::string> pages_ = WorldPages();
  std::map<std::string, std::string> overrides_;
  std::map<std::string, int> requests_;
  std::vector<int> sleeps_;
  // Declared last: members are built in declaration order and destroyed in reverse, so the maps
  // and the lock the handler uses exist before the server starts and outlive it.
  LoopbackServer server_;
};

TEST_F(CatalogHarvest, WholeRunWritesTheNineFilesAndReports) {
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  // On failure the whole harvest log is printed, which shows the step that stopped the run.
  ASSERT_EQ(FirstRunResult.load(), 1) << HarvestLogText();

  // A redirecting state gives exactly its target; "Not Found" ones give nothing.
  EXPECT_EQ(File("CLstatelist.csv"),
            "\"CityURI\",\"StateName\",\"StateCode\"\r\n"
            "\"http://delaware.craigslist.org/\",\"Delaware\",\"DE\"\r\n"
            "\"http://toronto.craigslist.ca/\",\"Ontario\",\"ON\"\r\n");
  // The city step looks the states up in the table the state step filled, then empties it.
  EXPECT_EQ(File("CLcitylist.csv"),
            "\"Region\",\"CountryCode\",\"CountryName\",\"StateCode\",\"CityName\",\"CityURL\"\r\n"
            "\"North America\",\"US\",\"United States\",\"DE\",\"Delaware\",\"http://delaware.craigslist.org/\"\r\n"
            "\"North America\",\"US\",\"United States\",\"--\",\"Guam\",\"http://guam.craigslist.org/\"\r\n");
  // The city step fills its rows from the state table, then leaves the table empty.
  EXPECT_EQ(StateTable().Count(), 0);
  const std::string sections =
      "\"MasterSectionCode\",\"SectionCode\",\"SectionName\"\r\n\"ccc\",\"ccc\",\"Community (All)\"\r\n"
      "\"ccc\",\"abc\",\"Some Thing\"\r\n\"eee\",\"eee\"";
  // Only the opening rows are compared; the rest of this file follows the remaining sections.
  EXPECT_EQ(File("CLsectlist.csv").substr(0, sections.size()), sections);
  EXPECT_EQ(File("BPcitylist.csv"), "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n"
                                    "\"Canada\",\"ON\",\"Ontario\",\"Toronto\",\"http://toronto.backpage.com/\"\r\n");
  EXPECT_EQ(File("KJcitylist.csv"), "\"Country\",\"State\",\"City\",\"URL\"\r\n"
                                    "\"Canada\",\"Quebec\",\"Montreal\",\"http://montreal.kijiji.ca\"\r\n"
                                    "\"United States\",\"Ohio\",\"Cleveland\",\"http://cleveland.kijiji.com/\"\r\n");
  // Every table loads with rows, as the start-up check wants.
  LoadCatalogsFrom(folder_);
  // Reading the written files back is what the start-up check does, so this proves the files are
  // complete enough to start with.
  EXPECT_TRUE(AllCatalogsHaveRows());

  std::vector<std::string> captions = kStepTitles;
  captions.push_back("Start");
  EXPECT_EQ(ui_.HarvestCaptions(), captions);
  // The view is told of each site change in turn, and the run ends by reporting None, which
  // HarvestPhase also holds afterwards.
  EXPECT_EQ(ui_.HarvestSites(), (std::vector<SiteId>{SiteId::Craigslist, SiteId::Backpage, SiteId::Daype,
                                                     SiteId::Craigslist, SiteId::Kijiji, SiteId::None}));
  EXPECT_EQ(ui_.HarvestButtons(), (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}}));
  EXPECT_EQ(HarvestPhase.load(), SiteId::None);
  // No sleeps means no retry happened, since every page of the world answered on its first try.
  EXPECT_TRUE(Sleeps().empty());

  const std::string log = HarvestLogText();
  // The view's log must equal the global log text, so every piece appended reached the view in
  // order.
  EXPECT_EQ(ui_.HarvestLog(), log);
  EXPECT_NE(log.find("    8/51 Delaware...\r\n      Default city redirects to http://delaware.craigslist.org/\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("    2/51 Alaska...\r\n      Alaska is not in use on Craigslist.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Output written to CLcitylist.csv\r\nBuy (10/buy)\r\n\r\nDone\r\n"), std::string::npos);
  EXPECT_NE(log.find("United States (Found 1 states)\r\n  Ohio\r\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(log, "Output written to KJcitylist.csv\r\n\r\n\r\n\r\nDownloads complete (scroll up to see "
                            "them all)! You should be able to start the program normally now.\r\n\r\n"));
}

// Five cases, each failing one page six times in a row: one try and five retries.
TEST_F(CatalogHarvest, SixFailuresOfOnePageEndTheRunAndKeepEarlierFiles) {
  // Failures of different kinds: too short, no answer at all, no marker, a
  // server error and a cut-off page (both holding the marker).
  struct Case {
    std::string key;
    std::string answer;
    // Counts only the first eight files; for example 2 means BPcitylist.csv and BPsectlist.csv
    // exist and DAcitylist.csv onward do not.
    int filesWritten;  // steps finished before the failing one
  };
  const Case cases[] = {
      {"toronto.craigslist.ca/ccc/", "HTTP/1.0 200 OK\r\n\r\n<option disabled value=\"\">--", 4},
      {"geo.craigslist.org/iso/au/nsw", "", 5},
      {"www.backpage.com/", Ok("<p>nothing of the city list here, but long enough</p>"), 0},
      {"www.backpage.com/", "HTTP/1.0 503 Service Unavailable\r\n\r\n<p class=\"cityLinkList\">busy, try later</p>", 0},
      {"www.daype.com/", "HTTP/1.0 200 OK\r\nContent-Length: 900\r\n\r\n<span class='head1'>Ohio</span> cut here", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (const char* name : kFiles) platform::DeleteFileAt(folder_ + name);
    // KJcitylist.csv is written beforehand so the test can show that a failed run leaves an
    // existing final file alone.
    ASSERT_TRUE(platform::WriteWholeFile(folder_ + "KJcitylist.csv", "old file"));
    ResetHarvestLog();
    FirstRunResult = 0;
    // The backpage key appears in two cases, so the count is taken as a difference from this
    // value.
    const int before = Requests(c.key);
    const std::size_t sleepsBefore = Sleeps().size();
    Override(c.key, c.answer);

    HarvestCatalogs(AppSettings().UserAgent, ui_);

    EXPECT_EQ(FirstRunResult.load(), -1);
    EXPECT_EQ(Requests(c.key) - before, 6);
    const std::vector<int> sleeps = Sleeps();
    // Five waits of 4000 ms, one before each retry, all taken after this case began.
    EXPECT_EQ(std::vector<int>(sleeps.begin() + sleepsBefore, sleeps.end()), std::vector<int>(5, 4000));
    EXPECT_TRUE(EndsWith(HarvestLogText(), "\r\n  Could not download http://" + c.key +
                                               "\r\n  Fatal Error: Internet connection problems -- aborting.\r\n\r\n"))
        << HarvestLogText().substr(HarvestLogText().size() - 200);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(File(kFiles[i]) != "(missing)", i < c.filesWritten) << kFiles[i];
    }
    EXPECT_EQ(File("KJcitylist.csv"), "old file");
    EXPECT_EQ(ui_.HarvestCaptions().back(), "Exit (Try Later)");
    EXPECT_EQ(ui_.HarvestButtons().back(), (std::pair<bool, bool>{true, false}));
    EXPECT_EQ(HarvestPhase.load(), SiteId::None);
    RemoveOverride(c.key);
  }
}

TEST_F(CatalogHarvest, KijijiFailuresHaveTheFatalLineWithoutSpaces) {
  const std::string fatal = "Fatal Error: Internet connection problems -- aborting.\r\n\r\n";
  // The US front page without its marker: the "United States" line is ended first.
  Override("www.kijiji.com/", Ok("a page that does not list the states anywhere at all"));
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  EXPECT_EQ(FirstRunResult.load(), -1);
  EXPECT_TRUE(EndsWith(HarvestLogText(), "United States\r\n\r\n  Could not download http://www.kijiji.com/\r\n" + fatal));
  EXPECT_NE(File("KJsectlist.csv"), "(missing)");
  EXPECT_EQ(File("KJcitylist.csv"), "(missing)");

  // A section title without a link counts as a failed download of the page, at once.
  ResetHarvestLog();
  FirstRunResult = 0;
  platform::DeleteFileAt(folder_ + "KJsectlist.csv");
  // Section title present but without a link.
  Override("losangeles.kijiji.com/", Ok("<h2 class=\"title\">Buy and sell, no link</h2> and some more text"));
  const std::size_t sleeps = Sleeps().size();
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  EXPECT_EQ(FirstRunResult.load(), -1);
  // No sleep was added: this failure ends the run without the retry waits.
  EXPECT_EQ(Sleeps().size(), sleeps);
  EXPECT_TRUE(EndsWith(HarvestLogText(), "\r\n  Could not download http://losangeles.kijiji.com/\r\n" + fatal));
  EXPECT_EQ(File("KJsectlist.csv"), "(missing)");
}

TEST_F(CatalogHarvest, ASiteWhoseNamesNoLongerResolveIsLeftEmptyAndNotSearched) {
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "DAcitylist.csv", "old file"));
  // Every host under this domain fails to resolve.
  SetHttpUnresolvedDomains("daype.com");
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  ASSERT_EQ(FirstRunResult.load(), 1) << HarvestLogText();
  // Every attempt of its first page was tried; its two files hold their header only.
  EXPECT_EQ(Sleeps(), std::vector<int>(5, 4000));
  EXPECT_EQ(File("DAcitylist.csv"), "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n");
  EXPECT_EQ(File("DAsectlist.csv"), "\"SectionName\",\"Category\",\"CategoryName\",\"SectionURL\"\r\n");
  // The last file exists, so the run went on past the unresolved site to the end.
  EXPECT_NE(File("KJcitylist.csv"), "(missing)");
  EXPECT_NE(HarvestLogText().find("Downloading daype.com front page for city list\r\n\r\n  Could not download "
                                  "http://www.daype.com/\r\ndaype.com does not answer any more: its cities and "
                                  "sections are left empty and it will not be searched.\r\n\r\nScanning 1/9: "),
            std::string::npos);
  EXPECT_EQ(HarvestLogText().find("Fatal"), std::string::npos);
  const HarvestFindings findings = LastHarvestFindings();
  EXPECT_EQ(findings.GoneSites, "DA");
  EXPECT_EQ(findings.CLLayout, kLayout2009);

  // The settings: the site is gone and not searched; the user agent stays,
  // no layout having changed. A later download where it answers brings it back.
  Settings settings;
  SetSiteSearched(settings, SiteId::Daype, true);
  // Returns true when the findings change the settings; a second identical apply at the next check
  // returns false.
  ASSERT_TRUE(ApplyHarvestFindings(findings, settings));
  EXPECT_EQ(settings.GoneSites, "DA");
  EXPECT_FALSE(SiteSearched(settings, SiteId::Daype));
  EXPECT_EQ(settings.UserAgent, kDefaultUserAgent);
  LoadCatalogsFrom(folder_);
  EXPECT_FALSE(AllCatalogsHaveRows());
  // With the site listed as gone, its empty catalogs no longer fail the start-up check; the list
  // is cleared again after so later checks see the default.
  AppSettings().GoneSites = settings.GoneSites;
  EXPECT_TRUE(AllCatalogsHaveRows());
  AppSettings().GoneSites.clear();
  EXPECT_FALSE(ApplyHarvestFindings(findings, settings));
  // Empty findings clear the gone list and make the site searched again.
  ASSERT_TRUE(ApplyHarvestFindings(HarvestFindings(), settings));
  EXPECT_EQ(settings.GoneSites, "");
  EXPECT_TRUE(SiteSearched(settings, SiteId::Daype));

  // A site switched to today's layout takes a current browser's user agent,
  // unless the user chose one.
  HarvestFindings today;
  // A layout set to the newer value is what brings in the newer default user agent, while a user
  // agent the user set is left as it is.
  today.KJLayout = kLayout2026;
  ASSERT_TRUE(ApplyHarvestFindings(today, settings));
  EXPECT_EQ(settings.KJLayout, kLayout2026);
  EXPECT_EQ(settings.UserAgent, kTodayUserAgent);
  Settings chosen;
  chosen.UserAgent = "MyBrowser/1.0";
  ASSERT_TRUE(ApplyHarvestFindings(today, chosen));
  EXPECT_EQ(chosen.UserAgent, "MyBrowser/1.0");

  // No name resolving at all is a computer without a connection, not four
  // sites gone: the download fails.
  ResetHarvestLog();
  // All six domains fail, so no site answered at all and the run is treated as having no
  // connection.
  SetHttpUnresolvedDomains("backpage.com,daype.com,craigslist.org,craigslist.ca,kijiji.com,kijiji.ca");
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  EXPECT_EQ(FirstRunResult.load(), -1);
  EXPECT_NE(HarvestLogText().find("No site answered: is this computer connected to the Internet?\r\n"
                                  "Fatal Error: Internet connection problems -- aborting."),
            std::string::npos)
      << HarvestLogText();
}

TEST_F(CatalogHarvest, AFileThatCannotBeWrittenEndsTheRun) {
  // The program folder is a file: nothing can be written into it.
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "not-a-folder", "x"));
  // The separator is added so file names join beneath the path; since the path is a file, every
  // write fails at the first step.
  platform::SetProgramDirectory(folder_ + "not-a-folder" + platform::PathSeparator());
  HarvestCatalogs(AppSettings().UserAgent, ui_);
  EXPECT_EQ(FirstRunResult.load(), -1);
  EXPECT_NE(HarvestLogText().find("  Could not write "), std::string::npos);
  EXPECT_EQ(HarvestLogText().find("City data written"), std::string::npos);
  // Only the first step's caption is shown before the exit caption, so no later step ran.
  EXPECT_EQ(ui_.HarvestCaptions(), (std::vector<std::string>{"Grabbing BP Cities", "Exit (Try Later)"}));
}

// Downloading again from the window: the download keeps its catalogs, the
// files change only when they replace the ones in use (keeping the ticks of
// rows that exist again), and a download stopped half-way changes nothing.
TEST_F(CatalogHarvest, ADownloadAgainReplacesTheCatalogsOnlyWhenItSucceeded) {
  // Two rows; the second has no match in the world, so a successful replacement drops it.
  const std::string oldCities = "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n"
                                "\"Canada\",\"ON\",\"Ontario\",\"Toronto\",\"http://toronto.backpage.com/\"\r\n"
                                "\"Canada\",\"QC\",\"Quebec\",\"Gone\",\"http://gone.backpage.com/\"\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "BPcitylist.csv", oldCities));
  // A city of today's site: over https, it is the same city as over http.
  ASSERT_TRUE(platform::WriteWholeFile(
      folder_ + "CLcitylist.csv", "\"Region\",\"CountryCode\",\"CountryName\",\"StateCode\",\"CityName\",\"CityURL\"\r\n"
                                  "\"North America\",\"US\",\"United States\",\"DE\",\"delaware\","
                                  "\"https://Delaware.craigslist.org\"\r\n"));
  // The state row stores a bare host, not a full URL.
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "CLstatelist.csv", "\"CityURI\",\"StateName\",\"StateCode\"\r\n"
                                                                   "\"delaware.craigslist.org\",\"Delaware\",\"DE\"\r\n"));
  LoadCatalogs();
  // Ticks on both backpage rows and on the one Craigslist row, to see which ticks survive the
  // replacement.
  CityCatalog(SiteId::Backpage).SetMark(1, true);
  CityCatalog(SiteId::Backpage).SetMark(2, true);
  CityCatalog(SiteId::Craigslist).SetMark(1, true);
  // A first run's walk waits to go on over the catalogs the download replaces.
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + kCatalogWalkFileName, "walk"));

  // Stopped half-way: nothing kept, no file written, the catalogs in use as they were.
  ui_.stopAtCaption = "Grabbing DA Cities";
  // In Kept mode the harvest holds its catalogs instead of writing the nine files; only
  // ReplaceCatalogsWithDownload writes them.
  HarvestCatalogs(AppSettings().UserAgent, ui_, HarvestOutput::Kept);
  EXPECT_EQ(FirstRunResult.load(), -1);
  EXPECT_FALSE(HarvestUnderWay());
  // Every site's first page is asked at the start, side by side; after the stop nothing more.
  EXPECT_EQ(Requests("losangeles.daype.com/classifieds.html"), 0);
  Settings settings;
  std::string problem;
  // A stopped run leaves nothing to replace with, so the call fails and says why in problem.
  EXPECT_FALSE(ReplaceCatalogsWithDownload(settings, problem));
  EXPECT_NE(problem, "");
  EXPECT_EQ(File("BPcitylist.csv"), oldCities);
  EXPECT_EQ(File("BPsectlist.csv"), "(missing)");
  ASSERT_EQ(CityCatalog(SiteId::Backpage).Count(), 2);
  EXPECT_TRUE(CityCatalog(SiteId::Backpage).Mark(1));
  EXPECT_TRUE(CatalogWalkPending());

  // Stopped after the Craigslist steps, which read the state table anew:
  // the table in use is as it was.
  ui_.stopAtCaption = "Grabbing KJ Sections";
  // This stop comes after both Craigslist steps have run and read the state table.
  HarvestCatalogs(AppSettings().UserAgent, ui_, HarvestOutput::Kept);
  EXPECT_EQ(FirstRunResult.load(), -1);
  EXPECT_GT(Requests("geo.craigslist.org/iso/us/de"), 0);
  ASSERT_EQ(StateTable().Count(), 1);
  // Still the row read from the file written before the run: the table holds one row, and its
  // third field is the state code.
  EXPECT_EQ(StateTable().Field(1, 3), "DE");

  // The whole download: still no file until the replacement.
  ui_.stopAtCaption.clear();
  // Reset so that the result read next comes only from this run.
  FirstRunResult = 0;
  HarvestCatalogs(AppSettings().UserAgent, ui_, HarvestOutput::Kept);
  ASSERT_EQ(FirstRunResult.load(), 1) << HarvestLogText();
  EXPECT_EQ(File("BPcitylist.csv"), oldCities);
  EXPECT_EQ(File("KJcitylist.csv"), "(missing)");
  // The settings start with DA gone and not searched, so the replacement has to bring it back.
  settings.GoneSites = "DA";
  SetSiteSearched(settings, SiteId::Daype, false);
  ASSERT_TRUE(ReplaceCatalogsWithDownload(settings, problem)) << problem;
  EXPECT_EQ(File("BPcitylist.csv"), "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n"
                                    "\"Canada\",\"ON\",\"Ontario\",\"Toronto\",\"http://toronto.backpage.com/\"\r\n");
  for (const char* name : kFiles) EXPECT_NE(File(name), "(missing)") << name;
  // Only Toronto is left, and it keeps its tick because the same row exists again.
  ASSERT_EQ(CityCatalog(SiteId::Backpage).Count(), 1);
  EXPECT_TRUE(CityCatalog(SiteId::Backpage).Mark(1));
  EXPECT_FALSE(CityCatalog(SiteId::Kijiji).Mark(1));
  ASSERT_EQ(CityCatalog(SiteId::Craigslist).Count(), 2);
  // Kept because the old https row with different case names the same city as the new http row;
  // Guam is new and unticked.
  EXPECT_TRUE(CityCatalog(SiteId::Craigslist).Mark(1));  // Delaware
  EXPECT_FALSE(CityCatalog(SiteId::Craigslist).Mark(2));
  EXPECT_TRUE(AllCatalogsHaveRows());
  EXPECT_FALSE(CatalogWalkPending());  // the whole download replaced the walk's catalogs
  // Daype answers again: it is no longer gone and is searched again.
  EXPECT_EQ(settings.GoneSites, "");
  EXPECT_TRUE(SiteSearched(settings, SiteId::Daype));
}

// A layout question is the empty string when the catalog rows fit the chosen layout, and otherwise
// asks whether to download again.
TEST_F(CatalogHarvest, ChoosingALayoutTheCatalogsDoNotFitOffersTheirDownload) {
  ClearCatalog(CityCatalog(SiteId::Kijiji));
  AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Ontario", "Toronto", "http://toronto.kijiji.ca/"});
  EXPECT_EQ(LayoutSwitchQuestion(SiteId::Kijiji, kLayout2009), "");
  // A city URL on a numbered host marks 2009 rows; they do not fit the newer layout.
  EXPECT_EQ(LayoutSwitchQuestion(SiteId::Kijiji, kLayout2026),
            "Kijiji's sections and cities are those of its site of 2009, so Kijiji cannot be searched as it is "
            "today with them.\n\nDownload Sections and Cities now?");
  ClearCatalog(CityCatalog(SiteId::Kijiji));
  AppendCatalogRow(CityCatalog(SiteId::Kijiji),
                   {"Canada", "Ontario", "City of Toronto", "https://www.kijiji.ca/b-city-of-toronto/l1700273"});
  EXPECT_EQ(LayoutSwitchQuestion(SiteId::Kijiji, kLayout2026), "");
  EXPECT_NE(LayoutSwitchQuestion(SiteId::Kijiji, kLayout2009).find("those of its site of today"), std::string::npos);
  // Craigslist's cities of either time are searched at either layout.
  AppendCatalogRow(CityCatalog(SiteId::Craigslist),
                   {"North America", "US", "United States", "WA", "Seattle", "http://seattle.craigslist.org/"});
  // Craigslist city rows fit either layout, so no question is asked.
  EXPECT_EQ(LayoutSwitchQuestion(SiteId::Craigslist, kLayout2026), "");
  ClearCatalog(CityCatalog(SiteId::Kijiji));
  // Craigslist's catalog is not cleared by SetUp, so the row added here is removed before the next
  // test.
  ClearCatalog(CityCatalog(SiteId::Craigslist));
}

}  // namespace

// A download again does not wait for the sites the settings know are gone:
// each gets one line and stays gone; and the log's opening text and the
// run's first line never run together.
TEST_F(CatalogHarvest, ADownloadAgainSkipsTheSitesKnownGone) {
  // The text given becomes the opening of the log; the run's first line must follow it after a
  // blank line, not on the same line.
  ResetHarvestLog("the program is running from.");
  // Sites passed as gone are never asked, so there are no requests for them and no retry sleeps.
  HarvestCatalogs(AppSettings().UserAgent, ui_, HarvestOutput::Kept, "BP,DA");
  ASSERT_EQ(FirstRunResult.load(), 1) << HarvestLogText();
  EXPECT_EQ(Requests("www.backpage.com/"), 0);
  EXPECT_EQ(Requests("www.daype.com/"), 0);
  EXPECT_TRUE(Sleeps().empty());
  const std::string log = HarvestLogText();
  // rfind with start 0 checks that the log begins with this text.
  EXPECT_EQ(log.rfind("the program is running from.\r\n\r\nbackpage.com did not answer", 0), 0u) << log;
  for (const char* site : {"backpage.com", "daype.com"}) {
    EXPECT_NE(log.find(std::string(site) + " did not answer at the last download: not asked again, its cities and "
                                           "sections stay empty.\r\n"),
              std::string::npos)
        << log;
  }
  // The gone list is passed through unchanged into the findings.
  EXPECT_EQ(LastHarvestFindings().GoneSites, "BP,DA");
  Settings settings;
  settings.GoneSites = "BP,DA";
  std::string problem;
  ASSERT_TRUE(ReplaceCatalogsWithDownload(settings, problem)) << problem;
  // The replacement leaves both sites gone, since neither was asked this time.
  EXPECT_EQ(settings.GoneSites, "BP,DA");
  // The gone site's city file is written with its header only.
  EXPECT_EQ(File("BPcitylist.csv"), "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n");
}
