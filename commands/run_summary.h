// What the user reads about a search run that ended: the status bar's line
// and the lines of the searches it gave up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/frontend.h"

namespace vemtrix {

// "Search complete: N results, M new" (", K cheaper" after it when the run
// found ads again at lower prices, ", K reposted" for ads put up again under
// a new link, ", K left out by your words" for ads a leave-out word kept out), with "; K of J searches failed" when
// searches were given up after being asked, and "; L of J searches not asked"
// when searches were given up unasked (their site refused the run); "Search aborted: N results, M new" for a run that
// Abort stopped; "; K ad texts given up" when a watched run's deep scan gave
// some up; "; alert not sent: REASON" for each alert that could not go;
// then, for each site that did not answer as in 2009, ". " and
// NotAsIn2009Text. Counts with thousands separators.
// Where the user changes a site's layout: the window's settings page, or the
// command line's --set.
enum class SummaryHints { Window, CommandLine };
std::string RunSummaryText(const RunSummary& summary, SummaryHints hints = SummaryHints::Window);

// The same for a run of a watched search (RepeatSearch on), saved by itself
// after the run or not: "; not saved" follows when it was not, with the
// reason when there is one ("; not saved: FILE is in use by another program").
std::string WatchedRunSummaryText(const RunSummary& summary, bool saved, const std::string& why = std::string());

// What to do about a site that did not answer as in 2009: 'Craigslist did
// not answer as in 2009: tick "Read Craigslist as it is today (2026)" on
// Vemtrix Settings, then press Download Sections and Cities... there.' (the
// site's check box on the settings page, then the catalogs of today).
// For the command line: 'Craigslist did not answer as in 2009: run with --set
// CLLayout=2026 and catalogs of today (vemtrix-cli harvest-catalogs).'
std::string NotAsIn2009Text(SiteId site, SummaryHints hints = SummaryHints::Window);

// One given-up search as the list of failed searches shows it:
// "TERM in SECTION in CITY: REASON", the reason of one never asked after
// "not asked: ".
std::string FailedSearchLine(const FailedSearch& failed);
// The lines of the searches given up: those asked first, then those not
// asked, each group in the order they were given up.
std::vector<std::string> FailedSearchLines(const std::vector<FailedSearch>& failed);
// The failed-searches box: its first `shown` lines (the searches not asked
// apart, after a blank line), then how many more; or that none failed.
std::string FailedSearchesText(const RunSummary& summary, std::size_t shown);

}  // namespace vemtrix
