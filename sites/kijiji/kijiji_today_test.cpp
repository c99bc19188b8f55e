// Kijiji as it is today: the search request built from a city's address,
// the listing cards of a search page (as a list or a grid) dated from its
// data, and the ad page's text and date, on pages built in their shape (the
// real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/ad_text.h"
#include "harvest/query_site.h"
#include "platform/platform.h"
#include "sites/kijiji/kijiji.h"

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
  EXPECT_EQ(HostText(KijijiRequestHost(CityAddress("http://www.kijiji.ca/b-canada/l0").address, today)), "https://www.kijiji.ca");
  // An address that names no location page gives no request.
  EXPECT_EQ(RequestPath("sofa", "https://www.kijiji.ca/", "644\\bikes", today), "");
  EXPECT_EQ(RequestPath("sofa", "https://www.kijiji.ca/b-calgary/x12", "644\\bikes", today), "");
  // The layout of 2009 asks what it always asked.
  EXPECT_EQ(RequestPath("sofa bed", "http://toronto.kijiji.ca/", "27\\b-furniture", QueryOptions()),
            "/f-SearchAdRss?catId=27&Keyword=sofa+bed");
  EXPECT_EQ(HostText(KijijiRequestHost(CityAddress("http://toronto.kijiji.ca/").address, QueryOptions())), "toronto.kijiji.ca");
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

TEST(KijijiToday, CardsGiveTheirFieldsOnceEachDatedByItsOwnEntry) {
  const std::string page =
      "<html><body><ul data-testid=\"top-listings\">" +
      Card("11", Field("price", "$90.00") + Link("https://www.kijiji.ca/v-tools/calgary/drill/11", " Drill kit ") +
                     Field("location", " Calgary ") + Field("description", "Comes with the case, was $120.")) +
      "</ul><ul>" +
      Card("22", Link("https://www.kijiji.ca/v-tools/calgary/saw/22", "Saw") + Field("location", "Airdrie")) +
      Card("11", Link("https://www.kijiji.ca/v-tools/calgary/drill/11", "Drill kit")) +
      Card("33", Field("price", "Please Contact") + "<a href=\"https://www.kijiji.ca/v-x/33\">no mark</a>") +
      // The searched words highlighted: the text without the markup, up to the element's own end.
      Card("44", Link("https://www.kijiji.ca/v-tools/calgary/lathe/44", "<strong class=\"h\">Drill</strong> &amp; lathe") +
                     Field("description", "Bench <strong class=\"h\">drill</strong> press, heavy.")) +
      // A car: its price in its own mark, followed by the taxes.
      Card("55", "<p data-testid=\"autos-listing-price\" class=\"p\">$2,399</p><p data-testid=\"listing-surcharges\">"
                 "+taxes</p>" + Link("https://www.kijiji.ca/v-cars-trucks/calgary/rio/55", "2015 Kia Rio")) +
      "</ul><script id=\"__NEXT_DATA__\" type=\"application/json\">{\"topListings\":[{\"__ref\":\"Listing:11\"}],"
      "\"ToolsListing:11\":{\"id\":\"11\",\"activationDate\":\"2026-03-09T02:35:29.000Z\"},"
      // No date of its own: never the next entry's.
      "\"ToolsListing:22\":{\"id\":\"22\",\"activationDate\":null,\"location\":{\"name\":\"a } \\\" {\"}},"
      "\"ToolsListing:44\":{\"id\":\"44\",\"activationDate\":\"2025-01-02T00:00:00.000Z\","
      "\"sortingDate\":\"2026-02-03T00:00:00.000Z\"},"
      "\"AutosListing:55\":{\"id\":\"55\",\"activationDate\":null,\"sortingDate\":\"2026-06-09T19:47:55.000Z\"},"
      "\"Other\":{\"activationDate\":\"2026-01-02T00:00:00.000Z\"}}</script></body></html>";
  AdLists out(100);
  ASSERT_EQ(ParseKijijiCards(page, "drill", Today(), kToday, out), 4);
  EXPECT_EQ(out.titles[0], "Drill kit");
  EXPECT_EQ(out.links[0], "https://www.kijiji.ca/v-tools/calgary/drill/11");
  EXPECT_EQ(out.descriptions[0], "$90.00 (Calgary) Comes with the case, was $120.");
  EXPECT_EQ(out.dates[0], "2026-03-09");
  // No price, no text, no date in its entry (a brace and a quote inside one
  // of its strings): the run's date.
  EXPECT_EQ(out.descriptions[1], "(Airdrie)");
  EXPECT_EQ(out.dates[1], "2026-08-20");
  // A card without a listing-link mark is no ad; the date shown is the
  // latest posting's.
  EXPECT_EQ(out.titles[2], "Drill &amp; lathe");
  EXPECT_EQ(out.descriptions[2], "Bench drill press, heavy.");
  EXPECT_EQ(out.dates[2], "2026-02-03");
  EXPECT_EQ(out.titles[3], "2015 Kia Rio");
  EXPECT_EQ(out.descriptions[3], "$2,399");
  EXPECT_EQ(out.dates[3], "2026-06-09");
  // The price is the card's own, not an amount its text names.
  EXPECT_EQ(out.prices, (std::vector<std::int32_t>{90, kNoPrice, kNoPrice, 2399}));

  // Titles filtered as the 2009 Canadian feed filters them, on the text.
  AdLists titled(100);
  ASSERT_EQ(ParseKijijiCards(page, "\"DRILL\"", Today(1), kToday, titled), 2);
  EXPECT_EQ(titled.titles, (std::vector<std::string>{"Drill kit", "Drill &amp; lathe"}));

  // No page data at all: today's date.
  AdLists undated(100);
  ASSERT_EQ(ParseKijijiCards(page.substr(0, page.find("<script")), "x", Today(), kToday, undated), 4);
  EXPECT_EQ(undated.dates[0], "2026-08-20");
}

// One ad as both views show it: its id, title, price (an autos price for
// a car), place, text and whether it is a car.
struct ShownAd {
  std::string id, title, price, location, text;
  bool car = false;
};

std::string ListCard(const ShownAd& ad) {
  const std::string price =
      ad.price.empty() ? "" : ad.car ? "<p data-testid=\"autos-listing-price\" class=\"p\">" + ad.price + "</p>"
                                     : Field("price", ad.price);
  return Card(ad.id, price + Link("https://www.kijiji.ca/v-toys-games/city-of-toronto/x/" + ad.id, ad.title) +
                         Field("location", ad.location) + (ad.text.empty() ? "" : Field("description", ad.text)));
}

// A grid card as the site draws it: the text only in the picture's overlay,
// beside a picture counter, a favourite button, a rating and a badge.
std::string RichCard(const ShownAd& ad) {
  const std::string price =
      ad.price.empty() ? "" : "<p data-testid=\"" + std::string(ad.car ? "autos-listing-price" : "listing-price") +
                                  "\" class=\"p\">" + ad.price + "</p>";
  return "<li data-testid=\"rich-card-list-item-" + ad.id + "\"><article data-testid=\"rich-card\" class=\"rc\">"
         "<div data-testid=\"rich-card-image-container\"><img src=\"/i/" + ad.id + ".jpg\" alt=\"\"/>"
         "<span class=\"n\">1 / 5</span><button aria-label=\"Favourite\"><svg><path d=\"M1 1\"/></svg></button>"
         "<div data-testid=\"rich-card-image-overlay\" class=\"o\"><div><div>" +
         (ad.text.empty() ? "" : "<p>" + ad.text + "</p><p>second</p>") +
         "</div><span class=\"v\">View more</span></div></div></div>"
         "<h3 data-testid=\"listing-title\"><a data-testid=\"rich-card-link\" href=\"https://www.kijiji.ca/"
         "v-toys-games/city-of-toronto/x/" + ad.id + "\" class=\"l\">" + ad.title + "</a></h3>" + price +
         "<p data-testid=\"listing-location\">" + ad.location + "</p><div class=\"r\"><p>5.0</p>"
         "<span data-testid=\"verified-badge\">Verified</span></div></article></li>\n";
}

TEST(KijijiToday, AGridOfRichCardsGivesWhatTheListOfTheSameAdsGives) {
  const std::vector<ShownAd> ads = {
      {"1742668328", "LEGO  -  BNIB ", "$45.00", "Old Toronto",
       "All of these brand new in sealed box... $45. <strong class=\"h\">Lego</strong> &amp; more"},
      // No text: never the price's or the place's paragraph for one.
      {"1742668329", "Lego train", "Please Contact", "Scarborough", ""},
      {"1742668330", "2015 Kia Rio <strong class=\"h\">lego</strong> edition", "$2,399", "Etobicoke", "Runs well.", true},
      {"1742668331", "Duplo box", "", "North York", "Mixed bricks."},
  };
  const std::string data =
      "<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"searchState\":{\"pageViewType\":\"GRID\"},"
      "\"StandardListing:1742668328\":{\"id\":\"1742668328\",\"activationDate\":\"2019-05-01T00:00:00.000Z\","
      "\"sortingDate\":\"2026-08-28T10:00:00.000Z\"},"
      "\"StandardListing:1742668329\":{\"id\":\"1742668329\",\"activationDate\":\"2026-08-01T00:00:00.000Z\"},"
      "\"AutosListing:1742668330\":{\"id\":\"1742668330\",\"activationDate\":null}}</script>";
  std::string list = "<ul data-testid=\"srp-search-list\">";
  std::string grid = "<ul data-testid=\"srp-grid-search-list\">";
  for (const ShownAd& ad : ads) {
    list += ListCard(ad);
    grid += RichCard(ad);
  }
  // A card the grid shows twice is one ad, as the list's top ads are.
  grid += RichCard(ads[0]);
  list += "</ul>" + data;
  grid += "</ul>" + data;

  for (const int titles : {0, 1}) {
    SCOPED_TRACE(titles);
    AdLists fromList(100);
    AdLists fromGrid(100);
    ASSERT_EQ(ParseKijijiCards(list, "lego", Today(titles), kToday, fromList), titles ? 3 : 4);
    ASSERT_EQ(ParseKijijiCards(grid, "lego", Today(titles), kToday, fromGrid), titles ? 3 : 4);
    EXPECT_EQ(fromGrid.titles, fromList.titles);
    EXPECT_EQ(fromGrid.links, fromList.links);
    EXPECT_EQ(fromGrid.dates, fromList.dates);
    EXPECT_EQ(fromGrid.descriptions, fromList.descriptions);
    EXPECT_EQ(fromGrid.prices, fromList.prices);
  }
  AdLists out(100);
  ASSERT_EQ(ParseResponse(grid, "lego", SearchRequestAtHost("https://www.kijiji.ca", Today()), out), 4);
  EXPECT_EQ(out.titles[0], "LEGO  -  BNIB");
  EXPECT_EQ(out.links[0], "https://www.kijiji.ca/v-toys-games/city-of-toronto/x/1742668328");
  EXPECT_EQ(out.descriptions[0], "$45.00 (Old Toronto) All of these brand new in sealed box... $45. Lego &amp; more");
  EXPECT_EQ(out.dates[0], "2026-08-28");  // bumped: the latest posting
  EXPECT_EQ(out.descriptions[1], "Please Contact (Scarborough)");
  EXPECT_EQ(out.dates[1], "2026-08-01");
  EXPECT_EQ(out.titles[2], "2015 Kia Rio lego edition");
  EXPECT_EQ(out.descriptions[2], "$2,399 (Etobicoke) Runs well.");
  const ScanDate now = TodayForScanning();
  EXPECT_EQ(out.dates[2], FormatScanDate(now.year, now.month, now.day));  // no date in its entry: the run's
  EXPECT_EQ(out.descriptions[3], "(North York) Mixed bricks.");
  EXPECT_EQ(out.prices, (std::vector<std::int32_t>{45, kNoPrice, 2399, kNoPrice}));

  // A grid is a page of today; an empty grid without the mark of no results is not.
  const SearchRequest today = SearchRequestAtHost("https://www.kijiji.ca", Today());
  EXPECT_TRUE(SearchPageRecognised(grid, today));
  EXPECT_FALSE(SearchPageRecognised("<ul data-testid=\"srp-grid-search-list\"></ul>" + data, today));
  EXPECT_TRUE(SearchPageRecognised("<div data-testid=\"zero-results-page\"></div>", today));
}

TEST(KijijiToday, AdPagesTextDateAndRemovedAds) {
  // The date the page's own listing shows, not another listing's.
  const std::string page =
      "<div data-testid=\"vip-description-wrapper\"><div>Rio<br>1.6L</div></div><script>{\"ROOT_QUERY\":{"
      "\"listing({\\\"id\\\":\\\"7\\\"})\":{\"__ref\":\"AutosListing:7\"}},"
      "\"AutosListing:6\":{\"id\":\"6\",\"sortingDate\":\"2026-01-01T00:00:00.000Z\"},"
      "\"AutosListing:7\":{\"id\":\"7\",\"activationDate\":\"2026-04-28T19:47:56.000Z\","
      "\"sortingDate\":\"2026-06-09T19:47:55.000Z\"}}</script>";
  AdText ad = ExtractAdText("https://www.kijiji.ca", page);
  EXPECT_EQ(ad.text, "Rio<br>1.6L");
  EXPECT_EQ(ad.date, "2026-06-09");
  // Its entry without a date: none (the row keeps the one it has).
  ad = ExtractAdText("www.kijiji.ca", page.substr(0, page.find(",\"AutosListing:7")) + ",\"AutosListing:7\":{}}");
  EXPECT_EQ(ad.date, "");
  // The ad page of 2009 is still read as it was.
  const AdText old = ExtractAdText("toronto.kijiji.ca", "<h1 id=\"preview-local-title\">T</h1><span id=\"preview-local-desc\">D</span>");
  EXPECT_EQ(old.text, "<h1 id=\"preview-local-title\">T</h1><span id=\"preview-local-desc\">D</span><br />\r\n");
  EXPECT_TRUE(KijijiAdRemoved("https://www.kijiji.ca/b-buy-sell/calgary/c10l1700199?adRemoved=1738530983"));
  EXPECT_FALSE(KijijiAdRemoved("https://www.kijiji.ca/b-buy-sell/calgary/c10l1700199"));
}

}  // namespace
}  // namespace vemtrix
