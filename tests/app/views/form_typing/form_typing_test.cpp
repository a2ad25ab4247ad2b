// Typing into forms as a user does: the pointer moves onto a field, presses,
// and keys follow. A field that turns invalid or valid while typed into keeps
// the keyboard focus and the text; the dialogs say why they refuse.
#include "app/pages/settings/filters_page.h"
#include "app/pages/settings/port_form.h"

#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/scaffold.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/form_page.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using testing_support::findViews;
using testing_support::tapCentre;

class FormTyping : public testing_support::ScreenTest {
 protected:
  // The window is activated because QApplication::focusWidget() returns null while no window of
  // the application is active, and these tests compare it again and again.
  testing_support::ScreenHostOptions hostOptions() const override { return {.size = {1000, 800}, .activate = true}; }
  // The text button labelled `label`, shown.
  QWidget* button(const QString& label) {
    // The label is held by a text view inside the button, so the search goes two levels deep.
    // Hidden buttons are passed over; the first visible match wins, and null means there is none.
    for (auto* b : findViews<ui::TextButton>(host.get()))
      for (auto* t : findViews<ui::EmojiText>(b))
        if (t->selectableText() == label && b->isVisible()) return b;
    return nullptr;
  }
  views::AppServices services() { return views::AppServices{cells, &*dialogs}; }

  testing_support::ScopedDialogs dialogs;
  state::Container cells;
};

// Settling after each key lets the form validate and rebuild between keystrokes. A rebuild that
// replaced the editor would lose the focus in the middle of the number.
TEST_F(FormTyping, APortTypedOverTheMixedPortKeepsTheFocusAndEveryKey) {
  auto shown = showPortForm(home, services());
  settle();
  auto forms = findViews<PortForm>(host.get());
  ASSERT_EQ(forms.size(), 1u);
  PortForm* form = forms.front();
  auto* mixed = dynamic_cast<views::FormRowTextField*>(form->row(0)->trailing());
  ASSERT_TRUE(mixed);
  QLineEdit* edit = mixed->field()->textField()->lineEdit();
  ASSERT_TRUE(edit);
  tapCentre(edit);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // With the old text selected the first key replaces it, so after i + 1 keys the field holds just
  // the first i + 1 typed characters.
  edit->selectAll();
  // "2", "27" and "278" are below 1024; "2789" and "27894" are ports.
  const QString typed = QStringLiteral("27894");
  for (int i = 0; i < typed.size(); ++i) {
    QTest::keyClick(edit, typed[i].toLatin1());
    settle();
    ASSERT_EQ(QApplication::focusWidget(), edit) << "after " << i + 1 << " keys";
    EXPECT_EQ(form->texts()[0], typed.left(i + 1));
    // The first three prefixes are invalid and the fourth is valid: 278 is refused, 2789 passes,
    // and the row must change its look at that very key.
    EXPECT_EQ(form->row(0)->invalid(), i + 1 < 4);
  }
  EXPECT_EQ(form->page()->args().errorMessage, std::nullopt);
  // BackSpace turns it invalid again and stays.
  QTest::keyClick(edit, Qt::Key_Backspace);
  // The second of two BackSpaces: 27894 becomes 2789, still a port, and then 278, which is not.
  QTest::keyClick(edit, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(form->texts()[0], QStringLiteral("278"));
  EXPECT_TRUE(form->row(0)->invalid());
  // The other fields keep their "0", so no key went astray into a neighbour.
  for (int f = 1; f < kPortFieldCount; ++f) EXPECT_EQ(form->texts()[static_cast<std::size_t>(f)], "0");
  // Typing changes the form's own texts; the stored configuration keeps its port as nothing was
  // submitted.
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider).mixedPort, 7890);
}

TEST_F(FormTyping, TheInvalidLookChangesNoWidgetOfTheRow) {
  auto* field = new QLineEdit();
  auto* row = new views::FormRow({.title = QStringLiteral("Name"), .trailing = field}, home);
  row->setGeometry(0, 0, 600, 56);
  row->show();
  settle();
  QWidget* parent = field->parentWidget();
  auto* item = row->item();
  tapCentre(field);
  field->setText(QStringLiteral("abc"));
  // Selects the "b" of "abc". A selection is a finer probe than the text: an editor rebuilt with
  // the same text would come back without it.
  field->setSelection(1, 1);
  // Starting from a valid row, the three values cover turning invalid, turning valid again and
  // turning invalid a second time.
  for (bool invalid : {true, false, true}) {
    row->setInvalid(invalid);
    EXPECT_EQ(row->invalid(), invalid);
    EXPECT_EQ(field->parentWidget(), parent);
    EXPECT_EQ(row->item(), item);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->selectedText(), QStringLiteral("b"));
  }
}

TEST_F(FormTyping, CancelOfThePortFormClosesIt) {
  auto shown = showPortForm(home, services());
  settle();
  ASSERT_EQ(findViews<PortForm>(host.get()).size(), 1u);
  QWidget* cancel = button(currentAppLocalizations().cancel());
  ASSERT_TRUE(cancel);
  tapCentre(cancel);
  settle();
  EXPECT_TRUE(findViews<PortForm>(host.get()).empty());
  // The task returned by showPortForm finishes when the form closes, so both the widget tree and
  // the waiting caller are checked.
  EXPECT_TRUE(shown.isDone());
}

TEST_F(FormTyping, AFormSheetFitsItsRowsAboveItsButtons) {
  auto shown = showPortForm(home, services());
  settle();
  auto forms = findViews<PortForm>(host.get());
  ASSERT_EQ(forms.size(), 1u);
  QWidget* cancel = button(currentAppLocalizations().cancel());
  ASSERT_TRUE(cancel);
  // The last row, "Reset", shows whole above the buttons.
  QWidget* reset = nullptr;
  // The reset row has no accessor, so it is found by elimination: a form row that is none of the
  // port rows.
  for (auto* row : findViews<views::FormRow>(forms.front())) {
    bool port = false;
    for (int f = 0; f < kPortFieldCount; ++f) port = port || row == forms.front()->row(f);
    if (!port) reset = row;
  }
  ASSERT_TRUE(reset);
  const int resetBottom = reset->mapTo(host.get(), QPoint(0, reset->height())).y();
  EXPECT_LE(resetBottom, cancel->mapTo(host.get(), QPoint(0, 0)).y());
  // The visible region is clipped by the ancestors, so a full height here means that no scroll
  // view or sheet cuts the row.
  EXPECT_TRUE(reset->visibleRegion().boundingRect().height() == reset->height());
}

TEST_F(FormTyping, TheCloseButtonOfASideSheetClosesIt) {
  // A guarded pointer, since closing the sheet may delete the page; it then reads as null instead
  // of dangling.
  QPointer<QWidget> page;
  auto shown = ui::showSheet(home, [&page]() -> QWidget* {
    views::ScaffoldArgs a;
    a.title = QStringLiteral("Sheet");
    a.body = new QWidget();
    auto* s = new views::Scaffold(std::move(a));
    page = s;
    return s;
  });
  settle();
  ASSERT_TRUE(page && page->isVisible());
  auto buttons = findViews<ui::AppBarActionButton>(page);
  ASSERT_FALSE(buttons.empty());
  // By keyboard: a hovered button that goes with its sheet is another
  // fault, mended elsewhere.
  QWidget* close = buttons.front();
  // The focus is set directly and Space then goes to whichever widget really holds it, which
  // presses the button without a pointer.
  close->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  settle();
  EXPECT_TRUE(shown.isDone());
  // Holds whether the closed page was deleted or merely hidden.
  EXPECT_FALSE(page && page->isVisible());
}

TEST_F(FormTyping, AnInputDialogShowsWhyItRefusesUnderTheField) {
  const QString why = currentAppLocalizations().emptyTip(currentAppLocalizations().account());
  ui::InputDialogArgs args;
  args.title = currentAppLocalizations().account();
  // A returned text is the refusal and nullopt means accepted. The message is captured by value,
  // so the copies of args made for the dialog carry their own.
  args.validator = [why](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return why;
    return std::nullopt;
  };
  auto shown = ui::showFloatingDialogValue(home, [args](QWidget* parent) -> QWidget* {
    return new ui::InputDialog(args, parent);
  });
  settle();
  auto dialogs = findViews<ui::InputDialog>(host.get());
  ASSERT_EQ(dialogs.size(), 1u);
  ui::InputDialog* dialog = dialogs.front();
  QWidget* edit = dialog->textField()->editor();
  ASSERT_TRUE(edit);
  // The one field has the keys from the start.
  EXPECT_EQ(QApplication::focusWidget(), edit);
  ui::TextField* field = dialog->textField();
  const int plainHeight = field->height();
  tapCentre(edit);
  // Three blanks are text, yet they trim to nothing, so the validator refuses them while the user
  // is still typing.
  QTest::keyClicks(edit, QStringLiteral("   "));
  settle();
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(dialog->textField()->effectiveDecoration().errorText, std::optional<QString>(why));
  // The message's line is laid out, above the actions.
  EXPECT_GT(field->height(), plainHeight + 8);
  const QRect fieldInHost(field->mapTo(host.get(), QPoint(0, 0)), field->size());
  QWidget* submit = dialog->submitAction();
  EXPECT_LE(fieldInHost.bottom(), submit->mapTo(host.get(), QPoint(0, 0)).y());
  dialog->submit();
  settle();
  // A refused submit leaves the dialog's task pending; the caller gets no value.
  EXPECT_FALSE(shown.isDone());
}

// The whole of a row is on screen: inside the sheet's card, not cut.
bool shownWhole(QWidget* w) { return w->isVisible() && w->visibleRegion().boundingRect().size() == w->size(); }

TEST_F(FormTyping, AFilterFormSheetGrowsWithItsErrorBannerAndShowsBothRows) {
  auto shown = showFilterForm(home, FilterFormArgs{});
  settle();
  auto forms = findViews<FilterForm>(host.get());
  ASSERT_EQ(forms.size(), 1u);
  FilterForm* form = forms.front();
  EXPECT_TRUE(shownWhole(form->labelRow()));
  EXPECT_TRUE(shownWhole(form->regexRow()));
  // Measured before the refused save, as the height to compare the banner's growth with.
  const int before = form->height();
  QWidget* save = button(currentAppLocalizations().save());
  ASSERT_TRUE(save);
  // Both fields are still as the form opened them, and saving in that state is what brings up the
  // error message.
  tapCentre(save);
  settle();
  ASSERT_TRUE(form->page()->args().errorMessage);
  // The banner adds its own height; the rows stay whole below it.
  EXPECT_GT(form->height(), before + 20);
  EXPECT_TRUE(shownWhole(form->labelRow()));
  EXPECT_TRUE(shownWhole(form->regexRow()));
  const int regexBottom = form->regexRow()->mapTo(host.get(), QPoint(0, form->regexRow()->height())).y();
  EXPECT_LE(regexBottom, save->mapTo(host.get(), QPoint(0, 0)).y());
}

TEST_F(FormTyping, AFormSheetTallerThanTheWindowStopsAtItAndScrolls) {
  // The host and the navigator are both resized, as the navigator's geometry is set here by hand;
  // the sheet is opened after that, so it is laid out in the small window.
  host->resize(1000, 300);
  nav->setGeometry(0, 0, 1000, 300);
  settle();
  auto shown = showPortForm(home, services());
  settle();
  auto forms = findViews<PortForm>(host.get());
  ASSERT_EQ(forms.size(), 1u);
  PortForm* form = forms.front();
  // Within the window's room (40 at each edge).
  EXPECT_LE(form->height(), 300 - 80);
  // The lower bound keeps a sheet that collapsed to almost nothing from passing the check above.
  EXPECT_GT(form->height(), 100);
  std::vector<ui::ScrollView*> scrolls = findViews<ui::ScrollView>(form);
  ASSERT_FALSE(scrolls.empty());
  bool scrolls_ = false;
  // An extent above zero means the content is longer than its view. One such view is enough, since
  // the form may hold others that fit.
  for (ui::ScrollView* v : scrolls) scrolls_ = scrolls_ || v->position().maxScrollExtent() > 0;
  EXPECT_TRUE(scrolls_);
}

TEST_F(FormTyping, TheKeysGoBackToTheFieldThatOpenedADialogWhenItCloses) {
  auto* field = new QLineEdit(home);
  field->setGeometry(20, 20, 200, 30);
  field->show();
  settle();
  tapCentre(field);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), field);
  // Both ways out are tried, a cancel and a submit, because each takes its own path to onPop.
  for (const bool submitted : {false, true}) {
    ui::InputDialogArgs args;
    args.title = QStringLiteral("Name");
    args.value = QStringLiteral("x");
    // The lambda is mutable because it sets onPop on its own copy of args: the parent that onPop
    // has to close is known only once the dialog is being built.
    auto shown = ui::showFloatingDialogValue(field, [args](QWidget* parent) mutable -> QWidget* {
      QPointer<QWidget> at(parent);
      args.onPop = [at](std::optional<QString> result) {
        // A cancel arrives without a result and closes with an invalid QVariant, which keeps it
        // apart from a submitted empty text.
        if (at) ui::closeDialog(at, result ? QVariant(*result) : QVariant());
      };
      return new ui::InputDialog(args, parent);
    });
    settle();
    auto dialogs = findViews<ui::InputDialog>(host.get());
    ASSERT_EQ(dialogs.size(), 1u);
    // The focus must first have moved into the dialog, or finding it on the field afterwards would
    // prove nothing.
    EXPECT_EQ(QApplication::focusWidget(), dialogs.front()->textField()->editor());
    if (submitted) dialogs.front()->submit();
    else dialogs.front()->cancel();
    settle();
    // The dialog has to be closed before the next round, which expects to find exactly one.
    EXPECT_TRUE(shown.isDone());
    EXPECT_EQ(QApplication::focusWidget(), field) << (submitted ? "after a submit" : "after a cancel");
  }
}

}  // namespace
}  // namespace quorvex::pages
