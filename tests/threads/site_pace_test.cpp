// The pace of Kijiji's site of today: requests one at a time and spaced,
// whatever the number of threads asking, and a 429 waited out without a
// failed attempt; other hosts and the layout of 2009 are not held back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogs/catalog_files.h"
#include "commands/search_commands.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "harvest/deep_scan.h"
#include "harvest/search_run.h"
#include "harvest/site_pace.h"
#include "harvest/sites.h"
#include "harvest/worker_runs.h"
#include "support/loopback_server.h"
#include "support/recording_frontend.h"
#include "support/simulator_process.h"
#include "support/web_page.h"

using vemtrix::test::Page;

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

// Every site read at layout, at a pace setting of paceMs.
QueryOptions Read(int layout, int paceMs) {
  QueryOptions options;
  options.CLLayout = options.KJLayout = layout;
  options.KijijiPaceMs = paceMs;
  return options;
}

TEST_F(SitePaceTest, OnlyTodaysKijijiHostIsPaced) {
  EXPECT_EQ(RequestPaceMs(Page("https://www.kijiji.ca", ""), Read(kLayout2026, 2500)), 2500);
  EXPECT_EQ(RequestPaceMs(Page("WWW.Kijiji.CA", ""), Read(kLayout2026, -5)), 0);
  EXPECT_EQ(RequestPaceMs(Page("https://www.kijiji.ca", ""), Read(kLayout2009, 2500)), kUnpaced);
  EXPECT_EQ(RequestPaceMs(Page("toronto.kijiji.ca", ""), Read(kLayout2026, 2500)), kUnpaced);
  EXPECT_EQ(RequestPaceMs(Page("sfbay.craigslist.org", ""), Read(kLayout2026, 2500)), kUnpaced);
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
      PacedHttpGet(100, {}, Page("", "/b-x/l0"), HttpRedirect::Follow, HttpDisplay::Quiet, kDefaultUserAgent, &outcome);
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
      const std::string page = PacedHttpGet(kPaceMs, {}, Page("www.kijiji.ca", "/b-x/l0"), HttpRedirect::Follow,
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

// A turn kept for a job (the dispatcher's) is the job's alone: nobody takes
// it, the thread it is handed to asks at once, and one given back unused
// leaves the host free. Kept turns and waited-for ones together still keep
// every request at least the pace after the one before.
TEST_F(SitePaceTest, AKeptTurnIsTheJobsAloneAndTheHostStaysPaced) {
  std::mutex lock;
  std::vector<Clock::time_point> starts;
  LoopbackServer server([&](platform::TcpConnection& client, const std::string&) {
    {
      std::lock_guard<std::mutex> guard(lock);
      starts.push_back(Clock::now());
    }
    client.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());
  constexpr int kPaceMs = 200;
  const std::string host = "www.kijiji.ca";
  // A turn never given back would stop the request (status 0) after 3 s.
  const auto ask = [&] {
    HttpOutcome outcome;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(3);
    PacedHttpGet(kPaceMs, {}, Page(host, "/b-x/l0"), HttpRedirect::Follow, HttpDisplay::Quiet, kDefaultUserAgent, &outcome,
                 kHttpMaxResponseBytes, [giveUp] { return Clock::now() > giveUp; });
    return outcome.status;
  };
  // Waits (as the dispatcher does) until the host may be asked, keeping its turn.
  const auto reserve = [&](PaceReservation& kept) {
    for (;;) {
      const std::uint64_t seen = PaceChangeCount();
      const PaceReadiness readiness = TryReservePaceTurn(Page(host, ""), kPaceMs, kept);
      if (readiness.ready) return;
      // A turn in use says so when it ends; otherwise the pace is over by then.
      if (!readiness.inUse) {
        EXPECT_LE(readiness.waitMs, kPaceMs);
      }
      WaitForPaceChange(seen, readiness.waitMs);
    }
  };

  PaceReservation kept;
  reserve(kept);
  ASSERT_TRUE(kept.Kept());
  PaceReservation other;
  const PaceReadiness taken = TryReservePaceTurn(Page(host, ""), kPaceMs, other);
  EXPECT_FALSE(taken.ready);
  EXPECT_TRUE(taken.forPace);
  EXPECT_FALSE(other.Kept());
  // Handed to another thread, it asks at once.
  const Clock::time_point handed = Clock::now();
  std::thread([&ask, kept = std::move(kept)]() mutable {
    kept.UseOnThisThread();
    EXPECT_EQ(ask(), 200);
  }).join();
  EXPECT_LT(MsBetween(handed, Clock::now()), kPaceMs);

  // One given back unused leaves the host to the next, a pace after the last.
  {
    PaceReservation unused;
    reserve(unused);
  }
  const Clock::time_point freed = Clock::now();
  EXPECT_EQ(ask(), 200);
  EXPECT_LT(MsBetween(freed, Clock::now()), kPaceMs + 100);

  // Threads that wait at the gate and threads with kept turns, together.
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      PaceReservation mine;
      if (i % 2 == 0) reserve(mine);
      mine.UseOnThisThread();
      EXPECT_EQ(ask(), 200);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(starts.size(), 6u);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(MsBetween(starts[i - 1], starts[i]), kPaceMs - 15) << i;
}

// Work in the background that asks turn after turn (the catalog walk) gives
// way to a search: the search's jobs, each waiting for its turn as the
// dispatcher does, ask at the pace one after the other, later by at most
// the background's turn under way, and the background goes on after them.
TEST_F(SitePaceTest, TurnsThatGiveWayLetASearchAskBetweenThem) {
  std::mutex lock;
  std::vector<std::pair<Clock::time_point, std::string>> starts;
  LoopbackServer server([&](platform::TcpConnection& client, const std::string& request) {
    {
      std::lock_guard<std::mutex> guard(lock);
      starts.emplace_back(Clock::now(), request.substr(0, request.find(" HTTP")));
    }
    client.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());
  constexpr int kPaceMs = 300;
  const std::string host = "www.kijiji.ca";
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
  const auto ask = [&](const std::string& path, const std::function<bool()>& stop) {
    HttpOutcome outcome;
    PacedHttpGet(kPaceMs, {}, Page(host, path), HttpRedirect::Follow, HttpDisplay::Quiet, kDefaultUserAgent, &outcome,
                 kHttpMaxResponseBytes, stop);
    return outcome.status;
  };
  std::atomic<bool> walkStop{false};
  std::thread walk([&] {
    const PaceTurnsGiveWay giveWay;
    while (!walkStop && Clock::now() < giveUp) ask("/walk", [&] { return walkStop.load(); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPaceMs));
  constexpr int kJobs = 4;
  const Clock::time_point searched = Clock::now();
  for (int job = 0; job < kJobs; ++job) {
    PaceReservation kept;
    for (;;) {
      const std::uint64_t seen = PaceChangeCount();
      const PaceReadiness readiness = TryReservePaceTurn(Page(host, ""), kPaceMs, kept);
      if (readiness.ready || Clock::now() > giveUp) break;
      WaitForPaceChange(seen, readiness.waitMs);
    }
    if (!kept.Kept()) {
      ADD_FAILURE() << "job " << job << " never had a turn";
      break;
    }
    kept.UseOnThisThread();
    EXPECT_EQ(ask("/search", {}), 200);
  }
  const long long searchMs = MsBetween(searched, Clock::now());
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPaceMs));
  walkStop = true;
  walk.join();
  // The turn under way, then one pace a job.
  EXPECT_LT(searchMs, (kJobs + 1) * kPaceMs + 250);
  std::lock_guard<std::mutex> guard(lock);
  // The walk's stop may close a connection before its request is sent.
  while (!starts.empty() && starts.back().second.empty()) starts.pop_back();
  ASSERT_FALSE(starts.empty());
  int searches = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(MsBetween(starts[i - 1].first, starts[i].first), kPaceMs - 15) << i;
    }
    if (starts[i].second == "GET /search") ++searches;
  }
  EXPECT_EQ(searches, kJobs);
  EXPECT_EQ(starts.back().second, "GET /walk");
}

// Each request the simulator logged, in the order they came: when it came
// (ms), the path asked and whether it went to www.kijiji.ca.
struct LoggedRequest {
  long long ms = 0;
  std::string path;
  bool kijiji = false;
};
std::vector<LoggedRequest> RequestsLogged(const vemtrix::testing::SimulatorProcess& sim) {
  std::vector<LoggedRequest> requests;
  const std::string log = sim.Control("/__sim/log");
  for (std::size_t at = log.find("\"ms\": "); at != std::string::npos; at = log.find("\"ms\": ", at + 1)) {
    const std::size_t raw = log.find("\"raw\": \"", at);
    if (raw == std::string::npos) break;
    const std::size_t begin = raw + 8;
    const std::string head = log.substr(begin, log.find('"', begin) - begin);
    const std::size_t path = head.find(' ') + 1;
    requests.push_back({std::stoll(log.substr(at + 6)), head.substr(path, head.find(' ', path) - path),
                        head.find("Host: www.kijiji.ca") != std::string::npos});
  }
  return requests;
}

// How many requests to other hosts came before Kijiji's nth (1-based).
int OthersBeforeKijijis(const std::vector<LoggedRequest>& requests, int nth) {
  int others = 0;
  for (const LoggedRequest& request : requests) {
    if (request.kijiji && --nth == 0) break;
    if (!request.kijiji) ++others;
  }
  return others;
}

// Never two of a block's workers at Kijiji at once, by their rows.
int MostWorkersAtKijiji(const std::vector<vemtrix::testing::RecordedWorkerRow>& rows, WorkerBlock block) {
  int atKijiji = 0;
  int most = 0;
  std::array<bool, kMaxWorkerSlots + 1> onKijiji{};
  for (const auto& row : rows) {
    if (row.block != block) continue;
    const bool kijijiRow = row.site == SiteId::Kijiji && row.light == WorkerLight::Downloading;
    if (onKijiji[row.slot] != kijijiRow) atKijiji += kijijiRow ? 1 : -1;
    onKijiji[row.slot] = kijijiRow;
    most = std::max(most, atKijiji);
  }
  return most;
}

// A run that mixes today's paced Kijiji with Craigslist of 2009 on two
// workers: Kijiji's searches wait in the queue for their turns, in their
// order, while the workers do Craigslist's, and the status bar says what the
// run waits for once only Kijiji's are left. Then the deep scan of four ads
// of each site, alternating: the same, row by row. Every request Kijiji gets
// is at least its pace after the one before.
TEST_F(SitePaceTest, APacedSiteHoldsNoWorkerInAMixedRunNorInItsDeepScan) {
  constexpr int kPaceMs = 500;
  // What the simulator's clock and the TLS handshake may take off a gap.
  constexpr int kSlackMs = 50;
  // A folder of its own each time: the TLS client makes its context again
  // only when SSL_CERT_FILE names another file.
  static int made = 0;
  const std::string folder = platform::ProgramDirectory() + "test-tmp/pace-ca-" + std::to_string(getpid()) + "-" +
                             std::to_string(++made) + "/";
  platform::CreateFolder(folder);
  struct FolderGoes {
    std::string folder;
    ~FolderGoes() {
      unsetenv("SSL_CERT_FILE");
      AppSettings() = DefaultSettings();
      std::system(("rm -rf '" + folder + "'").c_str());
    }
  } folderGoes{folder};
  ASSERT_TRUE(vemtrix::testing::MakeTestCertificates(folder, "www.kijiji.ca"));
  vemtrix::testing::SimulatorProcess sim;
  ASSERT_TRUE(sim.Start({"--world", "2026", "--world-sites", "kijiji"}, folder + "good.pem", folder + "good.key"));
  setenv("SSL_CERT_FILE", (folder + "ca.pem").c_str(), 1);
  SetHttpConnectTo("127.0.0.1", sim.Port(), sim.TlsPort());
  ClearAllCatalogs();
  std::string cities;
  for (const char* city : {"b-calgary/l1700199", "b-vancouver/l1700287"}) {
    const std::string address = std::string("https://www.kijiji.ca/") + city;
    AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Province", city, address});
    cities += address + ",";
  }
  AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy & Sell", "644", "bikes", "Bikes"});
  for (const char* city : {"seattle", "boston", "denver"}) {
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"US", "US", "United States", city, std::string(city) + ".craigslist.org"});
    cities += std::string(city) + ".craigslist.org,";
  }
  AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
  AppSettings() = DefaultSettings();
  AppSettings().MaxThreads = 2;
  AppSettings().MaxThreads2 = 2;
  AppSettings().KJLayout = kLayout2026;
  AppSettings().KijijiPaceMs = kPaceMs;
  // Every request to Kijiji at least its pace after the one before.
  const auto expectPaced = [](const std::vector<LoggedRequest>& requests) {
    const LoggedRequest* last = nullptr;
    for (const LoggedRequest& request : requests) {
      if (!request.kijiji) continue;
      if (last != nullptr) {
        EXPECT_GE(request.ms - last->ms, kPaceMs - kSlackMs) << request.path;
      }
      last = &request;
    }
  };
  Results().Create();
  {
    vemtrix::testing::RecordingFrontend ui;
    ASSERT_TRUE(StartSearchRun({cities, "CL:bik,KJ:644\\bikes", "red,v\u00E9lo"}, AppSettings()));
    WaitForSearchRunEnd();

    // What was asked, in the order it came: Kijiji's four, in the plan's
    // order; Craigslist's six all before Kijiji's third, 1 s after the first.
    const std::vector<LoggedRequest> requests = RequestsLogged(sim);
    std::vector<std::string> kijiji;
    for (const LoggedRequest& request : requests) {
      if (request.kijiji) kijiji.push_back(request.path);
    }
    ASSERT_EQ(kijiji.size(), 4u);
    EXPECT_NE(kijiji[0].find("red"), std::string::npos);
    EXPECT_NE(kijiji[0].find("l1700199"), std::string::npos);
    EXPECT_NE(kijiji[1].find("v%C3%A9lo"), std::string::npos);
    EXPECT_NE(kijiji[3].find("l1700287"), std::string::npos);
    EXPECT_EQ(OthersBeforeKijijis(requests, 3), 6);
    expectPaced(requests);
    const RunSummary summary = ui.Summaries().back();
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_GT(summary.results, 0);
    const std::vector<std::string> lines = ui.RequestLines();
    // Once only Kijiji's searches are left, each waits for its turn with the
    // reason on the status bar: the line before each of Kijiji's last two
    // requests says so, not the request before. The term reads as typed.
    std::vector<std::size_t> kijijiGets;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("Get: https://www.kijiji.ca/", 0) == 0) kijijiGets.push_back(i);
    }
    ASSERT_EQ(kijijiGets.size(), 4u);
    for (std::size_t k = 2; k < 4; ++k) {
      ASSERT_GT(kijijiGets[k], 0u);
      EXPECT_EQ(lines[kijijiGets[k] - 1], "Waiting for kijiji.ca (pace)") << lines[kijijiGets[k]];
    }
    EXPECT_NE(lines[kijijiGets[1]].find("/v\u00E9lo/"), std::string::npos) << lines[kijijiGets[1]];
    // A worker's row shows a search only while it is asked.
    EXPECT_EQ(MostWorkersAtKijiji(ui.WorkerRows(), WorkerBlock::Search), 1);
  }

  // The deep scan: four ads of each site, Kijiji's first, alternating.
  std::vector<std::string> links[2];
  for (std::int32_t row = 1; row <= Results().Count(); ++row) {
    const std::string link = Results().Field(row, kFieldLink);
    std::vector<std::string>& ofSite = links[SiteOfLink(link) == SiteId::Kijiji ? 0 : 1];
    if (ofSite.size() < 4) ofSite.push_back(link);
  }
  ASSERT_EQ(links[0].size(), 4u);
  ASSERT_EQ(links[1].size(), 4u);
  Results().Create();
  for (std::size_t i = 0; i < 4; ++i) {
    for (const auto& ofSite : links) Results().AddFromSearch({}, "2026-11-01", "An ad", ofSite[i], "", kNoPrice, "City", "Bikes");
  }
  sim.Control("/__sim/reset");
  // The search's last request to Kijiji is a pace behind.
  platform::SleepMs(kPaceMs);
  vemtrix::testing::RecordingFrontend ui;
  StartDeepScanLauncher(DeepScanSettingsFrom(AppSettings()));
  WaitForDeepScanEnd();

  EXPECT_EQ(Results().CountRowsNeedingText(false), 0);
  EXPECT_EQ(LastDeepScanTally().failed, 0);
  // Kijiji's ads asked in their rows' order (a removed ad's page is a
  // redirect, whose target is asked in a turn of its own); Craigslist's all
  // before Kijiji's third: they did not wait behind Kijiji's pace.
  const std::vector<LoggedRequest> requests = RequestsLogged(sim);
  std::vector<std::string> adsAsked;
  for (const LoggedRequest& request : requests) {
    if (request.kijiji && request.path.rfind("/v-", 0) == 0) adsAsked.push_back("https://www.kijiji.ca" + request.path);
  }
  EXPECT_EQ(adsAsked, links[0]);
  EXPECT_EQ(OthersBeforeKijijis(requests, 3), 4);
  expectPaced(requests);
  // A worker waiting for Kijiji's turn shows an empty slot, then works
  // again; never two at Kijiji at once.
  const auto rows = ui.WorkerRows();
  std::array<bool, kMaxWorkerSlots + 1> emptied{};
  bool emptyThenWorking = false;
  for (const auto& row : rows) {
    if (row.block != WorkerBlock::DeepScan) continue;
    if (row.light == WorkerLight::Idle) emptied[row.slot] = true;
    else if (emptied[row.slot] && row.light == WorkerLight::Downloading) emptyThenWorking = true;
  }
  EXPECT_TRUE(emptyThenWorking);
  EXPECT_EQ(MostWorkersAtKijiji(rows, WorkerBlock::DeepScan), 1);
  const std::vector<std::string> lines = ui.RequestLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Waiting for kijiji.ca (pace)"), lines.end());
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
      0, [&](int seconds) { waits.push_back(seconds); return true; }, Page("www.kijiji.ca", "/b-x/l0"),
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
      0, [](int) { return false; }, Page("www.kijiji.ca", "/b-x/l0"), HttpRedirect::Follow, HttpDisplay::Quiet,
      kDefaultUserAgent, &outcome);
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(outcome.end, HttpReadEnd::Stopped);
  EXPECT_EQ(HttpFailure(outcome), "stopped");
}

// A site that answers 429 with "Retry-After: 60" again and again is waited
// out twice, 120 s in all, then given up; a wait of an hour is neither
// waited nor held against the host: its other pages are asked at once.
// Here a second of the site's hold lasts 5 ms.
TEST_F(SitePaceTest, TooManyRequestsIsGivenUpAfterTwoMinutesAndAnHourHoldsNothingBack) {
  SetHoldSecondMs(5);
  LoopbackServer server([](platform::TcpConnection& client, const std::string& request) {
    if (request.rfind("GET /hour ", 0) == 0) {
      client.Send("HTTP/1.0 429 Too Many Requests\r\nRetry-After: 3600\r\nContent-Length: 0\r\n\r\n");
    } else if (request.rfind("GET /busy ", 0) == 0) {
      client.Send("HTTP/1.0 429 Too Many Requests\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n");
    } else {
      client.Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\npage");
    }
  });
  ASSERT_TRUE(server.Listening());
  SetHttpConnectTo("127.0.0.1", server.Port());

  std::vector<int> waits;
  const auto waitOut = [&waits](int seconds) {
    waits.push_back(seconds);
    return true;
  };
  HttpOutcome outcome;
  PacedHttpGet(0, waitOut, Page("www.kijiji.ca", "/busy"), HttpRedirect::Follow, HttpDisplay::Quiet,
               kDefaultUserAgent, &outcome);
  EXPECT_EQ(waits, (std::vector<int>{60, 60}));
  EXPECT_TRUE(outcome.tooManyWaits);
  EXPECT_EQ(server.Requests().size(), 3u);

  waits.clear();
  PacedHttpGet(0, waitOut, Page("calgary.kijiji.ca", "/hour"), HttpRedirect::Follow, HttpDisplay::Quiet,
               kDefaultUserAgent, &outcome);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(outcome.waitRefusedSeconds, 3600);
  // Held for the hour, this would wait until the stop below.
  const Clock::time_point asked = Clock::now();
  const std::string page =
      PacedHttpGet(0, waitOut, Page("calgary.kijiji.ca", "/b-x/l0"), HttpRedirect::Follow, HttpDisplay::Quiet,
                   kDefaultUserAgent, &outcome, kHttpMaxResponseBytes,
                   [asked] { return Clock::now() - asked > std::chrono::seconds(5); });
  EXPECT_EQ(outcome.status, 200);
  EXPECT_TRUE(page.ends_with("page"));
  EXPECT_LT(MsBetween(asked, Clock::now()), 2000);
  SetHoldSecondMs(0);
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
