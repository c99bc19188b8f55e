/*
 * Builds the texts the user reads after a run: the status-bar line and the failed-searches box.
 * RunSummaryText appends its parts in a fixed order, splitting failures by whether the search was
 * asked, and WatchedRunSummaryText adds how saving went. FailedSearchLines puts asked searches
 * before unasked ones, and FailedSearchesText relies on that order to set the two groups apart.
 */
#include "commands/run_summary.h"

#include <algorithm>

#include "harvest/sites.h"

namespace vemtrix {

std::string RunSummaryText(const RunSummary& summary, SummaryHints hints) {
  std::string text = std::string(summary.aborted ? "Search aborted: " : "Search complete: ") +
                     FormatCount(summary.results) + " results, " + FormatCount(summary.added) + " new";
  // Results and new are always shown; each later count appears only when above zero.
  if (summary.cheaper > 0) text += ", " + FormatCount(summary.cheaper) + " cheaper";
  if (summary.reposted > 0) text += ", " + FormatCount(summary.reposted) + " reposted";
  if (summary.leftOut > 0) text += ", " + FormatCount(summary.leftOut) + " left out by your words";
  const auto notAsked = std::count_if(summary.failed.begin(), summary.failed.end(),
                                     [](const FailedSearch& failed) { return !failed.asked; });
  // Only searches given up after being asked count as failed: 5 failures with 2 not asked give "3
  // of J searches failed" and "2 of J searches not asked".
  const auto failed = static_cast<std::int64_t>(summary.failed.size()) - notAsked;
  // An aborted run leaves both failure parts out.
  if (!summary.aborted && failed > 0) {
    text += "; " + FormatCount(failed) + " of " + FormatCount(summary.jobs) + " searches failed";
  }
  if (!summary.aborted && notAsked > 0) {
    text += "; " + FormatCount(notAsked) + " of " + FormatCount(summary.jobs) + " searches not asked";
  }
  if (summary.adTextsGivenUp > 0) {
    // Exactly 1 takes the singular "ad text".
    text += "; " + FormatCount(summary.adTextsGivenUp) + (summary.adTextsGivenUp == 1 ? " ad text" : " ad texts") +
            " given up";
  }
  for (const std::string& failure : summary.alertFailures) text += "; " + failure;
  for (const SiteId site : summary.notAsIn2009) text += ". " + NotAsIn2009Text(site, hints);
  return text;
}

std::string WatchedRunSummaryText(const RunSummary& summary, bool saved, const std::string& why) {
  // A saved run adds nothing; an empty why gives just "; not saved".
  return RunSummaryText(summary) + (saved ? "" : why.empty() ? "; not saved" : "; not saved: " + why);
}

std::string NotAsIn2009Text(SiteId site, SummaryHints hints) {
  const std::string name = Site(site).name;
  if (hints == SummaryHints::CommandLine) {
    return name + " did not answer as in 2009: run with --set " + Site(site).code +
           "Layout=2026 and catalogs of today (vemtrix-cli harvest-catalogs).";
  }
  return name + " did not answer as in 2009: tick \"Read " + name +
         " as it is today (2026)\" on Vemtrix Settings, then press Download Sections and Cities... there.";
}

std::string FailedSearchLine(const FailedSearch& failed) {
  return failed.term + " in " + failed.section + " in " + failed.city + ": " + (failed.asked ? "" : "not asked: ") +
         FailureText(failed.reason);
}

std::vector<std::string> FailedSearchLines(const std::vector<FailedSearch>& failed) {
  std::vector<std::string> lines;
  // Two passes over the list, asked first, keep each group in the order of failed.
  for (const bool asked : {true, false}) {
    for (const FailedSearch& search : failed) {
      if (search.asked == asked) lines.push_back(FailedSearchLine(search));
    }
  }
  return lines;
}

std::string FailedSearchesText(const RunSummary& summary, std::size_t shown) {
  if (summary.failed.empty()) return "No search failed in the last run.";
  const std::vector<std::string> lines = FailedSearchLines(summary.failed);
  // Since asked lines come first, this count is also the index of the first unasked line.
  const auto asked = static_cast<std::size_t>(
      std::count_if(summary.failed.begin(), summary.failed.end(), [](const FailedSearch& f) { return f.asked; }));
  std::string text = "Searches that failed in the last run:\r\n";
  for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
    // The i > 0 test means no blank line leads the box when no search was asked. With 2 asked and
    // 1 not, the blank line comes before the third line.
    if (i == asked && i > 0) text += "\r\n";  // the searches not asked stand apart
    text += "\r\n" + lines[i];
  }
  // With 12 lines and shown 10, this adds "... and 2 more.".
  if (lines.size() > shown) text += "\r\n... and " + std::to_string(lines.size() - shown) + " more.";
  return text;
}

}  // namespace vemtrix
