// Who is behind an accepted loopback connection: the TCP table's row for the
// client's end gives the process, the process gives the account.
#pragma once

#include "platform/tcp_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::helper {

// Both ends of an accepted IPv4 connection, host-order addresses.
struct ConnectionEnds {
  std::uint32_t peerAddress = 0;
  std::uint16_t peerPort = 0;
  std::uint32_t localAddress = 0;
  std::uint16_t localPort = 0;
};

// The owning pid of the first row that is the client's end of this
// connection; nullopt when there is none or its pid is 0.
std::optional<std::uint32_t> findClientPid(const std::vector<platform::TcpConnectionRow>& rows,
                                           const ConnectionEnds& ends);

// Same length and equal ignoring ASCII case.
bool sameSid(std::string_view a, std::string_view b);

// Admits the connection only when its client runs under ownerSid. Every
// failure on the way refuses.
bool checkConnectionOwner(const ConnectionEnds& ends, const std::string& ownerSid);

}  // namespace quorvex::helper
