// Clients of the mixed port that stall or speak something else: each is
// answered or closed within the handshake time, and a normal client is not
// cut by it once its head or greeting is in.

#include "proxy_core/proxy_engine.h"
#include "tests/proxy_core/core_harness.h"
#include "tests/proxy_core/loopback_servers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace quorvex::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kHandshake = 500ms;

struct Engine {
  core::ProxyEngine engine{[](const std::string&, const Json&) {}, [](const std::string&, const std::string&) {}};
  uint16_t port = freeLoopbackPort();
  Engine() {
    auto c = std::make_shared<core::EngineConfig>();
    c->mixedPort = port;
    c->handshakeTimeout = kHandshake;
    engine.configure(c);
    engine.startListeners();
  }
  ~Engine() { engine.stopListeners(); }
};

// What the proxy sent until it closed, and whether it closed (rather than
// the test's 5 s read time-out ending the wait).
struct Ending {
  std::string received;
  bool closed = false;
  Clock::duration after{};
};
Ending readToClose(int fd) {
  Ending e;
  const auto start = Clock::now();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      e.received.append(buf, static_cast<size_t>(n));
      continue;
    }
    e.closed = n == 0 || errno == ECONNRESET;
    break;
  }
  e.after = Clock::now() - start;
  return e;
}

// A SOCKS5 tunnel through the mixed port to 127.0.0.1:`target`: its socket
// once the proxy answered the request, else -1.
int openSocksTunnel(uint16_t proxy, uint16_t target) {
  const int fd = connectLoopback(proxy);
  if (fd < 0) return -1;
  std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
  request.push_back(static_cast<char>(target >> 8));
  request.push_back(static_cast<char>(target & 0xff));
  if (!sendAll(fd, std::string("\x05\x01\x00", 3)) || recvSome(fd, 2) != std::string("\x05\x00", 2) ||
      !sendAll(fd, request) || recvSome(fd, 10).substr(0, 2) != std::string("\x05\x00", 2)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(core_handshake_deadline, StalledAndForeignClientsAreClosedOrAnswered) {
  Engine e;
  struct Case {
    const char* name;
    std::string sent;
    std::string reply;  // the start of what the proxy answers, empty: nothing
    bool waitsForDeadline;
  };
  const Case cases[] = {
      {"idle", "", "", true},
      {"half an HTTP head", "GET http://127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n", "", true},
      {"half a SOCKS5 greeting", std::string("\x05\x02", 2), "", true},
      {"a SOCKS5 greeting without its request", std::string("\x05\x01\x00", 3), std::string("\x05\x00", 2), true},
      {"SOCKS4", std::string("\x04\x01\x00\x50\x7f\x00\x00\x01\x00", 9), std::string("\x00\x5b", 2), false},
      {"HTTP/9.9", "GET http://127.0.0.1/ HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 505 ", false},
      {"a head over 64 KiB", "GET http://127.0.0.1/ HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a'),
       "HTTP/1.1 431 ", false},
  };
  // Side by side: each case waits out the deadline on its own connection.
  std::vector<std::future<std::optional<Ending>>> endings;
  for (const Case& c : cases) {
    endings.push_back(std::async(std::launch::async, [&e, &c]() -> std::optional<Ending> {
      const int fd = connectLoopback(e.port);
      if (fd < 0) return std::nullopt;
      std::optional<Ending> end;
      if (c.sent.empty() || sendAll(fd, c.sent)) end = readToClose(fd);
      ::close(fd);
      return end;
    }));
  }
  for (std::size_t i = 0; i < endings.size(); ++i) {
    const Case& c = cases[i];
    const std::optional<Ending> got = endings[i].get();
    ASSERT_TRUE(got) << c.name << ": no connection, or the send failed";
    const Ending& end = *got;
    EXPECT_TRUE(end.closed) << c.name;
    EXPECT_EQ(end.received.substr(0, c.reply.size()), c.reply) << c.name;
    if (c.reply.empty()) {
      EXPECT_TRUE(end.received.empty()) << c.name;
    }
    if (c.waitsForDeadline) {
      EXPECT_GE(end.after, kHandshake - 50ms) << c.name;
    }
    EXPECT_LT(end.after, 4s) << c.name;
  }
}

TEST(core_handshake_deadline, ClientsPastTheirHeadOrGreetingAreNotCut) {
  Engine e;
  // The origin answers after the handshake time: only the head was bounded.
  TinyHttpServer slow(int(std::chrono::milliseconds(kHandshake * 2).count()));
  const std::string origin = "127.0.0.1:" + std::to_string(slow.port());

  int fd = connectLoopback(e.port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "GET http://" + origin + "/ok HTTP/1.1\r\nHost: " + origin + "\r\n\r\n"));
  Ending end = readToClose(fd);
  ::close(fd);
  EXPECT_EQ(end.received.substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(end.received.substr(end.received.size() - 3), "/ok");

  // SOCKS5: the tunnel stays open while the client waits past the deadline.
  fd = openSocksTunnel(e.port, slow.port());
  ASSERT_GE(fd, 0);
  std::this_thread::sleep_for(kHandshake * 2);
  ASSERT_TRUE(sendAll(fd, "GET /tunnel HTTP/1.1\r\nHost: " + origin + "\r\n\r\n"));
  end = readToClose(fd);
  ::close(fd);
  EXPECT_EQ(end.received.substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(end.received.substr(end.received.size() - 7), "/tunnel");
}

// An engine that goes away closes what it carries: a tunnel still open and
// a client still in its handshake both see the end, rather than staying
// held by work the engine left queued.
TEST(core_handshake_deadline, AnEngineThatGoesAwayClosesItsClients) {
  EchoServer echo;
  std::vector<int> tunnels, stalled;
  {
    Engine e;
    for (int i = 0; i < 24; ++i) {
      const int fd = openSocksTunnel(e.port, echo.port());
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(sendAll(fd, "ping"));
      ASSERT_EQ(recvSome(fd, 4), "ping");
      tunnels.push_back(fd);
    }
    for (int i = 0; i < 4; ++i) {
      const int fd = connectLoopback(e.port);
      ASSERT_GE(fd, 0);
      stalled.push_back(fd);
    }
  }
  const auto start = Clock::now();
  for (const int fd : tunnels) {
    const Ending end = readToClose(fd);
    EXPECT_TRUE(end.closed) << "a tunnel outlived its engine";
    EXPECT_TRUE(end.received.empty());
    ::close(fd);
  }
  for (const int fd : stalled) {
    EXPECT_TRUE(readToClose(fd).closed) << "a client in its handshake outlived its engine";
    ::close(fd);
  }
  EXPECT_LT(Clock::now() - start, 2s);
}

// The same with the tunnels carrying data both ways as the engine goes: the
// relays are stopped mid-splice and their sockets freed with them.
TEST(core_handshake_deadline, AnEngineThatGoesAwayMidStreamClosesItsTunnels) {
  EchoServer echo;
  constexpr int kTunnels = 4;
  constexpr size_t kBeforeEnd = 4u << 20;  // echoed by every tunnel before the engine goes
  std::vector<int> tunnels;
  std::vector<std::thread> writers, readers;
  std::vector<std::atomic<size_t>> echoed(kTunnels);
  std::vector<std::atomic<bool>> ended(kTunnels);
  std::mutex m;
  std::condition_variable progress;
  {
    Engine e;
    for (int i = 0; i < kTunnels; ++i) {
      const int fd = openSocksTunnel(e.port, echo.port());
      ASSERT_GE(fd, 0);
      const timeval limit{5, 0};  // a tunnel left open fails the test instead of hanging it
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      tunnels.push_back(fd);
    }
    for (int i = 0; i < kTunnels; ++i) {
      writers.emplace_back([fd = tunnels[i]] {
        const std::string chunk(64 * 1024, 'x');
        while (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
      });
      readers.emplace_back([&, i] {
        std::vector<char> buf(64 * 1024);
        ssize_t n;
        while ((n = ::recv(tunnels[i], buf.data(), buf.size(), 0)) > 0) {
          std::lock_guard lock(m);
          echoed[i] += static_cast<size_t>(n);
          progress.notify_all();
        }
        ended[i] = n == 0 || errno == ECONNRESET;
      });
    }
    std::unique_lock lock(m);
    const bool streaming = progress.wait_for(lock, 10s, [&] {
      for (const auto& n : echoed) {
        if (n < kBeforeEnd) return false;
      }
      return true;
    });
    EXPECT_TRUE(streaming) << "the tunnels did not carry their bytes";
  }
  const auto start = Clock::now();
  for (auto& t : readers) t.join();
  for (auto& t : writers) t.join();
  EXPECT_LT(Clock::now() - start, 2s);
  for (int i = 0; i < kTunnels; ++i) {
    EXPECT_TRUE(ended[i]) << "tunnel " << i << " outlived its engine";
    ::close(tunnels[i]);
  }
}

// Listeners closed while clients pour in: the close and the accept loop's
// next accept run on the engine's threads at once (the close freed what
// that accept was starting on: a crash, now and then).
TEST(core_handshake_deadline, ListenersCloseWhileClientsPourIn) {
  for (int round = 0; round < 60; ++round) {
    Engine e;
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t)
      clients.emplace_back([&] {
        while (!done) {
          const int fd = connectLoopback(e.port);
          if (fd < 0) continue;
          // Reset, not closed: thousands of sockets left waiting out their
          // close would slow every later test that looks up a socket's owner.
          const linger reset{1, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
          ::close(fd);
        }
      });
    std::this_thread::sleep_for(2ms);
    e.engine.stopListeners();
    done = true;
    for (auto& c : clients) c.join();
    EXPECT_FALSE(e.engine.listening());
  }
}

// Each carried connection takes descriptors: the core runs with the soft
// limit raised to the hard one.
TEST(core_handshake_deadline, CoreRaisesItsDescriptorLimit) {
  CoreHarness core;
  std::ifstream limits("/proc/" + std::to_string(core.pid()) + "/limits");
  std::string line, soft, hard;
  while (std::getline(limits, line)) {
    if (line.rfind("Max open files", 0) != 0) continue;
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    fields >> soft >> hard;
  }
  ASSERT_FALSE(soft.empty());
  EXPECT_EQ(soft, hard);
  EXPECT_EQ(core.closeAndWait(), 0);
}

}  // namespace
}  // namespace quorvex::test
