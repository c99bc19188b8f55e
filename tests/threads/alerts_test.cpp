// Sending a run's alert against an in-process loopback server: the POST,
// the first-run rule, a message that fails waiting for one more try, and
// Abort during a mail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harvest/alerts.h"
#include "harvest/http_get.h"
#include "harvest/mail.h"
#include "harvest/run_control.h"
#include "support/loopback_server.h"

using namespace vemtrix;
using vemtrix::testing::LoopbackServer;

namespace {

class RunAlertsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetWaitingAlerts(); }
  void TearDown() override {
    SetHttpConnectTo("", 0);
    ForgetWaitingAlerts();
  }

  std::atomic<bool> refusing{false};
  std::atomic<bool> noContent{false};
  // A server that refuses (500) while refusing is set, else takes the alert:
  // with "200 OK", or "204 No Content" (a Discord webhook's answer) while
  // noContent is set.
  LoopbackServer server{[this](platform::TcpConnection& client, const std::string&) {
    client.Send(refusing    ? "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n"
                : noContent ? "HTTP/1.0 204 No Content\r\n\r\n"
                            : "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  }};

  RunAlertSettings Settings() {
    EXPECT_TRUE(server.Listening());
    SetHttpConnectTo("127.0.0.1", server.Port());
    RunAlertSettings settings;
    settings.web = AlertTarget{"http://ntfy.sh/bikes", "ntfy", ""};
    settings.userAgent = "TestAgent/1.0";
    settings.searchName = "bikes";
    return settings;
  }
};

AlertNews News(std::int32_t added, std::int32_t cheaper) {
  AlertNews news;
  news.searchName = "bikes";
  news.added = added;
  news.cheaper = cheaper;
  for (int i = 0; i < added + cheaper; ++i) news.ads.push_back({"Bike", "100", "Seattle", "http://x.org/1.html"});
  return news;
}

}  // namespace

TEST_F(RunAlertsTest, NewsIsPostedOnceAndNothingElseIs) {
  RunAlertSettings settings = Settings();
  EXPECT_TRUE(SendRunAlerts(settings, News(0, 0), false).empty());
  EXPECT_TRUE(SendRunAlerts(settings, News(3, 0), true).empty());  // the first run: everything is new
  EXPECT_TRUE(server.Requests().empty());

  EXPECT_TRUE(SendRunAlerts(settings, News(0, 1), false).empty());
  settings.onFirstRun = true;
  EXPECT_TRUE(SendRunAlerts(settings, News(3, 0), true).empty());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "POST /bikes HTTP/1.0");
  EXPECT_NE(requests[0].find("\r\nHost: ntfy.sh\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
  const std::string text = AlertMessage(News(0, 1), AlertRoom(settings.web));
  EXPECT_NE(requests[0].find("\r\nContent-Length: " + std::to_string(text.size()) + "\r\n"), std::string::npos);

  // "204 No Content" has taken the message too: nothing waits for the next run.
  noContent = true;
  EXPECT_TRUE(SendRunAlerts(settings, News(1, 0), false).empty());
  EXPECT_TRUE(SendRunAlerts(settings, News(0, 0), false).empty());
  EXPECT_EQ(server.Requests().size(), 3u);
}

// Abort while a mail is under way: a server that greets and then says
// nothing (the mail would wait 10 s for each reply) is left at once.
TEST_F(RunAlertsTest, AbortEndsAMailUnderWay) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> over{false};
  LoopbackServer silent(
      [&over](platform::TcpConnection& client, const std::string&) {
        client.Send("220 mail.example.org ESMTP\r\n");
        while (!over) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      LoopbackServer::Opening::ServerSpeaks);
  ASSERT_TRUE(silent.Listening());
  RunAlertSettings settings;
  settings.mail.to = "me@example.org";
  settings.mail.server = "127.0.0.1:" + std::to_string(silent.Port());
  settings.mail.security = SmtpSecurity::None;
  settings.searchName = "bikes";

  ASSERT_TRUE(BeginSearchRun());
  std::thread abort([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StopSearchRun();
  });
  const Clock::time_point start = Clock::now();
  const std::vector<std::string> failures = SendRunAlerts(settings, News(1, 0), false);
  const auto took = Clock::now() - start;
  abort.join();
  over = true;
  EndSearchRun();
  ASSERT_TRUE(BeginSearchRun());  // a run's Abort is over for the tests after this one
  EndSearchRun();
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("alert not sent: mail: ", 0), 0u) << failures[0];
}

TEST_F(RunAlertsTest, AMessageNotSentIsTriedOnceMoreAtTheNextRunThenDropped) {
  RunAlertSettings settings = Settings();
  refusing = true;
  EXPECT_EQ(SendRunAlerts(settings, News(2, 0), false),
            std::vector<std::string>{"alert not sent: the server answered 500"});
  EXPECT_EQ(SendRunAlerts(settings, News(0, 0), false),
            std::vector<std::string>{"alert not sent: the server answered 500 (given up)"});
  EXPECT_TRUE(SendRunAlerts(settings, News(0, 0), false).empty());  // dropped: not asked again
  EXPECT_EQ(server.Requests().size(), 2u);

  // Waiting, then taken at the next run, before that run's own message.
  EXPECT_EQ(SendRunAlerts(settings, News(1, 0), false).size(), 1u);
  refusing = false;
  EXPECT_TRUE(SendRunAlerts(settings, News(0, 2), false).empty());
  EXPECT_EQ(server.Requests().size(), 5u);

  // No server at all: the run's summary says so, and the watch goes on.
  server.Stop();
  const auto failures = SendRunAlerts(settings, News(1, 0), false);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "alert not sent: no answer");
  // An address taken away drops the message waiting.
  settings.web.url.clear();
  EXPECT_TRUE(SendRunAlerts(settings, News(1, 0), false).empty());
  settings.web.url = "http://ntfy.sh/bikes";
  EXPECT_TRUE(SendRunAlerts(settings, News(0, 0), false).empty());
}
