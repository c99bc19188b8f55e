#include "commands/search_commands.h"

#include <condition_variable>
#include <mutex>

#include "catalogs/search_plan.h"
#include "core/current_search.h"
#include "core/frontend.h"
#include "core/result_store.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/deep_scan.h"
#include "harvest/run_control.h"
#include "output/saved_search.h"
#include "platform/platform.h"

namespace vemtrix {

bool StartSearchRun(const SearchInputs& inputs, const Settings& settings) {
  if (SearchIsRunning()) return false;
  // An Abort DS pressed earlier stopped that scan only: this run's automatic
  // deep scan must run. A scan still active keeps its request to stop.
  if (DeepScanActive == 0) AllowDeepScan();
  // The words stay here: no site is ever asked for them.
  Results().SetLeaveOutWords(CurrentSearch().leaveOut);
  return StartSearchPlan(PlanSearch(inputs, settings), SearchRunSettingsFrom(settings));
}

void StartOrStopDeepScan(const Settings& settings) {
  if (DeepScanActive != 0) {
    StopDeepScan();
    return;
  }
  StartDeepScan(settings);
}

void StartDeepScan(const Settings& settings) {
  const DeepScanSettings scan = DeepScanSettingsFrom(settings);
  if (Results().CountRowsForDeepScan(scan.overrideRss) == 0) {
    UI().ShowMessage("No worries", "Everything has already been downloaded, so there's no need to do a deep scan.",
                     MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  AllowDeepScan();
  WindowUI().ShowDeepScanRows();
  UI().ShowProgress(ProgressPermille.load());
  // The launcher counts itself in before this returns: DeepScanActive and
  // the window's "Abort DS" follow from it.
  StartDeepScanLauncher(scan);
}

void StartNewSearch(const std::string& name) {
  CurrentSearch().name = name;
  CurrentSearch().file.clear();
  NewThisRun.store(0);
  Results().Clear();
}

bool CurrentSearchPartlyLoaded() {
  const PartialLoad& partial = CurrentSearch().partial;
  return partial.inFile > partial.loaded && partial.storeGeneration == Results().Generation();
}

namespace {

// Whether cleanName names the file a partial load came from (on Windows
// names that differ only in letter case, accented letters too, are one file).
bool SameSearchFile(const std::string& cleanName, const PartialLoad& partial) {
  return FoldCase(cleanName) == FoldCase(partial.name);
}

// Whether two paths name one file (letter case aside, as on Windows).
bool SameFile(const std::string& a, const std::string& b) { return FoldCase(a) == FoldCase(b); }

// The watched search's saves, written on a thread of their own one at a
// time. Dirty was cleared when a save's snapshot was taken (a change after
// it sets Dirty again); a save that fails sets it back, unless a later save,
// which holds everything the failed one held, is still to be written.
struct BackgroundSaves {
  std::mutex lock;
  std::condition_variable ended;
  bool writing = false;  // the thread is at work (or about to tell its end)
  struct Job {
    SavedSearchSnapshot snapshot;
    bool wasDirty = false;
  };
  std::optional<Job> waiting;  // the next to write: a newer save replaces it
  std::optional<WatchedSaveOutcome> outcome;  // the last one's, until taken
  platform::Thread thread;
};

BackgroundSaves& Saves() {
  static BackgroundSaves saves;
  return saves;
}

void WriteWaitingSaves() {
  BackgroundSaves& saves = Saves();
  std::unique_lock<std::mutex> guard(saves.lock);
  while (saves.waiting) {
    BackgroundSaves::Job job = std::move(*saves.waiting);
    saves.waiting.reset();
    guard.unlock();
    WatchedSaveOutcome outcome;
    outcome.saved = WriteSavedSearchSnapshot(job.snapshot, &outcome.why);
    job.snapshot = SavedSearchSnapshot();  // the copy of the rows goes now
    guard.lock();
    if (!outcome.saved) {
      if (saves.waiting) {
        saves.waiting->wasDirty = saves.waiting->wasDirty || job.wasDirty;
      } else if (job.wasDirty) {
        Dirty = 1;
      }
    }
    saves.outcome = std::move(outcome);
    // Told before the wait for the saves can end, so the front end is still
    // there to be told.
    guard.unlock();
    UI().WatchedSaveEnded();
    guard.lock();
  }
  saves.writing = false;
  saves.ended.notify_all();
}

// Writes the current search to path; on success the search's file is path,
// a partial load of it is over and nothing is left unsaved.
bool WriteCurrentSearch(const std::string& path, bool quiet, std::string* why = nullptr) {
  WaitForWatchedSave();
  SearchDefinition& search = CurrentSearch();
  // The file of this search that could not be read holds what the screen
  // does not: it is never written over with what the screen holds.
  if (!search.unreadFile.empty() && SameFile(path, search.unreadFile)) {
    if (why != nullptr) *why = search.unreadReason;
    if (!quiet) {
      UI().ShowMessage("Error",
                       "Could not read " + path + " when the search was loaded. The search was not saved, so "
                       "that file keeps what it holds. "
                                             "Save under another name, or load the search again once the file "
                                             "can be read.",
                       MessageIcon::Error, MessageButtons::Ok);
    }
    return false;
  }
  if (!WriteSavedSearch(path, search.name, search.terms, quiet, why, search.leaveOut)) return false;
  search.unreadFile.clear();
  search.unreadReason.clear();
  // The file now holds what the store holds.
  if (SameSearchFile(search.name, search.partial) || SameFile(path, search.file)) search.partial = PartialLoad();
  search.file = path;
  Dirty = 0;
  return true;
}

}  // namespace

bool SaveSearch(Settings& settings) {
  SearchDefinition& search = CurrentSearch();
  search.name = CleanSearchName(search.name);
  settings.CurrentSearchName = search.name;
  WindowUI().CurrentSearchChanged();
  // Saving a partial load over its own file would delete every result that
  // did not fit: only when the user says so.
  if (CurrentSearchPartlyLoaded() && SameSearchFile(search.name, search.partial)) {
    MessageAnswer answer =
        UI().ShowMessage("Warning",
                         "Only " + FormatCount(search.partial.loaded) + " of this search's " +
                             FormatCount(search.partial.inFile) +
                             " results could be loaded, because the results list is full. Saving now would "
                             "remove the others from the file. Save anyway?",
                         MessageIcon::Warning, MessageButtons::YesNoDefaultNo);
    if (answer != MessageAnswer::Yes) return false;
  }
  return WriteCurrentSearch(SearchFilePath(search.name), false);
}

bool SaveSearchBack() {
  const SearchDefinition& search = CurrentSearch();
  if (search.file.empty()) return false;
  return WriteCurrentSearch(search.file, false);
}

bool SaveWatchedSearch(Settings& settings, std::string* why) {
  SearchDefinition& search = CurrentSearch();
  const std::string cleanName = CleanSearchName(search.name);
  const std::string path = SearchFilePath(cleanName);
  if (search.file.empty() || !SameFile(path, search.file)) return false;
  // Save would ask before dropping the results a full list could not take.
  if (CurrentSearchPartlyLoaded()) return false;
  // The file of this search that could not be read holds what the screen
  // does not: it is never written over with what the screen holds.
  if (!search.unreadFile.empty() && SameFile(path, search.unreadFile)) {
    if (why != nullptr) *why = search.unreadReason;
    return false;
  }
  search.name = cleanName;
  settings.CurrentSearchName = cleanName;
  BackgroundSaves& saves = Saves();
  std::unique_lock<std::mutex> guard(saves.lock);
  BackgroundSaves::Job job;
  // Cleared before the rows are copied, so a change made meanwhile sets it
  // again; under the lock the thread sets it back under.
  job.wasDirty = Dirty.exchange(0) != 0;
  job.snapshot = TakeSavedSearchSnapshot(path, cleanName, search.terms, search.leaveOut);
  // A save still waiting is replaced: this one holds all it held.
  if (saves.waiting) job.wasDirty = job.wasDirty || saves.waiting->wasDirty;
  saves.waiting = std::move(job);
  if (saves.writing) return true;  // the thread takes it when it is done
  if (saves.thread.Joinable()) saves.thread.Join();  // it has told its end
  saves.writing = true;
  if (saves.thread.Start(WriteWaitingSaves)) return true;
  // No thread to be had: written here, as before there was one.
  saves.writing = false;
  BackgroundSaves::Job here = std::move(*saves.waiting);
  saves.waiting.reset();
  guard.unlock();
  const bool saved = WriteSavedSearchSnapshot(here.snapshot, why);
  if (!saved && here.wasDirty) Dirty = 1;
  return saved;
}

std::optional<WatchedSaveOutcome> TakeWatchedSaveOutcome() {
  BackgroundSaves& saves = Saves();
  std::lock_guard<std::mutex> guard(saves.lock);
  std::optional<WatchedSaveOutcome> outcome = std::move(saves.outcome);
  saves.outcome.reset();
  return outcome;
}

bool WatchedSaveUnderWay() {
  BackgroundSaves& saves = Saves();
  std::lock_guard<std::mutex> guard(saves.lock);
  return saves.writing;
}

void WaitForWatchedSave() {
  BackgroundSaves& saves = Saves();
  std::unique_lock<std::mutex> guard(saves.lock);
  saves.ended.wait(guard, [&saves] { return !saves.writing; });
  if (saves.thread.Joinable()) saves.thread.Join();
}

std::string UnreadSearchFile(const std::string& name) {
  const SearchDefinition& search = CurrentSearch();
  if (search.unreadFile.empty() || !SameFile(SearchFilePath(CleanSearchName(name)), search.unreadFile)) {
    return std::string();
  }
  return search.unreadReason;
}

std::string CouldNotReadText(const std::string& path, platform::FileProblem problem) {
  return "Could not read " + path + ": " + platform::FileProblemText(problem);
}

bool LoadSearch(const std::string& name, bool quiet, Settings& settings) {
  // The file is read as the last save left it.
  WaitForWatchedSave();
  const std::string cleanName = CleanSearchName(name);
  const std::string path = SearchFilePath(cleanName);
  SearchDefinition& search = CurrentSearch();
  // Read whole before anything is touched: a file that cannot be read (held
  // by another program, denied, a read error) changes nothing here.
  std::string bytes;
  platform::FileProblem problem = platform::FileProblem::None;
  const bool read = platform::ReadWholeFile(path, bytes, &problem);
  if (!read && problem != platform::FileProblem::Missing) {
    // The status bar names the file, the box (and the command line) its path.
    const std::string line = CouldNotReadText(cleanName + ".vem", problem);
    // The search on screen is that very search (a start-up's, or the
    // command line's): its file must not be written over, nor watched.
    if (FoldCase(CleanSearchName(search.name)) == FoldCase(cleanName)) {
      search.unreadFile = path;
      search.unreadReason = line;
    }
    UI().ShowRequestLine(line);
    if (!quiet) UI().ShowMessage("Error", CouldNotReadText(path, problem), MessageIcon::Error, MessageButtons::Ok);
    return false;
  }
  if (read && !LooksLikeSavedSearchText(bytes)) {
    // Nothing of the file is taken; the current search stays as it is.
    UI().ShowMessage("Error", "\"" + cleanName + "\" is not a saved search.", MessageIcon::Error, MessageButtons::Ok);
    return false;
  }
  search.name = cleanName;
  settings.CurrentSearchName = cleanName;
  search.unreadFile.clear();
  search.unreadReason.clear();
  if (!read) {
    // No summary of an earlier run stays standing over another search.
    UI().ShowRequestLine(std::string());
    search.file.clear();
    WindowUI().CurrentSearchChanged();
    if (!quiet) {
      UI().ShowMessage("Warning", "\"" + cleanName + "\" can't be found. Perhaps it is a new search?",
                       MessageIcon::Warning, MessageButtons::Ok);
    }
    return false;
  }
  Results().Clear();
  NewThisRun = 0;
  SavedSearchHeader header = ReadSavedSearchText(bytes, cleanName, settings.DiscardSearches != 0);
  bytes = std::string();

  search.name = header.name;
  search.terms = header.terms;
  search.leaveOut = header.leaveOut;
  Results().SetLeaveOutWords(header.leaveOut);
  search.partial = PartialLoad();
  search.file = path;
  settings.CurrentSearchName = header.name;
  WindowUI().ResultListRebuilt();
  UI().ShowResultCounters(0, Results().Count());
  WindowUI().CurrentSearchChanged();
  WindowUI().CatalogMarksChanged();
  // Every load sets the request line: no summary of an earlier run stays
  // standing over the search loaded.
  UI().ShowRequestLine(header.leftOutAsOld > 0 ? "Loaded " + FormatCount(header.loaded) + " results; " +
                                                     FormatCount(header.leftOutAsOld) +
                                                     " older than two months were left out."
                                               : std::string());
  if (header.inFile > header.loaded) {
    // Remembered under the name of the file read (a file may name itself
    // otherwise): a save to that file must ask first.
    search.partial = {cleanName, header.loaded, header.inFile, Results().Generation()};
    ResultStore::ReportOverflow(header.loaded, settings.AudioPrompts != 0,
                                "Only " + FormatCount(header.loaded) + " of this search's " +
                                    FormatCount(header.inFile) +
                                    " results could be loaded. Saving the search now would remove the others "
                                    "from its file.");
  }
  return true;
}

}  // namespace vemtrix
