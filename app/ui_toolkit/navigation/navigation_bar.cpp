/*
 * Lays out a row of equal cells and passes a cell's click or key press to the host as an index. A
 * cell never selects itself: activate calls the bar's onSelected, and the look changes only when
 * setSelectedIndex comes back and hands the new state to the cells. Each cell then runs its own
 * animation between 0 and 1, which sets the width and opacity of its indicator and is also given
 * to the glyph. Replacing the destinations rebuilds the cells and keeps the selected index.
 */
#include "app/ui_toolkit/navigation/navigation_bar.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

SurfaceLevel barLevelOf(const ColorScheme& s) {
  return s.brightness == Brightness::dark ? SurfaceLevel::block : SurfaceLevel::card;
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : View(parent) {}

void NavigationBar::setDestinations(std::vector<NavigationDestination> destinations) {
  // Deletion is deferred because onSelected runs inside a cell's own event handler, and a host may
  // replace the destinations from there.
  for (auto* c : cells_) c->deleteLater();
  cells_.clear();
  destinations_ = std::move(destinations);
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    auto* cell = new NavigationBarCell(destinations_[i], static_cast<int>(i), this);
    cell->setSelected(static_cast<int>(i) == selectedIndex_);
    cell->show();
    cells_.push_back(cell);
  }
  place();
}

void NavigationBar::setSelectedIndex(int index) {
  selectedIndex_ = index;
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->setSelected(static_cast<int>(i) == index);
}

QSizeF NavigationBar::measure(const BoxConstraints& constraints) const {
  // The bottom padding enlarges the bar and its background, while place keeps the cells at kHeight
  // above it.
  const double bottom = mediaDataOf(const_cast<NavigationBar*>(this)).padding.bottom();
  return constraints.constrain(QSizeF(constraints.maxWidth, kHeight + bottom));
}

void NavigationBar::place() {
  const QMarginsF pad = mediaDataOf(this).padding;
  const double left = pad.left();
  const double w = std::max(0.0, width() - pad.left() - pad.right());
  const std::size_t n = cells_.size();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t slot = rtl ? n - 1 - i : i;
    // Both edges come from the same rounded formula, so neighbours share a boundary without gaps
    // or overlap: a width of 100 in three cells gives edges 0, 33, 67 and 100.
    const int x0 = static_cast<int>(std::round(left + w * static_cast<double>(slot) / static_cast<double>(n)));
    const int x1 = static_cast<int>(std::round(left + w * static_cast<double>(slot + 1) / static_cast<double>(n)));
    cells_[i]->setGeometry(x0, 0, x1 - x0, static_cast<int>(kHeight));
  }
}

void NavigationBar::layoutChildren() { place(); }

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorSchemePtr s = colorScheme(this);
  p.fillRect(rect(), colorOf(barLevelOf(*s), *s).toQColor());
}

NavigationBarCell::NavigationBarCell(NavigationDestination destination, int index, NavigationBar* bar)
    : View(bar), destination_(std::move(destination)), index_(index), bar_(bar) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  t_ = std::make_unique<AnimationController>(this);
  t_->addListener([this] { update(); }, this);
}

void NavigationBarCell::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // The time is scaled by the distance left, so a reversal midway keeps its pace. With a duration
  // of 500 ms and the pill at 0.25, selecting takes 0.75 of it, 375 ms.
  const Duration d = motionDuration(this, NavigationBar::kIndicator);
  // From wherever the pill is now.
  t_->animateTo(selected ? 1.0 : 0.0, Duration(static_cast<Duration::rep>(d.count() * std::abs((selected ? 1.0 : 0.0) - t_->value()))),
                Curves::easeInOutCubic());
  update();
}

QRectF NavigationBarCell::indicatorRect() const {
  const double t = std::clamp(t_->value(), 0.0, 1.0);
  if (t <= 0) return {};
  const TextStyle style = textStyleOf(const_cast<NavigationBarCell*>(this), AppTextStyle::caption1, true);
  const double textScale = mediaSettingsOf(const_cast<NavigationBarCell*>(this)).textScale;
  const double labelH = QFontMetricsF(style.toQFont(textScale)).height();
  // Centres a column of the 32 px pill, a 4 px gap and the label. In a cell 80 high with a 16 px
  // label, top is (80 - 52) / 2 = 14. paintEvent repeats this sum, so the two must stay equal.
  const double top = (height() - (32 + 4 + labelH)) / 2;
  // The width grows with t about the cell's middle: 32 px at t = 0.5 and 64 at the end, with the
  // height fixed.
  const double w = 64 * t;
  return {(width() - w) / 2, top, w, 32};
}

void NavigationBarCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorSchemePtr s = colorScheme(this);
  const TextStyle style = textStyleOf(this, AppTextStyle::caption1, true);
  const QFont font = style.toQFont(mediaSettingsOf(this).textScale);
  const QFontMetricsF fm(font);
  const double labelH = fm.height();
  const double top = (height() - (32 + 4 + labelH)) / 2;
  const double t = std::clamp(t_->value(), 0.0, 1.0);
  if (t > 0) {
    const QRectF pill = indicatorRect();
    p.setOpacity(t);
    p.fillPath(roundedSuperellipsePath(pill, CornerRadii{16 * t, 16 * t, 16 * t, 16 * t}),
               colorOf(raised(barLevelOf(*s)), *s).toQColor());
    p.setOpacity(1);
  }
  p.save();
  // The 24 px glyph sits 4 px down, which centres it in the 32 px pill.
  p.translate((width() - 24) / 2.0, top + 4);
  // The glyph's shape follows the animation through t, but its colour switches at once with
  // selected_.
  if (destination_.glyph) GlyphPainter(destination_.glyph, t, selected_ ? s->primary : s->onSurfaceVariant).paint(p, {24, 24});
  p.restore();
  p.setFont(font);
  p.setPen((selected_ ? s->onSurface : s->onSurfaceVariant).toQColor());
  const QRectF label(2, top + 36, width() - 4, labelH);
  p.drawText(label, Qt::AlignCenter, fm.elidedText(destination_.label, Qt::ElideRight, label.width()));
  if (hasFocus()) {
    p.setPen(QPen(s->primary.toQColor(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 12, 12);
  }
}

// Accepting the press makes this cell the mouse grabber, so that the release arrives here too.
void NavigationBarCell::mousePressEvent(QMouseEvent* event) { event->accept(); }

void NavigationBarCell::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the cell abandons the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void NavigationBarCell::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select: activate(); return;
    default: View::keyPressEvent(event);
  }
}

void NavigationBarCell::activate() {
  if (bar_->onSelected) bar_->onSelected(index_);
}

}  // namespace quorvex::ui
