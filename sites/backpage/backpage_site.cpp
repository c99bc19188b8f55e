// Backpage's row of the table of sites: read as in 2009 only, its searches
// go to its cities' own hosts.
#include "catalogs/site_catalogs.h"
#include "sites/backpage/backpage.h"

namespace vemtrix {
namespace {

// A heading is a whole section (category "0").
bool SectionRow(const CatalogTable& table, int row, std::string& text) {
  // Returns whether the row is a heading and sets text to its label in the tree. A heading is a
  // row whose Category field is exactly "0"; any other value, an empty one included, makes it a
  // single category shown by its CategoryName.
  const bool heading = table.Field(row, BpSectionColumn::Category) == "0";
  // Example: SectionName "Personals" with Category "0" gives "Personals (All)", the same form as
  // the label given in the trees entry of kBackpageCatalogs below.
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
  // The folder is appended to code after a backslash for every row, heading or not, so each call
  // adds one more part to the caller's code.
  code += "\\" + table.Field(row, BpSectionColumn::DirectoryName);
  return name;
}

}  // namespace

// The file has five quoted fields, but fileFields picks fields 1, 3, 4 and 5, so StateCode is
// dropped. The four in-memory columns are then Country, StateName, CityName and CityURL.
extern const CatalogLayout kBpCities = {
    .site = SiteId::Backpage, .fileName = "BPcitylist.csv",
    .header = "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"", .columnCount = 4,
    .columnNames = {"Country", "StateName", "CityName", "CityURL"}, .fileFields = {1, 3, 4, 5}, .capacity = 1000,
    .hasMark = true, .skipBlankLines = false};
// All five file fields are kept in file order, so in-memory column numbers match the file's.
extern const CatalogLayout kBpSections = {
    .site = SiteId::Backpage, .fileName = "BPsectlist.csv",
    .header = "\"Section\",\"SectionName\",\"Category\",\"CategoryName\",\"DirectoryName\"", .columnCount = 5,
    .columnNames = {"Section", "SectionName", "Category", "CategoryName", "DirectoryName"},
    .fileFields = {1, 2, 3, 4, 5}, .capacity = 500, .hasMark = true, .skipBlankLines = false};

const SiteSearching kBackpageSearching = {
    .domainLabel = "backpage",
    .isDomainSuffix = IsComSuffix,
    .requestPath = BackpageRequestPath,
    .parsePage = ParseBackpagePage,
    .adText = BackpageAdText,
};

// Cities are keyed by their URL column. Section entries and saved sections are both identified by
// the Section and Category pair.
const SiteCatalogs kBackpageCatalogs = {
    .downloadOrder = 1,
    .cities = &kBpCities,
    .sections = &kBpSections,
    .cityKey = BpCityColumn::CityURL,
    .cityName = BpCityColumn::CityName,
    .sectionEntry = {BpSectionColumn::Section, BpSectionColumn::Category},
    .savedSection = {BpSectionColumn::Section, BpSectionColumn::Category},
    .catalogSteps = catalogs::BackpageSteps,
    .trees = {BpCityColumn::Country, BpCityColumn::StateName, BpCityColumn::CityName, false, -1, -1, SectionRow,
              "Personals (All)"},
    .sync = {BpSectionColumn::CategoryName, BpCityColumn::Country, BpCityColumn::CityName, true},
    .sectionName = SectionName,
    .citiesHaveRegions = false,
};

extern const SiteInfo kBackpageSite = {
    .id = SiteId::Backpage,
    .code = "BP",
    .name = "Backpage",
    .webName = kBackpageWebName,
    .iconName = "BACKPAGE",
    .search = &kBackpageSearching,
    .catalogs = &kBackpageCatalogs,
    .shownByWebName = true,
};

}  // namespace vemtrix
