// Craigslist's row of the table of sites.
#include "catalogs/site_catalogs.h"
#include "core/text.h"
#include "catalogs/catalog_harvest.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/craigslist/craigslist.h"

namespace vemtrix {
namespace {

// Craigslist runs a domain per country ("craigslist.ca", "craigslist.co.uk",
// "craigslist.com.au"); those count only where the catalogs list a city on
// them, and only the ones it really runs: a page read over plain http (a
// geography list anyone on the path can answer) cannot make
// "craigslist.tk" one of the site's own.
constexpr std::string_view kCountryDomains[] = {
    "org",    "ca",     "co.uk",  "com.au", "co.nz",  "co.in",  "com.mx", "com.ph", "com.cn", "com.tw",
    "com.sg", "com.tr", "co.za",  "co.kr",  "co.th",  "jp",     "es",     "ch",     "gr",     "de",
    "fr",     "it",     "nl",     "pt",     "se",     "at",     "fi",     "pl",     "hk",
};

bool IsDomainSuffix(std::string_view suffix) {
  for (std::string_view known : kCountryDomains) {
    if (suffix == known) return true;
  }
  return false;
}

// The master rows already read "... (All)".
bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  text = table.Field(row, ClSectionColumn::SectionName);
  return table.Field(row, ClSectionColumn::MasterSectionCode) == table.Field(row, ClSectionColumn::SectionCode);
}

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, ClSectionColumn::SectionName);
}


void TidyStateRow(std::array<std::string, kMaxCatalogColumns>& columns) {
  columns[ClStateColumn::CityURI - 1] = ToLower(columns[ClStateColumn::CityURI - 1]);
  columns[ClStateColumn::StateCode - 1] = ToUpper(columns[ClStateColumn::StateCode - 1]);
}

}  // namespace

// Its catalog files: the cities file written before the StateCode column
// existed is read too.
extern const CatalogLayout kClCities = {
    .site = SiteId::Craigslist, .fileName = "CLcitylist.csv",
    .header = "\"Region\",\"CountryCode\",\"CountryName\",\"StateCode\",\"CityName\",\"CityURL\"", .columnCount = 5,
    .columnNames = {"Region", "CountryCode", "CountryName", "CityName", "CityURL"}, .fileFields = {1, 2, 3, 5, 6},
    .capacity = 1000, .hasMark = true, .skipBlankLines = false,
    .olderFileLacks = ",\"StateCode\"", .olderFileFields = {1, 2, 3, 4, 5}};
extern const CatalogLayout kClSections = {
    .site = SiteId::Craigslist, .fileName = "CLsectlist.csv",
    .header = "\"MasterSectionCode\",\"SectionCode\",\"SectionName\"", .columnCount = 3,
    .columnNames = {"MasterSectionCode", "SectionCode", "SectionName"}, .fileFields = {1, 2, 3}, .capacity = 500,
    .hasMark = true, .skipBlankLines = false};
// Hosts are kept in lower case, state codes in upper case.
extern const CatalogLayout kClStates = {
    .site = SiteId::Craigslist, .fileName = "CLstatelist.csv", .header = "\"CityURI\",\"StateName\",\"StateCode\"",
    .columnCount = 3, .columnNames = {"CityURI", "StateName", "StateCode"}, .fileFields = {1, 2, 3},
    .capacity = 1200, .hasMark = false, .skipBlankLines = true, .tidyRow = TidyStateRow};

CatalogTable& StateTable() { return Catalog(&kClStates); }

std::string CraigslistStateOfLink(std::string_view lowerCaseLink) {
  const CatalogTable& states = StateTable();
  for (int row = 1; row <= states.Count(); ++row) {
    // An empty key occurs in every link; such a row tells nothing.
    const std::string uri = ToLower(states.Field(row, ClStateColumn::CityURI));
    if (!uri.empty() && Contains(lowerCaseLink, uri)) return states.Field(row, ClStateColumn::StateCode);
  }
  return "--";
}

const SiteSearching kCraigslistSearching = {
    .domainLabel = "craigslist",
    .isDomainSuffix = IsDomainSuffix,
    .layoutSetting = &Settings::CLLayout,
    .layoutOption = &QueryOptions::CLLayout,
    .requestHost = CraigslistRequestHost,
    .requestPath = CraigslistRequestPath,
    .parsePage = ParseCraigslistPage,
    .searchPageKnown = CraigslistSearchPageKnown,
    .adText = CraigslistAdText,
    .todayInHelp = " (over https, its result pages of today)",
    .of2009InHelp = " (its RSS feeds)",
};

const SiteCatalogs kCraigslistCatalogs = {
    .downloadOrder = 3,
    .cities = &kClCities,
    .sections = &kClSections,
    .ownTable = &kClStates,
    .cityKey = ClCityColumn::CityURL,
    .cityName = ClCityColumn::CityName,
    .sectionEntry = {ClSectionColumn::SectionCode, 0},
    .savedSection = {ClSectionColumn::SectionCode, 0},
    .stateOfLink = CraigslistStateOfLink,
    .catalogSteps = catalogs::CraigslistSteps,
    .foundLayout = &HarvestFindings::CLLayout,
    .trees = {ClCityColumn::Region, ClCityColumn::CountryName, ClCityColumn::CityName, true, -1, -1, SectionRow},
    .sync = {ClSectionColumn::SectionName, ClCityColumn::CountryName, ClCityColumn::CityName, true},
    .sectionName = SectionName,
    .citiesHaveRegions = true,
};

extern const SiteInfo kCraigslistSite = {
    .id = SiteId::Craigslist,
    .code = "CL",
    .name = "Craigslist",
    .webName = kCraigslistWebName,
    .iconName = "CRAIGSLIST",
    .searchedByDefault = true,
    .search = &kCraigslistSearching,
    .catalogs = &kCraigslistCatalogs,
    .shownByWebName = false,
};

}  // namespace vemtrix
