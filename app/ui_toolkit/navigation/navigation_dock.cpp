/*
 * Draws and drives a floating pill of destinations with a selection lens that follows the pointer,
 * inside a frame that sizes the pill and puts glass or a shadow behind it. Mouse events become
 * pointer events in handlePointer and go to DockMotion, whose springs call back for a repaint. A
 * paint gathers one PillFrame, updates the veil and the lens pane, then paints from the background
 * up to the magnified copies. Picks leave through onSelected, and the selection changes when the
 * host sets it again. Label measurements feed painting and tooltips, so they are renewed when
 * size, text scale or destinations change.
 */
#include "app/ui_toolkit/navigation/navigation_dock.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// The radius is half the shorter side, which gives a capsule; a rectangle with a negative side
// falls back to 0.
QPainterPath dockPillPath(const QRectF& r) {
  const double radius = std::max(0.0, std::min(r.width(), r.height()) / 2);
  return roundedSuperellipsePath(r, CornerRadii{radius, radius, radius, radius});
}

Color blendOver(const Color& top, const Color& bottom) {
  // Source-over for colours that are not premultiplied, hence the division by the resulting alpha.
  // A top red of 1 at alpha 0.5 over an opaque red of 0 gives alpha 1 and red 0.5. Zero alpha
  // returns early, since it would divide by zero.
  const double a = top.alpha + bottom.alpha * (1 - top.alpha);
  if (a <= 0) return kTransparent;
  auto mix = [&](float t, float b) {
    return static_cast<float>((t * top.alpha + b * bottom.alpha * (1 - top.alpha)) / a);
  };
  return Color{static_cast<float>(a), mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue)};
}

PointerEvent dockPointerEvent(QMouseEvent* e, PointerEventType type) {
  PointerEvent p;
  p.type = type;
  // An event without a device counts as a mouse, which also lets it hover.
  p.kind = e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen ? PointerDeviceKind::touch
                                                                                         : PointerDeviceKind::mouse;
  p.position = e->globalPosition();
  p.buttons = e->buttons();
  // pointerDown refuses a press without the left button in this set, so the button that caused the
  // event is added to it.
  if (type == PointerEventType::down) p.buttons |= e->button();
  // Times come from the scheduler's clock and not from the Qt event, so the velocity tracker sees
  // one time base throughout a press.
  p.timeStamp = FrameScheduler::instance().clock().now();
  return p;
}

bool dockGlassOn(QWidget* context) { return LiquidGlassScope::of(context); }

SurfaceLevel dockLevel(const ColorScheme& s) {
  return s.brightness == Brightness::dark ? SurfaceLevel::block : SurfaceLevel::card;
}

// Carries a cell's tooltip; paints nothing and hands every pointer event on
// to the pill (it ignores them, so Qt passes them to the parent). Without
// tracking, Qt would drop hover moves here instead of passing them on.
class DockTooltipAnchor : public QWidget {
 public:
  explicit DockTooltipAnchor(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
  }
};

// The glass over the lens's tinted copies under ultra quality. A child of
// the pill, so that the copies the pill paints lie in its backdrop. Its
// rectangle and the pill's press transform are given in the pill's
// coordinates.
class DockLensContentGlass : public QWidget {
 public:
  explicit DockLensContentGlass(QWidget* pill) : QWidget(pill), pane_([this] { update(); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  ~DockLensContentGlass() override { pane_.dispose(); }
  void set(const QRectF& lens, const QTransform& press, const LiquidGlassStyle& style) {
    lens_ = lens;
    press_ = press;
    style_ = style;
    // The widget covers the lens after the press transform, rounded outwards, with one more pixel
    // on each side for the anti-aliased edge.
    setGeometry(press.mapRect(lens).toAlignedRect().adjusted(-1, -1, 1, 1));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Undoing the widget's own position brings the painter into the pill's coordinates, in which
    // both the press transform and the lens are given. It has to come before the transform.
    p.translate(-QPointF(pos()));
    p.setTransform(press_, true);
    p.setClipPath(dockPillPath(lens_), Qt::IntersectClip);
    const double radius = std::min(lens_.width(), lens_.height()) / 2;
    pane_.paint(p, lens_, LiquidGlassCorners::circular(radius), style_);
  }

 private:
  QRectF lens_;
  QTransform press_;
  LiquidGlassStyle style_;
  LiquidGlassPane pane_;
};

}  // namespace

Color dockItemTint(const ColorScheme& scheme, bool brightened) {
  if (!brightened) return scheme.primary;
  // The inside copy under standard glass lies under no second pane, so it
  // takes that pane's brightness itself.
  const double k = LiquidGlassStyle::lensContent(scheme).brightness;
  const Color& c = scheme.primary;
  // Brightening stops at 1: with a factor of 1.2, a channel of 0.9 would reach 1.08. Alpha is left
  // as it is.
  auto up = [k](float v) { return static_cast<float>(std::min(1.0, v * k)); };
  return Color{c.alpha, up(c.red), up(c.green), up(c.blue)};
}

std::vector<BoxShadow> lensShadows(const ColorScheme& scheme, double lift) {
  BoxShadow s;
  // At full lift the alpha is 0.055, or 0.165 in a dark scheme. The lift is clamped because a
  // spring can pass its target.
  s.color = scheme.shadow.withAlpha((scheme.brightness == Brightness::dark ? 3 : 1) * 0.055 * std::clamp(lift, 0.0, 1.0));
  s.offset = {0, 8};
  s.blurRadius = 5;
  return {s};
}

std::vector<BoxShadow> dockShadows(const ColorScheme& scheme) {
  const double k = scheme.brightness == Brightness::dark ? 3 : 1;
  BoxShadow a;
  a.color = scheme.shadow.withAlpha(0.08 * k);
  a.offset = {0, 8};
  a.blurRadius = 24;
  BoxShadow b;
  b.color = scheme.shadow.withAlpha(0.04 * k);
  b.offset = {0, 1};
  b.blurRadius = 3;
  return {a, b};
}

// --- pill ------------------------------------------------------------------

FloatingNavigationBar::FloatingNavigationBar(QWidget* parent) : View(parent), motion_(new DockMotion(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  // The overlay's rectangle is brought up to date before the repaint is asked for, so both show
  // the same spring values.
  motion_->onChanged = [this] {
    syncLensContent();
    update();
  };
  // onSelected is looked up at the time of the pick, so the host may assign or replace it after
  // construction.
  motion_->onSelected = [this](int i) {
    if (onSelected) onSelected(i);
  };
}

FloatingNavigationBar::~FloatingNavigationBar() {
  if (lensPane_) lensPane_->dispose();
}

QRectF FloatingNavigationBar::pillRect() const {
  // The widget is larger than the pill by kBleed on each side, which leaves room to paint the pill
  // when a press swells or stretches it past its rest shape.
  return QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
}

void FloatingNavigationBar::configure(std::vector<NavigationDockDestination> destinations, int selectedIndex) {
  destinations_ = std::move(destinations);
  selectedIndex_ = selectedIndex;
  // The size goes in first so that layout and positions match the new geometry once the slots are
  // known.
  motion_->setPillSize(pillRect().size());
  motion_->configure(static_cast<int>(destinations_.size()), selectedIndex, layoutDirection() == Qt::RightToLeft);
  // With no destinations left this becomes -1. activate rejects that index, and focusInEvent picks
  // a real cell again once there are some.
  if (focusedCell_ >= static_cast<int>(destinations_.size())) focusedCell_ = static_cast<int>(destinations_.size()) - 1;
  const std::size_t n = destinations_.size();
  while (cellAnchors_.size() > n) {
    // A pick may arrive through this very box: it goes after the event.
    tooltips_.back()->setMessage(QString());
    cellAnchors_.back()->hide();
    cellAnchors_.back()->deleteLater();  // its tooltip goes with it
    cellAnchors_.pop_back();
    tooltips_.pop_back();
  }
  while (cellAnchors_.size() < n) {
    auto* anchor = new DockTooltipAnchor(this);
    anchor->show();
    cellAnchors_.push_back(anchor);
    tooltips_.push_back(new Tooltip(anchor, QString()));
  }
  // This ends by placing the anchors and setting their messages, so the anchors have to match the
  // destinations by now.
  measureLabels();
  syncLensContent();
  update();
}

QRectF FloatingNavigationBar::innerRect() const { return pillRect().adjusted(4, 4, -4, -4); }

// The layout measures from the start edge of the inner box. The rectangle is mirrored for right to
// left first and only then moved into widget coordinates; the other order would mirror the inset
// as well.
QRectF FloatingNavigationBar::cellRect(int index) const {
  const QRectF inner = innerRect();
  const QRectF r = dock::cellRect(motion_->layout(), index, inner.height());
  return dock::fromStartEdge(r, inner.width(), layoutDirection() == Qt::RightToLeft).translated(inner.topLeft());
}

QRectF FloatingNavigationBar::lensRect() const {
  const QRectF inner = innerRect();
  return dock::fromStartEdge(motion_->lensRectInInner(), inner.width(), layoutDirection() == Qt::RightToLeft)
      .translated(inner.topLeft());
}

void FloatingNavigationBar::placeCells() {
  for (std::size_t i = 0; i < cellAnchors_.size(); ++i) {
    cellAnchors_[i]->setGeometry(cellRect(static_cast<int>(i)).toAlignedRect());
    tooltips_[i]->setMessage(tooltipOf(static_cast<int>(i)));
  }
}

Tooltip* FloatingNavigationBar::tooltipAt(int index) const {
  if (index < 0 || index >= static_cast<int>(tooltips_.size())) return nullptr;
  return tooltips_[static_cast<std::size_t>(index)];
}

void FloatingNavigationBar::syncLensContent() {
  const bool ultra = dockGlassOn(this) && LiquidGlassScope::qualityOf(this) == LiquidGlassQuality::ultra;
  const double lift = motion_->lift().value();
  const QRectF lens = lensRect();
  // Written as negated comparisons so that a NaN size also hides the overlay. Below ultra quality
  // it stays hidden, and paintInsideCopies uses a brighter tint in its place.
  if (!ultra || !(lift > 0) || destinations_.empty() || !(lens.width() > 0) || !(lens.height() > 0)) {
    if (lensContent_) lensContent_->hide();
    return;
  }
  // The overlay is created at the first lift that needs it and afterwards only hidden and shown.
  // Casting a null pointer here yields null, which the next line tests.
  auto* glass = static_cast<DockLensContentGlass*>(lensContent_);
  if (!glass) lensContent_ = glass = new DockLensContentGlass(this);
  const QRectF pill = pillRect();
  // The overlay is a widget of its own and does not inherit the painter's press transform, so the
  // same matrix is worked out for it from the same springs.
  const QTransform press =
      elasticPressMatrix(pill, motion_->swell().value(), QPointF(motion_->stretch().value(), 0), dock::kPressReach).value_or(QTransform());
  // The effect scales with the lift, so the glass fades in with the rising lens instead of
  // appearing at once.
  glass->set(lens, press, LiquidGlassStyle::lensContent(*colorScheme(this)).scale(std::clamp(lift, 0.0, 1.0)));
  glass->show();
  // Anchors added by a later configure would otherwise lie above the overlay.
  glass->raise();
}

void FloatingNavigationBar::changeEvent(QEvent* event) {
  View::changeEvent(event);
  // The slots run from the other edge now.
  if (event->type() == QEvent::LayoutDirectionChange) configure(destinations_, selectedIndex_);
}

// Works out one shrink factor for all labels from the widest of them, so that they keep a common
// size. It reads the motion's layout, so pill size and count must already be set there.
void FloatingNavigationBar::measureLabels() {
  const double scale = mediaSettingsOf(this).textScale;
  const QFont font = customTextStyle(this, dock::kLabelWeight, dock::kLabelLineHeight, dock::kLabelFontSize).toQFont(scale);
  const QFontMetricsF fm(font);
  labelWidths_.clear();
  double widest = 0;
  for (const auto& d : destinations_) {
    labelWidths_.push_back(fm.horizontalAdvance(d.label));
    widest = std::max(widest, labelWidths_.back());
  }
  // The line height comes from the font constants and the text scale, not from the shrink factor,
  // so the glyph and label column keeps its place when labels shrink.
  labelHeight_ = destinations_.empty() ? 0 : dock::kLabelFontSize * dock::kLabelLineHeight * scale;
  // What a label may fill is one slot less the padding on both sides.
  labelAvailable_ = motion_->layout().pitch - 2 * dock::kLabelPadding;
  labelScale_ = dock::labelScale(labelAvailable_, widest);
  // Comes last because the tooltips depend on the widths and the scale just stored.
  placeCells();
}

// An index outside the measured labels counts as not cut, which also keeps tooltipOf from reading
// past the destinations.
bool FloatingNavigationBar::labelIsCut(int i) const {
  if (i < 0 || i >= static_cast<int>(labelWidths_.size())) return false;
  return dock::labelCut(labelWidths_[static_cast<std::size_t>(i)], labelScale_, labelAvailable_);
}

QString FloatingNavigationBar::tooltipOf(int i) const {
  return labelIsCut(i) ? destinations_[static_cast<std::size_t>(i)].label : QString();
}

void FloatingNavigationBar::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // Labels are measured against the slot pitch, so the new size has to reach the motion first.
  motion_->setPillSize(pillRect().size());
  measureLabels();
  syncLensContent();
}

void FloatingNavigationBar::dependenciesChanged() {
  measureLabels();
  syncLensContent();
  update();
}

namespace {

// The mean colour of what the glass pane showed at its last capture; none
// before a host captured it.
std::optional<Color> glassPaneMean(LiquidGlass* glass) {
  const LiquidGlassLayer* layer = glass ? glass->pane().layer() : nullptr;
  if (!layer || layer->picture().isNull()) return std::nullopt;
  // Premultiplied, so that the area outside the shape weighs nothing.
  const QImage small = layer->picture().image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .scaled(16, 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The picture was scaled down to 64 pixels, and their premultiplied sums are divided by the
  // alpha sum. A pure red pixel at half coverage adds 128 to both r and a, so it still counts as
  // full red.
  double r = 0, g = 0, b = 0, a = 0;
  for (int y = 0; y < small.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
    for (int x = 0; x < small.width(); ++x) {
      r += qRed(row[x]);
      g += qGreen(row[x]);
      b += qBlue(row[x]);
      a += qAlpha(row[x]);
    }
  }
  // A wholly transparent picture has no mean, and the caller then lays no veil.
  if (!(a > 0)) return std::nullopt;
  return Color{1, static_cast<float>(r / a), static_cast<float>(g / a), static_cast<float>(b / a)};
}

}  // namespace

void FloatingNavigationBar::syncVeil() {
  // Under another parent the cast gives null: there is no glass to read and the veil is 0.
  auto* dock = dynamic_cast<NavigationDock*>(parentWidget());
  LiquidGlass* glass = dock && dockGlassOn(this) ? dock->glass() : nullptr;
  const LiquidGlassLayer* layer = glass ? glass->pane().layer() : nullptr;
  const qint64 source = layer ? layer->picture().id() : 0;
  const ColorSchemePtr scheme = colorScheme(this);
  // Averaging the picture is costly, so it is repeated only when the captured picture or the
  // scheme has changed. An id of 0 stands for having no layer.
  if (source == veilSource_ && scheme == veilScheme_) return;
  veilSource_ = source;
  veilScheme_ = scheme;
  const std::optional<Color> mean = glassPaneMean(glass);
  veilAlpha_ = mean ? dock::legibilityVeilAlpha(*mean, colorOf(dockLevel(*scheme), *scheme), scheme->onSurfaceVariant)
                    : 0.0;
}

void FloatingNavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPill(p);
}

// Everything a paint of the pill reads, worked out before it paints.
struct FloatingNavigationBar::PillFrame {
  ColorSchemePtr scheme;
  bool glass = false;
  bool rtl = false;
  QRectF pill;
  QPainterPath pillPath;
  std::optional<QTransform> press;
  DockLayout layout;
  QRectF inner;
  double lift = 0;
  QRectF lens;
  // The lifted lens is a glass pane of its own.
  bool split = false;
  QFont font;
  Color muted;
  Color tint;
  struct Cell {
    QRectF rect;
    dock::LensTintPlan plan;
  };
  std::vector<Cell> cells;
};

// Reads springs, theme and geometry once, so that all paint steps of a frame agree. The const cast
// serves lookups that take a plain widget pointer.
FloatingNavigationBar::PillFrame FloatingNavigationBar::pillFrame() const {
  auto* self = const_cast<FloatingNavigationBar*>(this);
  PillFrame f;
  f.scheme = colorScheme(self);
  f.glass = dockGlassOn(self);
  f.rtl = layoutDirection() == Qt::RightToLeft;
  f.pill = pillRect();
  f.pillPath = dockPillPath(f.pill);
  f.press = elasticPressMatrix(f.pill, motion_->swell().value(), QPointF(motion_->stretch().value(), 0), dock::kPressReach);
  f.layout = motion_->layout();
  f.inner = innerRect();
  // The clamped lift is used for opacities. The split below tests the raw value against 0, as
  // noteLift in DockMotion does.
  f.lift = std::clamp(motion_->lift().value(), 0.0, 1.0);
  f.lens = lensRect();
  f.split = f.glass && motion_->lift().value() > 0;
  const double textScale = mediaSettingsOf(self).textScale;
  f.font = customTextStyle(self, dock::kLabelWeight, dock::kLabelLineHeight, dock::kLabelFontSize).toQFont(textScale);
  // Replaces the font's size with the shared shrink factor applied. The lower bound is needed
  // because Qt does not accept a pixel size of 0.
  f.font.setPixelSize(std::max(1, static_cast<int>(std::round(dock::kLabelFontSize * textScale * labelScale_))));
  f.muted = f.scheme->onSurfaceVariant;
  // Split off, the inside copies lie over the glass lens; under standard
  // quality they are brightened in its place.
  f.tint = dockItemTint(*f.scheme, f.split && LiquidGlassScope::qualityOf(self) != LiquidGlassQuality::ultra);
  const double innerH = f.inner.height();
  for (int i = 0; i < static_cast<int>(destinations_.size()); ++i) {
    const QRectF cell = dock::fromStartEdge(dock::cellRect(f.layout, i, innerH), f.inner.width(), f.rtl)
                            .translated(f.inner.topLeft());
    // The parallax lookup is bounds-checked and throws, so the motion must hold a spring for each
    // destination; configure keeps the two counts equal.
    f.cells.push_back({cell, dock::lensTintPlan(cell.size(), motion_->lens().value(), i, f.layout.lensWidth,
                                                motion_->jelly().value(), f.lift, motion_->parallax(i).value(), f.rtl)});
  }
  return f;
}

// The state a paint leans on: the veil, the shadow picture, the lens's own
// pane and the count of split items. Painting itself changes none of it.
void FloatingNavigationBar::preparePaint(const PillFrame& f) {
  syncVeil();
  splitItems_ = static_cast<int>(std::count_if(f.cells.begin(), f.cells.end(),
                                               [](const PillFrame::Cell& c) { return c.plan.needsSplit; }));
  // The pane is made here because the paint steps are const and only use it. Its conditions match
  // those in paintSelection, which paints it.
  if (f.split && !f.cells.empty() && f.lens.width() > 0 && f.lens.height() > 0) {
    if (!lensPane_) lensPane_ = std::make_unique<LiquidGlassPane>([this] { update(); });
  } else if (lensPane_) {
    // With the lens down the pane is emptied but kept for the next lift.
    lensPane_->clear();
  }
}

void FloatingNavigationBar::paintPill(QPainter& p) {
  const PillFrame f = pillFrame();
  // Must run before painting: paintBackground reads the veil's alpha and paintSelection the lens
  // pane.
  preparePaint(f);
  p.setRenderHint(QPainter::Antialiasing);
  // Combined with the painter's transform ahead of all steps, so background, lens and cells swell
  // and stretch as one.
  if (f.press) p.setTransform(*f.press, true);
  paintBackground(p, f);
  // An empty dock still shows its background but has no lens or labels.
  if (f.cells.empty()) return;
  paintSelection(p, f);
  paintCells(p, f);
  paintInsideCopies(p, f);
}

void FloatingNavigationBar::paintBackground(QPainter& p, const PillFrame& f) const {
  const ColorScheme& scheme = *f.scheme;
  if (!f.glass) {
    p.fillPath(f.pillPath, colorOf(dockLevel(scheme), scheme).toQColor());
  } else if (veilAlpha_ > 0) {
    // What shows through the glass may leave the labels unreadable: the
    // dock's own surface colour is laid over it, just enough for them.
    p.fillPath(f.pillPath, colorOf(dockLevel(scheme), scheme).withAlpha(veilAlpha_).toQColor());
  }
}

// The selection pill under the lens, the hover pill and, lifted with glass
// on, the lens's own pane.
void FloatingNavigationBar::paintSelection(QPainter& p, const PillFrame& f) const {
  const ColorScheme& scheme = *f.scheme;
  if (f.glass) {
    const double tone = scheme.brightness == Brightness::dark ? dock::kGlassSelectionToneDark
                                                               : dock::kGlassSelectionToneLight;
    // The shift is the difference to the wanted tone: a colour of tone 40 and a target of 90 give
    // a shift of 50.
    const Color selection = scheme.secondary.shiftTone(tone - scheme.secondary.tone());
    // The flat selection fades as the lens rises and its glass takes over. At a lift of 0.25 it
    // keeps three quarters of its alpha, and fully lifted it is gone.
    p.fillPath(dockPillPath(f.lens), selection.withAlpha(dock::kGlassSelectionAlpha * (1 - f.lift)).toQColor());
  } else {
    const Color raisedColor = colorOf(raised(dockLevel(scheme)), scheme);
    // Without glass the lens stays a flat pill and only takes on more of the overlay colour as it
    // lifts. The two are blended beforehand, so the shape is filled once.
    p.fillPath(dockPillPath(f.lens),
               blendOver(scheme.onSurface.withAlpha(dock::kLiftedSelectionAlpha * f.lift), raisedColor).toQColor());
  }
  // The fade spring may pass its ends, so it is clamped before it becomes an opacity.
  const double hoverAlpha = dock::kHoverAlpha * std::clamp(motion_->hoverShow().value(), 0.0, 1.0);
  if (hoverAlpha > 0) {
    const QRectF hover = dock::hoverRect(f.layout, motion_->hoverPos().value(), f.inner.height());
    p.fillPath(dockPillPath(dock::fromStartEdge(hover, f.inner.width(), f.rtl).translated(f.inner.topLeft())),
               scheme.onSurface.withAlpha(hoverAlpha).toQColor());
  }
  if (lensPane_ && f.split && f.lens.width() > 0 && f.lens.height() > 0) {
    LiquidGlassPaneOptions options;
    // Shadow and glass style both scale with the lift, so the pane grows out of the flat pill
    // without a jump.
    options.shadows = lensShadows(scheme, f.lift);
    const double radius = std::min(f.lens.width(), f.lens.height()) / 2;
    lensPane_->paint(p, f.lens, LiquidGlassCorners::circular(radius), LiquidGlassStyle::lens(scheme).scale(f.lift),
                     options);
  }
}

// One cell's glyph and label in `color`, in the cell's own coordinates.
void FloatingNavigationBar::paintCellContent(QPainter& q, const PillFrame& f, const Color& color, int i) const {
  const auto& d = destinations_[static_cast<std::size_t>(i)];
  const double pitch = f.layout.pitch;
  // The glyph, gap and label form one column centred in the inner height. Both the outside and the
  // inside copy are laid out here, so they line up before their transforms.
  const double column = dock::kGlyphSize + dock::kGlyphLabelGap + labelHeight_;
  const double top = (f.inner.height() - column) / 2;
  q.save();
  q.translate((pitch - dock::kGlyphSize) / 2, top);
  if (d.glyph) GlyphPainter(d.glyph, 1, color).paint(q, {dock::kGlyphSize, dock::kGlyphSize});
  q.restore();
  q.setFont(f.font);
  q.setPen(color.toQColor());
  const QRectF label(dock::kLabelPadding, top + dock::kGlyphSize + dock::kGlyphLabelGap, pitch - 2 * dock::kLabelPadding,
                     labelHeight_);
  // Shortening is the last resort: it applies only where the shared shrink factor did not make the
  // label fit.
  const QString text = labelIsCut(i) ? QFontMetricsF(f.font).elidedText(d.label, Qt::ElideRight, label.width()) : d.label;
  q.drawText(label, Qt::AlignCenter, text);
}

// Every cell in the muted colour, outside the lens; and the focus ring.
void FloatingNavigationBar::paintCells(QPainter& p, const PillFrame& f) const {
  const ColorScheme& scheme = *f.scheme;
  for (int i = 0; i < static_cast<int>(f.cells.size()); ++i) {
    const PillFrame::Cell& c = f.cells[static_cast<std::size_t>(i)];
    p.save();
    p.translate(c.rect.topLeft());
    if (c.plan.needsSplit) {
      QPainterPath outside;
      // With the odd-even rule the lens path inside the rectangle becomes a hole, so the muted
      // copy is missing exactly where the tinted one will go.
      outside.setFillRule(Qt::OddEvenFill);
      const QRectF own(QPointF(0, 0), c.rect.size());
      // The rectangle takes in the cell both before and after the outside transform, plus 2 px, so
      // content that has been moved is cut by the lens alone.
      outside.addRect(c.plan.outside.mapRect(own).united(own).adjusted(-2, -2, 2, 2));
      outside.addPath(dockPillPath(c.plan.lensBounds));
      // Set before the outside transform is applied, because the lens bounds are in the cell's
      // untransformed coordinates.
      p.setClipPath(outside, Qt::IntersectClip);
    }
    // Untouched by the lens: no clip, no layer.
    p.setTransform(c.plan.outside, true);
    paintCellContent(p, f, f.muted, i);
    p.restore();
    // The ring comes after the restore, so it follows the cell's rectangle and is neither clipped
    // by the lens nor moved with the content.
    if (focusShown_ && i == focusedCell_ && hasFocus()) {
      const QPainterPath ring = dockPillPath(c.rect.adjusted(1, 1, -1, -1));
      p.fillPath(ring, scheme.onSurface.withAlpha(dock::kFocusFillAlpha).toQColor());
      p.setPen(QPen(scheme.primary.toQColor(), dock::kFocusRingWidth));
      p.drawPath(ring);
      p.setPen(Qt::NoPen);
    }
  }
}

// The inside copies: magnified, then recoloured with source-in so that
// anti-aliased edges keep their coverage. They come last, over the glass
// lens and every outside part.
void FloatingNavigationBar::paintInsideCopies(QPainter& p, const PillFrame& f) const {
  const double dpr = devicePixelRatioF();
  for (int i = 0; i < static_cast<int>(f.cells.size()); ++i) {
    const PillFrame::Cell& c = f.cells[static_cast<std::size_t>(i)];
    // Cells the lens does not touch were already painted whole by paintCells.
    if (!c.plan.needsSplit) continue;
    p.save();
    p.translate(c.rect.topLeft());
    const QPainterPath lensPath = dockPillPath(c.plan.lensBounds);
    const QRectF bounds = c.plan.lensBounds.adjusted(-1, -1, 1, 1);
    // The layer is sized in device pixels: bounds of 60 by 50 at a ratio of 2 need 120 by 100. At
    // least one pixel is kept, because a null image cannot be painted on.
    QImage layer((bounds.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
      // The block ends this painter before the layer is drawn, since an image should not be read
      // while a painter is still active on it.
      QPainter q(&layer);
      q.setRenderHint(QPainter::Antialiasing);
      // Moves the layer's origin to the corner of the bounds; the inside transform then works in
      // cell coordinates, as the outside one does.
      q.translate(-bounds.topLeft());
      q.setTransform(c.plan.inside, true);
      // The muted colour does not survive: source-in keeps only the alpha of these strokes and
      // puts the tint in its place.
      paintCellContent(q, f, f.muted, i);
      // Without the reset the fill would be moved and magnified too and might not cover the whole
      // layer.
      q.resetTransform();
      q.setCompositionMode(QPainter::CompositionMode_SourceIn);
      q.fillRect(QRectF(QPointF(0, 0), bounds.size()), f.tint.toQColor());
    }
    // The layer is a plain rectangle 1 px larger than the lens, so the lens shape is cut out here.
    p.setClipPath(lensPath, Qt::IntersectClip);
    p.drawImage(bounds.topLeft(), layer);
    p.restore();
  }
}

void FloatingNavigationBar::handlePointer(const PointerEvent& event, QPointF local) {
  // DockMotion counts from the pill's corner, so the bleed margin is taken off. Points in that
  // margin become negative or exceed the pill's size.
  const QPointF inPill = local - pillRect().topLeft();
  switch (event.type) {
    case PointerEventType::down: motion_->pointerDown(event, inPill); break;
    case PointerEventType::move: motion_->pointerMove(event, inPill); break;
    case PointerEventType::up: motion_->pointerUp(event, inPill); break;
    case PointerEventType::cancel: motion_->pointerCancel(event, inPill); break;
    case PointerEventType::hover: motion_->hover(event.kind, inPill); break;
    case PointerEventType::scroll: break;
  }
}

void FloatingNavigationBar::mousePressEvent(QMouseEvent* e) {
  // Using the mouse hides the keyboard's focus ring but leaves the focused cell as it was.
  focusShown_ = false;
  handlePointer(dockPointerEvent(e, PointerEventType::down), e->position());
}

void FloatingNavigationBar::mouseMoveEvent(QMouseEvent* e) {
  // With the left button held, moves count even outside the pill, which lets a slide stretch it.
  // Without it only the pill itself hovers, because the widget also includes the bleed margin.
  if (e->buttons() & Qt::LeftButton)
    handlePointer(dockPointerEvent(e, PointerEventType::move), e->position());
  else if (pillRect().contains(e->position()))
    handlePointer(dockPointerEvent(e, PointerEventType::hover), e->position());
  else
    motion_->exit();
}

void FloatingNavigationBar::mouseReleaseEvent(QMouseEvent* e) {
  handlePointer(dockPointerEvent(e, PointerEventType::up), e->position());
}

void FloatingNavigationBar::leaveEvent(QEvent* e) {
  motion_->exit();
  View::leaveEvent(e);
}

void FloatingNavigationBar::activate(int index) {
  // The keyboard's way to pick goes past the motion: the lens travels once the host answers with a
  // new selected index.
  if (index >= 0 && index < static_cast<int>(destinations_.size()) && onSelected) onSelected(index);
}

void FloatingNavigationBar::keyPressEvent(QKeyEvent* e) {
  const int n = static_cast<int>(destinations_.size());
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
      // The keyboard picks even the selected destination.
      activate(focusedCell_);
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (n == 0) break;
      // The comparison flips the direction for right to left: there Left moves to the next
      // destination and Right to the previous one.
      const bool forward = (e->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
      focusedCell_ = std::clamp(focusedCell_ + (forward ? 1 : -1), 0, n - 1);
      focusShown_ = true;
      update();
      return;
    }
    default: break;
  }
  View::keyPressEvent(e);
}

bool FloatingNavigationBar::focusNextPrevChild(bool next) {
  // Each cell takes the focus in turn before it leaves the pill.
  const int n = static_cast<int>(destinations_.size());
  if (hasFocus() && n > 0) {
    // Past the first or last cell nothing is handled here, and the base class moves the focus out
    // of the pill.
    const int to = focusedCell_ + (next ? 1 : -1);
    if (to >= 0 && to < n) {
      focusedCell_ = to;
      focusShown_ = true;
      update();
      return true;
    }
  }
  return View::focusNextPrevChild(next);
}

void FloatingNavigationBar::focusInEvent(QFocusEvent* e) {
  View::focusInEvent(e);
  const int n = static_cast<int>(destinations_.size());
  if (n > 0) {
    // Tab enters at the first cell and Shift+Tab at the last. Other reasons, such as a click, keep
    // the earlier cell, or take the selected one if there was none, and show no ring.
    const bool keyboard = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    if (e->reason() == Qt::BacktabFocusReason) focusedCell_ = n - 1;
    else if (keyboard || focusedCell_ < 0) focusedCell_ = keyboard ? 0 : std::clamp(selectedIndex_, 0, n - 1);
    focusShown_ = keyboard;
  }
  update();
}

void FloatingNavigationBar::focusOutEvent(QFocusEvent* e) {
  View::focusOutEvent(e);
  // Only the ring goes; focusedCell_ is kept for a return by other means than Tab.
  focusShown_ = false;
  update();
}

// --- frame -----------------------------------------------------------------

NavigationDock::NavigationDock(QWidget* parent) : View(parent), bar_(new FloatingNavigationBar(this)) {
  // The pill's shadow fades out far beyond the dock's box, so it is painted
  // by the dock's host, under the dock.
  shadow_ = new ShadowUnderlay(this, [this] { return dockPillPath(pillRect()); });
  bar_->onSelected = [this](int i) {
    if (onSelected) onSelected(i);
  };
  syncGlass();
}

double NavigationDock::heightOf(QWidget* context) { return dock::heightOf(mediaSettingsOf(context).textScale); }

double NavigationDock::insetOf(QWidget* context) {
  return dock::insetOf(mediaSettingsOf(context).textScale, mediaDataOf(context).padding.bottom());
}

void NavigationDock::setDestinations(std::vector<NavigationDockDestination> destinations) {
  destinations_ = std::move(destinations);
  place();
}

void NavigationDock::setSelectedIndex(int index) {
  selectedIndex_ = index;
  // A new selection does not change the geometry, so the bar is configured without a full place.
  bar_->configure(destinations_, selectedIndex_);
}

QRectF NavigationDock::pillRect() const {
  const double h = heightOf(const_cast<NavigationDock*>(this));
  const double w = dock::pillWidth(width(), static_cast<int>(destinations_.size()));
  return {(width() - w) / 2, dock::kTopGap, w, h};
}

QSizeF NavigationDock::measure(const BoxConstraints& constraints) const {
  auto* self = const_cast<NavigationDock*>(this);
  // The dock takes the full width offered and the height of the pill with its top gap and bottom
  // margin, within the constraints.
  const double h = heightOf(self) + dock::kTopGap + dock::bottomMarginOf(mediaDataOf(self).padding.bottom());
  return constraints.constrain(QSizeF(constraints.maxWidth, h));
}

void NavigationDock::place() {
  const QRectF pill = pillRect();
  const double b = FloatingNavigationBar::kBleed;
  // Grown by kBleed so that the bar's own pillRect, which takes the same margin off again, falls
  // on the dock's pill.
  bar_->setGeometry(pill.adjusted(-b, -b, b, b).toAlignedRect());
  // The pill rect inside the bar follows the rounded widget geometry.
  bar_->configure(destinations_, selectedIndex_);
  if (glass_) glass_->setGeometry(pill.toAlignedRect());
  if (shadow_) shadow_->refresh();
}

void NavigationDock::syncGlass() {
  const bool on = dockGlassOn(this);
  if (on && !glass_) {
    glass_ = new LiquidGlass(this);
    glass_->setShadows({});
    glass_->show();
    // The glass is a sibling of the bar and was added later, so it would otherwise cover the
    // labels.
    glass_->lower();
    // The glow is drawn by the glass and not by the bar, so its record is handed across when the
    // glow spring moves.
    bar_->motion().glow().addListener([this] {
      if (glass_) glass_->setGlow(bar_->motion().glowRecord());
    }, glass_);
  } else if (!on && glass_) {
    glass_->deleteLater();
    // Cleared at once, since the deletion waits for the event loop and place must not use the old
    // pane in the meantime.
    glass_ = nullptr;
  }
  // The pill's look follows the scheme (a light pill under dark items
  // washes them out).
  if (glass_) glass_->setGlassStyle(LiquidGlassStyle::pill(*colorScheme(this)));
  const auto scheme = colorScheme(this);
  // The underlay's shadow belongs to the opaque look, so it is emptied while glass is on or no
  // scheme is known.
  if (shadow_) shadow_->setShadows(on || !scheme ? std::vector<BoxShadow>{} : dockShadows(*scheme));
  // A pane that was just created has no geometry yet, so placing comes last.
  place();
}

// The underlay is painted by the host and is removed here by hand. Deleting a null pointer does
// nothing.
NavigationDock::~NavigationDock() { delete shadow_.data(); }

void NavigationDock::layoutChildren() { place(); }

void NavigationDock::dependenciesChanged() {
  syncGlass();
  update();
}

// The frame's hit slop: a press up to 8 px beyond the pill lands on its
// spine, and the rest of that press goes to the pill as it is.
void NavigationDock::mousePressEvent(QMouseEvent* e) {
  const QRectF pill = pillRect();
  const auto target = dock::hitSlopTarget(pill.size(), e->position() - pill.topLeft());
  if (!target) return View::mousePressEvent(e);
  forwarding_ = true;
  // The target counts from the pill, while the bar expects its own widget coordinates. With the
  // pill at (40, 10), the bar at (10, -20) and a target of (5, 30), the dock point is (45, 40) and
  // the bar's is (35, 60).
  const QPointF local = *target + pill.topLeft() - QPointF(bar_->geometry().topLeft());
  bar_->handlePointer(dockPointerEvent(e, PointerEventType::down), local);
}

void NavigationDock::mouseMoveEvent(QMouseEvent* e) {
  // Without a press that began in the slop, the move belongs to the base class.
  if (!forwarding_) return View::mouseMoveEvent(e);
  bar_->handlePointer(dockPointerEvent(e, PointerEventType::move), e->position() - QPointF(bar_->geometry().topLeft()));
}

void NavigationDock::mouseReleaseEvent(QMouseEvent* e) {
  if (!forwarding_) return View::mouseReleaseEvent(e);
  // Cleared before the release is passed on, because that can reach the host's onSelected, which
  // may remove the dock. No member is touched after the call.
  forwarding_ = false;
  bar_->handlePointer(dockPointerEvent(e, PointerEventType::up), e->position() - QPointF(bar_->geometry().topLeft()));
}

}  // namespace quorvex::ui
