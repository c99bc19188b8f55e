// Craigslist's feed and result-page scanners of 2009, on pages built in the shapes
// they expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace vemtrix
