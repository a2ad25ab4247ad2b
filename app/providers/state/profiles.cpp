#include "app/providers/state/profiles.h"

#include "app/common/text_helpers.h"
#include "app/database/converters.h"
#include "app/database/database.h"
#include "app/models/name_refs.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>

namespace quorvex::state {

namespace {

std::vector<Profile> same(const std::vector<Profile>& rows) { return rows; }

const Profile* findProfile(const std::vector<Profile>& list, Int id) {
  for (const auto& p : list) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

ProfileList share(std::vector<Profile> list) { return std::make_shared<const std::vector<Profile>>(std::move(list)); }

Task<void> deleteProfileRow(db::Database* database, Int id) {
  auto deleting = database->deleteProfile(id);
  co_await deleting;
}

}  // namespace

const NotifierProvider<ProfilesStream> profilesStreamProvider("profilesStreamProvider", /*keepAlive=*/false, [] {
  auto n = std::make_unique<ProfilesStream>();
  n->setName("profilesStreamProvider");
  return n;
});

const NotifierProvider<Profiles> profilesProvider("profilesProvider");

bool profileBefore(const Profile& a, const Profile& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order;
  if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
  return a.id < b.id;
}

StoreSource<std::vector<Profile>> ProfilesStream::source() {
  return storeSource<std::vector<Profile>>(database().profilesDao().query(), same);
}

// ---- Profiles ------------------------------------------------------------------------

db::Database& Profiles::database() { return *ref().read(databaseProvider); }

ProfileList Profiles::build() {
  writes_.setReread(taskScope().guard([this] { reread(); }));
  stream_ = ref().container().listen(profilesStreamProvider,
                                     taskScope().guard([this](const StoreValue<std::vector<Profile>>*,
                                                              const StoreValue<std::vector<Profile>>& next) {
                                       if (!next.loading) ready_.complete();
                                       if (writes_.admit()) setValue(next.data ? next.data : share({}));
                                     }));
  ref().onDispose([this] { stream_.reset(); });
  const auto& current = ref().container().read(profilesStreamProvider);
  if (!current.loading) ready_.complete();
  return current.data ? current.data : share({});
}

bool Profiles::updateShouldNotify(const ProfileList& previous, const ProfileList& next) const {
  return previous != next && !(*previous == *next);
}

Profiles::~Profiles() {
  // Going before the store's first list came (the app or a test ends early):
  // nobody is left who asked, so the dropped wait is nothing to report.
  if (!ready_.isCompleted()) ready_.task().ignoreFailure();
}

Task<void> Profiles::ready() {
  if (ready_.isCompleted()) return Task<void>::done();
  return ready_.task();
}

Profile Profiles::labeled(const Profile& profile) const {
  const auto& list = value();
  const Int id = profile.id;
  Profile out = profile;
  const std::string own = trimText(profile.label);
  out.label = uniqueLabelFor(own.empty() ? std::nullopt : std::optional<std::string>(profile.label),
                             profile.defaultLabel(), [&list, id](const std::string& label) {
                               return std::any_of(list.begin(), list.end(), [&](const Profile& p) {
                                 return p.id != id && p.label == label;
                               });
                             });
  return out;
}

void Profiles::optimistic(std::vector<Profile> next, std::function<Task<void>()> write) {
  auto running = optimisticAsync(std::move(next), std::move(write));
  running.then([](const Task<void>& t) {
    if (t.hasError()) reportOptimisticFailure(t.error(), "profilesProvider");
  });
}

Task<void> Profiles::optimisticAsync(std::vector<Profile> next, std::function<Task<void>()> write) {
  ProfileList previous = state();
  ProfileList shown = share(std::move(next));
  setValue(shown);
  auto rollback = taskScope().guard([this, previous, shown] {
    if (state() == shown) setValue(previous);
  });
  return writes_.track([write, rollback] { return persistOptimistically(write, rollback); });
}

Task<void> Profiles::serial(std::function<Task<void>()> job) {
  Task<void> previous = tail_;
  Completer<void> settled;
  tail_ = settled.task();
  return runSerial(std::move(previous), std::move(job), settled);
}

Task<void> Profiles::runSerial(Task<void> previous, std::function<Task<void>()> job, Completer<void> settled) {
  try {
    co_await previous;
  } catch (...) {
    // A failed write does not hold up the next one.
  }
  std::exception_ptr error;
  try {
    auto running = job();
    co_await running;
  } catch (...) {
    error = std::current_exception();
  }
  settled.complete();
  if (error) std::rethrow_exception(error);
}

Task<void> Profiles::putLatest(Profiles* self, std::vector<Int> ids, db::SqlHandle handle) {
  for (Int id : ids) {
    const Profile* p = findProfile(self->value(), id);
    if (!p) continue;  // deleted meanwhile
    db::ProfilesDao dao(handle, self->database().hub());
    auto putting = dao.put(*p);
    co_await putting;
  }
}

std::function<Task<void>()> Profiles::putLatestJob(std::vector<Int> ids) {
  const db::SqlHandle handle = database().handle();
  return taskScope().guard([this, ids, handle] { return putLatest(this, ids, handle); });
}

Task<void> Profiles::renameBody(Profiles* self, std::vector<Int> ids, std::string newLabel,
                                std::string oldLabel, db::SqlHandle tx) {
  db::Database& database = self->database();
  auto reading = database.profilesDao(&tx).customIds();
  std::vector<std::int64_t> custom = co_await reading;
  auto renaming = database.proxyGroupsDao(&tx).renameUse(custom, newLabel, oldLabel);
  co_await renaming;
  auto putting = putLatest(self, ids, tx);
  co_await putting;
}

Task<void> Profiles::put(Profile profile) {
  auto waiting = ready();
  co_await waiting;
  Profile named = labeled(profile);
  const auto& list = value();
  const Profile* existing = findProfile(list, named.id);
  std::optional<std::string> oldLabel;
  if (existing) oldLabel = existing->realLabel();

  std::vector<Profile> next = list;
  if (!existing) {
    auto at = std::lower_bound(next.begin(), next.end(), named, profileBefore);
    next.insert(at, named);
  } else {
    for (auto& p : next) {
      if (p.id == named.id) p = named;
    }
  }

  const std::string newLabel = named.realLabel();
  if (named.type != ProfileType::custom && oldLabel && *oldLabel != newLabel) {
    Renames renames;
    renames.set(*oldLabel, newLabel);
    std::vector<Int> ids;
    for (auto& p : next) {
      if (p.type != ProfileType::custom) continue;
      ProfileOverrides renamed = renamedProxyProviders(p.overrides, renames);
      if (renamed == p.overrides) continue;
      p.overrides = std::move(renamed);
      ids.push_back(p.id);
    }
    ids.push_back(named.id);
    db::Database* database = &this->database();
    const std::string oldText = *oldLabel;
    auto transaction = taskScope().guard([this, database, ids, newLabel, oldText] {
      return database->transaction<void>([this, ids, newLabel, oldText](db::SqlHandle tx) {
        return renameBody(this, ids, newLabel, oldText, tx);
      });
    });
    optimistic(std::move(next), [this, transaction] { return serial(transaction); });
    co_return;
  }
  auto job = putLatestJob({named.id});
  optimistic(std::move(next), [this, job] { return serial(job); });
}

Task<void> Profiles::updateProfile(Int id, std::function<Profile(const Profile&)> f) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  const Profile* existing = findProfile(list, id);
  if (!existing) co_return;
  Profile result = f(*existing);
  if (result == *existing) co_return;
  std::vector<Profile> next = list;
  for (auto& p : next) {
    if (p.id == id) p = result;
  }
  auto job = putLatestJob({id});
  optimistic(std::move(next), [this, job] { return serial(job); });
}

Task<void> Profiles::del(Int id) {
  auto waiting = ready();
  co_await waiting;
  std::vector<Profile> next;
  for (const auto& p : value()) {
    if (p.id != id) next.push_back(p);
  }
  db::Database* database = &this->database();
  auto remove = [database, id] { return deleteProfileRow(database, id); };
  auto running = optimisticAsync(std::move(next), [this, remove] { return serial(remove); });
  co_await running;
}

Task<void> Profiles::reorder(std::vector<Profile> profiles) {
  auto waiting = ready();
  co_await waiting;
  std::vector<Int> moved;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const Int position = static_cast<Int>(i);
    if (profiles[i].order == position) continue;
    profiles[i].order = position;
    moved.push_back(profiles[i].id);
  }
  db::Database* database = &this->database();
  auto transaction = taskScope().guard([this, database, moved] {
    return database->transaction<void>([this, moved](db::SqlHandle tx) { return putLatest(this, moved, tx); });
  });
  optimistic(std::move(profiles), [this, transaction] { return serial(transaction); });
}

Task<void> Profiles::rewriteBody(Profiles* self, RewriteStep compute, std::shared_ptr<Remembered> remembered,
                                 db::SqlHandle tx) {
  auto computing = compute(tx);
  ProfileRewrites rewrites = co_await computing;
  ProfileList previous = self->state();
  std::vector<Profile> next = *previous;
  for (auto& p : next) {
    auto it = rewrites.find(p.id);
    if (it != rewrites.end()) p = it->second(p);
  }
  remembered->previous = previous;
  remembered->next = share(std::move(next));
  self->setValue(remembered->next);
  db::Database& database = self->database();
  const auto dao = database.profilesDao(&tx);
  for (std::size_t i = 0; i < previous->size(); ++i) {
    const Profile& after = (*remembered->next)[i];
    if (after == (*previous)[i]) continue;
    auto putting = dao.put(after);
    co_await putting;
  }
  std::vector<Profile> rows;
  bool read = false;
  for (const auto& [id, rewrite] : rewrites) {
    if (findProfile(*previous, id)) continue;
    if (!read) {
      auto reading = dao.query().get();
      rows = co_await reading;
      read = true;
    }
    for (const auto& row : rows) {
      if (row.id != id) continue;
      const Profile after = rewrite(row);
      if (after == row) continue;
      auto putting = dao.put(after);
      co_await putting;
    }
  }
}

Task<void> Profiles::rewriteAndRollback(Profiles* self, Task<void> running, std::shared_ptr<Remembered> remembered) {
  std::exception_ptr error;
  try {
    co_await running;
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  if (remembered->next && self->state() == remembered->next) self->setValue(remembered->previous);
  std::rethrow_exception(error);
}

Task<void> Profiles::rewriteCustom(RewriteStep compute) {
  db::Database* database = &this->database();
  auto remembered = std::make_shared<Remembered>();
  auto transaction = taskScope().guard([this, database, compute, remembered] {
    auto running = database->transaction<void>([this, compute, remembered](db::SqlHandle tx) {
      return rewriteBody(this, compute, remembered, tx);
    });
    return rewriteAndRollback(this, running, remembered);
  });
  return writes_.track([this, transaction] { return serial(transaction); });
}

void Profiles::reread() {
  auto reading = database().profilesDao().query().get();
  reading.then(taskScope().guard([this](const Task<std::vector<Profile>>& t) {
    if (t.hasError()) {
      reportReread(t.error(), "profilesProvider");
      return;
    }
    if (writes_.admit()) setValue(share(t.result()));
  }));
}

std::optional<Profile> currentProfileOf(Container& container) {
  const std::optional<Int> id = container.read(currentProfileIdProvider);
  if (!id) return std::nullopt;
  if (const Profile* p = getProfile(container.notifier(profilesProvider).value(), *id)) return *p;
  return std::nullopt;
}

std::optional<Profile> profileWithId(const ProfileList& list, Int id) {
  if (list)
    if (const Profile* p = getProfile(*list, id)) return *p;
  return std::nullopt;
}

}  // namespace quorvex::state
