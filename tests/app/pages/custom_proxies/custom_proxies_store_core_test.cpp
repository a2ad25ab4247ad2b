// The custom proxies list against the stand-in core and the real store: a
// core answering a shorter list writes nothing, deleting selected rows
// names the profiles that still use them, and leaving applies the custom
// profile only after a change that matters to the core.
#include "tests/app/pages/custom_proxies/custom_proxies_store_fixture.h"

using namespace custom_proxies_store_fixture;

namespace {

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
