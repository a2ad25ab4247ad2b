/*
 * Shows upload and download traffic on the dashboard, fed by two state cells: the kept readings
 * and the total. SpeedCard and NetworkSpeedCard watch those cells, turn them into rates and
 * totals, and push the results into live labels and a SpeedChart. SpeedCard does this for one
 * direction, while NetworkSpeedCard hands the values to two passive SpeedTiles. Labels and charts
 * are built before the watches are registered, since the callbacks write to those widgets. Charts
 * reach slightly past the edges and lie under the text; a clip or a mask cuts the overhang.
 */
#include "app/pages/dashboard/network_speed_card.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/live_text.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/line_chart.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

// Both glyphs are function statics, built once and shared by the icons, so the returned reference
// stays valid for the life of the program.
const ui::GlyphPtr& arrowGlyph(TrafficDirection d) {
  static const ui::GlyphPtr up = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{12, 5}, {12, 19}}),
      ui::polyline(ui::GlyphRole::line, {{5.5, 11.5}, {12, 5, 0.4}, {18.5, 11.5}}),
  }});
  static const ui::GlyphPtr down = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{12, 5}, {12, 19}}),
      ui::polyline(ui::GlyphRole::line, {{5.5, 12.5}, {12, 19, 0.4}, {18.5, 12.5}}),
  }});
  return d == TrafficDirection::upload ? up : down;
}

const ui::GlyphPtr& gaugeGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::body,
                   "M6.759 19.057 Q5.259 19.057 4.396 17.83 A8.8 8.8 0 1 1 19.604 17.83 Q18.741 19.057 17.241 19.057 Z"),
      ui::circle(ui::GlyphRole::detail, 12, 13.4, 1.4, true),
      ui::polyline(ui::GlyphRole::detail, {{12, 13.4}, {15.47, 9.26}}),
  }});
  return g;
}

QString labelOf(TrafficDirection d) {
  const AppLocalizations& t = currentAppLocalizations();
  return d == TrafficDirection::upload ? t.upload() : t.download();
}

ui::Color glyphColorOf(QWidget* c, TrafficDirection d) {
  const ui::ColorSchemePtr scheme = ui::colorScheme(c);
  return d == TrafficDirection::upload ? scheme->onSurfaceVariant : scheme->primary;
}

// SpeedChart::dependenciesChanged compares this colour with the one the chart holds, so both must
// come from this function.
ui::Color chartColorOf(QWidget* c, TrafficDirection d) {
  return d == TrafficDirection::upload ? views::DashboardColors::of(c).tint : ui::colorScheme(c)->primary;
}

ui::GlyphIcon* arrowIcon(TrafficDirection d, double size) {
  auto* icon = new ui::GlyphIcon(arrowGlyph(d));
  icon->setIconSize(size);
  icon->setFixedSize(static_cast<int>(size), static_cast<int>(size));
  return icon;
}

// The rate's number in the figure style, a blank and its unit with "/s".
std::vector<LiveSpans::Span> figureSpans(double rate, ui::AppTextStyle value, ui::AppTextStyle unit) {
  const TrafficShow show = traffic(rate);
  // The styles are passed as functions of a widget, not as finished values, so they can be looked
  // up again against the label when the theme changes. The blank belongs to the unit's span and
  // takes the unit's smaller type.
  return {{QString::fromStdString(show.value), [value](QWidget* c) { return views::DashboardText::figure(c, value); }},
          {QStringLiteral(" ") + speedUnitOf(show), [unit](QWidget* c) { return views::DashboardText::unit(c, unit); }}};
}

std::vector<LiveSpans::Span> labelSpans(const QString& text) {
  return {{text, [](QWidget* c) { return views::DashboardText::label(c); }}};
}

QString peakLine(double peak) {
  return currentAppLocalizations().trafficPeak(views::dashboardTraffic(peak) + QStringLiteral("/s"));
}

QString totalLine(double total) { return currentAppLocalizations().trafficTotal(views::dashboardTraffic(total)); }

}  // namespace

double trafficValueOf(const Traffic& t, TrafficDirection d) {
  return d == TrafficDirection::upload ? t.upValue() : t.downValue();
}

SpeedFigures speedFiguresOf(const FixedList<Traffic>& readings, TrafficDirection d) {
  SpeedFigures f;
  const auto list = readings.list();
  // back() needs a non-empty list; without readings both figures keep their initial 0. Download
  // readings of 100, 900 and 300 give current 300 and peak 900.
  if (!list->empty()) f.current = trafficValueOf(list->back(), d);
  for (const Traffic& t : *list) f.peak = std::max(f.peak, trafficValueOf(t, d));
  return f;
}

QString speedUnitOf(const TrafficShow& show) { return QString::fromStdString(show.unit) + QStringLiteral("/s"); }

// ---- chart ---------------------------------------------------------------------------------------

SpeedChart::SpeedChart(TrafficDirection direction, QWidget* parent)
    : ui::View(parent), direction_(direction), chart_(new ui::LineChart(this)) {}

void SpeedChart::setReadings(const FixedList<Traffic>& readings) {
  // The copy lets dependenciesChanged send the same readings again in a new colour, without its
  // owner taking part.
  readings_ = readings;
  ui::LineChart::Data data;
  for (const Traffic& t : *readings.list()) data.values.push_back(trafficValueOf(t, direction_));
  // The revision travels with the values as their version, and the capacity is the list's limit,
  // not its present length, so a half-filled list still reports its full size.
  data.version = static_cast<std::int64_t>(readings.revision());
  data.capacity = static_cast<int>(readings.limit());
  data.minPeak = 8192;
  data.color = chartColorOf(this, direction_);
  chart_->setData(std::move(data));
}

void SpeedChart::layoutChildren() { chart_->setGeometry(rect()); }

void SpeedChart::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Colour is the only part of the chart's data that depends on the theme, so the values are
  // converted again only when it differs. Before the first setReadings there is nothing to send.
  if (readings_ && !(chart_->data().color == chartColorOf(this, direction_))) setReadings(*readings_);
}

// ---- SpeedCard -----------------------------------------------------------------------------------

namespace {

// Lays the chart along the bottom and the texts over it.
class SpeedCardBody : public ui::View {
 public:
  SpeedCardBody(QWidget* chart, QWidget* column) : chart_(chart), column_(column) {
    chart_->setParent(this);
    column_->setParent(this);
  }
  // The text's height decides the card's height, plus half of the chart: the other half may lie
  // behind the text. A compact card thus adds 31 to text and padding, a regular one 44. The width
  // asked for is the full maxWidth.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QMarginsF pad = views::dashboardCardPadding(views::DashboardDensityScope::of(const_cast<SpeedCardBody*>(this)));
    const double inner = std::max(0.0, c.maxWidth - pad.left() - pad.right());
    const QSizeF text = ui::measureWidget(column_, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
    return c.constrain(QSizeF(c.maxWidth, text.height() + pad.top() + pad.bottom() + chartHeight() / 2));
  }
  double chartHeight() const {
    return views::DashboardDensityScope::of(const_cast<SpeedCardBody*>(this)) == DashboardDensity::compact ? 62 : 88;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    const QMarginsF pad = views::dashboardCardPadding(views::DashboardDensityScope::of(this));
    const double h = chartHeight();
    // The chart sticks out by 3 on the left, on the right and at the bottom, which needs the clip
    // set in SpeedCard. At a height of 200 in the regular density it runs from 115 to 203.
    chart_->setGeometry(QRectF(-3, height() - h + 3, width() + 6, h).toAlignedRect());
    const double inner = std::max(0.0, width() - pad.left() - pad.right());
    // Minimum and maximum width are both the inner width, so the height returned is the one for
    // the width the column is about to get.
    const QSizeF text = ui::measureWidget(column_, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
    column_->setGeometry(QRectF(pad.left(), pad.top(), inner, text.height()).toAlignedRect());
    // Chart and column are siblings that overlap; the column has to be on top for the texts to
    // stay readable.
    column_->raise();
  }

 private:
  QWidget* chart_;
  QWidget* column_;
};

// The title row: the direction's title and, at the end, the peak; when
// the two do not fit on one line the peak takes a line of its own under
// the title, so that neither is cut.
class TitleWithPeak : public ui::View {
 public:
  // The line height comes from the caller, already scaled. It is the height of one row here,
  // whatever the labels themselves would ask for.
  TitleWithPeak(QWidget* title, QWidget* peak, double line) : title_(title), peak_(peak), line_(line) {
    title_->setParent(this);
    peak_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // With no width limit the row asks for exactly what both labels need side by side. stacked()
    // tests for strictly greater, so that width counts as one line.
    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : natural(title_) + kGap + natural(peak_);
    return c.constrain(QSizeF(w, stacked(w) ? 2 * line_ : line_));
  }

 protected:
  // Also when the peak's text changed: it may move to its own line or back.
  void layoutChildren() override { place(); }

 private:
  static constexpr double kGap = 8;
  static double natural(QWidget* w) {
    // Rounded up because widget geometry is in whole pixels: a label given 59 for a text of 59.3
    // would be cut.
    return std::ceil(ui::measureWidget(w, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, ui::BoxConstraints::kInfinity}).width());
  }
  // A title of 60 and a peak of 110 need 60 + 8 + 110 = 178, so they share a line at 178 and stack
  // at 177. measure() and place() both ask here, which keeps the height and the arrangement in
  // agreement.
  bool stacked(double width) const { return natural(title_) + kGap + natural(peak_) > width; }
  void place() {
    const double w = width();
    const int line = static_cast<int>(std::round(line_));
    // A title wider than the whole row is held to the row's width. Side by side, the peak gets all
    // that is left after the gap, not just its natural width.
    const double title = std::min(natural(title_), w);
    title_->setGeometry(QRectF(0, 0, title, line_).toAlignedRect());
    if (stacked(w))
      peak_->setGeometry(0, line, static_cast<int>(w), line);
    else
      peak_->setGeometry(QRectF(title + kGap, 0, std::max(0.0, w - title - kGap), line_).toAlignedRect());
  }
  QWidget* title_;
  QWidget* peak_;
  double line_;
};

}  // namespace

SpeedCard::SpeedCard(views::AppServices services, TrafficDirection direction, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), direction_(direction) {
  // Density and scale are read once here for the gaps and the title row; refresh() reads the
  // density again for the figure's type.
  const DashboardDensity d = views::DashboardDensityScope::of(this);
  const double scale = views::DashboardDensityScope::scaleOf(this);
  const bool compact = d == DashboardDensity::compact;
  chart_ = new SpeedChart(direction_);

  auto* title = new DashboardFlex(FlexAxis::row, 8, FlexCross::start);
  auto* icon = arrowIcon(direction_, 18);
  icon->setColor(glyphColorOf(this, direction_));
  auto* iconBox = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
  iconBox->add(icon, 0, 18.0);
  // The icon's box is as tall as the title's first line, so the arrow stays centred on the title
  // even when the peak drops to a second line.
  iconBox->setFixedHeight(static_cast<int>(std::round(24 * scale)));
  title->add(iconBox, 0, 18.0);
  // A copy for the closures below, which then need no access to the card to know their direction.
  const TrafficDirection dir = direction_;
  peak_ = new LiveSpans(labelSpans(peakLine(0)));
  peak_->setAlignment(Qt::AlignRight);
  title->add(new TitleWithPeak(
                 liveTextLine([dir] { return labelOf(dir); }, [](QWidget* c) { return views::DashboardText::cardTitle(c); }),
                 peak_, 24 * scale),
             1);

  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(title);
  column->gap(compact ? 6 : 10);
  // Empty until refresh() fills it; the peak and the total start from a zero line instead.
  figure_ = new LiveSpans({});
  column->add(figure_);
  column->gap(2);
  total_ = new LiveSpans(labelSpans(totalLine(0)));
  column->add(total_);
  column_ = column;
  body_ = new SpeedCardBody(chart_, column);

  views::DashboardCardArgs args;
  // No padding from the card: SpeedCardBody insets the texts itself, and the chart has to reach
  // the card's edges. The clip then cuts the part of the chart that lies outside.
  args.padding = QMarginsF();
  args.clip = true;
  args.semanticLabel = labelOf(direction_);
  card_ = new views::DashboardCard(body_, args, this);
  card_->show();

  // The callback ignores its argument and refresh() reads the cell, so the same path also serves
  // dependenciesChanged, where no new value is at hand.
  bindings_.watch(state::trafficsProvider, [this](const FixedList<Traffic>&) { refresh(); });
  // Watches only this direction's share of the total, and stores it so that the source below can
  // write the line again later.
  bindings_.watchField(state::totalTrafficProvider, [dir](const Traffic& t) { return trafficValueOf(t, dir); },
                       [this](double total) {
                         totalValue_ = total;
                         total_->setSpans(labelSpans(totalLine(total)));
                       });
  // Lets the label rebuild its line from the last total, for instance with the words of another
  // language. The peak and the figure have no such source and rely on refresh().
  total_->setSource([this] { return labelSpans(totalLine(totalValue_)); });
}

// Current rate, peak and chart are taken from one reading of the list, so they describe the same
// moment. The total is not touched here; it has its own watch.
void SpeedCard::refresh() {
  const FixedList<Traffic>& readings = services_.cells.read(state::trafficsProvider);
  const SpeedFigures f = speedFiguresOf(readings, direction_);
  const bool compact = views::DashboardDensityScope::of(this) == DashboardDensity::compact;
  peak_->setSpans(labelSpans(peakLine(f.peak)));
  figure_->setSpans(figureSpans(f.current, compact ? ui::AppTextStyle::largeTitle : ui::AppTextStyle::display,
                                ui::AppTextStyle::subheadline));
  chart_->setReadings(readings);
}

QString SpeedCard::peakText() const { return peak_->text(); }
QString SpeedCard::figureText() const { return figure_->text(); }
QString SpeedCard::totalText() const { return total_->text(); }

QSizeF SpeedCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void SpeedCard::layoutChildren() { card_->setGeometry(rect()); }

void SpeedCard::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // The figure's type depends on the density and the peak's line on the language, so both are
  // written anew from the current readings.
  refresh();
}

// ---- tiles ---------------------------------------------------------------------------------------

SpeedTile::SpeedTile(TrafficDirection direction, QWidget* parent)
    : ui::View(parent), direction_(direction), chart_(new SpeedChart(direction, this)) {
  auto* row = new DashboardFlex(FlexAxis::row, 4, FlexCross::center);
  auto* icon = arrowIcon(direction_, 16);
  icon->setColor(glyphColorOf(this, direction_));
  row->add(icon, 0, 16.0);
  const TrafficDirection dir = direction_;
  row->add(liveTextLine([dir] { return labelOf(dir); },
                        [](QWidget* c) {
                          ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote, true);
                          s.color = ui::colorScheme(c)->onSurfaceVariant;
                          return s;
                        }),
           1);
  // The column becomes a direct child of the tile beside the chart, and resizeEvent places both.
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch, this);
  column->add(row);
  column->gap(4);
  figure_ = new LiveSpans(figureSpans(0, ui::AppTextStyle::title1, ui::AppTextStyle::footnote));
  column->add(figure_);
  total_ = new LiveSpans(labelSpans(totalLine(0)));
  // Works from totalValue_, which set() updates, so a rebuilt line shows the last total and not
  // the initial 0.
  total_->setSource([this] { return labelSpans(totalLine(totalValue_)); });
  column->add(total_);
  column_ = column;
}

// The tile watches nothing itself: its owner passes the rate, the total and the readings in one
// call. The total is stored before the label is written, so the label's source agrees with what is
// shown.
void SpeedTile::set(double current, double total, const FixedList<Traffic>& readings) {
  figure_->setSpans(figureSpans(current, ui::AppTextStyle::title1, ui::AppTextStyle::footnote));
  totalValue_ = total;
  total_->setSpans(labelSpans(totalLine(total)));
  chart_->setReadings(readings);
}

QString SpeedTile::figureText() const { return figure_->text(); }

// The tile is 1.45 times as wide as it is high unless the text needs more. At the fallback width
// of 160 that is about 110: text of 70 plus 24 for the insets fits within it, while text of 100
// raises the tile to 124.
QSizeF SpeedTile::measure(const ui::BoxConstraints& c) const {
  const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 160;
  const QSizeF text = ui::measureWidget(column_, ui::BoxConstraints{0, std::max(0.0, w - 24), 0, ui::BoxConstraints::kInfinity});
  return c.constrain(QSizeF(w, std::max(w / 1.45, text.height() + 24)));
}

void SpeedTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(ui::AppShape::all(22).outerPath(QRectF(rect())), views::DashboardColors::of(this).block.toQColor());
}

void SpeedTile::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  const double scale = views::DashboardDensityScope::scaleOf(this);
  // The chart starts below the scaled title line, behind the figure and the total. With a line of
  // 18 at scale 1, top is 36; in a tile 110 high the chart is 76 high and ends at 112, 2 past the
  // edge.
  const double top = ui::rampOf(ui::AppTextStyle::footnote).lineHeight * scale + 18;
  chart_->setGeometry(QRectF(-2, top, width() + 4, std::max(0.0, height() - top + 2)).toAlignedRect());
  // The chart is clipped to the tile's shape.
  setMask(QRegion(ui::AppShape::all(22).outerPath(QRectF(rect())).toFillPolygon().toPolygon()));
  // 24 is the inset of 12 on both sides, the same as in measure(); the two must change together or
  // the measured height no longer fits the text.
  const double inner = std::max(0.0, width() - 24.0);
  const QSizeF text = ui::measureWidget(column_, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
  column_->setGeometry(QRectF(12, 12, inner, text.height()).toAlignedRect());
  // Keeps the texts above the chart they overlap.
  column_->raise();
}

NetworkSpeedCard::NetworkSpeedCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  const AppLocalizations& t = currentAppLocalizations();
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  header_ = new views::DashboardCardHeader({.glyph = gaugeGlyph(), .title = t.networkSpeed()});
  column->add(header_);
  column->gap(12);
  auto* row = new DashboardFlex(FlexAxis::row, 10, FlexCross::start);
  up_ = new SpeedTile(TrafficDirection::upload);
  down_ = new SpeedTile(TrafficDirection::download);
  // Equal weights give both tiles the same width.
  row->add(up_, 1);
  row->add(down_, 1);
  column->add(row);
  views::DashboardCardArgs args;
  args.semanticLabel = t.networkSpeed();
  card_ = new views::DashboardCard(column, args, this);
  card_->show();
  // Either cell triggers a full refresh, because SpeedTile::set takes the rate and the total
  // together.
  bindings_.watch(state::trafficsProvider, [this](const FixedList<Traffic>&) { refresh(); });
  bindings_.watch(state::totalTrafficProvider, [this](const Traffic&) { refresh(); });
}

void NetworkSpeedCard::showEvent(QShowEvent* event) {
  // Told of a language switch from now on.
  ui::Scope<ui::UiLocalizations>::of(this);
  ui::View::showEvent(event);
}

// A language switch keeps the card: its title follows.
void NetworkSpeedCard::dependenciesChanged() {
  ui::Scope<ui::UiLocalizations>::of(this);
  const QString title = currentAppLocalizations().networkSpeed();
  // This runs for other dependency changes too, so the title is set only when its text differs.
  // The accessible name was given the same text at construction and has to follow it.
  if (header_->titleText()->text() != title) {
    header_->titleText()->setText(title);
    card_->setAccessibleName(title);
  }
  ui::View::dependenciesChanged();
}

// Both tiles get the whole list, as each chart picks its own direction from it. The peak that
// speedFiguresOf also finds is not shown on this card.
void NetworkSpeedCard::refresh() {
  const FixedList<Traffic>& readings = services_.cells.read(state::trafficsProvider);
  const Traffic& total = services_.cells.read(state::totalTrafficProvider);
  up_->set(speedFiguresOf(readings, TrafficDirection::upload).current, total.upValue(), readings);
  down_->set(speedFiguresOf(readings, TrafficDirection::download).current, total.downValue(), readings);
}

QSizeF NetworkSpeedCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void NetworkSpeedCard::layoutChildren() { card_->setGeometry(rect()); }

}  // namespace quorvex::pages
