// A 1 MB copy and paste round trip through the editor's clipboard transfer
// (JSON call encoded and decoded in workers, the loop only waits) against a
// bare QClipboard::setText and text on the loop.
#include "app/common/task_wait.h"
#include "app/editor/clipboard_transfer.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>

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

const QString& megabyte() {
  static const QString text = QStringLiteral("  - DOMAIN-SUFFIX,host.example.com,\"Proxy\"\n").repeated((1 << 20) / 43 + 1).left(1 << 20);
  return text;
}

void BM_EditorClipboardRoundTrip(benchmark::State& state) {
  guiApp();
  const QString& text = megabyte();
  for (auto _ : state) {
    if (!waitFor(setClipboardText(text))) state.SkipWithError("write failed");
    const std::optional<QString> back = waitFor(getClipboardText());
    if (!back || back->size() != text.size()) state.SkipWithError("read back differs");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_EditorClipboardRoundTrip)->Unit(benchmark::kMillisecond);

void BM_BareQClipboardRoundTrip(benchmark::State& state) {
  guiApp();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString& text = megabyte();
  for (auto _ : state) {
    clipboard->setText(text);
    const QString back = clipboard->text();
    benchmark::DoNotOptimize(back.constData());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_BareQClipboardRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
