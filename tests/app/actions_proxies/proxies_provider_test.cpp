// Provider refresh and copying to local proxies, over a real store, against a
// scripted core on the virtual clock.
#include "app/providers/state/optimistic.h"
#include "tests/support/recording_dialogs.h"
#include "tests/app/actions_proxies/proxies_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Checks refreshing a provider and copying a proxy from the core into the local table. A refresh
// marks the provider as updating, asks the core to update, fetches the new view into the provider
// list and clears the mark, also on failure. The copying tests add a second container over a real
// database, and a scripted import step decides what is stored. Tasks are held open or pumped by
// hand, so the state in the middle of a command can be seen.
TEST_F(ProxiesActionTest, ProviderRefreshMarksWhileRunningAndStoresTheCoresNewView) {
  auto list = std::make_shared<std::vector<ExternalProvider>>();
  list->push_back(ExternalProvider::fromJson(providerJson("p", 1)));
  container->notifier(state::providersProvider).setValue(list);
  auto& marks = container->notifier(state::updatingKeysProvider);
  core.answer(CoreMethod::providerGet, providerJson("p", 5));

  Completer<void> updating;
  // Suspends until the test completes `updating`, which holds the refresh halfway. The lambda is a
  // coroutine that uses its captures after resuming, so it must stay in core.answers until the
  // task is done.
  core.answers[CoreMethod::providerUpdate] = [&](const Json&) -> Task<CoreResult> {
    auto waiting = updating.task();
    co_await waiting;
    co_return CoreResult{Json(), {}};
  };
  auto running = proxies->updateProvider(list->front());
  // Runs the refresh up to its wait; the mark can be seen only between here and complete().
  vs.runUntilIdle();
  EXPECT_EQ(marks.state()->count("provider_p"), 1u);
  EXPECT_EQ(marks.scopeOf("provider_p"), UpdatingScope::core);
  updating.complete();
  pump(running);
  EXPECT_EQ(marks.state()->count("provider_p"), 0u);
  // The 5 comes from the providerGet answer, since the update itself returned nothing.
  EXPECT_EQ(container->read(state::providersProvider)->front().count, 5);

  core.calls.clear();
  // Sideloading passes the given text to the core, so no update call is made, but the new view is
  // still fetched once.
  pump(proxies->sideLoadExternalProvider(list->front(), "proxies: []"));
  ASSERT_TRUE(core.last(CoreMethod::providerSideLoad));
  EXPECT_EQ(core.last(CoreMethod::providerSideLoad)->arguments.at("data"), "proxies: []");
  EXPECT_EQ(core.count(CoreMethod::providerUpdate), 0);
  EXPECT_EQ(core.count(CoreMethod::providerGet), 1);

  core.fail(CoreMethod::providerUpdate, "provider_error", "download failed");
  EXPECT_THROW(pump(proxies->updateProvider(list->front())), CoreMethodException);
  // The exception reaches the caller, yet the mark is cleared; a mark left behind would show the
  // provider as updating for good.
  EXPECT_TRUE(marks.state()->empty());
}

TEST_F(ProxiesActionTest, ALibraryProviderWhoseSyncDeclinesMakesNoCoreCallAndClearsItsMark) {
  DirarProvider entry;
  entry.label = "p";
  std::vector<std::string> synced;
  // Replaces two callbacks on the finished action, so that the provider resolves to a library
  // entry and the sync reports false.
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
  // The library entry takes the place of the core's own update, and a declined sync leaves nothing
  // new to load.
  EXPECT_TRUE(core.calls.empty());
  EXPECT_TRUE(container->notifier(state::updatingKeysProvider).state()->empty());
}

// ---- copy to local proxies, over a real store ---------------------------------------

struct LocalProxiesTest : ProxiesActionTest {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  // A second container beside the base one: this one reads and writes the database, while both
  // share the scripted core.
  std::unique_ptr<state::Container> storeContainer;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> storeCtx;
  std::unique_ptr<ProxiesAction> store;
  // The arguments of each import: the core's definition, the local proxies and the set of names.
  std::vector<std::tuple<Json, std::vector<Json>, std::set<std::string>>> imports;
  ImportedProxy answer;

  void SetUp() override {
    ProxiesActionTest::SetUp();
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // The cast matters because std::any remembers the exact type: a stored ScriptedCore pointer
    // can't be taken out as a CoreHandlerInterface pointer.
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    storeContainer = std::make_unique<state::Container>(std::move(overrides));
    storeCtx = std::make_unique<ActionContext>(*storeContainer);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    ProxiesEnvironment e = ProxiesEnvironment::defaults(*storeContainer);
    // Records what it was given and returns the prepared answer, so the tests cover the storing
    // and not the renaming.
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
    // Runs after the container is gone but while the database is open, so work still queued can
    // finish against it.
    settle();
    database.reset();
    ProxiesActionTest::TearDown();
  }
  std::vector<CustomProxy> rows() { return pump(database->customProxiesDao().query().get()); }
};

TEST_F(LocalProxiesTest, CopiesTheCoresDefinitionAfterTheLastKeyOrReportsItAsAlreadyLocal) {
  // One row has the order key "a5" and the next has none, so finding the last key must cope with a
  // row without one.
  pump(database->customProxiesDao().put(CustomProxy::fromDefinition(Json{{"name", "old"}}, 1), std::string("a5")));
  pump(database->customProxiesDao().put(CustomProxy::fromDefinition(Json{{"name", "unordered"}}, 2)));
  core.answer(CoreMethod::proxyDefinition, Json{{"name", "P"}, {"type", "http"}, {"server", "10.0.0.1"}, {"port", 80}});

  answer = ImportedProxy{Json{{"name", "P 2"}, {"type", "http"}}, "P 2"};
  pump(store->addToLocalProxies("P"));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(std::get<0>(imports[0]).at("server"), "10.0.0.1");
  // Both rows are handed to the import, including the one without an order key.
  EXPECT_EQ(std::get<1>(imports[0]).size(), 2u);
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 3u);
  const CustomProxy& added = *std::find_if(stored.begin(), stored.end(), [](const CustomProxy& p) { return p.name() == "P 2"; });
  ASSERT_TRUE(added.order);
  // Keys compare as text, so a greater string sorts the new proxy after "a5".
  EXPECT_GT(*added.order, "a5") << "after the last key in store order";
  EXPECT_EQ(banners.back(), "Added P 2 to local proxies");

  // An import without a definition means there is nothing to store, and the name is that of the
  // local proxy already there. The table stays at three rows.
  answer = ImportedProxy{std::nullopt, "old"};
  pump(store->addToLocalProxies("P"));
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(banners.back(), "old is already in local proxies");
}

TEST_F(LocalProxiesTest, AProxyTheCoreDoesNotKnowFailsWithTheUsersMessageAndStoresNothing) {
  // Caught by hand because the text matters as well as the type: the user must see which name is
  // unknown.
  try {
    pump(store->addToLocalProxies("ghost"));
    FAIL() << "no failure";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "These proxies or policies do not exist: ghost");
  }
  // The failure comes before the import step, so neither a recorded import nor a row may exist.
  EXPECT_TRUE(imports.empty());
  EXPECT_TRUE(rows().empty());
}

}  // namespace
