// Kijiji as it is today: the search request built from a city's address,
// the listing cards of a search page dated from its data, and the ad page's
// text and date; on pages built in their shape and on real pages of
// 2025-2026 read at test time.
#include <gtest/gtest.h>

#include <string>

#include "harvest/ad_text.h"
#include "harvest/query_site.h"
#include "harvest/site_pages.h"
#include "platform/platform.h"
#include "support/real_pages.h"

#ifndef VEMTRIX_REALPAGES_DIR
#define VEMTRIX_REALPAGES_DIR ""
#endif

namespace vemtrix {
namespace {

const ScanDate kToday{2026, 8, 20};

QueryOptions Today(int searchTitles = 0) {
  QueryOptions options;
  options.KJLayout = kLayout2026;
  options.SearchTitles = searchTitles;
  return options;
}

std::string Card(const std::string& id, const std::string& inside) {
  return "<li><section data-testid=\"listing-card\" data-listingid=\"" + id + "\" class=\"c\">" + inside +
         "</section></li>\n";
}

std::string Link(const std::string& href, const std::string& title) {
  return "<h3><a data-testid=\"listing-link\" href=\"" + href + "\" class=\"t\">" + title + "</a></h3>";
}

std::string Field(const std::string& mark, const std::string& text) {
  return "<p data-testid=\"listing-" + mark + "\" class=\"f\">" + text + "</p>";
}

TEST(KijijiToday, SearchPathComesFromTheCityAddressAndTheSection) {
  const QueryOptions today = Today();
  EXPECT_EQ(RequestPath("cordless drill", "https://www.kijiji.ca/b-calgary/l1700199", "10\\buy-sell", today),
            "/b-buy-sell/calgary/cordless+drill/k0c10l1700199");
  EXPECT_EQ(RequestPath("o'neil", "https://www.kijiji.ca/b-city-of-toronto/l1700273", "644\\bikes", today),
            "/b-bikes/city-of-toronto/o%27neil/k0c644l1700273");
  EXPECT_EQ(RequestPath("sofa", "https://www.kijiji.ca/b-canada/l0", "", today), "/b-canada/sofa/k0l0");
  EXPECT_EQ(KijijiRequestHost("http://www.kijiji.ca/b-canada/l0", today), "https://www.kijiji.ca");
  // An address that names no location page gives no request.
  EXPECT_EQ(RequestPath("sofa", "https://www.kijiji.ca/", "644\\bikes", today), "");
  EXPECT_EQ(RequestPath("sofa", "https://www.kijiji.ca/b-calgary/x12", "644\\bikes", today), "");
  // The layout of 2009 asks what it always asked.
  EXPECT_EQ(RequestPath("sofa bed", "http://toronto.kijiji.ca/", "27\\b-furniture", QueryOptions()),
            "/f-SearchAdRss?catId=27&Keyword=sofa+bed");
  EXPECT_EQ(KijijiRequestHost("http://toronto.kijiji.ca/", QueryOptions()), "toronto.kijiji.ca");
  // What cannot be asked says why, before anything is asked.
  EXPECT_EQ(RequestFault("https://www.kijiji.ca/b-calgary/l1700199", "10\\buy-sell", today), "");
  EXPECT_EQ(RequestFault("https://www.kijiji.ca/b-calgary/l1700199", "", today), "");
  EXPECT_EQ(RequestFault("http://toronto.kijiji.ca/", "27\\b-furniture", QueryOptions()), "");
  EXPECT_EQ(RequestFault("http://seattle.craigslist.org/", "fuo", today), "");
  EXPECT_EQ(RequestFault("https://www.kijiji.ca/", "644\\bikes", today),
            "this city's address is from the site of 2009: press Download Sections and Cities... on Vemtrix "
            "Settings");
  EXPECT_EQ(RequestFault("", "fuo", QueryOptions()),
            "this city has no address: press Download Sections and Cities... on Vemtrix Settings");
}

TEST(KijijiToday, CardsGiveTheirFieldsOnceEachDatedFromThePageData) {
  const std::string page =
      "<html><body><ul data-testid=\"top-listings\">" +
      Card("11", Field("price", "$90.00") + Link("https://www.kijiji.ca/v-tools/calgary/drill/11", " Drill kit ") +
                     Field("location", " Calgary ") + Field("description", "Comes with the case.")) +
      "</ul><ul>" +
      Card("22", Link("https://www.kijiji.ca/v-tools/calgary/saw/22", "Saw") + Field("location", "Airdrie")) +
      Card("11", Link("https://www.kijiji.ca/v-tools/calgary/drill/11", "Drill kit")) +
      Card("33", Field("price", "Please Contact") + "<a href=\"https://www.kijiji.ca/v-x/33\">no mark</a>") +
      Card("44", Link("https://www.kijiji.ca/v-tools/calgary/lathe/44", "Lathe &amp; stand") +
                     Field("description", "Heavy.")) +
      "</ul><script id=\"__NEXT_DATA__\" type=\"application/json\">{\"topListings\":[{\"__ref\":\"Listing:11\"}],"
      "\"ToolsListing:11\":{\"id\":\"11\",\"activationDate\":\"2026-03-09T02:35:29.000Z\"},"
      "\"ToolsListing:22\":{\"id\":\"22\",\"location\":{\"x\":1}},\"ToolsListing:44\":{\"id\":\"44\"},"
      "\"Other\":{\"activationDate\":\"2026-01-02T00:00:00.000Z\"}}</script></body></html>";
  AdLists out(100);
  ASSERT_EQ(ParseKijijiCards(page, "drill", Today(), kToday, out), 3);
  EXPECT_EQ(out.titles[0], "Drill kit");
  EXPECT_EQ(out.links[0], "https://www.kijiji.ca/v-tools/calgary/drill/11");
  EXPECT_EQ(out.descriptions[0], "$90.00 (Calgary) Comes with the case.");
  EXPECT_EQ(out.dates[0], "2026-03-09");
  // No price, no text; the date of the first activationDate after its entry.
  EXPECT_EQ(out.descriptions[1], "(Airdrie)");
  EXPECT_EQ(out.dates[1], "2026-01-02");
  // A card without a listing-link mark is no ad; one without data is dated today.
  EXPECT_EQ(out.titles[2], "Lathe &amp; stand");
  EXPECT_EQ(out.descriptions[2], "Heavy.");
  EXPECT_EQ(out.dates[2], "2026-01-02");

  // Titles filtered as the 2009 Canadian feed filters them.
  AdLists titled(100);
  ASSERT_EQ(ParseKijijiCards(page, "\"DRILL\"", Today(1), kToday, titled), 1);
  EXPECT_EQ(titled.titles[0], "Drill kit");

  // No page data at all: today's date.
  AdLists undated(100);
  ASSERT_EQ(ParseKijijiCards(page.substr(0, page.find("<script")), "x", Today(), kToday, undated), 3);
  EXPECT_EQ(undated.dates[1], "2026-08-20");
}

TEST(KijijiToday, RealSearchPageOf2026) {
  REAL_PAGE_OR_SKIP(page, "kijiji_search_greater-vancouver-apartments_2026.html");
  // Read as today's page whatever the host and the layout setting say.
  AdLists out(1000);
  ASSERT_EQ(ParseResponse("HTTP/1.0 200 OK\r\n\r\n" + page, "x", "toronto.kijiji.ca", QueryOptions(), out), 43);
  // 46 cards: 6 top ads, then 40, three of which repeat top ads.
  EXPECT_EQ(out.titles[0], "$1,800 / 1br - 510ft2 - \xE2\x9C\xA8 Brand New 1 Bed Condo in Langley");
  EXPECT_EQ(out.links[0], "https://www.kijiji.ca/v-apartments-condos/delta-surrey-langley/"
                          "1-800-1br-510ft2-brand-new-1-bed-condo-in-langley/1738530983");
  EXPECT_EQ(out.dates[0], "2026-06-01");
  EXPECT_EQ(out.descriptions[0].substr(0, 93),
            "$1,800.00 (Douglas, Langley) Brand New Pet-Friendly 1 Bed + Flex Condo at Unity South Langley");
  EXPECT_EQ(out.dates[4], "2025-02-04");
  EXPECT_EQ(out.titles[6], "Langley 2 bed 2 bath + den available July 1");
  EXPECT_EQ(out.dates[6], "2026-06-02");
  EXPECT_EQ(out.descriptions[6].substr(0, 31), "$2,450.00 (Willoughby, Langley)");
  EXPECT_EQ(out.titles[42], "Fraser Landing Apartments - 2 Bedroom Apartment for Rent Surrey");
  EXPECT_EQ(out.links[42], "https://www.kijiji.ca/v-apartments-condos/delta-surrey-langley/"
                           "fraser-landing-apartments-2-bedroom-apartment-for-rent-surrey/1737185366");
  EXPECT_EQ(out.dates[42], "2026-05-07");
  EXPECT_EQ(out.descriptions[42].substr(0, 18), "$2,415.00 (Surrey)");
  for (const std::string& link : out.links) EXPECT_EQ(link.substr(0, 24), "https://www.kijiji.ca/v-");

  REAL_PAGE_OR_SKIP(empty, "kijiji_search_no-results_2026.html");
  AdLists none(1000);
  EXPECT_EQ(ParseResponse("HTTP/1.0 200 OK\r\n\r\n" + empty, "x", "www.kijiji.ca", Today(), none), 0);
  // Both are pages of today; the page of 2012 is not, at the layout of today.
  EXPECT_TRUE(SearchPageRecognised(page, "https://www.kijiji.ca", Today()));
  EXPECT_TRUE(SearchPageRecognised(empty, "https://www.kijiji.ca", Today()));
  REAL_PAGE_OR_SKIP(old, "kijiji_search_toronto-bachelor_2012.html");
  EXPECT_FALSE(SearchPageRecognised(old, "https://www.kijiji.ca", Today()));
  EXPECT_TRUE(SearchPageRecognised(old, "toronto.kijiji.ca", QueryOptions()));
}

TEST(KijijiToday, AdPagesTextDateAndRemovedAds) {
  REAL_PAGE_OR_SKIP(page, "kijiji_ad_saskatoon-apartment_2025_browser.html");
  const AdText ad = ExtractAdText("https://www.kijiji.ca", page);
  EXPECT_EQ(ad.text.substr(0, 52), "LEGAL 3 bedroom bright and clean basement suite with");
  EXPECT_EQ(ad.text.substr(ad.text.size() - 26), "Rent $1300 plus utilities.");
  EXPECT_EQ(ad.date, "2025-07-25");
  // The ad page of 2009 is still read as it was.
  const AdText old = ExtractAdText("toronto.kijiji.ca", "<h1 id=\"preview-local-title\">T</h1><span id=\"preview-local-desc\">D</span>");
  EXPECT_EQ(old.text, "<h1 id=\"preview-local-title\">T</h1><span id=\"preview-local-desc\">D</span><br />\r\n");
  EXPECT_TRUE(KijijiAdRemoved("https://www.kijiji.ca/b-buy-sell/calgary/c10l1700199?adRemoved=1738530983"));
  EXPECT_FALSE(KijijiAdRemoved("https://www.kijiji.ca/b-buy-sell/calgary/c10l1700199"));
}

}  // namespace
}  // namespace vemtrix
