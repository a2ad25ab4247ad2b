/*
 * Draws an edit menu as a bar of text cells that can unfold into a card listing its items, and
 * runs the action of the one clicked. The geometry comes from an EditMenuFrame given through
 * setFrame(); the rectangle helpers shift it by origin() into widget coordinates. The unfold_
 * controller runs from 0 for the bar to 1 for the card, while opened_ scales and fades the whole
 * menu. Painting and hit testing use the same rectangle helpers, so a change there moves both
 * together.
 */
#include "app/ui_toolkit/popups/edit_menu.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kEditBarHeight = 44;
constexpr double kEditMoreSize = 36;
constexpr double kEditCardRow = 42;
constexpr double kEditCardPad = 8;

}  // namespace

LiquidGlassStyle editMenuGlassStyle(bool dark) {
  LiquidGlassStyle g;
  g.tint = Color::fromArgb(dark ? 0x85454545 : 0x85FFFFFF);
  g.lightness = dark ? -0.33 : 0.0;
  g.blur = 0.0;
  g.haze = 0.71;
  g.hazeBlur = 15.6;
  g.refraction = 60.0;
  g.edgeWidth = 20.0;
  g.saturation = dark ? 1.8 : 1.97;
  g.brightness = dark ? 1.55 : 0.98;
  g.highlight = 0.28;
  g.highlightWidth = 1.2;
  g.detailA = 0.17;
  g.detailB = 1.0;
  g.detailC = 0.38;
  g.bend = 0.0;
  g.spread = 0.0;
  g.spreadBlur = 0.0;
  g.edgeShade = dark ? 0.0 : 0.25;
  g.edgeShadeEnd = 0.75;
  return g;
}

// Built on the first call and shared by later ones.
CurvePtr editMenuUnfoldCurve() {
  static const CurvePtr curve = std::make_shared<SpringCurve>(SpringDescription{1, 300, 30}, 0.45);
  return curve;
}

CurvePtr editMenuOpenCurve() {
  static const CurvePtr curve = std::make_shared<SpringCurve>(SpringDescription{1, 522.9, 38.87}, 0.405);
  return curve;
}

void EditMenuBar::setOpened(double opened) {
  if (opened == opened_) return;
  opened_ = opened;
  update();
}

EditMenuBar::EditMenuBar(std::vector<PopupMenuItem> items, QWidget* parent)
    : View(parent),
      items_(std::move(items)),
      unfold_(std::make_unique<AnimationController>(this, AnimationController::Options{.duration = kUnfold})) {
  unfold_->addListener([this] { update(); }, this);
}

EditMenuBar::~EditMenuBar() {
  // The pane holds a callback into this widget, so it is disposed of before the widget goes.
  if (pane_) pane_->dispose();
}

void EditMenuBar::setItems(std::vector<PopupMenuItem> items) {
  items_ = std::move(items);
  // Back to the bar. The frame is not recomputed here: the caller has to follow with setFrame()
  // for the new items.
  unfold_->setValue(0.0);
  updateGeometry();
  update();
}

std::vector<double> EditMenuBar::cellWidths() const {
  // The same style in which paintEvent() draws the bar's labels; measuring in another would make
  // cells too narrow or too wide for their text.
  const TextStyle style = textStyleOf(*Theme::peek(this), AppTextStyle::subheadline);
  std::vector<double> out;
  for (const PopupMenuItem& item : items_) {
    TextPainter t({TextRun{item.label, style}}, 1);
    out.push_back(editMenuCellWidth(t.maxIntrinsicWidth()));
  }
  return out;
}

void EditMenuBar::setFrame(const EditMenuFrame& frame) {
  // The frame must belong to the current items, since paintEvent() uses frame_.cells as an index
  // range into items_.
  frame_ = frame;
  updateGeometry();
  update();
}

void EditMenuBar::unfold() {
  if (frame_.allFit) return;
  unfold_->animateTo(1.0, kUnfold, editMenuUnfoldCurve());
}

QRectF EditMenuBar::shownFrame() const { return editMenuUnfoldRect(frame_, unfold_->value()).translated(-origin()); }

QRectF EditMenuBar::cellRect(int index) const {
  const std::vector<double> widths = cellWidths();
  if (index < 0 || index >= frame_.cells || index >= static_cast<int>(widths.size())) return {};
  // Cells follow one another after an inset of 4. With a bar starting at 100 and widths of 60 and
  // 80, cell 1 starts at 100 + 4 + 60 = 164, before the shift by origin().
  double x = frame_.bar.left() + 4;
  for (int i = 0; i < index; ++i) x += widths[static_cast<std::size_t>(i)];
  return QRectF(x, frame_.bar.top(), widths[static_cast<std::size_t>(index)], kEditBarHeight).translated(-origin());
}

QRectF EditMenuBar::moreRect() const {
  if (frame_.allFit) return {};
  // The inset of 4 on the right matches the one above and below, (44 - 36) / 2 = 4, so the circle
  // sits evenly in the end of the bar.
  return QRectF(frame_.bar.right() - 4 - kEditMoreSize, frame_.bar.top() + (kEditBarHeight - kEditMoreSize) / 2, kEditMoreSize,
                kEditMoreSize)
      .translated(-origin());
}

QRectF EditMenuBar::cardRowRect(int index) const {
  // Rows are placed in the finished card, not in the frame shown midway: row 2 starts 8 + 2 * 42 =
  // 92 below the card's top at every stage of unfolding.
  return QRectF(frame_.card.left() + kEditCardPad, frame_.card.top() + kEditCardPad + index * kEditCardRow,
                frame_.card.width() - 2 * kEditCardPad, kEditCardRow)
      .translated(-origin());
}

QSizeF EditMenuBar::measure(const BoxConstraints& constraints) const {
  // The size is that of the frame's whole bounds, so unfolding needs only repaints and no new
  // layout.
  return constraints.sane().constrain(frame_.bounds.size());
}

// Accepting the press keeps it from the parent and makes Qt send the matching release here.
void EditMenuBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

void EditMenuBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  std::function<void()> action;
  // Halfway through the unfolding, clicks change over from the bar's cells to the card's rows, as
  // the rows become the more opaque of the two.
  if (unfold_->value() < 0.5) {
    if (moreRect().contains(p)) {
      unfold();
      return;
    }
    for (int i = 0; i < frame_.cells; ++i) {
      if (cellRect(i).contains(p)) action = items_[static_cast<std::size_t>(i)].action;
    }
  } else {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      if (cardRowRect(i).contains(p)) action = items_[static_cast<std::size_t>(i)].action;
    }
  }
  // Run last and from a local copy, so an action that replaces the items does not disturb the
  // loops above.
  if (action) action();
}

void EditMenuBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& s = *theme->colorScheme();
  const double u = unfold_->value();
  const QRectF f = shownFrame();
  // Grows from 20 % about the edge nearest the selection.
  const double scale = 0.2 + 0.8 * opened_;
  const QPointF pivot(f.center().x(), frame_.below ? f.top() : f.bottom());
  p.translate(pivot);
  p.scale(scale, scale);
  p.translate(-pivot);
  p.setOpacity(std::clamp(opened_, 0.0, 1.0));
  // setOpacity() replaces the old value and does not multiply it, so both layers below multiply by
  // this themselves. Half opened and a quarter unfolded, the bar's content is drawn at 0.5 * 0.75
  // = 0.375 and the card's at 0.125.
  const double fade = p.opacity();
  // The bar's radius of 22 is half its height of 44, which makes its ends round; the card ends at
  // 24.
  const double radius = 22 + 2 * u;
  const QPainterPath outline = roundedSuperellipsePath(f, AppRadius::all(radius));
  if (LiquidGlassScope::of(this)) {
    if (!pane_) pane_ = std::make_unique<LiquidGlassPane>([this] { update(); });
    LiquidGlassPaneOptions options;
    BoxShadow shadow;
    shadow.color = s.shadow.withAlpha(0.04);
    shadow.offset = QPointF(0, 2);
    shadow.blurRadius = 8;
    options.shadows = {shadow};
    options.hold = QRectF(rect());
    options.steadyFrost = true;
    pane_->paint(p, f, LiquidGlassCorners::circular(radius), editMenuGlassStyle(s.isDark()), options);
  } else {
    // Outside a glass scope the pane is cleared but kept, ready for use if the menu is painted
    // inside one again.
    if (pane_) pane_->clear();
    QColor shadow = s.shadow.toQColor();
    shadow.setAlphaF(0.12);
    p.fillPath(outline.translated(0, 2), shadow);
    p.fillPath(outline, colorOf(s.isDark() ? SurfaceLevel::block : SurfaceLevel::card, s).toQColor());
  }
  // Set after the background because the shadow reaches past the outline. From here on the clip
  // hides whatever lies outside the shape, so the rows, already at their final places, are
  // uncovered as it grows.
  p.setClipPath(outline);
  TextStyle style = textStyleOf(*theme, AppTextStyle::subheadline);
  style.color = s.onSurface;
  if (u < 1) {
    p.setOpacity(fade * (1 - u));
    for (int i = 0; i < frame_.cells; ++i) {
      const QRectF c = cellRect(i);
      // A divider 1 wide and 18 high, centred on the boundary to the cell before; the first cell
      // has none.
      if (i > 0) p.fillRect(QRectF(c.left() - 0.5, c.center().y() - 9, 1, 18), s.onSurface.withAlpha(0.14).toQColor());
      TextPainter t({TextRun{items_[static_cast<std::size_t>(i)].label, style}}, 1);
      t.layout(c.width());
      t.paint(&p, QPointF(c.center().x() - t.size().width() / 2, c.center().y() - t.size().height() / 2));
    }
    if (!frame_.allFit) {
      const QRectF m = moreRect();
      p.setPen(Qt::NoPen);
      p.setBrush(s.onSurface.withAlpha(0.05).toQColor());
      p.drawEllipse(m);
      p.save();
      p.translate(m.center() - QPointF(9, 9));
      GlyphPainter(Glyphs::chevronRight(), 0.0, s.onSurface).paint(p, QSizeF(18, 18));
      p.restore();
    }
  }
  if (u > 0) {
    p.setOpacity(fade * u);
    TextStyle body = textStyleOf(*theme, AppTextStyle::body);
    body.color = s.onSurface;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      const QRectF r = cardRowRect(i);
      const PopupMenuItem& item = items_[static_cast<std::size_t>(i)];
      // A label starts 12 from the row's left, or at 44 after a glyph: 20 for the glyph and 12 as
      // a gap.
      double x = r.left() + 12;
      if (item.glyph) {
        p.save();
        p.translate(x, r.center().y() - 10);
        GlyphPainter(item.glyph, 0.0, s.onSurface).paint(p, QSizeF(20, 20));
        p.restore();
        x += 32;
      }
      TextPainter t({TextRun{item.label, body}}, 1);
      // A row 200 wide with a glyph leaves 200 - 12 - 44 = 144 for the label; on a very narrow
      // card the width stops at 0 and does not go negative.
      t.layout(std::max(0.0, r.right() - 12 - x));
      t.paint(&p, QPointF(x, r.center().y() - t.size().height() / 2));
    }
  }
}

}  // namespace quorvex::ui
