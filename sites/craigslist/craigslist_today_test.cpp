// Craigslist as it is today: the request of a search at each layout, the
// static result list and the ad pages since 2013, on built pages (the real
// pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "harvest/ad_text.h"
#include "harvest/query_site.h"
#include "sites/craigslist/craigslist.h"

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
  EXPECT_EQ(HostText(RequestHost("seattle.craigslist.org", Layout(kLayout2009))), "seattle.craigslist.org");
  // 2026: the same search without the feed, always over https.
  EXPECT_EQ(RequestPath("o'neil & co", "seattle.craigslist.org", "fuo", Layout(kLayout2026, 1, 1)),
            "/search/fuo?query=o%27neil+%26+co&srchType=T&hasPic=1");
  EXPECT_EQ(RequestPath("lamp", "seattle.craigslist.org", "fuo", Layout(kLayout2026)), "/search/fuo?query=lamp");
  EXPECT_EQ(HostText(RequestHost("seattle.craigslist.org", Layout(kLayout2026))), "https://seattle.craigslist.org");
  EXPECT_EQ(HostText(RequestHost("https://seattle.craigslist.org", Layout(kLayout2026))), "https://seattle.craigslist.org");
  // Another site's layout is its own.
  EXPECT_EQ(HostText(RequestHost("toronto.kijiji.ca", Layout(kLayout2026))), "toronto.kijiji.ca");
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
      // "$0": no price given (jobs, gigs).
      Item("<a href=\"https://x.craigslist.org/7.html\"><div class=\"title\">Job</div>"
           "<div class=\"price\"> $0 </div><div class=\"location\">Tempe</div></a>") +
      // Nothing of the next item is taken for this one's missing fields.
      Item("<a href=\"https://x.craigslist.org/5.html\"><div class=\"title\">Bare</div></a>") +
      Item("<a href=\"https://x.craigslist.org/6.html\"><div class=\"title\">Last</div>"
           "<div class=\"price\">$2</div><div class=\"location\">Here</div></a>"));
  AdLists out(100);
  ASSERT_EQ(ParseCraigslistStaticList(page, kToday, out), 7);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"One &amp; two", "From the attribute", "Free couch", "Desk", "Job",
                                                  "Bare", "Last"}));
  EXPECT_EQ(out.links[0], "https://x.craigslist.org/apa/d/one/1.html");
  EXPECT_EQ(out.descriptions,
            (std::vector<std::string>{"$1,470 (Kits ilano)", "$5", "(West End)", "$80", "(Tempe)", "", "$2 (Here)"}));
  EXPECT_EQ(out.prices, (std::vector<std::int32_t>{1470, 5, kNoPrice, 80, kNoPrice, kNoPrice, 2}));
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
    EXPECT_EQ(ParseResponse(list, "lamp", SearchRequestAtHost("x.craigslist.org", Layout(layout)), out), 1);
    EXPECT_EQ(ParseResponse(feed, "lamp", SearchRequestAtHost("x.craigslist.org", Layout(layout)), out), 1);
    EXPECT_EQ(out.titles, (std::vector<std::string>{"Lamp", "Feed lamp"}));
    EXPECT_EQ(out.dates[1], "2009-05-01");
  }
}

TEST(CraigslistToday, TodaysSearchPageIsKnownByItsList) {
  const std::string list = StaticList(Item("<a href=\"https://x.craigslist.org/1.html\">Lamp</a>"));
  // Today a page is known by its list, empty or not; the feed of 2009 or a
  // page of another shape is a page the site may have changed. At 2009
  // every page is read as it comes.
  QueryOptions today;
  today.CLLayout = kLayout2026;
  EXPECT_TRUE(SearchPageRecognised(list, SearchRequestAtHost("https://newyork.craigslist.org", today)));
  EXPECT_TRUE(SearchPageRecognised(StaticList(""), SearchRequestAtHost("https://newyork.craigslist.org", today)));
  const std::string other = "HTTP/1.0 200 OK\r\n\r\n<html><div id=\"search-results\"></div></html>";
  EXPECT_FALSE(SearchPageRecognised(other, SearchRequestAtHost("https://newyork.craigslist.org", today)));
  EXPECT_TRUE(SearchPageRecognised(other, SearchRequestAtHost("newyork.craigslist.org", QueryOptions())));
  // A page a browser saved after its scripts ran: the static list emptied,
  // the results drawn elsewhere. No plain client is sent it.
  const std::string drawn = StaticList("") + "<div class=\"cl-search-result cl-search-view-mode-thumb\">x</div>";
  EXPECT_FALSE(SearchPageRecognised(drawn, SearchRequestAtHost("https://newyork.craigslist.org", today)));
  // Another site's pages are not judged by Craigslist's layout.
  EXPECT_TRUE(SearchPageRecognised(other, SearchRequestAtHost("toronto.kijiji.ca", today)));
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

  // 2015: the first <time> element; 2013: the <date> element.
  ad = ExtractAdText("sfbay.craigslist.org", "<p class=\"postinginfo reveal\">Posted: <time class=\"timeago\" "
                                             "datetime=\"2015-12-17T06:48:02-0800\">x</time></p>"
                                             "<section id=\"postingbody\">Flat</section><time datetime=\"2015-12-27\">");
  EXPECT_EQ(ad.text, "Flat");
  EXPECT_EQ(ad.date, "2015-12-17");
  ad = ExtractAdText("sfbay.craigslist.org", "<p class=\"postinginfo\">Posted: <date>2013-01-27, 10:31AM PST</date></p>"
                                             "<section id=\"postingbody\">Flat</section>");
  EXPECT_EQ(ad.date, "2013-01-27");
  // A date not of the form a day is written in: none.
  ad = ExtractAdText("sfbay.craigslist.org", "<date>Jan 27, 2013</date><section id=\"postingbody\">Flat</section>");
  EXPECT_EQ(ad.date, "");
}

}  // namespace vemtrix
