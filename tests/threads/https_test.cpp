// Downloads over TLS against the site simulator, whose certificates come from
// a CA this test makes and trusts for itself only (SSL_CERT_FILE).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/settings.h"
#include "harvest/http_get.h"
#include "harvest/query_site.h"
#include "support/loopback_server.h"
#include "support/simulator_process.h"
#include "support/test_folder.h"
#include "support/web_page.h"

using vemtrix::test::Page;

using namespace vemtrix;
using vemtrix::testing::LoopbackServer;
using vemtrix::testing::SimulatorProcess;

namespace {

const std::string kAgent = kDefaultUserAgent;
const std::string kPath = "/search/bik?query=bike&format=rss";

class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(platform::ProgramDirectory() + "test-tmp/https-ca-" + std::to_string(getpid()) + "/");
    platform::CreateFolder(*folder_);
    made_ = vemtrix::testing::MakeTestCertificates(*folder_, "*.craigslist.org,www.quillfen.com");
    setenv("SSL_CERT_FILE", (*folder_ + "ca.pem").c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("SSL_CERT_FILE");
    delete folder_;
  }
  void SetUp() override { ASSERT_TRUE(made_) << "openssl could not make the test certificates"; }
  void TearDown() override { SetHttpConnectTo("", 0); }

  // Starts the simulator with the certificate of kind and routes every
  // download to it.
  void Serve(SimulatorProcess& sim, const std::string& kind, std::vector<std::string> extra = {}) {
    ASSERT_TRUE(sim.Start(std::move(extra), *folder_ + kind + ".pem", *folder_ + kind + ".key"));
    SetHttpConnectTo("127.0.0.1", sim.Port(), sim.TlsPort());
  }

  static std::string* folder_;
  static bool made_;
};

std::string* HttpsTest::folder_ = nullptr;
bool HttpsTest::made_ = false;

std::string Body(const std::string& response) {
  const std::size_t at = response.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : response.substr(at + 4);
}

}  // namespace

// The same request, byte for byte, inside TLS; the same page back; the host
// name sent for SNI.
TEST_F(HttpsTest, AGoodCertificateGivesThePageThePlainRequestGives) {
  SimulatorProcess sim;
  Serve(sim, "good");
  HttpOutcome plainOutcome, secureOutcome;
  const std::string plain = HttpGet(Page("sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent,
                                    &plainOutcome);
  const std::string secure = HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet,
                                     kAgent, &secureOutcome);
  EXPECT_EQ(HttpFailure(secureOutcome), "");
  EXPECT_EQ(secureOutcome.status, 200);
  EXPECT_EQ(secureOutcome.end, HttpReadEnd::Closed);
  ASSERT_FALSE(Body(plain).empty());
  EXPECT_EQ(Body(secure), Body(plain));

  const std::string log = sim.Control("/__sim/log");
  const std::string request = "GET " + kPath + " HTTP/1.0\\r\\nHost: sfbay.craigslist.org\\r\\nUser-Agent: " + kAgent +
                              "\\r\\nAccept-Language: en-us\\r\\n\\r\\n";
  const std::size_t first = log.find(request);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(request, first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("\"tls\": true, \"server_name\": \"sfbay.craigslist.org\""), std::string::npos) << log;

  // A port in the address is the port connected to (here the simulator's
  // own TLS port, no override) and part of the Host header.
  SetHttpConnectTo("", 0);
  HttpOutcome withPort;
  const std::string own = "https://localhost:" + std::to_string(sim.TlsPort());
  HttpGet(Page(own, "/"), HttpRedirect::Return, HttpDisplay::Quiet, kAgent, &withPort);
  EXPECT_EQ(withPort.tls, platform::TlsCheck::OtherHost);  // the certificate names no "localhost"
}

// Each bad certificate fails the download with its reason, before anything
// is sent; every one is a failed attempt to its callers.
TEST_F(HttpsTest, BadCertificatesFailWithTheirReasonAndNothingIsSent) {
  const struct {
    const char* kind;
    const char* reason;
  } cases[] = {{"self-signed", "certificate not trusted"},
               {"expired", "certificate expired"},
               {"other-host", "certificate for another host"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    SimulatorProcess sim;
    Serve(sim, c.kind);
    HttpOutcome outcome;
    const std::string response = HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow,
                                         HttpDisplay::Quiet, kAgent, &outcome);
    EXPECT_EQ(response, "");
    EXPECT_EQ(HttpFailure(outcome), c.reason);
    // The search reads it as a failed download (-1), to be retried.
    AdLists ads(100);
    QueryOptions options;
    options.UserAgent = kAgent;
    EXPECT_EQ(QuerySite("bike", "https://sfbay.craigslist.org/", "bik", options, ads, &outcome), -1);
    EXPECT_EQ(sim.Control("/__sim/log"), "[]\n");
  }
  // A good certificate is still refused when the client does not trust its CA.
  SimulatorProcess sim;
  Serve(sim, "good");
  setenv("SSL_CERT_FILE", "/nonexistent/bundle.pem", 1);
  HttpOutcome outcome;
  HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  setenv("SSL_CERT_FILE", (*folder_ + "ca.pem").c_str(), 1);
  EXPECT_EQ(HttpFailure(outcome), "certificate not trusted");
}

// A server that takes the client's hello and then leaves, or answers it with
// a piece of a handshake and goes: a failed attempt, at once.
TEST_F(HttpsTest, AServerThatStopsMidHandshakeIsAFailedAttempt) {
  platform::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  platform::Thread server;
  server.Start([&listener] {
    for (int i = 0; i < 2; ++i) {
      platform::TcpConnection client;
      if (!listener.Accept(client, 5000)) return;
      char hello[4096];
      client.Receive(hello, sizeof hello);
      if (i == 1) client.Send(std::string("\x16\x03\x03\x00\x40\x02\x00\x00\x3c\x03\x03", 11));
    }
  });
  SetHttpConnectTo("127.0.0.1", 1, listener.Port());
  for (int i = 0; i < 2; ++i) {
    const auto started = std::chrono::steady_clock::now();
    HttpOutcome outcome;
    EXPECT_EQ(HttpGet(Page("https://sfbay.craigslist.org", "/"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome),
              "");
    EXPECT_EQ(HttpFailure(outcome), "no secure connection");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  }
  server.Join();
}

// A site that moved to https answers plain requests with a 301 to https: the
// download follows it, also where redirects are not followed, and a 302 the
// page itself sends is still followed once, as over plain http.
TEST_F(HttpsTest, AnHttpsOnlySiteIsReachedFromPlainAddresses) {
  SimulatorProcess sim;
  Serve(sim, "good", {"--https-only"});
  HttpOutcome outcome;
  std::string response =
      HttpGet(Page("sfbay.craigslist.org", kPath), HttpRedirect::Return, HttpDisplay::Quiet, kAgent, &outcome);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(HttpFailure(outcome), "");

  // The page's own redirect (302 to http://, itself moved to https).
  sim.Control("/__sim/fault?mode=redirect1&count=1");
  response = HttpGet(Page("sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(HttpFailure(outcome), "");
  // Two of its own redirects are one too many, as over plain http.
  sim.Control("/__sim/fault?mode=redirect2&count=1");
  HttpGet(Page("sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  EXPECT_EQ(HttpFailure(outcome), "redirect left over");

  // The search gives what it gives over plain http.
  AdLists secureAds(1000), plainAds(1000);
  QueryOptions options;
  options.UserAgent = kAgent;
  EXPECT_GT(QuerySite("bike", "http://sfbay.craigslist.org/", "bik", options, secureAds, &outcome), 0);
  SimulatorProcess plainSim;
  ASSERT_TRUE(plainSim.Start({}));
  SetHttpConnectTo("127.0.0.1", plainSim.Port());
  EXPECT_EQ(QuerySite("bike", "sfbay.craigslist.org", "bik", options, plainAds, &outcome),
            static_cast<int>(secureAds.Count()));
  EXPECT_EQ(plainAds.links, secureAds.links);
}

// A redirect to https of the same host is the one redirect followed, and
// only where redirects are followed; one to another domain is not, and https
// never goes back to http.
TEST_F(HttpsTest, ARedirectFollowedStaysOnTheHostOrGoesToHttps) {
  SimulatorProcess sim;
  Serve(sim, "good");
  const std::string moved = "HTTP/1.0 301 Moved Permanently\r\nlocation:  https://www.quillfen.com/blog/vemtrix/\r\n\r\n";
  LoopbackServer old(LoopbackServer::Answer(moved));
  ASSERT_TRUE(old.Listening());
  SetHttpConnectTo("127.0.0.1", old.Port(), sim.TlsPort());
  HttpOutcome outcome;
  std::string response = HttpGet(Page("www.quillfen.com", "/vemtrix"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_NE(response.find("Newest version"), std::string::npos) << response;
  EXPECT_EQ(HttpGet(Page("www.quillfen.com", "/vemtrix"), HttpRedirect::Return, HttpDisplay::Quiet, kAgent), moved);
  EXPECT_EQ(HttpGet(Page("old.example", "/vemtrix"), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome), moved);
  EXPECT_EQ(HttpFailure(outcome), "redirect left over");

}

// A page that came over https is never replaced by one over http: a
// redirect from https to http (the same host) is left as it is.
TEST_F(HttpsTest, HttpsNeverRedirectsToHttp) {
  SimulatorProcess sim;
  Serve(sim, "good", {"--fault", "redirect1"});
  HttpOutcome outcome;
  HttpGet(Page("https://sfbay.craigslist.org", "/search/bik?query=lamp&format=rss"), HttpRedirect::Follow, HttpDisplay::Quiet,
          kAgent, &outcome);
  EXPECT_EQ(outcome.status, 302);
  EXPECT_EQ(HttpFailure(outcome), "redirect left over");
  // The same redirect over plain http is followed.
  const std::string page = HttpGet(Page("sfbay.craigslist.org", "/search/bik?query=lamp&format=rss"), HttpRedirect::Follow,
                                   HttpDisplay::Quiet, kAgent, &outcome);
  EXPECT_EQ(outcome.status, 200) << page;
}

// A stream cut or broken mid-page is no whole page: one that ends without
// TLS's close notice and without a Content-Length its body meets is cut
// short, a record that fails its check is no secure connection. Without the
// notice but with the Content-Length met, and with the notice, it is whole.
TEST_F(HttpsTest, ACutOrBrokenStreamIsNoWholePage) {
  SimulatorProcess sim;
  Serve(sim, "good");
  HttpOutcome outcome;
  const std::string whole =
      Body(HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome));
  EXPECT_EQ(outcome.end, HttpReadEnd::Closed);
  EXPECT_EQ(HttpFailure(outcome), "");
  const struct {
    const char* mode;
    const char* reason;
  } cases[] = {{"tls-cut", "page cut short"},
               {"tls-halfrecord", "page cut short"},
               {"tls-bogus", "no secure connection"},
               {"tls-noclose", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    sim.Control(std::string("/__sim/fault?count=1&mode=") + c.mode);
    const std::string body = Body(
        HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome));
    EXPECT_EQ(HttpFailure(outcome), c.reason);
    if (*c.reason == '\0') {
      EXPECT_EQ(body, whole);
    } else {
      EXPECT_EQ(body, whole.substr(0, body.size()));  // the half that came
      EXPECT_LT(body.size(), whole.size());
    }
  }
}

// The time cap covers the handshake: a server that drips it a byte a second
// ends at the cap. A stop request ends a download within about 100 ms, in
// the handshake or while the page's records come slowly.
TEST_F(HttpsTest, TheCapAndAStopEndADrippingServer) {
  using Clock = std::chrono::steady_clock;
  SimulatorProcess sim;
  Serve(sim, "good");
  sim.Control("/__sim/fault?mode=tls-drip&ms=1000&bytes=1&count=1");
  SetHttpTimeCap(1000);
  Clock::time_point started = Clock::now();
  HttpOutcome outcome;
  EXPECT_EQ(HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome),
            "");
  SetHttpTimeCap(0);
  EXPECT_EQ(outcome.end, HttpReadEnd::TimeCap);
  EXPECT_EQ(HttpFailure(outcome), "took too long");
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(3000));

  for (const char* rule : {"mode=tls-drip&ms=1000&bytes=1&count=1", "mode=drip&ms=3000&bytes=400&count=1"}) {
    SCOPED_TRACE(rule);
    sim.Control(std::string("/__sim/fault?") + rule);
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> stoppedAt{0};
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      stoppedAt = Clock::now().time_since_epoch().count();
      stop = true;
    });
    HttpGet(Page("https://sfbay.craigslist.org", kPath), HttpRedirect::Follow, HttpDisplay::Quiet, kAgent, &outcome,
            kHttpMaxResponseBytes, [&stop] { return stop.load(); });
    const Clock::time_point ended = Clock::now();
    user.join();
    EXPECT_EQ(outcome.end, HttpReadEnd::Stopped);
    EXPECT_EQ(HttpFailure(outcome), "stopped");
    EXPECT_LT(ended - Clock::time_point(Clock::duration(stoppedAt.load())), std::chrono::milliseconds(1500));
  }
}
