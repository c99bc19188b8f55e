#include "harvest/query_site.h"

#include <cstdio>

#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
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

WebAddress RequestHost(const CityAddress& city, const QueryOptions& options) {
  if (!city.readable) return {};
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  return site.requestHost != nullptr ? site.requestHost(city.address, options) : AtPath(city.address, "");
}

std::string RequestPath(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                        const QueryOptions& options) {
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  if (site.requestPath == nullptr) return std::string();
  // A site asks for its term in its pages' charset: today's sites in UTF-8,
  // those of 2009 in the bytes of their Latin-1 pages.
  if (SiteLayout(options, site.id) == kLayout2026) return site.requestPath(term, city.address, sectionCode, options);
  return site.requestPath(Windows1252FormBytes(term), city.address, sectionCode, options);
}

std::string RequestFault(const CityAddress& city, std::string_view sectionCode, const QueryOptions& options) {
  if (!city.readable) return "this city has no address: " + std::string(kDownloadCatalogsAdvice);
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  return site.requestFault != nullptr ? site.requestFault(city.address, sectionCode, options) : std::string();
}

std::string SearchResponseInUtf8(const std::string& response, std::string_view host, const QueryOptions& options) {
  return ResponseInUtf8(response, UndeclaredCharsetOf(SiteLayout(options, SiteOfHost(host))));
}

int ParseResponse(std::string_view response, std::string_view term, std::string_view host,
                  const QueryOptions& options, AdLists& out) {
  const SiteInfo& site = Site(SiteOfHost(host));
  return site.parsePage != nullptr ? site.parsePage(response, term, host, options, out) : 0;
}

bool SearchPageRecognised(std::string_view response, std::string_view host, const QueryOptions& options) {
  const SiteInfo& site = Site(SiteOfHost(host));
  return site.searchPageKnown == nullptr || SiteLayout(options, site.id) != kLayout2026 ||
         site.searchPageKnown(response);
}

int QuerySite(const std::string& term, const CityAddress& city, const std::string& sectionCode,
              const QueryOptions& options, AdLists& out, HttpOutcome* outcome, const std::function<bool()>& stop,
              const std::function<bool(int seconds)>& waitOut) {
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // The path comes from the city's whole address (Kijiji today reads its
  // location there).
  const WebAddress host = RequestHost(city, options);
  const std::string cleanHost = HostText(host);
  WebAddress page = AtPath(host, RequestPath(term, city, sectionCode, options));
  // No site, no request: the download goes to no host and gets nothing.
  if (page.path.empty()) page = WebAddress();
  const std::string raw = PacedHttpGet(RequestPaceMs(host, options), waitOut, page, HttpRedirect::Follow,
                                       HttpDisplay::StatusBar, options.UserAgent, &result, kHttpMaxResponseBytes, stop);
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
