#include "catalogs/catalog_files.h"

#include <algorithm>
#include <cstdlib>

#include "core/csv_fields.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

std::string JoinFolder(const std::string& folder, const char* fileName) {
  std::string path = folder;
  if (!path.empty() && path.back() != platform::PathSeparator() && path.back() != '/') {
    path += platform::PathSeparator();
  }
  return path + fileName;
}

// The sites' layouts in load order.
std::vector<CatalogId> LoadOrder() {
  std::vector<const SiteInfo*> sites(AllSites(), AllSites() + kSiteCount);
  std::stable_sort(sites.begin(), sites.end(), [](const SiteInfo* a, const SiteInfo* b) {
    return a->catalogs->downloadOrder < b->catalogs->downloadOrder;
  });
  std::vector<CatalogId> layouts;
  for (const SiteInfo* site : sites) {
    for (CatalogId id : {site->catalogs->cities, site->catalogs->sections, site->catalogs->ownTable}) {
      if (id != nullptr) layouts.push_back(id);
    }
  }
  return layouts;
}

// One table per layout, in load order; none is ever added or removed, so a
// reference to a table stays good.
std::vector<CatalogTable>& Tables() {
  static std::vector<CatalogTable> tables = [] {
    std::vector<CatalogTable> t;
    for (CatalogId id : AllCatalogLayouts()) t.push_back(CatalogTable{id, {}});
    return t;
  }();
  return tables;
}

std::vector<std::string>& CatalogProblemList() {
  static std::vector<std::string> problems;
  return problems;
}

std::vector<std::string>& CatalogReadProblemList() {
  static std::vector<std::string> problems;
  return problems;
}

// Cuts the next line (without its LF or CR LF) off the front of text.
std::string_view NextLine(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

const std::vector<CatalogId>& AllCatalogLayouts() {
  static const std::vector<CatalogId> layouts = LoadOrder();
  return layouts;
}

const std::string& CatalogTable::Field(int row, int column) const {
  static const std::string kEmpty;
  if (row < 1 || row > Count() || column < 1 || column > kMaxCatalogColumns) return kEmpty;
  return rows[row - 1].columns[column - 1];
}

bool CatalogTable::Mark(int row) const { return row >= 1 && row <= Count() && rows[row - 1].mark; }

void CatalogTable::SetMark(int row, bool chosen) {
  if (row < 1 || row > Count() || layout == nullptr || !layout->hasMark) return;
  rows[row - 1].mark = chosen;
}

CatalogTable& Catalog(CatalogId id) {
  for (CatalogTable& table : Tables()) {
    if (table.layout == id) return table;
  }
  // Every layout a site defines has its table.
  std::abort();
}

namespace {

CatalogTable& NoTable() {
  // Stands in for a site that has no tables; it has no layout, so it stays empty.
  static CatalogTable none;
  none.rows.clear();
  return none;
}

}  // namespace

std::string JoinedColumns(const CatalogTable& table, int row, const std::array<int, 2>& columns) {
  std::string joined = table.Field(row, columns[0]);
  if (columns[1] != 0) joined += "\\" + table.Field(row, columns[1]);
  return joined;
}

CatalogTable& CityCatalog(SiteId site) {
  const SiteCatalogs* tables = CatalogsOfSite(site);
  return tables != nullptr ? Catalog(tables->cities) : NoTable();
}

CatalogTable& SectionCatalog(SiteId site) {
  const SiteCatalogs* tables = CatalogsOfSite(site);
  return tables != nullptr ? Catalog(tables->sections) : NoTable();
}


namespace {

// The column of a city table's hosts; 0 for the other tables.
int CityHostColumn(const CatalogTable& table) {
  if (table.layout == nullptr) return 0;
  const SiteCatalogs* tables = CatalogsOfSite(table.layout->site);
  return tables != nullptr && tables->cities == table.layout ? tables->cityKey : 0;
}

}  // namespace

// A city table's hosts tell which of its site's domains are its own
// (SiteOfHost): the process-wide tables keep that up to date.
void ClearCatalog(CatalogTable& table) {
  table.rows.clear();
  if (CityHostColumn(table) != 0 && &table == &Catalog(table.layout)) ClearListedDomains(table.layout->site);
}

bool AppendCatalogRow(CatalogTable& table, const std::vector<std::string>& columns) {
  if (table.layout == nullptr || table.Count() >= table.layout->capacity) return false;
  CatalogRow row;
  const int n = std::min<int>(table.layout->columnCount, static_cast<int>(columns.size()));
  for (int i = 0; i < n; ++i) row.columns[i] = columns[i];
  if (table.layout->tidyRow != nullptr) table.layout->tidyRow(row.columns);
  if (const int column = CityHostColumn(table); column != 0 && &table == &Catalog(table.layout)) {
    NoteListedHost(table.layout->site, row.columns[column - 1]);
  }
  table.rows.push_back(std::move(row));
  return true;
}

void ClearAllCatalogs() {
  for (CatalogTable& table : Tables()) ClearCatalog(table);
}

void LoadCatalogText(CatalogTable& table, std::string_view text) {
  ClearCatalog(table);
  if (table.layout == nullptr) return;
  const CatalogLayout& layout = *table.layout;
  const std::string_view header = NextLine(text);

  std::array<int, kMaxCatalogColumns> fileFields = layout.fileFields;
  if (layout.olderFileLacks != nullptr && header.find(layout.olderFileLacks) == std::string_view::npos) {
    fileFields = layout.olderFileFields;
  }
  int fieldsToRead = 0;
  for (int c = 0; c < layout.columnCount; ++c) fieldsToRead = std::max(fieldsToRead, fileFields[c]);

  // A section's code goes into the request line: one holding a space or a
  // control character is left out, and the file and line are told.
  const SiteCatalogs* siteTables = CatalogsOfSite(layout.site);
  const bool sections = siteTables != nullptr && siteTables->sections == table.layout;
  std::vector<std::string> columns(static_cast<std::size_t>(layout.columnCount));
  // Rows past the capacity are dropped, so reading stops once the table is full.
  for (int lineNumber = 2; !text.empty() && table.Count() < layout.capacity; ++lineNumber) {
    const std::string_view line = NextLine(text);
    if (layout.skipBlankLines && Trim(line).empty()) continue;
    std::vector<std::string> fields = ReadCsvFields(line, fieldsToRead);
    for (int c = 0; c < layout.columnCount; ++c) columns[c] = std::move(fields[fileFields[c] - 1]);
    if (sections) {
      const auto unfit = [&](int column) { return column != 0 && HoldsControlOrSpace(columns[column - 1]); };
      if (unfit(siteTables->sectionEntry[0]) || unfit(siteTables->sectionEntry[1])) {
        CatalogProblemList().push_back(std::string(layout.fileName) + ", line " + std::to_string(lineNumber) +
                                       ": a section code holds a space or a control character; the section "
                                       "was left out.");
        continue;
      }
    }
    AppendCatalogRow(table, columns);
  }
}

bool LoadCatalogFile(CatalogTable& table, const std::string& folder) {
  if (table.layout == nullptr) {
    ClearCatalog(table);
    return false;
  }
  const std::string path = JoinFolder(folder, table.layout->fileName);
  std::string text;
  platform::FileProblem problem = platform::FileProblem::None;
  if (!platform::ReadWholeFile(path, text, &problem)) {
    if (problem == platform::FileProblem::Missing) {
      ClearCatalog(table);
    } else {
      // A file that is there but cannot be read is not an empty catalog:
      // the table stays as it was, and the file must not be downloaded over.
      CatalogReadProblemList().push_back("Could not read " + path + ": " + platform::FileProblemText(problem));
    }
    return false;
  }
  ClearCatalog(table);
  LoadCatalogText(table, TextOfFileBytes(text));
  return true;
}

void LoadCatalogsFrom(const std::string& folder) {
  CatalogProblemList().clear();
  CatalogReadProblemList().clear();
  for (CatalogTable& table : Tables()) LoadCatalogFile(table, folder);
}

std::vector<std::string> CatalogReadProblems() { return CatalogReadProblemList(); }

void LoadCatalogs() { LoadCatalogsFrom(platform::ProgramDirectory()); }

bool AllCatalogsHaveRows() {
  for (const CatalogTable& table : Tables()) {
    if (table.Count() == 0 && !SiteIsGone(AppSettings(), table.layout->site)) return false;
  }
  return true;
}

bool SiteIsGone(const Settings& settings, SiteId site) {
  if (site == SiteId::None) return false;
  const std::string code = Site(site).code;
  const std::string gone = ToUpper(settings.GoneSites);
  for (std::size_t at = 0; at <= gone.size();) {
    std::size_t comma = gone.find(',', at);
    if (comma == std::string::npos) comma = gone.size();
    if (Trim(std::string_view(gone).substr(at, comma - at), kBlanks) == code) return true;
    at = comma + 1;
  }
  return false;
}

std::vector<std::string> CatalogProblems() { return CatalogProblemList(); }

std::string CatalogFilePath(CatalogId id) { return platform::ProgramDirectory() + id->fileName; }

std::string RegionOfCountry(std::string_view countryCode) {
  struct Region {
    const char* name;
    std::string_view codes;  // two-letter codes separated by single spaces
  };
  static constexpr Region kRegions[] = {
      {"North America", "CA PM PR US"},
      {"Central America", "CR GT MX NI PA SV"},
      {"South America", "AR BO BR CL CO EC FK FM GF GS GY PE PY SR UY VE"},
      {"Europe",
       "AD AL AT BA BE BG BY CH CY CZ DE DK EE ES FI FO FR GB UK GG GI GR HR HU IE IM IS IT JE LI LT LU LV MC "
       "MD ME MK MT NL NO PL PT RO RS SE SI SJ SK SM UA VA"},
      {"Africa",
       "AO BF BI BJ BW CD CF CG CI CM CV DJ DZ EG EH ER ET GA GH GM GN GQ GW HM KE KM LR LS LY MA MG ML MR MW "
       "NE NG RE RW SD SL SN SO ST SZ TD TN TZ UG YT ZA ZM ZW"},
      {"Oceania", "AU CC CK CX FJ KI MP NC NF NR NU NZ PF PG PW SB TG TK TO TV VU WF"},
      {"Asia",
       "AE AF AM AZ BD BH BN BT CN GE HK ID IL IN IO IQ IR JO JP KG KH KP KR KW KZ LA LB LK MM MN MO MY MZ NA "
       "NP OM PH PK PS QA RU SA SG SY TH TJ TL TM TR TW UZ VN YE"},
  };
  const std::string code = ToUpper(countryCode);
  if (code.size() == 2) {
    for (const Region& region : kRegions) {
      // Codes sit at every third position, so only whole codes can match.
      for (std::size_t at = 0; at + 2 <= region.codes.size(); at += 3) {
        if (region.codes.substr(at, 2) == code) return region.name;
      }
    }
  }
  return "Other";
}

}  // namespace vemtrix
