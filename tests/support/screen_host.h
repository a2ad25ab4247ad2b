// What a screen test stands on: the virtual loop and frame clock (time moves
// only when the test says), one settle() over both, and a themed window with
// the toolkit's English texts, a view size and a root navigator over an
// empty home page.
#pragma once

#include "app/common/scheduler.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSize>
#include <QThreadPool>
#include <QWidget>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace quorvex::testing_support {

inline constexpr ui::Duration kScreenFrame = std::chrono::microseconds(16667);

// How settle() moves the clock.
struct SettlePolicy {
  // False: time all but stands still (20 ms a round, at least three rounds),
  // so that a page's periodic re-reads never come due while it settles.
  bool timers = true;
  // Waits for the global thread pool's workers each round.
  bool workers = false;
};

// Runs the loop's jobs, the frames and the timers they start, and the
// window system's events, until none of them has anything left. Bounded: a
// motion that never rests (a spinner) ends it after `kMostRounds` rounds.
// `vs` may be null where the app's own scheduler runs the loop's jobs.
inline void settle(VirtualScheduler* vs, ui::VirtualFrameClock& clock, SettlePolicy policy = {}) {
  constexpr int kMostRounds = 12;
  constexpr int kStillRounds = 3;
  QThreadPool* pool = QThreadPool::globalInstance();
  for (int round = 0; round < kMostRounds; ++round) {
    if (vs) vs->runUntilIdle();
    int frames = 0;
    if (policy.timers) {
      frames = clock.pumpUntilIdle(kScreenFrame);
    } else {
      const bool asked = clock.frameRequested();
      clock.pumpFor(std::chrono::milliseconds(20));
      frames = asked ? 1 : 0;
    }
    if (policy.workers) pool->waitForDone(500);
    QCoreApplication::processEvents();
    if (vs) vs->runUntilIdle();
    const bool clockRests = !clock.frameRequested() && (!policy.timers || clock.pendingTimers() == 0);
    const bool quiet = frames == 0 && clockRests && (!vs || vs->idle()) &&
                       (!policy.workers || pool->activeThreadCount() == 0);
    if (quiet && (policy.timers || round + 1 >= kStillRounds)) break;
  }
  if (vs) vs->runUntilIdle();
}

// The virtual loop and frame clock, installed while it lives. A fixture takes
// it as a base, so both outlive its cells and widgets.
class VirtualFrames {
 public:
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  ui::ScopedVirtualClock clock;
  SettlePolicy settlePolicy;

  void settle() { testing_support::settle(&vs, *clock, settlePolicy); }
  // One frame, with the loop's jobs before and after it.
  void frame() {
    vs.runUntilIdle();
    clock->pump(kScreenFrame);
    vs.runUntilIdle();
  }
};

struct ScreenHostOptions {
  QSize size{900, 700};
  bool mobile = false;
  // A navigator filling the window over an empty home page.
  bool navigator = true;
  // That navigator is the root (sheets and dialogs open on it).
  bool root = true;
  // The text measure at scale 1, for views that scale their texts.
  bool measure = false;
  // ThemeData::make() when empty.
  ui::ThemePtr theme{};
  // The active window, for key input and focus.
  bool activate = false;
  // The media data of the window's size (text scale and motion agreeing).
  bool media = false;
  // False: the test shows it once its views are in (they show with it).
  bool show = true;
};

// A themed window for a screen, shown unless told. Declared after the cells
// the screen reads, so that it goes first.
class ScreenHost {
 public:
  ScreenHost() = default;
  explicit ScreenHost(ScreenHostOptions options) { open(std::move(options)); }
  ~ScreenHost() { reset(); }
  ScreenHost(const ScreenHost&) = delete;
  ScreenHost& operator=(const ScreenHost&) = delete;

  void open(ScreenHostOptions options = {}) {
    reset();
    window_ = std::make_unique<QWidget>();
    QWidget* w = window_.get();
    new ui::Theme(w, options.theme ? options.theme : ui::ThemeData::make());
    if (options.measure) new ui::MeasureScope(w, ui::Measure::of(w, 1.0));
    new ui::Scope<ui::UiLocalizations>(w, std::shared_ptr<const ui::UiLocalizations>(
                                              &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    new ui::ViewScope(w, ui::ViewData{QSizeF(options.size), options.mobile, {}});
    if (options.media) {
      ui::MediaData media;
      media.size = QSizeF(options.size);
      ui::placeMediaData(w, media);
    }
    w->resize(options.size);
    if (options.navigator) {
      nav_ = new ui::Navigator(w);
      nav_->setGeometry(QRect(QPoint(0, 0), options.size));
      nav_->addInitialRoute(new ui::HomeRoute([this] {
        home_ = new QWidget();
        return home_;
      }));
      if (options.root) {
        ui::Navigator::setRoot(nav_);
        ownsRoot_ = true;
      }
    }
    if (options.show) {
      w->show();
      if (nav_) nav_->show();
    }
    if (options.activate) QApplication::setActiveWindow(w);
  }
  // Closes the window and everything on it (the root navigator let go first).
  void reset() {
    if (ownsRoot_ && ui::Navigator::root() == nav_) ui::Navigator::setRoot(nullptr);
    ownsRoot_ = false;
    nav_ = nullptr;
    home_ = nullptr;
    window_.reset();
  }

  QWidget* get() const { return window_.get(); }
  QWidget* operator->() const { return window_.get(); }
  ui::Navigator* nav() const { return nav_; }
  // The home page, once the navigator has built it (after a settle).
  QWidget* home() const { return home_; }

 private:
  std::unique_ptr<QWidget> window_;
  ui::Navigator* nav_ = nullptr;
  QWidget* home_ = nullptr;
  bool ownsRoot_ = false;
};

// A screen test's fixture: the window opens in SetUp (hostOptions()) and is
// settled; it closes in TearDown, before the derived fixture's cells go.
class ScreenTest : public ::testing::Test, protected VirtualFrames {
 protected:
  virtual ScreenHostOptions hostOptions() const { return {}; }
  void SetUp() override {
    host.open(hostOptions());
    settle();
    nav = host.nav();
    home = host.home();
  }
  void TearDown() override {
    host.reset();
    settle();
  }
  // `v` on `parent` (the window when null) at the window's size, shown and
  // settled.
  template <class V>
  V* place(V* v, QWidget* parent = nullptr) {
    v->setParent(parent ? parent : host.get());
    v->setGeometry(QRect(QPoint(0, 0), host->size()));
    v->show();
    settle();
    return v;
  }

  ScreenHost host;
  ui::Navigator* nav = nullptr;
  QWidget* home = nullptr;
};

}  // namespace quorvex::testing_support
