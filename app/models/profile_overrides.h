// What one profile overrides in its own core configuration, and the TUN
// override record that the app-wide patch shares.
#pragma once

#include "app/models/dns.h"
#include "app/models/provider_options.h"
#include "app/models/sniffer_ntp.h"

namespace quorvex {

#define QV_PROFILE_TUN_FIELDS(F)                                                        \
  F(Int, mtu, "mtu", 9000, record::Std)                                                 \
  F(std::string, congestionController, "congestion-controller", "cubic", record::Std)   \
  F(bool, strictRoute, "strict-route", false, record::Std)                              \
  F(TextList, routeAddress, "route-address", {}, record::Std)                           \
  F(TextList, routeExcludeAddress, "route-exclude-address", {}, record::Std)            \
  F(TextList, dnsHijack, "dns-hijack", (TextList{"any:53"}), record::Std)               \
  F(Int, udpTimeout, "udp-timeout", 300, record::Std)                                   \
  F(bool, disableIcmpForwarding, "disable-icmp-forwarding", false, record::Std)         \
  F(bool, gso, "gso", false, record::Std)                                               \
  F(TextList, includeInterface, "include-interface", {}, record::Std)                   \
  F(TextList, excludeInterface, "exclude-interface", {}, record::Std)                   \
  F(IntList, includeUid, "include-uid", {}, record::Std)                                \
  F(IntList, excludeUid, "exclude-uid", {}, record::Std)                                \
  F(IntList, excludeSrcPort, "exclude-src-port", {}, record::Std)                       \
  F(IntList, excludeDstPort, "exclude-dst-port", {}, record::Std)

struct ProfileTun {
  QV_RECORD(ProfileTun, QV_PROFILE_TUN_FIELDS)
  // Damage is dropped under "tun override".
  static ProfileTun safeFromJson(const Json& json);
};

using TunOverrideKeys = OrderedSet<TunOverrideKey>;
using ProviderOptionsMap = OrderedMap<std::string, ProxyProviderOptions>;

namespace record {
// Sections of stored overrides are salvaged on their own.
template <class R, R (*Safe)(const Json&)>
struct SafeSection : Std {
  static void decode(const Json& object, std::string_view key, R& out) {
    if (const Json* v = json::find(object, key)) out = Safe(json::readObject(*v));
  }
};
using SafeDns = SafeSection<Dns, &Dns::safeDnsFromJson>;
using SafeNtp = SafeSection<Ntp, &Ntp::safeNtpFromJson>;
using SafeSniffer = SafeSection<Sniffer, &Sniffer::safeSnifferFromJson>;
using SafeProfileTun = SafeSection<ProfileTun, &ProfileTun::safeFromJson>;
}  // namespace record

#define QV_PROFILE_OVERRIDES_FIELDS(F)                                                                    \
  F(Dns, dns, "dns", {}, record::SafeDns)                               \
  F(DnsOverrideKeys, dnsOverrideKeys, "dns-override-keys", {}, record::KeySet)                            \
  F(Ntp, ntp, "ntp", {}, record::SafeNtp)                               \
  F(NtpOverrideKeys, ntpOverrideKeys, "ntp-override-keys", {}, record::KeySet)                            \
  F(Sniffer, sniffer, "sniffer", {}, record::SafeSniffer)       \
  F(SnifferOverrideKeys, snifferOverrideKeys, "sniffer-override-keys", {}, record::KeySet)                \
  F(ProfileTun, tun, "tun", {}, record::SafeProfileTun)             \
  F(TunOverrideKeys, tunOverrideKeys, "tun-override-keys", {}, record::KeySet)                            \
  F(ProviderOptionsMap, proxyProviders, "proxy-providers", {}, record::Std)

struct ProfileOverrides {
  QV_RECORD(ProfileOverrides, QV_PROFILE_OVERRIDES_FIELDS)
  static ProfileOverrides safeFromJson(const Json& json);
};

Json overrideJson(const ProfileTun& tun, const TunOverrideKeys& keys);
// The profile's TUN override laid over the app's: profile keys win.
ProfileOverrides overAppTun(const ProfileOverrides& overrides, const ProfileTun& appTun,
                            const TunOverrideKeys& appKeys);
bool customDnsEnabled(const ProfileOverrides& overrides);
bool customNtpEnabled(const ProfileOverrides& overrides);
bool customSnifferEnabled(const ProfileOverrides& overrides);

}  // namespace quorvex
