// Watching a search from the window: each run's summary on the status bar
// and the searches it gave up on a click, the repeat timer, the rows that
// are new since the user last had the results in front of them (drawn in
// bold), and the notification-area icon that announces new ads while the
// window is out of sight.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "commands/command_checks.h"
#include "commands/repeat_schedule.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "ui/app_messages.h"
#include "ui/boxes_and_shell.h"
#include "ui/logic/result_order.h"
#include "ui/logic/window_text.h"
#include "ui/win32_frontend.h"
#include "ui/window_state.h"

namespace vemtrix::ui {
namespace {

// The failed-search box lists this many searches, then how many more.
constexpr std::size_t kFailedLinesShown = 25;

NOTIFYICONDATAW IconData() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = Main().window;
  data.uID = kTrayIconId;
  return data;
}

void RemoveTrayIcon() {
  MainWindowState& state = Main();
  if (!state.trayIconShown) return;
  NOTIFYICONDATAW data = IconData();
  Shell_NotifyIconW(NIM_DELETE, &data);
  state.trayIconShown = false;
}

// The titles of the newest rows the user has not seen, newest first.
std::vector<std::string> NewestTitles(std::size_t wanted) {
  std::vector<std::string> titles;
  for (std::int32_t row = Results().Count(); row > Main().seenRows && titles.size() < wanted; --row) {
    if (RowIsNew(row)) titles.push_back(Results().Field(row, kFieldTitle));
  }
  return titles;
}

// The ads that got cheaper and were not seen yet: "TITLE: 450 (was 500)".
std::vector<std::string> CheaperLines(std::size_t wanted) {
  std::vector<std::string> lines;
  for (const std::int32_t row : Results().UnseenDropRows()) {
    if (lines.size() == wanted) break;
    lines.push_back(Results().Field(row, kFieldTitle) + ": " + ResultCellText(Results(), row, kColumnPrice));
  }
  return lines;
}

void AnnounceNewAds(const RunSummary& summary, std::int64_t failed) {
  MainWindowState& state = Main();
  const auto notAsked = std::count_if(summary.failed.begin(), summary.failed.end(),
                                      [](const FailedSearch& search) { return !search.asked; });
  Balloon balloon = NewAdsBalloon(summary.added, CurrentSearch().name, NewestTitles(3), failed,
                                  FailedSearchLines(summary.failed), summary.cheaper, CheaperLines(3),
                                  failed > 0 ? notAsked : 0);
  NOTIFYICONDATAW data = IconData();
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = kMsgTrayIcon;
  data.hIcon = LoadIconA(GetModuleHandleA(nullptr), "0L");
  CopyWide(balloon.title, data.szTip);
  CopyWide(balloon.title, data.szInfoTitle);
  CopyWide(balloon.text, data.szInfo);
  data.dwInfoFlags = NIIF_INFO;
  if (state.trayIconShown) {
    Shell_NotifyIconW(NIM_MODIFY, &data);
  } else {
    state.trayIconShown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  }
  // What the notification announced, as the system was handed it.
  state.lastBalloon = Balloon{Utf8(data.szInfoTitle), Utf8(data.szInfo)};
}

bool WindowOutOfSight() {
  HWND window = Main().window;
  return IsIconic(window) || GetForegroundWindow() != window;
}

}  // namespace

void StartWatching(bool searchRead) {
  MainWindowState& state = Main();
  state.seenRows = Results().Count();
  SetTimer(state.window, kTimerRepeat, 1000, nullptr);
  // The timer's first tick starts the run.
  if (ResumeWatchAtStart(state.repeat, AppSettings(), searchRead)) RefreshRunState();
}

void StopWatching() {
  KillTimer(Main().window, kTimerRepeat);
  StopRepeating(Main().repeat);
  RemoveTrayIcon();
}

void RunSummaryArrived(const RunSummary& summary) {
  MainWindowState& state = Main();
  // A watched search is saved as it goes, so a crash loses at most the run
  // under way; only over its own file, and asking nothing.
  const bool watching = AppSettings().RepeatSearch != 0;
  const bool leaving = state.closing || state.closeRequested;
  if (watching && !leaving) {
    // Written on a thread of its own (a million results take seconds): a
    // failure is told when it ends (WatchedSaveOutcomeArrived).
    std::string why;
    const bool saved = SaveWatchedSearch(AppSettings(), &why);
    ShowStatusText(kStatusRequestPart, WatchedRunSummaryText(summary, saved, why));
    state.watchedSummary = summary;
    state.watchedSaved = saved;
    state.watchedNotSavedWhy = why;
  } else {
    ShowStatusText(kStatusRequestPart, RunSummaryText(summary));
  }
  // Unattended, the failures are told by the balloon, never by a box.
  const std::int64_t failed = watching && !summary.aborted ? static_cast<std::int64_t>(summary.failed.size()) : 0;
  if (summary.added > 0 || summary.cheaper > 0 || failed > 0) {
    InvalidateRect(state.list, nullptr, FALSE);
    if (AppSettings().NotifyNewAds != 0 && WindowOutOfSight()) AnnounceNewAds(summary, failed);
  }
  ScheduleAfterRun(state.repeat, AppSettings(), summary.aborted);
  RefreshRunState();
}

void WatchedSaveOutcomeArrived() {
  MainWindowState& state = Main();
  const std::optional<WatchedSaveOutcome> outcome = TakeWatchedSaveOutcome();
  if (!outcome || outcome->saved || !state.watchedSaved) return;
  // Only the summary still standing is brought up to date (not one a Load replaced).
  if (state.requestText != WatchedRunSummaryText(state.watchedSummary, true, std::string())) return;
  state.watchedSaved = false;
  state.watchedNotSavedWhy = outcome->why;
  ShowStatusText(kStatusRequestPart, WatchedRunSummaryText(state.watchedSummary, false, outcome->why));
}

void DeepScanEndedWhileWatching() {
  MainWindowState& state = Main();
  if (AppSettings().RepeatSearch == 0 || state.searchRunning) return;
  // Only the summary still standing is brought up to date (not one a Load replaced).
  if (state.requestText != WatchedRunSummaryText(state.watchedSummary, state.watchedSaved, state.watchedNotSavedWhy)) return;
  const std::int32_t givenUp = QuietAdTextsGivenUp();
  if (givenUp == state.watchedSummary.adTextsGivenUp) return;
  state.watchedSummary.adTextsGivenUp = givenUp;
  ShowStatusText(kStatusRequestPart, WatchedRunSummaryText(state.watchedSummary, state.watchedSaved, state.watchedNotSavedWhy));
}

void RefreshRunState() {
  MainWindowState& state = Main();
  RunStateView view;
  view.searchRunning = state.searchRunning;
  view.deepScanRunning = state.deepScanRunning;
  if (state.repeat.waiting) view.nextRun = NextSearchText(state.repeat);
  ShowStatusText(kStatusRunStatePart, RunStatePartText(view));
}

void RepeatTimerTick() {
  MainWindowState& state = Main();
  RepeatHold hold;
  hold.runActive = RunActive();
  hold.boxOpen = BoxesWaiting() > 0 || GetLastActivePopup(state.window) != state.window;
  hold.closing = state.closing || state.closeRequested;
  switch (RepeatTick(state.repeat, AppSettings(), hold)) {
    case RepeatStep::Start:
      StartRunFromWindow();
      break;
    case RepeatStep::Stopped:
      RefreshRunState();
      break;
    case RepeatStep::Wait:
    case RepeatStep::Idle:
      break;
  }
}

void ShowFailedSearches() {
  const MainWindowState& state = Main();
  const RunSummary& summary = Win32Frontend::Instance().LastSummary();
  if (summary.jobs == 0 && summary.failed.empty()) return;  // no run has ended yet
  // A line the part cuts short reads whole above the list.
  const std::string whole = state.requestCut ? state.requestText + "\r\n\r\n" : std::string();
  const std::string text = whole + FailedSearchesText(summary, kFailedLinesShown);
  AskUser("Failed searches", text, MB_OK | MB_ICONINFORMATION);
}

void ResultsPageInFront(bool inFront) {
  MainWindowState& state = Main();
  const std::uint64_t now = GetTickCount64();
  if (state.resultsInFront && !inFront) {
    // The user had every row before them (for more than a glimpse): from now
    // on only later rows are new.
    const std::int32_t seen = SeenRowsOnLeaving(state.seenRows, Results().Count(),
                                                static_cast<std::int64_t>(now - state.inFrontSinceMs));
    // Rows that got cheaper are seen with the rest.
    const bool dropsSeen = now - state.inFrontSinceMs >= static_cast<std::uint64_t>(kSeenAfterMs) &&
                           Results().MarkDropsSeen();
    if (seen != state.seenRows || dropsSeen) {
      state.seenRows = seen;
      InvalidateRect(state.list, nullptr, FALSE);
    }
  }
  if (!state.resultsInFront && inFront) state.inFrontSinceMs = now;
  state.resultsInFront = inFront;
}

void WindowInFront() { RemoveTrayIcon(); }

void ForgetNewRows() {
  Main().seenRows = Results().Count();
  Results().MarkDropsSeen();
}

// An ad a load left out as old, found again, is no news; one that got
// cheaper is, until seen.
bool RowIsNew(std::int32_t storeRow) {
  if (Results().IsUnseenDrop(storeRow)) return true;
  return storeRow > Main().seenRows && Results().IsNews(storeRow);
}

void TrayIconClicked(LPARAM event) {
  const UINT what = LOWORD(event);
  if (what != WM_LBUTTONUP && what != NIN_BALLOONUSERCLICK) return;
  MainWindowState& state = Main();
  if (IsIconic(state.window)) ShowWindow(state.window, SW_RESTORE);
  SetForegroundWindow(state.window);
  SelectPage(kPageResults);
  if (state.order.Size() > 0) ListView_EnsureVisible(state.list, 0, FALSE);  // new rows go to the top
  RemoveTrayIcon();
}

}  // namespace vemtrix::ui
