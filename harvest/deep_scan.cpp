#include "harvest/deep_scan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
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
#include "harvest/run_control.h"
#include "harvest/sites.h"
#include "harvest/worker_runs.h"
#include "platform/platform.h"
#include "core/site_interface.h"

namespace vemtrix {

std::atomic<std::int32_t> DeepScanActive{0};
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
  return DeepScanStopRequested() || (settings.partOfSearchRun && SearchStopRequested());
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
  // The pages given up at the layouts of today, with why, told in one box
  // at the scan's end (under shown).
  std::vector<std::pair<std::string, std::string>> pagesGivenUp;
  UnpacedWorkTimes unpacedTimes;      // the ad pages of unpaced sites

  // A row given up: a row returned is not taken again by this scan (a later
  // one takes it).
  void Failed(const std::string& link) {
    std::lock_guard<std::mutex> guard(shown);
    if (failedLinks.insert(link).second) failed += 1;
  }
  void GaveUp(const std::string& link, const std::string& why) {
    std::lock_guard<std::mutex> guard(shown);
    if (failedLinks.insert(link).second) failed += 1;
    pagesGivenUp.emplace_back(link, why);
  }
  bool HasFailed(std::string_view link) {
    std::lock_guard<std::mutex> guard(shown);
    return failedLinks.count(std::string(link)) != 0;
  }
  std::vector<std::pair<std::string, std::string>> TakePagesGivenUp() {
    std::lock_guard<std::mutex> guard(shown);
    return std::exchange(pagesGivenUp, {});
  }

  std::int32_t Done() const { return texts + removed + failed; }
  void Reset() {
    texts = removed = failed = inHand = todo = 0;
    stale = true;
    quiet = false;
    std::lock_guard<std::mutex> guard(shown);
    lastDone = 0;
    failedLinks.clear();
    pagesGivenUp.clear();
    unpacedTimes.Reset();
  }
};
ScanTally& Tally() {
  static ScanTally& tally = *new ScanTally;
  return tally;
}

void ShowScanProgress(bool overrideRss) {
  ScanTally& tally = Tally();
  if (SearchIsRunning()) {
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
  if (active == 0 && !SearchIsRunning()) EndSearchTiming();
  // The scan's line; a watched search's run summary stands instead (it
  // counts the ad texts given up).
  if (active == 0 && !SearchIsRunning() && !Tally().quiet) {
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

// The scan's last thread counted out and still telling its end.
std::atomic<std::int32_t> endsBeingTold{0};

void CountOut(std::atomic<std::int32_t>& running) {
  ScanEnd().Signal([&running] {
    running -= 1;
    UpdateActiveLocked();
  });
}

// At the end of a scan, one box lists the ad pages given up at the layouts
// of today, each with why (none for a watched search's scan: its run
// summary counts them). Shown by the scan's last thread, holding no lock.
void TellPagesGivenUp(bool audioPrompts) {
  const std::vector<std::pair<std::string, std::string>> pages = Tally().TakePagesGivenUp();
  if (pages.empty() || Tally().quiet) return;
  constexpr std::size_t kListed = 15;
  std::string text = pages.size() == 1 ? std::string("The deep scan could not download this ad's page:")
                                       : "The deep scan could not download the pages of " +
                                             FormatCount(static_cast<std::int64_t>(pages.size())) + " ads:";
  for (std::size_t i = 0; i < pages.size() && i < kListed; ++i) {
    text += "\n" + pages[i].first + " (" + pages[i].second + ")";
  }
  if (pages.size() > kListed) {
    text += "\nand " + FormatCount(static_cast<std::int64_t>(pages.size() - kListed)) + " more";
  }
  text += "\n\nThe other ads were scanned. A later deep scan tries these again.";
  if (audioPrompts) UI().Speak("Oh no! Deep scanning failed!");
  UI().ShowMessage("Warning", text, MessageIcon::Warning, MessageButtons::Ok);
}

// A thread of the scan ends; the last tells the pages given up (a waiter
// for the scan's end waits for that too).
void EndThread(std::atomic<std::int32_t>& running, bool audioPrompts) {
  bool last = false;
  ScanEnd().Signal([&running, &last] {
    running -= 1;
    UpdateActiveLocked();
    last = DeepScanActive == 0;
    if (last) endsBeingTold += 1;
  });
  if (!last) return;
  TellPagesGivenUp(audioPrompts);
  ScanEnd().Signal([] { endsBeingTold -= 1; });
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

// Which rows' sites may be asked now, for one look over the rows: a host is
// asked once (a paced one's turn kept in kept when it may), so the rows of
// every host are taken in their order. pacedOnly (the last free worker's
// first look) turns down the rows of unpaced sites, noting whether one
// could have gone.
class ReadyRows {
 public:
  ReadyRows(const DeepScanSettings& settings, PaceReservation& kept, bool pacedOnly)
      : settings_(settings), kept_(kept), pacedOnly_(pacedOnly) {}

  bool MayTake(std::string_view link) {
    WebAddress page;
    // A row that is not fetched asks nothing: it may go now.
    if (link.empty() || !AdLinkTarget(std::string(link), page)) return true;
    const std::string host = HostText(page);
    auto known = looked_.find(host);
    if (known == looked_.end()) {
      const int paceMs = RequestPaceMs(page, settings_.query);
      const PaceReadiness readiness = TryReservePaceTurn(page, paceMs, kept_);
      if (readiness.ready && !(pacedOnly_ && paceMs == kUnpaced)) return true;
      known = looked_.emplace(host, readiness).first;
      if (readiness.ready) {
        unpacedHeldBack_ = true;
        return false;
      }
      waitMs_ = std::min(waitMs_, readiness.waitMs);
      if (pacedSite_ == SiteId::None && readiness.forPace) pacedSite_ = SiteOfAddress(page);
      if (paceMs != kUnpaced && readiness.forPace && !readiness.inUse)
        pacedDueMs_ = pacedDueMs_ < 0 ? readiness.waitMs : std::min(pacedDueMs_, readiness.waitMs);
    }
    return false;
  }
  int WaitMs() const { return waitMs_; }
  // The site whose pace a row turned down first waits for.
  SiteId PacedSite() const { return pacedSite_; }
  // With pacedOnly: a row of an unpaced site could have gone now.
  bool UnpacedHeldBack() const { return unpacedHeldBack_; }
  // How soon the first paced site's turn comes (-1: none waits for one).
  int PacedDueMs() const { return pacedDueMs_; }

 private:
  const DeepScanSettings& settings_;
  PaceReservation& kept_;
  const bool pacedOnly_;
  std::map<std::string, PaceReadiness> looked_;
  int waitMs_ = kPaceLookAgainMs;
  SiteId pacedSite_ = SiteId::None;
  bool unpacedHeldBack_ = false;
  int pacedDueMs_ = -1;
};

// The workers looking for a row, counted under the lock they look under, so
// exactly one of them knows it is the last free one.
struct RowChoosing {
  std::mutex lock;
  int looking = 0;
};
RowChoosing& TheRowChoosing() {
  static RowChoosing& choosing = *new RowChoosing;
  return choosing;
}

// The next row whose site may be asked now, its paced site's turn kept in
// kept. The last free worker (the others busy) takes a paced site's row
// first, and leaves the unpaced sites' rows to the next worker freed when
// a paced site's turn comes before such a row would likely be done and no
// worker is at that site (one that is takes the turn after its own); so the
// paced site is asked on its pace, not when a worker happens to be free.
// While every row left waits for its site, the worker's slot shows empty
// and the scan waits; stop ends the wait with no row taken.
ResultStore::TakenRow TakeReadyRow(int slot, const DeepScanSettings& settings, PaceReservation& kept) {
  ScanTally& tally = Tally();
  RowChoosing& choosing = TheRowChoosing();
  std::unique_lock<std::mutex> guard(choosing.lock);
  choosing.looking += 1;
  const bool several = WorkerSlotLimit(settings.maxThreads) > 1;
  // A page given up in this scan is not asked again by another worker.
  const auto take = [&settings, &tally](ReadyRows& ready) {
    return Results().TakeRowForDeepScan(
        settings.overrideRss, [&ready](std::string_view link) { return ready.MayTake(link); },
        [&tally](std::string_view link) { return tally.failed != 0 && tally.HasFailed(link); });
  };
  bool emptyShown = false;
  bool paceShown = false;
  for (;;) {
    const std::uint64_t seen = PaceChangeCount();
    ReadyRows ready(settings, kept, several && choosing.looking == 1);
    // A row taken is in hand from before it leaves the rows to do, so the
    // bar's count of rows to do never misses it; a worker that waits holds none.
    tally.inHand += 1;
    ResultStore::TakenRow taken = take(ready);
    const bool keptForPace = taken.row == 0 && ready.UnpacedHeldBack() && ready.PacedDueMs() >= 0 &&
                             tally.unpacedTimes.KeepLastWorkerFor(ready.PacedDueMs());
    if (taken.row == 0 && ready.UnpacedHeldBack() && !keptForPace) {
      ReadyRows any(settings, kept, false);
      taken = take(any);
    }
    if (taken.row == 0) tally.inHand -= 1;
    if (taken.row != 0 || !taken.turnedDown || StopRequested(settings)) {
      choosing.looking -= 1;
      return taken;
    }
    guard.unlock();
    if (!emptyShown) {
      UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, "", WorkerLight::Idle, SiteId::None);
      emptyShown = true;
    }
    // Held back for a turn while other workers work: the scan does not wait for the pace alone.
    if (!paceShown && !keptForPace && ready.PacedSite() != SiteId::None) {
      UI().ShowRequestLine(WaitingForPaceText(ready.PacedSite()));
      paceShown = true;
    }
    // The rows are looked over again only when a site's readiness may have
    // changed: a turn ended, a hold began, a search job added rows and
    // ended, or the wait the look found is over.
    WaitForPaceChange(seen, ready.WaitMs(), [&settings] { return StopRequested(settings); });
    guard.lock();
  }
}

void Worker(int slot, const DeepScanSettings& settings) {
  StartSearchTimingIfIdle();
  const bool overrideRss = settings.overrideRss;
  ScanTally& tally = Tally();
  if (settings.quietGiveUps) tally.quiet = true;

  bool outOfWork = false;
  for (;;) {
    ShowScanProgress(overrideRss);
    PaceReservation kept;
    ResultStore::TakenRow taken = TakeReadyRow(slot, settings, kept);
    if (taken.row == 0) {
      // Stopped while rows waited for their site: they are left as they are.
      outOfWork = !taken.turnedDown;
      break;
    }
    if (taken.link.empty()) {
      Results().MarkRowError(taken.row);
      tally.Failed("row " + std::to_string(taken.row));
      tally.inHand -= 1;
      outOfWork = true;
      break;
    }
    WebAddress page;
    if (!AdLinkTarget(taken.link, page)) {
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
    kept.UseOnThisThread();
    const auto began = std::chrono::steady_clock::now();
    Failure givenUpFor;
    const AdDownload download = DownloadAdText(slot, page, settings, ad, &givenUpFor);
    if (download == AdDownload::Done && RequestPaceMs(page, settings.query) == kUnpaced) {
      tally.unpacedTimes.Note(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()));
    }
    if (download != AdDownload::Done) {
      // The row goes back to what it held, so a later deep scan takes it
      // again (and a feed description is not lost).
      Results().ReturnTakenRow(taken);
      // At the layouts of today one page never stops the scan: it is told
      // at the end, and this worker goes on with the rest.
      const bool goOn = download == AdDownload::Failed && SiteLayout(settings.query, SiteOfAddress(page)) != kLayout2009;
      if (goOn) {
        tally.GaveUp(taken.link, AdPageProblemText(givenUpFor));
      } else if (download == AdDownload::Failed) {
        tally.Failed(taken.link);
      }
      tally.inHand -= 1;
      if (goOn) continue;
      break;
    }
    Results().StoreDeepScanText(taken, HostText(page) + page.path, ad.text, ad.date);
    (SaysPostingGone(ad.text) ? tally.removed : tally.texts) += 1;
    tally.inHand -= 1;
  }

  // The scan is complete when nothing is left to take and no other worker
  // still holds a row; until then the bar says how far it is.
  if (outOfWork && !SearchIsRunning() && tally.inHand == 0) {
    ProgressPermille = 1000;
    UI().ShowProgress(1000);
    if (settings.audioPrompts) UI().Speak("Deep scanning complete!");
  } else {
    ShowScanProgress(overrideRss);
  }

  UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, "", WorkerLight::Idle, SiteId::None);
  slotBusy[slot] = 0;
  EndThread(workersRunning, settings.audioPrompts);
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
      if (!StartWorkThread([slot, settings] { Worker(slot, settings); })) {
        slotBusy[slot] = 0;
        CountOut(workersRunning);
        continue;
      }
      // A second between two workers, ended by a stop.
      platform::SleepMsUnless(1000, [&settings] { return StopRequested(settings); });
    }
  } while (!LeaveUnlessAskedAgain(*request));
  const bool audioPrompts = request->settings.audioPrompts;
  delete request;
  EndThread(launchersRunning, audioPrompts);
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

bool AdLinkTarget(const std::string& link, WebAddress& page) {
  return ParseWebLink(link, page) && SiteOfAddress(page) != SiteId::None;
}

AdPageAttempt FetchAdPage(const WebAddress& page, const std::string& userAgent,
                          const std::function<bool()>& stop, int paceMs,
                          const std::function<bool(int seconds)>& waitOut, PageCharset undeclared) {
  AdPageAttempt attempt;
  HttpOutcome outcome;
  const std::string text =
      ResponseInUtf8(PacedHttpGet(paceMs, waitOut, page, HttpRedirect::Follow, HttpDisplay::StatusBar, userAgent,
                                  &outcome, kDeepScanMaxPageBytes, stop),
                     undeclared);
  attempt.problem = HttpFailureOf(outcome);
  attempt.hopeless = HttpWaitGivenUp(outcome);
  if (attempt.problem.kind != FailureKind::None) return attempt;
  // A removed ad's page sends its reader to a search page and says why in
  // the address: that is the expiry notice of today's site.
  if (const SiteInfo& site = Site(SiteOfAddress(page)); site.search->adRemoved != nullptr && site.search->adRemoved(outcome.redirectedTo)) {
    attempt.ad.text = std::string(kExpiredNotice);
    attempt.ok = true;
    return attempt;
  }
  attempt.ad = ExtractAdText(HostText(page), text);
  // An expired posting may come with any status (a site may answer 404 or
  // 410 for it): the expiry rule comes first.
  if (SaysPostingGone(attempt.ad.text)) {
    attempt.ok = true;
    return attempt;
  }
  if (outcome.status != 200) {
    attempt.problem =
        outcome.status == 0 ? Failure{FailureKind::NoStatus} : Failure{FailureKind::UnwantedStatus, outcome.status};
  } else if (attempt.ad.text.size() < 50) {
    attempt.problem = {FailureKind::TooLittleText};
  } else {
    attempt.ok = true;
  }
  if (!attempt.ok) attempt.ad = AdText();
  return attempt;
}

std::string AdPageProblemText(const Failure& problem) {
  switch (problem.kind) {
    case FailureKind::UnwantedStatus:
    case FailureKind::ServerError: return "the site answered " + std::to_string(problem.number);
    case FailureKind::Blocked: return "the site answered 403";
    case FailureKind::TooManyRequests: return "the site answered 429";
    default: return FailureText(problem);
  }
}

AdDownload DownloadAdText(int slot, const WebAddress& page, const DeepScanSettings& settings, AdText& ad,
                          Failure* givenUpFor) {
  const SiteId site = SiteOfAddress(page);
  const std::string host = HostText(page);
  const std::string link = WebLinkText(page);
  // The sites of today answer a gone ad's page 404 or 410, and say what
  // happened as it happened; 2009's are read as they were.
  const bool today = SiteLayout(settings.query, site) != kLayout2009;
  for (int attempts = 0;;) {
    UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, link, WorkerLight::Downloading, site);
    if (StopRequested(settings)) return AdDownload::Aborted;
    const auto stop = [&settings] { return StopRequested(settings); };
    // A paced site's 429 is waited out and asked again: no failed attempt.
    const auto waitOut = [&](int seconds) {
      if (!TooManyRequestsCountdown(slot, true, host, seconds, site, stop)) return false;
      UI().ShowWorkerRow(WorkerBlock::DeepScan, slot, link, WorkerLight::Downloading, site);
      return true;
    };
    const int layout = SiteLayout(settings.query, site);
    AdPageAttempt attempt = FetchAdPage(page, settings.userAgent, stop, RequestPaceMs(page, settings.query), waitOut,
                                        UndeclaredCharsetOf(layout));
    if (today && attempt.problem.kind == FailureKind::UnwantedStatus &&
        (attempt.problem.number == 404 || attempt.problem.number == 410)) {
      // A gone ad: removed at once, as the removal redirect is.
      attempt.ad = AdText{std::string(kExpiredNotice), std::string()};
      attempt.ok = true;
    }
    if (attempt.ok) {
      ad = std::move(attempt.ad);
      return AdDownload::Done;
    }
    // Stopped while the page downloaded: no retry and no give-up message.
    if (StopRequested(settings)) return AdDownload::Aborted;
    if (++attempts >= 5 || attempt.hopeless) {
      DeepScanAdsGivenUp += 1;
      if (givenUpFor != nullptr) *givenUpFor = attempt.problem;
      // Today's scan goes on and tells every page given up at its end.
      if (settings.quietGiveUps || today) return AdDownload::Failed;
      if (settings.audioPrompts) UI().Speak("Oh no! Deep scanning failed!");
      UI().ShowMessage("Error",
                       "I'm having trouble downloading " + page.path + " from the server " + host +
                           ". Aborting deep scan, sorry.",
                       MessageIcon::Error, MessageButtons::Ok);
      return AdDownload::Failed;
    }
    if (!RetryCountdown(slot, true, host, site, [&settings] { return StopRequested(settings); },
                        today ? AdPageProblemText(attempt.problem) : std::string(kConnectProblem))) {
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
  settings.query = QueryOptions::From(s);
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
        // Rows of a site that may be asked now may have come: a worker
        // waiting for its site's turn looks again.
        WakePaceWaiters();
        return;
      }
    }
    launches.running.push_back(request);
    CountIn(launchersRunning);
  }
  DeepScanLaunchersStarted += 1;
  if (!StartWorkThread([request] { Launcher(request); })) {
    {
      std::lock_guard<std::mutex> guard(launches.lock);
      launches.running.erase(std::find(launches.running.begin(), launches.running.end(), request));
    }
    delete request;
    CountOut(launchersRunning);
  }
}

void WaitForDeepScanEnd() {
  ScanEnd().WaitUntil([] { return launchersRunning == 0 && workersRunning == 0 && endsBeingTold == 0; });
}

}  // namespace vemtrix
