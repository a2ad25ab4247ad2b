/*
 * Draws the round check box, the badge disc, the tick and the turning triangle, each centred in
 * whatever size the layout gives it. Checkbox and ExpandIcon pair a bool with an
 * AnimationController: the setter changes the bool at once and sends the controller towards 0 or
 * 1, its listener asks for a repaint, and paintEvent() reads the value reached. Checkbox does not
 * flip itself. A press on its child PressRegion reports the opposite value through the callback,
 * and the mark changes only when setValue() is called.
 */
#include "app/ui_toolkit/values/selection_marks.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/value_accessibility.h"
#include "app/ui_toolkit/values/value_geometry.h"

#include <QPainter>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// Leaves the painter without a pen and with the brush set, so a caller that strokes afterwards
// must set both again, as CheckPainter::paint() does for the tick.
void fillCircle(QPainter& p, const QRectF& r, Color c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c.toQColor());
  p.drawEllipse(r);
}

}  // namespace

// The ring is stroked 2 wide on an ellipse inset by 1, so its outer edge meets that of the disc:
// for w = 18 the ellipse runs from 1 to 17 and the stroke covers 0 to 18. At t = 1 the ring is
// left out and at t = 0 the disc and tick are; in between the disc is painted over the ring.
void CheckPainter::paint(QPainter& p, double w) const {
  const CheckMarkLook look = checkMarkLook(t);
  p.setRenderHint(QPainter::Antialiasing);
  if (t < 1) {
    QPen pen(ring.withAlpha(ring.alpha * look.ringOpacity).toQColor(), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1, 1, w - 2, w - 2));
  }
  if (!(t > 0)) return;
  fillCircle(p, QRectF(0, 0, w, w), fill.withAlpha(fill.alpha * look.fillOpacity));
  QPen pen(check.toQColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(leadingCheckPath(w, look.tickFraction));
}

// The controller starts at its end value, so the first paint shows the state without animating.
// Focus given to the check box goes to the region, which is why paintEvent() asks the region
// whether it has focus.
Checkbox::Checkbox(bool value, QWidget* parent)
    : View(parent), value_(value), progress_(this, {.value = value ? 1.0 : 0.0}), region_(new PressRegion(this)) {
  installValueAccessibility();
  region_->setShape(AppShape::all(kRegion / 2.0));
  region_->setExcludeSemantics(true);
  progress_.addListener([this] { update(); }, this);
  // No overlay, but a stop Tab reaches shows that it has the keys.
  region_->onFocusChange = [this](bool) { update(); };
  setFocusProxy(region_);
  applyEnabled();
}

Checkbox::~Checkbox() = default;

void Checkbox::setValue(bool value) {
  // Setting the same value again must not restart an animation that is already on its way there.
  if (value == value_) return;
  value_ = value;
  progress_.animateTo(value ? 1.0 : 0.0, motionDuration(this, 150ms), Curves::easeOut());
  update();
}

void Checkbox::setOnChanged(std::function<void(bool)> onChanged) {
  onChanged_ = std::move(onChanged);
  applyEnabled();
}

void Checkbox::setControlEnabled(bool enabled) {
  enabled_ = enabled;
  applyEnabled();
  update();
}

// Both the flag and a callback are needed for a press to count, so each setter that touches one of
// them comes through here.
void Checkbox::applyEnabled() {
  if (controlEnabled()) {
    region_->setOnPressed([this] {
      // The copy keeps the callable alive if the callback replaces onChanged_ while it runs.
      // Callback and value are read at press time, so with value_ true the owner receives false.
      const auto call = onChanged_;
      if (call) call(!value_);
    });
  } else {
    region_->setOnPressed(nullptr);
  }
}

CheckPainter Checkbox::painter() {
  const ColorSchemePtr s = colorScheme(this);
  return {progress_.value(), s->primary, s->onSurfaceVariant, s->onPrimary};
}

QSizeF Checkbox::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(kBox, kBox));
}

// In the usual 48 box the 40 region starts at 4. A smaller box gives a negative offset, which
// keeps the region centred.
void Checkbox::layoutChildren() { region_->setGeometry((width() - kRegion) / 2, (height() - kRegion) / 2, kRegion, kRegion); }

void Checkbox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (region_->hasFocus() && FocusMovedByKey::instance().moved()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorScheme(this)->primary.toQColor(), 2));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(region_->geometry()).adjusted(1, 1, -1, -1);
    p.drawEllipse(ring);
  }
  // Set after the focus ring is drawn, so that only the mark is dimmed.
  if (!controlEnabled()) p.setOpacity(0.38);
  p.translate((width() - kMark) / 2.0, (height() - kMark) / 2.0);
  painter().paint(p, kMark);
}

SelectionBadge::SelectionBadge(double size, GlyphPtr glyph, bool tonal, QWidget* parent)
    : View(parent), size_(size), glyph_(std::move(glyph)), tonal_(tonal) {}

void SelectionBadge::setTonal(bool tonal) {
  if (tonal_ == tonal) return;
  tonal_ = tonal;
  update();
}

QSizeF SelectionBadge::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(size_, size_));
}

void SelectionBadge::paintEvent(QPaintEvent*) {
  const ColorSchemePtr s = colorScheme(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  fillCircle(p, disc, tonal_ ? s->primary.withAlpha(0.14) : s->primary);
  const double g = glyphSize();
  // The glyph is 6 smaller than the disc, so a badge of size 6 or less shows the disc alone, as
  // does one without a glyph.
  if (!glyph_ || !(g > 0)) return;
  p.translate(disc.center() - QPointF(g / 2, g / 2));
  GlyphPainter(glyph_, 1.0, tonal_ ? s->primary : s->onPrimary).paint(p, QSizeF(g, g));
}

SelectionCheck::SelectionCheck(QWidget* parent) : View(parent) {}

QSizeF SelectionCheck::measure(const BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(24, 24));
}

void SelectionCheck::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.translate((width() - 24) / 2.0, (height() - 24) / 2.0);
  GlyphPainter(Glyphs::check(), 1.0, colorScheme(this)->primary).paint(p, QSizeF(24, 24));
}

// The turn is not shortened when animations are disabled.
ExpandIcon::ExpandIcon(bool expanded, QWidget* parent)
    : View(parent), expanded_(expanded), controller_(this, {.value = expanded ? 1.0 : 0.0, .duration = 200ms}) {
  controller_.addListener([this] { update(); }, this);
}

double ExpandIcon::turns() const { return expandTurns(controller_.value()); }

void ExpandIcon::setExpanded(bool expanded) {
  // expanded() gives the new state at once, while turns() follows the controller.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (expanded) {
    controller_.forward();
  } else {
    controller_.reverse();
  }
}

QSizeF ExpandIcon::measure(const BoxConstraints& constraints) const {
  const double s = iconThemeOf(const_cast<ExpandIcon*>(this)).size;
  return constraints.sane().constrain(QSizeF(s, s));
}

void ExpandIcon::paintEvent(QPaintEvent*) {
  const ResolvedIconTheme icon = iconThemeOf(this);
  const double s = icon.size;
  if (!(s > 0)) return;
  QPainter p(this);
  // Turns the glyph about its own centre: the origin moves to the middle, rotates, then steps back
  // by half the size. At 0.5 turns that is 180 degrees; without the last step the triangle would
  // swing about its corner.
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(turns() * 360.0);
  p.translate(-s / 2, -s / 2);
  p.setOpacity(icon.opacity);
  GlyphPainter(Glyphs::expand(), 1.0, icon.color).paint(p, QSizeF(s, s));
}

}  // namespace quorvex::ui
