// The walk a first run left to go on after it (Kijiji's sections and cities
// below the first level), while the window is open: on a thread of its own,
// at the site's pace through the same gate as searches, its progress in the
// status bar and each page's rows added to the trees (ticks kept).
#include <atomic>
#include <string>

#include "catalogs/catalog_walk.h"
#include "commands/catalog_download.h"
#include "core/settings.h"
#include "harvest/run_control.h"
#include "platform/platform.h"
#include "ui/window_state.h"
#include "ui/window_thread.h"

namespace vemtrix::ui {
namespace {

std::atomic<bool> walkStop{false};
platform::Thread walker;
// Rows a page added while a search ran: the trees take them after it.
bool treesOwed = false;

void TakeWalkedRows() {
  if (SearchIsRunning()) {
    treesOwed = true;
    return;
  }
  treesOwed = false;
  MarksFromTrees(false);
  ReloadCatalogsKeepingTicks();
  RefillTrees();
}

}  // namespace

void StartCatalogWalk() {
  if (!CatalogWalkPending() || walker.Joinable()) return;
  walkStop = false;
  HWND window = Main().window;
  const std::string userAgent = AppSettings().UserAgent;
  walker.Start([window, userAgent] {
    const bool done = ContinueCatalogWalk(
        userAgent, [] { return walkStop.load(); },
        [window](const CatalogWalkProgress& progress) {
          const std::string text = CatalogWalkStatusText(progress);
          PostTask(window, [text] {
            ShowStatusText(kStatusRequestPart, text);
            TakeWalkedRows();
          });
        });
    // A walk that stopped on a page it could not have goes on at the next start.
    if (!done && !walkStop.load()) {
      PostTask(window, [] {
        ShowStatusText(kStatusRequestPart, "Kijiji's sections and cities: stopped, to go on at the next start");
      });
    }
  });
}

void CatalogWalkSearchEnded() {
  if (treesOwed) TakeWalkedRows();
}

void StopCatalogWalk() {
  walkStop = true;
  if (walker.Joinable()) walker.Join();
  treesOwed = false;
}

}  // namespace vemtrix::ui
