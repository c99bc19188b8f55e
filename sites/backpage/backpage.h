// Backpage as it was in 2009: its search request, result pages, ad pages and
// catalog pages. The engine reaches it through kBackpageSite
// (backpage_site.cpp); the tests call the scanners directly.
#pragma once

#include <string>
#include <string_view>

#include "catalogs/catalog_files.h"
#include "catalogs/harvest_steps.h"
#include "core/search_request.h"
#include "core/site_interface.h"

namespace vemtrix {

inline constexpr const char* kBackpageWebName = "backpage.com";
inline constexpr const char* kBackpageHomeHost = "www.backpage.com";
inline constexpr const char* kBackpageLosAngelesHost = "losangeles.backpage.com";

std::string BackpageRequestPath(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                                const QueryOptions& options);
int ParseBackpagePage(std::string_view page, std::string_view term, const SearchRequest& request, AdLists& out);
int ParseBackpageHtml(std::string_view page, const ScanDate& today, AdLists& out);
AdText BackpageAdText(std::string_view host, std::string_view page);

// ---------------------------------------------------------------- catalogs

extern const CatalogLayout kBpCities;
extern const CatalogLayout kBpSections;
// In-memory column numbers (1-based) of each table.
namespace BpCityColumn {
enum : int { Country = 1, StateName = 2, CityName = 3, CityURL = 4 };
}
namespace BpSectionColumn {
enum : int { Section = 1, SectionName = 2, Category = 3, CategoryName = 4, DirectoryName = 5 };
}

namespace catalogs {

// Steps 1 and 2 of the catalog download (false: the run ends).
bool BackpageSteps(const std::string& userAgent);

// Backpage front page: rows Country, StateCode, StateName, CityName, CityURL
// and the "Found" line.
PageScan ScanBackpageCities(std::string_view page);
// Backpage's Los Angeles classifieds index: rows Section, SectionName,
// Category, CategoryName, DirectoryName and the "Found" line.
PageScan ScanBackpageSections(std::string_view page);

}  // namespace catalogs
}  // namespace vemtrix
