// A screen's subscriptions to cells, ended with their owner (hold it as a
// member of the page). Every binding fires at once with the current value
// and then on each change:
//   bindings.watch(state::coreStatusProvider, [this](CoreStatus s) { ... });
//   bindings.watchField(state::appSettingProvider, &AppSettingProps::locale, ...);
// A change of another field of the record fires nothing. `onChange` and
// `onFieldChange` fire on changes only (a screen that has just built from
// the value now); `keep` holds a cell loaded while the screen lives, and
// `hold` a watch another helper made (`listenPlatformColors`, an override
// binding's watch). A settings row binds to one field through `cellField`
// (cell_field.h) instead: the row holds its own watch.
#pragma once

#include "app/providers/state/cell.h"

#include <functional>
#include <utility>
#include <vector>

namespace quorvex::views {

class CellBindings {
 public:
  explicit CellBindings(state::Container& cells) : cells_(&cells) {}
  ~CellBindings() { clear(); }
  CellBindings(const CellBindings&) = delete;
  CellBindings& operator=(const CellBindings&) = delete;

  state::Container& cells() const { return *cells_; }

  // `f(value)` now and on every change.
  template <class P, class F>
  void watch(const P& cell, F f) {
    subscriptions_.push_back(cells_->listen(
        cell, [f = std::move(f)](const auto*, const auto& next) mutable { f(next); }, /*fireImmediately=*/true));
  }

  // `f(selected)` now and whenever `select(value)` changes; `select` may be
  // a member pointer of the record.
  template <class P, class Select, class F>
  void watchField(const P& cell, Select select, F f) {
    using R = typename P::Value;
    auto pick = [select = std::move(select)](const R& r) { return std::invoke(select, r); };
    subscriptions_.push_back(cells_->listenSelect(
        cell, std::move(pick), [f = std::move(f)](const auto*, const auto& next) mutable { f(next); },
        /*fireImmediately=*/true));
  }

  // `f(value)` on every later change, not now.
  template <class P, class F>
  void onChange(const P& cell, F f) {
    subscriptions_.push_back(
        cells_->listen(cell, [f = std::move(f)](const auto*, const auto& next) mutable { f(next); }));
  }

  // `f(selected)` whenever `select(value)` changes later, not now.
  template <class P, class Select, class F>
  void onFieldChange(const P& cell, Select select, F f) {
    using R = typename P::Value;
    auto pick = [select = std::move(select)](const R& r) { return std::invoke(select, r); };
    subscriptions_.push_back(cells_->listenSelect(
        cell, std::move(pick), [f = std::move(f)](const auto*, const auto& next) mutable { f(next); }));
  }

  // Holds `cell` alive (and loaded) while the bindings last.
  template <class P>
  void keep(const P& cell) {
    subscriptions_.push_back(cells_->listen(cell, [](const auto*, const auto&) {}));
  }

  // Holds a watch made elsewhere (a helper over cells whose notifier type
  // stays private to them) and ends it with the rest.
  void hold(state::Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }

  // Updates a notifier cell with `fn(value)` (the record with a field
  // replaced); an equal result changes nothing.
  template <class P, class Fn>
  void edit(const P& cell, Fn fn) {
    cells_->notifier(cell).update(std::move(fn));
  }

  // Ends every subscription now (the destructor does it too).
  void clear() { subscriptions_.clear(); }
  std::size_t size() const { return subscriptions_.size(); }

 private:
  state::Container* cells_;
  std::vector<state::Subscription> subscriptions_;
};

}  // namespace quorvex::views
