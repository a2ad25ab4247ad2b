/*
 * Shows the address by which traffic leaves, its country, type, quality and organization, together
 * with the run time and the start toggle. Cell changes, apart from the run time, lead to
 * recompute(), which folds the cells into one OutboundView and stops if it equals the view on
 * screen. Otherwise apply() writes the view into widgets made earlier by build(). The quality
 * subscription follows the address in the view, and the run time label has a subscription of its
 * own. A change between running and stopped also animates background_, and placeBackground() turns
 * its value into the colour, rotation and size of the shape behind the content.
 */
#include "app/pages/dashboard/current_outbound_card.h"

#include "app/common/number_format.h"
#include "app/l10n/app_localizations.h"
#include "app/net/ip_quality_lookup.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/providers/state/ip_quality.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/ip_quality_labels.h"

#include <QPainter>
#include <QResizeEvent>

#include <chrono>
#include <cmath>
#include <numbers>

namespace quorvex::pages {

using namespace std::chrono_literals;
using ui::shapes::MaterialShapes;
using views::DashboardChipTone;
using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

// Matches the exact upper-case names, so "direct" is not counted as built in.
bool isBuiltinOutbound(const std::string& name) {
  return name == "DIRECT" || name == "REJECT" || name == "REJECT-DROP" || name == "PASS";
}

// The values are positional and must keep the order of the fields in OutboundMetrics.
OutboundMetrics outboundMetricsOf(DashboardDensity density) {
  switch (density) {
    case DashboardDensity::mobile:
      return {QMarginsF(22, 20, 22, 20), 16, 10, 28, 48, ui::AppTextStyle::title1, 104, 120, 290, -64, -87};
    case DashboardDensity::compact:
      return {QMarginsF(20, 16, 20, 16), 16, 8, 22, 40, ui::AppTextStyle::title2, 84, 100, 250, -64, -75};
    case DashboardDensity::standard:
      return {QMarginsF(20, 18, 16, 18), 10, 12, 24, 48, ui::AppTextStyle::title2, 88, 88, 240, -60, -66};
  }
  // Reached only with a value outside the enumerators, and gives value-initialized metrics.
  return {};
}

namespace {

const ui::GlyphPtr& statusGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::box(ui::GlyphRole::body, 3, 4.2, 21, 19.8, 4.5),
      ui::polyline(ui::GlyphRole::detail,
                   {{6.4, 12.3}, {8.8, 12.3, 0.5}, {10.4, 8.2, 0.5}, {13.4, 16.4, 0.5}, {15, 12.3, 0.5}, {17.6, 12.3}}),
  }});
  return g;
}

const ui::GlyphPtr& globeGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::circle(ui::GlyphRole::body, 12, 12, 8.8),
      std::make_shared<ui::GlyphOval>(ui::GlyphRole::detail, 8.2, 3.2, 15.8, 20.8),
      ui::polyline(ui::GlyphRole::detail, {{3.2, 12}, {20.8, 12}}),
  }});
  return g;
}

const ui::CurvePtr& easeOutBackCurve() {
  // The last control value of 1.275 lifts the curve above 1 before it settles, so users of the
  // animated value must cope with more than 1.
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.175, 0.885, 0.32, 1.275);
  return c;
}

// A one-line text in a given style.
ui::StyledText* textIn(const QString& text, const ui::TextStyle& style) {
  auto* t = new ui::StyledText(text, std::nullopt, 1);
  new ui::DefaultTextStyle(t, style);
  return t;
}

// Digits of equal width keep the run time from shifting as it counts.
ui::TextStyle cellStyle(QWidget* context) {
  return ui::toTabular(ui::textStyleOf(context, ui::AppTextStyle::subheadline, true));
}

}  // namespace

// ---- country badge ----------------------------------------------------------------------------

class CountryBadge : public ui::View {
 public:
  // Nests the shape in a press region and that in the elastic press, which fills the badge. turns_
  // counts whole turns, so 0.25 becomes a rotation of pi / 2.
  CountryBadge(double size, std::function<void()> retry)
      : size_(size), retry_(std::move(retry)), turns_(this, {.value = 0, .duration = 1500ms}) {
    badge_ = new views::ShapeBadge(&MaterialShapes::clover4Leaf(), ui::kTransparent, size);
    press_ = new ui::PressRegion();
    press_->setChild(badge_);
    // No overlay is drawn because restyle() blends the hover tint into the colour of the shape
    // itself.
    press_->setOverlayColors([](const ui::InteractionStates&) { return std::optional<ui::Color>(); });
    press_->onHover = [this](bool in) {
      hovered_ = in;
      restyle();
    };
    press_->onFocusChange = [this](bool in) {
      focused_ = in;
      restyle();
    };
    elastic_ = new ui::ElasticPress(press_, this);
    elastic_->setReach(16);
    press_->setToolTip(currentAppLocalizations().retry());
    press_->setAccessibleName(currentAppLocalizations().retry());
    turns_.addListener([this] { badge_->setRotation(turns_.value() * 2 * std::numbers::pi); }, this);
  }

  void set(std::optional<std::string> code, bool running, bool busy) {
    // Worked out before busy_ is overwritten. placed_ makes the first call count as a change even
    // when the badge starts idle.
    const bool busyChanged = busy != busy_ || !placed_;
    code_ = std::move(code);
    running_ = running;
    busy_ = busy;
    placed_ = true;
    // Without a handler while busy, a press cannot ask for another retry before the current one
    // ends.
    press_->setOnPressed(busy_ ? nullptr : std::function<void()>([this] {
      if (retry_) retry_();
    }));
    elastic_->setPressEnabled(!busy_);
    restyle();
    // Called on a change only, so that other updates do not restart a turn in progress.
    if (busyChanged) spin();
  }
  bool busy() const { return busy_; }
  double turns() const { return turns_.value(); }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(size_, size_)); }

 protected:
  void layoutChildren() override { elastic_->setGeometry(rect()); }
  void dependenciesChanged() override {
    restyle();
    // The setting that turns animations off may be what changed, so the turning is decided again.
    spin();
    ui::View::dependenciesChanged();
  }

 private:
  // Turns without end while busy, then runs out to the next quarter turn, where the four-leaf
  // shape looks as it does at rest.
  void spin() {
    if (ui::mediaSettingsOf(this).disableAnimations) {
      turns_.setValue(0);
    } else if (busy_) {
      turns_.repeat(0.0, 1.0, false, 1500ms);
    } else {
      const double v = turns_.value();
      // From 0.6 the target is ceil(2.4) / 4 = 0.75, reached in 1500 * 0.15 = 225 ms, the same
      // speed as the full turn. At exactly 0.5 the target equals the value and the turning just
      // stops.
      const double target = std::ceil(v * 4) / 4;
      if (target > v) {
        turns_.animateTo(target, std::chrono::duration_cast<ui::Duration>(1500ms * (target - v)));
      } else {
        turns_.stop();
      }
    }
  }

  // Colour and border are set on each call, while the code or globe inside is made again only if
  // the code or its colour changed.
  void restyle() {
    const auto scheme = ui::colorScheme(this);
    const ui::Color content = running_ ? scheme->onSurface : scheme->onSurfaceVariant;
    const bool enabled = !busy_;
    const views::DashboardColors colors = views::DashboardColors::of(*scheme);
    badge_->setColor(views::blendOver(content.withAlpha(enabled && hovered_ ? 0.08 : 0), colors.inset));
    badge_->setBorder(focused_ ? std::optional(ui::focusRingSide(*scheme)) : std::nullopt);
    // A missing and an empty code are treated alike and show the globe, and "de" shows as "DE".
    const QString code = code_ && !code_->empty() ? QString::fromStdString(*code_).toUpper() : QString();
    // The test for a child covers the first call without a code, when the empty text already
    // equals shownCode_.
    if (code != shownCode_ || !badge_->child() || content != shownColor_) {
      shownCode_ = code;
      shownColor_ = content;
      if (!code.isEmpty()) {
        ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote, true);
        s.color = content;
        s.letterSpacing = 0.52;
        badge_->setChild(textIn(code, s));
      } else {
        auto* g = new ui::GlyphIcon(globeGlyph());
        g->setIconSize(0.42 * size_);
        g->setColor(content);
        // The widget's side is cut to whole pixels: a badge of 48 gives 20.16, so 20.
        g->setFixedSize(static_cast<int>(0.42 * size_), static_cast<int>(0.42 * size_));
        badge_->setChild(g);
      }
    }
  }

  double size_;
  std::function<void()> retry_;
  ui::AnimationController turns_;
  views::ShapeBadge* badge_;
  ui::PressRegion* press_;
  ui::ElasticPress* elastic_;
  std::optional<std::string> code_;
  QString shownCode_;
  ui::Color shownColor_;
  bool running_ = false;
  bool busy_ = false;
  bool placed_ = false;
  bool hovered_ = false;
  bool focused_ = false;
};

// ---- the card --------------------------------------------------------------------------------------

namespace {

// Children fill it, first at the back.
class Stack : public ui::View {
 public:
  // Only children marked with the "sizes" property count. The background layer is not marked, so
  // its large shape cannot make the card grow.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    QSizeF s;
    for (QObject* o : children())
      if (auto* w = qobject_cast<QWidget*>(o); w && w->property("sizes").toBool())
        s = s.expandedTo(ui::measureWidget(w, c));
    return c.constrain(s);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    // Whether they count for the size or not, all child widgets get the full area.
    for (QObject* o : children())
      if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
  }
};

// Clips the background shape to the card's outline.
class ClipLayer : public ui::View {
 public:
  // Lets the card place the shape again when the layer's size changes.
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    if (onResize) onResize();
  }
};

}  // namespace

CurrentOutboundCard::CurrentOutboundCard(views::AppServices services, QWidget* parent)
    : ui::View(parent),
      services_(services),
      bindings_(services.cells),
      hold_([this] { recompute(); }),
      background_(this, {.value = 0, .duration = 450ms}) {
  // The hold listens first, before the card's own start-up.
  hold_.listen(services_.cells);
  auto& probe = services_.cells.notifier(state::outboundIpProbeProvider);
  // Paired with the unwatch in the destructor, which watching_ guards.
  probe.watch("");
  watching_ = true;
  // Watches whether the list is empty rather than the list, as that is all the card needs from the
  // profiles.
  bindings_.watchField(state::profilesProvider, [](const state::ProfileList& l) { return !l || l->empty(); },
                       [this](bool) { recompute(); });
  bindings_.watch(state::isStartProvider, [this](bool) { recompute(); });
  bindings_.watch(state::suspendProvider, [this](bool) { recompute(); });
  bindings_.watchField(state::outboundIpProbeProvider, [](const auto& s) { return s.entryOf(""); },
                       [this](const auto&) { recompute(); });
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::hideIp, [this](bool) { recompute(); });
  background_.addListener([this] { placeBackground(); }, this);
  // Until now recompute() returned at once, so a watch that calls back during set-up does not
  // touch widgets that do not exist yet.
  built_ = true;
  build();
  recompute();
}

CurrentOutboundCard::~CurrentOutboundCard() {
  // All three binding sets call into this card or its labels, so they are cleared before any
  // member goes.
  quality_.clear();
  runTime_.clear();
  bindings_.clear();
  if (watching_) services_.cells.notifier(state::outboundIpProbeProvider).unwatch("");
}

void CurrentOutboundCard::watchQuality(const std::optional<std::string>& ip) {
  // recompute() calls this on each run, so an unchanged address must keep its subscription.
  if (ip == qualityIp_) return;
  // Stored before subscribing, so that a recompute() set off by the subscription finds the address
  // unchanged and does not subscribe again.
  qualityIp_ = ip;
  quality_.clear();
  if (!ip) return;
  quality_.onChange(state::ipQualityProvider(*ip), [this](const auto&) { recompute(); });
}

// Safe to call at any time and as often as needed: it derives the view from the cells alone and
// acts only on a difference.
void CurrentOutboundCard::recompute() {
  if (!built_) return;
  auto& cells = services_.cells;
  OutboundView v;
  const state::ProfileList& profiles = cells.read(state::profilesProvider);
  v.hasProfiles = profiles && !profiles->empty();
  v.running = cells.read(state::isStartProvider);
  // Suspended implies running, which apply() relies on when it tests for suspended first.
  v.suspended = v.running && cells.read(state::suspendProvider);
  const auto entry = cells.read(state::outboundIpProbeProvider).entryOf("");
  v.info = entry.value;
  const state::ProbePhase phase = hold_.shownPhase(entry.phase);
  // While the hold is on, a failed entry's value is not shown either.
  if (hold_.holding() && entry.phase == state::ProbePhase::failed) v.info.reset();
  // A failed probe that still has an address from before keeps showing it, so failure is reported
  // only when there is nothing to show.
  v.failed = phase == state::ProbePhase::failed && !v.info;
  watchQuality(v.info ? std::optional(v.info->ip) : std::nullopt);
  bool qualityLoading = false;
  if (v.info) {
    const auto& q = cells.read(state::ipQualityProvider(v.info->ip));
    v.quality = q.data;
    qualityLoading = !q.data && q.loading;
  }
  // Without an address the card is loading unless the probe failed, even if none has started. With
  // an address, only the quality can still be loading.
  v.loading = v.info ? qualityLoading : !v.failed;
  // Separate from loading: probing again with address and quality known leaves the texts in place
  // while the badge turns.
  v.busy = qualityLoading || phase == state::ProbePhase::probing;
  v.hideIp = cells.read(state::appSettingProvider).hideIp;
  lookup_.setPending(v.loading || v.busy);
  // applied_ is false after a build, which lets an equal view through to fill the new widgets.
  if (v == view_ && applied_) return;
  const bool runningChanged = v.running != view_.running && applied_;
  // The first view after a build places the background directly, with no animation from the
  // stopped look.
  if (!applied_) background_.setValue(v.running ? 1 : 0);
  applied_ = true;
  view_ = v;
  if (runningChanged) {
    const ui::Duration d = ui::motionDuration(this, 450ms);
    // A duration of zero means motion is off, so the end value is set at once.
    if (d.count() == 0) {
      background_.setValue(v.running ? 1 : 0);
    } else {
      background_.animateTo(v.running ? 1 : 0, d, easeOutBackCurve());
    }
  }
  apply();
}

void CurrentOutboundCard::refresh(std::optional<std::string> ip) {
  services_.cells.notifier(state::outboundIpProbeProvider).refresh({""});
  if (!ip) return;
  const auto& q = services_.cells.read(state::ipQualityProvider(*ip));
  // Only a quality lookup that ended in an error is thrown away, and a good result for the address
  // is kept.
  if (q.error) services_.cells.invalidate(state::ipQualityProvider(*ip));
}

// Makes the widgets with little in them. The main line, sub line and cells stay empty rows until
// apply() fills them, so a call must be followed by apply() or recompute().
void CurrentOutboundCard::build() {
  density_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const OutboundMetrics m = outboundMetricsOf(density_);
  delete card_;
  stack_ = new Stack();
  // Made before the content because Qt stacks later siblings on top. It lets the mouse through, so
  // presses reach the widgets of the card.
  auto* clip = new ClipLayer();
  clip->setAttribute(Qt::WA_TransparentForMouseEvents);
  clip->setParent(stack_);
  backLayer_ = clip;
  // A child of the clip layer, so the layer's mask cuts it at the card's outline.
  shape_ = new views::ShapeBadge(&MaterialShapes::cookie12Sided(), ui::kTransparent, m.shapeSize, nullptr, clip);
  clip->onResize = [this] { placeBackground(); };

  content_ = new DashboardFlex(FlexAxis::row, m.gap, FlexCross::stretch);
  content_->setPadding(m.padding);
  content_->setParent(stack_);
  // The mark by which Stack::measure() finds the child that sets the card's size.
  content_->setProperty("sizes", true);
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  const AppLocalizations& t = currentAppLocalizations();
  chip_ = new views::DashboardChip(t.notRunning(), DashboardChipTone::idle);
  column->add(new views::DashboardCardHeader({.glyph = statusGlyph(), .title = t.status(), .afterTitle = {chip_}}));
  column->gap(m.headerGap);
  auto* exitRow = new DashboardFlex(FlexAxis::row, 12, FlexCross::center);
  // Reads view_ at the moment of the press, so the retry concerns the address shown then.
  badge_ = new CountryBadge(m.badgeSize, [this] { refresh(view_.info ? std::optional(view_.info->ip) : std::nullopt); });
  exitRow->add(badge_, 0, m.badgeSize);
  auto* lines = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  mainLine_ = lines->add(new DashboardFlex(FlexAxis::row, 0, FlexCross::center));
  lines->gap(4);
  auto* sub = new DashboardFlex(FlexAxis::row, 6, FlexCross::center);
  sub->setDropOverflow(true);
  subLine_ = lines->add(sub);
  exitRow->add(lines, 1);
  column->add(exitRow);
  if (density_ == DashboardDensity::mobile) {
    column->gap(16);
  } else {
    column->space();
  }
  cells_ = column->add(new DashboardFlex(FlexAxis::row, m.cellSpacing, FlexCross::start));
  content_->add(column, 1);
  auto* toggleBox = new DashboardFlex(FlexAxis::column, 0, FlexCross::center);
  toggleBox->setCenterMain(true);
  toggle_ = new StartToggle(services_, m.toggleDiameter);
  toggleBox->add(toggle_);
  content_->add(toggleBox, 0, m.toggleBox);

  card_ = new views::DashboardCard(stack_, {.padding = QMarginsF(), .semanticLabel = t.status()}, this);
  card_->show();
  card_->setGeometry(rect());
}

// Runs on each animation step, on a resize of the layer and at the end of apply(), so it works out
// everything from the current value and size.
void CurrentOutboundCard::placeBackground() {
  if (!backLayer_ || !shape_) return;
  const OutboundMetrics m = outboundMetricsOf(density_);
  const double v = background_.value();
  const auto scheme = ui::colorScheme(this);
  const views::DashboardColors colors = views::DashboardColors::of(*scheme);
  const ui::Color target = views::blendOver(scheme->primary.withAlpha(0.1), colors.card);
  // The curve overshoots 1, so the blend is clamped, while rotation and scale follow the overshoot
  // on purpose of the curve.
  shape_->setColor(ui::Color::lerp(colors.block, target, std::clamp(v, 0.0, 1.0)));
  // A full run turns the shape by 30 degrees, one of its twelve sides, so its outline at rest is
  // the same in both states.
  shape_->setRotation(std::numbers::pi / 6 * v);
  const double scale = 1 + 0.12 * v;
  const double w = backLayer_->width();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Grown about its centre, without leaving its place.
  const double big = m.shapeSize * std::max(1.0, scale);
  // Measured from the trailing edge, which is the left one in right-to-left layouts. A negative
  // shapeEnd pushes the shape past the edge, where the mask cuts it.
  const double x = rtl ? m.shapeEnd : w - m.shapeEnd - m.shapeSize;
  const double cx = x + m.shapeSize / 2;
  const double cy = m.shapeTop + m.shapeSize / 2;
  // Growth is done by a larger widget, shrinking by the scale within it. A shapeSize of 250 at v =
  // 1 gives a widget of 280 with scale 1, and at v = -0.5 one of 250 with scale 0.94.
  shape_->setScale(scale / std::max(1.0, scale));
  shape_->setGeometry(static_cast<int>(std::round(cx - big / 2)), static_cast<int>(std::round(cy - big / 2)),
                      static_cast<int>(std::round(big)), static_cast<int>(std::round(big)));
  // The mask is made for the layer's present size, so it has to be renewed whenever that changes.
  backLayer_->setMask(ui::roundedShapeMasks(backLayer_->size(),
                                            ui::AppRadius::all(views::dashboardCardRadius(density_)))
                          .outer);
}

// Chip, toggle and badge are kept and updated, while the contents of the three rows are cleared
// and made anew from view_.
void CurrentOutboundCard::apply() {
  const OutboundMetrics m = outboundMetricsOf(density_);
  const AppLocalizations& t = currentAppLocalizations();
  const auto scheme = ui::colorScheme(this);
  const bool large = density_ == DashboardDensity::mobile;
  const OutboundView& v = view_;
  if (v.suspended) {
    chip_->set(t.suspended(), DashboardChipTone::warn, true);
  } else if (v.running) {
    chip_->set(t.running(), DashboardChipTone::ok, true);
  } else {
    chip_->set(t.notRunning(), DashboardChipTone::idle, false);
  }
  toggle_->setState(v.hasProfiles, v.running, v.suspended);
  badge_->set(v.info ? std::optional(v.info->countryCode) : std::nullopt, v.running, v.busy);

  // The main line.
  auto* main = static_cast<DashboardFlex*>(mainLine_);
  main->clearChildren();
  ui::TextStyle address =
      views::DashboardText::figure(this, m.addressStyle, v.running ? scheme->onSurface : scheme->onSurfaceVariant);
  address.letterSpacing = 0;
  const double lineHeight = ui::rampOf(m.addressStyle).lineHeight * views::DashboardDensityScope::scaleOf(this);
  if (v.info) {
    // The hidden form has a fixed length, so it does not give away how long the address is. The
    // press below still opens the sheet for the real one.
    auto* text = new views::DashboardFitText(v.hideIp ? QStringLiteral("*****") : QString::fromStdString(v.info->ip),
                                             address);
    auto* press = new ui::PressRegion();
    press->setChild(text);
    press->setShape(ui::AppShape::all(4));
    press->setOverlayColors([](const ui::InteractionStates&) { return std::optional<ui::Color>(); });
    press->setToolTip(t.details(t.outboundIp()));
    // A copy, because v refers to view_, which a later recompute() may replace before the press.
    const std::string ip = v.info->ip;
    press->setOnPressed([this, ip] {
      // The callback is optional, and without it a press does nothing.
      if (openQualitySheet) openQualitySheet(this, ip);
    });
    main->add(press, 1, lineHeight);
  } else if (v.failed) {
    ui::TextStyle s = ui::textStyleOf(this, m.addressStyle, true);
    s.color = scheme->error;
    // Shrinks before it is cut, as the address does.
    main->add(new views::DashboardFitText(t.serviceFailed(), s), 1, lineHeight);
  } else {
    main->add(new ui::SkeletonText(140, address), 0, lineHeight);
  }
  // The same height for address, error and skeleton keeps the rows below from jumping when the
  // state changes.
  main->setFixedHeight(static_cast<int>(std::ceil(lineHeight)));

  // Under it.
  auto* sub = static_cast<DashboardFlex*>(subLine_);
  sub->clearChildren();
  const double h = large ? 28 : 24;
  if (v.failed) {
    // Shrinks before it loses its end.
    sub->add(new views::DashboardFitText(t.tapIconToRetry(), views::DashboardText::label(this)), 1);
  } else if (v.quality) {
    sub->add(new views::DashboardChip(views::ipTypeLabel(v.quality->type, t), DashboardChipTone::idle, false, large));
    const IpQualityLevel level = ipQualityLevel(*v.quality);
    // Levels other than good and risky get the neutral tone.
    const DashboardChipTone tone = level == IpQualityLevel::good    ? DashboardChipTone::ok
                                   : level == IpQualityLevel::risky ? DashboardChipTone::warn
                                                                    : DashboardChipTone::idle;
    sub->add(new views::DashboardChip(t.ipQualityShort() + " " + views::ipQualityLevelLabel(level, t), tone, false,
                                      large));
  } else if (v.loading) {
    sub->add(new ui::SkeletonPill(48, h));
    sub->add(new ui::SkeletonPill(72, h));
  } else {
    // Reached when the address is known but its quality is neither there nor being loaded.
    sub->add(new views::DashboardChip(t.ipTypeUnknown(), DashboardChipTone::idle, false, large));
  }
  sub->setFixedHeight(static_cast<int>(h));

  // The cells.
  auto* cells = static_cast<DashboardFlex*>(cells_);
  cells->clearChildren();
  // The label it wrote to has just been cleared away, so the subscription goes too. A new one is
  // made only while running and not suspended.
  runTime_.clear();
  const ui::TextStyle cs = cellStyle(this);
  auto cell = [&](const QString& label, QWidget* value) {
    auto* c = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
    c->add(textIn(label, views::DashboardText::label(this)));
    c->gap(2);
    c->add(value);
    return c;
  };
  const bool showRunTime = v.running && !v.suspended;
  QWidget* runValue = nullptr;
  if (showRunTime) {
    auto* text = textIn(QString::fromStdString(getTimeText(services_.cells.read(state::runTimeProvider))), cs);
    QPointer<ui::StyledText> guard(text);
    // Each tick changes this one text directly instead of going through recompute(). The guarded
    // pointer covers a tick that comes after the label is gone.
    runTime_.onChange(state::runTimeProvider, [guard](const std::optional<Int>& ms) {
      if (guard) guard->setText(QString::fromStdString(getTimeText(ms)));
    });
    runValue = text;
  } else {
    runValue = textIn(QStringLiteral("—"), cs);
  }
  cells->add(cell(t.runTime(), runValue));
  QWidget* orgValue = nullptr;
  // The organization's name is preferred, and an empty one counts as missing. Next comes the
  // network number, with 64500 shown as "AS64500", then a skeleton while loading, then a dash.
  std::optional<QString> org;
  if (v.quality && v.quality->organization && !v.quality->organization->empty()) {
    org = QString::fromStdString(*v.quality->organization);
  } else if (v.quality && v.quality->asn) {
    org = "AS" + QString::number(*v.quality->asn);
  }
  if (org) {
    orgValue = textIn(*org, cs);
  } else if (v.loading) {
    orgValue = new ui::SkeletonText(96, cs);
  } else {
    orgValue = textIn(QStringLiteral("—"), cs);
  }
  cells->add(cell(t.ipOrganization(), orgValue), 1);
  // Needed here as well, since the shape's colours depend on the theme and no animation may be
  // running to refresh them.
  placeBackground();
  updateGeometry();
}

QSizeF CurrentOutboundCard::measure(const ui::BoxConstraints& c) const {
  // Asked for a size before build() has run, the card takes the least allowed.
  if (!card_) return c.smallest();
  return ui::measureWidget(card_, c);
}

void CurrentOutboundCard::layoutChildren() {
  if (card_) card_->setGeometry(rect());
}

void CurrentOutboundCard::dependenciesChanged() {
  if (views::DashboardDensityScope::of(this) != density_ || look_.stale(this)) {
    build();
    // The new widgets are empty, and without this an unchanged view would end recompute() before
    // apply().
    applied_ = false;
    recompute();
  } else {
    // Other changes need no new tree, but the text styles and colours are looked up again.
    apply();
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
