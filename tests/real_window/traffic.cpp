/*
 * Runs loopback TCP traffic on background threads: one returns what its connections send, the
 * other writes a payload on each socket to a timetable and counts the bytes that come back.
 * EchoTcp::start() sets up the socket and the pipe before its thread begins, so run() needs no
 * lock. A byte on the pipe ends that thread; a flag checked between polls ends the pacer's. Both
 * owners join before closing the descriptors they hold.
 */
#include "tests/real_window/traffic.h"

#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvex::real_window {

EchoTcp::~EchoTcp() {
  if (wake_[1] >= 0) {
    const char stop = 1;
    if (::write(wake_[1], &stop, 1) < 0) {
    }
  }
  // Joined before the closes below, since run() still polls these descriptors and a freed number
  // could be reused.
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

int EchoTcp::start(int port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // After a failure the members keep what was opened, and the destructor closes it.
  if (listener_ < 0 || ::pipe(wake_) != 0) return 0;
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4096) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  // With port 0 the kernel picks the port, and getsockname() has just written it into `a`.
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
  return port_;
}

void EchoTcp::run() {
  // [0] the wake pipe, [1] the listener, then the connections.
  std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
  char buf[4096];
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) break;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        fds.push_back({fd, POLLIN, 0});
      }
    }
    for (std::size_t i = 2; i < fds.size();) {
      bool gone = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      if (!gone && (fds[i].revents & POLLIN)) {
        const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) gone = true;
        // A 64-byte echo never fills a loopback socket's buffer.
        else if (::send(fds[i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) < 0) gone = true;
      }
      if (gone) {
        ::close(fds[i].fd);
        // The last entry fills the gap and `i` stays put, so that entry is still handled this
        // round: with five entries and 2 gone, 4 moves to 2.
        fds[i] = fds.back();
        fds.pop_back();
        continue;
      }
      fds[i].revents = 0;
      ++i;
    }
    connections_ = fds.size() - 2;
  }
  for (std::size_t i = 2; i < fds.size(); ++i) ::close(fds[i].fd);
}

TunnelPacer::TunnelPacer(std::vector<int> sockets, std::size_t bytes) : sockets_(std::move(sockets)), bytes_(bytes) {
  for (int fd : sockets_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

TunnelPacer::~TunnelPacer() { stop(); }

void TunnelPacer::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Emptying the list afterwards lets the destructor call stop() again without closing a
  // descriptor twice.
  for (int fd : sockets_) ::close(fd);
  sockets_.clear();
}

void TunnelPacer::run() {
  using Clock = std::chrono::steady_clock;
  const std::size_t n = sockets_.size();
  const std::string payload(bytes_, 'q');
  // Periods from 1000 to 2000 ms in steps of 250 (speeds that tie), and
  // first sends spread over the first period.
  std::vector<Clock::duration> period(n);
  std::vector<Clock::time_point> next(n);
  const auto begin = Clock::now();
  for (std::size_t i = 0; i < n; ++i) {
    period[i] = std::chrono::milliseconds(1000 + 250 * static_cast<int>(i % 5));
    // Multiplying by 7919 scatters neighbours: sockets 0, 1 and 2 start at 0, 919 and 838 ms.
    next[i] = begin + std::chrono::milliseconds((i * 7919) % 1000);
  }
  std::vector<pollfd> fds(n);
  for (std::size_t i = 0; i < n; ++i) fds[i] = {sockets_[i], POLLIN, 0};
  char buf[4096];
  while (!stop_) {
    ::poll(fds.data(), fds.size(), 50);
    for (auto& p : fds)
      if (p.revents & POLLIN) {
        const ssize_t got = ::recv(p.fd, buf, sizeof buf, 0);
        if (got > 0) echoed_ += static_cast<std::size_t>(got);
      }
    const auto now = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      if (now < next[i]) continue;
      (void)::send(sockets_[i], payload.data(), payload.size(), MSG_NOSIGNAL);
      // Counted from the due time, not from `now`, so a late pass does not shift the timetable.
      next[i] += period[i];
    }
  }
}

}  // namespace quorvex::real_window
