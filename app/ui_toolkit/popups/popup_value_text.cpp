/*
 * Draws a one-line label that cross-fades between values. setValue() marks the newest entry as
 * outgoing and appends an incoming one, each with its own controller, while size_ moves the label
 * from its old size to the new text's. Controller ticks request a repaint or new geometry, and
 * measure() and paintEvent() then read the current values. The last entry is the current value, so
 * entries_ is never empty; prune() drops outgoing entries whose animation has ended.
 */
#include "app/ui_toolkit/popups/popup_value_text.h"

#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// Controller values up to 0.3 give opacity 0, so the new text stays hidden at first; 0.65 is
// halfway through the interval, (0.65 − 0.3) / 0.7 = 0.5, before easing.
const CurvePtr& switchInCurve() {
  static const CurvePtr c = std::make_shared<Interval>(0.3, 1.0, Curves::easeOut());
  return c;
}
// An outgoing controller runs down towards 0, so its text is already invisible once the value
// falls to 0.6.
const CurvePtr& switchOutCurve() {
  static const CurvePtr c = std::make_shared<Interval>(0.6, 1.0, Curves::easeIn());
  return c;
}

}  // namespace

PopupValueText::PopupValueText(QString value, QWidget* parent)
    : View(parent), size_(std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0})) {
  auto e = std::make_unique<Entry>();
  e->text = std::move(value);
  e->animation = std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0});
  e->animation->addListener([this] { update(); }, this);
  entries_.push_back(std::move(e));
  size_->addListener([this] {
    updateGeometry();
    update();
  }, this);
}

PopupValueText::~PopupValueText() = default;

const QString& PopupValueText::value() const { return entries_.back()->text; }

QSizeF PopupValueText::textSize(const QString& text) const {
  TextPainter t({TextRun{text, DefaultTextStyle::of(const_cast<PopupValueText*>(this))}}, 1,
                mediaSettingsOf(const_cast<PopupValueText*>(this)).textScale);
  t.layout();
  return t.size();
}

double PopupValueText::opacityOf(const Entry& e) const {
  const double t = std::clamp(e.animation->value(), 0.0, 1.0);
  return (e.outgoing ? switchOutCurve() : switchInCurve())->transform(t);
}

QSizeF PopupValueText::animatedSize() const {
  const QSizeF to = textSize(value());
  const double t = std::clamp(size_->value(), 0.0, 1.0);
  // At rest sizeFrom_ is not read; before the first change it has not been set.
  if (t >= 1) return to;
  const double e = Curves::easeOutCubic()->transform(t);
  return QSizeF(sizeFrom_.width() + (to.width() - sizeFrom_.width()) * e,
                sizeFrom_.height() + (to.height() - sizeFrom_.height()) * e);
}

void PopupValueText::setValue(QString value) {
  if (value == this->value()) return;
  const Duration d = motionDuration(this, kSwitch);
  // Must come before the new entry is appended and size_ restarts: animatedSize() aims at the last
  // entry's text, and a change made mid-animation has to continue from the size reached so far.
  sizeFrom_ = animatedSize();
  // The reference survives the push_back below because the vector holds pointers, so a
  // reallocation does not move the entry.
  Entry& old = *entries_.back();
  old.outgoing = true;
  auto e = std::make_unique<Entry>();
  e->text = std::move(value);
  e->animation = std::make_unique<AnimationController>(this, AnimationController::Options{.value = 0.0});
  e->animation->addListener([this] { update(); }, this);
  Entry* incoming = e.get();
  entries_.push_back(std::move(e));
  if (d <= Duration{0}) {
    incoming->animation->setValue(1.0);
    size_->setValue(1.0);
    prune();
    return;
  }
  // A text that has faded out goes after the frame, never inside its own
  // controller's callback.
  old.animation->addStatusListener([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed) FrameScheduler::instance().scheduleMicrotask([this] { prune(); }, this);
  }, this);
  old.animation->animateBack(0.0, d);
  incoming->animation->animateTo(1.0, d);
  size_->setValue(0.0);
  size_->animateTo(1.0, d);
  updateGeometry();
  update();
}

void PopupValueText::prune() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) {
                                  return e->outgoing && (e->animation->isDismissed() || !e->animation->isAnimating());
                                }),
                 entries_.end());
  update();
}

std::vector<PopupValueText::Shown> PopupValueText::shown() const {
  std::vector<Shown> out;
  for (const auto& e : entries_) out.push_back({e->text, opacityOf(*e), e->outgoing});
  return out;
}

QSizeF PopupValueText::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(animatedSize());
}

void PopupValueText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const TextStyle style = DefaultTextStyle::of(this);
  const double scale = mediaSettingsOf(this).textScale;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (const auto& e : entries_) {
    const double opacity = opacityOf(*e);
    if (opacity <= 0) continue;
    TextPainter t({TextRun{e->text, style}}, 1, scale);
    // The incoming text gets the label's width; outgoing ones their own.
    t.layout(e->outgoing ? BoxConstraints::kInfinity : std::max(0.0, static_cast<double>(width())));
    // In a left-to-right label 40 wide, an outgoing text 60 wide starts at x = 40 − 60 = −20,
    // which keeps its right edge at 40.
    const QSizeF s = t.size();
    // Anchored at the end edge, centred vertically; no clipping.
    const QPointF at(rtl ? 0.0 : width() - s.width(), (height() - s.height()) / 2);
    // Opacity 0.5 gives sigma 2 and a padding of 6; above opacity 0.975 sigma is under 0.1 and the
    // text is drawn directly, without a temporary image.
    const double sigma = (1 - opacity) * 4;
    p.save();
    p.setOpacity(opacity);
    if (sigma < 0.1) {
      t.paint(&p, at);
    } else {
      const qreal dpr = devicePixelRatioF();
      const double pad = std::ceil(3 * sigma);
      QImage img((s + QSizeF(2 * pad, 2 * pad)).toSize() * dpr, QImage::Format_ARGB32_Premultiplied);
      img.setDevicePixelRatio(dpr);
      img.fill(Qt::transparent);
      {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        t.paint(&ip, QPointF(pad, pad));
      }
      // The image is in device pixels, so the logical sigma is scaled by the pixel ratio.
      glassGaussianBlur(img, sigma * dpr);
      p.drawImage(at - QPointF(pad, pad), img);
    }
    p.restore();
  }
}

}  // namespace quorvex::ui
