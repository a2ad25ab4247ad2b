/*
 * Builds a card's title line: an icon at the leading edge, the title with its followers in rest_,
 * and optional trailing widgets capped at about half the width. Widths are settled from the
 * outside in: resizeEvent() places the body, the capped row splits it, and fitTitle() shrinks or
 * wraps the title into what rest_ has left. The outcome is kept in members that restyle() reads
 * for the type size and measure() for the height.
 */
#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit_util.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

using kit::snapped;
using kit::textScaleAt;

namespace {

const ui::GlyphPtr& chevronGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::line, {{8.75, 5.5}, {15.25, 12}, {8.75, 18.5}})}, /*mirrorInRtl=*/true});
  return g;
}

}  // namespace


// ---- capped row -------------------------------------------------------------------------

DashboardCappedRow::DashboardCappedRow(QWidget* leading, QWidget* trailing, double share, double gap, QWidget* parent)
    : ui::View(parent), leading_(leading ? leading : new QWidget()), trailing_(trailing), share_(share), gap_(gap) {
  leading_->setParent(this);
  if (trailing_) trailing_->setParent(this);
}

// With a width of 208, a gap of 8 and a share of 0.5 the cap is 100: a natural 140 is cut to 100,
// a natural 60 stays 60. A row narrower than the gap gives 0, not a negative width.
double DashboardCappedRow::trailingWidth(double natural, double width, double share, double gap) {
  return std::min(natural, share * std::max(0.0, width - gap));
}

QSizeF DashboardCappedRow::measure(const ui::BoxConstraints& c) const {
  const QSizeF t = trailing_ ? ui::measureWidget(trailing_, c.loosen()) : QSizeF();
  const QSizeF l = ui::measureWidget(leading_, c.loosen());
  // A bounded row claims the full width, which lets the trailing view sit at the far end.
  const double w = c.hasBoundedWidth() ? c.maxWidth : l.width() + gap_ + t.width();
  return c.constrain(QSizeF(w, std::max(l.height(), t.height())));
}

void DashboardCappedRow::relayout() {
  const double w = width();
  const double h = height();
  double tw = 0;
  if (trailing_) {
    // Measured without a width bound, so that only the share caps the trailing view.
    const QSizeF natural = ui::measureWidget(trailing_, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, h});
    tw = trailingWidth(natural.width(), w, share_, gap_);
  }
  // Room the trailing view does not need goes to the leading one: in 208 with a trailing 60 and a
  // gap of 8, it gets 140.
  const double lw = std::max(0.0, w - (trailing_ ? tw + gap_ : 0));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  leading_->setGeometry(snapped(QRectF(rtl ? w - lw : 0, 0, lw, h)));
  if (trailing_) trailing_->setGeometry(snapped(QRectF(rtl ? 0 : w - tw, 0, tw, h)));
}

// ---- header ------------------------------------------------------------------------------

DashboardCardHeader::DashboardCardHeader(DashboardCardHeaderArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)) {
  icon_ = new ui::GlyphIcon(args_.glyph, this);
  icon_->setIconSize(18);
  title_ = new ui::StyledText(args_.title, std::nullopt, 1);
  rest_ = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
  rest_->add(title_, 0);
  for (QWidget* w : args_.afterTitle) rest_->add(w, 0);
  if (!args_.trailing.empty() || args_.chevron) {
    auto* trailing = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
    for (QWidget* w : args_.trailing) trailing->add(w, 0);
    if (args_.chevron) {
      chevron_ = new ui::GlyphIcon(chevronGlyph());
      chevron_->setIconSize(18);
      trailing->add(chevron_, 0, 18.0);
    }
    // Without trailing widgets or a chevron there is no capped row: capped() then returns null and
    // rest_ takes the whole body.
    capped_ = new DashboardCappedRow(rest_, trailing, 0.5, 8, this);
    body_ = capped_;
  } else {
    rest_->setParent(this);
    body_ = rest_;
  }
  // The title row placed anew (also when a hidden card is shown): fitted
  // once more.
  rest_->installEventFilter(this);
  restyle();
}

bool DashboardCardHeader::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs before rest_ handles the event, but on a resize rest_->width() is already the
  // new width.
  if (watched == rest_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) fitTitle();
  return ui::View::eventFilter(watched, event);
}

void DashboardCardHeader::restyle() {
  const auto scheme = ui::colorScheme(this);
  icon_->setColor(scheme->onSurfaceVariant);
  if (chevron_) chevron_->setColor(scheme->onSurfaceVariant);
  const bool mobile = DashboardDensityScope::of(this) == DashboardDensity::mobile;
  ui::TextStyle style = mobile ? DashboardText::mobileCardTitle(this) : DashboardText::cardTitle(this);
  if (titleScale_ < 1 && style.fontSize) style.fontSize = *style.fontSize * titleScale_;
  // The first call, from the constructor, wraps the title in its style; later calls only replace
  // the style.
  if (!titleStyle_) {
    titleStyle_ = new ui::DefaultTextStyle(title_, style);
  } else {
    titleStyle_->setStyle(style);
  }
}

QSizeF DashboardCardHeader::measure(const ui::BoxConstraints& c) const {
  const double h = dashboardHeaderHeight(DashboardDensityScope::of(const_cast<DashboardCardHeader*>(this))) *
                   DashboardDensityScope::scaleOf(const_cast<DashboardCardHeader*>(this));
  // The 26 is the icon's 18 and a gap of 8, as resizeEvent() places them.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 26 + ui::measureWidget(body_, c.loosen()).width();
  double shown = h;
  if (titleWraps_) {
    // titleAvailable_ is the width of the last fitting, so the two lines are measured at the width
    // they were broken for.
    shown = std::max(h, ui::measureWidget(title_, ui::BoxConstraints{0, titleAvailable_}).height());
  }
  return c.constrain(QSizeF(w, shown));
}

void DashboardCardHeader::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  const double h = height();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double rest = std::max(0.0, width() - 26.0);
  icon_->setGeometry(snapped(QRectF(rtl ? width() - 18 : 0, (h - 18) / 2, 18, 18)));
  // The body is placed before fitTitle(), which reads the width of rest_.
  body_->setGeometry(snapped(QRectF(rtl ? 0 : 26, 0, rest, h)));
  fitTitle();
}

void DashboardCardHeader::fitTitle() {
  // The title row's width does not follow the title's: the trailing part
  // takes its share first.
  double available = rest_->width();
  // Each shown follower costs its width and the row's spacing of 8: a rest_ of 200 with one
  // follower of 40 leaves 152 for the title.
  for (QWidget* w : args_.afterTitle)
    if (w && !w->isHidden()) available -= ui::measureWidget(w, ui::BoxConstraints{}.loosen()).width() + 8;
  // Before the first layout there is no room to fit into, and the last result stands.
  if (available <= 0) return;
  const bool mobile = DashboardDensityScope::of(this) == DashboardDensity::mobile;
  // The style at full size, without titleScale_; starting from the shrunk one would shrink the
  // title further on every pass.
  const ui::TextStyle style = mobile ? DashboardText::mobileCardTitle(this) : DashboardText::cardTitle(this);
  // Cards set new texts on the title in place (a language switch).
  const QString text = title_->text();
  double scale = dashboardFitScale(this, text, style, available);
  ui::TextStyle shrunk = style;
  if (shrunk.fontSize) shrunk.fontSize = *shrunk.fontSize * scale;
  bool wraps = false;
  if (text.contains(u' ') && std::ceil(ui::EmojiText::widthOf(this, text, shrunk)) > available) {
    // Cut even at its smallest on one line: two lines broken at a space,
    // at the largest type that holds the longer of them.
    if (const double scaleOf2 = dashboardTwoLineScale(this, text, style, available); scaleOf2 > 0) {
      wraps = true;
      scale = scaleOf2;
    }
  }
  // A new style or line count can make rest_ lay out and come back here through the event filter.
  // Acting only on a real difference lets that settle.
  const bool changed = wraps != titleWraps_ || std::abs(scale - titleScale_) > 1e-3;
  if (wraps != titleWraps_) {
    titleWraps_ = wraps;
    title_->setMaxLines(wraps ? 2 : 1);
  }
  if (std::abs(scale - titleScale_) > 1e-3) {
    titleScale_ = scale;
    restyle();
  }
  // Stored before updateGeometry(), so that the measuring it sets off finds the new width.
  titleAvailable_ = available;
  if (changed) updateGeometry();
}

void DashboardCardHeader::dependenciesChanged() {
  // fitTitle() restyles only when the scale changes, so restyle() follows regardless to pick up
  // new colours and a new density.
  fitTitle();
  restyle();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::views
