#include "app/database/converters.h"

#include "app/common/decode_salvaging.h"
#include "app/models/enum_table.h"

#include <QDateTime>

namespace quorvex::db {

// Stored instants read back as local wall-clock times.
DateTime fromDbTime(DbTime t) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(t.time_since_epoch().count()).toLocalTime();
  QDateTime wall = local;
  wall.setTimeSpec(Qt::UTC);
  return DateTime{wall.toSecsSinceEpoch() * 1000000LL, false};
}

DbTime toDbTime(const DateTime& d) {
  const Int secs = d.micros >= 0 ? d.micros / 1000000LL : -((-d.micros + 999999LL) / 1000000LL);
  if (d.utc) return DbTime(std::chrono::seconds(secs));
  QDateTime wall = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
  QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
  return DbTime(std::chrono::seconds(local.toSecsSinceEpoch()));
}

namespace {

template <class E>
E enumOfName(std::string_view column, const std::string& name) {
  auto v = enumFromName<E>(name);
  if (!v) throw RowError(std::string(column) + " holds an unknown name \"" + name + "\"");
  return *v;
}

constexpr std::string_view kOverridesLabel = "profile overrides";
constexpr std::string_view kSubscriptionLabel = "subscription info";
constexpr std::string_view kGroupLabel = "proxy group options";

}  // namespace

Profile toProfile(const RawProfile& raw) {
  Profile p;
  p.id = raw.id;
  p.type = enumOfName<ProfileType>("type", raw.type);
  p.label = raw.label;
  p.currentGroupName = raw.currentGroupName;
  p.url = raw.url;
  p.ageSecretKey = raw.ageSecretKey.value_or("");
  if (raw.lastUpdateDate) p.lastUpdateDate = fromDbTime(*raw.lastUpdateDate);
  p.autoUpdateDuration = raw.autoUpdateDurationMillis * 1000;
  if (raw.subscriptionInfo) {
    const Json& stored = *raw.subscriptionInfo;
    p.subscriptionInfo = decodeOrRestoreDefault(
        kSubscriptionLabel, [&]() -> std::optional<SubscriptionInfo> { return SubscriptionInfo::fromJson(stored); },
        []() -> std::optional<SubscriptionInfo> { return std::nullopt; });
  }
  p.autoUpdate = raw.autoUpdate;
  p.selectedMap = raw.selectedMap;
  p.unfoldSet = raw.unfoldSet;
  p.extendType = enumOfName<ExtendType>("extend_type", raw.extendType);
  p.scriptId = raw.scriptId;
  p.matchTarget = raw.matchTarget;
  p.order = raw.order;
  if (raw.overrides) {
    const Json& stored = *raw.overrides;
    p.overrides = decodeOrRestoreDefault(
        kOverridesLabel,
        [&] {
          if (!stored.is_object()) throw DecodeError("not a JSON object");
          return decodeSalvaging(kOverridesLabel, stored,
                                 [](const Json& j) { return ProfileOverrides::fromJson(j); });
        },
        [] { return ProfileOverrides{}; });
  }
  return p;
}

RawProfile toRawProfile(const Profile& p, std::optional<std::int64_t> order) {
  RawProfile r;
  r.id = p.id;
  r.type = std::string(enumName(p.type));
  r.label = p.label;
  r.currentGroupName = p.currentGroupName;
  r.url = p.url;
  if (!p.ageSecretKey.empty()) r.ageSecretKey = p.ageSecretKey;
  if (p.lastUpdateDate) r.lastUpdateDate = toDbTime(*p.lastUpdateDate);
  r.extendType = std::string(enumName(p.extendType));
  r.scriptId = p.scriptId;
  r.matchTarget = p.matchTarget;
  // Microseconds to whole milliseconds, fractions dropped.
  r.autoUpdateDurationMillis = p.autoUpdateDuration / 1000;
  if (p.subscriptionInfo) r.subscriptionInfo = p.subscriptionInfo->toJson();
  r.autoUpdate = p.autoUpdate;
  r.selectedMap = p.selectedMap;
  r.unfoldSet = p.unfoldSet;
  r.order = order ? order : p.order;
  if (!(p.overrides == ProfileOverrides{})) r.overrides = p.overrides.toJson();
  return r;
}

Rule toRule(const RawRule& raw) {
  Rule r;
  r.id = raw.id;
  r.profileId = raw.profileId;
  r.ruleAction = enumOfName<RuleAction>("rule_action", raw.ruleAction);
  r.content = raw.content;
  r.ruleTarget = raw.ruleTarget;
  r.ruleProvider = raw.ruleProvider;
  r.subRule = raw.subRule;
  r.noResolve = raw.noResolve;
  r.src = raw.src;
  r.order = raw.order;
  return r;
}

RawRule toRawRule(const Rule& rule, std::optional<std::int64_t> profileId) {
  RawRule r;
  r.id = rule.id;
  r.profileId = profileId ? profileId : rule.profileId;
  r.ruleAction = std::string(enumName(rule.ruleAction));
  r.content = rule.content;
  r.ruleTarget = rule.ruleTarget;
  r.ruleProvider = rule.ruleProvider;
  r.subRule = rule.subRule;
  r.noResolve = rule.noResolve;
  r.src = rule.src;
  r.order = rule.order;
  return r;
}

namespace {

Json textListJson(const std::optional<std::vector<std::string>>& v) {
  if (!v) return nullptr;
  Json out = Json::array();
  for (const auto& s : *v) out.push_back(s);
  return out;
}

}  // namespace

ProxyGroup toProxyGroup(const RawProxyGroup& raw) {
  const Json options = raw.definitionObject();
  // The columns go into every trial build, so only option entries can be dropped.
  const auto build = [&raw](const Json& opts) {
    Json j = opts;
    j["profileId"] = raw.profileId;
    j["id"] = raw.id;
    j["name"] = raw.name;
    j["type"] = raw.type;
    j["proxies"] = textListJson(raw.proxies);
    j["use"] = textListJson(raw.use);
    j["order"] = raw.order ? Json(*raw.order) : Json(nullptr);
    return ProxyGroup::fromJson(j);
  };
  return decodeSalvaging(kGroupLabel, options, build);
}

RawProxyGroup toRawProxyGroup(const ProxyGroup& group, std::optional<std::int64_t> profileId,
                              std::optional<std::string> order) {
  RawProxyGroup r;
  r.id = group.id;
  const auto owner = group.profileId ? group.profileId : profileId;
  if (!owner) throw RowError("proxy group \"" + group.name + "\" has no profile");
  r.profileId = *owner;
  r.name = group.name;
  r.type = std::string(enumWire(group.type));
  r.proxies = group.proxies;
  r.use = group.use;
  Json definition = Json::object();
  const Json full = group.toJson();
  for (const auto& [key, value] : full.items()) {
    if (value.is_null()) continue;
    if (key == "profileId" || key == "id" || key == "name" || key == "type" || key == "proxies" || key == "use" ||
        key == "order")
      continue;
    definition[key] = value;
  }
  r.definition = definition.dump();
  r.order = order ? std::move(order) : group.order;
  return r;
}

CustomProxy toCustomProxy(const RawCustomProxy& raw) {
  CustomProxy p;
  p.id = raw.id;
  p.definition = raw.definition;
  p.order = raw.order;
  if (raw.emptyOptions) {
    for (const auto& name : *raw.emptyOptions) {
      if (auto field = enumFromName<ProxyField>(name)) p.emptyOptions.insert(*field);
    }
  }
  return p;
}

RawCustomProxy toRawCustomProxy(const CustomProxy& proxy, std::optional<std::string> order) {
  RawCustomProxy r;
  r.id = proxy.id;
  r.definition = proxy.definition;
  r.order = order ? std::move(order) : proxy.order;
  StringSet names;
  for (const auto& field : proxy.emptyOptions) names.insert(std::string(enumName(field)));
  r.emptyOptions = std::move(names);
  return r;
}

Script toScript(const RawScript& raw) {
  Script s;
  s.id = raw.id;
  s.label = raw.label;
  s.lastUpdateTime = fromDbTime(raw.lastUpdateTime);
  s.url = raw.url;
  s.order = raw.order;
  return s;
}

RawScript toRawScript(const Script& script, std::optional<std::int64_t> order) {
  return RawScript{script.id, script.label, toDbTime(script.lastUpdateTime), script.url, order ? order : script.order};
}

DisabledRule toDisabledRule(const RawDisabledRule& raw) {
  DisabledRule d;
  d.profileId = raw.profileId;
  d.ruleId = raw.ruleId;
  return d;
}

RawDisabledRule toRawDisabledRule(const DisabledRule& d) { return RawDisabledRule{d.profileId, d.ruleId}; }

ProxyDialer toProxyDialer(const RawProxyDialer& raw) {
  ProxyDialer d;
  d.profileId = raw.profileId;
  d.proxyId = raw.proxyId;
  d.target = raw.target;
  return d;
}

RawProxyDialer toRawProxyDialer(const ProxyDialer& d) { return RawProxyDialer{d.profileId, d.proxyId, d.target}; }

DirarProvider toDirarProvider(const RawDirarProvider& raw) {
  DirarProvider p;
  p.id = raw.id;
  p.label = raw.label;
  p.url = raw.url;
  p.behavior = raw.behavior ? enumOfName<RuleProviderBehavior>("behavior", *raw.behavior) : RuleProviderBehavior::classical;
  p.format = raw.format ? enumOfName<RuleProviderFormat>("format", *raw.format) : RuleProviderFormat::yaml;
  p.order = raw.order;
  return p;
}

RawDirarProvider toRawDirarProvider(const DirarProvider& p, std::optional<std::int64_t> order) {
  return RawDirarProvider{p.id,
                          std::string(enumName(ProviderKind::rule)),
                          p.label,
                          p.url,
                          std::string(enumName(p.behavior)),
                          std::string(enumName(p.format)),
                          order ? order : p.order};
}

MitmModule toMitmModule(const RawMitmModule& raw) {
  MitmModule m;
  m.id = raw.id;
  m.name = raw.name;
  m.description = raw.description;
  m.url = raw.url;
  m.enabled = raw.enabled;
  m.order = raw.order;
  m.arguments = raw.arguments;
  m.resources = raw.resources;
  m.system = raw.system;
  m.scripts = raw.scripts;
  m.lastUpdateTime = fromDbTime(raw.lastUpdateTime);
  return m;
}

RawMitmModule toRawMitmModule(const MitmModule& m, std::optional<std::int64_t> order) {
  RawMitmModule r;
  r.id = m.id;
  r.name = m.name;
  r.description = m.description;
  r.url = m.url;
  r.enabled = m.enabled;
  r.order = order ? order : m.order;
  r.arguments = m.arguments;
  r.resources = m.resources;
  r.system = m.system;
  r.scripts = m.scripts;
  r.lastUpdateTime = toDbTime(m.lastUpdateTime);
  return r;
}

IconSet toIconSet(const RawIconSet& raw) {
  IconSet s;
  s.id = raw.id;
  s.name = raw.name;
  s.url = raw.url;
  for (const auto& i : raw.icons) {
    try {
      s.icons.push_back(IconSetIcon::fromJson(Json{{"name", i.name}, {"url", i.url}}));
    } catch (const std::exception& e) {
      throw RowError(std::string("an icon does not decode: ") + e.what());
    }
  }
  if (raw.lastUpdateTime) s.lastUpdateTime = fromDbTime(*raw.lastUpdateTime);
  s.order = raw.order;
  return s;
}

RawIconSet toRawIconSet(const IconSet& set, std::optional<std::int64_t> order) {
  RawIconSet r;
  r.id = set.id;
  r.name = set.name;
  r.url = set.url;
  for (const auto& i : set.icons) r.icons.push_back({i.name, i.url});
  if (set.lastUpdateTime) r.lastUpdateTime = toDbTime(*set.lastUpdateTime);
  r.order = order ? order : set.order;
  return r;
}

}  // namespace quorvex::db
