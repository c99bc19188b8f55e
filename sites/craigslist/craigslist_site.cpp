// Craigslist's row of the table of sites.
#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/selection_sync.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/craigslist/craigslist.h"

namespace vemtrix {
namespace {

// Craigslist runs a domain per country ("craigslist.ca", "craigslist.co.uk",
// "craigslist.com.au"); those count only where the catalogs list a city on
// them.
bool IsCountryCode(std::string_view label) {
  return label.size() == 2 && label[0] >= 'a' && label[0] <= 'z' && label[1] >= 'a' && label[1] <= 'z';
}

bool IsDomainSuffix(std::string_view suffix) {
  if (suffix == "org" || IsCountryCode(suffix)) return true;
  if (suffix.substr(0, 3) == "co." && IsCountryCode(suffix.substr(3))) return true;
  return suffix.substr(0, 4) == "com." && IsCountryCode(suffix.substr(4));
}

// The master rows already read "... (All)".
bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  text = table.Field(row, ClSectionColumn::SectionName);
  return table.Field(row, ClSectionColumn::MasterSectionCode) == table.Field(row, ClSectionColumn::SectionCode);
}

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, ClSectionColumn::SectionName);
}

}  // namespace

extern const SiteInfo kCraigslistSite = {
    .id = SiteId::Craigslist,
    .code = "CL",
    .name = "Craigslist",
    .domainLabel = "craigslist",
    .webName = kCraigslistWebName,
    .iconName = "CRAIGSLIST",
    .isDomainSuffix = IsDomainSuffix,
    .searched = &Settings::SearchCraigslist,
    .layoutSetting = &Settings::CLLayout,
    .layoutOption = &QueryOptions::CLLayout,
    .foundLayout = &HarvestFindings::CLLayout,
    .requestHost = CraigslistRequestHost,
    .requestPath = CraigslistRequestPath,
    .parsePage = ParseCraigslistPage,
    .searchPageKnown = CraigslistSearchPageKnown,
    .adText = CraigslistAdText,
    .catalogSteps = catalogs::CraigslistSteps,
    .trees = {ClCityColumn::Region, ClCityColumn::CountryName, ClCityColumn::CityName, true, -1, -1, SectionRow},
    .sync = {ClSectionColumn::SectionName, ClCityColumn::CountryName, ClCityColumn::CityName,
             {SiteId::Kijiji, SiteId::Backpage, SiteId::Daype}, 3,
             {SiteId::Kijiji, SiteId::Backpage, SiteId::Daype}},
    .syncSections = SyncSectionsFromCraigslist,
    .syncCities = SyncCitiesFromCraigslist,
    .sectionName = SectionName,
};

}  // namespace vemtrix
