// The deep scan: downloads the page of every ad without a full text and
// stores the text cut from it, on up to MaxThreads2 workers started one
// second apart by a launcher. The Deep Scan command that starts one is
// StartOrStopDeepScan (commands/search_commands.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/settings.h"
#include "harvest/ad_text.h"
#include "harvest/site_pace.h"

namespace vemtrix {

// 1 exactly while a launcher or a worker of a deep scan runs (set by the
// scan itself as they start and end; nothing else writes it).
extern std::atomic<std::int32_t> DeepScanActive;
// Abort DS, which asks the workers to stop, is harvest/run_control.h's.

// What a deep scan reads from the settings, copied when it starts.
struct DeepScanSettings {
  bool overrideRss = true;
  bool audioPrompts = false;
  int maxThreads = 4;
  std::string userAgent = kDefaultUserAgent;
  // Started by a search run's workers: the run's Abort (StopSearchRun) stops it
  // too, as Abort DS does.
  bool partOfSearchRun = false;
  // The sites' layouts and paces (site_pace.h): an ad page that declares no
  // charset is read in the one of its site's layout.
  QueryOptions query;
  // A watched search (RepeatSearch on) runs unattended: an ad page given up
  // shows no box and says nothing, so nothing waits for an answer.
  bool quietGiveUps = false;

  bool operator==(const DeepScanSettings&) const = default;
};
DeepScanSettings DeepScanSettingsFrom(const Settings& settings);

// The largest ad page the deep scan reads (real ones are tens of
// kilobytes): a larger page counts as a failed attempt, so no padding or
// stray download is ever kept as an ad's text.
inline constexpr std::size_t kDeepScanMaxPageBytes = 1024 * 1024;

// The address of an ad's page, read from its link. False when the link
// is no web address or its host is none of the sites' own (an address such as
// "127.0.0.1", another domain): such a link is never fetched, whatever its
// name resolves to.
bool AdLinkTarget(const std::string& link, WebAddress& page);
// Why such a link was not fetched.
inline constexpr const char* kNotSiteOwnAddress = "not the site's own address";

// One download of an ad's page, judged: the expiry notice is taken whatever
// the status, and so is a redirect that says the ad was removed (Kijiji
// today); otherwise a failed download (HttpFailed), a status other than
// 200 or a text under 50 characters is a failed attempt. stop ends the
// download early (HttpGet); a paced host is asked at paceMs, its 429s waited
// out with waitOut (PacedHttpGet). The page is read in UTF-8
// (ResponseInUtf8), in undeclared when it declares no charset.
struct AdPageAttempt {
  bool ok = false;
  AdText ad;
  Failure problem;  // why the attempt failed
  bool hopeless = false;  // the site asked for longer waits than are given: no retry
};
AdPageAttempt FetchAdPage(const WebAddress& page, const std::string& userAgent,
                          const std::function<bool()>& stop = {}, int paceMs = kUnpaced,
                          const std::function<bool(int seconds)>& waitOut = {},
                          PageCharset undeclared = PageCharset::Windows1252);

// An ad's text with the deep scan's retries: up to five attempts with the
// 25 to 35 second countdowns on deep-scan row slot, then the give-up message
// (counted in DeepScanAdsGivenUp). Abort DS (and, for a scan that is part
// of a search run, Abort) ends it early, without a message.
//
// At the layouts of today a page answered 404 or 410 is the ad removed, at
// once (the expiry notice); the countdowns name what happened ("the site
// answered 500 (HOST)... Restarting in N", "no answer (HOST)..."), and a
// page given up shows no box (the scan tells them all at its end) and says
// why in givenUpFor.
enum class AdDownload { Done, Failed, Aborted };
AdDownload DownloadAdText(int slot, const WebAddress& page, const DeepScanSettings& settings, AdText& ad,
                          Failure* givenUpFor = nullptr);
// What went wrong with an ad's page, as a worker row and the end of a scan
// tell it: "the site answered 404" for an answer, else FailureText's words.
std::string AdPageProblemText(const Failure& problem);

// Starts a launcher thread: it starts a worker for every free slot, one
// second apart. The Deep Scan command and search workers call it (the
// latter after each ad they add). While a launcher with the same settings
// runs, that one goes over the slots again instead, so a search adding
// hundreds of ads does not start hundreds of threads.
void StartDeepScanLauncher(const DeepScanSettings& settings);
// Launcher threads started since the program started (for tests).
extern std::atomic<std::int32_t> DeepScanLaunchersStarted;

// What the current or last deep scan did with the rows it took: texts
// stored, ads found removed, rows given up (their pages could not be had).
struct DeepScanTally {
  std::int32_t texts = 0;
  std::int32_t removed = 0;
  std::int32_t failed = 0;
};
DeepScanTally LastDeepScanTally();
// At the layouts of today a page that fails after its attempts counts in
// failed and the scan goes on; at its end one box (none for a watched
// search's scan) lists the pages given up with why. At the 2009 layouts the
// worker shows its box and stops, as it always did. A page given up is not
// taken again by the same scan.
// "Deep scan: N texts, K removed, F failed": the status bar's line at the end
// of a scan that ran while no search did (a watched search's run summary
// stands instead).
std::string DeepScanSummaryText(const DeepScanTally& tally);

// Waits until no launcher and no worker is running (for tools and tests).
void WaitForDeepScanEnd();

}  // namespace vemtrix
