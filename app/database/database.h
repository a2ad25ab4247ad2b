// The app's relational store over "database.sqlite": the lazily opened
// connection, the schema at version 23 with its upgrades, and the DAOs.
// DAOs are small values over a handle: the database's own, or the handle
// of an open transaction (`Database::profilesDao(tx)`), so statements of a
// transaction body always carry their transaction.
#pragma once

#include "app/database/rows.h"
#include "app/database/table_ops.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::db {

template <class T>
using Rows = LiveQuery<std::vector<T>>;

class DaoBase {
 public:
  DaoBase(SqlHandle handle, std::shared_ptr<WatchHub> hub) : handle_(std::move(handle)), hub_(std::move(hub)) {}
  const SqlHandle& handle() const { return handle_; }

 protected:
  template <class Row>
  Rows<Row> readable(const TableDef& table, std::set<std::string> tables, std::string where, SqlParams params,
                     std::string orderBy, bool strict = false) const {
    auto h = handle_;
    const TableDef* t = &table;
    return Rows<Row>(hub_, std::move(tables), [h, t, where, params, orderBy, strict] {
      return h.run([t, where, params, orderBy, strict](Connection& c) {
        return strict ? readRowsStrict<Row>(c, *t, where, params, orderBy) : readRows<Row>(c, *t, where, params, orderBy);
      });
    });
  }
  Task<void> putCompanion(const TableDef& table, Companion c) const;
  Task<void> putBatch(const TableDef& table, std::vector<Companion> companions) const;

  SqlHandle handle_;
  std::shared_ptr<WatchHub> hub_;
};

class ProfilesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // ORDER BY order (NULLs last), then id.
  Rows<RawProfile> query() const;
  Task<std::vector<std::int64_t>> ids() const;
  Task<std::vector<std::int64_t>> customIds() const;
  static int compare(const RawProfile& a, const RawProfile& b);
  Task<void> put(const RawProfile& profile) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const;
  // Exactly the listed profiles, ordered 0, 1, 2 ... in list order.
  void setAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const;
};

class ScriptsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawScript> get(std::int64_t id) const;
  Rows<RawScript> query() const;
  Task<std::vector<std::int64_t>> ids() const;
  Task<void> put(const RawScript& script) const;
  Task<std::int64_t> remove(std::int64_t id) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const;
};

class RulesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawRule> queryProfileRules(std::int64_t profileId) const;
  Rows<RawRule> queryGlobalRules() const;
  // The profile's own added rules, then the global ones it has not switched off.
  Rows<RawRule> queryAddedRules(std::int64_t profileId) const;
  LiveQuery<std::vector<std::int64_t>> queryDisabledRuleIds(std::int64_t profileId) const;
  Task<void> putDisabled(std::int64_t profileId, std::int64_t ruleId) const;
  Task<std::int64_t> delDisabled(std::int64_t profileId, std::int64_t ruleId) const;
  Task<void> putRule(RawRule rule, std::optional<std::int64_t> profileId = std::nullopt) const;
  Task<void> delRules(const std::set<std::int64_t>& ids) const;
  Task<std::int64_t> order(std::string key, std::int64_t ruleId) const;
  void putAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const;
  void setAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const;
  void setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules) const;
  Task<std::map<std::int64_t, std::set<std::string>>> targetsNaming(std::set<std::string> names) const;
  Task<std::set<std::int64_t>> profileIdsUsingRuleProvider(std::string name) const;
  Task<std::int64_t> renameRuleProvider(std::vector<std::int64_t> profileIds, std::string newName,
                                        std::string oldName) const;
  Task<std::int64_t> renameRuleTarget(std::int64_t profileId, std::string newName, std::string oldName) const;
};

class ProxyGroupsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // Fails as a whole on an unreadable row.
  Rows<RawProxyGroup> query(std::int64_t profileId) const;
  LiveQuery<std::vector<std::string>> names(std::optional<std::int64_t> except = std::nullopt) const;
  LiveQuery<std::int64_t> profileGroupsCount(std::int64_t profileId) const;
  Task<void> delAll(const std::set<std::int64_t>& ids) const;
  // Writes the group (under its own profile) with the new key.
  Task<void> order(std::string key, RawProxyGroup group) const;
  void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const;
  void setAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const;
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups) const;
  Task<std::set<std::int64_t>> profileIdsUsing(std::string providerName) const;
  Task<void> renameUse(std::vector<std::int64_t> profileIds, std::string newName, std::string oldName) const;
  // Writes back the groups that `f` changed, one UPDATE each.
  Task<void> rewrite(std::vector<RawProxyGroup> groups, std::function<RawProxyGroup(const RawProxyGroup&)> f) const;
};

class ProxyDialersDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawProxyDialer> query(std::int64_t profileId) const;
  // No target clears the link.
  Task<void> set(std::int64_t profileId, std::int64_t proxyId, std::optional<std::string> target) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const;
  void setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                  const OrderedMap<std::int64_t, std::string>& targets) const;
  Task<std::map<std::int64_t, std::set<std::string>>> targetsNaming(std::set<std::string> names) const;
  Task<std::int64_t> renameTarget(std::int64_t profileId, std::string newName, std::string oldName) const;
};

class CustomProxiesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawCustomProxy> query() const;
  Task<void> put(const RawCustomProxy& proxy) const;
  Task<void> order(std::string key, RawCustomProxy proxy) const;
  Task<void> delAll(const std::set<std::int64_t>& ids) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies) const;
  // Exactly the listed proxies, with fresh ascending keys.
  void setAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) const;
};

class DirarProvidersDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // Rule providers only.
  Rows<RawDirarProvider> query() const;
  // MD5 of "<id>@<url>" for every rule provider.
  LiveQuery<std::vector<std::string>> fileNames() const;
  Task<void> put(RawDirarProvider provider) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  void putAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const;
  void setAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const;
  static std::string fileName(std::int64_t id, const std::string& url);
};

class MitmModulesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawMitmModule> query() const;
  Task<void> put(const RawMitmModule& module) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const;
  // Listed modules updated in place, the others deleted.
  void setAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const;
};

class IconSetsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<RawIconSet> query() const;
  Task<void> put(const RawIconSet& set) const;
  Task<void> putAll(std::vector<Companion> companions) const;
};

class IconRecordsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  static constexpr std::int64_t kLimit = 1000;
  // Records an access now; the log keeps the 1000 most recent URLs.
  Task<void> put(std::string url) const;
  Task<void> putAt(std::string url, std::int64_t millis) const;
  Task<std::vector<IconRecord>> query() const;
  Task<std::int64_t> del(std::string url) const;
};

class IpQualitiesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // The verdict when it was checked within [now - maxAge, now].
  Task<std::optional<IpQualityRecord>> fresh(std::string ip, std::chrono::seconds maxAge) const;
  // Purges verdicts outside the window, then stores this one.
  Task<void> put(IpQualityRecord record, std::chrono::seconds maxAge) const;
};

// What a rename of a proxy or group in one profile means for the profile's
// own record (its picks, current group, unfolded groups).
struct ProxyRename {
  std::string oldName;
  std::string newName;
  bool group = false;
  std::map<std::string, std::vector<std::string>> members;  // group name -> members before the rename
  RawProfile applyTo(RawProfile profile) const;
};

struct RestoreLists {
  std::vector<RawProfile> profiles;
  std::vector<RawScript> scripts;
  std::vector<RawRule> rules;
  std::vector<RawDisabledRule> disabledRules;
  std::vector<RawProxyGroup> proxyGroups;
  std::vector<RawDirarProvider> dirarProviders;
  std::vector<RawCustomProxy> customProxies;
  std::vector<RawProxyDialer> proxyDialers;
  std::vector<RawMitmModule> mitmModules;
  bool empty() const;
};

// Test seams of the opening.
struct DatabaseOptions {
  bool untrusted = false;
  // Runs after each upgrade step inside the upgrade transaction.
  std::function<void(int step, Connection&)> afterStep;
};

class Database {
 public:
  // The path is resolved on first use, from the loop.
  Database(std::function<Task<std::string>()> path, DatabaseOptions options = {});
  explicit Database(std::string path, DatabaseOptions options = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  SqlHandle handle() const { return handle_; }
  const std::shared_ptr<WatchHub>& hub() const { return hub_; }
  int openCount() const { return worker_->openCount(); }

  ProfilesDao profilesDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  ScriptsDao scriptsDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  RulesDao rulesDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  ProxyGroupsDao proxyGroupsDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  ProxyDialersDao proxyDialersDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  CustomProxiesDao customProxiesDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  DirarProvidersDao dirarProvidersDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  MitmModulesDao mitmModulesDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  IconSetsDao iconSetsDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  IconRecordsDao iconRecordsDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }
  IpQualitiesDao ipQualitiesDao(const SqlHandle* tx = nullptr) const { return {pick(tx), hub_}; }

  template <class R>
  Task<R> transaction(std::function<Task<R>(SqlHandle)> body) const {
    return handle_.transaction<R>(std::move(body));
  }
  // Runs `fill`'s statements in one transaction; watchers re-run once after.
  Task<void> batch(const std::function<void(Batch&)>& fill, const SqlHandle* tx = nullptr) const;

  Task<std::int64_t> userVersion() const;
  Task<std::int64_t> deleteProfile(std::int64_t id, const SqlHandle* tx = nullptr) const;
  // Merges (or, with isOverride, replaces) the lists in one transaction and
  // purges rows left without a parent.
  Task<void> restore(RestoreLists lists, bool isOverride = false) const;
  // Writes a snapshot to `target`, which must not exist yet.
  Task<void> vacuumInto(std::string target) const;
  // Renames a proxy (or, with `group`, a group) inside one profile. None when
  // a proxy rename meets a group of either name there.
  Task<std::optional<ProxyRename>> renameProxyIn(std::int64_t profileId, std::string newName, std::string oldName,
                                                 bool group, const SqlHandle* tx = nullptr) const;
  // Closes the connection after what is queued; later statements fail.
  void close();

 private:
  SqlHandle pick(const SqlHandle* tx) const { return tx ? *tx : handle_; }
  void start(std::function<std::unique_ptr<Connection>()> opener);

  DatabaseOptions options_;
  std::shared_ptr<WatchHub> hub_;
  std::shared_ptr<SqlWorker> worker_;
  SqlHandle handle_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

// Opens the connection and brings the schema to version 23 (on the worker).
std::unique_ptr<Connection> openDatabaseFile(const std::string& path, const DatabaseOptions& options);

// Rule-set names a rule refers to: a RULE-SET rule's provider, or the
// "(RULE-SET,name)" parts of a logic rule's content.
std::set<std::string> ruleSetsOf(const RawRule& rule);
std::string renamedRuleSets(const std::string& content, const std::string& oldName, const std::string& newName);

// The process-wide database over AppPath's database file.
Database& appDatabase();

}  // namespace quorvex::db
