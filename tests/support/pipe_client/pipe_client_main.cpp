// qv_test_pipe_client <pipe name> [step...]
//
// Connects to the pipe as the core does, prints "pid <pid>" and "connected",
// then runs the steps in order:
//   send-size:N     send one frame of N pattern bytes (byte i is (i*31+7)%251)
//   send-text:T     send one frame holding T
//   recv:N          receive N frames, printing "frame <size> <fnv1a hex>" each
//   echo:N          receive N frames and send each one back
//   raw-length:N    write a bare length header of N and nothing else
//   wait-close      read until the app closes the pipe, then print "closed"
//   hold            wait until standard input ends (the test decides when we go)
// Exit status 0 when every step worked, 1 with a message otherwise.
#include "native_api/pipe_path.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void writeAll(int fd, const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (len > 0) {
    const ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    }
    p += n;
    len -= static_cast<std::size_t>(n);
  }
}

// False on a clean end of stream before the first byte.
bool readAll(int fd, void* data, std::size_t len) {
  auto* p = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  while (got < len) {
    const ssize_t n = ::read(fd, p + got, len - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("read failed: ") + std::strerror(errno));
    }
    if (n == 0) {
      if (got == 0) return false;
      throw std::runtime_error("pipe closed inside a frame");
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void sendFrame(int fd, const std::vector<std::uint8_t>& payload) {
  const auto len = static_cast<std::uint32_t>(payload.size());
  const std::uint8_t header[4] = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                                  static_cast<std::uint8_t>(len >> 16), static_cast<std::uint8_t>(len >> 24)};
  writeAll(fd, header, 4);
  if (!payload.empty()) writeAll(fd, payload.data(), payload.size());
}

std::vector<std::uint8_t> recvFrame(int fd) {
  std::uint8_t header[4];
  if (!readAll(fd, header, 4)) throw std::runtime_error("pipe closed while a frame was expected");
  const std::uint32_t len = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  std::vector<std::uint8_t> payload(len);
  if (len > 0 && !readAll(fd, payload.data(), len)) throw std::runtime_error("pipe closed inside a frame");
  return payload;
}

std::uint32_t fnv1a(const std::vector<std::uint8_t>& b) {
  std::uint32_t h = 2166136261u;
  for (auto c : b) h = (h ^ c) * 16777619u;
  return h;
}

std::size_t number(const std::string& s) {
  std::size_t pos = 0;
  const unsigned long long v = std::stoull(s, &pos);
  if (pos != s.size()) throw std::invalid_argument("not a number: " + s);
  return static_cast<std::size_t>(v);
}

void step(int fd, const std::string& arg) {
  const auto colon = arg.find(':');
  const std::string name = arg.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : arg.substr(colon + 1);
  if (name == "send-size") {
    std::vector<std::uint8_t> payload(number(value));
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
    sendFrame(fd, payload);
  } else if (name == "send-text") {
    sendFrame(fd, std::vector<std::uint8_t>(value.begin(), value.end()));
  } else if (name == "recv") {
    for (std::size_t i = number(value); i > 0; --i) {
      const auto f = recvFrame(fd);
      std::printf("frame %zu %08x\n", f.size(), fnv1a(f));
      std::fflush(stdout);
    }
  } else if (name == "echo") {
    for (std::size_t i = number(value); i > 0; --i) sendFrame(fd, recvFrame(fd));
  } else if (name == "raw-length") {
    const auto len = static_cast<std::uint32_t>(number(value));
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                                    static_cast<std::uint8_t>(len >> 16), static_cast<std::uint8_t>(len >> 24)};
    writeAll(fd, header, 4);
  } else if (name == "wait-close") {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof(buf));
      if (n == 0 || (n < 0 && errno == ECONNRESET)) break;
      if (n < 0 && errno != EINTR) throw std::runtime_error(std::string("read failed: ") + std::strerror(errno));
    }
    std::printf("closed\n");
    std::fflush(stdout);
  } else if (name == "hold") {
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof(buf)) > 0) {
    }
  } else {
    throw std::invalid_argument("unknown step: " + arg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_test_pipe_client <pipe name> [step...]\n");
    return 1;
  }
  std::printf("pid %d\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
  try {
    const std::string path = quorvex::native_api::pipeSocketPath(argv[1]);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket failed: ") + std::strerror(errno));
    sockaddr_un addr{};
    quorvex::native_api::fillSocketAddress(path, addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      throw std::runtime_error("cannot connect to " + path + ": " + std::strerror(errno));
    }
    std::printf("connected\n");
    std::fflush(stdout);
    for (int i = 2; i < argc; ++i) step(fd, argv[i]);
    ::close(fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv_test_pipe_client: %s\n", e.what());
    return 1;
  }
  return 0;
}
