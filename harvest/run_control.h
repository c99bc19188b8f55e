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

// A search run whose jobs are done and whose alerts are being sent: it ends
// when they are sent or given up, and Abort does not reach them (Go! is
// refused meanwhile). Set by the run, until EndSearchRun.
void BeginSendingAlerts();
bool SearchRunSendingAlerts();
// What the status bar says meanwhile.
inline constexpr const char* kSendingAlertText = "Sending alert...";

// Abort: asks the search run (and the deep scan it started) to stop
// (AbortFlag); the run clears it when the next one starts.
void StopSearchRun();
bool SearchStopRequested();

// Abort DS: asks the deep scan to stop (DeepScanAbort).
void StopDeepScan();
bool DeepScanStopRequested();
// Forgets an earlier Abort DS, before a deep scan starts.
void AllowDeepScan();

// Stops everything under way, as closing the window or Ctrl-C does: the
// search run, the deep scan, the alerts being sent and the update check;
// and from then on every run stops as it starts (a stop that a run's start
// could forget would leave it running at the program's end). Only stores
// lock-free flags: safe in a signal handler.
void StopAllRuns();
// Whether StopAllRuns was called: the program is on its way out.
bool EndOfWorkRequested();

// The program's end (closing the window, Ctrl-C, the end of vemtrix-cli):
// StopAllRuns, then waits up to timeoutMs for the threads of the work
// (harvest/worker_runs.h's StartWorkThread) to end. A request in flight
// gives up within about 150 ms of the stop and every wait at once, so this
// takes well under a second unless a worker waits for an answer to a
// question. True when no thread is left: only then may what they use go.
bool EndAllWork(int timeoutMs);

// For tests: forgets StopAllRuns, so work may run again in the same process.
void AllowWorkAgain();

}  // namespace vemtrix
