// Craigslist's feed and result-page scanners of 2009, on pages built in the shapes
// they expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/query_site.h"
#include "sites/craigslist/craigslist.h"
#include "sites/craigslist/craigslist_test_pages.h"

namespace vemtrix {
namespace {

using namespace vemtrix::testing;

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

TEST(RequestPath, Craigslist) {
  const std::string host = "sfbay.craigslist.org";
  EXPECT_EQ(RequestPath("red sofa", host, "fua", Options(0, 0, 0)),
            "/search/fua?query=red+sofa&format=rss");
  EXPECT_EQ(RequestPath("red sofa", host, "fua", Options(1, 0, 0)),
            "/search/fua?query=red+sofa&format=rss&srchType=T");
  EXPECT_EQ(RequestPath("red sofa", host, "fua", Options(0, 1, 0)),
            "/search/fua?query=red+sofa&format=rss&hasPic=1");
  EXPECT_EQ(RequestPath("it's", host, "fua", Options(1, 1, 1)),
            "/search/fua?query=it%27s&format=rss&srchType=T&hasPic=1");
  EXPECT_EQ(RequestPath("", host, "sss", Options(0, 0, 0)), "/search/sss?query=+&format=rss");
}

// A term goes out in the charset of the site's pages: the Latin-1 bytes of
// 2009 (a character they lack as a browser sends it, "&#N;"), UTF-8 today.
TEST(RequestPath, CraigslistTermInTheCharsetOfItsPages) {
  const std::string term = "Caf\xC3\xA9 \xE2\x82\xAC \xE4\xBA\x8C";  // "Café € 二"
  QueryOptions today = Options(0, 0, 0);
  today.CLLayout = kLayout2026;
  EXPECT_EQ(RequestPath(term, "sfbay.craigslist.org", "fua", Options(0, 0, 0)),
            "/search/fua?query=Caf%E9+%80+%26%2320108%3B&format=rss");
  EXPECT_EQ(RequestPath(term, "sfbay.craigslist.org", "fua", today), "/search/fua?query=Caf%C3%A9+%E2%82%AC+%E4%BA%8C");
}

}  // namespace
}  // namespace vemtrix
