/*
 * Tests the CSV output: the header and records CsvFileText builds from the result store for a
 * scope and settings, the backslash escaping at the defaults and the quoting for spreadsheets, the
 * optional state, site and price columns, and writing the file with its messages. The command
 * tests drive ExportCsvCommand, ViewHtmlCommand and QuickFilterCsvCommand through the recording
 * frontend, which answers the scope question and the file dialog with values queued beforehand.
 * The price range tests check that the quick filter list, its CSV and the HTML page take the same
 * records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/state_codes.h"
#include "commands/output_commands.h"
#include "output/csv_export.h"
#include "output/html_output.h"
#include "support/output_fixture.h"
#include "support/quick_filter.h"
#include "sites/craigslist/craigslist.h"

using namespace vemtrix;
using vemtrix::testing::QuickFilterMatches;

namespace {

// The three fixtures share one base and only group the tests by subject.
class CsvExport : public vemtrix::testing::OutputTest {};
class CsvStateCode : public vemtrix::testing::OutputTest {};
class CsvCommand : public vemtrix::testing::OutputTest {};

// The header alone, as written for an empty scope at the default settings; every name is quoted
// and the line ends in CRLF.
const char* const kPlainHeader = "\"Date\",\"Title\",\"City\",\"Section\",\"URI\",\"FullText\"\r\n";

// The titles (second cell) of the written records, in file order.
std::vector<std::string> TitlesIn(const std::string& csv) {
  // Skips the header line, then takes from each record the text between its first "," and the next
  // quote, so it reads only titles that hold no quote.
  std::vector<std::string> titles;
  std::size_t at = csv.find("\r\n") + 2;
  while (at < csv.size()) {
    std::size_t start = csv.find("\",\"", at) + 3;
    titles.push_back(csv.substr(start, csv.find('"', start) - start));
    // Every record ends in CRLF, so the last search lands on the final CRLF and at reaches the end
    // of the text.
    at = csv.find("\r\n", at) + 2;
  }
  return titles;
}

}  // namespace

TEST_F(CsvExport, HeaderNamesTheOptionalColumnsInTheirPlaces) {
  // With an empty store the text is the header alone.
  EXPECT_EQ(CsvFileText(OutputScope::All, settings), kPlainHeader);
  settings.IncludeStateInCSV = 1;
  // StateCode goes after City, and SiteName, below, after URI.
  EXPECT_EQ(CsvFileText(OutputScope::All, settings),
            "\"Date\",\"Title\",\"City\",\"StateCode\",\"Section\",\"URI\",\"FullText\"\r\n");
  settings.IncludeSiteInCSV = 1;
  EXPECT_EQ(CsvFileText(OutputScope::All, settings),
            "\"Date\",\"Title\",\"City\",\"StateCode\",\"Section\",\"URI\",\"SiteName\",\"FullText\"\r\n");
}

TEST_F(CsvExport, RecordLineEscapesTextAndCarriesStateAndSite) {
  // Maps the Toronto host to the code ON for the StateCode column.
  AppendCatalogRow(StateTable(), {"http://toronto.craigslist.ca", "Ontario", "ON"});
  // AddRow takes the title, the link, whether the row is new, and the full text.
  AddRow("Say \"hi\" C:\\bikes\r\nline\nend", "http://toronto.craigslist.ca/bik/1.html", true,
         "<!--RSS-->fast, \"light\" C:\\x\r\nand\nmore");
  settings.IncludeStateInCSV = 1;
  settings.IncludeSiteInCSV = 1;
  std::string csv = CsvFileText(OutputScope::All, settings);
  // At the defaults a quote becomes \", a backslash is doubled and both CRLF and LF become \n,
  // while the "<!--RSS-->" mark stays in the full text.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
            "\"2026-03-01\",\"Say \\\"hi\\\" C:\\\\bikes\\nline\\nend\",\"Toronto\",\"ON\",\"bikes\","
            "\"http://toronto.craigslist.ca/bik/1.html\",\"Craigslist\","
            "\"<!--RSS-->fast, \\\"light\\\" C:\\\\x\\nand\\nmore\"\r\n");  // the full text as the title
}

TEST_F(CsvExport, SiteNameFollowsTheHostOfTheLink) {
  // The site is chosen by the link's host, whatever the case of its letters ("Dallas.BackPage.com"
  // is Backpage); a site's name in the path alone gives an empty name.
  EXPECT_EQ(SiteNameForLink("http://toronto.craigslist.ca/bik/1.html"), "Craigslist");
  EXPECT_EQ(SiteNameForLink("http://toronto.kijiji.ca/c-craigslist-style-ad"), "Kijiji");
  EXPECT_EQ(SiteNameForLink("http://Dallas.BackPage.com/x"), "Backpage");
  EXPECT_EQ(SiteNameForLink("http://losangeles.daype.com/ad/9"), "Daype");
  EXPECT_EQ(SiteNameForLink("Error"), "");
  EXPECT_EQ(SiteNameForLink("http://example.org/craigslist"), "");
}

TEST_F(CsvExport, ScopesChooseTheRecords) {
  AddRow("red bike", "http://a.craigslist.org/1", false, "mini van seats");
  AddRow("blue bike", "http://a.craigslist.org/2", true, "minivan");
  AddRow("red car", "http://a.craigslist.org/3", true, "");
  AddRow("green van", "http://a.craigslist.org/4", false, "RED mini van");
  using Titles = std::vector<std::string>;
  EXPECT_EQ(TitlesIn(CsvFileText(OutputScope::All, settings)),
            (Titles{"red bike", "blue bike", "red car", "green van"}));
  // Rows 2 and 3 were added as new, so NewOnly keeps blue bike and red car.
  EXPECT_EQ(TitlesIn(CsvFileText(OutputScope::NewOnly, settings)), (Titles{"blue bike", "red car"}));
  SelectRowsForOutput({4, 1});
  // Rows are numbered from 1 and written in store order, not in the order they were selected.
  EXPECT_EQ(TitlesIn(CsvFileText(OutputScope::Selected, settings)), (Titles{"red bike", "green van"}));
  // The filter reads the title followed directly by the full text.
  EXPECT_EQ(TitlesIn(CsvFileText({OutputScope::QuickFilter, "Red \"mini van\""}, settings)),
            (Titles{"red bike", "green van"}));
  // "-seats" drops red bike through its full text; red car has no "bike".
  EXPECT_EQ(TitlesIn(CsvFileText({OutputScope::QuickFilter, "bike -seats"}, settings)), (Titles{"blue bike"}));
  // The joined text of row 1 is "red bikemini van seats", so only it holds the phrase "bikemini
  // van".
  EXPECT_EQ(TitlesIn(CsvFileText({OutputScope::QuickFilter, "\"bikemini van\""}, settings)), (Titles{"red bike"}));
}

TEST_F(CsvExport, QuickFilterTermsAndMatching) {
  // Terms are joined by commas; a quoted phrase stays one term and keeps its leading minus.
  EXPECT_EQ(QuickFilterTerms("red \"mini van\" -\"old car\""), "red,mini van,-old car");
  EXPECT_TRUE(QuickFilterMatches("Anything", ""));
  // Matching ignores case, and a quoted phrase must appear as one run of text, which "a red van,
  // mini" lacks.
  EXPECT_TRUE(QuickFilterMatches("A RED Mini Van", "red \"mini van\""));
  EXPECT_FALSE(QuickFilterMatches("a red van, mini", "red \"mini van\""));
  // A minus term excludes a text that holds it, whatever its case.
  EXPECT_FALSE(QuickFilterMatches("wanted: bike", "-Wanted"));
  EXPECT_TRUE(QuickFilterMatches("bike for sale", "-wanted"));
  EXPECT_FALSE(QuickFilterMatches("old car for sale", "car -\"old car\""));
  // Extra spaces make empty terms, which are ignored; so is a lone "-".
  EXPECT_TRUE(QuickFilterMatches("bike", "  bike   - "));
}

TEST_F(CsvStateCode, CraigslistLinksUseTheStateTable) {
  // A row without a host must not claim every link.
  AppendCatalogRow(StateTable(), {"", "Nowhere", "XX"});
  AppendCatalogRow(StateTable(), {"http://newyork.craigslist.org", "New York", "NY"});
  AppendCatalogRow(StateTable(), {"http://toronto.craigslist.ca", "Ontario", "ON"});
  // Hosts compare whatever their case; a host with no row gives "--".
  EXPECT_EQ(StateCodeForLink("http://Toronto.Craigslist.ca/bik/1.html"), "ON");
  EXPECT_EQ(StateCodeForLink("http://newyork.craigslist.org/mnh/2.html"), "NY");
  EXPECT_EQ(StateCodeForLink("http://paris.craigslist.fr/3.html"), "--");
}

TEST_F(CsvStateCode, KijijiLinksUseTheCityCatalogAndSubdivisionTables) {
  // A Kijiji link's host is found in the city catalog, whose rows hold country, province, city and
  // link, and that province's name is then looked up in its country's subdivision table.
  CatalogTable& cities = CityCatalog(SiteId::Kijiji);
  AppendCatalogRow(cities, {"Canada", "Ontario", "Nowhere", ""});
  AppendCatalogRow(cities, {"Canada", "Ontario", "Toronto", "http://toronto.kijiji.ca"});
  AppendCatalogRow(cities, {"United States", "New York", "Manhattan", "http://newyork.kijiji.com"});
  AppendCatalogRow(cities, {"United States", "texas", "Dallas", "http://dallas.kijiji.com"});
  AppendCatalogRow(cities, {"Mexico", "Jalisco", "Guadalajara", "http://guadalajara.kijiji.com"});
  // The "Nowhere" row has no link, so it cannot match this host.
  EXPECT_EQ(StateCodeForLink("http://Toronto.kijiji.ca/c-bikes-W0QQAdIdZ1"), "ON");
  EXPECT_EQ(StateCodeForLink("http://newyork.kijiji.com/c-bikes"), "NY");
  EXPECT_EQ(StateCodeForLink("http://dallas.kijiji.com/c-bikes"), "--");       // name spelled otherwise
  EXPECT_EQ(StateCodeForLink("http://guadalajara.kijiji.com/c-x"), "--");      // no table for the country
  EXPECT_EQ(StateCodeForLink("http://montreal.kijiji.ca/c-x"), "--");          // no catalog row
  EXPECT_EQ(StateCodeForLink("http://dallas.backpage.com/BicyclesForSale/1"), "--");
}

TEST_F(CsvExport, WritesTheFileAndCountsTheRecords) {
  std::string path = FreshPath("three.csv");
  for (int i = 1; i <= 3; ++i) AddRow("bike " + std::to_string(i), "http://a.craigslist.org/" + std::to_string(i));
  ASSERT_TRUE(ExportCsv(path, OutputScope::All, settings));
  // The file holds exactly the text CsvFileText builds for the same scope.
  EXPECT_EQ(ReadFile(path), CsvFileText(OutputScope::All, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Save complete");
  EXPECT_EQ(ui.Messages()[0].text, "CSV file saved to '" + path + "' with 3 records.");

  SelectRowsForOutput({2});
  ASSERT_TRUE(ExportCsv(path, OutputScope::Selected, settings));
  // One record takes the singular word.
  EXPECT_EQ(ui.Messages().back().text, "CSV file saved to '" + path + "' with 1 record.");
  // A scope that takes nothing still writes the header.
  ASSERT_TRUE(ExportCsv(path, OutputScope::NewOnly, settings));
  // Zero also takes the singular word "record".
  EXPECT_EQ(ui.Messages().back().text, "CSV file saved to '" + path + "' with 0 record.");
  // The earlier file is replaced and now holds the header alone.
  EXPECT_EQ(ReadFile(path), kPlainHeader);

  for (int i = 4; i <= 1234; ++i) AddRow("bike", "http://a.craigslist.org/" + std::to_string(i));
  ASSERT_TRUE(ExportCsv(path, OutputScope::All, settings));
  // 1231 rows added to the 3 give 1,234, written with a thousands separator.
  EXPECT_EQ(ui.Messages().back().text, "CSV file saved to '" + path + "' with 1,234 records.");
}

TEST_F(CsvExport, UnwritableFileIsReportedAsAnErrorNamingThePath) {
  AddRow("bike", "http://a.craigslist.org/1");
  std::string path = folder + "no-such-folder" + platform::PathSeparator() + "out.csv";
  EXPECT_FALSE(ExportCsv(path, OutputScope::All, settings));
  // A folder standing where the file should go cannot be replaced either.
  platform::CreateFolder(folder + "a-folder.csv");
  EXPECT_FALSE(ExportCsv(folder + "a-folder.csv", OutputScope::All, settings));
  // Each failed export adds one Error message, so two are expected.
  auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].icon, MessageIcon::Error);
  EXPECT_NE(messages[0].text.find("the folder of " + path + " does not exist"), std::string::npos) << messages[0].text;
  EXPECT_EQ(messages[1].caption, "Error");
}

TEST_F(CsvCommand, NoRecordsAbortsBeforeAnyDialog) {
  // An empty selection and an empty store stop at the Aborted message, before any file dialog
  // opens.
  EXPECT_FALSE(ExportCsvCommand({}, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Aborted");
  EXPECT_EQ(ui.Messages()[0].text,
            "There are no records to save. I can not count your chickens before they've hatched.");
  EXPECT_TRUE(ui.Dialogs().empty());
}

TEST_F(CsvCommand, ScopeQuestionAndDialog) {
  // Clearing the remembered folders makes this the session's first output, so the dialog starts in
  // Documents.
  ForgetOutputFolders();
  AddRow("old", "http://a.craigslist.org/1");
  AddRow("new", "http://a.craigslist.org/2", true);
  std::string path = FreshPath("cars.csv");
  // Yes to the scope question means only the new records.
  ui.AnswerQuestionsWith(MessageAnswer::Yes);
  // The spaces around the answered name are trimmed, since the file is then read at the bare path.
  ui.AnswerNextFileDialogWith("  " + path + " ");
  ASSERT_TRUE(ExportCsvCommand({}, settings));
  auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, "Select Scope");
  EXPECT_EQ(messages[0].buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(messages[0].text,
            "Would you like to output only the 1 new record? (If not, everything will be included in the CSV file).");
  EXPECT_EQ(messages[1].caption, "Save complete");
  EXPECT_EQ(TitlesIn(ReadFile(path)), std::vector<std::string>{"new"});
  FileDialogRequest dialog = ui.Dialogs().at(0);
  EXPECT_EQ(dialog.title, "Please select a CSV file");
  EXPECT_EQ(dialog.filterName, "All CSV files (*.csv)");
  EXPECT_EQ(dialog.pattern, "*.csv");
  EXPECT_EQ(dialog.proposedName, "cars.csv");
  EXPECT_EQ(dialog.defaultExtension, "csv");
  // The first output of a session starts in the user's Documents, never
  // beside the program's own files.
  EXPECT_EQ(dialog.initialFolder, platform::DocumentsFolder());
  EXPECT_NE(dialog.initialFolder, platform::ProgramDirectory());
  EXPECT_FALSE(dialog.initialFolder.empty());

  // Plural count; No takes everything. The dialog starts where the last CSV
  // file went; the HTML page's still in Documents.
  AddRow("newer", "http://a.craigslist.org/3", true);
  ui.AnswerQuestionsWith(MessageAnswer::No);
  ui.AnswerNextFileDialogWith(path);
  ASSERT_TRUE(ExportCsvCommand({}, settings));
  EXPECT_NE(ui.Messages()[2].text.find("only the 2 new records?"), std::string::npos);
  EXPECT_EQ(TitlesIn(ReadFile(path)).size(), 3u);
  // The second dialog starts in the folder of the first file, up to and including its last '/'.
  EXPECT_EQ(ui.Dialogs().at(1).initialFolder, path.substr(0, path.find_last_of('/') + 1));
  // Each kind of output remembers its own folder, so the HTML dialog still starts in Documents.
  EXPECT_EQ(HtmlDialogRequest().initialFolder, platform::DocumentsFolder());
}

TEST_F(CsvCommand, OnlyNewRecordsAreWrittenWithoutAQuestion) {
  AddRow("new", "http://a.craigslist.org/1", true);
  AddRow("newer", "http://a.craigslist.org/2", true);
  std::string path = FreshPath("all-new.csv");
  ui.AnswerNextFileDialogWith(path);
  // Every row is new, so no scope question is asked and the only message is the save report.
  ASSERT_TRUE(ExportCsvCommand({}, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Save complete");
  EXPECT_EQ(TitlesIn(ReadFile(path)), (std::vector<std::string>{"new", "newer"}));
}

TEST_F(CsvCommand, CancelledQuestionOrDialogSavesNothing) {
  AddRow("old", "http://a.craigslist.org/1");
  AddRow("new", "http://a.craigslist.org/2", true);
  ui.AnswerQuestionsWith(MessageAnswer::Cancel);
  // Cancel at the question stops before any dialog is opened.
  EXPECT_FALSE(ExportCsvCommand({}, settings));
  EXPECT_TRUE(ui.Dialogs().empty());
  ui.AnswerQuestionsWith(MessageAnswer::No);
  // A name of spaces counts as no name and cancels the save.
  ui.AnswerNextFileDialogWith("   ");
  EXPECT_FALSE(ExportCsvCommand({}, settings));
  EXPECT_FALSE(ExportCsvCommand({}, settings));  // dialog closed without a name
  auto messages = ui.Messages();
  // Each of the three attempts shows the scope question, then the Aborted message, which falls at
  // the odd places 1, 3 and 5.
  ASSERT_EQ(messages.size(), 6u);
  for (int i : {1, 3, 5}) {
    EXPECT_EQ(messages[i].caption, "Aborted");
    EXPECT_EQ(messages[i].text, "Save cancelled. CSV file has NOT been saved.");
  }
}

TEST_F(CsvCommand, SeveralSelectedRowsAreWrittenWithoutAQuestion) {
  for (int i = 1; i <= 4; ++i) AddRow("bike " + std::to_string(i), "http://a.craigslist.org/" + std::to_string(i), i == 2);
  Results().SetSelected(1, 1);  // left over from an earlier output
  std::string path = FreshPath("selected.csv");
  ui.AnswerNextFileDialogWith(path);
  // Two or more selected rows are the scope; they are written in store order and the earlier
  // selection of row 1 is replaced, not added to.
  ASSERT_TRUE(ExportCsvCommand({4, 2}, settings));
  EXPECT_EQ(TitlesIn(ReadFile(path)), (std::vector<std::string>{"bike 2", "bike 4"}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Save complete");
}

// One highlighted row is no choice of rows: the scope question decides, as
// with none, for the CSV file and the HTML page alike.
TEST_F(CsvCommand, OneSelectedRowAsksTheScopeQuestionForCsvAndHtml) {
  AddRow("old", "http://a.craigslist.org/1");
  AddRow("new", "http://a.craigslist.org/2", true);
  AddRow("older", "http://a.craigslist.org/3");
  std::string csv = FreshPath("one.csv");
  ui.AnswerQuestionsWith(MessageAnswer::No);
  ui.AnswerNextFileDialogWith(csv);
  // One highlighted row still leads to the question, and No writes all three rows.
  ASSERT_TRUE(ExportCsvCommand({3}, settings));
  EXPECT_EQ(ui.Messages().at(0).caption, "Select Scope");
  EXPECT_EQ(TitlesIn(ReadFile(csv)), (std::vector<std::string>{"old", "new", "older"}));

  std::string html = FreshPath("one.html");
  ui.AnswerQuestionsWith(MessageAnswer::Yes);
  ui.AnswerNextFileDialogWith(html);
  // Yes on the HTML page keeps only the new row, not the highlighted row 3.
  ASSERT_TRUE(ViewHtmlCommand({3}, settings));
  EXPECT_EQ(ui.Messages().at(2).caption, "Select Scope");
  const std::string page = ReadFile(html);
  EXPECT_NE(page.find("new"), std::string::npos);
  EXPECT_EQ(page.find("older"), std::string::npos) << "only the new record, never the highlighted row alone";
}

TEST_F(CsvCommand, QuickFilterButtonWritesMatchesAndOpensTheFile) {
  AddRow("red bike", "http://a.craigslist.org/1");
  AddRow("blue bike", "http://a.craigslist.org/2");
  std::string path = FreshPath("filtered.csv");
  ui.AnswerNextFileDialogWith(path);
  // The filter ignores case: "RED" matches "red bike".
  ASSERT_TRUE(QuickFilterCsvCommand("RED", settings));
  EXPECT_EQ(TitlesIn(ReadFile(path)), std::vector<std::string>{"red bike"});
  EXPECT_EQ(ui.Opened(), std::vector<std::string>{path});
  // A cancelled dialog does nothing at all.
  EXPECT_FALSE(QuickFilterCsvCommand("blue", settings));
  // The cancelled run added no message: only the first save report remains.
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Opened().size(), 1u);
  // With no program for the file it is written all the same, and a box says where.
  ui.SetOpenFails(true);
  const std::string unopened = FreshPath("unopened.csv");
  ui.AnswerNextFileDialogWith(unopened);
  ASSERT_TRUE(QuickFilterCsvCommand("blue", settings));
  EXPECT_EQ(TitlesIn(ReadFile(unopened)), std::vector<std::string>{"blue bike"});
  ASSERT_EQ(ui.Messages().size(), 3u);  // the count of records written, then the box
  EXPECT_EQ(ui.Messages()[2].icon, MessageIcon::Warning);
  EXPECT_EQ(ui.Messages()[2].text, "The file was saved to \"" + unopened +
                                       "\", but Windows found no program to open it with. Open that file in your "
                                       "spreadsheet program.");
}

TEST_F(CsvExport, SpreadsheetQuotingAndThePriceColumn) {
  AddRow("Say \"hi\" C:\\bikes, $45\r\nline", "http://toronto.craigslist.ca/bik/1.html", true, "<!--RSS-->fast");
  AddRow("Free bike", "http://toronto.craigslist.ca/bik/2.html");
  // Kept to show that turning both options off gives back the default text exactly.
  const std::string atDefaults = CsvFileText(OutputScope::All, settings);

  // Every cell in quotes, a quote doubled, the rest as it stands.
  settings.CsvForSpreadsheets = 1;
  settings.IncludePriceInCSV = 1;
  // In spreadsheet mode quotes are doubled, backslashes and CRLF stay as they are, the
  // "<!--RSS-->" mark is dropped and the price column comes last: 45 from "$45" in the title,
  // empty for the free bike.
  EXPECT_EQ(CsvFileText(OutputScope::All, settings),
            "\"Date\",\"Title\",\"City\",\"Section\",\"URI\",\"FullText\",\"Price\"\r\n"
            "\"2026-03-01\",\"Say \"\"hi\"\" C:\\bikes, $45\r\nline\",\"Toronto\",\"bikes\","
            "\"http://toronto.craigslist.ca/bik/1.html\",\"fast\",\"45\"\r\n"
            "\"2026-03-01\",\"Free bike\",\"Toronto\",\"bikes\",\"http://toronto.craigslist.ca/bik/2.html\",\"\",\"\"\r\n");

  // The price alone keeps the backslash escapes; the last cell is the price.
  settings.CsvForSpreadsheets = 0;
  std::string csv = CsvFileText(OutputScope::All, settings);
  EXPECT_NE(csv.find("\"Say \\\"hi\\\" C:\\\\bikes, $45\\nline\""), std::string::npos);
  EXPECT_NE(csv.find("\"<!--RSS-->fast\",\"45\"\r\n"), std::string::npos);
  settings.IncludePriceInCSV = 0;
  EXPECT_EQ(CsvFileText(OutputScope::All, settings), atDefaults);
}

// Cells a site controls that a spreadsheet would run as formulas: with the
// spreadsheet option each gets an apostrophe inside its quotes (the unknown
// state's "--" too); at the defaults the file is as it always was.
TEST_F(CsvExport, SpreadsheetCellsNeverBeginAFormula) {
  // Every text cell of this row begins with a character a spreadsheet may read as the start of a
  // formula.
  SearchResult row{"@SUM(A1)", "=HYPERLINK(\"http://evil.example\",\"x\")", "+Toronto", "-bikes",
                   "http://toronto.craigslist.ca/bik/1.html", "=1+1", ""};
  ASSERT_TRUE(Results().AppendLoaded(row));
  AddRow("a = b, -5 off", "http://toronto.craigslist.ca/bik/2.html", false, "'quoted");
  settings.IncludePriceInCSV = 1;
  auto records = [this] {
    const std::string csv = CsvFileText(OutputScope::All, settings);
    return csv.substr(csv.find("\r\n") + 2);
  };
  // At the defaults no cell gets an apostrophe.
  EXPECT_EQ(records(),
            "\"@SUM(A1)\",\"=HYPERLINK(\\\"http://evil.example\\\",\\\"x\\\")\",\"+Toronto\",\"-bikes\","
            "\"http://toronto.craigslist.ca/bik/1.html\",\"=1+1\",\"\"\r\n"
            "\"2026-03-01\",\"a = b, -5 off\",\"Toronto\",\"bikes\",\"http://toronto.craigslist.ca/bik/2.html\","
            "\"'quoted\",\"\"\r\n");

  settings.CsvForSpreadsheets = 1;
  settings.IncludeStateInCSV = 1;
  settings.IncludeSiteInCSV = 1;
  // The link and "Craigslist" are left as they stand; text starting with a letter or an
  // apostrophe, such as "a = b, -5 off" or "'quoted", gets no added apostrophe.
  EXPECT_EQ(records(),
            "\"'@SUM(A1)\",\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"x\"\")\",\"'+Toronto\",\"'--\",\"'-bikes\","
            "\"http://toronto.craigslist.ca/bik/1.html\",\"Craigslist\",\"'=1+1\",\"\"\r\n"
            "\"2026-03-01\",\"a = b, -5 off\",\"Toronto\",\"'--\",\"bikes\",\"http://toronto.craigslist.ca/bik/2.html\","
            "\"Craigslist\",\"'quoted\",\"\"\r\n");

  // A spreadsheet skips a tab or a carriage return before a formula; the
  // text as a person reads it has none before it, and the formula its mark.
  AddRow("\t=1+1", "http://toronto.craigslist.ca/bik/3.html", false, "\r=2+2");
  const std::string all = records();
  // Only the last record, the one just added, is compared.
  EXPECT_EQ(all.substr(all.rfind("\r\n\"2026") + 2),
            "\"2026-03-01\",\"'=1+1\",\"Toronto\",\"'--\",\"bikes\",\"http://toronto.craigslist.ca/bik/3.html\","
            "\"Craigslist\",\"'=2+2\",\"\"\r\n");
}

// For spreadsheets the texts read as on the page: the site's markup, its
// character references and the program's own marks are gone, line breaks
// stay inside the quoted cell; the link is left as the site gave it.
TEST_F(CsvExport, SpreadsheetCellsHoldTheTextAPersonReads) {
  AddRow("Tom &amp; Jerry<BR>DVD", "http://toronto.craigslist.ca/bik/1.html?a=1&amp;b=2", true,
         "<!--RSS--><p>Great &#36;5 deal &lt;b&gt;</p><br />Call <b>now</b>\nif a < b<br/>");
  settings.CsvForSpreadsheets = 1;
  const std::string csv = CsvFileText(OutputScope::All, settings);
  // &amp; and &#36; are decoded, &lt;b&gt; becomes the literal text "<b>", tags are dropped, each
  // break and line feed becomes CRLF, and the trailing <br/> leaves nothing at the end; the link
  // keeps its &amp;.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
            "\"2026-03-01\",\"Tom & Jerry\r\nDVD\",\"Toronto\",\"bikes\","
            "\"http://toronto.craigslist.ca/bik/1.html?a=1&amp;b=2\","
            "\"Great $5 deal <b>\r\n\r\nCall now\r\nif a < b\"\r\n");
  // At the defaults the cells hold what the store holds, escaped.
  settings.CsvForSpreadsheets = 0;
  EXPECT_NE(CsvFileText(OutputScope::All, settings).find("\"Tom &amp; Jerry<BR>DVD\""), std::string::npos);
}

TEST_F(CsvExport, PriceRangeNarrowsTheQuickFilterItsCountAndItsOutputs) {
  // Prices here are 450 from the title, 80 from the full text, none for the rack, 1200 from the
  // hex reference, and 100 for the sofa.
  AddRow("Road bike $450", "http://a.craigslist.org/1");
  AddRow("Kids bike", "http://a.craigslist.org/2", false, "<!--RSS-->Small frame, 80 $ firm");
  AddRow("Bike rack", "http://a.craigslist.org/3");
  AddRow("Tandem bike &#x0024;1,200", "http://a.craigslist.org/4");
  AddRow("Sofa $100", "http://a.craigslist.org/5");
  using Titles = std::vector<std::string>;
  auto listed = [](const std::string& filter, const PriceRange& prices) {
    Titles titles;
    for (const QuickFilterListRow& row : RefillQuickFilterList(filter, prices)) titles.push_back(row.title);
    return titles;
  };

  // The list shows decoded titles; a bound leaves out ads without a price.
  EXPECT_EQ(listed("bike", PriceRangeFromBoxes("", "")),
            (Titles{"Road bike $450", "Kids bike", "Bike rack", "Tandem bike $1,200"}));
  // Both bounds are inclusive: 80 and 450 are kept, 1200 is not.
  EXPECT_EQ(listed("bike", PriceRangeFromBoxes("80", "450")), (Titles{"Road bike $450", "Kids bike"}));
  EXPECT_EQ(listed("bike", PriceRangeFromBoxes("81", "")), (Titles{"Road bike $450", "Tandem bike $1,200"}));
  // An empty filter takes every row; a maximum of 100 keeps 80 and 100 and leaves out the rack,
  // which has no price.
  EXPECT_EQ(listed("", PriceRangeFromBoxes("", "100")), (Titles{"Kids bike", "Sofa $100"}));
  // A minimum above the maximum leaves nothing.
  EXPECT_EQ(listed("bike", PriceRangeFromBoxes("500", "100")), Titles{});
  // A box without a number is no bound.
  EXPECT_EQ(listed("rack", PriceRangeFromBoxes("abc", "")), Titles{"Bike rack"});

  // The outputs take the same records; the CSV keeps the title as stored.
  settings.IncludePriceInCSV = 1;
  const PriceRange range = PriceRangeFromBoxes("100", "");
  // The CSV keeps the hex reference as stored, where the list above showed "$1,200".
  EXPECT_EQ(TitlesIn(CsvFileText({OutputScope::QuickFilter, "bike", range}, settings)),
            (Titles{"Road bike $450", "Tandem bike &#x0024;1,200"}));
  // Placed in the header, **ITEM** is replaced by the items, so the page holds only them;
  // **COUNTER** is the store row number, hence 1, 4 and 5 with rows 2 and 3 left out.
  settings.HTMLheader = "**ITEM**";
  settings.HTMLitem = "**COUNTER**:**ITEMPRICE**;";
  EXPECT_EQ(HtmlPageText({OutputScope::QuickFilter, "", range}, settings), "1:450;4:1200;5:100;");
  // The unpriced row 3 gets an empty **ITEMPRICE**.
  EXPECT_EQ(HtmlPageText(OutputScope::All, settings), "1:450;2:80;3:;4:1200;5:100;");

  std::string path = FreshPath("range.csv");
  ui.AnswerNextFileDialogWith(path);
  // "BIKE" with a minimum of 100 keeps rows 1 and 4 only: Kids bike is 80 and the sofa holds no
  // "bike".
  ASSERT_TRUE(QuickFilterCsvCommand("BIKE", range, settings));
  EXPECT_EQ(ui.Messages().back().text, "CSV file saved to '" + path + "' with 2 records.");
}
