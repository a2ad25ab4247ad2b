#include "app/views/focus_return.h"

#include <QApplication>
#include <QTimer>

namespace quorvex::views {

namespace {

bool takesFocus(const QWidget* w, const QWidget* window) {
  return w && w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

FocusReturn FocusReturn::fromFocus() {
  FocusReturn r;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus == focus->window()) return r;
  r.control_ = focus;
  r.window_ = focus->window();
  r.at_ = focus->mapTo(r.window_, focus->rect().center());
  return r;
}

void FocusReturn::giveBack() const {
  if (!window_) return;
  const QPointer<QWidget> window = window_;
  const QPointer<QWidget> control = control_;
  const QPoint at = at_;
  QTimer::singleShot(0, window.data(), [window, control, at] {
    if (!window || !window->isVisible()) return;
    // The user moved on meanwhile (or a dialog took it): left alone.
    QWidget* now = QApplication::focusWidget();
    if (now && now != window) return;
    QWidget* target = takesFocus(control, window) ? control.data() : nullptr;
    for (QWidget* w = target ? nullptr : window->childAt(at); w && w != window; w = w->parentWidget()) {
      if (takesFocus(w, window)) {
        target = w;
        break;
      }
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace quorvex::views
