// The search commands of the main window: Go! (starting a run), Deep Scan,
// Load and Save. Each takes the settings record it reads; the name and
// terms are the current search's (CurrentSearch()). Window thread only.
#pragma once

#include <optional>
#include <string>

#include "core/settings.h"
#include "harvest/search_run.h"

namespace vemtrix {

// Starts a search run as Go! does once its checks have passed: the inputs
// are expanded with the catalogs, and what the run reads from settings is
// copied now, so later changes to the record wait for the next run. With no
// deep scan active, an earlier request to stop one (Abort DS) is
// forgotten. False when a run is active already or its thread could not start.
bool StartSearchRun(const SearchInputs& inputs, const Settings& settings);

// The Deep Scan command: asks an active deep scan to stop; otherwise starts
// one (with what it reads from settings copied now), or tells the user that
// there is nothing to do.
void StartOrStopDeepScan(const Settings& settings);

// The start half of Deep Scan, never a stop: starts a scan of the rows that
// need one, or tells the user there is nothing to do. With a scan active
// already it starts a second launcher beside it, so callers wait for that
// one to end first (WaitForDeepScanEnd).
void StartDeepScan(const Settings& settings);

// Writes the current search (name cleaned for a file name, terms, catalog
// marks, results) and makes its name settings.CurrentSearchName. When the
// store holds only part of that very file (CurrentSearchPartlyLoaded), the
// user is asked first ("Only N of this search's M results could be
// loaded...", Yes/No, No by default); without a Yes nothing is written. On
// success Dirty is cleared; when the file cannot be written the user is
// told, Dirty stays set and any old file is untouched. Returns success.
bool SaveSearch(Settings& settings);

// The command line's save: the current search written back to the file it
// was read from (CurrentSearch().file), whatever name the file gives the
// search inside it; false (nothing written) when it has none.
bool SaveSearchBack();

// The save after each run of a watched search (RepeatSearch on), asking
// nothing and showing no box, when the file Save would write (its name's
// file) is the one it was read from or last written to, that file was not
// left unread by the last load (UnreadSearchFile), and the results list
// holds all of that file's results. What the file gets is taken now (the
// results as a copy, quick even for a million) and written on a thread of
// its own, so the window goes on answering: true when it is under way, and
// its end is told by UI().WatchedSaveEnded() and said by
// TakeWatchedSaveOutcome. Dirty is cleared now and set again when the write
// fails. A save started while an earlier one waits to be written replaces
// it; the one being written is finished first. False when nothing was
// written; why (when given) then says why when the file itself may not be
// written (or, when no thread could be started and it was written here,
// could not be).
bool SaveWatchedSearch(Settings& settings, std::string* why = nullptr);

// How a watched search's save written on its own thread ended: why says
// what kept it from being written ("FILE is in use by another program").
struct WatchedSaveOutcome {
  bool saved = false;
  std::string why;
};
// The outcome of the last of those saves to end, once (empty when none
// ended since the last call).
std::optional<WatchedSaveOutcome> TakeWatchedSaveOutcome();
// Whether one is being written or waits to be.
bool WatchedSaveUnderWay();
// Waits until none is being written or waits to be. Every save and load of
// a search waits so, and so must the question about unsaved results and the
// program's end (a failed save sets Dirty again).
void WaitForWatchedSave();

// The reason ("Could not read FILE: REASON") when the search called name is
// the current search and its file could not be read by the last load: until
// it is read whole, it is not written over and a watched run of it must not
// start. Empty otherwise.
std::string UnreadSearchFile(const std::string& name);

// Replaces the current search with the saved search called name (cleaned
// for a file name) in the program's folder; the DiscardSearches setting
// leaves out old results. The file is read whole first: one that cannot be
// read is said ("Could not read FILE: REASON", on the request line and,
// unless quiet, in a box) and changes nothing; when it is the current
// search's own file, that file is then kept from being written over
// (UnreadSearchFile). A file that is no saved search
// (LooksLikeSavedSearch) is refused with a message, quiet or not, and the
// current search stays as it is: name, terms, marks and results. Otherwise
// the cleaned name becomes the current search's and
// settings.CurrentSearchName (or the name the file gives itself, once read);
// a missing file ends there, as a new search of that name, reported unless
// quiet. When the results list fills up, the rest of the file is counted,
// the overflow is reported with what a save would lose, and the search
// remembers it (CurrentSearch().partial). Results left out as older than two
// months are counted on the status bar's request line (which every load
// sets: empty when nothing was left out). Returns whether a file was read.
bool LoadSearch(const std::string& name, bool quiet, Settings& settings);

// New Search under name: the results list starts empty and the new-results
// counter at 0; the terms and the catalogs' marks are kept. The search has
// no file yet.
void StartNewSearch(const std::string& name);

// True while the store holds a load of the current search's file that
// stopped because the results list was full: until the store is created
// afresh (Clear, New Search, another load) or the search is saved.
bool CurrentSearchPartlyLoaded();

}  // namespace vemtrix
