// Which site a host belongs to, by the rules of the table of sites (each
// site's label and domain suffixes) and what the catalogs and settings add
// (listed domains, gone sites); and the maker's page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/site_id.h"
#include "core/web_address.h"
#include "core/site_interface.h"

namespace vemtrix {

// The maker's host and its product page (update check, About box).
inline constexpr const char* kMakerHost = "www.quillfen.com";
inline constexpr const char* kMakerPagePath = "/blog/vemtrix/";

// "http://" + the maker's host + the product page's path: the address the
// update check and the About box open in the browser.
std::string MakerPageAddress();
// The maker's home page ("http://" + its host + "/"), shown in the About box.
std::string MakerHomeAddress();

// The site host belongs to: its name (in any letter case; scheme and path
// aside) is one of the site's own domains or a host under one, and its port
// is 80, 443 or none (or one SetTestSitePorts names). A site's own domains:
// its first ("craigslist.org", "kijiji.ca", "backpage.com", "daype.com")
// and, only where the loaded catalogs list a city on it, another of its
// family ("craigslist.ca", "craigslist.co.uk", "kijiji.com"); none while
// the site is gone (SetGoneSites). SiteId::None otherwise. By the name as
// written, never by what it resolves to.
SiteId SiteOfHost(std::string_view host);

// SiteOfHost of an address already read.
SiteId SiteOfAddress(const WebAddress& address);

// The site of an ad's link (a link without a scheme is read as a host and
// path), by SiteOfHost; SiteId::None when it names no host of a site.
SiteId SiteOfLink(std::string_view link);

// The site whose family of domains host is on, listed or not, gone or not
// (its port as SiteOfHost takes it): the catalog download takes the cities
// a site's own pages name on them.
SiteId SiteFamilyOfHost(std::string_view host);
// SiteFamilyOfHost of an address already read.
SiteId SiteFamilyOfAddress(const WebAddress& address);

// The catalogs' part in SiteOfHost: a city table emptied forgets its site's
// listed domains; each city's host loaded adds its domain when it is of the
// site's family.
void ClearListedDomains(SiteId site);
void NoteListedHost(SiteId site, std::string_view host);
// The sites that are gone (codes, "BP,DA", any case): their hosts are
// nobody's. Set from the settings' GoneSites whenever that may change.
void SetGoneSites(std::string_view codes);
// The ports a test's "connect to" override names, taken as a site's own
// (set with the override; empty: none).
void SetTestSitePorts(std::vector<int> ports);

}  // namespace vemtrix
