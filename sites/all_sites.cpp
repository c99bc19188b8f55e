// The table of sites the engine reaches through core/site_interface.h, made
// from the list in core/site_id.h: each site's entry is defined in its own
// folder. Adding a site is its folder and one line in that list.
#include "core/site_interface.h"

namespace vemtrix {

#define VEMTRIX_SITE_ENTRY(name) extern const SiteInfo k##name##Site;
VEMTRIX_SITES(VEMTRIX_SITE_ENTRY)
#undef VEMTRIX_SITE_ENTRY

#define VEMTRIX_SITE_ADDRESS(name) &k##name##Site,
const SiteInfo* const kSites[kSiteCount] = {VEMTRIX_SITES(VEMTRIX_SITE_ADDRESS)};
#undef VEMTRIX_SITE_ADDRESS

}  // namespace vemtrix
