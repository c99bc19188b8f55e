// Craigslist, every layout it has had: 2009's RSS feeds and pages, and
// today's static result list, reference lists and ad pages. The engine
// reaches it through kCraigslistSite (craigslist_site.cpp); the tests call
// the scanners directly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/harvest_steps.h"
#include "core/search_request.h"
#include "core/site_interface.h"

namespace vemtrix {

// Its first domain, and its catalog and geography hosts.
inline constexpr const char* kCraigslistWebName = "craigslist.org";
inline constexpr const char* kCraigslistHomeHost = "www.craigslist.org";
inline constexpr const char* kCraigslistGeoHost = "geo.craigslist.org";
inline constexpr const char* kCraigslistTorontoHost = "toronto.craigslist.ca";
// Where Craigslist publishes its areas and categories as JSON today.
inline constexpr const char* kCraigslistReferenceHost = "reference.craigslist.org";

// ---------------------------------------------------------------- searches

std::string CraigslistRequestPath(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                                  const QueryOptions& options);
WebAddress CraigslistRequestHost(const WebAddress& city, const QueryOptions& options);
int ParseCraigslistPage(std::string_view page, std::string_view term, const SearchRequest& request, AdLists& out);
int ParseCraigslistRss(std::string_view page, AdLists& out);
int ParseCraigslistStaticList(std::string_view page, const ScanDate& today, AdLists& out);
// Whether a search answer of today has the static result list (which,
// without items, is how a search without results comes).
bool CraigslistSearchPageKnown(std::string_view page);
AdText CraigslistAdText(std::string_view host, std::string_view page);

// ---------------------------------------------------------------- catalogs

// Its city and section files, and its host-to-state table (no selections;
// filled by the download as it reads the cities).
extern const CatalogLayout kClCities;
extern const CatalogLayout kClSections;
extern const CatalogLayout kClStates;
// In-memory column numbers (1-based) of each table.
namespace ClCityColumn {
enum : int { Region = 1, CountryCode = 2, CountryName = 3, CityName = 4, CityURL = 5 };
}
namespace ClSectionColumn {
enum : int { MasterSectionCode = 1, SectionCode = 2, SectionName = 3 };
}
namespace ClStateColumn {
enum : int { CityURI = 1, StateName = 2, StateCode = 3 };
}
// The host-to-state table.
CatalogTable& StateTable();
// The state code of a Craigslist link by the host-to-state table ("--" when
// no row's host is in it).
std::string CraigslistStateOfLink(std::string_view lowerCaseLink);

namespace catalogs {

// ---------------------------------------------------------------- catalog steps

// Steps 5 to 7: from the 2009 pages, or, when those cannot be had but the
// site's reference lists answer, from the lists (the site as it is today).
// Each returns false when the run must end (FirstRunResult is then -1).
bool CraigslistSteps(const std::string& userAgent);
bool CraigslistSectionsStep(const std::string& userAgent);
bool CraigslistStatesStep(const std::string& userAgent);
bool CraigslistCitiesStep(const std::string& userAgent);

// One group of Craigslist's section list (the text between the first two
// group markers): rows master code, section code, name.
PageScan ScanCraigslistSections(std::string_view group, std::string_view masterCode);

// A Craigslist geography answer.
struct GeographyPage {
  enum Kind { NotInUse, Redirect, List } kind = List;
  std::string location;                                // Redirect
  std::vector<std::pair<std::string, std::string>> links;  // List: link, proper-cased label
};
GeographyPage ReadGeographyPage(std::string_view response);

// Craigslist's reference list of categories (JSON): the nine master rows,
// each followed by the categories whose Type names it (code, name as the
// site gives it), and the progress lines. False when the text is not a list
// of categories.
bool ScanCraigslistCategories(std::string_view json, PageScan& scan);
// Craigslist's reference list of areas (JSON): city rows Region, CountryCode,
// CountryName, StateCode, CityName, CityURL (one per area, grouped by country
// in CountryCodeList order), state rows CityURI, StateName, StateCode (areas
// of the US, Canada and Australia that name their state) and the progress
// lines. False when the text is not a list of areas.
struct AreaScan {
  std::vector<Row> cities;
  std::vector<Row> states;
  std::string log;
};
bool ScanCraigslistAreas(std::string_view json, AreaScan& scan);

}  // namespace catalogs
}  // namespace vemtrix
