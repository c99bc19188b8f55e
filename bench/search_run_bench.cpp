// A whole search run against the site simulator with 50 ms of latency per
// request: 240 jobs on 12 workers, over plain http and over TLS. The ideal is
// 240 / 12 x 50 ms = 1 s; the report gives the wall time and its ratio to
// that ideal (the TLS run should stay within 1.15 times the plain one).
// And a paced run: 40 jobs on Kijiji's site of today at KijijiPaceMs 500,
// whose ideal is 40 x 500 ms = 20 s (it should stay within 1.05 times that).
// And mixed runs, every answer 800 ms late: 48 Craigslist searches and 12 of
// today's Kijiji at a pace of 1000 ms on 4 workers, then a deep scan of 40
// ads of each; the larger floor is Kijiji's pace (12 s, 40 s), and each run
// should stay within 1.15 times it. The deep scan also reports its ratio to
// the floor of the requests Kijiji was really asked (a removed ad's page
// takes two). And the CPU the deep scan spends while its rows wait for a
// paced site's turn.
// The short form runs each once, at a pace and latency of 50 to 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/short_form.h"
#include "catalogs/catalog_files.h"
#include "commands/search_commands.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/deep_scan.h"
#include "harvest/http_get.h"
#include "harvest/run_control.h"
#include "harvest/search_run.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"
#include "platform/platform.h"
#include "tests/support/simulator_process.h"

namespace {

using namespace vemtrix;
using bench::FullOrShort;

constexpr int kLatencyMs = 50;

// 20 Craigslist cities (their hosts prefixed with scheme), 3 sections, 4
// terms: 240 jobs on 12 workers. Reports the wall time of the last run and
// its ratio to the ideal.
void RunSearches(benchmark::State& state, const std::string& scheme) {
  ClearAllCatalogs();
  std::string cities, sections;
  for (int c = 0; c < 20; ++c) {
    std::string host = scheme + "city" + std::to_string(c) + ".craigslist.org";
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "City " + std::to_string(c), host});
    cities += (c ? "," : "") + host;
  }
  for (const char* code : {"bik", "fuo", "ele"}) {
    AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", code, code});
    sections += std::string(sections.empty() ? "" : ",") + "CL:" + code;
  }
  AppSettings().MaxThreads = 12;
  AppSettings().MaxResults = 1000000;

  double seconds = 0;
  for (auto _ : state) {
    Results().Create();
    auto start = std::chrono::steady_clock::now();
    StartSearchRun({cities, sections, "lamp,desk,chair,sofa"}, AppSettings());
    WaitForSearchRunEnd();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
  }
  const double ideal = 240.0 / 12 * kLatencyMs / 1000.0;
  state.counters["wall_s"] = seconds;
  state.counters["ratio_to_ideal"] = seconds / ideal;
  state.counters["results"] = Results().Count();
  SetHttpConnectTo("", 0);
}

void BM_SearchRun240Jobs(benchmark::State& state) {
  testing::SimulatorProcess sim;
  if (!sim.Start({"--latency-ms", std::to_string(kLatencyMs)})) {
    state.SkipWithError("the site simulator did not start");
    return;
  }
  SetHttpConnectTo("127.0.0.1", sim.Port());
  RunSearches(state, "");
}
BENCHMARK(BM_SearchRun240Jobs)->Iterations(FullOrShort(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// The same over TLS: the cities' hosts begin with "https://", the simulator's
// certificate comes from a CA made here and trusted through SSL_CERT_FILE.
void BM_SearchRun240JobsHttps(benchmark::State& state) {
  const std::string folder = "/tmp/vemtrix-bench-ca-" + std::to_string(getpid()) + "/";
  platform::CreateFolder(folder);
  testing::SimulatorProcess sim;
  if (!testing::MakeTestCertificates(folder, "*.craigslist.org") ||
      !sim.Start({"--latency-ms", std::to_string(kLatencyMs)}, folder + "good.pem", folder + "good.key")) {
    state.SkipWithError("the test certificates or the site simulator could not be made");
    return;
  }
  setenv("SSL_CERT_FILE", (folder + "ca.pem").c_str(), 1);
  SetHttpConnectTo("127.0.0.1", sim.Port(), sim.TlsPort());
  RunSearches(state, "https://");
  unsetenv("SSL_CERT_FILE");
  std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_SearchRun240JobsHttps)->Iterations(FullOrShort(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// The simulator serving today's www.kijiji.ca over TLS (the other sites as in
// 2009, over plain http), its certificate from a CA made in a folder of its
// own and trusted through SSL_CERT_FILE while this lives.
class TodaysKijiji {
 public:
  explicit TodaysKijiji(std::vector<std::string> extra) {
    platform::CreateFolder(folder_);
    extra.insert(extra.begin(), {"--world", "2026", "--world-sites", "kijiji"});
    if (!testing::MakeTestCertificates(folder_, "www.kijiji.ca") ||
        !sim_.Start(extra, folder_ + "good.pem", folder_ + "good.key")) {
      return;
    }
    setenv("SSL_CERT_FILE", (folder_ + "ca.pem").c_str(), 1);
    SetHttpConnectTo("127.0.0.1", sim_.Port(), sim_.TlsPort());
    started_ = true;
  }
  ~TodaysKijiji() {
    SetHttpConnectTo("", 0);
    unsetenv("SSL_CERT_FILE");
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  bool Started() const { return started_; }
  testing::SimulatorProcess& Sim() { return sim_; }

 private:
  // A folder of its own each time: the TLS client makes its context again
  // only when SSL_CERT_FILE names another file, so a CA made anew at the
  // same path would not be trusted.
  static inline int made_ = 0;
  std::string folder_ = "/tmp/vemtrix-bench-ca-" + std::to_string(getpid()) + "-" + std::to_string(++made_) + "/";
  testing::SimulatorProcess sim_;
  bool started_ = false;
};

// Kijiji cities of today (all four when count is 0) as the catalog lists
// them, and the selection that ticks them.
std::string TodaysKijijiCities(int count) {
  std::string cities;
  const char* all[] = {"b-calgary/l1700199", "b-richmond-bc/l1700288", "b-city-of-toronto/l1700273",
                       "b-vancouver/l1700287"};
  for (int i = 0; i < (count > 0 ? count : 4); ++i) {
    const std::string address = std::string("https://www.kijiji.ca/") + all[i];
    AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Province", all[i], address});
    cities += (cities.empty() ? "" : ",") + address;
  }
  AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy & Sell", "644", "bikes", "Bikes"});
  AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy & Sell", "235", "furniture", "Furniture"});
  return cities;
}

double TimedSearchRun(const SearchInputs& inputs) {
  Results().Create();
  const auto start = std::chrono::steady_clock::now();
  StartSearchRun(inputs, AppSettings());
  WaitForSearchRunEnd();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReportAgainst(benchmark::State& state, double seconds, double floor) {
  state.counters["wall_s"] = seconds;
  state.counters["ratio_to_ideal"] = seconds / floor;
  state.counters["results"] = Results().Count();
}

// 40 jobs (4 cities, 2 sections, 5 terms) on today's www.kijiji.ca over TLS,
// 12 workers at a pace of 500 ms: the pace alone should set the time.
void BM_SearchRun40JobsPaced(benchmark::State& state) {
  const int kPaceMs = FullOrShort(500, 50);
  TodaysKijiji sites({});
  if (!sites.Started()) {
    state.SkipWithError("the test certificates or the site simulator could not be made");
    return;
  }
  ClearAllCatalogs();
  const std::string cities = TodaysKijijiCities(0);
  AppSettings().MaxThreads = 12;
  AppSettings().MaxResults = 1000000;
  SetSiteSearched(AppSettings(), SiteId::Craigslist, false);
  AppSettings().KJLayout = kLayout2026;
  AppSettings().KijijiPaceMs = kPaceMs;

  double seconds = 0;
  for (auto _ : state) {
    seconds = TimedSearchRun({cities, "KJ:644\\bikes,KJ:235\\furniture", "lamp,desk,chair,sofa,bike"});
    state.SetIterationTime(seconds);
  }
  ReportAgainst(state, seconds, 40.0 * kPaceMs / 1000.0);
  SetSiteSearched(AppSettings(), SiteId::Craigslist, true);
}
BENCHMARK(BM_SearchRun40JobsPaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const int kMixedLatencyMs = FullOrShort(800, 100);
const int kMixedPaceMs = FullOrShort(1000, 100);

// Three Kijiji cities of today first, then twelve Craigslist cities of 2009,
// each searched for four terms in one section: 12 paced searches, 48 others.
SearchInputs MixedSearch() {
  ClearAllCatalogs();
  std::string cities = TodaysKijijiCities(3);
  for (int c = 0; c < 12; ++c) {
    const std::string host = "city" + std::to_string(c) + ".craigslist.org";
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", "City " + std::to_string(c), host});
    cities += "," + host;
  }
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
  AppSettings().MaxThreads = 4;
  AppSettings().MaxThreads2 = 4;
  AppSettings().MaxResults = 1000000;
  AppSettings().KJLayout = kLayout2026;
  AppSettings().KijijiPaceMs = kMixedPaceMs;
  return {cities, "CL:bik,KJ:644\\bikes", "lamp,desk,chair,sofa"};
}

void BM_SearchRunMixedPaced(benchmark::State& state) {
  TodaysKijiji sites({"--latency-ms", std::to_string(kMixedLatencyMs)});
  if (!sites.Started()) {
    state.SkipWithError("the test certificates or the site simulator could not be made");
    return;
  }
  const SearchInputs inputs = MixedSearch();
  double seconds = 0;
  for (auto _ : state) {
    seconds = TimedSearchRun(inputs);
    state.SetIterationTime(seconds);
  }
  ReportAgainst(state, seconds, 12.0 * kMixedPaceMs / 1000.0);
}
BENCHMARK(BM_SearchRunMixedPaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The deep scan of 40 Craigslist and 40 Kijiji ads, alternating, that a
// mixed search found (searched without the latency first).
void BM_DeepScanMixedPaced(benchmark::State& state) {
  TodaysKijiji sites({});
  if (!sites.Started()) {
    state.SkipWithError("the test certificates or the site simulator could not be made");
    return;
  }
  AppSettings().AutoDeepScan = 0;
  TimedSearchRun(MixedSearch());
  std::vector<std::string> links[2];
  for (std::int32_t row = 1; row <= Results().Count(); ++row) {
    const std::string link = Results().Field(row, kFieldLink);
    const int at = SiteOfLink(link) == SiteId::Kijiji ? 1 : 0;
    if (links[at].size() < 40) links[at].push_back(link);
  }
  if (links[0].size() < 40 || links[1].size() < 40) {
    state.SkipWithError("the search found too few ads");
    return;
  }
  sites.Sim().Control("/__sim/latency?ms=" + std::to_string(kMixedLatencyMs));
  const auto kijijiRequests = [&sites] {
    const std::string log = sites.Sim().Control("/__sim/log?format=raw");
    int count = 0;
    for (std::size_t at = log.find("Host: www.kijiji.ca"); at != std::string::npos;
         at = log.find("Host: www.kijiji.ca", at + 1)) {
      ++count;
    }
    return count;
  };
  double seconds = 0;
  int pacedRequests = 0;
  for (auto _ : state) {
    Results().Create();
    for (std::size_t i = 0; i < 40; ++i) {
      for (const auto& ofSite : links)
        Results().AddFromSearch({}, "2026-11-01", "An ad", ofSite[i], "", kNoPrice, "City", "Section");
    }
    // The search's last request to Kijiji is a pace behind: the scan's
    // first waits for nothing of the search's.
    platform::SleepMs(kMixedPaceMs);
    const int before = kijijiRequests();
    const auto start = std::chrono::steady_clock::now();
    StartDeepScanLauncher(DeepScanSettingsFrom(AppSettings()));
    WaitForDeepScanEnd();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    pacedRequests = kijijiRequests() - before;
  }
  ReportAgainst(state, seconds, 40.0 * kMixedPaceMs / 1000.0);
  state.counters["texts_missing"] = Results().CountRowsNeedingText(false);
  // A removed ad's page is a redirect whose target is asked in a turn of
  // its own: the pace's floor is that of every request to Kijiji, the
  // last one's answer included.
  state.counters["paced_requests"] = pacedRequests;
  state.counters["ratio_to_paced_floor"] =
      seconds / (((pacedRequests - 1) * kMixedPaceMs + kMixedLatencyMs) / 1000.0);
}
BENCHMARK(BM_DeepScanMixedPaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The deep scan's four workers while every row left (25,000 or 1,000 of
// today's Kijiji) waits for the site's turn, held here as a long request or
// a 429's wait would hold it: the CPU the process spends per second of that
// wait (the workers look the rows over again only when something changed).
// Nothing is asked of any site.
void BM_DeepScanWaitingForPace(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  AppSettings().MaxThreads2 = 4;
  AppSettings().KJLayout = kLayout2026;
  AppSettings().KijijiPaceMs = 1000;
  double cpuPerSecond = 0;
  for (auto _ : state) {
    Results().Create();
    for (int i = 0; i < rows; ++i) {
      Results().AddFromSearch({}, "2026-11-01", "An ad",
                              "https://www.kijiji.ca/v-bikes/calgary/an-ad/" + std::to_string(1000000 + i), "", kNoPrice, "City",
                              "Section");
    }
    PaceReservation held;
    while (!TryReservePaceTurn(SecurePage("www.kijiji.ca", ""), 1000, held).ready) platform::SleepMs(50);
    AllowDeepScan();
    StartDeepScanLauncher(DeepScanSettingsFrom(AppSettings()));
    platform::SleepMs(FullOrShort(4000, 1000));  // every worker started (one a second) and waiting
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    platform::SleepMs(FullOrShort(3000, 1000));
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuPerSecond = cpu / wall;
    StopDeepScan();
    held.Release();
    WaitForDeepScanEnd();
    AllowDeepScan();
    state.SetIterationTime(wall);
  }
  state.counters["cpu_per_s"] = cpuPerSecond;
}
// The short form: 1,000 rows only.
void WaitingRows(benchmark::internal::Benchmark* b) {
  if (!bench::ShortForm()) b->Arg(25000);
  b->Arg(1000);
}
BENCHMARK(BM_DeepScanWaitingForPace)->Apply(WaitingRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
