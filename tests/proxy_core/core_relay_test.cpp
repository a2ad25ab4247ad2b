// The relay under stress, through the real core executable on loopback:
// bursts that must each arrive before the peer answers, and tunnels torn
// down from every side at once while new ones take their descriptors.

#include "tests/proxy_core/core_harness.h"
#include "tests/proxy_core/loopback_servers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace quorvex::test {
namespace relay_cases {

void startMixed(CoreHarness& core, uint16_t mixed) {
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  core.writeFile("1.yaml", "mixed-port: " + std::to_string(mixed) + "\nrules:\n  - MATCH,DIRECT\n");
  Json setup = {{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                {"selected-map", Json::object()},
                {"options", Json::object()}};
  ASSERT_TRUE(core.call("config.setup", setup).contains("result"));
  ASSERT_TRUE(core.call("listener.start").contains("result"));
}

// Bytes that tell a burst's place: a stray or shifted byte shows. Cut
// from one long run of bytes, at an offset the seed picks.
std::string pattern(size_t size, uint32_t seed) {
  static const std::string run = [] {
    std::string s((2u << 20) + 8192, '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    return s;
  }();
  return run.substr((seed * 977u) % 8192u, size);
}

std::string header(uint32_t size, uint32_t reply, uint32_t seed) {
  uint32_t h[3] = {size, reply, seed};
  return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

// Reads a whole burst (its header names the sizes) and only then answers
// with the burst asked for: until the relay has carried every byte, neither
// side writes again, so a byte the relay holds back stalls the exchange and
// the peer's read times out (5 s) instead of being rescued by later traffic.
class PingPongPeer : public TcpService {
 public:
  PingPongPeer() { start(); }
  ~PingPongPeer() override { stop(); }
  int faults() const { return faults_; }

 protected:
  void serve(int fd) override {
    for (;;) {
      const std::string head = recvSome(fd, 12);
      if (head.size() != 12) break;
      uint32_t h[3];
      std::memcpy(h, head.data(), sizeof h);
      if (recvSome(fd, h[0]) != pattern(h[0], h[2])) {
        ++faults_;
        break;
      }
      if (!sendAll(fd, pattern(h[1], h[2] + 1))) break;
    }
    ::shutdown(fd, SHUT_RDWR);
  }

 private:
  std::atomic<int> faults_{0};
};

TEST(CoreRelay, ShortBurstsBothWaysEachArriveBeforeTheNextWrite) {
  PingPongPeer peer;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(startMixed(core, mixed));

  // Sizes around the points where a read or a write stops short: one byte,
  // a segment, the socket buffer, more than the relay's pipe holds.
  const std::vector<uint32_t> sizes = {1, 7, 1448, 4096, 65536, 200000, (1u << 20) + 4096, 3};
  constexpr int kTunnels = 8;
  constexpr int kRounds = 120;
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kTunnels; ++c) {
    clients.emplace_back([&, c] {
      const int fd = openConnectTunnel(mixed, peer.port());
      if (fd < 0) {
        ++failures;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        const uint32_t up = sizes[(r + c) % sizes.size()];
        const uint32_t down = sizes[(r * 3 + c + 1) % sizes.size()];
        const uint32_t seed = static_cast<uint32_t>(c * 1000 + r);
        // Between some bursts the relay goes idle and has to wait again.
        if (r % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (!sendAll(fd, header(up, down, seed) + pattern(up, seed)) || recvSome(fd, down) != pattern(down, seed + 1)) {
          ++failures;
          break;
        }
      }
      ::close(fd);
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(peer.faults(), 0);
  EXPECT_EQ(core.closeAndWait(), 0);
}

// An echo origin whose far ends can all be cut at once.
class CuttableEcho : public EchoServer {
 public:
  void cut() { stop(); }
};

TEST(CoreRelay, TunnelsTornDownFromEverySideAtOnceLeaveNewTunnelsIntact) {
  EchoServer steady;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(startMixed(core, mixed));

  // Fresh tunnels all along: each takes descriptors the storm frees in the
  // core, and must carry its own bytes, whole and unmixed, to the end.
  std::atomic<bool> storming{true};
  std::atomic<int> freshFaults{0}, freshDone{0};
  std::thread fresh([&] {
    for (uint32_t n = 0; storming || n < 20; ++n) {
      const int fd = openConnectTunnel(mixed, steady.port());
      if (fd < 0) {
        ++freshFaults;
        continue;
      }
      const std::string bytes = pattern(20000 + (n % 7) * 9000, n);
      if (!sendAll(fd, bytes) || recvSome(fd, bytes.size()) != bytes) ++freshFaults;
      ::close(fd);
      ++freshDone;
    }
  });

  constexpr int kStorms = 5;
  constexpr int kTunnels = 24;
  for (int storm = 0; storm < kStorms; ++storm) {
    auto doomed = std::make_unique<CuttableEcho>();
    std::vector<int> fds;
    for (int i = 0; i < kTunnels; ++i) {
      const int fd = openConnectTunnel(mixed, doomed->port());
      EXPECT_GE(fd, 0);
      if (fd >= 0) fds.push_back(fd);
    }
    // Data flows both ways in every tunnel while it is torn down.
    std::atomic<bool> flowing{true};
    std::vector<std::thread> flows;
    for (int fd : fds) {
      flows.emplace_back([fd, &flowing] {
        const std::string chunk = pattern(32768, static_cast<uint32_t>(fd));
        while (flowing) {
          if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
          char sink[65536];
          if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0) return;
        }
      });
    }
    // Every doomed tunnel carries bytes before the storm.
    std::vector<std::string> ids;
    for (int i = 0; i < 500 && ids.size() < fds.size(); ++i) {
      ids.clear();
      const Json list = core.result("connection.list");
      for (const auto& c : list["connections"]) {
        if (c["metadata"]["destinationPort"] == std::to_string(doomed->port()) && c["download"].get<long long>() > 0) {
          ids.push_back(c["id"].get<std::string>());
        }
      }
      if (ids.size() < fds.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ids.size(), fds.size());
    // Clients close (half of them with a reset), the origin cuts its ends
    // and the app closes each of them, all at the same time.
    std::thread clientsClose([&] {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (i % 2 == 0) {
          linger hard{1, 0};
          ::setsockopt(fds[i], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::shutdown(fds[i], SHUT_RDWR);
      }
    });
    std::thread originCuts([&] { doomed->cut(); });
    std::vector<std::string> calls;
    for (const auto& id : ids) calls.push_back(core.send("connection.close", Json{{"id", id}}));
    for (const auto& call : calls) EXPECT_TRUE(core.waitReply(call).contains("result"));
    clientsClose.join();
    originCuts.join();
    flowing = false;
    for (auto& t : flows) t.join();
    for (int fd : fds) ::close(fd);
  }
  storming = false;
  fresh.join();
  EXPECT_EQ(freshFaults.load(), 0) << "of " << freshDone.load() << " fresh tunnels";

  // Nothing of the torn-down tunnels stays tracked.
  Json count;
  for (int i = 0; i < 500; ++i) {
    count = core.result("connection.count");
    if (count == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(count, 0);
  EXPECT_EQ(core.closeAndWait(), 0);
}

}  // namespace relay_cases
}  // namespace quorvex::test
