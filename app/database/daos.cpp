#include "app/common/order_key.h"
#include "app/database/database.h"

#include <QCryptographicHash>

#include <regex>

namespace quorvex::db {

namespace {

std::vector<SqlValue> keyValues(const std::set<std::int64_t>& ids) {
  return std::vector<SqlValue>(ids.begin(), ids.end());
}

std::vector<std::int64_t> intColumn(const std::vector<SqlRow>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(std::get<std::int64_t>(r.at(0)));
  return out;
}

// "(RULE-SET, name)" references inside a logic rule's content; the name is
// the shortest run without commas or parentheses, spaces around it dropped.
const std::regex& ruleSetPattern() {
  static const std::regex re(R"(\(\s*rule-set\s*,\s*([^,()]+?)\s*(?=[,)]))", std::regex::icase);
  return re;
}

bool isLogic(const std::string& action) {
  return action == "AND" || action == "OR" || action == "NOT" || action == "SUB_RULE";
}

}  // namespace

std::set<std::string> ruleSetsOf(const RawRule& r) {
  std::set<std::string> out;
  if (r.ruleAction == "RULE_SET") {
    if (r.ruleProvider) out.insert(*r.ruleProvider);
  } else if (isLogic(r.ruleAction) && r.content) {
    for (std::sregex_iterator it(r.content->begin(), r.content->end(), ruleSetPattern()), end; it != end; ++it) {
      out.insert((*it)[1].str());
    }
  }
  return out;
}

std::string renamedRuleSets(const std::string& content, const std::string& oldName, const std::string& newName) {
  std::string out;
  std::size_t last = 0;
  for (std::sregex_iterator it(content.begin(), content.end(), ruleSetPattern()), end; it != end; ++it) {
    const auto& m = *it;
    if (m[1].str() != oldName) continue;
    const auto pos = static_cast<std::size_t>(m.position(1));
    out += content.substr(last, pos - last) + newName;
    last = pos + static_cast<std::size_t>(m.length(1));
  }
  out += content.substr(last);
  return out;
}

Task<void> DaoBase::putCompanion(const TableDef& table, Companion c) const {
  const TableDef* t = &table;
  return handle_.run([t, c = std::move(c)](Connection& conn) { putRow(conn, *t, c); });
}

Task<void> DaoBase::putBatch(const TableDef& table, std::vector<Companion> companions) const {
  Batch b;
  for (const auto& c : companions) addUpsert(b, table, c);
  b.touch(table.name);
  return handle_.runBatch(std::move(b));
}

// --- profiles ---

Rows<RawProfile> ProfilesDao::queryRows() const {
  return readable<RawProfile>(tables::profiles(), {"profiles"}, {}, {}, kByOrderThenId);
}

Task<std::vector<std::int64_t>> ProfilesDao::ids() const {
  return handle_.run([](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"profiles\"")); });
}

Task<std::vector<std::int64_t>> ProfilesDao::customIds() const {
  return handle_.run(
      [](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"profiles\" WHERE \"type\" = 'custom'")); });
}

namespace {
template <class P>
int compareByOrderThenId(const P& a, const P& b) {
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order ? -1 : 1;
  if (a.order && !b.order) return -1;
  if (!a.order && b.order) return 1;
  return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
}
}  // namespace

int ProfilesDao::compare(const RawProfile& a, const RawProfile& b) { return compareByOrderThenId(a, b); }
int ProfilesDao::compare(const Profile& a, const Profile& b) { return compareByOrderThenId(a, b); }

Task<void> ProfilesDao::put(const RawProfile& profile) const { return putCompanion(tables::profiles(), profile.toCompanion()); }

void ProfilesDao::putAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const {
  for (const auto& p : profiles) addUpsert(batch, tables::profiles(), p.toCompanion());
  batch.touch("profiles");
}

void ProfilesDao::setAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    RawProfile p = profiles[i];
    p.order = static_cast<std::int64_t>(i);
    kept.push_back(p.id);
    companions.push_back(p.toCompanion());
  }
  SqlParams params;
  const std::string scope = "NOT " + inList("\"id\"", kept, params);
  setAll(batch, tables::profiles(), companions, scope, params, false);
}

// --- scripts ---

Rows<RawScript> ScriptsDao::getRows(std::int64_t id) const {
  return readable<RawScript>(tables::scripts(), {"scripts"}, "\"id\" = ?", {id}, {});
}

Rows<RawScript> ScriptsDao::queryRows() const {
  return readable<RawScript>(tables::scripts(), {"scripts"}, {}, {}, kByOrderThenId);
}

Task<std::vector<std::int64_t>> ScriptsDao::ids() const {
  return handle_.run([](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"scripts\"")); });
}

Task<void> ScriptsDao::put(const RawScript& s) const { return putCompanion(tables::scripts(), s.toCompanion()); }

Task<std::int64_t> ScriptsDao::remove(std::int64_t id) const {
  return handle_.execute("DELETE FROM \"scripts\" WHERE \"id\" = ?", {id});
}

Task<void> ScriptsDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::scripts(), std::move(companions));
}

void ScriptsDao::putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const {
  for (const auto& s : scripts) addUpsert(batch, tables::scripts(), s.toCompanion());
  batch.touch("scripts");
}

void ScriptsDao::setAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (const auto& s : scripts) {
    kept.push_back(s.id);
    companions.push_back(s.toCompanion());
  }
  SqlParams params;
  const std::string scope = "NOT " + inList("\"id\"", kept, params);
  setAll(batch, tables::scripts(), companions, scope, params, false);
}

// --- rules ---

Rows<RawRule> RulesDao::queryProfileRuleRows(std::int64_t profileId) const {
  return readable<RawRule>(tables::rules(), {"rules"}, "\"profile_id\" = ?", {profileId}, kByOrder, true);
}

Rows<RawRule> RulesDao::queryGlobalRuleRows() const {
  return readable<RawRule>(tables::rules(), {"rules"}, "\"profile_id\" IS NULL", {}, kByOrder, true);
}

Rows<RawRule> RulesDao::queryAddedRuleRows(std::int64_t profileId) const {
  return readable<RawRule>(tables::rules(), {"rules", "disabled_rules"},
                           "(\"profile_id\" IS NULL OR \"profile_id\" = ?) AND \"id\" NOT IN (SELECT \"rule_id\" FROM "
                           "\"disabled_rules\" WHERE \"profile_id\" = ?)",
                           {profileId, profileId}, "(\"profile_id\" IS NULL) ASC, " + kByOrder, true);
}

LiveQuery<std::vector<std::int64_t>> RulesDao::queryDisabledRuleIds(std::int64_t profileId) const {
  auto h = handle_;
  return LiveQuery<std::vector<std::int64_t>>(hub_, {"disabled_rules"}, [h, profileId] {
    return h.run([profileId](Connection& c) {
      return intColumn(c.query("SELECT \"rule_id\" FROM \"disabled_rules\" WHERE \"profile_id\" = ?", {profileId}));
    });
  });
}

Task<void> RulesDao::putDisabled(std::int64_t profileId, std::int64_t ruleId) const {
  return putCompanion(tables::disabledRules(), RawDisabledRule{profileId, ruleId}.toCompanion());
}

Task<std::int64_t> RulesDao::delDisabled(std::int64_t profileId, std::int64_t ruleId) const {
  return handle_.execute("DELETE FROM \"disabled_rules\" WHERE \"profile_id\" = ? AND \"rule_id\" = ?", {profileId, ruleId});
}

Task<void> RulesDao::putRule(RawRule rule, std::optional<std::int64_t> profileId) const {
  if (profileId) rule.profileId = profileId;
  return putCompanion(tables::rules(), rule.toCompanion());
}

Task<void> RulesDao::delRules(const std::set<std::int64_t>& ids) const {
  Batch b;
  deleteInChunks(b, tables::rules(), "id", keyValues(ids));
  return handle_.runBatch(std::move(b));
}

Task<std::int64_t> RulesDao::order(std::string key, std::int64_t ruleId) const {
  return handle_.execute("UPDATE \"rules\" SET \"order\" = ? WHERE \"id\" = ?", {std::move(key), ruleId});
}

void RulesDao::putAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const {
  const auto keys = indexing().generateNKeys(static_cast<int>(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[i];
    addUpsert(batch, tables::rules(), rules[i].toCompanion());
  }
  for (const auto& d : disabled) addUpsert(batch, tables::disabledRules(), d.toCompanion());
  batch.touch("rules");
  batch.touch("disabled_rules");
}

void RulesDao::setAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const {
  batch.execute("DELETE FROM \"disabled_rules\"");
  batch.execute("DELETE FROM \"rules\"");
  putAllWithBatch(batch, std::move(rules), disabled);
}

void RulesDao::setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules) const {
  const auto keys = indexing().generateNKeys(static_cast<int>(rules.size()));
  std::vector<Companion> companions;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[i];
    rules[i].profileId = profileId;
    companions.push_back(rules[i].toCompanion());
  }
  setAll(batch, tables::rules(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::map<std::int64_t, std::set<std::string>>> RulesDao::targetsNaming(std::set<std::string> names) const {
  return handle_.run([names = std::move(names)](Connection& c) {
    std::map<std::int64_t, std::set<std::string>> out;
    if (names.empty()) return out;
    SqlParams params;
    const std::string in = inList("\"rule_target\"", std::vector<SqlValue>(names.begin(), names.end()), params);
    for (const auto& r : c.query("SELECT DISTINCT \"profile_id\", \"rule_target\" FROM \"rules\" WHERE \"profile_id\" IS "
                                 "NOT NULL AND " + in,
                                 params)) {
      out[std::get<std::int64_t>(r.at(0))].insert(std::get<std::string>(r.at(1)));
    }
    return out;
  });
}

Task<std::set<std::int64_t>> RulesDao::profileIdsUsingRuleProvider(std::string name) const {
  return handle_.run([name = std::move(name)](Connection& c) {
    std::set<std::int64_t> out;
    const auto rows = c.query(
        "SELECT DISTINCT \"rules\".\"profile_id\" AS profile_id, \"rule_action\", \"content\", \"rule_provider\" FROM "
        "\"rules\" INNER JOIN \"profiles\" ON \"profiles\".\"id\" = \"rules\".\"profile_id\" WHERE \"profiles\".\"type\" = "
        "'custom' AND ((\"rule_action\" = 'RULE_SET' AND \"rule_provider\" = ?) OR (\"rule_action\" IN ('AND', 'OR', "
        "'NOT', 'SUB_RULE') AND \"content\" LIKE ?))",
        {name, "%" + name + "%"});
    for (const auto& r : rows) {
      RawRule rule;
      rule.ruleAction = std::get<std::string>(r.at("rule_action"));
      if (auto* s = std::get_if<std::string>(&r.at("content"))) rule.content = *s;
      if (auto* s = std::get_if<std::string>(&r.at("rule_provider"))) rule.ruleProvider = *s;
      if (ruleSetsOf(rule).count(name)) out.insert(std::get<std::int64_t>(r.at("profile_id")));
    }
    return out;
  });
}

Task<std::int64_t> RulesDao::renameRuleProvider(std::vector<std::int64_t> profileIds, std::string newName,
                                                std::string oldName) const {
  if (profileIds.empty()) return Task<std::int64_t>::fromValue(0);
  return handle_.run([ids = std::move(profileIds), newName = std::move(newName), oldName = std::move(oldName)](Connection& c) {
    SqlParams params{newName};
    const std::string in = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), params);
    params.push_back(oldName);
    std::int64_t n = c.execute(
        "UPDATE \"rules\" SET \"rule_provider\" = ? WHERE " + in + " AND \"rule_action\" = 'RULE_SET' AND \"rule_provider\" = ?",
        params);
    SqlParams sel;
    const std::string in2 = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), sel);
    sel.push_back("%" + oldName + "%");
    const auto rows = readRowsStrict<RawRule>(
        c, tables::rules(), in2 + " AND \"rule_action\" IN ('AND', 'OR', 'NOT', 'SUB_RULE') AND \"content\" LIKE ?", sel);
    for (const auto& r : rows) {
      if (!ruleSetsOf(r).count(oldName)) continue;
      c.execute("UPDATE \"rules\" SET \"content\" = ? WHERE \"id\" = ?", {renamedRuleSets(*r.content, oldName, newName), r.id});
      ++n;
    }
    return n;
  });
}

Task<std::int64_t> RulesDao::renameRuleTarget(std::int64_t profileId, std::string newName, std::string oldName) const {
  return handle_.execute("UPDATE \"rules\" SET \"rule_target\" = ? WHERE \"profile_id\" = ? AND \"rule_target\" = ?",
                         {std::move(newName), profileId, std::move(oldName)});
}

// --- proxy groups ---

Rows<RawProxyGroup> ProxyGroupsDao::queryRows(std::int64_t profileId) const {
  return readable<RawProxyGroup>(tables::proxyGroups(), {"proxy_groups"}, "\"profile_id\" = ?", {profileId}, kByOrder,
                                 true);
}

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

Task<void> ProxyGroupsDao::order(std::string key, RawProxyGroup group) const {
  group.order = std::move(key);
  return putCompanion(tables::proxyGroups(), group.toCompanion());
}

void ProxyGroupsDao::putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const {
  const auto keys = indexing().generateNKeys(static_cast<int>(groups.size()));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i].order = keys[i];
    addUpsert(batch, tables::proxyGroups(), groups[i].toCompanion());
  }
  batch.touch("proxy_groups");
}

void ProxyGroupsDao::setAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) const {
  batch.execute("DELETE FROM \"proxy_groups\"");
  putAllWithBatch(batch, std::move(groups));
}

void ProxyGroupsDao::setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch,
                                               std::vector<RawProxyGroup> groups) const {
  std::vector<Companion> companions;
  for (auto& g : groups) companions.push_back(g.toCompanion());
  setAll(batch, tables::proxyGroups(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::set<std::int64_t>> ProxyGroupsDao::profileIdsUsing(std::string providerName) const {
  return handle_.run([name = std::move(providerName)](Connection& c) {
    std::set<std::int64_t> out;
    for (const auto& r : c.query("SELECT \"profile_id\", \"use\" FROM \"proxy_groups\" WHERE \"use\" IS NOT NULL")) {
      const auto* text = std::get_if<std::string>(&r.at(1));
      if (!text) continue;
      const auto list = convert::stringListFrom(*text);
      if (std::find(list.begin(), list.end(), name) != list.end()) out.insert(std::get<std::int64_t>(r.at(0)));
    }
    return out;
  });
}

Task<void> ProxyGroupsDao::renameUse(std::vector<std::int64_t> profileIds, std::string newName, std::string oldName) const {
  if (profileIds.empty()) return Task<void>::done();
  return handle_.run([ids = std::move(profileIds), newName = std::move(newName), oldName = std::move(oldName)](Connection& c) {
    SqlParams params;
    const std::string in = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), params);
    for (const auto& g : readRowsStrict<RawProxyGroup>(c, tables::proxyGroups(), in + " AND \"use\" IS NOT NULL", params)) {
      if (!g.use || std::find(g.use->begin(), g.use->end(), oldName) == g.use->end()) continue;
      std::vector<std::string> use = *g.use;
      for (auto& u : use)
        if (u == oldName) u = newName;
      std::string definition = g.definition;
      const Json def = g.definitionObject();
      if (def.contains("use-position") && def["use-position"].is_object() && def["use-position"].contains(oldName)) {
        Json positions = Json::object();
        for (auto it = def["use-position"].begin(); it != def["use-position"].end(); ++it) {
          positions[it.key() == oldName ? newName : it.key()] = it.value();
        }
        Json updated = def;
        updated["use-position"] = positions;
        definition = updated.dump();
      }
      c.execute("UPDATE \"proxy_groups\" SET \"use\" = ?, \"definition\" = ? WHERE \"id\" = ?",
                {convert::stringListSql(use), definition, g.id});
    }
  });
}

namespace {

// Each changed group is written again with every column of its record.
Task<void> updateGroups(const SqlHandle& h, std::vector<Companion> changed) {
  if (changed.empty()) return Task<void>::done();
  return h.run([changed = std::move(changed)](Connection& c) {
    for (const auto& comp : changed) {
      std::string sets;
      SqlParams params;
      for (const auto& [name, value] : comp.values()) {
        if (name == "id") continue;
        sets += (sets.empty() ? "" : ", ") + quoteId(name) + " = ?";
        params.push_back(value);
      }
      params.push_back(*comp.find("id"));
      c.execute("UPDATE \"proxy_groups\" SET " + sets + " WHERE \"id\" = ?", params);
    }
  });
}

}  // namespace

Task<void> ProxyGroupsDao::rewrite(std::vector<RawProxyGroup> groups,
                                   std::function<RawProxyGroup(const RawProxyGroup&)> f) const {
  std::vector<Companion> changed;
  for (const auto& g : groups) {
    RawProxyGroup out = f(g);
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
    ProxyGroup out = f(g);
    if (out == g) continue;
    changed.push_back(toRawProxyGroup(out).toCompanion());
  }
  return updateGroups(handle_, std::move(changed));
}

// --- proxy dialers ---

Rows<RawProxyDialer> ProxyDialersDao::queryRows(std::int64_t profileId) const {
  return readable<RawProxyDialer>(tables::proxyDialers(), {"proxy_dialers"}, "\"profile_id\" = ?", {profileId}, {});
}

Task<void> ProxyDialersDao::set(std::int64_t profileId, std::int64_t proxyId, std::optional<std::string> target) const {
  if (!target) {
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

void ProxyDialersDao::setAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) const {
  std::vector<Companion> companions;
  for (const auto& d : dialers) companions.push_back(d.toCompanion());
  setAll(batch, tables::proxyDialers(), companions, {}, {}, true);
}

void ProxyDialersDao::setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                                 const OrderedMap<std::int64_t, std::string>& targets) const {
  std::vector<Companion> companions;
  for (const auto& [proxyId, target] : targets) companions.push_back(RawProxyDialer{profileId, proxyId, target}.toCompanion());
  setAll(batch, tables::proxyDialers(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::map<std::int64_t, std::set<std::string>>> ProxyDialersDao::targetsNaming(std::set<std::string> names) const {
  return handle_.run([names = std::move(names)](Connection& c) {
    std::map<std::int64_t, std::set<std::string>> out;
    if (names.empty()) return out;
    SqlParams params;
    const std::string in = inList("\"target\"", std::vector<SqlValue>(names.begin(), names.end()), params);
    for (const auto& r : c.query("SELECT DISTINCT \"profile_id\", \"target\" FROM \"proxy_dialers\" WHERE " + in, params)) {
      out[std::get<std::int64_t>(r.at(0))].insert(std::get<std::string>(r.at(1)));
    }
    return out;
  });
}

Task<std::int64_t> ProxyDialersDao::renameTarget(std::int64_t profileId, std::string newName, std::string oldName) const {
  return handle_.execute("UPDATE \"proxy_dialers\" SET \"target\" = ? WHERE \"profile_id\" = ? AND \"target\" = ?",
                         {std::move(newName), profileId, std::move(oldName)});
}

// --- custom proxies ---

Rows<RawCustomProxy> CustomProxiesDao::queryRows() const {
  return readable<RawCustomProxy>(tables::customProxies(), {"custom_proxies"}, {}, {}, kByOrder);
}

Task<void> CustomProxiesDao::put(const RawCustomProxy& p) const { return putCompanion(tables::customProxies(), p.toCompanion()); }

Task<void> CustomProxiesDao::order(std::string key, RawCustomProxy proxy) const {
  proxy.order = std::move(key);
  return put(proxy);
}

Task<void> CustomProxiesDao::delAll(const std::set<std::int64_t>& ids) const {
  Batch b;
  deleteInChunks(b, tables::customProxies(), "id", keyValues(ids));
  return handle_.runBatch(std::move(b));
}

void CustomProxiesDao::putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies) const {
  for (const auto& p : proxies) addUpsert(batch, tables::customProxies(), p.toCompanion());
  batch.touch("custom_proxies");
}

void CustomProxiesDao::setAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies) const {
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
        if (id && url) out.push_back(fileName(*id, *url));
      }
      return out;
    });
  });
}

namespace {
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

Task<void> DirarProvidersDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::dirarProviders(), std::move(companions));
}

void DirarProvidersDao::putAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const {
  for (auto& p : providers) addUpsert(batch, tables::dirarProviders(), asRuleProvider(p).toCompanion());
  batch.touch("dirar_providers");
}

void DirarProvidersDao::setAllWithBatch(Batch& batch, std::vector<RawDirarProvider> providers) const {
  std::vector<Companion> companions;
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

void MitmModulesDao::setAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (const auto& m : modules) {
    kept.push_back(m.id);
    companions.push_back(m.toCompanion());
  }
  SqlParams params;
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

Task<void> IconRecordsDao::putAt(std::string url, std::int64_t millis) const {
  Batch b;
  addUpsert(b, tables::iconRecords(), IconRecord{std::move(url), millis}.toCompanion());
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
  const std::int64_t now = scheduler().wallTimeMs() / 1000;
  return {now - maxAge.count(), now};
}
}  // namespace

Task<std::optional<IpQualityRecord>> IpQualitiesDao::fresh(std::string ip, std::chrono::seconds maxAge) const {
  const auto [lo, hi] = window(maxAge);
  return handle_.run([ip = std::move(ip), lo, hi](Connection& c) {
    auto rows = readRows<IpQualityRecord>(c, tables::ipQualities(), "\"ip\" = ? AND \"checked_at\" BETWEEN ? AND ?",
                                          {ip, lo, hi});
    return rows.empty() ? std::optional<IpQualityRecord>() : std::optional<IpQualityRecord>(rows.front());
  });
}

Task<void> IpQualitiesDao::put(IpQualityRecord record, std::chrono::seconds maxAge) const {
  const auto [lo, hi] = window(maxAge);
  Batch b;
  b.execute("DELETE FROM \"ip_qualities\" WHERE NOT (\"checked_at\" BETWEEN ? AND ?)", {lo, hi});
  addUpsert(b, tables::ipQualities(), record.toCompanion());
  b.touch("ip_qualities");
  return handle_.runBatch(std::move(b));
}

}  // namespace quorvex::db
