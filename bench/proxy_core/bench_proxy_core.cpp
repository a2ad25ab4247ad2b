// Throughput of the mixed port against a direct loopback copy in the same
// run, and the latency that the proxy adds to one HTTP request.

#include "bench/support/socket_io.h"
#include "proxy_core/proxy_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quorvex::bench::loopback;
using quorvex::bench::recvExact;

double cpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int listenLoopback(uint16_t& port) { return quorvex::bench::listenLoopback(port, 16); }

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void sendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) throw std::runtime_error("send failed");
    data += sent;
    n -= static_cast<size_t>(sent);
  }
}

std::string readHead(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
  return head;
}

// Accepts connections and drains them (sink) or answers one HTTP request each.
class Server {
 public:
  explicit Server(bool http) : http_(http) {
    fd_ = listenLoopback(port_);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        if (http_) {
          readHead(c);
          const std::string reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
          sendAll(c, reply.data(), reply.size());
        } else {
          const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
          std::vector<char> buf(1 << 20);
          while (::recv(c, buf.data(), buf.size(), 0) > 0) {
          }
          // Read by the sender once this close reaches it.
          lastSinkCpu_.store(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu);
        }
        ::close(c);
      }
    });
  }
  ~Server() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // CPU time of the last drained connection's thread.
  double lastSinkCpu() const { return lastSinkCpu_.load(); }

 private:
  bool http_;
  std::atomic<double> lastSinkCpu_{0};
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

struct Engine {
  quorvex::core::ProxyEngine engine{nullptr, nullptr, 2};
  uint16_t port = 0;
  Engine() {
    uint16_t probe = 0;
    const int fd = listenLoopback(probe);
    ::close(fd);
    auto config = std::make_shared<quorvex::core::EngineConfig>();
    config->mixedPort = probe;  // no rules: everything goes DIRECT
    engine.configure(config);
    engine.startListeners();
    port = probe;
  }
};

// The plainest relay there is, as a second anchor: one blocking thread per
// connection splicing the client's bytes through a 1 MiB pipe to the sink.
// Every byte crosses the TCP of two loopback connections as through the
// core, so the core against it is the relay's own cost, and it against
// direct the cost of the second connection, which no relay avoids.
class PlainRelay {
 public:
  explicit PlainRelay(uint16_t target) : target_(target) {
    fd_ = listenLoopback(port_);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        const int r = connectTo(target_);
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        for (;;) {
          ssize_t n = ::splice(c, nullptr, fds[1], nullptr, 1 << 20, SPLICE_F_MOVE);
          if (n <= 0) break;
          while (n > 0) {
            const ssize_t m = ::splice(fds[0], nullptr, r, nullptr, static_cast<size_t>(n), SPLICE_F_MOVE);
            if (m <= 0) break;
            n -= m;
          }
        }
        ::close(fds[0]);
        ::close(fds[1]);
        ::shutdown(r, SHUT_WR);
        char sink;
        while (::recv(r, &sink, 1, 0) > 0) {
        }
        ::close(r);
        ::close(c);
      }
    });
  }
  ~PlainRelay() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  uint16_t target_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

int tunnel(uint16_t proxyPort, uint16_t target) {
  const int fd = connectTo(proxyPort);
  const std::string request = "CONNECT 127.0.0.1:" + std::to_string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n";
  sendAll(fd, request.data(), request.size());
  if (readHead(fd).find(" 200 ") == std::string::npos) throw std::runtime_error("CONNECT refused");
  return fd;
}

int socks5(uint16_t proxyPort, uint16_t target) {
  const int fd = connectTo(proxyPort);
  const unsigned char hello[] = {5, 1, 0};
  sendAll(fd, reinterpret_cast<const char*>(hello), sizeof hello);
  unsigned char choice[2];
  if (!recvExact(fd, choice, 2) || choice[0] != 5 || choice[1] != 0) throw std::runtime_error("SOCKS5 refused");
  const unsigned char request[] = {5, 1, 0, 1, 127, 0, 0, 1, static_cast<unsigned char>(target >> 8),
                                   static_cast<unsigned char>(target & 0xff)};
  sendAll(fd, reinterpret_cast<const char*>(request), sizeof request);
  unsigned char head[4];
  if (!recvExact(fd, head, 4) || head[1] != 0) throw std::runtime_error("SOCKS5 CONNECT refused");
  unsigned char rest[18 + 255];
  size_t restBytes = head[3] == 1 ? 6 : head[3] == 4 ? 18 : 0;
  if (head[3] == 3) {
    if (!recvExact(fd, rest, 1)) throw std::runtime_error("SOCKS5 reply cut");
    restBytes = rest[0] + 2u;
  }
  if (!recvExact(fd, rest, restBytes)) throw std::runtime_error("SOCKS5 reply cut");
  return fd;
}

size_t copyBytes() {
  const char* mib = std::getenv("QV_COPY_MIB");
  return size_t(mib ? std::max(1, std::atoi(mib)) : 1024) << 20;
}

// One copy's wall time and where its CPU time went: the sending thread (this
// one), the sink's thread, and the rest of the process, which is the relay's
// (the plain relay's thread or the engine's pool; nothing else runs then).
struct Copy {
  double wall = 0, sender = 0, sink = 0, relay = 0;
};

Copy copyThrough(int fd, size_t bytes, const Server& sink) {
  std::vector<char> chunk(1 << 20, 'x');
  const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double self = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto start = Clock::now();
  for (size_t sent = 0; sent < bytes; sent += chunk.size()) sendAll(fd, chunk.data(), chunk.size());
  ::shutdown(fd, SHUT_WR);
  char c;
  while (::recv(fd, &c, 1, 0) > 0) {
  }  // the sink has read everything once the far side closes
  Copy copy;
  copy.wall = std::chrono::duration<double>(Clock::now() - start).count();
  copy.sender = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self;
  copy.sink = sink.lastSinkCpu();
  copy.relay = std::max(0.0, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process - copy.sender - copy.sink);
  ::close(fd);
  return copy;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Path {
  const char* name;
  std::vector<Copy> copies;
  double wall() const { return median(pick(&Copy::wall)); }
  // Median CPU seconds per GiB of one part.
  double perGiB(double Copy::*part, size_t bytes) const {
    return median(pick(part)) * static_cast<double>(1ull << 30) / static_cast<double>(bytes);
  }
  std::vector<double> pick(double Copy::*part) const {
    std::vector<double> v;
    for (const Copy& c : copies) v.push_back(c.*part);
    return v;
  }
};

// Each round copies the same bytes direct to the sink, through the plain
// relay, through an HTTP CONNECT tunnel and through SOCKS5, so a slow spell
// of the machine falls on all four; the ratios are of the medians. Beside
// each path goes the CPU time per GiB of its sender, its relay and its sink
// (on loopback a sender also does its receiver's TCP work): a part whose CPU
// time is near the wall time is what holds that path up.
// QV_COPY_MIB sets the size of one copy (default 1024), QV_COPY_ROUNDS the
// rounds (default 5).
void BM_MixedPortThroughput(benchmark::State& state) {
  Server sink(false);
  PlainRelay relay(sink.port());
  Engine engine;
  const size_t bytes = copyBytes();
  const char* roundsText = std::getenv("QV_COPY_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  for (auto _ : state) {
    Path direct{"direct", {}}, plain{"plain relay", {}}, connect{"CONNECT", {}}, socks{"SOCKS5", {}};
    for (int r = 0; r < rounds; ++r) {
      direct.copies.push_back(copyThrough(connectTo(sink.port()), bytes, sink));
      plain.copies.push_back(copyThrough(connectTo(relay.port()), bytes, sink));
      connect.copies.push_back(copyThrough(tunnel(engine.port, sink.port()), bytes, sink));
      socks.copies.push_back(copyThrough(socks5(engine.port, sink.port()), bytes, sink));
    }
    const double d = direct.wall(), p = plain.wall(), h = connect.wall(), s = socks.wall();
    state.SetIterationTime(h);
    const double mib = static_cast<double>(bytes) / (1 << 20);
    state.counters["direct_MiB_per_s"] = mib / d;
    state.counters["connect_MiB_per_s"] = mib / h;
    state.counters["socks5_MiB_per_s"] = mib / s;
    state.counters["connect_vs_direct"] = d / h;  // goal: at least 0.95
    state.counters["socks5_vs_direct"] = d / s;   // goal: at least 0.95
    state.counters["plain_relay_vs_direct"] = d / p;
    state.counters["connect_vs_plain_relay"] = p / h;
    state.counters["direct_cpu_s_per_GiB"] = direct.perGiB(&Copy::sender, bytes) + direct.perGiB(&Copy::sink, bytes);
    state.counters["connect_cpu_s_per_GiB"] = connect.perGiB(&Copy::sender, bytes) +
                                              connect.perGiB(&Copy::relay, bytes) + connect.perGiB(&Copy::sink, bytes);
    std::fprintf(stderr,
                 "median of %d copies of %.0f MiB: direct %.0f MiB/s, plain relay %.0f (%.2fx), CONNECT %.0f (%.2fx, "
                 "%.2fx the plain relay), SOCKS5 %.0f (%.2fx)\n",
                 rounds, mib, mib / d, mib / p, d / p, mib / h, d / h, p / h, mib / s, d / s);
    for (const Path* path : {&direct, &plain, &connect, &socks}) {
      const double wall = path->perGiB(&Copy::wall, bytes);
      std::fprintf(stderr, "  %-11s s per GiB: wall %.3f, CPU sender %.3f, relay %.3f, sink %.3f\n", path->name, wall,
                   path->perGiB(&Copy::sender, bytes), path->perGiB(&Copy::relay, bytes),
                   path->perGiB(&Copy::sink, bytes));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MixedPortThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A sink that drains each connection on a thread of its own, for copies
// that run at once.
class ParallelSink {
 public:
  ParallelSink() {
    fd_ = listenLoopback(port_);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) break;
        drains_.emplace_back([c] {
          std::vector<char> buf(1 << 20);
          while (::recv(c, buf.data(), buf.size(), 0) > 0) {
          }
          ::close(c);
        });
      }
      for (auto& d : drains_) d.join();
    });
  }
  ~ParallelSink() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<std::thread> drains_;
};

// Seconds for `fds.size()` copies of `bytes` each, all at once.
double parallelSeconds(const std::vector<int>& fds, size_t bytes) {
  const auto start = Clock::now();
  std::vector<std::thread> senders;
  for (const int fd : fds) {
    senders.emplace_back([fd, bytes] {
      std::vector<char> chunk(1 << 20, 'x');
      for (size_t sent = 0; sent < bytes; sent += chunk.size()) sendAll(fd, chunk.data(), chunk.size());
      ::shutdown(fd, SHUT_WR);
      char c;
      while (::recv(fd, &c, 1, 0) > 0) {
      }
      ::close(fd);
    });
  }
  for (auto& s : senders) s.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Four copies at once direct and through CONNECT tunnels, in turn over the
// rounds: what the mixed port carries for several connections, beside what
// the machine carries directly for as many. A quarter of QV_COPY_MIB each.
void BM_MixedPortParallelThroughput(benchmark::State& state) {
  ParallelSink sink;
  Engine engine;
  constexpr int kCopies = 4;
  const size_t bytes = std::max<size_t>(copyBytes() / kCopies, 1 << 20);
  const char* roundsText = std::getenv("QV_COPY_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  for (auto _ : state) {
    std::vector<double> direct, connect;
    for (int r = 0; r < rounds; ++r) {
      std::vector<int> fds;
      for (int i = 0; i < kCopies; ++i) fds.push_back(connectTo(sink.port()));
      direct.push_back(parallelSeconds(fds, bytes));
      fds.clear();
      for (int i = 0; i < kCopies; ++i) fds.push_back(tunnel(engine.port, sink.port()));
      connect.push_back(parallelSeconds(fds, bytes));
    }
    const double d = median(direct), h = median(connect);
    state.SetIterationTime(h);
    const double mib = static_cast<double>(bytes * kCopies) / (1 << 20);
    state.counters["direct_MiB_per_s"] = mib / d;
    state.counters["connect_MiB_per_s"] = mib / h;
    state.counters["connect_vs_direct"] = d / h;
    std::fprintf(stderr, "median of %d rounds of %d copies at once, %.0f MiB in all: direct %.0f MiB/s, CONNECT %.0f (%.2fx)\n",
                 rounds, kCopies, mib, mib / d, mib / h, d / h);
  }
}
BENCHMARK(BM_MixedPortParallelThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double requestMicros(uint16_t connectPort, bool viaProxy, uint16_t origin) {
  const auto start = Clock::now();
  const int fd = connectTo(connectPort);
  const std::string target = viaProxy ? "http://127.0.0.1:" + std::to_string(origin) + "/" : "/";
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  sendAll(fd, request.data(), request.size());
  readHead(fd);
  ::close(fd);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_AddedRequestLatency(benchmark::State& state) {
  Server origin(true);
  Engine engine;
  double direct = 0, proxied = 0;
  for (auto _ : state) {
    direct += requestMicros(origin.port(), false, origin.port());
    proxied += requestMicros(engine.port, true, origin.port());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["direct_us"] = direct / n;
  state.counters["proxy_us"] = proxied / n;
  state.counters["added_us"] = (proxied - direct) / n;
}
BENCHMARK(BM_AddedRequestLatency)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
