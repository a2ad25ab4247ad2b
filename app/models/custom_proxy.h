// Custom proxies: a definition map edited through named fields, with the
// per-type rules of which fields are shown, offered and required.
#pragma once

#include "app/models/date_time.h"
#include "app/models/record.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Built-in names of the core that no custom proxy may take.
const std::vector<std::string>& reservedProxyNames();
bool isReservedProxyName(std::string_view name);

#define QV_PROXY_FIELD_KIND_VALUES(V, W) V(text) V(secret) V(number) V(toggle) V(choice) V(list) V(map)
QV_ENUM(ProxyFieldKind, QV_PROXY_FIELD_KIND_VALUES)

#define QV_PROXY_FIELD_VALUES(V, W)                                                                            \
  V(username) V(password) V(uuid) V(psk) V(key) V(privateKey) V(publicKey) V(privateKeyPassphrase)              \
  V(preSharedKey) V(authStr) V(cipher) V(alterId) V(protocol) V(obfs) V(transport) V(up) V(down) V(network)    \
  V(flow) V(wsPath) V(wsHost) V(wsHeaders) V(wsMaxEarlyData) V(wsEarlyDataHeaderName) V(wsHttpUpgrade)         \
  V(wsHttpUpgradeFastOpen) V(httpMethod) V(httpPath) V(httpHost) V(httpHeaders) V(h2Host) V(h2Path)            \
  V(grpcServiceName) V(xhttpPath) V(xhttpHost) V(mkcpSeed) V(mkcpHeader) V(mekyaUrl) V(headers) V(tls) V(sni)  \
  V(servername) V(alpn) V(skipCertVerify) V(clientFingerprint) V(realityPublicKey) V(realityShortId) V(plugin) \
  V(pluginMode) V(pluginHost) V(pluginPath) V(pluginUsername) V(pluginPassword) V(pluginVersion)                \
  V(pluginVersionHint) V(pluginRestlsScript) V(pluginKey) V(pluginCrypt) V(pluginTls) V(pluginMux)              \
  V(pluginSkipCertVerify) V(udpOverTcp) V(protocolParam) V(obfsParam) V(obfsPassword) V(obfsSecret) V(obfsMode) \
  V(obfsHost) V(version) V(ports) V(hopInterval) V(congestionController) V(udpRelayMode) V(reduceRtt) V(ip)     \
  V(ipv6) V(allowedIps) V(dns) V(remoteDnsResolve) V(mtu) V(tfo) V(mptcp) V(interfaceName) V(routingMark)       \
  V(ipVersion)
QV_ENUM(ProxyField, QV_PROXY_FIELD_VALUES)

using KeyPath = std::vector<std::string>;
const KeyPath& pathOf(ProxyField field);
ProxyFieldKind kindOf(ProxyField field);

using ProxyFieldSet = OrderedSet<ProxyField>;
using ProxyFieldList = std::vector<ProxyField>;

namespace record {
// Secret-kind values of a definition are masked in debug text.
struct ProxyDefinition : Std {
  static void debug(std::string& out, const Json& definition);
};
}  // namespace record

#define QV_CUSTOM_PROXY_FIELDS(F)                                                         \
  F(Int, id, "id", 0, record::Required)                                                   \
  F(Json, definition, "definition", Json::object(), record::ProxyDefinition)              \
  F(std::optional<std::string>, order, "order", std::nullopt, record::Std)                \
  F(ProxyFieldSet, emptyOptions, "emptyOptions", {}, record::Std)

struct CustomProxy {
  QV_RECORD(CustomProxy, QV_CUSTOM_PROXY_FIELDS)

  static CustomProxy fromDefinition(const Json& definition, std::optional<Int> id = std::nullopt);

  std::string name() const;
  std::string type() const;
  std::optional<std::string> server() const;
  std::optional<Int> port() const;
  TextList searchFields() const;

  Json valueOf(ProxyField field) const;
  Json valueAt(const KeyPath& path) const;
  TextList stringsOf(const KeyPath& path) const;
  TextMap stringMapOf(ProxyField field) const;
  std::set<std::string> ownedKeysOf(ProxyField field) const;

  CustomProxy withValue(const std::string& key, const Json& value) const { return withValueAt({key}, value); }
  // Throws std::invalid_argument for an empty path.
  CustomProxy withValueAt(const KeyPath& path, const Json& value) const;
  CustomProxy withField(ProxyField field, const Json& value) const;
  CustomProxy withEntries(ProxyField field, const TextMap& entries) const;
  CustomProxy withType(const std::string& type) const;

  // The type's main fields, always shown.
  ProxyFieldList mainFields() const;
  ProxyFieldList options() const;
  TextList requiredKeys() const;
  // The required keys that have a row of their own (server, port, the main
  // fields) and hold no value, in the order of those rows. Keys without a
  // row are left to the core.
  TextList emptyRequiredKeys() const;
  TextList choicesOf(ProxyField field) const;
  ProxyFieldList accountKeys() const;

 private:
  bool offered(ProxyField field, const std::string& type) const;
  TextList choicesFor(ProxyField field, const std::string& type) const;
};

// The types in the order the editor offers them.
const TextList& customProxyTypes();

}  // namespace quorvex
