// Kijiji's row of the table of sites.
#include "catalogs/site_catalogs.h"
#include "catalogs/subdivisions.h"
#include "core/text.h"
#include "catalogs/catalog_harvest.h"
#include "sites/kijiji/kijiji.h"

namespace vemtrix {
namespace {

// Only the suffixes "ca" and "com" pass, compared as given, so "CA" or any other suffix is
// refused.
bool IsDomainSuffix(std::string_view suffix) { return suffix == "ca" || suffix == "com"; }

// A row is a heading when its master section name equals its own name: "Furniture" under master
// "Furniture" shows as "Furniture (All)" and returns true, while "Beds" under "Furniture" shows as
// "Beds" and returns false.
bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  const bool heading =
      table.Field(row, KjSectionColumn::MasterSectionName) == table.Field(row, KjSectionColumn::SectionName);
  text = table.Field(row, KjSectionColumn::SectionName);
  if (heading) text += " (All)";
  return heading;
}

// The string parameter is never read; the text is always the row's section name.
std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, KjSectionColumn::SectionName);
}


// The state of a link by the city row whose address it holds, in the
// built-in subdivision tables of the city's country.
std::string StateOfLink(std::string_view lowerCaseLink) {
  const CatalogTable& cities = CityCatalog(SiteId::Kijiji);
  // The walk runs from row 1 through Count() inclusive.
  for (int row = 1; row <= cities.Count(); ++row) {
    const std::string& url = cities.Field(row, KjCityColumn::URL);
    // A blank URL must be skipped: every link contains the empty string, so the first blank row
    // would match any link.
    if (url.empty() || !Contains(lowerCaseLink, url)) continue;
    const std::string& country = cities.Field(row, KjCityColumn::Country);
    const std::string& state = cities.Field(row, KjCityColumn::State);
    // The first row whose URL the link contains decides. US and Canadian rows look their state
    // name up in their own country's table, and any other country gives "--".
    if (country == "United States") return SubdivisionCodeOfName(kUsStateTable, state);
    if (country == "Canada") return SubdivisionCodeOfName(kCanadianProvinceTable, state);
    return "--";
  }
  // A link that no city row matches also gives "--".
  return "--";
}

}  // namespace

extern const CatalogLayout kKjCities = {
    .site = SiteId::Kijiji, .fileName = "KJcitylist.csv", .header = "\"Country\",\"State\",\"City\",\"URL\"",
    .columnCount = 4, .columnNames = {"Country", "State", "City", "URL"}, .fileFields = {1, 2, 3, 4},
    .capacity = 1000, .hasMark = true, .skipBlankLines = true};
// The sections file, unlike the cities file, keeps its blank lines (skipBlankLines is false).
extern const CatalogLayout kKjSections = {
    .site = SiteId::Kijiji, .fileName = "KJsectlist.csv",
    .header = "\"MasterSectionName\",\"SectionID\",\"SectionDir\",\"SectionName\"", .columnCount = 4,
    .columnNames = {"MasterSectionName", "SectionID", "SectionDir", "SectionName"}, .fileFields = {1, 2, 3, 4},
    .capacity = 500, .hasMark = true, .skipBlankLines = false};

// Every request, parse and ad-page step here is one of the kijiji_pages.cpp functions; each reads
// options.KJLayout to choose between the 2009 paths and today's.
const SiteSearching kKijijiSearching = {
    .domainLabel = "kijiji",
    .isDomainSuffix = IsDomainSuffix,
    .layoutSetting = &Settings::KJLayout,
    .layoutOption = &QueryOptions::KJLayout,
    .requestHost = KijijiRequestHost,
    .requestPath = KijijiRequestPath,
    .requestFault = KijijiRequestFault,
    .parsePage = ParseKijijiPage,
    .searchPageKnown = KijijiSearchPageKnown,
    .adText = KijijiAdText,
    .adRemoved = KijijiAdRemoved,
    .requestPaceMs = KijijiRequestPaceMs,
};

// Sections are entered and saved by the same SectionID and SectionDir pair.
const SiteCatalogs kKijijiCatalogs = {
    .downloadOrder = 4,
    .cities = &kKjCities,
    .sections = &kKjSections,
    .cityKey = KjCityColumn::URL,
    .cityName = KjCityColumn::City,
    .sectionEntry = {KjSectionColumn::SectionID, KjSectionColumn::SectionDir},
    .savedSection = {KjSectionColumn::SectionID, KjSectionColumn::SectionDir},
    .citiesWalked = true,
    .stateOfLink = StateOfLink,
    .catalogSteps = catalogs::KijijiSteps,
    .foundLayout = &HarvestFindings::KJLayout,
    .trees = {KjCityColumn::Country, KjCityColumn::State, KjCityColumn::City, false, -1, -1, SectionRow},
    .sync = {KjSectionColumn::SectionName, KjCityColumn::Country, KjCityColumn::City, true},
    .sectionName = SectionName,
    .citiesHaveRegions = true,
};

// Kijiji is searched by default and points at the searching and catalog entries above.
extern const SiteInfo kKijijiSite = {
    .id = SiteId::Kijiji,
    .code = "KJ",
    .name = "Kijiji",
    .webName = kKijijiWebName,
    .iconName = "KIJIJI",
    .searchedByDefault = true,
    .search = &kKijijiSearching,
    .catalogs = &kKijijiCatalogs,
    .shownByWebName = false,
};

}  // namespace vemtrix
