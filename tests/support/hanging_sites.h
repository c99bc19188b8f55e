// Sites whose requests hang, for tests that end work in the middle: a
// loopback server that answers a Craigslist search with a small feed while
// answerSearches is set, and holds every other request (the searches too
// without it; an alert's POST, an ad page, the maker's page) unanswered
// until released, or 10 s at most.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "harvest/http_get.h"
#include "support/fake_sites.h"
#include "support/loopback_server.h"

namespace vemtrix::testing {

class HangingSites {
 public:
  HangingSites()
      : server_([this](platform::TcpConnection& client, const std::string& request) {
          const std::string path = RequestPath(request);
          if (answerSearches && path.rfind("/search/", 0) == 0) {
            client.Send(CraigslistFeed(HeaderValue(request, "Host"), path, 3));
            return;
          }
          held += 1;
          for (int i = 0; i < 1000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (!silent) client.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }) {
    SetHttpConnectTo("127.0.0.1", server_.Port());
  }
  ~HangingSites() {
    released = true;
    SetHttpConnectTo("", 0);
    server_.Stop();
  }
  // Until a request is held; false after 10 s.
  bool WaitForHeldRequest() {
    for (int i = 0; i < 1000 && held == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return held > 0;
  }

  std::atomic<bool> answerSearches{false};
  std::atomic<bool> released{false};
  std::atomic<int> held{0};
  // A held request, once released, gets no answer at all (else a 200).
  std::atomic<bool> silent{false};

 private:
  LoopbackServer server_;
};

}  // namespace vemtrix::testing
