// The record-speaking side of the DAOs: reads map rows through the
// converters on the worker, writes convert on the loop before anything is
// queued, so a record that cannot be stored fails with nothing written.
#include "app/common/order_key.h"
#include "app/database/database.h"

namespace quorvex::db {

namespace {

// Out comes first so that callers name only the result type and the rest is deduced. The result
// keeps the order of `in`, which matters because several of the raw overloads hand out order
// values by list position. If f throws, the exception leaves before the caller's batch method is
// entered, so the batch gains no entry.
template <class Out, class In, class F>
std::vector<Out> mapAll(const std::vector<In>& in, F f) {
  std::vector<Out> out;
  out.reserve(in.size());
  for (const auto& v : in) out.push_back(f(v));
  return out;
}

// These wrappers fix the converters to one argument. A plain pointer to toRawProfile, for
// instance, would lose the default for `order`, while mapAll calls f with the record alone. The
// group methods use lambdas instead, as one of them must also pass a profile id.
RawProfile rawProfile(const Profile& p) { return toRawProfile(p); }
RawScript rawScript(const Script& s) { return toRawScript(s); }
RawRule rawRule(const Rule& r) { return toRawRule(r); }
RawDisabledRule rawDisabled(const DisabledRule& d) { return toRawDisabledRule(d); }
RawProxyDialer rawDialer(const ProxyDialer& d) { return toRawProxyDialer(d); }
RawCustomProxy rawProxy(const CustomProxy& p) { return toRawCustomProxy(p); }
RawDirarProvider rawProvider(const DirarProvider& p) { return toRawDirarProvider(p); }
RawMitmModule rawModule(const MitmModule& m) { return toRawMitmModule(m); }

}  // namespace

// `where` goes into the statement as it stands, so it must be SQL text whose `?` marks are filled
// by `params` in order. Left empty, it counts the whole table.
LiveQuery<std::int64_t> DaoBase::countOf(const TableDef& table, std::string where, SqlParams params) const {
  // The lambda holds copies of the handle and the arguments and not `this`, because
  // Database::count calls this on a temporary DaoBase that is gone once the call returns. The
  // table alone is held by pointer, so it must outlive the returned query.
  auto h = handle_;
  const TableDef* t = &table;
  return LiveQuery<std::int64_t>(hub_, {table.name}, [h, t, where, params] {
    return h.run([t, where, params](Connection& c) {
      const std::string sql = "SELECT COUNT(*) FROM " + quoteId(t->name) + (where.empty() ? "" : " WHERE " + where);
      const auto rows = c.query(sql, params);
      // COUNT(*) always yields one row; an empty result still counts as 0.
      if (rows.empty()) return std::int64_t{0};
      // get_if gives null for a value that is not an integer, which then counts as 0 instead of
      // throwing.
      const auto* n = std::get_if<std::int64_t>(&rows[0].at(0));
      return n ? *n : std::int64_t{0};
    });
  });
}

LiveQuery<std::int64_t> Database::count(const TableDef& table) const { return DaoBase(handle_, hub_).countOf(table); }

// --- profiles ---

Rows<Profile> ProfilesDao::query() const {
  return readableAs<RawProfile>(tables::profiles(), &toProfile, {"profiles"}, {}, {}, kByOrderThenId);
}

LiveQuery<std::int64_t> ProfilesDao::count() const { return countOf(tables::profiles()); }

// `order` is settled during the conversion, so the RawProfile overload that does the write needs
// no second argument.
Task<void> ProfilesDao::put(const Profile& profile, std::optional<std::int64_t> order) const {
  return put(toRawProfile(profile, order));
}

// The profiles keep their own order values here, unlike in setAllWithBatch, whose raw overload
// renumbers them.
void ProfilesDao::putAllWithBatch(Batch& batch, const std::vector<Profile>& profiles) const {
  putAllWithBatch(batch, mapAll<RawProfile>(profiles, rawProfile));
}

// The position in `profiles` decides the stored order: the raw overload overwrites each order with
// the index, so a profile with order 8 at the front of the list is stored with 0.
void ProfilesDao::setAllWithBatch(Batch& batch, const std::vector<Profile>& profiles) const {
  setAllWithBatch(batch, mapAll<RawProfile>(profiles, rawProfile));
}

// --- scripts ---

Rows<Script> ScriptsDao::get(std::int64_t id) const {
  return readableAs<RawScript>(tables::scripts(), &toScript, {"scripts"}, "\"id\" = ?", {id}, {});
}

Rows<Script> ScriptsDao::query() const {
  return readableAs<RawScript>(tables::scripts(), &toScript, {"scripts"}, {}, {}, kByOrderThenId);
}

LiveQuery<std::int64_t> ScriptsDao::count() const { return countOf(tables::scripts()); }

Task<void> ScriptsDao::put(const Script& script, std::optional<std::int64_t> order) const {
  return put(toRawScript(script, order));
}

void ScriptsDao::putAllWithBatch(Batch& batch, const std::vector<Script>& scripts) const {
  putAllWithBatch(batch, mapAll<RawScript>(scripts, rawScript));
}

// Unlike profiles, scripts keep the order they carry; the raw overload uses the list only to tell
// which ids stay.
void ScriptsDao::setAllWithBatch(Batch& batch, const std::vector<Script>& scripts) const {
  setAllWithBatch(batch, mapAll<RawScript>(scripts, rawScript));
}

// --- rules ---

Rows<Rule> RulesDao::queryProfileRules(std::int64_t profileId) const {
  return readableAs<RawRule>(tables::rules(), &toRule, {"rules"}, "\"profile_id\" = ?", {profileId}, kByOrder, true);
}

// Global rules are those without a profile. They need their own query, since in SQL `"profile_id"
// = NULL` is never true and so queryProfileRules cannot find them.
Rows<Rule> RulesDao::queryGlobalRules() const {
  return readableAs<RawRule>(tables::rules(), &toRule, {"rules"}, "\"profile_id\" IS NULL", {}, kByOrder, true);
}

// The rules in force for one profile: its own and the global ones, less those it has disabled.
// Both tables are named because disabling a rule changes only disabled_rules. The id is bound
// twice, once for each `?`. The first sort term is 0 for own rules and 1 for global ones, so own
// rules come first. With profile 5 owning rule 2, and global rules 1 and 3 of which 3 is disabled
// for it, the result is 2, 1.
Rows<Rule> RulesDao::queryAddedRules(std::int64_t profileId) const {
  return readableAs<RawRule>(tables::rules(), &toRule, {"rules", "disabled_rules"},
                             "(\"profile_id\" IS NULL OR \"profile_id\" = ?) AND \"id\" NOT IN (SELECT \"rule_id\" FROM "
                             "\"disabled_rules\" WHERE \"profile_id\" = ?)",
                             {profileId, profileId}, "(\"profile_id\" IS NULL) ASC, " + kByOrder, true);
}

LiveQuery<std::int64_t> RulesDao::count() const { return countOf(tables::rules()); }
LiveQuery<std::int64_t> RulesDao::disabledCount() const { return countOf(tables::disabledRules()); }

// With `profileId` given, the rule is stored under that profile whatever it carried before;
// otherwise its own value stands, and a rule without one is stored as global.
Task<void> RulesDao::putRule(const Rule& rule, std::optional<std::int64_t> profileId) const {
  return putRule(toRawRule(rule, profileId));
}

// The order keys of the records do not survive: the raw overload makes new ones by list position,
// so `rules` must already be in the wanted order.
void RulesDao::putAllWithBatch(Batch& batch, const std::vector<Rule>& rules,
                               const std::vector<DisabledRule>& disabled) const {
  putAllWithBatch(batch, mapAll<RawRule>(rules, rawRule), mapAll<RawDisabledRule>(disabled, rawDisabled));
}

void RulesDao::setAllWithBatch(Batch& batch, const std::vector<Rule>& rules,
                               const std::vector<DisabledRule>& disabled) const {
  setAllWithBatch(batch, mapAll<RawRule>(rules, rawRule), mapAll<RawDisabledRule>(disabled, rawDisabled));
}

// No profile id is needed for the conversion, because the raw overload stamps `profileId` and a
// new order key on each rule.
void RulesDao::setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, const std::vector<Rule>& rules) const {
  setProfileRulesWithBatch(profileId, batch, mapAll<RawRule>(rules, rawRule));
}

// --- proxy groups ---

Rows<ProxyGroup> ProxyGroupsDao::query(std::int64_t profileId) const {
  return readableAs<RawProxyGroup>(tables::proxyGroups(), &toProxyGroup, {"proxy_groups"}, "\"profile_id\" = ?",
                                   {profileId}, kByOrder, true);
}

LiveQuery<std::int64_t> ProxyGroupsDao::count() const { return countOf(tables::proxyGroups()); }

// `profileId` serves only a group that names no profile itself, while `key` always replaces the
// group's key, in the raw overload.
Task<void> ProxyGroupsDao::order(std::int64_t profileId, std::string key, const ProxyGroup& group) const {
  return order(std::move(key), toRawProxyGroup(group, profileId));
}

// No fallback profile is passed, so one group without a profile makes the conversion throw
// RowError, and none of the list reaches the batch.
void ProxyGroupsDao::putAllWithBatch(Batch& batch, const std::vector<ProxyGroup>& groups) const {
  putAllWithBatch(batch, mapAll<RawProxyGroup>(groups, [](const ProxyGroup& g) { return toRawProxyGroup(g); }));
}

void ProxyGroupsDao::setAllWithBatch(Batch& batch, const std::vector<ProxyGroup>& groups) const {
  setAllWithBatch(batch, mapAll<RawProxyGroup>(groups, [](const ProxyGroup& g) { return toRawProxyGroup(g); }));
}

// `profileId` is a fallback here, not an override: a group that names another profile keeps it.
// The list should therefore hold only groups of this profile or groups that name none. Their order
// keys are stored as they are.
void ProxyGroupsDao::setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch,
                                               const std::vector<ProxyGroup>& groups) const {
  setProfileGroupsWithBatch(profileId, batch, mapAll<RawProxyGroup>(groups, [profileId](const ProxyGroup& g) {
                              return toRawProxyGroup(g, profileId);
                            }));
}

// --- proxy dialers ---

Rows<ProxyDialer> ProxyDialersDao::query(std::int64_t profileId) const {
  return readableAs<RawProxyDialer>(tables::proxyDialers(), &toProxyDialer, {"proxy_dialers"}, "\"profile_id\" = ?",
                                    {profileId}, {});
}

LiveQuery<std::int64_t> ProxyDialersDao::count() const { return countOf(tables::proxyDialers()); }

void ProxyDialersDao::putAllWithBatch(Batch& batch, const std::vector<ProxyDialer>& dialers) const {
  putAllWithBatch(batch, mapAll<RawProxyDialer>(dialers, rawDialer));
}

void ProxyDialersDao::setAllWithBatch(Batch& batch, const std::vector<ProxyDialer>& dialers) const {
  setAllWithBatch(batch, mapAll<RawProxyDialer>(dialers, rawDialer));
}

// --- custom proxies ---

Rows<CustomProxy> CustomProxiesDao::query() const {
  return readableAs<RawCustomProxy>(tables::customProxies(), &toCustomProxy, {"custom_proxies"}, {}, {}, kByOrder);
}

LiveQuery<std::int64_t> CustomProxiesDao::count() const { return countOf(tables::customProxies()); }

Task<void> CustomProxiesDao::put(const CustomProxy& proxy, std::optional<std::string> order) const {
  return put(toRawCustomProxy(proxy, std::move(order)));
}

// Equal to put with the key given; the whole proxy is written, not just its key.
Task<void> CustomProxiesDao::order(std::string key, const CustomProxy& proxy) const {
  return put(toRawCustomProxy(proxy, std::move(key)));
}

void CustomProxiesDao::putAllWithBatch(Batch& batch, const std::vector<CustomProxy>& proxies) const {
  putAllWithBatch(batch, mapAll<RawCustomProxy>(proxies, rawProxy));
}

// The raw overload replaces the order keys by list position, whereas putAllWithBatch stores the
// keys the proxies carry.
void CustomProxiesDao::setAllWithBatch(Batch& batch, const std::vector<CustomProxy>& proxies) const {
  setAllWithBatch(batch, mapAll<RawCustomProxy>(proxies, rawProxy));
}

// --- rule-set providers ---

Rows<DirarProvider> DirarProvidersDao::query() const {
  // The table has a kind column and this view shows only rule providers, which is why the raw
  // writes set the kind to `rule`.
  return readableAs<RawDirarProvider>(tables::dirarProviders(), &toDirarProvider, {"dirar_providers"},
                                      "\"kind\" = 'rule'", {}, kByOrderThenId);
}

LiveQuery<std::int64_t> DirarProvidersDao::count() const { return countOf(tables::dirarProviders()); }

// The raw overload also sets the kind and fills in a missing behaviour or format before it writes.
Task<void> DirarProvidersDao::put(const DirarProvider& provider, std::optional<std::int64_t> order) const {
  return put(toRawDirarProvider(provider, order));
}

void DirarProvidersDao::putAllWithBatch(Batch& batch, const std::vector<DirarProvider>& providers) const {
  putAllWithBatch(batch, mapAll<RawDirarProvider>(providers, rawProvider));
}

void DirarProvidersDao::setAllWithBatch(Batch& batch, const std::vector<DirarProvider>& providers) const {
  setAllWithBatch(batch, mapAll<RawDirarProvider>(providers, rawProvider));
}

// --- MITM modules ---

Rows<MitmModule> MitmModulesDao::query() const {
  return readableAs<RawMitmModule>(tables::mitmModules(), &toMitmModule, {"mitm_modules"}, {}, {}, kByOrderThenId);
}

LiveQuery<std::int64_t> MitmModulesDao::count() const { return countOf(tables::mitmModules()); }

Task<void> MitmModulesDao::put(const MitmModule& module, std::optional<std::int64_t> order) const {
  return put(toRawMitmModule(module, order));
}

void MitmModulesDao::putAllWithBatch(Batch& batch, const std::vector<MitmModule>& modules) const {
  putAllWithBatch(batch, mapAll<RawMitmModule>(modules, rawModule));
}

void MitmModulesDao::setAllWithBatch(Batch& batch, const std::vector<MitmModule>& modules) const {
  setAllWithBatch(batch, mapAll<RawMitmModule>(modules, rawModule));
}

// --- icons and IP verdicts ---

Rows<IconSet> IconSetsDao::query() const {
  return readableAs<RawIconSet>(tables::iconSets(), &toIconSet, {"icon_sets"}, {}, {}, kByOrderThenId);
}

LiveQuery<std::int64_t> IconSetsDao::count() const { return countOf(tables::iconSets()); }

Task<void> IconSetsDao::put(const IconSet& set, std::optional<std::int64_t> order) const {
  return put(toRawIconSet(set, order));
}

LiveQuery<std::int64_t> IconRecordsDao::count() const { return countOf(tables::iconRecords()); }

// The address is copied out of the verdict into a field of its own, because IpQualitiesDao::fresh
// looks rows up by it. The time becomes whole seconds, the unit in which the age window is
// computed.
Task<void> IpQualitiesDao::put(const IpQuality& verdict, const DateTime& checkedAt, std::chrono::seconds maxAge) const {
  return put(IpQualityRecord{verdict.ip, verdict, toDbTime(checkedAt)}, maxAge);
}

LiveQuery<std::int64_t> IpQualitiesDao::count() const { return countOf(tables::ipQualities()); }

}  // namespace quorvex::db
