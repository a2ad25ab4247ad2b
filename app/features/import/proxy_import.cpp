/*
 * Decides for each incoming proxy whether the app's list already holds it, and picks a unique
 * final name for the others. importProxies indexes the stored proxies by content and by account,
 * sets aside the names incoming items may keep, then settles proxies, groups and finally dialer
 * references, which need the finished renames. Both keys are JSON text of normalized copies, so
 * sameness becomes a string comparison. importProxy takes the same path for one proxy, while
 * importedCustomProxies skips the matching and only gives out names and ids.
 */
#include "app/features/import/proxy_import.h"

#include "app/common/text_helpers.h"
#include "app/providers/state/snowflake.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace quorvex {

namespace {

using Plain = nlohmann::json;  // sorted maps: equal regardless of key order

// Numbers as their text when `weak`; maps and lists element by element.
Plain canonical(const Json& v, bool weak) {
  // With `weak`, the number 443 and the string "443" both end as the string "443"; without it they
  // stay different. Null and kinds not listed become null.
  switch (v.type()) {
    case Json::value_t::object: {
      Plain out = Plain::object();
      for (const auto& [k, item] : v.items()) out[k] = canonical(item, weak);
      return out;
    }
    case Json::value_t::array: {
      Plain out = Plain::array();
      for (const auto& item : v) out.push_back(canonical(item, weak));
      return out;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      if (weak) return v.dump();
      if (v.is_number_float()) return v.get<double>();
      if (v.is_number_unsigned()) return v.get<std::uint64_t>();
      return v.get<std::int64_t>();
    case Json::value_t::string: return v.get_ref<const std::string&>();
    case Json::value_t::boolean: return v.get<bool>();
    default: return nullptr;
  }
}

// The replace handler substitutes invalid UTF-8; the default one would throw and end the import
// over one odd string.
std::string keyText(const Plain& v) { return v.dump(-1, ' ', false, Plain::error_handler_t::replace); }

std::string textOf(const Json& v) { return v.is_null() ? std::string() : json::textForm(v); }

bool isUnnamedLink(const std::string& name) {
  if (name.empty()) return true;
  // A lone "-" or "-1a" is a real name, "-12" is not.
  if (name[0] != '-' || name.size() < 2) return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

std::string numberedName(const std::string& name, int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return name + "-" + digits;
}

// The result points into `map` and is good only while that map stays alive and unchanged. A
// non-object gives null, just like a missing key.
const Json* member(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// A name -> name map built in order, first entry kept; lookups by hash.
class NameMap {
 public:
  bool has(const std::string& k) const { return index_.count(k) != 0; }
  void putIfAbsent(const std::string& k, const std::string& v) {
    // The index decides whether a key is new, so both containers hold the same pairs and a later
    // value is dropped.
    if (index_.emplace(k, v).second) ordered_.appendNew(k, v);
  }
  // May return `fallback` itself by reference, so the caller's string has to outlive the result.
  const std::string& get(const std::string& k, const std::string& fallback) const {
    const auto it = index_.find(k);
    return it == index_.end() ? fallback : it->second;
  }
  TextMap take() { return std::move(ordered_); }

 private:
  std::unordered_map<std::string, std::string> index_;
  TextMap ordered_;
};

// The trimmed "name"; when that is empty or only a dash with digits, the
// "server" as text, else the "type" as text.

}  // namespace

std::string linkProxyName(const Json& proxy) {
  const Json* name = member(proxy, "name");
  std::string text = name ? trimText(textOf(*name)) : std::string();
  if (!isUnnamedLink(text)) return text;
  if (const Json* server = member(proxy, "server"); server && !textOf(*server).empty()) return textOf(*server);
  const Json* type = member(proxy, "type");
  return type ? textOf(*type) : std::string();
}

std::string freeProxyName(const std::string& name, TakenNames& taken) {
  // The insert both tests and reserves. With "A" and "A-01" taken, asking for "A" fails twice and
  // yields "A-02".
  if (taken.insert(name).second) return name;
  for (int n = 1;; ++n) {
    std::string candidate = numberedName(name, n);
    if (taken.insert(candidate).second) return candidate;
  }
}

std::string proxyNameOf(const Json& proxy) {
  const Json* name = member(proxy, "name");
  return name ? textOf(*name) : std::string();
}

std::string proxyContentKey(const Json& proxy) {
  Plain content = canonical(proxy.is_object() ? proxy : Json::object(), true);
  // Only the top-level entries go; equally named keys in nested maps still count as content.
  content.erase("name");
  content.erase("dialer-proxy");
  return keyText(content);
}

std::optional<std::string> proxyIdentityKey(const Json& proxy) {
  const Json* server = member(proxy, "server");
  if (!server || textOf(*server).empty()) return std::nullopt;
  // The id 0 is a placeholder, as this object only serves to look up account fields and is then
  // dropped.
  const CustomProxy asCustom = CustomProxy::fromDefinition(proxy, 0);
  const ProxyFieldList accounts = asCustom.accountKeys();
  if (accounts.empty()) return std::nullopt;
  Plain identity = Plain::array();
  for (const char* key : {"name", "type", "server", "port"}) {
    const Json* v = member(proxy, key);
    // A missing field is pushed as null so that later values keep their places. Numbers stay
    // strict here: port 443 and "443" give different keys.
    identity.push_back(v ? canonical(*v, false) : Plain());
  }
  for (ProxyField f : accounts) {
    const Json v = asCustom.valueAt(pathOf(f));
    identity.push_back(v.is_null() ? Plain() : Plain(json::textForm(v)));
  }
  return keyText(identity);
}

ProxyImportResult importProxies(const std::vector<Json>& incoming, const std::vector<Json>& existing,
                                const std::vector<std::string>& takenGroupNames, const std::vector<Json>& groups) {
  std::unordered_map<std::string, std::string> existingByContent;
  std::unordered_set<std::string> existingIdentities;
  std::unordered_set<std::string> existingNames;
  for (const auto& proxy : existing) {
    const std::string name = proxyNameOf(proxy);
    existingNames.insert(name);
    if (name.empty()) continue;
    // Keeps the first entry, so among stored proxies with equal content the earliest in the list
    // is reused.
    existingByContent.emplace(proxyContentKey(proxy), name);
    if (auto id = proxyIdentityKey(proxy)) existingIdentities.insert(std::move(*id));
  }
  const std::unordered_set<std::string> groupNames(takenGroupNames.begin(), takenGroupNames.end());

  std::vector<std::string> incomingNames;
  incomingNames.reserve(incoming.size());
  std::unordered_set<std::string> claimable;
  for (const auto& proxy : incoming) {
    incomingNames.push_back(linkProxyName(proxy));
    const auto& n = incomingNames.back();
    if (!existingNames.count(n) && !groupNames.count(n)) claimable.insert(n);
  }
  for (const auto& group : groups) {
    const std::string g = trimText(proxyNameOf(group));
    // Unlike a proxy, a group may keep a name that another profile's group has, so `groupNames` is
    // not consulted.
    if (!existingNames.count(g)) claimable.insert(g);
  }

  TakenNames taken(reservedProxyNames().begin(), reservedProxyNames().end());
  taken.insert(existingNames.begin(), existingNames.end());
  taken.insert(groupNames.begin(), groupNames.end());
  // Reserved before any numbering, so a made-up name cannot land on one a later item carries. With
  // "A" stored and "A", "A-01" incoming, the first becomes "A-02" and the second keeps "A-01".
  taken.insert(claimable.begin(), claimable.end());
  std::unordered_set<std::string> claimed;
  std::unordered_map<std::string, std::string> batch;  // name + content -> final name

  ProxyImportResult result;
  NameMap renames;
  std::vector<std::string> finalNames;
  finalNames.reserve(incoming.size());
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const Json& proxy = incoming[i];
    const std::string& n = incomingNames[i];
    Json d = proxy.is_object() ? proxy : Json::object();
    d.erase("dialer-proxy");
    // Has to precede the identity key, which includes the name.
    json::set(d, "name", n);
    const std::string content = proxyContentKey(d);
    std::string finalName;
    if (const auto it = existingByContent.find(content); it != existingByContent.end()) {
      // Incoming "B" with the content of stored "A" adds nothing, and references to "B" lead to
      // "A".
      finalName = it->second;
    } else if (const auto id = proxyIdentityKey(d); id && existingIdentities.count(*id)) {
      // The identity key contains the name, so the stored proxy is already called `n`; its
      // definition stays as it is even where other fields differ.
      finalName = n;
    } else {
      // The content key is JSON text, so a NUL never occurs inside it.
      std::string batchKey = n;
      batchKey.push_back('\0');
      batchKey += content;
      if (const auto hit = batch.find(batchKey); hit != batch.end()) {
        finalName = hit->second;
      } else {
        // `claimable` does not rule these out: reserved names were not filtered from it, and an
        // incoming group can bring in a name from `groupNames`.
        if (isReservedProxyName(n) || groupNames.count(n)) {
          finalName = freeProxyName(n, taken);
        } else if (claimable.count(n) && claimed.insert(n).second) {
          finalName = n;
        } else {
          finalName = freeProxyName(n, taken);
        }
        batch.emplace(std::move(batchKey), finalName);
        json::set(d, "name", finalName);
        result.proxies.push_back(std::move(d));
      }
    }
    // Keyed by the name as written, the spelling references use. When a name occurs twice,
    // references follow the first.
    renames.putIfAbsent(proxyNameOf(proxy), finalName);
    finalNames.push_back(std::move(finalName));
  }

  for (const auto& group : groups) {
    const std::string g = trimText(proxyNameOf(group));
    std::string finalName;
    // Proxies claimed their names earlier, so a group sharing a new proxy's name gets a number.
    if (claimable.count(g) && claimed.insert(g).second) {
      finalName = g;
    } else {
      finalName = freeProxyName(g, taken);
    }
    renames.putIfAbsent(proxyNameOf(group), finalName);
    result.groupNames.push_back(std::move(finalName));
  }

  std::unordered_set<std::string> dialed;
  // Needs its own pass, since a dialer may name a later proxy or a group. Unknown targets stay as
  // written, and where several entries share a final name the first non-empty dialer counts.
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const Json* dialer = member(incoming[i], "dialer-proxy");
    const std::string target = dialer ? textOf(*dialer) : std::string();
    if (target.empty() || !dialed.insert(finalNames[i]).second) continue;
    result.dialers.appendNew(finalNames[i], renames.get(target, target));
  }
  result.renames = renames.take();
  return result;
}

SingleProxyImport importProxy(const Json& proxy, const std::vector<Json>& existing,
                              const std::vector<std::string>& groupNames) {
  ProxyImportResult r = importProxies({proxy}, existing, groupNames);
  SingleProxyImport out;
  if (!r.proxies.empty()) out.proxy = std::move(r.proxies.front());
  // One proxy without groups gives one rename entry, whether the proxy is new or reused.
  if (!r.renames.empty()) out.name = r.renames.entries().front().second;
  return out;
}

std::vector<CustomProxy> importedCustomProxies(const std::vector<Json>& proxies,
                                               const std::vector<CustomProxy>& existing,
                                               const std::vector<std::string>& groupNames) {
  TakenNames taken(reservedProxyNames().begin(), reservedProxyNames().end());
  taken.insert(groupNames.begin(), groupNames.end());
  for (const auto& p : existing) taken.insert(p.name());
  std::vector<CustomProxy> out;
  for (const auto& proxy : proxies) {
    Json copy = proxy.is_object() ? proxy : Json::object();
    // `taken` grows with each call, so two pasted proxies named "A" become "A" and "A-01" if "A"
    // was free.
    json::set(copy, "name", freeProxyName(linkProxyName(proxy), taken));
    out.push_back(CustomProxy::fromDefinition(copy, state::snowflake().id()));
  }
  return out;
}

}  // namespace quorvex
