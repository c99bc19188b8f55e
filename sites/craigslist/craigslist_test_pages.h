// Craigslist's search pages of 2009 as its tests build them.
#pragma once

#include <string>
#include <vector>

#include "support/scan_pages.h"

namespace vemtrix::testing {

// The channel closes before the items are added, so the items follow "</channel>", where the feed
// parser looks for them.
inline std::string CraigslistFeed(const std::vector<std::string>& items) {
  std::string page = kHeaders +
                     "<rdf:RDF>\n<channel>\n<title>craigslist | search</title>\n"
                     "<link>http://sfbay.craigslist.org/</link>\n</channel>\n";
  for (const std::string& item : items) page += item;
  return page + "</rdf:RDF>\n";
}

// The date goes in a dc:date element; the parser keeps only its first ten characters.
inline std::string CraigslistItem(const std::string& title, const std::string& link,
                                  const std::string& description = "text",
                                  const std::string& date = "2015-12-19T06:01:00-08:00") {
  return RssItem(title, link, description, "<dc:date>" + date + "</dc:date>");
}

}  // namespace vemtrix::testing
