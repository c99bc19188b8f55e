// vemtrix-cli: the maintainers' tool. It runs the program's own engine
// headless, so one can see what the scanners make of a site's page when a
// site changes, and drive searches without the window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>
#endif

#include "catalogs/catalog_files.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/settings.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"
#include "output/saved_search.h"
#include "platform/platform.h"
#include "tools/cli/cli.h"

namespace vemtrix::cli {
namespace {

// One subcommand: the name matched against argv[1], the function main hands the parsed arguments
// to, and the line UsageText prints for it. The function's return value becomes the process's exit
// status.
struct Command {
  const char* name;
  int (*run)(const Arguments&);
  const char* usage;
};

// This table both dispatches and documents. main runs the first entry whose name equals the
// command, and UsageText prints every usage in this order, so a new command needs only a row here.
const Command kCommands[] = {
    {"parse", RunParse,
     "parse --host HOST --term TERM --file PAGE [--section CODE] [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]..."},
    {"query", RunQuery,
     "query --host HOST --term TERM --section CODE [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]... [--connect-to ADDR:PORT[,TLSPORT]]"},
    {"path", RunPath, "path --host HOST --term TERM --section CODE [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]..."},
    {"search", RunSearch,
     "search --terms TERMS --cities LIST --sections LIST [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]... "
     "[--connect-to ADDR:PORT[,TLSPORT]] [--deep] [--no-retry-wait] [--time-cap SECONDS]\n"
     "  vemtrix-cli search --vem FILE [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]... "
     "[--connect-to ADDR:PORT[,TLSPORT]] [--deep] [--no-retry-wait] [--time-cap SECONDS]\n"
     "    either form also: [--new-only] [--repeat MINUTES [--runs N]] [--leave-out \"WORD, WORD\"]\n"
     "    and [--alert-kind ntfy|discord|slack|telegram [--alert-chat ID]] (address: VEMTRIX_ALERT_URL)\n"
     "    and [--mail-to ADDRESS --smtp HOST:PORT [--smtp-starttls|--smtp-tls] [--smtp-user USER]]"
     " (password: VEMTRIX_SMTP_PASSWORD)"},
    {"deep", RunDeep,
     "deep --link URL [--catalogs DIR] [--settings FILE] [--set KEY=VALUE]... [--connect-to ADDR:PORT[,TLSPORT]] [--no-retry-wait] "
     "[--time-cap SECONDS]"},
    {"export", RunExport,
     "export --vem FILE --csv OUT | --html OUT [--scope all|new|filter:TEXT] [--price-from N] [--price-to N] "
     "[--settings FILE] [--set KEY=VALUE]... [--catalogs DIR]"},
    {"catalogs", RunCatalogs, "catalogs --dir DIR"},
    {"harvest-catalogs", RunHarvestCatalogs, "harvest-catalogs --dir DIR [--connect-to ADDR:PORT[,TLSPORT]] [--unresolved DOMAIN,...] [--no-retry-wait]"},
};

// Options that take no value.
const char* const kSwitches[] = {"deep", "no-retry-wait", "new-only", "smtp-starttls", "smtp-tls"};

// main uses this to decide whether the next argument is this option's value or a new option. A
// value-less option left out of kSwitches would swallow the argument after it.
bool IsSwitch(const std::string& name) {
  for (const char* s : kSwitches) {
    if (name == s) return true;
  }
  return false;
}

}  // namespace

// Each usage gets the "  vemtrix-cli " prefix and a newline. The search entry's embedded line
// breaks carry its continuation lines.
std::string UsageText() {
  std::string text = "usage:\n";
  for (const Command& c : kCommands) text += std::string("  vemtrix-cli ") + c.usage + "\n";
  return text;
}

// Whether an argument asks for help where a command or an option's name stands.
bool AsksForHelp(const std::string& argument) {
  return argument == "--help" || argument == "-h" || argument == "help";
}

// Help goes to standard output with exit status 0, unlike Usage, which writes to standard error
// and returns 2.
int Help() {
  Print(UsageText());
  std::fflush(stdout);
  return 0;
}

// Callers either store the 2 in status or return it straight from main.
int Usage(const std::string& problem) {
  std::cerr << "vemtrix-cli: " << problem << "\n" << UsageText();
  return 2;
}

// Fails on the first option or switch not in allowed, on any --set when "set" is not allowed, or
// on a required name missing from options. On failure it prints usage, sets status to 2 and
// returns false. Required names are looked up only among valued options, so a switch can never be
// required. Example: with allowed {"dir"}, "--dir x --deep" fails on "deep".
bool CheckOptions(const Arguments& args, const std::vector<std::string>& allowed,
                  const std::vector<std::string>& required, int& status) {
  auto known = [&allowed](const std::string& name) {
    for (const std::string& a : allowed) {
      if (a == name) return true;
    }
    return false;
  };
  for (const auto& [name, value] : args.options) {
    if (!known(name)) {
      status = Usage("unknown option --" + name);
      return false;
    }
  }
  for (const std::string& flag : args.flags) {
    if (!known(flag)) {
      status = Usage("unknown option --" + flag);
      return false;
    }
  }
  // --set lines live in args.sets, not in options, so they need a check of their own.
  if (!args.sets.empty() && !known("set")) {
    status = Usage("--set is not taken by " + args.command);
    return false;
  }
  for (const std::string& name : required) {
    if (!args.options.count(name)) {
      status = Usage("missing --" + name);
      return false;
    }
  }
  return true;
}

// An option given with an empty value returns that empty value, not the fallback.
std::string Option(const Arguments& args, const std::string& name, const std::string& fallback) {
  auto found = args.options.find(name);
  return found == args.options.end() ? fallback : found->second;
}

bool HasFlag(const Arguments& args, const std::string& name) {
  for (const std::string& flag : args.flags) {
    if (flag == name) return true;
  }
  return false;
}

bool ApplySets(const Arguments& args) {
  std::string settingsText;
  if (args.options.count("settings")) {
    platform::FileProblem problem = platform::FileProblem::None;
    if (!platform::ReadWholeFile(args.options.at("settings"), settingsText, &problem)) {
      std::cerr << "vemtrix-cli: could not read " << args.options.at("settings") << ": "
                << platform::FileProblemText(problem) << "\n";
      return false;
    }
  } else {
    // As the program reads its own beside its catalogs; none there is the
    // defaults. Every command reads a site as the folder's settings say, so
    // a deep scan or a query of one search reads it as the search would.
    std::string folder = Option(args, "catalogs", platform::ProgramDirectory());
    // Adds a separator so "C:\data" and "C:\data\" both name C:\data\vemtrix.ini. An empty folder
    // stays empty, which reads vemtrix.ini relative to the working directory.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    platform::FileProblem problem = platform::FileProblem::None;
    if (!platform::ReadWholeFile(folder + "vemtrix.ini", settingsText, &problem) &&
        problem != platform::FileProblem::Missing) {
      std::cerr << "vemtrix-cli: could not read " << folder << "vemtrix.ini: " << platform::FileProblemText(problem)
                << "\n";
      return false;
    }
  }
  // The line break keeps the first --set line from joining a last file line that had no ending.
  // main has already stored each --set in the "KEY: VALUE" form.
  settingsText = TextOfFileBytes(settingsText) + "\r\n";
  for (const std::string& line : args.sets) settingsText += line + "\r\n";
  AppSettings() = ParseSettingsText(settingsText);
  SetGoneSites(AppSettings().GoneSites);
  return true;
}

// Both lists of problems are printed, but only read problems make this return false, so the others
// act as warnings.
bool LoadCliCatalogs(const Arguments& args) {
  LoadCatalogsFrom(Option(args, "catalogs", platform::ProgramDirectory()));
  for (const std::string& problem : CatalogProblems()) std::cerr << "vemtrix-cli: " << problem << "\n";
  for (const std::string& problem : CatalogReadProblems()) std::cerr << "vemtrix-cli: " << problem << "\n";
  return CatalogReadProblems().empty();
}

bool ApplyTestLimits(const Arguments& args, int& status) {
  if (args.options.count("time-cap")) {
    const std::string& text = args.options.at("time-cap");
    int seconds = std::atoi(text.c_str());
    // atoi alone would accept "5s" as 5, so the digit check rejects any non-digit. Example: "90"
    // passes and sets a 90000 ms cap, while "5s" and "4000" fail.
    if (seconds <= 0 || seconds > 3600 || text.find_first_not_of("0123456789") != std::string::npos) {
      status = Usage("--time-cap needs a number of seconds (1 to 3600)");
      return false;
    }
    SetHttpTimeCap(seconds * 1000);
  }
  if (HasFlag(args, "no-retry-wait")) {
    // Sleeps become no-ops and the hold after a block drops to 1 ms, so retries run back to back.
    platform::SetSleepForTesting([](int) {});
    SetBlockedHoldMs(1);  // the hold after a 403 is a wait too
  }
  return true;
}

// Raises MaxResults so the store can hold the saved results plus room more, capped at
// kMaxMaxResults. It never lowers MaxResults, and a negative count leaves it untouched. Example:
// 900 saved results, room 500 and MaxResults 1000 give 1400.
void SizeStoreForSavedSearch(const std::string& path, std::int32_t room) {
  std::int64_t results = CountSavedResults(path, AppSettings().DiscardSearches != 0);
  if (results < 0) return;
  std::int64_t wanted = std::min<std::int64_t>(results + room, kMaxMaxResults);
  if (wanted > AppSettings().MaxResults) AppSettings().MaxResults = static_cast<std::int32_t>(wanted);
}

// --connect-to ADDR:PORT[,TLSPORT]: plain connections to ADDR:PORT, https
// ones to ADDR:TLSPORT (without it, to ADDR on their own port).
bool ApplyConnectTo(const Arguments& args, int& status) {
  // --unresolved DOMAINS: hosts of these domains do not resolve (a site that is gone).
  if (args.options.count("unresolved")) SetHttpUnresolvedDomains(args.options.at("unresolved"));
  if (!args.options.count("connect-to")) return true;
  std::string target = args.options.at("connect-to");
  int tlsPort = 0;
  // The optional ",TLSPORT" is split off first, so the colon search below sees only ADDR:PORT.
  const std::size_t comma = target.find(',');
  if (comma != std::string::npos) {
    tlsPort = std::atoi(target.c_str() + comma + 1);
    target.resize(comma);
    if (tlsPort <= 0 || tlsPort > 65535) {
      status = Usage("--connect-to needs ADDR:PORT or ADDR:PORT,TLSPORT");
      return false;
    }
  }
  std::size_t colon = target.rfind(':');
  int port = colon == std::string::npos ? 0 : std::atoi(target.c_str() + colon + 1);
  if (colon == std::string::npos || colon == 0 || port <= 0 || port > 65535) {
    status = Usage("--connect-to needs ADDR:PORT or ADDR:PORT,TLSPORT");
    return false;
  }
  SetHttpConnectTo(target.substr(0, colon), port, tlsPort);
  return true;
}

// Keeps a value on one line. Backslash, tab, CR and LF each become a two-character escape, and a
// real backslash is doubled, so the escapes cannot be confused with text. Example: a real tab
// between a and b comes out as "a\tb".
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// Splits path into folder and name, drops one ".vem" suffix, and makes the folder the program
// directory, where LoadSearch then finds the search by name. Later ProgramDirectory calls see that
// folder too. Example: "runs/cars.vem" gives folder "runs" and name "cars", while a bare
// "cars.vem" uses ".".
bool OpenSavedSearch(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // The size > 4 test keeps a file named just ".vem" unchanged.
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".vem") == 0) file.resize(file.size() - 4);
  platform::SetProgramDirectory(folder);
  // A name that CleanSearchName would change is refused rather than loaded under a different name.
  if (CleanSearchName(file) != file) {
    std::cerr << "vemtrix-cli: " << path << ": a saved search's name cannot hold . * ? / \\ \" : < > |\n";
    return false;
  }
  return LoadSearch(file, false, AppSettings());
}

// With binary streams set in main, these bytes reach stdout without line-ending translation.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

namespace {

// Whole lines to standard error in one write each, one thread at a time: the
// workers' lines never run into each other.
void PrintLines(const std::string& lines) {
  // The static mutex is shared by every thread. Flushing while still holding it sends each block
  // out before another thread writes.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ConsoleFrontend::ShowRequestLine(const std::string& text) {
  if (!text.empty()) PrintLines(text + "\n");
}

void ConsoleFrontend::ShowWorkerRow(WorkerBlock block, int slot, const std::string& text, WorkerLight, SiteId) {
  if (text.empty()) return;
  // Example: slot 2 of the search block with "fetching" prints "[search 2] fetching".
  PrintLines((block == WorkerBlock::Search ? "[search " : "[deep ") + std::to_string(slot) + "] " + text + "\n");
}

// All of it goes out in one PrintLines call, so worker lines cannot land between the summary and
// its "failed:" lines.
void ConsoleFrontend::ShowRunSummary(const RunSummary& summary) {
  std::string text = RunSummaryText(summary, SummaryHints::CommandLine) + "\n";
  for (const std::string& line : FailedSearchLines(summary.failed)) text += "  failed: " + line + "\n";
  PrintLines(text);
}

// Nobody can answer at a console, so the message is printed and answered automatically: Ok for an
// Ok-only box and No for every other button set. Yes/no prompts therefore take their negative
// branch, and the icon and modality are ignored.
MessageAnswer ConsoleFrontend::ShowMessage(const std::string& caption, const std::string& text, MessageIcon,
                                           MessageButtons buttons, MessageModality) {
  PrintLines(caption + ": " + text + "\n");
  return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

}  // namespace vemtrix::cli

namespace {

// The arguments in UTF-8, as all the program's text (Windows hands main its
// code page's bytes: the wide command line is read instead).
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  // If splitting the wide command line fails, argv's bytes are used as they are.
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(vemtrix::platform::WideToUtf8(wide[i]));
    // Freed only after every string has been copied out of the array.
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

// Collects "--name value" pairs into options, switches into flags and each --set into sets, then
// dispatches to the matching command's function.
int main(int count, char** arguments) {
  using namespace vemtrix::cli;
  // Done before any output, so Print's bytes are not translated.
  vemtrix::platform::UseBinaryStandardStreams();
  const std::vector<std::string> argv = Utf8Arguments(count, arguments);
  const int argc = static_cast<int>(argv.size());
  if (argc < 2) return Usage("no command given");
  Arguments args;
  args.command = argv[1];
  if (AsksForHelp(args.command)) return Help();
  for (int i = 2; i < argc; ++i) {
    std::string name = argv[i];
    if (AsksForHelp(name)) return Help();  // an option's value "help" is read as the value
    // Values are consumed together with their names below, so only option names reach this check.
    if (name.rfind("--", 0) != 0) return Usage("unexpected argument: " + name);
    name = name.substr(2);
    if (IsSwitch(name)) {
      args.flags.push_back(name);
      continue;
    }
    // A valued option given as the last argument has nothing left to take.
    if (i + 1 >= argc) return Usage("--" + name + " needs a value");
    std::string value = argv[++i];
    if (name == "set") {
      std::size_t equals = value.find('=');
      if (equals == std::string::npos || !vemtrix::IsSettingsKey(value.substr(0, equals))) {
        return Usage("--set needs KEY=VALUE with a settings key: " + value);
      }
      // Stored in the "KEY: VALUE" form, which ApplySets appends to the settings text. Only the
      // first '=' splits, so "A=b=c" becomes "A: b=c".
      args.sets.push_back(value.substr(0, equals) + ": " + value.substr(equals + 1));
    } else {
      // A repeated option overwrites the earlier one: "--host a --host b" keeps b.
      args.options[name] = value;
    }
  }
  for (const Command& c : kCommands) {
    if (args.command == c.name) return c.run(args);
  }
  return Usage("unknown command: " + args.command);
}
