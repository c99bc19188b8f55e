#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "sites/backpage/backpage.h"
#include "sites/craigslist/craigslist.h"
#include "sites/daype/daype.h"
#include "sites/kijiji/kijiji.h"
#include "commands/start_up.h"
#include "core/csv_fields.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "support/test_folder.h"

using namespace vemtrix;

namespace {

using Fields = std::vector<std::string>;

// A string literal with its NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string TempFolder(const std::string& name) { return TestFolder("catalogs-" + name); }

// A folder holding exactly the given catalog files (others removed).
std::string CatalogFolder(const std::string& name, const std::vector<std::pair<CatalogId, std::string>>& files) {
  std::string dir = TempFolder(name);
  for (CatalogId id : AllCatalogLayouts()) platform::DeleteFileAt(dir + id->fileName);
  for (const auto& [id, text] : files) EXPECT_TRUE(platform::WriteWholeFile(dir + LayoutOf(id).fileName, text));
  return dir;
}

// All in-memory columns of one row.
Fields Row(const CatalogTable& table, int row) {
  Fields out;
  for (int c = 1; c <= table.layout->columnCount; ++c) out.push_back(table.Field(row, c));
  return out;
}

// Loads one table from its file text through a real file.
const CatalogTable& LoadOne(CatalogId id, const std::string& text) {
  std::string dir = CatalogFolder("one", {{id, text}});
  EXPECT_TRUE(LoadCatalogFile(Catalog(id), dir));
  return Catalog(id);
}

}  // namespace

TEST(CatalogDialect, ReadsQuotedAndPlainFields) {
  // As the harvesters write: every field quoted, commas inside quotes kept.
  EXPECT_EQ(ReadCsvFields("\"Canada\",\"Ontario\",\"Toronto, East\",\"http://t/\"", 4),
            (Fields{"Canada", "Ontario", "Toronto, East", "http://t/"}));
  // Spaces before a field are skipped; plain fields lose trailing spaces only.
  EXPECT_EQ(ReadCsvFields("  a b  ,   \"c\" , d", 3), (Fields{"a b", "c", "d"}));
  // Text between a closing quote and the next comma is ignored.
  EXPECT_EQ(ReadCsvFields("\"x\"junk,\"y\"  ", 2), (Fields{"x", "y"}));
  // A quote that does not begin a field is ordinary text.
  EXPECT_EQ(ReadCsvFields("ab\"c\",d", 2), (Fields{"ab\"c\"", "d"}));
  // Missing fields read as empty; empty fields between commas stay empty.
  EXPECT_EQ(ReadCsvFields("a,,\"\"", 5), (Fields{"a", "", "", "", ""}));
  EXPECT_EQ(ReadCsvFields("", 2), (Fields{"", ""}));
  EXPECT_EQ(ReadCsvFields("a,", 3), (Fields{"a", "", ""}));
  // An unclosed quote runs to the end of the line and ends the row.
  EXPECT_EQ(ReadCsvFields("\"open, still,open", 3), (Fields{"open, still,open", "", ""}));
  EXPECT_EQ(ReadCsvFields("a,\"", 3), (Fields{"a", "", ""}));
  // Other bytes, NUL included, pass through.
  EXPECT_EQ(ReadCsvFields(Bytes("\"a\0b\",\tc"), 2), (Fields{Bytes("a\0b"), "\tc"}));
}

TEST(CatalogFiles, EachTableLoadsItsColumnsFromTheirFileFields) {
  std::string dir = CatalogFolder(
      "all",
      {{&kBpCities, "h\r\n\"United States\",\"CA\",\"California\",\"Los Angeles\",\"http://la.bp/\"\r\n"},
       {&kBpSections, "h\r\n\"1\",\"Buy, Sell\",\"0\",\"All\",\"buy\"\r\n"},
       {&kDaCities, "h\r\n\"United States\",\"NY\",\"New York\",\"Albany\",\"http://al.da/\"\r\n"},
       {&kDaSections, "h\r\n\"Jobs\",\"3\",\"Nurses\",\"http://da/n/\"\r\n"},
       {&kClCities,
        "\"Region\",\"CountryCode\",\"CountryName\",\"StateCode\",\"CityName\",\"CityURL\"\r\n"
        "\"Europe\",\"GB\",\"United Kingdom\",\"--\",\"London\",\"http://london.cl/\"\r\n"},
       {&kClSections, "h\r\n\"sss\",\"sss\",\"For Sale (All)\"\r\n\"sss\",\"bik\",\"bikes\"\r\n"},
       {&kClStates, "h\r\n\"boston.cl\",\"Massachusetts\",\"MA\"\r\n"},
       {&kKjCities, "h\r\n\"Canada\",\"Ontario\",\"Toronto\",\"http://toronto.kj/\"\r\n"},
       {&kKjSections, "h\r\n\"Cars\",\"174\",\"cars\",\"Used\"\r\n"}});
  LoadCatalogsFrom(dir);
  ASSERT_TRUE(AllCatalogsHaveRows());

  EXPECT_EQ(Row(CityCatalog(SiteId::Backpage), 1),
            (Fields{"United States", "California", "Los Angeles", "http://la.bp/"}));
  EXPECT_EQ(Row(SectionCatalog(SiteId::Backpage), 1), (Fields{"1", "Buy, Sell", "0", "All", "buy"}));
  EXPECT_EQ(Row(CityCatalog(SiteId::Daype), 1), (Fields{"New York", "Albany", "http://al.da/"}));
  EXPECT_EQ(Row(SectionCatalog(SiteId::Daype), 1), (Fields{"Jobs", "3", "Nurses", "http://da/n/"}));
  EXPECT_EQ(Row(CityCatalog(SiteId::Craigslist), 1),
            (Fields{"Europe", "GB", "United Kingdom", "London", "http://london.cl/"}));
  EXPECT_EQ(SectionCatalog(SiteId::Craigslist).Count(), 2);
  EXPECT_EQ(SectionCatalog(SiteId::Craigslist).Field(2, ClSectionColumn::SectionCode), "bik");
  EXPECT_EQ(Row(StateTable(), 1), (Fields{"boston.cl", "Massachusetts", "MA"}));
  EXPECT_EQ(Row(CityCatalog(SiteId::Kijiji), 1), (Fields{"Canada", "Ontario", "Toronto", "http://toronto.kj/"}));
  EXPECT_EQ(Row(SectionCatalog(SiteId::Kijiji), 1), (Fields{"Cars", "174", "cars", "Used"}));

  // A table whose file is removed is empty after the next load; the others reload.
  platform::DeleteFileAt(dir + "KJsectlist.csv");
  LoadCatalogsFrom(dir);
  EXPECT_EQ(SectionCatalog(SiteId::Kijiji).Count(), 0);
  EXPECT_EQ(CityCatalog(SiteId::Kijiji).Count(), 1);
  EXPECT_FALSE(AllCatalogsHaveRows());
  // The empty tables of a site that no longer answers count as present.
  AppSettings().GoneSites = " da, kj";
  EXPECT_TRUE(SiteIsGone(AppSettings(), SiteId::Daype));
  EXPECT_FALSE(SiteIsGone(AppSettings(), SiteId::Backpage));
  EXPECT_TRUE(AllCatalogsHaveRows());
  AppSettings().GoneSites = "KJX";
  EXPECT_FALSE(AllCatalogsHaveRows());
  AppSettings().GoneSites.clear();
}

TEST(CatalogFiles, CraigslistCityFileHasTwoLayouts) {
  const CatalogTable& older = LoadOne(&kClCities,
                                      "\"Region\",\"CountryCode\",\"CountryName\",\"CityName\",\"CityURL\"\r\n"
                                      "\"North America\",\"US\",\"United States\",\"Boston\",\"http://boston/\"\r\n");
  EXPECT_EQ(Row(older, 1), (Fields{"North America", "US", "United States", "Boston", "http://boston/"}));

  const CatalogTable& newer =
      LoadOne(&kClCities,
              "\"Region\",\"CountryCode\",\"CountryName\",\"StateCode\",\"CityName\",\"CityURL\"\r\n"
              "\"North America\",\"US\",\"United States\",\"MA\",\"Boston\",\"http://boston/\"\r\n");
  EXPECT_EQ(Row(newer, 1), (Fields{"North America", "US", "United States", "Boston", "http://boston/"}));
}

TEST(CatalogFiles, BlankLinesAreSkippedOnlyInTheStateAndKijijiCityFiles) {
  const std::string text = "h\r\n\"a\",\"b\",\"c\",\"d\"\r\n\r\n   \r\n\"e\",\"f\",\"g\",\"h\"\r\n";
  EXPECT_EQ(LoadOne(&kKjCities, text).Count(), 2);
  EXPECT_EQ(LoadOne(&kClStates, text).Count(), 2);

  const CatalogTable& sections = LoadOne(&kKjSections, text);
  ASSERT_EQ(sections.Count(), 4);
  EXPECT_EQ(Row(sections, 2), (Fields{"", "", "", ""}));
  EXPECT_EQ(Row(sections, 3), (Fields{"", "", "", ""}));
  EXPECT_EQ(Row(sections, 4), (Fields{"e", "f", "g", "h"}));

  // The line end after the last row starts no further row; LF alone ends a line too.
  EXPECT_EQ(LoadOne(&kKjSections, "h\n\"a\"\n\"b\"").Count(), 2);
}

TEST(CatalogFiles, StateTableStoresHostsInLowerAndCodesInUpperCase) {
  const CatalogTable& states = LoadOne(&kClStates, "h\r\n\"HTTP://Boston.CL.org\",\"Mass Achusetts\",\"ma\"\r\n");
  EXPECT_EQ(Row(states, 1), (Fields{"http://boston.cl.org", "Mass Achusetts", "MA"}));

  // The harvesters' rows get the same casing; other tables store text as given.
  ClearCatalog(StateTable());
  ASSERT_TRUE(AppendCatalogRow(StateTable(), {"Toronto.CL", "Ontario", "on"}));
  EXPECT_EQ(Row(StateTable(), 1), (Fields{"toronto.cl", "Ontario", "ON"}));
  const CatalogTable& kijiji = LoadOne(&kKjCities, "h\r\nCanada,Ontario,Toronto,HTTP://X.CA/\r\n");
  EXPECT_EQ(kijiji.Field(1, KjCityColumn::URL), "HTTP://X.CA/");
}

TEST(CatalogFiles, ShortRowsLeaveColumnsEmptyAndExtraFieldsAreIgnored) {
  const CatalogTable& sections = LoadOne(&kBpSections,
                                         "h\r\n\"1\",\"Jobs\"\r\n"
                                         "1, Jobs ,0,All  ,jobs,extra,more\r\n");
  ASSERT_EQ(sections.Count(), 2);
  EXPECT_EQ(Row(sections, 1), (Fields{"1", "Jobs", "", "", ""}));
  EXPECT_EQ(Row(sections, 2), (Fields{"1", "Jobs", "0", "All", "jobs"}));
  // Out-of-range access gives empty text rather than failing.
  EXPECT_EQ(sections.Field(3, 1), "");
  EXPECT_EQ(sections.Field(1, 0), "");
  EXPECT_EQ(sections.Field(0, 1), "");
}

TEST(CatalogFiles, RowsBeyondCapacityAreDropped) {
  std::string text = "h\r\n";
  for (int i = 1; i <= 1300; ++i) {
    text += "\"host" + std::to_string(i) + "\",\"State\",\"ST\"\r\n";
    if (i % 100 == 0) text += "\r\n";  // skipped blank lines do not take a row
  }
  const CatalogTable& states = LoadOne(&kClStates, text);
  ASSERT_EQ(states.Count(), 1200);
  EXPECT_EQ(states.Field(1200, ClStateColumn::CityURI), "host1200");
  EXPECT_FALSE(AppendCatalogRow(StateTable(), {"one", "more", "XX"}));
  EXPECT_EQ(StateTable().Count(), 1200);

  // Blank lines count as rows where they are not skipped.
  std::string sectionText = "h\r\n";
  for (int i = 1; i <= 600; ++i) sectionText += (i % 2 ? "\"s" + std::to_string(i) + "\"\r\n" : "\r\n");
  const CatalogTable& sections = LoadOne(&kClSections, sectionText);
  ASSERT_EQ(sections.Count(), 500);
  EXPECT_EQ(sections.Field(499, 1), "s499");
  EXPECT_EQ(sections.Field(500, 1), "");

  EXPECT_EQ(LoadOne(&kDaSections, text).Count(), 1000);
}

TEST(CatalogFiles, MissingEmptyAndHeaderOnlyFilesGiveEmptyTables) {
  std::string dir = CatalogFolder("missing", {});
  LoadOne(&kBpCities, "h\r\n\"a\",\"b\",\"c\",\"d\",\"e\"\r\n");
  EXPECT_FALSE(LoadCatalogFile(Catalog(&kBpCities), dir));
  EXPECT_EQ(Catalog(&kBpCities).Count(), 0);

  EXPECT_EQ(LoadOne(&kBpCities, "").Count(), 0);
  EXPECT_EQ(LoadOne(&kBpCities, "\"Country\",\"StateCode\",\"StateName\",\"CityName\",\"CityURL\"\r\n")
                .Count(),
            0);
}

TEST(CatalogFiles, MarksStartClearAndBelongToTheirRows) {
  const std::string text = "h\r\n\"a\",\"b\",\"c\",\"d\"\r\n\"e\",\"f\",\"g\",\"h\"\r\n";
  CatalogTable& cities = Catalog(&kKjCities);
  LoadOne(&kKjCities, text);
  EXPECT_FALSE(cities.Mark(1));
  cities.SetMark(2, true);
  cities.SetMark(3, true);  // no such row: ignored
  cities.SetMark(0, true);
  EXPECT_FALSE(cities.Mark(1));
  EXPECT_TRUE(cities.Mark(2));
  EXPECT_FALSE(cities.Mark(3));

  // Reloading clears the marks.
  LoadOne(&kKjCities, text);
  EXPECT_FALSE(cities.Mark(2));

  // The state table has no mark.
  LoadOne(&kClStates, "h\r\n\"x\",\"y\",\"z\"\r\n");
  StateTable().SetMark(1, true);
  EXPECT_FALSE(StateTable().Mark(1));
}

TEST(CatalogFiles, MalformedFilesLoadWithoutFailing) {
  // An unclosed quote takes the rest of its line only.
  const CatalogTable& open = LoadOne(&kKjSections, "h\r\n\"a,\"b\r\n\"c\",\"d\r\n\"e\"\r\n");
  ASSERT_EQ(open.Count(), 3);
  EXPECT_EQ(Row(open, 1), (Fields{"a,", "", "", ""}));
  EXPECT_EQ(Row(open, 2), (Fields{"c", "d", "", ""}));
  EXPECT_EQ(Row(open, 3), (Fields{"e", "", "", ""}));

  // NUL bytes are kept as text (but in a section's code, below).
  const CatalogTable& nul = LoadOne(&kKjSections, Bytes("h\r\n\"a\0b\",27,d,\0\r\n"));
  ASSERT_EQ(nul.Count(), 1);
  EXPECT_EQ(nul.Field(1, 1), Bytes("a\0b"));
  EXPECT_EQ(nul.Field(1, 4), Bytes("\0"));

  // A very long line is one row; only the fields the table needs are kept.
  std::string huge(1024 * 1024, 'x');
  const CatalogTable& big = LoadOne(&kClSections, "h\r\n\"" + huge + "\"," + huge + ",c," + huge + "\r\n");
  ASSERT_EQ(big.Count(), 1);
  EXPECT_EQ(big.Field(1, 1).size(), huge.size());
  EXPECT_EQ(big.Field(1, 3), "c");

  // Line ends of CR alone are not line ends: such a file is one header line.
  EXPECT_EQ(LoadOne(&kKjSections, "h\r\"a\"\r\"b\"\r").Count(), 0);
}

// A section's code goes into the request line: one holding a space or a
// control character is left out when the catalogs are read, and its file
// and line are named; the next read starts afresh.
TEST(CatalogFiles, SectionCodesWithASpaceOrControlCharacterAreLeftOutAndNamed) {
  const std::string dir = CatalogFolder(
      "codes", {{&kClSections, "h\r\n\"sss\",\"bik\",\"bicycles\"\r\n\"sss\",\"fu o\",\"x\"\r\n"
                                        "\"sss\",\"fuo\",\"furniture - by owner\"\r\n"},
                {&kKjSections, "h\r\n\r\n\"Buy and Sell\",\"27\",\"b-furn\titure\",\"Furniture\"\r\n"},
                {&kBpSections, "h\r\n\"4374\",\"For Sale\",\"51\r72\",\"Electronics\",\"e\"\r\n"},
                {&kDaSections, "h\r\n\"For Sale\",\"furniture\",\"Furniture\",\"fs\"\r\n"}});
  LoadCatalogsFrom(dir);
  EXPECT_EQ(SectionCatalog(SiteId::Craigslist).Count(), 2);
  EXPECT_EQ(SectionCatalog(SiteId::Craigslist).Field(2, ClSectionColumn::SectionCode), "fuo");
  EXPECT_EQ(SectionCatalog(SiteId::Kijiji).Count(), 1);  // the blank line only
  EXPECT_EQ(SectionCatalog(SiteId::Backpage).Count(), 0);
  EXPECT_EQ(SectionCatalog(SiteId::Daype).Count(), 1);
  const std::string why = ": a section code holds a space or a control character; the section was left out.";
  EXPECT_EQ(CatalogProblems(), (Fields{"BPsectlist.csv, line 2" + why, "CLsectlist.csv, line 3" + why,
                                       "KJsectlist.csv, line 3" + why}));
  LoadCatalogsFrom(CatalogFolder("codes", {}));
  EXPECT_TRUE(CatalogProblems().empty());
}

// Files with a byte-order mark are read as UTF-8, those without as UTF-8
// when their bytes are (as today's editors save them), else as
// Windows-1252 (the files of 2009).
TEST(CatalogFiles, LoadSettingsAndCatalogsReadsTheProgramFolder) {
  std::string dir = CatalogFolder(
      "program", {{&kDaCities, "h\r\n\"US\",\"NY\",\"New York\",\"Alban\xE9\",\"u\"\r\n"},
                  {&kKjCities, "\xEF\xBB\xBFh\r\n\"Canada\",\"Qu\xC3\xA9" "bec\",\"Montr\xC3\xA9" "al \xE4\xBA\x8C\",\"u\"\r\n"},
                  {&kBpCities, "h\r\n\"Canada\",\"QC\",\"Qu\xC3\xA9" "bec\",\"Montr\xC3\xA9" "al\",\"u\"\r\n"}});
  ASSERT_TRUE(platform::WriteWholeFile(dir + "vemtrix.ini", "MaxThreads: 7\r\nCurrentSearchName: caf\xC3\xA9 \xE4\xBA\x8C\r\n"));
  platform::SetProgramDirectory(dir);
  AppSettings().MaxThreads = 1;
  LoadSettingsAndCatalogs();
  EXPECT_EQ(CatalogFilePath(&kDaCities), dir + "DAcitylist.csv");
  platform::SetProgramDirectory("");

  EXPECT_EQ(CityCatalog(SiteId::Daype).Field(1, DaCityColumn::CityName), "Alban\xC3\xA9");
  EXPECT_EQ(CityCatalog(SiteId::Kijiji).Field(1, KjCityColumn::State), "Qu\xC3\xA9" "bec");
  EXPECT_EQ(CityCatalog(SiteId::Kijiji).Field(1, KjCityColumn::City), "Montr\xC3\xA9" "al \xE4\xBA\x8C");
  EXPECT_EQ(CityCatalog(SiteId::Backpage).Field(1, BpCityColumn::StateName), "Qu\xC3\xA9" "bec");
  EXPECT_EQ(CityCatalog(SiteId::Backpage).Field(1, BpCityColumn::CityName), "Montr\xC3\xA9" "al");
  EXPECT_EQ(CityCatalog(SiteId::Craigslist).Count(), 0);
  EXPECT_EQ(AppSettings().MaxThreads, 7);
  EXPECT_EQ(AppSettings().CurrentSearchName, "caf\xC3\xA9 \xE4\xBA\x8C");
}

TEST(CatalogRegions, RegionOfCountryFollowsTheGroups) {
  EXPECT_EQ(RegionOfCountry("gb"), "Europe");
  EXPECT_EQ(RegionOfCountry("UK"), "Europe");
  EXPECT_EQ(RegionOfCountry("Us"), "North America");
  EXPECT_EQ(RegionOfCountry("MX"), "Central America");
  // The listed oddities stay where they are listed.
  EXPECT_EQ(RegionOfCountry("MZ"), "Asia");
  EXPECT_EQ(RegionOfCountry("NA"), "Asia");
  EXPECT_EQ(RegionOfCountry("TG"), "Oceania");
  EXPECT_EQ(RegionOfCountry("FM"), "South America");
  EXPECT_EQ(RegionOfCountry("GS"), "South America");
  EXPECT_EQ(RegionOfCountry("HM"), "Africa");
  EXPECT_EQ(RegionOfCountry("YE"), "Asia");
  EXPECT_EQ(RegionOfCountry("ZW"), "Africa");
  // Unknown codes, and texts that are not one whole code, are "Other".
  EXPECT_EQ(RegionOfCountry("XX"), "Other");
  EXPECT_EQ(RegionOfCountry(""), "Other");
  EXPECT_EQ(RegionOfCountry("GBR"), "Other");
  EXPECT_EQ(RegionOfCountry("B "), "Other");
  EXPECT_EQ(RegionOfCountry(" G"), "Other");
}
