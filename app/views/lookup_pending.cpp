/*
 * One load and one timer at most: setPending(true) starts both, and an answer, the bound or
 * destruction drops the load.
 */
#include "app/views/lookup_pending.h"

#include "app/ui_toolkit/frame_scheduler.h"

namespace quorvex::views {

LookupPending::LookupPending(std::chrono::milliseconds bound) : bound_(bound) {}

LookupPending::~LookupPending() { release(); }

void LookupPending::release() {
  ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
  // An id counts only on the clock that gave it; after a swap it is just forgotten.
  if (timer_ && &scheduler.clock() == timerClock_) scheduler.cancelTimer(timer_);
  timer_ = 0;
  load_.reset();
}

void LookupPending::setPending(bool pending) {
  if (!pending) {
    release();
    spent_ = false;
    return;
  }
  // Repeated calls neither extend the bound nor hold again once it ran out.
  if (load_ || spent_) return;
  load_ = std::make_unique<PendingLoad>();
  timerClock_ = &ui::FrameScheduler::instance().clock();
  timer_ = ui::FrameScheduler::instance().startTimer(bound_, [this] {
    timer_ = 0;
    spent_ = true;
    load_.reset();
  });
}

}  // namespace quorvex::views
