// A small SMTP server on the loopback address (a LoopbackServer that speaks
// first), run on its own thread inside the test process: it greets, takes
// any sender and recipient, keeps each mail's data (up to the ending "."
// line) and answers QUIT.
#pragma once

#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/loopback_server.h"

namespace vemtrix::testing {

class FakeSmtpServer {
 public:
  bool Listening() const { return server_.Listening(); }
  int Port() const { return server_.Port(); }
  std::vector<std::string> Mails() {
    std::lock_guard<std::mutex> guard(lock_);
    return mails_;
  }

 private:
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

  std::mutex lock_;
  std::vector<std::string> mails_;
  // Last, so that it stops before the mails go.
  LoopbackServer server_{[this](platform::TcpConnection& client, const std::string&) { Talk(client); },
                         LoopbackServer::Opening::ServerSpeaks};
};

}  // namespace vemtrix::testing
