// The custom proxies list against the stand-in core and the real store: a
// line deleted from the share-link text removes that row and keeps the
// others' ids, the delete question names an unnamed proxy, and a rename
// saved in the editor reaches the groups of a custom profile without a
// group of either name.
#include "tests/app/pages/custom_proxies/custom_proxies_store_fixture.h"

using namespace custom_proxies_store_fixture;

namespace {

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

}  // namespace
