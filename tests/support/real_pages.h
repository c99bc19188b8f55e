// Pages the sites really served, read at test time from the shared folder of
// real pages (VEMTRIX_REALPAGES_DIR); they are never copied into the project.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vemtrix {

// The whole page name into page; false when the folder or the page is not there.
inline bool ReadRealPage(const std::string& name, std::string& page) {
  const std::string folder = VEMTRIX_REALPAGES_DIR;
  if (folder.empty()) return false;
  std::ifstream file(folder + "/" + name, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  page = text.str();
  return true;
}

// Whether the real pages must be there: CI sets VEMTRIX_REQUIRE_REALPAGES=1,
// so that a checkout without them fails instead of passing while reading
// nothing.
inline bool RealPagesRequired() {
  const char* required = std::getenv("VEMTRIX_REQUIRE_REALPAGES");
  return required != nullptr && std::string(required) == "1";
}

}  // namespace vemtrix

// Ends the test for want of a real page (what): a failure where the pages
// are required, else a skip.
#define REAL_PAGES_MISSING(what)                                                \
  do {                                                                          \
    if (RealPagesRequired()) FAIL() << (what) << " is not available";           \
    GTEST_SKIP() << (what) << " is not available";                              \
  } while (false)

// Declares page holding the real page name, or ends the test without it.
#define REAL_PAGE_OR_SKIP(page, name) \
  std::string page;                   \
  if (!ReadRealPage(name, page)) REAL_PAGES_MISSING(std::string(name))
