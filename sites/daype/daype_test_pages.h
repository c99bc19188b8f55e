// Daype's search pages of 2009 as its tests build them.
#pragma once

#include <string>
#include <vector>

#include "support/scan_pages.h"

namespace vemtrix::testing {

// The thumbnail anchor, when given, uses the same link as the text anchor, just as the result
// pages do; that is what the parser must skip. The description sits between two "<br />", followed
// by the city in italics.
inline std::string DaypeAd(const std::string& id, const std::string& title, const std::string& description,
                           const std::string& thumbnail = "") {
  const std::string link = "http://losangeles.daype.com/classifieds/details/" + id;
  std::string row = "<tr>";
  if (!thumbnail.empty()) {
    row += "<td><a href=\"" + link + "\"><img src=\"http://img.daype.net/" + id + thumbnail +
           "\" border=\"0\"></a></td>";
  }
  return row + "<td><a href=\"" + link + "\">" + title + "</a><br />" + description +
         "<br /><i>Los Angeles</i></td></tr>\n";
}

// The channel's own title and link come before the items, so a parser reading only "<item>" blocks
// must not take them as an ad.
inline std::string DaypeFeed(const std::vector<std::string>& items) {
  std::string page =
      kHeaders + "<rss><channel><title>Daype feed</title><link>http://daype.com/</link>\n";
  for (const std::string& item : items) page += item;
  return page + "</channel></rss>";
}

// An item without a description gets "text", so its Add still has a description.
inline std::string DaypeItem(const std::string& title, const std::string& link,
                             const std::string& description = "text") {
  return "<item>\n<title>" + title + "</title>\n<link>" + link + "</link>\n<description>" +
         description + "</description>\n</item>\n";
}

}  // namespace vemtrix::testing
