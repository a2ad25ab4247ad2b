#include "app/models/dirar_config.h"

#include "app/models/date_time.h"

#include <QString>

#include <algorithm>

namespace quorvex {

QV_RECORD_IMPL(Proxy)

GroupType parseGroupType(std::string_view text) {
  const std::string t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
  if (t == "url-test" || t == "urltest") return GroupType::URLTest;
  if (t == "select" || t == "selector") return GroupType::Selector;
  if (t == "fallback") return GroupType::Fallback;
  if (t == "load-balance" || t == "loadbalance") return GroupType::LoadBalance;
  if (t == "relay") return GroupType::Relay;
  throw DecodeError("Invalid GroupType value: " + std::string(text));
}

std::optional<GroupType> groupTypeOfName(std::string_view text) { return enumFromName<GroupType>(text); }

bool isComputedSelected(GroupType type) { return type == GroupType::URLTest || type == GroupType::Fallback; }

std::vector<GroupType> selectableGroupTypes() {
  return {GroupType::Selector, GroupType::URLTest, GroupType::Fallback, GroupType::LoadBalance};
}

}  // namespace quorvex

#include "app/models/record_ids.h"
#include "app/models/yaml_io.h"

namespace quorvex {

QV_RECORD_IMPL_NO_DECODE(ProxyGroup)
QV_RECORD_IMPL(DirarConfig)

namespace record {

void RuleTexts::decode(const Json& object, std::string_view key, std::vector<Rule>& out) {
  const Json* v = json::find(object, key);
  if (!v) return;
  out.clear();
  for (const auto& item : json::readList(*v)) out.push_back(Rule::parse(json::readText(item)));
}

void RuleTexts::encode(Json& object, std::string_view key, const std::vector<Rule>& v) {
  Json list = Json::array();
  for (const auto& r : v) list.push_back(r.rawValue());
  object[std::string(key)] = std::move(list);
}

void MapKeys::decode(const Json& object, std::string_view key, TextList& out) {
  const Json* v = json::find(object, key);
  if (!v) return;
  out.clear();
  for (const auto& [k, _] : json::readObject(*v).items()) out.push_back(k);
}

}  // namespace record

ProxyGroup ProxyGroup::fromJson(const Json& json) {
  ProxyGroup g = record::decode<ProxyGroup>(json);
  if (!json::find(json, "id")) g.id = newRecordId();
  if (const Json* all = json::find(json, "include-all"); all && all->is_boolean() && all->get<bool>()) {
    g.includeAllProxies = true;
    g.includeAllProviders = true;
  }
  return g;
}

std::optional<IntMap> ProxyGroup::effectiveUsePosition() const {
  const Int n = proxies ? static_cast<Int>(proxies->size()) : 0;
  IntMap out;
  // Without named proxies there is nothing to insert before.
  if (n > 0 && use && usePosition) {
    for (const auto& provider : *use) {
      const Int* p = usePosition->find(provider);
      if (p && *p < n && !out.contains(provider)) out.appendNew(provider, *p < 0 ? 0 : *p);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

namespace {

bool filled(const std::optional<std::string>& t) { return t && !t->empty(); }

}  // namespace

Json ProxyGroup::definition() const {
  Json d = Json::object();
  d["name"] = name;
  d["type"] = std::string(enumWire(type));
  if (proxies && !proxies->empty()) d["proxies"] = *proxies;
  if (use && !use->empty()) d["use"] = *use;
  if (auto pos = effectiveUsePosition()) d["use-position"] = record::Codec<IntMap>::encode(*pos);
  if (filled(url)) d["url"] = *url;
  if (interval) d["interval"] = *interval;
  if (timeout) d["timeout"] = *timeout;
  if (maxFailedTimes) d["max-failed-times"] = *maxFailedTimes;
  if (filled(emptyFallback)) d["empty-fallback"] = *emptyFallback;
  if (lazy) d["lazy"] = *lazy;
  if (disableUDP) d["disable-udp"] = *disableUDP;
  if (filled(filter)) d["filter"] = *filter;
  if (filled(excludeFilter)) d["exclude-filter"] = *excludeFilter;
  if (filled(excludeType)) d["exclude-type"] = *excludeType;
  if (filled(expectedStatus)) d["expected-status"] = *expectedStatus;
  if (includeAllProxies.value_or(false)) d["include-all-proxies"] = true;
  if (includeAllProviders.value_or(false)) d["include-all-providers"] = true;
  if (hidden) d["hidden"] = *hidden;
  if (filled(icon)) d["icon"] = *icon;
  if (type == GroupType::URLTest && tolerance) d["tolerance"] = *tolerance;
  if (type == GroupType::Selector && filled(defaultSelected)) d["default-selected"] = *defaultSelected;
  if (type == GroupType::LoadBalance) {
    if (strategy) d["strategy"] = std::string(enumWire(*strategy));
    if (strategy != LoadBalanceStrategy::roundRobin && filled(hashKey)) d["hash-key"] = *hashKey;
  }
  return d;
}

std::string ProxyGroup::definitionYaml() const { return writeYaml(definition()); }

std::optional<IntMap> usePositionOf(const Json& value, const TextMap& renamed) {
  if (!value.is_object()) return std::nullopt;
  IntMap out;
  for (const auto& [k, v] : value.items()) {
    std::string key = k;
    if (const std::string* to = renamed.find(key)) key = *to;
    const QString text = QString::fromStdString(json::textForm(v)).trimmed();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok) out.set(key, static_cast<Int>(n));
  }
  return out;
}

ProxyGroup ProxyGroup::withDefinitionYaml(const std::string& yaml) const {
  const Json edited = readYaml(yaml);
  const Json* yamlName = edited.is_object() ? json::find(edited, "name") : nullptr;
  const Json* yamlType = edited.is_object() ? json::find(edited, "type") : nullptr;
  if (!edited.is_object() || !yamlName || !(yamlName->is_string() || yamlName->is_number()) || !yamlType ||
      !yamlType->is_string()) {
    throw FormatException("Not a proxy group mapping");
  }
  const Json def = definition();
  Json work = Json::object();
  const Json own = toJson();  // items() must not outlive its object
  for (const auto& [k, v] : own.items()) {
    if (k == "use-position" || def.contains(k)) continue;
    work[k] = v;
  }
  for (const auto& [k, v] : edited.items()) work[k] = v;
  for (const char* key : {"name", "url", "filter", "exclude-filter", "exclude-type", "expected-status", "hash-key",
                          "default-selected", "empty-fallback", "icon"}) {
    const auto it = edited.find(key);
    if (it != edited.end() && !it->is_null() && !it->is_string()) work[key] = json::textForm(*it);
  }
  for (const char* key : {"proxies", "use"}) {
    const auto it = edited.find(key);
    if (it != edited.end() && it->is_array()) {
      Json texts = Json::array();
      for (const auto& item : *it) texts.push_back(json::textForm(item));
      work[key] = std::move(texts);
    }
  }
  if (edited.contains("use-position")) {
    const auto pos = usePositionOf(edited["use-position"]);
    work["use-position"] = pos ? record::Codec<IntMap>::encode(*pos) : Json();
  }
  work["id"] = id;
  ProxyGroup g = ProxyGroup::fromJson(work);
  g.profileId = profileId;
  g.order = order;
  g.usePosition = g.effectiveUsePosition();
  return g;
}

std::vector<std::string> filterParts(const std::optional<std::string>& text) {
  std::vector<std::string> parts;
  if (!text) return parts;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t end = std::min(text->find('`', start), text->size());
    if (end > start) parts.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> joinFilterParts(const std::vector<std::string>& parts) {
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '`';
    out += parts[i];
  }
  return out;
}

}  // namespace quorvex
