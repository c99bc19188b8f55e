// A small HTTP server on the loopback address, run on its own thread inside
// the test process. Each connection's request (read up to the blank line) is
// recorded and handed to the test's handler, which answers as it likes.
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/tcp_listener.h"

namespace vemtrix::testing {

class LoopbackServer {
 public:
  using Handler = std::function<void(platform::TcpConnection& client, const std::string& request)>;
  // How a connection opens: the client's request is read first (HTTP), or
  // the handler is called at once, with no request, to speak first (SMTP).
  enum class Opening { ReadRequest, ServerSpeaks };

  explicit LoopbackServer(Handler handler, Opening opening = Opening::ReadRequest)
      : handler_(std::move(handler)), opening_(opening) {
    listening_ = listener_.Listen(0);
    if (listening_) {
      thread_.Start([this] { Serve(); });
    }
  }
  ~LoopbackServer() { Stop(); }

  void Stop() {
    stop_ = true;
    thread_.Join();
    listener_.Close();
  }

  bool Listening() const { return listening_; }
  int Port() const { return listener_.Port(); }

  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

  // Answers with text and closes the connection.
  static Handler Answer(std::string text) {
    return [text](platform::TcpConnection& client, const std::string&) { client.Send(text); };
  }

 private:
  void Serve() {
    while (!stop_) {
      platform::TcpConnection client;
      if (!listener_.Accept(client, 50)) continue;
      if (opening_ == Opening::ServerSpeaks) {
        handler_(client, std::string());
        client.Close();
        continue;
      }
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        int got = client.Receive(buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // A body the request announces is read too (a POST's).
      const std::size_t body = request.find("\r\n\r\n");
      const std::size_t length = request.find("\r\nContent-Length: ");
      if (body != std::string::npos && length != std::string::npos && length < body) {
        const std::size_t want = body + 4 + std::strtoul(request.c_str() + length + 18, nullptr, 10);
        while (request.size() < want) {
          int got = client.Receive(buffer, sizeof buffer);
          if (got <= 0) break;
          request.append(buffer, static_cast<std::size_t>(got));
        }
      }
      {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
      }
      handler_(client, request);
      client.Close();
    }
  }

  Handler handler_;
  Opening opening_;
  platform::TcpListener listener_;
  platform::Thread thread_;
  std::atomic<bool> stop_{false};
  bool listening_ = false;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

}  // namespace vemtrix::testing
