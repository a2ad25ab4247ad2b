#include "app/ui_toolkit/indicators/skeleton.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/indicator_accessibility.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

std::function<qint64()>& skeletonClockSource() {
  static std::function<qint64()> source;
  return source;
}

double skeletonSaneExtent(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

Duration skeletonFrameTime() {
  const FrameScheduler& s = FrameScheduler::instance();
  return s.schedulerPhase() == SchedulerPhase::idle ? FrameScheduler::instance().clock().now()
                                                    : s.currentFrameTimeStamp();
}

// Read without registering a dependency (measuring must not change state).
TextStyle ambientTextStyle(const QWidget* context) {
  if (const auto s = Scope<TextStyle>::maybeOf(context)) return *s;
  return Theme::peek(context)->bodyTextStyle();
}

double ambientTextScale(const QWidget* context) {
  const auto media = Scope<MediaSettings>::maybeOf(context);
  const double scale = media ? media->textScale : 1.0;
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

}  // namespace

double skeletonPulse(double t) { return 0.75 + 0.25 * std::cos(2 * std::numbers::pi * t); }

double skeletonPhaseAt(qint64 epochMs) {
  const qint64 loop = 1600;
  const qint64 m = ((epochMs % loop) + loop) % loop;
  return static_cast<double>(m) / static_cast<double>(loop);
}

qint64 skeletonWallClockMs() {
  const auto& source = skeletonClockSource();
  return source ? source() : QDateTime::currentMSecsSinceEpoch();
}

void setSkeletonWallClock(std::function<qint64()> clock) { skeletonClockSource() = std::move(clock); }

SkeletonPill::SkeletonPill(double width, double height, QWidget* parent)
    : View(parent),
      width_(skeletonSaneExtent(width)),
      height_(skeletonSaneExtent(height)),
      ticker_([this](Duration) { tick(); }, this) {
  installIndicatorAccessibility();
  setAttribute(Qt::WA_NoSystemBackground);
  QObject::connect(&MotionSettings::instance(), &MotionSettings::changed, this, [this] { refresh(); });
  anchorPhase_ = skeletonPhaseAt(skeletonWallClockMs());
  anchor_ = skeletonFrameTime();
  phase_ = anchorPhase_;
  ticker_.setMuted(true);  // until shown
  ticker_.setLooping(true);
  refresh();
}

SkeletonPill::~SkeletonPill() { ticker_.stop(); }

void SkeletonPill::setExtent(double width, double height) {
  width = skeletonSaneExtent(width);
  height = skeletonSaneExtent(height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  updateGeometry();
  update();
}

double SkeletonPill::opacity() const { return reduced_ ? 1.0 : skeletonPulse(phase_); }

// The pulse in 32 steps of opacity: a placeholder's fill differs from what
// lies under it by a few dozen levels at most, so a step moves a pixel by
// under one level, and each step is a repaint.
QColor SkeletonPill::paintedColor() const {
  const double stepped = std::round(opacity() * 32.0) / 32.0;
  return fill_.withAlpha(fill_.alpha * stepped).toQColor();
}

double SkeletonPill::phaseAt(Duration frameTime) const {
  const double run = std::chrono::duration<double>(frameTime - anchor_).count() /
                     std::chrono::duration<double>(kSkeletonLoop).count();
  const double p = anchorPhase_ + run;
  return p - std::floor(p);
}

QSizeF SkeletonPill::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(width_, height_));
}

void SkeletonPill::paintEvent(QPaintEvent*) {
  const QRectF r(rect());
  if (r.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(paintedColor());
  // The shape only changes with the size; the pulse repaints it often.
  if (shapeSize_ != r.size()) {
    shape_ = roundedSuperellipsePath(r, AppRadius::all(1000));
    shapeSize_ = r.size();
  }
  p.drawPath(shape_);
}

void SkeletonPill::dependenciesChanged() { refresh(); }

void SkeletonPill::showEvent(QShowEvent* event) {
  ticker_.setMuted(false);
  tick();
  View::showEvent(event);
}

void SkeletonPill::hideEvent(QHideEvent* event) {
  ticker_.setMuted(true);
  View::hideEvent(event);
}

void SkeletonPill::tick() {
  if (!ticker_.isActive()) return;
  const double phase = phaseAt(skeletonFrameTime());
  if (phase == phase_) return;
  const QColor before = paintedColor();
  phase_ = phase;
  // Most frames of the slow pulse land on the same step.
  if (paintedColor() != before) update();
}

void SkeletonPill::refresh() {
  const bool reduced = mediaSettingsOf(this).disableAnimations;
  const Color fill = colorScheme(this)->surfaceContainerHighest;
  if (reduced && ticker_.isActive()) {
    ticker_.stop();
  } else if (!reduced && !ticker_.isActive()) {
    // Runs on from where it stood.
    anchorPhase_ = phase_;
    anchor_ = skeletonFrameTime();
    ticker_.start();
  }
  if (reduced == reduced_ && fill == fill_) return;
  reduced_ = reduced;
  fill_ = fill;
  update();
}

SkeletonText::SkeletonText(double width, std::optional<TextStyle> style, QWidget* parent)
    : View(parent), width_(skeletonSaneExtent(width)), style_(std::move(style)) {
  installIndicatorAccessibility();
  setAttribute(Qt::WA_NoSystemBackground);
  pill_ = new SkeletonPill(width_, pillHeight(), this);
  dependenciesChanged();
}

TextStyle SkeletonText::effectiveStyle() const {
  const TextStyle ambient = ambientTextStyle(this);
  return style_ ? ambient.merge(*style_) : ambient;
}

double SkeletonText::lineHeight() const {
  TextStyle style = effectiveStyle();
  const double scale = ambientTextScale(this);
  if (!line_ || !(line_->style == style) || line_->scale != scale) {
    TextPainter line({TextRun{QStringLiteral(" "), style}}, 1, scale);
    line.layout();
    line_ = KeptLine{std::move(style), scale, line.size().height()};
  }
  return line_->height;
}

double SkeletonText::pillHeight() const {
  return effectiveStyle().fontSize.value_or(14.0) * ambientTextScale(this);
}

QSizeF SkeletonText::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(width_, lineHeight()));
}

void SkeletonText::layoutChildren() { placePill(); }

void SkeletonText::dependenciesChanged() {
  // Follow the default text style and the text scale.
  (void)DefaultTextStyle::of(this);
  (void)mediaSettingsOf(this);
  updateGeometry();
  placePill();
}

void SkeletonText::placePill() {
  const double h = pillHeight();
  pill_->setExtent(width(), h);
  pill_->setGeometry(QRectF(0, (height() - h) / 2, width(), h).toRect());
}

}  // namespace quorvex::ui
