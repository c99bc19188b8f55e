// A small SMTP server on the loopback address, run on its own thread inside
// the test process: it greets, takes any sender and recipient, keeps each
// mail's data (up to the ending "." line) and answers QUIT.
#pragma once

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vemtrix::testing {

class FakeSmtpServer {
 public:
  FakeSmtpServer() {
    listening_ = listener_.Listen(0);
    if (listening_) thread_.Start([this] { Serve(); });
  }
  ~FakeSmtpServer() {
    stop_ = true;
    thread_.Join();
    listener_.Close();
  }

  bool Listening() const { return listening_; }
  int Port() const { return listener_.Port(); }
  std::vector<std::string> Mails() {
    std::lock_guard<std::mutex> guard(lock_);
    return mails_;
  }

 private:
  void Serve() {
    while (!stop_) {
      platform::TcpConnection client;
      if (!listener_.Accept(client, 50)) continue;
      Talk(client);
      client.Close();
    }
  }

  // The next CR LF ended line; false when the client left.
  static bool ReadLine(platform::TcpConnection& client, std::string& pending, std::string& line) {
    for (;;) {
      const std::size_t end = pending.find("\r\n");
      if (end != std::string::npos) {
        line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return true;
      }
      char buffer[1024];
      const int got = client.Receive(buffer, sizeof buffer);
      if (got <= 0) return false;
      pending.append(buffer, static_cast<std::size_t>(got));
    }
  }

  void Talk(platform::TcpConnection& client) {
    client.Send("220 mail.example.org ESMTP\r\n");
    std::string pending, line;
    while (ReadLine(client, pending, line)) {
      std::string verb = line.substr(0, 4);
      for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (verb == "DATA") {
        client.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
        std::string data;
        while (ReadLine(client, pending, line) && line != ".") data += line + "\r\n";
        {
          std::lock_guard<std::mutex> guard(lock_);
          mails_.push_back(data);
        }
        client.Send("250 Kept\r\n");
      } else if (verb == "QUIT") {
        client.Send("221 Bye\r\n");
        return;
      } else {
        client.Send("250 OK\r\n");  // EHLO, MAIL FROM, RCPT TO, ...
      }
    }
  }

  platform::TcpListener listener_;
  platform::Thread thread_;
  std::atomic<bool> stop_{false};
  bool listening_ = false;
  std::mutex lock_;
  std::vector<std::string> mails_;
};

}  // namespace vemtrix::testing
