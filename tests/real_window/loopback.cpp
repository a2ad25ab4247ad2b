#include "tests/real_window/loopback.h"

#include <httplib.h>

#include <chrono>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvex::real_window {

LoopbackHttp::LoopbackHttp() : server_(std::make_unique<httplib::Server>()) {}

LoopbackHttp::~LoopbackHttp() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackHttp::serve(const std::string& path, Reply reply) {
  server_->Get(path, [this, path, reply](const httplib::Request&, httplib::Response& res) {
    {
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
    if (free && !listening(port)) return port;
  }
  return 0;
}

}  // namespace quorvex::real_window
