// A 1 MB copy and paste round trip through the editor's clipboard transfer
// (JSON call encoded and decoded in workers, the loop only waits) against a
// bare QClipboard::setText and text on the loop. "stall_ms" is the longest
// the loop went without turning during the round trips.
#include "app/common/task_wait.h"
#include "app/editor/clipboard_transfer.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

using namespace quorvex;

namespace {

QGuiApplication& guiApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// Measures the longest gap between two turns of the loop while it lives.
class StallMeter {
 public:
  StallMeter() {
    clock_.start();
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  double longestMs() const { return static_cast<double>(longest_) / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

const QString& megabyte() {
  static const QString text = QStringLiteral("  - DOMAIN-SUFFIX,host.example.com,\"Proxy\"\n").repeated((1 << 20) / 43 + 1).left(1 << 20);
  return text;
}

void BM_EditorClipboardRoundTrip(benchmark::State& state) {
  guiApp();
  const QString& text = megabyte();
  StallMeter stalls;
  for (auto _ : state) {
    if (!waitFor(setClipboardText(text))) state.SkipWithError("write failed");
    const std::optional<QString> back = waitFor(getClipboardText());
    if (!back || back->size() != text.size()) state.SkipWithError("read back differs");
    stalls.tick();
  }
  state.counters["stall_ms"] = stalls.longestMs();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_EditorClipboardRoundTrip)->Unit(benchmark::kMillisecond);

// The copy alone: encoded in a worker, set on the loop.
void BM_EditorClipboardWrite(benchmark::State& state) {
  guiApp();
  const QString& text = megabyte();
  StallMeter stalls;
  for (auto _ : state) {
    if (!waitFor(setClipboardText(text))) state.SkipWithError("write failed");
    stalls.tick();
  }
  state.counters["stall_ms"] = stalls.longestMs();
}
BENCHMARK(BM_EditorClipboardWrite)->Unit(benchmark::kMillisecond);

void BM_BareQClipboardRoundTrip(benchmark::State& state) {
  guiApp();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString& text = megabyte();
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    clipboard->setText(text);
    const QString back = clipboard->text();
    benchmark::DoNotOptimize(back.constData());
    longest = std::max(longest, static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  state.counters["stall_ms"] = longest;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_BareQClipboardRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
