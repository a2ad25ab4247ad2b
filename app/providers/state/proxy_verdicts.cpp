/*
 * Finds what is wrong with the custom proxies and helps their editors with names and share links.
 * The core errors provider takes the proxy list, sends the core only definitions without a kept
 * verdict, stores the answers in the shared ProxyVerdicts and returns the errors by proxy id. The
 * issues provider joins those errors with the local name checks. The remaining functions work on
 * their arguments alone.
 */
#include "app/providers/state/proxy_verdicts.h"

#include "app/core/core_handler.h"
#include "app/models/custom_profile.h"
#include "app/models/setup_state.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/proxy_groups.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/runtime_cells.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <unordered_map>

namespace quorvex::state {

namespace {

// Order-free form of a definition: object keys sorted at every depth.
std::string verdictKey(const Json& definition) { return nlohmann::json(definition).dump(); }

ProxyCoreErrors coreErrorsOf(const std::vector<CustomProxy>& list, const ProxyVerdicts& verdicts) {
  ProxyCoreErrors out;
  for (const auto& p : list) {
    const std::string* v = verdicts.find(p.definition);
    // An accepted definition (empty text) and one not yet judged are both left out.
    if (v && !v->empty()) out[p.id] = *v;
  }
  return out;
}

// The unseen definitions go to the core in one call; a failure adds nothing.
Task<ProxyCoreErrors> askCore(CoreHandlerInterface* core, ProxyVerdictsRef verdicts, std::vector<CustomProxy> list,
                              std::vector<Json> unseen) {
  auto validating = core->validateProxies(unseen);
  const CoreHandlerInterface::Issues answer = co_await validating;
  for (std::size_t i = 0; i < unseen.size(); ++i) {
    // The core answers by position in the list it was sent, and a missing position means accepted.
    // For three definitions and the answer {1: "bad"}, the stored verdicts are "", "bad", "".
    // Storing the empty ones keeps them from being asked about again.
    auto it = answer.find(static_cast<Int>(i));
    verdicts->set(unseen[i], it == answer.end() ? std::string() : it->second);
  }
  co_return coreErrorsOf(list, *verdicts);
}

// Adds to base the keys of current that link lacks, going down into maps that all three share.
// With base {port: 2}, current {port: 1, note: x} and link {port: 1}, the result is {port: 2,
// note: x}. A key that link has but base lacks stays out, as the new link dropped it.
Json withUnlinked(const Json& base, const Json& current, const Json& link) {
  Json out = base;
  for (const auto& [key, value] : current.items()) {
    if (!link.contains(key)) {
      // A value that base already has wins over the current one.
      if (!out.contains(key)) out[key] = value;
    } else if (value.is_object() && link[key].is_object() && out.contains(key) && out[key].is_object()) {
      out[key] = withUnlinked(Json(out[key]), value, link[key]);
    }
  }
  return out;
}

}  // namespace

const std::string* ProxyVerdicts::find(const Json& definition) const {
  auto it = verdicts_.find(verdictKey(definition));
  return it == verdicts_.end() ? nullptr : &it->second;
}

void ProxyVerdicts::set(const Json& definition, std::string verdict) {
  verdicts_[verdictKey(definition)] = std::move(verdict);
}

const Provider<ProxyVerdictsRef> customProxyVerdictsProvider(
    "customProxyVerdictsProvider", [](Ref&) { return std::make_shared<ProxyVerdicts>(); }, false);

const AsyncProvider<ProxyCoreErrors> customProxyCoreErrorsProvider(
    "customProxyCoreErrorsProvider",
    [](Ref& ref) -> Task<ProxyCoreErrors> {
      // A list that is still loading or has failed without data reads as empty.
      const auto list = ref.watchSelect(customProxiesProvider, [](const auto& v) {
        return SelectValue<std::vector<CustomProxy>>{v.data ? *v.data : std::vector<CustomProxy>{}};
      });
      // Watched before the early return, so the kept verdicts stay in use even while the list is
      // empty.
      ProxyVerdictsRef verdicts = ref.watch(customProxyVerdictsProvider);
      if (list.value.empty()) return Task<ProxyCoreErrors>::fromValue({});
      std::vector<Json> unseen;
      for (const auto& p : list.value)
        if (!verdicts->find(p.definition)) unseen.push_back(p.definition);
      if (unseen.empty()) return Task<ProxyCoreErrors>::fromValue(coreErrorsOf(list.value, *verdicts));
      // The core handler is read, not watched, so a change of handler does not by itself start a
      // new check.
      return askCore(ref.read(coreHandlerProvider), std::move(verdicts), list.value, std::move(unseen));
    },
    false);

const Provider<ProxyIssueMap> customProxyListIssuesProvider(
    "customProxyListIssuesProvider",
    [](Ref& ref) {
      const auto& proxies = ref.watch(customProxiesProvider);
      const auto& errors = ref.watch(customProxyCoreErrorsProvider);
      const auto& groupNames = ref.watch(customGroupNamesProvider);
      static const std::vector<CustomProxy> noProxies;
      static const std::set<std::string> noNames;
      const auto& list = proxies.data ? *proxies.data : noProxies;
      const auto& names = groupNames.data ? *groupNames.data : noNames;
      // Grouping by name first means a proxy is compared only with its namesakes, not with the
      // whole list.
      std::unordered_map<std::string, std::vector<CustomProxy>> byName;
      for (const auto& p : list) byName[p.name()].push_back(p);
      ProxyIssueMap out;
      for (const auto& p : list) {
        std::optional<std::string> coreError;
        // Until the core has answered, the name issues are shown without its errors.
        if (errors.data) {
          if (auto it = errors.data->find(p.id); it != errors.data->end()) coreError = it->second;
        }
        IssueList issues = customProxyIssues(p, names, byName[p.name()], coreError);
        if (!issues.empty()) out.set(p.id, std::move(issues));
      }
      return out;
    },
    false);

IssueList customProxyIssues(const CustomProxy& proxy, const std::set<std::string>& groupNames,
                            const std::vector<CustomProxy>& sameName, const std::optional<std::string>& coreError) {
  // At most one name issue is reported, the first that applies of empty, reserved and duplicate.
  // The core's error is added independently of it.
  IssueList out;
  const std::string name = proxy.name();
  if (name.empty()) {
    out.push_back(EmptyNameIssue{});
  } else if (isReservedProxyName(name)) {
    out.push_back(ReservedNameIssue{name});
  } else if (groupNames.count(name) ||
             std::any_of(sameName.begin(), sameName.end(), [&](const CustomProxy& p) { return p.id != proxy.id; })) {
    out.push_back(DuplicateNameIssue{name});
  }
  if (coreError) out.push_back(CoreRejectedIssue{*coreError});
  return out;
}

IssueList emptyFieldIssues(const CustomProxy& proxy) {
  IssueList out;
  for (const std::string& key : proxy.emptyRequiredKeys()) out.push_back(EmptyFieldIssue{key});
  return out;
}

std::string copiedGroupName(const std::string& name, std::unordered_set<std::string>& taken) {
  std::string base = name;
  std::size_t digits = 0;
  while (digits < base.size() && std::isdigit(static_cast<unsigned char>(base[base.size() - 1 - digits]))) ++digits;
  // Strips "-NN" only when a dash stands right before two or more digits: "Auto-02" becomes
  // "Auto", while "Auto-7" and "Auto02" stay whole. The size test keeps the index valid for a name
  // made only of digits.
  if (digits >= 2 && digits < base.size() && base[base.size() - 1 - digits] == '-') base.resize(base.size() - 1 - digits);
  for (int n = 1;; ++n) {
    std::string candidate = base + "-" + (n < 10 ? "0" : "") + std::to_string(n);
    // The insert both tests and claims the name. Copying "Auto-02" with Auto-01 and Auto-02 taken
    // gives "Auto-03"; from 10 on the number has no leading zero.
    if (taken.insert(candidate).second) return candidate;
  }
}

Json withUnlinkedFields(const Json& fromLink, const std::optional<Json>& currentLink, const Json& current) {
  // Without a link form of the current definition there is no telling which fields a link cannot
  // carry, so the new map is stored as it is.
  if (!currentLink) return fromLink;
  const Json* type = fromLink.is_object() && fromLink.contains("type") ? &fromLink["type"] : nullptr;
  const Json* currentType = current.is_object() && current.contains("type") ? &current["type"] : nullptr;
  // Two maps that both lack a type count as the same type. With different types the old fields are
  // dropped, as they belong to another kind of proxy.
  const bool sameType = (type == nullptr && currentType == nullptr) || (type && currentType && *type == *currentType);
  if (!sameType || !fromLink.is_object() || !current.is_object() || !currentLink->is_object()) return fromLink;
  return withUnlinked(fromLink, current, *currentLink);
}

}  // namespace quorvex::state
