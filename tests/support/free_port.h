// Picks loopback ports for tests from below the kernel's range for
// outgoing connections. A port the kernel handed out for bind(0) and that
// was then let go can be handed out again to any other test running in
// parallel (or to a client socket's connect()) before the test binds it;
// ports below that range are only ever taken by name.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>

namespace quorvex::testing_support {

// The lowest port the kernel hands out on its own (32768 where it cannot be
// read: Linux's default, and below Windows' 49152).
inline int firstEphemeralPort() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  if (in >> low && low > 21000) return low;
  return 32768;
}

// A port from [20000, first ephemeral) for which `bindable(port)` holds, or
// 0 once 500 tries found none. Random, so that parallel test processes
// seldom try the same port, and checked by the caller's own bind.
inline std::uint16_t pickUnusedPort(const std::function<bool(std::uint16_t)>& bindable) {
  static std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> range(20000, firstEphemeralPort() - 1);
  for (int tries = 0; tries < 500; ++tries) {
    const auto port = static_cast<std::uint16_t>(range(pick));
    if (bindable(port)) return port;
  }
  return 0;
}

}  // namespace quorvex::testing_support
