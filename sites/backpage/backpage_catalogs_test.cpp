// Backpage's catalog page scanners, fed pages directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_harvest.h"
#include "catalogs/state_codes.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/catalog_rows.h"
#include "support/real_pages.h"
#include "support/test_folder.h"
#include "sites/backpage/backpage.h"

using namespace vemtrix;
using namespace vemtrix::testing;
using catalogs::Row;

TEST(BackpageScan, CityLabelsGiveCountryStateAndCity) {
  // Anchors before the cityLinkList paragraph and inside the littleText block lie outside the list
  // and must give no rows.
  const std::string page =
      "<a href=\"http://before.backpage.com/\">Before, ON</a>"
      "<p class=\"cityLinkList\"><a href=\"http://toronto.backpage.com/online/classifieds\">Toronto, ON</a> | "
      "<a href=\"http://alabama.backpage.com/\">Alabama</a> | "
      "<a href=\"http://x.backpage.com/\">Springfield, zz</a> | "
      "<a href=\"http://dc.backpage.com/\">WASHINGTON DC</a> | "
      "<a href=\"http://sj.backpage.com/\">saint john , nb </a></p>"
      "<div class=\"littleText\"><a href=\"http://after.backpage.com/\">After, ON</a></div>";
  catalogs::PageScan scan = catalogs::ScanBackpageCities(page);
  // The rows cover a comma label, a state without a comma, an unknown code, a correction matched
  // in capitals, and a label with stray blanks and lower case; each link is cut after ".com/".
  EXPECT_EQ(scan.rows, (Rows{{"Canada", "ON", "Ontario", "Toronto", "http://toronto.backpage.com/"},
                             {"United States", "AL", "Alabama", "Default", "http://alabama.backpage.com/"},
                             {"Error", "ZZ", "Error", "Springfield", "http://x.backpage.com/"},
                             {"United States", "DC", "District Of Columbia", "Washington", "http://dc.backpage.com/"},
                             {"Canada", "NB", "New Brunswick", "Saint John", "http://sj.backpage.com/"}}));
  EXPECT_EQ(scan.log, "  Found 5 city-specific subsites.\r\n");
  // A region the tables do not know: no code, no country.
  scan = catalogs::ScanBackpageCities("<p class=\"cityLinkList\"><a href=\"http://a.backpage.com/\">atlantis</a>");
  // This page lacks the littleText marker, so the list runs to the page's end and its one anchor
  // is still read.
  EXPECT_EQ(scan.rows, (Rows{{"Error", "Error", "Atlantis", "Default", "http://a.backpage.com/"}}));
}

TEST(BackpageScan, SectionsCategoriesAndThePersonalsRule) {
  // Each anchor tests one rule: the one before the marker and the one after "javascript" are
  // outside the index, the part-time and blog links give no row, and the absolute link from
  // another host keeps its directory.
  const std::string page =
      "<a href=\"/Before/?section=1\">before</a><div class=\"indexSectionButtons\">"
      "<a href=\"/BuySell/?section=4378&amp;x=1\">buy, sell&amp;trade</a>\n"
      "<a href=\"/Furniture/?category=4380\">home&nbsp;/ garden</a>\n"
      "<a href=\"/PT/?category=1&workStatus=Part-time\">part time</a>\n"
      "<a href=\"/WomenSeekWomen/\">w4w</a>\n"
      "<a href=\"http://other.backpage.com/MenSeekWomen/?category=4385\">cars &gt; trucks</a>\n"
      "<a href=\"/Blog/\">blog</a>\n"
      "<script>javascript:<a href=\"/After/?section=9\">after</a>";
  catalogs::PageScan scan = catalogs::ScanBackpageSections(page);
  // The section code is cut at "&", and "&nbsp;/ " becomes "/"; the category row after
  // WomenSeekWomen falls under the Personals it opened.
  EXPECT_EQ(scan.rows, (Rows{{"4378", "Buy, Sell&trade", "0", "", "BuySell"},
                             {"4378", "Buy, Sell&trade", "4380", "Home /Garden", "Furniture"},
                             {"4383", "Personals", "0", "", ""},
                             {"4383", "Personals", "4385", "Cars > Trucks", "MenSeekWomen"}}));
  // BuySell and the Personals opened by WomenSeekWomen are the two sections; Furniture and
  // MenSeekWomen are the two subsections.
  EXPECT_EQ(scan.log, "  Found 2 sections and 2 subsections.\r\n");
}
