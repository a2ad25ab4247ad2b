/*
 * Runs the core as a child process and talks to it over a Unix socket, each message being a
 * four-byte little-endian length and then that many bytes of JSON. The constructor listens before
 * it spawns the child, accepts one connection and starts a reader thread. That thread sorts
 * incoming frames into replies by id and a list of events, both under one mutex, and wakes callers
 * blocked in the wait functions. Shutdown ends the reader first, then reaps the child.
 */
#include "tests/proxy_core/core_harness.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace quorvex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "qv-core-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

// A stream socket may hand over a frame in pieces, so this loops until `size` bytes are in. End of
// stream part-way through counts as failure; a size of 0 succeeds without reading.
bool readAll(int fd, void* buf, size_t size) {
  auto* p = static_cast<char*>(buf);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* buf, size_t size) {
  const auto* p = static_cast<const char*>(buf);
  while (size > 0) {
    // MSG_NOSIGNAL makes a write to a core that has gone fail here instead of raising SIGPIPE,
    // which would end the test program.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

CoreHarness::CoreHarness(bool confined) {
  home_ = dir_.path() / "home";
  fs::create_directories(home_);
  const std::string socketPath = (dir_.path() / "pipe.sock").string();
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 1) != 0) {
    throw std::runtime_error("Unable to serve the test pipe");
  }
  // The core sits in the bin folder, beside this test program.
  const char* bin = std::getenv("QV_BIN_DIR");
  const std::string binDir = bin != nullptr && *bin != '\0' ? std::string(bin) : fs::read_symlink("/proc/self/exe").parent_path().string();
  const std::string exe = binDir + "/QuorvexVimoCore.exe";
  std::vector<std::string> env;
  // An inherited setting is dropped, so an unconfined core does not pick one up from the test's
  // own environment.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QUORVEX_CORE_CONFINED=", 22) != 0) env.emplace_back(*e);
  }
  if (confined) env.emplace_back("QUORVEX_CORE_CONFINED=1");
  std::vector<char*> envp;
  // Pointers are taken only once `env` is complete: a later growth would move the strings and
  // leave them dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = exe;
  std::string arg1 = socketPath;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    throw std::runtime_error("Unable to start " + exe);
  }
  pid_ = pid;
  pollfd pfd{listenFd_, POLLIN, 0};
  // A core that never connects fails the constructor after 10 s, where accept4 alone would block
  // for good.
  if (::poll(&pfd, 1, 10000) != 1) throw std::runtime_error("The core did not connect");
  fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("accept failed");
  reader_ = std::thread([this] { readLoop(); });
}

CoreHarness::~CoreHarness() {
  if (!reaped_) closeAndWait();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void CoreHarness::readLoop() {
  for (;;) {
    unsigned char header[4];
    if (!readAll(fd_, header, 4)) break;
    // Bytes 2c 01 00 00 give 44 + 256 = 300. The cast keeps a top byte of 0x80 or more from
    // shifting into the sign bit of an int.
    const uint32_t n = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    std::string payload(n, '\0');
    if (!readAll(fd_, payload.data(), n)) break;
    // With exceptions off, bad JSON yields a discarded value that is no object, so it reaches the
    // failure branch below instead of throwing out of the thread.
    Json message = Json::parse(payload, nullptr, false);
    std::lock_guard lock(mutex_);
    if (message.is_object() && message.contains("method")) {
      EXPECT_EQ(message["method"], "message");
      const Json& args = message["arguments"];
      if (args.is_array()) {
        for (const auto& e : args) events_.push_back(e);
      } else {
        events_.push_back(args);
      }
    } else if (message.is_object() && message.contains("id")) {
      const std::string id = message["id"].get<std::string>();
      EXPECT_EQ(replies_.count(id), 0u) << "second reply for " << id;
      replies_[id] = message;
    } else {
      ADD_FAILURE() << "unreadable frame from the core: " << payload;
    }
    cv_.notify_all();
  }
  std::lock_guard lock(mutex_);
  // Wakes the waiters at once when the core hangs up, so they need not sit out their time-outs.
  closed_ = true;
  cv_.notify_all();
}

void CoreHarness::sendRawFrame(const std::string& payload) {
  // Held across header and payload, so frames sent from several threads cannot interleave. It is
  // separate from `mutex_`, so the reader can still store replies while a send blocks.
  std::lock_guard lock(writeMutex_);
  const auto n = static_cast<uint32_t>(payload.size());
  unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  writeAll(fd_, header, 4);
  writeAll(fd_, payload.data(), payload.size());
}

void CoreHarness::sendRawHeader(uint32_t n) {
  std::lock_guard lock(writeMutex_);
  unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  writeAll(fd_, header, 4);
}

std::string CoreHarness::send(const std::string& method, const Json& arguments) {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    id = std::to_string(nextId_++);
  }
  Json call = Json::object();
  call["id"] = id;
  call["method"] = method;
  call["arguments"] = arguments;
  sendRawFrame(call.dump());
  return id;
}

Json CoreHarness::waitReply(const std::string& id, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Replies stay in the map, so one that arrived before this wait is found at once, even after the
  // pipe closed.
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return replies_.count(id) != 0 || closed_; });
  auto it = replies_.find(id);
  if (it == replies_.end()) {
    ADD_FAILURE() << "no reply for call " << id;
    return Json{{"id", id}, {"error", {{"code", "test_timeout"}, {"message", "no reply"}}}};
  }
  return it->second;
}

Json CoreHarness::call(const std::string& method, const Json& arguments, int timeoutMs) {
  return waitReply(send(method, arguments), timeoutMs);
}

Json CoreHarness::result(const std::string& method, const Json& arguments) {
  Json reply = call(method, arguments);
  EXPECT_FALSE(reply.contains("error")) << method << ": " << reply.dump();
  EXPECT_FALSE(reply.contains("file")) << method << ": " << reply.dump();
  return reply.contains("result") ? reply["result"] : Json(nullptr);
}

std::string CoreHarness::errorCode(const Json& reply) {
  if (!reply.contains("error") || !reply["error"].is_object()) return "";
  return reply["error"]["code"].get<std::string>();
}

Json CoreHarness::waitEvent(const std::string& type, int timeoutMs) {
  std::unique_lock lock(mutex_);
  Json found;
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      // The first match is taken out, so a second wait for the same type gets a later event; other
      // types stay queued in order.
      if ((*it)["type"] == type) {
        found = (*it)["data"];
        events_.erase(it);
        return true;
      }
    }
    return closed_;
  });
  return found;
}

std::vector<Json> CoreHarness::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

void CoreHarness::writeFile(const std::string& relative, const std::string& content) {
  const fs::path p = home_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

int CoreHarness::closeAndWait(int timeoutMs) {
  // Set first, so the destructor does not close and reap a second time.
  reaped_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // The shutdown ends the reader's blocking read so this join can return; the descriptor is closed
  // only afterwards, while no thread uses it.
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // Death by signal is reported as in a shell: SIGSEGV (11) gives 139.
    if (r == pid_) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace quorvex::test
