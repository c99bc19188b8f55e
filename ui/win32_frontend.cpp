/*
 * Implements the window's Frontend: each call either records its change into one Pending batch
 * held by a WindowQueue, or, on the window's thread, applies the batch at once. Drain applies a
 * batch in a fixed order: rebuild, added rows, changed rows, status parts, worker rows, run end,
 * summary, save outcome. Attach records the window and its thread, which every thread check
 * compares against; after Detach nothing more is applied. A message box shown on a worker thread
 * is recorded with its default answer, so DismissWorkerBoxes can click it while the window closes.
 */
#include "ui/win32_frontend.h"

#include <commctrl.h>
#include <commdlg.h>

#include "core/current_search.h"
#include "ui/boxes_and_shell.h"
#include "ui/logic/window_text.h"
#include "ui/speech.h"
#include "ui/wide_text.h"
#include "ui/window_state.h"

namespace vemtrix::ui {

Win32Frontend& Win32Frontend::Instance() {
  static Win32Frontend* frontend = new Win32Frontend();  // never destroyed: workers may outlive main
  return *frontend;
}

void Win32Frontend::Attach(HWND window) {
  window_ = window;
  // OnWindowThread compares against this id; before Attach it is 0.
  windowThread_ = GetCurrentThreadId();
  queue_.Attach(window);
  attached_ = true;
}

void Win32Frontend::Detach() {
  attached_ = false;
  queue_.Detach();
  window_ = nullptr;
}

bool Win32Frontend::OnWindowThread() const { return GetCurrentThreadId() == windowThread_.load(); }

template <typename Change>
void Win32Frontend::Queue(Change change) {
  const bool here = OnWindowThread();
  // The queue is told whether the caller is off the window thread; on the window thread a true
  // result drains here, so earlier queued changes apply before this one.
  if (queue_.Queue(change, !here) && here) Drain();
}

void Win32Frontend::Drain() {
  if (!attached_) return;
  // The whole batch is taken at once and applied outside the queue.
  Pending work = queue_.Take();
  // Rebuilding comes first so rows added after the rebuild land on the new list.
  if (work.rebuild) RebuildResultsList();
  if (!work.addedRows.empty()) ApplyAddedRows(work.addedRows);
  // Past 64 changed rows one full repaint replaces per-row refreshes; 100 changes cost one
  // invalidation.
  if (work.changedRows.size() > 64) {
    InvalidateRect(Main().list, nullptr, FALSE);
  } else {
    for (std::int32_t row : work.changedRows) RefreshResultRow(row);
  }
  DropSortArrowIfUnsorted(work.changedRows);
  // The engine's messages, the request being fetched among them, go to the
  // wide first part; the narrow second part keeps the run state.
  if (work.requestLine) ShowStatusText(kStatusRequestPart, *work.requestLine);
  if (work.progress) SetProgress(*work.progress);
  if (work.counters) ShowCounters(work.counters->first, work.counters->second);
  if (work.bytes) ShowBytes(*work.bytes);
  if (work.showDeepScanRows && Main().compactStatus) ShowWorkerBlock(true);
  // Rows are keyed by block and slot, so only each slot's latest text arrives; the slot is passed
  // one lower, so slot 1 becomes row 0.
  for (const auto& [key, row] : work.workerRows)
    SetWorkerRow(key.first == static_cast<int>(WorkerBlock::DeepScan), key.second - 1, row.text,
                 static_cast<int>(row.light), row.site);
  if (work.deepScanRunning) SetDeepScanButton(*work.deepScanRunning);
  if (work.runEnded) {
    RestoreAfterSearchRun();
    CatalogWalkSearchEnded();
  }
  // Last: the summary replaces the run's request line and may name the next run.
  if (work.summary) {
    lastSummary_ = std::move(*work.summary);
    RunSummaryArrived(lastSummary_);
  }
  // Comes after the summary, whose text a failed save is told against.
  if (work.watchedSaveEnded) WatchedSaveOutcomeArrived();
}

void DrainFrontendQueue() { Win32Frontend::Instance().Drain(); }

void Win32Frontend::ShowRequestLine(const std::string& text) {
  // Later calls before a drain overwrite this, so only the newest request line is shown; bytes,
  // counters and progress behave alike.
  Queue([&](Pending& p) { p.requestLine = text; });
}

void Win32Frontend::ShowBytesDownloaded(std::uint32_t bytes) {
  Queue([&](Pending& p) { p.bytes = bytes; });
}

void Win32Frontend::ShowResultCounters(std::int32_t newThisRun, std::int32_t total) {
  Queue([&](Pending& p) { p.counters = std::make_pair(newThisRun, total); });
}

void Win32Frontend::ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight light,
                                  SiteId site) {
  // A newer row for the same block and slot replaces the queued one.
  Queue([&](Pending& p) { p.workerRows[{static_cast<int>(block), slot}] = WorkerRowState{text, light, site}; });
}

void Win32Frontend::ShowProgress(int permille) {
  Queue([&](Pending& p) { p.progress = permille; });
}

void Win32Frontend::SearchRunEnded() {
  Queue([](Pending& p) { p.runEnded = true; });
}

void Win32Frontend::ShowRunSummary(const RunSummary& summary) {
  Queue([&](Pending& p) { p.summary = summary; });
}

void Win32Frontend::WatchedSaveEnded() {
  Queue([](Pending& p) { p.watchedSaveEnded = true; });
}

void Win32Frontend::ShowDeepScanRows() {
  Queue([](Pending& p) { p.showDeepScanRows = true; });
}

void Win32Frontend::DeepScanStateChanged(bool running) {
  Queue([&](Pending& p) { p.deepScanRunning = running; });
}

void Win32Frontend::ResultAddedAtTop(std::int32_t row) {
  // Added and changed rows accumulate in call order until the next drain.
  Queue([&](Pending& p) { p.addedRows.push_back(row); });
}

void Win32Frontend::ResultChanged(std::int32_t row) {
  Queue([&](Pending& p) { p.changedRows.push_back(row); });
}

void Win32Frontend::ResultListRebuilt() {
  if (!attached_) return;
  // Off the window thread the rebuild is queued, and rows already queued are cleared since the
  // rebuilt list holds them.
  if (!OnWindowThread()) {
    Queue([](Pending& p) {
      p.rebuild = true;
      p.addedRows.clear();
      p.changedRows.clear();
    });
    return;
  }
  // Queued changes apply first, then the list is rebuilt at once.
  Drain();
  RebuildResultsList();
}

MessageAnswer Win32Frontend::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                                         MessageButtons buttons, MessageModality modality) {
  if (!attached_) {
    // Detached: no box is shown; an Ok-only box answers Ok, any other answers No.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
  }
  // On the window's thread the box belongs to the window (or the dialog open
  // over it); a worker's box has no owner and blocks only that worker.
  if (OnWindowThread()) {
    HWND owner = BoxOwner(window_);
    // The window catches up with queued changes before a modal box stops its message loop.
    Drain();
    return ShowMessageBox(owner, caption, text, icon, buttons, modality);
  }
  const DWORD thread = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(boxesLock_);
    // The answer a close gives: IDOK for an Ok-only box, IDNO for a question.
    workerBoxes_[thread] = buttons == MessageButtons::Ok ? IDOK : IDNO;
  }
  const MessageAnswer answer = ShowMessageBox(nullptr, caption, text, icon, buttons, modality);
  std::lock_guard<std::mutex> guard(boxesLock_);
  workerBoxes_.erase(thread);
  return answer;
}

void Win32Frontend::DismissWorkerBoxes() {
  std::lock_guard<std::mutex> guard(boxesLock_);
  // Each recorded worker's windows are searched for standard dialog windows (class "#32770"), and
  // each gets a posted click of that worker's answer.
  for (const auto& [thread, answer] : workerBoxes_) {
    EnumThreadWindows(
        thread,
        [](HWND box, LPARAM answer) -> BOOL {
          wchar_t name[16] = {};
          if (GetClassNameW(box, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0)
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED), 0);
          // TRUE keeps the enumeration going through the thread's other windows.
          return TRUE;
        },
        static_cast<LPARAM>(answer));
  }
}

std::optional<std::string> Win32Frontend::ChooseFile(const FileDialogRequest& request) {
  // Names and folders in any language: the wide dialog, its path as UTF-8.
  std::wstring filter = Wide(request.filterName);
  filter.push_back(L'\0');
  filter += Wide(request.pattern);
  filter.push_back(L'\0');
  // The filter is name and pattern, each null-terminated, ended by a further null.
  filter.push_back(L'\0');
  const std::wstring initialFolder = Wide(request.initialFolder);
  const std::wstring title = Wide(request.title);
  const std::wstring extension = Wide(request.defaultExtension);
  wchar_t path[MAX_PATH * 4] = {};
  // A proposed name too long for the buffer is cut at a whole character.
  CopyWide(request.proposedName, path);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  // As with message boxes, a worker's dialog has no owner.
  dialog.hwndOwner = OnWindowThread() ? BoxOwner(window_) : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path / sizeof path[0];
  // An empty folder or extension passes null, leaving the dialog's default.
  dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  BOOL chosen = FALSE;
  if (request.save) {
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING |
                   OFN_HIDEREADONLY;
    chosen = GetSaveFileNameW(&dialog);
  } else {
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    chosen = GetOpenFileNameW(&dialog);
  }
  // Cancelling or a dialog failure gives no path.
  if (!chosen) return std::nullopt;
  return Utf8(path);
}

void Win32Frontend::CurrentSearchChanged() {
  // Detached or off the window thread, this change is dropped rather than queued.
  if (!attached_ || !OnWindowThread()) return;
  SetControlText(kIdName, CurrentSearch().name);
  SetControlText(kIdTerms, CurrentSearch().terms);
  SetControlText(kIdLeaveOut, CurrentSearch().leaveOut);
}

void Win32Frontend::CatalogMarksChanged() {
  if (!attached_ || !OnWindowThread()) return;
  ShowMarksInTrees();
}

bool Win32Frontend::OpenInBrowser(const std::string& target) { return OpenWithShell(target); }

void Win32Frontend::Speak(const std::string& text) { ui::Speak(text); }

}  // namespace vemtrix::ui
