#pragma once

// Small loopback servers that the traffic tests route through: an echo
// server, a socks5 upstream and a UDP DNS server. All bind 127.0.0.1 on a
// port the system picks and stop in their destructors.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test {

// A free TCP port on 127.0.0.1 (bound once, then released).
uint16_t freeLoopbackPort();

// Connects to 127.0.0.1:port; -1 on failure. Reads and writes time out after 5 s.
int connectLoopback(uint16_t port);
bool sendAll(int fd, const std::string& data);
// Reads until `n` bytes or the peer closes; what arrived.
std::string recvSome(int fd, size_t n);
// A tunnel through the mixed port `mixed`'s CONNECT to 127.0.0.1:target,
// once it is established; -1 on failure.
int openConnectTunnel(uint16_t mixed, uint16_t target);

class TcpService {
 public:
  virtual ~TcpService();
  uint16_t port() const { return port_; }

 protected:
  void start();
  void stop();
  virtual void serve(int fd) = 0;

 private:
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stopping_{false};
};

class EchoServer : public TcpService {
 public:
  EchoServer() { start(); }
  ~EchoServer() override { stop(); }

 protected:
  void serve(int fd) override;
};

// Answers "GET <path>" with the path as body after an optional delay.
class TinyHttpServer : public TcpService {
 public:
  explicit TinyHttpServer(int delayMs = 0) : delayMs_(delayMs) { start(); }
  ~TinyHttpServer() override { stop(); }
  int requests() const { return requests_; }

 protected:
  void serve(int fd) override;

 private:
  int delayMs_;
  std::atomic<int> requests_{0};
};

// Answers each request with the raw reply given for its path (a 404 for
// other paths), then closes, or with `holdOpen` waits for the client to;
// keeps the request lines it read.
class ScriptedHttpServer : public TcpService {
 public:
  explicit ScriptedHttpServer(std::map<std::string, std::string> replies, bool holdOpen = false)
      : replies_(std::move(replies)), holdOpen_(holdOpen) {
    start();
  }
  ~ScriptedHttpServer() override { stop(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::vector<std::string> requestLines();

 protected:
  void serve(int fd) override;

 private:
  const std::map<std::string, std::string> replies_;
  const bool holdOpen_;
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

// A socks5 server that sends every target, name or address, to
// 127.0.0.1 at the asked port, after `delayMs`.
class Socks5Upstream : public TcpService {
 public:
  Socks5Upstream(std::string user = "", std::string pass = "", int delayMs = 0)
      : user_(std::move(user)), pass_(std::move(pass)), delayMs_(delayMs) {
    start();
  }
  ~Socks5Upstream() override { stop(); }
  std::vector<std::string> targets();

 protected:
  void serve(int fd) override;

 private:
  std::string user_, pass_;
  int delayMs_;
  std::mutex targetsMutex_;
  std::vector<std::string> targets_;
};

// An HTTP CONNECT proxy to 127.0.0.1 at the asked port; `authorization`
// is the Proxy-Authorization value it wants, empty for none.
class HttpConnectUpstream : public TcpService {
 public:
  explicit HttpConnectUpstream(std::string authorization = "") : authorization_(std::move(authorization)) { start(); }
  ~HttpConnectUpstream() override { stop(); }
  std::vector<std::string> targets();

 protected:
  void serve(int fd) override;

 private:
  std::string authorization_;
  std::mutex targetsMutex_;
  std::vector<std::string> targets_;
};

// Answers A questions with 127.0.0.1 and everything else with no answer.
class LoopbackDns {
 public:
  LoopbackDns();
  ~LoopbackDns();
  uint16_t port() const { return port_; }
  int queries() const { return queries_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> queries_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace quorvex::test
