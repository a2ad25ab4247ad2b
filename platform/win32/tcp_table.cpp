#include "platform/tcp_table.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace quorvex::platform {

namespace detail {
// /proc/net/tcp exists only on Linux; nothing to parse here.
std::vector<ProcNetTcpRow> parseProcNetTcp(std::string_view, bool) { return {}; }
}  // namespace detail

Result<std::vector<TcpConnectionRow>> readTcpTable() {
  std::vector<DWORD> buffer;  // whole 4-byte words
  DWORD size = 0;
  for (int call = 0; call < 5; ++call) {
    const DWORD r = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, AF_INET,
                                        TCP_TABLE_OWNER_PID_ALL, 0);
    if (r == NO_ERROR) {
      std::vector<TcpConnectionRow> rows;
      if (buffer.empty()) return rows;
      const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
      rows.reserve(table->dwNumEntries);
      for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        rows.push_back({row.dwOwningPid, ntohl(row.dwLocalAddr), ntohs(static_cast<u_short>(row.dwLocalPort & 0xffff)),
                        ntohl(row.dwRemoteAddr), ntohs(static_cast<u_short>(row.dwRemotePort & 0xffff)),
                        static_cast<std::uint32_t>(row.dwState), -1});
      }
      return rows;
    }
    if (r != ERROR_INSUFFICIENT_BUFFER) return systemError(r);
    buffer.assign((size + 3) / 4, 0);
  }
  return SystemError{ERROR_INSUFFICIENT_BUFFER, "the TCP table kept growing"};
}

}  // namespace quorvex::platform
