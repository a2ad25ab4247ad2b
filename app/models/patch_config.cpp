/*
 * Reads, upgrades and converts the app's own settings layer. Stored JSON passes through three
 * fix-ups that add missing override key lists, and is then decoded field by field. From the
 * finished record, toUpdateParams builds the live update for the core, setupOnly blanks the values
 * that travel that way, and generalOverrideJson extracts the selected general settings. Geo
 * resource URLs have their own codec, which goes through plain text maps.
 */
#include "app/models/patch_config.h"

#include "app/models/random_secret.h"

namespace quorvex {

// The two hyphenated spellings are tried first because the enum table knows just "geoip" and
// "geosite". Writing uses the table's text, so "geo-ip" that is read comes back out as "geoip".
GeoResource geoResourceFromJson(const std::string& text) {
  if (text == "geo-ip") return GeoResource::GEOIP;
  if (text == "geo-site") return GeoResource::GEOSITE;
  if (auto g = enumFromWire<GeoResource>(text)) return *g;
  throw DecodeError("Invalid geo resource: " + text);
}

std::string updatingKey(GeoResource resource) { return "geo_resource_" + std::string(enumName(resource)); }

const GeoUrlMap& defaultGeoXUrl() {
  static const GeoUrlMap map = {
      {GeoResource::MMDB, "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.metadb"},
      {GeoResource::ASN, "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/GeoLite2-ASN.mmdb"},
      {GeoResource::GEOIP, "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.dat"},
      {GeoResource::GEOSITE, "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geosite.dat"},
  };
  return map;
}

TextMap raw(const GeoUrlMap& map) {
  TextMap out;
  for (const auto& [k, v] : map) out.set(std::string(enumWire(k)), v);
  return out;
}

namespace record {
// A key that names no geo resource throws DecodeError out of the whole map instead of being
// skipped.
GeoUrlMap Codec<GeoUrlMap>::decode(const Json& j) {
  GeoUrlMap out;
  for (const auto& [k, v] : json::readObject(j).items()) out.set(geoResourceFromJson(k), json::readText(v));
  return out;
}
Json Codec<GeoUrlMap>::encode(const GeoUrlMap& m) { return Codec<TextMap>::encode(raw(m)); }
void Codec<GeoUrlMap>::debug(std::string& o, const GeoUrlMap& m) {
  o += '{';
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) o += ", ";
    first = false;
    o += enumDebug(k) + ": ";
    appendDebugText(o, v);
  }
  o += '}';
}
// Hashes the same text map that encode writes, so the hash follows the written form.
std::size_t Codec<GeoUrlMap>::hash(const GeoUrlMap& m) { return mix(13, Codec<TextMap>::hash(raw(m))); }
}  // namespace record

QV_RECORD_IMPL_NO_DECODE(PatchDirarConfig)

PatchDirarConfig PatchDirarConfig::fromJson(const Json& json) {
  // Called for its check alone, the result being dropped. Null skips it and passes through all
  // three fix-ups unchanged, as none of them touches a value that is not an object.
  if (!json.is_null()) json::readObject(json);
  // Each fix-up adds just its own keys. An empty object stays empty through the first two, so the
  // general one still recognises a fresh patch.
  return record::decode<PatchDirarConfig>(
      withLegacyGeneralOverrideKeys(withLegacyTunOverride(withLegacyDnsOverrideKeys(json))));
}

Json withLegacyDnsOverrideKeys(const Json& json) {
  if (!json.is_object() || json.contains("dns-override-keys") || !json.contains("dns")) return json;
  Json out = json;
  // These texts must match the wire names of DnsOverrideKey, since the key set reader silently
  // drops a text it does not know. Keys left out, such as "cache-max-size", stay unselected.
  out["dns-override-keys"] = {"enable",
                              "listen",
                              "use-hosts",
                              "use-system-hosts",
                              "ipv6",
                              "respect-rules",
                              "prefer-h3",
                              "enhanced-mode",
                              "fake-ip-range",
                              "fake-ip-filter",
                              "default-nameserver",
                              "nameserver-policy",
                              "nameserver",
                              "fallback",
                              "proxy-server-nameserver",
                              "fallback-filter.geoip",
                              "fallback-filter.geoip-code",
                              "fallback-filter.geosite",
                              "fallback-filter.ipcidr",
                              "fallback-filter.domain"};
  return out;
}

Json withLegacyTunOverride(const Json& json) {
  if (!json.is_object() || json.contains("tun-override-keys")) return json;
  const auto tunIt = json.find("tun");
  if (tunIt == json.end() || !tunIt->is_object()) return json;
  const Tun tun = Tun::safeFromJson(*tunIt);
  ProfileTun over;
  over.mtu = tun.mtu;
  over.congestionController = tun.congestionController;
  const auto strict = tunIt->find("strict-route");
  // Taken from the raw JSON, where just a real boolean true counts; the text "true" gives false.
  over.strictRoute = strict != tunIt->end() && strict->is_boolean() && strict->get<bool>();
  over.routeAddress = tun.routeAddress;
  over.routeExcludeAddress = tun.routeExcludeAddress;
  Json keys = Json::array();
  // A value is selected when it differs from the plain one tested here. With mtu 1500, "cubic" and
  // nothing else set, the list is ["mtu"]; with mtu 9000 it is empty.
  if (over.mtu != 9000) keys.push_back("mtu");
  if (over.congestionController != "cubic") keys.push_back("congestion-controller");
  if (over.strictRoute) keys.push_back("strict-route");
  if (!over.routeAddress.empty()) keys.push_back("route-address");
  if (!over.routeExcludeAddress.empty()) keys.push_back("route-exclude-address");
  Json out = json;
  out["tun-override"] = over.toJson();
  // Written even when empty, because the presence of this list is what stops the fix-up from
  // running again on saved settings.
  out["tun-override-keys"] = std::move(keys);
  return out;
}

Json withLegacyGeneralOverrideKeys(const Json& json) {
  // An empty object is a fresh patch, not settings of an older release.
  if (!json.is_object() || json.empty() || json.contains("general-override-keys")) return json;
  // These four are selected whatever their values, whereas the test URL joins them just when it is
  // set and differs from the default.
  Json keys = {"unified-delay", "tcp-concurrent", "ipv6", "geodata-loader"};
  const auto t = json.find("test-url");
  if (t != json.end() && !t->is_null() && *t != Json(kDefaultTestUrl)) keys.push_back("test-url");
  Json out = json;
  out["general-override-keys"] = std::move(keys);
  return out;
}

UpdateParams toUpdateParams(const PatchDirarConfig& p, const TextList& authentication, const CoreOptions& options) {
  // An unselected key gives nullopt, not false, which keeps "not overridden" distinct from
  // "switched off".
  auto picked = [&](GeneralOverrideKey key, bool value) -> std::optional<bool> {
    if (p.generalOverrideKeys.contains(key)) return value;
    return std::nullopt;
  };
  UpdateParams u;
  u.tun = p.tun;
  u.mixedPort = p.mixedPort;
  u.allowLan = p.allowLan;
  u.findProcessMode = p.findProcessMode;
  u.mode = p.mode;
  u.logLevel = p.logLevel;
  u.ipv6 = picked(GeneralOverrideKey::ipv6, p.ipv6);
  u.tcpConcurrent = picked(GeneralOverrideKey::tcpConcurrent, p.tcpConcurrent);
  u.externalController = p.externalController;
  u.secret = p.secret;
  u.unifiedDelay = picked(GeneralOverrideKey::unifiedDelay, p.unifiedDelay);
  u.authentication = authentication;
  u.geoAutoUpdate = p.geoAutoUpdate;
  u.geoUpdateInterval = p.geoUpdateInterval;
  u.geoXUrl = raw(p.geoXUrl);
  u.options = options;
  return u;
}

// Each patch field that toUpdateParams copies is reset here, so a field added there needs a line
// here too. generalOverrideKeys is kept, although that function consults it. Two patches that
// differ just in the reset fields give the same result.
PatchDirarConfig setupOnly(const PatchDirarConfig& patch) {
  const PatchDirarConfig d;
  return patch.copyWith([&](PatchDirarConfig& p) {
    p.mixedPort = d.mixedPort;
    p.mode = d.mode;
    p.allowLan = d.allowLan;
    p.logLevel = d.logLevel;
    p.ipv6 = d.ipv6;
    p.findProcessMode = d.findProcessMode;
    p.unifiedDelay = d.unifiedDelay;
    p.tcpConcurrent = d.tcpConcurrent;
    p.tun = d.tun;
    p.externalController = d.externalController;
    p.secret = d.secret;
    p.geoAutoUpdate = d.geoAutoUpdate;
    p.geoUpdateInterval = d.geoUpdateInterval;
    p.testUrl = d.testUrl;
    p.geoXUrl = d.geoXUrl;
    // Just the capture flag is reset; the other mitm settings are kept.
    p.mitm.capture = false;
  });
}

PatchDirarConfig ensureControllerSecret(const PatchDirarConfig& patch) {
  // Two states need a change: closed with a secret, and open without one. An open controller keeps
  // the secret it has, so repeated calls do not replace it.
  if (patch.externalController == ExternalControllerStatus::close && !patch.secret.empty())
    return patch.copyWith([](PatchDirarConfig& p) { p.secret.clear(); });
  if (patch.externalController == ExternalControllerStatus::open && patch.secret.empty())
    return patch.copyWith([](PatchDirarConfig& p) { p.secret = generateRandomSecret(kControllerSecretLength); });
  return patch;
}

Json generalOverrideJson(const PatchDirarConfig& patch) {
  GeneralOverrideKeys keys = patch.generalOverrideKeys;
  GeneralOverrideKeys withoutTestUrl;
  for (auto k : keys)
    if (k != GeneralOverrideKey::testUrl) withoutTestUrl.insert(k);
  // The patch's own JSON serves as the section, which works because the general keys are top-level
  // field names of the patch. The test URL is left out even when it is selected.
  return sectionOverrideJson(patch.toJson(), withoutTestUrl);
}

}  // namespace quorvex
