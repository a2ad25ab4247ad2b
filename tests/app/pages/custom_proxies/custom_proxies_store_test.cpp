// The custom proxies screens against the stand-in core and the real store:
// a line deleted from the share-link text removes that row and keeps the
// others' ids, an unreadable line changes nothing, a rename saved in the
// editor reaches the groups of a custom profile without a group of either
// name, and a core answering a shorter list writes nothing.
#include "app/common/app_exception.h"
#include "app/database/database.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/pages/tools/custom_proxies/custom_proxies_view.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/views/list_editor_page.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/quick_edit.h"
#include "tests/app/features/share_links/link_core.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/pump_until.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

template <class Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return testing_support::pumpUntil(std::move(done), limit);
}

template <class T>
T run(Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  detach([](Task<T> t, std::optional<T>& o, std::exception_ptr& e, bool& d) -> Task<void> {
    try {
      o = co_await t;
    } catch (...) {
      e = std::current_exception();
    }
    d = true;
  }(std::move(task), out, error, done));
  EXPECT_TRUE(pumpUntil([&] { return done; }));
  if (error) std::rethrow_exception(error);
  return *out;
}

void run(Task<void> task) {
  run([](Task<void> t) -> Task<bool> {
    co_await t;
    co_return true;
  }(std::move(task)));
}

CustomProxy trojan(Int id, const std::string& name, const std::string& server) {
  return CustomProxy::fromDefinition(
      Json{{"name", name}, {"type", "trojan"}, {"server", server}, {"port", 443}, {"password", "pw-" + name}}, id);
}

ProxyGroup group(Int id, const std::string& name, TextList members) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

class CustomProxiesStore : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(QString::fromStdString(testHome())).removeRecursively();
    QDir().mkpath(QString::fromStdString(testHome() + "/profiles"));
    RealCoreParts parts = makeRealCore(
        testHome(), [this] { return Task<std::string>::fromValue(tmp.path().toStdString() + "/check.yaml"); });
    service = std::move(parts.service);
    controller = std::move(parts.controller);
    startRealCore(*service, *controller);
    database = std::make_unique<db::Database>(tmp.filePath("database.sqlite").toStdString());
    dialogs->messageAnswer = true;
    dialogs->onAlert = [this](const std::string&, const std::string& text, const std::string&) {
      alerts.push_back(text);
    };
    useCore(service.get());
  }
  void TearDown() override {
    host.reset();
    keep.clear();
    cells.reset();
    waitFor(database->closeAndWait());
    waitFor(service->close(), std::chrono::seconds(30));
  }
  void useCore(CoreHandlerInterface* handler) {
    host.reset();
    keep.clear();
    cells.reset();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    db::Database* d = database.get();
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    overrides.push_back({&state::databaseProvider, [d]() -> std::any { return d; }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    cells->notifier(state::initProvider).setValue(true);
    keep.push_back(cells->listen(state::customProxiesProvider, [](auto*, auto&) {}));
    keep.push_back(cells->listen(state::profilesProvider, [](auto*, auto&) {}));
    run(cells->notifier(state::customProxiesProvider).ready());
  }
  std::vector<CustomProxy> rows() { return waitFor(database->customProxiesDao().query().get()); }
  std::vector<std::pair<Int, std::string>> stored() {
    std::vector<std::pair<Int, std::string>> out;
    for (const auto& p : rows()) out.emplace_back(p.id, p.name());
    return out;
  }
  void seed(std::vector<CustomProxy> list) {
    run(cells->notifier(state::customProxiesProvider).putAll(std::move(list)));
    ASSERT_TRUE(pumpUntil([&] { return rows().size() == 3; }));
  }
  pages::CustomProxiesView* page() {
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::ThemeData::make());
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    return new pages::CustomProxiesView(views::AppServices{*cells, &*dialogs}, host.get());
  }

  QTemporaryDir tmp;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CoreController> controller;
  std::unique_ptr<db::Database> database;
  testing_support::ScopedDialogs dialogs;
  std::vector<std::string> alerts;
  std::unique_ptr<state::Container> cells;
  std::vector<state::Subscription> keep;
  std::unique_ptr<QWidget> host;
};

TEST_F(CustomProxiesStore, DeletingOneLineOfTheEncodedTextRemovesThatRowAndKeepsTheOtherIds) {
  seed({trojan(11, "a", "a.example"), trojan(12, "b", "b.example"), trojan(13, "c", "c.example")});
  const std::vector<CustomProxy> before = rows();
  const std::vector<std::string> links = run(encodeShareLinks(*service, before));
  ASSERT_EQ(links.size(), 3u);
  for (const auto& l : links) EXPECT_EQ(l.rfind("trojan://", 0), 0u) << l;
  auto* view = page();

  // An unreadable line: named by its number, nothing written.
  try {
    run(view->applyLinks(QString::fromStdString(links[0] + "\n\nnot a link\n" + links[2]), links, before));
    ADD_FAILURE() << "an unreadable line was accepted";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Line 3: No proxy could be read from the links");
  }
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::string>>{{11, "a"}, {12, "b"}, {13, "c"}}));
  EXPECT_TRUE(dialogs->messages.empty());

  run(view->applyLinks(QString::fromStdString(links[0] + "\n" + links[2]), links, before));
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body.toStdString().rfind("These proxies will be deleted: b.", 0), 0u)
      << dialogs->messages[0].body.toStdString();
  ASSERT_TRUE(pumpUntil([&] { return rows().size() == 2; }));
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::string>>{{11, "a"}, {13, "c"}}));
  // Kept rows are the same proxies, secrets and all.
  EXPECT_EQ(rows()[1].definition, before[2].definition);

  // Declined: the quick edit stays open and nothing changes.
  dialogs->messageAnswer = false;
  const std::vector<CustomProxy> two = rows();
  const std::vector<std::string> twoLinks = run(encodeShareLinks(*service, two));
  EXPECT_THROW(run(view->applyLinks(QString::fromStdString(twoLinks[1]), twoLinks, two)), views::QuickEditCancelled);
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(CustomProxiesStore, TheDeleteQuestionNamesAProxyWithoutANameAsUnnamed) {
  seed({trojan(11, "a", "a.example"), trojan(12, "", "blank.example"), trojan(13, "c", "c.example")});
  const std::vector<CustomProxy> before = rows();
  const std::vector<std::string> links = run(encodeShareLinks(*service, before));
  ASSERT_EQ(links.size(), 3u);
  auto* view = page();
  run(view->applyLinks(QString::fromStdString(links[0] + "\n" + links[2]), links, before));
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body.toStdString().rfind("These proxies will be deleted: Unnamed.", 0), 0u)
      << dialogs->messages[0].body.toStdString();
}

TEST_F(CustomProxiesStore, ARenameSavedInTheEditorReachesOnlyProfilesWithoutAGroupOfEitherName) {
  seed({trojan(11, "a", "a.example"), trojan(12, "b", "b.example"), trojan(13, "c", "c.example")});
  Profile one = Profile::custom("One");
  one.id = 1;
  Profile two = Profile::custom("Two");
  two.id = 2;
  waitFor(database->profilesDao().put(one));
  waitFor(database->profilesDao().put(two));
  waitFor(database->batch([&](db::Batch& b) {
    database->proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(101, "G", {"a", "c"})});
    // A group named like the proxy: its members name the group, not the proxy.
    database->proxyGroupsDao().setProfileGroupsWithBatch(2, b, {group(201, "H", {"a"}), group(202, "a", {"c"})});
  }));

  host = std::make_unique<QWidget>();
  new ui::Theme(host.get(), ui::ThemeData::make());
  new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                     &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  const CustomProxy a = rows()[0];
  state::Container scope(*cells, std::vector<state::Container::Override>{
                                     {&state::customProxyProvider, [a]() -> std::any { return a; }}});
  auto* editor = new pages::EditCustomProxyView(views::AppServices{scope, &*dialogs}, host.get());
  editor->update("name", std::string("renamed"));
  run(editor->handleSave());
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  ASSERT_TRUE(pumpUntil([&] { return rows()[0].name() == "renamed"; }));
  EXPECT_EQ(rows()[0].id, 11);
  const auto groupsOne = waitFor(database->proxyGroupsDao().query(1).get());
  const auto groupsTwo = waitFor(database->proxyGroupsDao().query(2).get());
  ASSERT_EQ(groupsOne.size(), 1u);
  EXPECT_EQ(groupsOne[0].proxies, std::optional<TextList>(TextList{"renamed", "c"}));
  ASSERT_EQ(groupsTwo.size(), 2u);
  EXPECT_EQ(groupsTwo[0].proxies, std::optional<TextList>(TextList{"a"}));
  delete editor;
}

TEST_F(CustomProxiesStore, ACoreAnsweringAShorterListWritesNothing) {
  seed({trojan(11, "a", "a.example"), trojan(12, "b", "b.example"), trojan(13, "c", "c.example")});
  const std::vector<CustomProxy> before = rows();
  const std::vector<std::string> links = run(encodeShareLinks(*service, before));
  testing_support::LinkCore shortCore;
  shortCore.shortAnswers = true;
  useCore(&shortCore);
  auto* view = page();
  // Two new lines, and one of the old ones gone.
  const std::string text = links[0] + "\nx://socks5/n/h/1\nx://socks5/m/h/2";
  EXPECT_THROW(run(view->applyLinks(QString::fromStdString(text), links, before)), CoreMethodException);
  // The list's own quick edit: the short encode is an alert, no editor.
  run(view->handleQuickEdit());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::string>>{{11, "a"}, {12, "b"}, {13, "c"}}));
}

TEST_F(CustomProxiesStore, DeletingTheVisibleSelectedRowsNamesTheProfilesThatStillUseThem) {
  seed({trojan(11, "a", "a.example"), trojan(12, "b", "b.example"), trojan(13, "c", "c.example")});
  Profile one = Profile::custom("One");
  one.id = 1;
  waitFor(database->profilesDao().put(one));
  waitFor(database->batch(
      [&](db::Batch& b) { database->proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(101, "G", {"a"})}); }));
  ASSERT_TRUE(pumpUntil([&] {
    const auto& list = cells->notifier(state::profilesProvider).value();
    return list.size() == 1;
  }));
  ActionContext context(*cells);
  SetupAction setup(context, SetupEnvironment::defaults(*cells));
  ProfilesAction profiles(context, ProfilesEnvironment::defaults(*cells, &setup), &setup);
  ProfilesAction* action = &profiles;
  state::Container scope(*cells, std::vector<state::Container::Override>{
                                     {&state::profilesActionProvider, [action]() -> std::any { return action; }}});
  host = std::make_unique<QWidget>();
  new ui::Theme(host.get(), ui::ThemeData::make());
  new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                     &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  auto* view = new pages::CustomProxiesView(views::AppServices{scope, &*dialogs}, host.get());
  view->setGeometry(0, 0, 800, 600);
  auto* list = view->editor();
  ASSERT_TRUE(pumpUntil([&] { return !list->loading(); }));
  ASSERT_EQ(list->visible().size(), 3u);

  // Search covers the type and the server too.
  list->handleSearch("trojan");
  EXPECT_EQ(list->visible().size(), 3u);
  list->handleSearch("b.exam");
  EXPECT_EQ(list->visible(), (std::vector<std::size_t>{1}));
  EXPECT_FALSE(list->listReorders());

  // A lookup that fails still asks, with the plain question.
  ProfilesAction bare(context, ProfilesEnvironment::defaults(*cells));
  ProfilesAction* bareAction = &bare;
  state::Container bareScope(*cells, std::vector<state::Container::Override>{
                                         {&state::profilesActionProvider, [bareAction]() -> std::any { return bareAction; }}});
  EXPECT_EQ(run(pages::customProxiesDeleteMessage(bareScope, {11}, "plain")), "plain");
  EXPECT_NE(run(pages::customProxiesDeleteMessage(scope, {11}, "plain")), "plain");

  list->handleSearch("");
  list->selectAllVisible();
  list->handleSearch("a.example");
  list->deleteSelected();
  ASSERT_TRUE(pumpUntil([&] { return rows().size() == 2; }));
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body.toStdString(),
            "a is still used by One, which will not work properly once it is deleted. Are you sure you want to delete "
            "it?");
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::string>>{{12, "b"}, {13, "c"}}));
  // The hidden rows stay selected.
  EXPECT_EQ(list->liveSelection(), (std::vector<QString>{"12", "13"}));
  host.reset();
}

TEST_F(CustomProxiesStore, LeavingAppliesTheCustomProfileOnlyAfterAChangeThatMattersToTheCore) {
  seed({trojan(11, "a", "a.example"), trojan(12, "b", "b.example"), trojan(13, "c", "c.example")});
  Profile current = Profile::custom("One");
  current.id = 1;
  int applied = 0;
  DirarProvidersEnvironment env;
  env.currentProfile = [current] { return std::optional<Profile>(current); };
  env.profiles = [current] { return std::vector<Profile>{current}; };
  env.profileGroups = [](Int) { return Task<std::vector<ProxyGroup>>::fromValue({group(101, "G", {"c"})}); };
  env.applyProfileDebounce = [&applied](bool force) {
    EXPECT_FALSE(force);
    ++applied;
  };
  ActionContext context(*cells);
  DirarProvidersAction providers(context, std::move(env));
  DirarProvidersAction* action = &providers;
  state::Container scope(*cells, std::vector<state::Container::Override>{
                                     {&state::dirarProvidersActionProvider, [action]() -> std::any { return action; }}});
  auto openAndLeave = [&](const std::function<void()>& meanwhile) {
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::ThemeData::make());
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    auto* view = new pages::CustomProxiesView(views::AppServices{scope, &*dialogs}, host.get());
    EXPECT_TRUE(pumpUntil([&] { return !view->editor()->loading(); }));
    meanwhile();
    // The groups here are at hand: the check ends as the page goes.
    host.reset();
  };

  // Kept empty options alone matter to the editor, not to the core.
  openAndLeave([&] {
    CustomProxy a = rows()[0];
    a.emptyOptions = {ProxyField::sni};
    run(cells->notifier(state::customProxiesProvider).put(a));
  });
  EXPECT_EQ(applied, 0);

  openAndLeave([&] {
    run(cells->notifier(state::customProxiesProvider).order(0, 2));
    ASSERT_TRUE(pumpUntil([&] { return stored().front().first == 12; }));
  });
  EXPECT_EQ(applied, 1);
}

}  // namespace
