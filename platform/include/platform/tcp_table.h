// The system's IPv4 TCP connection table with the owning process of each
// connection. Addresses are host-order numbers (127.0.0.1 is 0x7f000001),
// ports plain numbers.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvex::platform {

inline constexpr std::uint32_t tcpStateListen = 2;
inline constexpr std::uint32_t tcpStateEstablished = 5;

struct TcpConnectionRow {
  std::uint32_t owningPid = 0;  // 0 when no process could be found
  std::uint32_t localAddress = 0;
  std::uint16_t localPort = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t remotePort = 0;
  // MIB_TCP_STATE numbering on every platform (2 listen, 5 established).
  std::uint32_t state = 0;
  // The socket owner's uid where the system tells it (POSIX), else -1. Lets a
  // client check that a listener belongs to root, not to any local user.
  std::int64_t ownerUid = -1;
  bool operator==(const TcpConnectionRow&) const = default;
};

Result<std::vector<TcpConnectionRow>> readTcpTable();

namespace detail {
struct ProcNetTcpRow {
  TcpConnectionRow row;
  std::uint64_t inode = 0;
};
// Parses /proc/net/tcp (or tcp6, keeping only IPv4-mapped rows).
std::vector<ProcNetTcpRow> parseProcNetTcp(std::string_view text, bool ipv6);
}  // namespace detail

}  // namespace quorvex::platform
