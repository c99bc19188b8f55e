// Daype's row of the table of sites: read as in 2009 only, its searches go
// to its cities' own hosts. Its cities are one level under their states (no
// country column: all are in the United States); its section headings are
// items of their own, one per run of equal section names. Its sections
// receive but never send.
#include "catalogs/catalog_files.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, DaSectionColumn::CategoryName);
}

}  // namespace

extern const SiteInfo kDaypeSite = {
    .id = SiteId::Daype,
    .code = "DA",
    .name = "Daype",
    .domainLabel = "daype",
    .webName = kDaypeWebName,
    .iconName = "DAYPE",
    .isDomainSuffix = IsComSuffix,
    .searched = &Settings::SearchDaype,
    .wholeCityFeed = &Settings::DaypeRSS,
    .requestPath = DaypeRequestPath,
    .parsePage = ParseDaypePage,
    .adText = DaypeAdText,
    .catalogSteps = catalogs::DaypeSteps,
    .trees = {-1, DaCityColumn::StateName, DaCityColumn::CityName, false, DaSectionColumn::SectionName,
              DaSectionColumn::CategoryName, nullptr},
    .sync = {DaSectionColumn::CategoryName, 0, DaCityColumn::CityName, {SiteId::None, SiteId::None, SiteId::None}, 0,
             {SiteId::Craigslist, SiteId::Backpage, SiteId::Kijiji}},
    .sectionName = SectionName,
};

}  // namespace vemtrix
