/*
 * Lays a draggable scrollbar thumb over a scroll view and, during a drag, shows a hint pill beside
 * it. Scrollbar wraps a child, binds to a scroll view and turns that view's scroll notifications
 * into sync() calls on the overlay, which place, show and repaint the thumb. Presses travel the
 * other way: the recognizer passes them to pressStart, pressUpdate and pressEnd, which page, jump
 * or fling the view. The optional grab_ marks a running thumb drag; fading, emphasis and the
 * sheet's hiding all consult it, so it has to change before they are refreshed.
 */
#include "app/ui_toolkit/lists/scrollbar.h"

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/typography.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::ui {

namespace {

// A thumb released slower than a fling does not fling; faster is capped.
double thumbReleaseVelocity(double v) {
  // The finite check has to stand apart: NaN fails every comparison, so it would pass the minimum
  // test and come back out of the clamp as NaN.
  if (!std::isfinite(v) || std::abs(v) < GestureSettings::kMinFlingVelocity) return 0;
  return std::clamp(v, -GestureSettings::kMaxFlingVelocity, GestureSettings::kMaxFlingVelocity);
}

// The pill's distance from the right edge of the bar's area.
constexpr double kPillRightTouch = 40, kPillRightDesktop = 20;

// Searches depth first in child order and tests a widget before its children, so with nested
// scroll views the outer one is found. Returns null for a null widget or a tree without a scroll
// view.
ScrollView* firstScrollViewIn(QWidget* w) {
  if (!w) return nullptr;
  if (auto* v = dynamic_cast<ScrollView*>(w)) return v;
  for (QObject* o : w->children()) {
    if (auto* child = qobject_cast<QWidget*>(o))
      if (ScrollView* v = firstScrollViewIn(child)) return v;
  }
  return nullptr;
}

}  // namespace

// Takes a press on the bar at once (so it never drags the content behind)
// and follows that pointer to its release.
class ScrollbarOverlay::PressRecognizer : public GestureRecognizer {
 public:
  explicit PressRecognizer(ScrollbarOverlay* bar) : bar_(bar) {}

  // One press at a time: pointer_ is 0 while idle, and a second pointer is refused until the first
  // is released. The buttons are compared for equality, so a left press with another mouse button
  // held is refused too.
  bool isPointerAllowed(const PointerEvent& down) const override {
    if (down.kind == PointerDeviceKind::mouse && down.buttons != Qt::LeftButton) return false;
    return pointer_ == 0 && bar_->acceptsPress(down.position);
  }

  void handleEvent(const PointerEvent& e) override {
    if (pointer_ == 0 || e.pointer != pointer_) return;
    switch (e.type) {
      case PointerEventType::move:
        if (accepted_) bar_->pressUpdate(e.position);
        break;
      case PointerEventType::up:
      case PointerEventType::cancel: {
        // The state is copied and cleared before the calls below. A rejectGesture arriving from
        // inside them then fails its pointer check, so pressEnd runs once per accepted press.
        const bool accepted = accepted_;
        const int pointer = pointer_;
        pointer_ = 0;
        accepted_ = false;
        stopTrackingPointer(pointer);
        if (accepted) bar_->pressEnd(e.type == PointerEventType::cancel);
        break;
      }
      default: break;
    }
  }

  // The press starts from the stored down position, not from wherever the pointer is when
  // acceptance arrives.
  void acceptGesture(int pointer) override {
    if (pointer != pointer_ || accepted_) return;
    accepted_ = true;
    bar_->pressStart(down_);
  }

  void rejectGesture(int pointer) override {
    if (pointer != pointer_) return;
    const bool accepted = accepted_;
    pointer_ = 0;
    accepted_ = false;
    stopTrackingPointer(pointer);
    // Losing an accepted gesture counts as a cancel, so the thumb is released without a fling.
    if (accepted) bar_->pressEnd(true);
  }

 protected:
  void addAllowedPointer(const PointerEvent& down) override {
    pointer_ = down.pointer;
    down_ = down.position;
    accepted_ = false;
    startTrackingPointer(down.pointer);
    // Must come last: resolving can lead to acceptGesture, which compares pointer_ and reads
    // down_.
    resolvePointer(down.pointer, GestureDisposition::accepted);
  }

 private:
  ScrollbarOverlay* bar_;
  int pointer_ = 0;
  bool accepted_ = false;
  QPointF down_;
};

// The pill is a child of the host rather than of this widget. The overlay is just a narrow strip
// at the right edge, and Qt would clip a child to it.
ScrollbarOverlay::ScrollbarOverlay(QWidget* host, ScrollView* view)
    : QWidget(host),
      host_(host),
      view_(view),
      fade_(std::make_unique<AnimationController>(this, AnimationController::Options{0.0, std::chrono::milliseconds(ScrollbarStyle::kFadeMs)})),
      emphasis_(std::make_unique<AnimationController>(this, AnimationController::Options{0.0, std::chrono::milliseconds(ScrollbarStyle::kEmphasisMs)})),
      sheetPresence_(std::make_unique<AnimationController>(this, AnimationController::Options{1.0, std::chrono::milliseconds(ScrollbarStyle::kFadeMs)})),
      pill_(new ScrollbarHintPill(host)) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(true);
  fade_->addListener([this] { update(); }, this);
  emphasis_->addListener([this] { update(); }, this);
  sheetPresence_->addListener([this] { update(); }, this);
  (new GestureDetector(this))->add<PressRecognizer>(this);
}

ScrollbarOverlay::~ScrollbarOverlay() {
  // Clears the scrubbing flag on the scroll position, which would otherwise stay set if the
  // position outlives this bar.
  endScrub();
  if (sheet_ && sheetListener_) sheet_->removeListener(sheetListener_);
  FrameScheduler& scheduler = FrameScheduler::instance();
  if (fadeTimer_) scheduler.cancelTimer(fadeTimer_);
  if (pillHideTimer_) scheduler.cancelTimer(pillHideTimer_);
}

void ScrollbarOverlay::setView(ScrollView* view) {
  if (view == view_) return;
  endScrub();
  view_ = view;
  // Without a grab, the rest of a press begun on the old view does nothing: pressUpdate and
  // pressEnd both return early.
  grab_.reset();
  watchSheet();
  update();
}

void ScrollbarOverlay::setOptions(Options options) {
  options_ = std::move(options);
  // presence() already returns 1 under this option. Setting the fade as well keeps the thumb
  // visible if the option is later turned off, until the next timed fade.
  if (options_.alwaysShowThumb) fade_->setValue(1);
  update();
}

bool ScrollbarOverlay::touch() const { return isTouchPlatform(Theme::peek(host_)->platform()); }

// False for no view, a horizontal view or content that fits. syncPill relies on it, since it
// divides by the difference of the two extents.
bool ScrollbarOverlay::hasRange() const {
  if (!view_ || !view_->isVertical()) return false;
  const ScrollPosition& p = view_->position();
  return p.maxScrollExtent() > p.minScrollExtent();
}

double ScrollbarOverlay::presence() const { return options_.alwaysShowThumb ? 1.0 : fade_->value(); }

double ScrollbarOverlay::sheetPresence() const { return sheetPresence_->value(); }

double ScrollbarOverlay::emphasis() const {
  static const Cubic easeOut(0, 0, 0.58, 1);
  return easeOut.transform(emphasis_->value());
}

ThumbInsets ScrollbarOverlay::trackInsets() const {
  const MediaData media = mediaDataOf(host_);
  // The part of a floating app bar below the top safe area.
  const double clearance = std::max(FloatingBarScope::of(host_).value_or(0) - media.padding.top(), 0.0);
  ThumbInsets in;
  // With no extra padding the track starts below whichever reaches lower, safe area or app bar. A
  // safe area of 24 and a bar of 80 give a clearance of 56 and an inset of 80; a bar of 20 gives
  // no clearance and an inset of 24. The outer max guards against negative padding.
  in.top = std::max(0.0, media.padding.top() + options_.padding.top + clearance);
  in.bottom = std::max(0.0, media.padding.bottom() + options_.padding.bottom);
  return in;
}

QRectF ScrollbarOverlay::thumbRect() const {
  if (!view_) return {};
  const ScrollPosition& p = view_->position();
  const ThumbGeometry g = thumbGeometry(p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), view_->mainAxisExtent(),
                                        trackInsets(), height(), axisIsReversed(view_->axisDirection()));
  const double thickness = scrollbarThickness(emphasis());
  const double right = ScrollbarStyle::kCrossAxisMargin + std::max(0.0, options_.padding.right);
  // The right edge is fixed, so the thumb grows to the left as emphasis thickens it. Painting and
  // the hit test in pressStart both use this rectangle, so what is drawn is what can be grabbed.
  return QRectF(width() - right - thickness, g.top, thickness, g.length);
}

void ScrollbarOverlay::sync(bool scrolled) {
  const QRect strip(host_->width() - kHitWidth, 0, kHitWidth, host_->height());
  if (geometry() != strip) setGeometry(strip);
  // Raised above its siblings on each sync. syncPill comes later and raises the pill in turn,
  // which keeps the pill on top of the bar.
  raise();
  watchSheet();
  if (scrolled) showForScroll();
  update();
  syncPill();
}

void ScrollbarOverlay::showForScroll() {
  if (!hasRange()) return;
  fade_->setValue(1);
  FrameScheduler& scheduler = FrameScheduler::instance();
  // Each scroll restarts the wait, so the fade-out begins a fixed time after the last one and not
  // in the middle of a long scroll.
  if (fadeTimer_) scheduler.cancelTimer(fadeTimer_);
  fadeTimer_ = scheduler.startTimer(
      std::chrono::milliseconds(ScrollbarStyle::kTimeToFadeMs),
      [this] {
        // The id is cleared first because a non-zero id means a pending timer. The conditions are
        // tested here, when the timer fires, since a hover or a drag may have begun while it ran.
        fadeTimer_ = 0;
        if (!grab_ && !hovering_ && !options_.alwaysShowThumb) fade_->reverse();
      },
      this);
}

void ScrollbarOverlay::paintEvent(QPaintEvent*) {
  if (!hasRange()) return;
  const double alphaScale = presence();
  if (alphaScale <= 0 || sheetPresence() <= 0) return;
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& scheme = *theme->colorScheme();
  const bool dark = scheme.brightness == Brightness::dark;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = thumbRect();
  QPainterPath pill;
  pill.addRoundedRect(r, r.width() / 2, r.width() / 2);
  // Two fades multiply here: the sheet's presence goes into the thumb's alpha, and the scroll fade
  // scales the result.
  const double alpha = scrollbarThumbAlpha(emphasis(), dark, sheetPresence()) * alphaScale;
  painter.fillPath(pill, scheme.onSurface.withAlpha(alpha).toQColor());
}

// A hover or a grab is enough, so the thumb stays emphasised when a drag leaves the strip.
void ScrollbarOverlay::syncEmphasis() {
  if (hovering_ || grab_) {
    emphasis_->forward();
  } else {
    emphasis_->reverse();
  }
}

void ScrollbarOverlay::enterEvent(QEnterEvent*) {
  hovering_ = true;
  if (hasRange()) {
    fade_->setValue(1);
    // A pending fade-out is dropped, so the thumb stays while the pointer rests on the bar;
    // leaveEvent starts a new wait.
    if (fadeTimer_) FrameScheduler::instance().cancelTimer(fadeTimer_);
    fadeTimer_ = 0;
  }
  syncEmphasis();
}

void ScrollbarOverlay::leaveEvent(QEvent*) {
  hovering_ = false;
  syncEmphasis();
  showForScroll();
}

// Takes the whole strip between the insets, not just the thumb, because a press on the track
// pages. With a height of 600 and insets of 80 and 34, y from 80 to 566 is accepted. A faded-out
// bar refuses presses unless it is hovered, leaving them to the content.
bool ScrollbarOverlay::acceptsPress(QPointF global) const {
  if (!view_ || isHidden() || !hasRange() || sheetPresence() <= 0) return false;
  if (presence() <= 0 && !hovering_) return false;
  const QPointF local = mapFromGlobal(global);
  if (!QRectF(rect()).contains(local)) return false;
  const ThumbInsets in = trackInsets();
  return local.y() >= in.top && local.y() <= height() - in.bottom;
}

void ScrollbarOverlay::pressStart(QPointF global) {
  if (!view_) return;
  const QPointF local = mapFromGlobal(global);
  const QRectF thumb = thumbRect();
  // Stops a running fling, so it does not move the content against the press.
  view_->stopBallistic();
  if (local.y() >= thumb.top() && local.y() <= thumb.bottom()) {
    // The pointer's offset inside the thumb: a press at 112 on a thumb whose top is 100 stores 12.
    // pressUpdate subtracts it, so the thumb does not jump to the pointer.
    grab_ = local.y() - thumb.top();
    scrub_ = ThumbScrub(touch());
    scrub_.begin(local.x(), local.y());
    thumbVelocity_.reset();
    thumbVelocity_.addPosition(FrameScheduler::instance().clock().now(), QPointF(0, local.y()));
    beginScrub();
    fade_->setValue(1);
    if (fadeTimer_) FrameScheduler::instance().cancelTimer(fadeTimer_);
    fadeTimer_ = 0;
    syncEmphasis();
    // Needs grab_ to be set: a grabbed thumb counts as not hidden by the sheet, even while the
    // sheet is closed.
    syncSheet();
    // The toolkit has no haptics yet: a touch platform's selection click is not played.
    if (options_.onScrub) options_.onScrub(1.0);
    handleScrub(1.0);
    return;
  }
  // A track tap pages towards the tap.
  const double page = view_->mainAxisExtent() * 0.8;
  const bool before = local.y() < thumb.top();
  const bool reversed = axisIsReversed(view_->axisDirection());
  // In a reversed list larger offsets lie upwards, so the sign flips. In a 500 px viewport, a tap
  // above the thumb scrolls by -400 normally and by +400 when reversed.
  view_->scrollBy((before != reversed) ? -page : page);
}

void ScrollbarOverlay::pressUpdate(QPointF global) {
  if (!grab_ || !view_) return;
  const QPointF local = mapFromGlobal(global);
  const double rateBefore = scrub_.rate();
  // This y is the scrubber's adjusted position, which can differ from the pointer's during a fine
  // scrub. The velocity samples use it too, so the release speed is the thumb's and not the
  // finger's.
  const double y = scrub_.update(local.x(), local.y());
  thumbVelocity_.addPosition(FrameScheduler::instance().clock().now(), QPointF(0, y));
  if (scrub_.rate() != rateBefore) {
    if (options_.onScrub) options_.onScrub(scrub_.rate());
    handleScrub(scrub_.rate());
  }
  const ScrollPosition& p = view_->position();
  view_->jumpTo(pixelsForThumbTop(y - *grab_, p.minScrollExtent(), p.maxScrollExtent(), view_->mainAxisExtent(),
                                  trackInsets(), height(), axisIsReversed(view_->axisDirection())));
}

void ScrollbarOverlay::pressEnd(bool cancelled) {
  // A track tap sets no grab, so its release ends here.
  if (!grab_) return;
  thumbVelocity_.addPosition(FrameScheduler::instance().clock().now(), QPointF(0, scrub_.adjusted()));
  // A fine scrub never flings.
  const double thumbSpeed = scrub_.end(thumbReleaseVelocity(thumbVelocity_.velocity().y()));
  // Cleared before the calls below: syncEmphasis and syncSheet read it and would still treat the
  // thumb as held.
  grab_.reset();
  syncEmphasis();
  showForScroll();
  if (view_ && !cancelled && thumbSpeed != 0) {
    // The thumb's speed along its travel, as the content's.
    const ScrollPosition& p = view_->position();
    const ThumbGeometry g = thumbGeometry(p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), view_->mainAxisExtent(),
                                          trackInsets(), height());
    if (g.travel > 0) {
      // The thumb covers its travel while the content covers its whole range. At 300 px/s, with a
      // range of 4000 and a travel of 400, the content flings at 3000 px/s. The check above avoids
      // dividing by zero when the thumb has no room to move.
      const double v = thumbSpeed * (p.maxScrollExtent() - p.minScrollExtent()) / g.travel;
      view_->goBallistic(axisIsReversed(view_->axisDirection()) ? -v : v);
    }
  }
  endScrub();
  if (options_.onScrub) options_.onScrub(std::nullopt);
  handleScrub(std::nullopt);
  syncSheet();
}

void ScrollbarOverlay::beginScrub() {
  if (!view_) return;
  // A sheet's content position: the drag scrubs and cannot move the sheet.
  if (auto* p = dynamic_cast<ScrubbableScrollPosition*>(&view_->position())) {
    p->setScrubbing(true);
    // The view is remembered so that endScrub clears the flag where it was set, even if view_ has
    // changed since.
    scrubbing_ = view_;
  }
}

// Reached from a release, a view change and the destructor. A repeated call does nothing, because
// scrubbing_ is null by then.
void ScrollbarOverlay::endScrub() {
  if (scrubbing_) {
    if (auto* p = dynamic_cast<ScrubbableScrollPosition*>(&scrubbing_->position())) p->setScrubbing(false);
  }
  scrubbing_ = nullptr;
}

void ScrollbarOverlay::watchSheet() {
  std::shared_ptr<SheetOpenNotifier> notifier =
      view_ && view_->controller() ? view_->controller()->sheetOpenNotifier() : nullptr;
  // Runs on each sync, so an unchanged notifier must return here; going on would cut short a
  // running sheet fade.
  if (notifier == sheet_) return;
  if (sheet_ && sheetListener_) sheet_->removeListener(sheetListener_);
  sheet_ = std::move(notifier);
  sheetListener_ = sheet_ ? sheet_->addListener([this] { syncSheet(); }, this) : 0;
  sheetHides_ = sheetHides();
  // Set without animation: a newly watched sheet's state is a starting point, not a change. Later
  // changes go through syncSheet, which animates.
  sheetPresence_->setValue(sheetHides_ ? 0 : 1);
}

bool ScrollbarOverlay::sheetHides() const {
  // A sheet that closes during a drag leaves the thumb visible; the syncSheet call in pressEnd
  // then applies the hiding.
  if (grab_) return false;
  return sheet_ && !sheet_->isOpen();
}

void ScrollbarOverlay::syncSheet() {
  const bool hides = sheetHides();
  if (hides == sheetHides_) return;
  sheetHides_ = hides;
  if (hides) {
    sheetPresence_->reverse();
  } else {
    sheetPresence_->forward();
  }
}

// A rate means a drag is running, an empty one that it has ended. Any pending hide is cancelled
// first, so a new drag soon after the last keeps the pill up.
void ScrollbarOverlay::handleScrub(std::optional<double> rate) {
  FrameScheduler& scheduler = FrameScheduler::instance();
  if (pillHideTimer_) scheduler.cancelTimer(pillHideTimer_);
  pillHideTimer_ = 0;
  if (!hint_) return;
  pillRate_ = rate;
  if (rate) {
    if (pill_->scrubbing()) {
      pill_->setShowing(true);
    } else {
      // Laid out and measured invisibly first, then faded in.
      pill_->setScrubbing(true);
      // The callback checks scrubbing() again, as the pill may have been dismissed before it runs.
      scheduler.startTimer(Duration{0}, [this] { if (pill_->scrubbing()) pill_->setShowing(true); }, this);
    }
  } else {
    pillHideTimer_ = scheduler.startTimer(std::chrono::milliseconds(ScrollbarStyle::kPillHideMs), [this] {
      pillHideTimer_ = 0;
      pill_->setShowing(false);
    }, this);
  }
  syncPill();
}

void ScrollbarOverlay::syncPill() {
  // scrubbing() stays true after the release until the pill's fade-out ends, so the pill keeps
  // following the thumb during a fling.
  if (!pill_->scrubbing()) return;
  if (!hint_ || !hasRange()) {
    pill_->hide();
    return;
  }
  const ScrollPosition& p = view_->position();
  // An offset of 1000 in a range from 0 to 4000 gives 0.25. The clamp covers overscroll, where the
  // offset lies outside the extents.
  const double fraction =
      std::clamp((p.pixels() - p.minScrollExtent()) / (p.maxScrollExtent() - p.minScrollExtent()), 0.0, 1.0);
  const QString text = hint_(fraction);
  if (text.isEmpty()) {
    // Hidden for this position only: scrubbing() is still true, so the next sync that yields a
    // text shows the pill again.
    pill_->hide();
    return;
  }
  pill_->setContent(text, pillRate_);
  const QSize size = pill_->pillSize();
  const double h = host_->height();
  // Uses the host's height and not the strip's, because the pill is placed in the host's
  // coordinates.
  const ThumbGeometry thumb = thumbGeometry(p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), view_->mainAxisExtent(),
                                            trackInsets(), h, axisIsReversed(view_->axisDirection()));
  // Beside the thumb, kept 8 px above the content's bottom inset.
  const double centre = hintPillCenter(thumb.centre, size.height(), h, bottomInset(host_));
  const double right = touch() ? kPillRightTouch : kPillRightDesktop;
  pill_->setPillGeometry(QRect(static_cast<int>(std::lround(host_->width() - right - size.width())),
                               static_cast<int>(std::lround(centre - size.height() / 2.0)), size.width(), size.height()));
  pill_->show();
  pill_->raise();
}

ScrollbarHintPill::ScrollbarHintPill(QWidget* parent)
    : QWidget(parent), fade_(std::make_unique<AnimationController>(this, AnimationController::Options{0.0, std::chrono::milliseconds(ScrollbarStyle::kPillFadeMs)})) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("scrollbarHintPill"));
  // Qt shows children along with their parent unless they were hidden explicitly.
  hide();
  fade_->addListener([this] { update(); }, this);
  fade_->addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::dismissed) setScrubbing(false);  // the fade-out ended
  }, this);
}

// Starting a scrub does not show the pill; syncPill does that once it has a text and a position.
void ScrollbarHintPill::setScrubbing(bool scrubbing) {
  scrubbing_ = scrubbing;
  if (!scrubbing) hide();
}

void ScrollbarHintPill::setShowing(bool showing) {
  if (showing) {
    fade_->forward();
  } else {
    fade_->reverse();
  }
}

double ScrollbarHintPill::opacity() const { return fade_->value(); }

// Has to run before pillSize, which measures the stored text and rate. Unchanged content skips the
// repaint.
void ScrollbarHintPill::setContent(const QString& text, std::optional<double> rate) {
  if (text == text_ && rate == rate_) return;
  text_ = text;
  rate_ = rate;
  update();
}

QString ScrollbarHintPill::rateText() const { return rate_ ? QString::fromStdString(scrubRateText(*rate_)) : QString(); }

namespace {

TextStyle pillTextStyle(const ThemeData& theme) { return toTabular(textStyleOf(theme, AppTextStyle::footnote, true)); }

}  // namespace

QSize ScrollbarHintPill::pillSize() const {
  const ThemePtr theme = Theme::peek(this);
  TextPainter t({TextRun{text_, pillTextStyle(*theme)}}, 1);
  t.layout();
  double w = t.size().width();
  if (!rateText().isEmpty()) {
    TextPainter r({TextRun{rateText(), textStyleOf(*theme, AppTextStyle::footnote)}}, 1);
    r.layout();
    w += 6 + r.size().width();
  }
  // The 24 and 12 are twice the 12 and 6 px offsets used in paintEvent, so change them together. A
  // text of 50 by 16 with a rate 30 wide gives 50 + 6 + 30 + 24 = 110 by 28.
  return {static_cast<int>(std::ceil(w + 24)), static_cast<int>(std::ceil(t.size().height() + 12))};
}

QSize ScrollbarHintPill::sizeHint() const {
  return pillSize() + QSize(kShadowLeft + kShadowRight, kShadowTop + kShadowBottom);
}

QRect ScrollbarHintPill::pillGeometry() const {
  return geometry().adjusted(kShadowLeft, kShadowTop, -kShadowRight, -kShadowBottom);
}

// The widget is larger than the visible pill by the shadow margins, since Qt clips painting to the
// widget. Callers pass the pill's own rectangle; pillGeometry is the inverse.
void ScrollbarHintPill::setPillGeometry(const QRect& pill) {
  const QRect outer = pill.adjusted(-kShadowLeft, -kShadowTop, kShadowRight, kShadowBottom);
  if (geometry() != outer) setGeometry(outer);
}

void ScrollbarHintPill::paintEvent(QPaintEvent*) {
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& scheme = *theme->colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity());
  const QRectF r = QRectF(rect()).adjusted(kShadowLeft, kShadowTop, -kShadowRight, -kShadowBottom);
  QPainterPath pill;
  pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
  BoxShadow shadow;
  shadow.color = scheme.shadow.withAlpha(0.12);
  shadow.offset = QPointF(0, 4);
  shadow.blurRadius = 16;
  // Painted before the fill, so the pill covers the part of the shadow that lies under it.
  paintBlurredShape(p, pill, shadow);
  const bool dark = scheme.brightness == Brightness::dark;
  p.fillPath(pill, colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, scheme).toQColor());
  TextStyle style = pillTextStyle(*theme);
  style.color = scheme.onSurface;
  TextPainter t({TextRun{text_, style}}, 1);
  t.layout();
  t.paint(&p, r.topLeft() + QPointF(12, 6));
  if (!rateText().isEmpty()) {
    TextStyle rs = textStyleOf(*theme, AppTextStyle::footnote);
    rs.color = scheme.onSurfaceVariant;
    TextPainter rt({TextRun{rateText(), rs}}, 1);
    rt.layout();
    rt.paint(&p, r.topLeft() + QPointF(12 + t.size().width() + 6, 6));
  }
}

Scrollbar::Scrollbar(QWidget* child, Options options, QWidget* parent) : View(parent), child_(child), options_(std::move(options)) {
  // The own-bar behaviour is in place before the child moves under it.
  if (options_.ownsBar) installOwnBar();
  if (child_) child_->setParent(this);
  // Created after the child is parented, so it stacks above it. It has no view until bind()
  // supplies one.
  bar_ = new ScrollbarOverlay(this, nullptr);
  syncOptions();
  if (options_.controller) {
    // The controller's view can change after construction; each notification looks it up again.
    controllerListener_ = options_.controller->addListener([this] { bind(); }, this);
  }
  bind();
}

Scrollbar::~Scrollbar() {
  if (bound_ && viewListener_) bound_->removeScrollListener(viewListener_);
  if (options_.controller && controllerListener_) options_.controller->removeListener(controllerListener_);
}

QSizeF Scrollbar::measure(const BoxConstraints& constraints) const { return measureWidget(child_, constraints); }

void Scrollbar::installOwnBar() {
  // Looked up from the parent, because a lookup from this widget could find ownBar_ itself and
  // wrap it once more on each call.
  auto ambient = ScrollConfiguration::of(parentWidget());
  auto behavior = std::make_shared<const OwnBarScrollBehavior>(std::move(ambient), options_.controller);
  if (!ownBar_) {
    ownBar_ = new ScrollConfiguration(this, std::move(behavior));
  } else {
    ownBar_->setBehavior(std::move(behavior));
  }
}

void Scrollbar::syncOptions() {
  ScrollbarOverlay::Options o;
  o.alwaysShowThumb = options_.alwaysShowThumb;
  // An explicit padding wins; otherwise the surrounding configuration's is used, which is why
  // dependenciesChanged calls this again.
  o.padding = options_.padding.value_or(ScrollConfiguration::of(parentWidget())->padding());
  o.onScrub = options_.onScrub;
  bar_->setOptions(std::move(o));
}

void Scrollbar::bind() {
  ScrollView* target = options_.controller ? options_.controller->view() : firstScrollViewIn(child_);
  if (target != bound_) {
    if (bound_ && viewListener_) bound_->removeScrollListener(viewListener_);
    viewListener_ = 0;
    bound_ = target;
    bar_->setView(target);
    if (target) {
      // Recorded before listening, so a first notification without movement is not taken for a
      // scroll. Notifications at an unchanged offset still update the bar's geometry but do not
      // bring up a faded thumb.
      lastPixels_ = target->position().pixels();
      viewListener_ = target->addScrollListener(
          [this] {
            if (!bound_) return;
            const double pixels = bound_->position().pixels();
            const bool scrolled = pixels != lastPixels_;
            lastPixels_ = pixels;
            bar_->sync(scrolled);
          },
          this);
    }
  }
  bar_->setVisible(bound_ != nullptr);
  if (bound_) bar_->sync(false);
}

void Scrollbar::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
  // Retries the search, as the child's scroll view may not have existed when the constructor ran.
  if (!bound_) bind();
  if (bound_) bar_->sync(false);
}

void Scrollbar::dependenciesChanged() {
  View::dependenciesChanged();
  if (options_.ownsBar) installOwnBar();
  syncOptions();
  bind();
}

FloatingScrollbar::FloatingScrollbar(QWidget* child, ScrollController* controller, HintBuilder hint, bool alwaysShowThumb,
                                     QWidget* parent)
    : Scrollbar(child, Options{controller, alwaysShowThumb, std::nullopt, {}, true}, parent) {
  // Set in the body because the overlay is created by the base constructor.
  bar()->setScrubHint(std::move(hint));
}

}  // namespace quorvex::ui
