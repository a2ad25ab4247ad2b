// The requests page's live table: the rows of the open connections, kept
// by their connection's key through the ranking's plans.
#include "app/pages/records/requests_view.h"

#include "app/pages/records/tracker_info_views.h"
#include "app/pages/records/tracker_slot.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"

#include <unordered_map>
#include <utility>

namespace quorvex::pages {

namespace {

// The 8 px between the live feed's cards.
class TrackerGap : public ui::View {
 public:
  explicit TrackerGap(double h) : h_(h) {}
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, h_)); }

 private:
  double h_;
};

}  // namespace

QWidget* RequestsView::liveBody(const views::RecordTable<TrackerInfoPtr>* table,
                                const std::shared_ptr<const std::vector<TrackerInfoPtr>>& records) {
  const bool isTable = table != nullptr;
  if (animated_ && (animatedTable_ != isTable || (isTable && animatedColumns_ != table->tableColumns))) {
    delete animated_;
    animated_ = nullptr;
    slots_.clear();
  }
  // Each row's key, through its connection's handle: the ranking's plan
  // gives them for its rows as ranked; rows searched, filtered or sorted
  // are found among the plan's by record.
  const std::size_t n = records->size();
  const bool planned = plan_ && plan_->records == records;
  // The plan after the one the list was last given, in the same order:
  // its keys are those, and nothing of the thousands is walked here.
  const bool kept = planned && plan_->sameOrder && animated_ && keyedFor_ == animated_ && keyedPlan_ != 0 &&
                    keyedPlan_ + 1 == plan_->sequence && liveKeys_.size() == n;
  std::vector<QString> keys;
  if (kept) {
    shownPlan_ = plan_;
    rowOfHandle_ = &plan_->rowOfHandle;
    shownSequence_ = plan_->sequence;
  } else if (planned) {
    keys.reserve(n);
    for (const std::uint32_t h : plan_->handles) keys.push_back(keyOfHandle_[h]);
    shownPlan_ = plan_;
    rowOfHandle_ = &plan_->rowOfHandle;
    shownSequence_ = plan_->sequence;
  } else {
    keys.reserve(n);
    std::unordered_map<const TrackerInfo*, std::uint32_t> handleOf;
    if (plan_) {
      handleOf.reserve(plan_->handles.size());
      for (std::size_t i = 0; i < plan_->handles.size(); ++i) handleOf.emplace((*plan_->records)[i].get(), plan_->handles[i]);
    }
    ownRowOfHandle_.assign(keyOfHandle_.size(), LiveRowsPlan::kNoRow);
    for (std::size_t i = 0; i < n; ++i) {
      const TrackerInfo& r = *(*records)[i];
      std::optional<std::uint32_t> handle;
      if (const auto at = handleOf.find(&r); at != handleOf.end()) handle = at->second;
      // A record the plan does not hold itself: by its key.
      QString key = handle ? QString() : QString::fromStdString(r.id);
      if (!handle)
        if (const auto at = handleOfKey_.find(key); at != handleOfKey_.end()) handle = at->second;
      if (!handle || *handle >= ownRowOfHandle_.size()) {
        keys.push_back(std::move(key));
        continue;
      }
      keys.push_back(keyOfHandle_[*handle]);
      ownRowOfHandle_[*handle] = static_cast<std::uint32_t>(i);
    }
    shownPlan_.reset();
    rowOfHandle_ = &ownRowOfHandle_;
    shownSequence_ = plan_ ? plan_->sequence : 0;
  }
  // The same connections in the same order as last time (the ranking
  // keeps its order while their speeds stay in band): the keys and places
  // stand; only the records change. The keys are the handles' own strings:
  // compared by where they are.
  bool sameKeys = kept || (animated_ && keyedFor_ == animated_ && liveKeys_.size() == n);
  for (std::size_t i = 0; !kept && sameKeys && i < n; ++i)
    sameKeys = liveKeys_[i].constData() == keys[i].constData() || liveKeys_[i] == keys[i];
  // Where each key was in the list's last keys, when they were the last plan's.
  const bool guessed = planned && keyedFor_ == animated_ && keyedPlan_ != 0 && keyedPlan_ + 1 == plan_->sequence;
  if (!kept) liveKeys_ = std::move(keys);
  liveRecords_ = records;
  if (!animated_) {
    animatedTable_ = isTable;
    animatedColumns_ = isTable ? table->tableColumns : std::vector<ui::TableColumn>{};
    ui::KeyedAnimatedList::Args a;
    a.estimatedExtent = isTable ? table->rowHeight : 100;
    // A ranking: resting at its top, it shows the top of the new ranking;
    // scrolled, it shows the new ranks where the reader was.
    a.keepStart = true;
    a.stillOnReorder = true;
    a.padding = ui::EdgeInsets{isTable ? 0.0 : 16.0, isTable ? 4.0 : 8.0, isTable ? 0.0 : 16.0, ui::bottomInset(this) + 16};
    if (!isTable) a.separator = [] { return static_cast<QWidget*>(new TrackerGap(8)); };
    // The stripe by the row's place in the shown list, looked up, not scanned.
    auto striped = [this](const QString& key) {
      const std::optional<std::size_t> row = liveRowOf(key);
      return row && *row % 2 == 1;
    };
    QPointer<Frame> frame(frame_);
    auto argsOf = [this](TrackerSlot& slot) {
      TrackerItemArgs args{true, [this](const TrackerInfo& i) { closeConnection(i); }, detailTitle(), {}, cells_, {}};
      // A tap opens the connection as the row shows it now.
      args.latest = slot.latest();
      return args;
    };
    auto ways = std::make_shared<TrackerSlot::Ways>();
    const bool table = animatedTable_;
    ways->build = [table, frame, striped, argsOf](TrackerSlot& slot, const TrackerInfoPtr& r) -> QWidget* {
      if (table && frame && frame->table()) return trackerInfoTableRow(r, *frame->table(), striped(slot.key()), argsOf(slot));
      return trackerInfoItem(r, argsOf(slot));
    };
    if (table) {
      ways->update = [striped, frame](TrackerSlot& slot, QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now) {
        return frame && frame->table() && updateTrackerInfoTableRow(built, was, now, *frame->table(), striped(slot.key()));
      };
      ways->restyle = [striped](TrackerSlot& slot, QWidget* built) { setTrackerInfoTableRowStriped(built, striped(slot.key())); };
      ways->rebind = [striped, frame, argsOf](TrackerSlot& slot, QWidget* built, const TrackerInfoPtr& now) {
        return frame && frame->table() &&
               rebindTrackerInfoTableRow(built, now, *frame->table(), striped(slot.key()), argsOf(slot));
      };
    } else {
      ways->update = [](TrackerSlot&, QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now) {
        return updateTrackerInfoItem(built, was, now);
      };
    }
    a.itemBuilder = [this, frame, ways](const QString& key) -> QWidget* {
      // A list on its way out after a feed switch builds nothing of the new feed.
      const TrackerInfoPtr info = frame == frame_ ? liveInfoOf(key) : nullptr;
      if (!info) return new QWidget();
      auto* slot = new TrackerSlot(key, info, ways);
      slots_[key] = slot;
      return slot;
    };
    // A row scrolled away or of a closed connection shows the connection
    // that needs one, in place: a poll that reorders the rows on screen
    // makes and destroys none.
    a.rebind = [this, frame](QWidget* content, const QString& key) {
      auto* slot = dynamic_cast<TrackerSlot*>(content);
      const TrackerInfoPtr info = frame == frame_ ? liveInfoOf(key) : nullptr;
      if (!slot || !info) return false;
      if (const auto was = slots_.find(slot->key()); was != slots_.end() && was->second == slot) slots_.erase(was);
      slot->rebind(key, info);
      slots_[key] = slot;
      return true;
    };
    animated_ = new ui::KeyedAnimatedList(std::move(a));
    animated_->setController(given_ ? given_ : liveController_.get());
  }
  // Rows of closed connections are gone once the list let them go: their
  // entries go too, so the map holds the live connections only.
  std::erase_if(slots_, [](const auto& entry) { return !entry.second; });
  for (auto& [key, slot] : slots_)
    if (slot)
      if (TrackerInfoPtr info = liveInfoOf(key)) {
        slot->set(std::move(info));
        // A row whose connection did not change keeps its widget as it
        // was: its stripe follows its new place all the same.
        if (!sameKeys) slot->restyle();
      }
  // The list with the same keys, settled, would place every row where it
  // stands: table rows keep their height, so it is left alone then. Cards
  // may change height with their content and always go through it.
  bool settled = sameKeys && animatedTable_ && !animated_->transitionRunning();
  for (const auto& [key, slot] : slots_) {
    if (!settled) break;
    if (const ui::KeyedRow* row = animated_->rowOf(key)) settled = !row->holding() && row->translation() == 0;
  }
  if (!settled) {
    if (guessed) animated_->setKeys(liveKeys_, plan_->lastIndex);
    else animated_->setKeys(liveKeys_);
  }
  keyedFor_ = animated_;
  keyedPlan_ = planned ? plan_->sequence : 0;
  return animated_;
}

TrackerInfoPtr RequestsView::liveInfoOf(const QString& key) const {
  const std::optional<std::size_t> row = liveRowOf(key);
  if (!row || !liveRecords_ || *row >= liveRecords_->size()) return nullptr;
  return (*liveRecords_)[*row];
}

std::optional<std::size_t> RequestsView::liveRowOf(const QString& key) const {
  const auto at = handleOfKey_.find(key);
  if (at == handleOfKey_.end() || !rowOfHandle_ || at->second >= rowOfHandle_->size()) return std::nullopt;
  const std::uint32_t row = (*rowOfHandle_)[at->second];
  if (row == LiveRowsPlan::kNoRow || !liveRecords_ || row >= liveRecords_->size()) return std::nullopt;
  // Rows shown from an older plan than the handles: a handle since given to
  // another connection is not taken for its old row.
  if (shownSequence_ != (plan_ ? plan_->sequence : 0) && QString::fromStdString((*liveRecords_)[row]->id) != key)
    return std::nullopt;
  return row;
}

}  // namespace quorvex::pages
