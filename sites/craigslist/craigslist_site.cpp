// Craigslist's row of the table of sites.
#include "catalogs/catalog_files.h"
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
    .sectionName = SectionName,
};

}  // namespace vemtrix
