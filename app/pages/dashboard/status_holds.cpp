/*
 * Runs two timed holds on status changes and calls onChange_ when the owner should look again.
 * Both timer callbacks clear timer_ before they notify, so a call back into the hold finds no
 * pending timer.
 */
#include "app/pages/dashboard/status_holds.h"

#include "app/providers/state/route_tracker.h"

namespace quorvex::pages {

ConnectingHold::ConnectingHold(CoreStatus initial, std::function<void()> onChange)
    : shown_(initial), onChange_(std::move(onChange)) {}

ConnectingHold::~ConnectingHold() { cancel(); }

void ConnectingHold::cancel() {
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

void ConnectingHold::take(CoreStatus status) {
  const CoreStatus before = displayed();
  shown_ = status;
  if (status == CoreStatus::disconnected) {
    cancel();
  } else if (status == CoreStatus::connecting && !timer_) {
    // A timer already running is kept, so repeated connecting reports don't lengthen the hold.
    timer_ = scheduler().startTimer(kConnectingHold, tasks_.guard([this] {
      timer_.reset();
      if (onChange_) onChange_();
    }));
  }
  if (displayed() != before && onChange_) onChange_();
}

ProbeStartHold::ProbeStartHold(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

ProbeStartHold::~ProbeStartHold() {
  // The listener goes first, so that no change can start a new timer after the cancel.
  proxied_.reset();
  cancel();
}

void ProbeStartHold::listen(state::Container& cells) {
  proxied_.emplace(cells);
  proxied_->onFieldChange(state::routeTrackerProvider, &state::RouteState::proxied,
                          [this](bool proxied) { rearm(proxied); });
}

void ProbeStartHold::cancel() {
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

void ProbeStartHold::rearm(bool proxied) {
  // Read before cancel() drops the timer, so that the end of a hold is reported too.
  const bool before = holding();
  cancel();
  if (proxied) {
    timer_ = scheduler().startTimer(kProbeStartHold, tasks_.guard([this] {
      timer_.reset();
      if (onChange_) onChange_();
    }));
  }
  if ((before || proxied) && onChange_) onChange_();
}

}  // namespace quorvex::pages
