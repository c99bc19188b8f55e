// The results list on a million results, timed under Wine: opening a saved
// search until the list shows its first page (against LoadSearch alone),
// jumping from the first row to the last, sorting by title and by price both
// ways, the quick filter with a price range, the end of a repeated run that
// adds ads (until the list shows them bold at the top, and until its watched
// search, written beside the window, is saved), and the memory the
// list adds per row. Reports; judges nothing.
//
// Every step has an end a few seconds past what it should take: a step that
// overruns it ends the benchmark with status 1, saying what it waited for,
// which windows were on the display and where a screenshot of the display
// went. The short form (VEMTRIX_BENCH_SHORT=1) times 20,000 results.
//
// Run: bench/window_bench.sh
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "catalogs/catalog_files.h"
#include "commands/start_up.h"
#include "core/frontend.h"
#include "core/result_store.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "ui/main_window.h"
#include "ui/logic/control_ids.h"
#include "ui/logic/result_order.h"
#include "ui/window_state.h"
#include "bench/short_form.h"
#include "bench/win/small_catalogs.h"
#include "bench/win/watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kRows = vemtrix::bench::FullOrShort(1000000, 20000);
// The saved search leaves room for the ads the repeated run adds, so the
// list ends the run exactly full.
constexpr int kNewAds = 20;
const int kLoaded = kRows - kNewAds;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string BigSearch() {
  std::string text =
      "Vemtrix Saved Search\r\nCurrentSearchname: big\r\nSearchTerms: bike\r\nCLcityList: \r\nKJcityList: \r\n"
      "BPcityList: \r\nDAcityList: \r\nCLsectionList: \r\nKJsectionList: \r\nBPsectionList: \r\nDAsectionList: \r\n";
  text.reserve(static_cast<std::size_t>(kLoaded) * 140);
  char line[256];
  for (int i = 0; i < kLoaded; ++i) {
    // Titles run backwards, so sorting by title moves every row.
    std::snprintf(line, sizeof line,
                  "Result: \"2026-11-%02d\",\"Bike number %07d for sale $%d\",\"Seattle\",\"Bicycles\","
                  "\"http://seattle.craigslist.org/bik/%07d.html\",\"\"\r\n",
                  i % 28 + 1, kRows - i, (i * 37) % 5000, i);
    text += line;
  }
  return text;
}


std::string TopTitle(HWND list) {
  char text[256] = {};
  LVITEMA item{};
  item.iSubItem = 1;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
  return text;
}

}  // namespace

int main() {
  using namespace vemtrix;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "vemtrix_window_bench\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  bench::StartWatchdog("window_bench");
  // A million rows take some 20 s to write and load on the build machine.
  const double rowsSeconds = 30.0 * kRows / 1000000 + 10;
  bench::Expect("the saved search of " + std::to_string(kLoaded) + " results to be written and loaded", rowsSeconds);
  platform::SetProgramDirectory(folder);
  bench::WriteCatalogs(folder);
  platform::WriteWholeFile(folder + "big.vem", BigSearch());
  platform::WriteWholeFile(folder + "vemtrix.ini",
                           "CurrentSearchName: big\r\nCheckForUpdates: 0\r\nMaxResults: 1000000\r\nDiscardSearches: 0\r\n"
                           "RepeatSearch: 1\r\n");
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x9FF};
  InitCommonControlsEx(&controls);
  LoadSettingsAndCatalogs();

  // LoadSearch alone.
  Results().Create();
  Clock::time_point start = Clock::now();
  LoadSearch("big", true, AppSettings());
  double loadAlone = Ms(start, Clock::now());
  Results().Create();
  // What a step that loads the search may take: twice the load, and some.
  const double loadSeconds = 2 * loadAlone / 1000 + 10;

  double open = 0, jump = 0, sort = 0, priceSort = 0, priceSortBack = 0, keystroke = 0, stall = 0, refill = 0;
  double runEnd = 0, runSaved = 0, runEndStall = 0;
  std::string runState;
  std::string runTold;
  std::string matches;
  std::size_t orderBytes = 0;
  int rows = 0;
  ui::SetVersionCode(210);

  // The window alone: an empty current search, shown and closed.
  double emptyOpen = 0;
  {
    AppSettings().CurrentSearchName = "no such search";
    bench::Expect("the main window \"Vemtrix v2.10\" with an empty search", 15);
    std::thread closer([&] {
      HWND window = nullptr;
      while ((window = FindWindowA(nullptr, "Vemtrix v2.10")) == nullptr || !IsWindowVisible(window))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      emptyOpen = Ms(start, Clock::now());
      bench::Expect("the window with an empty search to close", 15);
      PostMessageA(window, WM_COMMAND, kCmdClose, 0);
    });
    start = Clock::now();
    ui::ShowMainWindow();
    closer.join();
    AppSettings().CurrentSearchName = "big";
    Results().Create();
  }

  bench::Expect("the main window to list " + std::to_string(kLoaded) + " results", loadSeconds);
  std::thread driver([&] {
    HWND window = nullptr;
    HWND list = nullptr;
    while (list == nullptr || SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) < kLoaded) {
      window = FindWindowA(nullptr, "Vemtrix v2.10");
      if (window != nullptr) list = ui::Main().list;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW);
    open = Ms(start, Clock::now());
    rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

    bench::Expect("the list to jump from its first row to its last", 10);
    Clock::time_point at = Clock::now();
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
    RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW);
    jump = Ms(at, Clock::now());
    SendMessageA(list, LVM_ENSUREVISIBLE, 0, FALSE);

    std::string before = TopTitle(list);
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT column{};
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&column));
    LPARAM point = MAKELPARAM((column.left + column.right) / 2, (column.top + column.bottom) / 2);
    bench::Expect("the list to sort by title (its top row to change)", 3 + 10);
    at = Clock::now();
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(header, WM_LBUTTONUP, 0, point);
    while (TopTitle(list) == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW);
    sort = Ms(at, Clock::now());
    orderBytes = ui::Main().order.MemoryBytes();

    // Sorting by price, lowest first, then the other way round.
    SendMessageA(header, HDM_GETITEMRECT, kColumnPrice, reinterpret_cast<LPARAM>(&column));
    point = MAKELPARAM((column.left + column.right) / 2, (column.top + column.bottom) / 2);
    for (double* took : {&priceSort, &priceSortBack}) {
      bench::Expect(took == &priceSort ? "the list to sort by price, lowest first (its top row to change)"
                                       : "the list to sort by price, highest first (its top row to change)",
                    1 + 10);
      before = TopTitle(list);
      at = Clock::now();
      SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
      SendMessageA(header, WM_LBUTTONUP, 0, point);
      while (TopTitle(list) == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW);
      *took = Ms(at, Clock::now());
    }

    // The quick filter: keystrokes while the matches of a million results
    // are found; the longest the window then takes to answer a message.
    bench::Expect("the quick filter \"Search inside search results\" to open", 10);
    PostMessageA(FindWindowA(nullptr, "Vemtrix v2.10"), WM_COMMAND, kIdFilter, 0);
    HWND filter = nullptr;
    // Shown, its boxes made and set up (the window exists before them).
    while ((filter = FindWindowA(nullptr, "Search inside search results")) == nullptr || !IsWindowVisible(filter) ||
           GetDlgItem(filter, kIdQuickFilterBox) == nullptr)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    HWND box = GetDlgItem(filter, kIdQuickFilterBox);
    // With a price range: every refill also reads the prices.
    SendMessageA(GetDlgItem(filter, kIdQuickPriceFrom), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("100"));
    SendMessageA(GetDlgItem(filter, kIdQuickPriceTo), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("4000"));
    const char* typed[] = {"b", "bi", "bik", "bike", "bike 00", "bike 000", "bike 0001", "bike -0001"};
    // Long enough for a refill of every row to show.
    const int pingMs = bench::FullOrShort(3000, 500);
    char count[32] = {};
    for (const char* text : typed) {
      bench::Expect(std::string("the quick filter to take \"") + text + "\" and answer", pingMs / 1000.0 + 10);
      GetDlgItemTextA(filter, kIdQuickMatchCount, count, sizeof count);
      const std::string shownBefore(count);
      at = Clock::now();
      SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
      keystroke = std::max(keystroke, Ms(at, Clock::now()));
      // Ping the window while the refill runs and shows its matches, and
      // note when the count changes.
      bool changed = false;
      for (Clock::time_point end = at + std::chrono::milliseconds(pingMs); Clock::now() < end;) {
        Clock::time_point ping = Clock::now();
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(filter, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        GetDlgItemTextA(filter, kIdQuickMatchCount, count, sizeof count);  // waits for the window too
        stall = std::max(stall, Ms(ping, Clock::now()));
        if (!changed && std::string(count) != shownBefore) {
          changed = true;
          refill = std::max(refill, Ms(at, Clock::now()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    matches = count;
    bench::Expect("the quick filter to close", 10);
    PostMessageA(filter, WM_COMMAND, IDCANCEL, 0);
    while (IsWindow(filter)) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    bench::Expect("a repeated run's " + std::to_string(kNewAds) + " new ads to show bold at the top of the list",
           loadSeconds);
    // A repeated run ends: its workers have added the new ads (as they do,
    // from their own threads) and the run hands over its summary. Timed
    // until the list holds them, bold at the top, and is drawn, and the
    // window has taken the summary in, pinging the window meanwhile.
    for (int i = 0; i < kNewAds; ++i) {
      char title[64], link[96];
      std::snprintf(title, sizeof title, "New bike %02d for sale $%d", i, 100 + i);
      std::snprintf(link, sizeof link, "http://seattle.craigslist.org/bik/new%02d.html", i);
      Results().AddFromSearch(AppendOptions{}, "2026-12-01", title, link, "", kNoPrice, "Seattle", "Bicycles");
    }
    RunSummary summary;
    summary.results = Results().Count();
    summary.added = kNewAds;
    summary.jobs = 1;
    // What the status bar tells once the window has taken the summary in
    // (and "; not saved" after it if the save failed).
    const std::string summaryShown = RunSummaryText(summary);
    at = Clock::now();
    UI().ShowRunSummary(summary);
    UI().SearchRunEnded();
    for (;;) {
      // Every message here waits for the window: the longest round is the stall.
      Clock::time_point ping = Clock::now();
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
      // Shown, and the summary taken in: a watched search is saved then,
      // and the status bar tells the summary.
      char told[1024] = {};
      if (LOWORD(SendMessageA(ui::Main().status, SB_GETTEXTLENGTHA, ui::kStatusRequestPart, 0)) < sizeof told)
        SendMessageA(ui::Main().status, SB_GETTEXTA, ui::kStatusRequestPart, reinterpret_cast<LPARAM>(told));
      const bool shown = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == kRows &&
                         ui::RowIsNew(ui::Main().order.RowAt(0)) && std::string(told).rfind(summaryShown, 0) == 0;
      runEndStall = std::max(runEndStall, Ms(ping, Clock::now()));
      if (shown) {
        runTold = told;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW);
    runEnd = Ms(at, Clock::now());
    // The watched search is written on a thread of its own: pinging the
    // window until it has been.
    bench::Expect("the watched search to be saved", loadSeconds);
    while (WatchedSaveUnderWay()) {
      Clock::time_point ping = Clock::now();
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
      runEndStall = std::max(runEndStall, Ms(ping, Clock::now()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    runSaved = Ms(at, Clock::now());
    rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    char part[128] = {};
    SendMessageA(ui::Main().status, SB_GETTEXTA, ui::kStatusRunStatePart, reinterpret_cast<LPARAM>(part));
    runState = part;
    // Closing: Yes when the program asks about unsaved results.
    bench::Expect("the window to close, or ask \"Really exit?\"", 10);
    PostMessageA(window, WM_COMMAND, kCmdClose, 0);
    HWND ask = nullptr;
    while (IsWindow(window) && (ask = FindWindowA(nullptr, "Really exit?")) == nullptr)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ask != nullptr) {
      bench::Expect("the window to close after Yes to \"Really exit?\"", 15);
      PostMessageA(ask, WM_COMMAND, IDYES, 0);
    }
  });
  start = Clock::now();
  ui::ShowMainWindow();
  driver.join();
  bench::ExpectNothing();

  std::printf("rows                              %d\n", rows);
  std::printf("LoadSearch alone                  %8.0f ms\n", loadAlone);
  std::printf("open until the first page shows   %8.0f ms  (%.2f x LoadSearch; goal <= 1.2)\n", open,
              open / loadAlone);
  std::printf("the window alone (empty search)      %8.0f ms; the load in the window %.0f ms (%.2f x LoadSearch)\n",
              emptyOpen, open - emptyOpen, (open - emptyOpen) / loadAlone);
  std::printf("jump from the first row to last   %8.1f ms  (goal < 100)\n", jump);
  std::printf("sort by title                     %8.0f ms  (goal < 3000)\n", sort);
  std::printf("sort by price, lowest first       %8.0f ms, highest first %.0f ms (goal < 1000)\n", priceSort,
              priceSortBack);
  std::printf("quick filter (price 100 to 4,000): longest keystroke %.1f ms, longest stall while refilling %.1f ms "
              "(goal <= 250)\n",
              keystroke, stall);
  std::printf("quick filter: list up to date at most %.0f ms after a keystroke (%s matches at the end)\n", refill,
              matches.c_str());
  std::printf("a repeated run's end: %d new ads bold at the top %.0f ms after its summary, the watched search "
              "saved %.0f ms after it; longest stall %.1f ms (goal <= 250); run state \"%s\"; status \"%s\"\n",
              kNewAds, runEnd, runSaved, runEndStall, runState.c_str(), runTold.c_str());
  std::printf("list memory per row               %8.2f bytes (goal <= 16)\n",
              rows > 0 ? static_cast<double>(orderBytes) / rows : 0.0);
  return 0;
}
