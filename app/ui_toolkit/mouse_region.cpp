/*
 * Turns one widget's hover events into paired enter and exit callbacks, with `hovered_` guarding
 * against an exit without an enter. It watches through an event filter and is owned by the widget.
 */
#include "app/ui_toolkit/mouse_region.h"

#include <QEvent>
#include <QHoverEvent>
#include <QWidget>

namespace quorvex::ui {

MouseRegion::MouseRegion(QWidget* widget) : QObject(widget), widget_(widget) {
  widget->setAttribute(Qt::WA_Hover);
  widget->installEventFilter(this);
}

void MouseRegion::setCursor(std::optional<Qt::CursorShape> cursor) {
  cursor_ = cursor;
  if (!widget_) return;
  if (cursor_) widget_->setCursor(*cursor_);
  else widget_->unsetCursor();
}

bool MouseRegion::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  switch (event->type()) {
    case QEvent::HoverEnter: {
      hovered_ = true;
      const QPointF p = static_cast<QHoverEvent*>(event)->position();
      if (onEnter) onEnter(p);
      break;
    }
    case QEvent::HoverMove:
      // A move can arrive with the state cleared, for instance after a hide, and then counts as
      // entering.
      if (!hovered_) {
        hovered_ = true;
        if (onEnter) onEnter(static_cast<QHoverEvent*>(event)->position());
      }
      if (onHover) onHover(static_cast<QHoverEvent*>(event)->position());
      break;
    case QEvent::HoverLeave:
    // Hiding ends the hover as well, so `onExit` is not left waiting for a leave event.
    case QEvent::Hide:
      if (hovered_) {
        hovered_ = false;
        if (onExit) onExit();
      }
      break;
    default: break;
  }
  return false;
}

}  // namespace quorvex::ui
