// What the user reads about a search run that ended: the status bar's line
// and the lines of the searches it gave up.
#pragma once

#include <string>

#include "core/frontend.h"

namespace vemtrix {

// "Search complete: N results, M new", with "; K of J searches failed" when
// searches were given up; "Search aborted: N results, M new" for a run that
// Abort stopped; "; K ad texts given up" when a watched run's deep scan gave
// some up; then, for each site that did not answer as in 2009,
// ". " and NotAsIn2009Text. Counts with thousands separators.
std::string RunSummaryText(const RunSummary& summary);

// The same for a run of a watched search (RepeatSearch on), saved by itself
// after the run or not: "; not saved" follows when it was not.
std::string WatchedRunSummaryText(const RunSummary& summary, bool saved);

// What to do about a site that did not answer as in 2009: 'Craigslist did
// not answer as in 2009: tick "Read Craigslist as it is today (2026)" on
// Vemtrix Settings, then press Download Sections and Cities... there.' (the
// site's check box on the settings page, then the catalogs of today).
std::string NotAsIn2009Text(SiteId site);

// One given-up search as the list of failed searches shows it:
// "TERM in SECTION in CITY: REASON".
std::string FailedSearchLine(const FailedSearch& failed);

}  // namespace vemtrix
