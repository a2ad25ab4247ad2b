/*
 * Edits three stored lists in memory and in the database side by side. An edit awaits ready()
 * before it reads value(), builds a changed copy of the list, and hands that to optimistic() with
 * a closure that does the matching database write. The closures hold copies of the rows and ids
 * they write, so they do not lean on the coroutine's locals. Saving an existing provider under a
 * new label goes through the profiles notifier instead, because rules and overrides refer to a
 * provider by its label.
 */
#include "app/providers/state/resource_lists.h"

#include "app/common/collection_helpers.h"
#include "app/models/name_refs.h"
#include "app/providers/state/profiles.h"
#include "app/database/converters.h"
#include "app/providers/state/store_rows.h"

#include <algorithm>

namespace quorvex::state {

namespace {

template <class N>
NotifierProvider<N> listProvider(std::string name, bool keepAlive) {
  return NotifierProvider<N>(name, keepAlive, [name] {
    auto n = std::make_unique<N>();
    n->setName(name);
    return n;
  });
}

template <class T>
std::vector<T> same(const std::vector<T>& rows) {
  return rows;
}

// Answers the position of the first match, or -1 when no entry has the id. Callers must test for
// that before they index or erase.
template <class T>
std::ptrdiff_t indexOf(const std::vector<T>& list, Int id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// An existing entry keeps its place even when the item carries another order, since nothing is
// sorted here. An unknown id goes to the end.
template <class T>
std::vector<T> copyAndPutById(const std::vector<T>& list, const T& item) {
  std::vector<T> next = list;
  const auto i = indexOf(list, item.id);
  if (i < 0) {
    next.push_back(item);
  } else {
    next[static_cast<std::size_t>(i)] = item;
  }
  return next;
}

// The reordered list with positions as orders, and the rows that changed.
template <class T, class ToRow>
std::pair<std::vector<T>, std::vector<db::Companion>> reordered(const std::vector<T>& list, std::size_t oldIndex,
                                                                 std::size_t newIndex, ToRow toRow) {
  std::vector<T> next = copyAndReorder(list, oldIndex, newIndex);
  std::vector<db::Companion> changed;
  for (std::size_t i = 0; i < next.size(); ++i) {
    const Int position = static_cast<Int>(i);
    // An unset order never equals a position, so such a row is numbered too. If a, b, c with
    // orders 0, 1, 2 become a, c, b, then a is skipped, c gets 1 and b gets 2: two rows to write.
    // A move that shifts nothing leaves `changed` empty.
    if (next[i].order == position) continue;
    next[i].order = position;
    changed.push_back(toRow(next[i]).toCompanion());
  }
  return {std::move(next), std::move(changed)};
}

// The table name is spliced in because SQL cannot bind an identifier, while the id is bound.
// Parameters are taken by value so that they live in the coroutine frame across the wait.
Task<void> deleteById(db::SqlHandle handle, std::string table, Int id) {
  auto deleting = handle.execute("DELETE FROM \"" + table + "\" WHERE \"id\" = ?", {id});
  co_await deleting;
}

// The database half of a rename. The rules of the custom profiles and the provider's own row are
// written through the one handle `tx`, so they belong to the same unit of work. Overrides live
// inside the profiles, so for them it answers one edit per custom profile id, left for the caller
// to apply. Note that renameRuleProvider takes the new label before the old one, the reverse of
// renames.set.
Task<ProfileRewrites> renameProviderStep(db::Database* database, DirarProvider provider, std::string oldLabel,
                                         db::SqlHandle tx) {
  auto reading = database->profilesDao(&tx).customIds();
  const std::vector<std::int64_t> ids = co_await reading;
  auto renaming = database->rulesDao(&tx).renameRuleProvider(ids, provider.label, oldLabel);
  co_await renaming;
  auto putting = database->dirarProvidersDao(&tx).put(provider);
  co_await putting;
  Renames renames;
  renames.set(oldLabel, provider.label);
  ProfileRewrites out;
  for (std::int64_t id : ids) {
    // Called only after this coroutine has returned, so it needs its own copy of `renames`.
    out[id] = [renames](const Profile& p) {
      Profile copy = p;
      copy.overrides = renamedOverridesRuleSets(p.overrides, renames);
      return copy;
    };
  }
  co_return out;
}

}  // namespace

const NotifierProvider<Scripts> scriptsProvider = listProvider<Scripts>("scriptsProvider", false);
const NotifierProvider<IconSets> iconSetsProvider = listProvider<IconSets>("iconSetsProvider", true);
const NotifierProvider<DirarProviders> dirarProvidersProvider =
    listProvider<DirarProviders>("dirarProvidersProvider", false);

// ---- Scripts ----------------------------------------------------------------------------

StoreSource<std::vector<Script>> Scripts::source() {
  return storeSource<std::vector<Script>>(database().scriptsDao().query(), same<Script>);
}

Task<void> Scripts::put(Script script) {
  auto waiting = ready();
  co_await waiting;
  db::Database* database = &this->database();
  optimistic(copyAndPutById(value(), script), [database, script] { return database->scriptsDao().put(script); });
}

Task<void> Scripts::del(Int id) {
  auto waiting = ready();
  co_await waiting;
  const auto i = indexOf(value(), id);
  // An unknown id ends the call without a new value or a write; erasing at -1 would be out of
  // range.
  if (i < 0) co_return;
  std::vector<Script> next = value();
  next.erase(next.begin() + i);
  const db::SqlHandle handle = database().handle();
  optimistic(std::move(next), [handle, id] { return deleteById(handle, db::tables::scripts().name, id); });
}

Task<void> Scripts::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  auto [next, changed] = reordered(value(), oldIndex, newIndex, [](const Script& x) { return db::toRawScript(x); });
  db::Database* database = &this->database();
  // `changed` is a structured binding into a local of this coroutine, so the closure copies the
  // rows for itself.
  optimistic(std::move(next), [database, changed = changed] { return database->scriptsDao().putAll(changed); });
}

// ---- IconSets ------------------------------------------------------------------------------

StoreSource<std::vector<IconSet>> IconSets::source() {
  return storeSource<std::vector<IconSet>>(database().iconSetsDao().query(), same<IconSet>);
}

Task<void> IconSets::put(IconSet set) {
  auto waiting = ready();
  co_await waiting;
  db::Database* database = &this->database();
  optimistic(copyAndPutById(value(), set), [database, set] { return database->iconSetsDao().put(set); });
}

Task<void> IconSets::del(Int id) {
  auto waiting = ready();
  co_await waiting;
  // Filtering needs no found index, so an unknown id simply yields an equal list and the DELETE is
  // still issued.
  std::vector<IconSet> next;
  for (const auto& s : value()) {
    if (s.id != id) next.push_back(s);
  }
  const db::SqlHandle handle = database().handle();
  optimistic(std::move(next), [handle, id] { return deleteById(handle, db::tables::iconSets().name, id); });
}

Task<void> IconSets::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  auto [next, changed] = reordered(value(), oldIndex, newIndex, [](const IconSet& x) { return db::toRawIconSet(x); });
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, changed = changed] { return database->iconSetsDao().putAll(changed); });
}

// ---- DirarProviders ---------------------------------------------------------------------

StoreSource<std::vector<DirarProvider>> DirarProviders::source() {
  return storeSource<std::vector<DirarProvider>>(
      database().dirarProvidersDao().query(),
      same<DirarProvider>);
}

Task<void> DirarProviders::put(DirarProvider provider) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  const auto i = indexOf(list, provider.id);
  std::optional<std::string> oldLabel;
  if (i >= 0 && list[static_cast<std::size_t>(i)].label != provider.label) oldLabel = list[static_cast<std::size_t>(i)].label;
  db::Database* database = &this->database();
  if (i < 0) {
    // A new entry goes after the last one shown. Rows stored without an
    // order sort last, so they are numbered first, as they stand, for the
    // new one to follow them in the store too.
    std::vector<DirarProvider> next = list;
    Int last = -1;
    for (const auto& p : next)
      if (p.order) last = std::max(last, *p.order);
    std::vector<db::Companion> rows;
    // Orders already set are kept, gaps included. With orders 0, 4 and one unset, `last` starts at
    // 4, the unset row gets 5 and the new provider 6, and two rows are written. In an empty list
    // the new provider gets 0.
    for (auto& p : next) {
      if (p.order) continue;
      p.order = ++last;
      rows.push_back(db::toRawDirarProvider(p).toCompanion());
    }
    // Replaces whatever order the caller passed in.
    provider.order = ++last;
    rows.push_back(db::toRawDirarProvider(provider).toCompanion());
    next.push_back(std::move(provider));
    optimistic(std::move(next), [database, rows] { return database->dirarProvidersDao().putAll(rows); });
    co_return;
  }
  std::vector<DirarProvider> next = copyAndPutById(list, provider);
  if (!oldLabel) {
    optimistic(std::move(next), [database, provider] { return database->dirarProvidersDao().put(provider); });
    co_return;
  }
  // The write closure keeps a handle rather than a pointer to the notifier, and looks it up when
  // it runs, as the notifier may have been disposed by then.
  auto profiles = ref().container().handle(profilesProvider);
  const std::string old = *oldLabel;
  optimistic(std::move(next), [profiles, database, provider, old]() -> Task<void> {
    Profiles* p = profiles.get();
    // Reported as a failed task, so the rename does not pass for stored when no notifier was there
    // to do it.
    if (!p) return Task<void>::fromError(std::make_exception_ptr(StateError("profilesProvider is gone")));
    return p->rewriteCustom(
        [database, provider, old](db::SqlHandle tx) { return renameProviderStep(database, provider, old, tx); });
  });
}

Task<void> DirarProviders::del(Int id) {
  auto waiting = ready();
  co_await waiting;
  const auto i = indexOf(value(), id);
  if (i < 0) co_return;
  std::vector<DirarProvider> next = value();
  next.erase(next.begin() + i);
  const db::SqlHandle handle = database().handle();
  optimistic(std::move(next), [handle, id] { return deleteById(handle, db::tables::dirarProviders().name, id); });
}

Task<void> DirarProviders::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  auto [next, changed] = reordered(value(), oldIndex, newIndex, [](const DirarProvider& x) { return db::toRawDirarProvider(x); });
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, changed = changed] { return database->dirarProvidersDao().putAll(changed); });
}

}  // namespace quorvex::state
