/*
 * Shows one of three feeds, live connections, requests or DNS queries, as a tab row above a table,
 * and feed_ decides which. Connections arrive from ConnectionsPolling through the ListSink
 * callbacks and end in applyList(). Requests and DNS queries are watched in their cells, copied
 * newest first by takeSnapshot() at most once per 300 ms, and wait while the route moves. build()
 * makes the whole widget tree, buildTable() fills or swaps the table, and refreshChips() adds or
 * removes the TCP and UDP chips. The polling must exist before build(), because the connections
 * tab shows its count.
 */
#include "app/pages/dashboard/connections_table_card.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_kit.h"
#include "app/pages/dashboard/dashboard_table_rows.h"
#include "app/pages/dashboard/throttled_count.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/layout/scale_down_box.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

double connectionsTabHeight(DashboardDensity d) { return d == DashboardDensity::compact ? 32 : 36; }
double connectionsRowHeight(DashboardDensity d) { return d == DashboardDensity::compact ? 32 : 34; }
// The tab's half-circle end shares its centre with the card's corner: inset plus half the tab
// height equals the card radius. With a radius of 28 and a tab of 36 the inset is 28 - 18 = 10.
double connectionsTabInset(DashboardDensity d) { return views::dashboardCardRadius(d) - connectionsTabHeight(d) / 2; }
// Must add up to what build() lays out: the top inset, the header and the gap of 12. The scale
// applies to the tab height alone, so at 1.5 a standard tab counts as 54 while the inset and gap
// stay as they are.
double connectionsTableTop(DashboardDensity d, double scale) {
  return connectionsTabInset(d) + connectionsTabHeight(d) * scale + 12;
}
double connectionsTableMinHeight(DashboardDensity d, double scale) {
  return connectionsTableTop(d, scale) + (3 * connectionsRowHeight(d) + 32) * scale;
}

ConnectionsTableCard::ConnectionsTableCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  ConnectionsPolling::ListSink sink;
  // Polls read feed_ through these callbacks when they need it, so a tab switch takes effect
  // without making the sink again.
  sink.wantsList = [this] { return feed_ == DashboardFeed::connections; };
  sink.hasList = [this] { return list_ && !list_->empty(); };
  sink.columnSort = [this]() -> ColumnSortJob<TrackerInfo> {
    // The key is compared before the cast because table_ may be null or still the table of another
    // feed, and the DNS table has a different record type.
    if (feed_ != DashboardFeed::connections || !table_ || table_->tableKey() != dashboardTableKey(feed_)) return nullptr;
    return static_cast<DashboardTable<TrackerInfo>*>(table_)->columnSort();
  };
  sink.apply = [this](std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                      ColumnSorted<TrackerInfo> rows) { applyList(std::move(list), tcp, udp, std::move(rows)); };
  // With another tab open the polling serves just the count on the connections tab, so it runs at
  // 2000 ms instead of 1000.
  connections_ = std::make_unique<ConnectionsPolling>(
      this, services_.cells, "_ConnectionsTableCardState",
      [this] { return Duration(feed_ == DashboardFeed::connections ? 1000 : 2000); }, std::move(sink));
  takeSnapshot();
  // The watches call back at once; a copy was just taken.
  bindings_.watch(state::requestsProvider, [this](const FixedList<TrackerInfo>&) {
    if (watching_) scheduleSnapshot(DashboardFeed::requests);
  });
  bindings_.watch(state::dnsQueriesProvider, [this](const FixedList<DnsQuery>&) {
    if (watching_) scheduleSnapshot(DashboardFeed::dns);
  });
  // Set after both watches, so their first calls do not start the copy timer.
  watching_ = true;
  build();
  connections_->polling().startPolling();
}

ConnectionsTableCard::~ConnectionsTableCard() {
  if (copyTimer_) scheduler().cancelTimer(*copyTimer_);
  // Polling ends here, before the members its callbacks use (feed_, list_ and the rest) are
  // destroyed.
  connections_.reset();
}

// Copies the shown feed in reverse, so the last record of the cell's list becomes the first row.
// The connections feed has nothing to copy here, since its list comes through applyList().
void ConnectionsTableCard::takeSnapshot() {
  if (feed_ == DashboardFeed::dns) {
    const auto list = services_.cells.read(state::dnsQueriesProvider).list();
    dns_.assign(list->rbegin(), list->rend());
  } else if (feed_ == DashboardFeed::requests) {
    const auto list = services_.cells.read(state::requestsProvider).list();
    requests_.assign(list->rbegin(), list->rend());
  }
}

// Gathers bursts: the first change starts the timer and later ones are dropped while it runs, as
// the copy at the end holds them too. Changes at 0, 100 and 250 ms give one copy at 300 ms, and a
// steady stream still refreshes the table.
void ConnectionsTableCard::scheduleSnapshot(DashboardFeed feed) {
  if (feed != feed_ || copyTimer_) return;
  copyTimer_ = scheduler().startTimer(Duration(300), tasks_.guard([this] {
    // Cleared before the wait for the route, so that a change arriving during that wait can start
    // a new timer.
    copyTimer_.reset();
    connections_->hold().updateWhenRouteSettled([this] {
      takeSnapshot();
      buildTable();
    });
  }));
}

// feed_ changes first, because the snapshot, the table, the chips and the polling callbacks all go
// by it.
void ConnectionsTableCard::select(DashboardFeed feed) {
  if (feed == feed_) return;
  feed_ = feed;
  // Leaving the connections drops their list and counts, so coming back starts with an empty table
  // until a poll delivers a new list.
  if (feed_ != DashboardFeed::connections) {
    list_.reset();
    tcp_ = udp_ = 0;
  }
  takeSnapshot();
  // Takes the position in segments_ as the feed's numeric value, so the loop in build() must keep
  // the order of the enumerators.
  for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(static_cast<int>(i) == int(feed_));
  buildTable();
  refreshChips();
  if (feed_ == DashboardFeed::connections) {
    // Polling starts afresh now that wantsList answers true and the interval is 1000 ms.
    connections_->polling().stopPolling();
    connections_->polling().startPolling();
  }
}

// Gives a shared empty vector while there is no list. The reference holds only until list_ is
// replaced by applyList() or dropped by select().
const std::vector<TrackerInfo>& ConnectionsTableCard::connectionList() const {
  static const std::vector<TrackerInfo> none;
  return list_ ? *list_ : none;
}

void ConnectionsTableCard::applyList(std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                                     ColumnSorted<TrackerInfo> rows) {
  if (!list) list = std::make_shared<const std::vector<TrackerInfo>>();
  // The old list is kept until buildTable() has handed the new one to the table. Only then does a
  // use count of 1 show that nobody else holds it, and from 200 entries on it goes to the worker.
  auto old = std::exchange(list_, std::move(list));
  tcp_ = tcp;
  udp_ = udp;
  // A poll that ends after a tab switch must not put connections into the table of another feed.
  if (feed_ == DashboardFeed::connections) buildTable(std::move(rows));
  refreshChips();
  // Thousands of connections no longer shown are freed off the loop.
  if (old && old.use_count() == 1 && old->size() >= kSortConnectionsOffLoopFrom)
    detach(runInWorker([old = std::move(old)]() mutable { old.reset(); }));
}

bool ConnectionsTableCard::chipsShown() const { return tcpChip_ != nullptr; }

void ConnectionsTableCard::refreshChips() {
  if (!chips_) return;
  // The width test uses the header and not the card, so the chips need 620 of room after the
  // card's insets.
  const bool show = feed_ == DashboardFeed::connections && list_ && !list_->empty() && header_ &&
                    header_->width() >= kConnectionChipsFrom;
  auto* box = static_cast<FillBox*>(chips_);
  if (!show) {
    // The chips go with the row that holds them, so both pointers are cleared together, and
    // tcpChip_ alone can stand for the pair.
    if (tcpChip_) box->setChild(nullptr);
    tcpChip_ = udpChip_ = nullptr;
    return;
  }
  const QString tcp = QStringLiteral("TCP ") + QString::number(tcp_);
  const QString udp = QStringLiteral("UDP ") + QString::number(udp_);
  // Chips already in place just get new texts, so a poll does not rebuild the row.
  if (tcpChip_) {
    tcpChip_->set(tcp, views::DashboardChipTone::idle, false);
    udpChip_->set(udp, views::DashboardChipTone::idle, false);
    return;
  }
  auto* row = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
  tcpChip_ = new views::DashboardChip(tcp, views::DashboardChipTone::idle);
  udpChip_ = new views::DashboardChip(udp, views::DashboardChipTone::idle);
  row->add(tcpChip_);
  row->add(udpChip_);
  box->setChild(row);
}

void ConnectionsTableCard::build() {
  // Takes all child widgets with it. table_ must be null afterwards, or buildTable() would try to
  // keep a deleted table.
  delete card_;
  table_ = nullptr;
  segments_.clear();
  // Density and look are noted here for dependenciesChanged(), which compares them to decide on a
  // rebuild.
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  const DashboardDensity d = builtDensity_;
  const double scale = views::DashboardDensityScope::scaleOf(this);
  const double tab = connectionsTabHeight(d) * scale;
  const double inset = connectionsTabInset(d);
  const double left = views::dashboardCardPadding(d).left() - 8;
  const AppLocalizations& t = currentAppLocalizations();

  auto* group = new views::DashboardConnectedGroup();
  for (DashboardFeed feed : {DashboardFeed::connections, DashboardFeed::requests, DashboardFeed::dns}) {
    views::DashboardConnectedButtonArgs a;
    a.selected = feed == feed_;
    a.first = feed == DashboardFeed::connections;
    a.last = feed == DashboardFeed::dns;
    a.outerRadius = tab / 2;
    a.innerRadius = 8;
    a.idleColor = views::DashboardColors::of(this).block;
    a.semanticLabel = dashboardFeedLabel(feed);
    a.onPressed = [this, feed] { select(feed); };
    // A builder that is given the text colour, so the count and the label are made in the colour
    // the button passes in.
    a.content = [this, feed, tab](ui::Color fg) -> QWidget* {
      auto count = [fg](Int n) {
        return liveLine(views::dashboardCount(n), [fg](QWidget* c) {
          ui::TextStyle s = ui::toTabular(ui::textStyleOf(c, ui::AppTextStyle::subheadline, true));
          s.color = fg;
          return s;
        });
      };
      QWidget* countView = nullptr;
      if (feed == DashboardFeed::connections) {
        // This count comes from the polling itself, while the other two tabs read their count
        // cells through ThrottledCount.
        countView = new ConnectionCountView(*connections_, count);
      } else {
        const state::Cell<Int>& cell =
            feed == DashboardFeed::requests ? state::requestCountProvider : state::dnsQueryCountProvider;
        countView = new ThrottledCount(services_.cells, cell, count);
      }
      auto* row = new DashboardFlex(FlexAxis::row, 6, FlexCross::center);
      row->setPadding(QMarginsF(14, 0, 14, 0));
      row->add(countView);
      row->add(liveLine(dashboardFeedLabel(feed), [fg](QWidget* c) {
        ui::TextStyle ls = ui::textStyleOf(c, ui::AppTextStyle::footnote, true);
        ls.color = fg;
        return ls;
      }));
      row->setFixedHeight(static_cast<int>(std::round(tab)));
      return row;
    };
    auto* button = new views::DashboardConnectedButton(std::move(a));
    group->add(button);
    segments_.push_back(button);
  }
  // Empty while the chips do not show, so that the tabs take the width.
  auto* chips = new FillBox();
  chips_ = chips;
  tcpChip_ = udpChip_ = nullptr;
  // Narrow cards scale the tabs down as a whole rather than cut them.
  group->setMinimumHeight(static_cast<int>(std::round(tab)));
  tabsBox_ = new ui::ScaleDownBox(group);
  auto* capped = new views::DashboardCappedRow(tabsBox_, chips, 0.45, 8);
  auto* header = new FillBox(capped);
  header->setFixedHeight(static_cast<int>(std::round(tab)));
  header_ = header;

  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  auto* headerPad = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  // The card is padded by left for the table's sake. Adding inset - left brings the tabs to
  // exactly inset from the card's edge.
  headerPad->setPadding(QMarginsF(inset - left, 0, inset - left, 0));
  headerPad->add(header, 0, tab);
  column->add(headerPad, 0, tab);
  column->gap(12);
  tableBox_ = new FillBox();
  column->add(tableBox_, 1);

  views::DashboardCardArgs args;
  args.padding = QMarginsF(left, inset, left, 0);
  args.semanticLabel = t.liveConnections();
  card_ = new views::DashboardCard(column, args, this);
  card_->setGeometry(rect());
  // Qt does not show a child added to a parent that is already visible, and a rebuild brings no
  // resize event, so both are done by hand.
  card_->show();
  buildTable();
  refreshChips();
}

// Rows carries the column sort that was run along with a poll. It is used only when the
// connections table is kept.
void ConnectionsTableCard::buildTable(ColumnSorted<TrackerInfo> rows) {
  if (!tableBox_) return;
  const DashboardDensity d = views::DashboardDensityScope::of(this);
  const double rowHeight = connectionsRowHeight(d) * views::DashboardDensityScope::scaleOf(this);
  auto* box = static_cast<FillBox*>(tableBox_);
  // The table of the same feed is kept, with its sort.
  if (table_ && table_->tableKey() == dashboardTableKey(feed_)) {
    if (feed_ == DashboardFeed::dns)
      static_cast<DashboardTable<DnsQuery>*>(table_)->setRecords(dns_);
    else if (feed_ == DashboardFeed::requests)
      static_cast<DashboardTable<TrackerInfo>*>(table_)->setRecords(requests_);
    else
      static_cast<DashboardTable<TrackerInfo>*>(table_)->setRecords(list_, std::move(rows));
    return;
  }
  if (feed_ == DashboardFeed::dns) {
    auto* table = new DashboardTable<DnsQuery>(
        dashboardTableKey(feed_), services_.cells, rowHeight, [](double) { return dashboardDnsColumns(); },
        [](QWidget* c, const DnsQuery& q) { return dashboardDnsResultCell(c, q); });
    table->setRecords(dns_);
    table_ = table;
  } else if (feed_ == DashboardFeed::requests) {
    auto* table = new DashboardTable<TrackerInfo>(dashboardTableKey(feed_), services_.cells, rowHeight,
                                                  [](double) { return dashboardRequestColumns(); });
    table->setRecords(requests_);
    table_ = table;
  } else {
    // These columns depend on the table's width, unlike those of the other two feeds, which ignore
    // it.
    auto* table = new DashboardTable<TrackerInfo>(dashboardTableKey(feed_), services_.cells, rowHeight,
                                                  [](double w) { return dashboardConnectionColumns(w); });
    table->setRecords(list_);
    table_ = table;
  }
  box->setChild(table_);
}

// Takes the full width offered and at least 360 in height. The minimum wins at large scales:
// standard density at scale 2 needs 72 + 12 + 268 = 352 plus the inset. The casts are there
// because the scope lookups want a non-const widget.
QSizeF ConnectionsTableCard::measure(const ui::BoxConstraints& c) const {
  const double min = connectionsTableMinHeight(views::DashboardDensityScope::of(const_cast<ConnectionsTableCard*>(this)),
                                               views::DashboardDensityScope::scaleOf(const_cast<ConnectionsTableCard*>(this)));
  return c.constrain(QSizeF(c.maxWidth, std::max(min, 360.0)));
}

void ConnectionsTableCard::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  card_->setGeometry(rect());
  // A new width can cross the 620 limit either way, so the chips are decided again after the card
  // has its new size.
  refreshChips();
}

void ConnectionsTableCard::dependenciesChanged() {
  // Rebuilding replaces the table, so it is done only when the density or the look differs from
  // what was built.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) {
    build();
    card_->setGeometry(rect());
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
