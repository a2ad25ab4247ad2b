#include "proxy_core/share_link.h"

#include "proxy_core/core_error.h"
#include "proxy_core/text_codec.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace quorvex::core {

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

std::string str(const Json& p, const char* key, const std::string& fallback = "") {
  auto it = p.find(key);
  if (it == p.end() || it->is_null()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  if (it->is_number()) return std::to_string(it->get<double>());
  if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
  return fallback;
}

bool flag(const Json& p, const char* key) {
  auto it = p.find(key);
  return it != p.end() && it->is_boolean() && it->get<bool>();
}

std::string joinList(const Json& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (!it->is_array()) return "";
  std::string out;
  for (const auto& v : *it) {
    if (!v.is_string()) continue;
    if (!out.empty()) out += ",";
    out += v.get<std::string>();
  }
  return out;
}

Json splitList(const std::string& s) {
  Json out = Json::array();
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!trim(part).empty()) out.push_back(trim(part));
  }
  return out;
}

// A list of nothing but commas and blanks is no list: written back it would vanish.
void putList(Json& into, const char* key, const std::string& s) {
  Json list = splitList(s);
  if (!list.empty()) into[key] = std::move(list);
}

std::string hostPart(const std::string& server) {
  return server.find(':') != std::string::npos ? "[" + server + "]" : server;
}

std::string queryText(const Query& q) {
  std::string out;
  for (const auto& [k, v] : q) {
    if (v.empty()) continue;
    out += out.empty() ? "?" : "&";
    out += k + "=" + percentEncode(v);
  }
  return out;
}

std::string fragment(const Json& p) {
  // Appending (not "#" + text) keeps g++ 12's -O3 restrict warning quiet.
  std::string out = "#";
  out += percentEncode(str(p, "name"));
  return out;
}

long long portOf(const Json& p) {
  auto it = p.find("port");
  if (it != p.end() && it->is_number()) return it->get<long long>();
  if (it != p.end() && it->is_string()) {
    try {
      return std::stoll(it->get<std::string>());
    } catch (...) {
    }
  }
  throw invalidArguments("Proxy " + str(p, "name") + " has no valid port");
}

void requireServer(const Json& p) {
  if (str(p, "server").empty()) throw invalidArguments("Proxy " + str(p, "name") + " has no server");
  portOf(p);
}

// Transport options shared by vless and trojan (and read back the same way).
void transportQuery(const Json& p, Query& q) {
  std::string net = str(p, "network", "tcp");
  q.emplace_back("type", net);
  if (net == "ws" && p.contains("ws-opts")) {
    const Json& o = p["ws-opts"];
    q.emplace_back("path", str(o, "path"));
    if (o.contains("headers")) q.emplace_back("host", str(o["headers"], "Host"));
  } else if (net == "grpc" && p.contains("grpc-opts")) {
    q.emplace_back("serviceName", str(p["grpc-opts"], "grpc-service-name"));
  } else if (net == "h2" && p.contains("h2-opts")) {
    q.emplace_back("path", str(p["h2-opts"], "path"));
    q.emplace_back("host", joinList(p["h2-opts"], "host"));
  }
}

void transportFromQuery(const std::map<std::string, std::string>& q, Json& p) {
  auto get = [&](const char* k) {
    auto it = q.find(k);
    return it == q.end() ? std::string() : it->second;
  };
  std::string net = get("type");
  if (net.empty()) net = "tcp";
  p["network"] = net;
  if (net == "ws") {
    Json o = Json::object();
    if (!get("path").empty()) o["path"] = get("path");
    if (!get("host").empty()) o["headers"] = Json{{"Host", get("host")}};
    p["ws-opts"] = o;
  } else if (net == "grpc") {
    p["grpc-opts"] = Json{{"grpc-service-name", get("serviceName")}};
  } else if (net == "h2") {
    Json o = Json::object();
    if (!get("path").empty()) o["path"] = get("path");
    putList(o, "host", get("host"));
    p["h2-opts"] = o;
  }
}

struct Parsed {
  std::string scheme;
  std::string user;  // percent-decoded userinfo (may contain ':')
  bool hasUser = false;
  std::string host;
  long long port = 0;
  std::string path;
  std::map<std::string, std::string> query;
  std::string name;
};

// No host name or address holds control characters; a link whose host does
// names no server (and a NUL in it would not survive being written back).
bool plausibleHost(const std::string& host) {
  return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

std::optional<Parsed> parseLink(const std::string& link) {
  Parsed r;
  auto p = link.find("://");
  if (p == std::string::npos) return std::nullopt;
  r.scheme = link.substr(0, p);
  for (auto& c : r.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest = link.substr(p + 3);
  if (auto h = rest.find('#'); h != std::string::npos) {
    r.name = percentDecode(rest.substr(h + 1));
    rest.resize(h);
  }
  if (auto q = rest.find('?'); q != std::string::npos) {
    std::stringstream qs(rest.substr(q + 1));
    std::string kv;
    while (std::getline(qs, kv, '&')) {
      auto eq = kv.find('=');
      if (eq == std::string::npos) r.query[kv] = "";
      else r.query[kv.substr(0, eq)] = percentDecode(kv.substr(eq + 1));
    }
    rest.resize(q);
  }
  if (auto s = rest.find('/'); s != std::string::npos) {
    r.path = rest.substr(s);
    rest.resize(s);
  }
  if (auto at = rest.rfind('@'); at != std::string::npos) {
    r.user = percentDecode(rest.substr(0, at));
    r.hasUser = true;
    rest = rest.substr(at + 1);
  }
  std::string portText;
  if (!rest.empty() && rest[0] == '[') {
    auto close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    r.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
  } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
    r.host = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
  } else {
    r.host = rest;
  }
  // A bracket left in the host is no host: written back it would not read.
  if (!plausibleHost(r.host) || r.host.find_first_of("[]") != std::string::npos) return std::nullopt;
  try {
    size_t used = 0;
    r.port = std::stoll(portText, &used);
    if (used != portText.size() || r.port <= 0 || r.port > 65535) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  return r;
}

std::string qget(const Parsed& l, const char* k) {
  auto it = l.query.find(k);
  return it == l.query.end() ? std::string() : it->second;
}

bool truthy(const std::string& v) { return v == "1" || v == "true" || v == "True"; }

Json base(const Parsed& l, const char* type) {
  Json p = Json::object();
  p["name"] = l.name.empty() ? l.host + ":" + std::to_string(l.port) : l.name;
  p["type"] = type;
  p["server"] = l.host;
  p["port"] = l.port;
  return p;
}

// ---- per-kind encoders ----

std::string encodeSs(const Json& p) {
  std::string user = base64Encode(str(p, "cipher") + ":" + str(p, "password"), true, false);
  Query q;
  if (!str(p, "plugin").empty()) {
    std::string plugin = str(p, "plugin");
    if (p.contains("plugin-opts") && p["plugin-opts"].is_object()) {
      for (const auto& [k, v] : p["plugin-opts"].items()) {
        if (v.is_boolean()) {
          if (v.get<bool>()) plugin += ";" + k;
        } else {
          plugin += ";" + k + "=" + str(p["plugin-opts"], k.c_str());
        }
      }
    }
    q.emplace_back("plugin", plugin);
  }
  return "ss://" + user + "@" + hostPart(str(p, "server")) + ":" + std::to_string(portOf(p)) + queryText(q) +
         fragment(p);
}

std::string encodeSsr(const Json& p) {
  std::string body = str(p, "server") + ":" + std::to_string(portOf(p)) + ":" + str(p, "protocol", "origin") + ":" +
                     str(p, "cipher") + ":" + str(p, "obfs", "plain") + ":" +
                     base64Encode(str(p, "password"), true, false) + "/?";
  body += "obfsparam=" + base64Encode(str(p, "obfs-param"), true, false);
  body += "&protoparam=" + base64Encode(str(p, "protocol-param"), true, false);
  body += "&remarks=" + base64Encode(str(p, "name"), true, false);
  return "ssr://" + base64Encode(body, true, false);
}

std::string encodeVmess(const Json& p) {
  nlohmann::ordered_json v;
  v["v"] = "2";
  v["ps"] = str(p, "name");
  v["add"] = str(p, "server");
  v["port"] = std::to_string(portOf(p));
  v["id"] = str(p, "uuid");
  v["aid"] = str(p, "alterId", "0");
  v["scy"] = str(p, "cipher", "auto");
  std::string net = str(p, "network", "tcp");
  v["net"] = net;
  v["type"] = "none";
  v["host"] = "";
  v["path"] = "";
  if (net == "ws" && p.contains("ws-opts")) {
    v["path"] = str(p["ws-opts"], "path");
    if (p["ws-opts"].contains("headers")) v["host"] = str(p["ws-opts"]["headers"], "Host");
  } else if (net == "grpc" && p.contains("grpc-opts")) {
    v["path"] = str(p["grpc-opts"], "grpc-service-name");
  } else if (net == "h2" && p.contains("h2-opts")) {
    v["path"] = str(p["h2-opts"], "path");
    v["host"] = joinList(p["h2-opts"], "host");
  }
  v["tls"] = flag(p, "tls") ? "tls" : "";
  v["sni"] = str(p, "servername");
  v["alpn"] = joinList(p, "alpn");
  v["fp"] = str(p, "client-fingerprint");
  return "vmess://" + base64Encode(v.dump(), false, true);
}

std::string encodeVless(const Json& p) {
  Query q;
  q.emplace_back("encryption", "none");
  std::string security;
  if (p.contains("reality-opts")) security = "reality";
  else if (flag(p, "tls")) security = "tls";
  q.emplace_back("security", security);
  q.emplace_back("sni", str(p, "servername"));
  q.emplace_back("fp", str(p, "client-fingerprint"));
  q.emplace_back("alpn", joinList(p, "alpn"));
  if (p.contains("reality-opts")) {
    q.emplace_back("pbk", str(p["reality-opts"], "public-key"));
    q.emplace_back("sid", str(p["reality-opts"], "short-id"));
  }
  q.emplace_back("flow", str(p, "flow"));
  if (flag(p, "skip-cert-verify")) q.emplace_back("allowInsecure", "1");
  transportQuery(p, q);
  return "vless://" + percentEncode(str(p, "uuid")) + "@" + hostPart(str(p, "server")) + ":" +
         std::to_string(portOf(p)) + queryText(q) + fragment(p);
}

std::string encodeTrojan(const Json& p) {
  Query q;
  q.emplace_back("sni", str(p, "sni"));
  q.emplace_back("alpn", joinList(p, "alpn"));
  q.emplace_back("fp", str(p, "client-fingerprint"));
  if (flag(p, "skip-cert-verify")) q.emplace_back("allowInsecure", "1");
  transportQuery(p, q);
  return "trojan://" + percentEncode(str(p, "password")) + "@" + hostPart(str(p, "server")) + ":" +
         std::to_string(portOf(p)) + queryText(q) + fragment(p);
}

std::string encodeHysteria(const Json& p) {
  Query q;
  q.emplace_back("protocol", str(p, "protocol"));
  q.emplace_back("auth", str(p, "auth-str"));
  q.emplace_back("peer", str(p, "sni"));
  if (flag(p, "skip-cert-verify")) q.emplace_back("insecure", "1");
  q.emplace_back("upmbps", str(p, "up"));
  q.emplace_back("downmbps", str(p, "down"));
  q.emplace_back("alpn", joinList(p, "alpn"));
  q.emplace_back("obfs", str(p, "obfs"));
  return "hysteria://" + hostPart(str(p, "server")) + ":" + std::to_string(portOf(p)) + queryText(q) + fragment(p);
}

std::string encodeHysteria2(const Json& p) {
  Query q;
  q.emplace_back("sni", str(p, "sni"));
  if (flag(p, "skip-cert-verify")) q.emplace_back("insecure", "1");
  q.emplace_back("obfs", str(p, "obfs"));
  q.emplace_back("obfs-password", str(p, "obfs-password"));
  q.emplace_back("alpn", joinList(p, "alpn"));
  q.emplace_back("up", str(p, "up"));
  q.emplace_back("down", str(p, "down"));
  // Without a password the link has no user part: an empty one would read back as a password.
  std::string user;
  if (auto it = p.find("password"); it != p.end() && !it->is_null()) user = percentEncode(str(p, "password")) + "@";
  return "hysteria2://" + user + hostPart(str(p, "server")) + ":" + std::to_string(portOf(p)) + queryText(q) +
         fragment(p);
}

std::string encodeTuic(const Json& p) {
  Query q;
  q.emplace_back("congestion_control", str(p, "congestion-controller"));
  q.emplace_back("alpn", joinList(p, "alpn"));
  q.emplace_back("sni", str(p, "sni"));
  q.emplace_back("udp_relay_mode", str(p, "udp-relay-mode"));
  if (flag(p, "skip-cert-verify")) q.emplace_back("allow_insecure", "1");
  std::string user = percentEncode(str(p, "uuid"));
  // A token-only proxy has no password; an empty one written here would read back as one.
  if (auto it = p.find("password"); it != p.end() && !it->is_null()) user += ":" + percentEncode(str(p, "password"));
  return "tuic://" + user + "@" + hostPart(str(p, "server")) + ":" + std::to_string(portOf(p)) + queryText(q) +
         fragment(p);
}

std::string userinfo(const Json& p) {
  std::string user = str(p, "username");
  std::string pass = str(p, "password");
  if (user.empty() && pass.empty()) return "";
  return percentEncode(user) + ":" + percentEncode(pass) + "@";
}

std::string encodeSocks(const Json& p) {
  return "socks5://" + userinfo(p) + hostPart(str(p, "server")) + ":" + std::to_string(portOf(p)) + fragment(p);
}

std::string encodeHttp(const Json& p) {
  return std::string(flag(p, "tls") ? "https://" : "http://") + userinfo(p) + hostPart(str(p, "server")) + ":" +
         std::to_string(portOf(p)) + fragment(p);
}

// ---- per-kind decoders ----

std::optional<Json> decodeSs(const std::string& link) {
  std::string rest = link.substr(5);
  std::string name;
  if (auto h = rest.find('#'); h != std::string::npos) {
    name = percentDecode(rest.substr(h + 1));
    rest.resize(h);
  }
  // Legacy form: the whole "method:password@host:port" in base64.
  if (rest.find('@') == std::string::npos) {
    std::string q;
    if (auto qm = rest.find('?'); qm != std::string::npos) {
      q = rest.substr(qm);
      rest.resize(qm);
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    auto plain = base64DecodeLoose(rest);
    if (!plain) return std::nullopt;
    rest = *plain + q;
  }
  auto l = parseLink("ss://" + rest + (name.empty() ? "" : "#" + percentEncode(name)));
  if (!l || !l->hasUser) return std::nullopt;
  std::string creds = l->user;
  if (creds.find(':') == std::string::npos) {
    auto d = base64DecodeLoose(creds);
    if (!d) return std::nullopt;
    creds = *d;
  }
  auto colon = creds.find(':');
  if (colon == std::string::npos) return std::nullopt;
  Json p = base(*l, "ss");
  p["cipher"] = creds.substr(0, colon);
  p["password"] = creds.substr(colon + 1);
  std::string plugin = qget(*l, "plugin");
  if (!plugin.empty()) {
    std::stringstream parts(plugin);
    std::string part;
    std::getline(parts, part, ';');
    p["plugin"] = part;
    Json opts = Json::object();
    while (std::getline(parts, part, ';')) {
      auto eq = part.find('=');
      if (eq == std::string::npos) opts[part] = true;
      else opts[part.substr(0, eq)] = part.substr(eq + 1);
    }
    p["plugin-opts"] = opts;
  }
  return p;
}

std::optional<Json> decodeSsr(const std::string& link) {
  auto body = base64DecodeLoose(link.substr(6));
  if (!body) return std::nullopt;
  std::string main = *body;
  std::string params;
  if (auto s = main.find("/?"); s != std::string::npos) {
    params = main.substr(s + 2);
    main.resize(s);
  }
  // The host may be IPv6: take port, protocol, method, obfs, password from the right.
  std::vector<std::string> fields;
  for (int i = 0; i < 5; ++i) {
    auto c = main.rfind(':');
    if (c == std::string::npos) return std::nullopt;
    fields.insert(fields.begin(), main.substr(c + 1));
    main.resize(c);
  }
  const std::string host = main;
  long long port = 0;
  try {
    port = std::stoll(fields[0]);
  } catch (...) {
    return std::nullopt;
  }
  if (!plausibleHost(host) || port <= 0 || port > 65535) return std::nullopt;
  auto password = base64DecodeLoose(fields[4]);
  if (!password) return std::nullopt;
  std::map<std::string, std::string> q;
  std::stringstream qs(params);
  std::string kv;
  while (std::getline(qs, kv, '&')) {
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    auto v = base64DecodeLoose(kv.substr(eq + 1));
    q[kv.substr(0, eq)] = v ? *v : "";
  }
  Json p = Json::object();
  p["name"] = q["remarks"].empty() ? host + ":" + std::to_string(port) : q["remarks"];
  p["type"] = "ssr";
  p["server"] = host;
  p["port"] = port;
  p["cipher"] = fields[2];
  p["password"] = *password;
  p["protocol"] = fields[1];
  p["obfs"] = fields[3];
  if (!q["protoparam"].empty()) p["protocol-param"] = q["protoparam"];
  if (!q["obfsparam"].empty()) p["obfs-param"] = q["obfsparam"];
  return p;
}

std::optional<Json> decodeVmess(const std::string& link) {
  auto text = base64DecodeLoose(link.substr(8));
  if (!text) return std::nullopt;
  nlohmann::json v = nlohmann::json::parse(*text, nullptr, false);
  if (!v.is_object()) return std::nullopt;
  auto s = [&](const char* k) {
    auto it = v.find(k);
    if (it == v.end() || it->is_null()) return std::string();
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return std::string();
  };
  Json p = Json::object();
  long long port = 0;
  try {
    port = std::stoll(s("port"));
  } catch (...) {
    return std::nullopt;
  }
  if (!plausibleHost(s("add"))) return std::nullopt;
  p["name"] = s("ps").empty() ? s("add") + ":" + s("port") : s("ps");
  p["type"] = "vmess";
  p["server"] = s("add");
  p["port"] = port;
  p["uuid"] = s("id");
  try {
    p["alterId"] = s("aid").empty() ? 0 : std::stoll(s("aid"));
  } catch (...) {
    p["alterId"] = 0;
  }
  p["cipher"] = s("scy").empty() ? "auto" : s("scy");
  std::string net = s("net").empty() ? "tcp" : s("net");
  p["network"] = net;
  if (s("tls") == "tls") p["tls"] = true;
  if (!s("sni").empty()) p["servername"] = s("sni");
  putList(p, "alpn", s("alpn"));
  if (!s("fp").empty()) p["client-fingerprint"] = s("fp");
  if (net == "ws") {
    Json o = Json::object();
    if (!s("path").empty()) o["path"] = s("path");
    if (!s("host").empty()) o["headers"] = Json{{"Host", s("host")}};
    p["ws-opts"] = o;
  } else if (net == "grpc") {
    p["grpc-opts"] = Json{{"grpc-service-name", s("path")}};
  } else if (net == "h2") {
    Json o = Json::object();
    if (!s("path").empty()) o["path"] = s("path");
    putList(o, "host", s("host"));
    p["h2-opts"] = o;
  }
  return p;
}

std::optional<Json> decodeVless(const Parsed& l) {
  if (!l.hasUser) return std::nullopt;
  Json p = base(l, "vless");
  p["uuid"] = l.user;
  std::string security = qget(l, "security");
  if (security == "tls" || security == "reality") p["tls"] = true;
  if (!qget(l, "sni").empty()) p["servername"] = qget(l, "sni");
  if (!qget(l, "fp").empty()) p["client-fingerprint"] = qget(l, "fp");
  putList(p, "alpn", qget(l, "alpn"));
  if (security == "reality") {
    p["reality-opts"] = Json{{"public-key", qget(l, "pbk")}, {"short-id", qget(l, "sid")}};
  }
  if (!qget(l, "flow").empty()) p["flow"] = qget(l, "flow");
  if (truthy(qget(l, "allowInsecure"))) p["skip-cert-verify"] = true;
  transportFromQuery(l.query, p);
  return p;
}

std::optional<Json> decodeTrojan(const Parsed& l) {
  if (!l.hasUser) return std::nullopt;
  Json p = base(l, "trojan");
  p["password"] = l.user;
  if (!qget(l, "sni").empty()) p["sni"] = qget(l, "sni");
  putList(p, "alpn", qget(l, "alpn"));
  if (!qget(l, "fp").empty()) p["client-fingerprint"] = qget(l, "fp");
  if (truthy(qget(l, "allowInsecure"))) p["skip-cert-verify"] = true;
  transportFromQuery(l.query, p);
  return p;
}

std::optional<Json> decodeHysteria(const Parsed& l) {
  Json p = base(l, "hysteria");
  if (!qget(l, "protocol").empty()) p["protocol"] = qget(l, "protocol");
  if (!qget(l, "auth").empty()) p["auth-str"] = qget(l, "auth");
  if (!qget(l, "peer").empty()) p["sni"] = qget(l, "peer");
  if (truthy(qget(l, "insecure"))) p["skip-cert-verify"] = true;
  if (!qget(l, "upmbps").empty()) p["up"] = qget(l, "upmbps");
  if (!qget(l, "downmbps").empty()) p["down"] = qget(l, "downmbps");
  putList(p, "alpn", qget(l, "alpn"));
  if (!qget(l, "obfs").empty()) p["obfs"] = qget(l, "obfs");
  return p;
}

std::optional<Json> decodeHysteria2(const Parsed& l) {
  Json p = base(l, "hysteria2");
  if (l.hasUser) p["password"] = l.user;
  if (!qget(l, "sni").empty()) p["sni"] = qget(l, "sni");
  if (truthy(qget(l, "insecure"))) p["skip-cert-verify"] = true;
  if (!qget(l, "obfs").empty()) p["obfs"] = qget(l, "obfs");
  if (!qget(l, "obfs-password").empty()) p["obfs-password"] = qget(l, "obfs-password");
  putList(p, "alpn", qget(l, "alpn"));
  if (!qget(l, "up").empty()) p["up"] = qget(l, "up");
  if (!qget(l, "down").empty()) p["down"] = qget(l, "down");
  return p;
}

std::optional<Json> decodeTuic(const Parsed& l) {
  if (!l.hasUser) return std::nullopt;
  Json p = base(l, "tuic");
  auto colon = l.user.find(':');
  p["uuid"] = l.user.substr(0, colon);
  if (colon != std::string::npos) p["password"] = l.user.substr(colon + 1);
  if (!qget(l, "congestion_control").empty()) p["congestion-controller"] = qget(l, "congestion_control");
  putList(p, "alpn", qget(l, "alpn"));
  if (!qget(l, "sni").empty()) p["sni"] = qget(l, "sni");
  if (!qget(l, "udp_relay_mode").empty()) p["udp-relay-mode"] = qget(l, "udp_relay_mode");
  if (truthy(qget(l, "allow_insecure"))) p["skip-cert-verify"] = true;
  return p;
}

// An empty user part or password counts as none: the encoder writes none as empty.
void credentials(const Parsed& l, Json& p, bool maybeBase64) {
  if (!l.hasUser || l.user.empty()) return;
  std::string creds = l.user;
  if (maybeBase64 && creds.find(':') == std::string::npos) {
    if (auto d = base64DecodeLoose(creds)) creds = *d;
  }
  auto colon = creds.find(':');
  const bool hasPassword = colon != std::string::npos && colon + 1 < creds.size();
  const std::string user = creds.substr(0, colon);
  // ":" alone (or a part that decodes to nothing) is no user and no
  // password, as the encoder writes that.
  if (user.empty() && !hasPassword) return;
  p["username"] = user;
  if (hasPassword) p["password"] = creds.substr(colon + 1);
}

std::optional<Json> decodeOne(const std::string& link) {
  auto p = link.find("://");
  if (p == std::string::npos) return std::nullopt;
  std::string scheme = link.substr(0, p);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "ss") return decodeSs(link);
  if (scheme == "ssr") return decodeSsr(link);
  if (scheme == "vmess") return decodeVmess(link);
  auto l = parseLink(link);
  if (!l) return std::nullopt;
  if (scheme == "vless") return decodeVless(*l);
  if (scheme == "trojan") return decodeTrojan(*l);
  if (scheme == "hysteria") return decodeHysteria(*l);
  if (scheme == "hysteria2" || scheme == "hy2") return decodeHysteria2(*l);
  if (scheme == "tuic") return decodeTuic(*l);
  if (scheme == "socks" || scheme == "socks5") {
    Json j = base(*l, "socks5");
    credentials(*l, j, true);
    return j;
  }
  if (scheme == "http" || scheme == "https") {
    Json j = base(*l, "http");
    credentials(*l, j, false);
    if (scheme == "https") j["tls"] = true;
    return j;
  }
  return std::nullopt;
}

}  // namespace

std::string encodeShareLink(const Json& proxy) {
  if (!proxy.is_object()) throw invalidArguments("A proxy must be an object");
  const std::string type = str(proxy, "type");
  requireServer(proxy);
  if (type == "ss") return encodeSs(proxy);
  if (type == "ssr") return encodeSsr(proxy);
  if (type == "vmess") return encodeVmess(proxy);
  if (type == "vless") return encodeVless(proxy);
  if (type == "trojan") return encodeTrojan(proxy);
  if (type == "hysteria") return encodeHysteria(proxy);
  if (type == "hysteria2") return encodeHysteria2(proxy);
  if (type == "tuic") return encodeTuic(proxy);
  if (type == "socks5" || type == "socks") return encodeSocks(proxy);
  if (type == "http") return encodeHttp(proxy);
  throw CoreError("share_link_unsupported", "Proxies of type \"" + type + "\" have no share link");
}

std::vector<Json> decodeShareLinks(const std::string& input) {
  std::vector<Json> out;
  const std::string line = trim(input);
  if (line.empty()) return out;
  if (line.find("://") == std::string::npos) {
    // A base64 block of links, one per line.
    auto text = base64DecodeLoose(line);
    if (!text || text->find("://") == std::string::npos) return out;
    std::stringstream lines(*text);
    std::string l;
    while (std::getline(lines, l)) {
      if (auto p = decodeOne(trim(l))) out.push_back(*p);
    }
    return out;
  }
  if (auto p = decodeOne(line)) out.push_back(*p);
  return out;
}

}  // namespace quorvex::core
