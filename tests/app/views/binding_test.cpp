#include "app/views/cell_bindings.h"

#include "app/common/scheduler.h"
#include "app/models/app_settings.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/theme.h"
#include "tests/app/ui_toolkit/values/value_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::views {
namespace {

using ui::values_test::pointerAt;

// A settings page as a screen would write it: four controls, four lines.
struct SettingsPage : QWidget {
  explicit SettingsPage(state::Container& cells) : bindings(cells) {
    new ui::Theme(this, ui::ThemeData::make({.brightness = ui::Brightness::light}));
    autoLaunch = new ui::Switch(false, this);
    autoLaunch->setGeometry(0, 0, 60, 48);
    locale = new ui::TextField({}, this);
    locale->setGeometry(0, 50, 200, 48);
    timeout = new ui::Slider(this);
    timeout->setRange(1000, 10000);
    timeout->setDivisions(9);
    timeout->setGeometry(0, 100, 200, 48);
    feed = new ui::SegmentedControl<RequestFeed>(this);
    feed->setSegments({{RequestFeed::recent, "Recent"}, {RequestFeed::live, "Live"}});
    feed->setGeometry(0, 150, 208, 44);

    bindings.bindSwitch(autoLaunch, state::appSettingProvider, &AppSettingProps::autoLaunch);
    bindings.bindText(locale, state::appSettingProvider, &AppSettingProps::locale);
    bindings.bindSlider(timeout, state::appSettingProvider, &AppSettingProps::delayTestTimeout);
    bindings.bindChoice(feed, state::appSettingProvider, &AppSettingProps::requestFeed);
  }
  CellBindings bindings;
  ui::Switch* autoLaunch;
  ui::TextField* locale;
  ui::Slider* timeout;
  ui::SegmentedControl<RequestFeed>* feed;
};

struct binding : ::testing::Test {
  binding() {
    cells.notifier(state::appSettingProvider).setValue(AppSettingProps{});
    page = std::make_unique<SettingsPage>(cells);
    page->resize(240, 200);
    page->show();
    writes = cells.listen(state::appSettingProvider, [this](const auto*, const auto&) { ++changes; });
  }
  const AppSettingProps& settings() { return cells.read(state::appSettingProvider); }
  void key(QWidget* w, Qt::Key k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  void set(const std::function<void(AppSettingProps&)>& change) {
    cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
      change(p);
      return p;
    });
  }

  ui::ScopedVirtualClock clock;
  state::Container cells;
  std::unique_ptr<SettingsPage> page;
  state::Subscription writes;
  int changes = 0;
};

TEST_F(binding, ControlsShowTheCellAndFollowItsChanges) {
  EXPECT_FALSE(page->autoLaunch->value());
  EXPECT_EQ(page->locale->text(), QString());
  EXPECT_DOUBLE_EQ(page->timeout->value(), 8000);

  set([](AppSettingProps& p) {
    p.autoLaunch = true;
    p.locale = "ru";
    p.delayTestTimeout = 3000;
    p.requestFeed = RequestFeed::recent;
  });
  EXPECT_TRUE(page->autoLaunch->value());
  EXPECT_EQ(page->locale->text(), QString("ru"));
  EXPECT_DOUBLE_EQ(page->timeout->value(), 3000);
  // The chosen segment follows: a tap on it now reports nothing new to write.
  const int before = changes;
  const QPointF recent = QRectF(page->feed->segment(0)->geometry()).center() + QPointF(0, 150);
  pointerAt(page.get(), recent, ui::PointerEventType::down);
  pointerAt(page.get(), recent, ui::PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_EQ(changes, before);
}

TEST_F(binding, EachControlChangeWritesItsFieldOnce) {
  key(page->autoLaunch, Qt::Key_Space);
  EXPECT_TRUE(settings().autoLaunch);
  EXPECT_EQ(changes, 1);

  page->locale->lineEdit()->insert("fr");  // as typed
  EXPECT_EQ(settings().locale, std::optional<std::string>("fr"));
  EXPECT_EQ(page->locale->text(), QString("fr"));
  page->locale->lineEdit()->selectAll();
  page->locale->lineEdit()->backspace();
  EXPECT_EQ(settings().locale, std::nullopt) << "an emptied field is no locale";
  EXPECT_EQ(changes, 3);

  key(page->timeout, Qt::Key_Right);  // one step of 1000
  EXPECT_EQ(settings().delayTestTimeout, 9000);
  EXPECT_EQ(changes, 4);

  const QPointF recent = QRectF(page->feed->segment(0)->geometry()).center() + QPointF(0, 150);
  pointerAt(page.get(), recent, ui::PointerEventType::down);
  pointerAt(page.get(), recent, ui::PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_EQ(settings().requestFeed, RequestFeed::recent);
  EXPECT_EQ(changes, 5);
  // Every other field is as it was.
  AppSettingProps expected;
  expected.autoLaunch = true;
  expected.delayTestTimeout = 9000;
  expected.requestFeed = RequestFeed::recent;
  EXPECT_EQ(settings(), expected);
}

TEST_F(binding, AnotherFieldChangingFiresNothing) {
  int fired = 0;
  page->bindings.watchField(state::appSettingProvider, &AppSettingProps::autoLaunch, [&](bool) { ++fired; });
  EXPECT_EQ(fired, 1) << "fires at once with the current value";
  set([](AppSettingProps& p) { p.hideIp = true; });
  set([](AppSettingProps& p) { p.developerMode = true; });
  EXPECT_EQ(fired, 1);
  set([](AppSettingProps& p) { p.autoLaunch = true; });
  EXPECT_EQ(fired, 2);
}

TEST_F(binding, ClosingThePageEndsEverySubscription) {
  int fired = 0;
  page->bindings.watch(state::appSettingProvider, [&](const AppSettingProps&) { ++fired; });
  EXPECT_EQ(page->bindings.size(), 5u);
  page.reset();
  set([](AppSettingProps& p) {
    p.autoLaunch = true;
    p.locale = "ja";
  });
  EXPECT_EQ(fired, 1);
  // Only the test's own listener is left on the cell: a later change
  // reaches no control of the closed page.
  writes.reset();
  cells.flush();
  EXPECT_FALSE(settings().developerMode);
}

}  // namespace
}  // namespace quorvex::views
