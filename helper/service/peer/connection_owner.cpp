#include "helper/service/peer/connection_owner.h"

#include "platform/account.h"

namespace quorvex::helper {

std::optional<std::uint32_t> findClientPid(const std::vector<platform::TcpConnectionRow>& rows,
                                           const ConnectionEnds& ends) {
  for (const auto& row : rows) {
    if (row.localAddress == ends.peerAddress && row.localPort == ends.peerPort &&
        row.remoteAddress == ends.localAddress && row.remotePort == ends.localPort) {
      if (row.owningPid == 0) return std::nullopt;
      return row.owningPid;
    }
  }
  return std::nullopt;
}

bool sameSid(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool checkConnectionOwner(const ConnectionEnds& ends, const std::string& ownerSid) {
  const auto rows = platform::readTcpTable();
  if (!rows || rows->empty()) return false;
  const auto pid = findClientPid(*rows, ends);
  if (!pid) return false;
  const auto sid = platform::processAccountSid(*pid);
  return sid && sameSid(*sid, ownerSid);
}

}  // namespace quorvex::helper
