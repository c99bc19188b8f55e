// Kijiji's row of the table of sites.
#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "sites/kijiji/kijiji.h"

namespace vemtrix {
namespace {

bool IsDomainSuffix(std::string_view suffix) { return suffix == "ca" || suffix == "com"; }

bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  const bool heading =
      table.Field(row, KjSectionColumn::MasterSectionName) == table.Field(row, KjSectionColumn::SectionName);
  text = table.Field(row, KjSectionColumn::SectionName);
  if (heading) text += " (All)";
  return heading;
}

std::string SectionName(const CatalogTable& table, int row, std::string&) {
  return table.Field(row, KjSectionColumn::SectionName);
}

}  // namespace

extern const SiteInfo kKijijiSite = {
    .id = SiteId::Kijiji,
    .code = "KJ",
    .name = "Kijiji",
    .domainLabel = "kijiji",
    .webName = kKijijiWebName,
    .iconName = "KIJIJI",
    .isDomainSuffix = IsDomainSuffix,
    .searched = &Settings::SearchKijiji,
    .layoutSetting = &Settings::KJLayout,
    .layoutOption = &QueryOptions::KJLayout,
    .foundLayout = &HarvestFindings::KJLayout,
    .requestHost = KijijiRequestHost,
    .requestPath = KijijiRequestPath,
    .requestFault = KijijiRequestFault,
    .parsePage = ParseKijijiPage,
    .searchPageKnown = KijijiSearchPageKnown,
    .adText = KijijiAdText,
    .adRemoved = KijijiAdRemoved,
    .requestPaceMs = KijijiRequestPaceMs,
    .catalogSteps = catalogs::KijijiSteps,
    .trees = {KjCityColumn::Country, KjCityColumn::State, KjCityColumn::City, false, -1, -1, SectionRow},
    .sync = {KjSectionColumn::SectionName, KjCityColumn::Country, KjCityColumn::City,
             {SiteId::Craigslist, SiteId::Backpage, SiteId::Daype}, 3,
             {SiteId::Craigslist, SiteId::Backpage, SiteId::Daype}},
    .sectionName = SectionName,
};

}  // namespace vemtrix
