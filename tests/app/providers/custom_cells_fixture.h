// The container fixture of the custom-profile cell tests, with a core that
// judges proxy definitions.
#pragma once

#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/models/custom_profile.h"
#include "app/models/provider_options.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/features/import/proxy_import.h"
#include "app/providers/state/proxy_verdicts.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::state::custom_cells {

inline constexpr Int kProfile = 1;

// Rejects a definition whose server is "bad"; counts what it was asked.
class VerdictCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    if (method != CoreMethod::proxyValidate) return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
    if (failNext) {
      failNext = false;
      return Task<CoreResult>::fromError(std::make_exception_ptr(std::runtime_error("core is gone")));
    }
    Json answer = Json::array();
    const Json& proxies = arguments["proxies"];
    asked.push_back(proxies.size());
    for (std::size_t i = 0; i < proxies.size(); ++i) {
      if (proxies[i].value("server", "") == "bad") answer.push_back({{"index", i}, {"message", "bad server"}});
    }
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  }
  std::vector<std::size_t> asked;
  bool failNext = false;
};

inline ProxyGroup group(Int id, std::string name, std::optional<TextList> members) {
  ProxyGroup g;
  g.id = id;
  g.name = std::move(name);
  g.proxies = std::move(members);
  return g;
}

inline CustomProxy proxy(Int id, const std::string& name, const std::string& server = "s") {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "ss"}, {"server", server}, {"port", 1}}, id);
}

template <class L>
StoreValue<L> stored(L list) {
  return StoreValue<L>{std::make_shared<const L>(std::move(list)), false, nullptr};
}

inline Profile profile(Int id, ProfileType type, std::string label, std::string url = "") {
  Profile p;
  p.id = id;
  p.type = type;
  p.label = std::move(label);
  p.url = std::move(url);
  return p;
}

struct CustomCells : ::testing::Test {
  VerdictCore core;
  std::unique_ptr<Container> c;

  void SetUp() override {
    c = std::make_unique<Container>(std::vector<Container::Override>{
        {&coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
        {&profilesProvider, []() -> std::any { return ProfileList(std::make_shared<const std::vector<Profile>>()); }},
        {&customProxiesProvider, []() -> std::any { return StoreValue<std::vector<CustomProxy>>{}; }},
        {&proxyGroupsProvider(kProfile), []() -> std::any { return StoreValue<std::vector<ProxyGroup>>{}; }},
        {&proxyDialersProvider(kProfile), []() -> std::any { return StoreValue<DialerMap>{}; }},
        {&dirarProvidersProvider, []() -> std::any { return StoreValue<std::vector<DirarProvider>>{}; }},
        {&profileRulesProvider(kProfile), []() -> std::any { return StoreValue<std::vector<Rule>>{}; }},
        {&customGroupNamesProvider, []() -> std::any { return StoreValue<std::set<std::string>>{}; }},
    });
  }
  void TearDown() override { c.reset(); }

  // The core's verdicts arrive over a few loop turns: turn the loop until
  // the cell has its answer, not a fixed number of times.
  void settleCoreErrors() {
    for (int turn = 0; turn < 100; ++turn) {
      waitFor(runInWorker([] {}));
      c->flush();
      if (!c->read(customProxyCoreErrorsProvider).loading) return;
    }
    FAIL() << "the core's verdicts never arrived";
  }

  void setGroups(std::vector<ProxyGroup> g) { c->notifier(proxyGroupsProvider(kProfile)).setValue(stored(std::move(g))); }
  void setProxies(std::vector<CustomProxy> p) { c->notifier(customProxiesProvider).setValue(stored(std::move(p))); }
  void setDialers(DialerMap d) { c->notifier(proxyDialersProvider(kProfile)).setValue(stored(std::move(d))); }
  void setRuleProviders(std::vector<std::string> labels) {
    std::vector<DirarProvider> list;
    for (auto& l : labels) {
      DirarProvider p;
      p.label = l;
      list.push_back(p);
    }
    c->notifier(dirarProvidersProvider).setValue(stored(std::move(list)));
  }
  void setProfiles(std::vector<Profile> list) {
    c->notifier(profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(std::move(list)));
  }
  void setRules(std::vector<Rule> rules) { c->notifier(profileRulesProvider(kProfile)).setValue(stored(std::move(rules))); }
  const std::optional<CustomProfileData>& data() { return c->read(customProfileDataProvider(kProfile)); }
  bool target(std::optional<std::string> name) {
    return c->read(customProfileTargetIsValidProvider(ProfileName{kProfile, std::move(name)}));
  }
};

inline std::vector<std::string> texts(const IssueList& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.debugText());
  return out;
}

}  // namespace quorvex::state::custom_cells
