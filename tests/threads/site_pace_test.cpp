// The pace of Kijiji's site of today: requests one at a time and spaced,
// whatever the number of threads asking, and a 429 waited out without a
// failed attempt; other hosts and the layout of 2009 are not held back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "harvest/site_pace.h"
#include "harvest/worker_runs.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"

namespace vemtrix {
namespace {

using Clock = std::chrono::steady_clock;
using vemtrix::testing::LoopbackServer;

class SitePaceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetHttpConnectTo("", 0); }
};

long long MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TEST_F(SitePaceTest, OnlyTodaysKijijiHostIsPaced) {
  EXPECT_EQ(RequestPaceMs("https://www.kijiji.ca", kLayout2026, 2500), 2500);
  EXPECT_EQ(RequestPaceMs("WWW.Kijiji.CA", kLayout2026, -5), 0);
  EXPECT_EQ(RequestPaceMs("https://www.kijiji.ca", kLayout2009, 2500), kUnpaced);
  EXPECT_EQ(RequestPaceMs("toronto.kijiji.ca", kLayout2026, 2500), kUnpaced);
  EXPECT_EQ(RequestPaceMs("sfbay.craigslist.org", kLayout2026, 2500), kUnpaced);
  HttpOutcome outcome;
  EXPECT_EQ(TooManyRequestsWait(outcome), 60);
  outcome.retryAfterSeconds = 7;
  EXPECT_EQ(TooManyRequestsWait(outcome), 7);
}

TEST_F(SitePaceTest, AHostThatNamesNothingNeverHoldsAGate) {
  // A request that cannot be made fails at once, as often as it is asked,
  // and leaves nothing held for the next.
  auto asked = std::async(std::launch::async, [] {
    HttpOutcome outcome;
    for (int i = 0; i < 3; ++i) {
      PacedHttpGet(100, {}, "", "/b-x/l0", HttpRedirect::Follow, HttpDisplay::Quiet, kDefaultUserAgent, &outcome);
      if (outcome.status != 0) return false;
    }
    return true;
  });
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(asked.get());
}

TEST_F(SitePaceTest, ThreadsAskOneAtATimeAtThePace) {
  std::mutex lock;
  std::vector<Clock::time_point> starts;
  LoopbackServer server([&](platform::TcpConnection& client, const std::string&) {
    {
      std::lock_guard<std::mutex> guard(lock);
      starts.push_back(Clock::now());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    client.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());

  constexpr int kPaceMs = 150;
  const Clock::time_point begun = Clock::now();
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      HttpOutcome outcome;
      const std::string page = PacedHttpGet(kPaceMs, {}, "www.kijiji.ca", "/b-x/l0", HttpRedirect::Follow,
                                            HttpDisplay::Quiet, kDefaultUserAgent, &outcome);
      if (outcome.status == 200) ++answered;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered, 6);
  ASSERT_EQ(starts.size(), 6u);
  // Served by one thread anyway, so "one at a time" shows in the spacing.
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(MsBetween(starts[i - 1], starts[i]), kPaceMs - 15);
  // The pace costs nothing beyond itself: five gaps and the last answer.
  EXPECT_LT(MsBetween(begun, Clock::now()), 5 * kPaceMs + 600);
}

TEST_F(SitePaceTest, TooManyRequestsIsWaitedOutAndAskedAgain) {
  std::atomic<int> asked{0};
  std::mutex lock;
  std::vector<Clock::time_point> starts;
  LoopbackServer server([&](platform::TcpConnection& client, const std::string&) {
    {
      std::lock_guard<std::mutex> guard(lock);
      starts.push_back(Clock::now());
    }
    if (++asked <= 2) {
      client.Send("HTTP/1.0 429 Too Many Requests\r\nRetry-After: 1\r\nContent-Length: 4\r\n\r\nslow");
    } else {
      client.Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\npage");
    }
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());

  // The countdown (here none) does not shorten the wait the site asked for.
  std::vector<int> waits;
  HttpOutcome outcome;
  const std::string page = PacedHttpGet(
      0, [&](int seconds) { waits.push_back(seconds); return true; }, "www.kijiji.ca", "/b-x/l0",
      HttpRedirect::Follow, HttpDisplay::Quiet, kDefaultUserAgent, &outcome);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(page.substr(page.size() - 4), "page");
  EXPECT_EQ(waits, (std::vector<int>{1, 1}));
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_GE(MsBetween(starts[0], starts[1]), 950);
  EXPECT_GE(MsBetween(starts[1], starts[2]), 950);

  // A countdown ended by Abort ends the request: no page, outcome Stopped.
  asked = 0;
  const std::string stopped = PacedHttpGet(
      0, [](int) { return false; }, "www.kijiji.ca", "/b-x/l0", HttpRedirect::Follow, HttpDisplay::Quiet,
      kDefaultUserAgent, &outcome);
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(outcome.end, HttpReadEnd::Stopped);
  EXPECT_EQ(HttpFailure(outcome), "stopped");
}

TEST_F(SitePaceTest, TheWaitIsCountedDownOnTheWorkersRowAndAbortEndsIt) {
  vemtrix::testing::RecordingFrontend ui;
  int slept = 0;
  platform::SetSleepForTesting([&](int ms) { slept += ms; });
  EXPECT_TRUE(TooManyRequestsCountdown(2, false, "Calgary", 3, SiteId::Kijiji, [] { return false; }));
  std::vector<std::string> texts;
  for (const auto& row : ui.WorkerRows()) {
    EXPECT_EQ(row.slot, 2);
    EXPECT_EQ(row.light, WorkerLight::Problem);
    texts.push_back(row.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Too many requests (Calgary)... Asking again in 3",
                                             "Too many requests (Calgary)... Asking again in 2",
                                             "Too many requests (Calgary)... Asking again in 1"}));
  EXPECT_EQ(slept, 3000);
  EXPECT_FALSE(TooManyRequestsCountdown(1, true, "x", 60, SiteId::Kijiji, [] { return true; }));
  platform::SetSleepForTesting(nullptr);
}

}  // namespace
}  // namespace vemtrix
