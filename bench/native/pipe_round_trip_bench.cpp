// A 1 KiB frame's round trip through the native pipe server and the
// transport (the app echoes every frame it gets), against the same framing
// over a bare Unix socket with an echo thread. The second benchmark reports
// its time as a multiple of the first ("x_raw").
#include "app/common/task_wait.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "native_api/pipe_path.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kFrame = 1024;
double rawNanosPerTrip = 0;

void writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) std::abort();
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool readAll(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

std::vector<std::uint8_t> framed() {
  std::vector<std::uint8_t> f(4 + kFrame, 0x5a);
  f[0] = static_cast<std::uint8_t>(kFrame & 0xff);
  f[1] = static_cast<std::uint8_t>(kFrame >> 8);
  f[2] = f[3] = 0;
  return f;
}

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench_native_pipe";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

void BM_RawUnixSocketPingPong(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  std::thread echo([fd = fds[1]] {
    std::uint8_t header[4];
    std::vector<std::uint8_t> body;
    while (readAll(fd, header, 4)) {
      const std::size_t n = header[0] | header[1] << 8 | header[2] << 16 | header[3] << 24;
      body.resize(n);
      if (!readAll(fd, body.data(), n)) break;
      writeAll(fd, header, 4);
      writeAll(fd, body.data(), n);
    }
  });
  const auto frame = framed();
  std::vector<std::uint8_t> back(frame.size());
  const auto start = std::chrono::steady_clock::now();
  std::int64_t trips = 0;
  for (auto _ : state) {
    writeAll(fds[0], frame.data(), frame.size());
    if (!readAll(fds[0], back.data(), back.size())) std::abort();
    ++trips;
  }
  rawNanosPerTrip = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(std::max<std::int64_t>(trips, 1));
  ::shutdown(fds[0], SHUT_RDWR);
  ::close(fds[0]);
  echo.join();
  ::close(fds[1]);
}
BENCHMARK(BM_RawUnixSocketPingPong)->UseRealTime();

void BM_NativeTransportRoundTrip(benchmark::State& state) {
  app();
  QTemporaryDir runtime(QDir::tempPath() + "/qvb-XXXXXX");
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());

  const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
  auto transport = IpcCoreTransport::create(name);
  auto echo = transport->frames().listen([&](const QByteArray& f) { transport->send(f); });
  waitFor(transport->open());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  native_api::fillSocketAddress(native_api::pipeSocketPath(name), addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) std::abort();
  const TransportConnected c = waitFor(transport->waitUntilConnected(10s));
  transport->acceptConnection(c.generation);

  const auto frame = framed();
  std::vector<std::uint8_t> back(frame.size());
  const auto start = std::chrono::steady_clock::now();
  std::int64_t trips = 0;
  for (auto _ : state) {
    writeAll(fd, frame.data(), frame.size());
    // The app's loop runs here: the frame arrives as an event, the listener
    // sends it back.
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
      std::uint8_t peek;
      if (::recv(fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 1) break;
    }
    if (!readAll(fd, back.data(), back.size())) std::abort();
    ++trips;
  }
  const double nanos = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                       static_cast<double>(std::max<std::int64_t>(trips, 1));
  if (rawNanosPerTrip > 0) {
    state.counters["x_raw"] = nanos / rawNanosPerTrip;
    std::fprintf(stderr, "1 KiB round trip: native transport %.1f us, raw socket %.1f us, ratio %.2f (goal <= 2)\n",
                 nanos / 1000.0, rawNanosPerTrip / 1000.0, nanos / rawNanosPerTrip);
  }
  ::close(fd);
  waitFor(transport->close());
}
BENCHMARK(BM_NativeTransportRoundTrip)->UseRealTime();

}  // namespace
