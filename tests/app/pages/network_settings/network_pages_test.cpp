// The four pages on the virtual clock: which rows show, what a dialog's
// answer stores, and what bad input is refused with.
#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/settings/filters_page.h"
#include "app/pages/settings/network_page.h"
#include "app/pages/settings/on_demand_page.h"
#include "app/pages/settings/user_agents_page.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/error_banner.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/views/forms/form_page.h"
#include "app/views/list_item.h"
#include "app/views/scaffold.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <deque>

namespace quorvex::pages {
namespace {

// Gives the expected texts from the same source as the pages, so most checks here do not depend on
// the wording.
const AppLocalizations& en() { return currentAppLocalizations(); }

// Runs the pages on a container without a core. Dialog answers come from the test, and settle()
// lets pending work and rebuilds finish before a result is read.
class NetworkPages : public testing_support::ScreenTest {
 protected:
  testing_support::ScreenHostOptions hostOptions() const override { return {.navigator = false}; }
  views::AppServices services() { return views::AppServices{cells, &*dialogs}; }
  // Answers the page's input dialogs in turn and keeps what they were shown.
  TextAsker answering() {
    // Takes one answer per dialog, in order. An empty queue answers nullopt, the same as a
    // dismissed dialog. It never calls the validator in the arguments, so bad answers reach the
    // page and its own check after the dialog is tested too.
    return [this](QWidget*, ui::InputDialogArgs args) {
      asked.push_back(args);
      std::optional<QString> a;
      if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
      }
      return Task<std::optional<QString>>::fromValue(a);
    };
  }
  // Returns a copy of the current state, so it has to be called again after each change.
  PatchDirarConfig patch() { return cells.read(state::patchDirarConfigProvider); }

  state::Container cells;
  testing_support::ScopedDialogs dialogs;
  std::deque<std::optional<QString>> answers;
  std::vector<ui::InputDialogArgs> asked;
};

// ---- network ----

TEST_F(NetworkPages, TheInterfaceNameRowComesAndGoesWithTheCustomMode) {
  auto* page = place(new NetworkListView(services()));
  using R = NetworkOptionRow;
  EXPECT_EQ(page->options()->rows(), (std::vector<R>{R::tun, R::stack, R::interfaceMode}));
  auto& patchCell = cells.notifier(state::patchDirarConfigProvider);
  // Mode and name are changed in one update, so the row appears with its value already in place.
  patchCell.update([](PatchDirarConfig c) {
    c.interfaceNameMode = InterfaceNameMode::custom;
    c.interfaceName = "eth0";
    return c;
  });
  // The rows follow the stored mode only after the page has reacted to the change.
  settle();
  EXPECT_EQ(page->options()->rows(), (std::vector<R>{R::tun, R::stack, R::interfaceMode, R::interfaceName}));
  auto* name = dynamic_cast<views::ConfigTextItem*>(page->options()->rowWidget(R::interfaceName));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->value(), "eth0");
  // The blanks are cut off before the name is stored.
  name->handleResult(QStringLiteral("  wlan0 "));
  EXPECT_EQ(patch().interfaceName, "wlan0");
  // The row's action can be one of several kinds, and get_if returns null for any other than an
  // input. The validator tested here is the one the row gives its input dialog.
  const auto* input = std::get_if<views::ListItem::InputAction>(&name->item()->action());
  ASSERT_TRUE(input && input->validator);
  EXPECT_EQ(input->validator("   "), QStringLiteral("Interface name cannot be empty"));
  EXPECT_EQ(input->maxLength, 64);
  patchCell.update([](PatchDirarConfig c) {
    c.interfaceNameMode = InterfaceNameMode::follow;
    return c;
  });
  settle();
  EXPECT_EQ(page->options()->rows().size(), 3u);
  // A row that is not shown has no widget, so code that asks for one must expect null.
  EXPECT_EQ(page->options()->rowWidget(R::interfaceName), nullptr);
  EXPECT_EQ(patch().interfaceName, "wlan0");  // kept while hidden
}

TEST_F(NetworkPages, KeepAliveRowsCheckTheRangeResetAndStore64BitValues) {
  auto* page = place(new NetworkListView(services()));
  views::ConfigNumberItem* idle = page->keepAliveIdle();
  const auto* input = std::get_if<views::ListItem::InputAction>(&idle->item()->action());
  ASSERT_TRUE(input && input->validator);
  // One more than the highest value allowed. A text that is no number gets the other message,
  // below.
  EXPECT_EQ(input->validator("4294967296"), en().numberRangeTip("TCP keep-alive idle", "0", "4294967295"));
  EXPECT_EQ(input->validator("abc"), en().numberTip("TCP keep-alive idle"));
  EXPECT_EQ(input->resetValue, QStringLiteral("15"));
  EXPECT_EQ(input->suffixText, QStringLiteral("seconds"));
  idle->handleResult(QStringLiteral(" 40 "));
  EXPECT_EQ(patch().keepAliveIdle, 40);
  // The highest value allowed does not fit a signed 32-bit integer, so this also shows that it is
  // stored without being cut.
  idle->handleResult(QStringLiteral("4294967295"));
  EXPECT_EQ(patch().keepAliveIdle, 4294967295LL);
  // The validator is not involved here: handleResult refuses the value on its own, and the last
  // good one stays.
  idle->handleResult(QStringLiteral("4294967296"));  // never past the range
  EXPECT_EQ(patch().keepAliveIdle, 4294967295LL);
  // No result means that the dialog was dismissed, which must not reset the stored value.
  idle->handleResult(std::nullopt);
  EXPECT_EQ(patch().keepAliveIdle, 4294967295LL);
  const auto* interval = std::get_if<views::ListItem::InputAction>(&page->keepAliveInterval()->item()->action());
  ASSERT_TRUE(interval);
  EXPECT_EQ(interval->resetValue, QStringLiteral("30"));
}

TEST_F(NetworkPages, ABypassListEqualInOrderWritesNothing) {
  auto* page = place(new NetworkListView(services()));
  // Copied on purpose, because the last check compares the changed setting with the old order.
  const TextList before = cells.read(state::networkSettingProvider).bypassDomain;
  ASSERT_EQ(before.size(), 17u);
  QStringList same;
  for (const auto& s : before) same << QString::fromStdString(s);
  int writes = 0;
  // Counts the changes that reach listeners, which shows a needless write even when the stored
  // value would look the same.
  auto sub = cells.listen(state::networkSettingProvider, [&](const auto*, const auto&) { ++writes; });
  page->bypassDomains()->handleResult(QVariant(same));
  EXPECT_EQ(writes, 0);
  // The same entries with the first two exchanged. Order is part of the comparison, so this counts
  // as a change and is written once.
  same.swapItemsAt(0, 1);
  page->bypassDomains()->handleResult(QVariant(same));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(cells.read(state::networkSettingProvider).bypassDomain[0], before[1]);
}

// ---- on demand ----

TEST_F(NetworkPages, EditingTheFirstOfThreeSsidsMovesItToTheEnd) {
  cells.notifier(state::excludeSSIDsProvider).setValue(TextList{"a", "b", "c"});
  auto* page = place(new OnDemandView(services()));
  page->setAsker(answering());
  answers = {QStringLiteral("d")};
  // With nothing selected, a tap opens the edit dialog for this row.
  page->tapRow("a");
  settle();
  // Ends the test if no dialog was shown, since asked[0] below needs one.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, QStringLiteral("Edit SSID"));
  EXPECT_EQ(asked[0].value, QStringLiteral("a"));
  EXPECT_EQ(asked[0].maxLength, 32);
  // The edited "a" is removed and "d" is added at the end, so the other two move up.
  EXPECT_EQ(page->ssids(), (TextList{"b", "c", "d"}));
}

TEST_F(NetworkPages, AnSsidOfSpacesIsRefusedAndBlanksAroundANameAreKept) {
  cells.notifier(state::excludeSSIDsProvider).setValue(TextList{"home"});
  auto* page = place(new OnDemandView(services()));
  // The arguments are taken without opening a dialog, and nullopt stands for adding, so no
  // existing name is exempt from the duplicate check.
  const auto check = page->inputArgs(std::nullopt).validator;
  ASSERT_TRUE(check);
  EXPECT_EQ(check("   "), en().emptyTip("SSID"));
  EXPECT_EQ(check("home"), en().existsTip("SSID"));
  page->setAsker(answering());
  // The first answer would be stopped by a real dialog. Here it gets through to the page, which
  // has to drop it by itself.
  answers = {QStringLiteral("   "), QStringLiteral(" home ")};
  // The two calls take the two answers in order, so only the second one adds a name.
  detach(page->handleAddOrUpdate(std::nullopt));
  detach(page->handleAddOrUpdate(std::nullopt));
  settle();
  // " home " is stored next to "home": blanks make it a different network, and they are not
  // trimmed away.
  EXPECT_EQ(page->ssids(), (TextList{"home", " home "}));
}

TEST_F(NetworkPages, SelectingSwapsTheHeaderActionsAndDeleteEmptiesTheSelection) {
  cells.notifier(state::excludeSSIDsProvider).setValue(TextList{"a", "b", "c"});
  auto* page = place(new OnDemandView(services()));
  EXPECT_EQ(page->headerActions(), (std::vector<QString>{"Add"}));
  // The first selected row switches the page into selecting, which changes both what a tap does
  // and which header actions are shown.
  page->toggle("a");
  page->tapRow("c");  // selecting: a tap toggles instead of editing
  settle();
  EXPECT_EQ(page->selection(), (std::set<std::string>{"a", "c"}));
  EXPECT_EQ(page->headerActions(), (std::vector<QString>{"Delete", "Select all"}));
  // Two of three are selected, so this selects the rest. Called again with all three selected, it
  // clears them.
  page->handleSelectAll();
  EXPECT_EQ(page->selection().size(), 3u);
  page->handleSelectAll();
  EXPECT_TRUE(page->selection().empty());
  page->toggle("b");
  // Deletes what is selected and then empties the selection, so no deleted name stays in it.
  page->handleDelete();
  settle();
  EXPECT_EQ(page->ssids(), (TextList{"a", "c"}));
  EXPECT_TRUE(page->selection().empty());
  // A fresh page starts with nothing selected.
  page->toggle("a");
  auto* other = place(new OnDemandView(services()));
  // Each page has a tag of its own for its selection, so "a" selected on the first page does not
  // show up on the second.
  EXPECT_NE(other->selectionTag(), page->selectionTag());
  EXPECT_TRUE(other->selection().empty());
}

TEST_F(NetworkPages, ADeniedPermissionOffersTheSettingsAndGrantedDoesNothing) {
  auto* page = place(new OnDemandView(services()));
  int opened = 0;
  // Takes the place of opening the system settings, so the test only counts the request.
  page->setSettingsOpener([&] { ++opened; });
  cells.notifier(state::locationPermissionsProvider).setValue(WifiSsidPermission::permanentlyDenied);
  // Set before the call: the recorded dialog then answers that the user agreed, and the page goes
  // on to open the settings.
  dialogs->messageAnswer = true;
  detach(page->handleRequestLocationPermission());
  settle();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].options.title, QStringLiteral("Location permission required"));
  EXPECT_EQ(opened, 1);
  // Once the permission is granted, the same call shows no message and opens nothing, so both
  // counts below stay at one.
  cells.notifier(state::locationPermissionsProvider).setValue(WifiSsidPermission::granted);
  settle();
  EXPECT_TRUE(page->granted());
  detach(page->handleRequestLocationPermission());
  settle();
  EXPECT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(opened, 1);
}

// ---- user agents ----

TEST_F(NetworkPages, AFreshInstallationShowsDefaultCheckedAndTheTwoEntries) {
  auto* page = place(new UserAgentsView(services()));
  EXPECT_EQ(page->entries(), (std::vector<std::string>{"dirar-verge/v2.4.2", "DirarforWindows/0.19.23"}));
  // No choice is stored, which the page shows as the default entry and not as one of the two in
  // the list.
  EXPECT_EQ(page->selected(), std::nullopt);
  EXPECT_TRUE(page->scaffold()->args().sortable);
  page->select(std::string("DirarforWindows/0.19.23"));
  // The choice goes into the core's configuration, while the list of entries belongs to the app
  // settings.
  EXPECT_EQ(patch().globalUa, std::optional<std::string>("DirarforWindows/0.19.23"));
}

TEST_F(NetworkPages, EveryEntryRowKeepsItsEditButtonInsideTheSortableRow) {
  auto* page = place(new UserAgentsView(services()));
  // The two entries have the rows 1 and 2, so the row at 0 is left out of the check.
  for (std::size_t item : {1u, 2u}) {
    QWidget* row = page->list()->rowFor(item);
    ASSERT_TRUE(row);
    int shown = 0;
    for (QWidget* w : row->findChildren<QWidget*>()) {
      auto* b = dynamic_cast<ui::IconButton*>(w);
      // A button can exist and still have no room in its row, so its width is checked along with
      // its visibility.
      if (b && b->isVisible() && b->width() > 0) ++shown;
    }
    // Exactly one: a missing button fails, and so does a second one.
    EXPECT_EQ(shown, 1) << item;
  }
}

TEST_F(NetworkPages, AUserAgentPastedWithANewlineIsRefusedAndNothingIsStored) {
  auto* page = place(new UserAgentsView(services()));
  const auto args = page->inputArgs(std::nullopt);
  ASSERT_TRUE(args.validator);
  EXPECT_EQ(args.maxLength, 512);
  EXPECT_EQ(args.validator("curl/8\nX-Evil: 1"), en().controlCharactersTip("User-Agent"));
  // The blanks are trimmed before the comparison, so a padded copy of an entry still counts as a
  // duplicate.
  EXPECT_EQ(args.validator(" dirar-verge/v2.4.2 "), en().existsTip("User-Agent"));
  page->setAsker(answering());
  // The first answer holds a line break inside the text and has to be refused after the dialog.
  // The second shows that an accepted text is stored trimmed.
  answers = {QStringLiteral("curl/8\nX-Evil: 1"), QStringLiteral("  curl/8.4  ")};
  detach(page->handleAdd());
  detach(page->handleAdd());
  settle();
  EXPECT_EQ(cells.read(state::appSettingProvider).userAgents,
            (TextList{"dirar-verge/v2.4.2", "DirarforWindows/0.19.23", "curl/8.4"}));
}

TEST_F(NetworkPages, DeletingTheChosenEntryClearsTheChoiceAndEditingMovesIt) {
  cells.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    // The stored list repeats "a" and lacks the chosen "z", so the page shows a, b, z: the repeat
    // is dropped and the choice is appended.
    p.userAgents = {"a", "b", "a"};
    return p;
  });
  cells.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig c) {
    c.globalUa = "z";
    return c;
  });
  auto* page = place(new UserAgentsView(services()));
  EXPECT_EQ(page->entries(), (std::vector<std::string>{"a", "b", "z"}));
  page->setAsker(answering());
  answers = {QStringLiteral("y")};
  // Edits an entry that is shown but not in the stored list. The page writes back what it shows
  // with "z" replaced, so the stored list becomes a, b, y, loses its repeat, and the choice moves
  // to "y".
  detach(page->handleEdit("z"));
  settle();
  EXPECT_EQ(cells.read(state::appSettingProvider).userAgents, (TextList{"a", "b", "y"}));
  EXPECT_EQ(page->selected(), std::optional<std::string>("y"));
  // Deleting asks first, and this answer agrees. The chosen entry goes, and the choice goes with
  // it.
  dialogs->messageAnswer = true;
  detach(page->handleDelete("y"));
  settle();
  EXPECT_EQ(dialogs->messages.back().body, en().deleteTip("User-Agent"));
  EXPECT_EQ(cells.read(state::appSettingProvider).userAgents, (TextList{"a", "b"}));
  EXPECT_EQ(page->selected(), std::nullopt);
  // With the question declined, the list has to stay as it was.
  dialogs->messageAnswer = false;
  detach(page->handleDelete("a"));
  settle();
  EXPECT_EQ(cells.read(state::appSettingProvider).userAgents, (TextList{"a", "b"}));
}

// ---- filters ----

TEST_F(NetworkPages, TheFiltersPageShowsTheElevenPresetsAndSavesTheFormsFilter) {
  auto* page = place(new FiltersView(services()));
  EXPECT_EQ(page->editor()->visible().size(), 11u);
  FilterFormArgs seen;
  // Answers at once with a finished filter in place of a real form, and keeps the arguments the
  // page passed.
  page->setFormOpener([&](QWidget*, FilterFormArgs args) {
    seen = args;
    return Task<std::optional<Filter>>::fromValue(Filter{"Mine", "(?i)mine"});
  });
  // A copy, because the edit below replaces this element of the list.
  const Filter first = page->filters().front();
  detach(page->handleAddOrUpdate(first));
  settle();
  // The label of the edited filter is not among the taken ones, so it can be kept. That leaves 10
  // of the 11.
  EXPECT_EQ(seen.takenLabels.count(first.label), 0u);
  EXPECT_EQ(seen.takenLabels.size(), 10u);
  // The edited filter keeps its place at the front, and the count stays at 11.
  EXPECT_EQ(page->filters().front(), (Filter{"Mine", "(?i)mine"}));
  EXPECT_EQ(page->editor()->visible().size(), 11u);
  // Filters are deleted by label, so the one just renamed is found under its new name.
  page->handleDelete({"Mine"});
  settle();
  EXPECT_EQ(page->editor()->visible().size(), 10u);
}

TEST_F(NetworkPages, TheFilterFormSendsOneCheckPerSubmitAndShowsTheCoresText) {
  // The test holds the answer back, so the form stays in its waiting state for as long as the
  // checks below need.
  Completer<std::optional<QString>> answer;
  int checks = 0;
  FilterFormArgs args;
  args.takenLabels = {"HK"};
  args.checkRegex = [&](std::string) {
    ++checks;
    return answer.task();
  };
  std::optional<Filter> done;
  auto* form = place(new FilterForm(args, [&](const Filter& f) { done = f; }));
  // The form's own checks come first. An empty label ends the submit there, so the core is not
  // asked and the count stays at 0.
  form->submit();  // empty label
  EXPECT_TRUE(form->showsIssues());
  EXPECT_EQ(form->page()->banner()->message(), QStringLiteral("Label cannot be empty"));
  EXPECT_TRUE(form->labelRow()->invalid());
  EXPECT_EQ(checks, 0);
  // Both texts are padded, and neither counts as empty or as a duplicate of "HK", so the submit
  // goes on to the core's check.
  form->labelController().setText(QStringLiteral(" JP "));
  form->regexController().setText(QStringLiteral(" (jp "));
  form->submit();
  form->submit();  // pressed twice: one check
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(form->submitting());
  // A text as the answer means that the regex was refused, so the callback must not run and the
  // text appears in the banner.
  answer.complete(std::optional<QString>(QStringLiteral("missing closing parenthesis")));
  settle();
  EXPECT_FALSE(done);
  EXPECT_EQ(form->page()->banner()->message(), QStringLiteral("missing closing parenthesis"));
  EXPECT_TRUE(form->regexRow()->invalid());
  auto* field = dynamic_cast<views::FormRowTextField*>(form->regexRow()->trailing());
  ASSERT_TRUE(field);
  // A real key event, sent to the editor in the way that a user's typing arrives.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral(")"));
  QApplication::sendEvent(field->field()->textField()->editor(), &press);  // typing clears the core's error
  EXPECT_EQ(form->issue(), std::nullopt);
  EXPECT_FALSE(form->regexRow()->invalid());
  // The first check is over, so a new submit is accepted and asks again. Only the count matters
  // here, not the second answer.
  form->submit();
  EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace quorvex::pages
