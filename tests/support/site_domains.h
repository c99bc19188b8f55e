// The sites' other domains that the tests' hosts are on (craigslist.ca,
// kijiji.com): a host there is a site's only where the catalogs list a city
// on its domain, as the catalogs of 2009 do.
#pragma once

#include "harvest/sites.h"

namespace vemtrix::testing {

inline void ListTheSitesOtherDomains() {
  NoteListedHost(SiteId::Craigslist, "toronto.craigslist.ca");
  NoteListedHost(SiteId::Kijiji, "losangeles.kijiji.com");
}

}  // namespace vemtrix::testing
