// The DAOs of proxy groups, dialers, custom proxies, rule-set providers,
// MITM modules, icons and IP qualities (the rest are in daos.cpp; one file
// of them all took too long to compile).
#include "app/common/order_key.h"
#include "app/database/database.h"

#include <QCryptographicHash>

namespace quorvex::db {

// --- proxy groups ---

Rows<RawProxyGroup> ProxyGroupsDao::queryRows(std::int64_t profileId) const {
  return readable<RawProxyGroup>(tables::proxyGroups(), {"proxy_groups"}, "\"profile_id\" = ?", {profileId}, kByOrder,
                                 true);
}

// `except` leaves out the groups of one profile; without it all profiles count. A name used in
// several profiles is returned once.
LiveQuery<std::vector<std::string>> ProxyGroupsDao::names(std::optional<std::int64_t> except) const {
  auto h = handle_;
  return LiveQuery<std::vector<std::string>>(hub_, {"proxy_groups"}, [h, except] {
    return h.run([except](Connection& c) {
      std::vector<std::string> out;
      const auto rows = except ? c.query("SELECT DISTINCT \"name\" FROM \"proxy_groups\" WHERE \"profile_id\" != ?", {*except})
                               : c.query("SELECT DISTINCT \"name\" FROM \"proxy_groups\"");
      for (const auto& r : rows) out.push_back(std::get<std::string>(r.at(0)));
      return out;
    });
  });
}

// COUNT(*) yields one row even when no group matches, so reading the first cell needs no check for
// an empty result.
LiveQuery<std::int64_t> ProxyGroupsDao::profileGroupsCount(std::int64_t profileId) const {
  auto h = handle_;
  return LiveQuery<std::int64_t>(hub_, {"proxy_groups"}, [h, profileId] {
    return h.run([profileId](Connection& c) {
      return std::get<std::int64_t>(
          c.query("SELECT COUNT(*) FROM \"proxy_groups\" WHERE \"profile_id\" = ?", {profileId}).at(0).at(0));
    });
  });
}

Task<void> ProxyGroupsDao::delAll(const std::set<std::int64_t>& ids) const {
  Batch b;
  deleteInChunks(b, tables::proxyGroups(), "id", keyValues(ids));
  return handle_.runBatch(std::move(b));
}

// Writes the whole group with the new key, not just the order column as RulesDao::order does, so
// the group passed in must be up to date or newer values in the table are overwritten.
Task<void> ProxyGroupsDao::order(std::string key, RawProxyGroup group) const {
  group.order = std::move(key);
  return putCompanion(tables::proxyGroups(), group.toCompanion());
}

// New order keys are given out by list position and the keys already in the groups are dropped, so
// the list must arrive in the wanted order.
void ProxyGroupsDao::putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const {
  const auto keys = indexing().generateNKeys(static_cast<int>(groups.size()));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i].order = keys[i];
    addUpsert(batch, tables::proxyGroups(), groups[i].toCompanion());
  }
  batch.touch("proxy_groups");
}

void ProxyGroupsDao::setAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const {
  // The delete must be queued before the new rows; putAllWithBatch then names the table as
  // changed.
  batch.execute("DELETE FROM \"proxy_groups\"");
  putAllWithBatch(batch, std::move(groups));
}

// Groups keep their own order keys and profile ids here. `profileId` only sets the scope, so it
// must agree with the profile in each group.
void ProxyGroupsDao::setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch,
                                               std::vector<RawProxyGroup> groups) const {
  std::vector<Companion> companions;
  for (auto& g : groups) companions.push_back(g.toCompanion());
  setAll(batch, tables::proxyGroups(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::set<std::int64_t>> ProxyGroupsDao::profileIdsUsing(std::string providerName) const {
  return handle_.run([name = std::move(providerName)](Connection& c) {
    std::set<std::int64_t> out;
    // The provider list is stored as text, so it is decoded here and compared name by name. A text
    // search in SQL would also hit a name that merely contains the one wanted.
    for (const auto& r : c.query("SELECT \"profile_id\", \"use\" FROM \"proxy_groups\" WHERE \"use\" IS NOT NULL")) {
      const auto* text = std::get_if<std::string>(&r.at(1));
      if (!text) continue;
      const auto list = convert::stringListFrom(*text);
      if (std::find(list.begin(), list.end(), name) != list.end()) out.insert(std::get<std::int64_t>(r.at(0)));
    }
    return out;
  });
}

// A provider name can occur in two places of a group, the `use` list and the keys of
// `use-position` in its definition. Both are changed, and only in groups of the given profiles
// that use the old name.
Task<void> ProxyGroupsDao::renameUse(std::vector<std::int64_t> profileIds, std::string newName, std::string oldName) const {
  if (profileIds.empty()) return Task<void>::done();
  return handle_.run([ids = std::move(profileIds), newName = std::move(newName), oldName = std::move(oldName)](Connection& c) {
    SqlParams params;
    const std::string in = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), params);
    for (const auto& g : readRowsStrict<RawProxyGroup>(c, tables::proxyGroups(), in + " AND \"use\" IS NOT NULL", params)) {
      // Groups that do not list the old name are not written at all, even if their definition has
      // a position for it.
      if (!g.use || std::find(g.use->begin(), g.use->end(), oldName) == g.use->end()) continue;
      std::vector<std::string> use = *g.use;
      for (auto& u : use)
        if (u == oldName) u = newName;
      // Starts as the stored text, so a definition without a position for the old name is written
      // back unchanged and not in a newly dumped form.
      std::string definition = g.definition;
      const Json def = g.definitionObject();
      if (def.contains("use-position") && def["use-position"].is_object() && def["use-position"].contains(oldName)) {
        // A key cannot be changed in place, so the object is rebuilt with each value under its old
        // or new key. Renaming a to c turns `{"a":0,"b":1}` into `{"c":0,"b":1}`.
        Json positions = Json::object();
        for (auto it = def["use-position"].begin(); it != def["use-position"].end(); ++it) {
          positions[it.key() == oldName ? newName : it.key()] = it.value();
        }
        Json updated = def;
        updated["use-position"] = positions;
        definition = updated.dump();
      }
      // One statement sets both columns, so the list and the positions change together.
      c.execute("UPDATE \"proxy_groups\" SET \"use\" = ?, \"definition\" = ? WHERE \"id\" = ?",
                {convert::stringListSql(use), definition, g.id});
    }
  });
}

namespace {

// Each changed group is written again with every column of its record.
Task<void> updateGroups(const SqlHandle& h, std::vector<Companion> changed) {
  // Nothing changed means no statement is queued and the task is already complete.
  if (changed.empty()) return Task<void>::done();
  return h.run([changed = std::move(changed)](Connection& c) {
    for (const auto& comp : changed) {
      std::string sets;
      SqlParams params;
      for (const auto& [name, value] : comp.values()) {
        // The id picks the row in the WHERE clause and is not assigned.
        if (name == "id") continue;
        // Collects the assignments while the values are pushed in the same sequence; columns name
        // and order give `"name" = ?, "order" = ?`.
        sets += (sets.empty() ? "" : ", ") + quoteId(name) + " = ?";
        params.push_back(value);
      }
      // Must be added after the column values, since its `?` comes last. The companion has to
      // carry an id, as the result of find is used without a check.
      params.push_back(*comp.find("id"));
      // An update, not an upsert: if the group has been deleted in the meantime, it is not brought
      // back.
      c.execute("UPDATE \"proxy_groups\" SET " + sets + " WHERE \"id\" = ?", params);
    }
  });
}

}  // namespace

// f runs for all groups before anything is queued, so if it throws, nothing is written. It must
// keep the id of each group, since the update uses the id of the returned row.
Task<void> ProxyGroupsDao::rewrite(std::vector<RawProxyGroup> groups,
                                   std::function<RawProxyGroup(const RawProxyGroup&)> f) const {
  std::vector<Companion> changed;
  for (const auto& g : groups) {
    RawProxyGroup out = f(g);
    // Groups that f returns unchanged are left out, so rewriting with no effect causes no write.
    if (out == g) continue;
    changed.push_back(out.toCompanion());
  }
  return updateGroups(handle_, std::move(changed));
}

Task<void> ProxyGroupsDao::rewrite(const std::vector<ProxyGroup>& groups,
                                   const std::function<ProxyGroup(const ProxyGroup&)>& f) const {
  // Deep equality decides; a changed group is written from its record.
  std::vector<Companion> changed;
  for (const auto& g : groups) {
    // The comparison is made between records, before conversion. A stored row whose text would
    // merely be formatted differently is thus not rewritten.
    ProxyGroup out = f(g);
    if (out == g) continue;
    // Throws RowError if f returned a group without a profile, still before any write is queued.
    changed.push_back(toRawProxyGroup(out).toCompanion());
  }
  return updateGroups(handle_, std::move(changed));
}

// --- proxy dialers ---

Rows<RawProxyDialer> ProxyDialersDao::queryRows(std::int64_t profileId) const {
  return readable<RawProxyDialer>(tables::proxyDialers(), {"proxy_dialers"}, "\"profile_id\" = ?", {profileId}, {});
}

// No target means the proxy has no dialer in this profile, and its row is removed; otherwise the
// row for this profile and proxy is written.
Task<void> ProxyDialersDao::set(std::int64_t profileId, std::int64_t proxyId, std::optional<std::string> target) const {
  if (!target) {
    // Wrapped in a lambda that drops the result of execute, because this method returns a task
    // without a value.
    return handle_.run([profileId, proxyId](Connection& c) {
      c.execute("DELETE FROM \"proxy_dialers\" WHERE \"profile_id\" = ? AND \"proxy_id\" = ?", {profileId, proxyId});
    });
  }
  return putCompanion(tables::proxyDialers(), RawProxyDialer{profileId, proxyId, *target}.toCompanion());
}

void ProxyDialersDao::putAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const {
  for (const auto& d : dialers) addUpsert(batch, tables::proxyDialers(), d.toCompanion());
  batch.touch("proxy_dialers");
}

// The empty scope takes in the dialers of all profiles; setProfileDialersWithBatch is the one
// limited to a single profile.
void ProxyDialersDao::setAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const {
  std::vector<Companion> companions;
  for (const auto& d : dialers) companions.push_back(d.toCompanion());
  setAll(batch, tables::proxyDialers(), companions, {}, {}, true);
}

void ProxyDialersDao::setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                                 const OrderedMap<std::int64_t, std::string>& targets) const {
  std::vector<Companion> companions;
  // Each row gets the same `profileId` that the scope uses, so the new rows cannot land in another
  // profile.
  for (const auto& [proxyId, target] : targets) companions.push_back(RawProxyDialer{profileId, proxyId, target}.toCompanion());
  setAll(batch, tables::proxyDialers(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::map<std::int64_t, std::set<std::string>>> ProxyDialersDao::targetsNaming(std::set<std::string> names) const {
  return handle_.run([names = std::move(names)](Connection& c) {
    std::map<std::int64_t, std::set<std::string>> out;
    // Returns early so that no condition is built over an empty list.
    if (names.empty()) return out;
    SqlParams params;
    const std::string in = inList("\"target\"", std::vector<SqlValue>(names.begin(), names.end()), params);
    // Gives, for each profile, which of the names its dialers point at. Searching for A and B,
    // with profile 1 using A and profile 2 using both, gives 1: A and 2: A, B. Profiles without a
    // hit do not appear.
    for (const auto& r : c.query("SELECT DISTINCT \"profile_id\", \"target\" FROM \"proxy_dialers\" WHERE " + in, params)) {
      out[std::get<std::int64_t>(r.at(0))].insert(std::get<std::string>(r.at(1)));
    }
    return out;
  });
}

// Only dialers of this profile with exactly the old target change; a group of the same name in
// another profile is not affected.
Task<std::int64_t> ProxyDialersDao::renameTarget(std::int64_t profileId, std::string newName, std::string oldName) const {
  return handle_.execute("UPDATE \"proxy_dialers\" SET \"target\" = ? WHERE \"profile_id\" = ? AND \"target\" = ?",
                         {std::move(newName), profileId, std::move(oldName)});
}

// --- custom proxies ---

Rows<RawCustomProxy> CustomProxiesDao::queryRows() const {
  return readable<RawCustomProxy>(tables::customProxies(), {"custom_proxies"}, {}, {}, kByOrder);
}

Task<void> CustomProxiesDao::put(const RawCustomProxy& p) const { return putCompanion(tables::customProxies(), p.toCompanion()); }

// The key is set first and the complete proxy is then stored through put, so the other fields are
// written too.
Task<void> CustomProxiesDao::order(std::string key, RawCustomProxy proxy) const {
  proxy.order = std::move(key);
  return put(proxy);
}

Task<void> CustomProxiesDao::delAll(const std::set<std::int64_t>& ids) const {
  Batch b;
  deleteInChunks(b, tables::customProxies(), "id", keyValues(ids));
  return handle_.runBatch(std::move(b));
}

// The proxies keep the order keys they carry, so a caller merging into the table decides where
// they go.
void CustomProxiesDao::putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies) const {
  for (const auto& p : proxies) addUpsert(batch, tables::customProxies(), p.toCompanion());
  batch.touch("custom_proxies");
}

void CustomProxiesDao::setAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) const {
  // Here the list is the whole table, so new keys are made by position and the old ones dropped.
  // The count must fit an int.
  const auto keys = indexing().generateNKeys(static_cast<int>(proxies.size()));
  std::vector<Companion> companions;
  for (std::size_t i = 0; i < proxies.size(); ++i) {
    proxies[i].order = keys[i];
    companions.push_back(proxies[i].toCompanion());
  }
  setAll(batch, tables::customProxies(), companions, {}, {}, true);
}

// --- rule-set providers ---

std::string DirarProvidersDao::fileName(std::int64_t id, const std::string& url) {
  // The name depends on both parts: the same address under two ids gives two names, and a changed
  // address gives a new one. For id 7 the hashed text begins with `7@`. The result is 32 hex
  // digits, fit for a file name whatever the address contains. Changing this text would change the
  // names of all existing providers.
  const std::string text = std::to_string(id) + "@" + url;
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

Rows<RawDirarProvider> DirarProvidersDao::queryRows() const {
  return readable<RawDirarProvider>(tables::dirarProviders(), {"dirar_providers"}, "\"kind\" = 'rule'", {}, kByOrderThenId);
}

LiveQuery<std::vector<std::string>> DirarProvidersDao::fileNames() const {
  auto h = handle_;
  return LiveQuery<std::vector<std::string>>(hub_, {"dirar_providers"}, [h] {
    return h.run([](Connection& c) {
      std::vector<std::string> out;
      for (const auto& r : c.query("SELECT \"id\", \"url\" FROM \"dirar_providers\" WHERE \"kind\" = 'rule'")) {
        const auto* id = std::get_if<std::int64_t>(&r.at(0));
        const auto* url = std::get_if<std::string>(&r.at(1));
        // A row without an address has no file name and is passed over.
        if (id && url) out.push_back(fileName(*id, *url));
      }
      return out;
    });
  });
}

namespace {
// The queries read only rows of kind `rule`, so a provider stored with another kind would not show
// up in them. Behaviour and format are filled only when missing; given values stay.
RawDirarProvider asRuleProvider(RawDirarProvider p) {
  p.kind = "rule";
  if (!p.behavior) p.behavior = "classical";
  if (!p.format) p.format = "yaml";
  return p;
}
}  // namespace

Task<void> DirarProvidersDao::put(RawDirarProvider provider) const {
  return putCompanion(tables::dirarProviders(), asRuleProvider(std::move(provider)).toCompanion());
}

// Companions are stored as they come, without asRuleProvider, so the caller must set the kind,
// behaviour and format itself.
Task<void> DirarProvidersDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::dirarProviders(), std::move(companions));
}

void DirarProvidersDao::putAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const {
  for (auto& p : providers) addUpsert(batch, tables::dirarProviders(), asRuleProvider(p).toCompanion());
  batch.touch("dirar_providers");
}

void DirarProvidersDao::setAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const {
  std::vector<Companion> companions;
  // Each provider is passed as a copy and normalised the same way as in put.
  for (auto& p : providers) companions.push_back(asRuleProvider(p).toCompanion());
  setAll(batch, tables::dirarProviders(), companions, {}, {}, true);
}

// --- MITM modules ---

Rows<RawMitmModule> MitmModulesDao::queryRows() const {
  return readable<RawMitmModule>(tables::mitmModules(), {"mitm_modules"}, {}, {}, kByOrderThenId);
}

Task<void> MitmModulesDao::put(const RawMitmModule& m) const { return putCompanion(tables::mitmModules(), m.toCompanion()); }

Task<void> MitmModulesDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::mitmModules(), std::move(companions));
}

void MitmModulesDao::putAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const {
  for (const auto& m : modules) addUpsert(batch, tables::mitmModules(), m.toCompanion());
  batch.touch("mitm_modules");
}

// The modules keep their own orders; the list only decides which ids remain.
void MitmModulesDao::setAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (const auto& m : modules) {
    kept.push_back(m.id);
    companions.push_back(m.toCompanion());
  }
  SqlParams params;
  // Matches the stored modules whose ids are not in the new list. inList adds the ids to `params`,
  // so both must be handed to setAll together.
  const std::string scope = "NOT " + inList("\"id\"", kept, params);
  setAll(batch, tables::mitmModules(), companions, scope, params, false);
}

// --- icons ---

Rows<RawIconSet> IconSetsDao::queryRows() const {
  return readable<RawIconSet>(tables::iconSets(), {"icon_sets"}, {}, {}, kByOrderThenId);
}

Task<void> IconSetsDao::put(const RawIconSet& s) const { return putCompanion(tables::iconSets(), s.toCompanion()); }

Task<void> IconSetsDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::iconSets(), std::move(companions));
}

Task<void> IconRecordsDao::put(std::string url) const { return putAt(std::move(url), scheduler().wallTimeMs()); }

// Stores the access time, then trims the table to kLimit entries in the same batch.
Task<void> IconRecordsDao::putAt(std::string url, std::int64_t millis) const {
  Batch b;
  addUpsert(b, tables::iconRecords(), IconRecord{std::move(url), millis}.toCompanion());
  // Runs after the upsert, so the new entry is included in the count. Two rows over the limit
  // means the two with the oldest access go. If `millis` is older than all other times, the entry
  // just written can itself be among them.
  b.add([](Connection& c) {
    const auto count = std::get<std::int64_t>(c.query("SELECT COUNT(*) FROM \"icon_records\"").at(0).at(0));
    if (count > kLimit) {
      c.execute(
          "DELETE FROM \"icon_records\" WHERE \"url\" IN (SELECT \"url\" FROM \"icon_records\" ORDER BY "
          "\"last_accessed\" ASC LIMIT ?)",
          {count - kLimit});
    }
  });
  return handle_.runBatch(std::move(b));
}

// Most recently accessed first, the reverse of the order in which putAt removes entries.
Task<std::vector<IconRecord>> IconRecordsDao::query() const {
  return handle_.run(
      [](Connection& c) { return readRows<IconRecord>(c, tables::iconRecords(), {}, {}, "\"last_accessed\" DESC"); });
}

Task<std::int64_t> IconRecordsDao::del(std::string url) const {
  return handle_.execute("DELETE FROM \"icon_records\" WHERE \"url\" = ?", {std::move(url)});
}

// --- IP qualities ---

namespace {
// Both ends included, in whole seconds of the current time.
std::pair<std::int64_t, std::int64_t> window(std::chrono::seconds maxAge) {
  // The clock gives milliseconds and the division drops the fraction. At 10500 ms with a maximum
  // age of 4 s the window is 6 to 10.
  const std::int64_t now = scheduler().wallTimeMs() / 1000;
  return {now - maxAge.count(), now};
}
}  // namespace

// Gives the stored verdict only if it was checked within the window, which is fixed when the call
// is made and not when the query runs. A time in the future, as after the clock was set back,
// counts as not fresh.
Task<std::optional<IpQualityRecord>> IpQualitiesDao::fresh(std::string ip, std::chrono::seconds maxAge) const {
  const auto [lo, hi] = window(maxAge);
  // The bounds get init captures because C++17 does not let a lambda capture structured bindings
  // by name.
  return handle_.run([ip = std::move(ip), lo = lo, hi = hi](Connection& c) {
    auto rows = readRows<IpQualityRecord>(c, tables::ipQualities(), "\"ip\" = ? AND \"checked_at\" BETWEEN ? AND ?",
                                          {ip, lo, hi});
    return rows.empty() ? std::optional<IpQualityRecord>() : std::optional<IpQualityRecord>(rows.front());
  });
}

Task<void> IpQualitiesDao::put(IpQualityRecord record, std::chrono::seconds maxAge) const {
  const auto [lo, hi] = window(maxAge);
  Batch b;
  // Clears the rows of all addresses outside the window, future times included, and comes before
  // the upsert so that the new record is not removed by it. A record whose own time lies outside
  // is still stored, but fresh does not return it for the same age, and the next put with that age
  // deletes it.
  b.execute("DELETE FROM \"ip_qualities\" WHERE NOT (\"checked_at\" BETWEEN ? AND ?)", {lo, hi});
  addUpsert(b, tables::ipQualities(), record.toCompanion());
  b.touch("ip_qualities");
  return handle_.runBatch(std::move(b));
}

}  // namespace quorvex::db
