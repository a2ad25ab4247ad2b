/*
 * Builds the DNS query log page: a sortable table when there is room, cards otherwise, a detail
 * sheet for one query, and an action that clears the DNS cache. Records run one way: the
 * provider's buffer is snapshotted into list_, searched, narrowed by filters_, and handed to
 * frame_, which calls bodyFor for the widget to show. Changes to the list, the filters or the
 * option keywords come back through apply, which recomputes the shown records and the app bar
 * together. The live wiring holds the scroll controller and the follow-the-end state that both
 * list forms share.
 */
#include "app/pages/records/dns_queries_view.h"

#include "app/views/detail_column.h"

#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/core/core_method.h"
#include "app/pages/records/record_page.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/detail_row.h"
#include "app/views/dns_result_texts.h"
#include "app/views/record_page_parts.h"
#include "app/views/record_table.h"
#include "app/views/record_views.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

// Texts come from the localizations in force at the context, with the application's current ones
// when the context has none, so callers need no null check.
const AppLocalizations& dnsTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

QString dnsQ(const std::string& s) { return QString::fromStdString(s); }
QString delayText(const DnsQuery& d) { return QString::number(d.delay) + QStringLiteral(" ms"); }
QString lower(const std::string& s) { return dnsQ(s).toLower(); }

// A chip that adds its filter to the page.
class DnsChip : public views::RecordLabel {
 public:
  // The filter is captured by value because the tap comes long after the caller's temporary is
  // gone. The chip passes itself as the context, and the scope the page places on its body turns
  // the request into filters_.add.
  DnsChip(const RecordFilter& filter, RecordTone tone)
      : views::RecordLabel(dnsQ(filter.value), tone, [this, filter] { views::RecordFilterScope::add(this, filter); }) {}
};

// Only a response code gets the error tone; the other filter kinds stay neutral.
RecordTone toneOf(const RecordFilter& f) { return f.kind == RecordFacetKind::rcode ? RecordTone::error : RecordTone::neutral; }

// The result cell: the chips of the result filters but the initiator's,
// then the summary (in the error colour for a failed query).
QWidget* dnsResult(const DnsQuery& d) {
  // Table rows have a fixed height, so the chips and the summary are held to a single line here,
  // unlike the card, where they may wrap.
  auto* wrap = new views::RecordWrap(6, 2);
  wrap->setSingleLine(true);
  // The initiator is left out because the table gives it a column of its own; the card has no such
  // column and shows it among its chips.
  for (const auto& f : resultFilters(d))
    if (f.kind != RecordFacetKind::initiator) wrap->add(new DnsChip(f, toneOf(f)));
  const std::string summary = d.summary();
  if (!summary.empty()) {
    // Taken by value: the style function is kept by the text widget and may run after the
    // reference d has ended.
    const bool failed = d.isFailed();
    wrap->add(new views::RecordLineText(dnsQ(summary), [failed](QWidget* c) {
      ui::TextStyle s = ui::toTabular(ui::textStyleOf(c, ui::AppTextStyle::subheadline));
      // The height is a ratio of the font size, so the product stays 20 whatever the size: at 16
      // it is 20 / 16 = 1.25. Without a font size there is nothing to divide by, and the style
      // keeps its own height.
      if (s.fontSize) s.height = 20.0 / *s.fontSize;
      const ui::ColorSchemePtr scheme = ui::colorScheme(c);
      s.color = failed ? scheme->error : scheme->onSurfaceVariant;
      return s;
    }));
  }
  return wrap;
}

}  // namespace

// The stored time is either a UTC instant or a wall-clock reading encoded as if it were UTC, and
// the utc flag tells which. In a zone two hours ahead, a stored 12:00 shows as 14:00 with the flag
// set and as 12:00 without it. Microseconds are cut to milliseconds, which the second-resolution
// formats below never show.
QDateTime dnsLocalTime(const DnsQuery& query) {
  const qint64 ms = query.time.micros / 1000;
  if (query.time.utc) return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  // The date and time are relabelled as local and not converted; calling toLocalTime here would
  // add the zone's offset to a reading that already contains it.
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

QString dnsFullTime(const DnsQuery& query) { return dnsLocalTime(query).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString dnsTimeOfDay(const DnsQuery& query) { return dnsLocalTime(query).toString(QStringLiteral("HH:mm:ss")); }

// Each column pairs a header and width with a cell builder and a sort key. The keys come from the
// raw record, not the cell's text, so times and delays sort as numbers: 90 ms comes before 1000
// ms, which as text would be the other way round.
std::vector<views::RecordColumn<DnsQueryPtr>> dnsQueryColumns(QWidget* context, bool wide) {
  const AppLocalizations& t = dnsTexts(context);
  using Col = views::RecordColumn<DnsQueryPtr>;
  // A fixed column has a width and a flex of 0; the flex helper below does the reverse, with no
  // width and a share of the room left. Of the flexible columns, domain takes 1.3 parts to the
  // result's 1 and the upstream's 0.8.
  auto fixed = [](const char* id, QString title, double w, bool end = false) {
    return ui::TableColumn{QString::fromLatin1(id), std::move(title), w, 0, end};
  };
  auto flex = [](const char* id, QString title, double f) {
    return ui::TableColumn{QString::fromLatin1(id), std::move(title), std::nullopt, f, false};
  };
  // Fixed widths, or what their figures need at the text size in force.
  auto atLeast = [context](double w, const QString& sample) {
    return std::max(w, views::recordCellWidth(context, sample));
  };
  auto titled = [context](double w, const QString& title) {
    return std::max(w, views::recordHeaderWidth(context, title));
  };
  // Chips shown whole: the common record types, every initiator's label in
  // the language in force.
  auto chipped = [context](double w, const std::vector<QString>& labels) {
    // Chips can only be measured inside a measure scope; outside one the floor is used unchanged.
    if (!ui::MeasureScope::nearest(context)) return w;
    for (const QString& label : labels)
      w = std::max(w, std::ceil(ui::TonalChip::widthOf(context, label)) + 2 * views::kRecordCellPadding);
    return w;
  };
  std::vector<QString> initiators;
  for (DnsQueryInitiator i : {DnsQueryInitiator::app, DnsQueryInitiator::rule, DnsQueryInitiator::direct,
                              DnsQueryInitiator::proxy, DnsQueryInitiator::other})
    initiators.push_back(dnsQ(initiatorLabel(i)));
  std::vector<Col> out;
  out.push_back(Col{fixed("time", t.time(), atLeast(80, QStringLiteral("00:00:00"))),
                    [](const DnsQueryPtr& d) { return views::recordCellText(dnsTimeOfDay(*d), true); },
                    [](const DnsQueryPtr& d) { return RecordSortKey(double(d->time.micros)); }, true});
  out.push_back(Col{flex("domain", t.domain(), 1.3), [](const DnsQueryPtr& d) { return views::recordCellText(dnsQ(d->domain)); },
                    [](const DnsQueryPtr& d) { return RecordSortKey(lower(d->domain).toStdString()); }, false});
  out.push_back(Col{fixed("type", t.ipType(), chipped(titled(72, t.ipType()), {QStringLiteral("HTTPS"), QStringLiteral("CNAME"), QStringLiteral("AAAA")})),
                    [](const DnsQueryPtr& d) { return static_cast<QWidget*>(new DnsChip({RecordFacetKind::type, d->type}, RecordTone::neutral)); },
                    [](const DnsQueryPtr& d) { return RecordSortKey(d->type); }, false});
  out.push_back(Col{fixed("initiator", t.initiatorShort(), chipped(titled(72, t.initiatorShort()), initiators)),
                    [](const DnsQueryPtr& d) -> QWidget* {
                      // A query without an initiator gets an empty cell instead of an empty chip,
                      // and its sort key is the empty string, which groups such rows together.
                      if (!d->initiator) return views::recordCellText({});
                      return new DnsChip({RecordFacetKind::initiator, initiatorLabel(*d->initiator)}, RecordTone::neutral);
                    },
                    [](const DnsQueryPtr& d) {
                      return RecordSortKey(d->initiator ? initiatorLabel(*d->initiator) : std::string());
                    },
                    false});
  out.push_back(Col{flex("result", t.result(), 1), [](const DnsQueryPtr& d) { return dnsResult(*d); },
                    [](const DnsQueryPtr& d) { return RecordSortKey(lower(d->summary()).toStdString()); }, false});
  if (wide)
    out.push_back(Col{flex("upstream", t.source(), 0.8),
                      [](const DnsQueryPtr& d) { return views::recordCellText(dnsQ(d->upstream), true); },
                      [](const DnsQueryPtr& d) { return RecordSortKey(lower(d->upstream).toStdString()); }, false});
  out.push_back(Col{fixed("elapsed", t.elapsed(), atLeast(76, QStringLiteral("00000 ms")), true),
                    [](const DnsQueryPtr& d) { return views::recordCellText(delayText(*d), true, Qt::AlignRight); },
                    [](const DnsQueryPtr& d) { return RecordSortKey(double(d->delay)); }, true});
  return out;
}

// --- card ----------------------------------------------------------------------

DnsQueryItem::DnsQueryItem(DnsQueryPtr query, std::function<void()> onTap, QWidget* parent) : SingleChildView(parent) {
  const DnsQuery& d = *query;
  auto* header = new views::RecordHeader(
      {views::recordTimestamp(dnsFullTime(d)), new DnsChip({RecordFacetKind::type, d.type}, RecordTone::neutral)},
      delayText(d));
  auto* column = new views::RecordWrap(0, 4);
  column->add(new views::RecordLineText(dnsQ(d.domain), [](QWidget* c) { return views::RecordTextStyles::of(c).emphasised; }));
  const std::string summary = d.summary();
  if (!summary.empty()) {
    const bool failed = d.isFailed();
    column->add(new views::RecordLineText(
                    dnsQ(summary),
                    [failed](QWidget* c) {
                      ui::TextStyle s = views::RecordTextStyles::of(c).secondary;
                      if (failed) s.color = ui::colorScheme(c)->error;
                      return s;
                    },
                    Qt::AlignLeft, 2),
                1e6);  // a line of its own
  }
  auto* chips = new views::RecordWrap(6, 4);
  // No filter is skipped here, so the initiator appears as a chip too.
  for (const auto& f : resultFilters(d)) chips->add(new DnsChip(f, toneOf(f)));
  if (!d.upstream.empty())
    chips->add(new views::RecordLineText(dnsQ(d.upstream), [](QWidget* c) { return views::RecordTextStyles::of(c).secondary; }));
  if (chips->count()) column->add(chips, 1e6);
  setChild(new views::RecordListItem(header, column, std::move(onTap), this));
}

// --- detail --------------------------------------------------------------------

namespace {

// The error of a query: tapping copies it.
class ErrorRow : public ui::SingleChildView {
 public:
  // The text goes in twice: once as the coloured line and once as the row's own value. The label
  // is empty because the group's title already names it.
  explicit ErrorRow(QString error) : error_(std::move(error)) {
    setChild(new views::DetailRow(QString(), new views::RecordLineText(error_, [](QWidget* c) {
      ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::subheadline);
      s.color = ui::colorScheme(c)->error;
      return s;
    }, Qt::AlignLeft, 6), error_));
  }

 private:
  QString error_;
};

QWidget* valueText(const QString& v) { return new ui::RowText(v, 2); }

}  // namespace

// Builds the sheet's content from a query that only has to live for the call: the texts are
// converted to QString as the rows are made. The error and answer groups are added only when they
// have content, so no title stands over an empty group.
QWidget* dnsQueryDetailView(const DnsQuery& d, const AppLocalizations& t) {
  auto* column = new views::DetailColumn();
  std::vector<QWidget*> basic;
  auto pair = [&](const QString& label, const QString& value) {
    // A field the core left empty gets no row at all. The cache and delay rows always appear,
    // because "no" and "0 ms" are values too.
    if (value.isEmpty()) return;
    basic.push_back(new views::DetailRow(label, valueText(value), value));
  };
  pair(t.time(), dnsFullTime(d));
  pair(t.domain(), dnsQ(d.domain));
  pair(t.recordType(), dnsQ(d.type));
  if (d.initiator) pair(t.initiator(), dnsQ(initiatorLabel(*d.initiator)));
  pair(t.source(), dnsQ(d.upstream));
  pair(t.cache(), d.cached ? t.yes() : t.no());
  pair(t.responseCode(), dnsQ(d.rcode));
  pair(t.delay(), delayText(d));
  column->addTitle(t.basicInfo());
  column->addGroup(basic);
  if (!d.error.empty()) {
    column->addTitle(t.error());
    column->addGroup({new ErrorRow(dnsQ(d.error))});
  }
  if (!d.answers.empty()) {
    column->addTitle(t.answers());
    std::vector<QWidget*> rows;
    for (const auto& a : d.answers) rows.push_back(new views::DetailRow(dnsQ(a), nullptr, dnsQ(a)));
    column->addGroup(rows);
  }
  return column;
}

// --- page ----------------------------------------------------------------------

namespace {

// Reached only while the page lives: its scope ends the wait otherwise.
Task<void> runClearDnsCache(CoreQueriesAction core, DialogService* dialogs, QString done) {
  auto clearing = core.clearDnsCache();
  co_await clearing;
  // The dialog service is optional; without it the clear still runs, silently.
  if (dialogs) dialogs->showBanner(done, BannerLevel::success);
}

}  // namespace

// Construction order matters. The wiring comes before the frame because bodyFor reads it, the
// frame before the body that holds it, and the listeners after all three because apply uses each
// of them. The first records are loaded last, and the closing apply shows them.
DnsQueriesView::DnsQueriesView(const views::AppServices& services, ui::ScrollController* controller, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent),
      cells_(&services.cells),
      dialogs_(services.dialogService),
      filters_(sharedRecordFacets(dnsQueryFacets())),
      bindings_(services.cells) {
  views::LiveRecordWiring::Options w;
  w.controller = controller;
  // The wiring asks the list whether to follow, so the flag lives in one place and apply hands it
  // back through setFollowing.
  w.following = [this] { return list_.state().autoScrollToEnd; };
  w.onLeaveEnd = [this] { list_.setAutoScrollToEnd(false); };
  w.onReachEnd = [this] {
    // Following resumes from the buffer as it is now, not from the records held while the reader
    // was away from the end, and the filters are then offered the facets of the refreshed records.
    list_.resumeAutoScrollToEnd(snapshots_.of(cells_->read(state::dnsQueriesProvider)));
    filters_.offer(*list_.records());
  };
  w.refresh = [this] { refresh(); };
  w.tag = FunctionTag::dnsQueries;
  wiring_ = new views::LiveRecordWiring(this, std::move(w));

  frame_ = new views::RecordTableFrame<DnsQueryPtr>(
      "dns", cells_, true,
      [this](double width) { return dnsQueryColumns(this, width >= kDnsSourceColumnFrom); },
      [this](const views::RecordTable<DnsQueryPtr>* table, const std::shared_ptr<const std::vector<DnsQueryPtr>>& records) {
        return bodyFor(table, records);
      });
  body_ = new RecordPageBody(frame_, views::NullStatusIllustration::dns,
                             dnsTexts(this).noDnsQueriesYet());
  views::RecordFilterScope::place(body_, [this](const RecordFilter& f) { filters_.add(f); });

  list_.addListener([this] { apply(); }, this);
  filters_.addListener([this] { apply(); }, this);
  filters_.optionKeywords().addListener([this] { apply(); }, this);

  list_.setDnsQueries(snapshots_.of(cells_->read(state::dnsQueriesProvider)));
  filters_.offer(*list_.records());
  // A change of the buffer goes to the wiring and not straight to refresh, which leaves the wiring
  // to decide when the list takes a new snapshot.
  bindings_.watch(state::dnsQueriesProvider, [this](const FixedList<DnsQuery>&) { wiring_->bufferChanged(); });
  rebuildArgs();
  apply();
}

DnsQueriesView::~DnsQueriesView() = default;

// The hint closure is stored in the list's view, while the list is deleted whenever the page
// changes form; the QPointer lets it notice that before it touches the raw pointer.
void DnsQueriesView::addScrubHint(views::RecordFeedList<DnsQueryPtr>* list) {
  // The thumb's hint: the full time of the query at its place.
  QPointer<QWidget> alive(list);
  list->view()->setScrubHint([list, alive](double t) -> QString {
    // The records as the list shows them (sorted, when a column sorts).
    if (!alive || !list->records() || list->records()->empty()) return {};
    const auto& shown = *list->records();
    // The thumb's place is clamped to 0..1 and scaled to the last index, so the result stays in
    // range. With 11 records, 0.5 gives 0.5 * 10 = 5, the middle one, and 1.0 gives 10, the last.
    const auto i = static_cast<std::size_t>(std::lround(std::clamp(t, 0.0, 1.0) * double(shown.size() - 1)));
    return dnsFullTime(*shown[i]);
  });
}

// Called by the frame with a table when columns fit and with null for cards. A list is built the
// first time its form is needed and then reused for new records; changing form deletes the other
// list, so at most one of rows_ and cards_ remains on return.
QWidget* DnsQueriesView::bodyFor(const views::RecordTable<DnsQueryPtr>* table,
                                 const std::shared_ptr<const std::vector<DnsQueryPtr>>& records) {
  views::RecordFeedOptions o;
  o.controller = wiring_->controller();
  o.physics = wiring_->physics();
  o.following = wiring_->following();
  // Table rows run to the side edges, cards keep 16 on each side. The bottom adds the window's
  // inset to 16, so an inset of 34 leaves 50 under the last record.
  o.padding = ui::EdgeInsets{table ? 0.0 : 16.0, table ? 4.0 : 8.0, table ? 0.0 : 16.0, ui::bottomInset(this) + 16};
  if (table) {
    if (!rows_) {
      o.spacing = 0;
      o.estimatedExtent = table->rowHeight;
      rows_ = new views::RecordFeedList<DnsQueryPtr>(
          views::identityKey<DnsQueryPtr>,
          [this](const DnsQueryPtr& d, bool striped, std::function<DnsQueryPtr()>) -> QWidget* {
            // The table is read from the frame each time a row is built, not captured, because the
            // pointer passed to bodyFor belongs to that one call and widths may have changed
            // since. Without a table there is nothing to lay out, so an empty widget stands in.
            if (!frame_ || !frame_->table()) return new QWidget();
            const auto& t = *frame_->table();
            return new views::RecordTableRow(t.tableColumns, t.widths, t.rowHeight, t.cellsOf(d), striped,
                                             [this, d] { showDetail(*d); });
          },
          std::move(o));
      // A query never changes; its stripe follows its place (a sort moves it).
      rows_->setRowUpdater([](QWidget* row, const DnsQueryPtr&, bool striped) {
        auto* r = dynamic_cast<views::RecordTableRow*>(row);
        if (r) r->setStriped(striped);
        return r != nullptr;
      });
      // Attached only on creation: the list is new after each change of form, and the wiring must
      // then watch the new view.
      wiring_->attach(rows_, rows_->view());
      addScrubHint(rows_);
    }
    // New columns build the rows again; a drag's widths reach them in place.
    const bool changed = rowsColumns_ != table->tableColumns;
    rowsColumns_ = table->tableColumns;
    // One form at a time: the other goes with its rows.
    delete cards_;
    // The null is what makes the cards branch build a new list when the page next turns narrow.
    cards_ = nullptr;
    rows_->view()->setController(wiring_->controller());
    rows_->setPadding(o.padding);
    rows_->setRecords(records, changed);
    return rows_;
  }
  if (!cards_) {
    o.spacing = 8;
    o.estimatedExtent = 100;
    cards_ = new views::RecordFeedList<DnsQueryPtr>(
        views::identityKey<DnsQueryPtr>,
        [this](const DnsQueryPtr& d, bool, std::function<DnsQueryPtr()>) -> QWidget* {
          return new DnsQueryItem(d, [this, d] { showDetail(*d); });
        },
        std::move(o));
    wiring_->attach(cards_, cards_->view());
    addScrubHint(cards_);
  }
  // The table list goes once the cards are in place; clearing the pointer makes the next table
  // form start afresh. Deleting null does nothing, so repeated calls in card form are harmless.
  delete rows_;
  rows_ = nullptr;
  cards_->view()->setController(wiring_->controller());
  cards_->setPadding(o.padding);
  cards_->setRecords(records);
  return cards_;
}

void DnsQueriesView::refresh() {
  list_.setDnsQueries(snapshots_.of(cells_->read(state::dnsQueriesProvider)));
  filters_.offer(*list_.records());
}

// The one place where the shown records are computed: search first, then filters. It is called for
// record, filter and dependency changes alike, so it must stay cheap to repeat and must not itself
// change list_ or filters_ in a way that notifies.
void DnsQueriesView::apply() {
  shown_ = filters_.apply(list_.searched([](const DnsQueryPtr& d) {
    std::string text;
    for (const auto& f : dnsQuerySearchFields(*d)) {
      // The newline keeps fields apart: "ab" and "cd" become "ab\ncd", so a search for "bc" does
      // not match across the border. The text is lower-cased through QString, which handles
      // letters outside ASCII as well.
      if (!text.empty()) text += '\n';
      text += f;
    }
    return QString::fromStdString(text).toLower().toStdString();
  }));
  frame_->setRecords(shown_);
  // The second flag tells an empty log from a search or filter that matched nothing.
  body_->show(shown_->empty(), list_.state().isSearching() || filters_.isFiltering());
  const bool wide = views::recordLayoutIsWide(this);
  // A wide layout lists the keywords on offer, a narrow one only those in use.
  body_->setKeywords(wide ? filters_.optionKeywords().value() : filters_.activeKeywords().value());
  wiring_->setFollowing(list_.state().autoScrollToEnd);
  // The filter menu depends on the filters and on the width, both of which may have changed on the
  // way here.
  rebuildArgs();
}

void DnsQueriesView::rebuildArgs() {
  const AppLocalizations& t = dnsTexts(this);
  views::ScaffoldArgs a;
  a.title = t.dnsQueries();
  a.body = body_;
  ui::IconButtonData clear;
  clear.glyph = views::RecordGlyphs::broom();
  clear.tooltip = t.clearDnsCache();
  clear.onPressed = [this] { clearDnsCache(); };
  a.actions = {clear};
  a.menuItems = views::recordFilterMenuItems(filters_, views::recordLayoutIsWide(this), t);
  a.searchState = views::AppBarSearchState{[this](const QString& text) { list_.search(text.toStdString()); },
                                           std::nullopt};
  // Apply runs for each batch of queries, so the arguments are set again only when something
  // visible differs. The callbacks cannot be compared and need not be, as they capture only the
  // page. The action count covers the first call, when no action has been set yet.
  const auto& now = args();
  if (now.body == a.body && now.title == a.title && now.menuItems == a.menuItems && now.actions.size() == 1) return;
  setArgs(std::move(a));
}

void DnsQueriesView::showDetail(const DnsQuery& query) {
  // The sheet's builder keeps its own copy, because the record may leave the buffer, and its row
  // with it, while the sheet is open.
  const DnsQuery copy = query;
  detach(views::showRecordDetailSheet(this, [copy](views::DetailShown shown) -> QWidget* {
    views::ScaffoldArgs a;
    // A function and not a fixed string, so the title can be read again in the language then in
    // force.
    a.titleText = [] { return currentAppLocalizations().details(QStringLiteral("DNS")); };
    a.body = dnsQueryDetailView(copy, currentAppLocalizations());
    auto* page = new views::Scaffold(std::move(a));
    shown(page);
    return page;
  }));
}

void DnsQueriesView::clearDnsCache() {
  const AppLocalizations& t = dnsTexts(this);
  const views::AppServices services{*cells_, dialogs_};
  CoreQueriesAction& core = services.action(state::coreQueriesActionProvider);
  DialogService* dialogs = services.dialogs();
  // The success text is fetched before the clear starts, so the coroutine needs nothing from the
  // page once it is waiting.
  const QString done = t.dnsCacheCleared();
  SafeRunOptions o;
  o.title = "clearDnsCache";
  o.failureText = t.clearDnsCacheFailed().toStdString();
  o.coreCall = true;
  o.dialogs = dialogs;
  // start binds the free clear itself (it is no member): the page's going
  // stops it where it waits.
  detach(services.run([&] { return tasks_.start([&] { return runClearDnsCache(core, dialogs, done); }); }, std::move(o)));
}

void DnsQueriesView::dependenciesChanged() {
  views::Scaffold::dependenciesChanged();
  // A new language or layout changes texts, keywords and menu, so everything is applied again. The
  // check covers a call that arrives before the constructor has made the body, when apply would
  // have nothing to fill.
  if (body_) apply();
}

}  // namespace quorvex::pages
