// Backpage's search pages of 2009 as its tests build them.
#pragma once

#include <string>
#include <vector>

#include "support/scan_pages.h"

namespace vemtrix::testing {

inline std::string BackpageDate(const std::string& text) {
  return "<div class=\"date\">" + text + "</div>\n";
}

inline std::string BackpageCat(const std::string& title, const std::string& link) {
  return "<div class=\"cat\">\n  <a href=\"" + link + "\">" + title +
         "</a>\n  <span class=\"region\">(tempe)</span>\n</div>\n";
}

}  // namespace vemtrix::testing
