// The update check against an in-process maker's page.
#include "harvest/update_check.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "core/settings.h"
#include "harvest/http_get.h"
#include "harvest/sites.h"
#include "harvest/worker_runs.h"
#include "support/fake_sites.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"

using namespace vemtrix;
using vemtrix::testing::HeaderValue;
using vemtrix::testing::LoopbackServer;
using vemtrix::testing::RecordingFrontend;
using vemtrix::testing::RequestPath;

namespace {

// The maker's page with the answer set by the test: the whole response.
class MakerPage {
 public:
  MakerPage()
      : server_([this](platform::TcpConnection& client, const std::string&) {
          // The same lock is taken in Answer, so a response is never sent while a test is
          // replacing it.
          std::lock_guard<std::mutex> guard(lock_);
          client.Send(response_);
        }) {
    SetHttpConnectTo("127.0.0.1", server_.Port());
  }
  ~MakerPage() {
    // Clears the connect target before stopping the server, so tests that run later do not try the
    // stopped port.
    SetHttpConnectTo("", 0);
    server_.Stop();
  }
  void Publish(const std::string& version) {
    // The version is put between the two markers that PublishedVersionCode searches for, inside a
    // 200 page.
    Answer("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><p>Latest: " +
           std::string(kVersionStartMarker) + version + std::string(kVersionEndMarker) + "</p></html>");
  }
  void Answer(const std::string& response) {
    std::lock_guard<std::mutex> guard(lock_);
    response_ = response;
  }
  LoopbackServer& Server() { return server_; }

 private:
  std::mutex lock_;
  std::string response_;
  // server_ is declared after lock_ and response_, so both exist before it can run the handler and
  // are destroyed only after it.
  LoopbackServer server_;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // CheckForUpdates lives in the shared AppSettings and one test switches it, so it is set back
  // after every test.
  void TearDown() override { AppSettings().CheckForUpdates = DefaultSettings().CheckForUpdates; }
  MakerPage page;
  RecordingFrontend frontend;
};

}  // namespace

// Versions become whole hundredths: "2.1" reads as 2.10 and gives 210, and a third decimal rounds,
// so 2.105 gives 211.
TEST(UpdateCheckText, ReadsThePublishedVersionAsHundredths) {
  auto page = [](const std::string& between) {
    return "HTTP/1.0 200 OK\r\n\r\n<!--vemclver-->" + between + "<!--endvemclver-->";
  };
  EXPECT_EQ(PublishedVersionCode(page("2.10")), 210);
  EXPECT_EQ(PublishedVersionCode(page("2.11")), 211);
  EXPECT_EQ(PublishedVersionCode(page("2.1")), 210);  // not 2.01
  EXPECT_EQ(PublishedVersionCode(page("2.01")), 201);
  EXPECT_EQ(PublishedVersionCode(page("3")), 300);
  EXPECT_EQ(PublishedVersionCode(page("\r\n  2.11 (beta)")), 211);
  EXPECT_EQ(PublishedVersionCode(page("2.105")), 211);  // rounded to the nearest
  EXPECT_EQ(PublishedVersionCode(page("2.104")), 210);
  EXPECT_EQ(PublishedVersionCode(page("-1.5")), -150);
  // A number too large for an int is held at the largest int instead of wrapping.
  EXPECT_EQ(PublishedVersionCode(page("99999999999999999999.99")), 2147483647);
  // Nothing usable: no number, empty, no start marker.
  EXPECT_EQ(PublishedVersionCode(page("soon")), 0);
  EXPECT_EQ(PublishedVersionCode(page("")), 0);
  // Without the start marker nothing is read, even though a number and the end marker are present.
  EXPECT_EQ(PublishedVersionCode("HTTP/1.0 200 OK\r\n\r\n2.50<!--endvemclver-->"), 0);
  EXPECT_EQ(PublishedVersionCode(""), 0);
  // Without the end marker the rest of the page is read; its leading number counts.
  EXPECT_EQ(PublishedVersionCode("<p><!--vemclver-->2.12</p></html>"), 212);
  // Markers are searched in the whole response, headers included.
  EXPECT_EQ(PublishedVersionCode("HTTP/1.0 200 OK\r\nX-V: <!--vemclver-->4.2<!--endvemclver-->\r\n\r\n"), 420);

  // FormatVersion always writes two decimals, so 5 becomes "0.05" and 1200 becomes "12.00".
  EXPECT_EQ(FormatVersion(211), "2.11");
  EXPECT_EQ(FormatVersion(210), "2.10");
  EXPECT_EQ(FormatVersion(5), "0.05");
  EXPECT_EQ(FormatVersion(1200), "12.00");
  EXPECT_EQ(FormatVersion(-150), "-1.50");
}

// Only a strictly greater code asks: 210 and "2.1" equal the running 210, and 209 is older.
TEST_F(UpdateCheckTest, AsksOnlyWhenThePageAnnouncesANewerVersion) {
  page.Publish("2.10");
  CheckForUpdate(210, AppSettings().UserAgent);
  page.Publish("2.1");
  CheckForUpdate(210, AppSettings().UserAgent);
  page.Publish("2.09");
  CheckForUpdate(210, AppSettings().UserAgent);
  EXPECT_TRUE(frontend.Messages().empty());

  // All three checks reached the page. The Host header keeps the public name even though the
  // connection went to the loopback server.
  auto requests = page.Server().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(RequestPath(requests[0]), "/blog/vemtrix/");
  EXPECT_EQ(HeaderValue(requests[0], "Host"), "www.quillfen.com");

  page.Publish("2.11");
  CheckForUpdate(210, AppSettings().UserAgent);
  auto messages = frontend.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Update Available");
  EXPECT_EQ(messages[0].text, "A new version exists (2.11). Would you like to visit the software's homepage?");
  EXPECT_EQ(messages[0].icon, MessageIcon::Question);
  EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
  // No: nothing is opened. The check never shows its request in the status bar.
  EXPECT_TRUE(frontend.Opened().empty());
  EXPECT_TRUE(frontend.RequestLines().empty());

  // Without a readable version block the program compares against 6.66.
  page.Publish("6.66");
  // 6.66 equals the running 666, so the count stays at one; 6.7 reads as 670, which is newer and
  // adds a second question.
  CheckForUpdate(666, AppSettings().UserAgent);
  EXPECT_EQ(frontend.Messages().size(), 1u);
  page.Publish("6.7");
  CheckForUpdate(666, AppSettings().UserAgent);
  ASSERT_EQ(frontend.Messages().size(), 2u);
  EXPECT_EQ(frontend.Messages()[1].text,
            "A new version exists (6.70). Would you like to visit the software's homepage?");
}

// Answering Yes opens exactly the address that MakerPageAddress returns.
TEST_F(UpdateCheckTest, YesOpensTheProductPage) {
  page.Publish("3.0");
  frontend.AnswerQuestionsWith(MessageAnswer::Yes);
  CheckForUpdate(210, AppSettings().UserAgent);
  ASSERT_EQ(frontend.Messages().size(), 1u);
  EXPECT_EQ(frontend.Opened(), std::vector<std::string>{"http://www.quillfen.com/blog/vemtrix/"});
  EXPECT_EQ(MakerPageAddress(), "http://www.quillfen.com/blog/vemtrix/");
}

TEST_F(UpdateCheckTest, FollowsOneRedirectToThePage) {
  // The first path answers with a 302; the path it points to serves 2.20. The two recorded
  // requests show the redirect was followed once.
  LoopbackServer moved([](platform::TcpConnection& client, const std::string& request) {
    if (RequestPath(request) == "/blog/vemtrix/") {
      client.Send("HTTP/1.0 302 Found\r\nLocation: http://www.quillfen.com/blog/vemtrix-2/\r\n\r\n");
    } else {
      client.Send("HTTP/1.0 200 OK\r\n\r\n<!--vemclver-->2.20<!--endvemclver-->");
    }
  });
  // Overrides the target set by the fixture's page, whose destructor clears it at the end of the
  // test.
  SetHttpConnectTo("127.0.0.1", moved.Port());
  CheckForUpdate(210, AppSettings().UserAgent);
  ASSERT_EQ(moved.Requests().size(), 2u);
  ASSERT_EQ(frontend.Messages().size(), 1u);
  EXPECT_NE(frontend.Messages()[0].text.find("(2.20)"), std::string::npos);
}

TEST_F(UpdateCheckTest, FailuresAndPagesWithoutAVersionAskNothing) {
  const char* answers[] = {
      "HTTP/1.0 200 OK\r\n\r\n<html>A new version 9.99 is out</html>",  // no markers
      "HTTP/1.0 404 Not Found\r\n\r\n<html>Not here</html>",
      "HTTP/1.0 200 OK\r\n\r\n<!--vemclver--><!--endvemclver-->",         // empty between them
      "HTTP/1.0 200 OK\r\n\r\n<!--vemclver-->coming soon<!--endvemclver-->",
      "",                                                                   // closed without a word
  };
  for (const char* answer : answers) {
    page.Answer(answer);
    CheckForUpdate(210, AppSettings().UserAgent);
  }
  // One request per answer shows that each check did ask, so the silence comes from the answers
  // and not from skipped checks.
  EXPECT_EQ(page.Server().Requests().size(), std::size(answers));
  // Nobody listening at all.
  platform::TcpListener closed;
  // Listening on port 0 takes a free port. Closing it at once leaves a port where the connection
  // is refused.
  ASSERT_TRUE(closed.Listen(0));
  int port = closed.Port();
  closed.Close();
  SetHttpConnectTo("127.0.0.1", port);
  CheckForUpdate(210, AppSettings().UserAgent);
  EXPECT_TRUE(frontend.Messages().empty());
}

TEST_F(UpdateCheckTest, RunsOnItsOwnThreadOnlyWhenSwitchedOn) {
  page.Publish("2.11");
  AppSettings().CheckForUpdates = 0;
  // With the setting off, no thread starts. The short sleep gives any stray request time to arrive
  // before the server's log is checked.
  EXPECT_FALSE(StartUpdateCheck(210));
  platform::SleepMs(100);
  EXPECT_TRUE(page.Server().Requests().empty());

  AppSettings().CheckForUpdates = 1;
  ASSERT_TRUE(StartUpdateCheck(210));
  // The check runs on a worker thread, so the test waits up to ten seconds for it before reading
  // the request and the message.
  ASSERT_TRUE(WaitForWorkThreads(10000));
  EXPECT_EQ(page.Server().Requests().size(), 1u);
  ASSERT_EQ(frontend.Messages().size(), 1u);
  EXPECT_NE(frontend.Messages()[0].text.find("(2.11)"), std::string::npos);
}
