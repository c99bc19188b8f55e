// What the engine needs of a site: the lists a search page is scanned into,
// the settings the scanners read, an ad page's text, and SiteInfo, the one
// interface through which the engine reaches a site (a table of function
// pointers and values, one entry per site), with the lookups over the list of
// sites. The list itself, kSites, is defined above the engine by the sites
// (sites/all_sites.cpp): nothing below reaches a site's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/price.h"
#include "core/settings.h"
#include "core/site_id.h"
#include "core/web_address.h"

namespace vemtrix {

struct SearchRequest;

// The parallel output lists, one entry per ad: its text as the page shows it
// and its price as a number (kNoPrice when the page shows none), read once by
// the site's scanner. Entries are appended in order (entry i of the returned
// count is index i-1); no list ever grows beyond capacity, whatever count a
// page claims.
struct AdLists {
  explicit AdLists(std::size_t capacity = 0) : capacity(capacity) {}
  std::size_t capacity;
  std::size_t bytesStored = 0;
  static constexpr std::size_t kMaxFieldBytes = 64 * 1024;
  static constexpr std::size_t kMaxPageBytes = 64 * 1024 * 1024;
  std::vector<std::string> titles;
  std::vector<std::string> links;
  std::vector<std::string> dates;  // YYYY-MM-DD
  std::vector<std::string> descriptions;
  std::vector<std::int32_t> prices;

  bool Full() const { return titles.size() >= capacity; }
  // Appends one entry; false (and nothing stored) when full.
  bool Add(std::string_view title, std::string_view link, std::string_view date,
           std::string_view description, std::int32_t price);
  std::size_t Count() const { return titles.size(); }
};

// The settings the parsers, request paths and downloads read, copied from
// the settings record when a run starts.
struct QueryOptions {
  int SearchTitles = 0;
  int HasPictures = 0;
  int DaypeRSS = 0;
  int CLLayout = kLayout2009;
  int KJLayout = kLayout2009;
  int KijijiPaceMs = kDefaultKijijiPaceMs;
  std::string UserAgent = kDefaultUserAgent;
  static QueryOptions From(const Settings& settings);
  bool operator==(const QueryOptions&) const = default;
};

// today is YYYY-MM-DD of "now" in local time; currentYear/currentMonth
// drive the rule for dates without years.
struct ScanDate {
  int year;
  int month;
  int day;
};
ScanDate TodayForScanning();
std::string FormatScanDate(int year, int month, int day);
// A month and day without a year: this year, or last year when the month is
// later than the current month.
std::string DateWithoutYear(int month, int day, const ScanDate& today);

// The full text of one ad, cut from its downloaded page.
struct AdText {
  std::string text;
  std::string date;  // YYYY-MM-DD when the page gives one (Daype), else empty
};

// What to do when the catalogs are not of the layout a site is read in.
inline constexpr std::string_view kDownloadCatalogsAdvice =
    "press Download Sections and Cities... on Vemtrix Settings";

struct SiteCatalogs;  // what the catalogs need of a site: catalogs/site_catalogs.h

// What searching needs of a site: how its hosts are told, how it is asked
// and read in each of its layouts, its pace. Entries that do not apply to a
// site are null.
struct SiteSearching {
  const char* domainLabel = "";  // a whole label of every host of the site, before its domain suffix
  // Whether a domain suffix ("org", "co.uk") is one the site's label may be
  // registered under.
  bool (*isDomainSuffix)(std::string_view suffix) = nullptr;
  // The sign its prices are read after (core/price.h reads dollar amounts)
  // and shown with where the list's column is not beside them (alerts).
  const char* currencySign = "$";
  // The layout it is read in (null: 2009 only).
  std::int32_t Settings::*layoutSetting = nullptr;
  int QueryOptions::*layoutOption = nullptr;

  // Searches, of a city by its catalog address (read when the plan was
  // made). The host the search goes to (its address without a path); the
  // request path; why no request can be made (empty: it can; null: always
  // can).
  WebAddress (*requestHost)(const WebAddress& city, const QueryOptions& options) = nullptr;
  std::string (*requestPath)(std::string_view term, const WebAddress& city, std::string_view sectionCode,
                             const QueryOptions& options) = nullptr;
  std::string (*requestFault)(const WebAddress& city, std::string_view sectionCode,
                              const QueryOptions& options) = nullptr;
  // Its scanner of a whole search answer (headers included) to request
  // (core/search_request.h).
  int (*parsePage)(std::string_view response, std::string_view term, const SearchRequest& request,
                   AdLists& out) = nullptr;
  // Whether a search answer at the site's layout of today has a shape the
  // scanner knows (null: every answer is read as it comes).
  bool (*searchPageKnown)(std::string_view page) = nullptr;
  // An ad page's text.
  AdText (*adText)(std::string_view host, std::string_view page) = nullptr;
  // Whether the address an ad's page redirected to says the ad was removed.
  bool (*adRemoved)(std::string_view redirectedTo) = nullptr;
  // The pace of requests to host in milliseconds at the layout and pace
  // setting given, or kUnpaced.
  int (*requestPaceMs)(const WebAddress& host, int layout, int paceSettingMs) = nullptr;
  // For a site of two layouts, what the help of its layout box adds after
  // "as the site is today" and "as it was in 2009" (may be empty).
  const char* todayInHelp = "";
  const char* of2009InHelp = "";
};

// One site: who it is, whether it is searched, and its two faces, each
// filled by the site's folder: what searching needs and what the catalogs
// need.
struct SiteInfo {
  SiteId id = SiteId::None;
  const char* code = "";     // "CL", "KJ", "BP", "DA": prefix of files, keys and section entries
  const char* name = "";     // "Craigslist", ...
  const char* webName = "";  // address-style name used in captions and logs
  const char* iconName = "";  // the resource name of its icon
  bool searchedByDefault = false;               // its "Search ..." setting's default
  const SiteSearching* search = nullptr;        // never null
  const SiteCatalogs* catalogs = nullptr;       // null for SiteId::None alone
  // Whether the window's help texts and tree captions call the site by its
  // web name ("backpage.com") rather than its name.
  bool shownByWebName = false;
};

// The name the window's help texts and tree captions give a site.
inline const char* SiteNameInWindow(const SiteInfo& site) { return site.shownByWebName ? site.webName : site.name; }

// A host asked at no pace.
inline constexpr int kUnpaced = -1;

// The domain suffix of a site registered under ".com" alone.
inline bool IsComSuffix(std::string_view suffix) { return suffix == "com"; }

// The sites in the order of their list (core/site_id.h). Defined in
// sites/all_sites.cpp.
extern const SiteInfo* const kSites[kSiteCount];
const SiteInfo* const* AllSites();
// The site's entry; for SiteId::None an entry with empty names, no
// functions and no catalogs.
const SiteInfo& Site(SiteId id);
// The site whose code ("CL", ...) begins text; SiteId::None otherwise.
SiteId SiteOfCode(std::string_view text);

// Whether a site is searched (its "Search ..." setting); switching it.
bool SiteSearched(const Settings& settings, SiteId site);
void SetSiteSearched(Settings& settings, SiteId site, bool searched);
// The layout a site is read in (kLayout2009 for a site of one layout).
int SiteLayout(const Settings& settings, SiteId site);
int SiteLayout(const QueryOptions& options, SiteId site);

}  // namespace vemtrix
