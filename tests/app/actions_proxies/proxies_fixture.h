// The scripted-core fixture of the proxies action tests.
#pragma once

#include "app/database/database.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "tests/app/providers_actions/action_fixture.h"

#include <QTemporaryDir>

namespace quorvex::testing {

// Adds a ProxiesAction to the shared action fixture and keeps its profiles in a plain vector
// instead of a database. The action looks profiles up and stores them through callbacks that read,
// replace and count entries in that vector. Tests script the core's answers, act, and read the
// result from the profiles, the recorded calls and the group provider.
inline const std::string kFailedTip = "Failed to switch proxy; the previous selection has been restored";

// One selector group whose members are deliberately out of name order, so that sorting has a
// visible effect.
inline Json listing() {
  return Json::parse(R"({
    "proxies": {
      "G": {"name": "G", "type": "Selector", "all": ["C", "A", "B"], "now": "A"},
      "A": {"name": "A", "type": "Http"}, "B": {"name": "B", "type": "Http"}, "C": {"name": "C", "type": "Http"}
    },
    "all": ["G", "A", "B", "C"]})");
}

// Only name and count vary; a different count tells a refreshed view from the old one.
inline Json providerJson(const std::string& name, Int count) {
  return Json{{"name", name}, {"type", "Proxy"}, {"count", count}, {"vehicle-type", "HTTP"},
              {"update-at", "2024-01-01T00:00:00Z"}};
}

struct ProxiesActionTest : ActionFixture {
  std::unique_ptr<ProxiesAction> proxies;
  int profileWrites = 0;

  void SetUp() override {
    ActionFixture::SetUp();
    proxies = std::make_unique<ProxiesAction>(*ctx, environment());
  }
  void TearDown() override {
    // The action uses the context and container of the base fixture, so it must go first.
    proxies.reset();
    ActionFixture::TearDown();
  }
  ProxiesEnvironment environment() {
    ProxiesEnvironment e = ProxiesEnvironment::defaults(*container);
    // Hands out a copy, so the action can change a profile only through putProfile, where the
    // write is counted.
    e.currentProfile = [this]() -> std::optional<Profile> {
      const auto id = container->read(state::currentProfileIdProvider);
      for (const auto& p : profiles)
        if (id && p.id == *id) return p;
      return std::nullopt;
    };
    e.profileById = [this](Int id) -> std::optional<Profile> {
      for (const auto& p : profiles)
        if (p.id == id) return p;
      return std::nullopt;
    };
    e.putProfile = [this](const Profile& p) {
      // Counts each call, even if no profile has that id or nothing differs.
      ++profileWrites;
      for (auto& q : profiles)
        if (q.id == p.id) q = p;
    };
    return e;
  }
  // The first profile added, which need not be the one whose id is current.
  Profile& current() { return profiles.front(); }
  // No entry gives nullopt, while an entry that was rolled back to nothing gives an empty string.
  std::optional<std::string> selected(const std::string& group) {
    const std::string* v = current().selectedMap.find(group);
    return v ? std::optional<std::string>(*v) : std::nullopt;
  }
  // An empty message means the core accepted the choice; `changed` says whether its selection
  // moved.
  void answerSelect(const std::string& message, bool changed) {
    core.answer(CoreMethod::proxySelect, Json{{"message", message}, {"changed", changed}});
  }
  // Choices sent to the core as "group:proxy", in call order, including those it refused.
  std::vector<std::string> selectedProxies() const {
    std::vector<std::string> out;
    for (const auto& c : core.calls)
      if (c.method == CoreMethod::proxySelect)
        out.push_back(c.arguments.at("group-name").get<std::string>() + ":" + c.arguments.at("proxy-name").get<std::string>());
    return out;
  }
  const std::vector<Group>& groups() { return *container->read(state::groupsProvider); }
};


}  // namespace quorvex::testing
