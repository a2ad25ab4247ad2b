// The app-level TUN switch and the MITM settings of the core patch.
#pragma once

#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

namespace record {
// MTU read back clamped: <=0 -> 9000, 1..1279 -> 1280, >65535 -> 65535.
struct MtuClamp : Std {
  static void decode(const Json& object, std::string_view key, Int& out);
};
// Missing, null or empty text keeps the default.
struct NonEmptyText : Std {
  static void decode(const Json& object, std::string_view key, std::string& out);
};
}  // namespace record

#define QV_TUN_FIELDS(F)                                                           \
  F(bool, enable, "enable", false, record::Std)                                    \
  F(std::string, device, "device", "Quorvex_Vimo", record::Std)                    \
  F(TunStack, stack, "stack", TunStack::mixed, record::Std)                        \
  F(TextList, routeAddress, "route-address", {}, record::Std)                      \
  F(Int, mtu, "mtu", 9000, record::MtuClamp)                                       \
  F(std::string, congestionController, "congestion-controller", "cubic", record::NonEmptyText) \
  F(TextList, routeExcludeAddress, "route-exclude-address", {}, record::Std)

struct Tun {
  QV_RECORD(Tun, QV_TUN_FIELDS)
  // Null gives the default; damage is dropped under "tun config".
  static Tun safeFromJson(const Json& json);
};

// The TUN object for the core: enable, device, stack, auto-route.
Json coreJson(const Tun& tun);
// routeExcludeAddress plus, with the flag, the private and special ranges.
TextList excludedRoutes(const Tun& tun, bool bypassPrivate);
// Route list of the system VPN. Pure and possibly slow on long lists; the
// caller runs it on a worker.
TextList vpnRouteAddress(const Tun& tun, bool bypassPrivate);
const TextList& privateRanges();

#define QV_MITM_FIELDS(F)                                                        \
  F(bool, enable, "enable", false, record::Std)                                  \
  F(TextList, hostname, "hostname", {}, record::Std)                             \
  F(bool, skipServerCertVerify, "skip-server-cert-verify", false, record::Std)   \
  F(bool, autoQuicBlock, "auto-quic-block", true, record::Std)                   \
  F(bool, h2, "h2", false, record::Std)                                          \
  F(bool, decryptUntrusted, "decrypt-untrusted", false, record::Std)             \
  F(std::optional<std::string>, trustedFingerprint, "trusted-fingerprint", std::nullopt, record::Std) \
  F(bool, capture, "capture", false, record::Std)                                \
  F(std::optional<Int>, captureEntries, "capture-entries", std::nullopt, record::Std)

struct Mitm {
  QV_RECORD(Mitm, QV_MITM_FIELDS)
};

// The core's MITM section; rules is the merged rules' JSON of the enabled
// modules (its six lists).
Json coreJson(const Mitm& mitm, const Json& rules);

}  // namespace quorvex
