#include "harvest/ad_text.h"

#include "harvest/site_pages.h"
#include "harvest/sites.h"

namespace vemtrix {

AdText ExtractAdText(std::string_view host, std::string_view page) {
  switch (SiteOfHost(host)) {
    case SiteId::Craigslist: return CraigslistAdText(page);
    case SiteId::Kijiji: return KijijiAdText(host, page);
    case SiteId::Backpage: return BackpageAdText(page);
    case SiteId::Daype: return DaypeAdText(page);
    case SiteId::None: break;
  }
  AdText ad;
  ad.text = std::string(page);
  return ad;
}

}  // namespace vemtrix
