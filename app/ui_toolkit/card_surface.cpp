#include "app/ui_toolkit/card_surface.h"

#include "app/ui_toolkit/accessible_press.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/press_sparkles.h"

#include <QEvent>
#include <QAbstractButton>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvex::ui {

std::string toString(PressLook look) {
  switch (look) {
    case PressLook::ink: return "PressLook.ink";
    case PressLook::tint: return "PressLook.tint";
    case PressLook::none: return "PressLook.none";
  }
  return "PressLook.ink";
}

BoxConstraints enforce(const BoxConstraints& m, const BoxConstraints& c) {
  const BoxConstraints s = c.sane();
  auto clampW = [&s](qreal v) { return std::clamp(v, s.minWidth, s.maxWidth); };
  auto clampH = [&s](qreal v) { return std::clamp(v, s.minHeight, s.maxHeight); };
  const BoxConstraints n = m.sane();
  return BoxConstraints{clampW(n.minWidth), clampW(n.maxWidth), clampH(n.minHeight), clampH(n.maxHeight)};
}

BoxConstraints cardSurfaceChildConstraints(const BoxConstraints& c, const CardSurfaceMetrics& m) {
  const BoxConstraints inner = enforce(m.minimum, c).deflate(m.padding);
  return m.childFills ? inner : inner.loosen();
}

CardSurfaceGeometry layoutCardSurface(const BoxConstraints& c, const CardSurfaceMetrics& m,
                                      const std::function<QSizeF(const BoxConstraints&)>& child) {
  const BoxConstraints outer = enforce(m.minimum, c);
  const BoxConstraints inner = outer.deflate(m.padding);
  const QSizeF s = child ? child(m.childFills ? inner : inner.loosen()) : QSizeF(0, 0);
  const QSizeF content = inner.constrain(s);
  const qreal padW = m.padding.left() + m.padding.right(), padH = m.padding.top() + m.padding.bottom();
  const QSizeF surface = outer.constrain(QSizeF(content.width() + padW, content.height() + padH));
  const QSizeF box = c.sane().constrain(QSizeF(std::max(surface.width(), m.tapTarget.width()),
                                               std::max(surface.height(), m.tapTarget.height())));
  const QPointF surfaceOffset((box.width() - surface.width()) / 2, (box.height() - surface.height()) / 2);
  CardSurfaceGeometry g;
  g.box = box;
  g.surface = QRectF(surfaceOffset, surface);
  g.childSize = s;
  g.childOffset = surfaceOffset + QPointF(m.padding.left(), m.padding.top()) +
                  QPointF((content.width() - s.width()) / 2, (content.height() - s.height()) / 2);
  return g;
}

qreal cardSurfaceChildExtent(bool width, qreal e, const CardSurfaceMetrics& m) {
  const qreal across = width ? m.padding.top() + m.padding.bottom() : m.padding.left() + m.padding.right();
  return std::max<qreal>(e - across, 0);
}

qreal cardSurfaceIntrinsic(bool width, std::optional<qreal> childIntrinsic, const CardSurfaceMetrics& m) {
  const qreal along = width ? m.padding.left() + m.padding.right() : m.padding.top() + m.padding.bottom();
  const qreal minimum = width ? m.minimum.sane().minWidth : m.minimum.sane().minHeight;
  const qreal target = width ? m.tapTarget.width() : m.tapTarget.height();
  return std::max({childIntrinsic.value_or(0) + along, minimum, target});
}

// Sees every pointer down offered to the card (it sits in the gesture hit
// path) and hands the card's own ones on; it never joins the arena.
class CardSurfaceProbe : public GestureRecognizer {
 public:
  explicit CardSurfaceProbe(CardSurface* card) : card_(card) {}
  void handleEvent(const PointerEvent& event) override {
    if (event.type != PointerEventType::up && event.type != PointerEventType::cancel) return;
    binding().router().removeRoute(event.pointer, this);
    if (card_->onPointerEnd) card_->onPointerEnd(event);
  }
  void acceptGesture(int) override {}
  void rejectGesture(int) override {}

 protected:
  void addAllowedPointer(const PointerEvent& down) override {
    binding().router().addRoute(down.pointer, this);
    card_->handleProbeDown(down);
  }

 private:
  CardSurface* card_;
};

namespace {

// Qt passes the press through the card to the innermost widget; a widget
// that takes taps itself keeps it.
bool cardHasTapRecognizer(const QWidget* w) {
  const GestureDetector* d = GestureDetector::of(w);
  if (!d) return false;
  // A tap recogniser with no handler (a disabled control) claims nothing.
  return std::any_of(d->recognizers().begin(), d->recognizers().end(), [](GestureRecognizer* r) {
    const auto* tap = dynamic_cast<TapGestureRecognizer*>(r);
    return tap && (tap->onTap || tap->onTapDown || tap->onTapUp);
  });
}

QColor cardBlendOver(const QColor& top, const QColor& base) {
  const double a = top.alphaF() + base.alphaF() * (1 - top.alphaF());
  if (a <= 0) return QColor(0, 0, 0, 0);
  auto ch = [&](double t, double b) { return (t * top.alphaF() + b * base.alphaF() * (1 - top.alphaF())) / a; };
  QColor c;
  c.setRgbF(static_cast<float>(ch(top.redF(), base.redF())), static_cast<float>(ch(top.greenF(), base.greenF())),
            static_cast<float>(ch(top.blueF(), base.blueF())), static_cast<float>(a));
  return c;
}

Color cardBlend(const Color& top, const Color& base) {
  const QColor c = cardBlendOver(top.toQColor(), base.toQColor());
  return Color{static_cast<float>(c.alphaF()), static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
               static_cast<float>(c.blueF())};
}

}  // namespace

CardSurface::CardSurface(QWidget* parent) : View(parent) {
  installPressAccessibility();
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
  auto* detector = new GestureDetector(this);
  probe_ = &detector->add<CardSurfaceProbe>(this);
  GestureBinding::instance().installEventFilter();
}

CardSurface::~CardSurface() = default;

double CardSurface::pressedValue() const { return pressed_ ? pressed_->value() : 0.0; }
double CardSurface::transitionValue() const {
  if (!transition_) return 1.0;
  return transitionCurve_ ? transitionCurve_->transform(transition_->value()) : transition_->value();
}

void CardSurface::setShape(const RoundedSuperellipseBorder& shape) {
  if (shape == shape_) return;
  shape_ = shape;
  updateChildClip();
  update();
}

void CardSurface::setFill(Color fill) {
  if (fill == fill_) return;
  fill_ = fill;
  update();
}

void CardSurface::setPreviousFill(Color fill) {
  if (fill == previousFill_) return;
  previousFill_ = fill;
  update();
}

void CardSurface::setSide(const BorderSide& side) {
  if (side == side_) return;
  side_ = side;
  update();
}

void CardSurface::setPreviousSide(const BorderSide& side) {
  if (side == previousSide_) return;
  previousSide_ = side;
  update();
}

void CardSurface::setTransition(AnimationController* transition, CurvePtr curve) {
  transitionCurve_ = std::move(curve);
  if (transition == transition_) return;
  if (transition_) transition_->removeListener(transitionListener_);
  transition_ = transition;
  transitionListener_ = transition_ ? transition_->addListener([this] { update(); }, this) : 0;
  update();
}

void CardSurface::setPressed(AnimationController* pressed) {
  if (pressed == pressed_) return;
  if (pressed_) pressed_->removeListener(pressedListener_);
  pressed_ = pressed;
  pressedListener_ = pressed_ ? pressed_->addListener([this] { handlePress(); }, this) : 0;
  handlePress();
}

void CardSurface::setHover(Color hover) {
  if (hover == hover_) return;
  hover_ = hover;
  if (hovered_) update();
}

void CardSurface::setSparkles(PressSparkles* sparkles) {
  if (sparkles == sparkles_) return;
  if (sparkles_) sparkles_->removeListener(sparklesListener_);
  sparkles_ = sparkles;
  sparklesListener_ = sparkles_ ? sparkles_->addListener([this] { update(); }, this) : 0;
  update();
}

void CardSurface::setInkColor(Color ink) {
  if (ink == ink_) return;
  ink_ = ink;
  update();
}

void CardSurface::setLook(PressLook look) {
  if (look == look_) return;
  look_ = look;
  handlePress();
}

void CardSurface::setBrightness(Brightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  if (tinting_) {
    tinting_ = false;  // the other kind of layer
    handlePress();
  }
  update();
}

void CardSurface::setMetrics(const CardSurfaceMetrics& metrics) {
  if (metrics == metrics_) return;
  metrics_ = metrics;
  updateGeometry();
  relayout();
}

void CardSurface::setInteractive(bool interactive) {
  if (interactive == interactive_) return;
  interactive_ = interactive;
  setCursor(interactive_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (!child_) {
    updateGeometry();
    relayout();
  }
  update();
}

// A tappable surface with nothing to size it would measure zero and never
// take a tap: it gets the minimum interactive size as its tap target.
CardSurfaceMetrics CardSurface::effectiveMetrics() const {
  CardSurfaceMetrics m = metrics_;
  if (!child_ && interactive_ && !(m.minimum.minWidth > 0) && !(m.minimum.minHeight > 0) &&
      !(m.tapTarget.width() > 0) && !(m.tapTarget.height() > 0))
    m.tapTarget = QSizeF(kMinInteractiveSize, kMinInteractiveSize);
  return m;
}

void CardSurface::setSelected(bool selected) { selected_ = selected; }

void CardSurface::setClipsChild(bool clips) {
  if (clips == clipsChild_) return;
  clipsChild_ = clips;
  updateChildClip();
}

void CardSurface::setChild(QWidget* child) {
  QWidget* old = child_.get();
  if (!child_.set(child)) return;
  if (old && child && child->isAncestorOf(old)) {
    // An old child now held by the new one lives on inside it, without the
    // clip this surface gave it for its old size.
    LayerInfo layer = layerOf(old);
    layer.clip = QPainterPath();
    setLayer(old, layer);
  }
  updateGeometry();
  relayout();
}

BoxConstraints CardSurface::incomingConstraints() const {
  const QSizePolicy p = sizePolicy();
  const bool tightW = (p.horizontalPolicy() & QSizePolicy::ExpandFlag) || p.horizontalPolicy() == QSizePolicy::Ignored;
  const bool tightH = (p.verticalPolicy() & QSizePolicy::ExpandFlag) || p.verticalPolicy() == QSizePolicy::Ignored;
  const qreal w = width(), h = height();
  return BoxConstraints{tightW ? w : 0, w, tightH ? h : 0, h};
}

CardSurfaceGeometry CardSurface::layoutFor(const BoxConstraints& c) const {
  std::function<QSizeF(const BoxConstraints&)> child;
  if (child_) child = [this](const BoxConstraints& cc) { return child_.measure(cc); };
  return layoutCardSurface(c, effectiveMetrics(), child);
}

QSizeF CardSurface::measure(const BoxConstraints& constraints) const { return layoutFor(constraints).box; }

// The child's answer for the extent left inside the padding (a plain widget
// is measured under it), with the padding and the minimums around it.
qreal CardSurface::intrinsicOf(Intrinsic which, qreal extent) const {
  const bool width = which == Intrinsic::minWidth || which == Intrinsic::maxWidth;
  std::optional<qreal> v;
  if (child_) {
    const qreal e = cardSurfaceChildExtent(width, extent, metrics_);
    v = child_.intrinsic(which, e);
    if (!v) {
      const QSizeF s = child_.measure(width ? BoxConstraints{0, BoxConstraints::kInfinity, 0, e}
                                            : BoxConstraints{0, e, 0, BoxConstraints::kInfinity});
      v = width ? s.width() : s.height();
    }
  }
  return cardSurfaceIntrinsic(width, v, effectiveMetrics());
}

qreal CardSurface::minIntrinsicWidth(qreal height) const { return intrinsicOf(Intrinsic::minWidth, height); }
qreal CardSurface::maxIntrinsicWidth(qreal height) const { return intrinsicOf(Intrinsic::maxWidth, height); }
qreal CardSurface::minIntrinsicHeight(qreal width) const { return intrinsicOf(Intrinsic::minHeight, width); }
qreal CardSurface::maxIntrinsicHeight(qreal width) const { return intrinsicOf(Intrinsic::maxHeight, width); }

std::optional<qreal> CardSurface::baseline() const { return child_.baseline(); }

QRectF CardSurface::boxRect() const { return QRectF(boxOrigin_, geometry_.box); }
QRectF CardSurface::surfaceRect() const { return geometry_.surface.translated(boxOrigin_); }

void CardSurface::relayout() {
  geometry_ = layoutFor(incomingConstraints());
  // A widget given more room than its box keeps the box in its middle.
  boxOrigin_ = QPointF((width() - geometry_.box.width()) / 2, (height() - geometry_.box.height()) / 2);
  if (child_) {
    const QPointF at = boxOrigin_ + geometry_.childOffset;
    // Whole pixels that cover the child's whole box: a size rounded down
    // wraps a label that measured a fraction wider.
    child_->setGeometry(QRectF(at, geometry_.childSize).toAlignedRect());
  }
  updateChildClip();
  update();
}

// Also after a child's size hint changed (a label given a longer text); the
// base then has this surface's own parent measure it again.
void CardSurface::layoutChildren() { relayout(); }

void CardSurface::updateChildClip() {
  if (!child_) return;
  LayerInfo layer = layerOf(child_.get());
  layer.clip = clipsChild_ ? shape_.outerPath(surfaceRect()).translated(-QPointF(child_->pos())) : QPainterPath();
  setLayer(child_.get(), layer);
}

void CardSurface::handlePress() {
  const bool tinting = look_ == PressLook::tint && pressedValue() > 0;
  const double v = pressedValue();
  if (tinting != tinting_ || tinting) {
    tinting_ = tinting;
    LayerInfo layer = layerOf(this);
    layer.colorMatrix.reset();
    layer.opacity = 1.0;
    if (tinting_) {
      if (brightness_ == Brightness::dark) {
        const float x = static_cast<float>(0.2 * v);
        ColorMatrix m;
        m.m = {1 - x, 0, 0, 0, 255 * x,  //
               0, 1 - x, 0, 0, 255 * x,  //
               0, 0, 1 - x, 0, 255 * x,  //
               0, 0, 0, 1, 0};
        layer.colorMatrix = m;
      } else {
        const double a = std::clamp(1 - 0.25 * v, 0.0, 1.0);
        layer.opacity = std::round(255 * a) / 255.0;
      }
    }
    setLayer(this, layer);
  }
  pressUpdated();
  update();
}

Color CardSurface::paintedColor() const {
  Color c = Color::lerp(previousFill_, fill_, transitionValue());
  if (hovered_ && interactive_ && hover_.alpha > 0) c = cardBlend(hover_, c);
  const double p = pressedValue();
  if (p > 0 && look_ == PressLook::ink) c = cardBlend(ink_.withAlpha(ink_.alpha * p), c);
  return c;
}

namespace {

// A fill painted again and again at one size, radii and colour (a table's
// striped rows, its chips), as the anti-aliased fill of its outline gives
// it: the columns at both ends as pictures of the fill over transparent
// (drawn over what lies behind, they blend exactly as the anti-aliased
// fill does) and the columns between, every pixel covered whole, a plain
// fill. Rasterising the outline each time cost most of a table's repaint.
struct KeptFill {
  QImage start, end;
  int coreFrom = 0, coreTo = 0;  // [from, to): the columns covered whole
};

struct KeptFillKey {
  int w, h;
  std::uint64_t r[4];
  std::uint64_t rgba64;  // the colour as the painter takes it, 16 bits a channel
  bool operator==(const KeptFillKey& o) const {
    return w == o.w && h == o.h && rgba64 == o.rgba64 && std::memcmp(r, o.r, sizeof r) == 0;
  }
};

struct KeptFillKeyHash {
  std::size_t operator()(const KeptFillKey& k) const {
    const std::uint64_t words[6] = {(static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.w)) << 32) |
                                        static_cast<std::uint32_t>(k.h),
                                    k.r[0], k.r[1], k.r[2], k.r[3], k.rgba64};
    return hashWords(words, 6);
  }
};

struct KeptFills {
  // By bytes kept; a fill is kept the second time it is painted, so that
  // a card animating its size or colour builds nothing.
  BoundedLru<KeptFillKey, std::shared_ptr<const KeptFill>, KeptFillKeyHash> kept{1 << 20};
  BoundedLru<KeptFillKey, bool, KeptFillKeyHash> seen{64};
};

KeptFills& keptFills() {
  thread_local KeptFills fills;
  return fills;
}

}  // namespace

void dropKeptFills() {
  keptFills().kept.clear();
  keptFills().seen.clear();
}

namespace {

// Larger surfaces are painted seldom and would keep large pictures.
constexpr int kKeptFillMaxArea = 256 * 1024;

std::shared_ptr<const KeptFill> buildKeptFill(const QSize& size, const CornerRadii& radii, const QColor& color) {
  QImage all(size, QImage::Format_ARGB32_Premultiplied);
  all.fill(Qt::transparent);
  QImage wholly(1, 1, QImage::Format_ARGB32_Premultiplied);
  wholly.fill(Qt::transparent);
  {
    QPainter p(&all);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedSuperellipsePath(QRectF(QPointF(0, 0), QSizeF(size)), radii), color);
    QPainter q(&wholly);
    q.fillRect(QRect(0, 0, 1, 1), color);
  }
  // A pixel the outline covers whole holds what a plain fill writes.
  const QRgb full = wholly.pixel(0, 0);
  std::vector<char> whole(static_cast<std::size_t>(size.width()), 1);
  for (int y = 0; y < size.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(all.constScanLine(y));
    for (int x = 0; x < size.width(); ++x)
      if (line[x] != full) whole[static_cast<std::size_t>(x)] = 0;
  }
  // The longest run of whole columns.
  int bestFrom = 0, bestTo = 0;
  for (int x = 0; x < size.width();) {
    if (!whole[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    int end = x;
    while (end < size.width() && whole[static_cast<std::size_t>(end)]) ++end;
    if (end - x > bestTo - bestFrom) bestFrom = x, bestTo = end;
    x = end;
  }
  if (bestTo <= bestFrom) return nullptr;
  auto kept = std::make_shared<KeptFill>();
  kept->coreFrom = bestFrom;
  kept->coreTo = bestTo;
  kept->start = all.copy(0, 0, bestFrom, size.height());
  kept->end = all.copy(bestTo, 0, size.width() - bestTo, size.height());
  return kept;
}

// The kept fill for a surface at `r`, or null where the outline is to be
// rasterised: off whole pixels, under scaling, first seen, too large.
std::shared_ptr<const KeptFill> keptFillFor(const QPainter& p, const QRectF& r, const CornerRadii& radii,
                                            const QColor& color) {
  const QTransform d = p.deviceTransform();
  if (d.type() > QTransform::TxTranslate || d.dx() != std::round(d.dx()) || d.dy() != std::round(d.dy()))
    return nullptr;
  const QRect at = r.toRect();
  if (QRectF(at) != r || at.isEmpty() || qint64(at.width()) * at.height() > kKeptFillMaxArea) return nullptr;
  const KeptFillKey key{at.width(),
                        at.height(),
                        {std::bit_cast<std::uint64_t>(radii.topLeft), std::bit_cast<std::uint64_t>(radii.topRight),
                         std::bit_cast<std::uint64_t>(radii.bottomRight), std::bit_cast<std::uint64_t>(radii.bottomLeft)},
                        static_cast<std::uint64_t>(color.rgba64())};
  KeptFills& fills = keptFills();
  if (const auto* kept = fills.kept.find(key)) return *kept;
  if (!fills.seen.find(key)) {
    fills.seen.insert(key, true, 1);
    return nullptr;
  }
  std::shared_ptr<const KeptFill> built = buildKeptFill(at.size(), radii, color);
  if (!built) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(built->start.sizeInBytes() + built->end.sizeInBytes()) + sizeof(KeptFill);
  fills.kept.insert(key, built, bytes);
  return built;
}

}  // namespace

void CardSurface::paintEvent(QPaintEvent*) {
  const QRectF r = surfaceRect();
  const double t = transitionValue();
  const Color c = paintedColor();
  const bool sparkles = sparkles_ && !sparkles_->isEmpty();
  const BorderSide side = BorderSide::lerp(previousSide_, side_, t);
  if (c.alpha <= 0 && !sparkles && !side.paints()) return;
  QPainter p(this);
  if (!sparkles && !side.paints()) {
    const QColor color = c.toQColor();
    if (const auto kept = keptFillFor(p, r, shape_.radii, color)) {
      const QPoint at = r.toRect().topLeft();
      p.fillRect(QRect(at.x() + kept->coreFrom, at.y(), kept->coreTo - kept->coreFrom, int(r.height())), color);
      if (!kept->start.isNull()) p.drawImage(at, kept->start);
      if (!kept->end.isNull()) p.drawImage(at + QPoint(kept->coreTo, 0), kept->end);
      return;
    }
  }
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = shape_.outerPath(r);
  if (c.alpha > 0) p.fillPath(outline, c.toQColor());
  if (sparkles) {
    p.save();
    p.setClipPath(outline);
    sparkles_->paint(p, r, boxOrigin_, ink_);
    p.restore();
  }
  if (side.paints()) shape_.withSide(side).paint(p, r);
}

void CardSurface::handleProbeDown(const PointerEvent& down) {
  if (!ownsPressAt(mapFromGlobal(down.position))) return;
  if (onPointerDown) onPointerDown(down);
}

bool CardSurface::claimsPress(const QWidget* w) {
  if (const auto* card = dynamic_cast<const CardSurface*>(w)) return card->interactive();
  if (qobject_cast<const QAbstractButton*>(w)) return w->isEnabled();
  return cardHasTapRecognizer(w);
}

bool CardSurface::ownsPressAt(QPointF local) const {
  if (!boxRect().contains(local)) return false;
  // The tap-target margin never reaches the child.
  if (!surfaceRect().contains(local)) return true;
  for (const QWidget* w = childAt(local.toPoint()); w && w != this; w = w->parentWidget()) {
    if (claimsPress(w)) return false;
  }
  return true;
}

void CardSurface::mousePressEvent(QMouseEvent* event) {
  // The whole box is the card's; outside it the press goes on to the parent.
  event->setAccepted(boxRect().contains(event->position()));
}

void CardSurface::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void CardSurface::enterEvent(QEnterEvent*) { setHovered(true); }
void CardSurface::leaveEvent(QEvent*) { setHovered(false); }

void CardSurface::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  if (onHover) onHover(hovered);
  if (interactive_ && hover_.alpha > 0) update();
}

}  // namespace quorvex::ui
