// The sites by number: the one type every module names a site by. What is
// known about each site is in its folder (sites/<site>/), reached through
// core/site_interface.h.
#pragma once

namespace vemtrix {

// The list of sites, one line each, in recognition order (a host is the
// first site whose label it holds). Each names the site's entry, k<Name>Site,
// which its folder defines; SiteId and the table kSites follow from it.
#define VEMTRIX_SITES(SITE) \
  SITE(Craigslist)          \
  SITE(Kijiji)              \
  SITE(Backpage)            \
  SITE(Daype)

#define VEMTRIX_SITE_ID(name) name,
enum class SiteId { None = 0, VEMTRIX_SITES(VEMTRIX_SITE_ID) };
#undef VEMTRIX_SITE_ID

#define VEMTRIX_SITE_ONE(name) +1
inline constexpr int kSiteCount = 0 VEMTRIX_SITES(VEMTRIX_SITE_ONE);
#undef VEMTRIX_SITE_ONE

}  // namespace vemtrix
