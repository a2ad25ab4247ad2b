/*
 * Queues short messages and shows them as banners at the top of the host widget, one at a time or
 * up to three stacked. A message goes from show through merge into pending_, and processQueue
 * moves it to the front of entries_ when there is room. Changes to entries_ go through publish,
 * which makes, updates or drops the views and lays them out. Leaving takes two steps: hide clears
 * the visible flag, and the entry goes once its view reports back to remove. Timers, view reports
 * and drags all lead back into processQueue, and alive_ stops late calls during destruction.
 */
#include "app/ui_toolkit/banners/banner.h"

#include "app/ui_toolkit/banners/banner_view.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/context.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

std::string toString(BannerLevel level) {
  switch (level) {
    case BannerLevel::info: return "info";
    case BannerLevel::success: return "success";
    case BannerLevel::warning: return "warning";
    case BannerLevel::error: return "error";
  }
  // Reached by a value that matches no case above; it reads as info.
  return "info";
}

// A tap action raises the time to at least 6 s, so an info banner goes from 3 s to 6 s while an
// error stays at 6 s.
Duration bannerDurationOf(BannerLevel level, bool hasTapAction) {
  Duration d = 3s;
  if (level == BannerLevel::warning) d = 5s;
  if (level == BannerLevel::error) d = 6s;
  if (hasTapAction && d < Duration(6s)) d = 6s;
  return d;
}

// Leaves 8 a side once centred and stops at 556: 400 gives 384, 600 gives 556, 10 gives 0.
double bannerWidthFor(double available) {
  if (!std::isfinite(available)) return 0;
  return std::clamp(available - 16.0, 0.0, 556.0);
}

double bannerTopInsetFor(double topPadding, double topOffset) { return std::max(8.0, topPadding + topOffset); }

BannerHost::BannerHost(bool stacked, double topOffset, QWidget* parent)
    : SingleChildView(parent), stacked_(stacked), topOffset_(topOffset) {}

BannerHost::~BannerHost() {
  // Children go after this body; nothing they report may reach the host.
  alive_ = false;
  cancelTimers();
  pending_.clear();
  for (auto& [id, view] : views_) delete view.data();
  views_.clear();
}

BannerHost* BannerHost::maybeOf(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* host = dynamic_cast<const BannerHost*>(w)) return const_cast<BannerHost*>(host);
  }
  return nullptr;
}

void BannerHost::setStacked(bool stacked) {
  if (stacked == stacked_) return;
  stacked_ = stacked;
  layoutBanners();
  processQueue();
}

void BannerHost::setTopOffset(double offset) {
  if (offset == topOffset_) return;
  topOffset_ = offset;
  layoutBanners();
}

// The content lies under the banners.
void BannerHost::childChanged() {
  if (child()) child()->lower();
}

double BannerHost::topInset() const {
  return bannerTopInsetFor(mediaDataOf(const_cast<BannerHost*>(this)).padding.top(), topOffset_);
}

Banner* BannerHost::bannerView(int id) const {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second.data();
}

// A repeat is absorbed by merge and never queued. The buffer is trimmed before the queue runs, so
// a new non-error message is itself dropped if the buffer is full of errors.
void BannerHost::show(const QString& text, BannerLevel level, std::function<void()> onTap) {
  if (!alive_ || text.isEmpty()) return;
  BannerMessage message{nextId_++, text, level, std::move(onTap)};
  if (merge(message)) return;
  pending_.push_back(std::move(message));
  trimBuffer();
  processQueue();
}

bool BannerHost::merge(const BannerMessage& message) {
  auto shown = std::find_if(entries_.begin(), entries_.end(),
                            [&](const BannerEntry& e) { return e.visible && e.message.repeats(message); });
  if (shown == entries_.end()) {
    return std::any_of(pending_.begin(), pending_.end(), [&](const BannerMessage& m) { return m.repeats(message); });
  }
  // The shown entry keeps its id, so its view stays in place, while the new tap action takes over
  // and the timers start again. A repeat of a message still waiting is simply dropped.
  BannerMessage merged{shown->id(), message.text, message.level, message.onTap};
  std::vector<BannerEntry> next = entries_;
  next[static_cast<std::size_t>(shown - entries_.begin())] = BannerEntry{merged, true};
  publish(std::move(next));
  startTimers(merged);
  return true;
}

void BannerHost::trimBuffer() {
  while (pending_.size() > static_cast<std::size_t>(kMaxPending)) {
    // The first waiting message that is not an error goes first; only when all are errors does the
    // front one go.
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [](const BannerMessage& m) { return m.level != BannerLevel::error; });
    pending_.erase(it == pending_.end() ? pending_.begin() : it);
  }
}

// The pointers reach into entries_ and are valid only until the next publish.
std::vector<const BannerEntry*> BannerHost::visibleEntries() const {
  std::vector<const BannerEntry*> out;
  for (const BannerEntry& e : entries_)
    if (e.visible) out.push_back(&e);
  return out;
}

void BannerHost::processQueue() {
  if (!alive_ || dragging_) return;
  const std::size_t capacity = stacked_ ? 3 : 1;
  while (!pending_.empty()) {
    const auto visible = visibleEntries();
    if (visible.size() >= capacity) {
      // New entries go in at the front, so the last visible one is the oldest. It gives way early
      // only after its hold time and only if it has no tap action.
      const BannerEntry* oldest = visible.back();
      if (replaceable_.count(oldest->id()) && !oldest->message.onTap) {
        // hide publishes and runs this queue again before it returns, so the loop must read the
        // visible entries afresh.
        hide(oldest->id());
        continue;
      }
      return;
    }
    // Unstacked, a hidden entry still blocks the next one until its view has reported back and
    // remove has erased it.
    if (!stacked_ && !entries_.empty()) return;
    auto chosen = std::find_if(pending_.begin(), pending_.end(),
                               [](const BannerMessage& m) { return m.level == BannerLevel::error; });
    if (chosen == pending_.end()) chosen = pending_.begin();
    // Copied out first, because the erase invalidates the iterator.
    BannerMessage message = *chosen;
    pending_.erase(chosen);
    std::vector<BannerEntry> next;
    next.reserve(entries_.size() + 1);
    next.push_back(BannerEntry{message, true});
    next.insert(next.end(), entries_.begin(), entries_.end());
    publish(std::move(next));
    startTimers(message);
  }
}

void BannerHost::startTimers(const BannerMessage& message) {
  const int id = message.id;
  // Also clears the replaceable mark, so a merged banner earns its full hold time again.
  cancelTimersOf(id);
  if (dragging_) return;
  auto& scheduler = FrameScheduler::instance();
  holdTimers_[id] = scheduler.startTimer(
      kHold,
      [this, id] {
        if (!alive_) return;
        holdTimers_.erase(id);
        replaceable_.insert(id);
        processQueue();
      },
      this);
  hideTimers_[id] = scheduler.startTimer(
      message.duration(),
      [this, id] {
        if (!alive_) return;
        // The timer has fired, so its handle goes before hide, which would otherwise cancel it.
        hideTimers_.erase(id);
        hide(id);
      },
      this);
}

void BannerHost::cancelTimersOf(int id) {
  auto& scheduler = FrameScheduler::instance();
  if (auto it = hideTimers_.find(id); it != hideTimers_.end()) {
    scheduler.cancelTimer(it->second);
    hideTimers_.erase(it);
  }
  if (auto it = holdTimers_.find(id); it != holdTimers_.end()) {
    scheduler.cancelTimer(it->second);
    holdTimers_.erase(it);
  }
  replaceable_.erase(id);
}

void BannerHost::cancelTimers() {
  auto& scheduler = FrameScheduler::instance();
  for (const auto& [id, timer] : hideTimers_) scheduler.cancelTimer(timer);
  for (const auto& [id, timer] : holdTimers_) scheduler.cancelTimer(timer);
  hideTimers_.clear();
  holdTimers_.clear();
  replaceable_.clear();
}

void BannerHost::resumeTimers() {
  // A copy: starting timers never changes the list, but stay safe anyway.
  const std::vector<BannerEntry> shown = entries_;
  // Each visible banner gets its full duration again, not what was left before the drag.
  for (const BannerEntry& e : shown)
    if (e.visible) startTimers(e.message);
}

void BannerHost::hide(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const BannerEntry& e) { return e.id() == id; });
  // A second call for the same banner ends here, so a timer and a swipe may both ask for it.
  if (it == entries_.end() || !it->visible) return;
  cancelTimersOf(id);
  std::vector<BannerEntry> next = entries_;
  next[static_cast<std::size_t>(it - entries_.begin())].visible = false;
  publish(std::move(next));
  processQueue();
}

void BannerHost::remove(int id) {
  if (!alive_) return;
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const BannerEntry& e) { return e.id() == id; });
  if (it == entries_.end()) return;
  std::vector<BannerEntry> next = entries_;
  next.erase(next.begin() + (it - entries_.begin()));
  publish(std::move(next));
  processQueue();
}

void BannerHost::dismiss(int id) {
  if (!alive_) return;
  // The drag must end before hide, since processQueue does nothing while one is on. hide then
  // cancels the timers just restarted for this banner.
  if (dragging_ == id) {
    dragging_.reset();
    resumeTimers();
  }
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [id](const BannerMessage& m) { return m.id == id; }),
                 pending_.end());
  hide(id);
}

void BannerHost::tap(int id) {
  if (!alive_) return;
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const BannerEntry& e) { return e.id() == id; });
  if (it == entries_.end() || !it->visible || !it->message.onTap) return;
  // The action may show another banner or tear the host down: take it first.
  std::function<void()> action = it->message.onTap;
  QPointer<BannerHost> self(this);
  dismiss(id);
  // Dismissing may have destroyed the host. The action runs last because no member may be touched
  // after it.
  if (self) action();
}

void BannerHost::setDragging(int id, bool dragging) {
  if (!alive_) return;
  if (dragging) {
    // One drag pauses the timers of all banners. If another banner takes the drag over, the end
    // report of the first is ignored below.
    if (dragging_ != id) {
      dragging_ = id;
      cancelTimers();
    }
    return;
  }
  if (dragging_ != id) return;
  dragging_.reset();
  resumeTimers();
  processQueue();
}

void BannerHost::publish(std::vector<BannerEntry> entries) {
  entries_ = std::move(entries);
  syncViews();
}

void BannerHost::syncViews() {
  if (!alive_) return;
  const bool glass = LiquidGlassScope::of(this);
  std::set<int> live;
  for (const BannerEntry& e : entries_) {
    live.insert(e.id());
    const int id = e.id();
    QPointer<BannerHost> self(this);
    std::function<void()> tapped;
    if (e.message.onTap)
      tapped = [self, id] {
        if (self) self->tap(id);
      };
    Banner* view = bannerView(id);
    if (!view) {
      BannerReports reports{[self, id] { if (self) self->remove(id); },
                            [self, id] { if (self) self->dismiss(id); },
                            tapped,
                            [self, id](bool d) { if (self) self->setDragging(id, d); }};
      view = new Banner(e.message, e.visible, stacked_, glass, std::move(reports), this);
      view->setOnMotion([self] { if (self) self->layoutBanners(); });
      views_[id] = view;
      view->show();
    } else {
      view->setTapReport(tapped);
      view->setVisibleFlag(e.visible);
    }
  }
  // The newest banner lies on top of the others.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (Banner* view = bannerView(it->id())) view->raise();
  for (auto it = views_.begin(); it != views_.end();) {
    if (!live.count(it->first)) {
      // Deferred because remove is called from a report of this very view, which is still running.
      if (it->second) it->second->deleteLater();
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  layoutBanners();
}

void BannerHost::layoutBanners() {
  if (!alive_) return;
  const double available = width();
  const double bw = bannerWidthFor(available);
  const double left = (available - bw) / 2;
  const double top = topInset();
  double y = top;
  for (const BannerEntry& e : entries_) {
    Banner* view = bannerView(e.id());
    if (!view) continue;
    view->setTopInset(top);
    const double h = view->panelHeightFor(bw);
    if (!stacked_) {
      view->placePanel(QRectF(left, singleBannerTop(top, view->drop(), view->drag(), h), bw, h));
      continue;
    }
    // The slot opens with the drop; an arriving banner hangs from the slot's
    // bottom, a leaving one from its top, so the slot closes from below.
    const double child = h + Banner::kGap;
    // With a child height of 68 and a drop of 0.5 the slot is 34: an arriving banner sits at y -
    // 34, a leaving one at y, and the next slot starts at y + 34. The drag offset moves only the
    // panel, not the slots below.
    const double slot = child * std::max(view->drop(), 0.0);
    const double childTop = e.visible ? y + slot - child : y;
    view->placePanel(QRectF(left, childTop + view->drag(), bw, h));
    y += slot;
  }
}

void BannerHost::resizeEvent(QResizeEvent* event) {
  SingleChildView::resizeEvent(event);
  layoutBanners();
}

void BannerHost::dependenciesChanged() {
  // The top inset depends on the media padding, which may have changed.
  layoutBanners();
  View::dependenciesChanged();
}

}  // namespace quorvex::ui
