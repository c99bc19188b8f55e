/*
 * Turns the marked rows of the searched sites' catalogs into comma-joined city and section lists,
 * and expands such lists with the typed terms into numbered search jobs. Cities are found by key
 * in the city catalogs of the searched sites. Sections are found through the site code at the
 * front of each entry, in that site's section catalog. Each city, section and term triple gets a
 * number whether it becomes a job or is skipped, so a job's number is its place in the full
 * product, which plan.total counts.
 */
#include "catalogs/search_plan.h"

#include "catalogs/catalog_files.h"
#include "core/text.h"
#include "harvest/sites.h"

namespace vemtrix {
namespace {

// Splits at every comma and keeps empty pieces: "a,,b" gives "a", "", "b", and an empty list gives
// one empty item, which PlanSearch still counts in total.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// The terms as typed, each without the spaces around it ("bike, sofa" asks
// for "sofa", not " sofa"); a term left empty is not searched.
std::vector<std::string> SearchTerms(const std::string& typed) {
  std::vector<std::string> terms;
  for (const std::string& term : SplitList(typed)) {
    std::string_view trimmed = Trim(term, kBlanks);
    if (!trimmed.empty()) terms.emplace_back(trimmed);
  }
  return terms;
}

struct City {
  SiteId site = SiteId::None;
  std::string name;
};

// The first searched site whose city catalog holds the entry as a key.
City FindCity(const std::string& entry, const Settings& settings) {
  for (const SiteInfo* const* at = AllSites(); at != AllSites() + kSiteCount; ++at) {
    const SiteInfo* site = *at;
    if (!SiteSearched(settings, site->id)) continue;
    const SiteCatalogs& columns = *CatalogsOfSite(site->id);
    const CatalogTable& table = CityCatalog(site->id);
    for (int row = 1; row <= table.Count(); ++row) {
      // The first matching row wins, and sites are tried in AllSites order, so a key held by two
      // searched sites resolves to the earlier site.
      if (table.Field(row, columns.cityKey) != entry) continue;
      City city{site->id, table.Field(row, columns.cityName)};
      // A country's one city (a "Default" row) is named after its group, the country.
      if (columns.trees.defaultRowsUseGroup && city.name == "Default") {
        city.name = table.Field(row, columns.trees.cityGroup);
      }
      return city;
    }
  }
  // No match gives SiteId::None, which PlanSearch treats as a city with no jobs.
  return City();
}

struct Section {
  SiteId site = SiteId::None;
  std::string code;  // as sent to the worker
  std::string name;
};

Section FindSection(const std::string& entry) {
  Section section;
  section.site = SiteOfCode(entry);
  // The code is the entry past its first three characters, the prefix SelectionsFromCatalogs puts
  // before the joined columns. With three characters or fewer the code is empty.
  section.code = entry.size() > 3 ? entry.substr(3) : std::string();
  if (section.site == SiteId::None) return section;
  const SiteCatalogs& columns = *CatalogsOfSite(section.site);
  const CatalogTable& table = SectionCatalog(section.site);
  for (int row = 1; row <= table.Count(); ++row) {
    if (JoinedColumns(table, row, columns.sectionEntry) != section.code) continue;
    // The name comes from the site's own sectionName function. When no row matches, the name stays
    // empty but the site and code are kept, so jobs are still made.
    section.name = columns.sectionName(table, row, section.code);
    return section;
  }
  return section;
}

}  // namespace

SearchInputs SelectionsFromCatalogs(const std::string& terms, const Settings& settings) {
  SearchInputs inputs;
  inputs.Terms = terms;
  // Puts no comma before the first entry, so SplitList reads the list back entry for entry.
  auto append = [](std::string& list, const std::string& entry) {
    if (!list.empty()) list += ',';
    list += entry;
  };
  for (const SiteInfo* const* at = AllSites(); at != AllSites() + kSiteCount; ++at) {
    const SiteInfo* site = *at;
    if (!SiteSearched(settings, site->id)) continue;
    const SiteCatalogs& columns = *CatalogsOfSite(site->id);
    const CatalogTable& cities = CityCatalog(site->id);
    for (int row = 1; row <= cities.Count(); ++row) {
      if (cities.Mark(row)) append(inputs.SelectedCities, cities.Field(row, columns.cityKey));
    }
    const CatalogTable& sections = SectionCatalog(site->id);
    for (int row = 1; row <= sections.Count(); ++row) {
      if (sections.Mark(row)) {
        append(inputs.SelectedSections,
               std::string(site->code) + ":" + JoinedColumns(sections, row, columns.sectionEntry));
      }
    }
  }
  return inputs;
}

SearchPlan PlanSearch(const SearchInputs& inputs, const Settings& settings) {
  SearchPlan plan;
  std::vector<std::string> cities = SplitList(inputs.SelectedCities);
  std::vector<std::string> sections = SplitList(inputs.SelectedSections);
  std::vector<std::string> terms = SearchTerms(inputs.Terms);
  // The full product is computed in 64 bits, skipped triples included. For example, 3 cities x 2
  // sections x 2 terms gives 12 however many jobs result.
  plan.total = static_cast<std::int64_t>(cities.size()) * static_cast<std::int64_t>(sections.size()) *
               static_cast<std::int64_t>(terms.size());
  std::vector<Section> found;
  found.reserve(sections.size());
  // Sections are looked up once here rather than once per city.
  for (const std::string& entry : sections) found.push_back(FindSection(entry));

  // Each job's request is resolved here, once, by the options the run reads.
  const QueryOptions options = QueryOptions::From(settings);
  std::int64_t number = 0;
  for (const std::string& entry : cities) {
    City city = FindCity(entry, settings);
    const CityAddress address(entry);
    // This is reset for each city, so every city gets its own first feed section.
    bool wholeCityDone = false;
    for (const Section& section : found) {
      bool skip = city.site == SiteId::None || section.site != city.site;
      // A feed that covers a whole city: one section per city is enough.
      const SiteInfo& site = Site(section.site);
      // The setting is read through a pointer to a Settings member, and nonzero means the feed is
      // used. The first section of the city's site passing here makes jobs and later ones are
      // skipped.
      if (!skip && site.catalogs->wholeCityFeed != nullptr && settings.*site.catalogs->wholeCityFeed != 0) {
        skip = wholeCityDone;
        wholeCityDone = true;
      }
      for (const std::string& term : terms) {
        if (!skip) {
          SearchJob job{term, address, section.code, city.name, section.name,
                        ResolveSearchRequest(term, address, section.code, options)};
          plan.jobs.push_back({std::move(job), number});
        }
        // The number advances for skipped terms too. With 2 sections and 3 terms, the second
        // city's first section and first term is number 6.
        ++number;
      }
    }
  }
  return plan;
}

}  // namespace vemtrix
