#include "app/models/config.h"

#include "app/models/salvage.h"

namespace quorvex {

void record::ThemeField::decode(const Json& object, std::string_view key, ThemeProps& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    out = ThemeProps::defaultTheme();
    return;
  }
  out = ThemeProps::safeFromJson(json::readObject(*it));
}

QV_RECORD_IMPL_NO_DECODE(Config)

Json withLegacyRouteMode(const Json& json) {
  const auto net = json.find("networkProps");
  if (net == json.end() || !net->is_object() || !net->contains("routeMode") || net->contains("bypassPrivateRoute"))
    return json;
  const Json& routeMode = (*net)["routeMode"];
  const bool flag = routeMode.is_string() && routeMode.get<std::string>() == "bypassPrivate";
  Json out = json;
  out["networkProps"]["bypassPrivateRoute"] = flag;
  if (flag) {
    const auto patch = out.find("patchDirarConfig");
    if (patch != out.end() && patch->is_object()) {
      const auto tun = patch->find("tun");
      if (tun != patch->end() && tun->is_object()) (*tun)["route-address"] = Json::array();
    }
  }
  return out;
}

Json withLegacyTestUrl(const Json& json) {
  const auto app = json.find("appSettingProps");
  if (app == json.end() || !app->is_object()) return json;
  const auto legacy = app->find("testUrl");
  if (legacy == app->end() || !legacy->is_string() || legacy->get_ref<const std::string&>().empty()) return json;
  const auto patchIt = json.find("patchDirarConfig");
  Json patch = patchIt == json.end() ? Json::object() : *patchIt;
  if (!patch.is_object() || patch.contains("test-url")) return json;
  patch["test-url"] = *legacy;
  Json out = json;
  out["patchDirarConfig"] = std::move(patch);
  return out;
}

Config withLegacyOverrideDns(const Config& config, const Json& json) {
  const auto it = json.find("overrideDns");
  if (it == json.end()) return config;
  DnsOverrideKeys keys;
  if (it->is_boolean() && it->get<bool>()) {
    using K = DnsOverrideKey;
    const DnsOverrideKeys allowed = {K::listen,       K::ipv6,       K::preferH3,  K::enhancedMode,
                                     K::fakeIpFilter, K::fakeIpFilterMode, K::defaultNameserver, K::nameserver,
                                     K::fallback,     K::proxyServerNameserver, K::directNameserver};
    for (auto k : config.patchDirarConfig.dnsOverrideKeys)
      if (allowed.contains(k)) keys.insert(k);
  }
  return config.copyWith([&](Config& c) { c.patchDirarConfig.dnsOverrideKeys = keys; });
}

Config Config::strictFromJson(const Json& json) {
  json::readObject(json);
  const Json fixed = withLegacyTestUrl(withLegacyRouteMode(json));
  return withLegacyOverrideDns(record::decode<Config>(fixed), json);
}

Config Config::fromJson(const Json& json) { return decodeSalvaging("config", json, &Config::strictFromJson); }

Config Config::realFromJson(const Json& json) {
  if (json.is_null()) return Config{};
  return fromJson(json);
}

}  // namespace quorvex
