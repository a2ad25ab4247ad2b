// Lists kept in the relational store, shown optimistically: an edit becomes
// the state at once and is written afterwards. A failed write is undone when
// nothing else changed the list meanwhile, and reported. While writes of a
// notifier are in flight, what the store's live query reports is held back;
// when the last write ends the rows are read once more and taken as truth.
#pragma once

#include "app/common/collection_helpers.h"
#include "app/common/dialog_service.h"
#include "app/common/order_key.h"
#include "app/database/sql.h"
#include "app/providers/state/cell.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

// Only the live queries are used here: the store's own header is heavy, and
// most users of this one never touch its tables.
namespace quorvex::db {
class Database;
}

namespace quorvex::state {

// ---- banners ----------------------------------------------------------------

using quorvex::BannerLevel;
// Logs the banner and shows it through `through`, else the installed dialog
// service (only logged while none is installed). An empty text is ignored.
void showBanner(const std::string& text, BannerLevel level = BannerLevel::info, DialogService* through = nullptr);

// ---- the store ----------------------------------------------------------------

// The database every store-backed cell reads and writes; tests override it.
extern const Provider<db::Database*> databaseProvider;

// ---- write tracking -----------------------------------------------------------

// Counts the writes of one notifier in flight. Shared with the write
// coroutines, so a write that outlives its notifier ends harmlessly.
class Writes {
 public:
  Writes();
  // Run when the last write ends and a store value was held back meanwhile.
  void setReread(std::function<void()> reread);
  // Runs `job`, counting it while it runs; completes with its outcome.
  Task<void> track(std::function<Task<void>()> job) const;
  // True when no write is in flight; otherwise notes a re-read and refuses.
  bool admit() const;
  int inFlight() const;
  bool rereadPending() const;

 private:
  struct State {
    int inFlight = 0;
    bool rereadPending = false;
    std::function<void()> reread;
  };
  static Task<void> run(std::shared_ptr<State> state, std::function<Task<void>()> job);
  std::shared_ptr<State> state_;
};

// Awaits `write`; on failure runs `rollback` (which restores the previous
// value only if the state is still the one the write set) and rethrows.
Task<void> persistOptimistically(std::function<Task<void>()> write, std::function<void()> rollback);

// Completes when `t` does, dropping its result.
template <class T>
Task<void> awaitDone(Task<T> t) {
  co_await t;
}

// Logged at warning with the banner of a rolled-back change.
void reportOptimisticFailure(std::exception_ptr error, const std::string& cell);
void reportReread(std::exception_ptr error, const std::string& cell);

// ---- store-backed notifiers -------------------------------------------------------

// Loading, data or error (an error keeps the last data). The data is shared
// and never changed in place, so the state set by a write can be recognised.
template <class L>
struct StoreValue {
  std::shared_ptr<const L> data;
  bool loading = true;
  std::exception_ptr error;
  bool hasValue() const { return data != nullptr; }
  bool operator==(const StoreValue& o) const {
    return data == o.data && loading == o.loading && error == o.error;
  }
};

// Where a list comes from: a live watch and a one-shot read of one query.
template <class L>
struct StoreSource {
  std::function<db::Subscription(std::function<void(const L&)>, std::function<void(std::exception_ptr)>)> watch;
  std::function<Task<L>()> read;
};

namespace optimistic_detail {
template <class Q, class L, class F>
Task<L> readConverted(db::LiveQuery<Q> query, F convert) {
  auto reading = query.get();
  Q raw = co_await reading;
  co_return convert(raw);
}
}  // namespace optimistic_detail

// A source over a DAO query whose result becomes the value through
// `convert` (which may throw; a failed conversion is an error of the stream).
template <class L, class Q, class F>
StoreSource<L> storeSource(db::LiveQuery<Q> query, F convert) {
  StoreSource<L> s;
  s.watch = [query, convert](std::function<void(const L&)> onValue, std::function<void(std::exception_ptr)> onError) {
    return query.watch(
        [onValue, onError, convert](const Q& raw) {
          std::optional<L> value;
          try {
            value.emplace(convert(raw));
          } catch (...) {
            onError(std::current_exception());
            return;
          }
          onValue(*value);
        },
        onError);
  };
  s.read = [query, convert] { return optimistic_detail::readConverted<Q, L>(query, convert); };
  return s;
}

// The base of every store-backed list (or map) notifier. Subclasses give
// the source; their operations compute the next value from value(), after
// ready(), and hand it to optimistic() with the write.
template <class L>
class OptimisticNotifier : public Notifier<StoreValue<L>> {
 public:
  using Value = StoreValue<L>;
  using List = L;

  Value build() override {
    StoreSource<L> src = source();
    reader_ = src.read;
    const TaskScope& scope = this->taskScope();
    writes_.setReread(scope.guard([this] { reread(); }));
    subscription_ = src.watch(
        scope.guard([this](const L& list) {
          if (writes_.admit()) setData(list);
        }),
        scope.guard([this](std::exception_ptr e) {
          Value v = this->state();
          v.loading = false;
          v.error = e;
          this->setValue(std::move(v));
          markReady();
        }));
    this->ref().onDispose([this] { subscription_.cancel(); });
    return Value{};
  }

  // The current list; empty while loading or failed without data.
  const L& value() const {
    static const L empty{};
    const auto& d = this->state().data;
    return d ? *d : empty;
  }

  // Element-wise: the store's echo of an optimistic change tells nobody.
  bool updateShouldNotify(const Value& previous, const Value& next) const override {
    if (!previous.data || !next.data) return previous.data != next.data;
    return previous.data != next.data && !(*previous.data == *next.data);
  }

  // Completes once the first store value (or error) has arrived. Operations
  // on a list still loading wait for it instead of computing from nothing.
  Task<void> ready() {
    if (!this->state().loading) return Task<void>::done();
    return ready_.task();
  }

  const Writes& writes() const { return writes_; }
  const std::string& name() const { return name_; }

 protected:
  virtual StoreSource<L> source() = 0;

  db::Database& database() { return *this->ref().read(databaseProvider); }

  void setData(L list) {
    this->setValue(Value{std::make_shared<const L>(std::move(list)), false, nullptr});
    markReady();
  }

  // Shows `next` now and writes it; a failure is rolled back and reported.
  void optimistic(L next, std::function<Task<void>()> write) {
    auto running = optimisticAsync(std::move(next), std::move(write));
    const std::string name = name_;
    running.then([name](const Task<void>& t) {
      if (t.hasError()) reportOptimisticFailure(t.error(), name);
    });
  }

  // As optimistic; the failure reaches the caller instead of a banner.
  Task<void> optimisticAsync(L next, std::function<Task<void>()> write) {
    auto previous = this->state().data ? this->state().data : std::make_shared<const L>();
    auto shown = std::make_shared<const L>(std::move(next));
    this->setValue(Value{shown, false, nullptr});
    markReady();
    auto rollback = this->taskScope().guard([this, previous, shown] {
      if (this->state().data == shown) this->setValue(Value{previous, false, nullptr});
    });
    return writes_.track([write, rollback] { return persistOptimistically(write, rollback); });
  }


 public:
  // The cell's name, for log lines.
  void setName(std::string name) { name_ = std::move(name); }

 private:
  void markReady() { ready_.complete(); }
  void reread() {
    if (!reader_) return;
    auto reading = reader_();
    const std::string name = name_;
    reading.then(this->taskScope().guard([this, name](const Task<L>& t) {
      if (t.hasError()) {
        reportReread(t.error(), name);
        return;
      }
      if (writes_.admit()) setData(t.result());
    }));
  }

  Writes writes_;
  std::function<Task<L>()> reader_;
  db::Subscription subscription_;
  Completer<void> ready_;
  std::string name_ = "store list";
};

// A provider of a store-backed notifier whose notifier knows the cell name.
template <class N>
NotifierProvider<N> storeProvider(std::string name, bool keepAlive) {
  return NotifierProvider<N>(name, keepAlive, [name] {
    auto n = std::make_unique<N>();
    n->setName(name);
    return n;
  });
}

// An order key as a bound of key generation (none: no neighbour there).
inline Indexing::Bound orderBound(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  return std::string_view(*key);
}

// The list with the item at oldIndex moved to newIndex and given an order
// key between its new neighbours.
template <class T>
std::vector<T> reorderedWithKey(const std::vector<T>& list, std::size_t oldIndex, std::size_t newIndex) {
  T moved = list.at(oldIndex);
  std::vector<T> next = copyAndReorder(list, oldIndex, newIndex);
  const std::optional<std::string> previous = newIndex > 0 ? next[newIndex - 1].order : std::nullopt;
  const std::optional<std::string> following = newIndex + 1 < next.size() ? next[newIndex + 1].order : std::nullopt;
  moved.order = indexing().generateKeyBetween(orderBound(previous), orderBound(following));
  next[newIndex] = std::move(moved);
  return next;
}

// The list without the items whose id is in `ids`.
template <class T>
std::vector<T> withoutIds(const std::vector<T>& list, const std::set<std::int64_t>& ids) {
  std::vector<T> next;
  for (const auto& item : list)
    if (!ids.count(item.id)) next.push_back(item);
  return next;
}

}  // namespace quorvex::state
