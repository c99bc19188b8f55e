// Kijiji's feed and result-page scanners of 2009, on pages built in the shapes
// they expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/query_site.h"
#include "sites/kijiji/kijiji.h"
#include "support/site_domains.h"
#include "sites/kijiji/kijiji_test_pages.h"

namespace vemtrix {
namespace {

using namespace vemtrix::testing;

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

TEST(RequestPath, KijijiCanadianAndOtherHosts) {
  testing::ListTheSitesOtherDomains();
  // The Canadian feed ignores both picture and title options.
  EXPECT_EQ(RequestPath("Bachelor Apt", "toronto.kijiji.ca", "211\\c211l1700272", Options(1, 1, 0)),
            "/f-SearchAdRss?catId=211&Keyword=Bachelor+Apt");
  EXPECT_EQ(
      RequestPath("sofa", "losangeles.kijiji.com", "9\\f-furniture-W0QQCatIdZ9", Options(1, 1, 0)),
      "/f-furniture-W0QQCatIdZ9/?q=sofa&catId=9");
}

// A term goes out in the charset of the site's pages: the Latin-1 bytes of
// 2009 (a character they lack as a browser sends it, "&#N;"), UTF-8 today.
TEST(RequestPath, KijijiTermInTheCharsetOfItsPages) {
  const std::string term = "Caf\xC3\xA9 \xE2\x82\xAC \xE4\xBA\x8C";  // "Café € 二"
  QueryOptions today = Options(0, 0, 0);
  today.KJLayout = kLayout2026;
  EXPECT_EQ(RequestPath(term, "toronto.kijiji.ca", "211\\c211l1700272", Options(0, 0, 0)),
            "/f-SearchAdRss?catId=211&Keyword=Caf%E9+%80+%26%2320108%3B");
  EXPECT_EQ(RequestPath(term, "https://www.kijiji.ca/b-grand-montreal/l80002", "644\\bikes", today),
            "/b-bikes/grand-montreal/Caf%C3%A9+%E2%82%AC+%E4%BA%8C/k0c644l80002");
}

}  // namespace
}  // namespace vemtrix
