/*
 * Shows one child at the view's full size, hides it, or reports a placeholder's size in its stead,
 * and asks for a new layout after each change.
 */
#include "app/ui_toolkit/navigator/hideable.h"

namespace quorvex::ui {

Hideable::Hideable(QWidget* child, QWidget* parent) : View(parent), child_(child) {
  if (child) child->setParent(this);
  rebuild();
}

void Hideable::setPlaceholderSize(std::optional<QSizeF> size) {
  if (placeholder_ == size) return;
  placeholder_ = size;
  rebuild();
}

void Hideable::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  rebuild();
}

void Hideable::rebuild() {
  ++rebuilds_;
  if (child_) {
    // Hidden, not destroyed: the child keeps its state.
    child_->setVisible(!placeholder_ && shown_);
    child_->setGeometry(rect());
  }
  updateGeometry();
  update();
}

// The placeholder still obeys the constraints: a width of 300 under a maximum of 200 measures 200.
QSizeF Hideable::measure(const BoxConstraints& constraints) const {
  if (placeholder_) return constraints.constrain(*placeholder_);
  return measureWidget(child_, constraints);
}

void Hideable::layoutChildren() { if (child_) child_->setGeometry(rect()); }

}  // namespace quorvex::ui
