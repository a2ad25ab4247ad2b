#include "tests/real_window/loopback.h"

#include <httplib.h>

#include <chrono>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvex::real_window {

LoopbackHttp::LoopbackHttp() : server_(std::make_unique<httplib::Server>()) {}

LoopbackHttp::~LoopbackHttp() {
  // Without stop() the join would wait for good, as the thread sits in the accept loop. It is not
  // joinable when start() never ran or could not bind.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackHttp::serve(const std::string& path, Reply reply) {
  server_->Get(path, [this, path, reply](const httplib::Request&, httplib::Response& res) {
    {
      // The lock ends before the delay, so requests() answers at once and already lists a request
      // whose reply is still 6000 ms away.
      std::lock_guard lock(mutex_);
      requests_.push_back(path);
    }
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, reply.contentType);
  });
}

int LoopbackHttp::start() {
  // One request a connection: a kept-alive connection holds stop() for
  // the keep-alive time-out (5 s) after the test is done.
  server_->set_keep_alive_max_count(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return port_ = 0;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Connections queue from the bind on; stop() needs the loop running.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return port_;
}

std::vector<std::string> LoopbackHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

namespace {
sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

HoldingTcp::~HoldingTcp() {
  if (wake_[1] >= 0) {
    const char stop = 1;
    if (::write(wake_[1], &stop, 1) < 0) {
    }
  }
  // Joined before the closes: run() polls these descriptors and fills accepted_ without a lock.
  if (thread_.joinable()) thread_.join();
  for (int fd : accepted_) ::close(fd);
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

int HoldingTcp::start() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0 || ::pipe(wake_) != 0) return 0;
  // Port 0 lets the kernel choose; getsockname then writes the chosen port back into `a`. After a
  // failure the destructor closes what was opened.
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1024) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
  return port_;
}

void HoldingTcp::run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) return;
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      accepted_.push_back(fd);
      // held() reads this atomic from other threads; accepted_ itself stays with this thread until
      // the join.
      held_ = accepted_.size();
    }
  }
}

std::vector<int> openTunnels(int proxyPort, int target, int count) {
  std::vector<int> out;
  const std::string ask = "CONNECT 127.0.0.1:" + std::to_string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(target) + "\r\n\r\n";
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    // The 5 s bound each recv, not the whole reply; a time-out gives n < 0 and the socket is
    // closed.
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const sockaddr_in a = loopback(proxyPort);
    std::string reply;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
              ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size());
    char buf[512];
    while (ok && reply.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) ok = false;
      else reply.append(buf, static_cast<std::size_t>(n));
    }
    // Tests the prefix only: "HTTP/1.1 200 OK" is kept, "HTTP/1.1 502" is closed and the loop goes
    // on, so 3 refusals of 500 return 497.
    if (ok && reply.rfind("HTTP/1.1 200", 0) == 0) {
      out.push_back(fd);
    } else {
      ::close(fd);
    }
  }
  return out;
}

void closeAll(std::vector<int>& sockets) {
  for (int fd : sockets) ::close(fd);
  sockets.clear();
}

// This makes a real connection, so a HoldingTcp probed here counts it in held().
bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in a = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

int freePort() {
  // Below the kernel's range for outgoing connections (no client socket
  // takes it meanwhile) and inside the range a mixed port may take.
  static std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> range(20000, 32000);
  for (int tries = 0; tries < 200; ++tries) {
    const int port = range(pick);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    const sockaddr_in a = loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    // The trial socket is closed by now, so nothing reserves the port for the caller.
    if (free && !listening(port)) return port;
  }
  return 0;
}

}  // namespace quorvex::real_window
