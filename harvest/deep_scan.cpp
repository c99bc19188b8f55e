#include "harvest/deep_scan.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/frontend.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/ad_text.h"
#include "harvest/http_get.h"
#include "harvest/site_pages.h"
#include "harvest/sites.h"
#include "harvest/worker_runs.h"
#include "platform/platform.h"

namespace vemtrix {

std::atomic<std::int32_t> DeepScanActive{0};
std::atomic<std::int32_t> DeepScanAbort{0};
std::atomic<std::int32_t> DeepScanLaunchersStarted{0};

namespace {

std::array<std::atomic<std::int32_t>, kMaxWorkerSlots + 1> slotBusy{};
// Threads started and not yet finished; the last thing each does is count
// itself out, so a waiter that sees 0 knows nothing of the scan still runs.
std::atomic<std::int32_t> launchersRunning{0};
std::atomic<std::int32_t> workersRunning{0};

EndSignal& ScanEnd() {
  static EndSignal& end = *new EndSignal;
  return end;
}

// Abort DS, or the Abort of the search run that started this scan.
bool StopRequested(const DeepScanSettings& settings) {
  return DeepScanAbort != 0 || (settings.partOfSearchRun && AbortFlag != 0);
}

// What the whole scan has done, from the start of its first thread to the
// end of its last, over all its workers: one progress bar for the scan (rows
// finished of rows to do) and one line at its end. The rows to do are
// counted again when a search run that was adding rows has ended (stale).
struct ScanTally {
  std::atomic<std::int32_t> texts{0};
  std::atomic<std::int32_t> removed{0};
  std::atomic<std::int32_t> failed{0};  // rows, each once however often it was tried
  std::atomic<std::int32_t> inHand{0};  // rows taken and not yet finished
  std::atomic<std::int32_t> todo{0};
  std::atomic<bool> stale{true};
  std::atomic<bool> quiet{false};  // a watched search's scan: its run's summary stands
  // The bar only moves forward, whichever worker shows it.
  std::mutex shown;
  std::int64_t lastDone = 0;
  std::set<std::string> failedLinks;  // under shown

  // A row given up: a row returned may be taken again by another worker.
  void Failed(const std::string& link) {
    std::lock_guard<std::mutex> guard(shown);
    if (failedLinks.insert(link).second) failed += 1;
  }

  std::int32_t Done() const { return texts + removed + failed; }
  void Reset() {
    texts = removed = failed = inHand = todo = 0;
    stale = true;
    quiet = false;
    std::lock_guard<std::mutex> guard(shown);
    lastDone = 0;
    failedLinks.clear();
  }
};
ScanTally& Tally() {
  static ScanTally& tally = *new ScanTally;
  return tally;
}

void ShowScanProgress(bool overrideRss) {
  ScanTally& tally = Tally();
  if (SearchRunning != 0) {
    tally.stale = true;  // the run may add rows to do
    return;
  }
  if (tally.stale.exchange(false)) {
    tally.todo = tally.Done() + tally.inHand + Results().CountRowsNeedingText(overrideRss);
  }
  std::lock_guard<std::mutex> guard(tally.shown);
  tally.lastDone = std::max<std::int64_t>(tally.lastDone, tally.Done());
  ShowProgressOf(tally.lastDone, std::max<std::int64_t>(tally.todo.load(), tally.lastDone));
}

// DeepScanActive follows the running counts and changes only here, under the
// end signal's lock: it is 1 exactly while a launcher or a worker runs, so a
// launcher asked again at the last worker's end keeps it set, and no scan
// that has ended leaves it set. Its changes are what the window is told.
void UpdateActiveLocked() {
  const std::int32_t active = launchersRunning + workersRunning > 0 ? 1 : 0;
  if (DeepScanActive.exchange(active) == active) return;
  if (active != 0) Tally().Reset();
  if (active == 0 && SearchRunning == 0) EndSearchTiming();
  // The scan's line; a watched search's run summary stands instead (it
  // counts the ad texts given up).
  if (active == 0 && SearchRunning == 0 && !Tally().quiet) {
    UI().ShowRequestLine(DeepScanSummaryText(LastDeepScanTally()));
  }
  UI().DeepScanStateChanged(active != 0);
}

void CountIn(std::atomic<std::int32_t>& running) {
  ScanEnd().Signal([&running] {
    running += 1;
    UpdateActiveLocked();
  });
}

void CountOut(std::atomic<std::int32_t>& running) {
  ScanEnd().Signal([&running] {
    running -= 1;
    UpdateActiveLocked();
  });
}

// The launchers running now, each with its settings and whether it was asked
// again meanwhile. A search adds ads by the hundred and asks for a launcher
// after each; one already running with the same settings takes the request
// (it goes over the slots again) instead of a new thread per ad.
struct LaunchRequest {
  DeepScanSettings settings;
  bool again = false;
};
struct Launches {
  std::mutex lock;
  std::vector<LaunchRequest*> running;
};
Launches& TheLaunches() {
  static Launches& launches = *new Launches;
  return launches;
}

// True (and the request taken) when the launcher was asked again.
bool TakeAgain(LaunchRequest& request) {
  Launches& launches = TheLaunches();
  std::lock_guard<std::mutex> guard(launches.lock);
  return std::exchange(request.again, false);
}

// Ends the launcher's part in the list unless it was asked again meanwhile
// and no stop holds now (then it goes over the slots once more): false when
// it goes on. The stop is read under the lock, so a Deep Scan command that
// clears an old stop and then asks is never lost.
bool LeaveUnlessAskedAgain(LaunchRequest& request) {
  Launches& launches = TheLaunches();
  std::lock_guard<std::mutex> guard(launches.lock);
  if (std::exchange(request.again, false) && !StopRequested(request.settings)) return false;
  launches.running.erase(std::find(launches.running.begin(), launches.running.end(), &request));
  return true;
}

void Worker(int slot, const DeepScanSettings& settings) {
  StartSearchTimingIfIdle();
  const bool overrideRss = settings.overrideRss;
  ScanTally& tally = Tally();
  if (settings.quietGiveUps) tally.quiet = true;

  bool outOfWork = false;
  for (;;) {
    ShowScanProgress(overrideRss);
    tally.inHand += 1;
    ResultStore::TakenRow taken = Results().TakeRowForDeepScan(overrideRss);
    if (taken.row == 0) {
      tally.inHand -= 1;
      outOfWork = true;
      break;
    }
    if (taken.link.empty()) {
      Results().MarkRowError(taken.row);
      tally.Failed("row " + std::to_string(taken.row));
      tally.inHand -= 1;
      outOfWork = true;
      break;
    }
    std::string host;
    std::string path;
    if (!AdLinkTarget(taken.link, host, path)) {
      // Not fetched, and not taken again: the row keeps its link and reads
      // "Error" as rows the deep scan cannot do.
      UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, std::string(kNotSiteOwnAddress) + ": " + taken.link,
                         WorkerLight::Problem, SiteId::None);
      Results().StoreDeepScanText(taken, taken.link, "Error", "");
      DeepScanAdsGivenUp += 1;
      tally.Failed(taken.link);
      tally.inHand -= 1;
      continue;
    }
    AdText ad;
    const AdDownload download = DownloadAdText(slot, host, path, settings, ad);
    if (download != AdDownload::Done) {
      // The row goes back to what it held, so a later deep scan takes it
      // again (and a feed description is not lost).
      Results().ReturnTakenRow(taken);
      if (download == AdDownload::Failed) tally.Failed(taken.link);
      tally.inHand -= 1;
      break;
    }
    Results().StoreDeepScanText(taken, host + path, ad.text, ad.date);
    (SaysPostingGone(ad.text) ? tally.removed : tally.texts) += 1;
    tally.inHand -= 1;
  }

  // The scan is complete when nothing is left to take and no other worker
  // still holds a row; until then the bar says how far it is.
  if (outOfWork && SearchRunning == 0 && tally.inHand == 0) {
    ProgressPermille = 1000;
    UI().ShowProgress(1000);
    if (settings.audioPrompts) UI().Speak("Deep scanning complete!");
  } else {
    ShowScanProgress(overrideRss);
  }

  UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, "", WorkerLight::Idle, SiteId::None);
  slotBusy[slot] = 0;
  CountOut(workersRunning);
}

void Launcher(LaunchRequest* request) {
  const DeepScanSettings& settings = request->settings;
  const int limit = WorkerSlotLimit(settings.maxThreads);
  do {
    for (int slot = 1; slot <= limit && !StopRequested(settings); ++slot) {
      // Asked again: from the first slot, as a launcher of its own would.
      if (TakeAgain(*request)) slot = 1;
      // Claiming the slot here, not in the worker, keeps two launchers from
      // starting two workers on one slot.
      std::int32_t idle = 0;
      if (!slotBusy[slot].compare_exchange_strong(idle, 1)) continue;
      CountIn(workersRunning);
      if (!platform::StartDetachedThread([slot, settings] { Worker(slot, settings); })) {
        slotBusy[slot] = 0;
        CountOut(workersRunning);
        continue;
      }
      platform::SleepMs(1000);
    }
  } while (!LeaveUnlessAskedAgain(*request));
  delete request;
  CountOut(launchersRunning);
}

}  // namespace

DeepScanTally LastDeepScanTally() {
  const ScanTally& tally = Tally();
  return {tally.texts.load(), tally.removed.load(), tally.failed.load()};
}

std::string DeepScanSummaryText(const DeepScanTally& tally) {
  return "Deep scan: " + FormatCount(tally.texts) + (tally.texts == 1 ? " text, " : " texts, ") +
         FormatCount(tally.removed) + " removed, " + FormatCount(tally.failed) + " failed";
}

bool AdLinkTarget(const std::string& link, std::string& host, std::string& path) {
  WebAddress address;
  if (!ParseWebLink(link, address) || SiteOfHost(HostText(address)) == SiteId::None) return false;
  host = HostText(address);
  path = address.path;
  return true;
}

AdPageAttempt FetchAdPage(const std::string& host, const std::string& path, const std::string& userAgent,
                          const std::function<bool()>& stop, int paceMs,
                          const std::function<bool(int seconds)>& waitOut, PageCharset undeclared) {
  AdPageAttempt attempt;
  HttpOutcome outcome;
  const std::string page =
      ResponseInUtf8(PacedHttpGet(paceMs, waitOut, host, path, HttpRedirect::Follow, HttpDisplay::StatusBar,
                                  userAgent, &outcome, kDeepScanMaxPageBytes, stop),
                     undeclared);
  attempt.problem = HttpFailure(outcome);
  attempt.hopeless = HttpWaitGivenUp(outcome);
  if (!attempt.problem.empty()) return attempt;
  // A removed ad's page sends its reader to a search page and says why in
  // the address: that is the expiry notice of today's site.
  if (SiteOfHost(host) == SiteId::Kijiji && KijijiAdRemoved(outcome.redirectedTo)) {
    attempt.ad.text = std::string(kExpiredNotice);
    attempt.ok = true;
    return attempt;
  }
  attempt.ad = ExtractAdText(host, page);
  // An expired posting may come with any status (a site may answer 404 or
  // 410 for it): the expiry rule comes first.
  if (SaysPostingGone(attempt.ad.text)) {
    attempt.ok = true;
    return attempt;
  }
  if (outcome.status != 200) {
    attempt.problem = outcome.status == 0 ? "no HTTP status" : "status " + std::to_string(outcome.status);
  } else if (attempt.ad.text.size() < 50) {
    attempt.problem = "less than 50 characters of text";
  } else {
    attempt.ok = true;
  }
  if (!attempt.ok) attempt.ad = AdText();
  return attempt;
}

AdDownload DownloadAdText(int slot, const std::string& host, const std::string& path,
                          const DeepScanSettings& settings, AdText& ad) {
  const SiteId site = SiteOfHost(host);
  for (int attempts = 0;;) {
    UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, HttpAddress(host) + path, WorkerLight::Downloading, site);
    if (StopRequested(settings)) return AdDownload::Aborted;
    const auto stop = [&settings] { return StopRequested(settings); };
    // A paced site's 429 is waited out and asked again: no failed attempt.
    const auto waitOut = [&](int seconds) {
      if (!TooManyRequestsCountdown(slot, true, host, seconds, site, stop)) return false;
      UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, HttpAddress(host) + path, WorkerLight::Downloading, site);
      return true;
    };
    const int layout = site == SiteId::Kijiji       ? settings.kijijiLayout
                       : site == SiteId::Craigslist ? settings.craigslistLayout
                                                    : kLayout2009;
    AdPageAttempt attempt = FetchAdPage(host, path, settings.userAgent, stop,
                                        RequestPaceMs(host, settings.kijijiLayout, settings.kijijiPaceMs), waitOut,
                                        UndeclaredCharsetOf(layout));
    if (attempt.ok) {
      ad = std::move(attempt.ad);
      return AdDownload::Done;
    }
    // Stopped while the page downloaded: no retry and no give-up message.
    if (StopRequested(settings)) return AdDownload::Aborted;
    if (++attempts >= 5 || attempt.hopeless) {
      DeepScanAdsGivenUp += 1;
      if (settings.quietGiveUps) return AdDownload::Failed;
      if (settings.audioPrompts) UI().Speak("Oh no! Deep scanning failed!");
      UI().ShowMessage("Error",
                       "I'm having trouble downloading " + path + " from the server " + host +
                           ". Aborting deep scan, sorry.",
                       MessageIcon::Error, MessageButtons::Ok);
      return AdDownload::Failed;
    }
    if (!RetryCountdown(slot, true, host, site, [&settings] { return StopRequested(settings); })) {
      return AdDownload::Aborted;
    }
  }
}

DeepScanSettings DeepScanSettingsFrom(const Settings& s) {
  DeepScanSettings settings;
  settings.overrideRss = s.OverrideRSS != 0;
  settings.audioPrompts = s.AudioPrompts != 0;
  settings.maxThreads = s.MaxThreads2;
  settings.userAgent = s.UserAgent;
  settings.kijijiLayout = LayoutOf(s.KJLayout);
  settings.craigslistLayout = LayoutOf(s.CLLayout);
  settings.kijijiPaceMs = s.KijijiPaceMs;
  return settings;
}

void StartDeepScanLauncher(const DeepScanSettings& settings) {
  Launches& launches = TheLaunches();
  auto* request = new LaunchRequest{settings};
  {
    std::lock_guard<std::mutex> guard(launches.lock);
    for (LaunchRequest* running : launches.running) {
      if (running->settings == settings) {
        running->again = true;
        delete request;
        return;
      }
    }
    launches.running.push_back(request);
    CountIn(launchersRunning);
  }
  DeepScanLaunchersStarted += 1;
  if (!platform::StartDetachedThread([request] { Launcher(request); })) {
    {
      std::lock_guard<std::mutex> guard(launches.lock);
      launches.running.erase(std::find(launches.running.begin(), launches.running.end(), request));
    }
    delete request;
    CountOut(launchersRunning);
  }
}

void WaitForDeepScanEnd() {
  ScanEnd().WaitUntil([] { return launchersRunning == 0 && workersRunning == 0; });
}

}  // namespace vemtrix
