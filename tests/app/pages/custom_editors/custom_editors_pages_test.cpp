// The custom profile pages over a store in a temporary folder, on the
// virtual frame clock: a removed option's leaving row, the picker's
// undoable ticks, a drag past a leaving row, the number fields' filter, a
// member the profile lacks, a group's put, and the rules list's quick edit
// and copy.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/features/custom_groups/group_members.h"
#include "app/features/custom_groups/group_options.h"
#include "app/models/profile.h"
#include "app/models/rules.h"
#include "app/pages/profiles/custom_editors/custom_rules_view.h"
#include "app/pages/profiles/custom_editors/group_members_page.h"
#include "app/pages/profiles/custom_editors/rule_editor.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/common/app_exception.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/custom_group/group_options_section.h"
#include "app/views/custom_group/member_picker.h"
#include "app/views/custom_group/members_section.h"
#include "app/views/forms/form_page.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;
using groups::GroupMembers;
using groups::GroupOption;
using groups::Member;
using groups::MemberKind;

// Checks the custom profile editors from the widgets down to the stored rows. The fixture seeds
// three profiles, two groups and one rule, then opens the members page on the first group and
// waits until its data has loaded. Tests on options, members and the picker change the page's
// edited copy and read it back through edited(), while those on groups and rules write to the
// store and query it again. Animations move only when a test pumps the virtual clock, so a leaving
// row can be examined halfway. Widgets a test creates itself are gone before TearDown releases the
// cells and the database.
constexpr Int kProfile = 3;

Profile profileOf(Int id, ProfileType type, std::string label) {
  Profile p;
  p.id = id;
  p.type = type;
  p.label = std::move(label);
  if (type == ProfileType::url) p.url = "https://example.com/sub";
  return p;
}

// Fixture shared by all the tests below. SetUp leaves group 1 open on the page with its animations
// idle, so a test can use members(), options() and edited() right away.
struct CustomEditors : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  testing_support::RecordingDialogs dialogs;
  // Held by pointer so that SetUp can start virtual time after the store is seeded and TearDown
  // can end it once the widgets are gone.
  std::unique_ptr<ui::ScopedVirtualClock> clock;
  testing_support::ScreenHost window;
  // A child of the window, yet deleted by hand in TearDown; its destructor detaches it from the
  // parent, so the window does not delete it again.
  GroupMembersPage* page = nullptr;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    for (const Profile& p : {profileOf(1, ProfileType::file, "Local file"),
                             profileOf(2, ProfileType::url, "Subscription"), profileOf(kProfile, ProfileType::custom, "Custom")})
      waitFor(database->profilesDao().put(p));
    ProxyGroup main;
    main.id = 1;
    main.name = "Proxy";
    main.type = GroupType::Selector;
    // "Auto" is the second group and "DIRECT" a built-in target, while "Gone" names nothing in the
    // profile and serves as the invalid member.
    main.proxies = TextList{"Auto", "DIRECT", "Gone"};
    main.use = TextList{"Subscription"};
    // Position 1 places the provider among the proxies: Auto, Subscription, DIRECT, Gone, with the
    // filter after them. The drag test counts its indexes on this order.
    main.usePosition = IntMap{{"Subscription", 1}};
    main.filter = "(?i)tokyo";
    main.timeout = 3000;
    ProxyGroup autoGroup;
    autoGroup.id = 2;
    autoGroup.name = "Auto";
    autoGroup.type = GroupType::URLTest;
    waitFor(database->proxyGroupsDao().order(kProfile, "a0", main));
    waitFor(database->proxyGroupsDao().order(kProfile, "a1", autoGroup));
    // Targets the group "Auto", so that the rename test can see whether a rule follows its group.
    Rule toAuto = Rule::parse("DOMAIN-SUFFIX,video.example,Auto", 11);
    toAuto.order = "a0";
    waitFor(database->rulesDao().putRule(toAuto, kProfile));

    db::Database* d = database.get();
    cells = std::make_unique<state::Container>(
        std::vector<state::Container::Override>{{&state::databaseProvider, [d]() -> std::any { return d; }}});
    // Two presets: one sharing a part with the group's filter, one empty.
    cells->notifier(state::appSettingProvider).update([](AppSettingProps p) {
      p.filters = {{"Japan", "(?i)tokyo`(?i)jp"}, {"Any", ""}};
      return p;
    });
    clock = std::make_unique<ui::ScopedVirtualClock>();
    // Opened hidden, so the page is built and sized to the window before the first show.
    window.open({.size = {800, 900}, .navigator = false, .theme = ui::Theme::fallback(), .show = false});
    page = new GroupMembersPage(views::AppServices{*cells, &dialogs}, kProfile, 1, window.get());
    page->setGeometry(window->rect());
    window->show();
    // The store's reads come back on the loop.
    for (int turn = 0; turn < 200 && !(page->members() && profileData()); ++turn) {
      // The empty job is a round trip to the store; the event loop then delivers answers and the
      // flush passes them on to the cells. Both the group and the profile's data must arrive,
      // within 200 turns.
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      QCoreApplication::processEvents();
      cells->flush();
    }
    ASSERT_TRUE(page->members()) << "the group never opened";
    ASSERT_TRUE(profileData()) << "the profile's data never loaded";
    (*clock)->pumpUntilIdle();
  }
  void TearDown() override {
    // Page, window, clock, cells, database: each goes before what it was built on.
    delete page;
    window.reset();
    clock.reset();
    cells.reset();
    database.reset();
  }
  bool profileData() { return cells->read(state::customProfileDataProvider(kProfile)).has_value(); }
  // Returns a copy, so a value taken before a change can be compared with one taken after. The
  // page must have its group loaded, which SetUp asserts.
  ProxyGroup edited() { return *page->edited(); }
  // Uses the page's own scope in place of the outer cells, so that a picker or section built with
  // it edits the same unsaved group as the page.
  views::AppServices inner() { return views::AppServices{*page->scope(), &dialogs}; }
};

TEST_F(CustomEditors, RemovingTimeoutClearsItAtOnceWhileTheLeavingRowKeepsItsValue) {
  views::GroupOptionsSection* options = page->options();
  ASSERT_TRUE(options->rowOf(GroupOption::timeout));
  EXPECT_EQ(options->rowOf(GroupOption::timeout)->shownValue(), "3000");

  // Two things happen at different times: the group loses its value in this call, while the row
  // stays in the list until its animation ends.
  options->removeOption(GroupOption::timeout);
  EXPECT_EQ(edited().timeout, std::nullopt) << "the field is cleared at once";
  ASSERT_TRUE(options->rowOf(GroupOption::timeout));
  EXPECT_TRUE(options->isLeaving(GroupOption::timeout));
  (*clock)->pumpFor(150ms);
  // At 150 ms the row is still on its way out, and the cleared field must not blank it.
  EXPECT_EQ(options->rowOf(GroupOption::timeout)->shownValue(), "3000") << "the leaving row shows its last value";

  (*clock)->pumpFor(400ms);
  (*clock)->pumpUntilIdle();
  // 150 ms and 400 ms have been pumped, 550 ms in total, and the clock has gone idle, so the row
  // must have left the list.
  const auto rows = options->displayedRows();
  EXPECT_EQ(std::find(rows.begin(), rows.end(), GroupOption::timeout), rows.end());

  // Added again: the value on add, not the old one.
  options->addOption(GroupOption::timeout);
  // 5000 is the value a newly added timeout starts with; 3000 here would mean that the removed
  // value had been remembered.
  EXPECT_EQ(edited().timeout, 5000);
  EXPECT_EQ(options->rowOf(GroupOption::timeout)->shownValue(), "5000");
}

// Keystrokes as the user types them, through the field's input filters.
void press(QWidget* editor, Qt::Key key, const QString& text = {}) {
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // the result can be read as soon as press returns.
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(editor, &e);
}
void type(QWidget* editor, const QString& text) {
  // The line edit inserts the event's text, so an unknown key code is enough; Backspace goes the
  // other way, with a key and no text.
  for (const QChar c : text) press(editor, Qt::Key_unknown, QString(c));
}

TEST_F(CustomEditors, NumberFieldsTakeTenDigitsAndNothingElse) {
  views::GroupOptionRow* row = page->options()->rowOf(GroupOption::timeout);
  ASSERT_TRUE(row);
  auto* field = dynamic_cast<views::FormRowTextField*>(row->field());
  ASSERT_TRUE(field);
  QLineEdit* editor = field->field()->textField()->lineEdit();
  ASSERT_TRUE(editor);
  // The caret goes behind the last digit, or the four Backspaces below would not delete all of
  // "3000".
  editor->end(false);
  type(editor, "a");
  EXPECT_EQ(row->shownValue(), "3000") << "letters are refused";
  EXPECT_EQ(edited().timeout, 3000);
  for (int i = 0; i < 4; ++i) press(editor, Qt::Key_Backspace);
  EXPECT_EQ(edited().timeout, std::nullopt) << "empty writes null";
  // Clearing the text sets the option to null, just as removing it does, but here the row must
  // remain the same object, or the user would lose the field while typing.
  ASSERT_EQ(page->options()->rowOf(GroupOption::timeout), row) << "the row stays";
  // Ten digits need more than 32 bits; an eleventh is refused.
  type(editor, "9999999999");
  // 9999999999 is above 4294967295, the largest unsigned 32-bit number, so a narrower type on the
  // way would change it.
  EXPECT_EQ(edited().timeout, 9999999999LL);
  type(editor, "1");
  EXPECT_EQ(row->shownValue(), "9999999999");
  EXPECT_EQ(edited().timeout, 9999999999LL);
  EXPECT_EQ(editor->cursorPosition(), 10) << "the rebuilds keep the caret";
  editor->selectAll();
  press(editor, Qt::Key_Backspace);
  type(editor, "0");
  // Zero must not be folded into null: an emptied field means no timeout is set, while "0" is
  // stored as 0.
  EXPECT_EQ(edited().timeout, 0) << "zero is a value";
}

TEST_F(CustomEditors, TickingThenUntickingEveryPickerEntryRestoresTheGroup) {
  const ProxyGroup opened = edited();
  views::MemberPicker picker(inner(), views::groupMembersHost(), kProfile);
  // Collected once up front, so that both passes toggle the same members in the same order.
  std::vector<Member> offered;
  for (const auto& c : picker.categories())
    for (const auto& e : c.entries) offered.push_back(e.member());
  // The group itself and what it holds are never offered.
  for (const Member& m : offered) {
    EXPECT_NE(m, (Member{MemberKind::proxy, "Proxy"}));
    EXPECT_NE(m, (Member{MemberKind::proxy, "Auto"}));
    EXPECT_NE(m, (Member{MemberKind::provider, "Subscription"}));
  }
  // Five basic targets, the providers switch, "Local file", and the two
  // presets in each filter.
  ASSERT_EQ(offered.size(), 11u);
  EXPECT_TRUE(picker.offersSearch());

  for (const Member& m : offered) picker.toggle(m);
  EXPECT_NE(edited(), opened);
  const auto all = GroupMembers::membersOf(edited());
  EXPECT_NE(std::find(all.begin(), all.end(), Member{MemberKind::provider, "Local file"}), all.end());
  // The preset's part already in the filter is not added twice.
  EXPECT_EQ(edited().filter, "(?i)tokyo`(?i)jp");
  // Unticks in the same order as the ticks, not in reverse, so undoing one entry may not depend on
  // it being the latest. The filter has to return to "(?i)tokyo": the part it shared with the
  // preset was there before and stays.
  for (const Member& m : offered) picker.toggle(m);
  EXPECT_TRUE(picker.selection().empty());
  EXPECT_EQ(edited(), opened);
}

TEST_F(CustomEditors, ADragWhileARowLeavesWritesNoLeavingMember) {
  views::MembersSection* members = page->members();
  const groups::MemberList before = members->entries();
  ASSERT_EQ(before.size(), 5u);  // Auto, Subscription, DIRECT, Gone, the filter
  // The member leaves the edited group while its row still fills index 2, so for now the shown
  // list is longer than the written one.
  members->remove({MemberKind::proxy, "DIRECT"});
  EXPECT_TRUE(members->isLeaving({MemberKind::proxy, "DIRECT"}));
  ASSERT_EQ(members->entries().size(), 5u) << "the leaving row stays in place";

  // "Gone" (index 3) moves to the top while DIRECT is still leaving.
  members->reorder(3, 0);
  const groups::MemberList written = GroupMembers::membersOf(edited());
  EXPECT_EQ(written, (groups::MemberList{{MemberKind::proxy, "Gone"},
                                         {MemberKind::proxy, "Auto"},
                                         {MemberKind::provider, "Subscription"},
                                         {MemberKind::filter, "(?i)tokyo"}}));
  (*clock)->pumpFor(400ms);
  (*clock)->pumpUntilIdle();
  // Once the animation is over, the shown list and the written one agree again, at four entries.
  EXPECT_EQ(members->entries(), written);
}

// A section's rows stand in its owner's list, which may outlast it.
TEST_F(CustomEditors, TheRowsOfAMembersSectionThatWentChangeNothing) {
  // The section is held apart from its rows, so the test can destroy it while the rows remain.
  auto section = views::proxyGroupMembersSliver(inner(), page);
  // Finds a row's first entry button by type, or null if it has none.
  auto removeIn = [](QWidget* row) -> QWidget* {
    for (QWidget* w : row->findChildren<QWidget*>())
      if (dynamic_cast<views::EntryButton*>(w)) return w;
    return nullptr;
  };
  // The caller owns what buildItem and addRow return. These pointers also delete the rows at the
  // end of the test, while the window they were moved to still exists.
  std::unique_ptr<QWidget> first(section->buildItem(0)), second(section->buildItem(1));
  std::unique_ptr<QWidget> add(section->addRow());
  int top = 0;
  for (QWidget* row : {first.get(), second.get(), add.get()}) {
    row->setParent(window.get());
    // Tops at 0, 80 and 160 with a height of 56 leave gaps of 24, and raise() puts the rows above
    // the page, so that a tap lands on the intended one.
    row->setGeometry(0, top, 400, 56);
    row->raise();
    row->show();
    top += 80;
  }
  // While the section lives, a row's remove takes its member out.
  const std::size_t before = GroupMembers::membersOf(edited()).size();
  // A control case: it proves that the button works, so the unchanged list further down is due to
  // the missing section and not to a tap that missed.
  testing_support::tapCentre(removeIn(second.get()));
  const groups::MemberList kept = GroupMembers::membersOf(edited());
  ASSERT_EQ(kept.size(), before - 1);

  // From here the rows' callbacks have no section behind them; tapping must neither reach into it
  // nor change the group.
  section.reset();
  testing_support::tapCentre(removeIn(first.get()));
  testing_support::tapCentre(add.get());
  (*clock)->pumpUntilIdle();
  EXPECT_EQ(GroupMembers::membersOf(edited()), kept);
}

TEST_F(CustomEditors, AMemberTheProfileLacksShowsItsErrorAndTheGroupStillSaves) {
  views::MembersSection* members = page->members();
  // No group of the profile and no built-in target has this name, so the look is invalid and
  // carries the message for the row.
  const auto gone = members->lookOf({MemberKind::proxy, "Gone"});
  EXPECT_FALSE(gone.valid);
  EXPECT_EQ(gone.invalidMessage, "Gone is an invalid proxy");
  EXPECT_TRUE(members->lookOf({MemberKind::proxy, "DIRECT"}).valid);
  // For a member that is itself a group, the subtitle shows that group's type.
  EXPECT_EQ(members->lookOf({MemberKind::proxy, "Auto"}).subtitle, "url-test");
  EXPECT_TRUE(members->lookOf({MemberKind::provider, "Subscription"}).valid);
  // "Nowhere" is not in the group either: lookOf judges whatever member it is given, not only the
  // listed ones.
  EXPECT_FALSE(members->lookOf({MemberKind::provider, "Nowhere"}).valid);

  ProxyGroup g = edited();
  g.interval = 60;
  // The invalid "Gone" is still in the group here; put accepts it, so a missing member is shown as
  // an error but does not block saving.
  EXPECT_TRUE(waitFor(cells->notifier(state::proxyGroupsProvider(kProfile)).put(g)));
  const auto stored = waitFor(database->proxyGroupsDao().query(kProfile).get());
  // Still two groups: put replaced the stored one and did not add another.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].proxies, (TextList{"Auto", "DIRECT", "Gone"}));
  EXPECT_EQ(stored[0].interval, 60);
}

TEST_F(CustomEditors, PuttingAGroupRefusesATakenNameAndCarriesARenameThroughTheProfile) {
  auto& groups = cells->notifier(state::proxyGroupsProvider(kProfile));
  std::vector<ProxyGroup> before = waitFor(database->proxyGroupsDao().query(kProfile).get());
  ASSERT_EQ(before.size(), 2u);
  // The query follows the order keys, "a0" for Proxy and "a1" for Auto, so index 1 is Auto.
  ProxyGroup autoGroup = before[1];
  autoGroup.name = "Proxy";
  // "Proxy" is the other group's name. The refusal comes back as false, not as an exception, and
  // the full comparison below shows that neither group changed.
  EXPECT_FALSE(waitFor(groups.put(autoGroup)));
  EXPECT_EQ(waitFor(database->proxyGroupsDao().query(kProfile).get()), before) << "nothing is written";

  autoGroup.name = "Best";
  EXPECT_TRUE(waitFor(groups.put(autoGroup)));
  const auto after = waitFor(database->proxyGroupsDao().query(kProfile).get());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].name, "Best");
  // Groups and rules refer to a group by name, so a rename has to rewrite these references or they
  // would point at nothing.
  EXPECT_EQ(after[0].proxies, (TextList{"Best", "DIRECT", "Gone"})) << "the other group's member follows";
  const auto rules = waitFor(database->rulesDao().queryProfileRules(kProfile).get());
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].ruleTarget, "Best") << "and so does the rule's target";
}

TEST_F(CustomEditors, TheRulesQuickEditChecksTheWholeTextBeforeItWritesAndCopiesGoBelowTheirSource) {
  auto* view = new CustomRulesView(views::AppServices{*cells, &dialogs}, kProfile, window.get());
  // Queries the store anew at each call, so the checks see what was written and not what the view
  // holds.
  auto stored = [&] { return waitFor(database->rulesDao().queryProfileRules(kProfile).get()); };
  for (int turn = 0; turn < 200 && !cells->read(state::profileRulesProvider(kProfile)).data; ++turn) {
    waitFor(database->handle().run([](db::Connection&) { return 0; }));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(cells->read(state::profileRulesProvider(kProfile)).data);
  EXPECT_EQ(view->issueOf(stored()[0]), std::nullopt) << "its target is a group of the profile";
  EXPECT_TRUE(view->issueOf(Rule::parse("DOMAIN,a.com,Nowhere")));

  // Blank lines and the comment count towards the number: NOPE stands on the seventh line although
  // it is only the fourth rule.
  const QString bad = "- DOMAIN,a.com,DIRECT\n- DOMAIN,b.com\n\n# c\n- MATCH,DIRECT\n\n- NOPE,x,DIRECT\n";
  try {
    waitFor(view->applyQuickEdit(bad));
    // Reached only if nothing was thrown; without it the test would pass when the bad text is
    // accepted.
    ADD_FAILURE() << "a bad text was applied";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Line 7: The rule must start with a supported type, such as DOMAIN,example.com,DIRECT");
  }
  // The seeded rule is still the only one, even though valid lines came before the bad one: the
  // text is applied whole or not at all.
  ASSERT_EQ(stored().size(), 1u) << "nothing is written";

  // Applying replaces the list: the seeded rule for Auto disappears, and three lines leave two
  // rules.
  waitFor(view->applyQuickEdit("- DOMAIN,a.com,DIRECT\n- SUB-RULE,(NETWORK,tcp),sub\n- MATCH,Proxy\n"));
  auto rules = stored();
  ASSERT_EQ(rules.size(), 2u) << "the SUB-RULE line is dropped";
  EXPECT_EQ(rules[0].rawValue(), "DOMAIN,a.com,DIRECT");
  EXPECT_EQ(rules[1].rawValue(), "MATCH,Proxy");

  view->duplicate({rules[0].id});
  // The result of duplicate is not waited for, so a round trip to the store comes before the list
  // is read again.
  waitFor(database->handle().run([](db::Connection&) { return 0; }));
  rules = stored();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[1].rawValue(), "DOMAIN,a.com,DIRECT") << "the copy sits right below its source";
  // The copy has the same text as its source but needs an id of its own, or the two could not be
  // edited apart.
  EXPECT_NE(rules[1].id, rules[0].id);
  EXPECT_EQ(rules[2].rawValue(), "MATCH,Proxy");
  // Deleted here because the view was built on cells that TearDown releases.
  delete view;
}

TEST_F(CustomEditors, TheRuleEditorRefusesWithItsReasonAndStoresANewRuleFirst) {
  // No rule is passed in, so the editor starts a new one; the title and the default target below
  // follow from that.
  auto* host = new RuleEditorHost(views::AppServices{*cells, &dialogs}, kProfile, std::nullopt, window.get());
  host->setGeometry(window->rect());
  host->show();
  for (int turn = 0; turn < 200 && !cells->read(state::profileRulesProvider(kProfile)).data; ++turn) {
    waitFor(database->handle().run([](db::Connection&) { return 0; }));
    QCoreApplication::processEvents();
  }
  RuleEditorPage* page = host->page();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->page()->args().title, "Add rule");
  EXPECT_EQ(page->rule().ruleTarget, "DIRECT");
  // saveRule answers with the reason for a refusal, and with nullopt when the rule was saved.
  EXPECT_EQ(waitFor(page->saveRule()), std::optional<QString>("Content cannot be empty"));

  // A payload error marks the content row and is the reason.
  page->setType(RuleAction::DSCP);
  page->content().setText("64");
  QLineEdit* editor = page->contentRow()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  editor->end(false);
  // "64" becomes "6" and then "64" again: the text ends up the same, but it now came through the
  // keyboard path, as from a user.
  press(editor, Qt::Key_Backspace);
  type(editor, "4");
  EXPECT_EQ(page->rule().content, "64");
  EXPECT_TRUE(page->contentRow()->invalid());
  // 63 is the highest mark allowed, so 64 is the smallest value that is refused.
  EXPECT_EQ(waitFor(page->saveRule()), std::optional<QString>("A DSCP mark cannot exceed 63"));

  // MATCH keeps the stale content and saves; the target names nothing the
  // profile has, which marks the row but does not refuse.
  page->setType(RuleAction::MATCH);
  page->setTarget("Nowhere");
  EXPECT_TRUE(page->targetRow()->invalid());
  // The "64" left over from DSCP is not checked for MATCH, and an unknown target only marks its
  // row, so nothing refuses the save.
  EXPECT_EQ(waitFor(page->saveRule()), std::nullopt);
  for (int turn = 0; turn < 5; ++turn) waitFor(database->handle().run([](db::Connection&) { return 0; }));
  const auto rules = waitFor(database->rulesDao().queryProfileRules(kProfile).get());
  ASSERT_EQ(rules.size(), 2u);
  // The seeded rule was alone in the list, so index 0 shows that the new one was placed ahead of
  // it.
  EXPECT_EQ(rules[0].ruleAction, RuleAction::MATCH) << "a new rule goes first";
  EXPECT_NE(rules[0].id, -1);
  delete host;
}

// The toolkit's views carry no meta-object of their own: found by type.
std::vector<ui::Switch*> switchesIn(QWidget* root) {
  // The order is that of findChildren, and the caller relies on it when it takes index 0 as the
  // don't-resolve switch.
  std::vector<ui::Switch*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<ui::Switch*>(w)) out.push_back(s);
  return out;
}

TEST_F(CustomEditors, MatchingTheSourceIpHoldsDontResolveOn) {
  auto* host = new RuleEditorHost(views::AppServices{*cells, &dialogs}, kProfile, std::nullopt, window.get());
  RuleEditorPage* page = host->page();
  page->setType(RuleAction::IP_CIDR);
  // Matching the source forces the first switch on and locks it. Only the display changes: the
  // rule's noResolve stays false, so turning the source off brings the old state back.
  page->setSrc(true);
  auto switches = switchesIn(page->page());
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_TRUE(switches[0]->value()) << "shown on while the source IP is matched";
  EXPECT_FALSE(switches[0]->switchEnabled());
  EXPECT_FALSE(page->rule().noResolve) << "the stored value stays";
  page->setSrc(false);
  // Collected afresh after the change, so the checks do not rest on pointers taken from the page's
  // earlier state.
  switches = switchesIn(page->page());
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_FALSE(switches[0]->value());
  EXPECT_TRUE(switches[0]->switchEnabled());
  // Another type hides the switches but keeps the value.
  page->setNoResolve(true);
  page->setType(RuleAction::DOMAIN);
  EXPECT_TRUE(switchesIn(page->page()).empty());
  // The value outlives the hidden switch, so a change of type does not discard what the user had
  // set.
  EXPECT_TRUE(page->rule().noResolve);
  delete host;
}

}  // namespace
}  // namespace quorvex::pages
