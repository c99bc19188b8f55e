/*
 * Finds sites in kSites by id or code, reads and switches each site's searched flag and layout in
 * the settings, stores scanned ads in AdLists within byte limits, copies run options from the
 * settings and formats scan dates. A failed lookup gives kNoSite, whose search points at an empty
 * SiteSearching, so callers can follow site.search without a null check.
 */
#include "core/site_interface.h"

#include <cstdio>

#include "platform/platform.h"

namespace vemtrix {

namespace {

const SiteSearching kNoSearching = {};
const SiteInfo kNoSite = {.id = SiteId::None, .iconName = "HARDLYTHERE", .search = &kNoSearching};

}  // namespace

const SiteInfo* const* AllSites() { return kSites; }

const SiteInfo& Site(SiteId id) {
  for (const SiteInfo* site : kSites) {
    if (site->id == id) return *site;
  }
  return kNoSite;
}

// Only the first two characters of text are compared, so "CLxyz" gives Craigslist; text shorter
// than a site's code matches no site.
SiteId SiteOfCode(std::string_view text) {
  for (const SiteInfo* site : kSites) {
    if (text.substr(0, 2) == site->code) return site->id;
  }
  return SiteId::None;
}

bool SiteSearched(const Settings& settings, SiteId site) {
  // SiteId counts from None = 0, so the first listed site is index 0 of SearchSites; None (n = -1)
  // and any value past kSiteCount read as not searched and are ignored when set.
  const int n = static_cast<int>(site) - 1;
  return n >= 0 && n < kSiteCount && settings.SearchSites[static_cast<std::size_t>(n)] != 0;
}

void SetSiteSearched(Settings& settings, SiteId site, bool searched) {
  const int n = static_cast<int>(site) - 1;
  if (n >= 0 && n < kSiteCount) settings.SearchSites[static_cast<std::size_t>(n)] = searched ? 1 : 0;
}

int SiteLayout(const Settings& settings, SiteId site) {
  const SiteInfo& info = Site(site);
  // Reads the site's own layout field through its member pointer and passes it through LayoutOf,
  // so a stored value other than 2026 reads as 2009.
  return info.search->layoutSetting != nullptr ? LayoutOf(settings.*info.search->layoutSetting) : kLayout2009;
}

int SiteLayout(const QueryOptions& options, SiteId site) {
  const SiteInfo& info = Site(site);
  // No LayoutOf here: QueryOptions::From has already passed both layouts through it.
  return info.search->layoutOption != nullptr ? options.*info.search->layoutOption : kLayout2009;
}

bool AdLists::Add(std::string_view title, std::string_view link, std::string_view date,
                  std::string_view description, std::int32_t price) {
  if (Full()) return false;
  // A field whose end marker is missing runs to the end of the page; on a
  // hostile page every item would then copy the rest of it. Fields are cut to
  // a size no real ad comes near, and one page's entries share a budget.
  auto cut = [](std::string_view field) { return field.substr(0, kMaxFieldBytes); };
  std::size_t size = cut(title).size() + cut(link).size() + cut(date).size() + cut(description).size();
  if (bytesStored + size > kMaxPageBytes) {
    // Setting capacity to the current count makes Full() true, so every later Add for this page is
    // refused at once.
    capacity = titles.size();  // full from now on
    return false;
  }
  bytesStored += size;
  titles.emplace_back(cut(title));
  links.emplace_back(cut(link));
  dates.emplace_back(cut(date));
  descriptions.emplace_back(cut(description));
  prices.push_back(price);
  return true;
}

QueryOptions QueryOptions::From(const Settings& settings) {
  QueryOptions options;
  options.SearchTitles = settings.SearchTitles;
  options.HasPictures = settings.HasPictures;
  options.DaypeRSS = settings.DaypeRSS;
  options.CLLayout = LayoutOf(settings.CLLayout);
  options.KJLayout = LayoutOf(settings.KJLayout);
  options.KijijiPaceMs = settings.KijijiPaceMs;
  options.UserAgent = settings.UserAgent;
  return options;
}

ScanDate TodayForScanning() {
  const platform::LocalDateTime now = platform::LocalNow();
  return {now.year, now.month, now.day};
}

std::string FormatScanDate(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string DateWithoutYear(int month, int day, const ScanDate& today) {
  // A date without a year is taken as past: with today in month 3, an ad of month 11 gets last
  // year, one of month 3 or earlier this year.
  const int year = today.month < month ? today.year - 1 : today.year;
  return FormatScanDate(year, month, day);
}

}  // namespace vemtrix
