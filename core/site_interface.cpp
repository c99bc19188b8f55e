#include "core/site_table.h"

namespace vemtrix {

// Each site's entry, in its own folder.
extern const SiteInfo kCraigslistSite;
extern const SiteInfo kKijijiSite;
extern const SiteInfo kBackpageSite;
extern const SiteInfo kDaypeSite;

namespace {

// Recognition order matters: a host is the first site whose label it holds.
const SiteInfo* const kSites[kSiteCount] = {&kCraigslistSite, &kKijijiSite, &kBackpageSite, &kDaypeSite};

const SiteInfo kNoSite = {.id = SiteId::None, .code = "", .name = "", .domainLabel = "", .webName = "",
                          .iconName = "HARDLYTHERE"};

}  // namespace

const SiteInfo* const* AllSites() { return kSites; }

const SiteInfo& Site(SiteId id) {
  for (const SiteInfo* site : kSites) {
    if (site->id == id) return *site;
  }
  return kNoSite;
}

SiteId SiteOfCode(std::string_view text) {
  for (const SiteInfo* site : kSites) {
    if (text.substr(0, 2) == site->code) return site->id;
  }
  return SiteId::None;
}

bool SiteSearched(const Settings& settings, SiteId site) {
  const SiteInfo& info = Site(site);
  return info.searched != nullptr && settings.*info.searched != 0;
}

int SiteLayout(const Settings& settings, SiteId site) {
  const SiteInfo& info = Site(site);
  return info.layoutSetting != nullptr ? LayoutOf(settings.*info.layoutSetting) : kLayout2009;
}

int SiteLayout(const QueryOptions& options, SiteId site) {
  const SiteInfo& info = Site(site);
  return info.layoutOption != nullptr ? options.*info.layoutOption : kLayout2009;
}

}  // namespace vemtrix
