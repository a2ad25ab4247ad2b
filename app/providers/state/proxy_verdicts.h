// The checks of the app's custom proxies: by name, locally, and by the core,
// which parses each definition as a configuration would. The core is asked
// once per distinct definition; its verdicts are kept while the list is
// watched.
#pragma once

#include "app/models/ordered.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex {

struct CustomProxy;
struct CustomIssue;

using Json = nlohmann::ordered_json;
using Int = std::int64_t;
using IssueList = std::vector<CustomIssue>;

namespace state {

template <class T>
class Provider;
template <class T>
class AsyncProvider;

// Definition -> "" (accepted) or the core's error text. Two definitions
// that are equal as data (whatever their key order) share an entry; entries
// are only added.
class ProxyVerdicts {
 public:
  const std::string* find(const Json& definition) const;
  void set(const Json& definition, std::string verdict);
  std::size_t size() const { return verdicts_.size(); }

 private:
  std::map<std::string, std::string> verdicts_;
};

using ProxyVerdictsRef = std::shared_ptr<ProxyVerdicts>;
using ProxyCoreErrors = std::map<Int, std::string>;
using ProxyIssueMap = OrderedMap<Int, IssueList>;

extern const Provider<ProxyVerdictsRef> customProxyVerdictsProvider;
// Custom proxy id -> the core's error, for the proxies it rejected.
extern const AsyncProvider<ProxyCoreErrors> customProxyCoreErrorsProvider;
// Custom proxy id -> its issues, for the proxies that have some.
extern const Provider<ProxyIssueMap> customProxyListIssuesProvider;

// `sameName`: the proxies that bear the proxy's name (itself included).
IssueList customProxyIssues(const CustomProxy& proxy, const std::set<std::string>& groupNames,
                            const std::vector<CustomProxy>& sameName, const std::optional<std::string>& coreError);

// The required rows of the proxy's editor that are empty, as one issue each
// in row order. The editor finds these itself, in the user's language,
// before the core is asked.
IssueList emptyFieldIssues(const CustomProxy& proxy);

// The name of a copy of a group: the name without a trailing "-NN" (two or
// more digits), then the first of -01, -02, ... that `taken` lacks; `taken`
// gains it.
std::string copiedGroupName(const std::string& name, std::unordered_set<std::string>& taken);

// The map to store when a proxy is edited through a share link: with a link
// of the same type, fields of the current definition that its own link
// form cannot carry survive (also inside nested maps).
Json withUnlinkedFields(const Json& fromLink, const std::optional<Json>& currentLink, const Json& current);

}  // namespace state
}  // namespace quorvex
