// A page's address as tests write it: a host as the catalogs keep it
// ("name", "name:port", "https://name[:port]") and a path. A host that
// cannot be read gives an address of no host, which reaches nobody.
#pragma once

#include <string>
#include <string_view>

#include "core/web_address.h"

namespace vemtrix::test {

inline WebAddress Page(std::string_view host, std::string_view path) {
  WebAddress address;
  if (!ParseHostText(host, address)) return WebAddress();
  address.path = std::string(path);
  return address;
}

}  // namespace vemtrix::test
