/*
 * Tracks whether focus is being moved by keys and, while it is, puts lost focus back near where it
 * was. An application-wide event filter sets the flag on navigation keys and clears it on a
 * pointer press; it stays installed while the attachment count is above zero. The keeper records
 * where focused controls sat, and when focus falls to nothing it queues one search for after the
 * frame. A spot taken on request uses the same nearest-control search. Remembered widgets are held
 * by QPointer, so deleted ones read as null.
 */
#include "app/ui_toolkit/focus_moved_by_key.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/scope.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quorvex::ui {

FocusMovedByKey& FocusMovedByKey::instance() {
  static FocusMovedByKey* flag = new FocusMovedByKey();
  return *flag;
}

void FocusMovedByKey::setMoved(bool moved) {
  if (moved == moved_) return;
  moved_ = moved;
  notifyListeners();
}

// Only the first attachment installs the filter, so attaches and detaches must pair up: with two
// adapters alive, destroying one takes the count from 2 to 1 and watching goes on.
void FocusMovedByKey::attach() {
  if (attachments_++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void FocusMovedByKey::detach() {
  if (attachments_ == 0) return;
  if (--attachments_ == 0) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    moved_ = false;
  }
}

// Parents count because focus can sit on a child of the editor, such as the line edit inside a
// spin box. The walk stops at the window, so an editor that merely owns a dialog does not claim
// the dialog's arrows. Null focus gives false, and the arrows then count as navigation.
bool arrowsMoveCaret(const QWidget* focus) {
  for (const QWidget* w = focus; w; w = w->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
      return true;
    if (w->isWindow()) break;
  }
  return false;
}

bool FocusMovedByKey::handleKey(const QKeyEvent& event) {
  if (moved_ || event.type() != QEvent::KeyPress) return false;
  bool counts = false;
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter: counts = true; break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: counts = !arrowsMoveCaret(QApplication::focusWidget()); break;
    default: break;
  }
  if (counts) setMoved(true);
  return false;
}

bool FocusMovedByKey::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // Seen once, where the key first arrives (a key that is passed on to
    // parents arrives again as the same event).
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      if (watched->isWidgetType()) handleKey(*static_cast<QKeyEvent*>(event));
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: handlePointerDown(); break;
    default: break;
  }
  return false;
}

// ---- FocusKeeper ----

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { changed(old, now); });
}

FocusKeeper::~FocusKeeper() = default;

namespace {

QPoint centreInWindow(const QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }

}  // namespace

void FocusKeeper::changed(QWidget* old, QWidget* now) {
  if (now && !now->isWindow()) {
    // The control before this one: where the keys came from (a menu that
    // closes and is lost too leaves its opener to go back to).
    if (old && !old->isWindow() && current_.window == old->window()) current_.at = centreInWindow(old);
    // The old record must move to previous_ before it is overwritten; restore falls back on it
    // when no ancestor of the newer control yields a stop.
    previous_ = std::move(current_);
    current_ = Spot{};
    for (QWidget* w = now->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) current_.chain.emplace_back(w);
    current_.window = now->window();
    current_.at = centreInWindow(now);
    return;
  }
  // Lost to nothing (or to the bare window). The control may be on its way
  // out: only its place is read, now.
  if (!old || old->isWindow() || !FocusMovedByKey::instance().moved()) return;
  // The ancestor chain stays as recorded when the control gained focus; only window and centre are
  // refreshed.
  current_.window = old->window();
  current_.at = centreInWindow(old);
  // Several losses before the frame share one callback, which searches from the latest place.
  if (pending_) return;
  pending_ = true;
  // After the frame: what replaces the control is in place by then.
  FrameScheduler::instance().addPostFrameCallback([this](Duration) { restore(); }, this);
  FrameScheduler::instance().scheduleFrame();
}

void FocusKeeper::restore() {
  pending_ = false;
  QWidget* focus = QApplication::focusWidget();
  // Checked again because focus may have landed elsewhere, or a pointer press cleared the flag,
  // while the frame was pending.
  if ((focus && !focus->isWindow()) || !FocusMovedByKey::instance().moved()) return;
  for (const Spot* spot : {&current_, &previous_}) {
    // Centres are window coordinates, so the previous spot is of use only if it lies in the same
    // window as the current one.
    if (!spot->window || !spot->window->isVisible() || spot->window != current_.window) continue;
    for (const QPointer<QWidget>& a : spot->chain) {
      if (!a || !a->isVisible()) continue;
      if (QWidget* stop = nearestStop(a, spot->at)) {
        stop->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  }
}

QWidget* FocusKeeper::nearestStop(QWidget* ancestor, QPoint at, bool covered) {
  QWidget* window = ancestor->window();
  QWidget* best = nullptr;
  double bestDistance = 0;
  for (QWidget* w : ancestor->findChildren<QWidget*>()) {
    // All bits of the Tab policy are required: StrongFocus passes, ClickFocus does not.
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible() || !w->isEnabled()) continue;
    const QPoint centre = w->mapTo(window, w->rect().center());
    // Something else drawn at its centre (a scrim, a page over it, the
    // edge of a scrolled list) hides it.
    QWidget* hit = window->childAt(centre);
    if (!covered && (!hit || !(hit == w || w->isAncestorOf(hit) || hit->isAncestorOf(w)))) continue;
    const double distance = QLineF(centre, at).length();
    // Strictly less keeps the first found on a tie. With `at` (100, 100), centres (100, 140) and
    // (130, 100) give 40 and 30, so the second wins.
    if (!best || distance < bestDistance) {
      best = w;
      bestDistance = distance;
    }
  }
  return best;
}

FocusSpot FocusSpot::of(QWidget* control) {
  FocusSpot spot;
  if (!control || control->isWindow()) return spot;
  spot.control_ = control;
  spot.window_ = control->window();
  spot.at_ = centreInWindow(control);
  for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) spot.chain_.emplace_back(w);
  return spot;
}

QWidget* FocusSpot::target(bool covered) const {
  if (!window_ || !window_->isVisible()) return nullptr;
  if (control_ && control_->window() == window_ && control_->isVisible() && control_->isEnabled() &&
      (control_->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
    return control_;
  for (const QPointer<QWidget>& a : chain_) {
    // at_ is relative to window_, so an ancestor since moved to another window cannot be measured
    // against it.
    if (!a || !a->isVisible() || a->window() != window_) continue;
    if (QWidget* stop = FocusKeeper::nearestStop(a, at_, covered)) return stop;
  }
  return nullptr;
}

namespace {

struct RemoteScopeFlag {
  bool enabled = false;
};

}  // namespace

RemoteFocusAdapter::RemoteFocusAdapter(QWidget* host, bool enabled) : QObject(host), enabled_(enabled) {
  FocusMovedByKey::instance().attach();
  new FocusKeeper(this);
  new Scope<RemoteScopeFlag>(host, std::make_shared<const RemoteScopeFlag>(RemoteScopeFlag{enabled}));
}

RemoteFocusAdapter::~RemoteFocusAdapter() { FocusMovedByKey::instance().detach(); }

bool RemoteFocusAdapter::isEnabledOf(QWidget* context) {
  const auto flag = Scope<RemoteScopeFlag>::of(context);
  return flag && flag->enabled;
}

}  // namespace quorvex::ui
