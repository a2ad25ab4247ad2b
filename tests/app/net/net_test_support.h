// Loopback HTTP servers for the network tests: cpp-httplib on 127.0.0.1 with
// a port chosen by the system, stopped when the object goes.
#pragma once

#include "app/common/task_wait.h"
#include "tests/app/net/loopback_listen.h"

#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::nettest {

// The bytes deflated with zlib's window bits (16 + MAX_WBITS: a gzip member,
// MAX_WBITS: a zlib stream), as a server would send them.
inline QByteArray zlibPack(const QByteArray& data, int windowBits) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size())) + 32), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(static_cast<qsizetype>(zs.total_out));
  deflateEnd(&zs);
  return out;
}

inline QByteArray gzipped(const QByteArray& data) { return zlibPack(data, 16 + MAX_WBITS); }

class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(httplib::Server&)> routes) {
    routes(server_);
    server_.set_read_timeout(5, 0);
    server_.set_keep_alive_max_count(1);
    server_.set_write_timeout(5, 0);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    release();
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  // Holds slow handlers until release() (or the end of the test).
  void holdUntilReleased() {
    std::unique_lock lock(mutex_);
    held_ = true;
    cv_.notify_all();
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  }
  bool waitHeld() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return held_; });
  }
  bool isHeld() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
};

// Request lines a server saw, readable from the test thread.
struct SeenRequest {
  std::string method;
  std::string target;
  std::string path;
  httplib::Headers headers;
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool has(const std::string& name) const { return headers.count(name) > 0; }
};
struct Seen {
  std::mutex mutex;
  std::vector<SeenRequest> requests;
  void add(const httplib::Request& r) {
    std::lock_guard lock(mutex);
    requests.push_back(SeenRequest{r.method, r.target, r.path, r.headers, r.body});
  }
  std::vector<SeenRequest> all() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

// Runs a task to its end on the real loop, failures rethrown.
template <class T>
T run(const Task<T>& task) {
  return waitFor(task, std::chrono::seconds(15));
}

// The failure of a task that must fail.
template <class T, class E>
E failureOf(const Task<T>& task) {
  try {
    run(task);
  } catch (const E& e) {
    return e;
  }
  throw std::runtime_error("the task did not fail as expected");
}

// Steps the Qt loop and a virtual scheduler together until `done` holds.
template <class Pred>
bool pumpUntil(VirtualScheduler& v, Pred done, int rounds = 1000) {
  for (int i = 0; i < rounds && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    v.runUntilIdle();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace quorvex::nettest
