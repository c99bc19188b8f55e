#include "harvest/query_site.h"

#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"

namespace vemtrix {

SearchRequest ResolveSearchRequest(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                                   const QueryOptions& options) {
  SearchRequest request;
  const SiteInfo& site = Site(SiteOfAddress(city.address));
  request.site = site.id;
  request.layout = SiteLayout(options, site.id);
  request.undeclared = UndeclaredCharsetOf(request.layout);
  request.options = options;
  if (city.readable) {
    request.host = site.search->requestHost != nullptr ? site.search->requestHost(city.address, options) : AtPath(city.address, "");
  }
  // A site asks for its term in its pages' charset: today's sites in UTF-8,
  // those of 2009 in the bytes of their Latin-1 pages.
  if (site.search->requestPath != nullptr) {
    request.path = request.layout == kLayout2026
                       ? site.search->requestPath(term, city.address, sectionCode, options)
                       : site.search->requestPath(Windows1252FormBytes(term), city.address, sectionCode, options);
  }
  if (!city.readable) {
    request.fault = "this city has no address: " + std::string(kDownloadCatalogsAdvice);
  } else if (site.search->requestFault != nullptr) {
    request.fault = site.search->requestFault(city.address, sectionCode, options);
  }
  if (site.search->requestPaceMs != nullptr) request.paceMs = site.search->requestPaceMs(request.host, request.layout, options.KijijiPaceMs);
  return request;
}

SearchRequest SearchRequestAtHost(std::string_view host, const QueryOptions& options) {
  SearchRequest request;
  if (!ParseHostText(host, request.host)) request.host = WebAddress();
  request.site = SiteOfAddress(request.host);
  request.layout = SiteLayout(options, request.site);
  request.undeclared = UndeclaredCharsetOf(request.layout);
  request.options = options;
  return request;
}

WebAddress RequestHost(const CityAddress& city, const QueryOptions& options) {
  return ResolveSearchRequest("", city, "", options).host;
}

std::string RequestPath(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                        const QueryOptions& options) {
  return ResolveSearchRequest(term, city, sectionCode, options).path;
}

std::string RequestFault(const CityAddress& city, std::string_view sectionCode, const QueryOptions& options) {
  return ResolveSearchRequest("", city, sectionCode, options).fault;
}

std::string SearchResponseInUtf8(const std::string& response, const SearchRequest& request) {
  return ResponseInUtf8(response, request.undeclared);
}

int ParseResponse(std::string_view response, std::string_view term, const SearchRequest& request, AdLists& out) {
  const SiteInfo& site = Site(request.site);
  return site.search->parsePage != nullptr ? site.search->parsePage(response, term, request, out) : 0;
}

bool SearchPageRecognised(std::string_view response, const SearchRequest& request) {
  const SiteInfo& site = Site(request.site);
  return site.search->searchPageKnown == nullptr || request.layout != kLayout2026 || site.search->searchPageKnown(response);
}

int QuerySite(const SearchRequest& request, std::string_view term, AdLists& out, HttpOutcome* outcome,
              const std::function<bool()>& stop, const std::function<bool(int seconds)>& waitOut) {
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // No site, no request: the download goes to no host and gets nothing.
  const std::string raw =
      PacedHttpGet(request, waitOut, HttpRedirect::Follow, HttpDisplay::StatusBar, &result, kHttpMaxResponseBytes, stop);
  // A server error, a stray redirect or a cut-off page is no page at all:
  // scanning it would report too few ads as if the search had worked.
  if (raw.empty() || HttpFailed(result)) return -1;
  const std::string response = SearchResponseInUtf8(raw, request);
  // An error page (404 and the like) is a page without ads, whatever it holds
  // (a 403 is a failed attempt: HttpFailure).
  if (result.status >= 400 && result.status <= 499) return 0;
  // A page of today without its list, and not the page of no results: the
  // site changed, and reading it would report a search without ads.
  if (result.status == 200 && !SearchPageRecognised(response, request)) {
    result.notRecognised = true;
    return -1;
  }
  return ParseResponse(response, term, request, out);
}

int QuerySite(const std::string& term, const CityAddress& city, const std::string& sectionCode,
              const QueryOptions& options, AdLists& out, HttpOutcome* outcome, const std::function<bool()>& stop,
              const std::function<bool(int seconds)>& waitOut) {
  return QuerySite(ResolveSearchRequest(term, city, sectionCode, options), term, out, outcome, stop, waitOut);
}

}  // namespace vemtrix
