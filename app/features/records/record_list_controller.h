// The records a live page shows, its search and its auto-scroll flag.
// While auto-scroll is off the shown list keeps what it shows, even records
// the buffer has dropped, and grows only up to the cap; when it comes back
// on the list jumps to the buffer's content.
#pragma once

#include "app/common/fixed_list.h"
#include "app/models/core_results.h"
#include "app/models/record_filters.h"
#include "app/ui_toolkit/animation_controller.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

template <class T>
struct RecordListState {
  std::shared_ptr<const std::vector<T>> records = std::make_shared<const std::vector<T>>();
  std::string query;
  bool autoScrollToEnd = true;
  bool isSearching() const { return !searchTerms(query).empty(); }
  // By value: the same records (by identity), query and flag.
  bool operator==(const RecordListState& o) const {
    const bool same = records == o.records || (records && o.records && *records == *o.records);
    return same && query == o.query && autoScrollToEnd == o.autoScrollToEnd;
  }
};

// `Key` matches records across lists (none: the records themselves, which
// for shared pointers is identity).
template <class T, class Key = int>
class RecordListController : public ui::Listenable {
 public:
  using List = std::shared_ptr<const std::vector<T>>;
  using KeyOf = std::function<Key(const T&)>;

  explicit RecordListController(std::size_t cap, KeyOf keyOf = {}) : cap_(cap), keyOf_(std::move(keyOf)) {}

  const RecordListState<T>& state() const { return state_; }
  const List& records() const { return state_.records; }
  std::size_t cap() const { return cap_; }

  void set(List incoming) {
    if (!incoming) incoming = std::make_shared<const std::vector<T>>();
    RecordListState<T> next = state_;
    next.records = state_.autoScrollToEnd ? std::move(incoming)
                                          : retainTrimmedHead<T, Key>(state_.records, incoming, cap_, keyOf_);
    replace(std::move(next));
  }
  void search(std::string query) {
    RecordListState<T> next = state_;
    next.query = std::move(query);
    replace(std::move(next));
  }
  void setAutoScrollToEnd(bool on) {
    RecordListState<T> next = state_;
    next.autoScrollToEnd = on;
    replace(std::move(next));
  }
  void resumeAutoScrollToEnd(List current) {
    RecordListState<T> next = state_;
    next.records = current ? std::move(current) : std::make_shared<const std::vector<T>>();
    next.autoScrollToEnd = true;
    replace(std::move(next));
  }

  // The records that match the search (all of them without one); the list
  // itself when nothing is searched. `textOf` gives a record's lower-cased
  // search text.
  template <class TextOf>
  List searched(TextOf textOf) const {
    const TextList terms = searchTerms(state_.query);
    if (terms.empty()) return state_.records;
    auto out = std::make_shared<std::vector<T>>();
    for (const auto& r : *state_.records)
      if (matchesTerms(textOf(r), terms)) out->push_back(r);
    return out;
  }

 private:
  void replace(RecordListState<T> next) {
    if (next == state_) return;
    state_ = std::move(next);
    notifyListeners();
  }
  std::size_t cap_;
  KeyOf keyOf_;
  RecordListState<T> state_;
};

using LogItemPtr = std::shared_ptr<const Log>;
using DnsQueryPtr = std::shared_ptr<const DnsQuery>;
using TrackerInfoPtr = std::shared_ptr<const TrackerInfo>;

inline constexpr std::size_t kLogListCap = 5000;
inline constexpr std::size_t kDnsQueryListCap = 3000;
inline constexpr std::size_t kTrackerInfoListCap = 2000;

class LogListController : public RecordListController<LogItemPtr> {
 public:
  LogListController() : RecordListController<LogItemPtr>(kLogListCap) {}
  void setLogs(List logs) { set(std::move(logs)); }
};

class DnsQueryListController : public RecordListController<DnsQueryPtr> {
 public:
  DnsQueryListController() : RecordListController<DnsQueryPtr>(kDnsQueryListCap) {}
  void setDnsQueries(List queries) { set(std::move(queries)); }
};

// Connections match by their id: the feed hands new objects for one.
class TrackerInfoListController : public RecordListController<TrackerInfoPtr, std::string> {
 public:
  TrackerInfoListController()
      : RecordListController<TrackerInfoPtr, std::string>(kTrackerInfoListCap,
                                                          [](const TrackerInfoPtr& t) { return t->id; }) {}
  void setTrackerInfos(List infos) { set(std::move(infos)); }
};

// Every record of a buffer as one lasting object: successive values of the
// buffer hand the same pointer for the same record, so pages can match,
// key and cache by identity while the buffer drops its head. A record the
// buffer rewrote in place (the traffic of a request) gets a new object, so
// its row shows the new figures.
template <class R>
class RecordSnapshots {
 public:
  using Ptr = std::shared_ptr<const R>;
  using List = std::shared_ptr<const std::vector<Ptr>>;

  List of(const FixedList<R>& buffer) {
    const std::uint64_t head = buffer.headSequence();
    const std::size_t n = buffer.size();
    const bool sameBuffer = last_ && buffer.bufferId() == bufferId_;
    // A new value of the buffer may have rewritten kept records.
    const bool rewritten = !sameBuffer || buffer.revision() != revision_;
    if (sameBuffer && !rewritten && head == head_ && n == last_->size()) return last_;
    auto out = std::make_shared<std::vector<Ptr>>();
    out->reserve(n);
    bool changed = !sameBuffer || head != head_ || n != last_->size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t seq = head + i;
      if (sameBuffer && seq >= head_ && seq - head_ < last_->size()) {
        const Ptr& kept = (*last_)[static_cast<std::size_t>(seq - head_)];
        if (!rewritten || *kept == buffer[i]) {
          out->push_back(kept);
          continue;
        }
      }
      out->push_back(std::make_shared<const R>(buffer[i]));
      changed = true;
    }
    bufferId_ = buffer.bufferId();
    head_ = head;
    revision_ = buffer.revision();
    if (changed) last_ = std::move(out);
    return last_;
  }

 private:
  const void* bufferId_ = nullptr;
  std::uint64_t head_ = 0;
  std::uint64_t revision_ = 0;
  List last_;
};

}  // namespace quorvex
