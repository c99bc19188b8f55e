// The one table of sites: the engine reaches a site only through the entry
// Site() gives (its interface is SiteInfo, in sites/site_types.h).
#pragma once

#include <string_view>

#include "core/site_interface.h"

namespace vemtrix {

// The four sites in recognition order (Craigslist, Kijiji, Backpage, Daype).
inline constexpr int kSiteCount = 4;
const SiteInfo* const* AllSites();
// The site's entry; for SiteId::None an entry with empty names and no
// functions.
const SiteInfo& Site(SiteId id);
// The site whose code ("CL", ...) begins text; SiteId::None otherwise.
SiteId SiteOfCode(std::string_view text);

// Whether a site is searched (SearchCraigslist, SearchKijiji, ...).
bool SiteSearched(const Settings& settings, SiteId site);
// The layout a site is read in (kLayout2009 for a site of one layout).
int SiteLayout(const Settings& settings, SiteId site);
int SiteLayout(const QueryOptions& options, SiteId site);

}  // namespace vemtrix
