#include "commands/catalog_download.h"

#include <array>
#include <set>
#include <string_view>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/catalog_walk.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/query_site.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

// What identifies a row across downloads, as a saved search keeps it; a
// city's address without its scheme, case or last slash, since a site read
// as it is today gives the same city over https.
std::string AddressIdentity(std::string_view field) {
  std::string address(WithoutScheme(ToLower(field)));
  if (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string RowIdentity(const SiteCatalogs& site, const CatalogTable& table, bool cities, int row) {
  if (!cities) return JoinedColumns(table, row, site.savedSection);
  return AddressIdentity(table.Field(row, site.cityKey));
}

// The ticked rows of every site's two tables, by identity.
using Ticks = std::array<std::set<std::string>, 2 * kSiteCount>;

Ticks TicksOfCatalogs() {
  Ticks ticks;
  for (int n = 1; n <= kSiteCount; ++n) {
    const SiteCatalogs& site = *CatalogsOfSite(static_cast<SiteId>(n));
    for (int kind = 0; kind < 2; ++kind) {
      const CatalogTable& table = Catalog(kind == 0 ? site.cities : site.sections);
      for (int row = 1; row <= table.Count(); ++row) {
        if (table.Mark(row)) ticks[2 * (n - 1) + kind].insert(RowIdentity(site, table, kind == 0, row));
      }
    }
  }
  return ticks;
}

// A ticked Kijiji place whose row the catalog walk replaced by the places
// below it (a province by its regions or cities): those are ticked instead,
// so the search covers the same ground.
void TickPlacesBelowGone(const SiteCatalogs& site, const CatalogTable& table, std::set<std::string>& ticked) {
  std::set<std::string> present;
  for (int row = 1; row <= table.Count(); ++row) present.insert(RowIdentity(site, table, true, row));
  std::vector<std::string> gone;
  for (const std::string& identity : ticked) {
    if (present.count(identity) == 0) gone.push_back(identity);
  }
  for (const std::string& identity : gone) {
    for (const std::string& address : CatalogWalkPlacesBelow(identity)) ticked.insert(AddressIdentity(address));
  }
}

void TickAgain(const Ticks& ticks) {
  for (int n = 1; n <= kSiteCount; ++n) {
    const SiteCatalogs& site = *CatalogsOfSite(static_cast<SiteId>(n));
    for (int kind = 0; kind < 2; ++kind) {
      CatalogTable& table = Catalog(kind == 0 ? site.cities : site.sections);
      std::set<std::string> ticked = ticks[2 * (n - 1) + kind];
      if (kind == 0 && site.citiesWalked) TickPlacesBelowGone(site, table, ticked);
      for (int row = 1; row <= table.Count(); ++row) {
        if (ticked.count(RowIdentity(site, table, kind == 0, row)) != 0) table.SetMark(row, true);
      }
    }
  }
}

}  // namespace

bool ReplaceCatalogsWithDownload(Settings& settings, std::string& problem) {
  problem.clear();
  const auto kept = TakeKeptCatalogs();
  if (kept.empty()) {
    problem = "The download brought no sections or cities: the ones you had are kept.";
    return false;
  }
  const Ticks ticks = TicksOfCatalogs();
  for (const auto& [id, text] : kept) {
    const std::string path = CatalogFilePath(id);
    if (!platform::WriteWholeFile(path, FileBytesFor(text))) {
      problem = "Could not write " + path + ": the sections and cities may be in part those of the new download.";
      break;
    }
  }
  // The whole download replaces a walk a first run left unfinished.
  if (problem.empty()) ForgetCatalogWalk();
  LoadCatalogs();
  TickAgain(ticks);
  if (!problem.empty()) return false;
  ApplyHarvestFindings(LastHarvestFindings(), settings);
  SetGoneSites(settings.GoneSites);
  return true;
}

void ReloadCatalogsKeepingTicks() {
  const Ticks ticks = TicksOfCatalogs();
  LoadCatalogs();
  TickAgain(ticks);
}

std::string LayoutSwitchQuestion(SiteId site, int layout) {
  const SiteCatalogs* catalogs = CatalogsOfSite(site);
  if (catalogs == nullptr) return {};
  QueryOptions options;
  options.CLLayout = layout;
  options.KJLayout = layout;
  const CatalogTable& cities = Catalog(catalogs->cities);
  for (int row = 1; row <= cities.Count(); ++row) {
    const std::string& address = cities.Field(row, catalogs->cityKey);
    if (address.empty() || RequestFault(address, "", options).empty()) continue;
    const std::string name = Site(site).name;
    return name + "'s sections and cities are those of its site of " + (layout == kLayout2026 ? "2009" : "today") +
           ", so " + name + " cannot be searched " + (layout == kLayout2026 ? "as it is today" : "as in 2009") +
           " with them.\n\nDownload Sections and Cities now?";
  }
  return {};
}

}  // namespace vemtrix
