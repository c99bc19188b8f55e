// HttpGet against an in-process loopback server (natively and under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/settings.h"
#include "harvest/http_get.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"
#include "support/web_page.h"

using vemtrix::test::Page;

using namespace vemtrix;
using vemtrix::testing::LoopbackServer;
using vemtrix::testing::RecordingFrontend;

namespace {

const std::string kAgent = kDefaultUserAgent;

// Every request goes to the loopback server while the Page still names the host, so the Host
// header keeps the site's name; TearDown's empty address and zero port restore normal name lookup,
// which the unreachable-server test relies on.
class HttpGetTest : public ::testing::Test {
 protected:
  void TearDown() override { SetHttpConnectTo("", 0); }
  void Route(LoopbackServer& server) {
    // A server that could not bind has no port to route to, so the failure is recorded before
    // SetHttpConnectTo gets a meaningless port.
    ASSERT_TRUE(server.Listening());
    SetHttpConnectTo("127.0.0.1", server.Port());
  }
};

// Builds a full response of exactly size bytes, header included: the header takes 44 bytes, so
// PageOf(5000) adds 4956 letters cycling a to z. A size under 44 returns the header alone, longer
// than asked.
std::string PageOf(std::size_t size) {
  std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
  for (std::size_t i = 0; page.size() < size; ++i) page += static_cast<char>('a' + i % 26);
  return page;
}

// Answers by request path: the first line's second word.
std::string PathOf(const std::string& request) {
  // Takes the text between the first and second spaces, so "GET /x?y=1 HTTP/1.0" gives "/x?y=1";
  // the fragment and Host are not part of it.
  std::size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

}  // namespace

TEST_F(HttpGetTest, SendsTheFiveLinesAndReadsUntilClose) {
  const std::string page = PageOf(100000);  // many 4096-byte reads
  // Answer sends the same fixed page to every request and then closes, so reading until close gets
  // all of it.
  LoopbackServer server(LoopbackServer::Answer(page));
  Route(server);
  RecordingFrontend frontend;
  // Both counters are shared by the whole process, so the test compares deltas rather than
  // absolute values.
  std::uint32_t before = BytesThisRun;
  std::int64_t superBefore = AppSettings().SuperBytes;

  std::string response = HttpGet(Page("sfbay.craigslist.org", "/search/sss?query=a+b&format=rss"),
                                 HttpRedirect::Follow, HttpDisplay::StatusBar, "TestAgent/1.0");

  EXPECT_EQ(response, page);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            "GET /search/sss?query=a+b&format=rss HTTP/1.0\r\n"
            "Host: sfbay.craigslist.org\r\n"
            "User-Agent: TestAgent/1.0\r\n"
            "Accept-Language: en-us\r\n"
            "\r\n");
  // With the status-bar display the frontend gets one line naming the full address, rebuilt from
  // host and path with the query intact.
  EXPECT_EQ(frontend.RequestLines(),
            std::vector<std::string>{"Get: http://sfbay.craigslist.org/search/sss?query=a+b&format=rss"});
  EXPECT_EQ(BytesThisRun - before, page.size());
  ASSERT_EQ(frontend.BytesShown().size(), 1u);
  // The frontend is shown the run's running total after the download, not this page's size alone.
  EXPECT_EQ(frontend.BytesShown()[0], BytesThisRun.load());
  EXPECT_EQ(AppSettings().SuperBytes - superBefore, static_cast<std::int64_t>(page.size()));
}

TEST_F(HttpGetTest, WithoutStatusOnlyTheLifetimeCounterGrows) {
  LoopbackServer server(LoopbackServer::Answer("HTTP/1.0 200 OK\r\n\r\nversion 2.11"));
  Route(server);
  RecordingFrontend frontend;
  std::uint32_t before = BytesThisRun;
  std::int64_t superBefore = AppSettings().SuperBytes;

  // Quiet leaves the run counter and frontend untouched, yet the lifetime SuperBytes counter still
  // grows by the response size.
  std::string response = HttpGet(Page("www.vemtrix.com", "/version"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent);

  EXPECT_EQ(response, "HTTP/1.0 200 OK\r\n\r\nversion 2.11");
  EXPECT_EQ(BytesThisRun.load(), before);
  EXPECT_TRUE(frontend.RequestLines().empty());
  EXPECT_TRUE(frontend.BytesShown().empty());
  EXPECT_EQ(AppSettings().SuperBytes - superBefore, static_cast<std::int64_t>(response.size()));
}

TEST_F(HttpGetTest, ASilentServerEndsTheReadWithWhatArrived) {
  // After the partial answer the server blocks in Receive, so the connection stays open and only
  // the client's silence timeout can end the read.
  LoopbackServer server([](platform::TcpConnection& client, const std::string&) {
    client.Send("HTTP/1.0 200 OK\r\n\r\npartial");
    char buffer[16];
    client.Receive(buffer, sizeof buffer);  // until the client gives up
  });
  Route(server);
  auto start = std::chrono::steady_clock::now();
  HttpOutcome outcome;
  std::string response =
      HttpGet(Page("toronto.kijiji.ca", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(response, "HTTP/1.0 200 OK\r\n\r\npartial");
  // Without a Content-Length nothing says the page is incomplete.
  EXPECT_EQ(outcome.end, HttpReadEnd::Silence);
  EXPECT_FALSE(HttpFailed(outcome));
  // The silence timeout falls between five and nine seconds; a read that ended early or hung would
  // fall outside.
  EXPECT_GE(spent, std::chrono::milliseconds(5000));
  EXPECT_LT(spent, std::chrono::milliseconds(9000));
}

TEST_F(HttpGetTest, FollowsOneRedirectButNotASecond) {
  // Two redirects in a chain: /first moves to another craigslist host, /second moves again.
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    std::string path = PathOf(request);
    if (path == "/first") client.Send("HTTP/1.0 302 Found\r\nLocation: http://other.craigslist.org/second\r\n\r\n");
    else if (path == "/second") client.Send("HTTP/1.0 302 Found\r\nLocation: http://third.craigslist.org/third\r\n\r\n");
    else client.Send("HTTP/1.0 200 OK\r\n\r\nthe end");
  });
  Route(server);
  std::int64_t superBefore = AppSettings().SuperBytes;

  std::string response = HttpGet(Page("first.craigslist.org", "/first"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent);

  // The first redirect is followed; the second comes back as the response, so "the end" is never
  // requested.
  EXPECT_EQ(response, "HTTP/1.0 302 Found\r\nLocation: http://third.craigslist.org/third\r\n\r\n");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The followed request carries the new host in its Host header, even though the connection still
  // reaches the loopback server.
  EXPECT_NE(requests[1].find("GET /second HTTP/1.0\r\nHost: other.craigslist.org\r\n"), std::string::npos);
  // Both responses are counted.
  EXPECT_EQ(AppSettings().SuperBytes - superBefore,
            static_cast<std::int64_t>(response.size() + std::string("HTTP/1.0 302 Found\r\nLocation: http://other.craigslist.org/second\r\n\r\n").size()));

  // Without following, the redirect itself comes back.
  response = HttpGet(Page("first.craigslist.org", "/first"), HttpRedirect::Return, HttpDisplay::Quiet, kAgent);
  EXPECT_EQ(response, "HTTP/1.0 302 Found\r\nLocation: http://other.craigslist.org/second\r\n\r\n");
}

// Only a redirect's status line with a Location in its header block
// redirects, and only to the same host or another of the same site: a page
// naming "302 Found" and a Location is a page, and a hostile Location (another
// domain, an address, injected header lines) is left as a redirect.
TEST_F(HttpGetTest, OnlyARedirectToTheSitesOwnHostIsFollowed) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    const std::string path = PathOf(request);
    if (path == "/article") {
      // A 200 whose body merely contains "302 Found" and a Location line must stay a page.
      client.Send("HTTP/1.0 200 OK\r\n\r\n<title>302 Found</title>\r\nLocation: http://seattle.craigslist.org/moved\r\n");
    } else if (path == "/away") {
      // The host starts with the site's name but belongs to another domain.
      client.Send("HTTP/1.0 302 Found\r\nLocation: http://seattle.craigslist.org.attacker.example/x\r\n\r\n");
    } else if (path == "/lan") {
      client.Send("HTTP/1.0 307 Temporary Redirect\r\nLocation: http://127.0.0.1/admin\r\n\r\n");
    } else if (path == "/inject") {
      // A bare line feed inside the Location value would smuggle in another header line.
      client.Send("HTTP/1.0 302 Found\r\nLocation: http://seattle.craigslist.org/a\nX-Injected: 1\r\n\r\n");
    } else if (path == "/city") {
      client.Send("HTTP/1.0 303 See Other\r\nlocation: http://www.craigslist.org/search/bik\r\n\r\n");
    } else {
      client.Send("HTTP/1.0 200 OK\r\n\r\nmoved page");
    }
  });
  Route(server);
  auto get = [](const std::string& path, HttpOutcome& outcome) {
    return HttpGet(Page("seattle.craigslist.org", path), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  };
  HttpOutcome outcome;
  EXPECT_NE(get("/article", outcome).find("<title>302 Found</title>"), std::string::npos);
  EXPECT_FALSE(HttpFailed(outcome));
  for (const char* path : {"/away", "/lan", "/inject"}) {
    get(path, outcome);
    EXPECT_EQ(HttpFailure(outcome), "redirect left over") << path;
  }
  EXPECT_EQ(get("/city", outcome), "HTTP/1.0 200 OK\r\n\r\nmoved page");
  const auto requests = server.Requests();
  // Six requests: one for each of the five paths plus the followed /search/bik, which is therefore
  // the last.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_NE(requests[5].find("GET /search/bik HTTP/1.0\r\nHost: www.craigslist.org\r\n"), std::string::npos);
  // A path holding a line break is never sent.
  EXPECT_EQ(HttpGet(Page("seattle.craigslist.org", "/x\r\nPOST /y"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent), "");
  EXPECT_EQ(server.Requests().size(), 6u);
}

// Redirects as HTTP has them: a relative Location is read against the
// address asked, then judged as any other; a host that only looks like the
// site's, or the site's on another port, is never asked. The request line
// holds the path and query only.
TEST_F(HttpGetTest, RedirectsAreReadAgainstTheAddressAskedAndGoToTheSitesOwnHostsOnly) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    const std::string path = PathOf(request);
    // Each pair maps a requested path to the Location it answers with; any other path gets the
    // final page.
    const std::pair<const char*, const char*> moves[] = {
        {"/tk", "http://router.craigslist.tk/router/apply.cgi?reboot=1"},
        {"/zz", "http://x.craigslist.zz/"},
        {"/port", "http://seattle.craigslist.org:8081/x"},
        {"/script", "javascript:alert(1)"},
        {"/caps", "http://WWW.Craigslist.ORG/moved"},
        {"/rel", "/view/d/x/TOKEN#photos"},
        {"/dir/page", "other?x=1"},
    };
    for (const auto& [from, to] : moves) {
      if (path == from) {
        client.Send(std::string("HTTP/1.0 302 Found\r\nLocation: ") + to + "\r\n\r\n");
        return;
      }
    }
    client.Send("HTTP/1.0 200 OK\r\n\r\nmoved page");
  });
  Route(server);
  HttpOutcome outcome;
  for (const char* path : {"/tk", "/zz", "/port", "/script"}) {
    HttpGet(Page("seattle.craigslist.org", path), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
    EXPECT_EQ(HttpFailure(outcome), "redirect left over") << path;
  }
  // None of the four bad targets (other top-level domains, another port, a script scheme) was
  // asked, so only the four originals reached the server.
  EXPECT_EQ(server.Requests().size(), 4u);
  // Host case is ignored; a relative path resolves against the asked address's directory;
  // fragments are dropped from both Location and asked path.
  for (const char* path : {"/caps", "/rel", "/dir/page", "/anchor#top"}) {
    EXPECT_EQ(HttpGet(Page("seattle.craigslist.org", path), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome),
              "HTTP/1.0 200 OK\r\n\r\nmoved page")
        << path;
    EXPECT_FALSE(HttpFailed(outcome)) << path;
  }
  const auto requests = server.Requests();
  // Eleven requests: the four refused, two each for /caps, /rel and /dir/page, and one for
  // /anchor#top, which is not a redirect.
  ASSERT_EQ(requests.size(), 11u);
  // Keeps only the request line and Host, cutting at User-Agent.
  const auto lines = [&](std::size_t at) { return requests[at].substr(0, requests[at].find("\r\nUser-Agent")); };
  // The host is sent with the case the Location gave it.
  EXPECT_EQ(lines(5), "GET /moved HTTP/1.0\r\nHost: WWW.Craigslist.ORG");
  EXPECT_EQ(lines(7), "GET /view/d/x/TOKEN HTTP/1.0\r\nHost: seattle.craigslist.org");
  // "other?x=1" asked from /dir/page resolves to /dir/other?x=1.
  EXPECT_EQ(lines(9), "GET /dir/other?x=1 HTTP/1.0\r\nHost: seattle.craigslist.org");
  EXPECT_EQ(lines(10), "GET /anchor HTTP/1.0\r\nHost: seattle.craigslist.org");
}

TEST_F(HttpGetTest, UnreachableServersGiveAnEmptyResponse) {
  int closedPort = 0;
  {
    // Port 0 lets the system choose a free port; the listener closes at the end of the block, so
    // connecting there is refused.
    platform::TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    closedPort = listener.Port();
  }
  SetHttpConnectTo("127.0.0.1", closedPort);
  EXPECT_EQ(HttpGet(Page("refused.host", "/"), HttpRedirect::Follow, HttpDisplay::StatusBar, kAgent), "");

  SetHttpConnectTo("", 0);
  HttpOutcome unknown;
  // The .invalid top-level domain is reserved and never resolves, so the failure is classified as
  // HostNotFound rather than a connection problem.
  EXPECT_EQ(HttpGet(Page("no-such-host.invalid", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &unknown), "");
  EXPECT_EQ(HttpFailureOf(unknown).kind, FailureKind::HostNotFound) << "a name that does not resolve is told apart";
  EXPECT_EQ(HttpGet(Page("", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent), "");

  // A server that closes without answering.
  LoopbackServer server([](platform::TcpConnection&, const std::string&) {});
  Route(server);
  EXPECT_EQ(HttpGet(Page("quiet.host", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent), "");
}

TEST_F(HttpGetTest, AHugeAnswerIsCutAtTheLimit) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string&) {
    std::string block(1 << 20, 'x');
    // Forty 1 MiB blocks; sending stops once the client has stopped reading and closed.
    for (int i = 0; i < 40; ++i) {
      if (!client.Send(block)) break;
    }
  });
  Route(server);
  HttpOutcome outcome;
  std::string response = HttpGet(Page("huge.host", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  // The response is cut at exactly the built-in limit and reported as too large.
  EXPECT_EQ(response.size(), kHttpMaxResponseBytes);
  EXPECT_EQ(outcome.end, HttpReadEnd::SizeCap);
  EXPECT_EQ(HttpFailure(outcome), "too large");

  // A caller's own limit, and a page of exactly that size.
  response = HttpGet(Page("huge.host", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome, 5000);
  EXPECT_EQ(response.size(), 5000u);
  EXPECT_EQ(outcome.end, HttpReadEnd::SizeCap);
  LoopbackServer exact(LoopbackServer::Answer(PageOf(5000)));
  Route(exact);
  // A page of exactly the limit followed by a close is complete, not a size-cap failure.
  response = HttpGet(Page("exact.host", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome, 5000);
  EXPECT_EQ(response.size(), 5000u);
  EXPECT_FALSE(HttpFailed(outcome));
}

// What comes back beside the response, and which downloads count as failed
// attempts: server errors, a redirect after the one followed, a body shorter
// than its Content-Length, a refusal (403); other error pages (4xx) are pages.
TEST_F(HttpGetTest, TellsHowEachDownloadWent) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    std::string path = PathOf(request);
    // A lowercase "length" and two spaces still parse, and the five-byte body matches it.
    if (path == "/ok") client.Send("HTTP/1.0 200 OK\r\nContent-length:  5\r\n\r\nhello");
    else if (path == "/500") client.Send("HTTP/1.1 500 Internal Server Error\r\n\r\n<h1>Sorry</h1>");
    else if (path == "/404") client.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found");
    else if (path == "/403") client.Send("HTTP/1.0 403 Forbidden\r\n\r\nYour request has been blocked.");
    else if (path == "/short") client.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..");
    else if (path == "/onebyte") client.Send("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nhello");
    else if (path == "/head") client.Send("HTTP/1.0 200 OK\r\nContent-Ty");
    else if (path == "/bare") client.Send("no status line at all");
    else if (path == "/once") client.Send("HTTP/1.0 302 Found\r\nLocation: http://b.kijiji.ca/ok\r\n\r\n");
    else if (path == "/twice") client.Send("HTTP/1.0 302 Found\r\nLocation: http://b.kijiji.ca/once\r\n\r\n");
    else if (path == "/moved") client.Send("HTTP/1.0 301 Moved Permanently\r\nLocation: http://b.example/ok\r\n\r\n");
  });
  Route(server);
  auto get = [](const std::string& path, HttpRedirect redirect = HttpRedirect::Follow) {
    HttpOutcome outcome;
    // Presetting -1 shows HttpGet writes the status itself, as the 0 for /bare confirms.
    outcome.status = -1;
    HttpGet(Page("a.kijiji.ca", path), redirect, HttpDisplay::Quiet, kAgent, &outcome);
    return outcome;
  };

  HttpOutcome outcome = get("/ok");
  EXPECT_EQ(outcome.end, HttpReadEnd::Closed);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(HttpFailure(outcome), "");
  EXPECT_EQ(HttpFailure(get("/500")), "server error 500");
  outcome = get("/404");
  EXPECT_EQ(outcome.status, 404);
  EXPECT_FALSE(HttpFailed(outcome));
  EXPECT_EQ(HttpFailure(get("/403")), "blocked by the site (403)");  // a refusal is no page
  EXPECT_EQ(HttpFailure(get("/short")), "page cut short");
  EXPECT_TRUE(HttpFailed(get("/onebyte")));  // one byte short is short; "/ok" is exactly as long
  EXPECT_EQ(HttpFailure(get("/head")), "page cut short");
  outcome = get("/bare");  // not HTTP: nothing to hold it to
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(HttpFailed(outcome));
  // /nothing matches no branch, so the server closes without sending anything.
  EXPECT_EQ(HttpFailure(get("/nothing")), "no answer");

  // One redirect is followed; one left after it fails the download, but a
  // redirect asked for (not followed) is what the caller wanted.
  outcome = get("/once");
  EXPECT_EQ(outcome.status, 200);
  EXPECT_FALSE(HttpFailed(outcome));
  EXPECT_EQ(HttpFailure(get("/twice")), "redirect left over");
  EXPECT_EQ(HttpFailure(get("/moved")), "redirect left over");
  // With Return the 302 is the wanted answer and counts as no failure.
  outcome = get("/twice", HttpRedirect::Return);
  EXPECT_EQ(outcome.status, 302);
  EXPECT_FALSE(HttpFailed(outcome));
}

TEST_F(HttpGetTest, ASlowPageEndsAtTheTimeCap) {
  LoopbackServer server([](platform::TcpConnection& client, const std::string&) {
    client.Send("HTTP/1.0 200 OK\r\n\r\n");
    // Thirty drips 100 ms apart take about three seconds, well past the one-second cap set below.
    for (int i = 0; i < 30 && client.Send("drip "); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  Route(server);
  // The cap is global; it is reset to 0 before the assertions so a failing check cannot leave it
  // set for later tests.
  SetHttpTimeCap(1000);
  auto start = std::chrono::steady_clock::now();
  HttpOutcome outcome;
  std::string response = HttpGet(Page("slow.host", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  auto spent = std::chrono::steady_clock::now() - start;
  SetHttpTimeCap(0);
  EXPECT_EQ(outcome.end, HttpReadEnd::TimeCap);
  EXPECT_EQ(HttpFailure(outcome), "took too long");
  // What arrived before the cap, at least the status line and blank line, is kept in the response.
  EXPECT_EQ(response.compare(0, 19, "HTTP/1.0 200 OK\r\n\r\n"), 0);
  EXPECT_LT(spent, std::chrono::milliseconds(2500));
}
