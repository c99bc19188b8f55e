// The catalog files (cities and sections of each site, and a site's own
// tables such as the Craigslist host-to-state table), loaded by the layouts
// the sites define, and the process-wide tables
// the files load into. The tables are changed by the window's thread
// (loading, selection marks) and, during the first-run download only (before
// the window exists), by the harvesting thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "catalogs/site_catalogs.h"
#include "core/site_id.h"

namespace vemtrix {

struct Settings;

inline constexpr int kMaxCatalogColumns = 6;

// What is fixed about one catalog file and its table; each site defines its
// own (sites/<site>/), and a table is known by its layout (CatalogId).
struct CatalogLayout {
  SiteId site;
  const char* fileName;  // "CLcitylist.csv", ...
  const char* header;    // the header line the harvesters write (no line end)
  int columnCount;       // in-memory columns, the mark not counted
  std::array<const char*, kMaxCatalogColumns> columnNames;
  std::array<int, kMaxCatalogColumns> fileFields;  // file field of each column
  int capacity;          // rows the table holds
  bool hasMark;          // false for a table of the site's own (no selections)
  bool skipBlankLines;   // blank lines are skipped rather than loaded as empty rows
  // A file written before a column existed: one whose header line lacks
  // olderFileLacks is read by olderFileFields (null: no such file).
  const char* olderFileLacks = nullptr;
  std::array<int, kMaxCatalogColumns> olderFileFields{};
  // Brings a row's columns to the form the table keeps them in (null: as read).
  void (*tidyRow)(std::array<std::string, kMaxCatalogColumns>& columns) = nullptr;
};

// Layout of a table; all of them in load order (the sites in download order,
// each site's cities, sections and table of its own).
inline const CatalogLayout& LayoutOf(CatalogId id) { return *id; }
const std::vector<CatalogId>& AllCatalogLayouts();

// One row: its text columns (1-based through Field) and its selection mark.
struct CatalogRow {
  std::array<std::string, kMaxCatalogColumns> columns;
  bool mark = false;
};

// A catalog table. Rows 1 to Count() are in use, in file order, no gaps;
// the table never holds more than its layout's capacity.
struct CatalogTable {
  const CatalogLayout* layout = nullptr;
  std::vector<CatalogRow> rows;

  int Count() const { return static_cast<int>(rows.size()); }
  // Column of row (both 1-based); empty when either is out of range.
  const std::string& Field(int row, int column) const;
  // The selection mark of row; false when out of range.
  bool Mark(int row) const;
  // Sets or clears the mark of row; ignored out of range and for the state table.
  void SetMark(int row, bool chosen);
};

// The columns of row joined as SiteCatalogs describes.
std::string JoinedColumns(const CatalogTable& table, int row, const std::array<int, 2>& columns);

// The process-wide tables.
CatalogTable& Catalog(CatalogId id);
// The city or section catalog of a site (SiteId::None: an empty table).
CatalogTable& CityCatalog(SiteId site);
CatalogTable& SectionCatalog(SiteId site);

// Empties a table: no rows, marks gone.
void ClearCatalog(CatalogTable& table);
// Empties every table.
void ClearAllCatalogs();
// Appends a row from its in-memory columns (missing ones empty, extra ones
// ignored), with the mark clear, tidied as its layout says. False, and nothing stored, when the
// table is full.
bool AppendCatalogRow(CatalogTable& table, const std::vector<std::string>& columns);

// Loads one table from the text of its file (header line included).
void LoadCatalogText(CatalogTable& table, std::string_view text);
// Loads one table from its file in folder (ending in the path separator or
// not); a missing file leaves the table empty, one that cannot be read
// leaves it as it was (CatalogReadProblems). True when the file was read.
bool LoadCatalogFile(CatalogTable& table, const std::string& folder);
// Rows the loads since the last LoadCatalogsFrom left out, one line each
// naming the file and line ("CLsectlist.csv, line 7: ..."): a section whose
// code holds a space or a control character.
std::vector<std::string> CatalogProblems();
// The catalog files the loads since the last LoadCatalogsFrom found and could
// not read, one line each ("Could not read FILE: REASON"); their tables were
// left as they were.
std::vector<std::string> CatalogReadProblems();
// Loads every table from folder, in load order.
void LoadCatalogsFrom(const std::string& folder);
// Loads every table from ProgramDirectory().
void LoadCatalogs();
// True when every table holds at least one row (the start-up check); the
// empty tables of a site that the settings name as gone count as present.
bool AllCatalogsHaveRows();
// Whether the settings' GoneSites names the site (its code, any letter case).
bool SiteIsGone(const Settings& settings, SiteId site);

// ProgramDirectory() + the table's file name.
std::string CatalogFilePath(CatalogId id);

// The continent-level region of a two-letter country code (any letter case);
// "Other" for a code in no group.
std::string RegionOfCountry(std::string_view countryCode);

}  // namespace vemtrix
