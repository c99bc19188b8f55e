// What the scanner tests share: the day they scan on, a response's headers,
// the options they vary, and an RSS item in the shape every feed has.
#pragma once

#include <string>

#include "core/site_interface.h"

namespace vemtrix::testing {

inline const ScanDate kToday{2014, 6, 15};
inline const std::string kTodayText = "2014-06-15";
inline const std::string kHeaders = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

inline QueryOptions Options(int searchTitles, int hasPictures, int daypeRss = 0) {
  QueryOptions options;
  options.SearchTitles = searchTitles;
  options.HasPictures = hasPictures;
  options.DaypeRSS = daypeRss;
  return options;
}


inline std::string RssItem(const std::string& title, const std::string& link,
                           const std::string& description, const std::string& dateElement) {
  return "<item rdf:about=\"" + link + "\">\n<title>" + title + "</title>\n<link>" + link +
         "</link>\n<description>" + description + "</description>\n" + dateElement +
         "\n<dc:title>" + title + "</dc:title>\n</item>\n";
}


}  // namespace vemtrix::testing
