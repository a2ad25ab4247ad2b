/*
 * Turns one-shot frame callbacks into a repeating tick: a tick asks for the next frame, then
 * reports the elapsed time. Two separate mutes, the owner's and that of a muted host, combine in
 * quiet(), and a change of either reaches the scheduler through applySilence. Tickers with an
 * owner sit in a shared set so that muting a host can find them.
 */
#include "app/ui_toolkit/ticker.h"

#include <QWidget>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quorvex::ui {

namespace {

std::unordered_set<Ticker*>& liveTickers() {
  static std::unordered_set<Ticker*> tickers;
  return tickers;
}

std::vector<QPointer<QWidget>>& mutedHosts() {
  static std::vector<QPointer<QWidget>> hosts;
  return hosts;
}

}  // namespace

// guarded_ records that an owner was given: owner_ turns null when the owner dies and would then
// look like that of a ticker made without one.
Ticker::Ticker(TickCallback onTick, QObject* owner, FrameScheduler* scheduler)
    : onTick_(std::move(onTick)),
      owner_(owner),
      guarded_(owner != nullptr),
      scheduler_(scheduler ? scheduler : &FrameScheduler::instance()) {
  if (guarded_) liveTickers().insert(this);
}

Ticker::~Ticker() {
  stop();
  if (guarded_) liveTickers().erase(this);
}

void Ticker::start() {
  stop();
  active_ = true;
  startTime_.reset();
  // The owner may have moved under a muted page since it was made.
  modeMuted_ = guarded_ && !TickerMode::enabledAt(owner_.data());
  if (!quiet()) scheduleTick();
}

void Ticker::stop() {
  active_ = false;
  startTime_.reset();
  if (callbackId_ != 0) {
    scheduler_->cancelFrameCallbackWithId(callbackId_);
    callbackId_ = 0;
  }
}

bool Ticker::silent() const { return muted_ || (guarded_ && !TickerMode::enabledAt(owner_.data())); }

void Ticker::setMuted(bool muted) {
  if (muted_ == muted) return;
  const bool was = quiet();
  muted_ = muted;
  applySilence(was);
}

void Ticker::followMode() {
  const bool muted = guarded_ && !TickerMode::enabledAt(owner_.data());
  if (modeMuted_ == muted) return;
  const bool was = quiet();
  modeMuted_ = muted;
  applySilence(was);
}

// startTime_ survives silence: a ticker first ticked at 100 ms, muted at 200 and woken at 500 next
// reports at least 400. Lifting one mute while the other holds changes nothing.
void Ticker::applySilence(bool wasSilent) {
  if (quiet() == wasSilent) return;
  if (quiet()) {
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
  callbackId_ = scheduler_->scheduleFrameCallback([this](Duration t) { tick(t); }, owner_.data(), looping_);
}

void Ticker::tick(Duration timeStamp) {
  // This request is spent. Without clearing the id first, scheduleTick would return early and the
  // ticking would end after one frame.
  callbackId_ = 0;
  if (!active_ || (guarded_ && !owner_)) return;
  if (!startTime_) startTime_ = timeStamp;
  // Ask for the next frame first: the callback may stop the ticker.
  if (!quiet()) scheduleTick();
  const Duration elapsed = timeStamp - *startTime_;
  onTick_(filter_ ? filter_(elapsed) : elapsed);
}

void TickerMode::setEnabled(QWidget* host, bool enabled) {
  if (!host) return;
  auto& hosts = mutedHosts();
  // Removing the old entry first keeps a host listed at most once; hosts destroyed since are
  // dropped in the same pass.
  hosts.erase(std::remove_if(hosts.begin(), hosts.end(), [host](const QPointer<QWidget>& h) { return !h || h == host; }),
              hosts.end());
  if (!enabled) hosts.emplace_back(host);
  // A copy: a ticker's owner may stop or drop another ticker meanwhile.
  const std::vector<Ticker*> tickers(liveTickers().begin(), liveTickers().end());
  for (Ticker* t : tickers)
    if (liveTickers().count(t)) t->followMode();
}

bool TickerMode::enabledAt(const QObject* owner) {
  const auto& hosts = mutedHosts();
  if (hosts.empty()) return true;
  // One muted ancestor is enough, so enabling an inner host does not lift a mute further up. A
  // null owner counts as enabled.
  for (const QObject* at = owner; at; at = at->parent())
    for (const auto& h : hosts)
      if (h.data() == at) return false;
  return true;
}

}  // namespace quorvex::ui
