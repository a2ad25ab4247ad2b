/*
 * Maps a card kind to what the dashboard shows for it, through four lookups that share no state.
 * The card lookup builds a new widget on each call, while the glyph lookup hands out entries of a
 * table made once. Labels and descriptions are read from the current localizations at each call,
 * so a caller that keeps a string keeps the language of that moment. A new kind needs a case in
 * the card and label switches and an entry in the glyph table; a description is optional.
 */
#include "app/pages/dashboard/dashboard_registry.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_stats_card.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/proxy_groups_card.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/dashboard/takeover_cards.h"

namespace quorvex::pages {

namespace {

// Takes the shapes by value and moves them into one immutable glyph, which can then be shared by
// pointer without copying its shapes.
ui::GlyphPtr glyphOf(std::vector<ui::GlyphShapePtr> shapes) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(shapes)});
}

}  // namespace

// Makes a fresh card at each call and keeps no record of it: asking twice for one kind gives two
// widgets. Without a parent, the caller has to place the card in one or delete it.
QWidget* dashboardCardView(DashboardWidget kind, const views::AppServices& services, QWidget* parent) {
  using W = DashboardWidget;
  // There is no default case, so a compiler that warns about unhandled enum values can point out a
  // new kind that has no card yet.
  switch (kind) {
    case W::currentOutbound: {
      auto* card = new CurrentOutboundCard(services, parent);
      // The handler outlives this call, while `services` is a reference to the caller's object.
      // The lambda therefore holds its own copy for whenever the card opens a sheet.
      const views::AppServices s = services;
      card->openQualitySheet = [s](QWidget* context, const std::string& ip) { openQualitySheet(context, s, ip); };
      return card;
    }
    case W::networkSpeed: return new NetworkSpeedCard(services, parent);
    case W::outboundMode: return new OutboundModeCard(services, false, parent);
    case W::vpnButton: return new VpnCard(services, false, parent);
    case W::networkTakeover: return new NetworkTakeoverCard(services, std::nullopt, parent);
    case W::serviceStatus: return new ServiceStatusCard(services, 2, parent);
    case W::profiles: return new ProfilesCard(services, parent);
    case W::proxyGroups: return new ProxyGroupsCard(services, false, parent);
    case W::connectionStats: return new ConnectionStatsCard(services, parent);
    case W::intranetIp: return new IntranetIpCard(services, parent);
    case W::memoryInfo: return new MemoryInfo(services, parent);
  }
  // Reached only by a value outside the cases above, for which there is no card.
  return nullptr;
}

QString dashboardWidgetLabelOf(DashboardWidget kind) {
  const AppLocalizations& t = currentAppLocalizations();
  using W = DashboardWidget;
  switch (kind) {
    case W::currentOutbound: return t.status();
    case W::networkSpeed: return t.networkSpeed();
    case W::outboundMode: return t.outboundMode();
    // A fixed string in all languages; the other labels come from the localizations.
    case W::vpnButton: return QStringLiteral("VPN");
    case W::networkTakeover: return t.networkTakeover();
    case W::serviceStatus: return t.serviceStatus();
    case W::profiles: return t.profile();
    case W::proxyGroups: return t.proxyGroup();
    case W::connectionStats: return t.connectionStats();
    case W::intranetIp: return t.intranetIP();
    case W::memoryInfo: return t.memoryInfo();
  }
  // A kind without a case gives a null QString, for which isEmpty() is true.
  return QString();
}

// Three kinds have a description. The others give nullopt rather than an empty string, so a caller
// can tell that there is no text to show.
std::optional<QString> dashboardWidgetDescription(DashboardWidget kind) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (kind) {
    case DashboardWidget::currentOutbound: return t.currentOutboundDesc();
    case DashboardWidget::connectionStats: return t.connectionStatsDesc();
    case DashboardWidget::memoryInfo: return t.memoryInfoDesc();
    // Unlike the two switches above, this one takes in new kinds silently: a kind added without a
    // case here has no description.
    default: return std::nullopt;
  }
}

// Returns a reference into a static table, so it stays valid after the call, and repeated calls
// for one kind give the same glyph object.
const ui::GlyphPtr& dashboardWidgetGlyph(DashboardWidget kind) {
  using ui::GlyphRole;
  // Built once, at the first call. Entries stand in the order of enumIndex, so a kind added in the
  // middle needs its glyph at the same place here. Boxes are given by two corners, not by a size:
  // the monitor's box 2.5, 4.5, 16, 14.5 ends at y 14.5, where its stand begins. The coordinates
  // lie between 2.5 and 21.5, so a new glyph drawn in that range matches the others in size.
  static const ui::GlyphPtr glyphs[] = {
      // status: rounded box with a pulse line
      glyphOf({ui::box(GlyphRole::body, 3, 4, 21, 20, 4),
               ui::polyline(GlyphRole::line, {{6, 12.5}, {9, 12.5}, {11, 8.5}, {13.5, 16}, {15.5, 12.5}, {18, 12.5}})}),
      // speed: gauge with needle
      glyphOf({ui::pathData(GlyphRole::line, "M4 16 A8 8 0 1 1 20 16"), ui::polyline(GlyphRole::line, {{12, 16}, {16, 10}}),
               ui::circle(GlyphRole::detail, 12, 16, 1.6, true)}),
      // mode: two branches joining into one stem
      glyphOf({ui::polyline(GlyphRole::line, {{6, 4}, {6, 8, 3}, {12, 13}}),
               ui::polyline(GlyphRole::line, {{18, 4}, {18, 8, 3}, {12, 13}}), ui::polyline(GlyphRole::line, {{12, 13}, {12, 20}})}),
      // vpn: shield with keyhole
      glyphOf({ui::pathData(GlyphRole::body, "M12 3 L19 6 V11.5 C19 15.8 16.1 19.4 12 21 C7.9 19.4 5 15.8 5 11.5 V6 Z"),
               ui::circle(GlyphRole::detail, 12, 10.8, 1.8), ui::polyline(GlyphRole::detail, {{12, 12.6}, {12, 15.4}})}),
      // takeover: two crossing arrows
      glyphOf({ui::polyline(GlyphRole::line, {{4, 17}, {20, 7}}), ui::polyline(GlyphRole::line, {{15, 6}, {20, 7}, {19, 12}}),
               ui::polyline(GlyphRole::line, {{4, 7}, {20, 17}}), ui::polyline(GlyphRole::line, {{19, 12}, {20, 17}, {15, 18}})}),
      // services: shield with check mark
      glyphOf({ui::pathData(GlyphRole::body, "M12 3 L19 6 V11.5 C19 15.8 16.1 19.4 12 21 C7.9 19.4 5 15.8 5 11.5 V6 Z"),
               ui::polyline(GlyphRole::detail, {{8.7, 11.8}, {11, 14.1}, {15.3, 9.6}})}),
      // profile: document with folded corner and text lines
      glyphOf({ui::polyline(GlyphRole::body, {{6, 3, 2}, {14, 3, 0}, {19, 8, 0}, {19, 21, 2}, {6, 21, 2}}, true),
               ui::polyline(GlyphRole::line, {{14, 3}, {14, 8}, {19, 8}}), ui::polyline(GlyphRole::detail, {{9, 13}, {16, 13}}),
               ui::polyline(GlyphRole::detail, {{9, 16.5}, {14, 16.5}})}),
      // groups: three stacked layers
      glyphOf({ui::polyline(GlyphRole::body, {{12, 3, 1.5}, {20.8, 7.6, 1.2}, {12, 12.2, 1.5}, {3.2, 7.6, 1.2}}, true),
               ui::polyline(GlyphRole::line, {{3.2, 12}, {12, 16.6, 1.5}, {20.8, 12}}),
               ui::polyline(GlyphRole::line, {{3.2, 16.4}, {12, 21, 1.5}, {20.8, 16.4}})}),
      // connections: three linked nodes
      glyphOf({ui::circle(GlyphRole::body, 6, 7, 2.5), ui::circle(GlyphRole::body, 18, 7, 2.5), ui::circle(GlyphRole::body, 12, 18, 2.5),
               ui::polyline(GlyphRole::line, {{8.5, 7}, {15.5, 7}}), ui::polyline(GlyphRole::line, {{7.3, 9.2}, {10.8, 15.8}}),
               ui::polyline(GlyphRole::line, {{16.7, 9.2}, {13.2, 15.8}})}),
      // intranet: monitor beside a small device
      glyphOf({ui::box(GlyphRole::body, 2.5, 4.5, 16, 14.5, 2), ui::polyline(GlyphRole::line, {{6.5, 19}, {12, 19}}),
               ui::polyline(GlyphRole::line, {{9.25, 14.5}, {9.25, 19}}), ui::box(GlyphRole::body, 17.5, 9, 21.5, 19, 1.2)}),
      // memory: chip with pins
      glyphOf({ui::box(GlyphRole::body, 6, 6, 18, 18, 2), ui::box(GlyphRole::detail, 9.5, 9.5, 14.5, 14.5, 1),
               ui::polyline(GlyphRole::line, {{9, 3}, {9, 6}}), ui::polyline(GlyphRole::line, {{15, 3}, {15, 6}}),
               ui::polyline(GlyphRole::line, {{9, 18}, {9, 21}}), ui::polyline(GlyphRole::line, {{15, 18}, {15, 21}}),
               ui::polyline(GlyphRole::line, {{3, 9}, {6, 9}}), ui::polyline(GlyphRole::line, {{3, 15}, {6, 15}}),
               ui::polyline(GlyphRole::line, {{18, 9}, {21, 9}}), ui::polyline(GlyphRole::line, {{18, 15}, {21, 15}})}),
  };
  // Compares the counts alone: a kind added without a glyph stops the build, but two swapped
  // glyphs would compile and show under each other's kind.
  static_assert(std::size(glyphs) == std::size(EnumTraits<DashboardWidget>::entries));
  return glyphs[enumIndex(kind)];
}

}  // namespace quorvex::pages
