/*
 * Paints the usage bar in up to three parts, a wave, a track and a stop dot, whose places
 * wavyGeometry() works out from the fraction and the widget's present size.
 */
#include "app/pages/dashboard/profiles_card.h"

#include "app/features/dashboard/profile_figures.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvex::pages {

// ---- wavy bar -----------------------------------------------------------------------------

WavyProgress::WavyProgress(double fraction, QWidget* parent) : ui::View(parent), fraction_(fraction) {}

ui::Color WavyProgress::activeColor() const {
  auto* self = const_cast<WavyProgress*>(this);
  // The limit itself counts as a warning: 0.9 is painted in the warning colour, 0.89 in the
  // primary one.
  return fraction_ >= 0.9 ? views::DashboardColors::of(self).warning : ui::colorScheme(self)->primary;
}

QSizeF WavyProgress::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(c.maxWidth, 12)); }

void WavyProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const dashboard::WavyGeometry g = dashboard::wavyGeometry(fraction_, width(), height());
  const QColor active = activeColor().toQColor();
  QPen pen(active, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // An empty wave has no front() to start from. The first lineTo() repeats the starting point and
  // adds no length.
  if (!g.wave.empty()) {
    QPainterPath wave(g.wave.front());
    for (const QPointF& pt : g.wave) wave.lineTo(pt);
    p.strokePath(wave, pen);
  }
  if (g.track) {
    pen.setColor(views::DashboardColors::of(this).inset.toQColor());
    p.setPen(pen);
    // The round caps of a pen 4 wide reach 2 past both end points.
    p.drawLine(QPointF(g.track->first, height() / 2.0), QPointF(g.track->second, height() / 2.0));
  }
  if (g.stopDot) {
    p.setPen(Qt::NoPen);
    p.setBrush(active);
    p.drawEllipse(*g.stopDot, 2, 2);
  }
}

}  // namespace quorvex::pages
