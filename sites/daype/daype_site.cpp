// Daype's row of the table of sites: read as in 2009 only, its searches go
// to its cities' own hosts. Its cities are one level under their states (no
// country column: all are in the United States); its section headings are
// items of their own, one per run of equal section names. Its sections
// receive but never send.
#include "catalogs/site_catalogs.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, DaSectionColumn::CategoryName);
}

}  // namespace

extern const CatalogLayout kDaCities = {
    .site = SiteId::Daype, .fileName = "DAcitylist.csv",
    .header = "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"", .columnCount = 3,
    .columnNames = {"StateName", "CityName", "CityURL"}, .fileFields = {3, 4, 5}, .capacity = 1000,
    .hasMark = true, .skipBlankLines = false};
extern const CatalogLayout kDaSections = {
    .site = SiteId::Daype, .fileName = "DAsectlist.csv",
    .header = "\"SectionName\",\"Category\",\"CategoryName\",\"SectionURL\"", .columnCount = 4,
    .columnNames = {"SectionName", "Category", "CategoryName", "SectionURL"}, .fileFields = {1, 2, 3, 4},
    .capacity = 1000, .hasMark = true, .skipBlankLines = false};

const SiteSearching kDaypeSearching = {
    .domainLabel = "daype",
    .isDomainSuffix = IsComSuffix,
    .requestPath = DaypeRequestPath,
    .parsePage = ParseDaypePage,
    .adText = DaypeAdText,
};

// A chosen section is saved by its category alone.
const SiteCatalogs kDaypeCatalogs = {
    .downloadOrder = 2,
    .cities = &kDaCities,
    .sections = &kDaSections,
    .cityKey = DaCityColumn::CityURL,
    .cityName = DaCityColumn::CityName,
    .sectionEntry = {DaSectionColumn::SectionURL, DaSectionColumn::Category},
    .savedSection = {DaSectionColumn::Category, 0},
    .catalogSteps = catalogs::DaypeSteps,
    .wholeCityFeed = &Settings::DaypeRSS,
    .trees = {-1, DaCityColumn::StateName, DaCityColumn::CityName, false, DaSectionColumn::SectionName,
              DaSectionColumn::CategoryName, nullptr},
    .sync = {DaSectionColumn::CategoryName, 0, DaCityColumn::CityName, false},
    .sectionName = SectionName,
    .citiesHaveRegions = false,
};

extern const SiteInfo kDaypeSite = {
    .id = SiteId::Daype,
    .code = "DA",
    .name = "Daype",
    .webName = kDaypeWebName,
    .iconName = "DAYPE",
    .search = &kDaypeSearching,
    .catalogs = &kDaypeCatalogs,
    .shownByWebName = true,
};

}  // namespace vemtrix
