// Kijiji, every layout it has had: the Canadian RSS site and the US HTML
// site of 2009, and the one site of today, www.kijiji.ca, with its listing
// cards (a list or a grid) and search filters. The engine reaches it
// through kKijijiSite (kijiji_site.cpp); the tests call the scanners directly.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/harvest_steps.h"
#include "core/search_request.h"
#include "core/site_interface.h"

namespace vemtrix {

// Its first domain, and the hosts of 2009's catalog pages.
inline constexpr const char* kKijijiWebName = "kijiji.ca";
inline constexpr const char* kKijijiCanadaHost = "www.kijiji.ca";
inline constexpr const char* kKijijiUsHost = "www.kijiji.com";
inline constexpr const char* kKijijiLosAngelesHost = "losangeles.kijiji.com";
// Today's one host (on https).
inline constexpr const char* kKijijiTodayHost = "www.kijiji.ca";

// ---------------------------------------------------------------- searches

// True when host is on Kijiji's Canadian domain ("kijiji.ca" or under it).
bool IsKijijiCanadaHost(std::string_view host);
std::string KijijiRequestPath(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                              const QueryOptions& options);
int ParseKijijiPage(std::string_view page, std::string_view term, const SearchRequest& request, AdLists& out);
int ParseKijijiRss(std::string_view page, std::string_view term, const QueryOptions& options,
                   AdLists& out);
int ParseKijijiHtml(std::string_view page, std::string_view term, const QueryOptions& options,
                    const ScanDate& today, AdLists& out);
// Today's search page: its listing cards, or where it has none the rich
// cards of its grid view (read as the list's), dated from the page's data
// (today for a card without a date there).
int ParseKijijiCards(std::string_view page, std::string_view term, const QueryOptions& options,
                     const ScanDate& today, AdLists& out);
// Whether a search answer of today has cards (list or grid) or is the page
// of a search without results.
bool KijijiSearchPageKnown(std::string_view page);
AdText KijijiAdText(std::string_view host, std::string_view page);
// Today's site: a city's slug and location id from its address
// ("https://www.kijiji.ca/b-SLUG/lID"), false when it is not of that form;
// the host a search goes to at the layout asked for; whether the address a
// removed ad's page sent its reader to says so ("adRemoved=").
bool KijijiCityLocation(const WebAddress& city, std::string& slug, std::string& id);
WebAddress KijijiRequestHost(const WebAddress& city, const QueryOptions& options);
// Why a city (or a section) of the other layout gives no request (see
// RequestFault); empty when the request can be made.
std::string KijijiRequestFault(const WebAddress& city, std::string_view sectionCode, const QueryOptions& options);
bool KijijiAdRemoved(std::string_view redirectedTo);
// The pace of requests to host: today's host at the layout of today goes
// at paceSettingMs (at least 0); kUnpaced otherwise.
int KijijiRequestPaceMs(const WebAddress& host, int layout, int paceSettingMs);

// Replaces the UTF-8 forms of French accented letters (and the OE ligature)
// by plain ASCII letters; other text is unchanged.
std::string FoldAccents(std::string_view text);

// Splits a Kijiji section link "http://HOST.com/DIR/...?catId=ID" into its
// directory and category id. False, with both empty, when the link has no
// ".com/" or no "?catId=".
bool SplitKijijiSectionUrl(std::string_view url, std::string& dir, std::string& id);

// ---------------------------------------------------------------- catalogs

extern const CatalogLayout kKjCities;
extern const CatalogLayout kKjSections;
// In-memory column numbers (1-based) of each table.
namespace KjCityColumn {
enum : int { Country = 1, State = 2, City = 3, URL = 4 };
}
namespace KjSectionColumn {
enum : int { MasterSectionName = 1, SectionID = 2, SectionDir = 3, SectionName = 4 };
}

// The file that keeps a walk under way, in ProgramDirectory().
inline constexpr const char* kCatalogWalkFileName = "KJwalk.txt";
// A finished walk, kept: the rows it replaced are found by their places.
inline constexpr const char* kCatalogWalkDoneFileName = "KJwalked.txt";

namespace catalogs {

// Steps 8 and 9: from the 2009 pages, or, when those cannot be had but the
// site's search pages answer, from the filters of those pages (the site as
// it is today). Each returns false when the run must end.
bool KijijiSteps(const std::string& userAgent);
bool KijijiSectionsStep(const std::string& userAgent);
bool KijijiCitiesStep(const std::string& userAgent);

// Kijiji's US Los Angeles page: rows MasterSectionName, SectionID,
// SectionDir, SectionName. broken: a section title without a usable link
// (the page counts as not downloaded).
struct KijijiSectionScan : PageScan {
  bool broken = false;
};
KijijiSectionScan ScanKijijiSections(std::string_view page);
// Kijiji's Canadian front page: rows Country, State, City, URL (folded).
PageScan ScanKijijiCanada(std::string_view page);
// Kijiji's US front page: (state name, state page link), at most 100.
inline constexpr std::size_t kKijijiStateLimit = 100;
std::vector<std::pair<std::string, std::string>> ScanKijijiStates(std::string_view page);
// One Kijiji US state page: rows Country, State, City, URL.
PageScan ScanKijijiStateCities(std::string_view page, std::string_view stateName);

// Today's Kijiji search page: the values of its category and location
// filters (the page's data), in page order.
struct FilterValue {
  std::string label;   // UTF-8, as the site gives it
  std::string value;   // the id
  std::string parent;  // the parent's id, empty for the root
  std::string seoUrl;  // that filter's search page
};
struct KijijiFilters {
  std::vector<FilterValue> categories;
  std::vector<FilterValue> locations;
};
KijijiFilters ScanKijijiFilters(std::string_view page);
// The slug of a category or location in a filter's search address
// ("https://www.kijiji.ca/b-CATSLUG/LOCSLUG/cIDlID" or ".../b-LOCSLUG/lID");
// empty when it has none.
std::string KijijiCategorySlug(std::string_view seoUrl);
std::string KijijiLocationSlug(std::string_view seoUrl);
// Walks today's filters down from the root page (Canada). fetch(address,
// filters) reads the filters of one search page of the site; false ends the
// walk (it reported why). Sections: each top category (rows master, id,
// slug, name, as 2009's), its children and their children. Cities: each
// province's regions, or their cities where they have some (rows Country,
// State, City, URL "https://www.kijiji.ca/b-SLUG/lID"). Names stay as the
// site writes them ("Montréal", "Québec").
using FilterFetch = std::function<bool(const std::string& address, KijijiFilters& filters)>;
bool WalkKijijiSections(const KijijiFilters& root, const FilterFetch& fetch, PageScan& scan);
bool WalkKijijiCities(const KijijiFilters& root, const FilterFetch& fetch, PageScan& scan);

// A section row (the master's name, the value; indent before its log
// line) and a city row (its province's name) with their progress lines.
void AddSection(PageScan& scan, const std::string& master, const FilterValue& value, const char* indent);
void AddCity(PageScan& scan, const std::string& province, const FilterValue& city);

// Today's filters walked down both trees at once: every page asked names a
// category and a location whose children are not known yet, and both of
// its lists are read. A node's page is asked for a top category or a
// province and for their children (the trees' third level is listed by
// the second's pages and has no page asked).
struct KijijiWalkNode {
  std::string id, parent, label, seoUrl;
  int depth = 1;       // 1 a top category or a province, 2 below it, 3 below that
  bool asked = false;  // its children are known
};
struct KijijiWalk {
  std::vector<KijijiWalkNode> categories;  // in the order found
  std::vector<KijijiWalkNode> locations;
  int pagesAsked = 1;                      // the root page's
};
KijijiWalk StartKijijiWalk(const KijijiFilters& root);
// The path of the next page to ask ("/b-CAT/LOC/cIDlID", "/b-LOC/lID",
// "/b-CAT/canada/cIDl0"), with the nodes it names (either may be null);
// empty when the walk is done.
std::string NextKijijiWalkPage(KijijiWalk& walk, KijijiWalkNode** category, KijijiWalkNode** location);
// Takes in what the page of category and location listed below them.
void ApplyKijijiWalkPage(KijijiWalk& walk, KijijiWalkNode* category, KijijiWalkNode* location,
                         const KijijiFilters& filters);
// The pages still to ask, as far as the walk knows.
int KijijiWalkPagesLeft(const KijijiWalk& walk);
// The catalogs as far as the walk has come: sections as
// WalkKijijiSections writes them; cities as WalkKijijiCities, with a
// province whose regions are not known yet as a row of its own (searchable
// by its address) and a region not asked yet as a city. A finished walk
// gives the same rows as the two walks above.
void KijijiWalkRows(const KijijiWalk& walk, PageScan& sections, PageScan& cities);
// The addresses of the places below the place of address (any level), as
// their city rows hold them; empty when the walk knows none.
std::vector<std::string> KijijiWalkPlacesBelow(const KijijiWalk& walk, std::string_view address);
// The walk as its state file holds it, and back (false: not a walk's text).
std::string KijijiWalkText(const KijijiWalk& walk);
bool ReadKijijiWalk(std::string_view text, KijijiWalk& walk);
// Writes the walk's catalog files and its state file (kCatalogWalkFileName)
// whole; a finished walk's state file is removed. False when a file could
// not be written.
bool SaveKijijiWalk(const KijijiWalk& walk);
// Reads the filters of one page of the walk (a path on today's host) at the
// site's pace, six attempts four seconds apart, until stop.
bool FetchKijijiWalkPage(const std::string& path, const std::string& userAgent, const std::function<bool()>& stop,
                         KijijiFilters& filters);

}  // namespace catalogs
}  // namespace vemtrix
