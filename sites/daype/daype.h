// Daype as it was in 2009: its search request, result pages and feed, ad
// pages and catalog pages. The engine reaches it through kDaypeSite
// (daype_site.cpp); the tests call the scanners directly.
#pragma once

#include <string>
#include <string_view>

#include "catalogs/catalog_files.h"
#include "catalogs/harvest_steps.h"
#include "core/search_request.h"
#include "core/site_interface.h"

namespace vemtrix {

inline constexpr const char* kDaypeWebName = "daype.com";
inline constexpr const char* kDaypeHomeHost = "www.daype.com";
inline constexpr const char* kDaypeLosAngelesHost = "losangeles.daype.com";

std::string DaypeRequestPath(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                             const QueryOptions& options);
int ParseDaypePage(std::string_view page, std::string_view term, const SearchRequest& request, AdLists& out);
int ParseDaypeHtml(std::string_view page, const ScanDate& today, AdLists& out);
int ParseDaypeRss(std::string_view page, const ScanDate& today, AdLists& out);
AdText DaypeAdText(std::string_view host, std::string_view page);

// ---------------------------------------------------------------- catalogs

extern const CatalogLayout kDaCities;
extern const CatalogLayout kDaSections;
// In-memory column numbers (1-based) of each table.
namespace DaCityColumn {
enum : int { StateName = 1, CityName = 2, CityURL = 3 };
}
namespace DaSectionColumn {
enum : int { SectionName = 1, Category = 2, CategoryName = 3, SectionURL = 4 };
}

namespace catalogs {

// Steps 3 and 4 of the catalog download (false: the run ends).
bool DaypeSteps(const std::string& userAgent);

// Daype front page: rows Country, StateCode, StateName, CityName, CityURL.
PageScan ScanDaypeCities(std::string_view page);
// Daype's Los Angeles classifieds page: rows SectionName, Category,
// CategoryName, SectionURL.
PageScan ScanDaypeSections(std::string_view page);

}  // namespace catalogs
}  // namespace vemtrix
