// Craigslist's catalog page scanners, fed pages directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/state_codes.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/catalog_rows.h"
#include "support/real_pages.h"
#include "support/test_folder.h"
#include "sites/craigslist/craigslist.h"

using namespace vemtrix;
using namespace vemtrix::testing;
using catalogs::Row;

// The option's value becomes the section code, and its label becomes the name: trimmed, with
// "&amp;" turned to "&", and proper cased. For example, "  activities  " gives "Activities". The
// log lists each name indented two spaces, each line ending in CRLF, whether the page used CRLF or
// LF.
TEST(CraigslistScan, SectionGroupNamesAreTrimmedAndProperCased) {
  catalogs::PageScan scan = catalogs::ScanCraigslistSections(
      "community:\r\n<option value=\"act\">  activities  \r\n<option value=\"vnn\">LOCAL NEWS &amp; VIEWS\n", "ccc");
  EXPECT_EQ(scan.rows, (Rows{{"ccc", "act", "Activities"}, {"ccc", "vnn", "Local News & Views"}}));
  EXPECT_EQ(scan.log, "  Activities\r\n  Local News & Views\r\n");
}

TEST(CraigslistScan, GeographyAnswers) {
  using catalogs::GeographyPage;
  // A 404 answer reads as a geography not in use, whatever its body says.
  GeographyPage geo = catalogs::ReadGeographyPage("HTTP/1.0 404 Not Found\r\n\r\n<h1>Not Found</h1>");
  EXPECT_EQ(geo.kind, GeographyPage::NotInUse);

  // The Location header's value is kept with its blanks trimmed, and the headers after it are
  // ignored.
  geo = catalogs::ReadGeographyPage("HTTP/1.0 302 Found\r\nLocation:   http://delaware.craigslist.org/  \r\nX: y\r\n\r\n");
  EXPECT_EQ(geo.kind, GeographyPage::Redirect);
  EXPECT_EQ(geo.location, "http://delaware.craigslist.org/");

  // Only links after the "list" div are taken, so the home link before it is left out; names lose
  // their tags and are proper cased, so "ALBANY" becomes "Albany".
  geo = catalogs::ReadGeographyPage(
      "HTTP/1.0 200 OK\r\n\r\n<a href=\"http://www.craigslist.org/\">home</a><div id=\"list\">"
      "<a href=\"http://a.craigslist.org/\"><b>ALBANY</b></a> <br>\n<a href=\"http://b.craigslist.org/\">bay area</a>");
  EXPECT_EQ(geo.kind, GeographyPage::List);
  EXPECT_EQ(geo.links, (std::vector<std::pair<std::string, std::string>>{
                           {"http://a.craigslist.org/", "Albany"}, {"http://b.craigslist.org/", "Bay Area"}}));
}

TEST(CraigslistReference, RealListsGiveTheThreeCatalogs) {
  std::string categories;
  std::string areas;
  // Both saved pages are needed; when either is absent the test goes no further.
  if (!ReadRealPage("craigslist_reference-categories_2026_reemitted.json", categories) ||
      !ReadRealPage("craigslist_reference-areas_2023.json", areas)) {
    REAL_PAGES_MISSING("the real pages");
  }
  catalogs::PageScan sections;
  ASSERT_TRUE(catalogs::ScanCraigslistCategories(categories, sections));
  // The nine master rows and 177 of the 178 categories: the event calendar's
  // type names no master section.
  ASSERT_EQ(sections.rows.size(), 9u + 177u);
  // The nine master rows come first, each named "... (All)" and carrying its master code as its
  // own section code; the section rows follow in page order, which is why the last row is a "bbb"
  // one.
  EXPECT_EQ(sections.rows[0], (Row{"ccc", "ccc", "Community (All)"}));
  EXPECT_EQ(sections.rows[1], (Row{"ccc", "com", "general community"}));
  EXPECT_TRUE(HasRow(sections.rows, {"hhh", "apa", "apartments / housing for rent"}));
  EXPECT_TRUE(HasRow(sections.rows, {"ggg", "cwg", "crew gigs"}));
  EXPECT_TRUE(HasRow(sections.rows, {"res", "res", "resumes / job wanted"}));
  EXPECT_TRUE(HasRow(sections.rows, {"sss", "sys", "computers - by owner"}));
  EXPECT_FALSE(HasRow(sections.rows, {"eee", "cal", "event calendar"}));
  EXPECT_EQ(sections.rows.back()[0], "bbb");
  // Housing is the fourth of the nine masters, and its sections are logged under it, indented.
  EXPECT_NE(sections.log.find("Scanning 4/9: Housing (All)\r\n  apartments / housing for rent\r\n"), std::string::npos);

  catalogs::AreaScan scan;
  ASSERT_TRUE(catalogs::ScanCraigslistAreas(areas, scan));
  ASSERT_EQ(scan.cities.size(), 707u);
  // There are fewer state rows than cities, so a city need not have a state row of its own.
  EXPECT_EQ(scan.states.size(), 480u);
  // Grouped by country in code order: the United Arab Emirates first.
  EXPECT_EQ(scan.log.rfind("  Found 707 areas in 79 countries.\r\nUnited Arab Emirates\r\n   united arab emirates at", 0), 0u)
      << scan.log.substr(0, 200);
  EXPECT_EQ(scan.cities.front()[1], "AE");
  EXPECT_TRUE(HasRow(scan.cities, {"North America", "US", "United States", "CA", "SF bay area",
                                   "https://sfbay.craigslist.org/"}));
  // A city without a region keeps an empty StateCode field rather than a placeholder.
  EXPECT_TRUE(HasRow(scan.cities, {"Europe", "GB", "United Kingdom", "", "london, UK", "https://london.craigslist.org/"}));
  EXPECT_TRUE(HasRow(scan.cities, {"Oceania", "AU", "Australia", "NSW", "canberra, ACT",
                                   "https://canberra.craigslist.org/"}));
  EXPECT_TRUE(HasRow(scan.states, {"https://sfbay.craigslist.org/", "California", "CA"}));
  EXPECT_TRUE(HasRow(scan.states, {"https://vancouver.craigslist.org/", "British Columbia", "BC"}));
  // A code the tables do not know is written as the 2009 steps write it.
  EXPECT_TRUE(HasRow(scan.states, {"https://whitehorse.craigslist.org/", "Error", "YK"}));

  // Written and loaded as the program loads them, the state list gives
  // today's ad links their state.
  const std::string folder = TestFolder("reference");
  // The catalogs are written into the test folder through the program directory, which is reset
  // afterwards so later tests do not write there.
  platform::SetProgramDirectory(folder);
  catalogs::CatalogText cities(&kClCities);
  cities.Add(scan.cities);
  catalogs::CatalogText states(&kClStates);
  states.Add(scan.states);
  catalogs::CatalogText sectionFile(&kClSections);
  sectionFile.Add(sections.rows);
  ASSERT_TRUE(catalogs::WriteCatalog(cities, catalogs::FatalLine::Indented));
  ASSERT_TRUE(catalogs::WriteCatalog(states, catalogs::FatalLine::Indented));
  ASSERT_TRUE(catalogs::WriteCatalog(sectionFile, catalogs::FatalLine::Indented));
  platform::SetProgramDirectory("");
  std::string text;
  // In the written cities file every field is quoted and each row ends in CRLF, with StateCode in
  // the fourth column even though the in-memory table has no such column.
  ASSERT_TRUE(platform::ReadWholeFile(folder + "CLcitylist.csv", text));
  EXPECT_NE(text.find("\"North America\",\"US\",\"United States\",\"CA\",\"SF bay area\","
                      "\"https://sfbay.craigslist.org/\"\r\n"),
            std::string::npos);
  ASSERT_TRUE(LoadCatalogFile(Catalog(&kClCities), folder));
  ASSERT_TRUE(LoadCatalogFile(StateTable(), folder));
  ASSERT_TRUE(LoadCatalogFile(Catalog(&kClSections), folder));
  EXPECT_EQ(Catalog(&kClCities).Count(), 707);
  // 186 = the 9 master rows + the 177 sections.
  EXPECT_EQ(Catalog(&kClSections).Count(), 186);
  // The state comes from the state row whose host occurs in the link; a London link matches no row
  // and gets "--".
  EXPECT_EQ(StateCodeForLink("https://sfbay.craigslist.org/eby/apa/d/oakland-sunny/7712345678.html"), "CA");
  EXPECT_EQ(StateCodeForLink("https://london.craigslist.org/apa/d/flat/7712345678.html"), "--");
  // The shared state table is emptied so that later tests do not see these rows.
  ClearCatalog(StateTable());

  // Lists of another shape are no catalogs.
  EXPECT_FALSE(catalogs::ScanCraigslistCategories("{\"Abbreviation\":\"apa\"}", sections));
  // Each scanner refuses the other's list.
  EXPECT_FALSE(catalogs::ScanCraigslistCategories(areas, sections));
  EXPECT_FALSE(catalogs::ScanCraigslistAreas(categories, scan));
  // A host name that is no plain label is left out rather than asked.
  ASSERT_TRUE(catalogs::ScanCraigslistAreas(
      "[{\"Hostname\":\"evil.example/x\",\"Description\":\"x\",\"Country\":\"US\"},"
      "{\"Hostname\":\"Boise\",\"Description\":\"boise, ID\",\"Country\":\"us\",\"Region\":\"id\"}]",
      scan));
  // Only Boise is kept: its host is lower-cased into an https address, and "us" and "id" are
  // upper-cased, with the region and country name filled in.
  EXPECT_EQ(scan.cities, (Rows{{"North America", "US", "United States", "ID", "boise, ID", "https://boise.craigslist.org/"}}));
}
