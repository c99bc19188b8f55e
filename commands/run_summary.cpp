#include "commands/run_summary.h"

#include "harvest/sites.h"

namespace vemtrix {

std::string RunSummaryText(const RunSummary& summary) {
  std::string text = std::string(summary.aborted ? "Search aborted: " : "Search complete: ") +
                     FormatCount(summary.results) + " results, " + FormatCount(summary.added) + " new";
  if (!summary.aborted && !summary.failed.empty()) {
    text += "; " + FormatCount(static_cast<std::int64_t>(summary.failed.size())) + " of " +
            FormatCount(summary.jobs) + " searches failed";
  }
  if (summary.adTextsGivenUp > 0) {
    text += "; " + FormatCount(summary.adTextsGivenUp) + (summary.adTextsGivenUp == 1 ? " ad text" : " ad texts") +
            " given up";
  }
  for (const SiteId site : summary.notAsIn2009) text += ". " + NotAsIn2009Text(site);
  return text;
}

std::string WatchedRunSummaryText(const RunSummary& summary, bool saved) {
  return RunSummaryText(summary) + (saved ? "" : "; not saved");
}

std::string NotAsIn2009Text(SiteId site) {
  const std::string name = Site(site).name;
  return name + " did not answer as in 2009: tick \"Read " + name +
         " as it is today (2026)\" on Vemtrix Settings, then press Download Sections and Cities... there.";
}

std::string FailedSearchLine(const FailedSearch& failed) {
  return failed.term + " in " + failed.section + " in " + failed.city + ": " + failed.reason;
}

}  // namespace vemtrix
