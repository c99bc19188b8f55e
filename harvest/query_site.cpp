#include "harvest/query_site.h"

#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"

namespace vemtrix {

WebAddress RequestHost(const CityAddress& city, const QueryOptions& options) {
  if (!city.readable) return {};
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  return site.search->requestHost != nullptr ? site.search->requestHost(city.address, options) : AtPath(city.address, "");
}

std::string RequestPath(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                        const QueryOptions& options) {
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  if (site.search->requestPath == nullptr) return std::string();
  // A site asks for its term in its pages' charset: today's sites in UTF-8,
  // those of 2009 in the bytes of their Latin-1 pages.
  if (SiteLayout(options, site.id) == kLayout2026) return site.search->requestPath(term, city.address, sectionCode, options);
  return site.search->requestPath(Windows1252FormBytes(term), city.address, sectionCode, options);
}

std::string RequestFault(const CityAddress& city, std::string_view sectionCode, const QueryOptions& options) {
  if (!city.readable) return "this city has no address: " + std::string(kDownloadCatalogsAdvice);
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  return site.search->requestFault != nullptr ? site.search->requestFault(city.address, sectionCode, options) : std::string();
}

std::string SearchResponseInUtf8(const std::string& response, std::string_view host, const QueryOptions& options) {
  return ResponseInUtf8(response, UndeclaredCharsetOf(SiteLayout(options, SiteOfHost(host))));
}

int ParseResponse(std::string_view response, std::string_view term, std::string_view host,
                  const QueryOptions& options, AdLists& out) {
  const SiteInfo& site = Site(SiteOfHost(host));
  return site.search->parsePage != nullptr ? site.search->parsePage(response, term, host, options, out) : 0;
}

bool SearchPageRecognised(std::string_view response, std::string_view host, const QueryOptions& options) {
  const SiteInfo& site = Site(SiteOfHost(host));
  return site.search->searchPageKnown == nullptr || SiteLayout(options, site.id) != kLayout2026 ||
         site.search->searchPageKnown(response);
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
