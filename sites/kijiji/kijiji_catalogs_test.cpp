// Kijiji's catalog page scanners, fed pages directly.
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
#include "sites/kijiji/kijiji.h"

using namespace vemtrix;
using namespace vemtrix::testing;
using catalogs::Row;

// SplitKijijiSectionUrl clears both outputs before any check, so starting them at "old" shows that
// a failed split leaves them empty rather than stale.
TEST(HarvestText, SplitKijijiSectionUrl) {
  std::string dir = "old";
  std::string id = "old";
  // dir is the text after ".com/" up to the next '/', and id is all that follows "?catId=":
  // "furniture/?catId=27" gives "furniture" and "27".
  EXPECT_TRUE(SplitKijijiSectionUrl("http://losangeles.kijiji.com/furniture/?catId=27", dir, id));
  EXPECT_EQ(dir, "furniture");
  EXPECT_EQ(id, "27");
  // Without "?catId=" the split fails, and both outputs stay cleared.
  EXPECT_FALSE(SplitKijijiSectionUrl("http://losangeles.kijiji.com/furniture/", dir, id));
  EXPECT_EQ(dir, "");
  EXPECT_EQ(id, "");
  // A ".ca" host has no ".com/", so the split fails before the query is looked for.
  EXPECT_FALSE(SplitKijijiSectionUrl("http://toronto.kijiji.ca/furniture/?catId=27", dir, id));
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
  // Scanning starts at the first title, so the earlier "nav" item is never read. "parts" fails its
  // split and breaks the inner loop, so "boats" is skipped when the scan jumps to the next title.
  // The "services" title fails its split and returns what was gathered, leaving broken false and
  // never reaching "lessons" or "jobs".
  catalogs::KijijiSectionScan scan = catalogs::ScanKijijiSections(page);
  EXPECT_FALSE(scan.broken);
  // "parts" ends only its master's list; "services" ends the step.
  EXPECT_EQ(scan.rows, (Rows{{"Buy And Sell", "10", "buy-sell", "Buy And Sell"},
                             {"Buy And Sell", "27", "furniture", "Furniture"},
                             {"Housing", "34", "housing", "Housing"},
                             {"Housing", "36", "rooms", "Rooms"}}));
  // Titles are logged unindented and their items two spaces in, each as name (id/dir) with CRLF;
  // names are proper-cased, so "FURNITURE" becomes "Furniture".
  EXPECT_EQ(scan.log, "Buy And Sell (10/buy-sell)\r\n  Furniture (27/furniture)\r\nHousing (34/housing)\r\n"
                      "  Rooms (36/rooms)\r\n");

  // A title without a link, or with an empty one, is a broken page.
  EXPECT_TRUE(catalogs::ScanKijijiSections("<h2 class=\"title\">no link at all</h2>").broken);
  // The first page has no "href=" after its title; this one has an href but an empty link. Either
  // way the scan is marked broken.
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
  // Only the text from the catlist div through its "</div>" is scanned, so "Outside" and "After"
  // never appear. Items with or without a <b> wrapper both count, taking whichever is nearer.
  // Province, city and link all pass through FoldAccents.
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
  // The early state link sits before the marker, and "help" lacks "/state/", so neither is kept.
  // Of the 105 state links, only the first kKijijiStateLimit are kept, each as (label, link).
  const auto states = catalogs::ScanKijijiStates(page);
  // The list holds 100 states; the rest are left out.
  ASSERT_EQ(states.size(), catalogs::kKijijiStateLimit);
  EXPECT_EQ(states.front(), (std::pair<std::string, std::string>{"State 1", "http://www.kijiji.com/state/s1"}));
  EXPECT_EQ(states.back().first, "State 100");

  // The list runs from the marker through the first "</div>", which drops "Home" and "Beyond".
  // Every row gets "United States" and the state name passed in.
  catalogs::PageScan scan = catalogs::ScanKijijiStateCities(
      "<a href=\"http://www.kijiji.com/\">Home</a>Please select a city below<br><a href=\"http://a.kijiji.com/\">Akron</a>"
      "</div><a href=\"http://b.kijiji.com/\">Beyond</a>",
      "Ohio");
  EXPECT_EQ(scan.rows, (Rows{{"United States", "Ohio", "Akron", "http://a.kijiji.com/"}}));
  EXPECT_EQ(scan.log, "    Akron (http://a.kijiji.com/)\r\n");
}

TEST(KijijiToday, FiltersOfARealPageAndAWalkDownTheTrees) {
  std::string page;
  if (!ReadRealPage("kijiji_search_greater-vancouver-apartments_2026.html", page)) {
    REAL_PAGES_MISSING("the real pages");
  }
  // ScanKijijiFilters returns empty lists unless the AttributeValue marker is present. It then
  // reads the "values" list of the category and the location filters, dropping entries that lack a
  // label or value.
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
  // The category slug is the first segment after "kijiji.ca/b-", and only when the path has
  // exactly three segments.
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
  // The location slug is the second-to-last segment whenever there are at least two.
  EXPECT_EQ(catalogs::KijijiLocationSlug(richmond->seoUrl), "richmond-bc");
  EXPECT_TRUE(catalogs::ScanKijijiFilters("<html>no data</html>").locations.empty());

  // A small site: the front page names the top categories and provinces;
  // each page asked for names the children of its own node.
  auto value = [](std::string label, std::string id, std::string parent, std::string url) {
    return catalogs::FilterValue{std::move(label), std::move(id), std::move(parent), std::move(url)};
  };
  const std::string site = "https://www.kijiji.ca/b-";
  catalogs::KijijiFilters root;
  // Roots have parent "", so ChildrenOf(..., "0") skips them, and the walks start from "Buy &
  // Sell" and Québec.
  root.categories = {value("All Categories", "0", "", site + "canada/l0"),
                     value("Buy & Sell", "10", "0", site + "buy-sell/canada/c10l0")};
  root.locations = {value("Canada", "0", "", site + "canada/l0"),
                    value("Qu\xC3\xA9" "bec", "9001", "0", site + "quebec/l9001")};
  std::map<std::string, catalogs::KijijiFilters> pages;
  pages[site + "buy-sell/canada/c10l0"].categories = {value("Bikes", "644", "10", site + "bikes/canada/c644l0")};
  pages[site + "bikes/canada/c644l0"].categories = {value("Mountain", "645", "644", site + "mountain/canada/c645l0")};
  pages[site + "quebec/l9001"].locations = {value("Grand Montr\xC3\xA9" "al", "80002", "9001", site + "grand-montreal/l80002"),
                                            value("Gatineau", "1700186", "9001", site + "gatineau/l1700186")};
  // The query "?x=1" does not reach the city address: CityAddress rebuilds it from the location
  // slug and the value.
  pages[site + "grand-montreal/l80002"].locations = {value("Ville de Montr\xC3\xA9" "al", "1700281", "80002",
                                                           site + "ville-de-montreal/l1700281?x=1")};
  // A leaf's page shows its siblings, not children.
  pages[site + "gatineau/l1700186"].locations = {pages[site + "quebec/l9001"].locations};
  std::vector<std::string> asked;
  // Every asked address is recorded. An address with no page here gets default, empty filters,
  // because map operator[] inserts one.
  const catalogs::FilterFetch fetch = [&](const std::string& address, catalogs::KijijiFilters& filters) {
    asked.push_back(address);
    filters = pages[address];
    return true;
  };
  catalogs::PageScan sections;
  // Only two pages are fetched, buy-sell and bikes. "Mountain" is a grandchild listed on the bikes
  // page, and grandchildren are never fetched.
  ASSERT_TRUE(catalogs::WalkKijijiSections(root, fetch, sections));
  EXPECT_EQ(sections.rows, (Rows{{"Buy & Sell", "10", "buy-sell", "Buy & Sell"},
                                 {"Buy & Sell", "644", "bikes", "Bikes"},
                                 {"Buy & Sell", "645", "mountain", "Mountain"}}));
  EXPECT_EQ(sections.log, "Buy & Sell (10/buy-sell)\r\n  Bikes (644/bikes)\r\n    Mountain (645/mountain)\r\n");
  catalogs::PageScan cities;
  // The Québec page is fetched, then each region's page. Grand Montréal has a child, so that child
  // becomes the city. Gatineau's page lists only siblings whose parent is 9001, so Gatineau itself
  // becomes the city. Names are not accent-folded on this path.
  ASSERT_TRUE(catalogs::WalkKijijiCities(root, fetch, cities));
  EXPECT_EQ(cities.rows,
            (Rows{{"Canada", "Qu\xC3\xA9" "bec", "Ville de Montr\xC3\xA9" "al",
                   "https://www.kijiji.ca/b-ville-de-montreal/l1700281"},
                  {"Canada", "Qu\xC3\xA9" "bec", "Gatineau", "https://www.kijiji.ca/b-gatineau/l1700186"}}));
  // Two fetches come from the sections walk (buy-sell, bikes) and three from the cities walk
  // (québec, grand-montreal, gatineau).
  EXPECT_EQ(asked.size(), 5u);
  // A page that cannot be had ends the walk.
  const catalogs::FilterFetch failing = [](const std::string&, catalogs::KijijiFilters&) { return false; };
  // The first province fetch fails, so the walk returns false at once.
  EXPECT_FALSE(catalogs::WalkKijijiCities(root, failing, cities));
}
