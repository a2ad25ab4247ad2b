// A cold core start through the lifecycle (spawn, pipe connection, pid
// check, "core.init" answered) against a fork+exec of a minimal program, as
// a user judges a start, measured in the same run so that the machine's
// speed cancels out.
#include "app/common/task_wait.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

double forkExecNanos = 0;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench_core_cold_start";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

std::string corePath() {
  const char* dir = std::getenv("QV_BIN_DIR");
  const QString base = dir ? QString::fromLocal8Bit(dir) : QCoreApplication::applicationDirPath();
  return (base + "/QuorvexVimoCore.exe").toStdString();
}

void BM_ForkExecMinimal(benchmark::State& state) {
  app();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t runs = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/true", "true", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ++runs;
  }
  forkExecNanos = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(std::max<std::int64_t>(runs, 1));
}
BENCHMARK(BM_ForkExecMinimal)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CoreColdStart(benchmark::State& state) {
  app();
  QTemporaryDir runtime(QDir::tempPath() + "/qvb-XXXXXX");
  QTemporaryDir home;
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  auto direct = std::make_shared<DirectCoreLauncher>(corePath());
  const Json init = {{"home-dir", home.path().toStdString()}, {"version", 1}};
  double timedNanos = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CoreServiceOptions o;
    const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
    o.lifecycle.transportFactory = [name] { return IpcCoreTransport::create(name); };
    o.lifecycle.resolveLauncher = [direct] { return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(direct); };
    o.responsesDir = home.path().toStdString() + "/responses";
    auto service = std::make_unique<CoreService>(std::move(o));
    state.ResumeTiming();
    const auto begin = std::chrono::steady_clock::now();
    waitFor(service->start(), 30s);
    waitFor(service->invoke(init, CoreMethod::coreInit), 30s);
    timedNanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    ++runs;
    state.PauseTiming();
    waitFor(service->close(), 30s);
    service.reset();
    state.ResumeTiming();
  }
  const double nanos = timedNanos / static_cast<double>(std::max<std::int64_t>(runs, 1));
  if (forkExecNanos > 0) {
    state.counters["x_fork_exec"] = nanos / forkExecNanos;
    std::fprintf(stderr, "cold core start %.2f ms, fork+exec of a minimal program %.2f ms, ratio %.2f\n", nanos / 1e6,
                 forkExecNanos / 1e6, nanos / forkExecNanos);
  }
}
BENCHMARK(BM_CoreColdStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
