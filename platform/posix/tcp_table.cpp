// /proc/net/tcp lists each socket with its inode; the owning process is the
// one holding a descriptor "socket:[inode]" in /proc/<pid>/fd.
#include "platform/tcp_table.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <unordered_map>

namespace quorvex::platform {
namespace detail {
namespace {

bool parseHex(std::string_view text, std::uint64_t& out) {
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * 16 + static_cast<std::uint64_t>(d);
  }
  out = v;
  return true;
}

// The kernel prints the address word as it sits in memory, i.e. the
// network-order bytes read as a native number: 127.0.0.1 is "0100007F".
std::uint32_t addressFromWord(std::uint32_t word) {
  const auto* b = reinterpret_cast<const unsigned char*>(&word);
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// "ADDR:PORT"; for IPv6 only IPv4-mapped addresses (::ffff:a.b.c.d) are kept.
bool parseEndpoint(std::string_view text, bool ipv6, std::uint32_t& address, std::uint16_t& port) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint64_t p = 0;
  if (!parseHex(text.substr(colon + 1), p) || p > 0xffff) return false;
  const std::string_view addr = text.substr(0, colon);
  std::uint64_t word = 0;
  if (!ipv6) {
    if (addr.size() != 8 || !parseHex(addr, word)) return false;
  } else {
    if (addr.size() != 32) return false;
    std::uint64_t w0 = 0, w1 = 0, w2 = 0;
    if (!parseHex(addr.substr(0, 8), w0) || !parseHex(addr.substr(8, 8), w1) || !parseHex(addr.substr(16, 8), w2) ||
        !parseHex(addr.substr(24, 8), word))
      return false;
    if (w0 != 0 || w1 != 0 || addressFromWord(static_cast<std::uint32_t>(w2)) != 0x0000ffffu) return false;
  }
  address = addressFromWord(static_cast<std::uint32_t>(word));
  port = static_cast<std::uint16_t>(p);
  return true;
}

bool parseDecimal(std::string_view text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = v;
  return true;
}

// Linux TCP_* states (index) to MIB_TCP_STATE numbers.
constexpr std::uint32_t mibState[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 9, 2, 10};

}  // namespace

std::vector<ProcNetTcpRow> parseProcNetTcp(std::string_view text, bool ipv6) {
  std::vector<ProcNetTcpRow> rows;
  std::size_t pos = text.find('\n');  // skip the header
  while (pos != std::string_view::npos && pos < text.size()) {
    const std::size_t next = text.find('\n', pos + 1);
    const std::string_view line = text.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1);
    pos = next;
    // sl local remote st queues timer retransmits uid timeout inode ...
    std::string_view fields[10];
    std::size_t count = 0, at = 0;
    while (count < 10) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      if (at >= line.size()) break;
      const std::size_t from = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
      fields[count++] = line.substr(from, at - from);
    }
    if (count < 10) continue;
    ProcNetTcpRow r;
    if (!parseEndpoint(fields[1], ipv6, r.row.localAddress, r.row.localPort)) continue;
    if (!parseEndpoint(fields[2], ipv6, r.row.remoteAddress, r.row.remotePort)) continue;
    std::uint64_t linuxState = 0;
    if (parseHex(fields[3], linuxState) && linuxState < std::size(mibState)) r.row.state = mibState[linuxState];
    std::uint64_t number = 0;
    if (parseDecimal(fields[7], number)) r.row.ownerUid = static_cast<std::int64_t>(number);
    if (parseDecimal(fields[9], number)) r.inode = number;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace detail

namespace {

std::unordered_map<std::uint64_t, std::uint32_t> socketOwners() {
  std::unordered_map<std::uint64_t, std::uint32_t> owners;
  DIR* proc = ::opendir("/proc");
  if (!proc) return owners;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    if (!end || *end != '\0' || pid == 0) continue;
    const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;  // gone, or not ours to look at
    while (dirent* fd = ::readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      char target[64];
      const ssize_t n = ::readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 8) continue;
      target[n] = '\0';
      const std::string_view t(target, static_cast<std::size_t>(n));
      if (t.rfind("socket:[", 0) != 0 || t.back() != ']') continue;
      const std::uint64_t inode = std::strtoull(std::string(t.substr(8, t.size() - 9)).c_str(), nullptr, 10);
      // The lowest pid wins for a shared socket, so the answer is stable.
      auto [it, inserted] = owners.emplace(inode, static_cast<std::uint32_t>(pid));
      if (!inserted && it->second > pid) it->second = static_cast<std::uint32_t>(pid);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return owners;
}

bool readWhole(const char* path, std::string& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

Result<std::vector<TcpConnectionRow>> readTcpTable() {
  std::string v4, v6;
  if (!readWhole("/proc/net/tcp", v4)) return lastSystemError();
  auto rows = detail::parseProcNetTcp(v4, false);
  if (readWhole("/proc/net/tcp6", v6)) {
    auto mapped = detail::parseProcNetTcp(v6, true);
    rows.insert(rows.end(), mapped.begin(), mapped.end());
  }
  const auto owners = socketOwners();
  std::vector<TcpConnectionRow> out;
  out.reserve(rows.size());
  for (auto& r : rows) {
    if (r.inode != 0) {
      if (auto it = owners.find(r.inode); it != owners.end()) r.row.owningPid = it->second;
    }
    out.push_back(r.row);
  }
  return out;
}

}  // namespace quorvex::platform
