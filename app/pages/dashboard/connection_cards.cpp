/*
 * Draws the dashboard's two connection cards: one with three counts, one with a sortable table of
 * connections, requests or DNS queries under three tabs. ConnectionsPolling reads the connections
 * from the core, sorts them (long lists on a worker) and hands them to the table card through a
 * ListSink; without a sink it fetches a bare count. Requests and DNS queries come from state
 * buffers, which the table card copies in 300 ms steps while they change. A table keeps its rows
 * where it can when records change, and builds them anew when its size or sort changes.
 */
#include "app/pages/dashboard/connection_cards.h"

#include "app/ui_toolkit/layout/scale_down_box.h"
#include "app/ui_toolkit/single_child_view.h"

#include "app/common/common_print.h"
#include "app/common/number_format.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/core/core_method.h"
#include "app/features/records/tracker_info_model.h"
#include "app/l10n/app_localizations.h"
#include "app/models/record_filters.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/live_text.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/rebuild_view.h"
#include "app/views/record_feed_pages.h"
#include "app/views/record_table.h"
#include "app/views/record_views.h"
#include "app/views/scoped_sheet.h"
#include "app/views/tracker_cells.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QWidget* liveLine(const QString& text, LiveStyle style, Qt::Alignment align = Qt::AlignLeft) {
  return liveTextLine(text, std::move(style), align);
}

// A view that keeps one child filling it.
class FillBox : public ui::SingleChildView {
 public:
  explicit FillBox(QWidget* child = nullptr) { setChild(child); }
};

}  // namespace

// The label is looked up at the call, so a view that must follow the language calls again, as
// WrappedLabel does through its `text_` function.
QString dashboardFeedLabel(DashboardFeed feed) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (feed) {
    case DashboardFeed::connections: return t.liveConnections();
    case DashboardFeed::requests: return t.recentRequests();
    case DashboardFeed::dns: return t.dnsQueries();
  }
  return {};
}

// ---- polling -------------------------------------------------------------------------------------

SortedConnections sortConnections(std::vector<TrackerInfo> list) {
  // Newest start first. The sort is stable, so connections with the same start keep the order they
  // were read in.
  std::stable_sort(list.begin(), list.end(),
                   [](const TrackerInfo& a, const TrackerInfo& b) { return a.start.micros > b.start.micros; });
  SortedConnections out;
  // Case is ignored, and whatever is not TCP counts as UDP: the networks "tcp", "TCP", "udp" and
  // an empty text give tcp 2 and udp 4 - 2 = 2.
  for (const TrackerInfo& info : list)
    if (QString::fromStdString(info.metadata.network).toLower() == QLatin1String("tcp")) ++out.tcp;
  out.udp = static_cast<int>(list.size()) - out.tcp;
  out.list = std::move(list);
  return out;
}

ConnectionsPolling::ConnectionsPolling(QWidget* host, state::Container& cells, std::string stateName,
                                       std::function<Duration()> interval, std::optional<ListSink> sink)
    : cells_(cells), sink_(std::move(sink)) {
  views::ActivePolling::Options o;
  o.stateName = std::move(stateName);
  o.poll = [this](views::ActivePolling::StillCurrent current) { return poll(std::move(current)); };
  // The interval is a function, so that an owner can answer differently as its state changes: the
  // table card gives 1000 ms on its connections tab and 2000 ms on the others.
  o.pollInterval = std::move(interval);
  polling_ = std::make_unique<views::ActivePolling>(host, std::move(o));
  hold_ = std::make_unique<ui::RouteMotionHold>(host);
}

ConnectionsPolling::~ConnectionsPolling() {
  // The listeners go first, so that no count reaches a view during the teardown, then the held
  // updates, then the polling. The held updates carry a raw pointer into `sink_`, which is a
  // member and so still exists at this point.
  listeners_.clear();
  hold_.reset();
  polling_.reset();
}

void ConnectionsPolling::listen(QObject* owner, std::function<void(Int)> onCount) {
  // The owner is held through a QPointer, so a view needs no sign-off: once it is destroyed,
  // setCount skips its entry and the next listen sweeps it out. `onCount` is not called here; a
  // view reads count() for its first value.
  std::erase_if(listeners_, [](const auto& l) { return l.first.isNull(); });
  listeners_.emplace_back(QPointer<QObject>(owner), std::move(onCount));
}

void ConnectionsPolling::setCount(Int count) {
  // An unchanged count calls nobody, so the views are not rebuilt at every poll. The listeners are
  // called while the vector is being walked, so an `onCount` must not call listen().
  if (count == count_) return;
  count_ = count;
  for (auto& [owner, f] : listeners_)
    if (owner) f(count_);
}

Task<void> ConnectionsPolling::poll(views::ActivePolling::StillCurrent current) {
  // Without a connected core the count falls to 0 and a shown list is replaced by none. With a
  // core that is not available, or a read that fails, the last count and list stay as they are.
  if (cells_.read(state::coreStatusProvider) != CoreStatus::connected) {
    setCount(0);
    // A list that is already empty is not cleared again, since hasList() answers no for it.
    if (sink_ && sink_->hasList() && current()) {
      ListSink* sink = &*sink_;
      hold_->updateWhenRouteSettled([sink] { sink->apply(nullptr, 0, 0, {}); });
    }
    co_return;
  }
  CoreQueriesAction& core = *cells_.read(state::coreQueriesActionProvider);
  if (!core.available()) co_return;
  try {
    if (sink_ && sink_->wantsList()) {
      std::shared_ptr<const std::vector<TrackerInfo>> list;
      {
        // The finished read lets go of the list here, so that the worker
        // below holds the last reference.
        auto reading = core.connections();
        list = co_await reading;
      }
      // During a wait this poll may have been overtaken or stopped, and what it read must not
      // replace newer data. The same check follows the other waits below.
      if (!current()) co_return;
      struct Sorted {
        std::shared_ptr<const std::vector<TrackerInfo>> list;
        int tcp = 0, udp = 0;
        ColumnSorted<TrackerInfo> rows;
      };
      // Asked on the loop, before a worker starts, because it reads the table's sort and columns.
      // The job it gives carries copies and can run elsewhere; it is null when no column is
      // sorted.
      ColumnSortJob<TrackerInfo> columnSort = sink_->columnSort ? sink_->columnSort() : nullptr;
      // Takes the read list by value so that it can drop it: sortConnections works on a copy, and
      // read.reset() frees the first list, if this was its last holder, before the column sort
      // needs more memory.
      auto sort = [](std::shared_ptr<const std::vector<TrackerInfo>> read, const ColumnSortJob<TrackerInfo>& column) {
        auto out = std::make_shared<Sorted>();
        SortedConnections s = sortConnections(*read);
        read.reset();
        out->tcp = s.tcp;
        out->udp = s.udp;
        out->list = std::make_shared<const std::vector<TrackerInfo>>(std::move(s.list));
        // The column job gets the same pointer that goes to the sink as the list.
        // DashboardTable::takeRows compares the two pointers and would sort again on the loop if
        // they differed.
        if (column) out->rows = column(out->list);
        return out;
      };
      std::shared_ptr<Sorted> sorted;
      if (list->size() >= kSortConnectionsOffLoopFrom) {
        // Thousands of connections sort on a worker, in the poll's order
        // and the table's column, and the reading is freed there; the loop
        // only shows them.
        auto sorting = runInWorker([list = std::move(list), columnSort = std::move(columnSort), sort]() mutable {
          return sort(std::move(list), columnSort);
        });
        sorted = co_await sorting;
        if (!current()) co_return;
      } else {
        sorted = sort(std::move(list), columnSort);
      }
      // The list's size serves as the count, so no second request is needed while the list is
      // read.
      setCount(static_cast<Int>(sorted->list->size()));
      ListSink* sink = &*sink_;
      // The update moves the list and the rows out of `sorted`, so it is good for a single run.
      hold_->updateWhenRouteSettled(
          [sink, sorted] { sink->apply(std::move(sorted->list), sorted->tcp, sorted->udp, std::move(sorted->rows)); });
    } else {
      // When no list is wanted, the core is asked for the number alone.
      Task<Int> reading = core.connectionCount();
      const Int count = co_await reading;
      if (!current()) co_return;
      setCount(count);
    }
  } catch (...) {
    // The exception is kept because it serves twice: rethrown below for its text, and passed to
    // coreFailureLevel for the level of the log line. It does not leave the coroutine.
    const std::exception_ptr failure = std::current_exception();
    std::string text;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "unknown error";
    }
    commonPrint().log("dashboard connections error: " + text, coreFailureLevel(failure));
  }
}

// ---- throttled count ------------------------------------------------------------------------------

ThrottledCount::ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent)
    : ui::View(parent), bindings_(cells), builder_(std::move(builder)) {
  // `count_` is the number the child shows, `latest_` the newest one heard. They may differ while
  // a timer runs or while the view is out of the tree.
  count_ = cells.read(cell);
  latest_ = count_;
  // The watch calls back at once with the value just read: only changes count.
  bindings_.watch(cell, [this](Int v) {
    if (v != latest_) received(v);
  });
  rebuild();
}

ThrottledCount::~ThrottledCount() {
  cancel();
}

void ThrottledCount::received(Int value) {
  latest_ = value;
  // The first change starts the timer and later ones just move `latest_`. With 10 on screen and
  // 11, 12 and 15 arriving within 300 ms, there is one rebuild, at the end of that time, and it
  // shows 15. Out of the view tree no timer starts; activate() makes up for it.
  if (!active_ || timer_) return;
  timer_ = scheduler().startTimer(Duration(300), tasks_.guard([this] { fire(); }));
}

void ThrottledCount::fire() {
  // Cleared at once, because received() starts no new timer while this one is still set.
  timer_.reset();
  count_ = latest_;
  rebuild();
}

void ThrottledCount::cancel() {
  // Used on destruction and on leaving the view tree, so that no timer runs on for a view that is
  // not there to show its number.
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

void ThrottledCount::deactivate() {
  active_ = false;
  cancel();
}

void ThrottledCount::activate() {
  active_ = true;
  // Back in the tree, the newest value shows at once, without another 300 ms of waiting, and an
  // unchanged one costs no rebuild.
  if (count_ == latest_) return;
  count_ = latest_;
  rebuild();
}

void ThrottledCount::rebuild() {
  ++rebuilds_;
  // The child is replaced whole, since the builder makes a widget for one given number. The new
  // child needs show(), because Qt does not show a widget that joins a visible parent by itself,
  // and the layout is told because another number may take another width.
  delete child_;
  child_ = builder_ ? builder_(count_) : nullptr;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
  }
  updateGeometry();
}

QSizeF ThrottledCount::measure(const ui::BoxConstraints& c) const {
  // With no child (no builder, or one that gave null) the view is as small as the constraints
  // allow.
  return child_ ? ui::measureWidget(child_, c) : c.constrain(QSizeF());
}

void ThrottledCount::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  if (child_) child_->setGeometry(rect());
}

bool ThrottledCount::event(QEvent* e) {
  // Leaving the view tree and coming back into it.
  if (e->type() == QEvent::ParentAboutToChange) deactivate();
  const bool taken = ui::View::event(e);
  // Qt sends ParentAboutToChange before the move and ParentChange after it. A view that was taken
  // out has no parent at the second event, so it stays inactive until it is put in somewhere.
  if (e->type() == QEvent::ParentChange && parentWidget()) activate();
  return taken;
}

// ---- feed sheet ----------------------------------------------------------------------------------

void openDashboardFeed(QWidget* context, const views::AppServices& services, DashboardFeed feed) {
  // Copied, because the builders below may run after this call has returned.
  const views::AppServices s = services;
  const views::RecordFeedPage page = feed == DashboardFeed::connections ? views::RecordFeedPage::liveConnections
                                     : feed == DashboardFeed::requests ? views::RecordFeedPage::recentRequests
                                                                       : views::RecordFeedPage::dnsQueries;
  // Requests and DNS queries open at their newest records: the page
  // follows its list's end, rather than being handed an offset.
  const bool atNewest = feed != DashboardFeed::connections;
  // The sheet lives on the sheet navigator, above the app's view and text
  // scopes: the page takes the opener's.
  const views::OpenerScopes scopes(context);
  detach(ui::showSnapSheet(context, [s, page, atNewest, scopes]() -> QWidget* {
    return new ui::NestedPagedSheet([s, page, atNewest, scopes]() -> QWidget* {
      QWidget* w = views::buildRecordFeedPage(s, page, atNewest);
      // A page that could not be built is replaced by the "no data" line, so that the sheet does
      // not open on a null widget.
      if (!w)
        w = liveLine(currentAppLocalizations().noData(), [](QWidget* c) { return views::DashboardText::label(c); });
      return scopes.carry(w);
    });
  }));
}

// ---- connection stats card -------------------------------------------------------------------------

namespace {

QWidget* statCount(Int count) {
  return liveLine(views::dashboardCount(count), [](QWidget* c) {
    ui::TextStyle s = views::DashboardText::figure(c, ui::AppTextStyle::title2);
    s.letterSpacing = 0;
    return s;
  });
}

// A count that follows the connection count.
class ConnectionCountView : public FillBox {
 public:
  // The first child is made from count(), since listen() reports later changes alone. The view
  // keeps no reference to the polling, and the polling holds the view weakly, so either may be
  // destroyed first.
  ConnectionCountView(ConnectionsPolling& polling, std::function<QWidget*(Int)> make) : make_(std::move(make)) {
    setChild(make_(polling.count()));
    polling.listen(this, [this](Int n) { setChild(make_(n)); });
  }

 private:
  std::function<QWidget*(Int)> make_;
};

}  // namespace

namespace {

// A label that wraps between its words into a second line rather than lose
// its end ("Активные соединения"); its text and looks follow the language
// and the theme.
class WrappedLabel : public ui::StyledText {
 public:
  explicit WrappedLabel(std::function<QString()> text) : ui::StyledText(text(), std::nullopt, 2), text_(std::move(text)) {
    setTextAlignment(Qt::AlignHCenter);
    style_ = new ui::DefaultTextStyle(this, views::DashboardText::label(this));
  }

 protected:
  void dependenciesChanged() override {
    // Runs when the language or the theme may have changed. Style and text are set just where they
    // differ, which spares a new layout for a change that does not touch this label.
    const ui::TextStyle s = views::DashboardText::label(this);
    if (!(*style_->value() == s)) style_->setStyle(s);
    const QString now = text_();
    if (now != text()) setText(now);
    ui::StyledText::dependenciesChanged();
  }

 private:
  std::function<QString()> text_;
  ui::DefaultTextStyle* style_;
};

}  // namespace

ConnectionStatsCard::ConnectionStatsCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services) {
  // No ListSink is given, so this polling fetches a bare count every 2000 ms. The stats are built
  // once, and their numbers follow by themselves: connections through this polling, requests and
  // DNS queries through ThrottledCount.
  connections_ = std::make_unique<ConnectionsPolling>(this, services_.cells, "_ConnectionStatsCardState",
                                                      [] { return Duration(2000); });
  const AppLocalizations& t = currentAppLocalizations();
  const DashboardDensity density = views::DashboardDensityScope::of(this);
  auto* row = new DashboardFlex(FlexAxis::row, 0, FlexCross::stretch);
  for (DashboardFeed feed : {DashboardFeed::connections, DashboardFeed::requests, DashboardFeed::dns}) {
    QWidget* count = nullptr;
    if (feed == DashboardFeed::connections) {
      count = new ConnectionCountView(*connections_, [](Int n) { return statCount(n); });
    } else {
      const state::Cell<Int>& cell =
          feed == DashboardFeed::requests ? state::requestCountProvider : state::dnsQueryCountProvider;
      count = new ThrottledCount(services_.cells, cell, [](Int n) { return statCount(n); });
    }
    auto* column = new DashboardFlex(FlexAxis::column, 2, FlexCross::center);
    column->setCenterMain(true);
    column->add(count);
    column->add(new WrappedLabel([feed] { return dashboardFeedLabel(feed); }));
    auto* press = new ui::PressSurface();
    press->setColor(ui::kTransparent);
    press->setLook(ui::PressLook::ink);
    // The press surface lies 8 inside the card, so a radius smaller by 8 keeps its corners
    // parallel to the card's: a card radius of 20 would give 12 here.
    press->setShape(ui::AppShape::all(views::dashboardCardRadius(density) - 8));
    press->setPadding(QMarginsF(0, 10, 0, 10));
    press->setChild(column);
    const views::AppServices s = services_;
    // Held weakly, because the press surface both owns the callback below and is the context the
    // sheet opens from.
    QPointer<QWidget> self(press);
    press->setOnPressed([self, s, feed] {
      if (self) openDashboardFeed(self, s, feed);
    });
    row->add(press, 1);
    stats_.push_back(press);
  }
  views::DashboardCardArgs args;
  args.padding = QMarginsF(8, 8, 8, 8);
  args.semanticLabel = t.connectionStats();
  card_ = new views::DashboardCard(row, args, this);
  card_->show();
  // Started last, when the count view has already registered its listener.
  connections_->polling().startPolling();
}

ConnectionStatsCard::~ConnectionStatsCard() = default;

QSizeF ConnectionStatsCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void ConnectionStatsCard::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  card_->setGeometry(rect());
}

// ---- table measures --------------------------------------------------------------------------------

double connectionsTabHeight(DashboardDensity d) { return d == DashboardDensity::compact ? 32 : 36; }
double connectionsRowHeight(DashboardDensity d) { return d == DashboardDensity::compact ? 32 : 34; }
// The inset at which the round end of a tab shares its centre with the card's corner, as a tab end
// has half the tab's height for a radius. At scale 1, with a card radius of 28, a compact tab of
// 32 stands 28 - 16 = 12 in.
double connectionsTabInset(DashboardDensity d) { return views::dashboardCardRadius(d) - connectionsTabHeight(d) / 2; }
// Where the table begins below the card's top: the inset, the tabs, and the gap of 12 that
// ConnectionsTableCard::build puts under them. The tabs grow with the scale; the inset and the gap
// do not.
double connectionsTableTop(DashboardDensity d, double scale) {
  return connectionsTabInset(d) + connectionsTabHeight(d) * scale + 12;
}
// Leaves room for the table's header of 32 and three rows: at scale 1 that is 3 * 32 + 32 = 128
// below the table's top in the compact density and 3 * 34 + 32 = 134 otherwise.
double connectionsTableMinHeight(DashboardDensity d, double scale) {
  return connectionsTableTop(d, scale) + (3 * connectionsRowHeight(d) + 32) * scale;
}

RecordColumnWidths dashboardColumnWidths(const RecordColumnWidths& saved) {
  RecordColumnWidths out;
  // A saved width below the minimum is raised to it; wider ones are taken as they are.
  for (const auto& [id, w] : usableColumnWidths(saved)) out[id] = std::max(w, ui::kTableMinColumnWidth);
  return out;
}

// The key names the saved column widths and also tells which feed a built table belongs to.
// ConnectionsTableCard casts its table by it, so two feeds must not share a key, and a renamed key
// no longer finds the widths saved under the old one.
std::string dashboardTableKey(DashboardFeed feed) {
  switch (feed) {
    case DashboardFeed::connections: return "dashboard.connections";
    case DashboardFeed::requests: return "dashboard.requests";
    case DashboardFeed::dns: return "dashboard.dns";
  }
  return {};
}

// ---- cells ---------------------------------------------------------------------------------------

namespace {

ui::TextStyle mutedStyle(QWidget* c) {
  ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote);
  s.color = ui::colorScheme(c)->onSurfaceVariant;
  return s;
}

// Text in the cell's default style (footnote), optionally muted, tabular
// or in a colour of its own.
QWidget* cellText(QString text, bool muted, bool tabular, bool emphasized = false,
                  std::optional<ui::Color> color = std::nullopt) {
  // The style is a function of the widget, so that it can be worked out again for another theme. A
  // colour given outright wins over `muted` and stays the one passed when the cell was built.
  return liveLine(text, [=](QWidget* c) {
    ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::footnote, emphasized);
    if (tabular) s = ui::toTabular(s);
    if (color)
      s.color = *color;
    else if (muted)
      s.color = ui::colorScheme(c)->onSurfaceVariant;
    return s;
  });
}

QWidget* numberCell(const QString& text, bool muted) { return cellText(text, muted, true); }

// A number cell's update: the new text in the same line.
template <class T>
std::function<bool(QWidget*, const T&)> numberUpdate(std::function<QString(const T&)> text) {
  // The return value tells the row whether the cell took the new text. False, for a cell that is
  // not a record text line, makes DashboardRow build its cells again.
  return [text = std::move(text)](QWidget* cell, const T& r) {
    auto* line = dynamic_cast<views::RecordLineText*>(cell);
    if (!line) return false;
    line->setText(text(r), false);
    return true;
  };
}
QWidget* mutedCell(const QString& text) { return cellText(text, true, false); }

QString firstGrapheme(const QString& text) {
  // A grapheme may span several QChars, as an emoji or a letter with a combining accent does, and
  // taking one QChar would cut it apart. "chrome" gives "c"; an empty name gives "?".
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1);
}

// The process badge and name.
class SourceCell : public ui::View {
 public:
  explicit SourceCell(const std::string& process) {
    const QString name = qs(process);
    auto* row = new DashboardFlex(FlexAxis::row, 8, FlexCross::center, this);
    badge_ = liveLine(firstGrapheme(name), [](QWidget* c) {
      ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::caption2, true);
      s.color = ui::colorScheme(c)->onSurfaceVariant;
      return s;
    }, Qt::AlignHCenter);
    badgeBox_ = new FillBox(badge_);
    row->add(badgeBox_, 0, 22.0);
    // A process without a name shows a dash here, next to the "?" of its badge.
    row->add(cellText(name.isEmpty() ? QStringLiteral("—") : name, false, false, true), 1);
    row_ = row;
    badgeBox_->setFixedSize(22, 22);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(row_, c); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    row_->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The badge box is placed in the row's coordinates while the painter works in the cell's,
    // hence the shift by the row's position. The cell paints the fill itself, so it lies under the
    // letter.
    badgeFill_.paint(p, QRectF(badgeBox_->geometry()).translated(row_->pos()), 7,
                      views::DashboardColors::of(this).inset.toQColor());
  }

 private:
  views::DashboardShapeFill badgeFill_;
  QWidget* row_;
  QWidget* badgeBox_;
  QWidget* badge_;
};

QWidget* exitCell(const TrackerInfo& info) {
  // The first entry of the chain is shown as the exit, and exitKey sorts by the same one. An empty
  // chain gives a dash; the names of built-in outbounds are muted.
  const std::string name = info.chains.empty() ? std::string() : info.chains.front();
  class ExitText : public views::RebuildView<ui::TextStyle> {
   public:
    ExitText(QString text, bool muted) : label_(std::move(text)), muted_(muted) { rebuild(); }

   protected:
    void dependenciesChanged() override {
      ui::View::dependenciesChanged();
      rebuild();
    }
    std::optional<ui::TextStyle> currentLook() override {
      return muted_ ? mutedStyle(this) : ui::textStyleOf(this, ui::AppTextStyle::footnote);
    }
    QWidget* build(const ui::TextStyle& style) override { return new ui::EmojiText(label_, style, 1, this); }

   private:
    QString label_;
    bool muted_;
  };
  return new ExitText(name.empty() ? QStringLiteral("—") : qs(name), isBuiltinOutbound(name));
}

// The "Cache" pill.
class CachePill : public ui::View {
 public:
  CachePill() {
    text_ = liveLine(currentAppLocalizations().cache(), [](QWidget* c) {
      ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::caption2, true);
      s.color = ui::colorScheme(c)->onSurfaceVariant;
      return s;
    });
    text_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // There is 6 of room on both sides of the text and 6 more as a gap to the answer that follows:
    // a text 30 wide gives 30 + 12 + 6 = 48, of which paintEvent fills the first 42.
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    return c.constrain(QSizeF(t.width() + 12 + 6, 18));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    text_->setGeometry(QRectF(6, (height() - t.height()) / 2, t.width(), t.height()).toAlignedRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The right-hand 6 is the gap from measure(). A pill squeezed to less than that gets a width
    // of 0, not a negative one.
    const QRectF r(0, 0, std::max(0.0, width() - 6.0), height());
    p.fillPath(ui::AppShape::all(1000).outerPath(r), views::DashboardColors::of(this).block.toQColor());
  }

 private:
  QWidget* text_;
};

}  // namespace

QWidget* dashboardDnsResultCell(QWidget* context, const DnsQuery& q) {
  // The first match wins: an error text, then a failure code, then the answers, of which the first
  // is shown. The cache pill belongs to the last case alone. `context` lends its colours here,
  // when the cell is built.
  if (!q.error.empty()) return cellText(qs(q.error), false, false, false, ui::colorScheme(context)->error);
  if (q.hasFailureRcode())
    return cellText(qs(q.rcode), false, false, true, views::DashboardColors::of(context).warning);
  auto* row = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
  if (q.cached) row->add(new CachePill());
  row->add(cellText(q.answers.empty() ? QStringLiteral("—") : qs(q.answers.front()), false, true), 1);
  return row;
}

// ---- columns -------------------------------------------------------------------------------------

// The sort arrow and its gap beside a header title.
constexpr double kSortArrowRoom = 14;

namespace {

// Makes a column with a set width and a flex of 0. `descending` is the direction that tapHeader
// offers to nextRecordSort as the column's first one. No `update` is set, so the caller adds one
// for figures that move while their row stays.
template <class T>
FeedColumn<T> fixedColumn(const char* id, QString title, double width, bool end, bool descending,
                               std::function<QWidget*(const T&)> cell, typename RecordSorter<T>::KeyOf key) {
  FeedColumn<T> c;
  c.column = ui::TableColumn{QString::fromLatin1(id), std::move(title), width, 0, end};
  c.descendingFirst = descending;
  c.cell = std::move(cell);
  c.sortKey = std::move(key);
  return c;
}

// Makes a column without a width of its own; refreshColumns passes it over when it widens columns
// to fit their titles. A null `cell` marks a column that the table fills through its
// `resultCell_`.
template <class T>
FeedColumn<T> flexColumn(const char* id, QString title, double flex, std::function<QWidget*(const T&)> cell,
                              typename RecordSorter<T>::KeyOf key) {
  FeedColumn<T> c;
  c.column = ui::TableColumn{QString::fromLatin1(id), std::move(title), std::nullopt, flex, false};
  c.cell = std::move(cell);
  c.sortKey = std::move(key);
  return c;
}

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }
// Sort keys are lower-cased, so that names differing in case alone stand together. A record with
// an empty chain sorts as the empty text.
std::string exitKey(const TrackerInfo& r) { return r.chains.empty() ? std::string() : lower(r.chains.front()); }
std::string ruleKey(const TrackerInfo& r) { return lower(r.rule + " " + r.rulePayload); }

QString timeOf(const DateTime& t) {
  // A UTC value is an instant and is turned into local time. Any other value already holds the
  // local clock's digits in `micros`, so it is read as UTC to print them unshifted: a local
  // 14:05:09 prints as 14:05:09 in whatever zone.
  const QDateTime local = t.utc ? QDateTime::fromMSecsSinceEpoch(t.micros / 1000).toLocalTime()
                                : QDateTime::fromMSecsSinceEpoch(t.micros / 1000, Qt::UTC);
  return local.toString(QStringLiteral("HH:mm:ss"));
}

// A UTC start is an instant already: the age needs no local time.
std::int64_t connectionAgeMs(const TrackerInfo& r, const QDateTime& now) {
  if (r.start.utc) return now.toMSecsSinceEpoch() - r.start.micros / 1000;
  return trackerAgeMs(r, now);
}

QString initiatorText(const DnsQuery& q) {
  return q.initiator ? qs(initiatorLabel(*q.initiator)) : QString();
}

}  // namespace

std::vector<FeedColumn<TrackerInfo>> dashboardConnectionColumns(double width, std::function<QDateTime()> now) {
  using C = FeedColumn<TrackerInfo>;
  using R = TrackerInfo;
  const AppLocalizations& t = currentAppLocalizations();
  // The columns grow with the width: below 620 there are source, target, exit, download and
  // upload; from 620 protocol and duration join them, and from 880 the rule. A table 700 wide thus
  // has seven columns.
  const bool wide = width >= 880;
  const bool medium = width >= 620;
  // UTC: the age is the same, without a time-zone lookup per cell.
  if (!now) now = [] { return QDateTime::currentDateTimeUtc(); };
  std::vector<C> out;
  out.push_back(fixedColumn<R>("source", t.source(), wide ? 160 : 140, false, false,
                               [](const R& r) { return new SourceCell(r.metadata.process); },
                               [](const R& r) { return RecordSortKey(lower(r.metadata.process)); }));
  out.push_back(flexColumn<R>("target", t.target(), wide ? 1.3 : 1, [](const R& r) { return views::trackerTargetText(r); },
                              [](const R& r) { return RecordSortKey(lower(trackerTitle(r))); }));
  if (medium)
    out.push_back(fixedColumn<R>("protocol", t.protocol(), wide ? 52 : 46, false, false,
                                 [](const R& r) { return mutedCell(qs(r.metadata.network).toUpper()); },
                                 [](const R& r) { return RecordSortKey(lower(r.metadata.network)); }));
  if (wide)
    out.push_back(flexColumn<R>("rule", t.rule(), 1, [](const R& r) { return views::trackerRuleText(r); },
                                [](const R& r) { return RecordSortKey(ruleKey(r)); }));
  out.push_back(fixedColumn<R>("exit", t.outboundExit(), wide ? 120 : 100, false, false,
                               [](const R& r) { return exitCell(r); },
                               [](const R& r) { return RecordSortKey(exitKey(r)); }));
  // Each of these text functions serves twice, for a new cell and for its update in place, so that
  // both write the same format.
  auto download = [](const R& r) { return views::dashboardTraffic(double(r.download)); };
  auto upload = [](const R& r) { return views::dashboardTraffic(double(r.upload)); };
  auto duration = [now](const R& r) { return qs(trackerDurationText(connectionAgeMs(r, now()))); };
  out.push_back(fixedColumn<R>("download", t.download(), wide ? 80 : 70, true, true,
                               [download](const R& r) { return numberCell(download(r), false); },
                               [](const R& r) { return RecordSortKey(double(r.download)); }));
  // back() is the column just pushed, so this line must directly follow its push_back.
  out.back().update = numberUpdate<R>(download);
  out.push_back(fixedColumn<R>("upload", t.upload(), wide ? 80 : 70, true, true,
                               [upload](const R& r) { return numberCell(upload(r), false); },
                               [](const R& r) { return RecordSortKey(double(r.upload)); }));
  out.back().update = numberUpdate<R>(upload);
  if (medium) {
    // The age moves with the clock but its order does not, so the key is the negated start. Starts
    // of 1000 and 5000 give -1000 and -5000, and descending, the first direction of this column,
    // puts the older connection on top. The keys stay the same from poll to poll.
    out.push_back(fixedColumn<R>(
        "duration", t.duration(), wide ? 72 : 64, true, true, [duration](const R& r) { return numberCell(duration(r), true); },
        [](const R& r) { return RecordSortKey(-double(r.start.micros)); }));
    out.back().update = numberUpdate<R>(duration);
  }
  return out;
}

std::vector<FeedColumn<TrackerInfo>> dashboardRequestColumns() {
  using R = TrackerInfo;
  // These columns do not depend on the table's width. Traffic is the one column here that is
  // updated in place.
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<FeedColumn<R>> out;
  out.push_back(fixedColumn<R>("time", t.time(), 76, false, true, [](const R& r) { return numberCell(timeOf(r.start), true); },
                               [](const R& r) { return RecordSortKey(double(r.start.micros)); }));
  out.push_back(fixedColumn<R>("source", t.source(), 140, false, false,
                               [](const R& r) { return new SourceCell(r.metadata.process); },
                               [](const R& r) { return RecordSortKey(lower(r.metadata.process)); }));
  out.push_back(flexColumn<R>("target", t.target(), 1.2, [](const R& r) { return views::trackerTargetText(r); },
                              [](const R& r) { return RecordSortKey(lower(trackerTitle(r))); }));
  out.push_back(flexColumn<R>("rule", t.rule(), 1, [](const R& r) { return views::trackerRuleText(r); },
                              [](const R& r) { return RecordSortKey(ruleKey(r)); }));
  out.push_back(fixedColumn<R>("exit", t.outboundExit(), 100, false, false, [](const R& r) { return exitCell(r); },
                               [](const R& r) { return RecordSortKey(exitKey(r)); }));
  auto traffic = [](const R& r) { return views::dashboardTraffic(double(r.upload + r.download)); };
  out.push_back(fixedColumn<R>(
      "traffic", t.traffic(), 64, true, true, [traffic](const R& r) { return numberCell(traffic(r), false); },
      [](const R& r) { return RecordSortKey(double(r.upload + r.download)); }));
  out.back().update = numberUpdate<R>(traffic);
  return out;
}

std::vector<FeedColumn<DnsQuery>> dashboardDnsColumns() {
  using R = DnsQuery;
  // No column here has an `update`: sameRowOf compares DNS queries whole, so a row either stays as
  // it is or has its cells built again.
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<FeedColumn<R>> out;
  out.push_back(fixedColumn<R>("time", t.time(), 76, false, true, [](const R& r) { return numberCell(timeOf(r.time), true); },
                               [](const R& r) { return RecordSortKey(double(r.time.micros)); }));
  out.push_back(flexColumn<R>("domain", t.domain(), 1.3, [](const R& r) { return cellText(qs(r.domain), false, false, true); },
                              [](const R& r) { return RecordSortKey(lower(r.domain)); }));
  out.push_back(fixedColumn<R>("type", t.ipType(), 60, false, false, [](const R& r) { return mutedCell(qs(r.type)); },
                               [](const R& r) { return RecordSortKey(r.type); }));
  out.push_back(fixedColumn<R>(
      "initiator", t.initiatorShort(), 52, false, false,
      [](const R& r) {
        // The dash is for the eye alone: the sort key below stays the empty text, so queries
        // without an initiator stand together.
        const QString label = initiatorText(r);
        return mutedCell(label.isEmpty() ? QStringLiteral("—") : label);
      },
      [](const R& r) { return RecordSortKey(initiatorText(r).toStdString()); }));
  // The cell function is null because this cell needs a widget to take its colours from. The
  // shape's `cellsOf` calls the table's `resultCell_` in its place, so a table with these columns
  // must be given one.
  FeedColumn<R> result =
      flexColumn<R>("result", t.result(), 1, nullptr, [](const R& r) { return RecordSortKey(lower(r.summary())); });
  out.push_back(std::move(result));
  out.push_back(fixedColumn<R>("elapsed", t.elapsed(), 72, true, true,
                               [](const R& r) { return numberCell(QString::number(r.delay) + QStringLiteral(" ms"), true); },
                               [](const R& r) { return RecordSortKey(double(r.delay)); }));
  return out;
}

// ---- table ---------------------------------------------------------------------------------------

namespace {

// The key by which the list recognises a record again after the records have changed.
std::string rowIdOf(const TrackerInfo& r) { return r.id; }
// Not unique: a domain that was asked twice gives two rows with one key, and
// DashboardTable::indexOf keeps the first.
std::string rowIdOf(const DnsQuery& q) { return q.domain; }
// Whether a newer state of a record may show in the row built for the old
// one (its moving figures updated in place).
bool sameRowOf(const TrackerInfo& a, const TrackerInfo& b) { return sameTrackerRow(a, b); }
bool sameRowOf(const DnsQuery& a, const DnsQuery& b) { return a == b; }

// What every row of one built list shares.
template <class T>
struct RowShape {
  // The rows hold the shape through a shared pointer to const. A new width, sort or height makes a
  // new shape in buildBody, together with new rows, so a live row does not see its columns change.
  std::vector<ui::TableColumn> columns;
  std::vector<double> widths;
  double height = 0;
  std::vector<FeedColumn<T>> full;
  std::function<std::vector<QWidget*>(const T&)> cellsOf;
};

// One body row: the cells in the column widths, striped rows on the block
// colour. It is kept by its record's key while the records change, and
// shows a newer state of its record in place where the cells can.
template <class T>
class DashboardRow : public ui::View {
 public:
  DashboardRow(std::shared_ptr<const RowShape<T>> shape, const T& record, bool striped)
      : shape_(std::move(shape)), record_(record), striped_(striped) {
    setFixedHeight(static_cast<int>(std::round(shape_->height)));
    buildCells();
  }
  const T& record() const { return record_; }
  void showRecord(const T& record, bool striped) {
    if (striped != striped_) {
      striped_ = striped;
      update();
    }
    // sameRowOf needs the old record, so `record_` is replaced after it. If an update fails
    // midway, some cells already show new text; buildCells then replaces the whole set, so no mix
    // of old and new stays on screen.
    if (!sameRowOf(record_, record) || !updateCells(record)) {
      record_ = record;
      buildCells();
      return;
    }
    record_ = record;
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, height())); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    placeCells();
  }
  void paintEvent(QPaintEvent*) override {
    if (!striped_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(views::kRecordTableMargin, 0, std::max(0.0, width() - 2 * views::kRecordTableMargin), height());
    stripe_.paint(p, r, 12, views::DashboardColors::of(this).block.toQColor());
  }

 private:
  views::DashboardShapeFill stripe_;
  bool updateCells(const T& record) {
    // Columns without an `update` are left alone, since sameRowOf has already judged the rest of
    // the record to be the same. The refit follows a new text because its width may differ.
    const auto& full = shape_->full;
    for (std::size_t i = 0; i < full.size(); ++i)
      if (full[i].update) {
        if (!full[i].update(cells_->cell(i), record)) return false;
        cells_->refit(i);
      }
    return true;
  }
  void buildCells() {
    // Null on the first call, which comes from the constructor; delete accepts that. Later calls
    // drop the old cells before the new ones take their place.
    delete cells_;
    cells_ = new ui::TableCells(shape_->columns, shape_->widths, shape_->height, 8, shape_->cellsOf(record_), this);
    placeCells();
    cells_->show();
  }
  void placeCells() {
    cells_->setGeometry(
        QRectF(views::kRecordTableMargin, 0, std::max(0.0, width() - 2 * views::kRecordTableMargin), height())
            .toAlignedRect());
  }
  std::shared_ptr<const RowShape<T>> shape_;
  T record_;
  bool striped_;
  ui::TableCells* cells_ = nullptr;
};

// The table for one record type: the base class looks after the header, the widths and the sort,
// this one after the records and the list. `records_` is the full list, `rows_` the sorted part
// that is shown and `index_` the place of each key in it. takeRows replaces the last two together,
// because the list's callbacks read both and they must match.
template <class T>
class DashboardTable : public DashboardTableBase {
 public:
  using ColumnsOf = std::function<std::vector<FeedColumn<T>>(double width)>;
  DashboardTable(std::string key, state::Container& cells, double rowHeight, ColumnsOf columnsOf,
                 std::function<QWidget*(QWidget*, const T&)> resultCell = nullptr)
      : DashboardTableBase(std::move(key), cells, rowHeight), columnsOf_(std::move(columnsOf)),
        resultCell_(std::move(resultCell)) {}

  void setRecords(std::vector<T> records) { setRecords(std::make_shared<const std::vector<T>>(std::move(records))); }
  // `sorted`: the records' rows in a column sort made elsewhere, if any.
  void setRecords(std::shared_ptr<const std::vector<T>> records, ColumnSorted<T> sorted = {}) {
    // Null stands for no records. `sorted_` is replaced even by an empty value, so that rows
    // sorted for an earlier list are not kept alive here.
    records_ = records ? std::move(records) : std::make_shared<const std::vector<T>>();
    sorted_ = std::move(sorted);
    refreshRecords();
  }
  // The column sort as a job for a worker, giving what takeRows would.
  ColumnSortJob<T> columnSort() const {
    typename RecordSorter<T>::KeyOf keyOf = sortKey();
    if (!keyOf) return nullptr;
    // The job owns copies of the key function and the sort and does not capture the table, which
    // may be gone by the time a worker runs it. Its result names the sort and the records it was
    // made for; takeRows checks both before it uses the rows.
    return [keyOf = std::move(keyOf), sort = *sort_](std::shared_ptr<const std::vector<T>> records) {
      RecordSorter<T> sorter;
      auto rows = firstRows(*sorter.sort(records, keyOf, sort));
      auto index = indexOf(*rows);
      return ColumnSorted<T>{sort, std::move(records), std::move(rows), std::move(index)};
    };
  }
  std::size_t rowCount() const override { return rows_ ? rows_->size() : 0; }
  std::vector<std::string> rowIds() const override {
    std::vector<std::string> out;
    for (const T& r : rows()) out.push_back(rowIdOf(r));
    return out;
  }
  QWidget* rowWidget(std::size_t index) const override { return list_ ? list_->rowFor(index) : nullptr; }
  const std::vector<T>& rows() const {
    static const std::vector<T> none;
    return rows_ ? *rows_ : none;
  }

 protected:
  void refreshColumns(double width) override {
    full_ = columnsOf_(width);
    columns_.clear();
    // A fixed column is at least as wide as its title with the sort arrow
    // (any column may be sorted): the header shows whole words.
    for (auto& c : full_) {
      // With a title 50 wide, a column of 46 becomes max(46, 50 + 14) = 64. Flexible columns have
      // no width and are passed over.
      if (c.column.width)
        c.column.width = std::max(*c.column.width, views::recordHeaderWidth(this, c.column.title) + kSortArrowRoom);
      columns_.push_back(c.column);
    }
  }
  bool descendingFirst(std::size_t index) const override {
    return index < full_.size() && full_[index].descendingFirst;
  }
  QWidget* buildBody(double rowHeight) override {
    // Takes the rows before anything is built from them. With none, the null result makes showBody
    // put up the "no data" line, and the cleared `list_` keeps updateBody from working on an old
    // list.
    takeRows();
    list_ = nullptr;
    if (rows_->empty()) return nullptr;
    auto shape = std::make_shared<RowShape<T>>();
    shape->columns = columns_;
    shape->widths = widths_;
    shape->height = rowHeight;
    shape->full = full_;
    QPointer<QWidget> self(this);
    shape->cellsOf = [full = full_, resultCell = resultCell_, self](const T& r) {
      std::vector<QWidget*> cells;
      cells.reserve(full.size());
      for (const auto& c : full) cells.push_back(c.cell ? c.cell(r) : resultCell(self, r));
      return cells;
    };
    shape_ = shape;
    // The callbacks below read `rows_` and `index_` when they are called, not copies of them. That
    // lets updateBody swap both and tell the list no more than the new number of rows.
    ui::OrmellListView::Options o;
    o.itemCount = rows_->size();
    o.itemExtent = rowHeight;
    o.spacing = 0;
    o.estimatedExtent = 64;
    o.padding = ui::EdgeInsets{0, 2, 0, 0};
    // Only the rows in view are built: every poll updates each built row,
    // and rows built ahead off screen would cost that for nothing seen.
    o.cacheExtent = 0;
    // Rows follow their records' keys when the records change.
    o.keyOf = [this](std::size_t i) { return i < rowCount() ? qs(rowIdOf((*rows_)[i])) : QString(); };
    o.findChildIndexCallback = [this](const QString& key) -> std::optional<std::size_t> {
      const auto at = index_->find(key);
      if (at == index_->end()) return std::nullopt;
      return at->second;
    };
    o.itemBuilder = [this](std::size_t i, QWidget* recycled) -> QWidget* {
      // The cast relies on this builder making no other kind of widget. A recycled row may have
      // shown another record; showRecord finds out whether its cells can stay.
      if (auto* row = static_cast<DashboardRow<T>*>(recycled)) {
        row->showRecord((*rows_)[i], i % 2 == 1);
        return row;
      }
      return new DashboardRow<T>(shape_, (*rows_)[i], i % 2 == 1);
    };
    list_ = new ui::OrmellListView(o);
    return list_;
  }
  bool updateBody(const std::function<bool(std::size_t)>& fits) override {
    // Inside the list's own layout the change would wait: build instead.
    if (!list_ || list_->layingOut()) return false;
    // From here on, false sends showBody on to build a new body: for an empty table, which shows a
    // text and no list, and for a number of rows at which the fade would come or go. buildBody
    // then takes the rows again.
    takeRows();
    if (rows_->empty() || !fits(rows_->size())) return false;
    list_->itemsChanged(rows_->size());
    // The rows that stayed show their records' newest state.
    for (const auto& [item, row] : list_->sliver().liveRows())
      if (item < rows_->size()) static_cast<DashboardRow<T>*>(row)->showRecord((*rows_)[item], item % 2 == 1);
    return true;
  }

 private:
  // The shown rows: the records in the column's order, at most 100, and
  // where each key stands (the first of a key given twice).
  static std::shared_ptr<const std::vector<T>> firstRows(const std::vector<T>& sorted) {
    return std::make_shared<const std::vector<T>>(sorted.begin(),
                                                  sorted.begin() + std::min(sorted.size(), kDashboardTableRows));
  }
  static std::shared_ptr<const RowIndex> indexOf(const std::vector<T>& rows) {
    auto index = std::make_shared<RowIndex>();
    index->reserve(rows.size());
    // emplace() leaves a key that is already there alone, so a repeated key keeps its first place:
    // the keys a, b, a give a at 0 and b at 1.
    for (std::size_t i = 0; i < rows.size(); ++i) index->emplace(qs(rowIdOf(rows[i])), i);
    return index;
  }
  typename RecordSorter<T>::KeyOf sortKey() const {
    // The sort may name a column that the present width leaves out. A table sorted by "rule" at
    // 900 wide and narrowed to 700 finds no key here; `sort_` stays set, so the rule sort is back
    // once the column is.
    if (sort_)
      for (const auto& c : full_)
        if (c.column.id.toStdString() == sort_->columnId) return c.sortKey;
    return nullptr;
  }
  void takeRows() {
    if (!records_) records_ = std::make_shared<const std::vector<T>>();
    typename RecordSorter<T>::KeyOf keyOf = sortKey();
    // Moved out rather than overwritten, so that a worker can free them at the end.
    auto oldRows = std::move(rows_);
    auto oldIndex = std::move(index_);
    // Rows sorted on a worker count for the very list and sort they were made from. If a header
    // was pressed while the worker ran, the sorts differ and the loop sorts for itself.
    if (keyOf && sorted_.rows && sorted_.index && sorted_.records == records_ && sorted_.sort == *sort_) {
      rows_ = sorted_.rows;
      index_ = sorted_.index;
      // What the loop sorted last is an older list now.
      sorter_ = RecordSorter<T>();
    } else {
      auto sorted = sorter_.sort(records_, keyOf, sort_);
      // Counts a column sort done on the loop when the sorter gives another list than the last
      // time. The weak pointer allows that comparison without keeping the old list alive.
      if (keyOf && lastSorted_.lock() != sorted) ++loopSorts_;
      lastSorted_ = sorted;
      rows_ = firstRows(*sorted);
      index_ = indexOf(*rows_);
    }
    // A full table's rows no longer shown, with their keys, are freed off
    // the loop.
    if (oldRows && oldRows->size() >= kDashboardTableRows && (oldRows.use_count() == 1 || oldIndex.use_count() == 1))
      detach(runInWorker([rows = std::move(oldRows), index = std::move(oldIndex)]() mutable {
        rows.reset();
        index.reset();
      }));
  }

  ColumnsOf columnsOf_;
  std::function<QWidget*(QWidget*, const T&)> resultCell_;
  std::vector<FeedColumn<T>> full_;
  std::shared_ptr<const std::vector<T>> records_;
  ColumnSorted<T> sorted_;
  std::weak_ptr<const std::vector<T>> lastSorted_;
  std::shared_ptr<const std::vector<T>> rows_;
  std::shared_ptr<const RowIndex> index_ = std::make_shared<const RowIndex>();
  std::shared_ptr<const RowShape<T>> shape_;
  QPointer<ui::OrmellListView> list_;
  RecordSorter<T> sorter_;
};

}  // namespace

DashboardTableBase::DashboardTableBase(std::string tableKey, state::Container& cells, double rowHeight, QWidget* parent)
    : ui::View(parent), key_(std::move(tableKey)), cells_(cells), rowHeight_(rowHeight) {
  // The widths saved under this key are read once, at construction; a later change in the settings
  // does not reach a table that is already built.
  user_ = dashboardColumnWidths(savedColumnWidths(cells_.read(state::appSettingProvider), key_));
}

void DashboardTableBase::tapHeader(std::size_t index) {
  if (index >= columns_.size()) return;
  // Columns of figures and times are marked descending first, so that the first press can bring
  // the largest or newest to the top; text columns are not.
  sort_ = nextRecordSort(sort_, columns_[index].id.toStdString(), descendingFirst(index));
  // The header stays: this may run inside its own press.
  if (header_) header_->setSort(sort_);
  rebuildBody();
}

void DashboardTableBase::setWidthsInPlace() {
  // The widths set by the user stay apart in `user_`; the shown `widths_` are worked out from them
  // for the table's present width, less the margins on both sides.
  widths_ = views::recordTableWidths(columns_, user_, std::max(0.0, width() - 2 * views::kRecordTableMargin));
  // In place, so that a running drag keeps its handle.
  if (header_) header_->setWidths(widths_);
  rebuildBody();
}

void DashboardTableBase::resizeColumn(int index, double delta) {
  if (columns_.empty()) return;
  // In a right-to-left layout the columns run the other way, so a drag by 10 counts as -10.
  const double d = layoutDirection() == Qt::RightToLeft ? -delta : delta;
  ui::TableUserWidths user(user_.begin(), user_.end());
  const ui::TableUserWidths next = ui::resizedTableColumns(columns_, widths_, user, index, d);
  RecordColumnWidths widths(next.begin(), next.end());
  // A step that changes no width, as can happen when a column is at its limit, does not rebuild
  // the body.
  if (widths == user_) return;
  user_ = std::move(widths);
  setWidthsInPlace();
}

void DashboardTableBase::saveWidths() {
  // Called when a drag ends and on a reset, not at each step of a drag, so the settings are not
  // written while the pointer moves.
  const std::string key = key_;
  const RecordColumnWidths widths = user_;
  cells_.notifier(state::appSettingProvider).update([&](const AppSettingProps& props) {
    return withColumnWidths(props, key, widths);
  });
}

QSizeF DashboardTableBase::measure(const ui::BoxConstraints& c) const {
  // The scaled header of 32 and three rows. `rowHeight_` already has the scale in it: a height of
  // 34 at scale 1 gives 32 + 102 = 134.
  const double h = 32 * views::DashboardDensityScope::scaleOf(const_cast<DashboardTableBase*>(this)) + 3 * rowHeight_;
  return c.constrain(QSizeF(c.maxWidth, h));
}

void DashboardTableBase::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // Another width may bring or drop columns, so it calls for a new header as well. A change of
  // height alone matters to the body and its fade, and the header stays.
  if (width() != builtWidth_ || !header_)
    rebuild();
  else
    rebuildBody();
}

void DashboardTableBase::rebuild() {
  const double w = width();
  // Before the first layout there is no width to divide. `header_` stays null then, and the resize
  // that brings a width builds the table.
  if (w <= 0) return;
  builtWidth_ = width();
  const double headerHeight = 32 * views::DashboardDensityScope::scaleOf(this);
  refreshColumns(w);
  widths_ = views::recordTableWidths(columns_, user_, std::max(0.0, w - 2 * views::kRecordTableMargin));
  // Deleting the box takes the header inside it along, so both pointers are cleared.
  delete headerBox_;
  headerBox_ = nullptr;
  header_ = nullptr;
  views::RecordHeaderArgs h;
  h.columns = columns_;
  h.widths = widths_;
  h.sort = sort_;
  h.onSort = [this](std::size_t i) { tapHeader(i); };
  h.resize.onResize = [this](int index, double delta) { resizeColumn(index, delta); };
  h.resize.onResizeEnd = [this] { saveWidths(); };
  // Clearing `user_` before the widths are worked out gives the columns their own widths again;
  // saving afterwards stores the empty set, so the reset also holds for the next table with this
  // key.
  h.resize.onReset = [this] {
    user_.clear();
    setWidthsInPlace();
    saveWidths();
  };
  header_ = new views::RecordTableHeader(std::move(h));
  auto* backdrop = new FillBox(header_);
  backdrop->setParent(this);
  backdrop->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(std::ceil(headerHeight)));
  backdrop->show();
  headerBox_ = backdrop;
  rebuildBody();
}

void DashboardTableBase::refreshRecords() {
  // Without a header the columns have not been worked out yet, so new records call for a full
  // build, which itself waits for a width. Otherwise the rows are kept where they can be.
  if (!header_)
    rebuild();
  else
    showBody(true);
}

void DashboardTableBase::rebuildBody() { showBody(false); }

void DashboardTableBase::showBody(bool keepRows) {
  const double w = width();
  if (w <= 0 || !header_) return;
  const double headerHeight = 32 * views::DashboardDensityScope::scaleOf(this);
  const double bodyHeight = std::max(0.0, height() - std::ceil(headerHeight));
  const auto fits = [this, bodyHeight](std::size_t rows) {
    // The 2 is the list's padding. In a body 200 high with rows of 34, five rows take 172 and fit,
    // while six take 206 and need the fade. Going from five to six therefore cannot keep the body,
    // which was built without a fade.
    return (double(rows) * rowHeight_ + 2 > bodyHeight) == fades_;
  };
  if (keepRows && body_ && updateBody(fits)) return;
  delete body_;
  body_ = nullptr;
  QWidget* list = buildBody(rowHeight_);
  if (!list) {
    auto* empty =
        liveLine(currentAppLocalizations().noData(), [](QWidget* c) { return views::DashboardText::label(c); });
    auto* box = new DashboardFlex(FlexAxis::column, 0, FlexCross::center);
    box->setCenterMain(true);
    box->setPadding(QMarginsF(0, 0, 0, 24));
    box->add(empty);
    body_ = box;
    fades_ = false;
  } else {
    // Asked after buildBody, because that call has taken the rows which rowCount() counts.
    fades_ = double(rowCount()) * rowHeight_ + 2 > bodyHeight;
    body_ = fades_ ? new views::DashboardFadeOut(list) : list;
  }
  body_->setParent(this);
  body_->setGeometry(QRectF(0, std::ceil(headerHeight), w, bodyHeight).toAlignedRect());
  body_->show();
}

// ---- card ----------------------------------------------------------------------------------------

ConnectionsTableCard::ConnectionsTableCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // The sink's functions look at `feed_` when they are called, so one polling serves the three
  // tabs: it reads the full list on the connections tab and just the number on the other two.
  ConnectionsPolling::ListSink sink;
  sink.wantsList = [this] { return feed_ == DashboardFeed::connections; };
  sink.hasList = [this] { return list_ && !list_->empty(); };
  sink.columnSort = [this]() -> ColumnSortJob<TrackerInfo> {
    // The cast holds for a table of connections alone, so a missing table or one built for another
    // feed gives no job, and the rows then come in the poll's order.
    if (feed_ != DashboardFeed::connections || !table_ || table_->tableKey() != dashboardTableKey(feed_)) return nullptr;
    return static_cast<DashboardTable<TrackerInfo>*>(table_)->columnSort();
  };
  sink.apply = [this](std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                      ColumnSorted<TrackerInfo> rows) { applyList(std::move(list), tcp, udp, std::move(rows)); };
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
  watching_ = true;
  build();
  connections_->polling().startPolling();
}

ConnectionsTableCard::~ConnectionsTableCard() {
  // The timer and the polling go before the other members, because both call back into this card.
  if (copyTimer_) scheduler().cancelTimer(*copyTimer_);
  connections_.reset();
}

void ConnectionsTableCard::takeSnapshot() {
  if (feed_ == DashboardFeed::dns) {
    const auto list = services_.cells.read(state::dnsQueriesProvider).list();
    // The buffers are read from the back, so the last record comes first in the copy: a, b, c
    // becomes c, b, a. The connections need no copy here, as the polling brings them.
    dns_.assign(list->rbegin(), list->rend());
  } else if (feed_ == DashboardFeed::requests) {
    const auto list = services_.cells.read(state::requestsProvider).list();
    requests_.assign(list->rbegin(), list->rend());
  }
}

void ConnectionsTableCard::scheduleSnapshot(DashboardFeed feed) {
  // Records that arrive while the timer runs are covered by its copy, so a burst costs one copy in
  // 300 ms. News of a feed that is not shown is passed over, because select() takes a fresh copy
  // when that tab is opened.
  if (feed != feed_ || copyTimer_) return;
  copyTimer_ = scheduler().startTimer(Duration(300), tasks_.guard([this] {
    // Cleared before the update goes to the hold, so that records arriving while the update is
    // held back can start the next timer.
    copyTimer_.reset();
    connections_->hold().updateWhenRouteSettled([this] {
      takeSnapshot();
      buildTable();
    });
  }));
}

void ConnectionsTableCard::select(DashboardFeed feed) {
  if (feed == feed_) return;
  feed_ = feed;
  if (feed_ != DashboardFeed::connections) {
    // The list is let go together with its tab. Coming back, the table is empty until the next
    // poll brings a list.
    list_.reset();
    tcp_ = udp_ = 0;
  }
  takeSnapshot();
  // A segment's position stands for the value of its DashboardFeed, so build() must add the tabs
  // in the order of the enum.
  for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(static_cast<int>(i) == int(feed_));
  buildTable();
  refreshChips();
  if (feed_ == DashboardFeed::connections) {
    // From here on wantsList() is true and the interval is 1000 ms instead of 2000 ms; the polling
    // starts over to take up both.
    connections_->polling().stopPolling();
    connections_->polling().startPolling();
  }
}

const std::vector<TrackerInfo>& ConnectionsTableCard::connectionList() const {
  static const std::vector<TrackerInfo> none;
  return list_ ? *list_ : none;
}

void ConnectionsTableCard::applyList(std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                                     ColumnSorted<TrackerInfo> rows) {
  // The polling sends null when the core is not connected. With an empty list in its place
  // hasList() answers no, so the clearing is not repeated at the next poll.
  if (!list) list = std::make_shared<const std::vector<TrackerInfo>>();
  // The old list is kept aside until buildTable has given the table the new one. Before that the
  // table still holds it too, and the use count below could not tell that this is the last holder.
  auto old = std::exchange(list_, std::move(list));
  tcp_ = tcp;
  udp_ = udp;
  // An update that was held back may arrive after the tab has changed. The table on show then
  // belongs to another feed and is left alone.
  if (feed_ == DashboardFeed::connections) buildTable(std::move(rows));
  refreshChips();
  // Thousands of connections no longer shown are freed off the loop.
  if (old && old.use_count() == 1 && old->size() >= kSortConnectionsOffLoopFrom)
    detach(runInWorker([old = std::move(old)]() mutable { old.reset(); }));
}

bool ConnectionsTableCard::chipsShown() const { return tcpChip_ != nullptr; }

void ConnectionsTableCard::refreshChips() {
  if (!chips_) return;
  // The chips need connections to count and a header that is wide enough. They are made when both
  // hold for the first time, get new texts in place after that, and are dropped when either no
  // longer holds.
  const bool show = feed_ == DashboardFeed::connections && list_ && !list_->empty() && header_ &&
                    header_->width() >= kConnectionChipsFrom;
  auto* box = static_cast<FillBox*>(chips_);
  if (!show) {
    if (tcpChip_) box->setChild(nullptr);
    // Both pointers are cleared together with the child, because a set `tcpChip_` stands for "the
    // chips are shown" below and in chipsShown().
    tcpChip_ = udpChip_ = nullptr;
    return;
  }
  const QString tcp = QStringLiteral("TCP ") + QString::number(tcp_);
  const QString udp = QStringLiteral("UDP ") + QString::number(udp_);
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
  // This deletes the whole tree under the card, so the pointers into it are cleared or set anew
  // below before they are used. The new table starts without a column sort, while its widths come
  // back from the settings.
  delete card_;
  table_ = nullptr;
  segments_.clear();
  builtDensity_ = views::DashboardDensityScope::of(this);
  // Keeps the looks this card is built from, next to the density above; dependenciesChanged
  // compares both to decide whether to build again.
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
    // The button passes in its text colour. Each call makes a new count view, and a
    // ConnectionCountView that has been replaced drops out of the polling's listeners through
    // their weak pointer.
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
  // The card's padding already puts this column `left` in from the edge, and the tabs belong at
  // `inset`, so the difference is added on both sides: with 8 and 12 the tabs get 4 more.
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
  card_->show();
  // These two come last because they fill `tableBox_` and `chips_` and read `header_`, which are
  // set above.
  buildTable();
  refreshChips();
}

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
  // Another feed needs a new table, as the columns and possibly the record type differ. A column
  // sort is not carried over from the table before.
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
    auto* table = new DashboardTable<TrackerInfo>(dashboardTableKey(feed_), services_.cells, rowHeight,
                                                  [](double w) { return dashboardConnectionColumns(w); });
    // `rows` is not passed on here: a new table has no column sort yet that they could match.
    table->setRecords(list_);
    table_ = table;
  }
  box->setChild(table_);
}

QSizeF ConnectionsTableCard::measure(const ui::BoxConstraints& c) const {
  const double min = connectionsTableMinHeight(views::DashboardDensityScope::of(const_cast<ConnectionsTableCard*>(this)),
                                               views::DashboardDensityScope::scaleOf(const_cast<ConnectionsTableCard*>(this)));
  // The minimum is often below 360, and then 360 applies: with an inset of 12, a compact card at
  // scale 1 needs 12 + 32 + 12 + 128 = 184.
  return c.constrain(QSizeF(c.maxWidth, std::max(min, 360.0)));
}

void ConnectionsTableCard::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  card_->setGeometry(rect());
  // Comes after the new geometry, because whether the chips show depends on the header's width.
  refreshChips();
}

void ConnectionsTableCard::dependenciesChanged() {
  // Density and looks are built into the tree as set sizes and colours, so a change of either
  // needs a full build. Anything else is left to the child views, which follow by themselves.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) {
    build();
    card_->setGeometry(rect());
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
