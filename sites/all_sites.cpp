// The list of sites the engine reaches through core/site_interface.h: each
// site's entry is defined in its own folder. Adding a site is its folder and
// one line here.
#include "core/site_interface.h"

namespace vemtrix {

extern const SiteInfo kCraigslistSite;
extern const SiteInfo kKijijiSite;
extern const SiteInfo kBackpageSite;
extern const SiteInfo kDaypeSite;

// Recognition order matters: a host is the first site whose label it holds.
const SiteInfo* const kSites[kSiteCount] = {&kCraigslistSite, &kKijijiSite, &kBackpageSite, &kDaypeSite};

}  // namespace vemtrix
