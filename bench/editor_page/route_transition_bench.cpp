// Frame times of the editor page's route transition at 60 Hz while a 20 MB
// document loads (read and decoded on the native library's threads), against
// the same transition over an empty page. Each frame runs the frame
// callbacks, handles the loop's events and paints the window; the next
// frame starts 16.7 ms after the last one began, as on a display. The load
// must not drop frames: worst_ms stays near the empty page's. The frame
// that shows the document once the route has settled is reported apart
// (show_ms). Counters are per transition.
#include "app/editor/code_forge_document.h"
#include "app/native/native_lib.h"
#include "app/pages/editor/editor_page.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/common/task_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace quorvex;

namespace {

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr qint64 kFrameNs = 16'667'000;
constexpr QSize kWindow(800, 900);

void pageBenchReady() {
  static int argc = 1;
  static char name[] = "bench_editor_page";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never destroyed: a static application would go at exit after Qt's own
  // globals, and its input devices crashed on their way out.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
}

const QString& largeFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("large.yaml"));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the benchmark file");
    f.write("proxies:\n");
    const QByteArray line("  - {name: \"Node \xC3\xB8 01\", type: ss, server: 203.0.113.7, port: 8388, cipher: aes-128-gcm}\n");
    QByteArray block;
    while (block.size() < (1 << 20)) block += line;
    for (int i = 0; i < 20; ++i) f.write(block);
    return p;
  }();
  return path;
}

struct Window {
  ui::ScopedVirtualClock clock;
  state::Container cells;
  std::unique_ptr<QWidget> host;
  ui::Navigator* nav = nullptr;
  QPixmap target{kWindow};

  Window() {
    cells.notifier(state::appSettingProvider).setValue(AppSettingProps{});
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::Theme::fallback());
    new ui::ViewScope(host.get(), ui::ViewData{QSizeF(kWindow), false, {}});
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    host->resize(kWindow);
    nav = new ui::Navigator(host.get());
    nav->setGeometry(QRect(QPoint(0, 0), kWindow));
    nav->addInitialRoute(new ui::HomeRoute([] { return new QWidget(); }));
    host->show();
    for (int i = 0; i < 5; ++i) frame();
  }

  // One frame: callbacks, events, paint. Answers its time in nanoseconds.
  qint64 frame() {
    QElapsedTimer t;
    t.start();
    clock->pump(kFrame);
    QCoreApplication::processEvents();
    host->render(&target);
    const qint64 spent = t.nsecsElapsed();
    // The rest of the frame's slot: the loop waits for events meanwhile.
    while (t.nsecsElapsed() < kFrameNs) {
      const int left = static_cast<int>((kFrameNs - t.nsecsElapsed()) / 1'000'000);
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, std::max(left, 1));
    }
    return spent;
  }
};

void runTransition(benchmark::State& state, bool large) {
  pageBenchReady();
  if (large) largeFile();
  Window w;
  double worst = 0, total = 0, show = 0;
  std::int64_t frames = 0, over = 0, loadedInTransition = 0, runs = 0;
  for (auto _ : state) {
    EditorPageArgs args;
    args.title = QStringLiteral("large.yaml");
    args.language = Language::yaml;
    if (large) {
      const QString path = largeFile();
      args.loadDocument = [path]() -> Task<std::optional<CodeForgeDocument>> {
        return [](QString p) -> Task<std::optional<CodeForgeDocument>> {
          co_return co_await CodeForgeDocument::openFile(std::move(p));
        }(path);
      };
    } else {
      args.content = QString();
    }
    QPointer<EditorPage> page = new EditorPage(views::AppServices{w.cells}, std::move(args));
    detach(w.nav->push(new ui::CardPageRoute([page]() -> QWidget* { return page.data(); })));
    // The transition: until the page's route has settled.
    int guard = 0;
    while (page && !page->routeSettled() && guard++ < 600) {
      const qint64 ns = w.frame();
      worst = std::max(worst, ns / 1e6);
      total += ns / 1e6;
      ++frames;
      if (ns > kFrameNs) ++over;
    }
    if (page && page->document()) ++loadedInTransition;
    // Then until the document is on screen; the slowest of those frames.
    double shown = 0;
    guard = 0;
    while (page && !page->document() && guard++ < 600) shown = std::max(shown, w.frame() / 1e6);
    for (int i = 0; i < 3; ++i) shown = std::max(shown, w.frame() / 1e6);
    show = std::max(show, shown);
    ++runs;
    state.PauseTiming();
    if (page) w.nav->removeRoute(ui::Route::of(page));
    for (int i = 0; i < 5; ++i) w.frame();
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames) / std::max<std::int64_t>(runs, 1);
  state.counters["mean_ms"] = frames ? total / frames : 0;
  state.counters["worst_ms"] = worst;
  state.counters["over_16ms"] = static_cast<double>(over) / std::max<std::int64_t>(runs, 1);
  state.counters["loaded_in_transition"] = static_cast<double>(loadedInTransition) / std::max<std::int64_t>(runs, 1);
  state.counters["show_ms"] = show;
}

void BM_TransitionOverEmptyPage(benchmark::State& state) { runTransition(state, false); }
BENCHMARK(BM_TransitionOverEmptyPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransitionWhile20MBLoads(benchmark::State& state) { runTransition(state, true); }
BENCHMARK(BM_TransitionWhile20MBLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
