// Backpage's row of the table of sites: read as in 2009 only, its searches
// go to its cities' own hosts.
#include "catalogs/catalog_files.h"
#include "sites/backpage/backpage.h"

namespace vemtrix {
namespace {

// A heading is a whole section (category "0").
bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  const bool heading = table.Field(row, BpSectionColumn::Category) == "0";
  text = heading ? table.Field(row, BpSectionColumn::SectionName) + " (All)"
                 : table.Field(row, BpSectionColumn::CategoryName);
  return heading;
}

// A whole section (category "0") goes by the section's name; its query also
// needs the section's folder.
std::string SectionName(const CatalogTable& table, int row, std::string& code) {
  const std::string& name = table.Field(row, BpSectionColumn::Category) == "0"
                                ? table.Field(row, BpSectionColumn::SectionName)
                                : table.Field(row, BpSectionColumn::CategoryName);
  code += "\\" + table.Field(row, BpSectionColumn::DirectoryName);
  return name;
}

}  // namespace

extern const SiteInfo kBackpageSite = {
    .id = SiteId::Backpage,
    .code = "BP",
    .name = "Backpage",
    .domainLabel = "backpage",
    .webName = kBackpageWebName,
    .iconName = "BACKPAGE",
    .isDomainSuffix = IsComSuffix,
    .searched = &Settings::SearchBackpage,
    .requestPath = BackpageRequestPath,
    .parsePage = ParseBackpagePage,
    .adText = BackpageAdText,
    .catalogSteps = catalogs::BackpageSteps,
    .trees = {BpCityColumn::Country, BpCityColumn::StateName, BpCityColumn::CityName, false, -1, -1, SectionRow, "Personals (All)"},
    .sync = {BpSectionColumn::CategoryName, BpCityColumn::Country, BpCityColumn::CityName,
             {SiteId::Craigslist, SiteId::Kijiji, SiteId::Daype}, 3,
             {SiteId::Craigslist, SiteId::Kijiji, SiteId::Daype}},
    .sectionName = SectionName,
};

}  // namespace vemtrix
