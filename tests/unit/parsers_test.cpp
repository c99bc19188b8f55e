// What every feed and result-page scanner holds to, and the choice of
// scanner by host and mode (each site's own cases are in its folder).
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
#include "sites/craigslist/craigslist_test_pages.h"
#include "sites/kijiji/kijiji.h"
#include "sites/kijiji/kijiji_test_pages.h"
#include "sites/backpage/backpage.h"
#include "sites/backpage/backpage_test_pages.h"
#include "sites/daype/daype.h"
#include "sites/daype/daype_test_pages.h"

namespace vemtrix {
namespace {

using namespace vemtrix::testing;

// ---------------------------------------------------------------- all parsers

TEST(Parsers, NeverStoreMoreThanCapacity) {
  // Six items for every parser, so a capacity of four must cut the list and a capacity of a
  // hundred must not.
  std::vector<std::string> craigslist, kijijiFeed, kijijiPage, daypeFeed;
  // The result-page inputs start from kHeaders and have their entries appended, while the feeds
  // are built from item lists.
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
  // Each lambda parses the same captured input afresh, so one page can be run into three AdLists
  // of different capacity; the name goes to SCOPED_TRACE to tell failures apart.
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
    // With room for four, the first four items are kept in page order (the last title is "t3"),
    // the return value equals what was stored, and every parallel list stays the same length.
    AdLists small(4);
    EXPECT_EQ(parse(small), 4);
    EXPECT_EQ(small.Count(), 4u);
    EXPECT_EQ(small.links.size(), 4u);
    EXPECT_EQ(small.dates.size(), 4u);
    EXPECT_EQ(small.descriptions.size(), 4u);
    EXPECT_EQ(small.titles.back(), "t3");
    // A capacity of zero stores nothing and reports zero rather than failing.
    AdLists none(0);
    EXPECT_EQ(parse(none), 0);
    EXPECT_EQ(none.Count(), 0u);
  }
}

// FormatScanDate pads the year to four digits; DateWithoutYear gives a month and day the year of
// the given day unless that makes it later, then the year before: on 2015-01-02, Dec 30 becomes
// 2014-12-30, while Jan 2 stays 2015.
TEST(ScanDates, YearRuleAndFormat) {
  EXPECT_EQ(FormatScanDate(2014, 3, 7), "2014-03-07");
  EXPECT_EQ(FormatScanDate(987, 12, 31), "0987-12-31");
  const ScanDate january{2015, 1, 2};
  EXPECT_EQ(DateWithoutYear(12, 30, january), "2014-12-30");
  EXPECT_EQ(DateWithoutYear(1, 2, january), "2015-01-02");
  // June 1 stays in 2014 but July 1 falls back to 2013, so kToday lies in 2014 between those two
  // days.
  EXPECT_EQ(DateWithoutYear(6, 1, kToday), "2014-06-01");
  EXPECT_EQ(DateWithoutYear(7, 1, kToday), "2013-07-01");
}

class ParseResponseTest : public ::testing::Test {
 protected:
  // Every test in this fixture sees the local clock fixed at 2014-06-15; TearDown clears it so
  // later tests get the real clock.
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
  // Feed and page are joined into one response, so only the parser picked by host and mode decides
  // which title is found.
  const std::string both = kijijiFeed + kijijiPage;
  const std::string daypeBoth = daypeFeed + daypePage;

  AdLists out(10);
  // The .ca host reads the feed and the .com host reads the page; the results pile up in one
  // AdLists across all the calls.
  EXPECT_EQ(ParseResponse(both, "sofa", SearchRequestAtHost("toronto.kijiji.ca", Options(0, 0)), out), 1);
  EXPECT_EQ(ParseResponse(both, "sofa", SearchRequestAtHost("losangeles.kijiji.com", Options(0, 0)), out), 1);
  // For the daype host the third option picks the mode: 1 takes the feed item, 0 the page item.
  EXPECT_EQ(ParseResponse(daypeBoth, "bike", SearchRequestAtHost("losangeles.daype.com", Options(0, 0, 1)), out), 1);
  EXPECT_EQ(ParseResponse(daypeBoth, "bike", SearchRequestAtHost("losangeles.daype.com", Options(0, 0, 0)), out), 1);
  // An unknown host adds nothing and returns 0.
  EXPECT_EQ(ParseResponse(both, "sofa", SearchRequestAtHost("www.example.com", Options(0, 0)), out), 0);
  ASSERT_EQ(out.titles,
            (std::vector<std::string>{"Feed sofa", "Page sofa", "Feed bike", "Page bike"}));
  // Dates without a year and "today" come from the local clock.
  EXPECT_EQ(out.dates[1], "2014-03-01");
  EXPECT_EQ(out.dates[2], kTodayText);
}

TEST(Parsers, AHostilePageCannotMultiplyItsSizeInMemory) {
  // Descriptions never end: each would run to the end of a 4 MB page.
  std::string page = "HTTP/1.0 200 OK\r\n\r\n<channel><title>c</title></channel>";
  // 2000 items, each with 2 KB of unterminated description, make a page of about 4 MB.
  std::string filler(2048, 'x');
  for (int i = 0; i < 2000; ++i) {
    page += "<item><title>t" + std::to_string(i) + "</title><link>http://h/" + std::to_string(i) +
            "</link><description>" + filler;
  }
  AdLists out(100000);
  int count = ParseCraigslistRss(page, out);
  EXPECT_GT(count, 0);
  // Fewer than 2000 items shows the parser stops before taking them all, once the stored text
  // reaches its page limit.
  EXPECT_LT(count, 2000);
  EXPECT_EQ(static_cast<std::size_t>(count), out.Count());
  std::size_t total = 0;
  for (std::size_t i = 0; i < out.Count(); ++i) {
    ASSERT_LE(out.descriptions[i].size(), AdLists::kMaxFieldBytes);
    total += out.descriptions[i].size() + out.titles[i].size() + out.links[i].size();
  }
  EXPECT_LE(total, AdLists::kMaxPageBytes);
  // The cut drops items from the end, so the first item is still kept.
  EXPECT_EQ(out.titles[0], "t0");
}

}  // namespace
}  // namespace vemtrix

