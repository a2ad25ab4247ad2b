// What the core keeps of a busy Requests page once its connections are
// gone: 2000 SOCKS5 tunnels echoing 64 bytes every 2 s while the app polls
// connection.list every second, then all of them closed. The core runs in a
// child process (the same code as the executable) and the bench plays the
// app on its pipe. Reported: the core's resident size idle, at the peak and
// 30 s after the last tunnel closed; the run fails when that last one is
// more than 15 MB above idle.

#include "bench/support/socket_io.h"
#include "proxy_core/pipe_connection.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kTunnels = 2000;
constexpr auto kBusyFor = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::seconds(30);
// Used twice: to note when the core first came down to this margin, and for the verdict on the
// last sample.
constexpr double kAllowedAboveIdleMb = 15;

using quorvex::bench::loopback;
using quorvex::bench::recvExact;

// send may take only part of the data, so this loops until all is handed over. MSG_NOSIGNAL turns
// a closed peer into a false return, where SIGPIPE would end the process.
bool sendAll(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100 MB.
// If the file can't be read, both numbers stay 0 and so does the result.
double residentMb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Echoes every byte on one epoll thread.
class Echo {
 public:
  Echo() {
    listen_ = quorvex::bench::listenLoopback(port_, 4096);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{EPOLLIN, {.fd = listen_}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &ev);
    // Started last, since run() uses both descriptors from its first pass.
    thread_ = std::thread([this] { run(); });
  }
  ~Echo() {
    stop_ = true;
    // The join comes before the closes, so the loop never works on a closed descriptor.
    thread_.join();
    ::close(listen_);
    ::close(epoll_);
  }
  uint16_t port() const { return port_; }

 private:
  void run() {
    epoll_event events[256];
    char buf[4096];
    while (!stop_) {
      // The 100 ms timeout lets the loop see stop_ even when no traffic arrives. An error returns
      // -1, and the inner loop then does nothing.
      const int n = ::epoll_wait(epoll_, events, 256, 100);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listen_) {
          // One accept per event is enough: epoll is level-triggered here, so connections still
          // queued are reported again on the next wait.
          const int c = ::accept(listen_, nullptr, nullptr);
          if (c < 0) continue;
          epoll_event ev{EPOLLIN, {.fd = c}};
          ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c, &ev);
          continue;
        }
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0 || !sendAll(fd, buf, static_cast<size_t>(got))) {
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
          ::close(fd);
        }
      }
    }
  }
  int listen_ = -1, epoll_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The app's side of the pipe, with the core in a child process.
class CorePipe {
 public:
  // Starts the child and connects it. The socket listens before the fork, so the child can connect
  // at any moment afterwards and the connection waits in the queue until accept takes it.
  explicit CorePipe(const fs::path& home) : home_(home) {
    const fs::path path = home / "pipe";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(server, 1) != 0)
      throw std::runtime_error("pipe listen failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(server);
      ::signal(SIGPIPE, SIG_IGN);
      // _Exit ends the child without running the destructors and exit handlers it inherited as a
      // copy of the bench.
      std::_Exit(quorvex::core::runCore(path.string(), quorvex::core::CoreServiceOptions{}));
    }
    fd_ = ::accept(server, nullptr, nullptr);
    ::close(server);
    if (fd_ < 0) throw std::runtime_error("the core did not connect");
    // Started once fd_ is set, because read() uses it at once.
    reader_ = std::thread([this] { read(); });
  }
  ~CorePipe() {
    ::shutdown(fd_, SHUT_RDWR);
    // The shutdown above makes the blocked receive in read() return, which lets this join finish;
    // the descriptor is closed only after that.
    reader_.join();
    ::close(fd_);
    int status = 0;
    // waitpid returns 0 while the child still runs, so it gets up to 100 waits of 50 ms, about 5
    // s, to end by itself.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }

  // The call's result; a spilled one is read from its file, as the app does.
  Json call(const std::string& method, const Json& arguments = nullptr) {
    const std::string id = std::to_string(++next_);
    const std::string text = Json{{"id", id}, {"method", method}, {"arguments", arguments}}.dump();
    const uint32_t n = static_cast<uint32_t>(text.size());
    // The length goes out lowest byte first, as read() expects it: 300 becomes 2C 01 00 00.
    const unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    {
      // Header and body go out under one lock, so frames from two callers can't mix.
      std::lock_guard lock(writeMutex_);
      if (!sendAll(fd_, header, 4) || !sendAll(fd_, text.data(), text.size())) throw std::runtime_error("pipe closed");
    }
    std::unique_lock lock(mutex_);
    // The reply may arrive before this wait starts. It then already lies in replies_ under its id,
    // and the condition is tested before sleeping, so it isn't missed.
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return replies_.count(id) != 0; }))
      throw std::runtime_error("no reply to " + method);
    Json reply = std::move(replies_[id]);
    replies_.erase(id);
    lock.unlock();
    if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].dump());
    // The file holds a whole reply, so its "result" is taken out in the same way. It is deleted
    // after reading, so spilled replies don't pile up.
    if (reply.contains("file")) {
      const std::string file = reply["file"].get<std::string>();
      std::ifstream in(file, std::ios::binary);
      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      fs::remove(file);
      return Json::parse(body)["result"];
    }
    return reply["result"];
  }

 private:
  // Runs on reader_ until the pipe closes, sorting replies by id for the callers waiting in
  // call().
  void read() {
    for (;;) {
      unsigned char header[4];
      if (!recvExact(fd_, header, 4)) return;
      const uint32_t n = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
      std::string payload(n, '\0');
      if (!recvExact(fd_, payload.data(), n)) return;
      // With exceptions off, bad JSON gives a discarded value, which is no object and is skipped
      // below. An exception leaving this thread would end the process.
      Json message = Json::parse(payload, nullptr, false);
      if (!message.is_object() || message.contains("method")) continue;  // events
      if (!message.contains("id") || !message["id"].is_string()) continue;
      const std::string id = message["id"].get<std::string>();
      std::lock_guard lock(mutex_);
      replies_[id] = std::move(message);
      // Wakes all waiters because they share one condition variable and each looks for its own id.
      cv_.notify_all();
    }
  }

  fs::path home_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int next_ = 0;
  std::thread reader_;
  std::mutex writeMutex_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, Json> replies_;
};

int openTunnel(uint16_t proxy, uint16_t target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(proxy);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
  unsigned char greeting[3] = {5, 1, 0}, answer[2];
  unsigned char request[10] = {5, 1, 0, 1, 127, 0, 0, 1, static_cast<unsigned char>(target >> 8),
                               static_cast<unsigned char>(target & 0xff)};
  unsigned char reply[10];
  // The order matters: each step runs only if the one before succeeded, so reply[1], where 0 means
  // granted, is looked at only once the reply has been read.
  if (!sendAll(fd, greeting, 3) || !recvExact(fd, answer, 2) || !sendAll(fd, request, 10) || !recvExact(fd, reply, 10) ||
      reply[1] != 0)
    throw std::runtime_error("tunnel refused");
  return fd;
}

// Binding to port 0 lets the kernel choose a port, which getsockname then reports.
uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

void BM_MemoryGivenBackAfterPolledConnections(benchmark::State& state) {
  for (auto _ : state) {
    char dir[] = "/tmp/qv-core-memory-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    const fs::path home = dir;
    Echo echo;
    // settledAfter stays -1 if the core never comes within the margin during the settling time.
    double idle = 0, peak = 0, after = 0, settledAfter = -1;
    {
      // The inner scope ends the core before its home folder is removed, while the echo server
      // outlives the core.
      CorePipe core(home);
      const uint16_t port = freePort();
      core.call("core.init", Json{{"home-dir", home.string()}, {"version", 10}});
      std::ofstream(home / "1.yaml") << "mixed-port: " << port << "\nmode: rule\nrules:\n  - MATCH,DIRECT\n";
      core.call("config.setup", Json{{"base", {{"path", (home / "1.yaml").string()}, {"overlay", ""}}},
                                     {"selected-map", Json::object()},
                                     {"options", Json::object()}});
      core.call("listener.start");
      std::this_thread::sleep_for(std::chrono::seconds(2));
      // Taken with the profile loaded and the listener running, but before the first tunnel, so
      // growth above it comes from the connections and the polling.
      idle = residentMb(core.pid());

      std::vector<int> tunnels;
      // The list is complete before the talker starts and isn't changed afterwards, so both
      // threads read it without a lock.
      for (int i = 0; i < kTunnels; ++i) tunnels.push_back(openTunnel(port, echo.port()));
      std::atomic<bool> busy{true};
      std::thread talker([&] {
        char ping[64] = {}, pong[64];
        while (busy) {
          for (const int fd : tunnels) sendAll(fd, ping, sizeof ping);
          for (const int fd : tunnels) recvExact(fd, pong, sizeof pong);
          // The 2 s pause is cut into 20 slices of 100 ms, so the talker soon notices when busy is
          // cleared.
          for (int i = 0; i < 20 && busy; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
      const auto until = Clock::now() + kBusyFor;
      while (Clock::now() < until) {
        const Json list = core.call("connection.list");
        // Fewer connections would mean a lighter load and a peak that can't be compared, so the
        // run stops.
        if (list["connections"].size() != static_cast<size_t>(kTunnels)) throw std::runtime_error("connections lost");
        peak = std::max(peak, residentMb(core.pid()));
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      busy = false;
      // The talker must be done before the tunnels are closed, or it would use closed descriptors.
      talker.join();
      for (const int fd : tunnels) ::close(fd);
      // The core notices the closes in its own time, so the settling clock starts only when it
      // counts no connections.
      while (core.call("connection.count").get<long long>() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto closed = Clock::now();
      while (Clock::now() - closed < kSettle) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Overwritten every second, so the verdict rests on the last sample: with 20 MB idle, 34
        // MB passes and 36 MB fails, even if an earlier sample was within the margin.
        after = residentMb(core.pid());
        if (settledAfter < 0 && after - idle <= kAllowedAboveIdleMb)
          settledAfter = std::chrono::duration<double>(Clock::now() - closed).count();
      }
    }
    fs::remove_all(home);
    state.counters["idle_MB"] = idle;
    state.counters["peak_MB"] = peak;
    state.counters["after_30s_MB"] = after;
    state.counters["settled_s"] = settledAfter;
    std::fprintf(stderr, "core resident: idle %.1f MB, peak %.1f MB, 30 s after the close %.1f MB\n", idle, peak,
                 after);
    if (after - idle > kAllowedAboveIdleMb) {
      state.SkipWithError("the core kept more than 15 MB above idle 30 s after its connections closed");
    }
  }
}
// One iteration, as a single run already takes over 50 s: 2 s before the idle reading, 20 s busy
// and 30 s settling.
BENCHMARK(BM_MemoryGivenBackAfterPolledConnections)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
