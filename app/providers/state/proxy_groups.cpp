/*
 * Holds a profile's proxy groups as a list and pairs each edit with the store write that makes the
 * same change. An edit first waits until the list is loaded, builds the next list from the current
 * one, then passes it to optimistic() with a closure that does the writing. Position is held in
 * string order keys that sort between their neighbours, so a move or an insert needs no new keys
 * for the other groups. A rename takes a longer path through Profiles::rewriteCustom, because the
 * profile record refers to groups by name as well.
 */
#include "app/providers/state/proxy_groups.h"

#include "app/common/collection_helpers.h"
#include "app/common/order_key.h"
#include "app/database/converters.h"
#include "app/models/name_refs.h"
#include "app/providers/state/store_rows.h"

#include <algorithm>

namespace quorvex::state {

namespace {

// The factory holds the name and id by value, since it runs after this call has returned.
template <class N>
std::unique_ptr<NotifierProvider<N>> keyedStoreProvider(std::string name, Int id) {
  return std::make_unique<NotifierProvider<N>>(name, /*keepAlive=*/false, [name, id] {
    auto n = std::make_unique<N>(id);
    n->setName(name);
    return n;
  });
}

// The query already yields groups, so the mapping that storeSource takes is a plain copy.
std::vector<ProxyGroup> toGroups(const std::vector<ProxyGroup>& rows) { return rows; }

// Upserts the group (the fallback profile fills a missing one) and records
// its icon as used.
Task<void> writeGroup(db::Database* database, ProxyGroup group, Int profileId, db::SqlHandle handle) {
  // Both writes use the caller's handle, so within a transaction the icon record and the group row
  // succeed or fail together.
  if (group.icon && !group.icon->empty()) {
    auto recording = database->iconRecordsDao(&handle).put(*group.icon);
    co_await recording;
  }
  auto putting = rows::upsert(handle, db::tables::proxyGroups(), db::toRawProxyGroup(group, profileId).toCompanion());
  co_await putting;
}

// Renames the references first, then writes the row with the group's other edits, all on the
// handle that rewriteCustom passes in. The result tells rewriteCustom which profile record to
// rewrite and how.
Task<ProfileRewrites> renameGroupStep(db::Database* database, ProxyGroup group, Int profileId, std::string oldName,
                                      db::SqlHandle tx) {
  auto renaming = database->renameProxyIn(profileId, group.name, oldName, /*group=*/true, &tx);
  std::optional<db::ProxyRename> rename = co_await renaming;
  auto writing = writeGroup(database, group, profileId, tx);
  co_await writing;
  ProfileRewrites out;
  // Without a rename result the map stays empty and no profile record is rewritten.
  if (rename) out[profileId] = profileRewriteFor(*rename);
  co_return out;
}

Task<void> upsertGroups(db::Database* database, std::vector<ProxyGroup> groups, Int profileId, db::SqlHandle tx) {
  for (const auto& g : groups) {
    auto writing = rows::upsert(tx, db::tables::proxyGroups(), db::toRawProxyGroup(g, profileId).toCompanion());
    co_await writing;
  }
  (void)database;
}

}  // namespace

const Family<Int, NotifierProvider<ProxyGroups>> proxyGroupsProvider(
    "proxyGroupsProvider", [](std::string name, const Int& id) { return keyedStoreProvider<ProxyGroups>(name, id); });

const NotifierProvider<CustomGroupNames> customGroupNamesProvider("customGroupNamesProvider", /*keepAlive=*/false, [] {
  auto n = std::make_unique<CustomGroupNames>();
  n->setName("customGroupNamesProvider");
  return n;
});

const Family<Int, NotifierProvider<ProfileGroupsCount>> profileGroupsCountProvider(
    "profileGroupsCountProvider",
    [](std::string name, const Int& id) { return keyedStoreProvider<ProfileGroupsCount>(name, id); });

ProfileRewrite profileRewriteFor(const db::ProxyRename& rename) {
  // The rename is captured by copy because the returned function outlives the argument. It works
  // on a copy of the profile: overrides first, then the picks.
  return [rename](const Profile& profile) {
    Renames renames;
    renames.set(rename.oldName, rename.newName);
    OrderedMap<std::string, TextList> members;
    for (const auto& [name, list] : rename.members) members.set(name, list);
    Profile p = profile;
    p.overrides = renamedOverridesProxies(p.overrides, renames);
    return renamedPicks(p, renames, rename.group, members);
  };
}

StoreSource<std::vector<ProxyGroup>> ProxyGroups::source() {
  return storeSource<std::vector<ProxyGroup>>(database().proxyGroupsDao().query(profileId_), toGroups);
}

StoreSource<std::set<std::string>> CustomGroupNames::source() {
  // The set merges equal names, so one used in two profiles appears once.
  return storeSource<std::set<std::string>>(database().proxyGroupsDao().names(), [](const std::vector<std::string>& v) {
    return std::set<std::string>(v.begin(), v.end());
  });
}

StoreSource<Int> ProfileGroupsCount::source() {
  return storeSource<Int>(database().proxyGroupsDao().profileGroupsCount(profileId_),
                          [](const std::int64_t& n) { return static_cast<Int>(n); });
}

Task<bool> ProxyGroups::put(ProxyGroup group) {
  // The index, the name check and the new order key are all read from the list, so it must be
  // loaded first.
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::ptrdiff_t index = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == group.id) index = static_cast<std::ptrdiff_t>(i);
  }
  for (const auto& g : list) {
    // The id test lets a group be saved again under its own name.
    if (g.name == group.name && g.id != group.id) co_return false;
  }
  std::optional<std::string> oldName;
  // Only a stored group whose name differs counts as a rename; a new group has no old name to
  // replace.
  if (index >= 0 && list[static_cast<std::size_t>(index)].name != group.name) {
    oldName = list[static_cast<std::size_t>(index)].name;
  }
  std::vector<ProxyGroup> next;
  next.reserve(list.size() + 1);
  if (oldName) {
    Renames renames;
    renames.set(*oldName, group.name);
    // Groups that list the old name as a member must show the new one at once. Positions do not
    // change, so index still points at the edited group below.
    for (const auto& g : list) next.push_back(renamedGroupProxies(g, renames));
  } else {
    next = list;
  }
  if (index < 0) {
    // A new group goes to the end: its key is made above the last key found, with no upper bound.
    // In an empty list both bounds are open.
    std::optional<std::string> last;
    for (const auto& g : list) {
      if (g.order) last = g.order;
    }
    group.order = indexing().generateKeyBetween(orderBound(last), std::nullopt);
    next.push_back(group);
  } else {
    next[static_cast<std::size_t>(index)] = group;
  }

  // The write captures the database and copies of the values, so it does not depend on this
  // notifier staying alive.
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  if (!oldName) {
    optimistic(std::move(next), [database, group, profileId] {
      return database->transaction<void>(
          [database, group, profileId](db::SqlHandle tx) { return writeGroup(database, group, profileId, tx); });
    });
    co_return true;
  }
  // A handle rather than a pointer: the notifier is looked up when the write runs, and the write
  // fails with StateError if it is gone by then.
  auto profiles = ref().container().handle(profilesProvider);
  const std::string old = *oldName;
  optimistic(std::move(next), [profiles, database, group, profileId, old]() -> Task<void> {
    Profiles* p = profiles.get();
    if (!p) return Task<void>::fromError(std::make_exception_ptr(StateError("profilesProvider is gone")));
    return p->rewriteCustom([database, group, profileId, old](db::SqlHandle tx) {
      return renameGroupStep(database, group, profileId, old, tx);
    });
  });
  co_return true;
}

Task<void> ProxyGroups::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::vector<ProxyGroup> next = reorderedWithKey(list, oldIndex, newIndex);
  // newIndex is the position after the move, so the moved group is found there with its fresh key.
  // It must be a valid index of the list.
  const ProxyGroup moved = next[newIndex];
  const std::string key = *moved.order;
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(next), [database, moved, key, profileId] {
    return database->proxyGroupsDao().order(profileId, key, moved);
  });
}

Task<void> ProxyGroups::insertAfterEach(std::map<Int, ProxyGroup> after) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::vector<ProxyGroup> next;
  std::vector<ProxyGroup> inserted;
  for (std::size_t i = 0; i < list.size(); ++i) {
    next.push_back(list[i]);
    auto it = after.find(list[i].id);
    if (it == after.end()) continue;
    // The upper bound is the next group of the old list, which is enough because an id brings at
    // most one new group. With groups 1, 2, 3 and entries for 1 and 3 the result is 1, x, 2, 3, y:
    // x gets a key between those of 1 and 2, y one above 3.
    std::optional<std::string> following = i + 1 < list.size() ? list[i + 1].order : std::nullopt;
    ProxyGroup g = it->second;
    g.order = indexing().generateKeyBetween(orderBound(list[i].order), orderBound(following));
    next.push_back(g);
    inserted.push_back(g);
  }
  // Ids that match no group are passed over; if none match, nothing is written.
  if (inserted.empty()) co_return;
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(next), [database, inserted, profileId] {
    return database->transaction<void>(
        [database, inserted, profileId](db::SqlHandle tx) { return upsertGroups(database, inserted, profileId, tx); });
  });
}

Task<void> ProxyGroups::setAll(std::vector<ProxyGroup> groups) {
  auto waiting = ready();
  co_await waiting;
  // Fresh keys in list order replace whatever keys the groups came with, so the given sequence
  // becomes the stored one.
  const auto keys = indexing().generateNKeys(static_cast<int>(groups.size()));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i].profileId = profileId_;
    groups[i].order = keys[i];
  }
  // Copied after the keys are set and before the list is moved away, so the store and the state
  // get the same keys.
  const std::vector<ProxyGroup> raws = groups;
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(groups), [database, raws, profileId] {
    return database->batch(
        [database, raws, profileId](db::Batch& b) { database->proxyGroupsDao().setProfileGroupsWithBatch(profileId, b, raws); });
  });
}

Task<void> ProxyGroups::delAll(std::vector<Int> ids) {
  auto waiting = ready();
  co_await waiting;
  // The remaining groups keep their keys: a gap does not matter, since only the relative order of
  // keys counts.
  const std::set<std::int64_t> set(ids.begin(), ids.end());
  std::vector<ProxyGroup> next;
  for (const auto& g : value()) {
    if (!set.count(g.id)) next.push_back(g);
  }
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, set] { return database->proxyGroupsDao().delAll(set); });
}

}  // namespace quorvex::state
