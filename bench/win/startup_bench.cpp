// Start-up of Vemtrix.exe timed under Wine: from starting the program until
// its main window lists a current search of 25,000 results, against
// LoadSearch alone on the same file in this process, and against a start
// whose current search is empty (what Wine and the window cost by
// themselves). Reports; judges nothing. A start that does not show its
// window and results within 30 s ends the benchmark with status 1 (see
// bench/win/watchdog.h). The short form (VEMTRIX_BENCH_SHORT=1) starts the
// program once each way, with 1,000 results.
//
// Run: bench/startup_bench.sh
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/short_form.h"
#include "bench/win/small_catalogs.h"
#include "bench/win/watchdog.h"
#include "commands/search_commands.h"
#include "commands/start_up.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kRows = vemtrix::bench::FullOrShort(25000, 1000);
const int kRuns = vemtrix::bench::FullOrShort(5, 1);
constexpr int kIdList = 1008;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string SavedSearch(const std::string& name, int rows) {
  std::string text = "Vemtrix Saved Search\r\nCurrentSearchname: " + name +
                     "\r\nSearchTerms: bike\r\nCLcityList: \r\nKJcityList: \r\nBPcityList: \r\nDAcityList: \r\n"
                     "CLsectionList: \r\nKJsectionList: \r\nBPsectionList: \r\nDAsectionList: \r\n";
  char line[320];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line,
                  "Result: \"2026-11-%02d\",\"Bike number %07d for sale\",\"Seattle\",\"Bicycles\","
                  "\"http://seattle.craigslist.org/bik/%07d.html\",\"<!--RSS-->A bike in good order, "
                  "ridden for two summers\"\r\n",
                  i % 28 + 1, kRows - i, i);
    text += line;
  }
  return text;
}

void PrepareFolder(const std::string& folder, const std::string& program, const std::string& search, int rows) {
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFileA(program.c_str(), (folder + "Vemtrix.exe").c_str(), FALSE);
  vemtrix::bench::WriteCatalogs(folder);
  vemtrix::platform::WriteWholeFile(folder + search + ".vem", SavedSearch(search, rows));
  vemtrix::platform::WriteWholeFile(folder + "vemtrix.ini", "CurrentSearchName: " + search +
                                                                "\r\nCheckForUpdates: 0\r\nDiscardSearches: 0\r\n");
}

struct WindowQuery {
  DWORD process;
  HWND found;
};

HWND MainWindowOf(DWORD process) {
  WindowQuery query{process, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* q = reinterpret_cast<WindowQuery*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char title[64] = {};
        GetWindowTextA(window, title, sizeof title);
        if (owner != q->process || !IsWindowVisible(window) || std::string(title).rfind("Vemtrix v", 0) != 0)
          return TRUE;
        q->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND ListOf(HWND window) {
  struct Query {
    HWND found;
  } query{nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        if (GetDlgCtrlID(child) != kIdList) return TRUE;
        reinterpret_cast<Query*>(parameter)->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// Milliseconds from starting the program in folder until its main window
// is visible and lists rows results.
double TimeStart(const std::string& folder, int rows) {
  vemtrix::bench::Expect("Vemtrix.exe, started in " + folder + ", to show its window listing " +
                             std::to_string(rows) + " results",
                         30);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = "\"" + folder + "Vemtrix.exe\"";
  Clock::time_point start = Clock::now();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "startup_bench: %s could not be started\n", line.c_str());
    ExitProcess(1);
  }
  vemtrix::bench::WatchChild(process.hProcess);
  double took = -1;
  HWND window = nullptr;
  for (;;) {
    window = MainWindowOf(process.dwProcessId);
    HWND list = window != nullptr ? ListOf(window) : nullptr;
    DWORD_PTR count = 0;
    if (list != nullptr && SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 1000, &count) &&
        static_cast<int>(count) == rows) {
      took = Ms(start, Clock::now());
      break;
    }
    Sleep(2);
  }
  vemtrix::bench::ExpectNothing();
  if (window != nullptr) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  vemtrix::bench::WatchChild(nullptr);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return took;
}

// The fastest of the runs: what the work costs when nothing else on the
// machine gets in the way.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

int main(int argc, char** argv) {
  using namespace vemtrix;
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_bench VEMTRIX_EXE\n");
    return 2;
  }
  bench::StartWatchdog("startup_bench");
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string big = std::string(temp) + "vemtrix_startup_bench\\";
  std::string empty = std::string(temp) + "vemtrix_startup_bench_empty\\";
  PrepareFolder(big, argv[1], "big", kRows);
  PrepareFolder(empty, argv[1], "empty", 0);

  // LoadSearch alone, on the same folder, settings and file.
  platform::SetProgramDirectory(big);
  LoadSettingsAndCatalogs();
  std::vector<double> alone;
  for (int run = 0; run < kRuns; ++run) {
    Results().Create();
    Clock::time_point start = Clock::now();
    LoadSearch("big", true, AppSettings());
    alone.push_back(Ms(start, Clock::now()));
  }
  int loaded = Results().Count();

  std::vector<double> withSearch, withoutSearch;
  for (int run = 0; run < kRuns; ++run) {
    withoutSearch.push_back(TimeStart(empty, 0));
    withSearch.push_back(TimeStart(big, kRows));
  }
  double loadAlone = Fastest(alone), startEmpty = Fastest(withoutSearch), startBig = Fastest(withSearch);
  std::printf("results in the current search          %d\n", loaded);
  std::printf("LoadSearch alone                        %8.1f ms\n", loadAlone);
  std::printf("start to window, empty search           %8.1f ms  (Wine and the window by themselves)\n", startEmpty);
  std::printf("start to window, %d results          %8.1f ms\n", kRows, startBig);
  // The goal: the search adds less than 1.5 x LoadSearch to Wine's own start.
  std::printf("cost of the search at start             %8.1f ms  (%.2f x LoadSearch; goal < 1.5: %s)\n",
              startBig - startEmpty, (startBig - startEmpty) / loadAlone,
              startBig - startEmpty < 1.5 * loadAlone ? "met" : "missed");
  std::printf("fastest of %d runs each\n", kRuns);
  return 0;
}
