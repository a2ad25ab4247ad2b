#include "app/views/focus_return.h"

#include <QApplication>
#include <QTimer>

namespace quorvex::views {

namespace {

bool takesFocus(const QWidget* w, const QWidget* window) {
  return w && w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The control, or the one that now stands at its place.
QWidget* returnTarget(QWidget* window, QWidget* control, QPoint at) {
  if (takesFocus(control, window)) return control;
  for (QWidget* w = window->childAt(at); w && w != window; w = w->parentWidget())
    if (takesFocus(w, window)) return w;
  return nullptr;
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
    if (QWidget* target = returnTarget(window, control, at)) target->setFocus(Qt::OtherFocusReason);
  });
}

bool FocusReturn::takeBack() const {
  if (!window_ || !window_->isVisible()) return true;
  QWidget* now = QApplication::focusWidget();
  if (now && now->window() != window_) return true;
  QWidget* target = returnTarget(window_, control_, at_);
  if (!target) return false;
  if (target != now) target->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace quorvex::views
