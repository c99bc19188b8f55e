// Downloading the sections and cities again, from the window: the download
// keeps its catalogs in memory (HarvestOutput::Kept), and only when it
// succeeded do they replace the catalogs in use.
#pragma once

#include <string>

#include "core/settings.h"
#include "core/site_id.h"

namespace vemtrix {

// After a successful HarvestOutput::Kept download: writes each catalog it
// gathered over its file (the safe write), loads the nine catalogs anew with
// the ticks of every row that exists again (a city by its address, whatever its
// scheme; a section as a saved search names it), and puts what the download found out about
// the sites into settings (layouts, gone sites, the user agent). The caller
// saves the settings. False, with problem set and the settings unchanged,
// when the download kept no catalogs or a file could not be written; the
// catalogs are then loaded from the files as they stand.
bool ReplaceCatalogsWithDownload(Settings& settings, std::string& problem);

// Loads the nine catalogs anew from their files (a walk added rows to
// them) with the ticks of every row that exists again.
void ReloadCatalogsKeepingTicks();

// What to ask when the user chooses to read site at layout while its
// catalogs are those of the other layout (so none of its cities could be
// searched): whether to download the sections and cities now. Empty when
// the catalogs in use fit the layout (or hold no city).
std::string LayoutSwitchQuestion(SiteId site, int layout);

}  // namespace vemtrix
