// The seeded app in this process, as a desktop user meets it: the window
// dragged from 1280 to 560 px wide and back, one step of 40 px a frame
// (crossing the 840 and 600 px breakpoints both ways), the theme switched
// between light and dark, and the proxies page with four groups open
// scrolled down and up. Each reports its longest frame and its longest
// single event (the window's events, posted calls, timers); the goal is no
// frame over 16.7 ms and no event over 50 ms. A step is the change, the
// events it brings, one tick of the frame clock and the paints; each repaint
// of the window ends a frame (a change of form paints twice, as in the app).
// As in the app, a repaint that comes while a tick is wanted runs the tick
// first, so that one paint shows both.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise (under xvfb-run, xcb
// paints through the X server as the app does). QV_BIN_DIR names the
// folder of qv-devtool and the native library (default: this program's).
// QV_BENCH_VERBOSE names each run's longest event; QV_BENCH_VERBOSE_STEPS
// prints every change and frame, QV_BENCH_VERBOSE_PAINTS every paint event,
// QV_BENCH_VERBOSE_EVENTS every outermost event of 1 ms or more;
// QV_BENCH_LOG_FRAME=N prints every paint of the proxies case's scroll frame N.
// QV_BENCH_PERF_CTL names perf's control fifo (perf record --control
// fifo:PATH -D -1): only the frames that carry a change are recorded
// (in the jump case, the frames where the page changes form); with
// QV_BENCH_PERF_REST, only the frames of rest that follow them; with
// QV_BENCH_PERF_WIDTH=W, only the drag's step to W px (-W: on the way down);
// with QV_BENCH_PERF_STEP=N, only each run's Nth step (from 0, rest included).
#include "app/common/timing.h"
#include "app/models/core_results.h"
#include "app/models/enums.h"
#include "app/models/group_results.h"
#include "app/models/theme_window.h"
#include "app/pages/proxies/proxies_list_view.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "tests/support/in_process_app.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    if (paintEnds && receiver == paintWindow && type == QEvent::UpdateRequest) paintEnds->push_back(Clock::now());
    if (traceEvents && ms >= 1.0) std::fprintf(stderr, "    event %d to %s: %.1f ms\n", type, name, ms);
    note(ms);
    if (ms > longestEvent) {
      longestEvent = ms;
      longestType = type;
      longestReceiver = name;
    }
    return done;
  }
  // An outermost event (or a change standing for one) of `ms`.
  void note(double ms) {
    sinceMark = std::max(sinceMark, ms);
    if (ms > 16.7) ++eventsOver;
  }
  double longestEvent = 0;
  int longestType = 0;
  // The longest event since the caller last set it to 0.
  double sinceMark = 0;
  int eventsOver = 0;
  // While set, when each repaint of `paintWindow` ended.
  std::vector<Clock::time_point>* paintEnds = nullptr;
  const QObject* paintWindow = nullptr;
  bool tracePaints = std::getenv("QV_BENCH_VERBOSE_PAINTS") != nullptr;
  bool traceEvents = std::getenv("QV_BENCH_VERBOSE_EVENTS") != nullptr;
  std::string longestReceiver;

 private:
  int depth_ = 0;
};

TimedApplication* timedApp() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

void perfControl(bool on) {
  static FILE* fifo = [] {
    const char* path = std::getenv("QV_BENCH_PERF_CTL");
    return path ? std::fopen(path, "w") : nullptr;
  }();
  if (!fifo) return;
  std::fputs(on ? "enable\n" : "disable\n", fifo);
  std::fflush(fifo);
}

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

// While it lives, the window's first repaint request that comes while the
// virtual clock wants a frame runs that frame before the paint.
class TickBeforePaint : public QObject {
 public:
  TickBeforePaint() : window_(app()->window()->window()) { window_->installEventFilter(this); }
  ~TickBeforePaint() override { window_->removeEventFilter(this); }
  TickBeforePaint(const TickBeforePaint&) = delete;
  TickBeforePaint& operator=(const TickBeforePaint&) = delete;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
    ++repaints;
    if (!ticked && app()->clock().frameRequested()) {
      ticked = true;
      app()->clock().pump(std::chrono::microseconds(16667));
    }
    return false;
  }
  bool ticked = false;
  int repaints = 0;

 private:
  QWidget* window_;
};

// A recorded frame's work, apart: callgrind's --toggle-collect='*recordedFrame*'
// counts only those frames.
[[gnu::noinline]] void recordedFrame(const std::function<void()>& work) { work(); }

// The drag's step in hand: its width, negative on the way down.
int stepWidth = 0;

// The frames of one run and the longest event among them.
struct Run {
  double longestFrame = 0;
  int framesOver = 0;
  int frames = 0;
  double longestStep = 0;
  int stepsOver = 0;
  int steps = 0;
  void reset() {
    *this = Run{};
    timedApp()->longestEvent = 0;
    timedApp()->longestType = 0;
    timedApp()->longestReceiver.clear();
    timedApp()->eventsOver = 0;
  }
  // One step: `change` (may be empty), its events, one tick, the paints;
  // each repaint of the window ends a frame.
  void frame(const std::function<void()>& change) {
    bool record = std::getenv("QV_BENCH_PERF_REST") ? !change : static_cast<bool>(change);
    if (const char* only = std::getenv("QV_BENCH_PERF_WIDTH")) record = record && std::atoi(only) == stepWidth;
    if (const char* only = std::getenv("QV_BENCH_PERF_STEP")) record = std::atoi(only) == steps;
    if (record) perfControl(true);
    const auto start = Clock::now();
    std::optional<TickBeforePaint> tickFirst;
    const auto work = [&] {
      if (change) {
        change();
        // The change stands for the press or the resize that carries it.
        const double changeMs = msSince(start);
        if (std::getenv("QV_BENCH_VERBOSE_STEPS")) std::fprintf(stderr, "  change %.1f ms\n", changeMs);
        timedApp()->note(changeMs);
        if (const double ms = changeMs; ms > timedApp()->longestEvent) {
          timedApp()->longestEvent = ms;
          timedApp()->longestType = -1;
          timedApp()->longestReceiver = "the change itself";
        }
      }
      // As the app's window clock does, a repaint of the window that comes
      // while a frame is wanted ticks that frame first, so one paint shows the
      // change and the tick; otherwise the tick comes after the change's
      // events and paints on its own.
      tickFirst.emplace();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (!tickFirst->ticked) app()->clock().pump(std::chrono::microseconds(16667));
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      // What a change made outside any event (as the change above is) handed
      // to deleteLater goes at the next turn of the app's loop; processEvents
      // at the bench's level never deletes it, and widgets would pile up.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    std::vector<Clock::time_point> paints;
    timedApp()->paintEnds = &paints;
    timedApp()->paintWindow = app()->window()->window();
    if (record)
      recordedFrame(work);
    else
      work();
    timedApp()->paintEnds = nullptr;
    const auto end = Clock::now();
    const double ms = msSince(start);
    if (record) perfControl(false);
    // Each repaint of the window is a frame of its own: the app paints the
    // resize, then takes its new form on a zero timer after that frame and
    // paints again. What follows the last repaint (deletions) is the last
    // frame's. The step (all of it) is counted apart.
    std::vector<double> shown;
    auto from = start;
    for (std::size_t i = 0; i + 1 < paints.size(); ++i) {
      shown.push_back(std::chrono::duration<double, std::milli>(paints[i] - from).count());
      from = paints[i];
    }
    shown.push_back(std::chrono::duration<double, std::milli>(end - from).count());
    if (std::getenv("QV_BENCH_VERBOSE_STEPS")) {
      std::fprintf(stderr, "  frame %.1f ms, %d widgets, %d repaints of the window:", ms,
                   static_cast<int>(QApplication::allWidgets().size()), tickFirst->repaints);
      for (double f : shown) std::fprintf(stderr, " %.1f", f);
      std::fprintf(stderr, "\n");
    }
    longestStep = std::max(longestStep, ms);
    if (ms > 16.7) ++stepsOver;
    ++steps;
    for (double f : shown) {
      longestFrame = std::max(longestFrame, f);
      if (f > 16.7) ++framesOver;
      ++frames;
    }
  }
  void rest(int frames) {
    for (int i = 0; i < frames; ++i) frame({});
  }
  void report(benchmark::State& state, const char* name) const {
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["frames_over_16_7ms"] = framesOver;
    state.counters["frames"] = frames;
    state.counters["longest_step_ms"] = longestStep;
    state.counters["steps_over_16_7ms"] = stepsOver;
    state.counters["steps"] = steps;
    state.counters["longest_event_ms"] = timedApp()->longestEvent;
    state.counters["longest_event_type"] = timedApp()->longestType;
    state.counters["events_over_16_7ms"] = timedApp()->eventsOver;
    if (std::getenv("QV_BENCH_VERBOSE")) {
      std::fprintf(stderr, "%s: longest event %.1f ms, type %d to %s; %d widgets\n", name, timedApp()->longestEvent,
                   timedApp()->longestType, timedApp()->longestReceiver.c_str(),
                   static_cast<int>(QApplication::allWidgets().size()));
      // Widgets shown with an effect: each paints its subtree offscreen first.
      for (QWidget* w : QApplication::allWidgets())
        if (w->graphicsEffect() && w->graphicsEffect()->isEnabled() && w->isVisible())
          std::fprintf(stderr, "  effect %s on %s %dx%d (%d descendants)\n", typeid(*w->graphicsEffect()).name(),
                       typeid(*w).name(), w->width(), w->height(),
                       static_cast<int>(w->findChildren<QWidget*>().size()));
    }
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
    for (int w = 1240; w >= 560; w -= 40) {
      stepWidth = -w;
      run.frame([&] { window->resize(w, 720); });
    }
    run.rest(6);
    for (int w = 600; w <= 1280; w += 40) {
      stepWidth = w;
      run.frame([&] { window->resize(w, 720); });
    }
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

// The logs page with a full buffer (5000 lines), its window snapped over
// the 840 and 600 px breakpoints and back, one jump at a time: each takes
// the home page to its new navigation form with the feed in it (the phone
// form has no tab for the page: it shows the dashboard, and the logs page
// again on the way back). Each breakpoint is crossed on its own both ways,
// and both at once both ways; the longest event of each crossing (its
// step and the frames of rest after it) is reported apart. Goal: every
// event under 16.7 ms (events_over_16_7ms 0).
void BM_LogsPageJumpAcrossBreakpoint(benchmark::State& state) {
  state::Container& cells = app()->cells();
  cells.notifier(state::appSettingProvider).update([](const AppSettingProps& props) {
    AppSettingProps next = props;
    next.openLogs = true;
    return next;
  });
  state::Logs& logs = cells.notifier(state::logsProvider);
  const LogLevel levels[] = {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error};
  for (std::size_t i = 0; i < state::kLogsCapacity; ++i) {
    Log l;
    l.logLevel = levels[i % 4];
    l.dateTime = "2026-05-01 10:00:00";
    l.payload = i % 2 ? "[TCP] 10.0.0.2:" + std::to_string(40000 + i) + " --> 203.0.113.5:443 match GeoIP(LAN) using Proxy"
                      : "[UDP] 10.0.0.2:" + std::to_string(40000 + i) + " --> 203.0.113.9:53 doesn't match any rule using DIRECT";
    logs.add(std::move(l));
  }
  QWidget* window = app()->window();
  window->resize(1280, 720);
  app()->settle(4, 60);
  toPage(PageLabel::logs);
  if (cells.read(state::currentPageLabelProvider) != PageLabel::logs) {
    state.SkipWithError("the logs page is not offered");
    return;
  }
  Run run;
  run.reset();
  struct Jump {
    int width;
    const char* crossing;  // none: no breakpoint between it and the last
  };
  const Jump jumps[] = {{820, "down_840"}, {580, "down_600"},  {620, "up_600"},  {860, "up_840"},
                        {1280, nullptr},   {580, "down_both"}, {1280, "up_both"}};
  std::map<std::string, double> longestByCrossing;
  for (auto _ : state) {
    for (const Jump& j : jumps) {
      stepWidth = j.width;
      timedApp()->sinceMark = 0;
      run.frame([&] { window->resize(j.width, 720); });
      run.rest(8);
      if (j.crossing) {
        double& longest = longestByCrossing[j.crossing];
        longest = std::max(longest, timedApp()->sinceMark);
      }
    }
  }
  run.report(state, "LogsPageJumpAcrossBreakpoint");
  for (const auto& [crossing, ms] : longestByCrossing) state.counters["longest_event_ms_" + crossing] = ms;
  state.counters["log_lines"] = double(cells.read(state::logsProvider).size());
  toPage(PageLabel::dashboard);
}
BENCHMARK(BM_LogsPageJumpAcrossBreakpoint)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  // QV_BENCH_PICTURES names a folder for the window as it stands before the
  // first switch and after each one (outside the timed frames).
  const QString pictures = qEnvironmentVariable("QV_BENCH_PICTURES");
  int shot = 0;
  auto picture = [&](const char* name) {
    if (pictures.isEmpty()) return;
    app()->window()->grab().save(QStringLiteral("%1/%2-%3.png").arg(pictures).arg(shot++).arg(QLatin1String(name)));
  };
  picture("start");
  Run run;
  run.reset();
  for (auto _ : state) {
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      run.frame([&] { setMode(mode); });
      run.rest(30);  // the cross-fade
      state.PauseTiming();
      picture(mode == ThemeMode::dark ? "dark" : "light");
      state.ResumeTiming();
    }
  }
  run.report(state, "ThemeSwitch");
}
BENCHMARK(BM_ThemeSwitch)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// QV_BENCH_PICTURES names a folder for the dashboard as the screen shows it
// (the window's backing store) and as grab() renders it, at 1280x720 and
// 600x720 in both themes: pictures to compare between two builds. Nothing
// is timed.
void BM_DashboardPictures(benchmark::State& state) {
  const QString pictures = qEnvironmentVariable("QV_BENCH_PICTURES");
  for (auto _ : state) {
    if (pictures.isEmpty()) continue;
    toPage(PageLabel::dashboard);
    QWidget* window = app()->window();
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      app()->cells().notifier(state::themeSettingProvider).update([mode](const ThemeProps& t) {
        ThemeProps next = t;
        next.themeMode = mode;
        return next;
      });
      for (int w : {1280, 600}) {
        window->resize(w, 720);
        Run run;
        run.rest(60);
        app()->settle(4, 60);
        run.rest(4);
        const QString name = QStringLiteral("%1/dashboard-%2-%3x720").arg(pictures).arg(QLatin1String(mode == ThemeMode::dark ? "dark" : "light")).arg(w);
        window->grab().save(name + QStringLiteral("-grab.png"));
        if (QScreen* screen = window->screen())
          screen->grabWindow(window->window()->winId()).save(name + QStringLiteral("-screen.png"));
      }
    }
  }
}
BENCHMARK(BM_DashboardPictures)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What each frame paints: the widgets that get a paint event and the area
// of their paint regions, summed (overlaps counted each time).
class PaintCounter : public QObject {
 public:
  PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType()) return false;
    ++widgets;
    double a = 0;
    for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) a += double(r.width()) * r.height();
    area += a;
    if (std::getenv("QV_BENCH_VERBOSE")) byClass[typeid(*receiver).name()] += 1;
    if (logNext) {
      auto* w = static_cast<QWidget*>(receiver);
      const QRect b = static_cast<QPaintEvent*>(event)->region().boundingRect();
      std::fprintf(stderr, "    paint %s %dx%d at %d,%d: %d,%d %dx%d\n", typeid(*receiver).name(), w->width(), w->height(),
                   w->mapTo(w->window(), QPoint()).x(), w->mapTo(w->window(), QPoint()).y(), b.x(), b.y(), b.width(),
                   b.height());
    }
    return false;
  }
  void reset() {
    widgets = 0;
    area = 0;
  }
  int widgets = 0;
  double area = 0;
  std::map<std::string, int> byClass;
  bool logNext = false;
};

// Members for the groups the case opens, so that it scrolls several
// screen-lengths: each group's own members again under numbered names,
// half of them with a delay on record.
// Opening the page asks the core for the groups (debounced): that answer
// is waited for first, or it would replace the seeded list.
void seedMoreMembers(const std::vector<std::string>& names, std::size_t perGroup) {
  auto& groupsCell = app()->cells().notifier(state::groupsProvider);
  const auto quiet = [] {
    app()->pumpUntil([] { return !debouncer().isPending(FunctionTag::updateGroups); }, std::chrono::seconds(10));
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    app()->pumpUntil([&] { return Clock::now() >= until; }, std::chrono::seconds(1));
  };
  quiet();
  const state::GroupListValue now = groupsCell.state();
  if (!now) return;
  std::vector<Group> groups = *now;
  std::vector<Delay> delays;
  for (Group& g : groups) {
    if (std::find(names.begin(), names.end(), g.name) == names.end() || g.all.empty()) continue;
    const std::vector<Proxy> own = g.all;
    for (std::size_t i = 0; g.all.size() < perGroup; ++i) {
      Proxy p = own[i % own.size()];
      p.name += " " + std::to_string(i + 2);
      if (i % 2 == 0)
        delays.push_back(Delay{p.name, g.testUrl.value_or(""), static_cast<Int>(40 + (i * 37) % 400)});
      g.all.push_back(std::move(p));
    }
  }
  if (std::getenv("QV_BENCH_VERBOSE"))
    for (const Group& g : groups) std::fprintf(stderr, "  group %s: %zu members\n", g.name.c_str(), g.all.size());
  groupsCell.setValue(std::make_shared<const std::vector<Group>>(std::move(groups)));
  app()->cells().notifier(state::delayDataSourceProvider).setDelays(delays);
  app()->settle(4, 60);
  quiet();
  const state::GroupListValue after = groupsCell.state();
  std::size_t seeded = 0;
  for (const Group& g : after ? *after : std::vector<Group>{})
    if (std::find(names.begin(), names.end(), g.name) != names.end() && g.all.size() >= perGroup) ++seeded;
  if (seeded < names.size()) std::fprintf(stderr, "the seeded members were replaced (%zu groups kept)\n", seeded);
}

// One notch of a mouse wheel (down: content moves up) at `at` in the window,
// delivered to the widget under it as Qt does.
void wheelNotch(QWidget* window, QPoint at, bool down) {
  QWidget* target = window->childAt(at);
  if (!target) target = window;
  const QPointF local = target->mapFrom(window, QPointF(at));
  QWheelEvent e(local, window->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &e);
}

// The proxies page at 1280x720 with four groups open, each holding enough
// members for several screen-lengths, scrolled by the wheel to the end and
// back: one notch a frame in bursts of eight, a frame of rest between.
// Reports per frame the widgets painted and the painted area against the
// window's.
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
  const std::size_t perGroup = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (QWidget* w : list->findChildren<QWidget*>())
    if (auto* h = dynamic_cast<pages::ListHeader*>(w); h && names.size() < 4) names.push_back(h->input().group.name);
  seedMoreMembers(names, perGroup);
  int open = 0;
  for (const std::string& name : names) {
    pages::ListHeader* header = list->headerOf(name);
    if (!header) continue;
    if (!header->input().unfolded) list->handleChange(name);
    ++open;
    app()->settle(4, 60);
  }
  ui::ScrollView* scroll = list->scrollView();
  scroll->jumpTo(0);
  app()->settle(4, 60);
  QWidget* window = app()->window();
  const QPoint at = scroll->mapTo(window, scroll->rect().center());
  const double windowArea = double(window->width()) * window->height();
  PaintCounter paints;
  Run run;
  run.reset();
  int paintFrames = 0, mostWidgets = 0;
  double widgetsSum = 0, areaSum = 0, mostArea = 0;
  auto notchFrame = [&](bool down) {
    paints.reset();
    paints.logNext = std::getenv("QV_BENCH_LOG_FRAME") && paintFrames == std::atoi(std::getenv("QV_BENCH_LOG_FRAME"));
    run.frame([&] { wheelNotch(window, at, down); });
    paints.logNext = false;
    ++paintFrames;
    widgetsSum += paints.widgets;
    areaSum += paints.area;
    mostWidgets = std::max(mostWidgets, paints.widgets);
    mostArea = std::max(mostArea, paints.area);
  };
  for (auto _ : state) {
    for (bool down : {true, false}) {
      const auto atEnd = [&] {
        const auto& p = scroll->position();
        return down ? p.pixels() >= p.maxScrollExtent() : p.pixels() <= p.minScrollExtent();
      };
      for (int guard = 0; !atEnd() && guard < 1000; ++guard) {
        notchFrame(down);
        if (guard % 8 == 7) run.rest(1);
      }
      run.rest(4);
    }
  }
  state.counters["groups_open"] = open;
  state.counters["scroll_extent"] = scroll->position().maxScrollExtent();
  state.counters["scroll_frames"] = paintFrames;
  state.counters["widgets_painted_mean"] = paintFrames ? widgetsSum / paintFrames : 0;
  state.counters["widgets_painted_most"] = mostWidgets;
  state.counters["paint_area_x_window_mean"] = paintFrames ? areaSum / paintFrames / windowArea : 0;
  state.counters["paint_area_x_window_most"] = mostArea / windowArea;
  if (std::getenv("QV_BENCH_VERBOSE")) {
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [name, n] : paints.byClass) top.emplace_back(n, name);
    std::sort(top.rbegin(), top.rend());
    for (std::size_t i = 0; i < top.size() && i < 12; ++i)
      std::fprintf(stderr, "  painted %6d x %s\n", top[i].first, top[i].second.c_str());
  }
  run.report(state, "ProxiesScrollFourGroupsOpen");
  // QV_BENCH_PICTURES=DIR: the page mid-scroll, light and dark, wide and
  // narrow, as PNG files.
  if (const char* dir = std::getenv("QV_BENCH_PICTURES")) {
    auto setMode = [](ThemeMode mode) {
      app()->cells().notifier(state::themeSettingProvider).update([mode](const ThemeProps& t) {
        ThemeProps next = t;
        next.themeMode = mode;
        return next;
      });
    };
    for (int width : {1280, 600})
      for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        window->resize(width, 720);
        setMode(mode);
        app()->settle(40, 80);
        scroll->jumpTo(scroll->position().maxScrollExtent() / 2 + 37);
        app()->settle(4, 60);
        window->grab().save(QString("%1/mid-%2-%3.png").arg(dir).arg(QLatin1String(mode == ThemeMode::dark ? "dark" : "light")).arg(width));
      }
    window->resize(1280, 720);
    setMode(ThemeMode::light);
    app()->settle(40, 80);
  }
}
BENCHMARK(BM_ProxiesScrollFourGroupsOpen)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  app()->closeAndRemoveFolder();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
