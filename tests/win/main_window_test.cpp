// The main window run in this process, driven from a second thread as a user
// would drive it: clicks on buttons, tabs, tree check boxes and column
// headers, keys on the list, answers to message boxes and file dialogs.
// What the driver sees is recorded and checked once the window has closed.
#include <windows.h>
#include <commdlg.h>

#include <set>
#include <tuple>

#include "core/text.h"
#include "harvest/sites.h"
#include "harvest/worker_runs.h"
#include "support/fake_sites.h"
#include "support/hanging_sites.h"
#include "harvest/run_control.h"
#include "ui/logic/main_layout.h"
#include "ui/logic/result_order.h"
#include "ui/win32_frontend.h"
#include "ui/window_state.h"
#include "win/window_fixture.h"

namespace vemtrix::uitest {
namespace {

class MainWindowTest : public WindowTest {};

TEST_F(MainWindowTest, OpensTheCurrentSearchWithItsTreesAndListAndShowsEveryPage) {
  std::string title, name, terms;
  int listed = 0, craigslistCities = 0, kijijiSections = 0;
  bool backpageShown = true, seattleTicked = false, portlandTicked = true, bicyclesTicked = false;
  std::string firstTitle, fullTextHeader;
  std::vector<std::string> cutOff;
  Run([&](HWND window) {
    title = WindowText(window);
    name = TextOf(window, kIdName);
    terms = TextOf(window, kIdTerms);
    listed = ListCount(window);
    firstTitle = ListCell(window, 0, 1);
    craigslistCities = static_cast<int>(SendMessageA(Find(window, kCityTreeIds[0]), TVM_GETCOUNT, 0, 0));
    kijijiSections = static_cast<int>(SendMessageA(Find(window, kSectionTreeIds[1]), TVM_GETCOUNT, 0, 0));
    backpageShown = IsWindowVisible(Find(window, kCityTreeIds[2])) != FALSE;
    seattleTicked = TreeChecked(window, kCityTreeIds[0], "Seattle");
    portlandTicked = TreeChecked(window, kCityTreeIds[0], "Portland");
    bicyclesTicked = TreeChecked(window, kSectionTreeIds[0], "Bicycles");
    const char* pages[] = {"page-results.png", "page-search-settings.png", "page-vemtrix-settings.png",
                           "page-diagnostics.png", "page-html-template.png"};
    for (int page = 0; page < 5; ++page) {
      SelectTab(window, page);
      SaveWindowPng(window, Artifact(pages[page]));
    }
    SelectTab(window, 0);
    cutOff = CutOffCaptions(window);  // every page's controls, shown or not
  });
  EXPECT_EQ(title, kTitle);
  EXPECT_EQ(cutOff, std::vector<std::string>{}) << "captions cut off at the default size";
  EXPECT_EQ(name, "bikes");
  EXPECT_EQ(terms, "bike");
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(firstTitle, "Blue road bike");  // a load keeps the file's order
  // Regions, countries and cities: North America, United States, Canada and three cities.
  EXPECT_EQ(craigslistCities, 6);
  EXPECT_EQ(kijijiSections, 2);  // "Buy And Sell (All)" and "Bicycles" under it
  EXPECT_FALSE(backpageShown);   // Backpage is off by default
  EXPECT_TRUE(seattleTicked);
  EXPECT_FALSE(portlandTicked);
  EXPECT_TRUE(bicyclesTicked);
}

TEST_F(MainWindowTest, FourSitesLargeAndSmallGetATreeSlotEachWithEveryCaptionWhole) {
  SetSiteSearched(AppSettings(), SiteId::Backpage, true);
  SetSiteSearched(AppSettings(), SiteId::Daype, true);
  struct Seen {
    std::vector<RECT> trees;
    RECT page{};
    std::vector<std::string> cutOff;
  };
  std::vector<Seen> sizes;
  Run([&](HWND window) {
    SelectTab(window, 1);
    // A large window, then one asked smaller than the window allows.
    for (auto [width, height, shot] : {std::tuple{640, 560, "window-four-sites-large.png"},
                                       std::tuple{200, 200, "window-four-sites-smallest.png"}}) {
      RECT want{0, 0, width, height};
      MapDialogRect(window, &want);
      SetWindowPos(window, nullptr, 0, 0, want.right, want.bottom, SWP_NOZORDER);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      Seen seen;
      for (int id : {kCityTreeIds[0], kCityTreeIds[1], kCityTreeIds[2], kCityTreeIds[3], kSectionTreeIds[0],
                     kSectionTreeIds[1], kSectionTreeIds[2], kSectionTreeIds[3]}) {
        RECT rect{};
        if (IsWindowVisible(Find(window, id))) GetWindowRect(Find(window, id), &rect);
        seen.trees.push_back(rect);
      }
      GetWindowRect(GetParent(Find(window, kCityTreeIds[0])), &seen.page);
      seen.cutOff = CutOffCaptions(window);
      SaveWindowPng(window, Artifact(shot));
      sizes.push_back(seen);
    }
  });
  ASSERT_EQ(sizes.size(), 2u);
  for (std::size_t size = 0; size < sizes.size(); ++size) {
    const Seen& seen = sizes[size];
    for (std::size_t i = 0; i < seen.trees.size(); ++i) {
      const RECT& tree = seen.trees[i];
      EXPECT_GT(tree.right - tree.left, 100) << "size " << size << ": tree " << i << " hidden or squeezed";
      EXPECT_GT(tree.bottom - tree.top, 60) << "size " << size << ": tree " << i << " hidden or squeezed";
      EXPECT_TRUE(tree.left >= seen.page.left && tree.right <= seen.page.right && tree.top >= seen.page.top &&
                  tree.bottom <= seen.page.bottom)
          << "size " << size << ": tree " << i << " runs off its page";
      for (std::size_t j = i + 1; j < seen.trees.size(); ++j) {
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &tree, &seen.trees[j]))
            << "size " << size << ": trees " << i << " and " << j << " overlap";
      }
    }
    EXPECT_EQ(seen.cutOff, std::vector<std::string>{}) << "size " << size;
  }
}

TEST_F(MainWindowTest, DeepScanFetchesTheTextsShowsItsWorkerAndMarksTheRows) {
  testing::FakeSites sites;
  sites.delayMs = 700;  // time to watch the scan
  AppSettings().MaxThreads2 = 1;
  std::string captionDuring, stateDuring, scanRowDuring, captionAfter, stateAfter;
  std::vector<std::string> fullTextColumn;
  bool scanBlockShown = false;
  Run([&](HWND window) {
    auto state = [&] {
      char text[64] = {};
      SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
      return std::string(text);
    };
    Click(window, kIdDeepScan);
    WaitUntil([&] { return TextOf(window, kIdDeepScan) == "Abort DS"; }, 5000);
    captionDuring = TextOf(window, kIdDeepScan);
    stateDuring = state();
    SelectTab(window, 3);
    WaitUntil([&] { return !TextOf(window, kIdScanWorkerBoxes[0]).empty(); }, 5000);
    scanRowDuring = TextOf(window, kIdScanWorkerBoxes[0]);
    scanBlockShown = IsWindowVisible(Find(window, kIdScanWorkerBoxes[0])) != FALSE;
    SaveWindowPng(window, Artifact("page-diagnostics-deep-scan.png"));
    SelectTab(window, 0);
    WaitUntil([&] { return TextOf(window, kIdDeepScan) == "Deep Scan"; }, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    captionAfter = TextOf(window, kIdDeepScan);
    stateAfter = state();
    for (int item = 0; item < ListCount(window); ++item) fullTextColumn.push_back(ListCell(window, item, 4));
    SaveWindowPng(window, Artifact("page-results-after-deep-scan.png"));
  });
  EXPECT_EQ(captionDuring, "Abort DS");
  EXPECT_EQ(stateDuring, "Scanning");
  EXPECT_TRUE(scanBlockShown);  // the page switched to the scan rows
  EXPECT_NE(scanRowDuring.find("seattle.craigslist.org"), std::string::npos) << scanRowDuring;
  EXPECT_EQ(captionAfter, "Deep Scan");
  EXPECT_EQ(stateAfter, "Inactive");
  EXPECT_EQ(fullTextColumn, (std::vector<std::string>{"Yes", "Yes", "Yes"}));
  for (int row = 1; row <= Results().Count(); ++row) {
    EXPECT_NE(Results().Field(row, kFieldFullText).find("long enough to count"), std::string::npos) << row;
  }
}

TEST_F(MainWindowTest, GoHarvestsIntoTheTopOfTheListAndRestoresTheWindow) {
  testing::FakeSites sites;
  sites.delayMs = 4000;  // two jobs one after the other: time to try commands during the run
  AppSettings().MaxThreads = 1;
  std::string captionDuring, captionAfter, stateDuring, stateAfter, topTitle;
  bool nameBoxEnabledDuring = true, nameBoxEnabledAfter = false;
  int listedAfter = 0, storedAfter = 0;
  std::string exitQuestion, loadDuring, clearDuring;
  Run([&](HWND window) {
    SetWindowTextA(Find(window, kIdTerms), "bike,tandem");
    Click(window, kIdGo);
    WaitUntil([&] { return TextOf(window, kIdGo) == "Abort"; });
    captionDuring = TextOf(window, kIdGo);
    nameBoxEnabledDuring = IsWindowEnabled(Find(window, kIdName)) != FALSE;
    stateDuring = [&] {
      char text[64] = {};
      SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
      return std::string(text);
    }();
    // Commands that would disturb the run refuse while it works.
    PostMessageA(window, WM_COMMAND, kIdLoad, 0);  // Ctrl+L: the Load button itself is disabled
    loadDuring = Answer("Error", IDOK);
    Click(window, kIdClear);
    clearDuring = Answer("Error", IDOK);
    WaitUntil([&] { return TextOf(window, kIdGo) == "Go!"; }, 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    captionAfter = TextOf(window, kIdGo);
    nameBoxEnabledAfter = IsWindowEnabled(Find(window, kIdName)) != FALSE;
    char text[64] = {};
    SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    stateAfter = text;
    listedAfter = ListCount(window);
    storedAfter = Results().Count();
    topTitle = ListCell(window, 0, 1);
    SaveWindowPng(window, Artifact("page-results-after-run.png"));
    // Unsaved results: the close box asks first, and No keeps the window.
    PostMessageA(window, WM_CLOSE, 0, 0);
    exitQuestion = Answer("Really exit?", IDNO);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });
  EXPECT_EQ(captionDuring, "Abort");
  EXPECT_FALSE(nameBoxEnabledDuring);
  EXPECT_EQ(stateDuring, "Searching");
  EXPECT_EQ(loadDuring, "A search is currently active. You need to stop the current scan before loading an old one.");
  EXPECT_EQ(clearDuring, "If you want to clear the results, please stop the search first.");
  EXPECT_EQ(captionAfter, "Go!");
  EXPECT_TRUE(nameBoxEnabledAfter);
  EXPECT_EQ(stateAfter, "Inactive");
  EXPECT_EQ(storedAfter, 9);  // three from the file, three found for each term
  EXPECT_EQ(listedAfter, 9);
  EXPECT_EQ(topTitle.rfind("Ad bik-tandem-", 0), 0u) << topTitle;  // the latest rows go to the top
  EXPECT_EQ(exitQuestion, "You have unsaved results. Are you sure you want to exit without saving?");
}

// A feed whose links only look like a site's own: Go! keeps its ads, and
// Deep Scan marks each "Error" without asking anything of their hosts.
TEST_F(MainWindowTest, LinksOffTheSitesOwnHostsAreNeverAsked) {
  testing::FakeSites sites;
  AppSettings().GoneSites = "BP";
  SetGoneSites(AppSettings().GoneSites);
  Results().Clear();
  std::vector<std::string> fullText;
  Run([&](HWND window) {
    SetWindowTextA(Find(window, kIdTerms), "hostile");
    Click(window, kIdGo);
    WaitUntil([&] { return TextOf(window, kIdGo) == "Abort"; }, 5000);
    WaitUntil([&] { return TextOf(window, kIdGo) == "Go!"; }, 60000);
    Click(window, kIdDeepScan);
    WaitUntil([&] { return TextOf(window, kIdDeepScan) == "Abort DS"; }, 5000);
    WaitUntil([&] { return TextOf(window, kIdDeepScan) == "Deep Scan"; }, 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  for (int row = 1; row <= Results().Count(); ++row) {
    if (Results().Field(row, kFieldTitle).rfind("Hostile", 0) == 0) fullText.push_back(Results().Field(row, kFieldFullText));
  }
  SetGoneSites("");
  AppSettings().GoneSites.clear();
  EXPECT_EQ(fullText, (std::vector<std::string>(4, "Error")));
  for (const std::string& request : sites.Server().Requests()) {
    for (const char* host : {"router.craigslist.tk", "x.craigslist.zz", "backpage.com", ":8081"})
      EXPECT_EQ(request.find(host), std::string::npos) << request.substr(0, 120);
  }
}

// A site that never answers: its job retries (the countdowns cut short
// here) and would give up with a box after the fifth attempt. Abort pressed
// while that attempt is under way ends the run at once and quietly.
TEST_F(MainWindowTest, AbortDuringAFailingSiteEndsTheRunWithoutAGiveUpBox) {
  WriteBytes(folder_ + "\\CLcitylist.csv",
             std::string(kClCities) + "\"North America\",\"US\",\"United States\",\"WA\",\"Nowhere\","
                                      "\"http://down.craigslist.org/\"\r\n");
  std::string search = SavedSearch("bikes");
  search.replace(search.find("CLcityList: http://seattle.craigslist.org/"),
                 std::string("CLcityList: http://seattle.craigslist.org/").size(),
                 "CLcityList: http://down.craigslist.org/");
  WriteBytes(folder_ + "\\bikes.vem", search);
  LoadSettingsAndCatalogs();
  testing::FakeSites sites;
  sites.delayMs = 1000;  // each attempt takes a second: time to press Abort during the fifth
  AppSettings().MaxThreads = 1;
  platform::SetSleepForTesting([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  const std::int32_t givenUpBefore = SearchJobsGivenUp;
  std::string boxBeforeAbort = "<none>", boxAfterAbort = "<none>";
  bool fifthAttempt = false, ended = false;
  Run([&](HWND window) {
    Click(window, kIdGo);
    fifthAttempt = WaitUntil([&] { return sites.Server().Requests().size() >= 5; }, 30000);
    if (HWND box = FindAnyMessageBox(GetCurrentProcessId())) boxBeforeAbort = ReadMessageBox(box).text;
    Click(window, kIdGo);  // now "Abort"
    ended = WaitUntil([&] { return TextOf(window, kIdGo) == "Go!"; }, 5000);
    if (HWND box = WaitForMessageBox("Error", GetCurrentProcessId(), 3000)) {
      boxAfterAbort = ReadMessageBox(box).text;
      AnswerMessageBox(box, IDOK);
      WaitForWindowGone(box, 5000);
    }
  });
  platform::SetSleepForTesting(nullptr);
  EXPECT_TRUE(fifthAttempt);
  EXPECT_EQ(boxBeforeAbort, "<none>");
  EXPECT_TRUE(ended) << "Abort did not end the run within 5 s";
  EXPECT_EQ(boxAfterAbort, "<none>");
  EXPECT_EQ(sites.Server().Requests().size(), 5u);  // no attempt after Abort
  EXPECT_EQ(SearchJobsGivenUp - givenUpBefore, 0);
}

TEST_F(MainWindowTest, ClosingDuringARunAsksOnlyOnce) {
  testing::FakeSites sites;
  sites.delayMs = 3000;
  AppSettings().MaxThreads = 1;
  std::string firstQuestion;
  bool askedAgain = true, closed = false;
  Run([&](HWND window) {
    Click(window, kIdGo);
    WaitUntil([&] { return TextOf(window, kIdGo) == "Abort"; });
    Dirty = 1;  // results the user has not saved
    PostMessageA(window, WM_CLOSE, 0, 0);
    firstQuestion = Answer("Really exit?", IDYES);
    // An impatient second click on the close box while the workers stop.
    PostMessageA(window, WM_CLOSE, 0, 0);
    askedAgain = WaitForMessageBox("Really exit?", GetCurrentProcessId(), 1000) != nullptr;
    closed = WaitForWindowGone(window, 15000);
    Dirty = 0;  // closed: nothing left to ask about
  });
  EXPECT_EQ(firstQuestion, "You have unsaved results. Are you sure you want to exit without saving?");
  EXPECT_FALSE(askedAgain);
  EXPECT_TRUE(closed);
}

// Closing the window in the middle of each kind of work (a search, a deep
// scan, a run's alert, the update check, each waiting for an answer that
// would take 10 s; and a job's give-up message on screen): the work stops,
// every thread of it has ended when the window is gone, and the close does
// not wait for the answer.
TEST_F(MainWindowTest, ClosingInTheMiddleOfEveryKindOfWorkEndsItsThreadsFirst) {
  enum Kind { kSearch, kDeepScan, kAlert, kUpdateCheck, kGiveUpBox };
  const char* names[] = {"search", "deep scan", "alert", "update check", "give-up message"};
  for (int kind = kSearch; kind <= kGiveUpBox; ++kind) {
    SCOPED_TRACE(names[kind]);
    AllowWorkAgain();
    LoadSettingsAndCatalogs();
    Results().Create();
    testing::HangingSites sites;
    sites.answerSearches = kind == kDeepScan || kind == kAlert;
    sites.released = kind == kGiveUpBox;  // every request fails at once
    sites.silent = kind == kGiveUpBox;
    AppSettings().MaxThreads = 1;
    AppSettings().CheckForUpdates = kind == kUpdateCheck ? 1 : 0;
    AppSettings().AlertURL = kind == kAlert ? "http://ntfy.sh/bikes" : "";
    platform::SetSleepForTesting([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    bool underWay = false, closed = false, sendingShown = false, goRefused = false;
    std::chrono::steady_clock::duration closing{};
    Run([&](HWND window) {
      if (kind == kDeepScan) {
        Click(window, kIdGo);
        WaitUntil([&] { return TextOf(window, kIdGo) == "Go!" && ListCount(window) == 6; });
        Click(window, kIdDeepScan);
      } else if (kind != kUpdateCheck) {
        Click(window, kIdGo);
      }
      underWay = kind == kGiveUpBox ? WaitForMessageBox("Error", GetCurrentProcessId(), 30000) != nullptr
                                    : sites.WaitForHeldRequest();
      if (kind == kAlert) {
        // The run's end waits for its alert, and Go! is refused with a word.
        const auto requestPart = [&] {
          char text[512] = {};
          SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, ui::kStatusRequestPart, reinterpret_cast<LPARAM>(text));
          return std::string(text);
        };
        sendingShown = WaitUntil([&] { return requestPart() == kSendingAlertText; }, 5000);
        Click(window, kIdGo);
        goRefused = WaitUntil([&] { return requestPart() == "Sending alert... Go! can start a search once it has gone."; }, 5000) &&
                    TextOf(window, kIdGo) == "Abort" && SearchRunSendingAlerts();
      }
      const auto began = std::chrono::steady_clock::now();
      PostMessageA(window, WM_COMMAND, kCmdClose, 0);
      if (Dirty.load() != 0) Answer("Really exit?", IDYES);
      closed = WaitForWindowGone(window, 15000);
      closing = std::chrono::steady_clock::now() - began;
      Dirty = 0;
    });
    platform::SetSleepForTesting(nullptr);
    EXPECT_TRUE(underWay);
    EXPECT_EQ(sendingShown, kind == kAlert);
    EXPECT_EQ(goRefused, kind == kAlert);
    EXPECT_TRUE(closed);
    EXPECT_EQ(WorkThreadsRunning(), 0);
    EXPECT_EQ(FindAnyMessageBox(GetCurrentProcessId()), nullptr);
    // Far from the 10 s the request would have held it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(closing).count(), 8000);
  }
  AllowWorkAgain();
}

TEST_F(MainWindowTest, SaveAndLoadGoThroughTheFileDialogsAndKeepOnlyTheBareName) {
  std::string nameAfterSave, nameAfterCancel, nameAfterLoad, failedSaveQuestion, cancelledSave;
  bool savedFile = false, cancelled = false, loaded = false;
  int listedAfterLoad = 0;
  Run([&](HWND window) {
    Click(window, kIdSave);
    AnswerFileDialog("Please select a search file to save", "renamed.vem");
    WaitUntil([&] { return TextOf(window, kIdName) == "renamed"; }, 5000);
    nameAfterSave = TextOf(window, kIdName);
    savedFile = FileExists(folder_ + "\\renamed.vem");
    // A cancelled save dialog says the search was not saved.
    Click(window, kIdSave);
    AnswerFileDialog("Please select a search file to save", "");
    cancelledSave = Answer("Aborted", IDOK);
    // A cancelled open dialog changes nothing.
    Click(window, kIdLoad);
    cancelled = AnswerFileDialog("Please select a search file to load", "");
    nameAfterCancel = TextOf(window, kIdName);
    // A file picked in another folder loads the search of that name from
    // the program folder.
    CreateDirectoryA((folder_ + "\\elsewhere").c_str(), nullptr);
    WriteBytes(folder_ + "\\elsewhere\\bikes.vem", "not a saved search");
    Click(window, kIdLoad);
    loaded = AnswerFileDialog("Please select a search file to load", folder_ + "\\elsewhere\\bikes.vem");
    WaitUntil([&] { return TextOf(window, kIdName) == "bikes"; }, 5000);
    nameAfterLoad = TextOf(window, kIdName);
    listedAfterLoad = ListCount(window);
    // A save that cannot be written leaves the results unsaved: the exit
    // question still comes.
    Dirty = 1;
    CreateDirectoryA((folder_ + "\\blocked.vem").c_str(), nullptr);
    Click(window, kIdSave);
    std::thread replace([] { Answer("Please select a search file to save", IDYES); });  // "already exists"
    AnswerFileDialog("Please select a search file to save", "blocked");
    replace.join();
    Answer("Error", IDOK, 5000);
    PostMessageA(window, WM_CLOSE, 0, 0);
    failedSaveQuestion = Answer("Really exit?", IDNO);
  });
  EXPECT_EQ(nameAfterSave, "renamed");
  EXPECT_EQ(cancelledSave, "Save cancelled. Searches have NOT been saved.");
  EXPECT_TRUE(savedFile);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(nameAfterCancel, "renamed");
  EXPECT_EQ(nameAfterLoad, "bikes");
  EXPECT_EQ(listedAfterLoad, 3);
  EXPECT_NE(failedSaveQuestion, "<none>");
}

TEST_F(MainWindowTest, GuardsQuestionsSortingDeletingApplyAndSynchronisedTicks) {
  std::string noTerms, clearQuestion, discardNotice, clampedBox, sortedTop, kijijiBeforeTick, layoutOffer;
  int afterNo = 0, afterDelete = 0, afterYes = 0;
  bool kijijiTicked = false, emptyClearAsked = true;
  std::int32_t storedMaxResults = 0;
  std::pair<std::int32_t, std::int32_t> storedLayouts;
  Run([&](HWND window) {
    // Go! without terms names what is missing and shows the settings page.
    SetWindowTextA(Find(window, kIdTerms), "  ");
    Click(window, kIdGo);
    noTerms = Answer("Error", IDOK);
    SetWindowTextA(Find(window, kIdTerms), "bike");
    // Sorting by title: ascending, letter case ignored.
    SelectTab(window, 0);
    HWND header = ListView_GetHeader(Find(window, kIdList));
    RECT column{};
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&column));
    ClickAt(header, (column.left + column.right) / 2, (column.top + column.bottom) / 2);
    WaitUntil([&] { return ListCell(window, 0, 1) == "Awesome tandem"; }, 3000);
    sortedTop = ListCell(window, 0, 1);
    // Delete removes the selected row.
    HWND list = Find(window, kIdList);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    WaitUntil([&] { return ListCount(window) == 2; }, 3000);
    afterDelete = ListCount(window);
    // Clear asks; No keeps, Yes empties; an empty list asks nothing.
    Click(window, kIdClear);
    clearQuestion = Answer("Warning", IDNO);
    afterNo = ListCount(window);
    Click(window, kIdClear);
    Answer("Warning", IDYES);
    WaitUntil([&] { return ListCount(window) == 0; }, 3000);
    afterYes = ListCount(window);
    Click(window, kIdClear);
    emptyClearAsked = WaitForMessageBox("Warning", GetCurrentProcessId(), 1500) != nullptr;
    // Apply clamps the result limit; leaving the page with an unapplied edit
    // says so and puts the stored value back.
    SelectTab(window, 2);
    SetWindowTextA(Find(window, kIdMaxResults), "3000");
    Click(window, kIdCraigslistToday);  // Craigslist read as it is today, Kijiji as in 2009
    Click(window, kIdApply);
    WaitUntil([&] { return TextOf(window, kIdMaxResults) == "5000"; }, 3000);
    clampedBox = TextOf(window, kIdMaxResults);
    storedMaxResults = AppSettings().MaxResults;
    storedLayouts = {AppSettings().CLLayout, AppSettings().KJLayout};
    // Kijiji of today with the cities of 2009: its download is offered.
    Click(window, kIdKijijiToday);
    layoutOffer = Answer("Vemtrix Settings", IDNO);
    SetWindowTextA(Find(window, kIdMaxThreads2), "9");
    SelectTab(window, 1);
    discardNotice = Answer("Vemtrix Settings", IDOK);
    // Ticking a Craigslist section ticks Kijiji's section of the same name.
    kijijiBeforeTick = TreeChecked(window, kSectionTreeIds[1], "Bicycles") ? "ticked" : "clear";
    ClickTreeCheckBox(window, kSectionTreeIds[0], "Furniture");
    ClickTreeCheckBox(window, kSectionTreeIds[0], "Bicycles");  // clears it
    ClickTreeCheckBox(window, kSectionTreeIds[0], "Bicycles");  // and ticks it again
    WaitUntil([&] { return TreeChecked(window, kSectionTreeIds[1], "Bicycles"); }, 3000);
    kijijiTicked = TreeChecked(window, kSectionTreeIds[1], "Bicycles");
  });
  EXPECT_EQ(noTerms, "You have not set any search terms. Please do that first.");
  EXPECT_EQ(sortedTop, "Awesome tandem");
  EXPECT_EQ(afterDelete, 2);
  EXPECT_EQ(clearQuestion, "Are you sure you want to premanently delete your search results?");
  EXPECT_EQ(afterNo, 2);
  EXPECT_EQ(afterYes, 0);
  EXPECT_FALSE(emptyClearAsked);
  EXPECT_EQ(clampedBox, "5000");
  EXPECT_EQ(storedMaxResults, 5000);
  EXPECT_EQ(storedLayouts, (std::pair<std::int32_t, std::int32_t>{kLayout2026, kLayout2009}));
  EXPECT_EQ(layoutOffer,
            "Kijiji's sections and cities are those of its site of 2009, so Kijiji cannot be searched as it is "
            "today with them.\n\nDownload Sections and Cities now?");
  EXPECT_EQ(discardNotice,
            "Changes to the settings have been canceled (if you wanted to keep them, you should have clicked the "
            "'apply' button to save).");
  EXPECT_EQ(kijijiBeforeTick, "clear");
  EXPECT_TRUE(kijijiTicked);
}

}  // namespace
}  // namespace vemtrix::uitest

namespace vemtrix::uitest {
namespace {

TEST_F(MainWindowTest, SitesThatNoLongerAnswerOpenWithEmptyCatalogsAndDisabledBoxes) {
  // As a download of today's web leaves the folder: Backpage and Daype gone.
  WriteBytes(folder_ + "\\BPcitylist.csv", "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n");
  WriteBytes(folder_ + "\\BPsectlist.csv", "\"Section\",\"SectionName\",\"Category\",\"CategoryName\",\"DirectoryName\"\r\n");
  WriteBytes(folder_ + "\\DAcitylist.csv", "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n");
  WriteBytes(folder_ + "\\DAsectlist.csv", "\"SectionName\",\"Category\",\"CategoryName\",\"SectionURL\"\r\n");
  WriteBytes(folder_ + "\\vemtrix.ini",
             "CurrentSearchName: bikes\r\nCheckForUpdates: 0\r\nSearchBackpage: 0\r\nSearchDaype: 0\r\n"
             "GoneSites: BP,DA\r\n");
  LoadSettingsAndCatalogs();
  ASSERT_TRUE(AllCatalogsHaveRows());
  std::string backpage, daype, craigslist;
  bool backpageEnabled = true, craigslistEnabled = false;
  Run([&](HWND window) {
    SelectTab(window, 2);
    backpage = TextOf(window, kIdSearchBackpage);
    daype = TextOf(window, kIdSearchDaype);
    craigslist = TextOf(window, kIdSearchCraigslist);
    backpageEnabled = IsWindowEnabled(Find(window, kIdSearchBackpage)) != FALSE;
    craigslistEnabled = IsWindowEnabled(Find(window, kIdSearchCraigslist)) != FALSE;
  });
  EXPECT_EQ(backpage, "Search backpage.com (no longer answers)");
  EXPECT_EQ(daype, "Search daype.com (no longer answers)");
  EXPECT_EQ(craigslist, "Search craigslist.org");
  EXPECT_FALSE(backpageEnabled);
  EXPECT_TRUE(craigslistEnabled);
}

TEST_F(MainWindowTest, GoShowsWhatIsMissingAndTheTemplatePageSavesRevertsAndResets) {
  std::string noSections, saved, revertQuestion, headerAfterRevert, resetQuestion;
  bool headerIsDefault = false;
  Run([&](HWND window) {
    SelectTab(window, 1);
    Click(window, kIdSectionClearAll);  // Clear All sections
    Click(window, kIdGo2);
    noSections = Answer("Error", IDOK);
    // The template: Save keeps an edit, Cancel brings the saved one back,
    // Reset the built-in one.
    SelectTab(window, 4);
    SetWindowTextA(Find(window, kIdHeaderBox), "<html>**ITEM**</html>");
    Click(window, kIdTemplateSave);
    saved = Answer("Save complete", IDOK);
    SetWindowTextA(Find(window, kIdHeaderBox), "an unsaved edit");
    Click(window, kIdTemplateCancel);
    revertQuestion = Answer("Revert Template?", IDYES);
    WaitUntil([&] { return TextOf(window, kIdHeaderBox) == "<html>**ITEM**</html>"; }, 3000);
    headerAfterRevert = TextOf(window, kIdHeaderBox);
    Click(window, kIdTemplateReset);
    resetQuestion = Answer("Default Template?", IDYES);
    WaitUntil([&] { return AppSettings().HTMLheader == DefaultSettings().HTMLheader; }, 3000);
    headerIsDefault = AppSettings().HTMLheader == DefaultSettings().HTMLheader;
  });
  EXPECT_EQ(noSections, "You have not selected any sections to search. Please do that first.");
  EXPECT_EQ(saved, "Your HTML template has been saved and will be used from now on.");
  EXPECT_EQ(revertQuestion,
            "Do you want to discard any changes you've made to your HTML template and go back to your previous "
            "settings?");
  EXPECT_EQ(headerAfterRevert, "<html>**ITEM**</html>");
  EXPECT_EQ(resetQuestion, "Do you want to discard your current HTML template and replace it with the default?");
  EXPECT_TRUE(headerIsDefault);
}

}  // namespace
}  // namespace vemtrix::uitest

namespace vemtrix::uitest {
namespace {

int HeaderFormat(HWND window, int column) {
  HDITEMA item{};
  item.mask = HDI_FORMAT;
  Header_GetItem(ListView_GetHeader(Find(window, kIdList)), column, &item);
  return item.fmt;
}

std::vector<std::string> Titles(HWND window) {
  std::vector<std::string> titles;
  for (int i = 0; i < ListCount(window); ++i) titles.push_back(ListCell(window, i, kColumnTitle));
  return titles;
}

// The arrow shows while the rows stand in its order, and only then.
TEST_F(MainWindowTest, AHeaderClickedTwiceSortsBothWaysAndItsArrowSaysWhich) {
  std::vector<std::string> once, twice;
  int arrowOnce = 0, arrowTwice = 0, priceFormat = 0, dateAfter = 0;
  int dateSorted = -1, dateAfterText = -1, dateAfterOlder = -1;
  std::string priceCaption;
  Run([&](HWND window) {
    HWND header = ListView_GetHeader(Find(window, kIdList));
    auto clickHeader = [&](int column) {
      RECT rect{};
      Header_GetItemRect(header, column, &rect);
      ClickAt(header, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    clickHeader(kColumnTitle);
    WaitUntil([&] { return ListCell(window, 0, kColumnTitle) == "Awesome tandem"; }, 5000);
    once = Titles(window);
    arrowOnce = HeaderFormat(window, kColumnTitle) & (HDF_SORTUP | HDF_SORTDOWN);
    clickHeader(kColumnTitle);
    WaitUntil([&] { return ListCell(window, 0, kColumnTitle) == "Cargo bike with box"; }, 5000);
    twice = Titles(window);
    arrowTwice = HeaderFormat(window, kColumnTitle) & (HDF_SORTUP | HDF_SORTDOWN);
    dateAfter = HeaderFormat(window, kColumnDate) & (HDF_SORTUP | HDF_SORTDOWN);
    char caption[32] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    Header_GetItem(header, kColumnPrice, &item);
    priceCaption = caption;
    priceFormat = item.fmt & HDF_JUSTIFYMASK;
    SaveWindowPng(window, Artifact("page-results-sorted-down.png"));

    // Newest first; a deep scan's text keeps that order, an ad's own older
    // date breaks it and the arrow goes.
    clickHeader(kColumnDate);
    WaitUntil([&] { return ListCell(window, 0, kColumnTitle) == "Cargo bike with box"; }, 5000);
    dateSorted = HeaderFormat(window, kColumnDate) & (HDF_SORTUP | HDF_SORTDOWN);
    ResultStore::TakenRow taken = Results().TakeRowForDeepScan(false);
    Results().StoreDeepScanText(taken, taken.link, "A cargo bike with a box for two children, ridden twice.", "");
    WaitUntil([&] { return ListCell(window, 0, kColumnFullText) == "Yes"; }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dateAfterText = HeaderFormat(window, kColumnDate) & (HDF_SORTUP | HDF_SORTDOWN);
    taken = Results().TakeRowForDeepScan(false);
    Results().StoreDeepScanText(taken, taken.link, "A tandem for two.", "2026-10-01");
    WaitUntil([&] { return (HeaderFormat(window, kColumnDate) & (HDF_SORTUP | HDF_SORTDOWN)) == 0; }, 5000);
    dateAfterOlder = HeaderFormat(window, kColumnDate) & (HDF_SORTUP | HDF_SORTDOWN);
  });
  EXPECT_EQ(dateSorted, HDF_SORTDOWN);
  EXPECT_EQ(dateAfterText, HDF_SORTDOWN);
  EXPECT_EQ(dateAfterOlder, 0);
  EXPECT_EQ(once, (std::vector<std::string>{"Awesome tandem", "Blue road bike", "Cargo bike with box"}));
  EXPECT_EQ(arrowOnce, HDF_SORTUP);
  EXPECT_EQ(twice, (std::vector<std::string>{"Cargo bike with box", "Blue road bike", "Awesome tandem"}));
  EXPECT_EQ(arrowTwice, HDF_SORTDOWN);
  EXPECT_EQ(dateAfter, 0);
  EXPECT_EQ(priceCaption, "Price");
  EXPECT_EQ(priceFormat, HDF_RIGHT);
}

// A shared saved search whose row links to a program on disk: a double-click
// on the row shows a warning, and the program never runs.
TEST_F(MainWindowTest, AnAdLinkThatIsNoWebAddressIsNeverRun) {
  const std::string ran = folder_ + "\\ran.txt";
  WriteBytes(folder_ + "\\marker.bat", "echo ran > \"" + ran + "\"\r\n");
  std::string saved = SavedSearch("bikes");
  const std::string link = "http://seattle.craigslist.org/bik/100.html";
  saved.replace(saved.find(link), link.size(), "file:///" + ReplaceAll(folder_, "\\", "/") + "/marker.bat");
  WriteBytes(folder_ + "\\bikes.vem", saved);
  std::vector<std::string> warnings;
  Run([&](HWND window) {
    HWND list = Find(window, kIdList);
    WaitUntil([&] { return ListCount(window) == 3; }, 5000);
    int item = -1;
    for (int i = 0; i < ListCount(window); ++i) {
      if (ListCell(window, i, kColumnTitle) == "Blue road bike") item = i;
    }
    ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    RECT rect{};
    ListView_GetItemRect(list, item, &rect, LVIR_LABEL);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    warnings.push_back(Answer("Warning", IDOK));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  });
  EXPECT_EQ(warnings, std::vector<std::string>{"This ad's link is not a web address, so it was not opened."});
  EXPECT_FALSE(platform::FileExists(ran));
}

// A row's cell as the list gives it in UTF-16.
std::wstring ListCellWide(HWND window, int item, int column) {
  wchar_t text[512] = {};
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = text;
  lv.cchTextMax = sizeof text / sizeof text[0];
  SendMessageW(Find(window, kIdList), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  return text;
}

std::wstring WideTextOf(HWND window, int id) {
  wchar_t text[256] = {};
  GetWindowTextW(Find(window, id), text, sizeof text / sizeof text[0]);
  return text;
}

// Titles in French and Chinese from a feed in UTF-8: the list shows them
// whole (read back as the list gives them, in UTF-16), so does the balloon
// that announces them while the window is out of sight; the quick filter
// finds "Montréal" by "MONTRÉAL"; a catalog's accented places read whole in
// their tree; and a search saved under a name outside the system's code page
// is a file of that very name.
TEST_F(MainWindowTest, TextInAnyLanguageReadsWholeInTheListTheBalloonAndTheFileNames) {
  std::string search = SavedSearch("bikes");
  const std::string terms = "SearchTerms: bike";
  search.replace(search.find(terms), terms.size(), "SearchTerms: accents");
  WriteBytes(folder_ + "\\bikes.vem", search);
  // As the program writes a catalog whose text fits Windows-1252: in it.
  WriteBytes(folder_ + "\\KJcitylist.csv", std::string(kKjCities) +
                                               "\"Canada\",\"Qu\xE9" "bec\",\"Montr\xE9" "al\",\"http://montreal.kijiji.ca\"\r\n");
  LoadSettingsAndCatalogs();
  testing::FakeSites sites;
  const std::wstring montreal = L"V\u00E9lo \u00E0 Montr\u00E9al";
  const std::wstring cafe = L"Clean caf\u00E9 chairs";
  const std::wstring chinese = L"\u4E8C\u624B\u81EA\u884C\u8F66";
  const std::wstring savedName = L"Caf\u00E9 Montr\u00E9al \u4E8C\u624B";
  std::vector<std::wstring> titles, cities;
  std::wstring nameShown;
  bool quebecShown = false, montrealShown = false;
  std::string allMatches, filterMatches;
  Balloon balloon;
  bool savedFile = false;
  Run([&](HWND window) {
    HWND kijijiCities = Find(window, kCityTreeIds[1]);
    quebecShown = TreeItem(kijijiCities, TreeView_GetRoot(kijijiCities), "Qu\xC3\xA9" "bec") != nullptr;
    montrealShown = TreeItem(kijijiCities, TreeView_GetRoot(kijijiCities), "Montr\xC3\xA9" "al") != nullptr;
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000);
    Click(window, kIdGo);
    WaitUntil([&] {
      char text[128] = {};
      SendMessageA(Find(window, kIdStatusBar), SB_GETTEXTA, ui::kStatusRequestPart, reinterpret_cast<LPARAM>(text));
      return std::string(text).rfind("Search complete", 0) == 0;
    }, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    balloon = ui::Main().lastBalloon;
    ShowWindow(window, SW_RESTORE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < ListCount(window); ++i) {
      titles.push_back(ListCellWide(window, i, kColumnTitle));
      cities.push_back(ListCellWide(window, i, kColumnCity));
    }
    SaveWindowPng(window, Artifact("page-results-other-languages.png"));

    Click(window, kIdFilter);
    if (HWND filter = WaitForWindow("Search inside search results", GetCurrentProcessId())) {
      WaitUntil([&] { return TextOf(filter, kIdQuickMatchCount) == "6"; }, 5000);
      allMatches = TextOf(filter, kIdQuickMatchCount);
      SetWindowTextW(Find(filter, kIdQuickFilterBox), L"MONTR\u00C9AL");
      WaitUntil([&] { return TextOf(filter, kIdQuickMatchCount) == "1"; }, 5000);
      filterMatches = TextOf(filter, kIdQuickMatchCount);
      PostMessageA(filter, WM_COMMAND, IDCANCEL, 0);
      WaitForWindowGone(filter, 5000);
    }

    Click(window, kIdSave);
    AnswerFileDialog("Please select a search file to save", platform::WideToUtf8(savedName) + ".vem");
    WaitUntil([&] { return WideTextOf(window, kIdName) == savedName; }, 5000);
    nameShown = WideTextOf(window, kIdName);
    const std::wstring file = platform::Utf8ToWide(folder_) + L"\\" + savedName + L".vem";
    savedFile = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  });
  ASSERT_EQ(titles.size(), 6u);
  // The new rows on top, above the three the file held.
  const std::set<std::wstring> found(titles.begin(), titles.begin() + 3);
  EXPECT_EQ(found, (std::set<std::wstring>{montreal, cafe, chinese}));
  EXPECT_EQ(titles[3], L"Blue road bike");
  EXPECT_EQ(cities[0], L"Seattle");
  EXPECT_EQ(balloon.title, "3 new ads for bikes");
  std::set<std::string> lines;
  for (std::size_t at = 0; at <= balloon.text.size();) {
    const std::size_t end = std::min(balloon.text.find("\r\n", at), balloon.text.size());
    lines.insert(balloon.text.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_EQ(lines, (std::set<std::string>{platform::WideToUtf8(montreal), platform::WideToUtf8(cafe),
                                          platform::WideToUtf8(chinese)}))
      << balloon.text;
  EXPECT_EQ(allMatches, "6");
  EXPECT_EQ(filterMatches, "1");
  EXPECT_TRUE(quebecShown);
  EXPECT_TRUE(montrealShown);
  EXPECT_EQ(nameShown, savedName);
  EXPECT_TRUE(savedFile);
}

// Closing and starting again gives the window the same size, to the pixel,
// however often.
RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// What a list cell shows, in UTF-16, and whether its column holds it whole.
bool CellReadsWhole(HWND list, int item, int column, std::string* text) {
  wchar_t cell[512] = {};
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = cell;
  lv.cchTextMax = sizeof cell / sizeof cell[0];
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  *text = platform::WideToUtf8(cell);
  const int textPx = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(cell)));
  // The list leaves 6 pixels either side of a cell's text.
  return textPx + 12 <= ListView_GetColumnWidth(list, column);
}

std::string StatusPartText(HWND window, int part) {
  wchar_t text[512] = {};
  SendMessageW(Find(window, kIdStatusBar), SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
  return platform::WideToUtf8(text);
}

// Whether the status bar's part shows its whole text.
bool StatusPartReadsWhole(HWND window, int part) {
  HWND status = Find(window, kIdStatusBar);
  const std::wstring text = platform::Utf8ToWide(StatusPartText(window, part));
  RECT rect{};
  SendMessageW(status, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rect));
  HDC dc = GetDC(status);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(status, dc);
  return size.cx + 6 <= rect.right - rect.left;
}

// A window never sized opens on the 1280 x 1024 screen with every column's
// usual text whole (a repost's date, a long city, a long section, a price
// that dropped) and a run's usual summary whole; a summary longer than its
// part reads whole in the part's tooltip and at the top of the box a click
// on it opens.
TEST_F(MainWindowTest, TheDefaultSizeShowsEveryColumnsTextAndTheWholeSummary) {
  const std::string link = "https://www.kijiji.ca/v-bikes/ville-de-montreal/trek-fx-3/1700000001";
  ASSERT_TRUE(WriteBytes(folder_ + "\\today.vem",
                         "Vemtrix Saved Search\r\nCurrentSearchname: today\r\nSearchTerms: bike\r\n"
                         "Reposts: \"" + link + "\"\r\n"
                         "Result: \"2026-12-13\",\"Trek FX 3 hybrid bike, 56 cm, barely used $1,920\",\"Greater "
                         "Montreal\",\"bicycles - by owner\",\"" + link + "\",\"\"\r\n"));
  AppSettings().CurrentSearchName = "today";
  std::vector<std::pair<std::string, bool>> cells;
  std::vector<std::string> widths;  // each cell's text and column, in pixels
  RECT rect{};
  std::string usual, usualTip, longText, longTip, box;
  bool usualWhole = false, longWhole = true;
  Run([&](HWND window) {
    HWND list = Find(window, kIdList);
    WaitUntil([&] { return ListCount(window) == 1; }, 5000);
    Results().RememberPriceDrop(link, 2400);
    InvalidateRect(list, nullptr, FALSE);
    GetWindowRect(window, &rect);
    for (int column : {kColumnDate, kColumnTitle, kColumnCity, kColumnSection, kColumnPrice}) {
      std::string text;
      const bool whole = CellReadsWhole(list, 0, column, &text);
      const std::wstring wide = platform::Utf8ToWide(text);
      const int textPx = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
      cells.emplace_back(text, whole);
      widths.push_back(std::to_string(textPx) + " px of " + std::to_string(ListView_GetColumnWidth(list, column)));
    }

    RunSummary summary;
    summary.results = 159;
    summary.added = 6;
    summary.cheaper = 48;
    summary.jobs = 30;
    for (int i = 0; i < 15; ++i) {
      FailedSearch failed;
      failed.term = "v\u00E9lo";
      failed.city = "Greater Montreal";
      failed.section = "bicycles - by owner";
      failed.reason = Failure{FailureKind::Blocked};
      failed.asked = false;
      summary.failed.push_back(failed);
    }
    ui::Win32Frontend::Instance().ShowRunSummary(summary);
    WaitUntil([&] { return StatusPartText(window, ui::kStatusRequestPart).rfind("Search complete", 0) == 0; }, 5000);
    usual = StatusPartText(window, ui::kStatusRequestPart);
    usualWhole = StatusPartReadsWhole(window, ui::kStatusRequestPart);
    wchar_t tip[1024] = {};
    SendMessageW(Find(window, kIdStatusBar), SB_GETTIPTEXTW, MAKEWPARAM(ui::kStatusRequestPart, 1024),
                 reinterpret_cast<LPARAM>(tip));
    usualTip = platform::WideToUtf8(tip);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SaveWindowPng(window, Artifact("window-default-size.png"));

    summary.notAsIn2009 = {SiteId::Craigslist};
    ui::Win32Frontend::Instance().ShowRunSummary(summary);
    WaitUntil([&] { return StatusPartText(window, ui::kStatusRequestPart).find("2009") != std::string::npos; }, 5000);
    longText = StatusPartText(window, ui::kStatusRequestPart);
    longWhole = StatusPartReadsWhole(window, ui::kStatusRequestPart);
    tip[0] = 0;
    SendMessageW(Find(window, kIdStatusBar), SB_GETTIPTEXTW, MAKEWPARAM(ui::kStatusRequestPart, 1024),
                 reinterpret_cast<LPARAM>(tip));
    longTip = platform::WideToUtf8(tip);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SaveWindowPng(window, Artifact("window-default-size-long-summary.png"));
    ClickAt(Find(window, kIdStatusBar), 20, 8);
    box = Answer("Failed searches", IDOK);
  });
  const RECT work = WorkArea();
  EXPECT_TRUE(Inside(rect, work));
  EXPECT_GT(rect.right - rect.left, 800);
  ASSERT_EQ(cells.size(), 5u);
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_TRUE(cells[i].second) << cells[i].first << ": " << widths[i];
  EXPECT_EQ(cells[0].first, "2026-12-13 reposted");  // a repost's date, whole at the default width
  EXPECT_EQ(cells[2].first, "Greater Montreal");
  EXPECT_EQ(cells[3].first, "bicycles - by owner");
  EXPECT_EQ(cells[4].first, "1,920 (was 2,400)");
  EXPECT_EQ(usual, "Search complete: 159 results, 6 new, 48 cheaper; 15 of 30 searches not asked");
  EXPECT_TRUE(usualWhole);
  EXPECT_EQ(usualTip, "");
  EXPECT_FALSE(longWhole);
  EXPECT_EQ(longTip, longText);
  EXPECT_EQ(box.rfind(longText + "\r\n\r\nSearches that failed in the last run:", 0), 0u) << box;
}

// The folder an open file dialog shows.
std::string DialogFolder(const std::string& title) {
  HWND dialog = WaitForWindow(title, GetCurrentProcessId());
  if (dialog == nullptr) return "<no dialog>";
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  std::string text = platform::WideToUtf8(folder);
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return ToLower(text);
}

// The outputs' save dialogs open in the user's Documents, never beside the
// program's files, then where that output last went.
TEST_F(MainWindowTest, OutputDialogsOpenInDocumentsThenWhereTheOutputWent) {
  const std::string exports = folder_ + "\\exports";
  ASSERT_TRUE(platform::CreateFolder(exports));
  std::string first, second, html, saved;
  Run([&](HWND window) {
    Click(window, kIdOutputCsv);
    first = DialogFolder("Please select a CSV file");
    AnswerFileDialog("Please select a CSV file", exports + "\\bikes.csv");
    saved = Answer("Save complete", IDOK);
    Click(window, kIdOutputCsv);
    second = DialogFolder("Please select a CSV file");
    AnswerFileDialog("Please select a CSV file", "");
    Answer("Aborted", IDOK);
    Click(window, kIdViewHtml);
    html = DialogFolder("Please select an HTML file");
    AnswerFileDialog("Please select an HTML file", "");
  });
  std::string documents = ToLower(platform::DocumentsFolder());
  ASSERT_FALSE(documents.empty());
  documents.pop_back();
  EXPECT_EQ(first, documents);
  EXPECT_NE(first, ToLower(folder_));
  EXPECT_NE(saved, "<none>");
  EXPECT_TRUE(platform::FileExists(exports + "\\bikes.csv"));
  EXPECT_EQ(second, ToLower(exports));
  EXPECT_EQ(html, documents);
}

// The settings file's number for key ("Width: 601").
int SettingsNumber(const std::string& folder, const std::string& key) {
  std::string text;
  if (!platform::ReadWholeFile(folder + "\\vemtrix.ini", text)) return -1;
  const std::size_t at = text.find("\r\n" + key + ": ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 4);
}

// A window never sized opens within the screen; sized by the user, then
// closed while minimised, and again while maximised, it comes back at the
// size it had restored each time; a size stored while minimised ("Width: 10
// / Height: 27", as an older version wrote it) opens at the least size on
// the screen.
TEST_F(MainWindowTest, TheWindowKeepsItsSizeAcrossStarts) {
  RECT opened{}, sized{}, sizedAgain{}, afterMaximised{}, least{};
  SIZE leastDlu{};
  int widthMinimised = 0, heightMinimised = 0;
  const RECT work = WorkArea();
  Run([&](HWND window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetWindowRect(window, &opened);
    SetWindowPos(window, nullptr, 40, 30, 980, 760, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);  // the end of a drag makes it whole dialog units
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetWindowRect(window, &sized);
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000);
  });
  widthMinimised = SettingsNumber(folder_, "Width");
  heightMinimised = SettingsNumber(folder_, "Height");

  LoadSettingsAndCatalogs();
  Run([&](HWND window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetWindowRect(window, &sizedAgain);
    PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    WaitUntil([&] { return IsZoomed(window) != FALSE; }, 5000);
  });
  LoadSettingsAndCatalogs();
  Run([&](HWND window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetWindowRect(window, &afterMaximised);
  });

  LoadSettingsAndCatalogs();
  AppSettings().Width = 10;
  AppSettings().Height = 27;
  Run([&](HWND window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetWindowRect(window, &least);
    RECT client{};
    GetClientRect(window, &client);
    leastDlu = ui::PixelsToDlu(window, client.right, client.bottom);
    SaveWindowPng(window, Artifact("window-least-size.png"));
  });

  EXPECT_TRUE(Inside(opened, work)) << opened.right << "x" << opened.bottom;
  EXPECT_NEAR(sized.right - sized.left, 980, 6);
  EXPECT_GT(widthMinimised, 500);
  EXPECT_GT(heightMinimised, 400);
  EXPECT_EQ(sizedAgain.right - sizedAgain.left, sized.right - sized.left);
  EXPECT_EQ(sizedAgain.bottom - sizedAgain.top, sized.bottom - sized.top);
  EXPECT_EQ(afterMaximised.right - afterMaximised.left, sized.right - sized.left);
  EXPECT_EQ(afterMaximised.bottom - afterMaximised.top, sized.bottom - sized.top);
  EXPECT_TRUE(Inside(sizedAgain, work));
  EXPECT_EQ(leastDlu.cx, kMinWindowWidth);
  EXPECT_EQ(leastDlu.cy, kMinWindowHeight);
  EXPECT_TRUE(Inside(least, work)) << least.left << "," << least.top << " " << least.right << "," << least.bottom;
}

}  // namespace
}  // namespace vemtrix::uitest
