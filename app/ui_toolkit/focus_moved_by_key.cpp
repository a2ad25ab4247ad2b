#include "app/ui_toolkit/focus_moved_by_key.h"

#include "app/ui_toolkit/scope.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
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

namespace {

struct RemoteScopeFlag {
  bool enabled = false;
};

}  // namespace

RemoteFocusAdapter::RemoteFocusAdapter(QWidget* host, bool enabled) : QObject(host), enabled_(enabled) {
  FocusMovedByKey::instance().attach();
  new Scope<RemoteScopeFlag>(host, std::make_shared<const RemoteScopeFlag>(RemoteScopeFlag{enabled}));
}

RemoteFocusAdapter::~RemoteFocusAdapter() { FocusMovedByKey::instance().detach(); }

bool RemoteFocusAdapter::isEnabledOf(QWidget* context) {
  const auto flag = Scope<RemoteScopeFlag>::of(context);
  return flag && flag->enabled;
}

}  // namespace quorvex::ui
