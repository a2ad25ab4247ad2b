// The custom profile editor over a real store: the life of a new profile,
// the import from a loopback server, the overview and the options save.
#include "app/pages/profiles/custom/custom_profile_view.h"
#include "app/pages/profiles/custom/custom_providers_view.h"
#include "app/pages/profiles/custom/proxy_groups_section.h"

#include "app/features/custom_profiles/provider_options_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/views/custom_profile_entry.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/custom_issues.h"
#include "app/views/error_banner.h"
#include "app/views/forms/form_page.h"
#include "tests/app/pages/profiles_custom/custom_editor_host.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;

namespace {

// Five rules, three of them SUB-RULE, and one group. The import test counts on this: 5 - 3 = 2
// rules stored, 3 reported as dropped, 1 group.
constexpr const char* kImport =
    "proxies:\n"
    "  - {name: hk, type: socks5, server: 10.0.0.1, port: 1080}\n"
    "proxy-groups:\n"
    "  - {name: Auto, type: select, proxies: [hk, DIRECT]}\n"
    "rules:\n"
    "  - DOMAIN,a.com,Auto\n"
    "  - SUB-RULE,(NETWORK,tcp),one\n"
    "  - SUB-RULE,(NETWORK,udp),two\n"
    "  - SUB-RULE,(NETWORK,icmp),three\n"
    "  - MATCH,DIRECT\n";

// Wires the host into the fixture's own hooks. The base setup runs first because openHost() builds
// on its context, container and action; closeHost() runs the base teardown itself, so calling it
// here as well would run it twice.
class CustomEditor : public CustomEditorHost {
 protected:
  void SetUp() override {
    ProfilesFixture::SetUp();
    openHost();
  }
  void TearDown() override { closeHost(); }

  // Returns once the page is ready and its groups are on show, so tests can read it at once. The
  // host is the parent, but the tests delete the page themselves, since leaving is what they
  // observe. A plain EXPECT is used because ASSERT needs a void function, so after a timeout the
  // page is still returned.
  pages::CustomProfileView* open(Int id, bool isNew) {
    auto* page = new pages::CustomProfileView(services(), id, isNew, host.get());
    page->setGeometry(0, 0, 900, 700);
    page->show();
    EXPECT_TRUE(pumpUntil([page] { return page->ready() && page->groupsShown(); }));
    return page;
  }
  // The label matters: a touched profile still called by this first name is one the page asks
  // about before leaving.
  Int addCustom() {
    const Int id = run(action->addCustomProfile("Unnamed"));
    settle();
    return id;
  }
  // Runs what the page left queued as it went (the delete, or the touch
  // and apply), then lets the store finish.
  void afterLeaving() {
    // One round may not be enough, as the store's answers collected by settle() can queue more
    // work for the event loop; the second round runs that.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    settle();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    settle();
  }

};

TEST_F(CustomEditor, ANewProfileLeftUntouchedIsDeletedAndOneWithARuleOrANameStays) {
  {
    const Int id = addCustom();
    ASSERT_EQ(rowCount(), 1);
    auto* page = open(id, true);
    EXPECT_TRUE(page->isUntouched());
    EXPECT_FALSE(page->needsNameBeforeLeaving()) << "no rename question for an untouched page";
    delete page;
    // Deleting the page need not remove the row at once, so the row count is polled.
    EXPECT_TRUE(pumpUntil([&] { return rowCount() == 0; }));
  }
  {
    const Int id = addCustom();
    auto* page = open(id, true);
    Rule rule = Rule::parse("DOMAIN,a.com,DIRECT");
    rule.profileId = id;
    // The rule goes in through the cells, not the page, so the page has to notice the change by
    // itself. That may take a few turns, hence the polling.
    run(pageCells->notifier(state::profileRulesProvider(id)).put(rule));
    settle();
    EXPECT_TRUE(pumpUntil([page] { return !page->isUntouched(); }));
    EXPECT_TRUE(page->needsNameBeforeLeaving()) << "touched, still its first name";
    delete page;
    afterLeaving();
    EXPECT_EQ(rowCount(), 1);
  }
  {
    const Int id = addCustom();
    auto* page = open(id, true);
    run(list().updateProfile(id, [](const Profile& p) {
      Profile n = p;
      n.label = "Mine";
      return n;
    }));
    settle();
    EXPECT_FALSE(page->needsNameBeforeLeaving()) << "renamed: no question";
    EXPECT_FALSE(page->isUntouched()) << "a new name is a touch";
    delete page;
    afterLeaving();
    // Two rows are the profile with the rule and the renamed one; the first block's profile was
    // deleted.
    EXPECT_EQ(rowCount(), 2);
  }
}

TEST_F(CustomEditor, AnExistingProfileIsNeverDeletedAndAChangedOneIsTouchedOnLeave) {
  const Int id = addCustom();
  run(list().updateProfile(id, [](const Profile& p) {
    Profile n = p;
    // The date is set back five hours so that a new one is plainly later, even compared in whole
    // seconds.
    n.lastUpdateDate = hoursAgo(5);
    return n;
  }));
  settle();
  const auto before = storedSeconds(stored()[0].lastUpdateDate);
  auto* page = open(id, false);
  EXPECT_TRUE(page->isUntouched());
  delete page;
  afterLeaving();
  ASSERT_EQ(rowCount(), 1);
  EXPECT_EQ(storedSeconds(stored()[0].lastUpdateDate), before) << "nothing changed: not touched";

  page = open(id, false);
  ProxyGroup g;
  g.id = 77;
  g.name = "G";
  g.proxies = TextList{"DIRECT"};
  // Changes the profile through its groups alone; name and isNew stay as in the visit before, so
  // the later date has the group as its cause.
  run(pageCells->notifier(state::proxyGroupsProvider(id)).put(g));
  settle();
  delete page;
  EXPECT_TRUE(pumpUntil([&] { return storedSeconds(stored()[0].lastUpdateDate) > before; }));
  ASSERT_EQ(rowCount(), 1);
  EXPECT_GT(storedSeconds(stored()[0].lastUpdateDate), before) << "a changed profile is marked updated";
}

TEST_F(CustomEditor, TheSheetOpensEvenAFreshProfileAsAnExistingOneAndNeverDeletesIt) {
  pages::installCustomProfileEditor();
  const Int id = addCustom();
  auto* nav = new ui::Navigator(host.get());
  nav->setGeometry(host->rect());
  nav->show();
  QWidget* home = nullptr;
  // home is set when the route builds its widget, which can be after this call, so the test waits
  // for it before passing it on as the widget to open the sheet from.
  nav->addInitialRoute(new ui::HomeRoute([&home] { return home = new QWidget(); }));
  ASSERT_TRUE(pumpUntil([&] { return home != nullptr; }));
  views::showCustomProfileSheet(home, services(), id);
  // The page class has no meta-object of its own: found by its C++ type.
  auto shown = [&]() -> pages::CustomProfileView* {
    for (QWidget* w : host->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<pages::CustomProfileView*>(w)) return v;
    return nullptr;
  };
  pages::CustomProfileView* page = nullptr;
  // The assignment inside the condition leaves page set when the wait ends. After the pop the
  // pointer is no longer used; the search through the host tells when the page is gone.
  ASSERT_TRUE(pumpUntil([&] { return (page = shown()) && page->ready(); }));
  // Opened this way the page does not treat the profile as new: it is untouched, and after leaving
  // it is still stored, where the new-profile test sees it deleted.
  EXPECT_TRUE(page->isUntouched());
  EXPECT_FALSE(page->needsNameBeforeLeaving());
  nav->pop();
  EXPECT_TRUE(pumpUntil([&] { return shown() == nullptr; }));
  afterLeaving();
  EXPECT_EQ(rowCount(), 1) << "the sheet never discards the profile it shows";
}

TEST_F(CustomEditor, ImportFromAServerFillsGroupsAndRulesAndNotesTheDroppedSubRules) {
  // The server runs on the local machine and gives three answers: an importable config, a web
  // page, and a small gzip body that unpacks past the limit.
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/config.yaml", [](const httplib::Request&, httplib::Response& res) { res.set_content(kImport, "text/yaml"); });
    s.Get("/page", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>no</html>", "text/html"); });
    s.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
      // 17 MiB of one byte packs into a few kilobytes.
      const QByteArray packed = gzipped(QByteArray(17 * 1024 * 1024, 'a'));
      res.set_content(packed.toStdString(), "application/octet-stream");
    });
  });
  const Int id = addCustom();
  auto* page = open(id, true);
  auto importFrom = [&](const std::string& path) {
    // Cleared for each import, so the counts below concern one import at a time. The url is set
    // before the call because the recorded dialog answers with it.
    alerts.clear();
    recordedDialogs->urlAnswer = QString::fromStdString(server.url(path));
    page->importFromUrl();
    EXPECT_TRUE(pumpUntil([page] { return !page->importing(); }));
    settle();
  };

  importFrom("/page");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Import: This file is not a config that can be imported");
  // 17 MiB is above the 16 MB limit although the transfer is tiny, so the limit has to apply to
  // the unpacked size.
  importFrom("/bomb");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("larger than 16 MB"), std::string::npos) << alerts[0];
  EXPECT_TRUE(pageCells->read(state::proxyGroupsProvider(id)).data->empty()) << "nothing stored";
  EXPECT_TRUE(pageCells->read(state::profileRulesProvider(id)).data->empty());

  importFrom("/config.yaml");
  EXPECT_TRUE(pumpUntil([&] { return !pageCells->read(state::proxyGroupsProvider(id)).data->empty(); }));
  ASSERT_EQ(pageCells->read(state::proxyGroupsProvider(id)).data->size(), 1u);
  EXPECT_EQ(pageCells->read(state::profileRulesProvider(id)).data->size(), 2u);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Import: 3 SUB-RULE rules were dropped, since custom profiles do not support sub-rules");
  EXPECT_TRUE(recordedDialogs->messages.empty()) << "an empty profile is not asked about";

  // Now it has groups: a second import asks first, and a no keeps it as it is.
  recordedDialogs->messageAnswer = false;
  importFrom("/config.yaml");
  ASSERT_EQ(recordedDialogs->messages.size(), 1u);
  EXPECT_EQ(recordedDialogs->messages[0].body, currentAppLocalizations().importConfigReplaceTip());
  EXPECT_EQ(pageCells->read(state::proxyGroupsProvider(id)).data->size(), 1u);

  EXPECT_FALSE(page->isUntouched());
  delete page;
  afterLeaving();
  EXPECT_EQ(rowCount(), 1) << "an imported profile is never discarded";
}

TEST_F(CustomEditor, OverviewOfAProfileWithNoOverridesAndGroupsSectionActions) {
  const Int id = addCustom();
  auto* page = open(id, false);
  const std::vector<QString> texts = page->overview()->rowTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "0");
  EXPECT_EQ(texts[1], "0");
  EXPECT_EQ(texts[2], "Enabled");
  EXPECT_EQ(texts[3], "Default");
  EXPECT_FALSE(page->overview()->bannerText()) << "no issues, no banner";
  pages::CustomProxyGroupsSection* groups = page->groups();
  EXPECT_TRUE(groups->showsEmpty());
  ASSERT_EQ(groups->headerActions().size(), 1u) << "only Add while empty";

  for (Int gid : {Int(1), Int(2)}) {
    ProxyGroup g;
    g.id = gid;
    g.name = gid == 1 ? "Proxy" : "Proxy-01";
    g.proxies = TextList{"DIRECT"};
    run(pageCells->notifier(state::proxyGroupsProvider(id)).put(g));
  }
  settle();
  EXPECT_TRUE(pumpUntil([groups] { return groups->groups().size() == 2; }));
  EXPECT_EQ(groups->headerActions().size(), 2u) << "sort and add";
  // The copy of Proxy takes the next free number: Proxy-01 is in use, so it becomes Proxy-02, and
  // it lands at index 1, between the two.
  groups->duplicate({1});
  settle();
  EXPECT_TRUE(pumpUntil([groups] { return groups->groups().size() == 3; }));
  EXPECT_EQ(groups->groups()[1].name, "Proxy-02") << "inserted after its source";
  groups->toggleSelected(1);
  EXPECT_EQ(groups->headerActions().size(), 2u);
  EXPECT_EQ(groups->headerActions()[0].tooltip, QStringLiteral("Delete"));
  // With one group already selected, the first call extends the selection to all three; with
  // nothing left to add, the second clears it.
  groups->selectAll();
  EXPECT_EQ(groups->visibleSelection().size(), 3u);
  groups->selectAll();
  EXPECT_TRUE(groups->visibleSelection().empty()) << "select all again clears";
  delete page;
}

TEST_F(CustomEditor, ProviderOptionsSavedUnchangedLeaveTheRecordEqualAndEmptyRemoveTheEntry) {
  const Int id = addCustom();
  ProxyProviderOptions udp = custom_profiles::reset(custom_profiles::ProviderOption::udp, {});
  run(list().updateProfile(id, [udp](const Profile& p) {
    Profile n = p;
    n.overrides.proxyProviders.set("a", udp);
    n.overrides.proxyProviders.set("b", ProxyProviderOptions{});
    // The second set on b replaces the empty record of the line above, so the map holds two
    // entries, a and b, and one once a is gone.
    n.overrides.proxyProviders.set("b", custom_profiles::reset(custom_profiles::ProviderOption::lazy, {}));
    return n;
  }));
  settle();
  const Profile before = stored()[0];
  run(pages::saveProviderOptions(*pageCells, id, "a", udp));
  settle();
  // Whole profiles are compared, so saving the same options may not alter another compared field
  // either.
  EXPECT_EQ(stored()[0], before);
  run(pages::saveProviderOptions(*pageCells, id, "a", ProxyProviderOptions{}));
  settle();
  ASSERT_EQ(stored()[0].overrides.proxyProviders.size(), 1u);
  EXPECT_FALSE(stored()[0].overrides.proxyProviders.contains("a"));
}

TEST_F(CustomEditor, ProvidersListEachNameOnceMarkTheMissingAndTheirTipButtonsSettle) {
  ui::ScopedVirtualClock clock;
  const Int id = addCustom();
  auto* page = new pages::CustomProvidersView(services(), id, host.get());
  page->setGeometry(0, 0, 900, 700);
  page->show();
  // The wait lets the stored groups load before the test puts its own.
  EXPECT_TRUE(pumpUntil([&] { return pageCells->read(state::proxyGroupsProvider(id)).data != nullptr; }));
  for (Int gid : {Int(1), Int(2)}) {
    ProxyGroup g;
    g.id = gid;
    g.name = gid == 1 ? "A" : "B";
    g.use = gid == 1 ? TextList{"Missing", "Other"} : TextList{"Missing"};
    run(pageCells->notifier(state::proxyGroupsProvider(id)).put(g));
  }
  settle();
  using Rows = std::vector<std::pair<std::string, bool>>;
  // The flag is true for a missing provider; nothing here defines either name, so both rows carry
  // it.
  EXPECT_TRUE(pumpUntil([page] { return page->proxyRows() == Rows{{"Missing", true}, {"Other", true}}; }))
      << "a name two groups use is listed once, where it is first used";
  EXPECT_TRUE(page->ruleRows().empty());
  auto shownTips = [page] {
    // QPointer turns null when its button is deleted, so a tip replaced by a rebuild can be told
    // from one that stayed.
    std::vector<QPointer<views::InfoMessageButton>> out;
    // No meta-object of its own: findChildren alone would take every view.
    for (QWidget* w : page->findChildren<QWidget*>())
      if (auto* tip = dynamic_cast<views::InfoMessageButton*>(w); tip && tip->isVisibleTo(page)) out.emplace_back(tip);
    return out;
  };
  EXPECT_TRUE(pumpUntil([&] { return shownTips().size() == 2; })) << shownTips().size();
  // A tip button placed in its row must come to rest: rebuilding on every
  // notice of the row kept the page moving for good.
  std::vector<std::pair<QPointer<views::InfoMessageButton>, ui::IconButton*>> first;
  for (const auto& tip : shownTips()) first.emplace_back(tip, tip->button());
  // As the app's loop runs them: deferred deletes too.
  auto turn = [] {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      // processEvents() leaves deferred deletes waiting, so they are delivered by hand.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  turn();
  EXPECT_LT(clock->pumpUntilIdle(), 300) << "frames kept coming";
  // The row tells its views whenever it is placed again; nothing they show
  // changed, so the button stays.
  for (const auto& [tip, button] : first)
    if (tip) ui::notifyDependenciesChanged(tip);
  turn();
  // Counts the tips that survived. Without the check at the end the loop would pass with every tip
  // gone, having compared nothing.
  int kept = 0;
  for (const auto& [tip, button] : first) {
    if (!tip) continue;
    ++kept;
    EXPECT_EQ(tip->button(), button);
  }
  EXPECT_GT(kept, 0);
  delete page;
}

// Keystrokes into a form row's field, as the user types them.
void typeInto(views::FormRow* row, const QString& text) {
  // A failed ASSERT returns from this helper alone; the calling test goes on.
  ASSERT_TRUE(row);
  auto* field = dynamic_cast<views::FormRowTextField*>(row->trailing());
  if (!field) field = row->trailing()->findChild<views::FormRowTextField*>();
  ASSERT_TRUE(field);
  for (const QChar c : text) {
    // Each character is a separate key press with text and no key code, so the field's limits are
    // met one keystroke at a time, as they would be in use.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field->field()->textField()->editor(), &press);
  }
}

TEST_F(CustomEditor, OptionFieldsTakeNoPrefixPast255AndNoLettersInANumber) {
  using custom_profiles::ProviderOption;
  const Int id = addCustom();
  // Layers a container over the page cells that replaces the options with an empty record, so the
  // page starts without a single option shown.
  state::Container sheetCells(*pageCells, std::vector<state::Container::Override>{
                                              {&state::proxyProviderOptionsProvider,
                                               []() -> std::any { return std::any(ProxyProviderOptions{}); }}});
  auto* page = new pages::ProxyProviderOptionsView(views::AppServices{sheetCells}, id, "Sub", host.get());
  page->setGeometry(0, 0, 900, 700);
  page->show();
  EXPECT_TRUE(page->shownOptions().empty());
  EXPECT_FALSE(page->rowOf(ProviderOption::timeout));
  page->addOption(ProviderOption::additionalPrefix);
  page->addOption(ProviderOption::timeout);
  EXPECT_EQ(page->options().proxyOverride.additionalPrefix, "") << "added, not yet typed: an empty text";
  ASSERT_EQ(page->options().healthCheck.timeout, 5000);

  typeInto(page->rowOf(ProviderOption::additionalPrefix), QString(300, QLatin1Char('n')));
  EXPECT_EQ(page->options().proxyOverride.additionalPrefix, std::string(255, 'n'));
  // The field holds 5000 and the keys append to it: x, the dash and y are refused, 7 goes in,
  // giving 50007.
  typeInto(page->rowOf(ProviderOption::timeout), QStringLiteral("x7-y"));
  EXPECT_EQ(page->options().healthCheck.timeout, 50007) << "only the digit went in";
  // Five digits are there and nine more are typed; the text stops at ten of the fourteen.
  typeInto(page->rowOf(ProviderOption::timeout), QStringLiteral("123456789"));
  EXPECT_EQ(custom_profiles::fieldText(ProviderOption::timeout, page->options()).size(), 10) << "ten digits at most";

  page->removeOption(ProviderOption::timeout);
  EXPECT_FALSE(page->options().healthCheck.timeout) << "removed: unset";
  EXPECT_FALSE(page->rowOf(ProviderOption::timeout));
  delete page;
}

}  // namespace
