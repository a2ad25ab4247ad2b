// A listening TCP socket on a free loopback port, and the accepting loop
// around it, for the raw servers of the network tests that write their
// replies by hand.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorvex::nettest {

// The socket; its port goes to `port`.
inline int listenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no loopback port");
  port = ntohs(addr.sin_port);
  return fd;
}

// Accepts one connection at a time on a thread of its own and hands it to
// `handle`, closing it after; stopped and joined when it goes. The server
// that holds it declares it last, so that it goes before what `handle` uses.
class RawLoopbackServer {
 public:
  explicit RawLoopbackServer(std::function<void(int client)> handle) : handle_(std::move(handle)) {
    fd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawLoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  RawLoopbackServer(const RawLoopbackServer&) = delete;
  RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Set once it is going: a handler that writes without end stops on it.
  bool stopping() const { return stop_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      handle_(c);
      ::close(c);
    }
  }

  std::function<void(int)> handle_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads from `c` into `in` until it holds the end of a request's head or the
// peer sends no more: where the head ends, npos when it did not.
inline std::size_t readHead(int c, std::string& in) {
  char buf[4096];
  std::size_t headEnd = std::string::npos;
  while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  return headEnd;
}

}  // namespace quorvex::nettest
