// One value as a settings row sees it: what it is now, a watch that fires at
// once and on each change, and a write that persists it. `cellField` makes
// one from a field of a record cell and writes through the cell's notifier;
// a store that is not a cell (an override, a sniffer protocol) fills the
// three in by hand. The rows of forms/config_items.h take it whole:
//   views::toggleRow(views::cellField(cells, state::appSettingProvider, &AppSettingProps::autoLaunch), label)
#pragma once

#include "app/providers/state/cell.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace quorvex::views {

template <class T>
using ValueWatch = std::function<state::Subscription(std::function<void(const T&)> changed)>;

template <class T>
struct FieldSource {
  using Value = T;
  std::function<T()> read;
  ValueWatch<T> watch;
  std::function<void(const T&)> write;
};

// One field of a record: how to read it, and the record with it replaced.
template <class R, class V>
struct FieldLens {
  std::function<V(const R&)> get;
  std::function<R(R, V)> set;
};

template <class R, class V>
FieldLens<R, V> fieldOf(V R::*member) {
  return {[member](const R& r) { return r.*member; },
          [member](R r, V v) {
            r.*member = std::move(v);
            return r;
          }};
}

// A field of a field (`&PatchDirarConfig::tun, &Tun::enable`).
template <class R, class A, class V>
FieldLens<R, V> fieldOf(A R::*outer, V A::*inner) {
  return {[outer, inner](const R& r) { return r.*outer.*inner; },
          [outer, inner](R r, V v) {
            r.*outer.*inner = std::move(v);
            return r;
          }};
}

// `get(record)` of a cell; a write is `set(record, value)` through the
// cell's notifier, one update (an equal record changes nothing). The cell
// must outlive the source: providers are static or held by their family.
template <class P, class Get, class Set>
auto cellField(state::Container& cells, const P& cell, Get get, Set set) {
  using R = typename P::Value;
  using V = std::decay_t<std::invoke_result_t<Get&, const R&>>;
  state::Container* c = &cells;
  const P* p = &cell;
  FieldSource<V> f;
  f.read = [c, p, get] { return V(std::invoke(get, c->read(*p))); };
  f.watch = [c, p, get](std::function<void(const V&)> changed) {
    return c->listenSelect(
        *p, [get](const R& r) -> V { return std::invoke(get, r); },
        [changed = std::move(changed)](const auto*, const V& next) { changed(next); }, /*fireImmediately=*/true);
  };
  f.write = [c, p, set](const V& v) {
    c->notifier(*p).update([&](const R& r) { return set(r, v); });
  };
  return f;
}

// Only shown, never written (a subtitle): `get(record)`.
template <class P, class Get>
auto cellField(state::Container& cells, const P& cell, Get get) {
  auto f = cellField(cells, cell, std::move(get), [](const typename P::Value& r, const auto&) { return r; });
  f.write = nullptr;
  return f;
}

template <class P, class R, class V>
FieldSource<V> cellField(state::Container& cells, const P& cell, V R::*member) {
  static_assert(std::is_same_v<R, typename P::Value>, "a field of the cell's record");
  FieldLens<R, V> l = fieldOf(member);
  return cellField(cells, cell, std::move(l.get), std::move(l.set));
}

template <class P, class R, class A, class V>
FieldSource<V> cellField(state::Container& cells, const P& cell, A R::*outer, V A::*inner) {
  static_assert(std::is_same_v<R, typename P::Value>, "a field of the cell's record");
  FieldLens<R, V> l = fieldOf(outer, inner);
  return cellField(cells, cell, std::move(l.get), std::move(l.set));
}

}  // namespace quorvex::views
