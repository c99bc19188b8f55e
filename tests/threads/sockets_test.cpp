// The platform layer's sockets, run natively, under the thread sanitizer and
// under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "support/tcp_listener.h"

using namespace vemtrix::platform;
using Clock = std::chrono::steady_clock;

TEST(PlatformSockets, ConnectSendReceiveAndTimeOut) {
  TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  ASSERT_GT(listener.Port(), 0);

  TcpConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port(), 300));
  TcpConnection server;
  ASSERT_TRUE(listener.Accept(server, 5000));

  ASSERT_TRUE(client.Send("hello"));
  char buffer[16] = {};
  ReceiveEnd end = ReceiveEnd::Failed;
  int got = server.Receive(buffer, sizeof buffer, &end);
  ASSERT_EQ(got, 5);
  EXPECT_EQ(end, ReceiveEnd::Data);
  EXPECT_EQ(std::string(buffer, 5), "hello");

  // The peer says nothing: the receive ends after the time-out with 0.
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &end), 0);
  EXPECT_EQ(end, ReceiveEnd::Silence);

  // The peer closes: the receive returns 0 at once.
  server.Close();
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &end), 0);
  EXPECT_EQ(end, ReceiveEnd::Closed);
}

// A limit ends a receive's wait long before the connection's time-out: its
// deadline, or its stop request from another thread within about 100 ms.
TEST(PlatformSockets, ALimitEndsAWaitEarly) {
  TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  TcpConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port(), 20000));
  TcpConnection server;
  ASSERT_TRUE(listener.Accept(server, 5000));
  char buffer[16];
  ReceiveEnd end = ReceiveEnd::Data;

  WaitLimit limit;
  auto started = Clock::now();
  limit.deadline = started + std::chrono::milliseconds(200);
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &end, limit), 0);
  EXPECT_EQ(end, ReceiveEnd::Deadline);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1500));

  std::atomic<bool> stop{false};
  std::atomic<Clock::rep> stoppedAt{0};
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stoppedAt = Clock::now().time_since_epoch().count();
    stop = true;
  });
  limit = WaitLimit();
  limit.stop = [&stop] { return stop.load(); };
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &end, limit), 0);
  const Clock::time_point ended = Clock::now();
  user.join();
  EXPECT_EQ(end, ReceiveEnd::Stopped);
  EXPECT_LT(ended - Clock::time_point(Clock::duration(stoppedAt.load())), std::chrono::milliseconds(1500));
}

TEST(PlatformSockets, ConnectFailsForClosedPortAndUnknownHost) {
  int port = 0;
  {
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(0));
    port = listener.Port();
  }
  TcpConnection client;
  EXPECT_FALSE(client.Connect("127.0.0.1", port, 2000));
  EXPECT_FALSE(client.IsOpen());
  EXPECT_FALSE(client.Connect("no-such-host.invalid", 80, 2000));
  EXPECT_FALSE(client.Connect("", 80, 2000));
}
