// The six feed and result-page parsers, on pages built in the shapes they
// expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harvest/query_site.h"
#include "platform/platform.h"
#include "support/site_domains.h"
#include "sites/craigslist/craigslist.h"
#include "sites/kijiji/kijiji.h"
#include "sites/backpage/backpage.h"
#include "sites/daype/daype.h"

namespace vemtrix {
namespace {

const ScanDate kToday{2014, 6, 15};
const std::string kTodayText = "2014-06-15";
const std::string kHeaders = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

QueryOptions Options(int searchTitles, int hasPictures, int daypeRss = 0) {
  QueryOptions options;
  options.SearchTitles = searchTitles;
  options.HasPictures = hasPictures;
  options.DaypeRSS = daypeRss;
  return options;
}

// ---------------------------------------------------------------- page builders

std::string RssItem(const std::string& title, const std::string& link,
                    const std::string& description, const std::string& dateElement) {
  return "<item rdf:about=\"" + link + "\">\n<title>" + title + "</title>\n<link>" + link +
         "</link>\n<description>" + description + "</description>\n" + dateElement +
         "\n<dc:title>" + title + "</dc:title>\n</item>\n";
}

std::string CraigslistFeed(const std::vector<std::string>& items) {
  std::string page = kHeaders +
                     "<rdf:RDF>\n<channel>\n<title>craigslist | search</title>\n"
                     "<link>http://sfbay.craigslist.org/</link>\n</channel>\n";
  for (const std::string& item : items) page += item;
  return page + "</rdf:RDF>\n";
}

std::string CraigslistItem(const std::string& title, const std::string& link,
                           const std::string& description = "text",
                           const std::string& date = "2015-12-19T06:01:00-08:00") {
  return RssItem(title, link, description, "<dc:date>" + date + "</dc:date>");
}

std::string KijijiFeed(const std::vector<std::string>& items) {
  std::string page = kHeaders +
                     "<rss><channel><title>Kijiji: search</title><image><title>Kijiji</title>"
                     "<url>http://toronto.kijiji.ca/logo.gif</url></image>\n";
  for (const std::string& item : items) page += item;
  return page + "</channel></rss>";
}

std::string KijijiItem(const std::string& title, const std::string& link,
                       const std::string& pubDate = "Sat, 03 Mar 2012 10:15:00 EST",
                       const std::string& description = "text") {
  return RssItem(title, link, description, "<pubDate>" + pubDate + "</pubDate>");
}

std::string KijijiPage(const std::string& shown, const std::vector<std::string>& items) {
  // A count elsewhere on the page must not be taken for the result count.
  std::string page = kHeaders + "<html><p>Showing 1-77 of 77 elsewhere</p>" +
                     "<div id=\"ui-search-result-count\">Showing 1-" + shown +
                     " of many</div>\n<ol class=\"search-results\">\n";
  for (const std::string& item : items) page += item;
  return page + "</ol></html>";
}

std::string KijijiLi(const std::string& title, const std::string& link, const std::string& date,
                     const std::string& price = "$450", const std::string& picture = "") {
  return "<li><span class=\"thumb\">" + picture + "</span><a href=\"" + link + "\">" + title +
         "</a> " + price + " nice <em>Los Angeles</em> - " + date + "</li>\n";
}

std::string BackpageDate(const std::string& text) {
  return "<div class=\"date\">" + text + "</div>\n";
}

std::string BackpageCat(const std::string& title, const std::string& link) {
  return "<div class=\"cat\">\n  <a href=\"" + link + "\">" + title +
         "</a>\n  <span class=\"region\">(tempe)</span>\n</div>\n";
}

std::string DaypeAd(const std::string& id, const std::string& title, const std::string& description,
                    const std::string& thumbnail = "") {
  const std::string link = "http://losangeles.daype.com/classifieds/details/" + id;
  std::string row = "<tr>";
  if (!thumbnail.empty()) {
    row += "<td><a href=\"" + link + "\"><img src=\"http://img.daype.net/" + id + thumbnail +
           "\" border=\"0\"></a></td>";
  }
  return row + "<td><a href=\"" + link + "\">" + title + "</a><br />" + description +
         "<br /><i>Los Angeles</i></td></tr>\n";
}

std::string DaypeFeed(const std::vector<std::string>& items) {
  std::string page =
      kHeaders + "<rss><channel><title>Daype feed</title><link>http://daype.com/</link>\n";
  for (const std::string& item : items) page += item;
  return page + "</channel></rss>";
}

std::string DaypeItem(const std::string& title, const std::string& link,
                      const std::string& description = "text") {
  return "<item>\n<title>" + title + "</title>\n<link>" + link + "</link>\n<description>" +
         description + "</description>\n</item>\n";
}

// ---------------------------------------------------------------- Craigslist

TEST(ParseCraigslistRss, ReadsItemsAfterTheChannel) {
  const std::string page = CraigslistFeed(
      {CraigslistItem("<![CDATA[Red sofa &amp; chair]]>", "http://sfbay.craigslist.org/fua/1.html",
                      "<![CDATA[Fish &amp; chips &amp;amp; more]]>", "2015-12-19T06:01:00-08:00"),
       CraigslistItem("Plain title", "http://sfbay.craigslist.org/fua/2.html", "a &amp; b",
                      "2011-11-04")});
  AdLists out(10);
  ASSERT_EQ(ParseCraigslistRss(page, out), 2);
  ASSERT_EQ(out.Count(), 2u);
  // The title keeps its entities; the description loses "&amp;" once.
  EXPECT_EQ(out.titles[0], "Red sofa &amp; chair");
  EXPECT_EQ(out.links[0], "http://sfbay.craigslist.org/fua/1.html");
  EXPECT_EQ(out.dates[0], "2015-12-19");
  EXPECT_EQ(out.descriptions[0], "Fish & chips &amp; more");
  EXPECT_EQ(out.titles[1], "Plain title");
  EXPECT_EQ(out.dates[1], "2011-11-04");
  EXPECT_EQ(out.descriptions[1], "a & b");
}

TEST(ParseCraigslistRss, NothingWithoutChannelEndOrTitles) {
  AdLists out(10);
  EXPECT_EQ(ParseCraigslistRss(kHeaders + "<rss><channel><item><title>x</title></item>", out), 0);
  EXPECT_EQ(ParseCraigslistRss(kHeaders + "<rdf:RDF><channel></channel></rdf:RDF>", out), 0);
  EXPECT_EQ(ParseCraigslistRss("", out), 0);
  EXPECT_EQ(out.Count(), 0u);
}

// ---------------------------------------------------------------- Kijiji, Canadian feed

TEST(ParseKijijiRss, TitleSearchSkipsItemsWithoutTheTermAndGoesOn) {
  const std::string page = KijijiFeed({
      KijijiItem("Oak table", "http://toronto.kijiji.ca/1"),
      KijijiItem("<![CDATA[Leather SOFA, like new]]>", "http://toronto.kijiji.ca/2",
                 "Tue, 25 Dec 2011 08:00:00 EST", "<![CDATA[Soft &amp; clean]]>"),
      KijijiItem("Chair", "http://toronto.kijiji.ca/3"),
      KijijiItem("sofa bed", "http://toronto.kijiji.ca/4", "Fri, 2 Mar 2012 09:00:00 EST"),
  });
  AdLists out(10);
  // Case and double quotes of the term do not matter.
  ASSERT_EQ(ParseKijijiRss(page, "\"Sofa\"", Options(1, 0), out), 2);
  ASSERT_EQ(out.Count(), 2u);
  EXPECT_EQ(out.titles[0], "Leather SOFA, like new");
  EXPECT_EQ(out.links[0], "http://toronto.kijiji.ca/2");
  EXPECT_EQ(out.dates[0], "2011-12-25");
  EXPECT_EQ(out.descriptions[0], "Soft &amp; clean");  // no entity replacement here
  EXPECT_EQ(out.titles[1], "sofa bed");
  EXPECT_EQ(out.dates[1], "2012-03-02");

  AdLists all(10);
  EXPECT_EQ(ParseKijijiRss(page, "sofa", Options(0, 0), all), 4);
  EXPECT_EQ(all.titles[0], "Oak table");  // the image's title is not an item
  EXPECT_EQ(all.dates[0], "2012-03-03");
}

// ---------------------------------------------------------------- Kijiji, other hosts

TEST(ParseKijijiHtml, ReadsTheShownCountAndEachItem) {
  std::vector<std::string> items;
  for (int i = 1; i <= 5; ++i) {
    items.push_back(KijijiLi("Sofa " + std::to_string(i),
                             "http://la.kijiji.com/ad" + std::to_string(i),
                             i == 5 ? "Dec 5" : "Mar 12", i == 2 ? "" : "$45" + std::to_string(i)));
  }
  AdLists out(10);
  ASSERT_EQ(ParseKijijiHtml(KijijiPage("5 ", items), "x", Options(0, 0), kToday, out), 5);
  ASSERT_EQ(out.Count(), 5u);
  EXPECT_EQ(out.titles[0], "Sofa 1");
  EXPECT_EQ(out.links[0], "http://la.kijiji.com/ad1");
  EXPECT_EQ(out.descriptions[0], "$451");
  EXPECT_EQ(out.dates[0], "2014-03-12");
  EXPECT_EQ(out.descriptions[1], "");  // no price
  // December read in June belongs to last year; " 5" reads as day 5.
  EXPECT_EQ(out.dates[4], "2013-12-05");
}

TEST(ParseKijijiHtml, NoMatchesNoCountOrFewerItemsThanClaimed) {
  const std::string item = KijijiLi("Sofa", "http://la.kijiji.com/ad1", "Mar 12");
  AdLists out(100);
  EXPECT_EQ(ParseKijijiHtml(KijijiPage("1 ", {item}) + "Sorry, but no ads matched your search", "x",
                            Options(0, 0), kToday, out),
            0);
  std::string noCount = KijijiPage("1 ", {item});
  noCount.replace(noCount.find("ui-search-result-count"), 5, "other");
  EXPECT_EQ(ParseKijijiHtml(noCount, "x", Options(0, 0), kToday, out), 0);
  EXPECT_EQ(out.Count(), 0u);

  // The page claims 50 but holds 3: three entries, none empty.
  EXPECT_EQ(ParseKijijiHtml(KijijiPage("50", {item, item, item}), "x", Options(0, 0), kToday, out),
            3);
  EXPECT_EQ(out.Count(), 3u);
  for (const std::string& title : out.titles) EXPECT_EQ(title, "Sofa");
}

TEST(ParseKijijiHtml, PicturesOnlyKeepsItemsWithPicturesAndTitleSearchFilters) {
  const std::vector<std::string> items = {
      KijijiLi("Sofa plain", "http://la.kijiji.com/1", "Mar 1"),
      KijijiLi("Sofa jpg", "http://la.kijiji.com/2", "Mar 2", "$1", "<img src=\"/p/2.jpg\">"),
      KijijiLi("Table jpeg", "http://la.kijiji.com/3", "Mar 3", "$1", "<img src=\"/p/3.jpeg\">"),
      KijijiLi("Sofa gif", "http://la.kijiji.com/4", "Mar 4", "$1", "<img src=\"/p/4.gif\">"),
  };
  const std::string page = KijijiPage("4 ", items);

  AdLists pictures(10);
  ASSERT_EQ(ParseKijijiHtml(page, "sofa", Options(0, 1), kToday, pictures), 2);
  EXPECT_EQ(pictures.titles, (std::vector<std::string>{"Sofa jpg", "Table jpeg"}));

  AdLists both(10);
  ASSERT_EQ(ParseKijijiHtml(page, "SOFA", Options(1, 1), kToday, both), 1);
  EXPECT_EQ(both.titles[0], "Sofa jpg");
  EXPECT_EQ(both.dates[0], "2014-03-02");

  AdLists titles(10);
  ASSERT_EQ(ParseKijijiHtml(page, "sofa", Options(1, 0), kToday, titles), 3);
  EXPECT_EQ(titles.titles, (std::vector<std::string>{"Sofa plain", "Sofa jpg", "Sofa gif"}));
}

// ---------------------------------------------------------------- Backpage

TEST(ParseBackpageHtml, RunningDateFromHeaders) {
  const std::string page =
      kHeaders + "<html>" +
      BackpageCat("$5, Lamp", "http://phoenix.backpage.com/Electronics/lamp/1") +
      BackpageDate("Fri. Oct. 31") +
      BackpageCat("$7, Radio", "http://phoenix.backpage.com/Electronics/radio/2") +
      BackpageCat("TV", "http://phoenix.backpage.com/Electronics/tv/3") +
      BackpageDate("Mon.  Jun.  2") +
      BackpageCat("Phone", "http://phoenix.backpage.com/Electronics/phone/4") + "</html>";
  AdLists out(10);
  ASSERT_EQ(ParseBackpageHtml(page, kToday, out), 4);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"$5, Lamp", "$7, Radio", "TV", "Phone"}));
  EXPECT_EQ(out.links[0], "http://phoenix.backpage.com/Electronics/lamp/1");
  EXPECT_EQ(out.links[3], "http://phoenix.backpage.com/Electronics/phone/4");
  // Before any header: today. October read in June: last year.
  EXPECT_EQ(out.dates,
            (std::vector<std::string>{kTodayText, "2013-10-31", "2013-10-31", "2014-06-02"}));
  EXPECT_EQ(out.descriptions[0], "");

  AdLists none(10);
  EXPECT_EQ(ParseBackpageHtml(kHeaders + BackpageDate("Fri. Oct. 31"), kToday, none), 0);
  EXPECT_EQ(none.Count(), 0u);
}

// ---------------------------------------------------------------- Daype

TEST(ParseDaypeHtml, ThumbnailAndTextLinkGiveOneAd) {
  const std::string page = kHeaders + "<table>" +
                           DaypeAd("101", "  Red\r\n  bike ", "  Nice\tbike,\n cheap ", ".jpg") +
                           DaypeAd("102", "Blue car", "runs", ".gif") +
                           DaypeAd("103", "Green boat", "floats") + "</table>";
  AdLists out(10);
  ASSERT_EQ(ParseDaypeHtml(page, kToday, out), 3);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"Red bike", "Blue car", "Green boat"}));
  EXPECT_EQ(out.links[0], "http://losangeles.daype.com/classifieds/details/101");
  EXPECT_EQ(out.links[2], "http://losangeles.daype.com/classifieds/details/103");
  EXPECT_EQ(out.descriptions[0], " Nice bike, cheap ");
  EXPECT_EQ(out.descriptions[1], "runs");
  EXPECT_EQ(out.dates[1], kTodayText);

  AdLists none(10);
  EXPECT_EQ(ParseDaypeHtml(kHeaders + "<a href=\"http://daype.com/about\">x</a><br />y<br />",
                           kToday, none),
            0);
}

TEST(ParseDaypeRss, UnwrapsAndDecodesDescriptions) {
  const std::string page = DaypeFeed({
      DaypeItem("<![CDATA[Red bike]]>", "http://la.daype.com/1",
                "<![CDATA[&lt;b&gt;Fish &amp; chips&lt;/b&gt; &amp;lt;]]>"),
      DaypeItem("Blue car", "http://la.daype.com/2"),
  });
  AdLists out(10);
  ASSERT_EQ(ParseDaypeRss(page, kToday, out), 2);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"Red bike", "Blue car"}));
  EXPECT_EQ(out.links[1], "http://la.daype.com/2");
  // "&amp;" goes first, so "&amp;lt;" ends as "<".
  EXPECT_EQ(out.descriptions[0], "<b>Fish & chips</b> <");
  EXPECT_EQ(out.dates[0], kTodayText);
}

// ---------------------------------------------------------------- all parsers

TEST(Parsers, NeverStoreMoreThanCapacity) {
  std::vector<std::string> craigslist, kijijiFeed, kijijiPage, daypeFeed;
  std::string backpage = kHeaders, daypePage = kHeaders;
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    craigslist.push_back(CraigslistItem("t" + n, "http://c/" + n));
    kijijiFeed.push_back(KijijiItem("t" + n, "http://k/" + n));
    kijijiPage.push_back(KijijiLi("t" + n, "http://k/" + n, "Mar 1"));
    daypeFeed.push_back(DaypeItem("t" + n, "http://d/" + n));
    backpage += BackpageCat("t" + n, "http://b/" + n);
    daypePage += DaypeAd(n, "t" + n, "d", ".jpg");
  }
  const std::vector<std::pair<const char*, std::function<int(AdLists&)>>> parsers = {
      {"craigslist",
       [&](AdLists& out) { return ParseCraigslistRss(CraigslistFeed(craigslist), out); }},
      {"kijiji feed",
       [&](AdLists& out) {
         return ParseKijijiRss(KijijiFeed(kijijiFeed), "", Options(1, 0), out);
       }},
      {"kijiji page",
       [&](AdLists& out) {
         return ParseKijijiHtml(KijijiPage("60", kijijiPage), "", Options(0, 0), kToday, out);
       }},
      {"backpage", [&](AdLists& out) { return ParseBackpageHtml(backpage, kToday, out); }},
      {"daype page", [&](AdLists& out) { return ParseDaypeHtml(daypePage, kToday, out); }},
      {"daype feed",
       [&](AdLists& out) { return ParseDaypeRss(DaypeFeed(daypeFeed), kToday, out); }},
  };
  for (const auto& [name, parse] : parsers) {
    SCOPED_TRACE(name);
    AdLists roomy(100);
    EXPECT_EQ(parse(roomy), 6);
    AdLists small(4);
    EXPECT_EQ(parse(small), 4);
    EXPECT_EQ(small.Count(), 4u);
    EXPECT_EQ(small.links.size(), 4u);
    EXPECT_EQ(small.dates.size(), 4u);
    EXPECT_EQ(small.descriptions.size(), 4u);
    EXPECT_EQ(small.titles.back(), "t3");
    AdLists none(0);
    EXPECT_EQ(parse(none), 0);
    EXPECT_EQ(none.Count(), 0u);
  }
}

TEST(ScanDates, YearRuleAndFormat) {
  EXPECT_EQ(FormatScanDate(2014, 3, 7), "2014-03-07");
  EXPECT_EQ(FormatScanDate(987, 12, 31), "0987-12-31");
  const ScanDate january{2015, 1, 2};
  EXPECT_EQ(DateWithoutYear(12, 30, january), "2014-12-30");
  EXPECT_EQ(DateWithoutYear(1, 2, january), "2015-01-02");
  EXPECT_EQ(DateWithoutYear(6, 1, kToday), "2014-06-01");
  EXPECT_EQ(DateWithoutYear(7, 1, kToday), "2013-07-01");
}

class ParseResponseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vemtrix::testing::ListTheSitesOtherDomains();
    platform::SetClockForTesting([] {
      platform::LocalDateTime now;
      now.year = 2014;
      now.month = 6;
      now.day = 15;
      return now;
    });
  }
  void TearDown() override { platform::SetClockForTesting({}); }
};

TEST_F(ParseResponseTest, ChoosesTheParserByHostAndMode) {
  const std::string kijijiFeed =
      KijijiFeed({KijijiItem("Feed sofa", "http://toronto.kijiji.ca/1")});
  const std::string kijijiPage =
      KijijiPage("1 ", {KijijiLi("Page sofa", "http://la.kijiji.com/1", "Mar 1")});
  const std::string daypeFeed = DaypeFeed({DaypeItem("Feed bike", "http://la.daype.com/1")});
  const std::string daypePage = kHeaders + DaypeAd("1", "Page bike", "d");
  const std::string both = kijijiFeed + kijijiPage;
  const std::string daypeBoth = daypeFeed + daypePage;

  AdLists out(10);
  EXPECT_EQ(ParseResponse(both, "sofa", "toronto.kijiji.ca", Options(0, 0), out), 1);
  EXPECT_EQ(ParseResponse(both, "sofa", "losangeles.kijiji.com", Options(0, 0), out), 1);
  EXPECT_EQ(ParseResponse(daypeBoth, "bike", "losangeles.daype.com", Options(0, 0, 1), out), 1);
  EXPECT_EQ(ParseResponse(daypeBoth, "bike", "losangeles.daype.com", Options(0, 0, 0), out), 1);
  EXPECT_EQ(ParseResponse(both, "sofa", "www.example.com", Options(0, 0), out), 0);
  ASSERT_EQ(out.titles,
            (std::vector<std::string>{"Feed sofa", "Page sofa", "Feed bike", "Page bike"}));
  // Dates without a year and "today" come from the local clock.
  EXPECT_EQ(out.dates[1], "2014-03-01");
  EXPECT_EQ(out.dates[2], kTodayText);
}

TEST(Parsers, AHostilePageCannotMultiplyItsSizeInMemory) {
  // Descriptions never end: each would run to the end of a 4 MB page.
  std::string page = "HTTP/1.0 200 OK\r\n\r\n<channel><title>c</title></channel>";
  std::string filler(2048, 'x');
  for (int i = 0; i < 2000; ++i) {
    page += "<item><title>t" + std::to_string(i) + "</title><link>http://h/" + std::to_string(i) +
            "</link><description>" + filler;
  }
  AdLists out(100000);
  int count = ParseCraigslistRss(page, out);
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 2000);
  EXPECT_EQ(static_cast<std::size_t>(count), out.Count());
  std::size_t total = 0;
  for (std::size_t i = 0; i < out.Count(); ++i) {
    ASSERT_LE(out.descriptions[i].size(), AdLists::kMaxFieldBytes);
    total += out.descriptions[i].size() + out.titles[i].size() + out.links[i].size();
  }
  EXPECT_LE(total, AdLists::kMaxPageBytes);
  EXPECT_EQ(out.titles[0], "t0");
}

}  // namespace
}  // namespace vemtrix
