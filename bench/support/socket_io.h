// Socket reads the benches share.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

namespace quorvex::bench {

// Reads exactly `n` bytes into `data`: false once the peer closed or the
// read failed first.
inline bool recvExact(int fd, void* data, std::size_t n) {
  auto* at = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = ::recv(fd, at, n, 0);
    if (got <= 0) return false;
    at += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace quorvex::bench
