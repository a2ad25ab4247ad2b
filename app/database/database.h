// The app's relational store over "database.sqlite": the lazily opened
// connection, the schema at version 23 with its upgrades, and the DAOs.
// DAOs are small values over a handle: the database's own, or the handle
// of an open transaction (`Database::profilesDao(tx)`), so statements of a
// transaction body always carry their transaction.
#pragma once

#include "app/database/converters.h"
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

// Each DAO speaks the app's records (through converters.h) and keeps the
// row-level forms beside them, named with "Rows", for callers that work on
// stored rows as they are.
class DaoBase {
 public:
  DaoBase(SqlHandle handle, std::shared_ptr<WatchHub> hub) : handle_(std::move(handle)), hub_(std::move(hub)) {}
  const SqlHandle& handle() const { return handle_; }
  // SELECT COUNT(*) of the table with an optional filter, watched.
  LiveQuery<std::int64_t> countOf(const TableDef& table, std::string where = {}, SqlParams params = {}) const;

 protected:
  template <class Row>
  Rows<Row> readable(const TableDef& table, std::set<std::string> tables, std::string where, SqlParams params,
                     std::string orderBy, bool strict = false) const {
    return readableAs<Row>(table, &identity<Row>, std::move(tables), std::move(where), std::move(params),
                           std::move(orderBy), strict);
  }
  // Rows mapped through `map` on the worker; a row that fails either step is
  // skipped with a warning, or with `strict` fails the whole read.
  template <class Row, class Model>
  Rows<Model> readableAs(const TableDef& table, Model (*map)(const Row&), std::set<std::string> tables,
                         std::string where, SqlParams params, std::string orderBy, bool strict = false) const {
    auto h = handle_;
    const TableDef* t = &table;
    return Rows<Model>(hub_, std::move(tables), [h, t, map, where, params, orderBy, strict] {
      return h.run([t, map, where, params, orderBy, strict](Connection& c) {
        return readMapped<Row>(c, *t, map, strict, where, params, orderBy);
      });
    });
  }
  template <class Row>
  static Row identity(const Row& r) {
    return r;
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
  Rows<Profile> query() const;
  Rows<RawProfile> queryRows() const;
  Task<std::vector<std::int64_t>> ids() const;
  Task<std::vector<std::int64_t>> customIds() const;
  LiveQuery<std::int64_t> count() const;
  static int compare(const Profile& a, const Profile& b);
  static int compare(const RawProfile& a, const RawProfile& b);
  // `order`, when given, replaces the profile's own.
  Task<void> put(const Profile& profile, std::optional<std::int64_t> order = std::nullopt) const;
  Task<void> put(const RawProfile& profile) const;
  // Each keeps its own order.
  void putAllWithBatch(Batch& batch, const std::vector<Profile>& profiles) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const;
  // Exactly the listed profiles, ordered 0, 1, 2 ... in list order.
  void setAllWithBatch(Batch& batch, const std::vector<Profile>& profiles) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const;
};

class ScriptsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<Script> get(std::int64_t id) const;
  Rows<RawScript> getRows(std::int64_t id) const;
  Rows<Script> query() const;
  Rows<RawScript> queryRows() const;
  Task<std::vector<std::int64_t>> ids() const;
  LiveQuery<std::int64_t> count() const;
  Task<void> put(const Script& script, std::optional<std::int64_t> order = std::nullopt) const;
  Task<void> put(const RawScript& script) const;
  Task<std::int64_t> remove(std::int64_t id) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  // Scripts keep the orders they carry, in both.
  void putAllWithBatch(Batch& batch, const std::vector<Script>& scripts) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const;
  void setAllWithBatch(Batch& batch, const std::vector<Script>& scripts) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const;
};

class RulesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // These reads fail as a whole on an unreadable row.
  Rows<Rule> queryProfileRules(std::int64_t profileId) const;
  Rows<RawRule> queryProfileRuleRows(std::int64_t profileId) const;
  Rows<Rule> queryGlobalRules() const;
  Rows<RawRule> queryGlobalRuleRows() const;
  // The profile's own added rules, then the global ones it has not switched off.
  Rows<Rule> queryAddedRules(std::int64_t profileId) const;
  Rows<RawRule> queryAddedRuleRows(std::int64_t profileId) const;
  LiveQuery<std::vector<std::int64_t>> queryDisabledRuleIds(std::int64_t profileId) const;
  // Rows of `rules`; `disabled_rules` has its own.
  LiveQuery<std::int64_t> count() const;
  LiveQuery<std::int64_t> disabledCount() const;
  Task<void> putDisabled(std::int64_t profileId, std::int64_t ruleId) const;
  Task<std::int64_t> delDisabled(std::int64_t profileId, std::int64_t ruleId) const;
  // `profileId`, when given, replaces the rule's own.
  Task<void> putRule(const Rule& rule, std::optional<std::int64_t> profileId = std::nullopt) const;
  Task<void> putRule(RawRule rule, std::optional<std::int64_t> profileId = std::nullopt) const;
  Task<void> delRules(const std::set<std::int64_t>& ids) const;
  Task<std::int64_t> order(std::string key, std::int64_t ruleId) const;
  void putAllWithBatch(Batch& batch, const std::vector<Rule>& rules, const std::vector<DisabledRule>& disabled) const;
  void putAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const;
  void setAllWithBatch(Batch& batch, const std::vector<Rule>& rules, const std::vector<DisabledRule>& disabled) const;
  void setAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const;
  void setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, const std::vector<Rule>& rules) const;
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
  Rows<ProxyGroup> query(std::int64_t profileId) const;
  Rows<RawProxyGroup> queryRows(std::int64_t profileId) const;
  LiveQuery<std::vector<std::string>> names(std::optional<std::int64_t> except = std::nullopt) const;
  LiveQuery<std::int64_t> profileGroupsCount(std::int64_t profileId) const;
  LiveQuery<std::int64_t> count() const;
  Task<void> delAll(const std::set<std::int64_t>& ids) const;
  // Writes the group with the new key, under its own profile when it names
  // one, else under `profileId`.
  Task<void> order(std::int64_t profileId, std::string key, const ProxyGroup& group) const;
  Task<void> order(std::string key, RawProxyGroup group) const;
  // Fresh keys in list order; every group must name its profile.
  void putAllWithBatch(Batch& batch, const std::vector<ProxyGroup>& groups) const;
  void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const;
  void setAllWithBatch(Batch& batch, const std::vector<ProxyGroup>& groups) const;
  void setAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const;
  // Groups keep their own keys; `profileId` fills in for groups without one.
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, const std::vector<ProxyGroup>& groups) const;
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups) const;
  Task<std::set<std::int64_t>> profileIdsUsing(std::string providerName) const;
  Task<void> renameUse(std::vector<std::int64_t> profileIds, std::string newName, std::string oldName) const;
  // Writes back the groups that `f` changed, one UPDATE each.
  Task<void> rewrite(const std::vector<ProxyGroup>& groups, const std::function<ProxyGroup(const ProxyGroup&)>& f) const;
  Task<void> rewrite(std::vector<RawProxyGroup> groups, std::function<RawProxyGroup(const RawProxyGroup&)> f) const;
};

class ProxyDialersDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<ProxyDialer> query(std::int64_t profileId) const;
  Rows<RawProxyDialer> queryRows(std::int64_t profileId) const;
  LiveQuery<std::int64_t> count() const;
  // No target clears the link.
  Task<void> set(std::int64_t profileId, std::int64_t proxyId, std::optional<std::string> target) const;
  void putAllWithBatch(Batch& batch, const std::vector<ProxyDialer>& dialers) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const;
  void setAllWithBatch(Batch& batch, const std::vector<ProxyDialer>& dialers) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const;
  void setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                  const OrderedMap<std::int64_t, std::string>& targets) const;
  Task<std::map<std::int64_t, std::set<std::string>>> targetsNaming(std::set<std::string> names) const;
  Task<std::int64_t> renameTarget(std::int64_t profileId, std::string newName, std::string oldName) const;
};

class CustomProxiesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<CustomProxy> query() const;
  Rows<RawCustomProxy> queryRows() const;
  LiveQuery<std::int64_t> count() const;
  Task<void> put(const CustomProxy& proxy, std::optional<std::string> order = std::nullopt) const;
  Task<void> put(const RawCustomProxy& proxy) const;
  Task<void> order(std::string key, const CustomProxy& proxy) const;
  Task<void> order(std::string key, RawCustomProxy proxy) const;
  Task<void> delAll(const std::set<std::int64_t>& ids) const;
  void putAllWithBatch(Batch& batch, const std::vector<CustomProxy>& proxies) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies) const;
  // Exactly the listed proxies, with fresh ascending keys.
  void setAllWithBatch(Batch& batch, const std::vector<CustomProxy>& proxies) const;
  void setAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) const;
};

class DirarProvidersDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // Rule providers only.
  Rows<DirarProvider> query() const;
  Rows<RawDirarProvider> queryRows() const;
  // MD5 of "<id>@<url>" for every rule provider.
  LiveQuery<std::vector<std::string>> fileNames() const;
  // Every row, whatever its kind.
  LiveQuery<std::int64_t> count() const;
  Task<void> put(const DirarProvider& provider, std::optional<std::int64_t> order = std::nullopt) const;
  Task<void> put(RawDirarProvider provider) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  void putAllWithBatch(Batch& batch, const std::vector<DirarProvider>& providers) const;
  void putAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const;
  void setAllWithBatch(Batch& batch, const std::vector<DirarProvider>& providers) const;
  void setAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const;
  static std::string fileName(std::int64_t id, const std::string& url);
};

class MitmModulesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<MitmModule> query() const;
  Rows<RawMitmModule> queryRows() const;
  LiveQuery<std::int64_t> count() const;
  Task<void> put(const MitmModule& module, std::optional<std::int64_t> order = std::nullopt) const;
  Task<void> put(const RawMitmModule& module) const;
  Task<void> putAll(std::vector<Companion> companions) const;
  void putAllWithBatch(Batch& batch, const std::vector<MitmModule>& modules) const;
  void putAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const;
  // Listed modules updated in place, the others deleted.
  void setAllWithBatch(Batch& batch, const std::vector<MitmModule>& modules) const;
  void setAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const;
};

class IconSetsDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  Rows<IconSet> query() const;
  Rows<RawIconSet> queryRows() const;
  LiveQuery<std::int64_t> count() const;
  Task<void> put(const IconSet& set, std::optional<std::int64_t> order = std::nullopt) const;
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
  LiveQuery<std::int64_t> count() const;
};

class IpQualitiesDao : public DaoBase {
 public:
  using DaoBase::DaoBase;
  // The verdict when it was checked within [now - maxAge, now].
  Task<std::optional<IpQualityRecord>> fresh(std::string ip, std::chrono::seconds maxAge) const;
  // Purges verdicts outside the window, then stores this one under its ip.
  Task<void> put(const IpQuality& verdict, const DateTime& checkedAt, std::chrono::seconds maxAge) const;
  Task<void> put(IpQualityRecord record, std::chrono::seconds maxAge) const;
  LiveQuery<std::int64_t> count() const;
};

// What a rename of a proxy or group in one profile means for the profile's
// own record: names in its overrides, its picks, and for a group its
// current group and unfolded groups.
struct ProxyRename {
  std::string oldName;
  std::string newName;
  bool group = false;
  OrderedMap<std::string, TextList> members;  // group name -> members before the rename
  Profile applyTo(const Profile& profile) const;
  RawProfile applyTo(const RawProfile& profile) const;
};

// A restore in stored rows (what the backup reader takes from a snapshot).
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

// The same restore in the app's records.
struct RestoreRecords {
  std::vector<Profile> profiles;
  std::vector<Script> scripts;
  std::vector<Rule> rules;
  std::vector<DisabledRule> disabledRules;
  std::vector<ProxyGroup> proxyGroups;
  std::vector<DirarProvider> dirarProviders;
  std::vector<CustomProxy> customProxies;
  std::vector<ProxyDialer> proxyDialers;
  std::vector<MitmModule> mitmModules;
  // Throws (RowError) for a group without a profile, before anything is written.
  RestoreLists toRows() const;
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
  // How long a transaction may stay open before it is rolled back.
  void setTransactionLimit(Duration limit) { worker_->setTransactionLimit(limit); }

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
  Task<void> restore(const RestoreRecords& records, bool isOverride = false) const;
  // Writes a snapshot to `target`, which must not exist yet.
  Task<void> vacuumInto(std::string target) const;
  // Renames a proxy (or, with `group`, a group) inside one profile. None when
  // a proxy rename meets a group of either name there.
  Task<std::optional<ProxyRename>> renameProxyIn(std::int64_t profileId, std::string newName, std::string oldName,
                                                 bool group, const SqlHandle* tx = nullptr) const;
  // SELECT COUNT(*) of one table, watched.
  LiveQuery<std::int64_t> count(const TableDef& table) const;
  // Closes the connection after what is queued (an open transaction is
  // rolled back); later statements fail. Destroying the database also
  // waits until the connection is closed.
  void close();
  // The same, completing once the connection is closed and the file free.
  Task<void> closeAndWait();

 private:
  SqlHandle pick(const SqlHandle* tx) const { return tx ? *tx : handle_; }
  void start(std::function<std::unique_ptr<Connection>()> opener);

  DatabaseOptions options_;
  std::shared_ptr<WatchHub> hub_;
  std::shared_ptr<SqlWorker> worker_;
  SqlHandle handle_;
  // The path handed to the opener; broken by the destructor if the loop never set it.
  struct PendingPath;
  std::shared_ptr<PendingPath> pendingPath_;
};

// Opens the connection and brings the schema to version 23 (on the worker).
std::unique_ptr<Connection> openDatabaseFile(const std::string& path, const DatabaseOptions& options);

// Rule-set names a rule refers to: a RULE-SET rule's provider, or the
// "(RULE-SET,name)" parts of a logic rule's content.
std::set<std::string> ruleSetsOf(const RawRule& rule);
std::string renamedRuleSets(const std::string& content, const std::string& oldName, const std::string& newName);

// The process-wide database over AppPath's database file.
Database& appDatabase();
// Used when the app's data is cleared: closes the process-wide database (a
// no-op when it was never made) and completes once its file is released.
// The next appDatabase() makes a new one, opened lazily as before.
Task<void> closeAppDatabase();

}  // namespace quorvex::db
