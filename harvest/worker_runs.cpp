#include "harvest/worker_runs.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>

#include "core/frontend.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {

std::atomic<std::int32_t> ErrorBoxShown{0};
std::atomic<std::int32_t> ProgressPermille{0};
std::atomic<std::int32_t> SearchJobsGivenUp{0};
std::atomic<std::int32_t> DeepScanAdsGivenUp{0};

namespace {

struct WorkThread {
  platform::Thread thread;
  bool ended = false;  // its body has returned; it only leaves the system's thread now
};

struct WorkThreads {
  std::mutex lock;
  std::condition_variable ended;
  std::list<WorkThread> threads;  // started and not joined yet
};

// Never destroyed: a thread the end did not wait for still finds it.
WorkThreads& TheWorkThreads() {
  static WorkThreads& threads = *new WorkThreads;
  return threads;
}

// Joins the threads whose body has returned (they are at their last
// instructions, so each join is immediate); the lock is held.
void JoinEndedLocked(WorkThreads& all) {
  for (auto at = all.threads.begin(); at != all.threads.end();) {
    if (!at->ended) {
      ++at;
      continue;
    }
    at->thread.Join();
    at = all.threads.erase(at);
  }
}

}  // namespace

bool StartWorkThread(std::function<void()> body) {
  WorkThreads& all = TheWorkThreads();
  std::lock_guard<std::mutex> guard(all.lock);
  // The ended ones are joined as new ones start: the list stays as long as
  // the threads at work.
  JoinEndedLocked(all);
  WorkThread& entry = all.threads.emplace_back();
  auto run = [&entry, body = std::move(body)]() mutable {
    body();
    body = nullptr;  // what it captured goes before the thread counts as ended
    WorkThreads& threads = TheWorkThreads();
    std::lock_guard<std::mutex> ended(threads.lock);
    entry.ended = true;
    threads.ended.notify_all();
  };
  if (entry.thread.Start(std::move(run))) return true;
  all.threads.pop_back();
  return false;
}

bool WaitForWorkThreads(int timeoutMs) {
  WorkThreads& all = TheWorkThreads();
  std::unique_lock<std::mutex> guard(all.lock);
  all.ended.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&all] {
    return std::all_of(all.threads.begin(), all.threads.end(), [](const WorkThread& t) { return t.ended; });
  });
  JoinEndedLocked(all);
  return all.threads.empty();
}

int WorkThreadsRunning() {
  WorkThreads& all = TheWorkThreads();
  std::lock_guard<std::mutex> guard(all.lock);
  return static_cast<int>(std::count_if(all.threads.begin(), all.threads.end(),
                                        [](const WorkThread& t) { return !t.ended; }));
}

int WorkerSlotLimit(int maxThreads) { return std::min(std::max(maxThreads, 1), kMaxWorkerSlots); }

void ShowProgressOf(std::int64_t done, std::int64_t total) {
  std::int32_t permille = total > 0 ? static_cast<std::int32_t>(1000 * done / total) : 0;
  ProgressPermille = permille;
  UI().ShowProgress(permille);
}

namespace {

// Counts seconds down to 1 on the worker row, text followed by the seconds
// left; false when stopRequested() became true (asked before every 100 ms
// sleep).
// With statusText, the status bar's request line says it too, with the
// seconds and " s" after it.
bool Countdown(int slot, bool deepScan, const std::string& text, int seconds, SiteId site,
               const std::function<bool()>& stopRequested, const std::string& statusText = std::string()) {
  for (int s = seconds; s >= 1; --s) {
    UI().ShowWorkerRow(deepScan ? WorkerBlock::DeepScan : WorkerBlock::Search, slot, text + std::to_string(s),
                       WorkerLight::Problem, site);
    if (!statusText.empty()) UI().ShowRequestLine(statusText + std::to_string(s) + " s");
    for (int i = 0; i < 10; ++i) {
      if (stopRequested()) return false;
      platform::SleepMs(100);
    }
  }
  return true;
}

}  // namespace

bool RetryCountdown(int slot, bool deepScan, const std::string& place, SiteId site,
                    const std::function<bool()>& stopRequested, const std::string& what) {
  return Countdown(slot, deepScan, what + " (" + place + ")... Restarting in ",
                   platform::RandomBetween(25, 35), site, stopRequested);
}

bool TooManyRequestsCountdown(int slot, bool deepScan, const std::string& place, int seconds, SiteId site,
                              const std::function<bool()>& stopRequested) {
  if (stopRequested()) return false;
  // The wait is the site's, and only the worker rows would say so: the
  // status bar tells the user why nothing moves.
  const std::string status = site == SiteId::None ? std::string() : std::string(Site(site).name) + " asked us to wait: ";
  return Countdown(slot, deepScan, "Too many requests (" + place + ")... Asking again in ", seconds, site,
                   stopRequested, status);
}

}  // namespace vemtrix
