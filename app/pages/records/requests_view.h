// The requests page: the core's connections in one of two feeds, the
// recent one (the app's request buffer, newest at the top) and the live
// one (the open connections, read from the core once a second, ranked by
// speed, each closable). Both share one search and one filter with
// grouping; the grouping and the navigation page's feed are remembered.
#pragma once

#include "app/features/records/tracker_info_model.h"
#include "app/pages/records/live_rows_plan.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/views/active_polling.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/record_feed_list.h"
#include "app/views/record_grouped_list.h"
#include "app/views/record_table.h"
#include "app/views/scaffold.h"

#include <QPointer>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>

namespace quorvex::ui {
class KeyedAnimatedList;
class RouteMotionHold;
}  // namespace quorvex::ui
namespace quorvex::views {
class LiveRecordWiring;
}

namespace quorvex::pages {

class RecordPageBody;
class TrackerSlot;

// What one connection read gives: the list, or none when it failed.
using ConnectionReading = std::optional<std::vector<TrackerInfo>>;
using SharedConnections = std::shared_ptr<const std::vector<TrackerInfo>>;
using SharedReading = std::optional<SharedConnections>;
// Reads the open connections: none while the core is not connected gives
// the empty list; a failure is logged ("updateConnections error: ...", at
// the core failure's level) and gives none.
Task<ConnectionReading> readConnections(CoreHandlerInterface* core, CoreStatus status);
// The same, shared: a poll's thousands of connections are never copied.
Task<SharedReading> readConnectionList(CoreHandlerInterface* core, CoreStatus status);
Task<SharedReading> readConnectionList(CoreQueriesAction core, CoreStatus status);

// From this many connections a reading is ranked off the loop.
inline constexpr std::size_t kRankOffLoopFrom = 200;

// What giving freed memory back leaves at the top of the loop's heap for
// `shown` connections: room for the next reading's reply and its copy
// (about 0.6 KB a connection each) that the loop would otherwise fault in
// afresh every poll; 1 KB a connection, at most 16 MB.
std::size_t trimPadFor(std::size_t shown);

// What the live feed holds while it shows, dropped whole (in this order)
// when the feed is built again and when the page goes.
struct LiveFeedState {
  std::unique_ptr<views::ActivePolling> polling_;
  // Shared with the worker that ranks a large reading; one job at a time. A
  // ranking still running keeps its ranker and is dropped when it ends.
  std::shared_ptr<TrackerSpeedRanker> ranker_;
  bool ranking_ = false;
  SharedConnections nextToRank_;
  // When the speeds were last sampled; none before the first reading.
  std::optional<Duration> sampledAt_;
  bool contentShown_ = false;
  // Goes with the ranker: one plan per ranked reading, in order.
  std::shared_ptr<LiveRowsPlanner> planner_;
  std::map<QString, QPointer<TrackerSlot>> slots_;
  // The live rows' connections in list order and their keys.
  std::shared_ptr<const std::vector<TrackerInfoPtr>> liveRecords_;
  std::vector<QString> liveKeys_;
  // The latest plan taken, each open connection's key by its handle and
  // its handle by key (touched only for connections that open and close).
  std::shared_ptr<const LiveRowsPlan> plan_;
  std::vector<QString> keyOfHandle_;
  std::unordered_map<QString, std::uint32_t> handleOfKey_;
  // The row of each handle in `liveRecords_`: the plan's when they are its
  // rows as ranked (shownPlan_), else worked out here; and the plan whose
  // handles they are.
  std::shared_ptr<const LiveRowsPlan> shownPlan_;
  std::vector<std::uint32_t> ownRowOfHandle_;
  const std::vector<std::uint32_t>* rowOfHandle_ = nullptr;
  std::uint64_t shownSequence_ = 0;
  // The plan the keyed list was last given `liveKeys_` of.
  std::uint64_t keyedPlan_ = 0;
  // The list the last rows replaced, freed by the worker that ranks the
  // next reading (or at the next reading), not while the loop paints the
  // rows: freeing thousands of records on the one heap beside the loop's
  // frame doubled its time. `retiredPad_`: what to leave at the heap's top.
  std::shared_ptr<const std::vector<TrackerInfoPtr>> retired_;
  std::size_t retiredPad_ = 0;
};

class RequestsView : public views::Scaffold, private LiveFeedState {
 public:
  // `fixedFeed`: the feed of a sheet, which is neither switched by the
  // stored feed nor stored.
  RequestsView(const views::AppServices& services, ui::ScrollController* controller = nullptr,
               std::optional<RequestFeed> fixedFeed = std::nullopt, QWidget* parent = nullptr);
  ~RequestsView() override;

  RequestFeed feed() const { return feed_; }
  void switchFeed(RequestFeed feed);
  TrackerInfoListController& recent() { return recent_; }
  TrackerInfoListController& live() { return live_; }
  TrackerInfoFilters& filters() { return *filters_; }
  const std::shared_ptr<const std::vector<TrackerInfoPtr>>& shown() const { return shown_; }
  // A reading is being ranked off the loop, or waits for the one that is.
  bool rankingAReading() const { return ranking_ || nextToRank_ != nullptr; }
  TaskScope& taskScope() { return tasks_; }
  // The connection of the row at the top as the feed shows it (ranked or
  // sorted; the recent feed's newest at the top); none while empty.
  TrackerInfoPtr topRow() const;
  void search(const std::string& query);
  // The live feed: one poll step and the two close actions.
  Task<void> poll(views::ActivePolling::StillCurrent current);
  void showConnections(ConnectionReading reading, bool sample = true);
  // `sample`: false for the re-read right after a close, which comes at
  // any time between two polls and so takes no speed sample (a short
  // span that saw no traffic would show every row at 0B/s until the next).
  void showConnectionList(SharedReading reading, bool sample = true);
  void closeAll();
  void closeConnection(const TrackerInfo& info);
  bool contentShown() const { return contentShown_; }
  // Where the live feed reads (none: the core); the developer samples.
  void setReader(std::function<Task<ConnectionReading>()> reader) { reader_ = std::move(reader); }
  views::ActivePolling* polling() const { return polling_.get(); }
  views::RecordTableFrame<TrackerInfoPtr>* frame() const { return frame_; }
  // Shows the latest requests (the recent feed's jump to the newest).
  void showLatest();
  void refreshRecent();

 protected:
  void dependenciesChanged() override;

 private:
  void buildFeed();
  void dropLive();
  void apply();
  void rebuildArgs();
  void applyConnections(SharedConnections list, bool sample = true);
  // Frees `retired_` on a worker now.
  void freeRetired();
  // A row's menu is open: the rows under it stand still (their order and
  // connections), so that what it acts on is what the user sees.
  bool rowMenuOpen() const;
  // `counts`: the filter's offer counted over `ranked` (none: counted here);
  // `plan`: its rows' handles.
  void applyRanked(std::shared_ptr<const std::vector<TrackerInfoPtr>> ranked, const RecordFacetCounts* counts,
                   std::shared_ptr<const LiveRowsPlan> plan);
  // The handles that opened and closed in `plan` (the last one's next).
  void takePlan(std::shared_ptr<const LiveRowsPlan> plan);
  void close(std::function<Task<void>(CoreQueriesAction)> action);
  QWidget* bodyFor(const views::RecordTable<TrackerInfoPtr>* table,
                   const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records);
  QWidget* recentBody(const views::RecordTable<TrackerInfoPtr>* table,
                      const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records);
  QWidget* liveBody(const views::RecordTable<TrackerInfoPtr>* table,
                    const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records);
  QWidget* groupedBody(const views::RecordTable<TrackerInfoPtr>* table,
                       const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records);
  QString detailTitle() const;
  // The shown connection of a live row's key; none once it left.
  TrackerInfoPtr liveInfoOf(const QString& key) const;
  // Its place in the shown connections; none once it left.
  std::optional<std::size_t> liveRowOf(const QString& key) const;

  using Frame = views::RecordTableFrame<TrackerInfoPtr>;
  views::AppServices services_;
  state::Container* cells_;
  ui::ScrollController* given_;
  std::optional<RequestFeed> fixedFeed_;
  RequestFeed feed_ = RequestFeed::live;
  std::unique_ptr<TrackerInfoFilters> filters_;
  TrackerInfoListController recent_;
  TrackerInfoListController live_;
  RecordSnapshots<TrackerInfo> snapshots_;
  views::CellBindings bindings_;
  views::LiveRecordWiring* wiring_ = nullptr;
  RecordPageBody* body_ = nullptr;
  views::RecordTableFrame<TrackerInfoPtr>* frame_ = nullptr;
  // Recent feed.
  views::RecordFeedList<TrackerInfoPtr>* rows_ = nullptr;
  views::RecordFeedList<TrackerInfoPtr>* cards_ = nullptr;
  // The columns the rows were built for; a drag's widths reach them in place.
  std::vector<ui::TableColumn> rowsColumns_;
  // Live feed.
  // The filter's facets, for the worker that counts their values.
  std::shared_ptr<const std::vector<RecordFacet<TrackerInfoPtr>>> facets_;
  struct LiveRanking {
    std::shared_ptr<const std::vector<TrackerInfoPtr>> ranked;
    RecordFacetCounts counts;
    std::shared_ptr<const LiveRowsPlan> plan;
  };
  bool nextSamples_ = true;
  // Applies wait while a reading is taken in, then run once.
  int applyHeld_ = 0;
  std::unique_ptr<ui::RouteMotionHold> hold_;
  std::unique_ptr<ui::ScrollController> liveController_;
  ui::KeyedAnimatedList* animated_ = nullptr;
  bool animatedTable_ = false;
  std::vector<ui::TableColumn> animatedColumns_;
  // The list that was last given `liveKeys_` (`keyedPlan_`: the plan they
  // were of).
  QPointer<ui::KeyedAnimatedList> keyedFor_;
  std::function<Task<ConnectionReading>()> reader_;
  // Either feed, grouped.
  views::RecordGroupedList<TrackerInfoPtr>* grouped_ = nullptr;
  std::shared_ptr<const std::vector<TrackerInfoPtr>> shown_;
  // What the body was given, in display order.
  std::shared_ptr<const std::vector<TrackerInfoPtr>> displayed_;
  std::shared_ptr<const std::vector<RecordGroup<TrackerInfoPtr>>> groups_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
