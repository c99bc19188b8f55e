/*
 * Runs the first-run download of every site's catalogs. HarvestCatalogs walks the sites in
 * download order and runs each site's steps. Meanwhile, threads started by PrefetchFirstPages
 * fetch each registered site's first page, and its page of today, ahead of time, so that
 * FetchGoodPage and TakeTodayFirstPage can take those answers instead of asking again. The log,
 * the findings, the kept catalog texts and the prefetches each sit behind their own mutex, while
 * the stop flag, phase, output and result are atomics. Steps report through Log and WriteCatalog;
 * any failure sets FirstRunResult to -1, and the run then drops the kept texts and restores the
 * sites' own tables.
 */
#include "catalogs/catalog_harvest.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "catalogs/harvest_steps.h"
#include "core/csv_fields.h"
#include "core/frontend.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {

// Stays 0 until a run ends with 1 or -1. ReportFatal and WriteCatalog already set -1 during a run,
// and TwoSteps reads that to avoid logging a second fatal line.
std::atomic<std::int32_t> FirstRunResult{0};
// Holds the site whose steps are running, or SiteId::None outside a run; SetHarvestPhase also
// tells the view.
std::atomic<SiteId> HarvestPhase{SiteId::None};

namespace {

// The view of the harvest under way; nullptr outside HarvestCatalogs.
std::atomic<HarvestView*> currentView{nullptr};

// Guards Findings(). LastHarvestFindings hands out a copy, so a caller never holds a reference
// into the shared findings.
std::mutex findingsLock;
HarvestFindings& Findings() {
  static HarvestFindings findings;
  return findings;
}

std::mutex logLock;

// Per thread, because each prefetch thread runs FetchGoodPageNow on its own. The prefetch copies
// its value into Prefetch::hostNotFound, and FetchGoodPage copies it back on the thread that takes
// the page.
thread_local bool lastFetchHostNotFound = false;

std::atomic<bool> harvestUnderWay{false};
std::atomic<bool> harvestStop{false};
std::atomic<HarvestOutput> harvestOutput{HarvestOutput::Files};
std::mutex keptLock;
// Catalog texts (layout plus whole file text) that WriteCatalog stores instead of files while the
// output is HarvestOutput::Kept.
std::vector<std::pair<CatalogId, std::string>>& Kept() {
  static std::vector<std::pair<CatalogId, std::string>> kept;
  return kept;
}

// The sites in the order their catalogs are downloaded in.
std::vector<SiteId> HarvestOrder() {
  std::vector<SiteId> order;
  for (CatalogId id : AllCatalogLayouts()) {
    // Consecutive layouts of one site collapse into one entry. This relies on AllCatalogLayouts
    // listing each site's layouts together, site by site.
    if (order.empty() || order.back() != id->site) order.push_back(id->site);
  }
  return order;
}

// The tables of the sites' own that their steps fill as they read.
std::vector<CatalogTable*> OwnTables() {
  std::vector<CatalogTable*> tables;
  for (int n = 0; n < kSiteCount; ++n) {
    // AllSites() is indexed from 0 here, while SiteId values run from 1 to kSiteCount elsewhere.
    if (CatalogId id = AllSites()[n]->catalogs->ownTable) tables.push_back(&Catalog(id));
  }
  return tables;
}

bool EverySiteGone() {
  std::lock_guard<std::mutex> guard(findingsLock);
  // Reuses SiteIsGone by placing this run's gone list in an otherwise default Settings. Settings'
  // GoneSites from before the run do not count here.
  Settings found;
  found.GoneSites = Findings().GoneSites;
  for (int n = 1; n <= kSiteCount; ++n) {
    if (!SiteIsGone(found, static_cast<SiteId>(n))) return false;
  }
  return true;
}

std::string& LogText() {
  static std::string text;
  return text;
}

// ---------------------------------------------------------------- the first pages at once

using FirstPageOf = catalogs::FirstCatalogPage (*)();
// Indexed by SiteId value, so the array has kSiteCount + 1 slots and slot 0 belongs to
// SiteId::None. Entries start null, and a site left null is never prefetched.
FirstPageOf& FirstPageOfSite(SiteId site) {
  static FirstPageOf pages[kSiteCount + 1] = {};
  return pages[static_cast<int>(site)];
}

// A first page asked ahead: done once its attempts are over. Abandoned, its
// attempts and the waits between them end (a page of today answered for the
// site, or the download is over).
struct Prefetch {
  std::atomic<bool> abandoned{false};
  // done, good, hostNotFound and page are written and read only under prefetchLock. abandoned is
  // atomic because the stop test reads it without the lock.
  bool done = false;
  bool good = false;
  bool hostNotFound = false;
  std::string page;
};
// A site's first page of today asked ahead: done once its one try is over.
struct TodayPrefetch {
  std::atomic<bool> abandoned{false};
  bool done = false;
  catalogs::TodayFirstPage answer;
};
std::mutex prefetchLock;
std::condition_variable prefetchDone;
std::map<std::string, std::shared_ptr<Prefetch>>& Prefetches() {
  static std::map<std::string, std::shared_ptr<Prefetch>> prefetches;
  return prefetches;
}
std::shared_ptr<TodayPrefetch>& TodayPrefetchOf(SiteId site) {
  static std::shared_ptr<TodayPrefetch> prefetches[kSiteCount + 1];
  return prefetches[static_cast<int>(site)];
}

std::string PrefetchKey(const WebAddress& address, std::string_view marker, HttpRedirect redirect) {
  // Joins link text, marker and redirect flag with newlines. A prefetch is reused only when all
  // three match, so the same address asked with another marker is fetched anew.
  return WebLinkText(address) + "\n" + std::string(marker) + (redirect == HttpRedirect::Follow ? "\n1" : "\n0");
}

bool FetchGoodPageNow(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                      const std::string& userAgent, std::string& page, PageCharset undeclared,
                      const std::function<bool()>& stopped);

// The first pages under way: their threads, and what ends them early.
struct FirstPagesAsked {
  std::vector<platform::Thread> threads;
  std::vector<std::function<void()>> abandon;
};

// Starts asking every named site's first page (those in goneSites aside),
// and beside it the site's first page of today when it names one.
FirstPagesAsked PrefetchFirstPages(const Settings& gone, const std::string& userAgent) {
  FirstPagesAsked asked;
  for (int n = 1; n <= kSiteCount; ++n) {
    const SiteId site = static_cast<SiteId>(n);
    // Sites without a registered first page, and sites the previous download found gone, get no
    // prefetch thread.
    if (FirstPageOfSite(site) == nullptr || SiteIsGone(gone, site)) continue;
    const catalogs::FirstCatalogPage first = FirstPageOfSite(site)();
    const std::string key = PrefetchKey(first.address, first.marker, HttpRedirect::Follow);
    auto prefetch = std::make_shared<Prefetch>();
    {
      std::lock_guard<std::mutex> guard(prefetchLock);
      // The entry is stored before the thread starts, so a FetchGoodPage for this page that
      // arrives at any later moment waits for it instead of fetching a second copy.
      Prefetches()[key] = prefetch;
    }
    platform::Thread thread;
    // The thread holds its own shared_ptr to the prefetch, so the state outlives its erasure from
    // the map by FetchGoodPage or the cleanup at the end of the run.
    const bool started = thread.Start([first, prefetch, userAgent] {
      std::string page;
      const bool good =
          FetchGoodPageNow(first.address, first.marker, HttpRedirect::Follow, userAgent, page, first.undeclared,
                           [&prefetch] { return catalogs::HarvestStopped() || prefetch->abandoned.load(); });
      std::lock_guard<std::mutex> guard(prefetchLock);
      prefetch->good = good;
      prefetch->hostNotFound = catalogs::LastFetchHostNotFound();
      prefetch->page = std::move(page);
      prefetch->done = true;
      // One condition variable serves every prefetch and every waiter, so all waiters are woken
      // and each rechecks its own done flag.
      prefetchDone.notify_all();
    });
    if (started) {
      asked.threads.push_back(std::move(thread));
      asked.abandon.push_back([prefetch] { prefetch->abandoned = true; });
    } else {
      std::lock_guard<std::mutex> guard(prefetchLock);
      // With no thread to fill it, the entry is removed so FetchGoodPage fetches the page itself
      // instead of waiting forever.
      Prefetches().erase(key);
    }
    if (first.today == nullptr) continue;
    auto today = std::make_shared<TodayPrefetch>();
    {
      std::lock_guard<std::mutex> guard(prefetchLock);
      TodayPrefetchOf(site) = today;
    }
    platform::Thread todayThread;
    const auto fetchToday = first.today;
    const bool todayStarted = todayThread.Start([fetchToday, today, prefetch, userAgent] {
      catalogs::TodayFirstPage answer =
          fetchToday(userAgent, [&today] { return catalogs::HarvestStopped() || today->abandoned.load(); });
      // The site answers as it is today: its page of 2009 is not waited for.
      if (answer.recognised) prefetch->abandoned = true;
      std::lock_guard<std::mutex> guard(prefetchLock);
      today->answer = std::move(answer);
      today->done = true;
      prefetchDone.notify_all();
    });
    if (todayStarted) {
      asked.threads.push_back(std::move(todayThread));
      asked.abandon.push_back([today] { today->abandoned = true; });
    } else {
      std::lock_guard<std::mutex> guard(prefetchLock);
      // A today thread that did not start leaves no slot, so TakeTodayFirstPage asks for the page
      // itself.
      TodayPrefetchOf(site) = nullptr;
    }
  }
  return asked;
}

}  // namespace

void AppendHarvestLog(std::string_view text) {
  {
    std::lock_guard<std::mutex> guard(logLock);
    LogText().append(text);
  }
  // The view is told outside the lock: it may read the whole log back.
  if (HarvestView* view = currentView.load()) view->LogAppended(std::string(text));
}

std::string HarvestLogText() {
  std::lock_guard<std::mutex> guard(logLock);
  return LogText();
}

void ResetHarvestLog(std::string_view initial) {
  std::lock_guard<std::mutex> guard(logLock);
  LogText().assign(initial);
}

HarvestFindings LastHarvestFindings() {
  std::lock_guard<std::mutex> guard(findingsLock);
  return Findings();
}

bool ApplyHarvestFindings(const HarvestFindings& findings, Settings& settings) {
  // The settings from before are kept to tell which sites answer again and whether anything
  // changed at all.
  const Settings before = settings;
  Settings found;
  found.GoneSites = findings.GoneSites;
  bool switched = false;
  for (int n = 0; n < kSiteCount; ++n) {
    const SiteInfo& site = *AllSites()[n];
    // A site found gone stops being searched, and one gone before but not now is searched again. A
    // site in neither list keeps its search setting.
    if (SiteIsGone(found, site.id)) SetSiteSearched(settings, site.id, false);
    else if (SiteIsGone(before, site.id)) SetSiteSearched(settings, site.id, true);  // it answers again
    if (site.search->layoutSetting == nullptr) continue;
    // A member pointer into the findings: the layout this run read the site at, as stored by
    // NoteHarvestedLayout.
    const std::int32_t layout = findings.*site.catalogs->foundLayout;
    // switched becomes true only when a site moves to kLayout2026 from another layout. A site
    // already at it does not count.
    switched = switched || (layout == kLayout2026 && LayoutOf(settings.*site.search->layoutSetting) != kLayout2026);
    settings.*site.search->layoutSetting = LayoutOf(layout);
  }
  settings.GoneSites = findings.GoneSites;
  // Only the default user agent is replaced, so a user agent the user set stays.
  if (switched && settings.UserAgent == kDefaultUserAgent) settings.UserAgent = kTodayUserAgent;
  // True when the user agent, the gone list, the searched sites or any site's layout setting
  // differs from before.
  bool changed = settings.UserAgent != before.UserAgent || settings.GoneSites != before.GoneSites ||
                 settings.SearchSites != before.SearchSites;
  for (int n = 0; n < kSiteCount; ++n) {
    const SiteInfo& site = *AllSites()[n];
    changed = changed || (site.search->layoutSetting != nullptr && settings.*site.search->layoutSetting != before.*site.search->layoutSetting);
  }
  return changed;
}

bool HarvestUnderWay() { return harvestUnderWay.load(); }

void StopHarvest() { harvestStop = true; }

std::vector<std::pair<CatalogId, std::string>> TakeKeptCatalogs() {
  std::lock_guard<std::mutex> guard(keptLock);
  // std::exchange leaves the list empty, so each kept text is taken only once.
  return std::exchange(Kept(), {});
}

void HarvestCatalogs(const std::string& userAgent, HarvestView& view, HarvestOutput output,
                     const std::string& goneSites) {
  using namespace catalogs;
  harvestUnderWay = true;
  harvestStop = false;
  harvestOutput = output;
  {
    std::lock_guard<std::mutex> guard(keptLock);
    Kept().clear();
  }
  {
    std::lock_guard<std::mutex> guard(findingsLock);
    Findings() = HarvestFindings();
  }
  // A site's steps may fill a table of its own as they read (Craigslist's
  // state table); a download that does not succeed leaves it as it was.
  std::vector<std::pair<CatalogTable*, CatalogTable>> ownBefore;
  for (CatalogTable* table : OwnTables()) ownBefore.emplace_back(table, *table);
  currentView = &view;
  // Both buttons stay disabled until the run ends, when the first one is enabled again with the
  // result caption.
  view.ButtonsEnabled(false, false);
  // The run's lines start on a line of their own, after the text before them.
  const std::string logBefore = HarvestLogText();
  if (!logBefore.empty() && logBefore.back() != '\n') Log("\r\n\r\n");
  Settings gone;
  gone.GoneSites = goneSites;
  // A site known to be gone is not waited for again.
  const auto steps = [&gone](SiteId site, const auto& run) {
    // For a site gone at the last download, LeaveSiteGone(site, true) writes its catalogs with
    // only their header lines and fetches nothing.
    return SiteIsGone(gone, site) ? LeaveSiteGone(site, true) : run();
  };
  // The prefetches start before the loop, so later sites' first pages download while earlier sites
  // run.
  FirstPagesAsked prefetching = PrefetchFirstPages(gone, userAgent);
  // The first site of the table starts the picture animation; the run itself
  // begins with the first site in download order.
  SetHarvestPhase(AllSites()[0]->id);
  bool done = true;
  for (const SiteId site : HarvestOrder()) {
    // The first site whose steps fail ends the loop; the sites after it are not started.
    if (!done) break;
    SetHarvestPhase(site);
    done = steps(site, [&] { return Site(site).catalogs->catalogSteps(userAgent); });
  }
  // A run in which every site was left gone counts as a failure, even though each site's steps
  // returned true.
  if (done && EverySiteGone()) {
    // No name resolving at all says more of this computer than of the sites.
    Log("\r\nNo site answered: is this computer connected to the Internet?\r\n");
    ReportFatal(FatalLine::Plain);
    done = false;
  }
  if (done) {
    Log("\r\n\r\nDownloads complete (scroll up to see them all)! You should be able to start the program "
        "normally now.\r\n\r\n");
    FirstRunResult = 1;
  } else {
    FirstRunResult = -1;
    std::lock_guard<std::mutex> guard(keptLock);
    Kept().clear();  // half a download is never taken
    for (auto& [table, before] : ownBefore) *table = before;
  }
  // A first page never taken (the run ended before its site, or its site
  // was read at the other layout) is not waited for.
  harvestStop = harvestStop.load() || !done;
  // Abandoning comes before joining, so threads waiting out retries or on slow sites end early
  // instead of holding up the join.
  for (const auto& abandon : prefetching.abandon) abandon();
  for (platform::Thread& thread : prefetching.threads) thread.Join();
  {
    std::lock_guard<std::mutex> guard(prefetchLock);
    // Untaken prefetches are dropped, so a later run starts with an empty map and empty slots.
    Prefetches().clear();
    for (int n = 1; n <= kSiteCount; ++n) TodayPrefetchOf(static_cast<SiteId>(n)) = nullptr;
  }
  // The picture stops after a failure too: nothing is being harvested any more.
  SetHarvestPhase(SiteId::None);

  view.ButtonsEnabled(true, false);
  // FirstRunResult is 1 only when the run succeeded; every other value shows "Exit (Try Later)".
  view.ButtonCaption(FirstRunResult == 1 ? "Start" : "Exit (Try Later)");
  currentView = nullptr;
  harvestOutput = HarvestOutput::Files;  // the steps' writers alone write files
  harvestUnderWay = false;
}

namespace catalogs {

void SetHarvestPhase(SiteId site) {
  HarvestPhase = site;
  if (HarvestView* view = currentView.load()) view->SiteChanged(site);
}

void NoteHarvestedLayout(SiteId site, std::int32_t layout) {
  std::lock_guard<std::mutex> guard(findingsLock);
  // A site without a foundLayout member records nothing.
  if (const SiteInfo& info = Site(site); info.catalogs->foundLayout != nullptr) Findings().*info.catalogs->foundLayout = layout;
}

bool TwoSteps(SiteId site, FatalLine fatal, Step first, Step second, const std::string& userAgent) {
  if (!first(userAgent)) {
    if (FirstRunResult.load() == -1) return false;  // reported already
    // The first step failed because the host name was never found, so the site is written empty
    // and marked gone. LeaveSiteGone returns true, so the run goes on with the next site.
    if (LastFetchHostNotFound()) return LeaveSiteGone(site);
    // Reached when the first step failed without having reported yet (for example with
    // FatalLine::Deferred). The fatal line is logged here, in the form the caller chose.
    ReportFatal(fatal);
    return false;
  }
  return second(userAgent);
}

bool PageStep(const char* title, CatalogId id, const std::string& intro, const WebAddress& address,
              std::string_view marker, PageScan (*scanner)(std::string_view), const char* written,
              const std::string& userAgent, FatalLine fetchFatal) {
  ShowStepTitle(title);
  CatalogText out(id);
  Log(intro + "\r\n");
  std::string page;
  // On a failed fetch nothing is scanned or written, and the fetch has already logged the failure
  // line.
  if (!FetchOrReport(address, marker, HttpRedirect::Follow, userAgent, fetchFatal, page)) return false;
  PageScan scan = scanner(page);
  out.Add(scan.rows);
  Log(scan.log);
  if (!WriteCatalog(out, FatalLine::Indented)) return false;
  Log(std::string(written) + " written to " + LayoutOf(id).fileName + "\r\n\r\n");
  return true;
}

void ShowStepTitle(const std::string& title) {
  if (HarvestView* view = currentView.load()) view->ButtonCaption(title);
}

void Log(std::string_view text) { AppendHarvestLog(text); }

bool LastFetchHostNotFound() { return lastFetchHostNotFound; }

bool HarvestStopped() { return harvestStop.load(); }

bool HarvestKeepsCatalogs() { return harvestOutput.load() == HarvestOutput::Kept; }

bool HarvestPause(int ms) { return platform::SleepMsUnless(ms, [] { return HarvestStopped(); }); }

// Stores the function for the site, replacing any earlier one, and always returns true.
bool RegisterFirstCatalogPage(SiteId site, FirstCatalogPage (*page)()) {
  FirstPageOfSite(site) = page;
  return true;
}

bool FetchGoodPage(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                   const std::string& userAgent, std::string& page, PageCharset undeclared) {
  std::unique_lock<std::mutex> guard(prefetchLock);
  const auto found = Prefetches().find(PrefetchKey(address, marker, redirect));
  if (found == Prefetches().end()) {
    guard.unlock();
    // With no prefetch for this page, it is fetched now and only a harvest stop can cut the
    // attempts short.
    return FetchGoodPageNow(address, marker, redirect, userAgent, page, undeclared, [] { return HarvestStopped(); });
  }
  const std::shared_ptr<Prefetch> prefetch = found->second;
  Prefetches().erase(found);  // taken once: a later ask of the page asks anew
  // The wait releases prefetchLock while it blocks. The prefetch thread sets done under that lock,
  // so the page, good and hostNotFound are complete once the wait returns.
  prefetchDone.wait(guard, [&prefetch] { return prefetch->done; });
  // The prefetch thread's host-not-found outcome becomes this thread's, so LastFetchHostNotFound
  // and TwoSteps see it as if the fetch had run here.
  lastFetchHostNotFound = prefetch->hostNotFound;
  page = std::move(prefetch->page);
  return prefetch->good;
}

TodayFirstPage TakeTodayFirstPage(SiteId site, const std::string& userAgent) {
  std::unique_lock<std::mutex> guard(prefetchLock);
  // The slot is emptied as it is read, so a site's page of today is taken at most once per
  // prefetch.
  if (const std::shared_ptr<TodayPrefetch> today = std::exchange(TodayPrefetchOf(site), nullptr)) {
    prefetchDone.wait(guard, [&today] { return today->done; });
    return std::move(today->answer);
  }
  guard.unlock();
  const FirstPageOf first = FirstPageOfSite(site);
  const TodayFirstPageFetch fetch = first != nullptr ? first().today : nullptr;
  // Without a prefetch the page of today is fetched now. A site with no registered first page or
  // no today fetch gets a default TodayFirstPage.
  return fetch != nullptr ? fetch(userAgent, [] { return HarvestStopped(); }) : TodayFirstPage();
}

}  // namespace catalogs

namespace {

bool FetchGoodPageNow(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                      const std::string& userAgent, std::string& page, PageCharset undeclared,
                      const std::function<bool()>& stopped) {
  using catalogs::kFetchAttempts;
  using catalogs::kFetchRetryWaitMs;
  using catalogs::kMinimumPageLength;
  // Starts true and stays true only when every attempt ends with HttpReadEnd::HostNotFound; any
  // other end of any attempt clears it. For example, two attempts ending HostNotFound then a
  // timeout leave it false.
  lastFetchHostNotFound = true;
  for (int attempt = 1; attempt <= kFetchAttempts; ++attempt) {
    if (stopped()) {
      lastFetchHostNotFound = false;  // a stop says nothing about the site
      break;
    }
    HttpOutcome outcome;
    page = ResponseInUtf8(HttpGet(address, redirect, HttpDisplay::Quiet, userAgent, &outcome, kHttpMaxResponseBytes,
                                  stopped),
                          undeclared);
    if (outcome.end != HttpReadEnd::HostNotFound) lastFetchHostNotFound = false;
    // A server error or a cut-off page would give a catalog with rows missing.
    if (!HttpFailed(outcome) && page.size() >= kMinimumPageLength && (marker.empty() || Contains(page, marker))) {
      return true;
    }
    // No wait follows the last attempt, and the wait between attempts ends early once stopped()
    // turns true.
    if (attempt < kFetchAttempts) platform::SleepMsUnless(kFetchRetryWaitMs, stopped);
  }
  // A failed fetch always leaves page empty, whatever the last attempt returned.
  page.clear();
  return false;
}

}  // namespace

namespace catalogs {

namespace {
const char* FatalText(FatalLine fatal) {
  // FatalLine::Plain gives the line without indent; the other kinds give it indented by two
  // spaces.
  return fatal == FatalLine::Plain ? "Fatal Error: Internet connection problems -- aborting."
                                   : "  Fatal Error: Internet connection problems -- aborting.";
}
}  // namespace

void ReportFailedDownload(const WebAddress& address, FatalLine fatal) {
  Log("\r\n  Could not download " + WebLinkText(address) + "\r\n");
  // With FatalLine::Deferred only the failure line is logged and FirstRunResult is left as it was,
  // so a caller such as TwoSteps can still decide whether the failure is fatal.
  if (fatal != FatalLine::Deferred) ReportFatal(fatal);
}

void ReportFatal(FatalLine fatal) {
  Log(std::string(FatalText(fatal)) + "\r\n\r\n");
  FirstRunResult = -1;
}

bool FetchOrReport(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                   const std::string& userAgent, FatalLine fatal, std::string& page, PageCharset undeclared) {
  if (FetchGoodPage(address, marker, redirect, userAgent, page, undeclared)) return true;
  ReportFailedDownload(address, fatal);
  return false;
}

bool LeaveSiteGone(SiteId site, bool knownGone) {
  for (CatalogId layout : AllCatalogLayouts()) {
    // Each of the site's layouts is written with its header line only. A failed write ends the
    // call with false before anything is logged or noted as gone.
    if (layout->site == site && !WriteCatalog(CatalogText(layout), FatalLine::Indented)) return false;
  }
  Log(std::string(Site(site).webName) +
      (knownGone ? " did not answer at the last download: not asked again, its cities and sections stay empty.\r\n\r\n"
                 : " does not answer any more: its cities and sections are left empty and it will not be "
                   "searched.\r\n\r\n"));
  std::lock_guard<std::mutex> guard(findingsLock);
  std::string& gone = Findings().GoneSites;
  // Codes are joined by commas, with none before the first: a list holding "A" becomes "A,B" when
  // code "B" is added.
  gone += (gone.empty() ? "" : ",") + std::string(Site(site).code);
  return true;
}

// The text starts with the layout's header line and CR LF; Add appends the rows after it.
CatalogText::CatalogText(CatalogId id) : id_(id), text_(std::string(LayoutOf(id).header) + "\r\n") {}

void CatalogText::Add(const Row& row) { text_ += CsvRow(row); }

void CatalogText::Add(const std::vector<Row>& rows) {
  for (const Row& row : rows) Add(row);
}

std::string CsvRow(const Row& row) {
  std::vector<CsvField> fields;
  fields.reserve(row.size());
  // Every value is written as CsvText::Flattened.
  for (const std::string& value : row) fields.push_back({value, CsvText::Flattened});
  std::string line;
  AppendCsvRow(line, fields);
  return line;
}

bool WriteCatalog(const CatalogText& catalog, FatalLine fatal) {
  // A stopped harvest fails the write without logging, and sets FirstRunResult to -1 so the run
  // counts as failed.
  if (HarvestStopped()) {
    FirstRunResult = -1;
    return false;
  }
  // In Kept mode the text is stored as built, without the FileBytesFor conversion that files get,
  // and no file is touched.
  if (harvestOutput.load() == HarvestOutput::Kept) {
    std::lock_guard<std::mutex> guard(keptLock);
    Kept().emplace_back(catalog.Id(), catalog.Text());
    return true;
  }
  const std::string path = CatalogFilePath(catalog.Id());
  if (platform::WriteWholeFile(path, FileBytesFor(catalog.Text()))) return true;
  // The two lines are indented unless the caller asked for FatalLine::Plain.
  Log("\r\n  Could not write " + path + "\r\n" + (fatal == FatalLine::Plain ? "" : "  ") +
      "Fatal Error: the catalog file could not be saved -- aborting.\r\n\r\n");
  FirstRunResult = -1;
  return false;
}

bool FinishStep(const CatalogText& catalog, FatalLine fatal, std::string_view doneLine) {
  Log("\r\nDone\r\n");
  if (!WriteCatalog(catalog, fatal)) return false;
  Log(doneLine);
  return true;
}

std::string_view LinkAt(std::string_view text, std::size_t offset, std::size_t* end) {
  if (offset >= text.size()) {
    if (end) *end = text.size();
    return {};
  }
  // Skips one opening double quote, if present, and reads up to the next double quote, or to the
  // end when there is none. For example, text "abc" x at offset 0 gives abc, with end at 4, the
  // closing quote.
  if (text[offset] == '"') ++offset;
  std::size_t close = text.find('"', offset);
  if (close == npos) close = text.size();
  if (end) *end = close;
  return text.substr(offset, close - offset);
}

bool LabelAt(std::string_view text, std::size_t offset, std::string& label, std::size_t& gt) {
  // The label runs from the first '>' at or after offset to the next '<', or to the end. For
  // example, text x>Name< gives Name, with gt at 1. No '>' gives an empty label and false.
  gt = text.find('>', offset);
  if (gt == npos) {
    label.clear();
    return false;
  }
  std::size_t lt = text.find('<', gt + 1);
  if (lt == npos) lt = text.size();
  label.assign(text.substr(gt + 1, lt - gt - 1));
  return true;
}

bool OnSiteFamily(SiteId site, const WebAddress& address) {
  // Compares the site family of the address's host, so any host of the site's family counts;
  // SiteId::None never matches.
  return site != SiteId::None && SiteFamilyOfHost(HostText(address)) == site;
}

// npos is the largest size_t, so when one of two find results is npos the other one is returned.
std::size_t Nearer(std::size_t a, std::size_t b) { return a < b ? a : b; }

}  // namespace catalogs
}  // namespace vemtrix
