// The app's own layer of core settings laid over every profile.
#pragma once

#include "app/models/core_params.h"
#include "app/models/dns.h"
#include "app/models/profile_overrides.h"
#include "app/models/tun_mitm.h"

#include <cstddef>

namespace quorvex {

// The quoted texts are the keys of the stored "geox-url" map. Changing one would make
// geoResourceFromJson throw on settings saved with the old text.
#define QV_GEO_RESOURCE_VALUES(V, W) W(MMDB, "mmdb") W(ASN, "asn") W(GEOIP, "geoip") W(GEOSITE, "geosite")
QV_ENUM(GeoResource, QV_GEO_RESOURCE_VALUES)

// Exact and case-sensitive; "geo-ip" and "geo-site" are accepted too.
GeoResource geoResourceFromJson(const std::string& text);
// Built from the enumerator's name, not its written text. The "geo_resource_" prefix keeps it
// apart from the "profile_" keys that profiles use for the same purpose.
std::string updatingKey(GeoResource resource);

using GeoUrlMap = OrderedMap<GeoResource, std::string>;
// The reference is to a function-local static, built on first call and valid until the program
// exits. It also supplies the default of the geoXUrl field.
const GeoUrlMap& defaultGeoXUrl();
// The map with each kind replaced by its written text.
TextMap raw(const GeoUrlMap& map);

namespace record {
// Must stay ahead of the field list below: C++ requires an explicit specialisation to be declared
// before the first use that would instantiate the general template for the same type.
template <>
struct Codec<GeoUrlMap> {
  // Throws DecodeError on an unknown key.
  static GeoUrlMap decode(const Json& j);
  static Json encode(const GeoUrlMap& m);
  // Appends to o in the form {kind: text, kind: text}, and leaves what o already holds in place.
  static void debug(std::string& o, const GeoUrlMap& m);
  static std::size_t hash(const GeoUrlMap& m);
};
using SafeTun = SafeSection<Tun, &Tun::safeFromJson>;
}  // namespace record

using GeneralOverrideKeys = OrderedSet<GeneralOverrideKey>;

// Each row gives type, member, JSON key, default and the policy that reads and writes it. With
// KeySet, an absent key leaves the field alone and unknown elements are dropped. The JSON keys of
// testUrl, unifiedDelay, tcpConcurrent, ipv6 and geodataLoader must equal the wire names of
// GeneralOverrideKey, or generalOverrideJson would no longer find them. The defaults are also what
// setupOnly resets to.
#define QV_PATCH_DIRAR_CONFIG_FIELDS(F)                                                                     \
  F(Int, mixedPort, "mixed-port", 7890, record::Std)                                                        \
  F(Int, socksPort, "socks-port", 0, record::Std)                                                           \
  F(Int, port, "port", 0, record::Std)                                                                      \
  F(Int, redirPort, "redir-port", 0, record::Std)                                                           \
  F(Int, tproxyPort, "tproxy-port", 0, record::Std)                                                         \
  F(Mode, mode, "mode", Mode::rule, record::Std)                                                            \
  F(bool, allowLan, "allow-lan", false, record::Std)                                                        \
  F(LogLevel, logLevel, "log-level", LogLevel::error, record::Std)                                          \
  F(bool, ipv6, "ipv6", false, record::Std)                                                                 \
  F(FindProcessMode, findProcessMode, "find-process-mode", FindProcessMode::off, record::EnumOrDefault)     \
  F(InterfaceNameMode, interfaceNameMode, "interface-name-mode", InterfaceNameMode::clear, record::EnumOrDefault) \
  F(std::string, interfaceName, "interface-name", "", record::Std)                                          \
  F(Int, keepAliveInterval, "keep-alive-interval", 30, record::Std)                                         \
  F(Int, keepAliveIdle, "keep-alive-idle", 15, record::Std)                                                 \
  F(bool, disableKeepAlive, "disable-keep-alive", false, record::Std)                                       \
  F(Int, routingMark, "routing-mark", 0, record::Std)                                                       \
  F(bool, unifiedDelay, "unified-delay", true, record::Std)                                                 \
  F(bool, tcpConcurrent, "tcp-concurrent", true, record::Std)                                               \
  F(Tun, tun, "tun", {}, record::SafeTun)                                                                   \
  F(Dns, dns, "dns", {}, record::SafeDns)                                                                   \
  F(DnsOverrideKeys, dnsOverrideKeys, "dns-override-keys", {}, record::KeySet)                              \
  F(ProfileTun, tunOverride, "tun-override", {}, record::SafeProfileTun)                                    \
  F(TunOverrideKeys, tunOverrideKeys, "tun-override-keys", {}, record::KeySet)                              \
  F(GeoUrlMap, geoXUrl, "geox-url", defaultGeoXUrl(), record::Std)                                          \
  F(GeodataLoader, geodataLoader, "geodata-loader", GeodataLoader::memconservative, record::EnumOrDefault)  \
  F(std::optional<std::string>, globalUa, "global-ua", std::nullopt, record::Std)                           \
  F(ExternalControllerStatus, externalController, "external-controller", ExternalControllerStatus::close, record::Std) \
  F(std::string, secret, "secret", "", record::SetFlag)                                                     \
  F(TextMap, hosts, "hosts", {}, record::Std)                                                               \
  F(bool, geoAutoUpdate, "geo-auto-update", false, record::Std)                                             \
  F(Int, geoUpdateInterval, "geo-update-interval", 24, record::Std)                                         \
  F(std::string, testUrl, "test-url", kDefaultTestUrl, record::Std)                                         \
  F(GeneralOverrideKeys, generalOverrideKeys, "general-override-keys", {}, record::KeySet)                  \
  F(Mitm, mitm, "mitm", {}, record::Std)

// The body of fromJson is written by hand in the source file, since the legacy fix-ups have to run
// on the raw JSON before the fields are decoded. A default-constructed object carries the defaults
// of the field list.
struct PatchDirarConfig {
  QV_RECORD(PatchDirarConfig, QV_PATCH_DIRAR_CONFIG_FIELDS)
};

// Fix-ups for settings written before the override key sets existed; each
// returns the input unchanged when it does not apply.
Json withLegacyDnsOverrideKeys(const Json& json);
// Applies when "tun" is a map and "tun-override-keys" is absent. It copies five tun settings into
// "tun-override", replacing one already there, and leaves "tun" itself as it was.
Json withLegacyTunOverride(const Json& json);
// Applies to a non-empty object without "general-override-keys". For example, {"ipv6": true} gains
// a list of four keys: unified-delay, tcp-concurrent, ipv6 and geodata-loader.
Json withLegacyGeneralOverrideKeys(const Json& json);

// The authentication list and core options come from the caller because the patch has no such
// fields. Of the values taken from the patch, ipv6, tcpConcurrent and unifiedDelay depend on
// generalOverrideKeys; the others are passed on regardless.
UpdateParams toUpdateParams(const PatchDirarConfig& patch, const TextList& authentication,
                            const CoreOptions& options);
// Values that reach the core through the live update reset to defaults.
PatchDirarConfig setupOnly(const PatchDirarConfig& patch);
// The one length of a secret the app makes for the controller, at start-up
// and from the settings page alike.
inline constexpr std::size_t kControllerSecretLength = 16;
// An open controller gets a new secret when it has none; a closed one none.
PatchDirarConfig ensureControllerSecret(const PatchDirarConfig& patch);
// Holds the general settings selected in generalOverrideKeys, in enumeration order rather than in
// the order they were selected.
Json generalOverrideJson(const PatchDirarConfig& patch);

}  // namespace quorvex
