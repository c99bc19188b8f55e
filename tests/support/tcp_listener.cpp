#include "support/tcp_listener.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vemtrix::platform {
namespace {

// Every accepted client gets this limit, both on its socket and in its timeoutMs_, so a silent
// peer fails a Receive after 10 s and does not block the server thread for ever.
constexpr int kClientTimeoutMs = 10000;

#ifdef _WIN32
using Socket = SOCKET;
using AddressLength = int;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
void SetTimeouts(Socket s, int timeoutMs) {
  DWORD value = static_cast<DWORD>(timeoutMs);
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}
bool WaitReadable(Socket s, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // The milliseconds are split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return select(0, &readable, nullptr, nullptr, &tv) == 1;
}
Socket NewSocket() {
  // The program's first connect starts Winsock; a test may listen first.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
  return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}
Socket AcceptOne(Socket s) { return accept(s, nullptr, nullptr); }
#else
using Socket = int;
using AddressLength = socklen_t;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { ::close(s); }
void SetTimeouts(Socket s, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}
bool WaitReadable(Socket s, int timeoutMs) {
  pollfd pfd{s, POLLIN, 0};
  return poll(&pfd, 1, timeoutMs) == 1;
}
Socket NewSocket() {
  // SOCK_CLOEXEC keeps the socket from passing to any program the test process starts.
  const Socket s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  if (s != kNoSocket) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return s;
}
Socket AcceptOne(Socket s) { return accept4(s, nullptr, nullptr, SOCK_CLOEXEC); }
#endif

Socket AsSocket(std::intptr_t handle) { return static_cast<Socket>(handle); }

}  // namespace

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(int port) {
  // Closing first lets Listen be called again without leaking the earlier socket.
  Close();
  const Socket s = NewSocket();
  if (s == kNoSocket) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  AddressLength length = sizeof address;
  // The port is read back with getsockname because a request for port 0 leaves the real port known
  // only to the system; any failing step closes the new socket and leaves the listener as it was
  // after Close.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(s, 64) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(s);
    return false;
  }
  handle_ = static_cast<std::intptr_t>(s);
  port_ = ntohs(address.sin_port);
  return true;
}

bool TcpListener::Accept(TcpConnection& client, int timeoutMs) {
  // A listener that never bound gives false at once, without waiting out timeoutMs.
  if (handle_ == TcpConnection::kInvalid) return false;
  if (!WaitReadable(AsSocket(handle_), timeoutMs)) return false;
  const Socket s = AcceptOne(AsSocket(handle_));
  if (s == kNoSocket) return false;
  // Only after a client is really accepted is any connection the caller's object held closed, so a
  // time-out leaves client untouched.
  client.Close();
  SetTimeouts(s, kClientTimeoutMs);
  client.handle_ = static_cast<std::intptr_t>(s);
  client.timeoutMs_ = kClientTimeoutMs;
  return true;
}

void TcpListener::Close() {
  if (handle_ != TcpConnection::kInvalid) {
    CloseSocket(AsSocket(handle_));
    handle_ = TcpConnection::kInvalid;
  }
}

}  // namespace vemtrix::platform
