/*
 * Changes the app-wide proxy list and each profile's dialer targets ahead of the store. Each edit
 * waits for ready(), builds the next value from value(), and hands optimistic() that value
 * together with a callback that returns the store write. The callbacks capture the database
 * pointer and copies of the data rather than the notifier. A rename takes a longer path, through
 * the profiles notifier, because profiles refer to a proxy by its name and have to change along
 * with the row.
 */
#include "app/providers/state/custom_proxies.h"

#include "app/common/collection_helpers.h"
#include "app/common/order_key.h"
#include "app/database/converters.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/store_rows.h"

#include <set>

namespace quorvex::state {

namespace {

std::vector<CustomProxy> toProxies(const std::vector<CustomProxy>& rows) { return rows; }

// Later rows of one proxy id are set over earlier ones, and a store without rows gives an empty
// map.
DialerMap toTargets(const std::vector<ProxyDialer>& rows) {
  DialerMap out;
  for (const auto& r : rows) out.set(r.proxyId, r.target);
  return out;
}

// Takes the last row in list order that has a key, not the greatest key, so appending relies on
// the list being sorted by key. Rows without a key are passed over: keys "a", "b", none give "b".
// An empty list gives nullopt.
std::optional<std::string> lastKey(const std::vector<CustomProxy>& list) {
  std::optional<std::string> last;
  for (const auto& p : list) {
    if (p.order) last = p.order;
  }
  return last;
}

// Works inside the caller's transaction: every DAO call gets the same tx, so the profile changes
// and the proxy row belong to one unit. Profiles for which renameProxyIn returns nothing are left
// out of the result. The arguments are taken by value because the coroutine still uses them after
// it has been suspended.
Task<ProfileRewrites> renameProxyStep(db::Database* database, CustomProxy proxy, std::string oldName, db::SqlHandle tx) {
  auto reading = database->profilesDao(&tx).customIds();
  const std::vector<std::int64_t> ids = co_await reading;
  ProfileRewrites out;
  for (std::int64_t id : ids) {
    auto renaming = database->renameProxyIn(id, proxy.name(), oldName, /*group=*/false, &tx);
    std::optional<db::ProxyRename> rename = co_await renaming;
    if (rename) out[id] = profileRewriteFor(*rename);
  }
  auto putting = database->customProxiesDao(&tx).put(proxy);
  co_await putting;
  co_return out;
}

Task<void> replaceProxies(db::Database* database, std::vector<CustomProxy> rows, std::set<std::int64_t> removed,
                          db::SqlHandle tx) {
  // The batch callback holds tx by reference, which works because tx lives in this coroutine's
  // frame and the batch is awaited before the frame ends.
  auto upserting = database->batch(
      [database, rows, &tx](db::Batch& b) { database->customProxiesDao(&tx).putAllWithBatch(b, rows); }, &tx);
  co_await upserting;
  auto deleting = database->customProxiesDao(&tx).delAll(removed);
  co_await deleting;
}

}  // namespace

const NotifierProvider<CustomProxies> customProxiesProvider("customProxiesProvider", /*keepAlive=*/false, [] {
  auto n = std::make_unique<CustomProxies>();
  n->setName("customProxiesProvider");
  return n;
});

const Family<Int, NotifierProvider<ProxyDialers>> proxyDialersProvider(
    "proxyDialersProvider", [](std::string name, const Int& id) {
      return std::make_unique<NotifierProvider<ProxyDialers>>(name, /*keepAlive=*/false, [name, id] {
        auto n = std::make_unique<ProxyDialers>(id);
        n->setName(name);
        return n;
      });
    });

StoreSource<std::vector<CustomProxy>> CustomProxies::source() {
  return storeSource<std::vector<CustomProxy>>(database().customProxiesDao().query(), toProxies);
}

// Inserts or replaces by id. An unknown id is appended with a fresh key, while a known one is
// replaced in its position.
Task<void> CustomProxies::put(CustomProxy proxy) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::ptrdiff_t index = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == proxy.id) index = static_cast<std::ptrdiff_t>(i);
  }
  // Set only when a stored proxy changes its name; it decides below between the plain write and
  // the rename.
  std::optional<std::string> oldName;
  if (index >= 0 && list[static_cast<std::size_t>(index)].name() != proxy.name()) {
    oldName = list[static_cast<std::size_t>(index)].name();
  }
  std::vector<CustomProxy> next = list;
  if (index < 0) {
    // The open upper bound puts the key after the last one. Whatever order the new record came
    // with is overwritten.
    proxy.order = indexing().generateKeyBetween(orderBound(lastKey(list)), std::nullopt);
    next.push_back(proxy);
  } else {
    // The record replaces the stored one whole, order key included, so the caller must pass on the
    // key the proxy already had.
    next[static_cast<std::size_t>(index)] = proxy;
  }
  db::Database* database = &this->database();
  if (!oldName) {
    optimistic(std::move(next), [database, proxy] { return database->customProxiesDao().put(proxy); });
    co_return;
  }
  // A handle is captured instead of a pointer because the notifier may have gone by the time the
  // callback runs; get() then yields null and the write fails with a StateError.
  auto profiles = ref().container().handle(profilesProvider);
  const std::string old = *oldName;
  optimistic(std::move(next), [profiles, database, proxy, old]() -> Task<void> {
    Profiles* p = profiles.get();
    if (!p) return Task<void>::fromError(std::make_exception_ptr(StateError("profilesProvider is gone")));
    return p->rewriteCustom(
        [database, proxy, old](db::SqlHandle tx) { return renameProxyStep(database, proxy, old, tx); });
  });
}

Task<void> CustomProxies::putAll(std::vector<CustomProxy> proxies) {
  if (proxies.empty()) co_return;
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  // All keys come from one call, so they ascend in the order of the input and start after the last
  // stored key.
  const auto keys =
      indexing().generateNKeysBetween(orderBound(lastKey(list)), std::nullopt, static_cast<int>(proxies.size()));
  std::vector<CustomProxy> next = list;
  std::vector<CustomProxy> rows;
  for (std::size_t i = 0; i < proxies.size(); ++i) {
    proxies[i].order = keys[i];
    next.push_back(proxies[i]);
    rows.push_back(proxies[i]);
  }
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, rows] {
    return database->batch([database, rows](db::Batch& b) { database->customProxiesDao().putAllWithBatch(b, rows); });
  });
}

Task<void> CustomProxies::setAll(std::vector<CustomProxy> proxies) {
  // The removals are computed from the stored list, never from an empty one.
  auto waiting = ready();
  co_await waiting;
  // Every row gets a new key, kept ones too, since the given order replaces the stored order
  // entirely.
  const auto keys = indexing().generateNKeys(static_cast<int>(proxies.size()));
  std::set<std::int64_t> kept;
  std::vector<CustomProxy> rows;
  for (std::size_t i = 0; i < proxies.size(); ++i) {
    proxies[i].order = keys[i];
    kept.insert(proxies[i].id);
    rows.push_back(proxies[i]);
  }
  // With stored ids 1, 2, 3 and given ids 2, 4, this yields 1 and 3. An empty input removes every
  // stored proxy.
  std::set<std::int64_t> removed;
  for (const auto& p : value()) {
    if (!kept.count(p.id)) removed.insert(p.id);
  }
  db::Database* database = &this->database();
  // rows was filled before this point because proxies is moved from here.
  optimistic(std::move(proxies), [database, rows, removed] {
    return database->transaction<void>(
        [database, rows, removed](db::SqlHandle tx) { return replaceProxies(database, rows, removed, tx); });
  });
}

Task<void> CustomProxies::delAll(std::vector<Int> ids) {
  auto waiting = ready();
  co_await waiting;
  // One set serves both the shown list and the deletion, so the two cannot disagree; duplicate ids
  // collapse.
  const std::set<std::int64_t> set(ids.begin(), ids.end());
  std::vector<CustomProxy> next = withoutIds(value(), set);
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, set] { return database->customProxiesDao().delAll(set); });
}

Task<void> CustomProxies::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::vector<CustomProxy> next = reorderedWithKey(list, oldIndex, newIndex);
  // newIndex is the position in the reordered list. The moved row must be there and must carry a
  // key, as both are read without a check, so both indexes have to lie within the list.
  const CustomProxy moved = next[newIndex];
  const std::string key = *moved.order;
  db::Database* database = &this->database();
  optimistic(std::move(next),
             [database, moved, key] { return database->customProxiesDao().order(key, moved); });
}

// ---- ProxyDialers ----------------------------------------------------------------------

StoreSource<DialerMap> ProxyDialers::source() {
  return storeSource<DialerMap>(database().proxyDialersDao().query(profileId_), toTargets);
}

// Edits a copy of the published map; the same optional target then tells the DAO whether to assign
// or to clear.
Task<void> ProxyDialers::set(Int proxyId, std::optional<std::string> target) {
  auto waiting = ready();
  co_await waiting;
  DialerMap next = value();
  if (target) {
    next.set(proxyId, *target);
  } else {
    next.remove(proxyId);
  }
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(next),
             [database, profileId, proxyId, target] { return database->proxyDialersDao().set(profileId, proxyId, target); });
}

Task<void> ProxyDialers::setAll(DialerMap targets) {
  auto waiting = ready();
  co_await waiting;
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  // Copied before targets is moved into the shown value, so the write has its own rows.
  const OrderedMap<std::int64_t, std::string> rows = targets;
  optimistic(std::move(targets), [database, profileId, rows] {
    return database->batch(
        [database, profileId, rows](db::Batch& b) { database->proxyDialersDao().setProfileDialersWithBatch(profileId, b, rows); });
  });
}

}  // namespace quorvex::state
