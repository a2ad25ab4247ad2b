#include "app/pages/dashboard/throttled_count.h"


#include <QEvent>
#include <QResizeEvent>

namespace quorvex::pages {

ThrottledCount::ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent)
    : ui::View(parent), bindings_(cells), builder_(std::move(builder)) {
  count_ = cells.read(cell);
  latest_ = count_;
  // The watch calls back at once with the value just read: only changes count.
  bindings_.watch(cell, [this](Int v) {
    if (v != latest_) received(v);
  });
  rebuild();
}

ThrottledCount::~ThrottledCount() {
  cancel();
}

void ThrottledCount::received(Int value) {
  latest_ = value;
  if (!active_ || timer_) return;
  timer_ = scheduler().startTimer(Duration(300), tasks_.guard([this] { fire(); }));
}

void ThrottledCount::fire() {
  timer_.reset();
  count_ = latest_;
  rebuild();
}

void ThrottledCount::cancel() {
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

void ThrottledCount::deactivate() {
  active_ = false;
  cancel();
}

void ThrottledCount::activate() {
  active_ = true;
  if (count_ == latest_) return;
  count_ = latest_;
  rebuild();
}

void ThrottledCount::rebuild() {
  ++rebuilds_;
  delete child_;
  child_ = builder_ ? builder_(count_) : nullptr;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
  }
  updateGeometry();
}

QSizeF ThrottledCount::measure(const ui::BoxConstraints& c) const {
  return child_ ? ui::measureWidget(child_, c) : c.constrain(QSizeF());
}

void ThrottledCount::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  if (child_) child_->setGeometry(rect());
}

bool ThrottledCount::event(QEvent* e) {
  // Leaving the view tree and coming back into it.
  if (e->type() == QEvent::ParentAboutToChange) deactivate();
  const bool taken = ui::View::event(e);
  if (e->type() == QEvent::ParentChange && parentWidget()) activate();
  return taken;
}

}  // namespace quorvex::pages
