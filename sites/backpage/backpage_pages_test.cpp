// Backpage's feed and result-page scanners of 2009, on pages built in the shapes
// they expect (the real pages are read in real_pages_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/query_site.h"
#include "sites/backpage/backpage.h"
#include "sites/backpage/backpage_test_pages.h"

namespace vemtrix {
namespace {

using namespace vemtrix::testing;

TEST(ParseBackpageHtml, RunningDateFromHeaders) {
  // The first item comes before any date header; the second header's doubled blanks are collapsed
  // before its month and day are read.
  const std::string page =
      kHeaders + "<html>" +
      BackpageCat("$5, Lamp", "http://phoenix.backpage.com/Electronics/lamp/1") +
      BackpageDate("Fri. Oct. 31") +
      BackpageCat("$7, Radio", "http://phoenix.backpage.com/Electronics/radio/2") +
      BackpageCat("TV", "http://phoenix.backpage.com/Electronics/tv/3") +
      BackpageDate("Mon.  Jun.  2") +
      BackpageCat("Phone", "http://phoenix.backpage.com/Electronics/phone/4") + "</html>";
  AdLists out(10);
  // Four cat blocks give four ads; the date headers add none.
  ASSERT_EQ(ParseBackpageHtml(page, kToday, out), 4);
  EXPECT_EQ(out.titles, (std::vector<std::string>{"$5, Lamp", "$7, Radio", "TV", "Phone"}));
  EXPECT_EQ(out.links[0], "http://phoenix.backpage.com/Electronics/lamp/1");
  EXPECT_EQ(out.links[3], "http://phoenix.backpage.com/Electronics/phone/4");
  // Before any header: today. October read in June: last year.
  EXPECT_EQ(out.dates,
            (std::vector<std::string>{kTodayText, "2013-10-31", "2013-10-31", "2014-06-02"}));
  // The parser passes an empty description for every ad.
  EXPECT_EQ(out.descriptions[0], "");

  AdLists none(10);
  // A date header with no cat block returns 0 before anything is read.
  EXPECT_EQ(ParseBackpageHtml(kHeaders + BackpageDate("Fri. Oct. 31"), kToday, none), 0);
  EXPECT_EQ(none.Count(), 0u);
}

TEST(RequestPath, Backpage) {
  const std::string host = "phoenix.backpage.com";
  // The section code holds section, category and directory separated by backslashes; the directory
  // leads the path and the city host plays no part.
  EXPECT_EQ(RequestPath("tv", host, "4378\\4424\\ElectronicsForSale", Options(0, 0, 0)),
            "/ElectronicsForSale/classifieds/Results?section=4378&keyword=tv&category=4424");
  // Category "0" is left out, and the first Options argument changes nothing in this path.
  EXPECT_EQ(RequestPath("tv", host, "4378\\0\\ElectronicsForSale", Options(1, 0, 0)),
            "/ElectronicsForSale/classifieds/Results?section=4378&keyword=tv");
  // The second Options argument adds "&hasImage=yes", after the category when there is one.
  EXPECT_EQ(RequestPath("tv", host, "4378\\0\\ElectronicsForSale", Options(0, 1, 0)),
            "/ElectronicsForSale/classifieds/Results?section=4378&keyword=tv&hasImage=yes");
  EXPECT_EQ(RequestPath("tv", host, "4378\\4424\\ElectronicsForSale", Options(0, 1, 0)),
            "/ElectronicsForSale/classifieds/Results?section=4378&keyword=tv&category=4424"
            "&hasImage=yes");
}

}  // namespace
}  // namespace vemtrix
