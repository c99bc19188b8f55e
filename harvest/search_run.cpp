#include "harvest/search_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "core/character_references.h"
#include "core/current_search.h"
#include "core/frontend.h"
#include "core/text.h"
#include "harvest/dispatch_queue.h"
#include "harvest/run_control.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

// Worker slots. The dispatcher fills a free slot and starts its worker; the
// worker empties it at its end. The lock guards the fields; the condition
// wakes a dispatcher waiting for a free slot as soon as one frees.
struct Slots {
  std::mutex lock;
  std::condition_variable freed;
  std::array<SearchJob, kMaxWorkerSlots + 1> jobs;  // 1-based; free when term is empty
  std::array<bool, kMaxWorkerSlots + 1> busy{};
  std::array<bool, kMaxWorkerSlots + 1> inBox{};  // its worker's give-up message is on screen
  // When each slot's job began, and whether its length tells how long the
  // unpaced sites' searches take (a job at an unpaced site that asks).
  std::array<std::chrono::steady_clock::time_point, kMaxWorkerSlots + 1> began{};
  std::array<bool, kMaxWorkerSlots + 1> timed{};
  UnpacedWorkTimes unpacedTimes;
};

// How often a wait for the workers looks at Abort.
constexpr int kStopLookMs = 100;

// Never destroyed: a worker the program's end did not wait for finds it.
Slots& TheSlots() {
  static Slots& slots = *new Slots;
  return slots;
}

EndSignal& RunEnd() {
  static EndSignal& end = *new EndSignal;
  return end;
}

// Error pages (4xx) the run's jobs got: they count as pages without ads, and
// the last one stays in the status bar when the run ends, so the user sees
// that a search did not really run.
struct ErrorPages {
  std::mutex lock;
  int count = 0;
  std::string last;
};

ErrorPages& RunErrorPages() {
  static ErrorPages& pages = *new ErrorPages;
  return pages;
}

// The page named is the one the job asked, whatever a redirect answered.
void NoteErrorPage(const SearchJob& job, int status) {
  std::string text = "Error " + std::to_string(status) + " for " + WebLinkText(job.request.Page());
  UI().ShowRequestLine(text);
  ErrorPages& pages = RunErrorPages();
  std::lock_guard<std::mutex> guard(pages.lock);
  pages.count += 1;
  pages.last = std::move(text);
}

// A site that refused this many requests (403) in one run is given up: its
// remaining jobs fail at once, and no more requests go to it.
constexpr int kRefusalsBeforeGivingUp = 3;

// What the run's summary collects while the workers run (the rows added and
// the jobs given up, with their reasons), the 403 answers each site gave and
// the sites given up for them, and the last run's summary.
struct RunRecord {
  std::mutex lock;
  std::int32_t added = 0;
  std::int32_t cheaper = 0;
  std::vector<std::string> cheaperLinks;  // in the order found
  std::unordered_set<std::string> leftOut;  // ads a leave-out word kept out, by link
  std::int32_t rowsAtStart = 0;
  std::vector<FailedSearch> failed;
  // The jobs given up refused, not recognised or not asked, by SiteId.
  std::array<int, kSiteCount + 1> refusedJobs{};
  std::array<int, kSiteCount + 1> refusals{};  // by SiteId
  std::array<bool, kSiteCount + 1> blocked{};
  bool quiet = false;                // the run's give-ups show no box
  std::int32_t adsGivenUpBefore = 0;  // DeepScanAdsGivenUp at its start
};

RunRecord& TheRunRecord() {
  static RunRecord& record = *new RunRecord;
  return record;
}

void NoteGivenUp(const SearchJob& job, Failure reason, bool asked = true) {
  SearchJobsGivenUp += 1;
  // A failed attempt with nothing to say about it still failed.
  if (reason.kind == FailureKind::None) reason = {FailureKind::NoAnswer};
  const bool refused =
      reason.kind == FailureKind::Blocked || reason.kind == FailureKind::NotRecognised || !asked;
  FailedSearch failed{job.term, job.cityName, job.sectionName, job.city.text, std::move(reason), asked};
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  record.failed.push_back(std::move(failed));
  if (refused) record.refusedJobs[static_cast<std::size_t>(job.request.site)] += 1;
}

// Counts a 403 from site; true for the one that makes the site given up.
bool NoteRefusal(SiteId site) {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  const auto at = static_cast<std::size_t>(site);
  if (++record.refusals[at] != kRefusalsBeforeGivingUp) return false;
  record.blocked[at] = true;
  return true;
}

bool SiteGivenUp(SiteId site) {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  return record.blocked[static_cast<std::size_t>(site)];
}

// The sites read as in 2009 whose every job of plan failed refused or not
// recognised (refusedJobs, by SiteId).
std::vector<SiteId> SitesNotAsIn2009(const SearchPlan& plan, const std::array<int, kSiteCount + 1>& refusedJobs,
                                     const QueryOptions& options) {
  std::vector<SiteId> sites;
  for (int n = 0; n < kSiteCount; ++n) {
    const SiteId site = AllSites()[n]->id;
    // A site of one layout is always read as in 2009: no other to offer.
    if (AllSites()[n]->search->layoutOption == nullptr || SiteLayout(options, site) != kLayout2009) continue;
    const auto jobs = std::count_if(plan.jobs.begin(), plan.jobs.end(), [&](const PlannedJob& planned) {
      return planned.job.request.site == site;
    });
    if (jobs > 0 && refusedJobs[static_cast<std::size_t>(site)] == jobs) sites.push_back(site);
  }
  return sites;
}

void NoteAdded() {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  record.added += 1;
}

void NoteLeftOut(const std::string& link) {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  record.leftOut.insert(link);
}

void NoteCheaper(const std::string& link) {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  record.cheaper += 1;
  record.cheaperLinks.push_back(link);
}

AlertAd AdOfRow(std::int32_t row) {
  const SearchResult result = Results().Row(row);
  // The price as the list shows it, each amount with the site's sign.
  return AlertAd{DecodeCharacterReferences(result.title),
                 Results().PriceShown(row, Site(SiteOfLink(result.link)).search->currencySign), result.city, result.link};
}

// What the run found for its alerts: the rows it added (not those a load
// left out as old), then the rows that got cheaper; as many as a message
// lists.
AlertNews NewsOfRun(const std::string& searchName, std::int32_t rowsAtStart, const std::vector<std::string>& cheaper,
                    std::int32_t added) {
  AlertNews news;
  news.searchName = searchName;
  news.added = added;
  news.cheaper = static_cast<std::int32_t>(cheaper.size());
  const std::int32_t count = Results().Count();
  for (std::int32_t row = rowsAtStart + 1; row <= count && news.ads.size() < kAlertAdsListed; ++row) {
    if (Results().IsNews(row)) news.ads.push_back(AdOfRow(row));
  }
  for (const std::string& link : cheaper) {
    if (news.ads.size() == kAlertAdsListed) break;
    if (const std::int32_t row = Results().RowOfLink(link)) news.ads.push_back(AdOfRow(row));
  }
  return news;
}

// The request part at the end of a run: empty, or the error pages met.
std::string ErrorPagesSummary() {
  ErrorPages& pages = RunErrorPages();
  std::lock_guard<std::mutex> guard(pages.lock);
  if (pages.count == 0) return std::string();
  if (pages.count == 1) return pages.last;
  return FormatCount(pages.count) + " error pages, the last: " + pages.last;
}

void FreeSlot(int slot) {
  {
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> guard(slots.lock);
    slots.jobs[slot].city = CityAddress();
    slots.jobs[slot].sectionCode.clear();
    slots.jobs[slot].term.clear();
    slots.jobs[slot].request = SearchRequest();
    slots.busy[slot] = false;
    if (std::exchange(slots.timed[slot], false)) {
      slots.unpacedTimes.Note(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - slots.began[slot])
                                                   .count()));
    }
    slots.freed.notify_all();
  }
  // A dispatcher keeping its last free slot for a paced site's turn may
  // start what it held back in this one.
  WakePaceWaiters();
}

// The one give-up message of a job, or of a site given up; only one at a
// time is on screen, and the others give up quietly.
void ShowGiveUpMessage(int slot, const SearchRunSettings& settings, const std::string& text) {
  // A watched search runs unattended: its give-ups go to the summary only.
  if (settings.quietGiveUps || ErrorBoxShown.exchange(1) != 0) return;
  if (settings.audioPrompts) UI().Speak("Oh no! Search failed!");
  const auto inBox = [slot](bool shown) {
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> guard(slots.lock);
    slots.inBox[slot] = shown;
    slots.freed.notify_all();
  };
  inBox(true);
  UI().ShowMessage("Error", text, MessageIcon::Error, MessageButtons::Ok);
  inBox(false);
  ErrorBoxShown = 0;
}

// kept: the turn at the job's paced site the dispatcher kept for its first
// request (empty for an unpaced one).
void Worker(int slot, const SearchJob& job, const SearchRunSettings& settings, PaceReservation kept) {
  kept.UseOnThisThread();
  const SearchRequest& request = job.request;
  const SiteId site = request.site;
  AdLists ads;
  int failures = 0;
  const auto showDownloading = [&] {
    UI().ShowWorkerRow(WorkerBlock::Search, slot, job.term + " in " + job.sectionName + " in " + job.cityName,
                       WorkerLight::Downloading, site);
  };
  // Abort, or the site given up, ends a wait or a download under way.
  const auto stop = [site] { return SearchStopRequested() || SiteGivenUp(site); };
  // A search that cannot be asked fails at once: no request, no retries.
  bool asked = false;  // a request of this job was made
  if (!request.fault.empty()) NoteGivenUp(job, {FailureKind::CannotAsk, 0, request.fault});
  for (; request.fault.empty();) {
    showDownloading();
    if (SearchStopRequested()) break;
    if (SiteGivenUp(site)) {
      if (asked) NoteGivenUp(job, {FailureKind::Blocked});
      else NoteGivenUp(job, {FailureKind::RefusedThisRun, 0, Site(site).name}, false);
      break;
    }
    asked = true;
    ads = AdLists(static_cast<std::size_t>(settings.maxResults));
    HttpOutcome outcome;
    // A 429 is waited out and asked again: no failed attempt.
    const auto waitOut = [&](int seconds) {
      if (!TooManyRequestsCountdown(slot, false, job.cityName, seconds, site, stop)) return false;
      showDownloading();
      return true;
    };
    int count = QuerySite(request, job.term, ads, &outcome, stop, waitOut);
    // After Abort a failed download ends the job quietly: no countdown, and
    // no give-up message for a job the user stopped.
    if (count == -1 && SearchStopRequested()) break;
    if (count == -1 && outcome.status == 403 && NoteRefusal(site)) {
      // The site's one message; its other jobs give up without one.
      NoteGivenUp(job, HttpFailureOf(outcome));
      ShowGiveUpMessage(slot, settings, std::string(Site(site).name) +
                                      " has blocked my searches (403). Giving up its remaining searches, sorry.");
      break;
    }
    if (count == -1 && SiteGivenUp(site)) continue;
    // A site that keeps asking for time will not answer at the next attempt.
    if (count == -1 && HttpWaitGivenUp(outcome)) {
      NoteGivenUp(job, HttpFailureOf(outcome));
      break;
    }
    if (count == -1) {
      if (++failures >= 5) {
        NoteGivenUp(job, HttpFailureOf(outcome));
        ShowGiveUpMessage(slot, settings, "I'm having trouble connecting to the search for " + job.term +
                                        " on the server " + job.city.text + " in the section " + job.sectionCode +
                                        ". Aborting search, sorry.");
        break;
      }
      // A countdown the site's give-up ended goes on to the give-up above.
      if (!RetryCountdown(slot, false, job.cityName, site, stop) && SearchStopRequested()) break;
      continue;
    }
    if (outcome.status >= 400 && outcome.status <= 499) NoteErrorPage(job, outcome.status);
    for (std::size_t i = 0; i < ads.Count(); ++i) {
      bool added = false;
      bool cheaper = false;
      AddOutcome outcome = AddOutcome::None;
      if (!Results().AddFromSearch(settings.append, ads.dates[i], ads.titles[i], ads.links[i], ads.descriptions[i],
                                   ads.prices[i], job.cityName, job.sectionName, &added, &cheaper, &outcome)) {
        break;  // the list is full: this job ends
      }
      if (outcome == AddOutcome::LeftOut) NoteLeftOut(std::string(Trim(ads.links[i])));
      // An ad the load left out as old is back in the list, but it is no news.
      if (added && Results().IsNews(Results().RowOfLink(ads.links[i]))) NoteAdded();
      if (cheaper) NoteCheaper(std::string(Trim(ads.links[i])));
      if (added && (settings.autoDeepScan || DeepScanActive != 0)) StartDeepScanLauncher(settings.deepScan);
    }
    break;
  }
  // A job that ended without asking gives its site's turn back.
  kept.Release();
  UI().ShowWorkerRow(WorkerBlock::Search, slot, "", WorkerLight::Idle, SiteId::None);
  FreeSlot(slot);
}

// Waits (woken when a worker frees one, and looking at Abort every 100 ms)
// for a free slot among the first limit; freeCount: how many are free. 0
// when Abort came first. Only the dispatcher fills slots, so the slot stays
// free until it claims it.
int WaitForFreeSlot(int limit, int& freeCount) {
  Slots& slots = TheSlots();
  std::unique_lock<std::mutex> guard(slots.lock);
  for (;;) {
    int first = 0;
    freeCount = 0;
    for (int slot = limit; slot >= 1; --slot) {
      if (slots.busy[slot]) continue;
      first = slot;
      freeCount += 1;
    }
    if (first != 0) return first;
    if (SearchStopRequested()) return 0;
    slots.freed.wait_for(guard, std::chrono::milliseconds(kStopLookMs));
  }
}

// timed: the job's length is that of an unpaced site's search.
void ClaimSlot(int slot, const SearchJob& job, bool timed) {
  Slots& slots = TheSlots();
  std::lock_guard<std::mutex> guard(slots.lock);
  slots.busy[slot] = true;
  slots.jobs[slot] = job;
  slots.timed[slot] = timed;
  slots.began[slot] = std::chrono::steady_clock::now();
}

UnpacedWorkTimes& UnpacedSearchTimes() { return TheSlots().unpacedTimes; }

// Waits until every worker has freed its slot. After Abort, whose downloads
// and waits end within 150 ms, a worker whose give-up message waits for the
// user is not waited for: the run ends, and its slot stays taken until the
// message is answered.
void WaitForAllSlotsFree() {
  Slots& slots = TheSlots();
  std::unique_lock<std::mutex> guard(slots.lock);
  for (;;) {
    bool anyBusy = false;
    const bool stopped = SearchStopRequested();
    for (int slot = 1; slot <= kMaxWorkerSlots; ++slot)
      anyBusy = anyBusy || (slots.busy[slot] && !(stopped && slots.inBox[slot]));
    if (!anyBusy) return;
    slots.freed.wait_for(guard, std::chrono::milliseconds(kStopLookMs));
  }
}

void Dispatcher(const SearchPlan& plan, const SearchRunSettings& settings) {
  const int limit = WorkerSlotLimit(settings.maxThreads);
  bool aborted = false;
  DispatchQueue queue(plan, [](SiteId site) { return SiteGivenUp(site); });
  std::int64_t shown = -1;
  bool waitShown = false;
  std::uint64_t waitShownAt = 0;  // the gates' change count when it was shown
  UnpacedSearchTimes().Reset();
  // A worker takes the first job whose site may be asked now; a job whose
  // site's turn has not come stays queued and holds no slot.
  while (!queue.Empty()) {
    if (SearchStopRequested()) {
      aborted = true;
      break;
    }
    // The progress is that of the first job not started.
    if (const std::int64_t number = plan.jobs[queue.FirstWaiting()].number; number != shown) {
      ShowProgressOf(number, plan.total);
      shown = number;
    }
    int freeSlots = 0;
    const int slot = WaitForFreeSlot(limit, freeSlots);
    if (slot == 0) {
      aborted = true;
      break;
    }
    const std::uint64_t seen = PaceChangeCount();
    PaceReservation kept;
    QueueWait wait;
    DispatchedJob next;
    if (!queue.TakeReady(limit > 1 && freeSlots == 1, UnpacedSearchTimes(), kept, wait, next)) {
      // Held back for a turn while other jobs run: the run does not wait for
      // the pace alone. Said again after a change at the gates (a request
      // that ended had its "Get:" line shown since), so the status bar says
      // what the run waits for, not the request before.
      if ((!waitShown || seen != waitShownAt) && !wait.keptForPace && wait.pacedSite != SiteId::None) {
        UI().ShowRequestLine(WaitingForPaceText(wait.pacedSite));
        waitShown = true;
        waitShownAt = seen;
      }
      // Woken early when a turn ends, a hold begins or a slot frees (which
      // the jobs' sites' readiness could have changed with), or by Abort.
      WaitForPaceChange(seen, wait.waitMs, [] { return SearchStopRequested(); });
      continue;
    }
    waitShown = false;
    const SearchJob& job = plan.jobs[next.index].job;
    const bool timed = !next.asksNothing && next.paceMs == kUnpaced && !SiteGivenUp(next.site);
    ClaimSlot(slot, job, timed);
    // The worker alone holds the kept turn: a thread that does not start
    // gives it back as its body goes.
    auto handed = std::make_shared<PaceReservation>(std::move(kept));
    if (!StartWorkThread([slot, job, settings, handed = std::move(handed)] {
          Worker(slot, job, settings, std::move(*handed));
        })) {
      FreeSlot(slot);
      NoteGivenUp(job, {FailureKind::NoWorker});
    }
  }
  if (!aborted && !SearchStopRequested()) {
    ProgressPermille = 1000;
    UI().ShowProgress(1000);
    if (settings.audioPrompts) UI().Speak("Search complete!");
  }
  WaitForAllSlotsFree();
  std::int32_t reposted = 0;
  if (settings.append.findReposts) {
    // Every list has been read: an ad held back for its look-alike is a
    // repost when that one is gone (not found again on a list the run did
    // read), else a new ad.
    std::vector<FailedSearch> failed;
    {
      RunRecord& record = TheRunRecord();
      std::lock_guard<std::mutex> guard(record.lock);
      failed = record.failed;
    }
    const auto listAsked = [&failed](std::string_view city, std::string_view section) {
      return std::none_of(failed.begin(), failed.end(),
                          [&](const FailedSearch& f) { return f.city == city && f.section == section; });
    };
    for (const ResultStore::RepostOutcome& out :
         Results().ResolveReposts(settings.append, listAsked, aborted || SearchStopRequested())) {
      if (out.outcome == AddOutcome::Cheaper) NoteCheaper(out.link);
      if (out.repost && out.outcome != AddOutcome::Cheaper) reposted += 1;
      if (out.outcome != AddOutcome::Added) continue;
      if (Results().IsNews(out.row)) NoteAdded();
      if (settings.autoDeepScan || DeepScanActive != 0) StartDeepScanLauncher(settings.deepScan);
    }
  }
  // With leave-out words the automatic deep scan ends before the news is
  // told: an ad whose text holds a word is then no news, nor sent.
  const bool wordsInText = settings.autoDeepScan && Results().HasLeaveOutWords();
  if (wordsInText && !aborted && !SearchStopRequested()) WaitForDeepScanEnd();
  EndSearchTiming();
  RunSummary summary;
  summary.results = Results().Count();
  summary.jobs = static_cast<std::int32_t>(plan.jobs.size());
  summary.aborted = aborted || SearchStopRequested();
  std::vector<std::string> cheaperLinks;
  std::int32_t rowsAtStart = 0;
  {
    RunRecord& record = TheRunRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    summary.added = record.added;
    summary.cheaper = record.cheaper;
    summary.reposted = reposted;
    summary.leftOut = static_cast<std::int32_t>(record.leftOut.size());
    summary.failed = record.failed;
    cheaperLinks = record.cheaperLinks;
    rowsAtStart = record.rowsAtStart;
    if (!summary.aborted) summary.notAsIn2009 = SitesNotAsIn2009(plan, record.refusedJobs, settings.query);
  }
  if (wordsInText) {
    // The rows a deep scan has since left out for a word are no news.
    summary.added = 0;
    for (std::int32_t row = rowsAtStart + 1; row <= summary.results; ++row) summary.added += Results().IsNews(row);
    std::erase_if(cheaperLinks, [](const std::string& link) {
      const std::int32_t row = Results().RowOfLink(link);
      return row == 0 || Results().IsLeftOut(row);
    });
    summary.cheaper = static_cast<std::int32_t>(cheaperLinks.size());
  }
  // A run the user stopped sends nothing; a message waiting stays for the
  // next. The run ends once its alerts are sent or given up: until then
  // Abort cannot reach them, and only the program's end stops them.
  if (!summary.aborted) {
    const AlertNews news = NewsOfRun(settings.alerts.searchName, rowsAtStart, cheaperLinks, summary.added);
    if (RunAlertsToSend(settings.alerts, news, rowsAtStart == 0)) {
      BeginSendingAlerts();
      UI().ShowRequestLine(kSendingAlertText);
    }
    summary.alertFailures = SendRunAlerts(settings.alerts, news, rowsAtStart == 0);
  }
  UI().SearchRunEnded();
  UI().ShowProgress(ProgressPermille.load());
  UI().ShowRequestLine(ErrorPagesSummary());
  {
    RunRecord& record = TheRunRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.quiet) summary.adTextsGivenUp = DeepScanAdsGivenUp.load() - record.adsGivenUpBefore;
  }
  UI().ShowRunSummary(summary);
  RunEnd().Signal([] { EndSearchRun(); });
}

}  // namespace

SearchRunSettings SearchRunSettingsFrom(const Settings& s) {
  SearchRunSettings settings;
  settings.query = QueryOptions::From(s);
  settings.maxResults = s.MaxResults;
  settings.maxThreads = s.MaxThreads;
  settings.audioPrompts = s.AudioPrompts != 0;
  settings.autoDeepScan = s.AutoDeepScan != 0;
  settings.append.keepFeedText = s.RSSdescription != 0;
  settings.append.audioPrompts = s.AudioPrompts != 0;
  settings.append.findReposts = s.CountRepostsAsNew == 0;
  settings.quietGiveUps = s.RepeatSearch != 0;
  settings.deepScan = DeepScanSettingsFrom(s);
  settings.deepScan.partOfSearchRun = true;
  settings.deepScan.quietGiveUps = settings.quietGiveUps;
  settings.alerts = RunAlertSettingsFrom(s, CurrentSearch().name);
  return settings;
}

bool StartSearchPlan(SearchPlan plan, const SearchRunSettings& settings) {
  if (!BeginSearchRun()) return false;
  {
    ErrorPages& pages = RunErrorPages();
    std::lock_guard<std::mutex> guard(pages.lock);
    pages.count = 0;
    pages.last.clear();
  }
  {
    // The store is asked before the run's record is locked: the store's lock
    // is never taken inside the record's (a deep scan's worker holds the
    // store's lock while it asks a site's pace, and a paced request asks the
    // record whether its site was given up).
    const std::int32_t rowsAtStart = Results().Count();
    if (settings.append.findReposts) Results().BeginRepostRun();
    RunRecord& record = TheRunRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    record.added = 0;
    record.cheaper = 0;
    record.cheaperLinks.clear();
    record.leftOut.clear();
    record.rowsAtStart = rowsAtStart;
    record.failed.clear();
    record.refusedJobs.fill(0);
    record.refusals.fill(0);
    record.blocked.fill(false);
    record.quiet = settings.quietGiveUps;
    record.adsGivenUpBefore = DeepScanAdsGivenUp.load();
  }
  StartSearchTiming();
  AppSettings().SuperSearches += 1;
  if (!StartWorkThread([plan = std::move(plan), settings] { Dispatcher(plan, settings); })) {
    EndSearchRun();
    return false;
  }
  return true;
}

std::int32_t QuietAdTextsGivenUp() {
  RunRecord& record = TheRunRecord();
  std::lock_guard<std::mutex> guard(record.lock);
  return record.quiet ? DeepScanAdsGivenUp.load() - record.adsGivenUpBefore : 0;
}

void WaitForSearchRunEnd() {
  RunEnd().WaitUntil([] { return !SearchIsRunning(); });
}

}  // namespace vemtrix
