// A ticker calls its owner once per frame with the time since it started.
// Muted tickers keep their time running but neither tick nor ask for frames.
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quorvex::ui {

class Ticker {
 public:
  using TickCallback = std::function<void(Duration elapsed)>;

  // `owner` is the widget (or other object) the ticker belongs to; once it
  // is gone the callback never runs again.
  explicit Ticker(TickCallback onTick, QObject* owner = nullptr, FrameScheduler* scheduler = nullptr);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Starts from elapsed zero on the next frame. Starting an active ticker
  // restarts it.
  void start();
  void stop();
  bool isActive() const { return active_; }
  bool isTicking() const { return active_ && !muted_; }
  bool muted() const { return muted_; }
  void setMuted(bool muted);
  // Maps the elapsed time before the callback sees it (a route's capturing
  // ticker provider runs the first tick ahead); none passes it unchanged.
  void setElapsedFilter(std::function<Duration(Duration)> filter) { filter_ = std::move(filter); }

 private:
  void scheduleTick();
  void tick(Duration timeStamp);

  TickCallback onTick_;
  std::function<Duration(Duration)> filter_;
  QPointer<QObject> owner_;
  bool guarded_;
  FrameScheduler* scheduler_;
  bool active_ = false;
  bool muted_ = false;
  std::optional<Duration> startTime_;
  int callbackId_ = 0;
};

}  // namespace quorvex::ui
