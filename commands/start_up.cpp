#include "commands/start_up.h"

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "core/settings.h"

namespace vemtrix {

void LoadSettingsAndCatalogs() {
  LoadCatalogs();
  LoadSettings();
}

bool StoreHarvestFindings() {
  LoadSettings();
  if (!ApplyHarvestFindings(LastHarvestFindings(), AppSettings())) return true;
  return RewriteSettingsFile();
}

}  // namespace vemtrix
