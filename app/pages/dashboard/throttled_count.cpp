/*
 * Gathers bursts of cell changes into single rebuilds: a change stores the newest value and starts
 * a timer if none is running, and the end of the timer shows what is stored by then. Changes that
 * arrive while the view is deactivated are stored without a timer, and activate() shows the last
 * of them.
 */
#include "app/pages/dashboard/throttled_count.h"

#include <QEvent>

namespace quorvex::pages {

ThrottledCount::ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent)
    : ValueRebuildView(parent), bindings_(cells), builder_(std::move(builder)) {
  latest_ = cells.read(cell);
  show(latest_);
  // The watch calls back at once with the value just read: only changes count.
  bindings_.watch(cell, [this](Int v) {
    if (v != latest_) received(v);
  });
}

ThrottledCount::~ThrottledCount() {
  cancel();
}

void ThrottledCount::received(Int value) {
  latest_ = value;
  // With changes at 0, 100 and 250 ms, the timer started at 0 shows the third value at 300 ms.
  if (!active_ || timer_) return;
  timer_ = scheduler().startTimer(Duration(300), tasks_.guard([this] { fire(); }));
}

void ThrottledCount::fire() {
  timer_.reset();
  show(latest_);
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
  show(latest_);
}

QWidget* ThrottledCount::build(const Int& count) {
  ++rebuilds_;
  return builder_ ? builder_(count) : nullptr;
}

bool ThrottledCount::event(QEvent* e) {
  // Leaving the view tree and coming back into it.
  if (e->type() == QEvent::ParentAboutToChange) deactivate();
  const bool taken = ValueRebuildView::event(e);
  if (e->type() == QEvent::ParentChange && parentWidget()) activate();
  return taken;
}

}  // namespace quorvex::pages
