// search and deep: a whole search run (and deep scan) headless, and the
// text of one ad page.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_walk.h"
#include "catalogs/search_plan.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/frontend.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "core/text.h"
#include "harvest/ad_text.h"
#include "harvest/alerts.h"
#include "harvest/deep_scan.h"
#include "harvest/http_get.h"
#include "harvest/run_control.h"
#include "harvest/search_run.h"
#include "platform/platform.h"
#include "tools/cli/cli.h"

namespace vemtrix::cli {

namespace {

// Ctrl-C: the run under way is aborted (and then saved), and no further run
// starts. Set while a run was under way, the exit status is 130.
std::atomic<int> interrupted{0};
std::atomic<int> runUnderWay{0};
std::atomic<int> interruptedRun{0};

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  if (runUnderWay != 0) interruptedRun = 1;
  StopAllRuns();
}

// The console of a search: once a run's summary is out (and no deep scan
// follows it), the run is over for Ctrl-C, which then ends the watch as in
// the wait, not the run; the summary comes before the run's threads have
// told the command so.
class SearchConsole : public ConsoleFrontend {
 public:
  explicit SearchConsole(bool deepScanFollows) : deepScanFollows_(deepScanFollows) {}
  void ShowRunSummary(const RunSummary& summary) override {
    if (!deepScanFollows_) runUnderWay = 0;
    ConsoleFrontend::ShowRunSummary(summary);
  }

 private:
  const bool deepScanFollows_;
};

// The status of a shell command that Ctrl-C stopped.
constexpr int kExitInterrupted = 130;

// How long the end waits for the threads of the work at most.
constexpr int kEndOfWorkWaitMs = 10000;

// How long one minute of --repeat lasts: 60 seconds, or, for tests of the
// repeat that cannot wait minutes, the milliseconds VEMTRIX_CLI_MINUTE_MS names.
int MinuteMs() {
  const char* text = std::getenv("VEMTRIX_CLI_MINUTE_MS");
  int ms = text != nullptr ? std::atoi(text) : 0;
  return ms > 0 ? ms : 60000;
}

// Waits the minutes between two runs; false when Ctrl-C ended the wait.
bool WaitMinutes(int minutes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::int64_t{minutes} * MinuteMs());
  while (interrupted == 0) {
    auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(100)));
  }
  return false;
}

// A whole number from first to last in option name's value (0 when absent);
// -1 (usage printed into status) when it is something else.
int WholeOption(const Arguments& args, const std::string& name, int first, int last, int& status) {
  if (!args.options.count(name)) return 0;
  const std::string& text = args.options.at(name);
  int value = text.size() <= 5 && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                  ? std::atoi(text.c_str())
                  : -1;
  if (value < first || value > last) {
    status = Usage("--" + name + " needs a whole number from " + std::to_string(first) + " to " +
                   std::to_string(last));
    return -1;
  }
  return value;
}

// One row's seven fields, tab-separated, escaped.
void AppendRow(std::string& out, const SearchResult& result) {
  for (int field = 1; field <= kResultFieldCount; ++field) {
    if (field > 1) out += '\t';
    out += Escape(result.Field(field));
  }
}

// Rows first..last of the store, one line each; with onlyNews, not the ads a
// load left out as old that a run found again, and after the new rows the
// rows that got cheaper since the last print, each with an eighth field
// "cheaper (was PRICE)".
void PrintRows(std::int32_t first, std::int32_t last, bool onlyNews) {
  std::string out;
  for (std::int32_t row = first; row <= last; ++row) {
    SearchResult result = Results().Row(row);
    // Reposts and ads a leave-out word left out are no news either.
    if (onlyNews && !Results().IsNews(row)) continue;
    AppendRow(out, result);
    out += '\n';
  }
  if (onlyNews) {
    for (const std::int32_t row : Results().UnseenDropRows()) {
      AppendRow(out, Results().Row(row));
      out += "\tcheaper (was " + PriceText(Results().FormerPrice(row)) + ")\n";
    }
    Results().MarkDropsSeen();
  }
  Print(out);
  std::fflush(stdout);
}

// --alert-kind KIND [--alert-chat ID], the address from VEMTRIX_ALERT_URL
// (it holds the service's secret, so it never shows in the process list):
// where each run's news goes, over the settings'; false (usage printed into
// status) when they do not make an address alerts can go to.
bool ApplyAlertOptions(const Arguments& args, int& status) {
  const bool kind = args.options.count("alert-kind") != 0;
  if (!kind && args.options.count("alert-chat")) {
    status = Usage("--alert-chat goes with --alert-kind");
    return false;
  }
  if (!kind) return true;
  const char* url = std::getenv("VEMTRIX_ALERT_URL");
  if (url == nullptr || *url == '\0') {
    status = Usage("--alert-kind needs the alert address in VEMTRIX_ALERT_URL");
    return false;
  }
  const AlertTarget target{url, Option(args, "alert-kind"), Option(args, "alert-chat")};
  AlertRequest request;
  std::string problem;
  if (!BuildAlertRequest(target, "", request, problem)) {
    status = Usage(problem);
    return false;
  }
  AppSettings().AlertURL = target.url;
  AppSettings().AlertKind = ToLower(target.kind);
  AppSettings().AlertChat = target.chat;
  return true;
}

// --mail-to ADDRESS --smtp HOST:PORT [--smtp-starttls|--smtp-tls]
// [--smtp-user USER], the password from VEMTRIX_SMTP_PASSWORD; false (usage
// printed into status) when they do not go together.
bool ApplyMailOptions(const Arguments& args, int& status) {
  const bool mail = args.options.count("mail-to") != 0;
  const bool starttls = HasFlag(args, "smtp-starttls");
  const bool tls = HasFlag(args, "smtp-tls");
  if (!mail && (args.options.count("smtp") || args.options.count("smtp-user") || starttls || tls)) {
    status = Usage("--smtp, --smtp-starttls, --smtp-tls and --smtp-user go with --mail-to");
    return false;
  }
  if (!mail) return true;
  if (!args.options.count("smtp")) {
    status = Usage("--mail-to needs --smtp HOST:PORT");
    return false;
  }
  if (starttls && tls) {
    status = Usage("--smtp-starttls or --smtp-tls, not both");
    return false;
  }
  Settings& settings = AppSettings();
  settings.MailTo = Option(args, "mail-to");
  settings.SmtpServer = Option(args, "smtp");
  settings.SmtpSecurity = starttls ? "starttls" : tls ? "tls" : "none";
  settings.SmtpUser = Option(args, "smtp-user");
  const char* password = std::getenv("VEMTRIX_SMTP_PASSWORD");
  settings.SmtpPasswordGiven = password != nullptr ? password : "";
  if (!settings.SmtpUser.empty() && settings.SmtpPasswordGiven.empty()) {
    status = Usage("--smtp-user needs the password in VEMTRIX_SMTP_PASSWORD");
    return false;
  }
  return true;
}

// Why a search asks nothing (empty when it asks something): no terms, no
// cities or no sections of the sites searched, or no city and section of
// one site.
std::string NothingToSearch(const SearchInputs& inputs) {
  if (Trim(inputs.Terms).empty()) return "no search terms";
  if (!PlanSearch(inputs, AppSettings()).jobs.empty()) return std::string();
  const bool cities = !Trim(inputs.SelectedCities).empty();
  const bool sections = !Trim(inputs.SelectedSections).empty();
  if (!cities && !sections) return "no cities and no sections on any site searched";
  if (!cities) return "no cities on any site searched";
  if (!sections) return "no sections on any site searched";
  return "no city and section of the same site searched";
}

}  // namespace

int RunSearch(const Arguments& args) {
  int status = 0;
  const bool saved = args.options.count("vem") != 0;
  if (!CheckOptions(args,
                    {"terms", "cities", "sections", "catalogs", "set", "settings", "connect-to", "deep", "vem", "no-retry-wait",
                     "time-cap", "new-only", "repeat", "runs", "alert-kind", "alert-chat", "leave-out",
                     "mail-to", "smtp", "smtp-starttls", "smtp-tls", "smtp-user"},
                    saved ? std::vector<std::string>{} : std::vector<std::string>{"terms", "cities", "sections"},
                    status) ||
      !ApplyConnectTo(args, status) || !ApplyTestLimits(args, status)) {
    return status;
  }
  if (saved && (args.options.count("terms") || args.options.count("cities") || args.options.count("sections"))) {
    return Usage("--vem takes the terms, cities and sections from the saved search");
  }
  if (args.options.count("runs") && !args.options.count("repeat")) return Usage("--runs goes with --repeat");
  const int repeatMinutes = WholeOption(args, "repeat", kMinRepeatMinutes, kMaxRepeatMinutes, status);
  const int runs = WholeOption(args, "runs", 1, 99999, status);
  if (repeatMinutes < 0 || runs < 0) return status;
  const bool repeating = repeatMinutes > 0;
  // Repeated runs print what each run found new, as it comes.
  const bool newOnly = HasFlag(args, "new-only") || repeating;

  if (!ApplySets(args)) return kExitFileProblem;
  if (!ApplyAlertOptions(args, status) || !ApplyMailOptions(args, status)) return status;
  if (!LoadCliCatalogs(args)) return kExitFileProblem;
  // The whole file and a run's worth of new results: a run of a saved search
  // must not drop what the file holds.
  if (saved) SizeStoreForSavedSearch(Option(args, "vem"), AppSettings().MaxResults);
  Results().Create();

  // The automatic deep scan the settings ask for follows each run as --deep does.
  SearchConsole console(HasFlag(args, "deep") || AppSettings().AutoDeepScan != 0);
  SetFrontend(&console);
  SearchInputs inputs{Option(args, "cities"), Option(args, "sections"), Option(args, "terms")};
  {
    // A Kijiji province or region the catalog walk replaced by the places
    // below it is searched through them, as its tick in the window is.
    std::string folder = Option(args, "catalogs", platform::ProgramDirectory());
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    inputs.SelectedCities = WithCatalogWalkPlacesBelow(inputs.SelectedCities, folder);
  }
  // One watch of a file at a time: a second would run every search twice
  // and save over the first one's results.
  platform::FileLock watchLock;
  if (saved && repeating && !watchLock.Acquire(Option(args, "vem") + ".lock")) {
    SetFrontend(nullptr);
    std::cerr << "vemtrix-cli: " << Option(args, "vem") << " is watched by another Vemtrix\n";
    return kExitFileProblem;
  }
  if (saved && !OpenSavedSearch(Option(args, "vem"))) {
    SetFrontend(nullptr);
    return kExitFileProblem;
  }
  if (saved && CurrentSearchPartlyLoaded()) {
    SetFrontend(nullptr);
    std::cerr << "vemtrix-cli: the saved search holds more results than the results list can "
                 "(at most " << FormatCount(kMaxMaxResults) << "); it is left as it was\n";
    return kExitFileProblem;
  }
  if (saved) inputs = SelectionsFromCatalogs(CurrentSearch().terms, AppSettings());
  // --leave-out "word, word": the search's words from now on (a saved
  // search keeps them in its file); an empty value takes them away.
  if (args.options.count("leave-out")) {
    CurrentSearch().leaveOut = std::string(Trim(Option(args, "leave-out")));
    Dirty = 1;
  }
  if (const std::string nothing = NothingToSearch(inputs); !nothing.empty()) {
    SetFrontend(nullptr);
    std::cerr << "vemtrix-cli: nothing to search: " << nothing << "\n";
    return 2;
  }
  // A watch keeps the ads its deep scans find removed in the file, so that a
  // later watch does not take them for new when the site's list still shows them.
  if (repeating) Results().KeepRemovedInFile();
  std::signal(SIGINT, OnInterrupt);

  for (int run = 1;; ++run) {
    const std::int32_t rowsBefore = Results().Count();
    const std::int32_t overflowsBefore = OverflowsReported;
    const std::int32_t givenUpBefore = SearchJobsGivenUp + DeepScanAdsGivenUp;
    runUnderWay = 1;
    bool started = StartSearchRun(inputs, AppSettings());
    if (started) WaitForSearchRunEnd();
    // The automatic deep scan (AutoDeepScan) ends before anything is saved;
    // --deep then scans what it left, a start and never a stop.
    if (started) WaitForDeepScanEnd();
    if (started && HasFlag(args, "deep") && interrupted == 0) {
      StartDeepScan(AppSettings());
      WaitForDeepScanEnd();
    }
    runUnderWay = 0;
    // Saved back to the file read, with the new results, as Go! and then
    // Save would: never to another file named after the search inside it.
    bool savedBack = !saved || !started || SaveSearchBack();
    if (!started) {
      std::cerr << "vemtrix-cli: the search run could not start\n";
      status = kExitFileProblem;
      break;
    }
    if (!savedBack && !repeating) {
      status = kExitFileProblem;
      break;
    }
    const std::int32_t count = Results().Count();
    PrintRows(newOnly ? rowsBefore + 1 : 1, count, newOnly);
    if (!newOnly) Print(std::to_string(count) + " results\n");
    // The status of the run just done: with --repeat, the last run's is given.
    status = !savedBack                              ? kExitFileProblem
             : OverflowsReported != overflowsBefore ? kExitOverflow
             : SearchJobsGivenUp + DeepScanAdsGivenUp != givenUpBefore ? kExitGaveUp
                                                                         : kExitDone;
    if (!repeating || interrupted != 0 || (runs > 0 && run >= runs)) break;
    if (!WaitMinutes(repeatMinutes)) break;
  }
  // Every thread of the work ends before what it uses goes (this console, the
  // store, the settings): stopped, each ends within a second. One that does
  // not (it never should) is left running, and the program leaves without
  // destroying anything under it.
  if (!EndAllWork(kEndOfWorkWaitMs)) {
    std::cerr << "vemtrix-cli: the search's threads did not end; leaving them\n";
    std::fflush(nullptr);
    std::_Exit(interruptedRun != 0 ? kExitInterrupted : status);
  }
  SetFrontend(nullptr);
  std::signal(SIGINT, SIG_DFL);
  return interruptedRun != 0 ? kExitInterrupted : status;
}

int RunDeep(const Arguments& args) {
  int status = 0;
  if (!CheckOptions(args, {"link", "catalogs", "set", "settings", "connect-to", "no-retry-wait", "time-cap"}, {"link"}, status) ||
      !ApplyConnectTo(args, status) || !ApplyTestLimits(args, status)) {
    return status;
  }
  if (!ApplySets(args)) return kExitFileProblem;
  if (!LoadCliCatalogs(args)) return kExitFileProblem;
  WebAddress page;
  if (!AdLinkTarget(Option(args, "link"), page)) {
    std::cerr << "vemtrix-cli: the ad's page was not fetched: " << kNotSiteOwnAddress << "\n";
    return kExitGaveUp;
  }

  // The deep scan's own download of one ad: its judgement, its retries and
  // its give-up message.
  ConsoleFrontend console;
  SetFrontend(&console);
  AllowDeepScan();
  AdText ad;
  Failure why;
  AdDownload outcome = DownloadAdText(1, page, DeepScanSettingsFrom(AppSettings()), ad, &why);
  SetFrontend(nullptr);
  if (outcome != AdDownload::Done) {
    const std::string reason = outcome == AdDownload::Failed ? AdPageProblemText(why) : std::string();
    std::cerr << "vemtrix-cli: the ad's page could not be downloaded" << (reason.empty() ? "" : ": " + reason) << "\n";
    return kExitGaveUp;
  }
  Print(Escape(ad.text) + "\n" + (ad.date.empty() ? std::string() : ad.date + "\n"));
  return kExitDone;
}

}  // namespace vemtrix::cli
