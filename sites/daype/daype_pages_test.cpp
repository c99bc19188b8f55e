// Daype's feed and result-page scanners of 2009, on pages built in the shapes
// they expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/query_site.h"
#include "sites/daype/daype.h"
#include "sites/daype/daype_test_pages.h"

namespace vemtrix {
namespace {

using namespace vemtrix::testing;

// The first ad has a ".jpg" thumbnail, the second a ".gif" one and the third none. Each still
// gives exactly one ad because the thumbnail anchors are passed over.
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
  // The description's whitespace runs collapse to single spaces but its ends are not trimmed,
  // while the title is also trimmed.
  EXPECT_EQ(out.descriptions[0], " Nice bike, cheap ");
  EXPECT_EQ(out.descriptions[1], "runs");
  EXPECT_EQ(out.dates[1], kTodayText);

  // A link without a details address gives no ad, even though the page has "<br />" markers.
  AdLists none(10);
  EXPECT_EQ(ParseDaypeHtml(kHeaders + "<a href=\"http://daype.com/about\">x</a><br />y<br />",
                           kToday, none),
            0);
}

TEST(ParseDaypeRss, UnwrapsAndDecodesDescriptions) {
  // The first item wraps both title and description in CDATA. The second uses a plain title and
  // the default description.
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

// The two calls differ only in their last option, which here switches from the feed to the HTML
// path. The section code keeps only "bikes".
TEST(RequestPath, DaypeRssAndHtmlLowerTheTerm) {
  const std::string host = "losangeles.daype.com";
  EXPECT_EQ(RequestPath("Red Bike", host, "Vehicles\\bikes", Options(1, 1, 1)), "/feed/red+bike");
  EXPECT_EQ(RequestPath("Red Bike", host, "Vehicles\\bikes", Options(1, 1, 0)),
            "/classifiedsads/null/bikes/red+bike/all/null/null/1");
}

}  // namespace
}  // namespace vemtrix
