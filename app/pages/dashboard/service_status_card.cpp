/*
 * Draws the services part of the dashboard and keeps the prober watching the services on show. A
 * change of the enabled targets, the probe state, the column count, the density or the look ends
 * in build(), which reads the cells again, fills views_ and replaces the whole child tree. build()
 * hands the shown set to syncShown(), and a zero timer then runs applySync(), which makes the
 * watch and unwatch calls outside the build. The destructor gives back what is still in watched_.
 * The badge painting, the phase mapping and the tone colours are used by the service sheet as
 * well.
 */
#include "app/pages/dashboard/service_status_card.h"

#include "app/core/core_controller.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/service_status.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/device_blit.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace quorvex::pages {

using dashboard::ServicePhase;
using dashboard::ServiceView;
using dashboard::StatusTone;
using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

// ---- glyphs -------------------------------------------------------------------------------

const ui::GlyphPtr& serviceShieldGlyph() {
  // Built on the first call and shared from then on, so callers may keep the returned reference.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::body,
                   {{12, 2.9, 1.5}, {19.6, 5.5, 2}, {19.6, 12.5, 5}, {12, 21.1, 2.5}, {4.4, 12.5, 5}, {4.4, 5.5, 2}},
                   true),
      ui::polyline(ui::GlyphRole::detail, {{8.7, 11.8}, {11, 14.1}, {15.3, 9.6}}),
  }});
  return g;
}

const ui::GlyphPtr& serviceCheckAllGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::body,
                   {{14.5, 2.8, 1}, {5, 13.7, 1}, {11.2, 13.7, 0.6}, {9.5, 21.2, 1}, {19, 10.3, 1}, {12.8, 10.3, 0.6}},
                   true),
  }});
  return g;
}

// ---- badge --------------------------------------------------------------------------------

namespace {

// The asset's text, read once per icon; empty when it is missing.
const QByteArray& serviceSvgSource(ServiceTarget target) {
  // References into a std::map survive later inserts, so the one returned here stays valid when
  // other icons are read.
  static std::map<ServiceTarget, QByteArray> sources;
  auto it = sources.find(target);
  if (it != sources.end()) return it->second;
  QFile f(QString::fromStdString(
      appAssetPath("assets/images/services/" + std::string(serviceTargetIcon(target)) + ".svg")));
  QByteArray bytes;
  // At most 524288 bytes are read; a longer asset would arrive cut off.
  if (f.open(QIODevice::ReadOnly)) bytes = f.read(512 * 1024);
  // An empty result is stored too, so a missing asset is looked for once and not on every paint.
  return sources.emplace(target, bytes).first->second;
}

}  // namespace

// The dot's centre lies one dot radius from the right and bottom edges, so the dot touches both.
// Size 40 gives radius 4, gap 2.5 and centre (36, 36); size 32 would give radius 3.2, which the
// lower bound raises to 4, with gap 2 and centre (28, 28).
BadgeGeometry badgeGeometry(double s) {
  const double d = std::max(s / 10, 4.0);
  return {d, std::max(s / 16, 2.0), QPointF(s - d, s - d)};
}

// The ring is cut out of the path, not painted over it, so whatever lies behind the badge shows
// between square and dot. At size 40 the cut has radius 4 + 2.5 = 6.5.
QPainterPath badgeFillPath(double s, double radius, bool withDot) {
  QPainterPath shape = ui::roundedSuperellipsePath(QRectF(0, 0, s, s), ui::AppRadius::all(radius));
  if (!withDot) return shape;
  const BadgeGeometry g = badgeGeometry(s);
  QPainterPath ring;
  ring.addEllipse(g.dotCentre, g.dotRadius + g.gap, g.dotRadius + g.gap);
  return shape.subtracted(ring);
}

ServiceBadge::ServiceBadge(ServiceTarget target, double size, double radius, QWidget* parent)
    : ui::View(parent), target_(target), size_(size), radius_(radius) {
  // Presses pass through to the cell, row or card under the badge.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here because the header only forward-declares QSvgRenderer, and the unique_ptr needs the
// complete type to delete it.
ServiceBadge::~ServiceBadge() = default;

// The setters only store and ask for a repaint; paintEvent() notices the change by comparing
// looks, so none of them has to drop the kept picture.
void ServiceBadge::setDot(std::optional<ui::Color> dot) {
  dot_ = dot;
  update();
}
void ServiceBadge::setFill(std::optional<ui::Color> fill) {
  fill_ = fill;
  update();
}
void ServiceBadge::setIconColor(std::optional<ui::Color> color) {
  icon_ = color;
  update();
}
void ServiceBadge::setActive(bool active) {
  active_ = active;
  update();
}

bool ServiceBadge::hasIcon() const { return !serviceSvgSource(target_).isEmpty(); }

QSizeF ServiceBadge::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(size_, size_)); }

void ServiceBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::ColorScheme& scheme = *ui::colorScheme(this);
  Look look;
  look.fill = fill_ ? *fill_ : ui::colorOf(ui::raisedSurfaceLevel(this), scheme);
  // An explicit icon colour wins over the active flag, so setActive() changes the picture only
  // while no icon colour is set.
  look.icon = icon_ ? *icon_ : active_ ? scheme.onSurfaceVariant : scheme.onSurfaceVariant.opacity38();
  look.dot = dot_;
  look.size = size();
  // Painted again as it was (every repaint of the dashboard around it):
  // the picture kept from the last time, where a blit lands on whole device
  // pixels as the painting would.
  const std::optional<ui::DevicePlace> place = ui::devicePlaceFor(p);
  // Off whole device pixels, or when the badge is larger than 512 of them, it is painted directly.
  // A badge of size 40 at scale 2 needs 80 and takes the kept picture.
  if (!place || place->fraction != QPointF() || place->scale * size_ > 512) {
    paintLook(p, look);
    return;
  }
  look.ratio = place->scale;
  // The look includes the widget's size and the device ratio, so a resize or a move to another
  // screen scale renews the picture just as a new colour does. A new input of paintLook() has to
  // join Look, or the old picture would stay.
  if (kept_.isNull() || keptLook_ != look) {
    // Rounded up so that a fractional ratio crops nothing: 33 wide at ratio 1.25 is 41.25 and
    // becomes 42 pixels.
    QImage picture(static_cast<int>(std::ceil(width() * look.ratio)), static_cast<int>(std::ceil(height() * look.ratio)),
                   QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that paintLook() works in the same logical coordinates as
    // on the widget.
    picture.setDevicePixelRatio(look.ratio);
    picture.fill(Qt::transparent);
    {
      // The inner block ends this painter before the image is moved into kept_; a painter must not
      // outlive its device.
      QPainter lp(&picture);
      paintLook(lp, look);
    }
    kept_ = std::move(picture);
    keptLook_ = look;
  }
  p.drawImage(QPointF(0, 0), kept_);
}

void ServiceBadge::paintLook(QPainter& p, const Look& look) {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(badgeFillPath(size_, radius_, look.dot.has_value()), look.fill.toQColor());
  if (look.dot) {
    const BadgeGeometry g = badgeGeometry(size_);
    QPainterPath dot;
    dot.addEllipse(g.dotCentre, g.dotRadius, g.dotRadius);
    p.fillPath(dot, look.dot->toQColor());
  }
  const QByteArray& source = serviceSvgSource(target_);
  // Without an asset the badge is just the square and its dot.
  if (source.isEmpty()) return;
  const QRgb rgb = look.icon.toQColor().rgba();
  // Parsing the SVG is kept to colour changes. The null check is needed beside the comparison,
  // since the initial 0 is itself a valid QRgb.
  if (!renderer_ || rendererColor_ != rgb) {
    QByteArray text = source;
    // The assets draw in currentColor; the root's colour sets it.
    text.replace("color=\"#000000\"", "color=\"" + look.icon.toQColor().name(QColor::HexRgb).toLatin1() + "\"");
    renderer_ = std::make_unique<QSvgRenderer>(text);
    rendererColor_ = rgb;
  }
  // The icon is centred: at size 40 its side is 22.4 and it starts at 8.8.
  const double side = 0.56 * size_;
  // The colour written into the SVG has no alpha, so the icon's transparency is applied here. The
  // opacity stays on the painter, so anything drawn after the icon would be faded too.
  p.setOpacity(look.icon.alpha);
  renderer_->render(&p, QRectF((size_ - side) / 2, (size_ - side) / 2, side, side));
}

ui::Color statusToneColor(QWidget* context, StatusTone tone) {
  const ui::ColorScheme& scheme = *ui::colorScheme(context);
  switch (tone) {
    case StatusTone::success: return scheme.success();
    case StatusTone::warning: return views::DashboardColors::of(context).warning;
    case StatusTone::error: return scheme.error;
    case StatusTone::neutral: break;
  }
  return scheme.onSurfaceVariant;
}

// ---- cells --------------------------------------------------------------------------------

namespace {


// The status text in its tone's colour, read where it stands.
class StatusLine : public ui::View {
 public:
  // Chooses its one child for good: a skeleton while a probe runs with no check to show, otherwise
  // the text. A later state needs a new StatusLine, which the card's build() provides. tone_ must
  // be set before restyle(), which reads it.
  StatusLine(ServiceView view, ui::AppTextStyle style, int lines, Qt::Alignment align)
      : view_(std::move(view)), style_(style) {
    const dashboard::StatusText s = dashboard::statusOf(currentAppLocalizations(), view_);
    if (view_.phase == ServicePhase::probing && !view_.check) {
      skeleton_ = new ui::SkeletonPill(44, 12, this);
    } else {
      text_ = new ui::StyledText(s.text, std::nullopt, lines, this);
      text_->setTextAlignment(align);
      styleScope_ = new ui::DefaultTextStyle(text_, ui::TextStyle{});
    }
    tone_ = s.tone;
    restyle();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Exactly one of text_ and skeleton_ is set, so the child is never null.
    QWidget* child = text_ ? static_cast<QWidget*>(text_) : skeleton_;
    return ui::measureWidget(child, c);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    if (text_) text_->setGeometry(rect());
    if (skeleton_) {
      // The pill keeps its own measured size instead of being stretched, at the left and centred
      // in height: 12 high in a line of 44 starts at 16.
      const QSizeF s = ui::measureWidget(skeleton_, ui::BoxConstraints::loose(QSizeF(size())));
      skeleton_->setGeometry(0, static_cast<int>((height() - s.height()) / 2), static_cast<int>(s.width()),
                             static_cast<int>(s.height()));
    }
  }
  void dependenciesChanged() override {
    ui::View::dependenciesChanged();
    restyle();
  }

 private:
  void restyle() {
    if (!text_) return;
    // Tabular figures are equally wide, so a changing number doesn't shift the text around it.
    ui::TextStyle st = ui::toTabular(ui::textStyleOf(this, style_, true));
    st.color = statusToneColor(this, tone_);
    styleScope_->setStyle(st);
  }
  ServiceView view_;
  ui::AppTextStyle style_;
  StatusTone tone_ = StatusTone::neutral;
  ui::StyledText* text_ = nullptr;
  ui::DefaultTextStyle* styleScope_ = nullptr;
  ui::SkeletonPill* skeleton_ = nullptr;
};

// Stores the tone, not the colour, and resolves it again in refresh(), so the badge follows a
// theme change without being rebuilt. The tone itself is fixed at construction.
class ServiceBadgeTinted : public ServiceBadge {
 public:
  ServiceBadgeTinted(const ServiceView& v, double size) : ServiceBadge(v.target, size, 9), tone_(dashboard::dotOf(v)) {
    refresh();
  }

 protected:
  void dependenciesChanged() override {
    ServiceBadge::dependenciesChanged();
    refresh();
  }

 private:
  void refresh() {
    setFill(views::DashboardColors::of(this).card);
    setIconColor(ui::colorScheme(this)->onSurfaceVariant);
    setDot(tone_ ? std::optional<ui::Color>(statusToneColor(this, *tone_)) : std::nullopt);
  }
  std::optional<StatusTone> tone_;
};

QWidget* serviceCell(const ServiceView& v, double height, bool tall) {
  const QString label = serviceLabelOf(v.target);
  const dashboard::StatusText s = dashboard::statusOf(currentAppLocalizations(), v);
  // A flat cell 46 high gets a badge of 32, leaving 7 above and below. A tall one 100 high gets
  // 100 / 2 - 14 = 36. The lower bound of 8 keeps the size positive at small scales.
  auto* badge = new ServiceBadgeTinted(v, std::max(8.0, (tall ? height / 2 : height) - 14));
  auto* status = new StatusLine(v, ui::AppTextStyle::caption1, 2, Qt::AlignLeft);
  status->setAccessibleName(QString());
  QWidget* content;
  views::DashboardBlockArgs a;
  a.radius = 16;
  if (tall) {
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
    column->add(badge);
    column->space(1);
    auto* padded = new DashboardFlex(FlexAxis::row, 0, FlexCross::stretch);
    padded->setPadding(QMarginsF(5, 0, 5, 3));
    padded->add(status, 1);
    column->add(padded, 0, std::nullopt, FlexCross::stretch);
    content = column;
    a.padding = QMarginsF(7, 7, 7, 7);
  } else {
    auto* row = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
    row->add(badge);
    row->add(status, 1);
    content = row;
    a.padding = QMarginsF(7, 0, 12, 0);
  }
  auto* block = new views::DashboardBlock(content, a);
  // The status line is limited to two lines, so the tooltip repeats the text in full.
  block->setToolTip(label + QLatin1Char('\n') + s.text);
  block->setAccessibleName(label);
  block->setAccessibleDescription(s.text);
  return block;
}

// `columns` must be at least 1, because the row loop steps by it; the card clamps it to 1 or 2.
QWidget* serviceGrid(const std::vector<ServiceView>& views, int columns, bool desktop, double cellHeight,
                     double spacing) {
  auto* grid = new DashboardFlex(FlexAxis::column, spacing, FlexCross::stretch);
  if (views.empty()) return grid;
  // When all services fit in one row on the desktop, the cells take the height of two flat rows
  // and the gap between them, 2 * 46 + 8 = 100 at scale 1, so the grid is as high as with two
  // rows.
  if (desktop && columns >= static_cast<int>(views.size())) {
    const double h = 2 * cellHeight + spacing;
    auto* row = new DashboardFlex(FlexAxis::row, spacing, FlexCross::stretch);
    for (const ServiceView& v : views) row->add(serviceCell(v, h, true), 1);
    grid->add(row, 0, h);
    return grid;
  }
  // Three services in two columns give the rows {0, 1} and {2}, the second filled up with one
  // space.
  for (std::size_t i = 0; i < views.size(); i += static_cast<std::size_t>(columns)) {
    auto* row = new DashboardFlex(FlexAxis::row, spacing, FlexCross::stretch);
    for (std::size_t j = i; j < std::min(views.size(), i + static_cast<std::size_t>(columns)); ++j)
      row->add(serviceCell(views[j], cellHeight, false), 1);
    // A short last row keeps the cells' width.
    for (std::size_t j = views.size(); j < i + static_cast<std::size_t>(columns); ++j) row->space(1);
    grid->add(row, 0, cellHeight);
  }
  return grid;
}

}  // namespace

// `empty` leaves the switch for the final return, so the function has a result on every path.
dashboard::ServicePhase servicePhaseOf(state::ProbePhase p) {
  switch (p) {
    case state::ProbePhase::probing: return ServicePhase::probing;
    case state::ProbePhase::failed: return ServicePhase::failed;
    case state::ProbePhase::fresh: return ServicePhase::fresh;
    case state::ProbePhase::empty: break;
  }
  return ServicePhase::empty;
}

QString serviceLabelOf(ServiceTarget t) {
  const std::string_view l = serviceTargetLabel(t);
  // A string_view need not end in a zero byte, so the length is passed along.
  return QString::fromUtf8(l.data(), static_cast<int>(l.size()));
}

// ---- card ---------------------------------------------------------------------------------

ServiceStatusCard::ServiceStatusCard(views::AppServices services, int columns, QWidget* parent)
    : ui::View(parent),
      services_(services),
      bindings_(services.cells),
      columns_(std::clamp(columns, 1, 2)),
      hold_([this] { build(); }) {
  hold_.listen(services_.cells);
  bindings_.watch(state::enabledServiceTargetsProvider, [this](const state::ServiceTargets&) { build(); });
  bindings_.watch(state::serviceStatusProvider,
                  [this](const state::RoutedProbeState<ServiceTarget, ServiceCheck>&) { build(); });
  // The first build is explicit because measure() uses card_ without a null check.
  build();
}

// Goes by watched_, not lastShown_: a set still waiting for its timer was never watched, and that
// timer is cancelled with this object.
ServiceStatusCard::~ServiceStatusCard() {
  state::ServiceStatus& prober = services_.cells.notifier(state::serviceStatusProvider);
  for (ServiceTarget t : watched_) prober.unwatch(t);
}

void ServiceStatusCard::setColumns(int columns) {
  columns = std::clamp(columns, 1, 2);
  if (columns == columns_) return;
  columns_ = columns;
  build();
}

void ServiceStatusCard::build() {
  // Density and look are recorded with each build, so dependenciesChanged() can tell whether the
  // children are out of date.
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const DashboardDensity d = builtDensity_;
  const bool mobile = d == DashboardDensity::mobile;
  const bool single = columns_ == 1;
  const double scale = views::DashboardDensityScope::scaleOf(this);
  const AppLocalizations& t = currentAppLocalizations();

  const int count = dashboard::shownServiceCount(columns_, mobile);
  const state::ServiceTargets& enabled = services_.cells.read(state::enabledServiceTargetsProvider);
  // The count may exceed the enabled services: with a count of 4 and 3 enabled, 3 are taken.
  std::vector<ServiceTarget> shown(enabled.begin(),
                                   enabled.begin() + std::min<std::ptrdiff_t>(count, std::ssize(enabled)));
  syncShown(std::set<ServiceTarget>(shown.begin(), shown.end()), count);

  const auto& probe = services_.cells.read(state::serviceStatusProvider);
  views_.clear();
  bool loading = false;
  for (ServiceTarget target : shown) {
    const auto entry = probe.entryOf(target);
    ServiceView v;
    v.target = target;
    v.phase = servicePhaseOf(hold_.shownPhase(entry.phase));
    // While hold_ shows another phase than the entry's own, the check is left out, so that a held
    // phase isn't paired with a result that belongs to a different one.
    if (v.phase == servicePhaseOf(entry.phase)) v.check = entry.value;
    loading = loading || probe.isLoading(target);
    views_.push_back(std::move(v));
  }

  // Deleting the card takes the chip and buttons inside it along, so the pointers to them are
  // cleared before the new tree is made. On the first build card_ is null and the delete does
  // nothing.
  delete card_;
  chip_ = nullptr;
  checkAll_ = open_ = nullptr;
  auto openSheet = [this] { detach(showServiceStatusSheet(this, services_)); };

  views::DashboardCardHeaderArgs h;
  h.glyph = serviceShieldGlyph();
  h.title = t.serviceStatus();
  h.chevron = mobile;
  if (const auto summary = dashboard::serviceSummary(t, views_); summary && !single) {
    chip_ = new views::DashboardChip(summary->text,
                                     summary->warn ? views::DashboardChipTone::warn : views::DashboardChipTone::ok);
    h.trailing.push_back(chip_);
  }
  if (!mobile) {
    auto* buttons = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
    buttons->setPadding(QMarginsF(0, 0, -8, 0));
    if (!single) {
      // While a shown service is loading, a spinner box takes the button's place, so no second
      // check can be started from here. checkAll_ then points at the box.
      if (loading) {
        auto* box = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
        box->setCenterMain(true);
        auto* spinner = new ui::ActivityIndicator();
        spinner->setSize(18);
        box->add(spinner);
        buttons->add(box, 0, 32.0);
        checkAll_ = box;
      } else {
        std::vector<ServiceTarget> targets = shown;
        checkAll_ = views::makeDashboardIconButton(serviceCheckAllGlyph(), t.serviceCheckAll(), [this, targets] {
          services_.cells.notifier(state::serviceStatusProvider).refresh(targets);
        });
        buttons->add(checkAll_);
      }
    }
    open_ = views::makeDashboardIconButton(ui::Glyphs::chevronRight(), t.serviceStatus(), openSheet);
    buttons->add(open_);
    h.trailing.push_back(buttons);
  }

  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(new views::DashboardCardHeader(std::move(h)));
  if (mobile)
    column->gap(12);
  else
    column->space(1);
  const double cellHeight = (mobile ? 44 : d == DashboardDensity::compact ? 40 : 46) * scale;
  column->add(serviceGrid(views_, columns_, !mobile, cellHeight, d == DashboardDensity::compact ? 6 : 8));

  views::DashboardCardArgs args;
  args.semanticLabel = t.serviceStatus();
  if (mobile) args.onTap = openSheet;
  card_ = new views::DashboardCard(column, args, this);
  card_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  card_->show();
  updateGeometry();
}

void ServiceStatusCard::syncShown(std::set<ServiceTarget> shown, int count) {
  // Sets ignore order, so reordering the same services causes no sync.
  if (shown == lastShown_ && count == lastCount_) return;
  lastShown_ = std::move(shown);
  lastCount_ = count;
  // Several builds before the timer fires share one applySync(), which uses the latest set and
  // count.
  if (syncScheduled_) return;
  syncScheduled_ = true;
  // Watching changes the prober's state: never while building.
  QTimer::singleShot(0, this, [this] { applySync(); });
}

void ServiceStatusCard::applySync() {
  // Cleared first, so that a build set off by the calls below can schedule another sync.
  syncScheduled_ = false;
  services_.cells.notifier(state::shownServiceCountProvider).setValue(lastCount_);
  state::ServiceStatus& prober = services_.cells.notifier(state::serviceStatusProvider);
  // A copy, because such a build may replace lastShown_ while the loops run. Going from {A, B} to
  // {B, C} watches C, unwatches A and leaves B alone.
  const std::set<ServiceTarget> next = lastShown_;
  for (ServiceTarget t : next)
    if (!watched_.count(t)) prober.watch(t);
  for (ServiceTarget t : watched_)
    if (!next.count(t)) prober.unwatch(t);
  watched_ = next;
}

QSizeF ServiceStatusCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void ServiceStatusCard::layoutChildren() {
  if (card_) card_->setGeometry(rect());
}

void ServiceStatusCard::dependenciesChanged() {
  ui::View::dependenciesChanged();
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
}

}  // namespace quorvex::pages
