#include "tests/proxy_core/loopback_servers.h"

#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace quorvex::test {

namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void setTimeouts(int fd) {
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool recvExactly(int fd, char* out, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, out, n, 0);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Copies both ways until either side closes.
void splice(int a, int b) {
  char buf[65536];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, 5000) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      if (!sendAll(fds[1 - i].fd, std::string(buf, static_cast<size_t>(n)))) return;
    }
  }
}

}  // namespace

uint16_t freeLoopbackPort() {
  return testing_support::pickUnusedPort([](uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
  });
}

int connectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  setTimeouts(fd);
  return fd;
}

bool sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string recvSome(int fd, size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

int openConnectTunnel(uint16_t mixed, uint16_t target) {
  static const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
  const int fd = connectLoopback(mixed);
  if (fd < 0) return -1;
  if (!sendAll(fd, "CONNECT 127.0.0.1:" + std::to_string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n") ||
      recvSome(fd, established.size()) != established) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TcpService::~TcpService() = default;

void TcpService::start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(0);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("Unable to listen on loopback");
  }
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] {
    for (;;) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      setTimeouts(fd);
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      clients_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  });
}

void TcpService::stop() {
  // A service cut early is stopped again by its destructor.
  if (stopping_.exchange(true)) return;
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  for (int fd : clients_) ::close(fd);
}

void EchoServer::serve(int fd) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    if (!sendAll(fd, std::string(buf, static_cast<size_t>(n)))) break;
  }
  ::shutdown(fd, SHUT_RDWR);
}

void TinyHttpServer::serve(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (::recv(fd, &c, 1, 0) != 1) break;
    head.push_back(c);
  }
  ++requests_;
  if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
  const auto sp1 = head.find(' ');
  const auto sp2 = head.find(' ', sp1 + 1);
  const std::string path = sp1 == std::string::npos ? "/" : head.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string body = head.rfind("HEAD ", 0) == 0 ? "" : path;
  sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\nConnection: close\r\n\r\n" + body);
  ::shutdown(fd, SHUT_WR);
  while (::recv(fd, &c, 1, 0) > 0) {
  }
}

std::vector<std::string> ScriptedHttpServer::requestLines() {
  std::lock_guard lock(linesMutex_);
  return lines_;
}

void ScriptedHttpServer::serve(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (::recv(fd, &c, 1, 0) != 1) break;
    head.push_back(c);
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard lock(linesMutex_);
    lines_.push_back(line);
  }
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  const std::string path = sp1 == std::string::npos || sp2 <= sp1 ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto it = replies_.find(path);
  sendAll(fd, it != replies_.end() ? it->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  if (!holdOpen_) ::shutdown(fd, SHUT_WR);
  while (::recv(fd, &c, 1, 0) > 0) {
  }
}

std::vector<std::string> Socks5Upstream::targets() {
  std::lock_guard lock(targetsMutex_);
  return targets_;
}

void Socks5Upstream::serve(int fd) {
  unsigned char head[2];
  if (!recvExactly(fd, reinterpret_cast<char*>(head), 2) || head[0] != 5) return;
  std::string methods(head[1], '\0');
  if (!recvExactly(fd, methods.data(), methods.size())) return;
  const bool auth = !user_.empty();
  const char wanted = auth ? 2 : 0;
  if (methods.find(wanted) == std::string::npos) {
    sendAll(fd, std::string("\x05\xff", 2));
    return;
  }
  sendAll(fd, std::string("\x05", 1) + wanted);
  if (auth) {
    unsigned char v[2];
    if (!recvExactly(fd, reinterpret_cast<char*>(v), 2)) return;
    std::string user(v[1], '\0');
    recvExactly(fd, user.data(), user.size());
    unsigned char plen;
    recvExactly(fd, reinterpret_cast<char*>(&plen), 1);
    std::string pass(plen, '\0');
    recvExactly(fd, pass.data(), pass.size());
    const bool ok = user == user_ && pass == pass_;
    sendAll(fd, std::string("\x01", 1) + (ok ? '\0' : '\x01'));
    if (!ok) return;
  }
  unsigned char req[4];
  if (!recvExactly(fd, reinterpret_cast<char*>(req), 4)) return;
  std::string target;
  if (req[3] == 1) {
    unsigned char a[4];
    recvExactly(fd, reinterpret_cast<char*>(a), 4);
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, a, text, sizeof text);
    target = text;
  } else if (req[3] == 3) {
    unsigned char len;
    recvExactly(fd, reinterpret_cast<char*>(&len), 1);
    target.resize(len);
    recvExactly(fd, target.data(), len);
  } else {
    return;
  }
  unsigned char p[2];
  if (!recvExactly(fd, reinterpret_cast<char*>(p), 2)) return;
  const uint16_t port = static_cast<uint16_t>((p[0] << 8) | p[1]);
  {
    std::lock_guard lock(targetsMutex_);
    targets_.push_back(target + ":" + std::to_string(port));
  }
  if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
  const int out = connectLoopback(port);
  sendAll(fd, std::string(out < 0 ? "\x05\x05\x00\x01" : "\x05\x00\x00\x01", 4) + std::string("\x7f\x00\x00\x01\x00\x00", 6));
  if (out < 0) return;
  splice(fd, out);
  ::close(out);
  ::shutdown(fd, SHUT_RDWR);
}

std::vector<std::string> HttpConnectUpstream::targets() {
  std::lock_guard lock(targetsMutex_);
  return targets_;
}

void HttpConnectUpstream::serve(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (::recv(fd, &c, 1, 0) != 1) return;
    head.push_back(c);
  }
  if (head.rfind("CONNECT ", 0) != 0) return;
  const std::string target = head.substr(8, head.find(' ', 8) - 8);
  {
    std::lock_guard lock(targetsMutex_);
    targets_.push_back(target);
  }
  if (!authorization_.empty() && head.find("\r\nProxy-Authorization: " + authorization_ + "\r\n") == std::string::npos) {
    sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
    return;
  }
  const int out = connectLoopback(static_cast<uint16_t>(std::stoi(target.substr(target.rfind(':') + 1))));
  if (out < 0) {
    sendAll(fd, "HTTP/1.1 502 Bad Gateway\r\n\r\n");
    return;
  }
  sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
  splice(fd, out);
  ::close(out);
  ::shutdown(fd, SHUT_RDWR);
}

LoopbackDns::LoopbackDns() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] {
    char buf[1500];
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      sockaddr_in from{};
      socklen_t flen = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      if (n < 17) continue;
      ++queries_;
      std::string q(buf, static_cast<size_t>(n));
      const uint16_t type = static_cast<uint16_t>((static_cast<unsigned char>(q[n - 4]) << 8) | static_cast<unsigned char>(q[n - 3]));
      std::string r = q;
      r[2] = static_cast<char>(0x81);
      r[3] = static_cast<char>(0x80);
      if (type == 1) {
        r[7] = 1;  // one answer: a pointer to the question name, A, IN, TTL 60, 127.0.0.1
        r += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f\x00\x00\x01", 16);
      }
      ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), flen);
    }
  });
}

LoopbackDns::~LoopbackDns() {
  stopping_ = true;
  thread_.join();
  ::close(fd_);
}

}  // namespace quorvex::test
