// Kijiji's search pages of 2009 as its tests build them.
#pragma once

#include <string>
#include <vector>

#include "support/scan_pages.h"

namespace vemtrix::testing {

// Builds a feed page from kHeaders, then a channel whose own title and image title both come
// before any item, then each item in the given order. An empty list gives a channel with no items.
inline std::string KijijiFeed(const std::vector<std::string>& items) {
  std::string page = kHeaders +
                     "<rss><channel><title>Kijiji: search</title><image><title>Kijiji</title>"
                     "<url>http://toronto.kijiji.ca/logo.gif</url></image>\n";
  for (const std::string& item : items) page += item;
  return page + "</channel></rss>";
}

// One feed item dated by its pubDate element and passed to RssItem as its last argument. The
// defaults give every item the same date and the description "text".
inline std::string KijijiItem(const std::string& title, const std::string& link,
                              const std::string& pubDate = "Sat, 03 Mar 2012 10:15:00 EST",
                              const std::string& description = "text") {
  return RssItem(title, link, description, "<pubDate>" + pubDate + "</pubDate>");
}

// The shown count goes only into the result-count div, after a decoy "1-77 of 77". For example,
// shown "25" gives "Showing 1-25 of many", and the items go inside the ordered list.
inline std::string KijijiPage(const std::string& shown, const std::vector<std::string>& items) {
  // A count elsewhere on the page must not be taken for the result count.
  std::string page = kHeaders + "<html><p>Showing 1-77 of 77 elsewhere</p>" +
                     "<div id=\"ui-search-result-count\">Showing 1-" + shown +
                     " of many</div>\n<ol class=\"search-results\">\n";
  for (const std::string& item : items) page += item;
  return page + "</ol></html>";
}

// One result line: the thumbnail span (empty by default), the linked title, the price, the place
// in em, then the date after " - ". For example, KijijiLi("Sofa", "/s", "today") ends in "$450
// nice <em>Los Angeles</em> - today".
inline std::string KijijiLi(const std::string& title, const std::string& link, const std::string& date,
                            const std::string& price = "$450", const std::string& picture = "") {
  return "<li><span class=\"thumb\">" + picture + "</span><a href=\"" + link + "\">" + title +
         "</a> " + price + " nice <em>Los Angeles</em> - " + date + "</li>\n";
}

}  // namespace vemtrix::testing
