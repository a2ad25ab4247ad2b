#include "app/models/custom_proxy.h"

#include "app/models/enums.h"
#include "app/models/record_ids.h"

#include <QString>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace quorvex {

const std::vector<std::string>& reservedProxyNames() {
  static const std::vector<std::string> names{"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE", "GLOBAL"};
  return names;
}

bool isReservedProxyName(std::string_view name) {
  for (const auto& r : reservedProxyNames())
    if (r == name) return true;
  return false;
}

QV_RECORD_IMPL(CustomProxy)

namespace {

using PF = ProxyField;
using K = ProxyFieldKind;

struct FieldInfo {
  KeyPath path;
  K kind;
};

const std::vector<FieldInfo>& fieldTable() {
  static const std::vector<FieldInfo> table = {
      {{"username"}, K::text}, {{"password"}, K::secret}, {{"uuid"}, K::text}, {{"psk"}, K::secret},
      {{"key"}, K::secret}, {{"private-key"}, K::secret}, {{"public-key"}, K::text},
      {{"private-key-passphrase"}, K::secret}, {{"pre-shared-key"}, K::secret}, {{"auth-str"}, K::secret},
      {{"cipher"}, K::choice}, {{"alterId"}, K::number}, {{"protocol"}, K::choice}, {{"obfs"}, K::choice},
      {{"transport"}, K::choice}, {{"up"}, K::text}, {{"down"}, K::text}, {{"network"}, K::choice},
      {{"flow"}, K::choice}, {{"ws-opts", "path"}, K::text}, {{"ws-opts", "headers", "Host"}, K::text},
      {{"ws-opts", "headers"}, K::map}, {{"ws-opts", "max-early-data"}, K::number},
      {{"ws-opts", "early-data-header-name"}, K::text}, {{"ws-opts", "v2ray-http-upgrade"}, K::toggle},
      {{"ws-opts", "v2ray-http-upgrade-fast-open"}, K::toggle}, {{"http-opts", "method"}, K::text},
      {{"http-opts", "path"}, K::list}, {{"http-opts", "headers", "Host"}, K::list},
      {{"http-opts", "headers"}, K::map}, {{"h2-opts", "host"}, K::list}, {{"h2-opts", "path"}, K::text},
      {{"grpc-opts", "grpc-service-name"}, K::text}, {{"xhttp-opts", "path"}, K::text},
      {{"xhttp-opts", "host"}, K::text}, {{"mkcp-opts", "seed"}, K::secret}, {{"mkcp-opts", "header"}, K::choice},
      {{"mekya-opts", "url"}, K::text}, {{"headers"}, K::map}, {{"tls"}, K::toggle}, {{"sni"}, K::text},
      {{"servername"}, K::text}, {{"alpn"}, K::list}, {{"skip-cert-verify"}, K::toggle},
      {{"client-fingerprint"}, K::choice}, {{"reality-opts", "public-key"}, K::text},
      {{"reality-opts", "short-id"}, K::text}, {{"plugin"}, K::choice}, {{"plugin-opts", "mode"}, K::text},
      {{"plugin-opts", "host"}, K::text}, {{"plugin-opts", "path"}, K::text}, {{"plugin-opts", "username"}, K::text},
      {{"plugin-opts", "password"}, K::secret}, {{"plugin-opts", "version"}, K::number},
      {{"plugin-opts", "version-hint"}, K::choice}, {{"plugin-opts", "restls-script"}, K::text},
      {{"plugin-opts", "key"}, K::secret}, {{"plugin-opts", "crypt"}, K::choice}, {{"plugin-opts", "tls"}, K::toggle},
      {{"plugin-opts", "mux"}, K::toggle}, {{"plugin-opts", "skip-cert-verify"}, K::toggle},
      {{"udp-over-tcp"}, K::toggle}, {{"protocol-param"}, K::text}, {{"obfs-param"}, K::text},
      {{"obfs-password"}, K::secret}, {{"obfs"}, K::secret}, {{"obfs-opts", "mode"}, K::choice},
      {{"obfs-opts", "host"}, K::text}, {{"version"}, K::number}, {{"ports"}, K::text}, {{"hop-interval"}, K::text},
      {{"congestion-controller"}, K::choice}, {{"udp-relay-mode"}, K::choice}, {{"reduce-rtt"}, K::toggle},
      {{"ip"}, K::text}, {{"ipv6"}, K::text}, {{"allowed-ips"}, K::list}, {{"dns"}, K::list},
      {{"remote-dns-resolve"}, K::toggle}, {{"mtu"}, K::number}, {{"tfo"}, K::toggle}, {{"mptcp"}, K::toggle},
      {{"interface-name"}, K::text}, {{"routing-mark"}, K::number}, {{"ip-version"}, K::choice},
  };
  return table;
}

struct TypeRules {
  ProxyFieldList main;
  TextList required;
  ProxyFieldList further;
};

const std::map<std::string, TypeRules>& typeRules() {
  const ProxyFieldList reality = {PF::realityPublicKey, PF::realityShortId};
  static const std::map<std::string, TypeRules> rules = {
      {"ss", {{PF::cipher, PF::password}, {"server", "port", "password", "cipher"},
              {PF::clientFingerprint, PF::plugin, PF::udpOverTcp}}},
      {"ssr", {{PF::cipher, PF::protocol, PF::obfs, PF::password},
               {"server", "port", "password", "cipher", "obfs", "protocol"}, {PF::protocolParam, PF::obfsParam}}},
      {"socks5", {{PF::username, PF::password}, {"server", "port"}, {PF::tls, PF::skipCertVerify}}},
      {"http", {{PF::username, PF::password}, {"server", "port"}, {PF::headers, PF::tls, PF::sni, PF::skipCertVerify}}},
      {"vmess", {{PF::cipher, PF::alterId, PF::uuid}, {"server", "port", "uuid", "alterId", "cipher"},
                 {PF::network, PF::tls, PF::servername, PF::alpn, PF::skipCertVerify, PF::clientFingerprint,
                  PF::realityPublicKey, PF::realityShortId}}},
      {"vless", {{PF::uuid}, {"server", "port", "uuid"},
                 {PF::network, PF::flow, PF::tls, PF::servername, PF::alpn, PF::skipCertVerify, PF::clientFingerprint,
                  PF::realityPublicKey, PF::realityShortId}}},
      {"snell", {{PF::psk}, {"server", "port", "psk"}, {PF::clientFingerprint, PF::obfsMode, PF::obfsHost, PF::version}}},
      {"trojan", {{PF::password}, {"server", "port", "password"},
                  {PF::network, PF::sni, PF::alpn, PF::skipCertVerify, PF::clientFingerprint, PF::realityPublicKey,
                   PF::realityShortId}}},
      {"hysteria", {{PF::up, PF::down, PF::authStr}, {"server", "up", "down"},
                    {PF::protocol, PF::sni, PF::alpn, PF::skipCertVerify, PF::obfsSecret, PF::ports, PF::hopInterval}}},
      {"hysteria2", {{PF::password}, {"server"},
                     {PF::obfs, PF::up, PF::down, PF::sni, PF::alpn, PF::skipCertVerify, PF::ports, PF::hopInterval}}},
      {"wireguard", {{PF::privateKey, PF::publicKey}, {"private-key"},
                     {PF::preSharedKey, PF::ip, PF::ipv6, PF::allowedIps, PF::dns, PF::remoteDnsResolve, PF::mtu}}},
      {"tuic", {{PF::uuid, PF::password}, {"server", "port"},
                {PF::sni, PF::alpn, PF::skipCertVerify, PF::congestionController, PF::udpRelayMode, PF::reduceRtt}}},
      {"shadowquic", {{PF::username, PF::password}, {"server", "port"}, {PF::sni, PF::alpn, PF::congestionController}}},
      {"gost-relay", {{PF::username, PF::password}, {"server", "port"},
                      {PF::tls, PF::sni, PF::skipCertVerify, PF::clientFingerprint}}},
      {"direct", {}}, {"dns", {}}, {"reject", {}}, {"rematch", {}},
      {"ssh", {{PF::username, PF::password}, {"server", "port", "username"}, {PF::privateKey, PF::privateKeyPassphrase}}},
      {"mieru", {{PF::transport, PF::username, PF::password}, {"server", "transport", "username", "password"}, {}}},
      {"anytls", {{PF::password}, {"server", "port", "password"},
                  {PF::sni, PF::alpn, PF::skipCertVerify, PF::clientFingerprint}}},
      {"sudoku", {{PF::key}, {"server", "port", "key"}, {}}},
      {"masque", {{PF::privateKey, PF::publicKey}, {"server", "port", "private-key", "public-key"},
                  {PF::sni, PF::skipCertVerify, PF::congestionController, PF::ip, PF::ipv6, PF::dns,
                   PF::remoteDnsResolve, PF::mtu}}},
      {"trusttunnel", {{PF::username, PF::password}, {"server", "port"},
                       {PF::sni, PF::alpn, PF::skipCertVerify, PF::clientFingerprint, PF::congestionController}}},
      {"openvpn", {{PF::username, PF::password}, {"server", "port", "ca"}, {}}},
      {"tailscale", {}}, {"zerotier", {{}, {"network"}, {}}}, {"easytier", {}},
  };
  (void)reality;
  return rules;
}

const TypeRules& rulesFor(const std::string& type) {
  static const TypeRules none;
  const auto it = typeRules().find(type);
  return it == typeRules().end() ? none : it->second;
}

bool contains(const ProxyFieldList& list, PF f) { return std::find(list.begin(), list.end(), f) != list.end(); }
bool contains(const TextList& list, const std::string& s) { return std::find(list.begin(), list.end(), s) != list.end(); }

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// The key itself, else the first key equal to it ignoring case.
std::optional<std::string> keyIn(const Json& map, const std::string& key) {
  if (!map.is_object()) return std::nullopt;
  if (map.contains(key)) return key;
  const std::string l = lower(key);
  for (const auto& [k, _] : map.items())
    if (lower(k) == l) return k;
  return std::nullopt;
}

bool isCleared(const Json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_object() && v.empty());
}

Json withPath(const Json& map, const KeyPath& path, std::size_t at, const Json& value) {
  Json copy = map.is_object() ? map : Json::object();
  const std::string key = keyIn(copy, path[at]).value_or(path[at]);
  Json store = value;
  if (at + 1 < path.size()) {
    const auto it = copy.find(key);
    const Json inner = (it != copy.end() && it->is_object()) ? *it : Json::object();
    store = withPath(inner, path, at + 1, value);
  }
  if (isCleared(store)) {
    copy.erase(key);
  } else {
    copy[key] = std::move(store);
  }
  return copy;
}

const std::map<std::string, TextList>& pluginKeys() {
  static const std::map<std::string, TextList> keys = {
      {"obfs", {"mode", "host"}},
      {"v2ray-plugin", {"mode", "host", "path", "tls", "mux", "skip-cert-verify"}},
      {"gost-plugin", {"mode", "host", "path", "tls", "mux", "skip-cert-verify"}},
      {"kcptun", {"mode", "key", "crypt"}},
      {"shadow-tls", {"host", "password", "version", "skip-cert-verify"}},
      {"restls", {"host", "password", "version-hint", "restls-script", "skip-cert-verify"}},
      {"jls", {"host", "username", "password"}},
  };
  return keys;
}

const std::map<std::string, ProxyFieldList>& networkOptions() {
  static const std::map<std::string, ProxyFieldList> options = {
      {"ws", {PF::wsPath, PF::wsHost, PF::wsHeaders, PF::wsMaxEarlyData, PF::wsEarlyDataHeaderName, PF::wsHttpUpgrade}},
      {"http", {PF::httpMethod, PF::httpPath, PF::httpHost, PF::httpHeaders}},
      {"h2", {PF::h2Host, PF::h2Path}},
      {"grpc", {PF::grpcServiceName}},
      {"xhttp", {PF::xhttpPath, PF::xhttpHost}},
      {"mkcp", {PF::mkcpSeed, PF::mkcpHeader}},
      {"mekya", {PF::mekyaUrl}},
  };
  return options;
}

std::optional<std::string> textAt(const CustomProxy& p, const KeyPath& path) {
  const Json v = p.valueAt(path);
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

const KeyPath& pathOf(ProxyField field) { return fieldTable()[enumIndex(field)].path; }
ProxyFieldKind kindOf(ProxyField field) { return fieldTable()[enumIndex(field)].kind; }

const TextList& customProxyTypes() {
  static const TextList types = {"ss",     "ssr",    "socks5",    "http",     "vmess",      "vless",      "snell",
                                 "trojan", "hysteria", "hysteria2", "wireguard", "tuic",     "shadowquic", "gost-relay",
                                 "direct", "dns",    "reject",    "rematch",  "ssh",        "mieru",      "anytls",
                                 "sudoku", "masque", "trusttunnel", "openvpn", "tailscale", "zerotier",   "easytier"};
  return types;
}

void record::ProxyDefinition::debug(std::string& out, const Json& definition) {
  Json masked = definition;
  for (auto f : enumValues<ProxyField>()) {
    if (kindOf(f) != K::secret) continue;
    CustomProxy probe;
    probe.definition = masked;
    if (!probe.valueOf(f).is_null()) masked = probe.withValueAt(pathOf(f), "***").definition;
  }
  out += masked.dump(-1, ' ', false, Json::error_handler_t::replace);
}

CustomProxy CustomProxy::fromDefinition(const Json& definition, std::optional<Int> id) {
  CustomProxy p;
  p.id = id ? *id : newRecordId();
  p.definition = definition.is_object() ? definition : Json::object();
  return p;
}

std::string CustomProxy::name() const {
  const auto it = definition.find("name");
  return it == definition.end() || it->is_null() ? std::string() : json::textForm(*it);
}

std::string CustomProxy::type() const {
  const auto it = definition.find("type");
  return it == definition.end() || it->is_null() ? std::string() : json::textForm(*it);
}

std::optional<std::string> CustomProxy::server() const {
  const auto it = definition.find("server");
  if (it == definition.end() || it->is_null()) return std::nullopt;
  return json::textForm(*it);
}

std::optional<Int> CustomProxy::port() const {
  const auto it = definition.find("port");
  if (it == definition.end() || it->is_null()) return std::nullopt;
  if (it->is_number_integer()) return it->get<Int>();
  bool ok = false;
  const qlonglong n = QString::fromStdString(json::textForm(*it)).trimmed().toLongLong(&ok);
  return ok ? std::optional<Int>(n) : std::nullopt;
}

TextList CustomProxy::searchFields() const {
  TextList out = {name(), type()};
  if (auto s = server()) out.push_back(*s);
  return out;
}

Json CustomProxy::valueAt(const KeyPath& path) const {
  const Json* cur = &definition;
  for (const auto& key : path) {
    if (!cur->is_object()) return nullptr;
    const auto found = keyIn(*cur, key);
    if (!found) return nullptr;
    cur = &(*cur)[*found];
  }
  return *cur;
}

Json CustomProxy::valueOf(ProxyField field) const { return valueAt(pathOf(field)); }

TextList CustomProxy::stringsOf(const KeyPath& path) const {
  const Json v = valueAt(path);
  TextList out;
  if (v.is_array()) {
    for (const auto& item : v) out.push_back(json::textForm(item));
  } else if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::set<std::string> CustomProxy::ownedKeysOf(ProxyField field) const {
  const KeyPath& p = pathOf(field);
  std::set<std::string> out;
  for (auto other : enumValues<ProxyField>()) {
    if (other == field) continue;
    const KeyPath& o = pathOf(other);
    if (o.size() == p.size() + 1 && std::equal(p.begin(), p.end(), o.begin())) out.insert(o.back());
  }
  return out;
}

TextMap CustomProxy::stringMapOf(ProxyField field) const {
  TextMap out;
  const Json v = valueOf(field);
  if (!v.is_object()) return out;
  std::set<std::string> owned;
  for (const auto& k : ownedKeysOf(field)) owned.insert(lower(k));
  for (const auto& [k, item] : v.items()) {
    if (item.is_null() || owned.count(lower(k))) continue;
    if (item.is_array()) {
      std::string joined;
      for (const auto& x : item) {
        if (!joined.empty()) joined += ", ";
        joined += json::textForm(x);
      }
      out.set(k, joined);
    } else {
      out.set(k, json::textForm(item));
    }
  }
  return out;
}

CustomProxy CustomProxy::withValueAt(const KeyPath& path, const Json& value) const {
  if (path.empty()) throw std::invalid_argument("an empty key path");
  CustomProxy copy = *this;
  copy.definition = withPath(definition, path, 0, value);
  return copy;
}

TextList CustomProxy::choicesFor(ProxyField field, const std::string& type) const {
  switch (field) {
    case PF::cipher:
      if (type == "ss")
        return {"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305",
                "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm", "2022-blake3-chacha20-poly1305",
                "aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb",
                "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"};
      if (type == "ssr")
        return {"aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb",
                "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"};
      if (type == "vmess") return {"auto", "aes-128-gcm", "chacha20-poly1305", "aes-128-cfb", "none", "zero"};
      return {};
    case PF::protocol:
      if (type == "ssr")
        return {"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a", "auth_chain_b"};
      if (type == "hysteria") return {"udp", "wechat-video", "faketcp"};
      return {};
    case PF::obfs:
      if (type == "ssr")
        return {"plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth", "tls1.2_ticket_fastauth"};
      if (type == "hysteria2") return {"salamander", "gecko"};
      return {};
    case PF::transport: return {"TCP", "UDP"};
    case PF::network:
      if (type == "vmess") return {"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"};
      if (type == "vless") return {"tcp", "ws", "http", "h2", "grpc", "xhttp"};
      if (type == "trojan") return {"tcp", "ws", "grpc"};
      return {};
    case PF::flow: return {"xtls-rprx-vision"};
    case PF::clientFingerprint:
      return {"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random", "chrome120",
              "firefox120", "safari16", "none"};
    case PF::plugin: return {"obfs", "v2ray-plugin", "gost-plugin", "shadow-tls", "restls", "jls", "kcptun"};
    case PF::pluginVersionHint: return {"tls13", "tls12"};
    case PF::pluginCrypt:
      return {"aes", "aes-128", "aes-192", "aes-128-gcm", "salsa20", "blowfish", "twofish", "cast5", "3des", "tea",
              "xtea", "xor", "none", "null"};
    case PF::mkcpHeader: return {"none", "srtp", "utp", "wechat-video", "dtls", "wireguard"};
    case PF::obfsMode: return {"http", "tls", "shadow-tls", "restls", "jls"};
    case PF::congestionController: return {"cubic", "new_reno", "bbr", "bbr_meta_v1", "bbr_meta_v2"};
    case PF::udpRelayMode: return {"native", "quic"};
    case PF::ipVersion: {
      TextList out;
      for (const auto& e : EnumTraits<IpVersion>::entries) out.emplace_back(e.wire);
      return out;
    }
    default: return {};
  }
}

TextList CustomProxy::choicesOf(ProxyField field) const { return choicesFor(field, type()); }

bool CustomProxy::offered(ProxyField f, const std::string& t) const {
  const TypeRules& r = rulesFor(t);
  if (contains(r.main, f)) return false;
  if (contains(r.further, f)) return true;
  static const TextList noTfo = {"dns",       "reject",     "rematch", "hysteria",  "hysteria2", "tuic",
                                 "wireguard", "shadowquic", "masque",  "tailscale", "zerotier",  "easytier"};
  static const TextList noCommon = {"dns", "reject", "rematch"};
  if ((f == PF::tfo || f == PF::mptcp) && !contains(noTfo, t)) return true;
  if ((f == PF::interfaceName || f == PF::routingMark || f == PF::ipVersion) && !contains(noCommon, t)) return true;
  if (const auto network = textAt(*this, pathOf(PF::network)); network && contains(choicesFor(PF::network, t), *network)) {
    const auto it = networkOptions().find(*network);
    if (it != networkOptions().end() && contains(it->second, f)) return true;
    if (*network == "ws" && f == PF::wsHttpUpgradeFastOpen) {
      const Json up = valueOf(PF::wsHttpUpgrade);
      if (up.is_boolean() && up.get<bool>()) return true;
    }
  }
  if (t == "hysteria2" && f == PF::obfsPassword && !valueAt({"obfs"}).is_null()) return true;
  if (t == "ss") {
    const KeyPath& p = pathOf(f);
    if (p.size() == 2 && p[0] == "plugin-opts") {
      if (const auto plugin = textAt(*this, {"plugin"})) {
        const auto it = pluginKeys().find(*plugin);
        if (it != pluginKeys().end() && contains(it->second, p[1])) return true;
      }
    }
  }
  return false;
}

ProxyFieldList CustomProxy::mainFields() const { return rulesFor(type()).main; }
TextList CustomProxy::requiredKeys() const { return rulesFor(type()).required; }

TextList CustomProxy::emptyRequiredKeys() const {
  const TypeRules& rules = rulesFor(type());
  TextList out;
  auto check = [&](const std::string& key, bool empty) {
    if (empty && contains(rules.required, key)) out.push_back(key);
  };
  const auto s = server();
  check("server", !s || s->empty());
  check("port", !port().has_value());
  for (ProxyField f : rules.main) {
    std::string key;
    for (const std::string& k : pathOf(f)) key += (key.empty() ? "" : ".") + k;
    const Json v = valueOf(f);
    check(key, isCleared(v) || (v.is_array() && v.empty()));
  }
  return out;
}

ProxyFieldList CustomProxy::options() const {
  ProxyFieldList out;
  const std::string t = type();
  for (auto f : enumValues<ProxyField>())
    if (offered(f, t)) out.push_back(f);
  return out;
}

ProxyFieldList CustomProxy::accountKeys() const {
  ProxyFieldList out;
  for (auto f : mainFields()) {
    if (f == PF::username || f == PF::password || f == PF::uuid || f == PF::psk || f == PF::key ||
        f == PF::privateKey || f == PF::authStr)
      out.push_back(f);
  }
  return out;
}

CustomProxy CustomProxy::withField(ProxyField field, const Json& value) const {
  const ProxyFieldList before = options();
  CustomProxy next = withValueAt(pathOf(field), value);
  const ProxyFieldList main = next.mainFields();
  const ProxyFieldList after = next.options();
  for (auto f : before) {
    if (contains(after, f) || contains(main, f)) continue;
    next = next.withValueAt(pathOf(f), nullptr);
  }
  return next;
}

CustomProxy CustomProxy::withEntries(ProxyField field, const TextMap& entries) const {
  const Json current = valueOf(field);
  std::set<std::string> owned;
  for (const auto& k : ownedKeysOf(field)) owned.insert(lower(k));
  const TextMap shown = stringMapOf(field);
  Json out = Json::object();
  if (current.is_object()) {
    for (const auto& [k, v] : current.items())
      if (owned.count(lower(k))) out[k] = v;
  }
  for (const auto& [k, text] : entries) {
    const std::string* was = shown.find(k);
    if (was && *was == text && current.is_object() && current.contains(k)) {
      out[k] = current[k];
    } else if (field == PF::httpHeaders) {
      out[k] = Json::array({text});
    } else {
      out[k] = text;
    }
  }
  return withField(field, out);
}

CustomProxy CustomProxy::withType(const std::string& newType) const {
  const std::string oldType = type();
  if (newType == oldType) return *this;
  CustomProxy next = withValue("type", newType);
  for (auto f : enumValues<ProxyField>()) {
    const Json v = next.valueOf(f);
    if (v.is_null()) continue;
    const bool kept = contains(rulesFor(newType).main, f) || next.offered(f, newType);
    const TextList newChoices = choicesFor(f, newType);
    const bool choiceBroken = newChoices != choicesFor(f, oldType) &&
                              !(v.is_string() && contains(newChoices, v.get<std::string>()));
    if (!kept || choiceBroken) next = next.withField(f, nullptr);
  }
  auto setDefault = [&](ProxyField f, const Json& v) {
    if (next.valueOf(f).is_null()) next = next.withValueAt(pathOf(f), v);
  };
  if (newType == "vmess") {
    setDefault(PF::cipher, "auto");
    setDefault(PF::alterId, 0);
  } else if (newType == "mieru") {
    setDefault(PF::transport, "TCP");
  }
  return next;
}

}  // namespace quorvex
