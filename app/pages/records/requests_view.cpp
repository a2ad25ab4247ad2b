#include "app/pages/records/requests_view.h"
#include "app/providers/actions/action_providers.h"

#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/pages/records/record_page.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_raster_cache.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_glyphs.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/record_page_parts.h"
#include "app/views/record_views.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvex::pages {

namespace {

// The allocator keeps what a poll's thousands of freed records leave in
// the workers' arenas unless asked: without this the resident size grew
// with every poll. Called on the worker that freed them; `pad` stays at
// the top of the loop's heap (the free pages given back elsewhere cost
// the loop fresh page faults when it allocates again).
void giveBackFreedMemory(std::size_t pad) {
#if defined(__GLIBC__)
  malloc_trim(pad);
#else
  (void)pad;
#endif
}

// Frees a list of thousands of records and gives back what they took; on
// a worker.
void freeList(std::shared_ptr<const std::vector<TrackerInfoPtr>> list, std::size_t pad) {
  if (!list) return;
  list.reset();
  giveBackFreedMemory(pad);
}

const AppLocalizations& requestTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

// The reading's records as the ranker takes them, pointing into the reading
// itself: the ranker copies what it shows, so a copy made here would only
// be thousands more records allocated and freed every poll.
std::shared_ptr<const std::vector<TrackerInfoPtr>> pointersOf(const SharedConnections& list) {
  auto out = std::make_shared<std::vector<TrackerInfoPtr>>();
  out->reserve(list->size());
  for (const auto& t : *list) out->push_back(TrackerInfoPtr(list, &t));
  return out;
}

}  // namespace

namespace {

Task<SharedReading> readListBy(std::function<Task<SharedConnections>()> read) {
  std::exception_ptr failure;
  try {
    auto reading = read();
    SharedConnections list = co_await reading;
    co_return list;
  } catch (...) {
    failure = std::current_exception();
  }
  commonPrint().log("updateConnections error: " + compactError(failure), coreFailureLevel(failure));
  co_return std::nullopt;
}

}  // namespace

std::size_t trimPadFor(std::size_t shown) {
  constexpr std::size_t perConnection = 1024;
  constexpr std::size_t cap = std::size_t(16) << 20;
  return shown >= cap / perConnection ? cap : shown * perConnection;
}

Task<SharedReading> readConnectionList(CoreHandlerInterface* core, CoreStatus status) {
  if (!core || status != CoreStatus::connected)
    return Task<SharedReading>::fromValue(std::make_shared<const std::vector<TrackerInfo>>());
  return readListBy([core] { return core->getConnectionList(); });
}

Task<SharedReading> readConnectionList(CoreQueriesAction core, CoreStatus status) {
  if (!core.available() || status != CoreStatus::connected)
    return Task<SharedReading>::fromValue(std::make_shared<const std::vector<TrackerInfo>>());
  return readListBy([core] { return core.connections(); });
}

Task<ConnectionReading> readConnections(CoreHandlerInterface* core, CoreStatus status) {
  auto reading = readConnectionList(core, status);
  const SharedReading list = co_await reading;
  if (!list) co_return std::nullopt;
  co_return **list;
}

RequestsView::RequestsView(const views::AppServices& services, ui::ScrollController* controller,
                           std::optional<RequestFeed> fixedFeed, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent),
      services_(services),
      cells_(&services.cells),
      given_(controller),
      fixedFeed_(fixedFeed),
      bindings_(services.cells) {
  feed_ = fixedFeed_.value_or(cells_->read(state::appSettingProvider).requestFeed);
  state::Container* cells = cells_;
  filters_ = trackerInfoFilterController(savedRecordGrouping(cells_->read(state::appSettingProvider)),
                                         [cells](std::optional<RecordGrouping> g) {
                                           cells->notifier(state::appSettingProvider).update([g](AppSettingProps p) {
                                             return withRecordGrouping(std::move(p), g);
                                           });
                                         });
  facets_ = std::make_shared<const std::vector<RecordFacet<TrackerInfoPtr>>>(filters_->facets());
  views::LiveRecordWiring::Options w;
  w.controller = controller;
  w.following = [this] { return recent_.state().autoScrollToEnd; };
  w.onLeaveEnd = [this] { recent_.setAutoScrollToEnd(false); };
  w.onReachEnd = [this] { showLatest(); };
  w.refresh = [this] {
    if (feed_ == RequestFeed::recent) refreshRecent();
  };
  w.tag = FunctionTag::requests;
  wiring_ = new views::LiveRecordWiring(this, std::move(w));
  hold_ = std::make_unique<ui::RouteMotionHold>(this);

  recent_.addListener([this] { apply(); }, this);
  live_.addListener([this] { apply(); }, this);
  filters_->addListener([this] { apply(); }, this);
  filters_->optionKeywords().addListener([this] { apply(); }, this);
  bindings_.watch(state::requestsProvider, [this](const FixedList<TrackerInfo>&) {
    if (feed_ == RequestFeed::recent) wiring_->bufferChanged();
  });
  if (feed_ == RequestFeed::recent) showLatest();
  buildFeed();
}

RequestsView::~RequestsView() { dropLive(); }

QString RequestsView::detailTitle() const {
  const AppLocalizations& t = requestTexts(this);
  return feed_ == RequestFeed::live ? t.connectionDetails() : t.requestDetails();
}

void RequestsView::showLatest() {
  recent_.resumeAutoScrollToEnd(snapshots_.of(cells_->read(state::requestsProvider)));
  filters_->offer(*recent_.records());
}

void RequestsView::refreshRecent() {
  recent_.setTrackerInfos(snapshots_.of(cells_->read(state::requestsProvider)));
  filters_->offer(*recent_.records());
}

void RequestsView::search(const std::string& query) {
  recent_.search(query);
  live_.search(query);
}

void RequestsView::switchFeed(RequestFeed feed) {
  if (feed == feed_) return;
  if (feed == RequestFeed::recent) showLatest();
  feed_ = feed;
  if (!fixedFeed_)
    cells_->notifier(state::appSettingProvider).update([feed](AppSettingProps p) {
      p.requestFeed = feed;
      return p;
    });
  buildFeed();
}

void RequestsView::dropLive() {
  freeRetired();
  static_cast<LiveFeedState&>(*this) = LiveFeedState{};
}

void RequestsView::buildFeed() {
  dropLive();
  rows_ = cards_ = nullptr;
  animated_ = nullptr;
  grouped_ = nullptr;
  rowsColumns_.clear();
  animatedColumns_.clear();
  const AppLocalizations& t = requestTexts(this);
  const bool live = feed_ == RequestFeed::live;
  // A frame of the feed being left may still lay out on its way out (the
  // scaffold's relocation ends after this): it keeps the body it has, and
  // never gets the new feed's, built for another table.
  auto made = std::make_shared<QPointer<Frame>>();
  frame_ = new views::RecordTableFrame<TrackerInfoPtr>(
      live ? "connections" : "requests", cells_, !live,
      [this, live](double width) { return trackerInfoColumns(this, live, width); },
      [this, made](const views::RecordTable<TrackerInfoPtr>* table, const std::shared_ptr<const std::vector<TrackerInfoPtr>>& r) {
        if (*made != frame_) return *made ? (*made)->body() : nullptr;
        return bodyFor(table, r);
      });
  *made = frame_;
  body_ = new RecordPageBody(frame_, live ? views::NullStatusIllustration::connections : views::NullStatusIllustration::requests,
                             live ? t.noConnectionsYet() : t.noRequestsYet(), live);
  views::RecordFilterScope::place(body_, [this](const RecordFilter& f) { filters_->add(f); });
  if (live) {
    live_.setTrackerInfos({});
    ranker_ = std::make_shared<TrackerSpeedRanker>();
    planner_ = std::make_shared<LiveRowsPlanner>();
    if (!given_) liveController_ = std::make_unique<ui::ScrollController>();
    views::ActivePolling::Options o;
    o.stateName = "_LiveFeedState";
    o.poll = [this](views::ActivePolling::StillCurrent current) { return poll(std::move(current)); };
    o.pollInterval = [] { return Duration(1000); };
    polling_ = std::make_unique<views::ActivePolling>(body_, std::move(o));
  }
  rebuildArgs();
  apply();
  if (polling_) polling_->startPolling();
}

Task<void> RequestsView::poll(views::ActivePolling::StillCurrent current) {
  CoreQueriesAction& core = *cells_->read(state::coreQueriesActionProvider);
  const CoreStatus status = cells_->read(state::coreStatusProvider);
  if (reader_) {
    auto reading = reader_();
    ConnectionReading list = co_await reading;
    if (!current()) co_return;
    showConnections(std::move(list));
    co_return;
  }
  auto reading = readConnectionList(core, status);
  SharedReading list = co_await reading;
  if (!current()) co_return;
  showConnectionList(std::move(list));
}

void RequestsView::showConnections(ConnectionReading reading, bool sample) {
  if (!reading) {
    showConnectionList(SharedReading(), sample);
    return;
  }
  showConnectionList(SharedReading(std::make_shared<const std::vector<TrackerInfo>>(std::move(*reading))), sample);
}

void RequestsView::showConnectionList(SharedReading reading, bool sample) {
  if (feed_ != RequestFeed::live || !ranker_) return;
  if (!contentShown_) {
    // The flag is set once the list is in (applyRanked): thousands of
    // connections are ranked off the loop, and a page laid out meanwhile
    // would show its empty panel over the rows on their way.
    hold_->showFirstContent([this, reading, sample] {
      if (!ranker_) return;
      // A failed read while the first list is on its way keeps that list.
      if ((!reading || !*reading) && ranking_) return;
      applyConnections(reading && *reading ? *reading : std::make_shared<const std::vector<TrackerInfo>>(), sample);
    });
    return;
  }
  hold_->updateWhenRouteSettled([this, reading, sample] {
    if (!ranker_ || !reading || !*reading) return;  // a failed read keeps what is shown
    applyConnections(*reading, sample);
  });
}

bool RequestsView::rowMenuOpen() const { return ui::ContextMenuRegion::anyOpenWithin(body_); }

void RequestsView::freeRetired() {
  if (!retired_) return;
  detach(runInWorker([old = std::exchange(retired_, nullptr), pad = retiredPad_]() mutable {
    freeList(std::move(old), pad);
  }));
}

void RequestsView::applyConnections(SharedConnections list, bool sample) {
  // The reading is let go: the first poll after the menu closes shows the
  // connections as they are then.
  if (rowMenuOpen()) {
    freeRetired();
    return;
  }
  // One ranking at a time (the ranker and the planner are the job's while
  // it runs): a reading that comes meanwhile waits, and a newer one takes
  // its place.
  if (ranking_) {
    nextToRank_ = std::move(list);
    nextSamples_ = sample;
    return;
  }
  // Ranked at the last sample's time, a reading that takes no sample keeps
  // each connection's speeds and the counts they are measured from.
  const Duration now = sample || !sampledAt_ ? scheduler().now() : *sampledAt_;
  sampledAt_ = now;
  if (list->size() < kRankOffLoopFrom) {
    freeRetired();
    auto ranked = ranker_->rankShared(*pointersOf(list), now);
    auto plan = planner_->plan(ranked);
    applyRanked(std::move(ranked), nullptr, std::move(plan));
    return;
  }
  ranking_ = true;
  std::shared_ptr<TrackerSpeedRanker> ranker = ranker_;
  std::shared_ptr<LiveRowsPlanner> planner = planner_;
  // The filter's offer is counted there too, and the rows' plan made; the
  // list the shown rows replaced is freed first, while the loop waits.
  auto ranking = runInWorker([ranker, planner, now, facets = facets_, list = std::move(list),
                              retired = std::exchange(retired_, nullptr), pad = retiredPad_]() mutable {
    freeList(std::move(retired), pad);
    LiveRanking out;
    out.ranked = ranker->rankShared(*pointersOf(list), now);
    out.counts = countRecordFacets(*facets, *out.ranked);
    out.plan = planner->plan(out.ranked);
    return out;
  });
  ranking.then(tasks_.guard([this, ranker](const Task<LiveRanking>& done) {
    // The feed was made again meanwhile: nothing to show.
    if (ranker_ != ranker) return;
    ranking_ = false;
    if (!done.hasError()) {
      const LiveRanking& r = done.result();
      applyRanked(r.ranked, &r.counts, r.plan);
    }
    if (nextToRank_) applyConnections(std::exchange(nextToRank_, nullptr), nextSamples_);
  }));
}

void RequestsView::takePlan(std::shared_ptr<const LiveRowsPlan> plan) {
  if (!plan) return;
  // A plan missed (its job failed): what the handles were is started over
  // from this one's rows.
  const bool next = !plan_ || plan->sequence == plan_->sequence + 1;
  if (!next) {
    keyOfHandle_.clear();
    handleOfKey_.clear();
  } else {
    for (const std::uint32_t h : plan->closed) {
      if (h >= keyOfHandle_.size()) continue;
      handleOfKey_.erase(keyOfHandle_[h]);
      keyOfHandle_[h] = QString();
    }
  }
  if (keyOfHandle_.size() < plan->rowOfHandle.size()) keyOfHandle_.resize(plan->rowOfHandle.size());
  auto open = [this](std::uint32_t h, const std::string& id) {
    keyOfHandle_[h] = QString::fromStdString(id);
    handleOfKey_.insert_or_assign(keyOfHandle_[h], h);
  };
  if (next)
    for (const auto& [h, id] : plan->opened) open(h, id);
  else
    for (std::size_t i = 0; i < plan->handles.size(); ++i)
      if (keyOfHandle_[plan->handles[i]].isNull()) open(plan->handles[i], (*plan->records)[i]->id);
  plan_ = std::move(plan);
}

void RequestsView::applyRanked(std::shared_ptr<const std::vector<TrackerInfoPtr>> ranked,
                               const RecordFacetCounts* counts, std::shared_ptr<const LiveRowsPlan> plan) {
  // A menu opened while the ranking ran: its plan is missed, and the next
  // one starts the handles over (takePlan).
  if (contentShown_ && rowMenuOpen()) return;
  takePlan(std::move(plan));
  std::shared_ptr<const std::vector<TrackerInfoPtr>> old = live_.records();
  const void* given = ranked.get();
  // The list, the filter's offer and the page change once, not per step.
  ++applyHeld_;
  contentShown_ = true;
  live_.setTrackerInfos(std::move(ranked));
  // The counts hold for the list they were made over only.
  if (counts && live_.records().get() == given)
    filters_->offerCounted(*counts);
  else
    filters_->offer(*live_.records());
  --applyHeld_;
  apply();
  // Thousands of connections that are no longer shown are freed off the loop.
  const std::size_t now = live_.records()->size();
  const bool mostClosed = old && old->size() >= kRankOffLoopFrom && now * 2 < old->size();
  if (old && old.use_count() == 1 && old->size() >= kRankOffLoopFrom) {
    freeRetired();
    retired_ = std::move(old);
    retiredPad_ = trimPadFor(now);
    // Most of them closed: what they took is given back now.
    if (mostClosed) freeRetired();
  }
  // Most of them closed: the last list the rows still hold goes with the
  // next frame, and so do the texts their rows shaped and the pictures the
  // paint caches kept of their cards, filled to their budgets by thousands
  // of rows (what is painted next fills them again); what they took is
  // given back then.
  if (mostClosed)
    ui::FrameScheduler::instance().addPostFrameCallback(
        [pad = trimPadFor(now)](auto) {
          views::KeptTextLine::dropUnheldShapings();
          ui::dropKeptFills();
          ui::dropShadowMasks();
          ui::GlyphRasterCache::instance().clear();
          views::ShapeBadge::dropKeptRasters();
          detach(runInWorker([pad] { giveBackFreedMemory(pad); }));
        },
        this);
}

namespace {

// A free coroutine with its arguments by value (a lambda's captures would
// be gone when it resumes after the close), bound to the view's scope by its
// first parameter.
Task<void> closeThenRead(RequestsView* self, views::AppServices services, CoreQueriesAction core,
                         std::function<Task<void>(CoreQueriesAction)> action,
                         std::function<Task<ConnectionReading>()> reader) {
  SafeRunOptions o;
  o.title = "close connections";
  auto closing = services.run([core, action] { return action(core); }, std::move(o));
  co_await closing;
  if (self->feed() != RequestFeed::live) co_return;
  // Read where the polls read.
  if (reader) {
    auto reading = reader();
    ConnectionReading list = co_await reading;
    self->showConnections(std::move(list), false);
    co_return;
  }
  const CoreStatus status = services.cells.read(state::coreStatusProvider);
  auto reading = readConnectionList(core, status);
  SharedReading list = co_await reading;
  self->showConnectionList(std::move(list), false);
}

}  // namespace

void RequestsView::close(std::function<Task<void>(CoreQueriesAction)> action) {
  CoreQueriesAction& core = *cells_->read(state::coreQueriesActionProvider);
  const views::AppServices services = services_;
  detach(services.run([&] { return closeThenRead(this, services, core, action, reader_); }));
}

void RequestsView::closeAll() {
  close([](CoreQueriesAction core) -> Task<void> {
    if (!core.available()) co_return;
    auto t = core.closeConnections();
    co_await t;
  });
}

void RequestsView::closeConnection(const TrackerInfo& info) {
  close([id = info.id](CoreQueriesAction core) -> Task<void> {
    if (!core.available()) co_return;
    auto t = core.closeConnection(id);
    co_await t;
  });
}

TrackerInfoPtr RequestsView::topRow() const {
  if (!displayed_ || displayed_->empty()) return nullptr;
  // The recent feed's list stands on its oldest record.
  return feed_ == RequestFeed::live ? displayed_->front() : displayed_->back();
}

QWidget* RequestsView::bodyFor(const views::RecordTable<TrackerInfoPtr>* table,
                               const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records) {
  displayed_ = records;
  if (filters_->grouper()) return groupedBody(table, records);
  grouped_ = nullptr;
  return feed_ == RequestFeed::live ? liveBody(table, records) : recentBody(table, records);
}

QWidget* RequestsView::recentBody(const views::RecordTable<TrackerInfoPtr>* table,
                                  const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records) {
  views::RecordFeedOptions o;
  o.controller = wiring_->controller();
  o.physics = wiring_->physics();
  o.following = wiring_->following();
  o.padding = ui::EdgeInsets{table ? 0.0 : 16.0, table ? 4.0 : 8.0, table ? 0.0 : 16.0, ui::bottomInset(this) + 16};
  auto key = [](const TrackerInfoPtr& t) { return QString::fromStdString(t->id); };
  auto hint = [](views::RecordFeedList<TrackerInfoPtr>* list) {
    QPointer<QWidget> alive(list);
    list->view()->setScrubHint([list, alive](double t) -> QString {
      if (!alive || !list->records() || list->records()->empty()) return {};
      const auto& shown = *list->records();
      const auto i = static_cast<std::size_t>(std::lround(std::clamp(t, 0.0, 1.0) * double(shown.size() - 1)));
      return trackerFullTime(*shown[i]);
    });
  };
  if (table) {
    if (!rows_) {
      o.spacing = 0;
      o.estimatedExtent = table->rowHeight;
      rows_ = new views::RecordFeedList<TrackerInfoPtr>(
          key,
          [this, frame = QPointer<Frame>(frame_)](const TrackerInfoPtr& r, bool striped, std::function<TrackerInfoPtr()> current) -> QWidget* {
            // The frame this list was made for: a feed switch makes another
            // while this one may still lay out on its way out.
            if (!frame || !frame->table()) return new QWidget();
            return trackerInfoTableRow(r, *frame->table(), striped, TrackerItemArgs{false, nullptr, detailTitle(), current, cells_, {}});
          },
          std::move(o));
      // A request still open moves on (its totals): its row shows the
      // figures the table sorts by.
      rows_->setRowUpdater([this, frame = QPointer<Frame>(frame_)](QWidget* row, const TrackerInfoPtr& r, bool striped) {
        if (!frame || !frame->table()) return false;
        return rebindTrackerInfoTableRow(row, r, *frame->table(), striped, TrackerItemArgs{false, nullptr, detailTitle(), {}, cells_, {}});
      });
      wiring_->attach(rows_, rows_->view());
      hint(rows_);
    }
    const bool changed = rowsColumns_ != table->tableColumns;
    rowsColumns_ = table->tableColumns;
    delete cards_;
    cards_ = nullptr;
    rows_->setPadding(o.padding);
    rows_->setRecords(records, changed);
    return rows_;
  }
  if (!cards_) {
    o.spacing = 8;
    o.estimatedExtent = 100;
    cards_ = new views::RecordFeedList<TrackerInfoPtr>(
        key,
        [this](const TrackerInfoPtr& r, bool, std::function<TrackerInfoPtr()> current) -> QWidget* {
          return trackerInfoItem(r, TrackerItemArgs{false, nullptr, detailTitle(), current, cells_, {}});
        },
        std::move(o));
    wiring_->attach(cards_, cards_->view());
    hint(cards_);
  }
  delete rows_;
  rows_ = nullptr;
  cards_->setPadding(o.padding);
  cards_->setRecords(records);
  return cards_;
}

QWidget* RequestsView::groupedBody(const views::RecordTable<TrackerInfoPtr>* table,
                                   const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records) {
  const bool live = feed_ == RequestFeed::live;
  delete rows_;
  delete cards_;
  delete animated_;
  rows_ = cards_ = nullptr;
  animated_ = nullptr;
  slots_.clear();
  // The live rows' list is not held while grouped: the next live one is
  // freed off the loop as usual.
  liveRecords_.reset();
  shownPlan_.reset();
  rowOfHandle_ = nullptr;
  auto groups = std::make_shared<const std::vector<RecordGroup<TrackerInfoPtr>>>(
      filters_->groupsOf(*records, !live).value_or(std::vector<RecordGroup<TrackerInfoPtr>>{}));
  groups_ = groups;
  if (!grouped_) {
    views::RecordGroupedOptions o;
    o.controller = live ? (given_ ? given_ : liveController_.get()) : wiring_->controller();
    o.estimatedExtent = table ? table->rowHeight : 100;
    o.otherTitle = requestTexts(this).other();
    views::RecordGroupedList<TrackerInfoPtr>::TrailingOf trailing;
    if (live)
      trailing = [](const RecordGroup<TrackerInfoPtr>& g) {
        Int up = 0, down = 0;
        for (const auto& r : g.records) {
          up += r->uploadSpeed.value_or(0);
          down += r->downloadSpeed.value_or(0);
        }
        return QStringLiteral("↑ ") + trackerSpeedText(up) + QStringLiteral("   ↓ ") + trackerSpeedText(down);
      };
    grouped_ = new views::RecordGroupedList<TrackerInfoPtr>(
        [this, frame = QPointer<Frame>(frame_)](const TrackerInfoPtr& r, std::size_t index) -> QWidget* {
          const bool isLive = feed_ == RequestFeed::live;
          TrackerItemArgs args{isLive, isLive ? CloseConnection([this](const TrackerInfo& i) { closeConnection(i); }) : nullptr,
                               detailTitle(), {}, cells_, {}};
          const std::string id = r->id;
          std::weak_ptr<const std::vector<RecordGroup<TrackerInfoPtr>>> weak = groups_;
          args.latest = [weak, id]() -> TrackerInfoPtr {
            if (auto g = weak.lock())
              for (const auto& group : *g)
                for (const auto& x : group.records)
                  if (x->id == id) return x;
            return nullptr;
          };
          if (frame && frame->table()) return trackerInfoTableRow(r, *frame->table(), index % 2 == 1, args);
          auto* pad = new ui::SingleChildView();
          pad->setChild(trackerInfoItem(r, args));
          pad->setContentsMargins(0, 8, 0, 0);
          return static_cast<QWidget*>(pad);
        },
        o, nullptr, trailing);
  }
  grouped_->setPadding(ui::EdgeInsets{table ? 0.0 : 16.0, table ? 4.0 : 0.0, table ? 0.0 : 16.0, ui::bottomInset(this) + 16});
  grouped_->setGroups(groups, *filters_->state().grouping);
  return grouped_;
}

void RequestsView::apply() {
  if (!frame_) return;
  if (applyHeld_ > 0) return;
  TrackerInfoListController& list = feed_ == RequestFeed::live ? live_ : recent_;
  shown_ = filters_->apply(list.searched([](const TrackerInfoPtr& t) { return t->searchText(); }));
  frame_->setRecords(shown_);
  const bool loading = feed_ == RequestFeed::live && !contentShown_;
  body_->show(shown_->empty(), list.state().isSearching() || filters_->isFiltering(), loading);
  const bool wide = views::recordLayoutIsWide(this);
  body_->setKeywords(wide ? filters_->optionKeywords().value() : filters_->activeKeywords().value());
  if (feed_ == RequestFeed::recent) wiring_->setFollowing(recent_.state().autoScrollToEnd);
  rebuildArgs();
}

void RequestsView::rebuildArgs() {
  const AppLocalizations& t = requestTexts(this);
  views::ScaffoldArgs a;
  const bool live = feed_ == RequestFeed::live;
  a.title = live ? t.running() : t.recentRequests();
  a.body = body_;
  ui::PopupMenuItem recent;
  recent.label = t.recentRequests();
  recent.checked = !live;
  recent.action = [this] { switchFeed(RequestFeed::recent); };
  ui::PopupMenuItem running;
  running.label = t.running();
  running.checked = live;
  running.action = [this] { switchFeed(RequestFeed::live); };
  a.titleMenuItems = {recent, running};
  if (live) {
    ui::IconButtonData closeAll;
    closeAll.glyph = views::AppGlyphs::close();
    closeAll.tooltip = t.closeConnections();
    closeAll.onPressed = [this] { this->closeAll(); };
    a.actions = {closeAll};
  }
  a.menuItems = views::recordFilterMenuItems(*filters_, views::recordLayoutIsWide(this), t);
  a.searchState = views::AppBarSearchState{[this](const QString& text) { search(text.toStdString()); }, std::nullopt};
  const auto& now = args();
  if (now.body == a.body && now.title == a.title && now.menuItems == a.menuItems &&
      now.titleMenuItems == a.titleMenuItems && now.actions.size() == a.actions.size())
    return;
  setArgs(std::move(a));
}

void RequestsView::dependenciesChanged() {
  views::Scaffold::dependenciesChanged();
  if (polling_) polling_->dependenciesChanged();
  if (body_) apply();
}

}  // namespace quorvex::pages
