// The part of a first run's catalog download that goes on after it: a
// site whose catalogs are a walk down many pages (Kijiji today) writes what
// its first page gives at once, so the program can search with it, and
// walks the rest later, one page at a time at the site's pace, adding to its
// catalog files as it goes. The walk keeps where it is in a file of its own
// beside the catalogs, so a walk cut short goes on at the next start.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vemtrix {

// Whether a walk waits to go on (its file is in ProgramDirectory()).
bool CatalogWalkPending();
// Drops the walk waiting to go on: a whole download replaced its catalogs.
// The finished walk's file stays, so the rows it replaced are still found.
void ForgetCatalogWalk();

// The walk writes a province (and a region) as a city row of its own until
// the places below it are known, then their rows instead. The addresses of
// every place below the place of address, as the walk under way or the
// finished one knows them; empty when it knows none. A tick or a saved
// search naming the province goes to these rows, so it covers the same ground.
// The walk's files are read in folder (ending in a separator; empty:
// ProgramDirectory()).
std::vector<std::string> CatalogWalkPlacesBelow(const std::string& address, const std::string& folder = {});

// A search's city addresses, comma-separated as a saved search and the
// command line name them, with the places below each Kijiji place that the
// city catalog no longer lists (CatalogWalkPlacesBelow, in folder) added
// after them, each address once.
std::string WithCatalogWalkPlacesBelow(const std::string& cities, const std::string& folder = {});

// How far a walk is: the pages asked (its first page among them) and the
// pages it knows of in all so far (more are found as it goes).
struct CatalogWalkProgress {
  int asked = 0;
  int total = 0;
};
// "Kijiji's sections and cities: 57 of 118 pages".
std::string CatalogWalkStatusText(const CatalogWalkProgress& progress);

// Goes on with the pending walk until it is done, stop returns true, or a
// page cannot be had (six attempts): after every page its catalog files
// and its state are written whole, and progress is called (the catalog
// files changed). The requests take turns at the site's pace with every
// other request to it (a search's), so neither holds the other up beyond
// the pace. True when the walk is done (its file is then gone).
bool ContinueCatalogWalk(const std::string& userAgent, const std::function<bool()>& stop,
                         const std::function<void(const CatalogWalkProgress&)>& progress);

}  // namespace vemtrix
