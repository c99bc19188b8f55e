#include "harvest/sites.h"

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

// The name of host without scheme, port or path.
std::string BareHostName(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? address.host : std::string();
}

bool IsCountryCode(std::string_view label) {
  return label.size() == 2 && label[0] >= 'a' && label[0] <= 'z' && label[1] >= 'a' && label[1] <= 'z';
}

// Whether name is domain or a host under it ("." + domain at its end).
bool IsUnderDomain(std::string_view name, std::string_view domain) {
  if (name.size() < domain.size() || name.substr(name.size() - domain.size()) != domain) return false;
  return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}

// The domain suffixes a site's label is registered under. Craigslist runs a
// domain per country ("craigslist.ca", "craigslist.co.uk",
// "craigslist.com.au"); the reserved ".invalid", which never resolves, is
// every site's too, so tests can name a host of a site that is not found.
bool IsSiteSuffix(SiteId site, std::string_view suffix) {
  if (suffix == "invalid") return true;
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

bool HostOfSite(std::string_view name, const SiteInfo& site) {
  // The site's label is a whole label of the name, followed only by one of
  // the site's suffixes: "seattle.craigslist.org.example" is nobody's.
  const std::string_view label = site.domainLabel;
  for (std::size_t at = name.find(label); at != std::string_view::npos; at = name.find(label, at + 1)) {
    const std::size_t after = at + label.size();
    if (at != 0 && name[at - 1] != '.') continue;
    if (after >= name.size() || name[after] != '.') continue;
    if (IsSiteSuffix(site.id, name.substr(after + 1))) return true;
  }
  return false;
}

}  // namespace

SiteId SiteOfHost(std::string_view host) {
  const std::string name = BareHostName(host);
  for (const SiteInfo& site : kSites) {
    if (HostOfSite(name, site)) return site.id;
  }
  return SiteId::None;
}

SiteId SiteOfLink(std::string_view link) {
  WebAddress address;
  if (!ParseHostText(Trim(link), address)) return SiteId::None;
  return SiteOfHost(ToLower(address.host));
}

bool IsKijijiCanadaHost(std::string_view host) { return IsUnderDomain(BareHostName(host), kKijijiCanadaLabel); }

}  // namespace vemtrix
