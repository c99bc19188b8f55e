// One search query: resolve its request once (the site's path, host and
// pace), download it and parse the feed or result page into titles, links,
// dates and descriptions, each by the rules of the city's site (its entry in
// the table of sites).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/search_request.h"
#include "core/settings.h"
#include "harvest/http_get.h"
#include "core/site_interface.h"

namespace vemtrix {

// A search job's request, worked out once (the plan does it as it makes the
// job): the site of the city (its catalog address, read when the plan was
// made) and its layout; the host (the address's host, empty when it has
// none, on https where the site's layout asks for it, as Craigslist at 2026,
// or the one host of a site of today, as Kijiji at 2026); the path of term
// in sectionCode in the city (Kijiji today reads its location from the
// city's address; empty when the city belongs to no known site); why no
// request can be made (RequestFault); the pace of the host; the charset an
// answer that declares none is read in; and options.
SearchRequest ResolveSearchRequest(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                                   const QueryOptions& options);

// A request at a host given as text (read once here), without a path: what a
// page of that host read from a file is scanned as.
SearchRequest SearchRequestAtHost(std::string_view host, const QueryOptions& options);

// The host, path and fault of ResolveSearchRequest alone.
WebAddress RequestHost(const CityAddress& city, const QueryOptions& options);
std::string RequestPath(std::string_view term, const CityAddress& city, std::string_view sectionCode,
                        const QueryOptions& options);
// Why no request can be made for a search of sectionCode in a city (its
// catalog address) at the layouts of options, in the words of the run's
// list of failed searches: a city or section of the site's other layout
// ("this city's address is from the site of 2009: press Download Sections
// and Cities... on Vemtrix Settings", or "... of today") or a city without
// an address. Empty when the request can be made.
std::string RequestFault(const CityAddress& city, std::string_view sectionCode, const QueryOptions& options);

// A search answer to request with its page in UTF-8 (ResponseInUtf8): a
// page that declares no charset is read in the one of the site's layout.
std::string SearchResponseInUtf8(const std::string& response, const SearchRequest& request);

// Runs the scanner of the request's site over a whole response (headers
// included), its page in UTF-8 (SearchResponseInUtf8).
// Returns the number of entries stored in out.
int ParseResponse(std::string_view response, std::string_view term, const SearchRequest& request, AdLists& out);

// Whether a search answer (status 200) to request has a shape its site's
// scanner knows: at the site's layout of today its result list (which may be
// empty) or its page of no results; a page of 2009 is read as it comes.
bool SearchPageRecognised(std::string_view response, const SearchRequest& request);

// Downloads the request's page (following a redirect, shown in the status
// bar) and scans it for term. Returns -1 when the download failed (nothing
// came, or HttpFailed judges it), else the count stored; outcome (when given)
// tells how the download went, so a caller can name an error page (4xx);
// stop ends the download early (HttpGet); a page SearchPageRecognised does
// not know is a failed attempt (outcome.notRecognised). A paced site
// (site_pace.h) is asked at its pace; its 429 answers are waited out with
// waitOut (PacedHttpGet).
int QuerySite(const SearchRequest& request, std::string_view term, AdLists& out, HttpOutcome* outcome = nullptr,
              const std::function<bool()>& stop = {}, const std::function<bool(int seconds)>& waitOut = {});
// The same for term in sectionCode in the city, its request resolved here.
int QuerySite(const std::string& term, const CityAddress& city, const std::string& sectionCode,
              const QueryOptions& options, AdLists& out, HttpOutcome* outcome = nullptr,
              const std::function<bool()>& stop = {}, const std::function<bool(int seconds)>& waitOut = {});

}  // namespace vemtrix
