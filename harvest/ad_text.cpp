/*
 * Cuts an ad's text from its page using the extractor of the host's site. Without an extractor,
 * the whole page is the text.
 */
#include "harvest/ad_text.h"

#include "harvest/sites.h"

namespace vemtrix {

AdText ExtractAdText(std::string_view host, std::string_view page) {
  const SiteInfo& site = Site(SiteOfHost(host));
  if (site.search->adText != nullptr) return site.search->adText(host, page);
  AdText ad;
  ad.text = std::string(page);
  return ad;
}

}  // namespace vemtrix
