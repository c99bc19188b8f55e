// A listening socket on the loopback address, for the tests' in-process
// servers. Port 0 picks a free port. Not part of the program: the program
// only connects.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vemtrix::platform {

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  bool Listen(int port);
  int Port() const { return port_; }
  // Waits up to timeoutMs for a client; false on time-out or error. The
  // client's sends and receives wait at most 10 s.
  bool Accept(TcpConnection& client, int timeoutMs);
  void Close();

 private:
  std::intptr_t handle_ = TcpConnection::kInvalid;
  int port_ = 0;
};

}  // namespace vemtrix::platform
