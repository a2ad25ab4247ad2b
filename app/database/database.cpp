/*
 * Opens the SQLite store on a worker and runs the operations that span several tables, such as
 * restoring a backup or renaming a proxy within a profile. Both constructors pass start() an
 * opener that ends in openDatabaseFile, which creates or upgrades the schema before other
 * statements see the connection. Table names of each commit travel back from the worker to the
 * loop, where the watch hub is notified. A restore first gathers its statements in a Batch through
 * the DAOs, then runs them as one transaction. The process-wide instance sits in a mutex-guarded
 * slot and is replaced, not reopened, after a close.
 */
#include "app/database/database.h"

#include "app/common/app_path.h"
#include "app/database/migrations.h"
#include "app/models/name_refs.h"

#include <filesystem>
#include <mutex>
#include <vector>
#include <future>

namespace quorvex::db {

namespace {

// Runs `work` between BEGIN and COMMIT and passes on whatever it throws. SQLite ends the
// transaction by itself on some errors, so ROLLBACK is sent only while one is still open. A
// failing ROLLBACK is swallowed so that the caller gets the first error.
void inTransaction(Connection& c, const std::function<void()>& work) {
  c.script("BEGIN");
  try {
    work();
    c.script("COMMIT");
  } catch (...) {
    if (c.inTransaction()) {
      try {
        c.script("ROLLBACK");
      } catch (...) {
      }
    }
    throw;
  }
}

}  // namespace

// SQLite reports user_version 0 for a new file, so 0 means "create everything". With schema
// version 23, a file at 20 goes through upgradeSchema, one at 23 skips both branches, and any
// other value, a higher one included, also takes the upgrade path.
std::unique_ptr<Connection> openDatabaseFile(const std::string& path, const DatabaseOptions& options) {
  auto c = std::make_unique<Connection>(OpenOptions{path, options.untrusted});
  const std::int64_t stored = c->userVersion();
  if (stored == 0) {
    inTransaction(*c, [&] {
      for (const auto& sql : allSchemaEntities()) c->script(sql);
      c->setUserVersion(kSchemaVersion);
    });
  } else if (stored != kSchemaVersion) {
    // The version is written inside the same transaction, so a file is
    // either fully upgraded or left exactly as it was.
    inTransaction(*c, [&] {
      upgradeSchema(*c, stored, options.afterStep);
      c->setUserVersion(kSchemaVersion);
    });
  }
  // Only now: the pragma does nothing inside a transaction, and with it on
  // the rebuilds of the upgrade would cascade into child tables.
  c->script("PRAGMA foreign_keys = ON");
  c->discardWritten();
  return c;
}

Database::Database(std::string path, DatabaseOptions options) : options_(std::move(options)) {
  auto opts = options_;
  start([path, opts] { return openDatabaseFile(path, opts); });
}

// One-shot holder of the path promise, shared by the path task's callback and the destructor.
// Whichever calls settle first decides the outcome and the later call does nothing; setting a
// std::promise twice would throw.
struct Database::PendingPath {
  std::mutex mutex;
  std::promise<std::string> promise;
  bool set = false;
  void settle(const std::function<void(std::promise<std::string>&)>& f) {
    std::lock_guard lock(mutex);
    if (set) return;
    set = true;
    f(promise);
  }
};

Database::Database(std::function<Task<std::string>()> path, DatabaseOptions options)
    : options_(std::move(options)), pendingPath_(std::make_shared<PendingPath>()) {
  // A shared_future because the opener is stored in a std::function, which needs a copyable
  // callable. Its get() blocks the worker until the path is settled and rethrows a path error
  // there.
  auto future = pendingPath_->promise.get_future().share();
  auto opts = options_;
  start([future, opts] { return openDatabaseFile(future.get(), opts); });
  // The callback holds the PendingPath and not `this`, so it may run after the Database is gone;
  // it then finds the promise already settled.
  path().then([pending = pendingPath_](const Task<std::string>& t) {
    pending->settle([&](std::promise<std::string>& p) {
      if (t.hasError()) {
        p.set_exception(t.error());
      } else {
        p.set_value(t.result());
      }
    });
  });
}

void Database::start(std::function<std::unique_ptr<Connection>()> opener) {
  hub_ = std::make_shared<WatchHub>();
  worker_ = std::make_shared<SqlWorker>(std::move(opener));
  handle_ = SqlHandle(worker_, 0);
  // Held weakly so that the listener and its posted notices do not keep the hub alive; a notice
  // arriving after the last owner has gone is dropped.
  std::weak_ptr<WatchHub> hub = hub_;
  const LoopPoster s = scheduler().poster();
  worker_->setCommitListener([hub, s](std::set<std::string> tables) {
    s.post([hub, tables = std::move(tables)] {
      if (auto h = hub.lock()) h->notify(tables);
    });
  });
}

Database::~Database() {
  // An opening waiting for its path would hold the worker for ever.
  if (pendingPath_) {
    // Must come before the join. An opener still blocked in future.get() wakes with this error; if
    // the path had already arrived, nothing changes.
    pendingPath_->settle([](std::promise<std::string>& p) {
      p.set_exception(std::make_exception_ptr(SqlError(SQLITE_MISUSE, "database is closed")));
    });
  }
  // The file is released when the object is gone (a test folder is removed next).
  worker_->stopAndJoin();
}

void Database::close() {
  if (worker_) worker_->stop();
}

Task<void> Database::closeAndWait() {
  Completer<void> done;
  const LoopPoster s = scheduler().poster();
  // The stop callback only posts, so the task completes on the loop, not in the worker's callback.
  worker_->stop([done, s] { s.post([done] { done.complete(); }); });
  return done.task();
}

// `fill` runs at once in the caller, so if it throws, nothing has been queued.
Task<void> Database::batch(const std::function<void(Batch&)>& fill, const SqlHandle* tx) const {
  Batch b;
  fill(b);
  return pick(tx).runBatch(std::move(b));
}

Task<std::int64_t> Database::userVersion() const {
  return handle_.run([](Connection& c) { return c.userVersion(); });
}

Task<std::int64_t> Database::deleteProfile(std::int64_t id, const SqlHandle* tx) const {
  return pick(tx).execute("DELETE FROM \"profiles\" WHERE \"id\" = ?", {id});
}

// Takes no transaction handle because SQLite refuses VACUUM inside a transaction. The check is
// stricter than SQLite, which would accept an existing empty file as the target.
Task<void> Database::vacuumInto(std::string target) const {
  return handle_.run([target](Connection& c) {
    if (std::filesystem::exists(target)) throw SqlError(SQLITE_CANTOPEN, "snapshot target already exists: " + target);
    c.execute("VACUUM INTO ?", {target});
  });
}

bool RestoreLists::empty() const {
  return profiles.empty() && scripts.empty() && rules.empty() && disabledRules.empty() && proxyGroups.empty() &&
         dirarProviders.empty() && customProxies.empty() && proxyDialers.empty() && mitmModules.empty();
}

RestoreLists RestoreRecords::toRows() const {
  RestoreLists out;
  for (const auto& p : profiles) out.profiles.push_back(toRawProfile(p));
  for (const auto& s : scripts) out.scripts.push_back(toRawScript(s));
  for (const auto& r : rules) out.rules.push_back(toRawRule(r));
  for (const auto& d : disabledRules) out.disabledRules.push_back(toRawDisabledRule(d));
  for (const auto& g : proxyGroups) out.proxyGroups.push_back(toRawProxyGroup(g));
  for (const auto& p : dirarProviders) out.dirarProviders.push_back(toRawDirarProvider(p));
  for (const auto& p : customProxies) out.customProxies.push_back(toRawCustomProxy(p));
  for (const auto& d : proxyDialers) out.proxyDialers.push_back(toRawProxyDialer(d));
  for (const auto& m : mitmModules) out.mitmModules.push_back(toRawMitmModule(m));
  return out;
}

Task<void> Database::restore(const RestoreRecords& records, bool isOverride) const {
  // Converted first: a record that cannot be stored fails with nothing written.
  try {
    // toRows() throws directly, so the error is turned into a failed task and callers handle a
    // single kind of failure.
    return restore(records.toRows(), isOverride);
  } catch (...) {
    return Task<void>::fromError(std::current_exception());
  }
}

Task<void> Database::restore(RestoreLists lists, bool isOverride) const {
  // Holds for an override too: with all lists empty nothing is deleted. One filled list is enough
  // to send every list, empty ones included, through setAllWithBatch.
  if (lists.empty()) co_return;
  // Companions are made here, before anything is written: a list that cannot
  // be converted fails the restore with nothing changed.
  Batch b;
  b.execute("PRAGMA defer_foreign_keys = ON");
  const auto& h = handle_;
  if (isOverride) {
    ProfilesDao(h, hub_).setAllWithBatch(b, lists.profiles);
    ScriptsDao(h, hub_).setAllWithBatch(b, lists.scripts);
    RulesDao(h, hub_).setAllWithBatch(b, lists.rules, lists.disabledRules);
    ProxyGroupsDao(h, hub_).setAllWithBatch(b, lists.proxyGroups);
    CustomProxiesDao(h, hub_).setAllWithBatch(b, lists.customProxies);
    DirarProvidersDao(h, hub_).setAllWithBatch(b, lists.dirarProviders);
    ProxyDialersDao(h, hub_).setAllWithBatch(b, lists.proxyDialers);
    MitmModulesDao(h, hub_).setAllWithBatch(b, lists.mitmModules);
  } else {
    ProfilesDao(h, hub_).putAllWithBatch(b, lists.profiles);
    ScriptsDao(h, hub_).putAllWithBatch(b, lists.scripts);
    RulesDao(h, hub_).putAllWithBatch(b, lists.rules, lists.disabledRules);
    ProxyGroupsDao(h, hub_).putAllWithBatch(b, lists.proxyGroups);
    CustomProxiesDao(h, hub_).putAllWithBatch(b, lists.customProxies);
    DirarProvidersDao(h, hub_).putAllWithBatch(b, lists.dirarProviders);
    ProxyDialersDao(h, hub_).putAllWithBatch(b, lists.proxyDialers);
    MitmModulesDao(h, hub_).putAllWithBatch(b, lists.mitmModules);
  }
  // Rows left without a parent go last, each delete seeing the one before.
  b.execute("DELETE FROM \"rules\" WHERE \"profile_id\" IS NOT NULL AND \"profile_id\" NOT IN (SELECT \"id\" FROM \"profiles\")");
  // Relies on the delete above: if profile 5 is missing, its rule 9 has just gone, so a row that
  // disables rule 9 for profile 2 goes now. Global rules, with a NULL profile_id, are kept.
  b.execute(
      "DELETE FROM \"disabled_rules\" WHERE \"profile_id\" NOT IN (SELECT \"id\" FROM \"profiles\") OR \"rule_id\" NOT IN "
      "(SELECT \"id\" FROM \"rules\")");
  b.execute("DELETE FROM \"proxy_groups\" WHERE \"profile_id\" NOT IN (SELECT \"id\" FROM \"profiles\")");
  b.execute(
      "DELETE FROM \"proxy_dialers\" WHERE \"profile_id\" NOT IN (SELECT \"id\" FROM \"profiles\") OR \"proxy_id\" NOT IN "
      "(SELECT \"id\" FROM \"custom_proxies\")");
  auto running = handle_.runBatch(std::move(b));
  co_await running;
}

Profile ProxyRename::applyTo(const Profile& profile) const {
  Renames renames;
  renames.set(oldName, newName);
  Profile p = profile;
  p.overrides = renamedOverridesProxies(profile.overrides, renames);
  return renamedPicks(p, renames, group, members);
}

// Goes through the model form and back; the row's own order is passed along so the profile keeps
// its place.
RawProfile ProxyRename::applyTo(const RawProfile& raw) const {
  return toRawProfile(applyTo(toProfile(raw)), raw.order);
}

// Rewrites group members, rule targets and dialer targets in turn, each awaited before the next.
// The profile record itself is not written: the caller applies the returned ProxyRename to it.
// Pass `tx` when the steps must succeed or fail together.
Task<std::optional<ProxyRename>> Database::renameProxyIn(std::int64_t profileId, std::string newName,
                                                         std::string oldName, bool group, const SqlHandle* tx) const {
  // Copied before the first co_await, so `tx` is not read again after a suspension.
  const SqlHandle h = pick(tx);
  ProxyGroupsDao groupsDao(h, hub_);
  auto reading = groupsDao.query(profileId).get();
  const std::vector<ProxyGroup> groups = co_await reading;
  if (!group) {
    // The name is a group's too in this profile: leave the profile alone.
    for (const auto& g : groups) {
      if (g.name == oldName || g.name == newName) co_return std::nullopt;
    }
  }
  Renames renames;
  renames.set(oldName, newName);
  const std::function<ProxyGroup(const ProxyGroup&)> renameMembers = [renames](const ProxyGroup& g) {
    return renamedGroupProxies(g, renames);
  };
  auto rewriting = groupsDao.rewrite(groups, renameMembers);
  co_await rewriting;
  auto targets = RulesDao(h, hub_).renameRuleTarget(profileId, newName, oldName);
  co_await targets;
  auto dialers = ProxyDialersDao(h, hub_).renameTarget(profileId, newName, oldName);
  co_await dialers;
  ProxyRename r;
  r.oldName = oldName;
  r.newName = newName;
  r.group = group;
  // `groups` was read before the rewrite, so these are the old members: renaming A to B with group
  // G holding [A, X] records G as [A, X]. A group without a proxy list is recorded as empty.
  for (const auto& g : groups) r.members.set(g.name, g.proxies.value_or(TextList{}));
  co_return r;
}

namespace {

// The mutex guards both fields. A null `current` means that no instance was made yet or that the
// last one was closed.
struct AppDatabaseSlot {
  std::mutex mutex;
  Database* current = nullptr;
  // Closed instances stay (DAOs and watches taken from one may outlive its
  // close), held here so they stay reachable to the end of the process.
  std::vector<Database*> closed;
};

AppDatabaseSlot& appSlot() {
  // Never destroyed: the instances it holds are never freed either.
  static AppDatabaseSlot& slot = *new AppDatabaseSlot;
  return slot;
}

}  // namespace

// The lock is held while the instance is built, so concurrent first callers get the same one. The
// reference stays valid after closeAppDatabase(), but statements through it then fail, so call
// this again after a close.
Database& appDatabase() {
  auto& slot = appSlot();
  std::lock_guard lock(slot.mutex);
  // Never freed: DAOs and watches taken from an instance may outlive a close.
  if (!slot.current) slot.current = new Database([] { return appPath().databasePath(); });
  return *slot.current;
}

Task<void> closeAppDatabase() {
  Database* closing = nullptr;
  {
    auto& slot = appSlot();
    std::lock_guard lock(slot.mutex);
    // Detached under the lock but closed outside it, so appDatabase() is not held up by the close
    // and already returns a new instance.
    closing = slot.current;
    slot.current = nullptr;
    if (closing) slot.closed.push_back(closing);
  }
  if (!closing) return Task<void>::done();
  return closing->closeAndWait();
}

}  // namespace quorvex::db
