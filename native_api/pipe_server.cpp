#include "native_api/pipe_server.h"

#include "native_api/pipe_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace quorvex::native_api {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

std::string frameTooLarge(std::size_t n) {
  return "frame of " + std::to_string(n) + " bytes exceeds the limit of " + std::to_string(kMaxFrameBytes) + " bytes";
}

// A socket left behind by a server that died is removed; a live one or any
// other file is left alone.
void clearStaleSocket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw std::runtime_error("Cannot inspect pipe socket " + path + ": " + errnoText(errno));
  }
  if (!S_ISSOCK(st.st_mode)) throw std::runtime_error("Pipe path " + path + " exists and is not a socket");
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw std::runtime_error("Cannot create socket: " + errnoText(errno));
  sockaddr_un addr{};
  fillSocketAddress(path, addr);
  const int rc = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  const int err = errno;
  ::close(probe);
  if (rc == 0) throw std::runtime_error("Pipe " + path + " is already served by another process");
  if (err != ECONNREFUSED) throw std::runtime_error("Cannot probe pipe socket " + path + ": " + errnoText(err));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw std::runtime_error("Cannot remove stale pipe socket " + path + ": " + errnoText(errno));
  }
}

// Paths that some socket of this network namespace listens on, read from
// the kernel's table: probing by connecting would hand a live server a
// client it never asked for.
std::set<std::string> listeningSocketPaths() {
  constexpr unsigned long kAcceptingConnections = 0x10000;  // __SO_ACCEPTCON
  std::set<std::string> paths;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (std::strtoul(flags.c_str(), nullptr, 16) & kAcceptingConnections) paths.insert(path);
  }
  return paths;
}

// Sockets of core pipes whose run ended without closing them (killed,
// crashed): core pipe names nobody listens on. Young ones are left alone,
// their server may be between bind and listen.
void sweepStaleCoreSockets(const std::string& folder) {
  if (!std::ifstream("/proc/net/unix")) return;  // no way to tell live from stale
  const std::set<std::string> live = listeningSocketPaths();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = "QuorvexVimoCore_";
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < 10 || live.count(path) != 0) continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// The socket files of servers not stopped yet, removed when the process
// exits normally: the app ends without closing its core pipe.
struct OpenSockets {
  std::mutex mutex;
  std::map<const PipeServer*, std::pair<std::string, std::pair<ino_t, dev_t>>> byServer;
};

OpenSockets& openSockets() {
  static auto* sockets = new OpenSockets;  // never destroyed: server threads may outlive static destruction
  return *sockets;
}

void removeSocketIfOurs(const std::string& path, ino_t inode, dev_t device) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && st.st_ino == inode && st.st_dev == device) ::unlink(path.c_str());
}

void removeOpenSocketsAtExit() {
  auto& open = openSockets();
  std::lock_guard lock(open.mutex);
  for (const auto& [server, file] : open.byServer) removeSocketIfOurs(file.first, file.second.first, file.second.second);
  open.byServer.clear();
}

}  // namespace

std::unique_ptr<PipeServer> PipeServer::bind(const std::string& pipeName, Post post) {
  const std::string path = pipeSocketPath(pipeName);
  preparePrivateSocketFolder(path);
  static std::once_flag startOfProcess;
  std::call_once(startOfProcess, [] { std::atexit(removeOpenSocketsAtExit); });
  {
    // Once per folder and process: at the start of the app.
    static std::mutex sweptMutex;
    static std::set<std::string> swept;
    const std::string folder = path.substr(0, path.rfind('/'));
    std::lock_guard lock(sweptMutex);
    if (swept.insert(folder).second) sweepStaleCoreSockets(folder);
  }
  clearStaleSocket(path);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("Cannot create socket: " + errnoText(errno));
  sockaddr_un addr{};
  fillSocketAddress(path, addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    const int err = errno;
    ::close(fd);
    throw std::runtime_error("Cannot bind pipe " + path + ": " + errnoText(err));
  }
  struct stat st {};
  if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(fd, 4) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw std::runtime_error("Cannot listen on pipe " + path + ": " + errnoText(err));
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw std::runtime_error("Cannot create event descriptor: " + errnoText(err));
  }
  std::unique_ptr<PipeServer> server(new PipeServer(path, fd, wake, st.st_ino, st.st_dev, std::move(post)));
  {
    auto& open = openSockets();
    std::lock_guard lock(open.mutex);
    open.byServer[server.get()] = {path, {st.st_ino, st.st_dev}};
  }
  server->thread_ = std::thread([s = server.get()] { s->run(); });
  return server;
}

PipeServer::PipeServer(std::string path, int listenFd, int wakeFd, ino_t inode, dev_t device, Post post)
    : path_(std::move(path)), listenFd_(listenFd), wakeFd_(wakeFd), inode_(inode), device_(device),
      post_(std::move(post)) {}

PipeServer::~PipeServer() {
  stop();
  ::close(wakeFd_);
}

void PipeServer::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof(one));
}

void PipeServer::attachEvents(std::int64_t port) {
  std::lock_guard lock(mutex_);
  const Bytes end{static_cast<std::uint8_t>(Action::endOfStream)};
  if (eventsPort_ >= 0) post_(eventsPort_, end);
  eventsPort_ = port;
  // Under the lock so that no newer event overtakes the backlog.
  for (const auto& m : pendingEvents_) post_(port, m);
  pendingEvents_.clear();
  if (stopped_) {
    post_(port, end);
    eventsPort_ = -1;
  }
}

void PipeServer::emit(PipeEventKind kind, std::optional<std::uint32_t> pid, const std::uint8_t* payload,
                      std::size_t len, std::optional<std::string> message) {
  WireWriter w(Action::ok, 32 + len);
  w.u32(static_cast<std::uint32_t>(kind));
  w.optionalU32(pid);
  w.bytes(payload, len);
  w.optionalString(message);
  std::int64_t port = -1;
  {
    std::lock_guard lock(mutex_);
    port = eventsPort_;
    if (port < 0) {
      pendingEvents_.push_back(std::move(w.buffer()));
      return;
    }
  }
  post_(port, w.buffer());
}

void PipeServer::send(const std::uint8_t* data, std::size_t len) {
  if (len > kMaxFrameBytes) throw std::runtime_error(frameTooLarge(len));
  std::uint8_t header[4];
  for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(len >> (8 * i));
  std::lock_guard lock(mutex_);
  if (stopping_) throw std::runtime_error("pipe server is closed");
  if (clientFd_ < 0) throw std::runtime_error("no client is connected");
  if (outBytes_ + len + 4 > kMaxQueuedBytes) throw std::runtime_error("send queue of the pipe is full");
  std::size_t written = 0;
  if (outQueue_.empty()) {
    // Write straight from the caller's thread when nothing waits: one thread
    // hop less per frame.
    iovec iov[2] = {{header, 4}, {const_cast<std::uint8_t*>(data), len}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    const ssize_t n = ::sendmsg(clientFd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw std::runtime_error("cannot write to the pipe: " + errnoText(errno));
    }
    written = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (written == len + 4) return;
  }
  Bytes rest;
  rest.reserve(len + 4 - written);
  for (std::size_t i = written; i < 4; ++i) rest.push_back(header[i]);
  const std::size_t dataFrom = written > 4 ? written - 4 : 0;
  rest.insert(rest.end(), data + dataFrom, data + len);
  outBytes_ += rest.size();
  outQueue_.push_back(std::move(rest));
  wake();
}

void PipeServer::flushLocked() {
  while (!outQueue_.empty() && clientFd_ >= 0) {
    Bytes& front = outQueue_.front();
    const ssize_t n = ::send(clientFd_, front.data() + outOffset_, front.size() - outOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      return;  // the read side reports the broken connection
    }
    outOffset_ += static_cast<std::size_t>(n);
    outBytes_ -= static_cast<std::size_t>(n);
    if (outOffset_ == front.size()) {
      outQueue_.pop_front();
      outOffset_ = 0;
    }
  }
}

void PipeServer::acceptClient() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;  // EAGAIN, an aborted connect, or a short-lived resource limit
  {
    std::lock_guard lock(mutex_);
    if (clientFd_ >= 0) {
      // One client at a time: a second caller is turned away, the first keeps the pipe.
      ::close(fd);
      return;
    }
    clientFd_ = fd;
  }
  headerGot_ = 0;
  payloadGot_ = 0;
  inPayload_ = false;
  std::optional<std::uint32_t> pid;
  ucred cred{};
  socklen_t credLen = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.pid > 0) {
    pid = static_cast<std::uint32_t>(cred.pid);
  }
  emit(PipeEventKind::connected, pid, nullptr, 0, std::nullopt);
}

void PipeServer::disconnect(std::optional<std::string> reason) {
  {
    std::lock_guard lock(mutex_);
    if (clientFd_ < 0) return;
    ::close(clientFd_);
    clientFd_ = -1;
    outQueue_.clear();
    outOffset_ = 0;
    outBytes_ = 0;
  }
  payload_ = Bytes();
  headerGot_ = 0;
  payloadGot_ = 0;
  inPayload_ = false;
  emit(PipeEventKind::disconnected, std::nullopt, nullptr, 0, std::move(reason));
}

void PipeServer::readClient() {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    fd = clientFd_;
  }
  if (fd < 0) return;
  // Bounded per turn so that writes and the wake descriptor get their share.
  for (int turn = 0; turn < 64; ++turn) {
    ssize_t n;
    if (!inPayload_) {
      n = ::read(fd, header_ + headerGot_, 4 - headerGot_);
    } else {
      n = ::read(fd, payload_.data() + payloadGot_, payload_.size() - payloadGot_);
    }
    if (n == 0) {
      const bool midFrame = inPayload_ || headerGot_ > 0;
      disconnect(midFrame ? std::optional<std::string>("client closed the pipe in the middle of a frame")
                          : std::nullopt);
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      disconnect(errnoText(errno));
      return;
    }
    if (!inPayload_) {
      headerGot_ += static_cast<std::size_t>(n);
      if (headerGot_ < 4) continue;
      const std::uint32_t len = static_cast<std::uint32_t>(header_[0]) | static_cast<std::uint32_t>(header_[1]) << 8 |
                                static_cast<std::uint32_t>(header_[2]) << 16 |
                                static_cast<std::uint32_t>(header_[3]) << 24;
      headerGot_ = 0;
      if (len > kMaxFrameBytes) {
        disconnect(frameTooLarge(len));
        return;
      }
      payload_.resize(len);
      payloadGot_ = 0;
      inPayload_ = true;
    } else {
      payloadGot_ += static_cast<std::size_t>(n);
    }
    if (inPayload_ && payloadGot_ == payload_.size()) {
      emit(PipeEventKind::message, std::nullopt, payload_.data(), payload_.size(), std::nullopt);
      inPayload_ = false;
      payloadGot_ = 0;
      // One large reply (thousands of connections) would keep its buffer for
      // good; it goes once the messages are small again.
      constexpr std::size_t kKeptBuffer = 64 * 1024;
      if (payload_.capacity() > kKeptBuffer && payload_.size() * 4 < payload_.capacity()) Bytes().swap(payload_);
    }
  }
}

void PipeServer::run() {
  for (;;) {
    int clientFd = -1;
    bool wantWrite = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      clientFd = clientFd_;
      wantWrite = !outQueue_.empty();
    }
    pollfd fds[3] = {{wakeFd_, POLLIN, 0},
                     {clientFd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                     {listenFd_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      emit(PipeEventKind::failed, std::nullopt, nullptr, 0, "poll failed: " + errnoText(errno));
      break;
    }
    if (fds[0].revents != 0) {
      std::uint64_t counter = 0;
      [[maybe_unused]] const auto n = ::read(wakeFd_, &counter, sizeof(counter));
    }
    // The client first: a core that drops and reconnects at once must find
    // the slot free.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) readClient();
    if (fds[1].revents & POLLOUT) {
      std::lock_guard lock(mutex_);
      if (clientFd_ == clientFd) flushLocked();
    }
    if (fds[2].revents & (POLLERR | POLLNVAL)) {
      emit(PipeEventKind::failed, std::nullopt, nullptr, 0, "the listening socket failed");
      std::lock_guard lock(mutex_);
      ::close(listenFd_);
      listenFd_ = -1;
    } else if (fds[2].revents & POLLIN) {
      acceptClient();
    }
  }
}

void PipeServer::stop() {
  std::lock_guard stopLock(stopMutex_);
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  std::int64_t port = -1;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (clientFd_ >= 0) ::close(clientFd_);
    clientFd_ = -1;
    outQueue_.clear();
    outBytes_ = 0;
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    port = eventsPort_;
    eventsPort_ = -1;
    pendingEvents_.clear();
  }
  // Only our own socket file: a later server may already listen on the name.
  {
    auto& open = openSockets();
    std::lock_guard lock(open.mutex);
    open.byServer.erase(this);
    removeSocketIfOurs(path_, inode_, device_);
  }
  if (port >= 0) post_(port, Bytes{static_cast<std::uint8_t>(Action::endOfStream)});
}

}  // namespace quorvex::native_api
