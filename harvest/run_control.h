// Who starts and stops the runs: the flags a search run's and a deep scan's
// threads poll, behind the functions that set them. The window, the command
// line and the commands start and stop runs only through here.
#pragma once

namespace vemtrix {

// Whether a search run is active: from its start (StartSearchPlan) until its
// dispatcher has ended (SearchRunning).
bool SearchIsRunning();
// Marks a search run as started and forgets an earlier Abort; false (nothing
// changed) when one is active already.
bool BeginSearchRun();
// Marks the search run as ended; its waiters are woken by the caller.
void EndSearchRun();

// Abort: asks the search run (and the deep scan it started) to stop
// (AbortFlag); the run clears it when the next one starts.
void StopSearchRun();
bool SearchStopRequested();

// Abort DS: asks the deep scan to stop (DeepScanAbort).
void StopDeepScan();
bool DeepScanStopRequested();
// Forgets an earlier Abort DS, before a deep scan starts.
void AllowDeepScan();

// Stops everything under way, search run and deep scan, as closing the
// window or Ctrl-C does. Only stores lock-free flags: safe in a signal
// handler.
void StopAllRuns();

}  // namespace vemtrix
