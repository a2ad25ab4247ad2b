/*
 * Draws one banner and runs its motion on three controllers: drop_ goes to 1 on entry and back to
 * 0 on exit, drag_ holds the vertical offset in pixels, and fade_ dims a stacked banner as it
 * leaves. The view does not choose its own place: it signals onMotion_ when drop_ or drag_ changes
 * and is placed through placePanel. Mouse input turns into a drag or a tap, whose outcome goes out
 * through reports_. Turning the visible flag off starts the exit, which ends in a single removed
 * report. generation_ numbers the motions of a controller, so an interrupted spring cannot land
 * its old target later.
 */
#include "app/ui_toolkit/banners/banner_view.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// Controllers need finite bounds; these are far beyond any offset.
constexpr double kFar = 1e9;
constexpr Duration kExit = std::chrono::milliseconds(170);
// Mass 1, stiffness 256, damping 27.2 (a damping ratio of 0.85).
const SpringDescription kSettleSpring{1.0, 256.0, 27.2};
constexpr double kPadX = 18, kPadY = 12;
constexpr double kRadius = 24;
// Vertical release speed, negative upwards: at -700 or faster the banner goes, however short the
// drag was.
constexpr double kFlingDismiss = -700;

// The spring overshoots its target (damping ratio under 1) and a drag is a pixel offset, so
// neither drop_ nor drag_ can be held to a narrow range.
AnimationController::Options unbounded(double value) {
  AnimationController::Options o;
  o.value = value;
  o.lowerBound = -kFar;
  o.upperBound = kFar;
  return o;
}

// Lays its one child out at its rect inset by the shadow margin.
class BannerFrame : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget* inner = nullptr;

 protected:
  // Takes back the margin that placePanel adds: a view of 424 x 76 gives a panel of 400 x 52 at
  // (12, 12).
  void resizeEvent(QResizeEvent*) override {
    if (inner) inner->setGeometry(rect().adjusted(int(Banner::kShadowMargin), int(Banner::kShadowMargin),
                                                  -int(Banner::kShadowMargin), -int(Banner::kShadowMargin)));
  }
};

}  // namespace

std::optional<Color> bannerFillOf(BannerLevel level, const ColorScheme& scheme) {
  switch (level) {
    case BannerLevel::info: return std::nullopt;
    case BannerLevel::success: return scheme.successContainer();
    case BannerLevel::warning: return scheme.warningContainer();
    case BannerLevel::error: return scheme.errorContainer;
  }
  // Reached only by a value outside the enumerators, which is then treated like info.
  return std::nullopt;
}

Color bannerContentOf(BannerLevel level, const ColorScheme& scheme) {
  switch (level) {
    case BannerLevel::info: return scheme.onSurface;
    case BannerLevel::success: return scheme.onSuccessContainer();
    case BannerLevel::warning: return scheme.onWarningContainer();
    case BannerLevel::error: return scheme.onErrorContainer;
  }
  return scheme.onSurface;
}

// Starts at 0.55 of the finger's travel and stiffens from there: 40 pixels move the banner about
// 14, 80 about 21.
double bannerPullDown(double travel) { return 40.0 * (1.0 - 1.0 / (1.0 + travel * 0.55 / 40.0)); }

// Half the way from the resting place to fully above the top edge: inset 8 and height 52 give -30.
// Without a layout yet, the minimum height stands in.
double bannerDismissThreshold(double topInset, std::optional<double> height) {
  return -(topInset + height.value_or(Banner::kMinHeight)) / 2.0;
}

// With inset 8, height 52 and no drag, drop 0 gives -52 (just above the edge), 0.5 gives -22 and 1
// gives 8. The drag adds to this in full at any stage of the drop.
double singleBannerTop(double topInset, double drop, double drag, double height) {
  return topInset * drop + drag + (drop - 1.0) * height;
}

// The message text: subheadline, emphasised, at most three lines.
class BannerContent : public View {
 public:
  BannerContent(QString text, BannerLevel level, QWidget* parent) : View(parent), text_(std::move(text)), level_(level) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
  }
  // Text 20 high gives the minimum of 52, text 60 high gives 84 with its padding.
  QSizeF measure(const BoxConstraints& c) const override {
    auto painter = layoutFor(c.maxWidth);
    const double h = std::max(Banner::kMinHeight, painter->size().height() + 2 * kPadY);
    return c.constrain(QSizeF(c.maxWidth, h));
  }

 protected:
  void dependenciesChanged() override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    auto painter = layoutFor(width());
    const double top = (height() - painter->size().height()) / 2;
    painter->paint(&p, QPointF(kPadX, top));
  }

 private:
  // Laid out afresh for each measure and paint, so both wrap alike at the same width and follow
  // the current theme and text scale. A width of 400 leaves 364 for the text; one under 36 leaves
  // 0.
  std::unique_ptr<TextPainter> layoutFor(double width) const {
    auto* self = const_cast<BannerContent*>(this);
    TextStyle style = textStyleOf(self, AppTextStyle::subheadline, true);
    style.color = bannerContentOf(level_, *Theme::of(self)->colorScheme());
    auto painter = std::make_unique<TextPainter>(emojiRunsOf(text_, style, EmojiFont::of(self).get()), 3,
                                                 mediaSettingsOf(self).textScale);
    painter->layout(std::max(0.0, (std::isfinite(width) ? width : 556.0) - 2 * kPadX));
    return painter;
  }
  QString text_;
  BannerLevel level_;
};

Banner::Banner(const BannerMessage& message, bool visible, bool stacked, bool glass, BannerReports reports,
               QWidget* parent)
    : View(parent),
      id_(message.id),
      text_(message.text),
      level_(message.level),
      visible_(visible),
      stacked_(stacked),
      glass_(glass),
      reports_(std::move(reports)),
      drop_(this, unbounded(0)),
      drag_(this, unbounded(0)),
      fade_(this, [] {
        AnimationController::Options o;
        o.value = 1;
        o.duration = kExit;
        return o;
      }()) {
  setAttribute(Qt::WA_TransparentForMouseEvents, !visible_);
  buildPanel();
  drop_.addListener([this] { motion(); }, this);
  drag_.addListener([this] { motion(); }, this);
  if (visible_) {
    settle(drop_, 0, 1);
  } else {
    // Hidden before it was ever shown: it goes after the frame.
    FrameScheduler::instance().addPostFrameCallback(
        [this](Duration) {
          // The flag may have changed, or an exit been reported, before the frame was over;
          // exited_ keeps removed to one report.
          if (!visible_ && !exited_) {
            exited_ = true;
            if (reports_.removed) reports_.removed();
          }
        },
        this);
  }
}

Banner::~Banner() = default;

// Runs at construction and again on each theme change. The controllers and panelRect_ live outside
// the widgets built here, so a rebuild in mid-motion carries on from the same offset and opacity.
void Banner::buildPanel() {
  delete frame_;
  auto* holder = new BannerFrame(this);
  QWidget* outer = holder;
  if (stacked_) {
    auto* fade = new LiquidGlassFade(this);
    fade->setOpacity(&fade_);
    fade->setChild(holder);
    outer = fade;
  }
  frame_ = outer;
  // Mouse events pass the whole tree by and reach the Banner, whose press handler tells the panel
  // from its shadow margin.
  frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  const ColorScheme& scheme = *Theme::of(this)->colorScheme();
  // Panels sit on the block level in dark schemes, on cards in light ones.
  const SurfaceLevel level = scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card;
  content_ = new BannerContent(text_, level_, nullptr);
  const std::optional<Color> fill = bannerFillOf(level_, scheme);
  if (glass_) {
    auto* pane = new LiquidGlass(holder);
    pane->setGlassStyle(LiquidGlassStyle::banner(scheme, fill));
    pane->setBorderRadius(CornerRadii{kRadius, kRadius, kRadius, kRadius});
    pane->setShadows({BoxShadow{scheme.shadow.withAlpha(0.04), QPointF(0, 2), 10, 0}});
    new SurfaceScope(pane, level);
    pane->setChild(content_);
    panel_ = pane;
  } else {
    auto* surface = new Surface(holder);
    new SurfaceScope(surface, level);
    surface->setColor(fill.value_or(colorOf(level, scheme)));
    surface->setShape(RoundedSuperellipseBorder{CornerRadii{kRadius, kRadius, kRadius, kRadius}});
    surface->setElevation(3);
    surface->setShadowColor(scheme.shadow.withAlpha(0.6));
    surface->setAbsorbsHits(true);
    surface->setChild(content_);
    panel_ = surface;
  }
  panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Must be set before the frame gets its geometry: the holder's resize sizes the panel, and does
  // nothing while inner is null.
  holder->inner = panel_;
  frame_->setGeometry(rect());
  // Qt leaves a child hidden when it is added to a parent already on screen, as happens in a
  // rebuild.
  frame_->show();
}

void Banner::dependenciesChanged() {
  // The look follows the theme; rebuild the panel with the new scheme.
  buildPanel();
  View::dependenciesChanged();
}

double Banner::panelHeightFor(double width) const {
  return content_ ? content_->measure(BoxConstraints{width, width, 0, BoxConstraints::kInfinity}).height() : kMinHeight;
}

// `rect` is in the parent's coordinates. The view itself is rounded to whole pixels, while
// panelRect_ keeps the exact values for hit testing and laidOut_ the height for the dismiss
// threshold.
void Banner::placePanel(const QRectF& rect) {
  panelRect_ = rect;
  laidOut_ = rect.height();
  const QRectF outer = rect.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
  setGeometry(outer.toRect());
}

void Banner::layoutChildren() { if (frame_) frame_->setGeometry(rect()); }

// A repeated value does nothing, so one hiding starts one exit.
void Banner::setVisibleFlag(bool visible) {
  if (visible == visible_) return;
  const bool was = visible_;
  visible_ = visible;
  setAttribute(Qt::WA_TransparentForMouseEvents, !visible_);
  if (was && !visible_) exit();
}

void Banner::setTapReport(std::function<void()> tapped) { reports_.tapped = std::move(tapped); }

void Banner::motion() {
  // Empty during construction, where the entry spring already sets values.
  if (onMotion_) onMotion_();
}

// Springs the controller from `from` to `to`, starting at `velocity`. The number taken here marks
// this motion as the current one; whoever interrupts it must raise the number.
void Banner::settle(AnimationController& controller, double from, double to, double velocity) {
  const int gen = ++generation_[&controller];
  controller.setValue(from);
  controller.animateWith(std::make_shared<SpringSimulation>(kSettleSpring, from, to, velocity, Tolerance{}, true));
  if (!controller.isAnimating()) {
    controller.setValue(to);
    return;
  }
  // The spring ends within its tolerance; the value then lands exactly.
  auto id = std::make_shared<int>(0);
  *id = controller.addStatusListener(
      [this, &controller, to, id, gen](AnimationStatus) {
        if (controller.isAnimating()) return;
        // The id is shared because it is known only after the listener has been added.
        controller.removeStatusListener(*id);
        // Another motion took the controller over meanwhile: leave it be.
        if (generation_[&controller] == gen) controller.setValue(to);
      },
      this);
}

void Banner::exit() {
  // The entry spring's listener may still be attached to drop_; without a new number it would set
  // drop_ back to 1 when the exit ends.
  ++generation_[&drop_];
  ++generation_[&drag_];
  drag_.stop();
  if (stacked_) fade_.animateTo(0, motionDuration(this, kExit), Curves::easeIn());
  drop_.animateTo(0, motionDuration(this, kExit), Curves::easeIn());
  // If no animation is running now, there may be no status change to wait for.
  if (!drop_.isAnimating()) {
    finishExit();
    return;
  }
  drop_.addStatusListener(
      [this](AnimationStatus) {
        if (!drop_.isAnimating()) finishExit();
      },
      this);
}

void Banner::finishExit() {
  if (exited_) return;
  // Set before the report, so a call that comes back in here cannot report twice.
  exited_ = true;
  if (reports_.removed) reports_.removed();  // may delete this view later, never now
}

void Banner::dragStart() {
  if (!visible_) return;
  dragging_ = true;
  accumulator_ = drag_.value();
  // Raised before the stop: otherwise the settle listener could land the offset on 0 under the
  // finger.
  ++generation_[&drag_];
  drag_.stop();
  if (reports_.draggingChanged) reports_.draggingChanged(true);
}

void Banner::dragUpdate(double dy) {
  if (!dragging_) return;
  // Keeps the raw travel, not the banded offset: from rest, 80 down shows about 21, and 80 back up
  // returns exactly to 0. Upward travel is followed one to one.
  accumulator_ += std::isfinite(dy) ? dy : 0.0;
  drag_.setValue(accumulator_ > 0 ? bannerPullDown(accumulator_) : accumulator_);
}

void Banner::dragEnd(double velocity) {
  if (!dragging_) return;
  dragging_ = false;
  const double v = std::isfinite(velocity) ? velocity : 0.0;
  // Both must hold for the banner to stay. With a threshold of -30, a slow release at -20 springs
  // back, while one at -35, or at -20 with speed -900, dismisses.
  if (v > kFlingDismiss && drag_.value() > bannerDismissThreshold(topInset_, laidOut_)) {
    if (reports_.draggingChanged) reports_.draggingChanged(false);
    // The release speed is passed on, so the spring continues the finger's movement.
    settle(drag_, drag_.value(), 0, v);
    return;
  }
  if (reports_.dismissed) reports_.dismissed();
}

void Banner::tapped() {
  // A banner on its way out no longer answers taps.
  if (visible_ && reports_.tapped) reports_.tapped();
}

void Banner::mousePressEvent(QMouseEvent* event) {
  // From view to parent to panel coordinates: with the view at y -4 and the panel at 8, a press at
  // 5 gives -7, in the shadow margin, and is left to the parent.
  const QPointF inPanel = event->position() + QPointF(geometry().topLeft()) - panelRect_.topLeft();
  if (event->button() != Qt::LeftButton || !QRectF(QPointF(0, 0), panelRect_.size()).contains(inPanel)) {
    event->ignore();
    return;
  }
  // Global, because the view moves with the drag and local positions would shift along with it.
  pressAt_ = event->globalPosition();
  mouseDragging_ = false;
  velocity_.reset();
  velocity_.addPosition(FrameScheduler::instance().clock().now(), event->globalPosition());
  event->accept();
}

void Banner::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  const QPointF at = event->globalPosition();
  velocity_.addPosition(FrameScheduler::instance().clock().now(), at);
  if (!mouseDragging_) {
    if (std::abs(at.y() - pressAt_->y()) < 2) return;  // the mouse's pan slop
    mouseDragging_ = true;
    dragStart();
  }
  // pressAt_ is still the press point on the first step, so the travel within the slop is not
  // lost; after that it is the previous position.
  dragUpdate(at.y() - pressAt_->y());
  pressAt_ = at;
}

void Banner::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  pressAt_.reset();
  if (mouseDragging_) {
    mouseDragging_ = false;
    dragEnd(velocity_.velocity().y());
  } else if (event->button() == Qt::LeftButton) {
    tapped();
  }
}

}  // namespace quorvex::ui
