// A mouse event sent straight to a widget, for tests of what reads events
// without a shown window.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace quorvex::testing_support {

// A left-button event of `type` at `local` in `w` (the button held but on a
// release), sent to `w` itself with its global position, which the gesture
// binding reads.
inline void sendMouse(QWidget* w, QEvent::Type type, QPointF local) {
  QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace quorvex::testing_support
