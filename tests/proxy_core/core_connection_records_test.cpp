// What the core keeps of connections once they closed: nothing. Many
// tunnels listed while open, then closed: the list and the count drop to
// zero and the heap the core reports goes back to where it was. (How fast
// the resident size follows is measured in bench/proxy_core.)

#include "tests/proxy_core/core_harness.h"
#include "tests/proxy_core/loopback_servers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test {
namespace {

int socksTunnel(uint16_t proxy, uint16_t target) {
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

long long heapInUse(CoreHarness& core) { return core.result("core.memory")["heap-inuse"].get<long long>(); }

TEST(core_connection_records, ClosedConnectionsLeaveNothingBehind) {
  constexpr int kTunnels = 300;
  EchoServer echo;
  CoreHarness core;
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  const uint16_t port = freeLoopbackPort();
  core.writeFile("1.yaml", "mixed-port: " + std::to_string(port) + "\nmode: rule\nrules:\n  - MATCH,DIRECT\n");
  ASSERT_TRUE(core.call("config.setup", Json{{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                                             {"selected-map", Json::object()},
                                             {"options", Json::object()}})
                  .contains("result"));
  ASSERT_TRUE(core.call("listener.start").contains("result"));

  // A first round warms what stays for good (thread pools, caches), so
  // the second one shows only what connections leave.
  long long before = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) before = heapInUse(core);
    std::vector<int> tunnels;
    for (int i = 0; i < kTunnels; ++i) {
      const int fd = socksTunnel(port, echo.port());
      ASSERT_GE(fd, 0) << "tunnel " << i;
      tunnels.push_back(fd);
    }
    for (const int fd : tunnels) {
      ASSERT_TRUE(sendAll(fd, std::string(64, 'x')));
      ASSERT_EQ(recvSome(fd, 64).size(), 64u);
    }
    for (int poll = 0; poll < 3; ++poll) {
      EXPECT_EQ(core.result("connection.list")["connections"].size(), static_cast<size_t>(kTunnels));
    }
    for (const int fd : tunnels) ::close(fd);
    long long open = -1;
    for (int i = 0; i < 250 && open != 0; ++i) {
      open = core.result("connection.count").get<long long>();
      if (open != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(open, 0) << "connections still tracked after their clients closed";
    EXPECT_TRUE(core.result("connection.list")["connections"].empty());
  }
  // Every record, socket and frame went; a few kilobytes of bookkeeping may
  // differ. (Sanitizer builds report no heap figures: the check is empty there.)
  const long long after = heapInUse(core);
  EXPECT_LT(after - before, 256 * 1024) << "heap in use grew from " << before << " to " << after;
  EXPECT_EQ(core.closeAndWait(), 0);
}

}  // namespace
}  // namespace quorvex::test
