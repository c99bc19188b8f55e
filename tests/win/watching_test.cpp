// Watching a search in the real window: the run's summary on the status bar,
// the repeat a minute after the run's end (on a clock the test moves), the
// new ad of the second run drawn in bold and announced while the window is
// minimised, and the click on the announcement bringing the window back.
#include <cstring>

#include "harvest/deep_scan.h"
#include "support/fake_sites.h"
#include "support/fake_smtp.h"
#include "ui/app_messages.h"
#include "ui/window_state.h"
#include "win/window_fixture.h"

namespace vemtrix::uitest {
namespace {

using ui::kStatusRequestPart;
using ui::kStatusRunStatePart;
using ui::Main;
using ui::RowIsNew;

class WatchingTest : public WindowTest {
 protected:
  void TearDown() override { platform::SetClockForTesting(nullptr); }
  // One worker, the search repeated a minute after each run.
  static void WatchEveryMinute() {
    AppSettings().MaxThreads = 1;
    AppSettings().RepeatSearch = 1;
    AppSettings().RepeatMinutes = 1;
  }
  // The clock reads 14:00:30 on 9 December 2026, and minute minutes later.
  static void ClockAtMinute(std::atomic<int>& minute) {
    platform::SetClockForTesting([&minute] {
      platform::LocalDateTime now{2026, 12, 9, 14, 0, 30, 0, 0};
      now.minute += minute.load();
      return now;
    });
  }
};

// The results a saved-search file holds.
int SavedResults(const std::string& path) {
  std::string text;
  if (!platform::ReadWholeFile(path, text)) return -1;
  int count = 0;
  for (std::size_t at = text.find("\r\nResult: "); at != std::string::npos; at = text.find("\r\nResult: ", at + 1))
    ++count;
  return count;
}

// Whether the status bar's part shows its whole text.
bool PartReadsWhole(HWND window, int part) {
  HWND status = Find(window, kIdStatusBar);
  char text[256] = {};
  SendMessageA(status, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
  RECT rect{};
  SendMessageA(status, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rect));
  HDC dc = GetDC(status);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(status, dc);
  return size.cx + 6 <= rect.right - rect.left;
}

std::string StatusPart(HWND window, int part) {
  char text[256] = {};
  SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(WatchingTest, ARepeatFindsTheNewAdDrawsItBoldAndAnnouncesIt) {
  testing::FakeSites sites;
  WatchEveryMinute();
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  std::string firstSummary, waiting, secondSummary, stateAfterOff, failedBox;
  Balloon balloon;
  bool topBold = false, nextBold = true, restored = false, iconGone = false, topBoldAfterRestore = false;
  int savedResults = 0;
  Run([&](HWND window) {
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart).rfind("Next search at", 0) == 0; }, 30000);
    firstSummary = StatusPart(window, kStatusRequestPart);
    waiting = StatusPart(window, kStatusRunStatePart);
    SaveWindowPng(window, Artifact("status-bar-next-search.png"));
    // The user has a look at the results (a moment in front is no look).
    std::this_thread::sleep_for(std::chrono::milliseconds(kSeenAfterMs + 300));
    // A click on the summary lists the failed searches (none here).
    HWND status = Find(window, kIdStatusBar);
    ClickAt(status, 20, 8);
    failedBox = Answer("Failed searches", IDOK);

    // Out of sight, a new ad appears on the site and the minute passes.
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000);
    sites.adsPerFeed = 4;
    minute = 1;
    WaitUntil([&] { return StatusPart(window, kStatusRequestPart) != firstSummary; }, 30000);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart).rfind("Next search at", 0) == 0; }, 30000);
    secondSummary = StatusPart(window, kStatusRequestPart);
    balloon = Main().lastBalloon;
    topBold = RowIsNew(Main().order.RowAt(0));
    nextBold = RowIsNew(Main().order.RowAt(1));

    // Clicking the announcement brings the window up on the results.
    SendMessageA(window, ui::kMsgTrayIcon, kTrayIconId, NIN_BALLOONUSERCLICK);
    WaitUntil([&] { return IsIconic(window) == FALSE; }, 5000);
    restored = IsIconic(window) == FALSE && SendMessageA(Find(window, kIdTab), TCM_GETCURSEL, 0, 0) == 0;
    iconGone = !Main().trayIconShown;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SaveWindowPng(window, Artifact("page-results-new-row-bold.png"));
    topBoldAfterRestore = RowIsNew(Main().order.RowAt(0));
    savedResults = SavedResults(folder_ + "\\bikes.vem");

    // Turning the setting off ends the watching.
    AppSettings().RepeatSearch = 0;
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Inactive"; }, 5000);
    stateAfterOff = StatusPart(window, kStatusRunStatePart);
  });
  EXPECT_EQ(firstSummary, "Search complete: 6 results, 3 new");
  EXPECT_EQ(waiting, "Next search at 14:01");
  EXPECT_EQ(failedBox, "No search failed in the last run.");
  EXPECT_EQ(secondSummary, "Search complete: 7 results, 1 new");
  EXPECT_EQ(balloon.title, "1 new ad for bikes");
  EXPECT_EQ(balloon.text.rfind("Ad ", 0), 0u) << balloon.text;
  EXPECT_TRUE(topBold) << "the new ad is drawn in bold";
  EXPECT_FALSE(nextBold) << "rows seen before are not";
  EXPECT_TRUE(restored);
  EXPECT_TRUE(iconGone);
  EXPECT_TRUE(topBoldAfterRestore) << "brought back by the icon, the new ad is still bold";
  EXPECT_EQ(savedResults, 7) << "the watched search is saved after each run";
  EXPECT_EQ(stateAfterOff, "Inactive");
}

// A program that starts with its watched search (Repeat ticked) resumes the
// watch, its first run at once and the next a minute after that.
TEST_F(WatchingTest, AWatchedSearchResumesAtStart) {
  testing::FakeSites sites;
  WatchEveryMinute();
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  std::string summary;
  Run([&](HWND window) {
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:01"; }, 30000);
    summary = StatusPart(window, kStatusRequestPart);
  });
  EXPECT_EQ(summary, "Search complete: 6 results, 3 new");
}

// Watching after a load that left out ads older than two months, with one
// site failing: the run that finds the old ads again raises no alarm (no
// bold row, "0 new"), no box waits for an answer, the balloon names the
// failures, the search is saved, and the next run starts on time.
TEST_F(WatchingTest, OldAdsFoundAgainAreNoNewsAndAFailingSiteHoldsNothingBack) {
  WriteBytes(folder_ + "\\CLcitylist.csv",
             std::string(kClCities) + "\"North America\",\"US\",\"United States\",\"WA\",\"Nowhere\","
                                      "\"http://down.craigslist.org/\"\r\n");
  std::string search = SavedSearch("bikes");
  const std::string cities = "CLcityList: http://seattle.craigslist.org/";
  search.replace(search.find(cities), cities.size(), cities + ",http://down.craigslist.org/");
  for (int i = 1; i <= 3; ++i) {
    const std::string id = "bik-bike-" + std::to_string(i);
    search += "Result: \"2026-05-0" + std::to_string(i) + "\",\"Ad " + id +
              "\",\"Seattle\",\"Bicycles\",\"http://seattle.craigslist.org/ad/" + id + ".html\",\"\"\r\n";
  }
  WriteBytes(folder_ + "\\bikes.vem", search);
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  LoadSettingsAndCatalogs();
  testing::FakeSites sites;
  WatchEveryMinute();
  platform::SetSleepForTesting([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  std::string loadLine, summary, waiting, secondWaiting, box = "<none>";
  Balloon balloon;
  bool anyBold = true, loadWhole = false, summaryWhole = false;
  int savedResults = 0;
  std::size_t requestsFirstRun = 0;
  Run([&](HWND window) {
    loadLine = StatusPart(window, kStatusRequestPart);
    loadWhole = PartReadsWhole(window, kStatusRequestPart);
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000);
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart).rfind("Next search at", 0) == 0; }, 30000);
    if (HWND open = FindAnyMessageBox(GetCurrentProcessId())) box = ReadMessageBox(open).text;
    summary = StatusPart(window, kStatusRequestPart);
    waiting = StatusPart(window, kStatusRunStatePart);
    balloon = Main().lastBalloon;
    ShowWindow(window, SW_RESTORE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    summaryWhole = PartReadsWhole(window, kStatusRequestPart);
    SaveWindowPng(window, Artifact("status-bar-summary-whole.png"));
    anyBold = false;
    for (int i = 0; i < Main().order.Size(); ++i) anyBold = anyBold || RowIsNew(Main().order.RowAt(i));
    savedResults = SavedResults(folder_ + "\\bikes.vem");
    requestsFirstRun = sites.Server().Requests().size();

    minute = 1;
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:02"; }, 30000);
    secondWaiting = StatusPart(window, kStatusRunStatePart);
    if (HWND open = FindAnyMessageBox(GetCurrentProcessId())) box = ReadMessageBox(open).text;
  });
  platform::SetSleepForTesting(nullptr);
  EXPECT_EQ(loadLine, "Loaded 3 results; 3 older than two months were left out.");
  EXPECT_EQ(summary, "Search complete: 6 results, 0 new; 1 of 2 searches failed");
  EXPECT_TRUE(loadWhole) << "the load line is cut at the window's default size";
  EXPECT_TRUE(summaryWhole) << "the summary is cut at the window's default size";
  EXPECT_EQ(waiting, "Next search at 14:01");
  EXPECT_EQ(box, "<none>");
  EXPECT_EQ(balloon.title, "1 search failed for bikes");
  EXPECT_EQ(balloon.text.find("Ad "), std::string::npos) << "no ad under a balloon of failures: " << balloon.text;
  EXPECT_FALSE(anyBold);
  EXPECT_EQ(savedResults, 6);
  EXPECT_EQ(secondWaiting, "Next search at 14:02") << "the second run did not start on time";
  EXPECT_GT(sites.Server().Requests().size(), requestsFirstRun);
}

// A deep scan finds ads the site removed (the list still shows them), the
// watched search is saved, and after a load of it the next run does not
// take them for new ads.
TEST_F(WatchingTest, AdsADeepScanFoundRemovedAreNoNewsAfterALoad) {
  std::string search = SavedSearch("bikes");
  const std::string terms = "SearchTerms: bike";
  search.replace(search.find(terms), terms.size(), terms + ",expired");
  WriteBytes(folder_ + "\\bikes.vem", search);
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  LoadSettingsAndCatalogs();
  testing::FakeSites sites;
  WatchEveryMinute();
  std::string firstSummary, scanLine, secondSummary, thirdSummary;
  int listedAfterLoad = 0, savedResults = 0;
  bool loaded = false, anyBold = true;
  Run([&](HWND window) {
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:01"; }, 30000);
    firstSummary = StatusPart(window, kStatusRequestPart);
    Click(window, kIdDeepScan);
    WaitUntil([&] { return StatusPart(window, kStatusRequestPart).rfind("Deep scan: ", 0) == 0; }, 60000);
    scanLine = StatusPart(window, kStatusRequestPart);
    SaveWindowPng(window, Artifact("status-bar-deep-scan-line.png"));

    minute = 1;
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:02"; }, 30000);
    secondSummary = StatusPart(window, kStatusRequestPart);
    savedResults = SavedResults(folder_ + "\\bikes.vem");

    Click(window, kIdLoad);
    loaded = AnswerFileDialog("Please select a search file to load", folder_ + "\\bikes.vem");
    WaitUntil([&] { return StatusPart(window, kStatusRequestPart).rfind("Loaded ", 0) == 0; }, 5000);
    listedAfterLoad = ListCount(window);
    minute = 2;
    WaitUntil([&] { return StatusPart(window, kStatusRequestPart).rfind("Search complete", 0) == 0; }, 30000);
    thirdSummary = StatusPart(window, kStatusRequestPart);
    anyBold = false;
    for (int i = 0; i < Main().order.Size(); ++i) anyBold = anyBold || RowIsNew(Main().order.RowAt(i));
  });
  EXPECT_EQ(firstSummary, "Search complete: 9 results, 6 new");
  EXPECT_EQ(scanLine, "Deep scan: 6 texts, 3 removed, 0 failed");
  EXPECT_EQ(secondSummary, "Search complete: 9 results, 0 new");
  EXPECT_EQ(savedResults, 6) << "removed ads are not saved as results";
  EXPECT_TRUE(loaded);
  EXPECT_EQ(listedAfterLoad, 6);
  EXPECT_EQ(thirdSummary, "Search complete: 6 results, 0 new") << "the removed ads came back as new";
  EXPECT_FALSE(anyBold);
}

// A watched search whose file another program holds (opened without
// sharing) at start-up is neither run nor written over, and the status bar
// says why; once the file is free, the next Go! reads it, runs and saves.
TEST_F(WatchingTest, AWatchedSearchWhoseFileIsHeldIsNeitherRunNorWritten) {
  const std::string path = folder_ + "\\bikes.vem";
  const std::string before = SavedSearch("bikes");
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  testing::FakeSites sites;
  WatchEveryMinute();
  std::string startLine, refused, bytesAfterRefusal, summary;
  std::size_t requestsWhileHeld = 99;
  int savedResults = 0;
  Run([&](HWND window) {
    startLine = StatusPart(window, kStatusRequestPart);
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRequestPart).find("; not run") != std::string::npos; }, 5000);
    refused = StatusPart(window, kStatusRequestPart);
    SaveWindowPng(window, Artifact("watched-search-file-held.png"));
    requestsWhileHeld = sites.Server().Requests().size();
    CloseHandle(held);
    held = nullptr;
    platform::ReadWholeFile(path, bytesAfterRefusal);
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:01"; }, 30000);
    summary = StatusPart(window, kStatusRequestPart);
    savedResults = SavedResults(path);
  });
  if (held != nullptr) CloseHandle(held);
  EXPECT_EQ(startLine, "Could not read bikes.vem: it is in use by another program");
  EXPECT_EQ(refused, startLine + "; not run");
  EXPECT_EQ(requestsWhileHeld, 0u);
  EXPECT_EQ(bytesAfterRefusal, before) << "the held file was written over";
  EXPECT_EQ(summary.rfind("Search complete: ", 0), 0u) << summary;
  EXPECT_GT(savedResults, 0);
}

// The POSTs a fake site took: the web alerts.
std::vector<std::string> AlertPosts(testing::FakeSites& sites) {
  std::vector<std::string> posts;
  for (const std::string& request : sites.Server().Requests())
    if (request.rfind("POST ", 0) == 0) posts.push_back(request);
  return posts;
}

// Alerts from the real window: a watched search's second run finds two new
// ads and one that got cheaper and sends one message to the web address and
// one mail; when the address refuses, the next run's summary says the alert
// was not sent and the watch goes on.
TEST_F(WatchingTest, NewAndCheaperAdsGoToTheWebAddressAndTheMailAndARefusalLeavesTheWatchRunning) {
  testing::FakeSites sites;
  testing::FakeSmtpServer smtp;
  ASSERT_TRUE(smtp.Listening());
  sites.firstAdPrice = 500;
  WatchEveryMinute();
  AppSettings().AlertURL = "http://ntfy.example.org/bikes";
  AppSettings().AlertKind = "ntfy";
  AppSettings().MailTo = "me@example.org";
  AppSettings().SmtpServer = "127.0.0.1:" + std::to_string(smtp.Port());
  AppSettings().SmtpSecurity = "none";
  std::atomic<int> minute{0};
  ClockAtMinute(minute);
  std::string firstSummary, secondSummary, thirdSummary, thirdState;
  std::size_t postsAfterFirst = 0, mailsAfterFirst = 0;
  std::vector<std::string> posts, mails;
  Run([&](HWND window) {
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:01"; }, 30000);
    firstSummary = StatusPart(window, kStatusRequestPart);
    postsAfterFirst = AlertPosts(sites).size();
    mailsAfterFirst = smtp.Mails().size();

    // Two ads more and the first one cheaper.
    sites.adsPerFeed = 5;
    sites.firstAdPrice = 450;
    minute = 1;
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:02"; }, 30000);
    secondSummary = StatusPart(window, kStatusRequestPart);
    posts = AlertPosts(sites);
    mails = smtp.Mails();

    // The address now answers 500.
    AppSettings().AlertURL = "http://error.example.org/bikes";
    sites.adsPerFeed = 6;
    minute = 2;
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) == "Next search at 14:03"; }, 30000);
    thirdSummary = StatusPart(window, kStatusRequestPart);
    thirdState = StatusPart(window, kStatusRunStatePart);
    SaveWindowPng(window, Artifact("status-bar-alert-not-sent.png"));
  });
  EXPECT_EQ(firstSummary, "Search complete: 6 results, 3 new");
  EXPECT_EQ(secondSummary, "Search complete: 8 results, 2 new, 1 cheaper");
  ASSERT_EQ(posts.size(), postsAfterFirst + 1) << "one web message for the second run";
  ASSERT_EQ(mails.size(), mailsAfterFirst + 1) << "one mail for the second run";
  const std::string& post = posts.back();
  EXPECT_EQ(post.substr(0, post.find("\r\n")), "POST /bikes HTTP/1.0");
  EXPECT_NE(post.find("\r\nHost: ntfy.example.org\r\n"), std::string::npos);
  for (const std::string& message : {post, mails.back()}) {
    EXPECT_NE(message.find("Vemtrix: \"bikes\": 2 new, 1 cheaper"), std::string::npos) << message;
    EXPECT_NE(message.find("Ad bik-bike-4"), std::string::npos) << message;
    EXPECT_NE(message.find("Ad bik-bike-5"), std::string::npos) << message;
    EXPECT_NE(message.find("\n$450 (was $500), Seattle"), std::string::npos) << message;  // as the list shows it, with its sign
  }
  EXPECT_NE(mails.back().find("To: <me@example.org>\r\n"), std::string::npos) << mails.back();
  EXPECT_EQ(thirdSummary, "Search complete: 9 results, 1 new; alert not sent: the server answered 500");
  EXPECT_EQ(thirdState, "Next search at 14:03") << "the watch goes on";
}

// The alert's address (it holds the service's secret) and chat are kept
// protected for the Windows user, as the mail password is; a clear value of
// an older file is read and written back protected.
TEST(AlertSettings, TheAddressAndChatAreKeptProtectedForTheUser) {
  const Settings clear = ParseSettingsText(
      "AlertURL: https://api.telegram.org/bot1:SECRET\r\nAlertKind: telegram\r\nAlertChat: -4242\r\n");
  ASSERT_EQ(clear.AlertURL, "https://api.telegram.org/bot1:SECRET");
  const std::string written = FormatSettingsText(clear, WindowSizeAtSave(), 0);
  EXPECT_EQ(written.find("SECRET"), std::string::npos) << written;
  EXPECT_EQ(written.find("4242"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nAlertURLProtected: "), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nAlertChatProtected: "), std::string::npos) << written;
  const Settings back = ParseSettingsText(written);
  EXPECT_EQ(back.AlertURL, "https://api.telegram.org/bot1:SECRET");
  EXPECT_EQ(back.AlertChat, "-4242");
  EXPECT_EQ(back.AlertKind, "telegram");
}

// The run-state part says what the window's state is: a deep scan that ends
// while the next run is due leaves "Next search at", and a Go! during the
// wait that is refused (empty terms) leaves the watch waiting as it was.
TEST_F(WatchingTest, TheRunStatePartOutlastsTheDeepScanAndARefusedGoKeepsTheWatch) {
  testing::FakeSites sites;
  WatchEveryMinute();
  AppSettings().AutoDeepScan = 1;
  platform::SetClockForTesting([] { return platform::LocalDateTime{2026, 12, 9, 14, 0, 30, 0, 0}; });
  std::string afterScan, refusal, afterRefusal;
  bool stillWaiting = false;
  Run([&](HWND window) {
    Click(window, kIdGo);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart).rfind("Next search at", 0) == 0; }, 30000);
    // The deep scan's launcher starts its last workers a second apart, after the run's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WaitUntil([&] { return DeepScanActive.load() == 0; }, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    afterScan = StatusPart(window, kStatusRunStatePart);
    SetWindowTextA(Find(window, kIdTerms), " ");
    Click(window, kIdGo);
    refusal = Answer("Error", IDOK);
    // The refusal leaves the watch waiting as it was (once the window is
    // past the box, which may take a while to go).
    stillWaiting = WaitUntil([] { return Main().repeat.waiting; }, 10000);
    WaitUntil([&] { return StatusPart(window, kStatusRunStatePart) != "Inactive"; }, 5000);
    afterRefusal = StatusPart(window, kStatusRunStatePart);
    SetWindowTextA(Find(window, kIdTerms), "bike");
  });
  EXPECT_EQ(afterScan, "Next search at 14:01");
  EXPECT_EQ(refusal, "You have not set any search terms. Please do that first.");
  EXPECT_EQ(afterRefusal, "Next search at 14:01");
  EXPECT_TRUE(stillWaiting);
}

}  // namespace
}  // namespace vemtrix::uitest
