// A search run: one dispatcher thread hands each job of a search plan to one
// of up to MaxThreads workers; each worker queries its site, retries an
// unreachable one, and adds what it parsed to the result store. The plan
// itself comes from the catalogs (catalogs/search_plan.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frontend.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/alerts.h"
#include "harvest/deep_scan.h"
#include "harvest/query_site.h"
#include "harvest/worker_runs.h"

namespace vemtrix {

// What the user chose, as comma-separated lists: city keys, sections as
// "CL:code", "KJ:code", ... and the terms as typed.
struct SearchInputs {
  std::string SelectedCities;
  std::string SelectedSections;
  std::string Terms;
};

struct SearchJob {
  std::string term;
  CityAddress city;        // the city entry, read when the plan is made
  std::string sectionCode;  // as the site's query takes it
  std::string cityName;
  std::string sectionName;
  // Its request, resolved once as the job is made (ResolveSearchRequest):
  // what the dispatcher, the worker and its scanner go by.
  SearchRequest request;
};

// One combination of the expansion, in dispatch order. number counts every
// (city, section, term) combination from 0, skipped pairs included.
struct PlannedJob {
  SearchJob job;
  std::int64_t number = 0;
};

struct SearchPlan {
  std::int64_t total = 0;  // cities x sections x terms
  std::vector<PlannedJob> jobs;
};

// What a search run reads from the settings, copied when it starts: the
// settings page may change the record while the run's threads work, and a
// change takes effect at the next run.
struct SearchRunSettings {
  QueryOptions query;
  std::int32_t maxResults = 25000;
  int maxThreads = 4;
  bool audioPrompts = false;
  bool autoDeepScan = false;
  // A watched search (RepeatSearch on): a job given up shows no box, so the
  // watch never waits for an answer; the run's summary lists it.
  bool quietGiveUps = false;
  AppendOptions append;
  DeepScanSettings deepScan;  // for deep scans the run's workers start
  // Where the run's news goes (harvest/alerts.h); sent before the summary,
  // whose alertFailures say what could not go.
  RunAlertSettings alerts;
};
SearchRunSettings SearchRunSettingsFrom(const Settings& settings);

// Starts a run of plan: BeginSearchRun (harvest/run_control.h), the start time,
// SuperSearches + 1, then the dispatcher. False when a run is active already
// or the thread could not start.
bool StartSearchPlan(SearchPlan plan, const SearchRunSettings& settings);

// Waits until the run has ended (for tools and tests).
void WaitForSearchRunEnd();

// For a run of a watched search (its give-ups quiet): the ad texts deep
// scans gave up since that run started, its automatic one going on after
// the run's end included. 0 for a run with boxes.
std::int32_t QuietAdTextsGivenUp();

}  // namespace vemtrix
