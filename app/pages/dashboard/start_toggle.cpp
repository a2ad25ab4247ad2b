/*
 * Shows a round button whose outline and icon animate between a stopped and a running look.
 * setState brings in the state and starts the animations; toggle only sends the request, so the
 * look changes when a later setState reports a new running value. Ticks of the animations repaint
 * the canvas, and those of the morph and overlay also refresh the glass pane's clip and tint. The
 * shadow is a separate view that may sit on an ancestor, so a change of the toggle's place, size,
 * visibility or enabled state has to reach placeShadow.
 */
#include "app/pages/dashboard/start_toggle.h"

#include "app/common/dialog_service.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/common_action.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/app_glyphs.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace quorvex::pages {

using namespace std::chrono_literals;
using ui::shapes::MaterialShapes;

namespace {

const ui::shapes::Morph& startMorph() {
  static const ui::shapes::Morph morph(MaterialShapes::circle(), MaterialShapes::cookie9Sided());
  return morph;
}

// The second control point lies above 1, so the curve passes 1 before it settles there. progress()
// can therefore exceed 1, and the outline briefly turns past 40 degrees.
const ui::CurvePtr& easeOutBack() {
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.175, 0.885, 0.32, 1.275);
  return c;
}

const ui::CurvePtr& easeInCubic() {
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.55, 0.055, 0.675, 0.19);
  return c;
}

// Both arcs are split to leave a gap for the diagonal stroke: at y 7 the stroke is at x 8.5,
// between the outer arc's inner ends at 6.15 and 10.75.
const ui::GlyphPtr& noNetworkGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::line, "M3.32 9.56 A13.5 13.5 0 0 1 6.15 7.73"),
      ui::pathData(ui::GlyphRole::line, "M10.75 6.46 A13.5 13.5 0 0 1 20.68 9.56"),
      ui::pathData(ui::GlyphRole::line, "M6.54 13.39 A8.5 8.5 0 0 1 10.56 11.52"),
      ui::pathData(ui::GlyphRole::line, "M15.27 12.05 A8.5 8.5 0 0 1 17.46 13.39"),
      ui::circle(ui::GlyphRole::line, 12, 18.6, 1.7, true),
      ui::polyline(ui::GlyphRole::line, {{4.5, 3}, {20.5, 19}}),
  }});
  return g;
}

// QTransform applies the last call first: the unit square is centred on the origin, scaled,
// turned, then moved to the middle of the box. In a 100 x 100 box the point (1, 0.5) lands on
// (100, 50) at progress 0 and on about (88.3, 82.1) at progress 1.
QTransform morphTransform(double progress, QSizeF size) {
  QTransform t;
  t.translate(size.width() / 2, size.height() / 2);
  t.rotateRadians(progress * 2 * std::numbers::pi / 9);
  t.scale(size.width(), size.height());
  t.translate(-0.5, -0.5);
  return t;
}

// The glass pane's outline: the morph at one progress.
class MorphClipper : public ui::PathClipper {
 public:
  explicit MorphClipper(double progress) : progress_(progress) {}
  QPainterPath clip(QSizeF size) const override { return startMorphPathIn(progress_, size); }
  // The cast gives null for another kind of clipper, which then counts as different; two of this
  // kind match only at exactly equal progress.
  bool sameClipAs(const ui::PathClipper& old) const override {
    const auto* o = dynamic_cast<const MorphClipper*>(&old);
    return o && o->progress_ == progress_;
  }

 private:
  double progress_;
};

// Children laid one over the other, each filling it.
class Layers : public ui::View {
 protected:
  // Children are sized only here, so one added later keeps its own geometry until the next resize.
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    for (QObject* c : children())
      if (auto* w = qobject_cast<QWidget*>(c)) w->setGeometry(rect());
  }
};

}  // namespace

QPainterPath startMorphPath(double progress) { return ui::shapes::toPath(startMorph(), progress); }

QPainterPath startMorphPathIn(double progress, QSizeF size) {
  return morphTransform(progress, size).map(startMorphPath(progress));
}

void paintStartMorph(QPainter& painter, QSizeF size, double progress, std::optional<ui::Color> fill,
                     ui::Color shadow, std::optional<ui::BorderSide> focus) {
  if (size.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = startMorphPathIn(progress, size);
  if (shadow.alpha > 0) {
    painter.save();
    // Odd-even filling turns the shape into a hole in a larger rectangle, so the clip keeps the
    // shadow around it and drops what falls inside. For a 100 px box the rectangle runs from -100
    // to 200 both ways.
    if (!fill) {
      QPainterPath outside;
      outside.addRect(QRectF(-size.width(), -size.height(), 3 * size.width(), 3 * size.height()));
      outside.addPath(path);
      outside.setFillRule(Qt::OddEvenFill);
      painter.setClipPath(outside);
    }
    // The radius below inverts sigma = radius x 0.57735 + 0.5, which gives about 11.26 for a sigma
    // of 7.
    ui::BoxShadow s;
    s.color = shadow;
    s.offset = QPointF(0, 6);
    // A blur of sigma 7.
    s.blurRadius = (7 - 0.5) / 0.57735;
    ui::paintBlurredShape(painter, path, s);
    painter.restore();
  }
  if (fill) painter.fillPath(path, fill->toQColor());
  if (focus) {
    // The fill used a path already in box coordinates, while the ring is stroked from the unit
    // path. The transform therefore goes on the painter only now, and the last restore takes it
    // off.
    painter.setTransform(morphTransform(progress, size), true);
    views::strokeUnitShape(painter, startMorphPath(progress), *focus, size.width());
  }
  painter.restore();
}

double startOverlayStrength(bool enabled, bool focused, bool hovered) {
  if (!enabled) return 0;
  if (focused) return 0.1;
  if (hovered) return 0.08;
  return 0;
}

// The shape layer and the icon over it.
class StartToggle::Canvas : public ui::View {
 public:
  // The canvas lies on top inside the press region, so mouse events have to pass through it.
  explicit Canvas(StartToggle* toggle) : toggle_(toggle) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    const views::DashboardColors colors = views::DashboardColors::of(*scheme);
    const bool enabled = toggle_->enabled_;
    const ui::Color base = enabled ? scheme->primary : colors.inset;
    const ui::Color iconColor = enabled ? scheme->onPrimary : scheme->onSurfaceVariant;
    // syncGlass blends the same colour for the pane; change both together, or the button's colour
    // will differ with glass on and off.
    const ui::Color blended = views::blendOver(iconColor.withAlpha(toggle_->overlay_.value()), base);
    std::optional<ui::BorderSide> focus;
    if (toggle_->focused_) focus = ui::focusRingSide(*scheme, true);
    // Under glass the tinted pane below is the fill. The shadow lies
    // behind the toggle, on its shadow view.
    std::optional<ui::Color> fill;
    if (!toggle_->glassOn_) fill = blended;
    paintStartMorph(p, QSizeF(size()), toggle_->progress(), fill, ui::kTransparent, focus);
    // The icon follows the shorter side: in a 100 px square it is 34 px wide and starts at 33.
    const double d = std::min(width(), height());
    const double iconSize = 0.34 * d;
    const ui::GlyphPtr glyph =
        toggle_->suspended_ ? noNetworkGlyph() : views::AppGlyphs::playPause(toggle_->icon_.value());
    p.translate((width() - iconSize) / 2, (height() - iconSize) / 2);
    ui::GlyphPainter(glyph, 1, iconColor).paint(p, QSizeF(iconSize, iconSize));
  }

 private:
  StartToggle* toggle_;
};

// The shadow, behind the toggle on the holder that has room for it.
class StartToggle::Shadow : public ui::View {
 public:
  explicit Shadow(StartToggle* toggle) : toggle_(toggle) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A shadow on an ancestor can still be asked to paint while the toggle is torn down. The
    // QPointer covers a toggle already gone, isDying one still on its way out.
    if (!toggle_ || ui::isDying(toggle_)) return;
    QPainter p(this);
    toggle_->paintShadow(p, QPointF(0, 0));
  }

 private:
  QPointer<StartToggle> toggle_;
};

StartToggle::StartToggle(views::AppServices services, double diameter, QWidget* parent)
    : ui::View(parent),
      services_(services),
      diameter_(diameter),
      controller_(this, {.value = 0, .duration = 450ms}),
      icon_(this, {.value = 0, .duration = 450ms}),
      overlay_(this, {.value = 0, .duration = 150ms}) {
  stack_ = new Layers();
  // The glass joins the stack before the canvas, so that the icon and focus ring stay above the
  // pane.
  glass_ = new ui::LiquidGlass(stack_);
  glass_->hide();
  canvas_ = new Canvas(this);
  canvas_->setParent(stack_);
  press_ = new ui::PressRegion();
  press_->setChild(stack_);
  // Gives no colour for any state, because the canvas and the glass pane blend in the hover and
  // focus tint themselves.
  press_->setOverlayColors([](const ui::InteractionStates&) { return std::optional<ui::Color>(); });
  press_->onHover = [this](bool in) {
    hovered_ = in;
    setOverlayTarget();
  };
  press_->onPressedChanged = [this](bool down) {
    pressed_ = down;
    syncGlass();
  };
  press_->onFocusChange = [this](bool in) {
    focused_ = in;
    setOverlayTarget();
    canvas_->update();
  };
  elastic_ = new ui::ElasticPress(press_, this);
  elastic_->setReach(16);
  for (ui::AnimationController* c : {&controller_, &icon_, &overlay_})
    c->addListener([this] { canvas_->update(); }, this);
  controller_.addListener(
      [this] {
        if (shadow_) shadow_->update();
      },
      this);
  // The icon's ticks are left out, since neither the clip nor the tint depends on them.
  for (ui::AnimationController* c : {&controller_, &overlay_}) c->addListener([this] { syncGlass(); }, this);
  shadow_ = new Shadow(this);
  shadow_->setParent(this);
  shadow_->lower();
  // Has to come last: it reaches the glass, the press region, the elastic box and the shadow,
  // which must all exist by then.
  restyle();
}

StartToggle::~StartToggle() {
  for (const auto& w : watched_)
    if (w) w->removeEventFilter(this);
  // On a holder above, it would outlive the toggle.
  if (shadow_ && shadow_->parentWidget() != this) delete shadow_.data();
}

// Both curves map 0 to 0 and 1 to 1, so a change of direction at rest makes no jump. On the way
// back the value falls from 1 through the ease-in curve, so the shape leaves the cookie fast and
// settles slowly into the circle.
double StartToggle::progress() const {
  const double v = controller_.value();
  return (forward_ ? easeOutBack() : easeInCubic())->transform(v);
}

// Suspended wins over running, as it does for the glyph on the canvas.
QString StartToggle::label() const {
  const AppLocalizations& t = currentAppLocalizations();
  if (suspended_) return t.suspended();
  return running_ ? t.stop() : t.start();
}

bool StartToggle::toggling() const { return toggling_ && !toggling_->isDone(); }

void StartToggle::toggle() {
  if (!enabled_) {
    // Nothing to start: the press says why instead of doing nothing.
    if (DialogService* d = services_.dialogs()) d->showBanner(currentAppLocalizations().startNeedsProfile(), BannerLevel::info);
    return;
  }
  // A press while the last request is still in flight is dropped; toggling_ keeps the task so that
  // this can be asked.
  if (toggling()) return;
  toggling_ = services_.action(state::commonActionProvider).toggleRunning();
}

void StartToggle::setState(bool enabled, bool running, bool suspended) {
  // Has to be compared before running_ is overwritten below.
  const bool runningChanged = running != running_;
  enabled_ = enabled;
  running_ = running;
  suspended_ = suspended;
  if (!placed_) {
    // The first build starts at the target.
    placed_ = true;
    controller_.setValue(running ? 1 : 0);
    icon_.setValue(running ? 1 : 0);
  } else if (runningChanged) {
    // Set before the controller starts, because its listeners read progress(), which picks the
    // curve by this flag.
    forward_ = running;
    controller_.setDuration(ui::motionDuration(this, 450ms));
    if (running) {
      controller_.forward();
    } else {
      controller_.reverse();
    }
    icon_.animateTo(running ? 1 : 0, 450ms, easeOutBack());
  }
  setOverlayTarget();
  restyle();
}

// The widget may keep its outer size, in which case no resize event comes. The layout is therefore
// run by hand, with a null event that skips the base handler.
void StartToggle::setDiameter(double diameter) {
  if (diameter == diameter_) return;
  diameter_ = diameter;
  updateGeometry();
  resizeEvent(nullptr);
}

// Call after a change of enabled_, focused_ or hovered_. With a zero duration the value is set at
// once instead of animated.
void StartToggle::setOverlayTarget() {
  const double target = startOverlayStrength(enabled_, focused_, hovered_);
  const ui::Duration d = ui::motionDuration(this, 150ms);
  if (d.count() == 0) {
    overlay_.setValue(target);
  } else if (overlay_.value() != target) {
    overlay_.animateTo(target, d);
  }
}

// Also refreshes glassOn_, which the canvas reads to decide whether to paint the fill itself. With
// glass off the pane is only hidden and keeps its last style.
void StartToggle::syncGlass() {
  glassOn_ = ui::LiquidGlassScope::of(this);
  glass_->setVisible(glassOn_);
  if (!glassOn_) return;
  const auto scheme = ui::colorScheme(this);
  const views::DashboardColors colors = views::DashboardColors::of(*scheme);
  const ui::Color base = enabled_ ? scheme->primary : colors.inset;
  const ui::Color iconColor = enabled_ ? scheme->onPrimary : scheme->onSurfaceVariant;
  const ui::Color blended = views::blendOver(iconColor.withAlpha(overlay_.value()), base);
  glass_->setGlassStyle(ui::LiquidGlassStyle::tinted(*scheme, blended));
  glass_->setClipper(std::make_shared<MorphClipper>(progress()));
  glass_->setPressed(pressed_);
}

void StartToggle::restyle() {
  syncGlass();
  // Without a profile it still takes a press, to say so; it neither swells
  // nor lights up.
  press_->setOnPressed([this] { toggle(); });
  elastic_->setPressEnabled(enabled_);
  press_->setToolTip(label());
  press_->setAccessibleName(label());
  canvas_->update();
  placeShadow();
}

// A diameter of 96 asks for 136 each way. The constraints may allow less, and placeShadow then
// looks for room further up.
QSizeF StartToggle::measure(const ui::BoxConstraints& c) const {
  return c.constrain(QSizeF(diameter_ + 2 * kShadowBleed, diameter_ + 2 * kShadowBleed));
}

void StartToggle::paintShadow(QPainter& painter, QPointF origin) {
  if (!enabled_) return;
  const auto scheme = ui::colorScheme(this);
  const ui::Color shadow = scheme->primary.withAlpha(0.3);
  const QRect box = elastic_->geometry();
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
  // Holds what the blurred image depends on, so icon and overlay ticks reuse it. A new input to
  // the shadow's look must join the key, or a stale image stays on screen.
  const ShadowKey key{progress(), shadow, box.size(), dpr};
  // Blurred again only when the morph moves or the colour changes.
  if (!(key == shadowKey_) || shadowLayer_.isNull()) {
    shadowKey_ = key;
    shadowLayer_ = QImage(QSize(static_cast<int>(std::ceil((box.width() + 2 * kShadowBleed) * dpr)),
                                static_cast<int>(std::ceil((box.height() + 2 * kShadowBleed) * dpr))),
                          QImage::Format_ARGB32_Premultiplied);
    shadowLayer_.fill(Qt::transparent);
    // Set before the painter opens, so that drawing is in logical pixels: a 96 px box at ratio 1.5
    // needs a 204 px image, drawn as 136.
    shadowLayer_.setDevicePixelRatio(dpr);
    QPainter lp(&shadowLayer_);
    lp.translate(kShadowBleed, kShadowBleed);
    paintStartMorph(lp, QSizeF(box.size()), key.progress, std::nullopt, shadow, std::nullopt);
  }
  painter.drawImage(origin, shadowLayer_);
}

// In a toggle 100 px wide, a 96 px shape spans 2 to 98 and its shadow needs -18 to 118, so the
// search goes on to the parents. It ends at the window even if that is too small.
void StartToggle::placeShadow() {
  if (!shadow_) return;
  const QRect box = elastic_->geometry();
  const int bleed = static_cast<int>(kShadowBleed);
  const QRect need = box.adjusted(-bleed, -bleed, bleed, bleed);
  // The nearest holder whose box takes the whole shadow; the window at most.
  QWidget* holder = this;
  for (QWidget* w = this; w; w = w->parentWidget()) {
    holder = w;
    if (w->rect().contains(QRect(mapTo(w, need.topLeft()), need.size())) || w->isWindow()) break;
  }
  if (shadow_->parentWidget() != holder) {
    // Qt hides a widget when its parent changes; setVisible below has the final say.
    shadow_->setParent(holder);
    shadow_->show();
  }
  // Behind the toggle (or behind whatever holds it), above what lies under it.
  QWidget* front = elastic_;
  // stackUnder works only between siblings, so this climbs to the holder's direct child that
  // contains the toggle.
  if (holder != this) {
    front = this;
    while (front->parentWidget() != holder) front = front->parentWidget();
  }
  shadow_->stackUnder(front);
  shadow_->setGeometry(QRect(mapTo(holder, need.topLeft()), need.size()));
  shadow_->setVisible(enabled_ && isVisible());
  shadow_->update();
  // Moves of the views in between move the shadow too.
  std::vector<QPointer<QWidget>> chain;
  for (QWidget* w = parentWidget(); w && w != holder; w = w->parentWidget()) chain.emplace_back(w);
  // Filters come off views that left the chain and go on new ones only; views in both lists keep
  // theirs.
  for (const auto& w : watched_)
    if (w && std::find(chain.begin(), chain.end(), w) == chain.end()) w->removeEventFilter(this);
  for (const auto& w : chain)
    if (std::find(watched_.begin(), watched_.end(), w) == watched_.end()) w->installEventFilter(this);
  watched_ = std::move(chain);
}

// Only looks on: the event still goes to the base class, whose answer is returned.
bool StartToggle::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange: placeShadow(); break;
    default: break;
  }
  return ui::View::eventFilter(watched, event);
}

// The base class goes first. A shadow on an ancestor isn't hidden along with the toggle, so Show
// and Hide must lead to placeShadow; the isDying check keeps teardown events out of it.
bool StartToggle::event(QEvent* event) {
  const bool handled = ui::View::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      if (!ui::isDying(this)) placeShadow();
      break;
    default: break;
  }
  return handled;
}

void StartToggle::moveEvent(QMoveEvent* event) {
  ui::View::moveEvent(event);
  placeShadow();
}

void StartToggle::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  // Centres the shape: a width of 136 with a diameter of 96 leaves 20 on each side. A width of 80
  // gives -8, so the shape overhangs evenly.
  const int d = static_cast<int>(std::round(diameter_));
  elastic_->setGeometry((width() - d) / 2, (height() - d) / 2, d, d);
  placeShadow();
}

// restyle reads the colours, the glass setting and the label's language anew.
void StartToggle::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
