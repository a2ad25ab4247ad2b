// A ticker calls its owner once per frame with the time since it started.
// Muted tickers keep their time running but neither tick nor ask for frames.
// TickerMode mutes every ticker owned below a widget (an inactive page).
#pragma once

#include "app/ui_toolkit/frame_scheduler.h"

#include <QPointer>

class QWidget;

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
  bool isTicking() const { return active_ && !muted_ && !modeMuted_; }
  // The owner's own muting; a muted subtree (TickerMode) is apart from it.
  bool muted() const { return muted_; }
  void setMuted(bool muted);
  bool mutedBySubtree() const { return modeMuted_; }
  // Muted by the owner or by a muted subtree it sits in now (the owner may
  // have moved since the ticker last looked).
  bool silent() const;
  // Maps the elapsed time before the callback sees it (a route's capturing
  // ticker provider runs the first tick ahead); none passes it unchanged.
  void setElapsedFilter(std::function<Duration(Duration)> filter) { filter_ = std::move(filter); }
  // A ticker that runs until stopped (a loop, never an ending motion).
  void setLooping(bool looping) { looping_ = looping; }
  bool looping() const { return looping_; }

 private:
  friend class TickerMode;
  void scheduleTick();
  void tick(Duration timeStamp);
  bool quiet() const { return muted_ || modeMuted_; }
  void applySilence(bool wasSilent);
  void followMode();

  TickCallback onTick_;
  std::function<Duration(Duration)> filter_;
  QPointer<QObject> owner_;
  bool guarded_;
  FrameScheduler* scheduler_;
  bool active_ = false;
  bool muted_ = false;
  bool modeMuted_ = false;
  bool looping_ = false;
  std::optional<Duration> startTime_;
  int callbackId_ = 0;
};

// Turns the tickers owned by `host` and the objects below it off and on.
// Tickers started later under a muted host start muted.
class TickerMode {
 public:
  static void setEnabled(QWidget* host, bool enabled);
  // False when `owner` or an ancestor is muted.
  static bool enabledAt(const QObject* owner);
};

}  // namespace quorvex::ui
