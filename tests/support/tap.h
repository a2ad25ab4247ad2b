// A tap as a user makes it, for widget tests.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::testing_support {

// The pointer moves onto the middle of `w`, then presses and lets go there,
// through the shown window: Qt hands the events to the widget under the
// point, `w` or what covers it, as the window system's would be.
inline void tapCentre(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
  ASSERT_TRUE(w);
  QWidget* top = w->window();
  QWindow* handle = top->windowHandle();
  ASSERT_TRUE(handle && top->isVisible()) << "a tap needs its window on show";
  const QPoint at = w->mapTo(top, w->rect().center());
  QTest::mouseMove(handle, at);
  QTest::mouseClick(handle, button, {}, at);
}

}  // namespace quorvex::testing_support
