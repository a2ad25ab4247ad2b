#include "app/database/database.h"

#include "app/common/app_path.h"
#include "app/database/migrations.h"

#include <filesystem>
#include <future>

namespace quorvex::db {

namespace {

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

Database::Database(std::function<Task<std::string>()> path, DatabaseOptions options) : options_(std::move(options)) {
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future().share();
  auto opts = options_;
  start([future, opts] { return openDatabaseFile(future.get(), opts); });
  path().then([promise](const Task<std::string>& t) {
    if (t.hasError()) {
      promise->set_exception(t.error());
    } else {
      promise->set_value(t.result());
    }
  });
}

void Database::start(std::function<std::unique_ptr<Connection>()> opener) {
  hub_ = std::make_shared<WatchHub>();
  worker_ = std::make_shared<SqlWorker>(std::move(opener));
  handle_ = SqlHandle(worker_, 0);
  std::weak_ptr<WatchHub> hub = hub_;
  Scheduler* s = &scheduler();
  worker_->setCommitListener([hub, s](std::set<std::string> tables) {
    s->postFromAnyThread([hub, tables = std::move(tables)] {
      if (auto h = hub.lock()) h->notify(tables);
    });
  });
}

Database::~Database() { close(); }

void Database::close() {
  if (worker_) worker_->stop();
}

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

Task<void> Database::restore(RestoreLists lists, bool isOverride) const {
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

RawProfile ProxyRename::applyTo(RawProfile p) const {
  StringMap picks;
  for (const auto& [groupName, picked] : p.selectedMap) {
    std::string key = group && groupName == oldName ? newName : groupName;
    std::string value = picked;
    auto m = members.find(groupName);
    if (picked == oldName && m != members.end() &&
        std::find(m->second.begin(), m->second.end(), oldName) != m->second.end()) {
      value = newName;
    }
    picks.set(key, value);
  }
  p.selectedMap = std::move(picks);
  if (group) {
    if (p.currentGroupName == oldName) p.currentGroupName = newName;
    StringSet unfold;
    for (const auto& n : p.unfoldSet) unfold.insert(n == oldName ? newName : n);
    p.unfoldSet = std::move(unfold);
  }
  return p;
}

Task<std::optional<ProxyRename>> Database::renameProxyIn(std::int64_t profileId, std::string newName,
                                                         std::string oldName, bool group, const SqlHandle* tx) const {
  const SqlHandle h = pick(tx);
  ProxyGroupsDao groupsDao(h, hub_);
  auto reading = groupsDao.query(profileId).get();
  const std::vector<RawProxyGroup> groups = co_await reading;
  if (!group) {
    for (const auto& g : groups) {
      if (g.name == oldName || g.name == newName) co_return std::nullopt;
    }
  }
  auto renameMembers = [oldName, newName](const RawProxyGroup& g) {
    RawProxyGroup out = g;
    if (out.proxies) {
      for (auto& m : *out.proxies)
        if (m == oldName) m = newName;
    }
    Json def = g.definitionObject();
    bool changed = false;
    for (const char* key : {"default-selected", "empty-fallback"}) {
      if (def.contains(key) && def[key].is_string() && def[key].get<std::string>() == oldName) {
        def[key] = newName;
        changed = true;
      }
    }
    if (changed) out.definition = def.dump();
    return out;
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
  for (const auto& g : groups) r.members[g.name] = g.proxies.value_or(std::vector<std::string>{});
  co_return r;
}

Database& appDatabase() {
  static Database* instance = new Database([] { return appPath().databasePath(); });
  return *instance;
}

}  // namespace quorvex::db
