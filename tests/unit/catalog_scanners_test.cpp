// The catalog harvest's page scanners and text helpers, fed pages directly.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/harvest_steps.h"
#include "catalogs/state_codes.h"
#include "core/json_reader.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/test_folder.h"
#include "support/real_pages.h"
#include "sites/craigslist/craigslist.h"
#include "sites/kijiji/kijiji.h"
#include "sites/backpage/backpage.h"
#include "sites/daype/daype.h"

#ifndef VEMTRIX_REALPAGES_DIR
#define VEMTRIX_REALPAGES_DIR ""
#endif

using namespace vemtrix;
using catalogs::Row;

namespace {

using Rows = std::vector<Row>;

bool HasRow(const Rows& rows, const Row& row) {
  for (const Row& r : rows) {
    if (r == row) return true;
  }
  return false;
}

}  // namespace

TEST(HarvestText, ProperCaseFoldAccentsAndRows) {
  // The first letter of each word, even behind punctuation; words split at blanks.
  EXPECT_EQ(ProperCase("LOCAL news &amp; views (all)\tsf-BAY", WordBreak::Blank), "Local News &Amp; Views (All)\tSf-bay");

  EXPECT_EQ(FoldAccents("Qu\xC3\xA9" "bec"), "Quebec");
  const std::string all =
      "\xC3\x80\xC3\xA0\xC3\x82\xC3\xA2\xC3\x87\xC3\xA7\xC3\x89\xC3\xA9\xC3\x88\xC3\xA8\xC3\x8A\xC3\xAA"
      "\xC3\x8B\xC3\xAB\xC3\x8E\xC3\xAE\xC3\x8F\xC3\xAF\xC3\x94\xC3\xB4\xC5\x92\xC5\x93\xC3\x99\xC3\xB9"
      "\xC3\x9B\xC3\xBB\xC3\x9C\xC3\xBC\xC5\xB8\xC3\xBF";
  EXPECT_EQ(FoldAccents(all), "AaAaCcEeEeEeEeIiIiOoOEoeUuUuUuYy");
  // Latin-1 letters, other UTF-8 letters and a cut-off sequence stay as they are.
  EXPECT_EQ(FoldAccents("Caf\xE9 \xC3\xB1 \xC3"), "Caf\xE9 \xC3\xB1 \xC3");

  // A stray quote or line break on a page cannot break a catalog row apart.
  EXPECT_EQ(catalogs::CsvRow({"a\"b", "c\r\nd", ""}), "\"a'b\",\"c  d\",\"\"\r\n");
}

TEST(HarvestText, SplitKijijiSectionUrl) {
  std::string dir = "old";
  std::string id = "old";
  EXPECT_TRUE(SplitKijijiSectionUrl("http://losangeles.kijiji.com/furniture/?catId=27", dir, id));
  EXPECT_EQ(dir, "furniture");
  EXPECT_EQ(id, "27");
  EXPECT_FALSE(SplitKijijiSectionUrl("http://losangeles.kijiji.com/furniture/", dir, id));
  EXPECT_EQ(dir, "");
  EXPECT_EQ(id, "");
  EXPECT_FALSE(SplitKijijiSectionUrl("http://toronto.kijiji.ca/furniture/?catId=27", dir, id));
}

TEST(HarvestText, CountryCodeListIsIsoAlpha2Of2009InCodeOrder) {
  EXPECT_EQ(std::string(CountryCodeList[0]), "AD Andorra");
  EXPECT_EQ(std::string(CountryCodeList[kCountryCodeCount - 1]), "ZW Zimbabwe");
  bool antilles = false;
  for (int i = 0; i < kCountryCodeCount; ++i) {
    const std::string entry = CountryCodeList[i];
    ASSERT_GE(entry.size(), 4u) << i;
    EXPECT_TRUE(entry[0] >= 'A' && entry[0] <= 'Z' && entry[1] >= 'A' && entry[1] <= 'Z' && entry[2] == ' ')
        << entry;
    if (i > 0) {
      EXPECT_LT(std::string(CountryCodeList[i - 1]).substr(0, 2), entry.substr(0, 2)) << entry;
    }
    if (entry == "AN Netherlands Antilles") antilles = true;
    // Codes that came after 2009 are not in the list.
    for (const char* later : {"SS ", "CW ", "SX ", "BQ "}) {
      EXPECT_NE(entry.substr(0, 3), later);
    }
  }
  EXPECT_TRUE(antilles);
}

TEST(BackpageScan, CityLabelsGiveCountryStateAndCity) {
  const std::string page =
      "<a href=\"http://before.backpage.com/\">Before, ON</a>"
      "<p class=\"cityLinkList\"><a href=\"http://toronto.backpage.com/online/classifieds\">Toronto, ON</a> | "
      "<a href=\"http://alabama.backpage.com/\">Alabama</a> | "
      "<a href=\"http://x.backpage.com/\">Springfield, zz</a> | "
      "<a href=\"http://dc.backpage.com/\">WASHINGTON DC</a> | "
      "<a href=\"http://sj.backpage.com/\">saint john , nb </a></p>"
      "<div class=\"littleText\"><a href=\"http://after.backpage.com/\">After, ON</a></div>";
  catalogs::PageScan scan = catalogs::ScanBackpageCities(page);
  EXPECT_EQ(scan.rows, (Rows{{"Canada", "ON", "Ontario", "Toronto", "http://toronto.backpage.com/"},
                             {"United States", "AL", "Alabama", "Default", "http://alabama.backpage.com/"},
                             {"Error", "ZZ", "Error", "Springfield", "http://x.backpage.com/"},
                             {"United States", "DC", "District Of Columbia", "Washington", "http://dc.backpage.com/"},
                             {"Canada", "NB", "New Brunswick", "Saint John", "http://sj.backpage.com/"}}));
  EXPECT_EQ(scan.log, "  Found 5 city-specific subsites.\r\n");
  // A region the tables do not know: no code, no country.
  scan = catalogs::ScanBackpageCities("<p class=\"cityLinkList\"><a href=\"http://a.backpage.com/\">atlantis</a>");
  EXPECT_EQ(scan.rows, (Rows{{"Error", "Error", "Atlantis", "Default", "http://a.backpage.com/"}}));
}

TEST(BackpageScan, SectionsCategoriesAndThePersonalsRule) {
  const std::string page =
      "<a href=\"/Before/?section=1\">before</a><div class=\"indexSectionButtons\">"
      "<a href=\"/BuySell/?section=4378&amp;x=1\">buy, sell&amp;trade</a>\n"
      "<a href=\"/Furniture/?category=4380\">home&nbsp;/ garden</a>\n"
      "<a href=\"/PT/?category=1&workStatus=Part-time\">part time</a>\n"
      "<a href=\"/WomenSeekWomen/\">w4w</a>\n"
      "<a href=\"http://other.backpage.com/MenSeekWomen/?category=4385\">cars &gt; trucks</a>\n"
      "<a href=\"/Blog/\">blog</a>\n"
      "<script>javascript:<a href=\"/After/?section=9\">after</a>";
  catalogs::PageScan scan = catalogs::ScanBackpageSections(page);
  EXPECT_EQ(scan.rows, (Rows{{"4378", "Buy, Sell&trade", "0", "", "BuySell"},
                             {"4378", "Buy, Sell&trade", "4380", "Home /Garden", "Furniture"},
                             {"4383", "Personals", "0", "", ""},
                             {"4383", "Personals", "4385", "Cars > Trucks", "MenSeekWomen"}}));
  EXPECT_EQ(scan.log, "  Found 2 sections and 2 subsections.\r\n");
}

TEST(DaypeScan, StatesCitiesAndWashingtonDc) {
  const std::string page =
      "<link href=\"http://www.daype.com/s.css\"><td><span class='head1'>Maryland</span><br>"
      "<a href=\"http://baltimore.daype.com/classifieds.html\">Baltimore</a>"
      "<a href='http://dc.daype.com/x'>Washington DC</a>"
      "<a href=\"http://bethesda.daype.com/\">Bethesda</a>"
      "<span class='head1'>Virginia</span><a href=\"http://norfolk.daype.com\">Norfolk</a>"
      "<div class=\"bg_footer\"><a href=\"http://z.daype.com/\">Z</a></div>";
  catalogs::PageScan scan = catalogs::ScanDaypeCities(page);
  // The DC city keeps its state for the cities after it, up to the next heading.
  EXPECT_EQ(scan.rows,
            (Rows{{"United States", "MD", "Maryland", "Baltimore", "http://baltimore.daype.com/"},
                  {"United States", "DC", "District of Columbia", "Washington", "http://dc.daype.com/"},
                  {"United States", "DC", "District of Columbia", "Bethesda", "http://bethesda.daype.com/"},
                  {"United States", "VA", "Virginia", "Norfolk", "http://norfolk.daype.com"}}));
  EXPECT_EQ(scan.log, "  Found 4 cities in 2 states.\r\n");

  scan = catalogs::ScanDaypeSections(
      "<link href=\"x\"><table><tr><td class=head1>For Sale</td></tr>"
      "<tr><td><a href=\"http://la.daype.com/classifieds/furniture/12/\">home &amp; garden</a></td></tr>"
      "<tr><td class=head1>Jobs</td></tr><a href=\"http://la.daype.com/classifieds/jobs/31/\">jobs</a>"
      "<div class=bg_footer><a href=\"http://la.daype.com/a/b/c/\">x</a>");
  EXPECT_EQ(scan.rows, (Rows{{"For Sale", "12", "home & garden", "furniture"}, {"Jobs", "31", "jobs", "jobs"}}));
  EXPECT_EQ(scan.log, "  Found 2 sections in 2 supersections.\r\n");
}

TEST(CraigslistScan, SectionGroupNamesAreTrimmedAndProperCased) {
  catalogs::PageScan scan = catalogs::ScanCraigslistSections(
      "community:\r\n<option value=\"act\">  activities  \r\n<option value=\"vnn\">LOCAL NEWS &amp; VIEWS\n", "ccc");
  EXPECT_EQ(scan.rows, (Rows{{"ccc", "act", "Activities"}, {"ccc", "vnn", "Local News & Views"}}));
  EXPECT_EQ(scan.log, "  Activities\r\n  Local News & Views\r\n");
}

TEST(CraigslistScan, GeographyAnswers) {
  using catalogs::GeographyPage;
  GeographyPage geo = catalogs::ReadGeographyPage("HTTP/1.0 404 Not Found\r\n\r\n<h1>Not Found</h1>");
  EXPECT_EQ(geo.kind, GeographyPage::NotInUse);

  geo = catalogs::ReadGeographyPage("HTTP/1.0 302 Found\r\nLocation:   http://delaware.craigslist.org/  \r\nX: y\r\n\r\n");
  EXPECT_EQ(geo.kind, GeographyPage::Redirect);
  EXPECT_EQ(geo.location, "http://delaware.craigslist.org/");

  geo = catalogs::ReadGeographyPage(
      "HTTP/1.0 200 OK\r\n\r\n<a href=\"http://www.craigslist.org/\">home</a><div id=\"list\">"
      "<a href=\"http://a.craigslist.org/\"><b>ALBANY</b></a> <br>\n<a href=\"http://b.craigslist.org/\">bay area</a>");
  EXPECT_EQ(geo.kind, GeographyPage::List);
  EXPECT_EQ(geo.links, (std::vector<std::pair<std::string, std::string>>{
                           {"http://a.craigslist.org/", "Albany"}, {"http://b.craigslist.org/", "Bay Area"}}));
}

TEST(KijijiScan, SectionLinksWithoutCategoryIdEndTheListOrTheStep) {
  const std::string page =
      "<li><a href=\"http://la.kijiji.com/nav/?catId=1\">nav</a></li>"
      "<h2 class=\"title\"><a href=\"http://la.kijiji.com/buy-sell/?catId=10\">buy and sell</a></h2>"
      "<li><a href=\"http://la.kijiji.com/furniture/?catId=27\">FURNITURE</a></li>"
      "<li><a href=\"http://la.kijiji.com/parts/\">parts</a></li>"
      "<li><a href=\"http://la.kijiji.com/boats/?catId=29\">boats</a></li>"
      "<h2 class=\"title\"><a href=\"http://la.kijiji.com/housing/?catId=34\">housing</a></h2>"
      "<li><a href=\"http://la.kijiji.com/rooms/?catId=36\">rooms</a></li>"
      "<h2 class=\"title\"><a href=\"http://la.kijiji.com/services/\">services</a></h2>"
      "<li><a href=\"http://la.kijiji.com/lessons/?catId=86\">lessons</a></li>"
      "<h2 class=\"title\"><a href=\"http://la.kijiji.com/jobs/?catId=45\">jobs</a></h2>";
  catalogs::KijijiSectionScan scan = catalogs::ScanKijijiSections(page);
  EXPECT_FALSE(scan.broken);
  // "parts" ends only its master's list; "services" ends the step.
  EXPECT_EQ(scan.rows, (Rows{{"Buy And Sell", "10", "buy-sell", "Buy And Sell"},
                             {"Buy And Sell", "27", "furniture", "Furniture"},
                             {"Housing", "34", "housing", "Housing"},
                             {"Housing", "36", "rooms", "Rooms"}}));
  EXPECT_EQ(scan.log, "Buy And Sell (10/buy-sell)\r\n  Furniture (27/furniture)\r\nHousing (34/housing)\r\n"
                      "  Rooms (36/rooms)\r\n");

  // A title without a link, or with an empty one, is a broken page.
  EXPECT_TRUE(catalogs::ScanKijijiSections("<h2 class=\"title\">no link at all</h2>").broken);
  EXPECT_TRUE(catalogs::ScanKijijiSections("<h2 class=\"title\"><a href=\"\">empty</a></h2>").broken);
}

TEST(KijijiScan, CanadianProvincesAreFolded) {
  const std::string page =
      "<h2 class=\"homeMetaCatName\">Outside</h2><li><a href=\"http://out.kijiji.ca\">Out</a></li>"
      "<div class=\"catlist\"><h2 class=\"homeMetaCatName\">Qu\xC3\xA9" "bec</h2><ul>"
      "<li><b><a href=\"http://qc.kijiji.ca/l\xC3\xA9vis\">L\xC3\xA9vis</a></b></li>"
      "<li><a href=\"http://montreal.kijiji.ca\">Montr\xC3\xA9" "al</a></li></ul>"
      "<h2 class=\"homeMetaCatName\">Ontario</h2><ul><li><a href=\"http://toronto.kijiji.ca\">Toronto</a></li></ul>"
      "</div><li><a href=\"http://after.kijiji.ca\">After</a></li>";
  catalogs::PageScan scan = catalogs::ScanKijijiCanada(page);
  EXPECT_EQ(scan.rows, (Rows{{"Canada", "Quebec", "Levis", "http://qc.kijiji.ca/levis"},
                             {"Canada", "Quebec", "Montreal", "http://montreal.kijiji.ca"},
                             {"Canada", "Ontario", "Toronto", "http://toronto.kijiji.ca"}}));
  EXPECT_EQ(scan.log, "  Quebec\r\n    Levis (http://qc.kijiji.ca/levis)\r\n    Montreal (http://montreal.kijiji.ca)\r\n"
                      "  Ontario\r\n    Toronto (http://toronto.kijiji.ca)\r\n");
}

TEST(KijijiScan, UsStatesAndTheirCities) {
  std::string page = "<a href=\"http://www.kijiji.com/state/early\">Early</a> please click on your state below ";
  page += "<a href=\"http://www.kijiji.com/help\">Help</a>";
  for (int i = 1; i <= 105; ++i) {
    page += "<a href=\"http://www.kijiji.com/state/s" + std::to_string(i) + "\">State " + std::to_string(i) + "</a>";
  }
  const auto states = catalogs::ScanKijijiStates(page);
  // The list holds 100 states; the rest are left out.
  ASSERT_EQ(states.size(), catalogs::kKijijiStateLimit);
  EXPECT_EQ(states.front(), (std::pair<std::string, std::string>{"State 1", "http://www.kijiji.com/state/s1"}));
  EXPECT_EQ(states.back().first, "State 100");

  catalogs::PageScan scan = catalogs::ScanKijijiStateCities(
      "<a href=\"http://www.kijiji.com/\">Home</a>Please select a city below<br><a href=\"http://a.kijiji.com/\">Akron</a>"
      "</div><a href=\"http://b.kijiji.com/\">Beyond</a>",
      "Ohio");
  EXPECT_EQ(scan.rows, (Rows{{"United States", "Ohio", "Akron", "http://a.kijiji.com/"}}));
  EXPECT_EQ(scan.log, "    Akron (http://a.kijiji.com/)\r\n");
}

TEST(JsonReader, ReadsValuesAndRefusesWhatIsNotJson) {
  JsonValue value;
  ASSERT_TRUE(ReadJson("\xEF\xBB\xBF [ {\"a\": \"x\\\"y\\u00e9\\ud83d\\ude00\\/\", \"n\": -1.5e3, \"b\": [true, false, null]} ]\n",
                       value));
  ASSERT_EQ(value.kind, JsonValue::Array);
  ASSERT_EQ(value.items.size(), 1u);
  const JsonValue& object = value.items[0];
  EXPECT_EQ(object.MemberText("a"), "x\"y\xC3\xA9\xF0\x9F\x98\x80/");
  EXPECT_EQ(object.MemberText("n"), "-1.5e3");
  EXPECT_EQ(object.MemberText("b"), "");
  EXPECT_EQ(object.Member("b")->items.size(), 3u);
  EXPECT_EQ(object.Member("missing"), nullptr);
  // A lone surrogate half becomes the replacement character.
  ASSERT_TRUE(ReadJson("\"\\ud800x\"", value));
  EXPECT_EQ(value.text, "\xEF\xBF\xBDx");

  const char* const broken[] = {"", "[", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "\"open", "\"bad \\q\"", "\"\\u12\"",
                                "\"raw\nline\"", "01x", "-", "1.", "1e", "tru", "[1] 2", "{1:2}", "nul"};
  for (const char* text : broken) {
    EXPECT_FALSE(ReadJson(text, value)) << text;
    EXPECT_EQ(value.kind, JsonValue::Null) << text;
  }
  // Nesting past the bound is refused, not followed down the stack.
  EXPECT_FALSE(ReadJson(std::string(200000, '['), value));
  EXPECT_TRUE(ReadJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']'), value));
}

TEST(CraigslistReference, RealListsGiveTheThreeCatalogs) {
  std::string categories;
  std::string areas;
  if (!ReadRealPage("craigslist_reference-categories_2026_reemitted.json", categories) ||
      !ReadRealPage("craigslist_reference-areas_2023.json", areas)) {
    REAL_PAGES_MISSING("the real pages");
  }
  catalogs::PageScan sections;
  ASSERT_TRUE(catalogs::ScanCraigslistCategories(categories, sections));
  // The nine master rows and 177 of the 178 categories: the event calendar's
  // type names no master section.
  ASSERT_EQ(sections.rows.size(), 9u + 177u);
  EXPECT_EQ(sections.rows[0], (Row{"ccc", "ccc", "Community (All)"}));
  EXPECT_EQ(sections.rows[1], (Row{"ccc", "com", "general community"}));
  EXPECT_TRUE(HasRow(sections.rows, {"hhh", "apa", "apartments / housing for rent"}));
  EXPECT_TRUE(HasRow(sections.rows, {"ggg", "cwg", "crew gigs"}));
  EXPECT_TRUE(HasRow(sections.rows, {"res", "res", "resumes / job wanted"}));
  EXPECT_TRUE(HasRow(sections.rows, {"sss", "sys", "computers - by owner"}));
  EXPECT_FALSE(HasRow(sections.rows, {"eee", "cal", "event calendar"}));
  EXPECT_EQ(sections.rows.back()[0], "bbb");
  EXPECT_NE(sections.log.find("Scanning 4/9: Housing (All)\r\n  apartments / housing for rent\r\n"), std::string::npos);

  catalogs::AreaScan scan;
  ASSERT_TRUE(catalogs::ScanCraigslistAreas(areas, scan));
  ASSERT_EQ(scan.cities.size(), 707u);
  EXPECT_EQ(scan.states.size(), 480u);
  // Grouped by country in code order: the United Arab Emirates first.
  EXPECT_EQ(scan.log.rfind("  Found 707 areas in 79 countries.\r\nUnited Arab Emirates\r\n   united arab emirates at", 0), 0u)
      << scan.log.substr(0, 200);
  EXPECT_EQ(scan.cities.front()[1], "AE");
  EXPECT_TRUE(HasRow(scan.cities, {"North America", "US", "United States", "CA", "SF bay area",
                                   "https://sfbay.craigslist.org/"}));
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
  platform::SetProgramDirectory(folder);
  catalogs::CatalogText cities(CatalogId::ClCities);
  cities.Add(scan.cities);
  catalogs::CatalogText states(CatalogId::ClStates);
  states.Add(scan.states);
  catalogs::CatalogText sectionFile(CatalogId::ClSections);
  sectionFile.Add(sections.rows);
  ASSERT_TRUE(catalogs::WriteCatalog(cities, catalogs::FatalLine::Indented));
  ASSERT_TRUE(catalogs::WriteCatalog(states, catalogs::FatalLine::Indented));
  ASSERT_TRUE(catalogs::WriteCatalog(sectionFile, catalogs::FatalLine::Indented));
  platform::SetProgramDirectory("");
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(folder + "CLcitylist.csv", text));
  EXPECT_NE(text.find("\"North America\",\"US\",\"United States\",\"CA\",\"SF bay area\","
                      "\"https://sfbay.craigslist.org/\"\r\n"),
            std::string::npos);
  ASSERT_TRUE(LoadCatalogFile(Catalog(CatalogId::ClCities), folder));
  ASSERT_TRUE(LoadCatalogFile(StateTable(), folder));
  ASSERT_TRUE(LoadCatalogFile(Catalog(CatalogId::ClSections), folder));
  EXPECT_EQ(Catalog(CatalogId::ClCities).Count(), 707);
  EXPECT_EQ(Catalog(CatalogId::ClSections).Count(), 186);
  EXPECT_EQ(StateCodeForLink("https://sfbay.craigslist.org/eby/apa/d/oakland-sunny/7712345678.html"), "CA");
  EXPECT_EQ(StateCodeForLink("https://london.craigslist.org/apa/d/flat/7712345678.html"), "--");
  ClearCatalog(StateTable());

  // Lists of another shape are no catalogs.
  EXPECT_FALSE(catalogs::ScanCraigslistCategories("{\"Abbreviation\":\"apa\"}", sections));
  EXPECT_FALSE(catalogs::ScanCraigslistCategories(areas, sections));
  EXPECT_FALSE(catalogs::ScanCraigslistAreas(categories, scan));
  // A host name that is no plain label is left out rather than asked.
  ASSERT_TRUE(catalogs::ScanCraigslistAreas(
      "[{\"Hostname\":\"evil.example/x\",\"Description\":\"x\",\"Country\":\"US\"},"
      "{\"Hostname\":\"Boise\",\"Description\":\"boise, ID\",\"Country\":\"us\",\"Region\":\"id\"}]",
      scan));
  EXPECT_EQ(scan.cities, (Rows{{"North America", "US", "United States", "ID", "boise, ID", "https://boise.craigslist.org/"}}));
}

TEST(KijijiToday, FiltersOfARealPageAndAWalkDownTheTrees) {
  std::string page;
  if (!ReadRealPage("kijiji_search_greater-vancouver-apartments_2026.html", page)) {
    REAL_PAGES_MISSING("the real pages");
  }
  const catalogs::KijijiFilters real = catalogs::ScanKijijiFilters(page);
  // The page of Long Term Rentals in the Greater Vancouver Area: the category
  // path from the root down to it with its siblings (it has no children),
  // and the location path with the area's cities.
  ASSERT_EQ(real.categories.size(), 8u);
  EXPECT_EQ(real.categories[0].label, "All Categories");
  EXPECT_EQ(real.categories[0].parent, "");
  EXPECT_EQ(real.categories[3].label, "Long Term Rentals");
  EXPECT_EQ(real.categories[3].value, "37");
  EXPECT_EQ(real.categories[3].parent, "30349001");
  EXPECT_EQ(catalogs::KijijiCategorySlug(real.categories[3].seoUrl), "apartments-condos");
  EXPECT_EQ(real.categories[5].label, "Room Rentals & Roommates");
  ASSERT_GE(real.locations.size(), 10u);
  EXPECT_EQ(real.locations[0].label, "Canada");
  EXPECT_EQ(real.locations[0].parent, "");
  const catalogs::FilterValue* richmond = nullptr;
  for (const auto& value : real.locations) {
    if (value.value == "1700288") richmond = &value;
  }
  ASSERT_NE(richmond, nullptr);
  EXPECT_EQ(richmond->label, "Richmond");
  EXPECT_EQ(richmond->parent, "80003");
  EXPECT_EQ(catalogs::KijijiLocationSlug(richmond->seoUrl), "richmond-bc");
  EXPECT_TRUE(catalogs::ScanKijijiFilters("<html>no data</html>").locations.empty());

  // A small site: the front page names the top categories and provinces;
  // each page asked for names the children of its own node.
  auto value = [](std::string label, std::string id, std::string parent, std::string url) {
    return catalogs::FilterValue{std::move(label), std::move(id), std::move(parent), std::move(url)};
  };
  const std::string site = "https://www.kijiji.ca/b-";
  catalogs::KijijiFilters root;
  root.categories = {value("All Categories", "0", "", site + "canada/l0"),
                     value("Buy & Sell", "10", "0", site + "buy-sell/canada/c10l0")};
  root.locations = {value("Canada", "0", "", site + "canada/l0"),
                    value("Qu\xC3\xA9" "bec", "9001", "0", site + "quebec/l9001")};
  std::map<std::string, catalogs::KijijiFilters> pages;
  pages[site + "buy-sell/canada/c10l0"].categories = {value("Bikes", "644", "10", site + "bikes/canada/c644l0")};
  pages[site + "bikes/canada/c644l0"].categories = {value("Mountain", "645", "644", site + "mountain/canada/c645l0")};
  pages[site + "quebec/l9001"].locations = {value("Grand Montr\xC3\xA9" "al", "80002", "9001", site + "grand-montreal/l80002"),
                                            value("Gatineau", "1700186", "9001", site + "gatineau/l1700186")};
  pages[site + "grand-montreal/l80002"].locations = {value("Ville de Montr\xC3\xA9" "al", "1700281", "80002",
                                                           site + "ville-de-montreal/l1700281?x=1")};
  // A leaf's page shows its siblings, not children.
  pages[site + "gatineau/l1700186"].locations = {pages[site + "quebec/l9001"].locations};
  std::vector<std::string> asked;
  const catalogs::FilterFetch fetch = [&](const std::string& address, catalogs::KijijiFilters& filters) {
    asked.push_back(address);
    filters = pages[address];
    return true;
  };
  catalogs::PageScan sections;
  ASSERT_TRUE(catalogs::WalkKijijiSections(root, fetch, sections));
  EXPECT_EQ(sections.rows, (Rows{{"Buy & Sell", "10", "buy-sell", "Buy & Sell"},
                                 {"Buy & Sell", "644", "bikes", "Bikes"},
                                 {"Buy & Sell", "645", "mountain", "Mountain"}}));
  EXPECT_EQ(sections.log, "Buy & Sell (10/buy-sell)\r\n  Bikes (644/bikes)\r\n    Mountain (645/mountain)\r\n");
  catalogs::PageScan cities;
  ASSERT_TRUE(catalogs::WalkKijijiCities(root, fetch, cities));
  EXPECT_EQ(cities.rows,
            (Rows{{"Canada", "Qu\xC3\xA9" "bec", "Ville de Montr\xC3\xA9" "al",
                   "https://www.kijiji.ca/b-ville-de-montreal/l1700281"},
                  {"Canada", "Qu\xC3\xA9" "bec", "Gatineau", "https://www.kijiji.ca/b-gatineau/l1700186"}}));
  EXPECT_EQ(asked.size(), 5u);
  // A page that cannot be had ends the walk.
  const catalogs::FilterFetch failing = [](const std::string&, catalogs::KijijiFilters&) { return false; };
  EXPECT_FALSE(catalogs::WalkKijijiCities(root, failing, cities));
}
