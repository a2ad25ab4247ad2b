// A host with a theme and a view scope around a navigator, on the virtual
// frame clock.
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui::testing {

using namespace std::chrono_literals;

// SetUp() builds a wide view. A test can switch it with setMobile() or start over with make(), and
// moves time by pumping the virtual clock.
class NavigatorTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 500;
  static constexpr Duration kFrame = std::chrono::microseconds(16667);

  void SetUp() override { make(false); }

  void make(bool mobile) {
    // Calling this again destroys the previous host and its child widgets, so pointers taken from
    // the old tree, nav included, must not be used afterwards.
    host = std::make_unique<QWidget>();
    new Theme(host.get(), Theme::fallback());
    view = new ViewScope(host.get(), ViewData{QSizeF(kWidth, kHeight), mobile, {}});
    host->resize(kWidth, kHeight);
    nav = new Navigator(host.get());
    nav->setGeometry(0, 0, kWidth, kHeight);
    host->show();
  }

  void setMobile(bool mobile) { view->setData(ViewData{QSizeF(kWidth, kHeight), mobile, {}}); }

  // A page builder that remembers the page it made.
  PageBuilder page(QWidget** out = nullptr, const char* name = "page") {
    // The pointer is filled when the builder runs, not when it is made, so `out` has to stay valid
    // until then. A second run overwrites it.
    return [out, name] {
      auto* w = new QWidget();
      w->setObjectName(name);
      if (out) *out = w;
      return w;
    };
  }

  HomeRoute* addHome(QWidget** out = nullptr) {
    auto* home = new HomeRoute(page(out, "home"));
    nav->addInitialRoute(home);
    return home;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock->pump(kFrame);
    }
  }
  void settle() { clock->pumpUntilIdle(kFrame); }

  // Declared first so that it is destroyed last: the widgets under host go while the virtual clock
  // still stands.
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host;
  ViewScope* view = nullptr;
  Navigator* nav = nullptr;
};

}  // namespace quorvex::ui::testing
