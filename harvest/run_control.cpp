/*
 * Keeps the run flags that the window, the command line and the work threads share, as
 * process-wide atomics behind small setters and pollers. A search run must win BeginSearchRun
 * before it runs and call EndSearchRun when it ends. EndOfWork is never cleared by a run's start,
 * so it outlasts every Abort reset.
 */
#include "harvest/run_control.h"

#include <atomic>
#include <cstdint>

#include "harvest/worker_runs.h"

namespace vemtrix {
namespace {

// Read by the run's threads without a lock, so each is an atomic.
std::atomic<std::int32_t> SearchRunning{0};
std::atomic<std::int32_t> AbortFlag{0};
std::atomic<std::int32_t> DeepScanAbort{0};
std::atomic<std::int32_t> EndOfWork{0};
std::atomic<std::int32_t> SendingAlerts{0};

// Stores here must never take a lock, since StopAllRuns only stores flags.
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

}  // namespace

bool SearchIsRunning() { return SearchRunning.load() != 0; }

bool BeginSearchRun() {
  std::int32_t idle = 0;
  // Only the caller that moves 0 to 1 clears AbortFlag; a refused call leaves the active run's
  // Abort in place.
  if (!SearchRunning.compare_exchange_strong(idle, 1)) return false;
  AbortFlag = 0;
  return true;
}

void EndSearchRun() {
  SendingAlerts = 0;
  SearchRunning = 0;
}

void BeginSendingAlerts() { SendingAlerts = 1; }

bool SearchRunSendingAlerts() { return SendingAlerts.load() != 0; }

void StopSearchRun() { AbortFlag = 1; }

// EndOfWork keeps this true after BeginSearchRun clears AbortFlag.
bool SearchStopRequested() { return AbortFlag.load() != 0 || EndOfWork.load() != 0; }

void StopDeepScan() { DeepScanAbort = 1; }

bool DeepScanStopRequested() { return DeepScanAbort.load() != 0 || EndOfWork.load() != 0; }

void AllowDeepScan() { DeepScanAbort = 0; }

void StopAllRuns() {
  EndOfWork = 1;
  AbortFlag = 1;
  DeepScanAbort = 1;
}

bool EndOfWorkRequested() { return EndOfWork.load() != 0; }

bool EndAllWork(int timeoutMs) {
  StopAllRuns();
  return WaitForWorkThreads(timeoutMs);
}

void AllowWorkAgain() {
  EndOfWork = 0;
  AbortFlag = 0;
  DeepScanAbort = 0;
}

}  // namespace vemtrix
