// The one interface through which the engine tells the user interface what
// happened and asks the user what to do. The Windows front end implements it;
// tests use a recording fake; the command-line tool prints to standard error.
//
// Threads: it is two interfaces, what any thread may call (WorkerFrontend,
// through UI()) and what only the window's own thread may (WindowFrontend,
// through WindowUI()). A method called from worker threads must return at
// once and must not touch a window from that thread: the Windows front end
// queues the change for the window's thread. Only ShowMessage and ChooseFile return an answer; ShowMessage may
// block its calling thread (a worker's box blocks only that worker).
//
// The engine never calls it while holding the result store's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/site_id.h"

namespace vemtrix {

enum class MessageIcon { None, Error, Warning, Information, Question };
// YesNoDefaultNo: Yes and No with No as the default button, for questions
// whose Yes loses data.
enum class MessageButtons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No, Cancel };
// Message boxes the Parts give as system-modal (the Load/New/Go! guards).
enum class MessageModality { Normal, System };
enum class WorkerBlock { Search, DeepScan };
// A worker row's light: nothing to do, a download under way, a problem
// (a retry countdown or a failed download).
enum class WorkerLight { Idle, Downloading, Problem };
// What the status bar's run-state part says besides a next run's time:
// "Inactive" between runs, "Searching" during a search, "Scanning" while a
// deep scan runs alone. The window decides it from the events it gets.
enum class RunState { Inactive, Searching, Scanning };

// A search job that a run gave up after its last attempt, and why (the
// download's failure, or why the job asked nothing).
struct FailedSearch {
  std::string term;
  std::string city;     // the city's name
  std::string section;  // the section's name
  std::string cityAddress;  // the city entry the job asked
  Failure reason;
  // False for a search given up before any request of it was made (its site
  // refused this run's other searches): it did not fail, it was not asked.
  bool asked = true;
};

// How a search run went, told once at its end.
struct RunSummary {
  std::int32_t results = 0;  // rows in the results list at the end
  std::int32_t added = 0;    // new rows this run added (not the ads a load left out as old)
  std::int32_t cheaper = 0;  // rows whose ad the run found again at a lower price
  std::int32_t reposted = 0;  // ads put up again under a new link, at the same price
  std::int32_t leftOut = 0;   // ads not added for a leave-out word in their title or list text
  std::int32_t jobs = 0;     // the run's searches (its job total)
  std::vector<FailedSearch> failed;  // in the order they were given up
  bool aborted = false;      // Abort (or closing) stopped the run
  // Sites read as in 2009 whose every search was refused (403) or got a
  // page not recognised: the pages of today may be what they need.
  std::vector<SiteId> notAsIn2009;
  // Watching (no boxes): the ad texts the run's automatic deep scan gave up
  // so far (see QuietAdTextsGivenUp); 0 otherwise.
  std::int32_t adTextsGivenUp = 0;
  // Why the run's alerts (or one still waiting from the run before) could
  // not be sent, each as "alert not sent: REASON"; empty when all went.
  std::vector<std::string> alertFailures;
};

// What a save or open dialog shows.
struct FileDialogRequest {
  bool save = true;
  std::string title;               // "Please select an HTML file"
  std::string filterName;          // "All HTML files (*.html)"
  std::string pattern;             // "*.html"
  std::string initialFolder;
  std::string proposedName;
  std::string defaultExtension;    // "html"
};

// What any thread may call: workers (search, deep scan, the update check,
// a save written beside the window) and the window's own thread alike.
class WorkerFrontend {
 public:
  virtual ~WorkerFrontend() = default;

  // ---- status bar and status page (any thread)
  // The status bar's request line (its wide first part) shows text: the
  // page being fetched, a run's error pages. Any thread.
  virtual void ShowRequestLine(const std::string& text) = 0;
  // The status page's downloaded-bytes field shows bytes (formatted "0,").
  virtual void ShowBytesDownloaded(std::uint32_t bytes) = 0;
  // The status page's new-results counter and total.
  virtual void ShowResultCounters(std::int32_t newThisRun, std::int32_t total) = 0;

  // ---- search and deep-scan runs
  // A worker's status row: its text, its light and the site it works on
  // (SiteId::None: no site). Slots are numbered 1 to 12. Called from search
  // and deep-scan workers.
  virtual void ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight light,
                             SiteId site) = 0;
  // The progress bar shows permille (0..1000). Called from the dispatcher
  // and deep-scan workers.
  virtual void ShowProgress(int permille) = 0;
  // A search run has ended: title, Go! buttons and the controls disabled for
  // the run are restored. Called from the dispatcher thread as it ends.
  virtual void SearchRunEnded() = 0;
  // How the run that just ended went. Called from the dispatcher thread after
  // SearchRunEnded and the last status-bar calls of the run.
  virtual void ShowRunSummary(const RunSummary& summary) = 0;
  // A watched search's save, written on a thread of its own, has ended
  // (commands/search_commands.h's TakeWatchedSaveOutcome says how). Called
  // from that thread.
  virtual void WatchedSaveEnded() = 0;
  // A deep scan started (true) or ended (false): the Deep Scan button offers
  // to abort it or to start one. Window thread (start) and the last deep-scan
  // worker (end).
  virtual void DeepScanStateChanged(bool running) = 0;

  // ---- results list
  // Row `row` (1-based store index) was added and goes to the top of the
  // list. Search workers.
  virtual void ResultAddedAtTop(std::int32_t row) = 0;
  // Row `row` changed (its full text, say). Deep-scan workers.
  virtual void ResultChanged(std::int32_t row) = 0;

  // ---- messages and questions: modal; returns the button pressed. Any
  // thread; blocks the caller until answered.
  virtual MessageAnswer ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                                    MessageButtons buttons, MessageModality modality = MessageModality::Normal) = 0;

  // ---- hands a file name or web address to the system's "open" verb.
  // Window thread, and the update check's own thread when the user says Yes.
  // False when the system could not open it (no program for the file, say).
  virtual bool OpenInBrowser(const std::string& target) = 0;

  // ---- audio prompts: speaks text without waiting for the speech. Any thread.
  virtual void Speak(const std::string& text) = 0;
};

// What only the window's own thread may call (reached through WindowUI(),
// which no worker has reason to name): these touch the window at once.
class WindowFrontend {
 public:
  virtual ~WindowFrontend() = default;

  // A deep scan starts: the status page shows its worker rows.
  virtual void ShowDeepScanRows() = 0;
  // The list must be rebuilt from the store in store order (after deletion,
  // clear, load, sort).
  virtual void ResultListRebuilt() = 0;
  // File dialogs: the chosen path, or nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  // The current search (CurrentSearch()) was replaced or renamed by a load
  // or save: the name and terms boxes show it again.
  virtual void CurrentSearchChanged() = 0;
  // The catalogs' selection marks changed: the trees show them again.
  virtual void CatalogMarksChanged() = 0;
};

// What a front end implements: both.
class Frontend : public WorkerFrontend, public WindowFrontend {};

// A front end that shows nothing and answers every question with its
// default (Ok, or No); the engine's default.
class NullFrontend : public Frontend {
 public:
  void ShowRequestLine(const std::string&) override {}
  void ShowBytesDownloaded(std::uint32_t) override {}
  void ShowResultCounters(std::int32_t, std::int32_t) override {}
  void ShowWorkerRow(WorkerBlock, int, const std::string&, WorkerLight, SiteId) override {}
  void ShowProgress(int) override {}
  void SearchRunEnded() override {}
  void ShowRunSummary(const RunSummary&) override {}
  void WatchedSaveEnded() override {}
  void ShowDeepScanRows() override {}
  void DeepScanStateChanged(bool) override {}
  void ResultAddedAtTop(std::int32_t) override {}
  void ResultChanged(std::int32_t) override {}
  void ResultListRebuilt() override {}
  MessageAnswer ShowMessage(const std::string&, const std::string&, MessageIcon, MessageButtons buttons,
                            MessageModality) override {
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
  }
  std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return std::nullopt; }
  void CurrentSearchChanged() override {}
  void CatalogMarksChanged() override {}
  bool OpenInBrowser(const std::string&) override { return true; }
  void Speak(const std::string&) override {}
};

// The front end in use. Never null: SetFrontend(nullptr) restores
// NullFrontend. UI() is what any thread may call; WindowUI() is for the
// window's own thread only.
WorkerFrontend& UI();
WindowFrontend& WindowUI();
void SetFrontend(Frontend* frontend);
// The front end in use, whole: for one that stands in for it a while and
// then puts it back.
Frontend& CurrentFrontend();

// A count with thousands separators ("0," format): 1234567 gives "1,234,567".
std::string FormatCount(std::int64_t value);

}  // namespace vemtrix
