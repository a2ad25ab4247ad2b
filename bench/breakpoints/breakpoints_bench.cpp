// The seeded app in this process, as a desktop user meets it: the window
// dragged from 1280 to 560 px wide and back, one step of 40 px a frame
// (crossing the 840 and 600 px breakpoints both ways), the theme switched
// between light and dark, and the proxies page with four groups open
// scrolled down and up. Each reports its longest frame and its longest
// single event (the window's events, posted calls, timers); the goal is no
// frame over 16.7 ms and no event over 50 ms. A frame is one step: the
// change, the events it brings, one tick of the frame clock and the paint.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (under xvfb-run, xcb
// paints through the X server as the app does). QV_BIN_DIR names the
// folder of qv-devtool and the native library (default: this program's).
// QV_BENCH_VERBOSE names each run's longest event; QV_BENCH_VERBOSE_STEPS
// prints every change and frame, QV_BENCH_VERBOSE_PAINTS every paint event.
#include "app/models/enums.h"
#include "app/models/theme_window.h"
#include "app/pages/proxies/proxies_list_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "tests/support/in_process_app.h"

#include <QApplication>
#include <QPaintEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Times every outermost event the application delivers.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Paint && tracePaints) {
      const QRect r = static_cast<QPaintEvent*>(event)->rect();
      std::fprintf(stderr, "    paint %s %dx%d\n", receiver ? typeid(*receiver).name() : "", r.width(), r.height());
    }
    if (depth_ > 0) return QApplication::notify(receiver, event);
    ++depth_;
    const int type = event->type();
    const char* name = receiver ? typeid(*receiver).name() : "";
    const auto start = Clock::now();
    const bool done = QApplication::notify(receiver, event);
    const double ms = msSince(start);
    --depth_;
    if (ms > longestEvent) {
      longestEvent = ms;
      longestType = type;
      longestReceiver = name;
    }
    return done;
  }
  double longestEvent = 0;
  int longestType = 0;
  bool tracePaints = std::getenv("QV_BENCH_VERBOSE_PAINTS") != nullptr;
  std::string longestReceiver;

 private:
  int depth_ = 0;
};

TimedApplication* timedApp() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

testing_support::InProcessApp* app() {
  static testing_support::InProcessApp* instance = [] {
    if (qEnvironmentVariableIsEmpty("QV_BIN_DIR"))
      qputenv("QV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    auto* a = new testing_support::InProcessApp();
    if (!a->seeded() || !a->start()) {
      std::fprintf(stderr, "the seeded app did not start\n");
      std::_Exit(1);
    }
    // Frames paint as a shown window's do.
    a->window()->setUpdatesEnabled(true);
    a->settle(4, 60);
    // The pages are built at the window's first resize after the start: done
    // here, so no run times it as one of its frames (nor runs on an app
    // with nothing in it, as the theme switch alone did).
    a->window()->resize(1279, 720);
    a->settle(4, 60);
    a->window()->resize(1280, 720);
    a->settle(4, 60);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return a;
  }();
  return instance;
}

// The frames of one run and the longest event among them.
struct Run {
  double longestFrame = 0;
  int framesOver = 0;
  int frames = 0;
  void reset() {
    *this = Run{};
    timedApp()->longestEvent = 0;
    timedApp()->longestType = 0;
    timedApp()->longestReceiver.clear();
  }
  // One frame: `change` (may be empty), its events, one tick, the paint.
  void frame(const std::function<void()>& change) {
    const auto start = Clock::now();
    if (change) {
      change();
      // The change stands for the press or the resize that carries it.
      const double changeMs = msSince(start);
      if (std::getenv("QV_BENCH_VERBOSE_STEPS")) std::fprintf(stderr, "  change %.1f ms\n", changeMs);
      if (const double ms = changeMs; ms > timedApp()->longestEvent) {
        timedApp()->longestEvent = ms;
        timedApp()->longestType = -1;
        timedApp()->longestReceiver = "the change itself";
      }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app()->clock().pump(std::chrono::microseconds(16667));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What a change made outside any event (as the change above is) handed
    // to deleteLater goes at the next turn of the app's loop; processEvents
    // at the bench's level never deletes it, and widgets would pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double ms = msSince(start);
    if (std::getenv("QV_BENCH_VERBOSE_STEPS"))
      std::fprintf(stderr, "  frame %.1f ms, %d widgets\n", ms, static_cast<int>(QApplication::allWidgets().size()));
    longestFrame = std::max(longestFrame, ms);
    if (ms > 16.7) ++framesOver;
    ++frames;
  }
  void rest(int frames) {
    for (int i = 0; i < frames; ++i) frame({});
  }
  void report(benchmark::State& state, const char* name) const {
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["frames_over_16_7ms"] = framesOver;
    state.counters["frames"] = frames;
    state.counters["longest_event_ms"] = timedApp()->longestEvent;
    state.counters["longest_event_type"] = timedApp()->longestType;
    if (std::getenv("QV_BENCH_VERBOSE"))
      std::fprintf(stderr, "%s: longest event %.1f ms, type %d to %s; %d widgets\n", name, timedApp()->longestEvent,
                   timedApp()->longestType, timedApp()->longestReceiver.c_str(),
                   static_cast<int>(QApplication::allWidgets().size()));
  }
};

void toPage(PageLabel label) {
  app()->cells().notifier(state::currentPageLabelProvider).setValue(label);
  app()->settle(4, 60);
}

// 1280 to 560 and back in steps of 40 px, one a frame, a few frames of rest
// at each end.
void BM_DragAcrossBreakpoints(benchmark::State& state) {
  toPage(PageLabel::dashboard);
  QWidget* window = app()->window();
  window->resize(1280, 720);
  app()->settle(4, 60);
  Run run;
  run.reset();
  for (auto _ : state) {
    for (int w = 1240; w >= 560; w -= 40) run.frame([&] { window->resize(w, 720); });
    run.rest(6);
    for (int w = 600; w <= 1280; w += 40) run.frame([&] { window->resize(w, 720); });
    run.rest(6);
  }
  run.report(state, "DragAcrossBreakpoints");
}
BENCHMARK(BM_DragAcrossBreakpoints)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One jump over each breakpoint at a time, as a window manager's snap does.
void BM_JumpAcrossBreakpoints(benchmark::State& state) {
  toPage(PageLabel::dashboard);
  QWidget* window = app()->window();
  Run run;
  run.reset();
  for (auto _ : state) {
    for (int w : {820, 580, 860, 1280}) {
      run.frame([&] { window->resize(w, 720); });
      run.rest(8);
    }
  }
  run.report(state, "JumpAcrossBreakpoints");
}
BENCHMARK(BM_JumpAcrossBreakpoints)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Light to dark and back on the dashboard at 1280x720.
void BM_ThemeSwitch(benchmark::State& state) {
  toPage(PageLabel::dashboard);
  app()->window()->resize(1280, 720);
  app()->settle(4, 60);
  auto setMode = [](ThemeMode mode) {
    app()->cells().notifier(state::themeSettingProvider).update([mode](const ThemeProps& t) {
      ThemeProps next = t;
      next.themeMode = mode;
      return next;
    });
  };
  Run run;
  run.reset();
  for (auto _ : state) {
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      run.frame([&] { setMode(mode); });
      run.rest(30);  // the cross-fade
    }
  }
  run.report(state, "ThemeSwitch");
}
BENCHMARK(BM_ThemeSwitch)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The proxies page at 1280x720 with four groups open, scrolled 48 px a
// frame to the end and back.
void BM_ProxiesScrollFourGroupsOpen(benchmark::State& state) {
  app()->window()->resize(1280, 720);
  toPage(PageLabel::proxies);
  // The toolkit's views carry no meta-object of their own: found as widgets.
  pages::ProxiesListView* list = nullptr;
  for (QWidget* w : app()->app()->findChildren<QWidget*>())
    if (auto* l = dynamic_cast<pages::ProxiesListView*>(w); l && l->isVisibleTo(app()->window())) list = l;
  if (!list || !list->scrollView()) {
    state.SkipWithError("no proxies list on the page");
    return;
  }
  int open = 0;
  std::vector<pages::ListHeader*> headers;
  for (QWidget* w : list->findChildren<QWidget*>())
    if (auto* h = dynamic_cast<pages::ListHeader*>(w)) headers.push_back(h);
  for (pages::ListHeader* header : headers) {
    if (open >= 4) break;
    if (!header->input().unfolded) list->handleChange(header->input().group.name);
    ++open;
    app()->settle(4, 60);
  }
  ui::ScrollView* scroll = list->scrollView();
  scroll->jumpTo(0);
  app()->settle(4, 60);
  Run run;
  run.reset();
  for (auto _ : state) {
    const double end = scroll->position().maxScrollExtent();
    for (double y = 48; y <= end; y += 48) run.frame([&] { scroll->jumpTo(y); });
    for (double y = end; y >= 0; y -= 48) run.frame([&] { scroll->jumpTo(y); });
  }
  state.counters["groups_open"] = open;
  state.counters["scroll_extent"] = scroll->position().maxScrollExtent();
  run.report(state, "ProxiesScrollFourGroupsOpen");
}
BENCHMARK(BM_ProxiesScrollFourGroupsOpen)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application and the app in it live to the end: the process leaves
  // without tearing them down.
  auto* application = new TimedApplication(argc, argv);
  (void)application;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
