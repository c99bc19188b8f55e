// Craigslist as it is today: the request of a search at each layout, the
// static result list and today's ad pages, on built pages and on real pages
// the site served from 2023 to 2026.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/price.h"
#include "core/result_store.h"
#include "harvest/ad_text.h"
#include "harvest/query_site.h"
#include "support/real_pages.h"
#include "support/site_domains.h"

#ifndef VEMTRIX_REALPAGES_DIR
#define VEMTRIX_REALPAGES_DIR ""
#endif

namespace vemtrix {
namespace {

const ScanDate kToday{2026, 12, 13};
const std::string kTodayText = "2026-12-13";

QueryOptions Layout(int layout, int searchTitles = 0, int hasPictures = 0) {
  QueryOptions options;
  options.CLLayout = layout;
  options.SearchTitles = searchTitles;
  options.HasPictures = hasPictures;
  return options;
}

std::string Item(const std::string& inside, const std::string& titleAttribute = "Attr title") {
  return "<li class=\"cl-static-search-result\" title=\"" + titleAttribute + "\">\n" + inside + "\n</li>\n";
}

std::string StaticList(const std::string& items) {
  return "HTTP/1.0 200 OK\r\n\r\n<ol class=\"cl-static-search-results\">\n"
         "<li class=\"cl-static-hub-links\"><a href=\"/search/hhh\">see also</a></li>\n" +
         items + "</ol>";
}

}  // namespace

TEST(CraigslistToday, TheLayoutDecidesPathAndScheme) {
  // 2009: the feed, on the catalog address's own scheme.
  EXPECT_EQ(RequestPath("o'neil & co", "seattle.craigslist.org", "fuo", Layout(kLayout2009, 1, 1)),
            "/search/fuo?query=o%27neil+%26+co&format=rss&srchType=T&hasPic=1");
  EXPECT_EQ(RequestHost("seattle.craigslist.org", Layout(kLayout2009)), "seattle.craigslist.org");
  // 2026: the same search without the feed, always over https.
  EXPECT_EQ(RequestPath("o'neil & co", "seattle.craigslist.org", "fuo", Layout(kLayout2026, 1, 1)),
            "/search/fuo?query=o%27neil+%26+co&srchType=T&hasPic=1");
  EXPECT_EQ(RequestPath("lamp", "seattle.craigslist.org", "fuo", Layout(kLayout2026)), "/search/fuo?query=lamp");
  EXPECT_EQ(RequestHost("seattle.craigslist.org", Layout(kLayout2026)), "https://seattle.craigslist.org");
  EXPECT_EQ(RequestHost("https://seattle.craigslist.org", Layout(kLayout2026)), "https://seattle.craigslist.org");
  // Another site's layout is its own.
  EXPECT_EQ(RequestHost("toronto.kijiji.ca", Layout(kLayout2026)), "toronto.kijiji.ca");
}

TEST(CraigslistToday, StaticListFieldByField) {
  const std::string page = StaticList(
      Item("<a href=\" https://x.craigslist.org/apa/d/one/1.html \">\n<div class=\"title\"> One &amp; two </div>"
           "<div class=\"details\"><div class=\"price\">$1,470</div><div class=\"location\">\n   Kits\n\tilano  \n"
           "</div></div></a>") +
      // An empty title div: the item's title attribute.
      Item("<a href=\"https://x.craigslist.org/2.html\"><div class=\"title\"></div>"
           "<div class=\"price\">$5</div></a>",
           "From the attribute") +
      // No link: not an ad.
      Item("<div class=\"title\">No link</div><div class=\"price\">$9</div>") +
      // A location without a price, and a price without a location.
      Item("<a href=\"https://x.craigslist.org/3.html\"><div class=\"title\">Free couch</div>"
           "<div class=\"location\">West End</div></a>") +
      Item("<a href=\"https://x.craigslist.org/4.html\"><div class=\"title\">Desk</div>"
           "<div class=\"price\">$80</div></a>") +
      // Nothing of the next item is taken for this one's missing fields.
      Item("<a href=\"https://x.craigslist.org/5.html\"><div class=\"title\">Bare</div></a>") +
      Item("<a href=\"https://x.craigslist.org/6.html\"><div class=\"title\">Last</div>"
           "<div class=\"price\">$2</div><div class=\"location\">Here</div></a>"));
  AdLists out(100);
  ASSERT_EQ(ParseCraigslistStaticList(page, kToday, out), 6);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"One &amp; two", "From the attribute", "Free couch", "Desk", "Bare",
                                                  "Last"}));
  EXPECT_EQ(out.links[0], "https://x.craigslist.org/apa/d/one/1.html");
  EXPECT_EQ(out.descriptions,
            (std::vector<std::string>{"$1,470 (Kits ilano)", "$5", "(West End)", "$80", "", "$2 (Here)"}));
  for (const std::string& date : out.dates) EXPECT_EQ(date, kTodayText);

  // An item without its "</li>" runs on through the next, which is an item too.
  AdLists unclosed(100);
  ASSERT_EQ(ParseCraigslistStaticList(StaticList("<li class=\"cl-static-search-result\" title=\"A\"><a href=\"https://x."
                                                 "craigslist.org/a.html\"><div class=\"title\">A</div>" +
                                                 Item("<a href=\"https://x.craigslist.org/b.html\"><div class=\"price"
                                                      "\">$7</div>")),
                                      kToday, unclosed),
            2);
  EXPECT_EQ(unclosed.titles, (std::vector<std::string>{"A", "Attr title"}));
  EXPECT_EQ(unclosed.descriptions, (std::vector<std::string>{"$7", "$7"}));

  // The list holds no more than it may.
  AdLists two(2);
  EXPECT_EQ(ParseCraigslistStaticList(page, kToday, two), 2);
}

TEST(CraigslistToday, EitherLayoutIsReadWhateverTheSetting) {
  const std::string list = StaticList(Item("<a href=\"https://x.craigslist.org/1.html\"><div class=\"title\">"
                                           "Lamp</div><div class=\"price\">$45</div></a>"));
  const std::string feed =
      "HTTP/1.0 200 OK\r\n\r\n<rdf:RDF><channel><title>t</title></channel>\n<item><title>Feed lamp</title>"
      "<link>http://x.craigslist.org/2.html</link><description>d</description>"
      "<dc:date>2009-05-01T10:00:00-05:00</dc:date></item></rdf:RDF>";
  for (int layout : {kLayout2009, kLayout2026}) {
    AdLists out(10);
    EXPECT_EQ(ParseResponse(list, "lamp", "x.craigslist.org", Layout(layout), out), 1);
    EXPECT_EQ(ParseResponse(feed, "lamp", "x.craigslist.org", Layout(layout), out), 1);
    EXPECT_EQ(out.titles, (std::vector<std::string>{"Lamp", "Feed lamp"}));
    EXPECT_EQ(out.dates[1], "2009-05-01");
  }
}

TEST(CraigslistToday, RealStaticLists) {
  REAL_PAGE_OR_SKIP(vancouver, "craigslist_search_vancouver-apa_2026.html");
  AdLists out(1000);
  ASSERT_EQ(ParseCraigslistStaticList(vancouver, kToday, out), 354);
  EXPECT_EQ(out.titles[0], "41 Ave &amp; Commercial St Suite");
  EXPECT_EQ(out.links[0], "https://vancouver.craigslist.org/van/apa/d/vancouver-41-ave-commercial-st-suite/7933639776.html");
  EXPECT_EQ(out.descriptions[0], "$1,470 (Van)");
  EXPECT_EQ(out.descriptions[3], "$1,895 (Coquitlam Ranch Park)");
  EXPECT_EQ(out.titles[353], "The Hyland: Modern Apartments in the Heart of Vancouver");
  EXPECT_EQ(out.descriptions[353], "$2,485 (Kensington-Cedar Cottage)");
  EXPECT_EQ(out.dates[353], kTodayText);
  // The Price column reads the description when the title has no price.
  EXPECT_EQ(PriceOfAd(out.titles[0], out.descriptions[0]), 1470);
  EXPECT_EQ(PriceOfAd(out.titles[353], out.descriptions[353]), 2485);

  REAL_PAGE_OR_SKIP(www, "craigslist_search_www-subarea-mnh-apa_2026.html");
  AdLists moved(1000);
  ASSERT_EQ(ParseCraigslistStaticList(www, kToday, moved), 153);
  for (std::size_t i = 0; i < moved.Count(); ++i) {
    EXPECT_EQ(moved.links[i].rfind("https://www.craigslist.org/view/d/", 0), 0u) << i;
    EXPECT_FALSE(moved.titles[i].empty()) << i;
  }

  REAL_PAGE_OR_SKIP(trimmed, "craigslist_search_newyork-mnh-apa_2026_trimmed.html");
  AdLists six(1000);
  // By its markers, with no setting: the parser of the host's site.
  ASSERT_EQ(ParseResponse(trimmed, "x", "newyork.craigslist.org", QueryOptions(), six), 6);
  EXPECT_EQ(six.titles[2], "NICE STUDIO W PRIVATE OUTDOOR SPACE_W46 &amp; 9_NO FEE");
  EXPECT_EQ(six.links[2], "https://newyork.craigslist.org/mnh/apa/d/new-york-nice-studio-private-outdoor/7942593984.html");
  EXPECT_EQ(six.descriptions[0], "$3,850 (Upper West Side)");
  EXPECT_EQ(six.descriptions[5], "$1,475 (Inwood / Wash Hts)");
  EXPECT_EQ(ReadPrice(six.descriptions[5]), 1475);

  // Today a page is known by its list, empty or not; the feed of 2009 or a
  // page of another shape is a page the site may have changed. At 2009
  // every page is read as it comes.
  QueryOptions today;
  today.CLLayout = kLayout2026;
  EXPECT_TRUE(SearchPageRecognised(trimmed, "https://newyork.craigslist.org", today));
  EXPECT_TRUE(SearchPageRecognised(StaticList(""), "https://newyork.craigslist.org", today));
  const std::string other = "HTTP/1.0 200 OK\r\n\r\n<html><div id=\"search-results\"></div></html>";
  EXPECT_FALSE(SearchPageRecognised(other, "https://newyork.craigslist.org", today));
  EXPECT_TRUE(SearchPageRecognised(other, "newyork.craigslist.org", QueryOptions()));
  // Another site's pages are not judged by Craigslist's layout.
  EXPECT_TRUE(SearchPageRecognised(other, "toronto.kijiji.ca", today));
}

TEST(CraigslistToday, AdPagesTextDateAndRemoval) {
  // A built page: the print block goes, the text is trimmed, the first
  // posting time gives the date.
  const std::string built =
      "HTTP/1.0 200 OK\r\n\r\n<p>Posted <time class=\"date timeago\" datetime=\"2026-06-22T13:43:46-0400\">x</time>"
      "<section id=\"postingbody\">\n  <div class=\"print-information print-qrcode-container\">\n"
      "<p>QR Code Link to This Post</p><div class=\"print-qrcode\">\n</div>\n</div>\nBright 1BR<br>\n  </section>"
      "<time class=\"date timeago\" datetime=\"2026-06-30T00:00:00-0400\">";
  AdText ad = ExtractAdText("newyork.craigslist.org", built);
  EXPECT_EQ(ad.text, "Bright 1BR<br>");
  EXPECT_EQ(ad.date, "2026-06-22");

  REAL_PAGE_OR_SKIP(newyork, "craigslist_ad_newyork-mnh-apa_2026.html");
  ad = ExtractAdText("newyork.craigslist.org", newyork);
  EXPECT_EQ(ad.text.rfind("NO FEE<br>\n<br>\nLOCATION LOCATION LOCATION", 0), 0u) << ad.text.substr(0, 200);
  EXPECT_TRUE(ad.text.ends_with("Equinox and more!<br>")) << ad.text.substr(ad.text.size() - 40);
  EXPECT_EQ(ad.text.find("QR Code"), std::string::npos);
  EXPECT_EQ(ad.date, "2026-06-22");
  EXPECT_FALSE(SaysPostingGone(ad.text));

  REAL_PAGE_OR_SKIP(boston, "craigslist_ad_boston-mcy_2023_updated_browser.html");
  ad = ExtractAdText("boston.craigslist.org", boston);
  EXPECT_EQ(ad.text.rfind("2 24", 0), 0u);
  EXPECT_TRUE(ad.text.ends_with("$170 for both.<br>")) << ad.text;
  EXPECT_EQ(ad.date, "2023-07-16");  // posted, not updated

  // The 2009 body still wins where a page has it.
  REAL_PAGE_OR_SKIP(old, "craigslist_ad_toronto-apa_2012_userbody.html");
  vemtrix::testing::ListTheSitesOtherDomains();
  ad = ExtractAdText("toronto.en.craigslist.ca", old);
  EXPECT_NE(ad.text.find("<br /><br />\r\n"), std::string::npos);
  EXPECT_EQ(ad.date, "");

  // A removed posting is the whole page, and says it is gone.
  REAL_PAGE_OR_SKIP(removed, "craigslist_ad_flagged-removed_2026_reemitted.html");
  ad = ExtractAdText("sfbay.craigslist.org", removed);
  EXPECT_EQ(ad.text, removed);
  EXPECT_TRUE(SaysPostingGone(ad.text));
  REAL_PAGE_OR_SKIP(deleted, "craigslist_ad_toronto-apa_2012_deleted.html");
  EXPECT_TRUE(SaysPostingGone(deleted));
}

}  // namespace vemtrix
