// The full text of one ad, cut from its downloaded page by its site's rules.
#pragma once

#include <string>
#include <string_view>

#include "core/site_interface.h"

namespace vemtrix {

// host is the ad's host (it tells the site); page the whole response.
AdText ExtractAdText(std::string_view host, std::string_view page);

}  // namespace vemtrix
