#include "catalogs/state_codes.h"

#include "catalogs/site_catalogs.h"
#include "core/text.h"
#include "harvest/sites.h"

namespace vemtrix {

// Named by the link's family of domains: the catalog download gives the
// state of cities on domains no catalog lists yet.
std::string StateCodeForLink(std::string_view link) {
  const SiteCatalogs* catalogs = CatalogsOfSite(SiteFamilyOfHost(Trim(link)));
  return catalogs != nullptr && catalogs->stateOfLink != nullptr ? catalogs->stateOfLink(ToLower(link)) : "--";
}

}  // namespace vemtrix
