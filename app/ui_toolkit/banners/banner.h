// Banners: the one channel through which the app reports an outcome. The
// host sits once around the whole app, keeps the queue of messages, decides
// which are on screen, merges repeats and runs their timers on the frame
// scheduler; each message on screen is one Banner view (banner_view.h).
#pragma once

#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::ui {

class Banner;

enum class BannerLevel { info, success, warning, error };
std::string toString(BannerLevel level);  // "info", "success", ...

// How long a message stays: 3 s (info, success), 5 s (warning), 6 s
// (error); one that can be tapped stays at least 6 s.
Duration bannerDurationOf(BannerLevel level, bool hasTapAction);
// The banner width in a layer `available` wide: available − 16 within 0…556.
double bannerWidthFor(double available);
// The distance below the top at which banners stand: at least 8.
double bannerTopInsetFor(double topPadding, double topOffset);

struct BannerMessage {
  int id = 0;
  QString text;
  BannerLevel level = BannerLevel::info;
  std::function<void()> onTap;

  Duration duration() const { return bannerDurationOf(level, static_cast<bool>(onTap)); }
  // Same text at the same level; ids and tap actions are not compared.
  bool repeats(const BannerMessage& other) const { return text == other.text && level == other.level; }
};

// A message on screen; `visible` turns false when it starts to leave.
struct BannerEntry {
  BannerMessage message;
  bool visible = true;
  int id() const { return message.id; }
};

class BannerHost : public SingleChildView {
 public:
  static constexpr int kMaxPending = 8;
  static constexpr Duration kHold = std::chrono::milliseconds(3150);

  explicit BannerHost(bool stacked = false, double topOffset = 0, QWidget* parent = nullptr);
  ~BannerHost() override;

  // The nearest host above `context` (or `context` itself), or null.
  static BannerHost* maybeOf(const QWidget* context);

  void setStacked(bool stacked);
  bool stacked() const { return stacked_; }
  void setTopOffset(double offset);
  // The app content (setChild) is painted below the banners.

  // Queues `text` at `level`; an empty text is ignored. Never fails.
  void show(const QString& text, BannerLevel level, std::function<void()> onTap = nullptr);

  // Newest first.
  const std::vector<BannerEntry>& entries() const { return entries_; }
  const std::deque<BannerMessage>& pending() const { return pending_; }
  std::optional<int> draggingId() const { return dragging_; }
  bool hasHideTimer(int id) const { return hideTimers_.count(id) > 0; }
  bool hasHoldTimer(int id) const { return holdTimers_.count(id) > 0; }
  bool isReplaceable(int id) const { return replaceable_.count(id) > 0; }
  Banner* bannerView(int id) const;
  double topInset() const;
  double bannerWidth() const { return bannerWidthFor(width()); }

  // What a banner view reports.
  void remove(int id);
  void dismiss(int id);
  void tap(int id);
  void setDragging(int id, bool dragging);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  void childChanged() override;

 private:
  bool merge(const BannerMessage& message);
  void trimBuffer();
  void processQueue();
  void startTimers(const BannerMessage& message);
  void cancelTimersOf(int id);
  void cancelTimers();
  void resumeTimers();
  void hide(int id);
  std::vector<const BannerEntry*> visibleEntries() const;
  void publish(std::vector<BannerEntry> entries);
  void syncViews();
  void layoutBanners();

  bool stacked_;
  double topOffset_;
  bool alive_ = true;
  std::vector<BannerEntry> entries_;
  std::deque<BannerMessage> pending_;
  std::map<int, int> hideTimers_;  // id → scheduler timer
  std::map<int, int> holdTimers_;
  std::set<int> replaceable_;
  int nextId_ = 0;
  std::optional<int> dragging_;
  std::map<int, QPointer<Banner>> views_;
};

}  // namespace quorvex::ui
