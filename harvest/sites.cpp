#include "harvest/sites.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "core/web_address.h"

namespace vemtrix {

namespace {

// Recognition order matters: a host is the first site whose label it holds.
const SiteInfo kSites[kSiteCount] = {
    {SiteId::Craigslist, "CL", "Craigslist", "craigslist", "craigslist.org"},
    {SiteId::Kijiji, "KJ", "Kijiji", "kijiji", "kijiji.ca"},
    {SiteId::Backpage, "BP", "Backpage", "backpage", "backpage.com"},
    {SiteId::Daype, "DA", "Daype", "daype", "daype.com"},
};

const SiteInfo kNoSite = {SiteId::None, "", "", "", ""};

}  // namespace

const SiteInfo* AllSites() { return kSites; }

const SiteInfo& Site(SiteId id) {
  for (const SiteInfo& site : kSites) {
    if (site.id == id) return site;
  }
  return kNoSite;
}

SiteId SiteOfCode(std::string_view text) {
  for (const SiteInfo& site : kSites) {
    if (text.substr(0, 2) == site.code) return site.id;
  }
  return SiteId::None;
}

std::string MakerPageAddress() { return std::string("http://") + kMakerHost + kMakerPagePath; }

std::string NormaliseHost(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? HostText(address) : std::string();
}

namespace {

// The name of host without scheme, port or path, in lower case.
std::string BareHostName(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? ToLower(address.host) : std::string();
}

bool IsCountryCode(std::string_view label) {
  return label.size() == 2 && label[0] >= 'a' && label[0] <= 'z' && label[1] >= 'a' && label[1] <= 'z';
}

// Whether name is domain or a host under it ("." + domain at its end).
bool IsUnderDomain(std::string_view name, std::string_view domain) {
  if (name.size() < domain.size() || name.substr(name.size() - domain.size()) != domain) return false;
  return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}

// The domain suffixes a site's label may be registered under. Craigslist
// runs a domain per country ("craigslist.ca", "craigslist.co.uk",
// "craigslist.com.au"); those count only where the catalogs list a city on
// them.
bool IsSiteSuffix(SiteId site, std::string_view suffix) {
  switch (site) {
    case SiteId::Craigslist:
      if (suffix == "org" || IsCountryCode(suffix)) return true;
      if (suffix.substr(0, 3) == "co." && IsCountryCode(suffix.substr(3))) return true;
      return suffix.substr(0, 4) == "com." && IsCountryCode(suffix.substr(4));
    case SiteId::Kijiji: return suffix == "ca" || suffix == "com";
    case SiteId::Backpage:
    case SiteId::Daype: return suffix == "com";
    case SiteId::None: break;
  }
  return false;
}

// The domain of the site's family that the (lower-case) name is on: the
// site's label as a whole label, followed only by one of its suffixes
// ("craigslist.ca" of "toronto.craigslist.ca"); empty when none.
// "seattle.craigslist.org.example" is on none.
std::string_view FamilyDomain(std::string_view name, const SiteInfo& site) {
  const std::string_view label = site.domainLabel;
  for (std::size_t at = name.find(label); at != std::string_view::npos; at = name.find(label, at + 1)) {
    const std::size_t after = at + label.size();
    if (at != 0 && name[at - 1] != '.') continue;
    if (after >= name.size() || name[after] != '.') continue;
    if (IsSiteSuffix(site.id, name.substr(after + 1))) return name.substr(at);
  }
  return {};
}

// What the judgement of a host needs beyond the name: the domains the loaded
// catalogs list for each site, the sites that are gone, and the ports a
// test's "connect to" override names. Workers read it while the window's
// thread loads catalogs, hence the lock.
struct HostRules {
  std::mutex lock;
  std::array<std::vector<std::string>, kSiteCount> listed;
  std::array<bool, kSiteCount> gone{};
  std::vector<int> testPorts;
};

HostRules& Rules() {
  static HostRules rules;
  return rules;
}

std::size_t IndexOf(SiteId site) {
  for (std::size_t i = 0; i < kSiteCount; ++i) {
    if (kSites[i].id == site) return i;
  }
  return kSiteCount;
}

// Whether a site's domain is one of its own now: its first domain (the one
// of its webName) always, another only where the catalogs list it; none
// while the site is gone.
bool IsOwnDomain(std::size_t index, std::string_view domain) {
  HostRules& rules = Rules();
  std::lock_guard<std::mutex> guard(rules.lock);
  if (rules.gone[index]) return false;
  if (domain == kSites[index].webName) return true;
  const std::vector<std::string>& listed = rules.listed[index];
  return std::find(listed.begin(), listed.end(), domain) != listed.end();
}

bool IsSitePort(int port) {
  if (port == 0 || port == 80 || port == 443) return true;
  HostRules& rules = Rules();
  std::lock_guard<std::mutex> guard(rules.lock);
  return std::find(rules.testPorts.begin(), rules.testPorts.end(), port) != rules.testPorts.end();
}

}  // namespace

SiteId SiteOfHost(std::string_view host) {
  WebAddress address;
  if (!ParseHostText(host, address) || !IsSitePort(address.port)) return SiteId::None;
  const std::string name = ToLower(address.host);
  for (std::size_t i = 0; i < kSiteCount; ++i) {
    const std::string_view domain = FamilyDomain(name, kSites[i]);
    if (!domain.empty() && IsOwnDomain(i, domain)) return kSites[i].id;
  }
  return SiteId::None;
}

SiteId SiteOfLink(std::string_view link) { return SiteOfHost(Trim(link)); }

SiteId SiteFamilyOfHost(std::string_view host) {
  WebAddress address;
  if (!ParseHostText(host, address) || !IsSitePort(address.port)) return SiteId::None;
  const std::string name = ToLower(address.host);
  for (const SiteInfo& site : kSites) {
    if (!FamilyDomain(name, site).empty()) return site.id;
  }
  return SiteId::None;
}

void ClearListedDomains(SiteId site) {
  const std::size_t index = IndexOf(site);
  if (index == kSiteCount) return;
  std::lock_guard<std::mutex> guard(Rules().lock);
  Rules().listed[index].clear();
}

void NoteListedHost(SiteId site, std::string_view host) {
  const std::size_t index = IndexOf(site);
  if (index == kSiteCount) return;
  const std::string name = BareHostName(host);
  const std::string domain(FamilyDomain(name, kSites[index]));
  if (domain.empty()) return;
  std::lock_guard<std::mutex> guard(Rules().lock);
  std::vector<std::string>& listed = Rules().listed[index];
  if (std::find(listed.begin(), listed.end(), domain) == listed.end()) listed.push_back(domain);
}

void SetGoneSites(std::string_view codes) {
  const std::string upper = ToUpper(codes);
  std::array<bool, kSiteCount> gone{};
  for (std::size_t at = 0; at <= upper.size();) {
    std::size_t comma = upper.find(',', at);
    if (comma == std::string::npos) comma = upper.size();
    const std::string_view code = Trim(std::string_view(upper).substr(at, comma - at), kBlanks);
    for (std::size_t i = 0; i < kSiteCount; ++i) {
      if (code == kSites[i].code) gone[i] = true;
    }
    at = comma + 1;
  }
  std::lock_guard<std::mutex> guard(Rules().lock);
  Rules().gone = gone;
}

void SetTestSitePorts(std::vector<int> ports) {
  std::lock_guard<std::mutex> guard(Rules().lock);
  Rules().testPorts = std::move(ports);
}

bool IsKijijiCanadaHost(std::string_view host) { return IsUnderDomain(BareHostName(host), kKijijiCanadaLabel); }

}  // namespace vemtrix
