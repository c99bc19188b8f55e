// Daype's row of the table of sites.
#include "catalogs/catalog_files.h"
#include "catalogs/selection_sync.h"
#include "core/web_address.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

bool IsDomainSuffix(std::string_view suffix) { return suffix == "com"; }

std::string RequestHost(const WebAddress& city, const QueryOptions&) { return HostText(city); }

std::string RequestPath(std::string_view term, const WebAddress&, std::string_view sectionCode,
                        const QueryOptions& options) {
  return DaypeRequestPath(term, sectionCode, options);
}

int ParsePage(std::string_view response, std::string_view, std::string_view, const QueryOptions& options,
              AdLists& out) {
  return ParseDaypePage(response, options, out);
}

AdText AdPageText(std::string_view, std::string_view page) { return DaypeAdText(page); }

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, DaSectionColumn::CategoryName);
}

}  // namespace

// Its cities are one level under their states (no country column: all are
// in the United States); its section headings are items of their own, one
// per run of equal section names. Its sections receive but never send.
extern const SiteInfo kDaypeSite = {
    .id = SiteId::Daype,
    .code = "DA",
    .name = "Daype",
    .domainLabel = "daype",
    .webName = kDaypeWebName,
    .iconName = "DAYPE",
    .isDomainSuffix = IsDomainSuffix,
    .searched = &Settings::SearchDaype,
    .layoutSetting = nullptr,
    .layoutOption = nullptr,
    .foundLayout = nullptr,
    .requestHost = RequestHost,
    .requestPath = RequestPath,
    .requestFault = nullptr,
    .parsePage = ParsePage,
    .searchPageKnown = nullptr,
    .adText = AdPageText,
    .adRemoved = nullptr,
    .requestPaceMs = nullptr,
    .catalogSteps = catalogs::DaypeSteps,
    .trees = {-1, DaCityColumn::StateName, DaCityColumn::CityName, false, DaSectionColumn::SectionName,
              DaSectionColumn::CategoryName, nullptr},
    .sync = {DaSectionColumn::CategoryName, 0, DaCityColumn::CityName, {SiteId::None, SiteId::None, SiteId::None}, 0,
             {SiteId::Craigslist, SiteId::Backpage, SiteId::Kijiji}},
    .syncSections = SyncSectionsFromDaype,
    .syncCities = SyncCitiesFromDaype,
    .sectionName = SectionName,
};

}  // namespace vemtrix
