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
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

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

// Sleeps in the event loop until the task is done. waitFor() would poll the
// loop without blocking, and that spinning thread takes a core from the
// starting process on a busy machine: the figure would be the waiter's.
template <class T>
T await(const Task<T>& task) {
  if (!task.isDone()) {
    auto loop = std::make_shared<QEventLoop>();
    task.then([weak = std::weak_ptr<QEventLoop>(loop)](const Task<T>&) {
      if (auto l = weak.lock()) l->quit();
    });
    QTimer::singleShot(30s, loop.get(), &QEventLoop::quit);
    loop->exec();
  }
  return waitFor(task, 0s);  // the result, or the time-out's error
}

// Children of this process that have not exited yet (zombies do not count).
int liveChildren() {
  int live = 0;
  QDir tasks("/proc/self/task");
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(tid + "/children"));
    if (!list.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : list.readAll().split(' ')) {
      if (pid.trimmed().isEmpty()) continue;
      QFile stat("/proc/" + QString::fromLatin1(pid.trimmed()) + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      const qsizetype close = text.lastIndexOf(')');
      if (close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z') ++live;
    }
  }
  return live;
}

// A core that is still exiting would slow the next fork+exec: the anchor is
// timed once the last one has gone.
void waitForExitedChildren() {
  const auto until = Clock::now() + 10s;
  while (liveChildren() > 0 && Clock::now() < until) {
    QEventLoop loop;
    QTimer::singleShot(1ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// The anchor is spawned as the app spawns the core (posix_spawn: a vfork and
// an exec), so it does not grow with this process, which has loaded Qt and
// the native library by then; a plain fork() of it took twice as long.
double forkExecMs() {
  const auto start = Clock::now();
  pid_t pid = 0;
  char name[] = "true";
  char* args[] = {name, nullptr};
  if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, args, environ) != 0) {
    throw std::runtime_error("cannot start /bin/true");
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each round times a fork+exec of /bin/true to its exit and then a start of
// the core through the lifecycle to its answer to "core.init", so a slow
// spell of the machine falls on both; the ratio is of the medians.
// QV_START_ROUNDS sets the rounds (default 21).
void BM_CoreColdStart(benchmark::State& state) {
  app();
  QTemporaryDir runtime(QDir::tempPath() + "/qvb-XXXXXX");
  QTemporaryDir home;
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  auto direct = std::make_shared<DirectCoreLauncher>(corePath());
  const Json init = {{"home-dir", home.path().toStdString()}, {"version", 1}};
  const char* roundsText = std::getenv("QV_START_ROUNDS");
  const int rounds = std::max(3, roundsText ? std::atoi(roundsText) : 21);
  const auto startOnce = [&] {
    CoreServiceOptions o;
    const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
    o.lifecycle.transportFactory = [name] { return IpcCoreTransport::create(name); };
    o.lifecycle.resolveLauncher = [direct] { return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(direct); };
    o.responsesDir = home.path().toStdString() + "/responses";
    auto service = std::make_unique<CoreService>(std::move(o));
    const auto begin = Clock::now();
    await(service->start());
    await(service->invoke(init, CoreMethod::coreInit));  // throws if the core refused it
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    await(service->close());
    waitForExitedChildren();
    return ms;
  };
  for (auto _ : state) {
    startOnce();  // the first start also loads the files into the page cache
    std::vector<double> anchor, core;
    for (int r = 0; r < rounds; ++r) {
      anchor.push_back(forkExecMs());
      core.push_back(startOnce());
    }
    const double a = median(anchor), c = median(core);
    state.SetIterationTime(c / 1000);
    state.counters["fork_exec_ms"] = a;
    state.counters["core_start_ms"] = c;
    state.counters["x_fork_exec"] = c / a;  // goal: at most 2
    std::fprintf(stderr, "median of %d: cold core start %.2f ms, fork+exec of a minimal program %.2f ms, ratio %.2f\n",
                 rounds, c, a, c / a);
  }
}
BENCHMARK(BM_CoreColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
