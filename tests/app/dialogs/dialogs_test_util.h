// A themed window whose navigator is the app's root one, on a virtual frame
// clock, with the app's English texts; and a pump that also runs the loop
// for work that finishes in a worker.
#pragma once

#include "app/dialogs/dialogs.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

#include "tests/app/ui_toolkit/dialogs/alert_test_util.h"
#include "tests/app/ui_toolkit/text_input/text_input_test_util.h"
#include "tests/support/find_view.h"

namespace quorvex::dialogs_test {

using testing_support::findView;
using testing_support::findViews;

// Frames of `clock` and the event loop until `done` or 10 s of wall time.
template <class F>
bool runFramesUntil(ui::ScopedVirtualClock& clock, F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock->pump(ui::alert_test::kFrame);
  }
  return done();
}

struct RootWindow : ui::alert_test::Window {
  RootWindow() : Window(QSize(800, 600)) {
    // What the app's root gives every screen: the view's size and class.
    new ui::ViewScope(host.get(), ui::ViewData{QSizeF(800, 600), false, {}});
    ui::Navigator::setRoot(nav);
    QApplication::setActiveWindow(host.get());
  }
  ~RootWindow() { ui::Navigator::setRoot(nullptr); }
  ui::AlertRoute* alert() const { return dynamic_cast<ui::AlertRoute*>(nav->currentRoute()); }
  ui::AlertDialog* alertDialog() const {
    ui::AlertRoute* r = alert();
    if (!r) return nullptr;
    if (auto* d = dynamic_cast<ui::AlertDialog*>(r->dialog())) return d;
    return findView<ui::AlertDialog>(r->dialog());
  }
  template <class F>
  bool runUntil(F done) {
    return runFramesUntil(clock, std::move(done));
  }
};

}  // namespace quorvex::dialogs_test
