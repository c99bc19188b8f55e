#include "harvest/sites.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "core/web_address.h"

namespace vemtrix {

std::string MakerPageAddress() { return WebLinkText(PlainPage(kMakerHost, kMakerPagePath)); }

std::string MakerHomeAddress() { return WebLinkText(PlainPage(kMakerHost, "/")); }

namespace {

// The name of host without scheme, port or path, in lower case.
std::string BareHostName(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? ToLower(address.host) : std::string();
}

// The domain of the site's family that the (lower-case) name is on: the
// site's label as a whole label, followed only by one of its suffixes
// ("craigslist.ca" of "toronto.craigslist.ca"); empty when none.
// "seattle.craigslist.org.example" is on none.
std::string_view FamilyDomain(std::string_view name, const SiteInfo& site) {
  const std::string_view label = site.search->domainLabel;
  for (std::size_t at = name.find(label); at != std::string_view::npos; at = name.find(label, at + 1)) {
    const std::size_t after = at + label.size();
    if (at != 0 && name[at - 1] != '.') continue;
    if (after >= name.size() || name[after] != '.') continue;
    if (site.search->isDomainSuffix(name.substr(after + 1))) return name.substr(at);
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
    if (AllSites()[i]->id == site) return i;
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
  if (domain == AllSites()[index]->webName) return true;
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
  return ParseHostText(host, address) ? SiteOfAddress(address) : SiteId::None;
}

SiteId SiteOfAddress(const WebAddress& address) {
  if (address.host.empty() || !IsSitePort(address.port)) return SiteId::None;
  const std::string name = ToLower(address.host);
  for (std::size_t i = 0; i < kSiteCount; ++i) {
    const std::string_view domain = FamilyDomain(name, *AllSites()[i]);
    if (!domain.empty() && IsOwnDomain(i, domain)) return AllSites()[i]->id;
  }
  return SiteId::None;
}

SiteId SiteOfLink(std::string_view link) { return SiteOfHost(Trim(link)); }

SiteId SiteFamilyOfHost(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? SiteFamilyOfAddress(address) : SiteId::None;
}

SiteId SiteFamilyOfAddress(const WebAddress& address) {
  if (address.host.empty() || !IsSitePort(address.port)) return SiteId::None;
  const std::string name = ToLower(address.host);
  for (int i = 0; i < kSiteCount; ++i) {
    if (!FamilyDomain(name, *AllSites()[i]).empty()) return AllSites()[i]->id;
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
  const std::string domain(FamilyDomain(name, *AllSites()[index]));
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
      if (code == AllSites()[i]->code) gone[i] = true;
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

}  // namespace vemtrix
