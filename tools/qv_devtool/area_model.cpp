// qv-devtool model: decode, encode and override the records of app/models.
//   model decode <Record>     JSON on stdin read as stored data (salvaging
//                             where the record has it), normalised JSON out
//   model encode <Record>     JSON on stdin decoded strictly, encoded again
//   model override <section> [<section JSON>]
//                             YAML on stdin applied to the section's JSON
//                             (dns, sniffer, ntp; defaults when not given)
#include "tools/qv_devtool/devtool.h"
#include "tools/qv_devtool/model_records_more.h"

#include "app/models/config.h"
#include "app/models/core_params.h"
#include "app/models/custom_profile.h"
#include "app/models/profile_overrides.h"
#include "app/models/setup_state.h"
#include "app/models/view_states.h"

#include <QString>

#include <functional>
#include <map>

namespace quorvex::devtool {
namespace {

struct RecordEntry {
  std::function<Json(const Json&)> decode;  // the stored-data entry point
  std::function<Json(const Json&)> encode;  // strict decode, then encode
};

template <class R>
RecordEntry entry(R (*stored)(const Json&) = &R::fromJson) {
  return RecordEntry{[stored](const Json& j) { return stored(j).toJson(); },
                     [](const Json& j) { return R::fromJson(j).toJson(); }};
}

// One line per record; records added to app/models are added here.
const std::map<std::string, RecordEntry>& records() {
  static const std::map<std::string, RecordEntry> table = {
      {"Config", {[](const Json& j) { return Config::realFromJson(j).toJson(); },
                  [](const Json& j) { return Config::strictFromJson(j).toJson(); }}},
      {"PatchDirarConfig", entry<PatchDirarConfig>()},
      {"Tun", entry<Tun>(&Tun::safeFromJson)},
      {"Mitm", entry<Mitm>()},
      {"Dns", entry<Dns>(&Dns::safeDnsFromJson)},
      {"FallbackFilter", entry<FallbackFilter>()},
      {"Sniffer", entry<Sniffer>(&Sniffer::safeSnifferFromJson)},
      {"SnifferConfig", entry<SnifferConfig>()},
      {"Ntp", entry<Ntp>(&Ntp::safeNtpFromJson)},
      {"ProfileTun", entry<ProfileTun>(&ProfileTun::safeFromJson)},
      {"ProfileOverrides", entry<ProfileOverrides>(&ProfileOverrides::safeFromJson)},
      {"ProxyProviderOptions", entry<ProxyProviderOptions>()},
      {"ProviderHealthCheck", entry<ProviderHealthCheck>()},
      {"ProviderOverride", entry<ProviderOverride>()},
      {"AppSettingProps", entry<AppSettingProps>(&AppSettingProps::safeFromJson)},
      {"Filter", entry<Filter>()},
      {"ThemeProps", entry<ThemeProps>(&ThemeProps::safeFromJson)},
      {"TextScale", entry<TextScale>()},
      {"WindowProps", entry<WindowProps>()},
      {"ProxiesStyleProps", entry<ProxiesStyleProps>()},
      {"NetworkProps", entry<NetworkProps>()},
      {"AuthenticationProps", entry<AuthenticationProps>()},
      {"VpnProps", entry<VpnProps>()},
      {"AccessControlProps", entry<AccessControlProps>()},
      {"HotKeyAction", entry<HotKeyAction>()},
      {"DAVProps", entry<DAVProps>()},
      {"InitParams", entry<InitParams>()},
      {"CoreOptions", entry<CoreOptions>()},
      {"SetupBase", entry<SetupBase>()},
      {"SetupParams", entry<SetupParams>()},
      {"UpdateParams", entry<UpdateParams>()},
      {"ChangeProxyParams", entry<ChangeProxyParams>()},
      {"TestDelayParams", entry<TestDelayParams>()},
      {"RouteHit", entry<RouteHit>()},
      {"CheckRoutesParams", entry<CheckRoutesParams>()},
      {"ServiceCheckParams", entry<ServiceCheckParams>()},
      {"OutboundIpParams", entry<OutboundIpParams>()},
      {"VpnOptions", entry<VpnOptions>()},
      {"CustomProfileData", entry<CustomProfileData>()},
      {"CustomIssue", entry<CustomIssue>()},
      {"CustomProfileIssues", entry<CustomProfileIssues>()},
      {"UpdatingMessage", entry<UpdatingMessage>()},
      {"GroupsState", entry<GroupsState>()},
      {"ProxiesListState", entry<ProxiesListState>()},
      {"ProxiesTabState", entry<ProxiesTabState>()},
      {"ProxiesTabControllerState", entry<ProxiesTabControllerState>()},
      {"ProxyState", entry<ProxyState>()},
      {"SystemProxySelectorState", entry<SystemProxySelectorState>()},
      {"DashboardState", entry<DashboardState>()},
      {"ProfilesState", entry<ProfilesState>()},
      {"ThemeColorsSelectorState", entry<ThemeColorsSelectorState>()},
  };
  return table;
}

template <class K>
Json keysJson(const OrderedSet<K>& keys) {
  Json out = Json::array();
  for (auto k : keys) out.push_back(std::string(enumWire(k)));
  return out;
}

Json applyOverride(const std::string& section, const Json& value, const std::string& yaml) {
  if (section == "dns") {
    const auto r = applyOverrideYaml(Dns::fromJson(value), yaml);
    return Json{{"keys", keysJson(r.keys)}, {"dns", r.dns.toJson()}};
  }
  if (section == "sniffer") {
    const auto r = applyOverrideYaml(Sniffer::fromJson(value), yaml);
    return Json{{"keys", keysJson(r.keys)}, {"sniffer", r.sniffer.toJson()}};
  }
  if (section == "ntp") {
    const auto r = applyOverrideYaml(Ntp::fromJson(value), yaml);
    return Json{{"keys", keysJson(r.keys)}, {"ntp", r.ntp.toJson()}};
  }
  throw DevtoolError("unknown section: " + section + " (dns, sniffer, ntp)");
}

const RecordEntry& findRecord(const std::string& name) {
  const auto it = records().find(name);
  if (it == records().end()) throw DevtoolError("unknown record: " + name);
  return it->second;
}

void runModel(const Invocation& inv) {
  if (runMoreModelRecords(inv)) return;
  if (inv.command == "decode" || inv.command == "encode") {
    inv.expectArgs(1, 1, "model decode|encode <Record>");
    const RecordEntry& e = findRecord(inv.args[0]);
    const Json input = inv.readJson();
    inv.writeJson(inv.command == "decode" ? e.decode(input) : e.encode(input));
    return;
  }
  if (inv.command == "override") {
    inv.expectArgs(1, 2, "model override <section> [<section JSON>]");
    Json value = Json::object();  // without one, the section's defaults
    try {
      if (inv.args.size() == 2) value = Json::parse(inv.args[1]);
    } catch (const Json::parse_error& e) {
      throw DevtoolError(std::string("section JSON is not JSON: ") + e.what());
    }
    const std::string section = QString::fromStdString(inv.args[0]).toLower().toStdString();
    inv.writeJson(applyOverride(section, value, inv.readAll()));
    return;
  }
  throw DevtoolError("usage: qv-devtool model decode|encode <Record> | override <section> [<section JSON>]");
}

const Area modelArea("model", "model decode|encode <Record> | model override <dns|sniffer|ntp> [<section JSON>]", runModel);

}  // namespace
}  // namespace quorvex::devtool
