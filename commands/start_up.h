// What the start-up reads before it decides anything.
#pragma once

namespace vemtrix {

// The nine catalogs from ProgramDirectory(), then the settings file.
void LoadSettingsAndCatalogs();

// After a successful catalog download: what it found out about the sites
// (their layouts) goes into the settings file, read afresh first; the file
// is rewritten only when that changes it. False when it could not be written.
bool StoreHarvestFindings();

}  // namespace vemtrix
