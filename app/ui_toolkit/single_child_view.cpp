#include "app/ui_toolkit/single_child_view.h"

namespace quorvex::ui {

SingleChildView::SingleChildView(QWidget* parent) : View(parent) {}

void SingleChildView::setChild(QWidget* child) {
  if (child == child_) return;
  QWidget* old = child_;
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
  if (old && !(child && child->isAncestorOf(old))) releaseChild(old);
  updateGeometry();
  layoutChildren();
  childChanged();
}

void SingleChildView::releaseChild(QWidget* old) { delete old; }

void SingleChildView::layoutChildren() {
  if (child_ && child_->geometry() != rect()) child_->setGeometry(rect());
}

QSizeF SingleChildView::measure(const BoxConstraints& c) const {
  return child_ ? measureWidget(child_, c) : c.sane().smallest();
}

namespace {

const View* asView(const QWidget* w) { return dynamic_cast<const View*>(w); }

}  // namespace

qreal SingleChildView::minIntrinsicWidth(qreal height) const {
  if (const View* v = asView(child_)) return v->minIntrinsicWidth(height);
  return View::minIntrinsicWidth(height);
}
qreal SingleChildView::maxIntrinsicWidth(qreal height) const {
  if (const View* v = asView(child_)) return v->maxIntrinsicWidth(height);
  return View::maxIntrinsicWidth(height);
}
qreal SingleChildView::minIntrinsicHeight(qreal width) const {
  if (const View* v = asView(child_)) return v->minIntrinsicHeight(width);
  return View::minIntrinsicHeight(width);
}
qreal SingleChildView::maxIntrinsicHeight(qreal width) const {
  if (const View* v = asView(child_)) return v->maxIntrinsicHeight(width);
  return View::maxIntrinsicHeight(width);
}

std::optional<qreal> SingleChildView::baseline() const {
  if (!child_) return std::nullopt;
  const std::optional<qreal> b = baselineOf(child_);
  return b ? std::optional<qreal>(*b + child_->y()) : std::nullopt;
}

}  // namespace quorvex::ui
