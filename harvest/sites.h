// The one place that knows the four sites: codes, names, the labels that tell
// them apart in a host name, their web names and the hosts of the pages the
// program reads besides search results (catalog pages, the maker's page).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/site_id.h"

namespace vemtrix {

struct SiteInfo {
  SiteId id;
  const char* code;         // "CL", "KJ", "BP", "DA": prefix of files, keys and section entries
  const char* name;         // "Craigslist", ...
  const char* domainLabel;  // a whole label of every host of the site, before its domain suffix
  const char* webName;      // address-style name used in captions and logs
};

// The four sites in recognition order (Craigslist, Kijiji, Backpage, Daype).
const SiteInfo* AllSites();
inline constexpr int kSiteCount = 4;
const SiteInfo& Site(SiteId id);
// The site whose code ("CL", ...) begins text; SiteId::None otherwise.
SiteId SiteOfCode(std::string_view text);

// Kijiji's Canadian domain label and Daype's top-level label (with its dot).
inline constexpr std::string_view kKijijiCanadaLabel = "kijiji.ca";
inline constexpr std::string_view kDaypeTopLevelLabel = ".com";

// Catalog and geography hosts.
inline constexpr const char* kCraigslistHomeHost = "www.craigslist.org";
inline constexpr const char* kCraigslistGeoHost = "geo.craigslist.org";
inline constexpr const char* kCraigslistTorontoHost = "toronto.craigslist.ca";
inline constexpr const char* kKijijiCanadaHost = "www.kijiji.ca";
inline constexpr const char* kKijijiUsHost = "www.kijiji.com";
inline constexpr const char* kKijijiLosAngelesHost = "losangeles.kijiji.com";
inline constexpr const char* kBackpageHomeHost = "www.backpage.com";
inline constexpr const char* kBackpageLosAngelesHost = "losangeles.backpage.com";
inline constexpr const char* kDaypeHomeHost = "www.daype.com";
inline constexpr const char* kDaypeLosAngelesHost = "losangeles.daype.com";
// Where Craigslist publishes its areas and categories as JSON today.
inline constexpr const char* kCraigslistReferenceHost = "https://reference.craigslist.org";
// The maker's host and its product page (update check, About box).
inline constexpr const char* kMakerHost = "www.quillfen.com";
inline constexpr const char* kMakerPagePath = "/blog/vemtrix/";

// "http://" + the maker's host + the product page's path: the address the
// update check and the About box open in the browser.
std::string MakerPageAddress();

// Host normalisation: the host of a catalog's city address as the
// downloader takes it (ParseHostText, HostText): "http://" and a path
// (a trailing "/" or a city page's own) go; "https://" stays, in lower case,
// so that the download goes over TLS. Empty when no host can be read.
std::string NormaliseHost(std::string_view host);

// The site host belongs to: its name (in any letter case; scheme and path
// aside) is one of the site's own domains or a host under one, and its port
// is 80, 443 or none (or one SetTestSitePorts names). A site's own domains:
// its first ("craigslist.org", "kijiji.ca", "backpage.com", "daype.com")
// and, only where the loaded catalogs list a city on it, another of its
// family ("craigslist.ca", "craigslist.co.uk", "kijiji.com"); none while
// the site is gone (SetGoneSites). SiteId::None otherwise. By the name as
// written, never by what it resolves to.
SiteId SiteOfHost(std::string_view host);

// The site of an ad's link (a link without a scheme is read as a host and
// path), by SiteOfHost; SiteId::None when it names no host of a site.
SiteId SiteOfLink(std::string_view link);

// The site whose family of domains host is on, listed or not, gone or not
// (its port as SiteOfHost takes it): the catalog download takes the cities
// a site's own pages name on them.
SiteId SiteFamilyOfHost(std::string_view host);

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

// True when host is on Kijiji's Canadian domain ("kijiji.ca" or under it).
bool IsKijijiCanadaHost(std::string_view host);

}  // namespace vemtrix
