// The custom proxy commands over a container with a scripted core: what
// keeps a proxy from being stored (names first, then the core, whose
// failures and answers out of turn block too), and the core's check while
// typing, which never blocks.
#include "app/core/core_method.h"
#include "app/providers/actions/custom_proxies_action.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/proxy_groups.h"
#include "tests/app/providers_actions/action_fixture.h"

#include <nlohmann/json.hpp>

namespace quorvex::testing {
namespace {

// Wraps a plain list in the shared, read-only form that the overridden store cells return.
template <class L>
state::StoreValue<L> stored(L list) {
  return state::StoreValue<L>{std::make_shared<const L>(std::move(list)), false, nullptr};
}

// Builds a proxy whose definition has a password key only when one is given.
CustomProxy socks(Int id, const std::string& name, const std::string& password = "") {
  Json d{{"name", name}, {"type", "socks5"}, {"server", "s"}, {"port", 1080}};
  if (!password.empty()) d["password"] = password;
  return CustomProxy::fromDefinition(d, id);
}

// Runs the action over a container in which just the core handler, the stored proxies and the
// group names are replaced. The store holds one proxy, "taken" with id 1, and one group, "G", and
// the name checks are measured against these.
struct CustomProxiesActionTest : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  ScriptedCore core;
  // Typed as the interface on purpose: std::any gives a value back only under its exact type, so a
  // ScriptedCore pointer stored there would not be found as a CoreHandlerInterface pointer.
  CoreHandlerInterface* handler = &core;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<CustomProxiesAction> action;

  // Can be called again within a test to swap the container, for example for one without a core.
  // It also resets the proxyValidate answer to an empty list, meaning no objections, so a test
  // scripts its own answer afterwards.
  void open(bool withCore = true) {
    // The core takes what it is asked about unless a test says otherwise.
    core.answer(CoreMethod::proxyValidate, Json::array());
    // Without a core the cell still holds a pointer of the right type, only null.
    CoreHandlerInterface* c = withCore ? handler : nullptr;
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::coreHandlerProvider, [c]() -> std::any { return c; }},
        {&state::customProxiesProvider, [] { return std::any(stored(std::vector<CustomProxy>{socks(1, "taken")})); }},
        {&state::customGroupNamesProvider, [] { return std::any(stored(std::set<std::string>{"G"})); }},
    });
    action = std::make_unique<CustomProxiesAction>(*cells);
  }
  void TearDown() override {
    // The action was built on *cells, so it is destroyed before the container.
    action.reset();
    cells.reset();
  }
  std::vector<std::string> kinds(const IssueList& issues) {
    std::vector<std::string> out;
    for (const auto& i : issues) out.push_back(std::string(i.caseName()));
    return out;
  }
  // Gives the core's message only when there is exactly one issue and it is a core rejection; in
  // all other cases the text is empty, so a search for an expected phrase then fails.
  std::string message(const IssueList& issues) {
    const auto* rejected = issues.size() == 1 ? issues.front().as<CoreRejectedIssue>() : nullptr;
    return rejected ? rejected->message : std::string();
  }
};

// The candidate has id 2, so "taken" collides with the stored id 1, and "G" shows that group names
// share the same namespace. With id 1 the same name is accepted, and that is the first save to
// reach the core, hence the count going from 0 to 1.
TEST_F(CustomProxiesActionTest, ANameProblemBlocksTheSaveWithoutAskingTheCore) {
  open();
  struct Case {
    const char* name;
    const char* kind;
  };
  for (const Case& c : std::vector<Case>{{"", "emptyName"}, {"taken", "duplicateName"}, {"G", "duplicateName"},
                                         {"GLOBAL", "reservedName"}}) {
    const IssueList issues = waitFor(action->saveIssues(socks(2, c.name)));
    EXPECT_EQ(kinds(issues), std::vector<std::string>{c.kind}) << c.name;
  }
  EXPECT_EQ(core.count(CoreMethod::proxyValidate), 0);
  // The stored proxy keeps its own name.
  EXPECT_TRUE(waitFor(action->saveIssues(socks(1, "taken"))).empty());
  EXPECT_EQ(core.count(CoreMethod::proxyValidate), 1);
}

// Saving is strict: only an empty answer from a reachable core lets the proxy through. An
// objection, an answer that does not fit the question, a failed call and a missing core each give
// one issue with its own text.
TEST_F(CustomProxiesActionTest, TheCoreBlocksTheSaveByItsAnswerItsFailureOrItsAbsence) {
  open();
  const CustomProxy p = socks(2, "new", "hunter2");
  EXPECT_TRUE(waitFor(action->saveIssues(p)).empty());
  ASSERT_NE(core.last(CoreMethod::proxyValidate), nullptr);
  // The whole definition goes out as a list of one, so 0 is the only index a fitting answer can
  // name.
  EXPECT_EQ(core.last(CoreMethod::proxyValidate)->arguments["proxies"], Json::array({p.definition}));

  // Its objection, without the password in it.
  core.answer(CoreMethod::proxyValidate, Json::array({{{"index", 0}, {"message", "bad password hunter2"}}}));
  const std::string rejected = message(waitFor(action->saveIssues(p)));
  EXPECT_NE(rejected.find("bad password"), std::string::npos) << rejected;
  // The core echoed the password from the definition, and it must be taken out before the text is
  // shown. The check above comes first because an empty message would pass this one as well.
  EXPECT_EQ(rejected.find("hunter2"), std::string::npos) << rejected;

  // An answer about a proxy it was not asked about.
  core.answer(CoreMethod::proxyValidate, Json::array({{{"index", 3}, {"message", "stray"}}}));
  // Index 3 lies outside the list of one, so the answer proves nothing about this proxy; it blocks
  // the save, and the message names the index.
  EXPECT_NE(message(waitFor(action->saveIssues(p))).find("index 3"), std::string::npos);

  core.fail(CoreMethod::proxyValidate, "core_gone", "the pipe closed");
  EXPECT_NE(message(waitFor(action->saveIssues(p))).find("the pipe closed"), std::string::npos);

  open(/*withCore=*/false);
  EXPECT_EQ(message(waitFor(action->saveIssues(p))), "The core is not available");
}

// The same core answers as for saving, but read leniently: only a real objection gives a text,
// again without the password. Acceptance, a failed call and a missing core all give nullopt, so
// someone typing is not stopped by a core that is down.
TEST_F(CustomProxiesActionTest, TheCheckWhileTypingNeverBlocks) {
  open();
  const Json definition = socks(2, "new", "hunter2").definition;
  EXPECT_EQ(waitFor(action->coreIssue(definition)), std::nullopt);
  core.answer(CoreMethod::proxyValidate, Json::array({{{"index", 0}, {"message", "hunter2 is too short"}}}));
  const std::optional<std::string> objection = waitFor(action->coreIssue(definition));
  ASSERT_TRUE(objection);
  EXPECT_EQ(objection->find("hunter2"), std::string::npos) << *objection;
  core.fail(CoreMethod::proxyValidate, "core_gone", "the pipe closed");
  EXPECT_EQ(waitFor(action->coreIssue(definition)), std::nullopt);
  open(/*withCore=*/false);
  EXPECT_EQ(waitFor(action->coreIssue(definition)), std::nullopt);
}

}  // namespace
}  // namespace quorvex::testing
