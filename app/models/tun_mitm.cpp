/*
 * Prepares the TUN and MITM settings for the core and works out the routes of the system VPN.
 * Stored JSON is decoded with bad numbers clamped and empty texts ignored. The two coreJson
 * functions then build the core's sections from the records' own JSON, so names and enum spellings
 * come from the field lists.
 */
#include "app/models/tun_mitm.h"

#include "app/models/cidr.h"
#include "app/models/salvage.h"

namespace quorvex {

void record::MtuClamp::decode(const Json& object, std::string_view key, Int& out) {
  const Json* v = json::find(object, key);
  if (!v) return;
  // A missing key returned above and keeps the default; a present 1000 becomes 1280, and 0 becomes
  // 9000.
  const Int mtu = json::readInt(*v);
  if (mtu <= 0) out = 9000;
  else if (mtu < 1280) out = 1280;
  else if (mtu > 65535) out = 65535;
  else out = mtu;
}

void record::NonEmptyText::decode(const Json& object, std::string_view key, std::string& out) {
  const Json* v = json::find(object, key);
  if (!v) return;
  std::string text = json::readText(*v);
  if (!text.empty()) out = std::move(text);
}

QV_RECORD_IMPL(Tun)
QV_RECORD_IMPL(Mitm)

Tun Tun::safeFromJson(const Json& json) {
  if (json.is_null()) return Tun{};
  return decodeSalvaging("tun config", json, &Tun::fromJson);
}

Json coreJson(const Tun& tun) {
  // Goes through toJson so that stack has its JSON spelling. The keys read below must stay in the
  // field list, as indexing a const Json does not add a missing key.
  const Json j = tun.toJson();
  Json out = Json::object();
  out["enable"] = j["enable"];
  out["device"] = j["device"];
  out["stack"] = j["stack"];
  out["auto-route"] = true;
  return out;
}

const TextList& privateRanges() {
  static const TextList ranges = {"0.0.0.0/8",   "10.0.0.0/8",  "127.0.0.0/8",        "169.254.0.0/16",
                                  "172.16.0.0/12", "192.168.0.0/16", "224.0.0.0/4", "255.255.255.255/32",
                                  "fc00::/7",    "fe80::/10",   "ff00::/8"};
  return ranges;
}

TextList excludedRoutes(const Tun& tun, bool bypassPrivate) {
  TextList out = tun.routeExcludeAddress;
  // The user's own exclusions come first; duplicates are not removed.
  if (bypassPrivate) out.insert(out.end(), privateRanges().begin(), privateRanges().end());
  return out;
}

TextList vpnRouteAddress(const Tun& tun, bool bypassPrivate) {
  const TextList excluded = excludedRoutes(tun, bypassPrivate);
  // With nothing to route and nothing to exclude there is no work. An empty route list with
  // exclusions still goes to subtractCidrs.
  if (tun.routeAddress.empty() && excluded.empty()) return {};
  return subtractCidrs(tun.routeAddress, excluded);
}

Json coreJson(const Mitm& mitm, const Json& rules) {
  Json out = mitm.toJson();
  // These app-side keys are removed before the rules are merged, so a "hostname" list in the rules
  // can take the freed place.
  for (const char* k : {"hostname", "decrypt-untrusted", "trusted-fingerprint", "capture", "capture-entries"})
    out.erase(k);
  if (rules.is_object())
    for (const auto& [k, v] : rules.items()) out[k] = v;
  // Written after the merge, so rules cannot replace this key, the fingerprint or the limits.
  out["decrypt-tls"] = mitm.decryptUntrusted || mitm.trustedFingerprint.has_value();
  // decryptUntrusted wins over a stored fingerprint, which is then sent as empty text.
  out["ca-fingerprint"] = mitm.decryptUntrusted ? std::string() : mitm.trustedFingerprint.value_or("");
  Json limits = Json::object();
  limits["max-body-size"] = 4194304;
  limits["body-buffer"] = 33554432;
  limits["certificate-cache"] = 1024;
  limits["script-concurrency"] = 4;
  limits["script-memory"] = 268435456;
  limits["capture-entries"] = mitm.captureEntries.value_or(2000);
  limits["capture-bytes"] = 67108864;
  out["limits"] = std::move(limits);
  return out;
}

}  // namespace quorvex
