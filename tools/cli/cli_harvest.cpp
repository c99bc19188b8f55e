// harvest-catalogs: the first-run catalog download headless. The nine files
// go into the given folder and the harvest log to standard output.
#include <cstdio>
#include <iostream>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/catalog_walk.h"
#include "commands/start_up.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tools/cli/cli.h"

namespace vemtrix::cli {
namespace {

// The log streams to standard output as the run appends it; the button's
// caption (each step's title, then the outcome) goes to standard error.
class HarvestConsole : public HarvestView {
 public:
  void LogAppended(const std::string& text) override {
    Print(text);
    std::fflush(stdout);
  }
  void ButtonCaption(const std::string& caption) override { std::cerr << "[" << caption << "]\n"; }
  void ButtonsEnabled(bool, bool) override {}
  void SiteChanged(SiteId) override {}
};

// The walk a first run left to go on after it (Kijiji's sections and cities
// below the first level), in the foreground: its progress to standard
// error, one line a page. It asks at the site's pace, as the program does.
int ContinueWalk(const std::string& userAgent) {
  const bool done = ContinueCatalogWalk(
      userAgent, [] { return false; },
      [](const CatalogWalkProgress& progress) { std::cerr << CatalogWalkStatusText(progress) << "\n"; });
  if (done) return kExitDone;
  std::cerr << "vemtrix-cli: the walk stopped before its end; run harvest-catalogs again to go on with it\n";
  return kExitFileProblem;
}

}  // namespace

int RunHarvestCatalogs(const Arguments& args) {
  int status = 0;
  if (!CheckOptions(args, {"dir", "connect-to", "unresolved", "no-retry-wait"}, {"dir"}, status) ||
      !ApplyConnectTo(args, status) || !ApplyTestLimits(args, status)) {
    return status;
  }
  const std::string folder = Option(args, "dir");
  if (!platform::CreateFolder(folder)) {
    std::cerr << "vemtrix-cli: cannot create the folder " << folder << "\n";
    return kExitFileProblem;
  }
  platform::SetProgramDirectory(folder);
  // As at the program's start: whatever catalogs the folder holds are loaded
  // first (the state lookup of the city step reads the Kijiji cities).
  LoadCatalogsFrom(folder);
  // A walk left by an earlier run goes on where it stopped, as at the program's start.
  if (CatalogWalkPending()) {
    std::cerr << "Going on with the walk of an earlier download\n";
    LoadSettings();
    return ContinueWalk(AppSettings().UserAgent);
  }

  ConsoleFrontend console;
  HarvestConsole view;
  SetFrontend(&console);
  ResetHarvestLog();
  FirstRunResult = 0;
  // The program runs the harvest on a thread of its own (1 MB stack).
  platform::Thread harvester;
  const std::string userAgent = AppSettings().UserAgent;
  if (harvester.Start([userAgent, &view] { HarvestCatalogs(userAgent, view); })) {
    harvester.Join();
  } else {
    HarvestCatalogs(userAgent, view);
  }
  std::fflush(stdout);
  SetFrontend(nullptr);
  // As the program does: the layouts found go into the folder's vemtrix.ini.
  if (FirstRunResult == 1 && !StoreHarvestFindings()) {
    std::cerr << "vemtrix-cli: cannot write " << SettingsFilePath() << "\n";
    return kExitFileProblem;
  }
  // A failed download or a catalog that could not be written.
  if (FirstRunResult != 1) return kExitFileProblem;
  // The files to search with are written; the rest of the walk goes on.
  return CatalogWalkPending() ? ContinueWalk(AppSettings().UserAgent) : kExitDone;
}

}  // namespace vemtrix::cli
