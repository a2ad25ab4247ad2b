#include "app/ui_toolkit/ticker.h"

namespace quorvex::ui {

Ticker::Ticker(TickCallback onTick, QObject* owner, FrameScheduler* scheduler)
    : onTick_(std::move(onTick)),
      owner_(owner),
      guarded_(owner != nullptr),
      scheduler_(scheduler ? scheduler : &FrameScheduler::instance()) {}

Ticker::~Ticker() { stop(); }

void Ticker::start() {
  stop();
  active_ = true;
  startTime_.reset();
  if (!muted_) scheduleTick();
}

void Ticker::stop() {
  active_ = false;
  startTime_.reset();
  if (callbackId_ != 0) {
    scheduler_->cancelFrameCallbackWithId(callbackId_);
    callbackId_ = 0;
  }
}

void Ticker::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  if (muted_) {
    if (callbackId_ != 0) {
      scheduler_->cancelFrameCallbackWithId(callbackId_);
      callbackId_ = 0;
    }
  } else if (active_) {
    scheduleTick();
  }
}

void Ticker::scheduleTick() {
  if (callbackId_ != 0) return;
  callbackId_ = scheduler_->scheduleFrameCallback([this](Duration t) { tick(t); }, owner_.data());
}

void Ticker::tick(Duration timeStamp) {
  callbackId_ = 0;
  if (!active_ || (guarded_ && !owner_)) return;
  if (!startTime_) startTime_ = timeStamp;
  // Ask for the next frame first: the callback may stop the ticker.
  if (!muted_) scheduleTick();
  const Duration elapsed = timeStamp - *startTime_;
  onTick_(filter_ ? filter_(elapsed) : elapsed);
}

}  // namespace quorvex::ui
