// The dispatcher's queue over a whole plan, with the dispatcher's last free
// slot at every look (the case that once looked over the whole queue for a
// paced site's job at each dispatch): 2,500 and 25,000 jobs over 100
// Craigslist hosts and today's Kijiji (paced), every job taken in turn. The
// time per job should stay the same at ten times the size (the complexity
// line reports it: O(N) expected).
#include <benchmark/benchmark.h>

#include <string>

#include "core/settings.h"
#include "harvest/dispatch_queue.h"
#include "harvest/search_run.h"
#include "harvest/site_pace.h"

namespace {

using namespace vemtrix;

// jobs jobs: one in ten at today's www.kijiji.ca, the others spread over
// 100 Craigslist cities, in the order a plan lists them.
SearchPlan PlanOf(std::int64_t jobs, const QueryOptions& options) {
  SearchPlan plan;
  const CityAddress kijiji("https://www.kijiji.ca/b-city-of-toronto/l1700273");
  for (std::int64_t n = 0; n < jobs; ++n) {
    PlannedJob planned;
    planned.number = n;
    const std::string term = "term" + std::to_string(n);
    if (n % 10 == 9) {
      planned.job = SearchJob{term, kijiji, "644\\bikes", "Toronto", "Bikes",
                              ResolveSearchRequest(term, kijiji, "644\\bikes", options)};
    } else {
      const CityAddress city("city" + std::to_string(n % 100) + ".craigslist.org");
      planned.job = SearchJob{term, city, "bik", "City", "bicycles", ResolveSearchRequest(term, city, "bik", options)};
    }
    plan.jobs.push_back(std::move(planned));
  }
  plan.total = jobs;
  return plan;
}

void BM_DispatchWholePlanOnTheLastSlot(benchmark::State& state) {
  Settings settings = DefaultSettings();
  settings.KJLayout = kLayout2026;
  settings.KijijiPaceMs = 0;  // a paced site whose turn is always due: every look asks it
  const QueryOptions options = QueryOptions::From(settings);
  const SearchPlan plan = PlanOf(state.range(0), options);
  UnpacedWorkTimes times;
  std::int64_t taken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DispatchQueue queue(plan, [](SiteId) { return false; });
    state.ResumeTiming();
    while (!queue.Empty()) {
      PaceReservation kept;
      QueueWait wait;
      DispatchedJob job;
      if (queue.TakeReady(true, times, kept, wait, job)) ++taken;
      kept.Release();  // the job's worker would use and end the turn
    }
  }
  state.SetComplexityN(state.range(0));
  state.counters["jobs_per_s"] = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchWholePlanOnTheLastSlot)
    ->Arg(2500)
    ->Arg(25000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
