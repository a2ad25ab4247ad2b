/*
 * Draws a popup growing out of its anchor and flowing back into it, as two joined shapes: a body
 * that becomes the card and a droplet that carries the anchor's image. The geometry functions turn
 * seconds into rectangles and radii without keeping state, and the widget feeds them from the
 * route's animation. While the morph runs, an effect mutes the real content and a captured image
 * stands in for it; at value 1 the content paints itself again. Entering reverse freezes the
 * current frame, so a popup closed halfway returns from where it was.
 */
#include "app/ui_toolkit/popups/popup_morph.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_rim.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/goo/liquid_glass_goo.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/theme.h"

#include <QGraphicsEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// Suppresses the content's own paint while the morph paints its image;
// lets it through for the morph's own capture.
class MorphHideEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  // True only during captureContent(); otherwise the effect draws nothing, so the content stays a
  // visible widget that leaves no pixels.
  bool pass = false;

 protected:
  void draw(QPainter* painter) override {
    if (pass) drawSource(painter);
  }
};

namespace {

// t is not clamped: springs that overshoot carry the result past b, which gives the morph its
// bounce.
double lerpD(double a, double b, double t) { return a + (b - a) * t; }
QPointF lerpP(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Zero gives 0 rather than a direction, so bounces vanish when the anchor and card centres are
// level.
double signOf(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
QRectF centred(QPointF c, double w, double h) { return QRectF(c.x() - w / 2, c.y() - h / 2, w, h); }

// Created once, only ever evaluated at a time.
const SpringSimulation& openSpring() {
  // Runs from 0 to 1 starting at rest. Damping is below critical (30.16 against 2 * sqrt(400) =
  // 40), so the value briefly passes 1; users that need a fraction clamp it.
  static const SpringSimulation s(SpringDescription{1, 400, 30.16}, 0, 1, 0);
  return s;
}
// Runs down from 1 to 0, scaling the extra corner radius that keeps the young card round.
const SpringSimulation& cornerSpring() {
  static const SpringSimulation s(SpringDescription{1, 324, 27}, 1, 0, 0);
  return s;
}
// Drives the way back, 0 at the card and 1 at the anchor, also with a slight overshoot.
const SpringSimulation& returnSpring() {
  static const SpringSimulation s(SpringDescription{1, 165, 20.55237212586421}, 0, 1, 0);
  return s;
}

double easeOutAt(double t) { return Curves::easeOut()->transform(clamp01(t)); }
double easeInAt(double t) { return Curves::easeIn()->transform(clamp01(t)); }
double easeInOutAt(double t) { return Curves::easeInOut()->transform(clamp01(t)); }

// Points go through the steps from last to first: the content's centre moves to the origin, is
// scaled, then lands on the centre of rect. Centres therefore match even when the proportions
// differ.
QTransform contentTransform(const QRectF& rect, double scale, const QRectF& content) {
  return QTransform()
      .translate(rect.center().x(), rect.center().y())
      .scale(scale, scale)
      .translate(-content.center().x(), -content.center().y());
}

}  // namespace

// A single bump that is 0 at t = 0, peaks at exactly 1 when t = T and then decays; a larger k
// makes it narrower. With k = 3.3 it is back to about 0.36 at t = 2T. Times or peaks that are not
// positive give 0, which also avoids dividing by zero.
double popupPulse(double t, double T, double k) {
  if (!(t > 0) || !(T > 0)) return 0;
  const double u = t / T;
  return std::pow(u, k) * std::exp((1 - u) * k);
}

// A bare anchor gets a margin to form a droplet around it: 20 x 20 becomes 44 x 32. popupGlyphIn()
// takes the same margin out again for the image.
QRectF popupDropAnchor(const QRectF& localAnchor, bool bare) {
  return bare ? localAnchor.adjusted(-12, -6, 12, 6) : localAnchor;
}

// How far a rectangle is longer than a square, on its long axis only: 44 x 32 gives (12, 0). Added
// to a shrunken round body, it keeps the anchor's elongated form.
QSizeF popupBeyondRound(const QRectF& r) {
  return QSizeF(std::max(0.0, r.width() - r.height()), std::max(0.0, r.height() - r.width()));
}

// Keeps the image at the share of the droplet that the anchor had of the drop anchor, per axis: 20
// of 44 wide stays 45% at any droplet size. An axis without extent uses the whole droplet.
QRectF popupGlyphIn(const QRectF& droplet, const QRectF& localAnchor, const QRectF& dropAnchor) {
  const double fx = dropAnchor.width() > 0 ? localAnchor.width() / dropAnchor.width() : 1;
  const double fy = dropAnchor.height() > 0 ? localAnchor.height() / dropAnchor.height() : 1;
  return centred(droplet.center(), droplet.width() * fx, droplet.height() * fy);
}

// D is the drop anchor and target the full card, in the same coordinates; t is seconds since
// opening. The droplet is set only with hasSource, and callers take its absence as a plain card.
PopupOpening popupOpeningOf(const QRectF& D, const QRectF& target, double t, bool hasSource) {
  const double a = openSpring().x(t);
  const double shortest = std::min(D.width(), D.height());
  // Scales the card so that it starts at 0.41 of the anchor's shorter side. For D = 44 x 32 and a
  // target 250 wide, k starts at 13.12 / 250 = 0.052, and the body is 13.12 + 12 = 25.12 wide.
  const double k = lerpD(target.width() > 0 ? shortest * 0.41 / target.width() : 1, 1, a);
  // The height starts out equal to the width, so the body begins round whatever the card's
  // proportions, and reaches the card's own height as a nears 1.
  const double hb = lerpD(target.width(), target.height(), a);
  double g = 0;
  if (hasSource) {
    const double dy = target.center().y() - D.center().y();
    const double ady = std::abs(dy);
    // A push toward the card that peaks at 0.098 s and dies away. With the centres 150 apart it
    // reaches 23 + 18.6 = 41.6; under 30 apart the fixed part shrinks in proportion.
    g = signOf(dy) * (std::min(1.0, ady / 30) * 23 + 0.124 * ady) * popupPulse(t, 0.098, 3.3);
  }
  const QSizeF extra = popupBeyondRound(D) * clamp01(1 - a);
  const QPointF c = lerpP(D.center(), target.center(), a) + QPointF(0, g);
  const double w = std::max(0.0, target.width() * k + extra.width());
  const double h = std::max(0.0, hb * k + extra.height());
  // The corner spring waits 0.07 s, so the body stays fully round while it leaves the anchor.
  const double q = cornerSpring().x(std::max(0.0, t - 0.07));
  PopupOpening o;
  o.rect = centred(c, w, h);
  o.progress = a;
  // Half the height wins at first, giving a round body; as q falls to 0 the limit becomes 24, the
  // open card's radius. Multiplying by k keeps the corners in step with the scaled card.
  o.radius = std::max(0.0, std::min(hb / 2, 0.48 * target.width() * q + 24) * k);
  if (hasSource) {
    const double s = lerpD(1, 0.25, a);
    // Half of the droplet's final quarter size plus the neck and 8 more, so that a droplet resting
    // at the inset edge still lies well inside the card.
    const double in = std::max(D.width(), D.height()) * 0.25 / 2 + kPopupNeck + 8;
    const QRectF shrunk = target.adjusted(in, in, -in, -in);
    const QPointF p = lerpP(D.center(), target.center(), 0.25);
    // The droplet heads a quarter of the way to the card's centre, held inside the inset card. A
    // card too small for the inset gives a negative size, and std::clamp requires low <= high, so
    // the centre is used instead.
    const QPointF aim = shrunk.width() < 0 || shrunk.height() < 0
                            ? target.center()
                            : QPointF(std::clamp(p.x(), shrunk.left(), shrunk.right()),
                                      std::clamp(p.y(), shrunk.top(), shrunk.bottom()));
    o.droplet = centred(lerpP(D.center(), aim, a), D.width() * s, D.height() * s);
  }
  return o;
}

// D is the drop anchor, A the card to leave from and x seconds since closing began. With a closing
// frame, the opening is recomputed at that moment and its rectangle, radius and droplet become the
// start, so there is no jump; without one the start is the whole card with radius 24.
PopupReturn popupReturnOf(const QRectF& D, const QRectF& A, const std::optional<PopupMorphFrame>& closingFrame,
                          double x) {
  std::optional<PopupOpening> s0;
  if (closingFrame) s0 = popupOpeningOf(D, A, closingFrame->seconds, true);
  const QRectF B = s0 ? s0->rect : A;
  const double r0 = s0 ? s0->radius : 24;
  const QRectF dropStart = s0 && s0->droplet ? *s0->droplet
                                             : centred(lerpP(D.center(), B.center(), 0.25), D.width() * 0.25,
                                                       D.height() * 0.25);
  const double e1 = easeInAt((x - 0.4) / 0.1);
  double d = returnSpring().x(x);
  // Between 0.4 s and 0.5 s the spring's remaining error is eased away, so d is exactly 1 from 0.5
  // s on: an error of 0.02 is 0.01 when e1 is 0.5.
  d = (d - 1) * (1 - e1) + 1;
  const double dy = B.center().y() - D.center().y();
  const double sgn = signOf(dy);
  const double ady = std::abs(dy);
  // The body first swings away from the anchor and the droplet, later and longer, the opposite
  // way, which stretches the neck. The caps are reached at about 105 and 76 of vertical distance.
  const double bodyBounce = std::min(22.0, 0.21 * ady) * popupPulse(x, 0.072, 2.4);
  const double dropBounce = std::min(19.0, 0.25 * ady) * popupPulse(x, 0.176, 4.9);

  const double longestB = std::max(B.width(), B.height());
  const double k = lerpD(1, longestB > 0 ? std::min(D.width(), D.height()) * 0.41 / longestB : 1, d);
  const QSizeF extra = popupBeyondRound(D) * clamp01(d);
  const QPointF bc = lerpP(B.center(), D.center(), d) + QPointF(0, bodyBounce * sgn * (1 - e1));
  PopupReturn r;
  r.start = B;
  r.body = centred(bc, std::max(0.0, B.width() * k + extra.width()),
                   std::max(0.0, lerpD(B.height(), B.width(), d) * k + extra.height()));
  r.radius = std::max(0.0, lerpD(r0, B.width() / 2, d) * k);
  const QPointF dc = lerpP(dropStart.center(), D.center(), d) - QPointF(0, sgn * dropBounce * (1 - e1));
  r.droplet = centred(dc, lerpD(dropStart.width(), D.width(), d), lerpD(dropStart.height(), D.height(), d));
  // Runs from 0 to 1 between 60% and 90% of the dismissal. It thins the neck here and, in
  // paintReturn(), moves the blur to the regular style and fades bare glass.
  r.t2 = easeInOutAt((clamp01(x / kPopupDismissSeconds) - 0.6) / 0.3);
  r.neck = std::min(1.0, x / 0.05) * kPopupNeck * (1 - r.t2);
  r.d = d;
  const double l = s0 ? clamp01(s0->progress) : 1;
  // The content is gone after 0.1 s, starting from the opacity it had when closing began rather
  // than from 1.
  r.content = l * (1 - easeOutAt(x / 0.1));
  r.n = clamp01(1 - d);
  return r;
}

// ---- the view ----

PopupMorph::PopupMorph(QWidget* overlay, QWidget* content, AnimationController* animation,
                       std::shared_ptr<ValueNotifier<bool>> platter,
                       std::shared_ptr<ValueNotifier<QImage>> sourceImage, bool bare, PopupMorphLook look)
    : QWidget(overlay),
      content_(content),
      animation_(animation),
      platter_(std::move(platter)),
      sourceImage_(std::move(sourceImage)),
      bare_(bare),
      look_(std::move(look)) {
  // Input passes through to the widgets beneath, since the morph lies on top of the content it
  // only depicts.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(overlay->rect());
  animation_->addListener([this] { refresh(); }, this);
  animation_->addStatusListener([this](AnimationStatus s) { statusChanged(s); }, this);
  if (platter_) platter_->addListener([this] { refresh(); }, this);
  if (sourceImage_) sourceImage_->addListener([this] { refresh(); }, this);
  if (look_.glass) pane_ = std::make_unique<LiquidGlassPane>([this] { update(); });
  // Mutes the content right away, before the first animation tick; otherwise it could show at full
  // size for a moment.
  setHandedOver(false);
  raise();
}

PopupMorph::~PopupMorph() {
  if (pane_) pane_->dispose();
  // The effect is removed only while it is still the one installed here, so the content paints
  // again after the morph is gone and a foreign effect is left alone.
  if (content_ && hide_ && content_->graphicsEffect() == hide_) content_->setGraphicsEffect(nullptr);
}

void PopupMorph::setAnchor(const QRectF& overlayRect) {
  if (anchor_ == overlayRect) return;
  anchor_ = overlayRect;
  update();
}

// None means settled at full size. popupReturnOf() and paintFrame() both read that as the whole
// card.
std::optional<PopupMorphFrame> PopupMorph::frame() const {
  const double v = animation_->value();
  if (v >= 1) return std::nullopt;
  return PopupMorphFrame{platter_ ? platter_->value() : false, v * kPopupOpenSeconds};
}

void PopupMorph::statusChanged(AnimationStatus status) {
  // The snapshot must be taken before refresh(), because later ticks lower the value. The top card
  // is asked for at this point too, so a menu with a nested level open returns from that level's
  // card.
  if (status == AnimationStatus::reverse) {
    closingValue_ = animation_->value();
    closingFrame_ = frame();
    closingCard_ = std::nullopt;
    if (content_ && !content_->size().isEmpty() && topCard_) closingCard_ = topCard_();
  }
  refresh();
}

void PopupMorph::setHandedOver(bool live) {
  if (!content_) return;
  handedOver_ = live;
  if (live) {
    // Qt deletes an effect when it is replaced, so hide_ is cleared along with it.
    if (hide_ && content_->graphicsEffect() == hide_) content_->setGraphicsEffect(nullptr);
    hide_ = nullptr;
    contentImage_ = QImage();
    if (pane_) pane_->clear();
  } else if (!hide_) {
    hide_ = new MorphHideEffect(content_);
    content_->setGraphicsEffect(hide_);
  }
}

void PopupMorph::refresh() {
  if (!content_) return;
  // The status is needed as well as the value: a reversal starts at value 1, where the morph must
  // already have taken over.
  const bool live = animation_->status() != AnimationStatus::reverse && animation_->value() >= 1;
  // Comes before the capture, which needs the effect in place. The second condition puts back an
  // effect that has disappeared without a change of state.
  if (live != handedOver_ || (!live && !hide_)) setHandedOver(live);
  if (!live) captureContent();
  setGeometry(parentWidget()->rect());
  raise();
  update();
}

// Taken anew on each refresh while morphing, so changes in the content show up in the image. It
// has device pixels (200 x 100 at ratio 1.5 gives 300 x 150) but draws at logical size.
void PopupMorph::captureContent() {
  if (!content_ || !hide_ || content_->size().isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  QImage image(content_->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  // Without this the render would go through the muting effect and come out empty.
  hide_->pass = true;
  content_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  hide_->pass = false;
  contentImage_ = std::move(image);
}

QPointF PopupMorph::offset() const { return content_ ? QPointF(content_->pos()) : QPointF(); }
QRectF PopupMorph::localAnchor() const { return anchor_.translated(-offset()); }
QRectF PopupMorph::full() const { return content_ ? QRectF(QPointF(), QSizeF(content_->size())) : QRectF(); }

void PopupMorph::paintEvent(QPaintEvent*) {
  if (!content_ || handedOver_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // From here on painting uses the content's coordinates, as localAnchor() and full() do.
  p.translate(offset());
  if (animation_->status() != AnimationStatus::reverse) {
    paintFrame(p, frame());
    return;
  }
  const double v = animation_->value();
  // Progress is relative to where closing began: closed at 0.5, a value of 0.25 is halfway. An
  // interrupted opening thus still plays the whole return. A start at 0 counts as finished,
  // avoiding a division by zero.
  const double progress = closingValue_ > 0 ? clamp01(1 - v / closingValue_) : 1;
  if (sourceImage_) {
    paintReturn(p, closingFrame_, progress * kPopupDismissSeconds);
    return;
  }
  // No image to return into: shrink toward the anchor while fading out.
  const double e = easeOutAt(progress);
  const double s = 1 + (0.8 - 1) * e;
  const QRectF f = full();
  // The anchor usually lies outside the content, so its centre is pulled to the nearest point of
  // the content's box, which stays fixed while the rest shrinks to 0.8.
  const QPointF pivot(std::clamp(localAnchor().center().x(), 0.0, f.width()),
                      std::clamp(localAnchor().center().y(), 0.0, f.height()));
  p.translate(pivot);
  p.scale(s, s);
  p.translate(-pivot);
  p.setOpacity(1 - e);
  paintFrame(p, closingFrame_);
}

void PopupMorph::paintFrame(QPainter& p, const std::optional<PopupMorphFrame>& frame) {
  const QRectF f = full();
  if (!frame || f.isEmpty()) {
    if (pane_) pane_->clear();
    paintContent(p, QTransform(), 1, 0);
    return;
  }
  const QRectF dropAnchor = popupDropAnchor(localAnchor(), bare_);
  const PopupOpening o = popupOpeningOf(dropAnchor, f, frame->seconds, sourceImage_ != nullptr);
  const QRectF card = o.rect;
  const double c = clamp01(o.progress);
  const double r = o.radius;
  // Invisible until the anchor has been captured.
  if (sourceImage_ && sourceImage_->value().isNull()) return;
  const QTransform m = contentTransform(card, card.width() / f.width(), f);
  if (!frame->platter) {
    if (pane_) pane_->clear();
    paintContent(p, m, 1, 0);
    return;
  }
  const QPainterPath outline = roundedSuperellipsePath(card, AppRadius::all(r));
  // A negative depth means the droplet sticks out and needs the joined outline. Without a droplet
  // the depth is 8, which counts as merged with a full rim; the dereference in the outline below
  // relies on that.
  const double depth = o.droplet ? gooPairDepth(card, *o.droplet, r, kPopupNeck) : 8;
  const bool merged = depth >= 0;
  const QPainterPath shape = merged ? outline : gooPairOutline(card, *o.droplet, look_.coarse, r, kPopupNeck);
  if (look_.glass) {
    DropGlass g;
    g.card = card;
    g.shape = shape;
    g.merged = merged;
    g.radius = r;
    g.styleT = c;
    // Bare glass fades in over the first 0.1 s, so it is at half opacity after 0.05 s.
    g.opacity = bare_ ? std::min(1.0, frame->seconds / 0.1) : 1.0;
    g.droplet = o.droplet;
    g.neck = kPopupNeck;
    // Covers both ends of the morph instead of the moving card, so it does not change from frame
    // to frame.
    g.hold = full().united(dropAnchor);
    paintGlass(p, g);
  }
  paintShadows(p, shape, card, r, c);
  const Color fill = look_.glass ? look_.sourceColor.withAlpha(look_.sourceColor.alpha * (1 - c))
                                 : Color::lerp(look_.sourceColor, look_.surfaceColor, c);
  p.fillPath(shape, fill.toQColor());
  // The rim appears only once the shapes have merged and grows with the depth, avoiding a sudden
  // line: c = 0.5 at depth 4 gives 0.25.
  if (merged && look_.glass) LiquidGlassRim::menu(look_.dark).scale(c * std::min(1.0, depth / 8)).paintLine(p, card, r);
  if (sourceImage_ && o.droplet) {
    // The image is gone when the card is a quarter open; at c = 0.125 it is half transparent with
    // a blur of 2, scaled to the image's pixels.
    const double fade = std::min(1.0, c / 0.25);
    const QRectF at = popupGlyphIn(*o.droplet, localAnchor(), dropAnchor);
    QImage img = sourceImage_->value();
    if (1 - fade > 0) {
      if (fade > 0) {
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        glassGaussianBlur(img, 4 * fade * img.devicePixelRatio());
      }
      p.save();
      p.setOpacity(p.opacity() * (1 - fade));
      p.drawImage(at, img);
      p.restore();
    }
  }
  if (c > 0) {
    p.save();
    // Clips to the card rather than the joined shape, so no content shows in the neck or droplet.
    p.setClipPath(outline, Qt::IntersectClip);
    // Gaussian blurs add by their squares, so the fading focus blur and a short pulse at 0.069 s
    // combine under a root: 3 and 1.9 give about 3.55.
    paintContent(p, m, c,
                 std::sqrt(std::pow(4 * (1 - c), 2) + std::pow(1.9 * popupPulse(frame->seconds, 0.069, 2.1), 2)));
    p.restore();
  }
}

void PopupMorph::paintReturn(QPainter& p, const std::optional<PopupMorphFrame>& frame, double x) {
  const QImage image = sourceImage_ ? sourceImage_->value() : QImage();
  if (image.isNull()) return;
  const QRectF dropAnchor = popupDropAnchor(localAnchor(), bare_);
  const QRectF f = full();
  const QRectF a = closingCard_.value_or(f);
  if (a.isEmpty()) {
    if (pane_) pane_->clear();
    return;
  }
  const PopupReturn r = popupReturnOf(dropAnchor, a, frame, x);
  const QPainterPath shape = gooPairOutline(r.body, r.droplet, look_.coarse, r.radius, r.neck);
  if (look_.glass) {
    DropGlass g;
    g.card = r.body;
    g.shape = shape;
    g.radius = r.radius;
    g.styleT = r.n;
    // Never stronger than when closing began: closed after 0.05 s, the glass starts at 0.5. A
    // settled popup has no frame and uses 0.1, which gives 1.
    if (bare_) g.opacity = std::min(std::min(1.0, (frame ? frame->seconds : 0.1) / 0.1), 1 - r.t2);
    g.droplet = r.droplet;
    g.neck = r.neck;
    const ColorScheme& scheme = *Theme::peek(content_ ? content_.data() : this)->colorScheme();
    const double regularBlur = LiquidGlassStyle::regular(scheme).blur;
    g.blur = lerpD(LiquidGlassStyle::menu(scheme).blur, regularBlur, r.t2);
    // Widened around the anchor by its longer side, leaving room for the bounces on the way back.
    const double grow = std::max(dropAnchor.width(), dropAnchor.height());
    g.hold = f.united(r.start).united(dropAnchor.adjusted(-grow, -grow, grow, grow));
    if (r.t2 > 0) g.holdFrost = regularBlur;
    paintGlass(p, g);
  }
  // On a solid fill the shadow comes in as the content fades, then leaves as the body nears the
  // anchor: content 0.4 and n 0.9 give 0.54.
  paintShadows(p, shape, r.body, r.radius, (look_.glass ? 1.0 : 1 - r.content) * r.n);
  const Color fill = look_.glass ? look_.sourceColor.withAlpha(look_.sourceColor.alpha * (1 - r.n))
                                 : Color::lerp(look_.surfaceColor, look_.sourceColor, r.d);
  p.fillPath(shape, fill.toQColor());
  p.save();
  p.setOpacity(p.opacity() * lerpD(0.2, 1, Curves::ease()->transform(clamp01(x / 0.47))));
  p.drawImage(popupGlyphIn(r.droplet, localAnchor(), dropAnchor), image);
  p.restore();
  if (r.content > 0 && !f.isEmpty()) {
    // The smaller ratio fits the content into the body on both axes. The transform centres on the
    // closing card, so a nested card stays in the middle of the body.
    const double s = std::min(r.body.width() / a.width(), r.body.height() / a.height());
    paintContent(p, contentTransform(r.body, s, a), r.content, 8 * (1 - r.content));
  }
}

void PopupMorph::paintContent(QPainter& p, const QTransform& m, double opacity, double blur) {
  if (contentImage_.isNull() || opacity <= 0) return;
  QImage img = contentImage_;
  if (blur >= 0.1) {
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    glassGaussianBlur(img, blur * img.devicePixelRatio());
  }
  p.save();
  // Combined with the current transform, keeping the offset and any closing scale; opacity is
  // multiplied for the same reason.
  p.setTransform(m, true);
  p.setOpacity(p.opacity() * opacity);
  p.drawImage(QPointF(), img);
  p.restore();
}

void PopupMorph::paintShadows(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius,
                              double strength) {
  if (strength <= 0 || look_.shadows.empty()) return;
  double reach = 0;
  for (const BoxShadow& s : look_.shadows) {
    // Three sigmas hold nearly the whole blur: sigma 8 with an offset of (0, 6) reaches 30.
    reach = std::max(reach, 3 * s.blurSigma() + std::hypot(s.offset.x(), s.offset.y()));
  }
  // Only outside the shape, so a glass or translucent fill shows no shadow
  // through it.
  QPainterPath clip;
  clip.setFillRule(Qt::OddEvenFill);
  clip.addRect(shape.boundingRect().adjusted(-reach, -reach, reach, reach));
  clip.addPath(shape);
  p.save();
  p.setClipPath(clip, Qt::IntersectClip);
  // The shadow is cast by the rounded body alone; the droplet and neck only cut it out through the
  // clip.
  const QPainterPath body = roundedSuperellipsePath(rect, AppRadius::all(radius));
  for (BoxShadow s : look_.shadows) {
    s.color = s.color.withAlpha(s.color.alpha * strength);
    paintBlurredShape(p, body, s);
  }
  p.restore();
}

// Merged glass needs just a rounded card. Otherwise the outline and both rectangles are moved so
// that the bounds start at the origin: with bounds at (40, 10), a card at (50, 20) goes in at (10,
// 10). The caller must paint at the returned bounds.
LiquidGlassShape popupDropGlassShape(const QRectF& card, const QPainterPath& shape, bool merged, double radius,
                                     const std::optional<QRectF>& droplet, double neck, QRectF* bounds) {
  if (merged || !droplet) {
    if (bounds) *bounds = card;
    return LiquidGlassCorners::circular(radius);
  }
  const QRectF b = shape.boundingRect();
  if (bounds) *bounds = b;
  const QPointF o = b.topLeft();
  return makeLiquidGlassGoo(shape.translated(-o), {card.translated(-o), droplet->translated(-o)}, {neck},
                            std::max(0.001, radius));
}

void PopupMorph::paintGlass(QPainter& p, const DropGlass& g) {
  if (!pane_ || !content_) return;
  const ColorScheme& scheme = *Theme::peek(content_)->colorScheme();
  const LiquidGlassStyle menu = LiquidGlassStyle::menu(scheme);
  // styleT 0 is the regular style and 1 the menu's, while the blur stays the menu's unless the
  // return sets its own.
  const LiquidGlassStyle style =
      LiquidGlassStyle::lerp(LiquidGlassStyle::regular(scheme), menu, g.styleT).copyWith(g.blur.value_or(menu.blur));
  const QRectF f = full();
  const double grow = 0.1 * std::max(f.width(), f.height());
  LiquidGlassPaneOptions options;
  options.hold = g.hold.adjusted(-grow, -grow, grow, grow);
  options.holdFrost = g.holdFrost;
  options.rim = LiquidGlassRim::menu(look_.dark);
  QRectF bounds;
  const LiquidGlassShape shape = popupDropGlassShape(g.card, g.shape, g.merged, g.radius, g.droplet, g.neck, &bounds);
  auto draw = [&](QPainter& painter) { pane_->paint(painter, bounds, shape, style, options); };
  const int alpha = static_cast<int>(std::lround(clamp01(g.opacity) * 255));
  // A fade is used only when the opacity rounds below 255; full opacity is drawn directly.
  if (alpha >= 255) draw(p);
  else LiquidGlassFade::push(p, QPointF(), alpha, draw);
}

}  // namespace quorvex::ui
