// A loopback server whose replies never end, and the process's resident
// size as /proc reports it, for the tests of capped reads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "tests/app/net/loopback_listen.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorvex::nettest {

// A server that answers every request with a head and then bytes without
// end (plain, or an endless gzip stream of zeros), until the client goes;
// the paths of `fixed` get their whole body instead.
class EndlessServer {
 public:
  explicit EndlessServer(bool gzip = false, std::string extraHeaders = {},
                         std::map<std::string, std::string> fixed = {})
      : gzip_(gzip), extra_(std::move(extraHeaders)), fixed_(std::move(fixed)) {}
  std::string url(const std::string& path) const { return server_.url(path); }
  std::uint64_t sent() const { return sent_; }

 private:
  void answer(int c) {
    std::string in;
    readHead(c, in);
    const auto space = in.find(' ');
    const std::string path = space == std::string::npos ? std::string() : in.substr(space + 1, in.find(' ', space + 1) - space - 1);
    if (auto it = fixed_.find(path); it != fixed_.end()) {
      const std::string whole = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                                "\r\nConnection: close\r\n\r\n" + it->second;
      ::send(c, whole.data(), whole.size(), MSG_NOSIGNAL);
      return;
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" + extra_;
    if (gzip_) head += "Content-Encoding: gzip\r\n";
    head += "\r\n";
    ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    pour(c);
  }
  void pour(int c) {
    std::string chunk(64 * 1024, 'a');
    z_stream zs{};
    std::string zeros(1 << 20, '\0');
    if (gzip_) deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    while (!server_.stopping()) {
      if (gzip_) {
        zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
        zs.avail_in = static_cast<uInt>(zeros.size());
        std::string out;
        char buf[16384];
        do {
          zs.next_out = reinterpret_cast<Bytef*>(buf);
          zs.avail_out = sizeof buf;
          deflate(&zs, Z_SYNC_FLUSH);
          out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
        chunk = out;
      }
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += static_cast<std::uint64_t>(n);
    }
    if (gzip_) deflateEnd(&zs);
  }

  bool gzip_;
  std::string extra_;
  std::map<std::string, std::string> fixed_;
  std::atomic<std::uint64_t> sent_{0};
  RawLoopbackServer server_{[this](int c) { answer(c); }};
};

// Under AddressSanitizer the resident size is mostly its quarantine of
// freed blocks and its shadow, not what the reader holds: the bounds on it
// are checked in the other builds (the caps on what is read still are here).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizeTells = false;
#else
inline constexpr bool kResidentSizeTells = true;
#endif

// The peak resident size of this process since the last reset, and the
// current one, in bytes (from /proc/self/status).
inline std::uint64_t peakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
inline std::uint64_t resident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
// Starts a new peak from the current resident size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }


}  // namespace quorvex::nettest
