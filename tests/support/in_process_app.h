// The whole app in this process on the fixture's data (qv-devtool fixture
// seed), in a window of its own as the runner gives it, on the virtual frame
// clock, with the recording dialog service: routes of the route table opened
// by name, settled and closed. Tests that walk every route stand on it; a
// test that starts it begins with QV_OWN_PROCESS().
#pragma once

#include "app/common/task_wait.h"
#include "app/core/core_service.h"
#include "app/dialogs/dialogs.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/shell/app_window.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/views/route_table.h"
#include "tests/support/app_dirs.h"
#include "tests/support/own_process.h"
#include "tests/support/recording_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::testing_support {

// A share of the routes: a route belongs to the first family one of whose
// prefixes it starts with (the last family, with prefix "", takes the rest).
struct RouteFamily {
  const char* name;
  std::vector<std::string> prefixes;
};

inline std::string familyOf(const std::string& route, const std::vector<RouteFamily>& families) {
  for (const RouteFamily& f : families)
    for (const std::string& p : f.prefixes)
      if (route.rfind(p, 0) == 0) return f.name;
  return families.empty() ? std::string() : families.back().name;
}

struct InProcessAppOptions {
  // After `qv-devtool fixture seed DIR`.
  QStringList seedArgs{};
  // Off: every change settles in a frame or two.
  bool motion = true;
  // A link a control opens goes nowhere (xdg-open on PATH does nothing).
  bool quietOpener = false;
  // What settle() waits for: only endless loops (a spinner, a pulsing
  // skeleton) left for two frames running, or no frame asked for at all,
  // with the views handed on deleted as the event loop would (for pictures).
  bool settleStill = false;
  // The most frames a settle() runs unless it says.
  int settleFrames = 12;
};

class InProcessApp {
 public:
  explicit InProcessApp(InProcessAppOptions options = {}) : options_(std::move(options)) {
    root_ = std::make_unique<QTemporaryDir>();
    if (!root_->isValid()) return;
    const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
    data_ = testing::useAppDirsUnder(*root_, bin);
    if (options_.quietOpener) quietOpener();
    seeded_ = seed(bin);
  }
  // The core the app started goes with it, waited for, so that no process
  // of the test outlives the test.
  ~InProcessApp() { closeCore(); }
  // For a program that leaves by _Exit: the core closed as above and the
  // temporary folder removed, which no destructor will do.
  void closeAndRemoveFolder() {
    closeCore();
    root_->remove();
  }
  InProcessApp(const InProcessApp&) = delete;
  InProcessApp& operator=(const InProcessApp&) = delete;

  bool seeded() const { return seeded_; }

 private:
  void closeCore() {
    if (!entered_) return;
    entered_ = false;
    try {
      waitFor(coreService().close(), std::chrono::seconds(30));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the core did not close: %s\n", e.what());
    }
    testing::uninstallEmulatedServices(*root_, QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")));
  }

 public:
  // Starts the app in its window, as the runner does.
  bool start() {
    window_ = new QWidget();
    window_->setObjectName(QStringLiteral("Quorvex_Vimo"));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWidget(window_);
    view_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view_);
    window_->resize(1280, 720);
    window_->show();
    entry_ = QuorvexAppEntry{sizeof(QuorvexAppEntry), window_, view_, 0, nullptr, nullptr};
    if (!options_.motion) ui::MotionSettings::instance().setAnimationsDisabled(true);
    entered_ = true;
    if (appMain(&entry_) != 0) return false;
    if (!pumpUntil([] { return globalState().isReady(); }, std::chrono::seconds(30))) return false;
    // The window's view fills it.
    for (QWidget* w : view_->findChildren<QWidget*>())
      if (auto* app = dynamic_cast<AppWindow*>(w)) app_ = app;
    if (!app_) return false;
    // Frames are not painted meanwhile (nested layer effects repaint for
    // seconds a frame in the offscreen platform); a picture is rendered on
    // purpose.
    window_->setUpdatesEnabled(false);
    dialogs_ = std::make_unique<ScopedDialogs>();
    // The screens' own dialogs open as the app opens them.
    (*dialogs_)->commonDialogs = [](DialogService::DialogBuilder builder, QWidget* context, bool dismissible) {
      return dialogs().showCommonDialogValue(std::move(builder), context, dismissible);
    };
    return true;
  }

  // Closes the window, which takes every view of the app with it.
  void close() {
    dialogs_.reset();
    if (window_) {
      window_->close();
      settle();
      delete window_;
      window_ = nullptr;
    }
    settle();
  }

  // The routes of `family`: the table's names and those reached only through
  // sub-pages; the variable `only` ("a,b") narrows them to those named.
  std::vector<std::string> routesOf(const std::string& family, const std::vector<RouteFamily>& families,
                                    const char* only) const {
    std::vector<std::string> out;
    const QStringList named = QString::fromLocal8Bit(qgetenv(only)).split(',', Qt::SkipEmptyParts);
    if (!named.isEmpty()) {
      for (const QString& r : named)
        if (familyOf(r.toStdString(), families) == family) out.push_back(r.toStdString());
      return out;
    }
    static const std::vector<std::string> throughSubPages = {"profiles/3/custom", "profiles/3/custom/groups/new"};
    for (const std::string& name : views::routeTable().names())
      if (familyOf(name, families) == family) out.push_back(name);
    for (const std::string& name : throughSubPages)
      if (familyOf(name, families) == family) out.push_back(name);
    return out;
  }

  // The routes on the root navigator before any was opened: what closing
  // one pops stops there.
  void noteRootRoutes() {
    ui::Navigator* root = ui::Navigator::root();
    rootRoutes_ = root ? root->routes().size() : 0;
  }

  // Builds `route` with the app's services and pushes it on the app's
  // navigator; null when it cannot be opened without arguments.
  QPointer<ui::Route> open(const std::string& route) {
    const auto resolved = views::routeTable().resolve(route);
    if (!resolved) return nullptr;
    QWidget* page = nullptr;
    try {
      page = resolved->entry->builder(views::AppServices{app_->container()}, resolved->args);
    } catch (const views::RouteError&) {
      return nullptr;
    }
    if (!page) return nullptr;
    QPointer<QWidget> built(page);
    auto* r = new ui::CardPageRoute([built]() -> QWidget* { return built.data(); });
    QPointer<ui::Route> pushed(r);
    detach(app_->navigator()->push(r));
    return pushed;
  }

  // Pops whatever stands over `route`: popups, sheets and dialogs of the
  // root navigator, then pages pushed after it; `least` frames each.
  void backTo(const QPointer<ui::Route>& route, int least = 2) {
    for (int round = 0; round < 8; ++round) {
      bool popped = false;
      ui::Navigator* root = ui::Navigator::root();
      if (ui::PopupNavigator::of(app_)->pop()) {
        popped = true;
      } else if (root && root != app_->navigator() && root->routes().size() > rootRoutes_) {
        root->pop();
        popped = true;
      } else if (route && route->isActive() && !route->isCurrent()) {
        if (ui::Navigator* n = route->navigator()) {
          n->pop();
          popped = true;
        }
      }
      if (!popped) return;
      settle(least);
    }
  }

  // Pops what stands over `route`, then the route itself.
  void closeRoute(const QPointer<ui::Route>& route, int least = 2) {
    if (!route) return;
    backTo(route, least);
    if (route && route->isActive() && route->isCurrent() && route->navigator()) route->navigator()->pop();
    settle(least);
    if (route && route->isActive())
      if (ui::Navigator* n = route->navigator()) n->removeRoute(route);
    settle();
  }

  // The loop's events and a frame every 16 ms until `condition` holds, for
  // at most `limit` of real time.
  template <class F>
  bool pumpUntil(F condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      clock_->pump(std::chrono::milliseconds(16));
    }
    return condition();
  }

  // Frames (the loop's events in between) until the screen rests as the
  // options say, at least `least` frames and at most `most` (the options'
  // settleFrames when 0). A sheet starts its entrance a timer after its
  // push: the frames before it count.
  void settle(int least = 2, int most = 0) {
    if (most <= 0) most = options_.settleFrames;
    ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
    int quiet = 0;
    for (int i = 0; i < most; ++i) {
      events();
      if (options_.settleStill) {
        quiet = clock_->frameRequested() ? 0 : 2;
      } else {
        quiet = scheduler.finiteCallbackCount() == 0 ? quiet + 1 : 0;
      }
      if (i >= least && quiet >= 2) break;
      clock_->pump(std::chrono::milliseconds(16));
      ++frames_;
      if (i == most - 1) ++unsettled_;
    }
    events();
  }

  // Frames run, and settles that ran out of frames before the screen rested.
  std::pair<long, long> frameCounts() const { return {frames_, unsettled_}; }
  state::Container& cells() { return app_->container(); }
  AppWindow* app() const { return app_; }
  QWidget* window() const { return window_; }
  ui::VirtualFrameClock& clock() { return *clock_; }
  std::size_t rootRoutes() const { return rootRoutes_; }

 private:
  void events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (options_.settleStill) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void quietOpener() {
    const QString fakeBin = root_->filePath("fake-bin");
    QDir().mkpath(fakeBin);
    QFile opener(fakeBin + "/xdg-open");
    if (opener.open(QIODevice::WriteOnly)) {
      opener.write("#!/bin/sh\nexit 0\n");
      opener.close();
      opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    setenv("PATH", (fakeBin + ":" + QString::fromLocal8Bit(qgetenv("PATH"))).toLocal8Bit().constData(), 1);
  }

  bool seed(const QString& bin) { return testing::seedFixture(*root_, data_, bin, options_.seedArgs); }

  InProcessAppOptions options_;
  ui::ScopedVirtualClock clock_;
  std::unique_ptr<QTemporaryDir> root_;
  QString data_;
  bool seeded_ = false;
  QWidget* window_ = nullptr;
  QWidget* view_ = nullptr;
  QuorvexAppEntry entry_{};
  AppWindow* app_ = nullptr;
  bool entered_ = false;
  std::unique_ptr<ScopedDialogs> dialogs_;
  std::size_t rootRoutes_ = 0;
  long frames_ = 0;
  long unsettled_ = 0;
};

}  // namespace quorvex::testing_support
