// Pages the sites really served, read at test time from the shared folder of
// real pages (VEMTRIX_REALPAGES_DIR); they are never copied into the project.
#pragma once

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

}  // namespace vemtrix

// Declares page holding the real page name, or skips the test without it.
#define REAL_PAGE_OR_SKIP(page, name) \
  std::string page;                   \
  if (!ReadRealPage(name, page)) GTEST_SKIP() << name << " is not available"
