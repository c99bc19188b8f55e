/*
 * Builds the CSV export as one string, then writes it in one go. CsvFileText writes a header whose
 * optional columns follow the settings. It then adds one row per record that ForEachRecordInScope
 * yields, with the cells in the header's order. ExportCsv passes that text through FileBytesFor to
 * platform::WriteWholeFile. It then reports the record count that CsvFileText handed back through
 * its out-parameter, or reports the failure through ReportOutputWriteFailure.
 */
#include "output/csv_export.h"

#include "catalogs/catalog_files.h"
#include "catalogs/state_codes.h"
#include "core/character_references.h"
#include "core/csv_fields.h"
#include "core/frontend.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {

namespace {

const char* const kCrLf = "\r\n";

}  // namespace

std::string SiteNameForLink(std::string_view link) {
  const SiteId site = SiteOfLink(link);
  // A link of no known site gives an empty cell, so the column count stays the same on every row.
  return site == SiteId::None ? std::string() : std::string(Site(site).name);
}

std::string CsvFileText(const OutputRecords& records, const Settings& settings, std::int64_t* recordsWritten) {
  // The settings are read once here, so the header and every row agree on which optional columns
  // exist; a new column must be added at the same position in both.
  const bool withState = settings.IncludeStateInCSV != 0;
  const bool withSite = settings.IncludeSiteInCSV != 0;
  const bool withPrice = settings.IncludePriceInCSV != 0;
  const CsvText cellText = settings.CsvForSpreadsheets != 0 ? CsvText::Spreadsheet : CsvText::Escaped;

  std::string text = "\"Date\",\"Title\",\"City\",";
  if (withState) text += "\"StateCode\",";
  text += "\"Section\",\"URI\",";
  if (withSite) text += "\"SiteName\",";
  text += "\"FullText\"";
  if (withPrice) text += ",\"Price\"";
  text += kCrLf;

  std::int64_t written = 0;
  std::string stateCode;
  std::string siteName;
  std::string priceText;
  std::vector<CsvField> cells;
  // For spreadsheets, the text cells as a person reads them (not the link:
  // it is an address, and stays the one the site gave).
  const bool readable = cellText == CsvText::Spreadsheet;
  std::string title;
  std::string city;
  std::string section;
  std::string fullText;
  ForEachRecordInScope(records, [&](std::int32_t, const SearchResult& row, std::int32_t price) {
    // When not readable these strings are left stale but never used, because each cell below picks
    // the row's own field instead.
    if (readable) {
      title = ReadableText(row.title);
      city = ReadableText(row.city);
      section = ReadableText(row.section);
      fullText = ReadableText(row.fullText);
    }
    // Assigned anew rather than appended, so each row starts from its first three cells.
    cells = {{row.date, cellText}, {readable ? title : row.title, cellText}, {readable ? city : row.city, cellText}};
    if (withState) {
      stateCode = StateCodeForLink(row.link);
      cells.push_back({stateCode, cellText});
    }
    cells.push_back({readable ? section : row.section, cellText});
    cells.push_back({row.link, cellText});
    if (withSite) {
      siteName = SiteNameForLink(row.link);
      cells.push_back({siteName, cellText});
    }
    cells.push_back({readable ? fullText : row.fullText, cellText});
    if (withPrice) {
      priceText = PriceText(price);
      cells.push_back({priceText, cellText});
    }
    AppendCsvRow(text, cells);
    ++written;
  });
  // A null pointer is allowed; the count is then simply dropped.
  if (recordsWritten != nullptr) *recordsWritten = written;
  return text;
}

void ReportOutputWriteFailure(const std::string& path, platform::FileProblem problem) {
  UI().ShowMessage("Error",
                   "The output could not be written: " + platform::WriteProblemText(path, problem) +
                       ". Any old file of that name is unchanged.",
                   MessageIcon::Error, MessageButtons::Ok);
}

bool ExportCsv(const std::string& path, const OutputRecords& records, const Settings& settings) {
  std::int64_t written = 0;
  platform::FileProblem problem = platform::FileProblem::None;
  if (!platform::WriteWholeFile(path, FileBytesFor(CsvFileText(records, settings, &written)), &problem)) {
    ReportOutputWriteFailure(path, problem);
    return false;
  }
  // With 3 records the message ends "3 records."; with 1 it ends "1 record.".
  UI().ShowMessage("Save complete",
                   "CSV file saved to '" + path + "' with " + FormatCount(written) + " record" +
                       (written > 1 ? "s" : "") + ".",
                   MessageIcon::None, MessageButtons::Ok);
  return true;
}

}  // namespace vemtrix
