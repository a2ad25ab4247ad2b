#include "app/ui_toolkit/dialogs/modal_focus.h"

#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace quorvex::ui {

ModalFocus::ModalFocus(QWidget* page, Route* route, std::function<QWidget*()> preferred)
    : QObject(page), page_(page), route_(route), preferred_(std::move(preferred)) {
  qApp->installEventFilter(this);
  // After the push has shown the page.
  FrameScheduler::instance().scheduleMicrotask([this] { take(); }, this);
}

ModalFocus::~ModalFocus() { qApp->removeEventFilter(this); }

std::vector<QWidget*> ModalFocus::tabStops(const QWidget* page) {
  std::vector<QWidget*> found;
  if (!page) return found;
  auto* self = const_cast<QWidget*>(page);
  for (QWidget* w = self->nextInFocusChain(); w && w != self; w = w->nextInFocusChain()) {
    if (!page->isAncestorOf(w)) continue;
    // A widget that hands its focus to a proxy is reached through the proxy.
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(self) &&
        w->isEnabled())
      found.push_back(w);
  }
  return inReadingOrder(page, std::move(found));
}

void ModalFocus::moveFocus(QWidget* page, bool next) {
  const std::vector<QWidget*> stops = tabStops(page);
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
  std::size_t i = 0;
  if (at == stops.end()) i = next ? 0 : stops.size() - 1;
  else if (next) i = (static_cast<std::size_t>(at - stops.begin()) + 1) % stops.size();
  else i = (static_cast<std::size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
  stops[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool ModalFocus::guarding() const {
  if (!page_ || !route_ || !page_->isVisible() || !page_->isEnabled()) return false;
  // A route pushed above this one, or above the route of a navigator this
  // one lives in (a menu opened from the page), has the keys.
  for (const Route* r = route_; r; r = r->navigator() ? Route::of(r->navigator()) : nullptr)
    if (!r->isCurrent()) return false;
  return true;
}

bool ModalFocus::ownsTab(const QWidget* w, const QKeyEvent& key) const {
  if (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab) return false;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (w != QApplication::focusWidget() || !guarding()) return false;
  // A text that takes Tab as a character keeps it; so does an editor of
  // its own that takes typed text (a code field).
  const auto* plain = qobject_cast<const QPlainTextEdit*>(w);
  const auto* rich = qobject_cast<const QTextEdit*>(w);
  if (plain) return plain->tabChangesFocus() && routesPassTab(w);
  if (rich) return rich->tabChangesFocus() && routesPassTab(w);
  if (w->testAttribute(Qt::WA_InputMethodEnabled) && !qobject_cast<const QLineEdit*>(w)) return false;
  return routesPassTab(w);
}

bool ModalFocus::routesPassTab(const QWidget* w) const {
  // Inside a route of a navigator within the page (a paged sheet's page),
  // only pages pass Tab on; a menu there moves its own focus.
  for (const Route* r = Route::of(w); r && r != route_; r = r->navigator() ? Route::of(r->navigator()) : nullptr)
    if (!r->isCurrent() || !r->opaque()) return false;
  return true;
}

bool ModalFocus::inside(const QWidget* w) const { return w && page_ && (w == page_ || page_->isAncestorOf(w)); }

// A popup opened from the page (a row's menu) lies over the window, outside
// the page: while it is up and has the focus, the keys are its own.
bool ModalFocus::inPopup(const QWidget* w) {
  const PopupRoute* r = w ? PopupRoute::of(w) : nullptr;
  return r && r->isActive();
}

void ModalFocus::take() {
  if (inside(QApplication::focusWidget())) return;
  if (!guarding() || tabStops(page_).empty()) {
    // Not shown yet (the route's first frames): again after the next one.
    if (++tries_ <= 60 && page_ && route_ && route_->isActive()) {
      FrameScheduler::instance().addPostFrameCallback([this](Duration) { take(); }, this);
      FrameScheduler::instance().scheduleFrame();
    }
    return;
  }
  pullBack(Qt::OtherFocusReason);
}

void ModalFocus::pullBack(Qt::FocusReason reason) {
  const std::vector<QWidget*> stops = tabStops(page_);
  if (stops.empty()) return;
  QWidget* target = nullptr;
  if (reason == Qt::TabFocusReason) target = stops.front();
  else if (reason == Qt::BacktabFocusReason) target = stops.back();
  else if (last_ && std::find(stops.begin(), stops.end(), last_.data()) != stops.end()) target = last_;
  else if (QWidget* p = preferred_ ? preferred_() : nullptr; p && inside(p) && p->isEnabled()) target = p;
  else target = stops.front();
  target->setFocus(reason == Qt::BacktabFocusReason || reason == Qt::TabFocusReason ? reason : Qt::OtherFocusReason);
}

bool ModalFocus::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::FocusIn && type != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !page_ || w->window() != page_->window()) return false;
  if (inside(w)) {
    if (type == QEvent::FocusIn && w != page_) last_ = w;
    if (type == QEvent::KeyPress && ownsTab(w, *static_cast<QKeyEvent*>(event))) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Taken here, before the watcher that tells the rings to show sees it.
      FocusMovedByKey::instance().handleKey(*key);
      moveFocus(page_, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
    return false;
  }
  if (!guarding() || inPopup(w) || inPopup(QApplication::focusWidget())) return false;
  if (type == QEvent::FocusIn) {
    // Moved from inside the focus event: the widget that takes it now
    // finishes its own focus change first.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (!pending_) {
      pending_ = true;
      FrameScheduler::instance().startTimer(
          Duration{0},
          [this, reason] {
            pending_ = false;
            QWidget* now = QApplication::focusWidget();
            if (guarding() && !inside(now) && !inPopup(now)) pullBack(reason);
          },
          this);
    }
    return false;
  }
  // A key for something behind the scrim (or for the window, with the
  // focus on nothing) is the page's.
  // Keys the focused control inside left unhandled travel up through its
  // parents: those are the page's already.
  if (inside(QApplication::focusWidget())) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
    FocusMovedByKey::instance().handleKey(*key);
    pullBack(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? Qt::BacktabFocusReason
                                                                                     : Qt::TabFocusReason);
    return true;
  }
  pullBack(Qt::OtherFocusReason);
  QWidget* now = QApplication::focusWidget();
  if (!inside(now)) return false;
  QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                 key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
  QApplication::sendEvent(now, &copy);
  return true;
}

}  // namespace quorvex::ui
