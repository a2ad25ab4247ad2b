// Incoming proxies (an imported configuration, a proxy of the running core,
// pasted share links) against the app's one custom proxy list: which ones
// the app already has, and which free name every other one takes, so that
// names stay unique among proxies, never meet the core's built-in names or
// group names, and references in the same file follow the chosen names.
// Pure functions of their arguments (importedCustomProxies draws ids).
#pragma once

#include "app/models/custom_proxy.h"
#include "app/models/json.h"
#include "app/models/record.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex {

using TakenNames = std::unordered_set<std::string>;

// name, name-01, name-02, ... (three digits from 100): the first one that
// `taken` does not hold; `taken` gains it.
// The name a proxy read from a link or a file goes by: its trimmed "name";
// when that is empty or a dash with digits, its "server", else its "type".
std::string linkProxyName(const Json& proxy);
std::string freeProxyName(const std::string& name, TakenNames& taken);

// The "name" as text, empty when missing.
std::string proxyNameOf(const Json& proxy);

// What a proxy is, for sameness: the definition without "name" and
// "dialer-proxy", map keys and numbers as text, compared regardless of key
// order. Two proxies have the same content when their keys are equal.
std::string proxyContentKey(const Json& proxy);
// [name, type, server, port, account values...] when the proxy has a server
// and its type has account fields; equal keys mean the same account.
std::optional<std::string> proxyIdentityKey(const Json& proxy);

struct ProxyImportResult {
  // The proxies to add, each with its final "name" and no "dialer-proxy".
  std::vector<Json> proxies;
  // Final proxy name -> dialer name (renamed).
  TextMap dialers;
  // One final name per incoming group map, in order.
  TextList groupNames;
  // Proxy or group name as written -> final name; proxies come first.
  TextMap renames;
};

// `existing`: the definitions of the custom proxies in list order;
// `takenGroupNames`: the group names of the other profiles; `groups`: the
// group maps imported together with the proxies.
ProxyImportResult importProxies(const std::vector<Json>& incoming, const std::vector<Json>& existing,
                                const std::vector<std::string>& takenGroupNames,
                                const std::vector<Json>& groups = {});

struct SingleProxyImport {
  // None when the app already has this proxy.
  std::optional<Json> proxy;
  std::string name;
};
SingleProxyImport importProxy(const Json& proxy, const std::vector<Json>& existing,
                              const std::vector<std::string>& groupNames);

// Proxies from share links: each gets a free name (distinct within the
// paste) and a fresh id; content already present is not looked for.
std::vector<CustomProxy> importedCustomProxies(const std::vector<Json>& proxies,
                                               const std::vector<CustomProxy>& existing,
                                               const std::vector<std::string>& groupNames);

}  // namespace quorvex
