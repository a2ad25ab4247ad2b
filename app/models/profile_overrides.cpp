#include "app/models/profile_overrides.h"

#include "app/models/salvage.h"

namespace quorvex {

QV_RECORD_IMPL(ProfileTun)
QV_RECORD_IMPL(ProfileOverrides)

ProfileTun ProfileTun::safeFromJson(const Json& json) {
  return decodeSalvaging("tun override", json, &ProfileTun::fromJson);
}

ProfileOverrides ProfileOverrides::safeFromJson(const Json& json) {
  return decodeSalvaging("profile overrides", json, &ProfileOverrides::fromJson);
}

Json overrideJson(const ProfileTun& tun, const TunOverrideKeys& keys) {
  return sectionOverrideJson(tun.toJson(), keys);
}

ProfileOverrides overAppTun(const ProfileOverrides& overrides, const ProfileTun& appTun,
                            const TunOverrideKeys& appKeys) {
  const Json own = overrides.tun.toJson();
  Json merged = appTun.toJson();
  for (auto k : overrides.tunOverrideKeys) {
    const std::string key(enumWire(k));
    merged[key] = own[key];
  }
  TunOverrideKeys keys = appKeys;
  for (auto k : overrides.tunOverrideKeys) keys.insert(k);
  return overrides.copyWith([&](ProfileOverrides& o) {
    o.tun = ProfileTun::fromJson(merged);
    o.tunOverrideKeys = keys;
  });
}

bool customDnsEnabled(const ProfileOverrides& o) {
  return o.dnsOverrideKeys.contains(DnsOverrideKey::enable) ? o.dns.enable : true;
}
bool customNtpEnabled(const ProfileOverrides& o) {
  return o.ntpOverrideKeys.contains(NtpOverrideKey::enable) ? o.ntp.enable : false;
}
bool customSnifferEnabled(const ProfileOverrides& o) {
  return o.snifferOverrideKeys.contains(SnifferOverrideKey::enable) ? o.sniffer.enable : false;
}

}  // namespace quorvex
