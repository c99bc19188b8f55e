/*
 * Reads the catalogs and settings at start-up and stores what a catalog download found in the
 * settings, passing the settings' gone sites on to the site layer after each read.
 */
#include "commands/start_up.h"

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "core/settings.h"
#include "harvest/sites.h"

namespace vemtrix {

void LoadSettingsAndCatalogs() {
  LoadCatalogs();
  LoadSettings();
  SetGoneSites(AppSettings().GoneSites);
}

bool StoreHarvestFindings() {
  LoadSettings();
  const bool changed = ApplyHarvestFindings(LastHarvestFindings(), AppSettings());
  SetGoneSites(AppSettings().GoneSites);
  // Unchanged settings need no rewrite and count as stored.
  if (!changed) return true;
  return RewriteSettingsFile();
}

}  // namespace vemtrix
