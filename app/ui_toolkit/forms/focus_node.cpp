/*
 * Forwards focus requests to one attached widget and reports its focus changes to listeners
 * through an event filter. A request made with no widget attached is remembered and carried out by
 * the next attach, unless unfocus cancels it first.
 */
#include "app/ui_toolkit/forms/focus_node.h"

#include <QEvent>
#include <QWidget>

namespace quorvex::ui {

FocusNode::~FocusNode() {
  if (target_) target_->removeEventFilter(this);
}

void FocusNode::attach(QWidget* target) {
  if (target == target_) return;
  if (target_) target_->removeEventFilter(this);
  target_ = target;
  if (!target_) return;
  target_->installEventFilter(this);
  if (pendingRequest_) requestFocus();
  notifyListeners();
}

void FocusNode::detach(const QWidget* target) {
  // A field can release only its own editor: once another widget is attached, a late detach for
  // the old one does nothing.
  if (!target_ || target_ != target) return;
  target_->removeEventFilter(this);
  target_ = nullptr;
  notifyListeners();
}

bool FocusNode::hasFocus() const { return target_ && target_->hasFocus(); }

void FocusNode::requestFocus() {
  if (!target_) {
    pendingRequest_ = true;
    return;
  }
  pendingRequest_ = false;
  target_->setFocus(Qt::OtherFocusReason);
}

void FocusNode::unfocus() {
  pendingRequest_ = false;
  if (hasFocus()) target_->clearFocus();
}

bool FocusNode::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    notifyListeners();
  return false;
}

}  // namespace quorvex::ui
