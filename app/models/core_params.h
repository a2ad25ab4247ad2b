// Arguments of the core calls. Encoded only, except RouteHit.
#pragma once

#include "app/models/enums.h"
#include "app/models/network_settings.h"
#include "app/models/record.h"
#include "app/models/tun_mitm.h"

#include <chrono>

namespace quorvex {

namespace record {
// The TUN of a live update travels in its core form.
struct TunCoreForm : Std {
  static void encode(Json& object, std::string_view key, const Tun& tun) { object[std::string(key)] = coreJson(tun); }
};
}  // namespace record

#define QV_INIT_PARAMS_FIELDS(F)                        \
  F(std::string, homeDir, "home-dir", "", record::Std)  \
  F(Int, version, "version", 0, record::Std)

struct InitParams {
  QV_RECORD(InitParams, QV_INIT_PARAMS_FIELDS)
};

#define QV_CORE_OPTIONS_FIELDS(F)                                       \
  F(std::string, testUrl, "test-url", "", record::Std)                  \
  F(bool, skipCertVerify, "skip-cert-verify", false, record::Std)       \
  F(Int, delayTestTimeout, "delay-test-timeout", 8000, record::Std)     \
  F(bool, mitmCapture, "mitm-capture", false, record::Std)

struct CoreOptions {
  QV_RECORD(CoreOptions, QV_CORE_OPTIONS_FIELDS)
};

#define QV_SETUP_BASE_FIELDS(F)                       \
  F(std::string, path, "path", "", record::Std)       \
  F(std::string, overlay, "overlay", "", record::Std)

struct SetupBase {
  QV_RECORD(SetupBase, QV_SETUP_BASE_FIELDS)
};

#define QV_SETUP_PARAMS_FIELDS(F)                                                 \
  F(std::optional<SetupBase>, base, "base", std::nullopt, record::OmitNull)       \
  F(TextMap, selectedMap, "selected-map", {}, record::Std)                        \
  F(CoreOptions, options, "options", {}, record::Std)

struct SetupParams {
  QV_RECORD(SetupParams, QV_SETUP_PARAMS_FIELDS)
};

#define QV_UPDATE_PARAMS_FIELDS(F)                                                                     \
  F(Tun, tun, "tun", {}, record::TunCoreForm)                                                           \
  F(Int, mixedPort, "mixed-port", 7890, record::Std)                                                    \
  F(bool, allowLan, "allow-lan", false, record::Std)                                                    \
  F(FindProcessMode, findProcessMode, "find-process-mode", FindProcessMode::off, record::Std)           \
  F(Mode, mode, "mode", Mode::rule, record::Std)                                                        \
  F(LogLevel, logLevel, "log-level", LogLevel::error, record::Std)                                      \
  F(std::optional<bool>, ipv6, "ipv6", std::nullopt, record::Std)                                       \
  F(std::optional<bool>, tcpConcurrent, "tcp-concurrent", std::nullopt, record::Std)                    \
  F(ExternalControllerStatus, externalController, "external-controller", ExternalControllerStatus::close, record::Std) \
  F(std::string, secret, "secret", "", record::SetFlag)                                                 \
  F(std::optional<bool>, unifiedDelay, "unified-delay", std::nullopt, record::Std)                      \
  F(TextList, authentication, "authentication", {}, record::Credentials)                                \
  F(bool, geoAutoUpdate, "geo-auto-update", false, record::Std)                                         \
  F(Int, geoUpdateInterval, "geo-update-interval", 24, record::Std)                                     \
  F(TextMap, geoXUrl, "geox-url", {}, record::Std)                                                      \
  F(CoreOptions, options, "options", {}, record::Std)

struct UpdateParams {
  QV_RECORD(UpdateParams, QV_UPDATE_PARAMS_FIELDS)
};

#define QV_CHANGE_PROXY_PARAMS_FIELDS(F)                      \
  F(std::string, groupName, "group-name", "", record::Std)    \
  F(std::string, proxyName, "proxy-name", "", record::Std)

struct ChangeProxyParams {
  QV_RECORD(ChangeProxyParams, QV_CHANGE_PROXY_PARAMS_FIELDS)
};

#define QV_TEST_DELAY_PARAMS_FIELDS(F)                       \
  F(std::string, proxyName, "proxy-name", "", record::Std)   \
  F(std::string, testUrl, "test-url", "", record::Std)       \
  F(Int, timeout, "timeout", 8000, record::Std)

struct TestDelayParams {
  QV_RECORD(TestDelayParams, QV_TEST_DELAY_PARAMS_FIELDS)
};

#define QV_ROUTE_HIT_FIELDS(F)                        \
  F(std::string, host, "host", "", record::Std)       \
  F(std::string, proxy, "proxy", "", record::Std)     \
  F(std::string, exit, "exit", "", record::Std)

struct RouteHit {
  QV_RECORD(RouteHit, QV_ROUTE_HIT_FIELDS)
};

using Routes = std::vector<std::vector<RouteHit>>;

#define QV_CHECK_ROUTES_PARAMS_FIELDS(F) F(Routes, routes, "routes", {}, record::Std)

struct CheckRoutesParams {
  QV_RECORD(CheckRoutesParams, QV_CHECK_ROUTES_PARAMS_FIELDS)
};

#define QV_SERVICE_CHECK_PARAMS_FIELDS(F)                    \
  F(std::string, proxyName, "proxy-name", "", record::Std)   \
  F(TextList, names, "names", {}, record::Std)               \
  F(Int, timeout, "timeout", 10000, record::Std)

struct ServiceCheckParams {
  QV_RECORD(ServiceCheckParams, QV_SERVICE_CHECK_PARAMS_FIELDS)
};

#define QV_OUTBOUND_IP_PARAMS_FIELDS(F)                      \
  F(std::string, proxyName, "proxy-name", "", record::Std)   \
  F(TextList, urls, "urls", {}, record::Std)                 \
  F(Int, timeout, "timeout", 6000, record::Std)

struct OutboundIpParams {
  QV_RECORD(OutboundIpParams, QV_OUTBOUND_IP_PARAMS_FIELDS)
};

#define QV_VPN_OPTIONS_FIELDS(F)                                                          \
  F(bool, enable, "enable", false, record::Std)                                           \
  F(Int, port, "port", 7890, record::Std)                                                 \
  F(bool, ipv6, "ipv6", false, record::Std)                                               \
  F(bool, dnsHijacking, "dnsHijacking", false, record::Std)                               \
  F(AccessControlProps, accessControlProps, "accessControlProps", {}, record::Std)        \
  F(bool, allowBypass, "allowBypass", true, record::Std)                                  \
  F(bool, systemProxy, "systemProxy", true, record::Std)                                  \
  F(TextList, bypassDomain, "bypassDomain", {}, record::Std)                              \
  F(std::string, stack, "stack", "mixed", record::Std)                                    \
  F(TextList, routeAddress, "routeAddress", {}, record::Std)                              \
  F(Int, mtu, "mtu", 9000, record::Std)                                                   \
  F(std::optional<std::string>, congestionController, "congestionController", std::nullopt, record::Std)

struct VpnOptions {
  QV_RECORD(VpnOptions, QV_VPN_OPTIONS_FIELDS)
};

// Reply guard of the core's probe calls: ms x factor + 5 s.
std::chrono::microseconds coreGuardFor(Int milliseconds, Int budgetFactor = 2);

}  // namespace quorvex
