/*
 * Builds the dashboard cards that show and flip traffic settings: system proxy and TUN, VPN, and
 * the intranet address with its Allow LAN switch. build() deletes the old child tree and makes a
 * new one for the current density, theme and texts, while refresh() pushes the current cell values
 * into the children that exist. Taps and switches write a settings cell and leave the display
 * alone; the cell's watch then calls refresh(), so the rows show what the state holds.
 * dependenciesChanged() repeats build() when the density or look differs from the one recorded by
 * the last build.
 */
#include "app/pages/dashboard/takeover_cards.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/cell_field.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

using ui::shapes::MaterialShapes;
using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

// Made on the first call and shared afterwards, so the returned reference stays valid and repeated
// builds do not create the shapes again. The glyph is const because several cards can hold it at
// once.
const ui::GlyphPtr& arrowsGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{4, 7.5}, {15, 7.5, 2}, {19.5, 12}}),
      ui::polyline(ui::GlyphRole::line, {{16.5, 4.5}, {19.5, 7.5}, {16.5, 10.5}}),
      ui::polyline(ui::GlyphRole::line, {{20, 16.5}, {9, 16.5, 2}, {4.5, 12}}),
      ui::polyline(ui::GlyphRole::line, {{7.5, 13.5}, {4.5, 16.5}, {7.5, 19.5}}),
  }});
  return g;
}

const ui::GlyphPtr& shieldGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::body, "M12 3 L19 6 V11.5 C19 15.8 16.1 19.4 12 21 C7.9 19.4 5 15.8 5 11.5 V6 Z"),
      ui::circle(ui::GlyphRole::detail, 12, 10.8, 1.8),
      ui::polyline(ui::GlyphRole::detail, {{12, 12.6}, {12, 15.4}}),
  }});
  return g;
}

const ui::GlyphPtr& lanGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::line, "M4.5 10.5 A10.5 10.5 0 0 1 19.5 10.5"),
      ui::pathData(ui::GlyphRole::line, "M8 14 A5.6 5.6 0 0 1 16 14"),
      ui::circle(ui::GlyphRole::line, 12, 18, 1.6, true),
  }});
  return g;
}

const ui::GlyphPtr& monitorGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::box(ui::GlyphRole::body, 2.5, 4.5, 16, 14.5, 2),
      ui::polyline(ui::GlyphRole::line, {{6.5, 19}, {12, 19}}),
      ui::polyline(ui::GlyphRole::line, {{9.25, 14.5}, {9.25, 19}}),
      ui::box(ui::GlyphRole::body, 17.5, 9, 21.5, 19, 1.2),
  }});
  return g;
}

QString titleOf(TakeoverSwitch s, const AppLocalizations& t) {
  return s == TakeoverSwitch::tun ? t.tun() : t.systemProxy();
}

// The style is handed over through a DefaultTextStyle created on the text, not through the text's
// constructor. The result has no parent yet, so the caller must add it to a layout.
ui::StyledText* line(const QString& text, ui::TextStyle style) {
  auto* t = new ui::StyledText(text, std::nullopt, 1);
  new ui::DefaultTextStyle(t, std::move(style));
  return t;
}

// The one place that maps a switch to its setting. TUN sits two members deep in the patch config
// (tun, then enable), system proxy directly in the network settings. build() takes its callbacks
// from here and refresh() its state, so both use the same field.
views::FieldSource<bool> switchField(state::Container& cells, TakeoverSwitch s) {
  if (s == TakeoverSwitch::tun)
    return views::cellField(cells, state::patchDirarConfigProvider, &PatchDirarConfig::tun, &Tun::enable);
  return views::cellField(cells, state::networkSettingProvider, &NetworkProps::systemProxy);
}

QMarginsF withLeft(QMarginsF m, double left) {
  m.setLeft(left);
  return m;
}

}  // namespace

// The values follow the field order icon, padding, radius, subtitle, titleStart. titleStart
// matters when the badge is dropped: it then replaces the left padding. A compact tile has no
// subtitle line.
TakeoverRowMetrics takeoverTileMetricsOf(DashboardDensity density) {
  if (density == DashboardDensity::compact)
    return {36, QMarginsF(10, 0, 12, 0), views::dashboardCardRadius(density), false, 20};
  return {40, QMarginsF(12, 0, 16, 0), views::dashboardCardRadius(density), true,
          views::dashboardCardPadding(density).left()};
}

// An unset address and an empty one both give no text, although the card draws them differently.
// With address "lan-host" and port 7890 the result is "lan-host:7890" when allowLan is set, else
// "lan-host".
std::optional<QString> intranetCopyText(const std::optional<std::string>& address, bool allowLan, long long port) {
  if (!address || address->empty()) return std::nullopt;
  QString text = QString::fromStdString(*address);
  if (allowLan) text += ":" + QString::number(port);
  return text;
}

Task<void> copyToClipboard(QWidget* context, const views::AppServices& services, QString text) {
  // The QPointer turns null if the widget is destroyed, which drops the banner. A null dialog
  // service costs the banner too, but the text is on the clipboard in either case.
  QPointer<QWidget> alive(context);
  DialogService* dialogs = services.dialogs();
  QGuiApplication::clipboard()->setText(text);
  if (alive && dialogs) dialogs->showBanner(currentAppLocalizations().copySuccess(), BannerLevel::success);
  co_return;
}

// ---- takeover ------------------------------------------------------------------------------------

NetworkTakeoverCard::NetworkTakeoverCard(views::AppServices services, std::optional<TakeoverSwitch> tile,
                                         QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), tile_(tile) {
  // Must be filled before build(), which makes one row per entry. refresh() relies on rows_[i]
  // belonging to switches_[i].
  switches_ = tile_ ? std::vector<TakeoverSwitch>{*tile_}
                    : std::vector<TakeoverSwitch>{TakeoverSwitch::systemProxy, TakeoverSwitch::tun};
  // Comes before the watches, so that a callback during subscription already finds rows to update.
  build();
  bindings_.watchField(state::networkSettingProvider, &NetworkProps::systemProxy, [this](bool) { refresh(); });
  bindings_.watchField(state::patchDirarConfigProvider, [](const PatchDirarConfig& p) { return p.tun.enable; },
                       [this](bool) { refresh(); });
  // The system proxy subtitle names the mixed port, so a port change needs a refresh even when
  // neither switch moves.
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::mixedPort, [this](Int) { refresh(); });
}

// A tile takes its sizes from the density scope; the card with both switches uses one fixed set at
// each density. The cast is there because this method is const and the scope lookup gets a plain
// widget pointer.
TakeoverRowMetrics NetworkTakeoverCard::metrics() const {
  if (tile_) return takeoverTileMetricsOf(views::DashboardDensityScope::of(const_cast<NetworkTakeoverCard*>(this)));
  return {38, QMarginsF(10, 10, 12, 10), 20, true, 14};
}

void NetworkTakeoverCard::build() {
  // Deleting the card takes its rows along, and on the first build card_ is null, which delete
  // ignores. rows_ points into the deleted tree until it is cleared below, so nothing that leads
  // to refresh() may go between the two.
  delete card_;
  // The density and look recorded here are what dependenciesChanged() compares with; without them
  // it could not tell a real change from a mere notification.
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  rows_.clear();
  const AppLocalizations& t = currentAppLocalizations();
  const TakeoverRowMetrics m = metrics();
  auto* rows = new DashboardFlex(FlexAxis::column, 8, FlexCross::stretch);
  rowsBox_ = rows;
  for (TakeoverSwitch s : switches_) {
    views::DashboardSwitchRowArgs a;
    a.glyph = s == TakeoverSwitch::tun ? shieldGlyph() : arrowsGlyph();
    a.title = titleOf(s, t);
    const views::FieldSource<bool> field = switchField(services_.cells, s);
    a.value = field.read();
    a.badgeSize = m.icon;
    a.padding = m.padding;
    a.radius = m.radius;
    // The tile's card is the visible surface, so its row paints no fill of its own.
    if (tile_) a.color = ui::kTransparent;
    a.onChanged = field.write;
    // Reads the setting at the time of the tap, not the value from build time, so a second tap
    // switches back. The field is captured by value because the loop variable is gone by then.
    a.onTap = [field] { field.write(!field.read()); };
    auto* row = new views::DashboardSwitchRow(std::move(a));
    rows->add(row, tile_ ? 1 : 0);
    rows_.push_back(row);
  }
  QWidget* content = rows;
  views::DashboardCardArgs args;
  if (tile_) {
    // The row brings its own padding from the metrics, and card padding would add to it.
    args.padding = QMarginsF();
  } else {
    args.semanticLabel = t.networkTakeover();
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
    column->add(new views::DashboardCardHeader({.glyph = arrowsGlyph(), .title = t.networkTakeover()}));
    column->gap(12);
    column->add(rows);
    content = column;
  }
  card_ = new views::DashboardCard(content, args, this);
  // Whether the badges fit is a matter of the rows' own width, which a
  // rebuilt card learns only when they are laid out.
  rowsBox_->installEventFilter(this);
  // Qt leaves a child hidden when it is created under a parent that is already visible, so a
  // rebuilt card has to be shown explicitly.
  card_->show();
  // A rebuild does not change this view's size and so brings no resizeEvent() that would place the
  // new card.
  card_->setGeometry(rect());
  // The rows were made without subtitle or badge decision; this fills both in.
  refresh();
}

bool NetworkTakeoverCard::eventFilter(QObject* watched, QEvent* event) {
  // The event is observed, not consumed: the base class still decides the result.
  if (watched == rowsBox_ && event->type() == QEvent::Resize) refresh();
  return ui::View::eventFilter(watched, event);
}

void NetworkTakeoverCard::refresh() {
  if (rows_.empty()) return;
  const AppLocalizations& t = currentAppLocalizations();
  const TakeoverRowMetrics m = metrics();
  // Before the first layout the rows' box has no width, so the view's own width stands in until
  // the box's resize event brings the real one.
  const double w = rowsBox_->width() > 0 ? rowsBox_->width() : width();
  // Both titles are tested even in a tile that shows one of them, so two tiles of equal width
  // agree on whether badges are shown.
  const bool badge = views::DashboardSwitchRow::iconFits(this, m.padding, {t.systemProxy(), t.tun()}, m.icon, w);
  const PatchDirarConfig& patch = services_.cells.read(state::patchDirarConfigProvider);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const TakeoverSwitch s = switches_[i];
    const bool on = switchField(services_.cells, s).read();
    std::optional<QString> subtitle;
    // Metrics without a subtitle leave it unset, which differs from an empty text. When on, TUN
    // reads as enabled, while system proxy names the port, such as 7890.
    if (m.subtitle) {
      if (!on) {
        subtitle = t.disabled();
      } else {
        subtitle = s == TakeoverSwitch::tun ? t.enabled() : t.portValue(QString::number(patch.mixedPort));
      }
    }
    // Without a badge the title would start at the padding meant for the badge, so the left side
    // becomes titleStart: in a compact tile it goes from 10 to 20, in the card of both switches
    // from 10 to 14.
    rows_[i]->setState(on, subtitle, badge, badge ? m.padding : withLeft(m.padding, m.titleStart));
  }
}

QSizeF NetworkTakeoverCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void NetworkTakeoverCard::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // The card is placed before refresh(), so that the badge is judged against the new width.
  card_->setGeometry(rect());
  refresh();
}

void NetworkTakeoverCard::dependenciesChanged() {
  // Sizes, colors and translated titles are fixed when the children are made, so a change of
  // density or look needs new children; refresh() alone would not update them.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
  ui::View::dependenciesChanged();
}

// ---- VPN ------------------------------------------------------------------------------------------

VpnCard::VpnCard(views::AppServices services, bool tile, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), tile_(tile) {
  build();
  bindings_.watchField(state::vpnSettingProvider, &VpnProps::enable, [this](bool v) { refresh(v); });
}

void VpnCard::build() {
  delete card_;
  // A tile fills row_, the wide card fills the other three. Clearing them all first keeps
  // refresh() from reaching a widget that was deleted with the old card.
  row_ = nullptr;
  badge_ = nullptr;
  subtitle_ = nullptr;
  switch_ = nullptr;
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const auto vpn = views::cellField(services_.cells, state::vpnSettingProvider, &VpnProps::enable);
  const bool on = vpn.read();
  const DashboardDensity density = builtDensity_;
  if (tile_) {
    const TakeoverRowMetrics m = takeoverTileMetricsOf(density);
    views::DashboardSwitchRowArgs a;
    a.glyph = shieldGlyph();
    a.title = QStringLiteral("VPN");
    a.value = on;
    a.badgeSize = m.icon;
    a.padding = m.padding;
    a.radius = m.radius;
    a.color = ui::kTransparent;
    a.onChanged = vpn.write;
    a.onTap = [vpn] { vpn.write(!vpn.read()); };
    row_ = new views::DashboardSwitchRow(std::move(a));
    card_ = new views::DashboardCard(row_, {.padding = QMarginsF()}, this);
  } else {
    auto* row = new DashboardFlex(FlexAxis::row, 14, FlexCross::center);
    auto* glyph = new ui::GlyphIcon(shieldGlyph());
    glyph->setIconSize(22);
    glyph->setFixedSize(22, 22);
    // Circle and transparent fill are placeholders; the refresh() at the end of build() sets the
    // shape and color for the current value.
    badge_ = new views::ShapeBadge(&MaterialShapes::circle(), ui::kTransparent, 48, glyph);
    row->add(badge_, 0, 48.0);
    auto* texts = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
    texts->add(line(QStringLiteral("VPN"), ui::textStyleOf(this, ui::AppTextStyle::callout, true)));
    ui::TextStyle sub = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    sub.color = ui::colorScheme(this)->onSurfaceVariant;
    subtitle_ = line(QString(), sub);
    texts->add(subtitle_);
    row->add(texts, 1);
    // The switch writes the value it is handed, while a tap on the rest of the card inverts the
    // stored one. Both end in the same cell, and the watch updates the display.
    switch_ = new views::DashboardSwitch(on, vpn.write, QStringLiteral("VPN"));
    row->add(switch_, 0, 52.0);
    QMarginsF pad = views::dashboardCardPadding(density);
    pad.setTop(16);
    pad.setBottom(16);
    card_ = new views::DashboardCard(
        row, {.padding = pad,
              .onTap = [vpn] { vpn.write(!vpn.read()); },
              .semanticLabel = QStringLiteral("VPN")},
        this);
  }
  card_->show();
  card_->setGeometry(rect());
  refresh(on);
}

void VpnCard::dependenciesChanged() {
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
  ui::View::dependenciesChanged();
}

void VpnCard::refresh(bool on) {
  const AppLocalizations& t = currentAppLocalizations();
  const auto scheme = ui::colorScheme(this);
  // row_ is set for a tile alone, so it also tells which set of widgets exists. The pointers used
  // below are null in a tile, hence the early return.
  if (row_) {
    const TakeoverRowMetrics m = takeoverTileMetricsOf(views::DashboardDensityScope::of(this));
    // The badge is passed as shown whatever the width; unlike the takeover rows, there is no fit
    // check here.
    row_->setState(on, m.subtitle ? std::optional(on ? t.enabled() : t.disabled()) : std::nullopt, true, m.padding);
    return;
  }
  badge_->setShape(on ? &MaterialShapes::cookie6Sided() : &MaterialShapes::circle());
  badge_->setColor(on ? scheme->primary : views::DashboardColors::of(*scheme).block);
  // The badge returns its child as a general widget, so the cast finds the glyph again in order to
  // recolor it against the new fill.
  if (auto* g = dynamic_cast<ui::GlyphIcon*>(badge_->child())) g->setColor(on ? scheme->onPrimary : scheme->onSurfaceVariant);
  subtitle_->setText(on ? t.enabled() : t.disabled());
  switch_->setValue(on);
}

QSizeF VpnCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void VpnCard::layoutChildren() { card_->setGeometry(rect()); }

// ---- intranet IP ----------------------------------------------------------------------------------

IntranetIpCard::IntranetIpCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // build() leaves the address line empty. refresh() fills it, called by the watches below and by
  // resizeEvent().
  build();
  // An unset cell means the address is still being read. An empty string is an answer, namely that
  // there is no network, and so does not count as pending.
  lookup_.setPending(!services_.cells.read(state::localIpProvider).has_value());
  bindings_.watch(state::localIpProvider, [this](const std::optional<std::string>&) { refresh(); });
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::allowLan, [this](bool) { refresh(); });
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::mixedPort, [this](Int) { refresh(); });
}

void IntranetIpCard::build() {
  delete card_;
  // The new address line starts out empty. If the old key were kept, refresh() could find it equal
  // and leave the line blank.
  line_.reset();
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const AppLocalizations& t = currentAppLocalizations();
  const DashboardDensity density = views::DashboardDensityScope::of(this);
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  copyButton_ = views::makeDashboardIconButton(ui::Glyphs::copy(), t.copy(), [this] { copy(); });
  auto* shifted = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
  shifted->setPadding(QMarginsF(0, 0, -8, 0));
  shifted->add(copyButton_, 0, 32.0);
  column->add(new views::DashboardCardHeader(
      {.glyph = monitorGlyph(), .title = t.intranetIP(), .trailing = {shifted}}));
  column->gap(density == DashboardDensity::mobile ? 12 : density == DashboardDensity::compact ? 8 : 10);
  addressLine_ = column->add(new DashboardFlex(FlexAxis::row, 0, FlexCross::center));
  if (density == DashboardDensity::mobile) {
    column->gap(14);
  } else {
    column->space();
  }
  state::Container& cells = services_.cells;
  const PatchDirarConfig& patch = cells.read(state::patchDirarConfigProvider);
  const bool compact = density == DashboardDensity::compact;
  views::DashboardSwitchRowArgs a;
  a.glyph = lanGlyph();
  a.title = t.allowLan();
  a.value = patch.allowLan;
  // The badge sizes and paddings here are repeated in fitLanRow(), which passes its own padding to
  // the row on each fit. Change them in both places.
  a.badgeSize = compact ? 32 : 38;
  a.padding = compact ? QMarginsF(8, 6, 8, 6) : QMarginsF(10, 10, 12, 10);
  a.radius = compact ? 16 : 20;
  const auto allowLan = views::cellField(cells, state::patchDirarConfigProvider, &PatchDirarConfig::allowLan);
  a.onChanged = allowLan.write;
  a.onTap = [allowLan] { allowLan.write(!allowLan.read()); };
  lanRow_ = new views::DashboardSwitchRow(std::move(a));
  // Whether the badge fits is a matter of the row's own width, which a
  // rebuilt card learns only when the row is laid out.
  lanRow_->installEventFilter(this);
  column->add(lanRow_);
  card_ = new views::DashboardCard(column, {.semanticLabel = t.intranetIP()}, this);
  card_->show();
  card_->setGeometry(rect());
}

void IntranetIpCard::copy() {
  // This method is public, so it can be called while the button is disabled; without a text there
  // is nothing to copy.
  if (!copyText_) return;
  // start binds the free copy itself (it is no member): the card's going
  // stops it where it waits.
  detach(services_.run([this] { return tasks_.start([this] { return copyToClipboard(this, services_, *copyText_); }); }));
}

void IntranetIpCard::refresh() {
  // Done before the early return, so the pending state follows the cell even without a row to
  // update.
  lookup_.setPending(!services_.cells.read(state::localIpProvider).has_value());
  if (!lanRow_) return;
  const AppLocalizations& t = currentAppLocalizations();
  const auto scheme = ui::colorScheme(this);
  const DashboardDensity density = views::DashboardDensityScope::of(this);
  const auto& address = services_.cells.read(state::localIpProvider);
  const PatchDirarConfig& patch = services_.cells.read(state::patchDirarConfigProvider);
  // Comes before the comparison of the line key, because Allow LAN and the port change the copy
  // text while the address line stays the same.
  copyText_ = intranetCopyText(address, patch.allowLan, patch.mixedPort);
  copyButton_->setEnabled(copyText_.has_value());

  const ui::AppTextStyle ramp = density == DashboardDensity::mobile ? ui::AppTextStyle::title1 : ui::AppTextStyle::title2;
  ui::TextStyle style = views::DashboardText::figure(this, ramp);
  style.letterSpacing = 0;
  // build() stores a DashboardFlex in addressLine_, which the header declares as a plain QWidget;
  // this cast depends on that.
  auto* lineBox = static_cast<DashboardFlex*>(addressLine_);
  const double h = ui::rampOf(ramp).lineHeight * views::DashboardDensityScope::scaleOf(this);
  // Holds everything the line is drawn from. The scheme is compared by its pointer, and the "no
  // network" text is included so that a language change redraws the line.
  LineKey key{address, style, scheme.get(), t.noNetwork(), h};
  if (line_ == key) {
    // An unchanged address line says nothing about the Allow LAN row, whose value, port or width
    // may be what changed.
    fitLanRow();
    return;
  }
  line_ = std::move(key);
  lineBox->clearChildren();
  // Three cases: no value yet shows a skeleton, an empty address the muted "no network" text, and
  // a real address its own text, fitted to the line.
  if (!address) {
    lineBox->add(new ui::SkeletonText(120, style));
  } else if (address->empty()) {
    ui::TextStyle muted = style;
    muted.color = scheme->onSurfaceVariant;
    lineBox->add(line(t.noNetwork(), muted), 1);
  } else {
    lineBox->add(new views::DashboardFitText(QString::fromStdString(*address), style), 1);
  }
  // Rounded up so that a fractional line height is not cut: 33.6 becomes 34. With the height
  // fixed, the card does not jump when the skeleton gives way to the address.
  lineBox->setFixedHeight(static_cast<int>(std::ceil(h)));
  fitLanRow();
}

void IntranetIpCard::fitLanRow() {
  const AppLocalizations& t = currentAppLocalizations();
  const DashboardDensity density = views::DashboardDensityScope::of(this);
  const PatchDirarConfig& patch = services_.cells.read(state::patchDirarConfigProvider);
  const bool compact = density == DashboardDensity::compact;
  const QMarginsF pad = compact ? QMarginsF(8, 6, 8, 6) : QMarginsF(10, 10, 12, 10);
  const double icon = compact ? 32 : 38;
  // As in the takeover card, the view's width stands in until the row has been laid out.
  const double w = lanRow_->width() > 0 ? lanRow_->width() : width();
  const bool badge = views::DashboardSwitchRow::iconFits(this, pad, {t.allowLan()}, icon, w);
  QMarginsF used = pad;
  // Without the badge the title moves in a little: from 8 to 12 when compact, else from 10 to 14.
  if (!badge) used.setLeft(compact ? 12 : 14);
  lanRow_->setState(patch.allowLan, patch.allowLan ? t.portValue(QString::number(patch.mixedPort)) : t.disabled(),
                    badge, used);
}

QSizeF IntranetIpCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void IntranetIpCard::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  card_->setGeometry(rect());
  refresh();
}

bool IntranetIpCard::eventFilter(QObject* watched, QEvent* event) {
  // Calls fitLanRow() and not refresh(), since the row's width has no effect on the address line.
  if (watched == lanRow_ && event->type() == QEvent::Resize) fitLanRow();
  return ui::View::eventFilter(watched, event);
}

void IntranetIpCard::dependenciesChanged() {
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) {
    build();
    // build() made an empty address line and a new copy button; refresh() sets the content of the
    // one and the enabled state of the other.
    refresh();
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
