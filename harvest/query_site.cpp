#include "harvest/query_site.h"

#include <cstdio>

#include "core/text.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "harvest/site_pages.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {

bool AdLists::Add(std::string_view title, std::string_view link, std::string_view date,
                  std::string_view description) {
  if (Full()) return false;
  // A field whose end marker is missing runs to the end of the page; on a
  // hostile page every item would then copy the rest of it. Fields are cut to
  // a size no real ad comes near, and one page's entries share a budget.
  auto cut = [](std::string_view field) { return field.substr(0, kMaxFieldBytes); };
  std::size_t size = cut(title).size() + cut(link).size() + cut(date).size() + cut(description).size();
  if (bytesStored + size > kMaxPageBytes) {
    capacity = titles.size();  // full from now on
    return false;
  }
  bytesStored += size;
  titles.emplace_back(cut(title));
  links.emplace_back(cut(link));
  dates.emplace_back(cut(date));
  descriptions.emplace_back(cut(description));
  return true;
}

QueryOptions QueryOptions::From(const Settings& settings) {
  QueryOptions options;
  options.SearchTitles = settings.SearchTitles;
  options.HasPictures = settings.HasPictures;
  options.DaypeRSS = settings.DaypeRSS;
  options.CLLayout = LayoutOf(settings.CLLayout);
  options.KJLayout = LayoutOf(settings.KJLayout);
  options.KijijiPaceMs = settings.KijijiPaceMs;
  options.UserAgent = settings.UserAgent;
  return options;
}

ScanDate TodayForScanning() {
  const platform::LocalDateTime now = platform::LocalNow();
  return {now.year, now.month, now.day};
}

std::string FormatScanDate(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string DateWithoutYear(int month, int day, const ScanDate& today) {
  const int year = today.month < month ? today.year - 1 : today.year;
  return FormatScanDate(year, month, day);
}

std::string RequestHost(std::string_view city, const QueryOptions& options) {
  switch (SiteOfHost(city)) {
    case SiteId::Craigslist: return CraigslistRequestHost(NormaliseHost(city), options);
    case SiteId::Kijiji: return KijijiRequestHost(city, options);
    default: return NormaliseHost(city);
  }
}

std::string RequestPath(std::string_view term, std::string_view host, std::string_view sectionCode,
                        const QueryOptions& options) {
  switch (SiteOfHost(host)) {
    case SiteId::Craigslist: return CraigslistRequestPath(term, sectionCode, options);
    case SiteId::Kijiji: return KijijiRequestPath(term, host, sectionCode, options);
    case SiteId::Backpage: return BackpageRequestPath(term, sectionCode, options);
    case SiteId::Daype: return DaypeRequestPath(term, sectionCode, options);
    case SiteId::None: break;
  }
  return {};
}
std::string RequestFault(std::string_view city, std::string_view sectionCode, const QueryOptions& options) {
  if (NormaliseHost(city).empty()) return "this city has no address: " + std::string(kDownloadCatalogsAdvice);
  if (SiteOfHost(city) == SiteId::Kijiji) return KijijiRequestFault(city, sectionCode, options);
  return {};
}

std::string SearchResponseInUtf8(const std::string& response, std::string_view host, const QueryOptions& options) {
  int layout = kLayout2009;
  if (SiteOfHost(host) == SiteId::Craigslist) layout = options.CLLayout;
  if (SiteOfHost(host) == SiteId::Kijiji) layout = options.KJLayout;
  return ResponseInUtf8(response, UndeclaredCharsetOf(layout));
}

int ParseResponse(std::string_view response, std::string_view term, std::string_view host,
                  const QueryOptions& options, AdLists& out) {
  switch (SiteOfHost(host)) {
    case SiteId::Craigslist: return ParseCraigslistPage(response, out);
    case SiteId::Kijiji: return ParseKijijiPage(response, term, host, options, out);
    case SiteId::Backpage: return ParseBackpagePage(response, out);
    case SiteId::Daype: return ParseDaypePage(response, options, out);
    case SiteId::None: break;
  }
  return 0;
}

bool SearchPageRecognised(std::string_view response, std::string_view host, const QueryOptions& options) {
  switch (SiteOfHost(host)) {
    case SiteId::Craigslist: return options.CLLayout != kLayout2026 || CraigslistSearchPageKnown(response);
    case SiteId::Kijiji: return options.KJLayout != kLayout2026 || KijijiSearchPageKnown(response);
    default: return true;
  }
}

int QuerySite(const std::string& term, const std::string& host, const std::string& sectionCode,
              const QueryOptions& options, AdLists& out, HttpOutcome* outcome, const std::function<bool()>& stop,
              const std::function<bool(int seconds)>& waitOut) {
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // The path comes from the city's whole address (Kijiji today reads its
  // location there).
  const std::string cleanHost = RequestHost(host, options);
  const std::string path = RequestPath(term, host, sectionCode, options);
  // No site, no request: the download goes to an empty host and gets nothing.
  const std::string raw =
      PacedHttpGet(RequestPaceMs(cleanHost, options.KJLayout, options.KijijiPaceMs), waitOut,
                   path.empty() ? std::string() : cleanHost, path, HttpRedirect::Follow, HttpDisplay::StatusBar,
                   options.UserAgent, &result, kHttpMaxResponseBytes, stop);
  // A server error, a stray redirect or a cut-off page is no page at all:
  // scanning it would report too few ads as if the search had worked.
  if (raw.empty() || HttpFailed(result)) return -1;
  const std::string response = SearchResponseInUtf8(raw, cleanHost, options);
  // An error page (404 and the like) is a page without ads, whatever it holds
  // (a 403 is a failed attempt: HttpFailure).
  if (result.status >= 400 && result.status <= 499) return 0;
  // A page of today without its list, and not the page of no results: the
  // site changed, and reading it would report a search without ads.
  if (result.status == 200 && !SearchPageRecognised(response, cleanHost, options)) {
    result.notRecognised = true;
    return -1;
  }
  return ParseResponse(response, term, cleanHost, options, out);
}

}  // namespace vemtrix
