// Proxy selection, group refresh, the current profile's view state, copying
// to local proxies and provider refresh, against a scripted core on the
// virtual clock.
#include "app/database/database.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/busy_keys.h"
#include "tests/app/providers_actions/action_fixture.h"

#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

const std::string kFailedTip = "Failed to switch proxy; the previous selection has been restored";

Json listing() {
  return Json::parse(R"({
    "proxies": {
      "G": {"name": "G", "type": "Selector", "all": ["C", "A", "B"], "now": "A"},
      "A": {"name": "A", "type": "Http"}, "B": {"name": "B", "type": "Http"}, "C": {"name": "C", "type": "Http"}
    },
    "all": ["G", "A", "B", "C"]})");
}

Json providerJson(const std::string& name, Int count) {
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
    proxies.reset();
    ActionFixture::TearDown();
  }
  ProxiesEnvironment environment() {
    ProxiesEnvironment e = ProxiesEnvironment::defaults(*container);
    e.currentProfile = [this]() -> std::optional<Profile> {
      const auto id = container->read(state::currentProfileIdProvider);
      for (const auto& p : profiles)
        if (id && p.id == *id) return p;
      return std::nullopt;
    };
    e.putProfile = [this](const Profile& p) {
      ++profileWrites;
      for (auto& q : profiles)
        if (q.id == p.id) q = p;
    };
    return e;
  }
  Profile& current() { return profiles.front(); }
  std::optional<std::string> selected(const std::string& group) {
    const std::string* v = current().selectedMap.find(group);
    return v ? std::optional<std::string>(*v) : std::nullopt;
  }
  void answerSelect(const std::string& message, bool changed) {
    core.answer(CoreMethod::proxySelect, Json{{"message", message}, {"changed", changed}});
  }
  std::vector<std::string> selectedProxies() const {
    std::vector<std::string> out;
    for (const auto& c : core.calls)
      if (c.method == CoreMethod::proxySelect)
        out.push_back(c.arguments.at("group-name").get<std::string>() + ":" + c.arguments.at("proxy-name").get<std::string>());
    return out;
  }
  const std::vector<Group>& groups() { return *container->read(state::groupsProvider); }
};

TEST_F(ProxiesActionTest, BurstInOneGroupSendsOnlyTheLastAndARefusalRestoresTheSelectionBeforeIt) {
  addProfile(ProfileType::url).selectedMap.set("G", "X");
  answerSelect("C is not a member of G", false);

  proxies->changeProxyDebounce("G", "A");
  vs.advance(200ms);
  proxies->changeProxyDebounce("G", "B");
  proxies->changeProxyDebounce("H", "Y");  // another group runs on its own
  vs.advance(200ms);
  proxies->changeProxyDebounce("G", "C");
  EXPECT_EQ(selected("G"), "C") << "the choice shows at once";
  EXPECT_EQ(proxies->rollbackSelections().at("G"), "X");
  EXPECT_TRUE(selectedProxies().empty());

  vs.advance(599ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"H:Y"}));
  vs.advance(1ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"H:Y", "G:C"}));
  EXPECT_EQ(selected("G"), "X") << "back to the selection before A, not to B";
  EXPECT_EQ(selected("H"), "") << "H had no selection, and its refusal leaves an empty one";
  EXPECT_TRUE(proxies->rollbackSelections().empty());
  EXPECT_EQ(banners, (std::vector<std::string>{kFailedTip, kFailedTip}));
  EXPECT_EQ(core.count(CoreMethod::connectionCloseAll) + core.count(CoreMethod::connectionReset), 0);

  // Each change is followed by one debounced group refresh.
  EXPECT_EQ(core.count(CoreMethod::proxyList), 0);
  vs.advance(600ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1) << "the two refreshes collapse into one";
  vs.advance(400ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3) << "retried while the core lists no group";
}

TEST_F(ProxiesActionTest, AnAcceptedChangeClosesOrResetsConnectionsOnlyWhenTheSelectionMoved) {
  struct Case {
    bool changed;
    bool closeConnections;
    int closeAll;
    int reset;
  };
  for (const Case& c : {Case{true, true, 1, 0}, Case{true, false, 0, 1}, Case{false, true, 0, 0}, Case{false, false, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.changed) + "/" + std::to_string(c.closeConnections));
    core.calls.clear();
    profiles.clear();
    profileWrites = 0;
    addProfile(ProfileType::url).selectedMap.set("G", "A");
    container->notifier(state::appSettingProvider).update([&](AppSettingProps s) {
      s.closeConnections = c.closeConnections;
      return s;
    });
    answerSelect("", c.changed);
    proxies->changeProxyDebounce("G", "B");
    vs.advance(kChangeProxyDebounce);
    settle();
    EXPECT_EQ(selected("G"), "B");
    EXPECT_EQ(profileWrites, 1) << "setting the shown selection again writes nothing";
    EXPECT_EQ(core.count(CoreMethod::connectionCloseAll), c.closeAll);
    EXPECT_EQ(core.count(CoreMethod::connectionReset), c.reset);
  }
  EXPECT_TRUE(banners.empty());
}

TEST_F(ProxiesActionTest, AFailedCallRollsBackButAFailedConnectionResetKeepsTheSelection) {
  addProfile(ProfileType::url).selectedMap.set("G", "A");
  core.fail(CoreMethod::proxySelect, "transport_disconnected", "gone");
  pump(proxies->changeProxy("G", "B"));
  EXPECT_EQ(selected("G"), "A");
  EXPECT_EQ(banners, (std::vector<std::string>{kFailedTip}));

  answerSelect("", true);
  core.fail(CoreMethod::connectionCloseAll, "transport_error", "broken");
  pump(proxies->changeProxy("G", "C"));
  EXPECT_EQ(selected("G"), "C");
  EXPECT_EQ(banners.size(), 1u);
}

TEST_F(ProxiesActionTest, WithoutACurrentProfileAChangeStoresNothing) {
  answerSelect("", true);
  proxies->changeProxyDebounce("G", "B");
  vs.advance(600ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"G:B"}));
  EXPECT_EQ(profileWrites, 0);
}

TEST_F(ProxiesActionTest, GroupRefreshRetriesAnUnreachableCoreThreeTimes200msApartAndLeavesNoGroups) {
  addProfile(ProfileType::url);
  container->notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(1, Group{}));
  core.fail(CoreMethod::proxyList, "core_unavailable", "no core");
  auto refreshing = proxies->updateGroups();
  vs.runUntilIdle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1);
  vs.advance(199ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1);
  vs.advance(1ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 2);
  vs.advance(200ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3);
  pump(refreshing);
  EXPECT_TRUE(groups().empty());
  vs.advance(1s);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3);
}

TEST_F(ProxiesActionTest, GroupRefreshRetriesAnEmptyListAndSortsAsTheStyleSays) {
  addProfile(ProfileType::url);
  container->notifier(state::proxiesStyleSettingProvider).update([](ProxiesStyleProps s) {
    s.sortType = ProxiesSortType::name;
    return s;
  });
  int asked = 0;
  core.answers[CoreMethod::proxyList] = [&](const Json&) {
    const Json answer = ++asked == 1 ? Json{{"proxies", Json::object()}, {"all", Json::array()}} : listing();
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  };
  auto refreshing = proxies->updateGroups();
  settle();
  vs.advance(200ms);
  pump(refreshing);
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups().front().name, "G");
  std::vector<std::string> members;
  for (const auto& p : groups().front().all) members.push_back(p.name);
  EXPECT_EQ(members, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ProxiesActionTest, GroupTabWritesOnlyOnChangeAndTheUnfoldSetAlways) {
  proxies->updateCurrentGroupName("G");
  proxies->updateCurrentUnfoldSet(TextSet{});
  EXPECT_EQ(profileWrites, 0) << "no current profile";

  addProfile(ProfileType::url);
  proxies->updateCurrentGroupName("G");
  proxies->updateCurrentGroupName("G");
  EXPECT_EQ(profileWrites, 1);
  EXPECT_EQ(current().currentGroupName, "G");

  TextSet unfolded;
  unfolded.insert("G");
  proxies->updateCurrentUnfoldSet(unfolded);
  proxies->updateCurrentUnfoldSet(unfolded);
  EXPECT_EQ(profileWrites, 3);
  EXPECT_EQ(current().unfoldSet, unfolded);
}

TEST_F(ProxiesActionTest, ProviderRefreshMarksWhileRunningAndStoresTheCoresNewView) {
  auto list = std::make_shared<std::vector<ExternalProvider>>();
  list->push_back(ExternalProvider::fromJson(providerJson("p", 1)));
  container->notifier(state::providersProvider).setValue(list);
  auto& marks = container->notifier(state::updatingKeysProvider);
  core.answer(CoreMethod::providerGet, providerJson("p", 5));

  Completer<void> updating;
  core.answers[CoreMethod::providerUpdate] = [&](const Json&) -> Task<CoreResult> {
    auto waiting = updating.task();
    co_await waiting;
    co_return CoreResult{Json(), {}};
  };
  auto running = proxies->updateProvider(list->front());
  vs.runUntilIdle();
  EXPECT_EQ(marks.state()->count("provider_p"), 1u);
  EXPECT_EQ(marks.scopeOf("provider_p"), UpdatingScope::core);
  updating.complete();
  pump(running);
  EXPECT_EQ(marks.state()->count("provider_p"), 0u);
  EXPECT_EQ(container->read(state::providersProvider)->front().count, 5);

  core.calls.clear();
  pump(proxies->sideLoadExternalProvider(list->front(), "proxies: []"));
  ASSERT_TRUE(core.last(CoreMethod::providerSideLoad));
  EXPECT_EQ(core.last(CoreMethod::providerSideLoad)->arguments.at("data"), "proxies: []");
  EXPECT_EQ(core.count(CoreMethod::providerUpdate), 0);
  EXPECT_EQ(core.count(CoreMethod::providerGet), 1);

  core.fail(CoreMethod::providerUpdate, "provider_error", "download failed");
  EXPECT_THROW(pump(proxies->updateProvider(list->front())), CoreMethodException);
  EXPECT_TRUE(marks.state()->empty());
}

TEST_F(ProxiesActionTest, ALibraryProviderWhoseSyncDeclinesMakesNoCoreCallAndClearsItsMark) {
  DirarProvider entry;
  entry.label = "p";
  std::vector<std::string> synced;
  proxies->environment().remoteProviderOf = [entry](ExternalProvider) {
    return Task<std::optional<DirarProvider>>::fromValue(entry);
  };
  proxies->environment().syncRemote = [&](DirarProvider d) {
    synced.push_back(d.label);
    return Task<bool>::fromValue(false);
  };
  ExternalProvider p;
  p.name = "p";
  pump(proxies->updateProvider(p));
  EXPECT_EQ(synced, (std::vector<std::string>{"p"}));
  EXPECT_TRUE(core.calls.empty());
  EXPECT_TRUE(container->notifier(state::updatingKeysProvider).state()->empty());
}

// ---- copy to local proxies, over a real store ---------------------------------------

struct LocalProxiesTest : ProxiesActionTest {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> storeContainer;
  std::unique_ptr<ActionContext> storeCtx;
  std::unique_ptr<ProxiesAction> store;
  std::vector<std::tuple<Json, std::vector<Json>, std::set<std::string>>> imports;
  ImportedProxy answer;

  void SetUp() override {
    ProxiesActionTest::SetUp();
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    storeContainer = std::make_unique<state::Container>(std::move(overrides));
    storeCtx = std::make_unique<ActionContext>(*storeContainer);
    storeCtx->bannerSink = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    ProxiesEnvironment e = ProxiesEnvironment::defaults(*storeContainer);
    e.importProxy = [this](const Json& def, const std::vector<Json>& local, const std::set<std::string>& names) {
      imports.emplace_back(def, local, names);
      return answer;
    };
    store = std::make_unique<ProxiesAction>(*storeCtx, std::move(e));
  }
  void TearDown() override {
    store.reset();
    storeCtx.reset();
    storeContainer.reset();
    settle();
    database.reset();
    ProxiesActionTest::TearDown();
  }
  std::vector<CustomProxy> rows() { return pump(database->customProxiesDao().query().get()); }
};

TEST_F(LocalProxiesTest, CopiesTheCoresDefinitionAfterTheLastKeyOrReportsItAsAlreadyLocal) {
  pump(database->customProxiesDao().put(CustomProxy::fromDefinition(Json{{"name", "old"}}, 1), std::string("a5")));
  pump(database->customProxiesDao().put(CustomProxy::fromDefinition(Json{{"name", "unordered"}}, 2)));
  core.answer(CoreMethod::proxyDefinition, Json{{"name", "P"}, {"type", "http"}, {"server", "10.0.0.1"}, {"port", 80}});

  answer = ImportedProxy{Json{{"name", "P 2"}, {"type", "http"}}, "P 2"};
  pump(store->addToLocalProxies("P"));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(std::get<0>(imports[0]).at("server"), "10.0.0.1");
  EXPECT_EQ(std::get<1>(imports[0]).size(), 2u);
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 3u);
  const CustomProxy& added = *std::find_if(stored.begin(), stored.end(), [](const CustomProxy& p) { return p.name() == "P 2"; });
  ASSERT_TRUE(added.order);
  EXPECT_GT(*added.order, "a5") << "after the last key in store order";
  EXPECT_EQ(banners.back(), "Added P 2 to local proxies");

  answer = ImportedProxy{std::nullopt, "old"};
  pump(store->addToLocalProxies("P"));
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(banners.back(), "old is already in local proxies");
}

TEST_F(LocalProxiesTest, AProxyTheCoreDoesNotKnowFailsWithTheUsersMessageAndStoresNothing) {
  try {
    pump(store->addToLocalProxies("ghost"));
    FAIL() << "no failure";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "These proxies or policies do not exist: ghost");
  }
  EXPECT_TRUE(imports.empty());
  EXPECT_TRUE(rows().empty());
}

}  // namespace
