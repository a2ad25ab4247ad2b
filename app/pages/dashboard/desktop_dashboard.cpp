/*
 * Creates every card once and arranges them in rows, hiding the ones the current arrangement
 * leaves out instead of destroying them. rows() is the single source of row heights and order:
 * measure() takes the total height from it and place() takes the cards' geometry, so the two agree
 * as long as both pass the same viewport height. setMetrics and setViewportHeight store their
 * input, announce a new size and place the cards at once, and layoutChildren runs the same
 * placement.
 */
#include "app/pages/dashboard/desktop_dashboard.h"

#include "app/pages/dashboard/connection_stats_card.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/proxy_groups_card.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/dashboard/takeover_cards.h"
#include "app/views/dashboard/dashboard_kit.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <numeric>
#include <set>

namespace quorvex::pages {

DesktopDashboard::DesktopDashboard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services) {
  // The dashboard is the Qt parent of every card, so it deletes them and their geometry is in its
  // coordinates.
  outbound_ = new CurrentOutboundCard(services_, this);
  // The callback captures a copy of the services and not the dashboard, so it can run without
  // reading this object.
  const views::AppServices s = services_;
  outbound_->openQualitySheet = [s](QWidget* context, const std::string& ip) { openQualitySheet(context, s, ip); };
  upload_ = new SpeedCard(services_, TrafficDirection::upload, this);
  download_ = new SpeedCard(services_, TrafficDirection::download, this);
  modeBar_ = new OutboundModeCard(services_, true, this);
  systemProxy_ = new NetworkTakeoverCard(services_, TakeoverSwitch::systemProxy, this);
  tun_ = new NetworkTakeoverCard(services_, TakeoverSwitch::tun, this);
  intranet_ = new IntranetIpCard(services_, this);
  profiles_ = new ProfilesCard(services_, this);
  services_card_ = new ServiceStatusCard(services_, 2, this);
  memory_ = new MemoryInfo(services_, this);
  stats_ = new ConnectionStatsCard(services_, this);
  summaryGroups_ = new ProxyGroupsSummaryCard(services_, this);
  table_ = new ConnectionsTableCard(services_, this);
  groups_ = new ProxyGroupsCard(services_, false, this);
}

void DesktopDashboard::setMetrics(const Metrics& metrics) {
  m_ = metrics;
  updateGeometry();
  place();
}

void DesktopDashboard::setViewportHeight(double height) {
  if (viewport_ == height) return;
  viewport_ = height;
  updateGeometry();
  place();
}

dashboard::GridCells DesktopDashboard::cells() const {
  return dashboard::desktopGridCells(width(), m_.columns, m_.spacing, m_.scale);
}

// Works from the viewport height alone and ignores the column count, so the answer has meaning
// only with four columns. The sum counts three gaps, two between the fixed rows and one above the
// fourth, and must stay equal to the one in rows(), or measure() would stretch a different row
// than the one built.
dashboard::FourthRow DesktopDashboard::fourthRow() const {
  const dashboard::GridRowHeights h = dashboard::desktopRowHeights(m_.compact, m_.scale);
  const double fixed = m_.top + m_.bottom + h.status + h.mode + h.smallCard + 3 * m_.spacing;
  return dashboard::fourthRowFor(viewport_, fixed, m_.tableMinHeight, h.summary);
}

std::vector<DesktopDashboard::Row> DesktopDashboard::rows(double width, double height, double* total) const {
  const dashboard::GridRowHeights h = dashboard::desktopRowHeights(m_.compact, m_.scale);
  std::vector<Row> out;
  const std::vector<Item> takeover = {{systemProxy_, 1}, {tun_, 1}};
  // Half of the columns for each summary card: 1 of 2 or 2 of 4, so the pair fills the row in both
  // arrangements.
  const int half = m_.columns / 2;
  if (m_.columns == 2) {
    out.push_back({h.status, {{outbound_, 2}}, {}});
    out.push_back({h.status, {{upload_, 1}, {download_, 1}}, {}});
    out.push_back({h.mode, {{modeBar_, 2}}, {}});
    out.push_back({h.mode, takeover, {}});
    out.push_back({h.smallCard, {{intranet_, 1}, {profiles_, 1}}, {}});
    out.push_back({h.smallCard, {{services_card_, 1}, {memory_, 1}}, {}});
    out.push_back({h.summary, {{stats_, half}, {summaryGroups_, half}}, {}});
  } else {
    // The spans of each row in this branch add up to 4: here 2 + 1 + 1.
    out.push_back({h.status, {{outbound_, 2}, {upload_, 1}, {download_, 1}}, {}});
    std::vector<Item> mode = {{modeBar_, 2}};
    mode.insert(mode.end(), takeover.begin(), takeover.end());
    out.push_back({h.mode, mode, {}});
    out.push_back({h.smallCard, {{intranet_, 1}, {profiles_, 1}, {services_card_, 1}, {memory_, 1}}, {}});
    const double fixed = m_.top + m_.bottom + h.status + h.mode + h.smallCard + 3 * m_.spacing;
    const dashboard::FourthRow fourth = dashboard::fourthRowFor(height, fixed, m_.tableMinHeight, h.summary);
    // Never negative, even when the viewport is lower than the fixed rows.
    const double rest = std::max(0.0, height - fixed);
    switch (fourth) {
      // Flex shares replace the spans, which are 0 and not read. With a row of 1012 and a spacing
      // of 12 the table gets 600 and the groups 400.
      case dashboard::FourthRow::table: out.push_back({rest, {{table_, 0}, {groups_, 0}}, {3, 2}}); break;
      case dashboard::FourthRow::stretchedSummary:
        out.push_back({rest, {{stats_, half}, {summaryGroups_, half}}, {}});
        break;
      case dashboard::FourthRow::fixedSummary:
        out.push_back({h.summary, {{stats_, half}, {summaryGroups_, half}}, {}});
        break;
    }
  }
  (void)width;
  double sum = m_.top + m_.bottom;
  // A gap precedes every row but the first. When the fourth row takes the rest, the sum comes out
  // as exactly the given height.
  for (std::size_t i = 0; i < out.size(); ++i) sum += out[i].height + (i ? m_.spacing : 0);
  if (total) *total = sum;
  return out;
}

QSizeF DesktopDashboard::measure(const ui::BoxConstraints& c) const {
  // Without a width limit 1280 is reported; the row heights do not depend on it.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 1280;
  double total = 0;
  rows(w, viewport_, &total);
  // The four columns fill the view when their summary row fits, else they
  // keep their natural height and scroll.
  if (m_.columns == 4 && fourthRow() != dashboard::FourthRow::fixedSummary) total = std::max(total, viewport_);
  return c.constrain(QSizeF(w, total));
}

void DesktopDashboard::place() {
  const double w = width();
  const dashboard::GridCells g = dashboard::desktopGridCells(w, m_.columns, m_.spacing, m_.scale);
  // A service card in a four-column grid takes its inner column count from the cell width; in two
  // columns it is fixed at 2.
  services_card_->setColumns(m_.columns == 4 ? dashboard::serviceColumnsForCell(g.cell, m_.scale) : 2);
  std::vector<QWidget*> all = {outbound_, upload_, download_, modeBar_, systemProxy_, tun_, intranet_,
                               profiles_, services_card_, memory_, stats_, summaryGroups_, table_, groups_};
  std::set<QWidget*> placed;
  double y = m_.top;
  const double x0 = 16 + g.extra;
  const double rowWidth = dashboard::spanWidth(g, m_.columns, m_.spacing);
  for (const Row& row : rows(w, viewport_, nullptr)) {
    double x = x0;
    const int flexSum = std::accumulate(row.flex.begin(), row.flex.end(), 0);
    const double flexRoom = rowWidth - m_.spacing * (static_cast<double>(row.items.size()) - 1);
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      const Item& it = row.items[i];
      const double cw = row.flex.empty() ? dashboard::spanWidth(g, it.span, m_.spacing)
                                         : flexRoom * row.flex[i] / std::max(1, flexSum);
      // Only the geometry is rounded while x and y keep their fractions, so errors do not add up:
      // with cells of 100.4 and gaps of 12 the cards start at 16, 128 and 241.
      it.card->setGeometry(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)),
                           static_cast<int>(std::round(cw)), static_cast<int>(std::round(row.height)));
      // Undoes the hide() of an earlier pass in which this card had no row.
      it.card->show();
      placed.insert(it.card);
      x += cw + m_.spacing;
    }
    y += row.height + m_.spacing;
  }
  // With two columns this hides the table and the groups, with a table row the two summary cards.
  // A new card must also be listed in `all`, or it would stay visible where it was last placed.
  for (QWidget* card : all)
    if (!placed.count(card)) card->hide();
  update();
}

// The shadows are painted here because a child widget cannot draw outside its own rectangle; that
// is also why place() ends with update().
void DesktopDashboard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  views::paintDashboardCardShadows(this, p);
}

void DesktopDashboard::layoutChildren() { place(); }

}  // namespace quorvex::pages
