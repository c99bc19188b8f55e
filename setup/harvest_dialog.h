// The first-run catalog download dialog, "Download Sections and Cities": a
// log of the run, the "Begin Download" button that starts it (and ends the
// dialog once the run is over), "Cancel", and a picture of the site being
// harvested. The main window does not exist while it runs.
#pragma once

#include <windows.h>

#include "catalogs/catalog_harvest.h"
#include "ui/logic/control_ids.h"

namespace vemtrix::setup {


// What the log field shows before the run.
inline constexpr const char* kHarvestOpeningText =
    "Warning:\r\nI couldn't find a current list of cities and sections for searching. Please click the button "
    "below to attempt to download them from Craigslist, Kijiji, and other sites now. You will only need to do "
    "this once and the files will be saved in the same directory as the program is running from.";

// What the log field shows when the dialog is opened again from the window.
inline constexpr const char* kHarvestAgainText =
    "Click the button below to download the cities and sections again from Craigslist, Kijiji, and the other "
    "sites. The lists you have now stay in use unless the whole download succeeds; then the new ones replace "
    "them, and what you ticked stays ticked wherever it is still listed.";

// Runs the dialog modally (no owner). While it runs it is the engine's
// front end. Returns when it closes; FirstRunResult then says how the run
// ended (still 0 when the dialog was closed before the run finished).
void ShowHarvestDialog();

// The dialog opened again from the main window (owner): the download keeps
// its catalogs (HarvestOutput::Kept) and the last button reads "Close".
// True when the whole download succeeded; its catalogs are then to be taken
// (ReplaceCatalogsWithDownload). Closed half-way, the download is stopped.
bool ShowHarvestDialogAgain(HWND owner);

// What the dialog gives the harvest to report to (its log, button and
// picture); calls from any thread reach the dialog through its queue.
HarvestView& HarvestDialogView();

// Thread body: shows the magnifier frames of the site HarvestPhase names,
// 250 ms a frame, until HarvestPhase is SiteId::None (noticed within 50 ms),
// then the idle picture. Started by the first site of a run.
void AnimateHarvestSite();

}  // namespace vemtrix::setup
