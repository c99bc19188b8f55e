// Today's Kijiji ad pages through the deep scan's download: a removed ad,
// sent on to a search page with "adRemoved=" in the address, is taken as
// the expiry notice; a live one gives its description and date; the same
// redirect from another site's ad is no such notice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/deep_scan.h"
#include "support/loopback_server.h"
#include "support/web_page.h"

using vemtrix::test::Page;

namespace vemtrix {
namespace {

using vemtrix::testing::LoopbackServer;

const std::string kSearchPage =
    "HTTP/1.0 200 OK\r\n\r\n<html><body><section data-testid=\"listing-card\" data-listingid=\"1\"></section>"
    "A search page that is long enough to be taken for an ad's text by mistake.</body></html>";

TEST(KijijiRemovedAd, TheRedirectToASearchPageMarksTheAdExpired) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    if (request.rfind("GET /v-bikes/calgary/", 0) == 0) {
      client.Send("HTTP/1.0 302 Found\r\nLocation: http://" + std::string(request.find("craigslist") != std::string::npos
                                                                              ? "sfbay.craigslist.org"
                                                                              : "www.kijiji.ca") +
                  "/b-bikes/calgary/c644l1700199?adRemoved=42\r\n\r\n");
    } else if (request.rfind("GET /v-live/", 0) == 0) {
      client.Send("HTTP/1.0 200 OK\r\n\r\n<h1>Bike</h1><div data-testid=\"vip-description-wrapper\" class=\"w\">"
                  "<div>A red bike with new tyres, a bell and a basket, ridden twice.</div></div>"
                  "<script>{\"Listing:7\":{\"activationDate\":\"2026-03-09T02:35:29.000Z\"}}</script>");
    } else {
      client.Send(kSearchPage);
    }
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());

  AdPageAttempt removed = FetchAdPage(Page("www.kijiji.ca", "/v-bikes/calgary/red-bike/42"), kDefaultUserAgent);
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(removed.ad.text, std::string(kExpiredNotice));

  // At the site's pace the redirect is asked in a turn of its own, 100 ms on.
  const std::size_t before = server.Requests().size();
  const auto start = std::chrono::steady_clock::now();
  removed = FetchAdPage(Page("www.kijiji.ca", "/v-bikes/calgary/red-bike/42"), kDefaultUserAgent, {}, 100);
  EXPECT_EQ(removed.ad.text, std::string(kExpiredNotice));
  EXPECT_EQ(server.Requests().size(), before + 2);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));

  AdPageAttempt live = FetchAdPage(Page("www.kijiji.ca", "/v-live/calgary/red-bike/7"), kDefaultUserAgent);
  EXPECT_TRUE(live.ok);
  EXPECT_EQ(live.ad.text, "A red bike with new tyres, a bell and a basket, ridden twice.");
  EXPECT_EQ(live.ad.date, "2026-03-09");

  AdPageAttempt other = FetchAdPage(Page("sfbay.craigslist.org", "/v-bikes/calgary/red-bike/42"), kDefaultUserAgent);
  EXPECT_EQ(other.ad.text.find(kExpiredNotice), std::string::npos);
  SetHttpConnectTo("", 0);
}

}  // namespace
}  // namespace vemtrix
