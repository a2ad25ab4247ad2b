#include "app/views/focus_return.h"

#include <QApplication>
#include <QTimer>

namespace quorvex::views {

struct FocusReturn::Fall {
  QPointer<QWidget> to;
  QMetaObject::Connection watch;
  ~Fall() { QObject::disconnect(watch); }
};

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
  r.fall_ = std::make_shared<Fall>();
  Fall* fall = r.fall_.get();
  const QPointer<QWidget> control = r.control_;
  fall->watch = QObject::connect(qApp, &QApplication::focusChanged, qApp, [fall, control](QWidget* old, QWidget* now) {
    if (!old || (old != control && old != fall->to)) return;
    // Hidden with the focus (a spinner took its place, the bar around it
    // went): Qt handed the focus on, maybe more than once. Moved on by the
    // user, the control is still shown.
    if (!old->isVisible()) {
      fall->to = now;
      return;
    }
    QObject::disconnect(fall->watch);
  });
  return r;
}

void FocusReturn::giveBack() const {
  if (!window_) return;
  const QPointer<QWidget> window = window_;
  const QPointer<QWidget> control = control_;
  const QPoint at = at_;
  const QPointer<QWidget> fell = fall_ ? fall_->to : nullptr;
  QTimer::singleShot(0, window.data(), [window, control, at, fell] {
    if (!window || !window->isVisible()) return;
    // The user moved on meanwhile (or a dialog took it): left alone.
    QWidget* now = QApplication::focusWidget();
    if (now && now != window && now != fell) return;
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
