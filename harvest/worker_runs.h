// What the search run and the deep scan share: the run-wide flags, the
// number of worker slots, the progress display, the retry countdown and the
// signal a waiter for the end of a run sleeps on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/settings.h"
#include "core/site_id.h"

namespace vemtrix {

// Whether a run is active and whether it was asked to stop are
// harvest/run_control.h's. ErrorBoxShown is 1 while a give-up message is on
// screen; ProgressPermille runs from 0 to 1000.
extern std::atomic<std::int32_t> ErrorBoxShown;
extern std::atomic<std::int32_t> ProgressPermille;

// Downloads given up since the program started, so a tool can tell a run
// that lost work from one that did not: search jobs after their fifth
// failed attempt, ads whose page the deep scan could not get.
extern std::atomic<std::int32_t> SearchJobsGivenUp;
extern std::atomic<std::int32_t> DeepScanAdsGivenUp;

// How many of the slots 1 to kMaxWorkerSlots (core/settings.h) a run of
// either kind uses for a MaxThreads or MaxThreads2 of maxThreads.
int WorkerSlotLimit(int maxThreads);

// ProgressPermille = done / total in permille, shown with its percentage.
void ShowProgressOf(std::int64_t done, std::int64_t total);

// A countdown of 25 to 35 seconds before a retry, shown on a worker row as
// what + " (PLACE)... Restarting in N"; false when stopRequested() became
// true (asked before every 100 ms sleep).
inline constexpr const char* kConnectProblem = "Connect problem";
bool RetryCountdown(int slot, bool deepScan, const std::string& place, SiteId site,
                    const std::function<bool()>& stopRequested, const std::string& what = kConnectProblem);

// The wait a site asked for with a 429 ("too many requests"), counted down
// on a worker row as the retry countdown is: "Too many requests (PLACE)...
// Asking again in N", and on the status bar's request line: "SITE asked us
// to wait: N s"; false when stopRequested() became true.
bool TooManyRequestsCountdown(int slot, bool deepScan, const std::string& place, int seconds, SiteId site,
                              const std::function<bool()>& stopRequested);

// The threads of the program's work: a search run's dispatcher and workers,
// a deep scan's launchers and workers, the update check. Each is counted
// from its start until its body has returned and what it captured is gone,
// so the program's end (harvest/run_control.h's EndAllWork) can wait for
// them before what they use is destroyed. False when the system could not
// start it (its body is then dropped unrun).
bool StartWorkThread(std::function<void()> body);
// Waits up to timeoutMs for every work thread to end, and joins them; true
// when none is left.
bool WaitForWorkThreads(int timeoutMs);
// How many work threads have not ended yet.
int WorkThreadsRunning();

// The end of a run's threads: a change made under the lock wakes every
// waiter, and a waiter checks its condition at least every 150 ms.
struct EndSignal {
  template <typename Change>
  void Signal(Change change) {
    std::lock_guard<std::mutex> guard(lock);
    change();
    changed.notify_all();
  }
  template <typename Done>
  void WaitUntil(Done done) {
    std::unique_lock<std::mutex> guard(lock);
    while (!done()) changed.wait_for(guard, std::chrono::milliseconds(150));
  }

  std::mutex lock;
  std::condition_variable changed;
};

}  // namespace vemtrix
