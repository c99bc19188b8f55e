// What each site knows of its own pages, one file per site
// (harvest/craigslist.cpp, kijiji.cpp, backpage.cpp, daype.cpp), each holding
// every layout the site has had: the request path of a search, the scanner
// of its answer and the text of an ad page. query_site.cpp and ad_text.cpp
// dispatch to them by the host's site.
#pragma once

#include <string>
#include <string_view>

#include "harvest/ad_text.h"
#include "harvest/query_site.h"

namespace vemtrix {

// What to do when the catalogs are not of the layout a site is read in.
inline constexpr std::string_view kDownloadCatalogsAdvice =
    "press Download Sections and Cities... on Vemtrix Settings";

std::string CraigslistRequestPath(std::string_view term, std::string_view sectionCode,
                                  const QueryOptions& options);
std::string CraigslistRequestHost(std::string_view host, const QueryOptions& options);
int ParseCraigslistPage(std::string_view page, AdLists& out);
// Whether a search answer of today has the static result list (which,
// without items, is how a search without results comes).
bool CraigslistSearchPageKnown(std::string_view page);
AdText CraigslistAdText(std::string_view page);

std::string KijijiRequestPath(std::string_view term, std::string_view host,
                              std::string_view sectionCode, const QueryOptions& options);
int ParseKijijiPage(std::string_view page, std::string_view term, std::string_view host,
                    const QueryOptions& options, AdLists& out);
// Whether a search answer of today has listing cards or is the page of a
// search without results.
bool KijijiSearchPageKnown(std::string_view page);
AdText KijijiAdText(std::string_view host, std::string_view page);
// Today's site: a city's slug and location id from its address
// ("https://www.kijiji.ca/b-SLUG/lID"), false when it is not of that form;
// the host a search goes to at the layout asked for; whether the address a
// removed ad's page sent its reader to says so ("adRemoved=").
bool KijijiCityLocation(std::string_view cityAddress, std::string& slug, std::string& id);
std::string KijijiRequestHost(std::string_view host, const QueryOptions& options);
// Why a city (or a section) of the other layout gives no request (see
// RequestFault); empty when the request can be made.
std::string KijijiRequestFault(std::string_view city, std::string_view sectionCode, const QueryOptions& options);
bool KijijiAdRemoved(std::string_view redirectedTo);

std::string BackpageRequestPath(std::string_view term, std::string_view sectionCode,
                                const QueryOptions& options);
int ParseBackpagePage(std::string_view page, AdLists& out);
AdText BackpageAdText(std::string_view page);

std::string DaypeRequestPath(std::string_view term, std::string_view sectionCode,
                             const QueryOptions& options);
int ParseDaypePage(std::string_view page, const QueryOptions& options, AdLists& out);
AdText DaypeAdText(std::string_view page);

}  // namespace vemtrix
