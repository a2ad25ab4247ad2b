#include "app/ui_toolkit/theme.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <vector>

namespace quorvex::ui {

Theme::Theme(QWidget* host, ThemePtr data) : Scope<ThemeData>(host, data ? std::move(data) : fallback()) {}

void Theme::setData(ThemePtr data) {
  if (!data) data = fallback();
  if (data == value()) return;
  std::vector<std::function<void(const ThemePtr&)>> calls;
  for (auto it = willChange_.begin(); it != willChange_.end();) {
    if (!it->second.guard) {
      it = willChange_.erase(it);
    } else {
      calls.push_back(it->second.fn);
      ++it;
    }
  }
  covered_ = false;
  for (const auto& fn : calls) fn(data);
  if (!covered_) {
    // Told at once: those still waiting from an earlier change hear of this one.
    pending_.clear();
    setValue(std::move(data));
    uncover();
    return;
  }
  covered_ = false;
  replaceValue(std::move(data));
  // Every living dependant (those of an earlier change still waiting among
  // them). The newest first: the innermost views take the look before the
  // pages around them, whose rebuilds then find them up to date.
  pending_ = dependantCalls();
  // Nothing of it shows in the first frame after the change (the picture
  // does): they start at the next one.
  scheduleTelling();
}

void Theme::scheduleTelling() {
  if (frameCallback_) return;
  frameCallback_ = FrameScheduler::instance().scheduleFrameCallback(
      [this](Duration) {
        frameCallback_ = 0;
        tellSome();
      },
      this);
}

void Theme::coverChange(std::function<void()> uncovered, QObject* guard) {
  covered_ = true;
  uncovered_.push_back(Uncover{std::move(uncovered), guard});
}

void Theme::settleNow() { tellAll(); }

namespace {
// What one frame spends telling dependants; the frame's layout and the
// picture over it take the rest.
constexpr auto kTellBudget = std::chrono::milliseconds(3);
}  // namespace

void Theme::tellSome() {
  if (telling_) return;
  telling_ = true;
  if (!tellPending(std::chrono::steady_clock::now() + kTellBudget)) return;
  telling_ = false;
  if (pending_.empty()) {
    uncover();
  } else {
    scheduleTelling();
  }
}

void Theme::tellAll() {
  if (frameCallback_) {
    FrameScheduler::instance().cancelFrameCallbackWithId(frameCallback_);
    frameCallback_ = 0;
  }
  if (!tellPending(std::nullopt)) return;
  uncover();
}

bool Theme::tellPending(std::optional<std::chrono::steady_clock::time_point> deadline) {
  using Clock = std::chrono::steady_clock;
  QPointer<Theme> self(this);
  bool told = false;
  while (!pending_.empty()) {
    QWidget* const widget = pending_.back().widget;
    const auto start = Clock::now();
    if (deadline && told) {
      // One that took longer than what is left of the budget at the last
      // change waits for a frame of its own (a page's rebuild can take
      // more than the whole budget).
      const auto last = lastCost_.find(widget);
      if (last != lastCost_.end() && start + last->second > *deadline) break;
    }
    Call call = std::move(pending_.back());
    pending_.pop_back();
    if (call.widget && !isDying(call.widget)) {
      call.onChange();
      if (!self) return false;
      cost_[widget] = Clock::now() - start;
      told = true;
    }
    if (deadline && Clock::now() >= *deadline) break;
  }
  if (pending_.empty()) {
    lastCost_.swap(cost_);
    cost_.clear();
  }
  return true;
}

void Theme::uncover() {
  if (pending_.empty() && frameCallback_) {
    FrameScheduler::instance().cancelFrameCallbackWithId(frameCallback_);
    frameCallback_ = 0;
  }
  std::vector<Uncover> calls;
  calls.swap(uncovered_);
  for (const auto& l : calls)
    if (l.guard && l.fn) l.fn();
}

int Theme::addWillChangeListener(std::function<void(const ThemePtr& next)> fn, QObject* guard) {
  const int id = nextListener_++;
  willChange_[id] = Listener{std::move(fn), guard};
  return id;
}

void Theme::removeWillChangeListener(int id) { willChange_.erase(id); }

ThemePtr Theme::of(QWidget* context) {
  if (auto t = Scope<ThemeData>::of(context)) return t;
  return fallback();
}

ThemePtr Theme::peek(const QWidget* context) {
  if (auto t = Scope<ThemeData>::maybeOf(context)) return t;
  return fallback();
}

Brightness Theme::brightnessOf(QWidget* context) { return of(context)->brightness(); }

Theme* Theme::wrap(const QWidget* origin, QWidget* host) {
  auto* theme = new Theme(host, peek(origin));
  if (origin && nearest(origin)) {
    QPointer<Theme> self(theme);
    QPointer<const QWidget> from(origin);
    // The origin may go first; the watch ends with it.
    (void)Scope<ThemeData>::watch(const_cast<QWidget*>(origin), theme, [self, from] {
      if (self && from) self->setData(peek(from));
    });
  }
  return theme;
}

const ThemePtr& Theme::fallback() {
  // Keyed by platform; only Windows is ever asked for.
  static const ThemePtr windows = ThemeData::make();
  return windows;
}

ColorSchemePtr colorScheme(QWidget* context) { return Theme::of(context)->colorScheme(); }

void LookStamp::take(QWidget* context) {
  taken_ = true;
  theme_ = Theme::of(context);
  texts_ = Scope<UiLocalizations>::of(context);
}

bool LookStamp::stale(const QWidget* context) const {
  if (!taken_) return false;
  return Theme::peek(context) != theme_ || Scope<UiLocalizations>::maybeOf(context) != texts_;
}

}  // namespace quorvex::ui
