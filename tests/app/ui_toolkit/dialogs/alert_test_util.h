// A themed window with a root navigator on a virtual frame clock, for the
// alert route and dialog tests.
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace quorvex::ui::alert_test {

constexpr Duration kFrame = std::chrono::microseconds(16667);

struct Window {
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  ThemePtr theme = ThemeData::make();
  Navigator* nav = nullptr;
  QWidget* home = nullptr;

  explicit Window(QSize size = QSize(600, 500)) {
    new Theme(host.get(), theme);
    new Scope<UiLocalizations>(host.get(), std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                                  [](const UiLocalizations*) {}));
    host->resize(size);
    nav = new Navigator(host.get());
    nav->setGeometry(QRect(QPoint(0, 0), size));
    nav->addInitialRoute(new HomeRoute([this] {
      home = new QWidget();
      return home;
    }));
    host->show();
  }
  const ColorScheme& scheme() const { return *theme->colorScheme(); }
  void settle() { clock->pumpUntilIdle(kFrame); }
};

// A press and release at `at` (in `nav` coordinates), delivered to the
// widget under it as the window would.
inline void tapAt(QWidget* nav, QPoint at) {
  QWidget* target = nav->childAt(at);
  if (!target) target = nav;
  const QPointF local = target->mapFrom(nav, QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(target, &release);
}

}  // namespace quorvex::ui::alert_test
