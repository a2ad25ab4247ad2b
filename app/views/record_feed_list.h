// RecordFeedList: the live list of a record page, newest record at the
// top. Rows keep their stripes while old records fall off the head, and
// follow their records through the key maps when the list changes instead
// of being built again; a row is rebuilt only when its record (or the
// page's row inputs) changed.
#pragma once

#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/view.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvex::views {

// The key maps of a feed: which index a key stands at. Records are oldest
// first; `keyOf` gives each its key.
class RecordFeedIndex {
 public:
  using KeyAt = std::function<QString(std::size_t index)>;

  // The records changed to `count` items; `headKeyFoundAt` is where the new
  // first record stood in the old list (none: not there or empty).
  void recordsChanged(std::size_t count, std::optional<std::size_t> headKeyFoundAt);
  // An item was built for `index` with `key` in this build.
  void built(const QString& key, std::size_t index) { build_[key] = index; }
  std::optional<std::size_t> indexOf(const QString& key, std::size_t count, const KeyAt& keyAt);
  bool striped(std::size_t index) const { return ((stripeShift_ + index) % 2) == 1; }
  std::size_t stripeShift() const { return stripeShift_; }
  std::size_t headShift() const { return headShift_; }
  bool hasFullMap() const { return full_.has_value(); }

 private:
  QHash<QString, std::size_t> build_;
  QHash<QString, std::size_t> previous_;
  std::optional<QHash<QString, std::size_t>> full_;
  std::size_t headShift_ = 0;
  std::size_t stripeShift_ = 0;
};

struct RecordFeedOptions {
  ui::ScrollController* controller = nullptr;
  std::shared_ptr<const ui::ScrollPhysics> physics;
  // While this holds, a list resting at the newest record stays on the
  // newest as records join and leave (the physics' follow test).
  std::function<bool()> following;
  // Visual: `top` above the newest item, `bottom` below the oldest.
  ui::EdgeInsets padding;
  double spacing = 0;
  double estimatedExtent = 100;
};

template <class T>
class RecordFeedList : public ui::View {
 public:
  using List = std::shared_ptr<const std::vector<T>>;
  using KeyOf = std::function<QString(const T&)>;
  // The record, its stripe, the getter of the record standing at its key now.
  using ItemBuilder = std::function<QWidget*(const T& record, bool striped, std::function<T()> current)>;

  RecordFeedList(KeyOf keyOf, ItemBuilder itemBuilder, RecordFeedOptions options, QWidget* parent = nullptr)
      : ui::View(parent), keyOf_(std::move(keyOf)), itemBuilder_(std::move(itemBuilder)), options_(std::move(options)) {
    ui::OrmellListView::Options o;
    o.itemCount = 0;
    o.spacing = options_.spacing;
    o.estimatedExtent = options_.estimatedExtent;
    o.reverse = true;
    o.keepEnd = options_.following;
    o.shrinkWrap = true;
    // The list's padding is visual whatever its direction: `top` stays above
    // the newest item.
    o.padding = options_.padding;
    o.itemBuilder = [this](std::size_t index, QWidget* recycled) { return buildItem(index, recycled); };
    o.keyOf = [this](std::size_t index) { return keyAt(index); };
    o.findChildIndexCallback = [this](const QString& key) {
      return index_.indexOf(key, count(), [this](std::size_t i) { return keyAt(i); });
    };
    list_ = new ui::OrmellListView(std::move(o), this);
    if (options_.controller) list_->setController(options_.controller);
    if (options_.physics) list_->setPhysics(options_.physics);
    // No off-screen items while the page's route arrives.
    new ui::ArrivalCacheExtent(this, [this](std::optional<double> extent) {
      list_->setCacheExtent(extent.value_or(kDefaultCacheExtent));
    });
  }
  // The rows are children, deleted by the QWidget base after this object's
  // members are gone: their destroyed handlers must not reach built_ then.
  ~RecordFeedList() override {
    for (const auto& [row, built] : built_) QObject::disconnect(row, &QObject::destroyed, this, nullptr);
  }

  // Shows `record` with `striped` in a row built for another state of it (or
  // at another place); false: the row keeps what it shows. Rows kept through
  // a change (their key stays) go through it, so a row shows the record it
  // is sorted by and its stripe follows its place.
  using RowUpdater = std::function<bool(QWidget* row, const T& record, bool striped)>;
  void setRowUpdater(RowUpdater updater) { updater_ = std::move(updater); }
  ui::OrmellListView* view() const { return list_; }
  // Visual, as in the options; the list lays out again when it changed.
  void setPadding(const ui::EdgeInsets& padding) {
    if (list_->padding().padding() == padding) return;
    list_->padding().setPadding(padding);
    list_->relayout();
    place();
  }
  const List& records() const { return records_; }
  const RecordFeedIndex& index() const { return index_; }
  std::size_t count() const { return records_ ? records_->size() : 0; }

  // New records (a new list object) or, with `inputsChanged`, the same
  // records whose rows must be built again (a new table).
  void setRecords(List records, bool inputsChanged = false) {
    if (!records) records = std::make_shared<const std::vector<T>>();
    if (inputsChanged) ++generation_;
    if (records == records_ && !inputsChanged) return;
    if (records != records_) {
      std::optional<std::size_t> at;
      if (records_ && !records->empty()) {
        const QString head = keyOf_(records->front());
        for (std::size_t i = 0; i < records_->size(); ++i)
          if (keyOf_((*records_)[i]) == head) {
            at = i;
            break;
          }
      }
      records_ = std::move(records);
      index_.recordsChanged(records_->size(), at);
    }
    list_->itemsChanged(records_->size());
    refreshKeptRows();
    updateGeometry();
    place();
  }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, c.maxHeight)); }

 protected:
  void layoutChildren() override { place(); }

 private:
  static constexpr double kDefaultCacheExtent = 250;
  struct Built {
    QString key;
    const void* record;
    bool striped;
    int generation;
  };

  QString keyAt(std::size_t index) const { return index < count() ? keyOf_((*records_)[index]) : QString(); }

  QWidget* buildItem(std::size_t index, QWidget* recycled) {
    const T& record = (*records_)[index];
    const QString key = keyOf_(record);
    index_.built(key, index);
    const bool striped = index_.striped(index);
    if (recycled) {
      auto it = built_.find(recycled);
      if (it != built_.end() && it->second.key == key && it->second.striped == striped &&
          it->second.generation == generation_ && it->second.record == identity(record))
        return recycled;
      // The list deletes a recycled row that is not taken.
      built_.erase(recycled);
    }
    auto current = [this, key, record]() -> T {
      const auto at = index_.indexOf(key, count(), [this](std::size_t i) { return keyAt(i); });
      return at ? (*records_)[*at] : record;
    };
    QWidget* row = itemBuilder_(record, striped, current);
    built_[row] = Built{key, identity(record), striped, generation_};
    QObject::connect(row, &QObject::destroyed, this, [this, row] { built_.erase(row); });
    return row;
  }

  void refreshKeptRows() {
    if (!updater_) return;
    for (const auto& [item, row] : list_->sliver().liveRows()) {
      if (item >= count()) continue;
      const auto it = built_.find(row);
      if (it == built_.end()) continue;
      const T& record = (*records_)[item];
      const bool striped = index_.striped(item);
      if (it->second.record == identity(record) && it->second.striped == striped) continue;
      if (!updater_(row, record, striped)) continue;
      it->second.record = identity(record);
      it->second.striped = striped;
      it->second.key = keyOf_(record);
    }
  }

  static const void* identity(const T& record) {
    if constexpr (requires { record.get(); }) {
      return record.get();
    } else {
      return &record;
    }
  }

  void place() {
    // The list shrinks to its content and stands at the top. It is laid out
    // in all the room first and shortened only when its content is less:
    // measured beforehand at a new width it would lay its rows out there,
    // then at its old width again, before its resize laid them out a third
    // time (a width change of a page of text cards, three times over).
    const QRect room(0, 0, width(), height());
    if (list_->geometry() != room) list_->setGeometry(room);
    // A hidden list takes its resize when it shows: laid out now all the same.
    if (list_->testAttribute(Qt::WA_PendingResizeEvent)) list_->relayout();
    const double content = list_->viewport().contentExtent();
    if (content < height()) list_->setGeometry(0, 0, width(), std::max(0, int(std::ceil(content))));
  }

  KeyOf keyOf_;
  ItemBuilder itemBuilder_;
  RecordFeedOptions options_;
  ui::OrmellListView* list_ = nullptr;
  List records_;
  RecordFeedIndex index_;
  std::unordered_map<QWidget*, Built> built_;
  RowUpdater updater_;
  int generation_ = 0;
};

// The key of a record kept as a shared pointer: its identity.
template <class P>
QString identityKey(const P& record) {
  return QString::number(reinterpret_cast<quintptr>(record.get()), 36);
}

}  // namespace quorvex::views
