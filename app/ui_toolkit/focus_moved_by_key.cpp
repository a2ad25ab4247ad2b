#include "app/ui_toolkit/focus_moved_by_key.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quorvex::ui {

FocusMovedByKey& FocusMovedByKey::instance() {
  static FocusMovedByKey* flag = new FocusMovedByKey();
  return *flag;
}

FocusMovedByKey::FocusMovedByKey() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void FocusMovedByKey::setMoved(bool moved) {
  if (moved == moved_) return;
  moved_ = moved;
  notifyListeners();
}

bool FocusMovedByKey::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) setMoved(true);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: setMoved(false); break;
    default: break;
  }
  return false;
}

}  // namespace quorvex::ui
