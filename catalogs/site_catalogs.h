// What the catalogs need of a site, the second face of its entry in the table
// of sites (core/site_interface.h): its catalog files and the columns read
// from them, its download steps, the shape of its trees in the window and
// how their ticks are sent to the other sites. Each site's folder fills it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/site_interface.h"

namespace vemtrix {

struct CatalogLayout;
struct CatalogTable;
struct HarvestFindings;
// A catalog table is known by its layout, which its site defines.
using CatalogId = const CatalogLayout*;

// The catalog columns the window's selections are compared by across sites.
// A site's ticks go to every other site, in the order of the table; its
// section ticks only when sendsSections.
struct SyncColumns {
  int sectionName;         // section catalog column sent and compared
  int cityCountry;         // city catalog column of the country; 0: always "United States"
  int city;                // city catalog column of the city
  bool sendsSections;
};

// How a site's catalogs make the window's trees. Cities: a top group, a
// group and one node per row (cityTop < 0: group and row only);
// defaultRowsUseGroup: a "Default" city row is its group's node. Sections:
// either runs of equal sectionRunColumn values under a heading of their own
// (each row named by sectionRunItemColumn), or (sectionRunColumn < 0)
// sectionRow's rule of heading rows and their text. A heading row whose text
// is cascadingHeading gives its state to the rows below it, up to the next
// heading (null: none does).
struct TreeShape {
  int cityTop;
  int cityGroup;
  int cityName;
  bool defaultRowsUseGroup;
  int sectionRunColumn;
  int sectionRunItemColumn;
  bool (*sectionRow)(const CatalogTable& table, int row, std::string& text);
  const char* cascadingHeading = nullptr;
};

struct SiteCatalogs {
  // Where the site comes in the catalog download and the load of the files
  // (lowest first).
  int downloadOrder = 0;
  // Its tables: cities, sections and, where it has one, a table of its own
  // that its download steps fill as they read (Craigslist's host-to-state
  // table; a download that does not succeed leaves it as it was).
  CatalogId cities = nullptr;
  CatalogId sections = nullptr;
  CatalogId ownTable = nullptr;
  int cityKey = 0;   // column of a city's key (its host): search entries, saved searches
  int cityName = 0;  // column of the name its results show
  // A section's entry as a search takes it ("CL:" and so on before it): the
  // first column, then, unless the second is 0, a backslash and the second.
  std::array<int, 2> sectionEntry{};
  // A chosen section's identity in a saved search, built the same way.
  std::array<int, 2> savedSection{};
  // Whether the catalog walk may replace a city row by the places below it
  // (a saved search then names those instead).
  bool citiesWalked = false;
  // The state code of a link of the site ("--" when not known), from its
  // catalogs (null: always "--").
  std::string (*stateOfLink)(std::string_view lowerCaseLink) = nullptr;

  // The catalog download: the site's steps (false: the run ends), and what
  // it found the site's layout to be (null: 2009 only).
  bool (*catalogSteps)(const std::string& userAgent) = nullptr;
  std::int32_t HarvestFindings::*foundLayout = nullptr;
  // The setting under which one search covers a whole city, whatever its
  // section (Daype's feed): a plan then searches one section per city.
  std::int32_t Settings::*wholeCityFeed = nullptr;
  // The window's trees and their synchronisation across sites.
  TreeShape trees{};
  SyncColumns sync{};
  // The name a search plan gives a section (row of its section catalog);
  // code may grow by what the query needs besides.
  std::string (*sectionName)(const CatalogTable& table, int row, std::string& code) = nullptr;
  // Whether its city catalog holds regions besides cities (the help of its
  // city tree says so).
  bool citiesHaveRegions = false;
};

// The catalogs of a site; nullptr for SiteId::None.
inline const SiteCatalogs* CatalogsOfSite(SiteId site) { return Site(site).catalogs; }

}  // namespace vemtrix
