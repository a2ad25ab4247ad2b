// The form machinery: the entry validators and editors, quick edit's leave
// path, the list and map edit views on a copy, and the nested form sheet's
// close questions, on a virtual clock with a dialog service that answers
// as the test says.
#include "app/common/app_exception.h"
#include "app/common/scheduler.h"
#include "app/dialogs/dialogs.h"
#include "app/providers/state/edit_notifier.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/error_banner.h"
#include "app/views/forms/edit_views.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/forms/rule_form.h"
#include "app/views/record_views.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/views/scaffold.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/find_view.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::views {
namespace {
using testing_support::findView;


// A themed window with a navigator, on a virtual clock and loop.
class FormsWindow : public testing_support::ScreenTest {
 protected:
  testing_support::ScreenHostOptions hostOptions() const override { return {.mobile = mobileView()}; }
  // A hook for the fixtures below: hostOptions() asks it which kind of window to build.
  virtual bool mobileView() const { return false; }
  AppServices services() { return AppServices{cells, &dialogs}; }
  // Looks at the top route's page, taking the page itself if it is a T and otherwise searching
  // inside it. Null means no route, no page yet or no T in it, so callers assert on the result
  // before using it.
  template <class T>
  T* shown() const {
    ui::Route* r = nav->currentRoute();
    return r && r->page() ? (dynamic_cast<T*>(r->page()) ? dynamic_cast<T*>(r->page()) : findView<T>(r->page()))
                          : nullptr;
  }

  // The container and the recording dialogs are members, so services() hands out references to
  // objects that live as long as the test.
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
};

// ---- form page and rows ----

TEST(forms_geometry, RowTitleTakesHalfBesideATrailingViewAndTheFieldShiftsTowardTheEnd) {
  struct Case {
    double available;
    bool trailing;
    double cap;
  };
  // Beside a trailing view the expected cap is half of what is left after 16: (400 - 16) / 2 =
  // 192. At 16 it is 0, and at 10 it stays 0 where the plain sum would give -3. Without a trailing
  // view the title may take the full width.
  for (const Case& c : {Case{400, false, 400}, Case{400, true, 192}, Case{16, true, 0}, Case{10, true, 0},
                        Case{0, false, 0}}) {
    EXPECT_DOUBLE_EQ(formRowTitleMaxWidth(c.available, c.trailing), c.cap) << c.available << " " << c.trailing;
  }
  EXPECT_DOUBLE_EQ(formRowFieldShift(Qt::LeftToRight), 3);
  // The shift is mirrored for right-to-left text, so it points toward the end of the line in both
  // directions.
  EXPECT_DOUBLE_EQ(formRowFieldShift(Qt::RightToLeft), -3);
}

TEST_F(FormsWindow, TheSaveButtonFollowsTheActionTheLabelAndTheSavingFlag) {
  // Without a save action the button has no handler, yet its tooltip still falls back to the
  // standard word.
  auto* none = new FormPage({.title = "T"}, host.get());
  EXPECT_FALSE(none->saveButton().onPressed);
  EXPECT_EQ(none->saveButton().tooltip, QStringLiteral("Save"));
  int saves = 0;
  auto* page = new FormPage({.title = "T", .saveAction = [&] { ++saves; }, .saveLabel = QStringLiteral("Confirm")},
                            host.get());
  EXPECT_EQ(page->saveButton().tooltip, QStringLiteral("Confirm"));
  ASSERT_TRUE(page->saveButton().onPressed);
  page->saveButton().onPressed();
  EXPECT_EQ(saves, 1);
  // While saving, the button shows progress and loses its handler, so a second press cannot start
  // another save.
  page->setSaving(true);
  EXPECT_TRUE(page->saveButton().isLoading);
  EXPECT_FALSE(page->saveButton().onPressed);
  // The flag must also reach the scaffold's copy of the button, which is a separate value from the
  // one saveButton() returns.
  EXPECT_TRUE(page->scaffold()->args().confirmAction->isLoading);
  page->setErrorMessage(QStringLiteral("Broken"));
  EXPECT_EQ(page->banner()->message(), QStringLiteral("Broken"));
  // Setting nullopt takes the message away again rather than leaving an empty text in the banner.
  page->setErrorMessage(std::nullopt);
  EXPECT_FALSE(page->banner()->message());
}

// The same fixture in a mobile window, where a form sheet opens from the bottom.
class MobileFormsWindow : public FormsWindow {
 protected:
  bool mobileView() const override { return true; }
};

TEST_F(MobileFormsWindow, AFormPageInABottomSheetShowsItsRows) {
  // The page is built before the sheet places it: its frame comes later,
  // and the sheet, fitted to its content, must hear of it.
  QPointer<QWidget> row;
  auto shown = ui::showFormSheet(
      home,
      [&row]() -> QWidget* {
        row = new FormRow({.title = QStringLiteral("Name"), .trailing = new QWidget()});
        return new FormPage({.title = "T", .children = {ui::generateSection({row.data()})}});
      },
      ui::SheetProps{});
  settle();
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isVisible());
  // Being visible is not enough: a row laid out before its sheet knew its size could be visible
  // with hardly any height.
  EXPECT_GT(row->height(), 40);
  const QRect inHost(row->mapTo(host.get(), QPoint(0, 0)), row->size());
  auto* content = findView<ui::SheetContent>(host.get());
  ASSERT_TRUE(content);
  // Both rectangles are mapped to the host first, since the row and the sheet content have
  // different parents.
  EXPECT_TRUE(QRect(content->mapTo(host.get(), QPoint(0, 0)), content->size()).contains(inHost));
  nav->pop();
  settle();
}

TEST_F(FormsWindow, APasswordRowStartsHiddenAndItsButtonShowsTheText) {
  ui::TextEditingController secret(QStringLiteral("hunter2"));
  auto* row = new FormRowSecretTextField({.controller = &secret}, host.get());
  // The row's own flag and the arguments of the inner field are checked together, because toggling
  // has to pass the change down to the field.
  EXPECT_TRUE(row->obscured());
  EXPECT_TRUE(row->textField()->field()->args().obscureText);
  EXPECT_EQ(row->toggleTooltip(), QStringLiteral("Show password"));
  EXPECT_FALSE(row->textField()->args().autofocus);
  EXPECT_FALSE(row->textField()->args().autocorrect);
  EXPECT_FALSE(row->textField()->args().enableSuggestions);
  row->toggleObscured();
  EXPECT_FALSE(row->obscured());
  EXPECT_FALSE(row->textField()->field()->args().obscureText);
  EXPECT_EQ(row->toggleTooltip(), QStringLiteral("Hide password"));
  // Toggling changes how the text is displayed; the controller's text stays as it was.
  EXPECT_EQ(secret.text(), QStringLiteral("hunter2"));
  delete row;  // before the controller it shows
}

// ---- list entries ----

TEST(forms_list_dialog, TheValidatorChecksLengthEmptinessOneValueRepeatsAndTheCallerInThatOrder) {
  // The caller's check for these cases: it refuses values that start with "x-" and accepts the
  // others.
  const ItemValidator noSpaces = [](const QString& v) -> std::optional<QString> {
    if (v.startsWith(QStringLiteral("x-"))) return QStringLiteral("no x");
    return std::nullopt;
  };
  // One call of the validator. The item is the value being edited, with nullopt for a new entry;
  // max is the length limit, with nullopt for none; issue is the expected message, with nullopt
  // for an accepted text.
  struct Case {
    const char* what;
    QString text;
    std::optional<QString> item;
    std::optional<int> max;
    std::optional<QString> issue;
  };
  const std::vector<QString> values{QStringLiteral("alpha"), QStringLiteral("beta")};
  // Some rows have two faults to fix the order: "abcdef, g" is too long and also two items, and
  // the length is reported. Editing alpha into beta collides, while beta kept as beta does not,
  // since the edited item is left out of the search for repeats. The rule line shows that a comma
  // alone does not make two items.
  const Case cases[] = {
      {"empty", "", std::nullopt, std::nullopt, "Value cannot be empty"},
      {"blank", "   ", std::nullopt, std::nullopt, "Value cannot be empty"},
      {"comma", "a, b", std::nullopt, std::nullopt, "Value must be a single item"},
      {"full-width comma", QStringLiteral("a\uFF0Cb"), std::nullopt, std::nullopt, "Value must be a single item"},
      {"line break", "a\nb", std::nullopt, std::nullopt, "Value must be a single item"},
      {"a rule line stays one", "DOMAIN-SUFFIX,example.com,DIRECT", std::nullopt, std::nullopt, std::nullopt},
      {"over-long", "abcdef", std::nullopt, 5, "Value must be at most 5 characters"},
      {"length first", "abcdef, g", std::nullopt, 5, "Value must be at most 5 characters"},
      {"a duplicate of another item", "beta", std::nullopt, std::nullopt, "Value already exists"},
      {"editing to another item", "beta", QStringLiteral("alpha"), std::nullopt, "Value already exists"},
      {"keeping the edited value", "beta", QStringLiteral("beta"), std::nullopt, std::nullopt},
      {"the caller's own check last", "x-ray", std::nullopt, std::nullopt, "no x"},
      {"a new value", "gamma", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const ListEntryCheck check{.values = values, .item = c.item, .itemMaxLength = c.max, .itemValidator = noSpaces};
    EXPECT_EQ(listEntryIssue(c.text, check), c.issue) << c.what;
  }
  // The answer is the parsed value: quotes and blanks around it go.
  EXPECT_EQ(singleListValue(QStringLiteral("  \"gamma\"  "), std::nullopt), QStringLiteral("gamma"));
}

TEST_F(FormsWindow, ConfirmWithTwoValuesShowsTheMessageUnderTheFieldAndTheDialogStays) {
  std::optional<QVariant> answer;
  const ListEntryCheck check{.values = {QStringLiteral("a")}};
  // The dialog is built directly, without a route. On submit the validator decides first; if it
  // accepts, convert turns the text into the answer that onPop receives.
  auto* dialog = new EntryDialog({.title = "Add",
                                  .label = "Value",
                                  .validator = [check](const QString& t) { return listEntryIssue(t, check); },
                                  .convert = [](const QString& t) -> QVariant { return singleListValue(t, std::nullopt).value_or(QString()); },
                                  .onPop = [&](const QVariant& v) { answer = v; }},
                                 host.get());
  dialog->controller().setText(QStringLiteral("a, b"));
  dialog->submit();
  EXPECT_EQ(dialog->shownIssue(), QStringLiteral("Value must be a single item"));
  // A refused text must neither close the dialog nor call onPop, so the answer is checked as well
  // as the state.
  EXPECT_FALSE(dialog->popped());
  EXPECT_FALSE(answer);
  // The quotes and blanks are there to show that the answer is the converted value b and not the
  // raw text of the field.
  dialog->controller().setText(QStringLiteral(" 'b' "));
  dialog->submit();
  EXPECT_TRUE(dialog->popped());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->toString(), QStringLiteral("b"));
}

// The app's own dialog service while it lives.
struct AppDialogs {
  // Installing in the constructor and removing in the destructor keeps the service from leaking
  // into the next test, even when a failed ASSERT leaves the test early.
  AppDialogs() { setDialogService(std::make_shared<Dialogs>()); }
  ~AppDialogs() { setDialogService(nullptr); }
};

TEST_F(FormsWindow, WithoutADialogServiceTheListDialogAnswersDismissedAndShowsNothing) {
  // No service is installed in this test, so the call has to finish by itself: a task left pending
  // would hang its caller.
  Task<std::optional<QString>> answer = showListEntryDialog(home, ListEntryCheck{});
  settle();
  ASSERT_TRUE(answer.isDone());
  EXPECT_EQ(answer.result(), std::nullopt);
  EXPECT_FALSE(findView<EntryDialog>(nav));
}

TEST_F(FormsWindow, TheListDialogShowsItsRefusalInsideTheCardAndCancelLeavesWithNothing) {
  // Must come before the dialog is asked for; the test above shows that without a service nothing
  // opens.
  AppDialogs installed;
  const QString reason = QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16");
  const ListEntryCheck check{.itemValidator = [reason](const QString& v) -> std::optional<QString> {
    if (v.contains(QLatin1Char('/'))) return std::nullopt;
    return reason;
  }};
  QWindow* window = host->windowHandle();
  // Sends the press to the window at the widget's centre, so Qt picks the target itself. A button
  // that is covered or laid out outside the window would not receive it.
  auto tap = [&](QWidget* w) {
    const QPoint at = w->mapTo(host.get(), w->rect().center());
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    settle();
  };
  Task<std::optional<QString>> answer = showListEntryDialog(home, check);
  settle();
  auto* dialog = findView<EntryDialog>(nav);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->cancelButton());
  // An address without a slash, which the validator above refuses.
  dialog->controller().setText(QStringLiteral("10.0.0.1"));
  // Guards the raw dialog pointer: if the refusal had closed and deleted the dialog, the assertion
  // below stops the test before the pointer is used.
  QPointer<QWidget> alive(dialog);
  tap(dialog->confirmButton());
  ASSERT_TRUE(alive) << "a refused value keeps the dialog";
  ASSERT_EQ(findView<EntryDialog>(nav), dialog);
  EXPECT_EQ(dialog->shownIssue(), reason);
  EXPECT_FALSE(answer.isDone());
  // The field, its message line included, has the height it asks for and
  // lies inside the card.
  ui::TextFormField* field = dialog->field();
  // Measures the field at its present width with unlimited height, which gives the height it would
  // take if nothing squeezed it.
  const double need =
      ui::measureWidget(field, ui::BoxConstraints{double(field->width()), double(field->width()), 0,
                                                  ui::BoxConstraints::kInfinity})
          .height();
  // One pixel of slack, because the measured height is a double and the widget's height a whole
  // number.
  EXPECT_GE(field->height() + 1, need);
  ui::AlertDialog* alert = dialog->dialog();
  // Field and card are compared in global coordinates, as they do not share a parent.
  const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
  ASSERT_TRUE(alert->card());
  const QRect card(alert->card()->mapToGlobal(QPoint(0, 0)), alert->card()->size());
  // The card is widened by one pixel to the right and below to allow for rounding.
  EXPECT_TRUE(card.adjusted(0, 0, 1, 1).contains(fieldRect))
      << "field " << fieldRect.y() << "+" << fieldRect.height() << " card " << card.y() << "+" << card.height();
  tap(dialog->cancelButton());
  ASSERT_TRUE(answer.isDone());
  // Cancel gives the same nullopt as a dismissed dialog, so a caller needs to handle just one kind
  // of empty answer.
  EXPECT_EQ(answer.result(), std::nullopt);
}

// ---- map entries ----

TEST(forms_map_form, KeysAreTakenByOthersOnlyFoldingCaseWhenAsked) {
  const std::vector<QString> taken{QStringLiteral("Host"), QStringLiteral("port")};
  // One key to look up. The edited field is the key the entry had when its form opened, with
  // nullopt for a new entry.
  struct Case {
    const char* what;
    QString key;
    std::optional<QString> edited;
    bool ignoreCase;
    bool taken;
  };
  // The entry's own key is skipped by exact spelling, even when case is folded. HOST edited from
  // Host is free: the taken Host is skipped and port does not match. PORT edited from Port is
  // taken: the list has port, which is not the exact edited key, so it stays in the search and
  // matches once folded.
  const Case cases[] = {
      {"another key", "Host", std::nullopt, false, true},
      {"other case, exact", "host", std::nullopt, false, false},
      {"other case, folded", "host", std::nullopt, true, true},
      {"its own key", "Host", QStringLiteral("Host"), false, false},
      {"its own key in other case, folded", "HOST", QStringLiteral("Host"), true, false},
      {"skipped by exact match only", "PORT", QStringLiteral("Port"), true, true},
      {"a new key", "name", std::nullopt, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTakenKey(c.key, taken, c.edited, c.ignoreCase), c.taken) << c.what;

  const MapEntryCheck check{.takenKeys = taken};
  // With both fields empty the key is reported, so the form has one message to show at a time.
  EXPECT_EQ(mapEntryIssue("", "", check), (MapEntryIssue{MapEntryField::key, "Key cannot be empty"}));
  // The key is trimmed before the lookup, so blanks around it do not hide a repeat.
  EXPECT_EQ(mapEntryIssue(" Host ", "x", check), (MapEntryIssue{MapEntryField::key, "Key already exists"}));
  EXPECT_EQ(mapEntryIssue("name", "  ", check), (MapEntryIssue{MapEntryField::value, "Value cannot be empty"}));
  EXPECT_EQ(mapEntryIssue("name", "v", check), std::nullopt);
}

TEST_F(FormsWindow, TheMapFormShowsNoIssueUntilAFailedConfirmThenFollowsTheTyping) {
  std::optional<MapEntry> done;
  // The callback receives the finished entry; done stays empty until a submit passes the checks.
  auto* form = new MapEntryForm({.takenKeys = {QStringLiteral("a")}}, [&](const MapEntry& e) { done = e; },
                                host.get());
  EXPECT_FALSE(form->page()->banner()->message());
  // The first failed submit turns the issues on, and from then on typing checks the fields again.
  form->submit();
  EXPECT_TRUE(form->showsIssues());
  EXPECT_TRUE(form->keyRow()->invalid());
  // The value is empty too, but the row marked is the one the current message is about.
  EXPECT_FALSE(form->valueRow()->invalid());
  EXPECT_EQ(form->page()->banner()->message(), QStringLiteral("Key cannot be empty"));
  auto* keyField = dynamic_cast<FormRowTextField*>(form->keyRow()->trailing());
  ASSERT_TRUE(keyField);
  // A keystroke in the key field checks again.
  for (const QChar c : QStringLiteral(" k ")) {
    // The event has text but no key code, which is enough for an editor to insert the character.
    // It is sent straight to the editor, so the test needs no focus.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(keyField->field()->textField()->editor(), &press);
  }
  // The trimmed key k is neither empty nor taken, so the issue moves on to the value, which is
  // still empty.
  EXPECT_FALSE(form->keyRow()->invalid());
  EXPECT_TRUE(form->valueRow()->invalid());
  EXPECT_EQ(form->page()->banner()->message(), QStringLiteral("Value cannot be empty"));
  form->valueController().setText(QStringLiteral(" v "));
  form->submit();
  ASSERT_TRUE(done);
  // The entry is handed over trimmed, though both fields were filled with blanks around the text.
  EXPECT_EQ(*done, (MapEntry{"k", "v"}));
}

// ---- quick edit ----

TEST_F(FormsWindow, AMapQuickEditNamingAReservedKeyInOtherCaseStopsWithThatKeyAndSavesNothing) {
  int saves = 0;
  // The reserved key is spelled Host and the text below has HOST; with ignoreKeyCase set the two
  // collide.
  auto task = showMapQuickEdit(
      home, {{"a", "1"}}, 512, [&](std::vector<MapEntry>) { ++saves; }, "Hosts", 2048,
      {.ignoreKeyCase = true, .reservedKeys = {QStringLiteral("Host")}, .dialogs = &dialogs});
  settle();
  auto* page = shown<QuickEditPage>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->text(), QStringLiteral("a: 1"));
  // Calls the leave path with the new text directly instead of typing it into the page.
  auto leave = page->session().leave(QStringLiteral("a: 1\nb: 2\nHOST: 10.0.0.1"));
  settle();
  ASSERT_TRUE(leave.isDone());
  EXPECT_FALSE(leave.result());  // dismissed: stays
  // The good line b: 2 is not saved either: one refused key stops the whole text.
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The message quotes the key as the user typed it, not as it is reserved.
  EXPECT_EQ(dialogs.messages[0].body, QStringLiteral("HOST already exists\n\nDiscard the changes?"));
  EXPECT_TRUE(dialogs.messages[0].options.destructive);
  task.ignoreFailure();
}

TEST_F(FormsWindow, SixBadLinesReportTheFirstThreeThenAskToDiscard) {
  std::vector<std::vector<QString>> saved;
  // Saved values are collected per call, so the test can tell how often the editor applied and
  // with what.
  auto task = showListQuickEdit(
      home, {QStringLiteral("ok")}, [&](std::vector<QString> v) { saved.push_back(std::move(v)); }, "Domains",
      {.itemMaxLength = 3, .dialogs = &dialogs});
  settle();
  auto* page = shown<QuickEditPage>();
  ASSERT_TRUE(page);
  // Unchanged: leaves without applying.
  auto same = page->session().leave(QStringLiteral("ok"));
  settle();
  EXPECT_TRUE(same.result());
  EXPECT_TRUE(saved.empty());

  // Answers the coming question with a confirm, which here means discarding the text.
  dialogs.answers = {true};
  // The lines have five characters against a limit of three, so all six fail; the message names
  // the first three with their line numbers.
  auto bad = page->session().leave(QStringLiteral("long1\nlong2\nlong3\nlong4\nlong5\nlong6"));
  settle();
  EXPECT_TRUE(bad.result());  // discarded
  EXPECT_TRUE(saved.empty());
  const QString tip = QStringLiteral("Value must be at most 3 characters");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].body, "Line 1: " + tip + "\nLine 2: " + tip + "\nLine 3: " + tip +
                                     "\n\nDiscard the changes?");

  // The blank line is dropped, "b, c" is split into two values and the second a is a repeat, which
  // leaves a, b, c. Unlike in the single-value dialog, several values on a line are welcome here.
  auto good = page->session().leave(QStringLiteral("a\nb, c\n\na"));
  settle();
  EXPECT_TRUE(good.result());
  // A single save in total: neither the unchanged text nor the discarded one was applied.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], (std::vector<QString>{"a", "b", "c"}));
  task.ignoreFailure();
}

TEST_F(FormsWindow, LeavingAFailedApplyShowsTheRightMessageOrNoneForACancel) {
  // A failure of apply and what the user sees. The exception is held as an exception_ptr, so one
  // table can carry different types; shown is the whole body of the question, or nullopt when none
  // may appear.
  struct Case {
    const char* what;
    std::exception_ptr error;
    std::optional<QString> invalidMessage;
    std::optional<QString> shown;
  };
  // The caller's text replaces the message of a format error alone: "boom" comes through although
  // "Not YAML" was given. A cancelled follow-up is no error to report, so it keeps the editor open
  // without a question.
  const Case cases[] = {
      {"format error with the caller's text", std::make_exception_ptr(FormatException("bad indent")), "Not YAML",
       "Not YAML\n\nDiscard the changes?"},
      {"format error without", std::make_exception_ptr(FormatException("bad indent")), std::nullopt,
       "bad indent\n\nDiscard the changes?"},
      {"another error", std::make_exception_ptr(std::runtime_error("boom")), "Not YAML", "boom\n\nDiscard the changes?"},
      {"declined follow-up", std::make_exception_ptr(QuickEditCancelled()), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The recorder is shared by the cases, so it is emptied before the next one counts its
    // messages.
    dialogs.messages.clear();
    auto error = c.error;
    // The session starts from "x" and is left with "y"; the texts have to differ, since an
    // unchanged one leaves without applying.
    QuickEditSession session([error](const QString&) { return Task<void>::fromError(error); }, "x",
                             {.invalidMessage = c.invalidMessage, .dialogs = &dialogs});
    auto left = session.leave("y");
    settle();
    ASSERT_TRUE(left.isDone()) << c.what;
    // The session stays in each case: the question is dismissed, or none is asked.
    EXPECT_FALSE(left.result()) << c.what;
    if (c.shown) {
      ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
      EXPECT_EQ(dialogs.messages[0].body, *c.shown) << c.what;
    } else {
      EXPECT_TRUE(dialogs.messages.empty()) << c.what;
    }
  }
}

// ---- list and map edit views ----

TEST(forms_edit_entries, ChangesAreByElementAndAMapEntryIsAnObject) {
  // Changes are judged against the list given here, not by whether set() was called.
  EditEntries<QString> list({"a", "b"});
  list.set({"a", "b", "c"});
  EXPECT_TRUE(list.changed());
  list.set({"a", "b"});
  EXPECT_FALSE(list.changed());  // added and deleted again
  // Moves the entry at index 0 to index 1, so a, b becomes b, a. The order counts as part of the
  // content.
  list.set(copyAndReorder(list.entries(), 0, 1));
  EXPECT_EQ(list.entries(), (std::vector<QString>{"b", "a"}));
  list.reset();
  EXPECT_FALSE(list.changed());

  auto entry = std::make_shared<const MapEntry>(MapEntry{"k", "v"});
  EditEntries<MapEntryRef> map({entry});
  // A new object with equal content. Map entries are compared by pointer, so this counts as a
  // change although key and value are the same.
  map.set({std::make_shared<const MapEntry>(*entry)});
  EXPECT_TRUE(map.changed());  // confirmed unchanged through the form
  map.reset();
  EXPECT_FALSE(map.changed());

  // A toggle: the id is added when absent and removed when present.
  EXPECT_EQ(addOrRemove({"a"}, "b"), (IdSet{"a", "b"}));
  EXPECT_EQ(addOrRemove({"a", "b"}, "b"), (IdSet{"a"}));
  EXPECT_EQ(selectAllOf({"a"}, {"a", "b"}), (IdSet{"a", "b"}));
  // With the whole list selected already the call clears the selection, and the id z, which is not
  // in the list, goes too. A partial selection, as in the line above, is completed instead.
  EXPECT_EQ(selectAllOf({"a", "b", "z"}, {"a", "b"}), IdSet{});
}

TEST_F(FormsWindow, AListEditViewSavesOnlyWhatChangedAndBackAsksOnlyWithChanges) {
  // Untouched: Back leaves with no value and no question.
  auto untouched = openListEditView(home, services(), {.title = "Domains", .values = {"a", "b"}});
  settle();
  auto* view = shown<ListEditView>();
  ASSERT_TRUE(view);
  // With values to show, the switcher stands on the list. The cast brings both sides to the same
  // pointer type for the comparison.
  EXPECT_EQ(view->switcher()->current(), static_cast<QWidget*>(view->list()));
  EXPECT_FALSE(view->scaffold()->args().confirmAction);
  EXPECT_EQ(view->scaffold()->args().trailing.size(), 1u);
  // This is the user's Back: the page may answer it itself instead of being popped.
  nav->maybePop();
  settle();
  ASSERT_TRUE(untouched.isDone());
  EXPECT_FALSE(untouched.result());
  EXPECT_EQ(dialogs.saveQuestions, 0);

  auto edited = openListEditView(home, services(),
                                 {.title = "Domains",
                                  .values = {"a", "b"},
                                  .itemValidator = [](const QString& v) -> std::optional<QString> {
                                    if (v == "bad") return QStringLiteral("not a domain");
                                    return std::nullopt;
                                  }});
  settle();
  // Fetched anew, since the first page was closed and its pointer must not be used again.
  view = shown<ListEditView>();
  ASSERT_TRUE(view);
  // Puts the values in directly, without the entry dialog and its check, which is how a refused
  // value gets into the list.
  view->setEntries({"a", "b", "bad"});
  EXPECT_TRUE(view->scaffold()->args().confirmAction);
  ASSERT_EQ(view->scaffold()->args().actions.size(), 1u);
  // The refusal is shown at the entry but does not block saving, as the end of this test confirms.
  EXPECT_EQ(view->subtitleMessage("bad"), QStringLiteral("not a domain"));
  // Selecting hides Save, Reset and the add button; Back only clears it.
  view->handleSelected(0);
  EXPECT_TRUE(view->selecting());
  EXPECT_FALSE(view->scaffold()->args().confirmAction);
  EXPECT_TRUE(view->scaffold()->args().trailing.empty());
  EXPECT_EQ(view->scaffold()->args().selectionActions.size(), 2u);
  nav->maybePop();
  settle();
  EXPECT_FALSE(view->selecting());
  // The first Back was used up by clearing the selection, so the page and its changes are still
  // there.
  EXPECT_FALSE(edited.isDone());
  // With changes Back asks; dismissing the question stays.
  nav->maybePop();
  settle();
  EXPECT_EQ(dialogs.saveQuestions, 1);
  EXPECT_FALSE(edited.isDone());
  // Confirm saves, a rejected value included.
  dialogs.answers = {true};
  nav->maybePop();
  settle();
  ASSERT_TRUE(edited.isDone());
  EXPECT_EQ(edited.result(), (std::vector<QString>{"a", "b", "bad"}));
}

TEST_F(FormsWindow, AMapEditViewDeletesTheSelectionResetsAndDropsChangesOnCancel) {
  auto task = openMapEditView(home, services(), {.title = "Hosts", .map = {{"a", "1"}, {"b", "2"}, {"c", "3"}}});
  settle();
  auto* view = shown<MapEditView>();
  ASSERT_TRUE(view);
  // Selection goes by index: 0 and 2 are a and c, so b is what remains.
  view->handleSelected(0);
  view->handleSelected(2);
  dialogs.answers = {true};
  // Deleting asks first, so it returns a task that needs settle() and the answer set just before
  // it.
  auto deleted = view->handleDelete();
  settle();
  EXPECT_EQ(dialogs.messages.back().body, QStringLiteral("Are you sure you want to delete the selected Hosts?"));
  // Entries are held as pointers; mapOf turns them into plain values that can be compared by
  // content.
  EXPECT_EQ(MapEditView::mapOf(view->entries()), (MapEntries{MapEntry{"b", "2"}}));
  EXPECT_FALSE(view->selecting());
  EXPECT_TRUE(view->changed());
  // A declined reset must leave the deletion in place, which the next check confirms before the
  // confirmed one.
  dialogs.answers = {false};
  auto kept = view->handleReset();
  settle();
  EXPECT_TRUE(view->changed());
  dialogs.answers = {true};
  auto reset = view->handleReset();
  settle();
  EXPECT_EQ(dialogs.messages.back().body, QStringLiteral("This page has changes. Are you sure you want to reset?"));
  EXPECT_FALSE(view->changed());
  // Reset brings back the three original entries, the deleted ones included.
  EXPECT_EQ(view->entries().size(), 3u);
  // Makes a fresh change after the reset. Without it Back would close the page unasked, and the
  // prepared answer would go untested.
  view->handleReorder(0, 2);
  dialogs.answers = {false};
  nav->maybePop();
  settle();
  ASSERT_TRUE(task.isDone());
  EXPECT_FALSE(task.result());  // Cancel: closed without a value
}

// ---- nested form sheet ----

struct SampleRecord {
  int port = 0;
  // Comparison by value lets a record set back to its first port count as equal to the seed, and
  // lets EXPECT_EQ compare records.
  bool operator==(const SampleRecord&) const = default;
};

// Holds the record being edited. The sheet seeds it through an override in its own container, so
// the outer container's value is not touched by the tests.
const state::NotifierProvider<state::EditNotifier<SampleRecord>> sampleRecordProvider(
    "sampleRecordProvider", false, [] { return std::make_unique<state::EditNotifier<SampleRecord>>("sampleRecordProvider"); });

// Opens a nested sheet with an empty first page and gives the tests access to what lies inside it:
// the sheet, its container and the edited record.
class NestedSheetTest : public FormsWindow {
 protected:
  // Settles before returning, so the builder has run and first and innerCells are set. The
  // returned task finishes when the sheet closes. The record starts at port 80, and 7 is the
  // profile id the page can look up.
  Task<void> open() {
    auto t = showNestedFormSheet<SampleRecord>(
        home, services(), [](state::Container& c) { return c.read(sampleRecordProvider); },
        [this](const AppServices& inner) -> QWidget* {
          innerCells = &inner.cells;
          first = new QWidget();
          return first;
        },
        {state::seedOverride(sampleRecordProvider, SampleRecord{80})}, 7);
    settle();
    return t;
  }
  // Finds the sheet from its first page; null once that page has been destroyed.
  NestedFormSheet* sheet() const { return first ? NestedFormSheet::of(first) : nullptr; }
  // Edits the record in the sheet's own container, as a form inside it would. Needs open() to have
  // run, since innerCells is null before that.
  void setPort(int port) { innerCells->notifier(sampleRecordProvider).setValue(SampleRecord{port}); }

  // A guarded pointer, so it turns null when the sheet destroys its page; the tests use that as
  // the sign of a closed sheet.
  QPointer<QWidget> first;
  state::Container* innerCells = nullptr;
};

TEST_F(NestedSheetTest, AChangeChangedBackAsksNothingAndCloses) {
  auto task = open();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(ProfileIdProvider::maybeOf(first), 7);
  // The inner container hangs on the outer one, so the sheet adds its own seed on top of the state
  // it was opened from.
  EXPECT_EQ(innerCells->parent(), &cells);
  setPort(81);
  EXPECT_TRUE(sheet()->changed());
  // Back to the seeded 80: the sheet compares with the starting value and does not remember that
  // something was set in between.
  setPort(80);
  EXPECT_FALSE(sheet()->changed());
  auto closing = sheet()->handleDismiss(false);
  settle();
  EXPECT_EQ(dialogs.saveQuestions, 0);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(task.isDone());
  EXPECT_FALSE(first);
  closing.ignoreFailure();
}

TEST_F(NestedSheetTest, AnInnerSaveThatThrowsLeavesTheSheetOpenAndReleasesTheGuard) {
  auto task = open();
  ASSERT_TRUE(sheet());
  setPort(443);
  int saves = 0;
  // Binds the save to the sheet around this page. It has to be bound before the dismissal, which
  // runs it once the user confirms.
  NestedFormSheet::bindSave(first, [&saves]() -> Task<void> {
    ++saves;
    return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("disk full")));
  });
  // Confirms the save question, which leads to the save that fails.
  dialogs.answers = {true};
  auto attempt = sheet()->handleDismiss(false);
  settle();
  EXPECT_EQ(dialogs.saveQuestions, 1);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(task.isDone());
  ASSERT_TRUE(first);
  // The guard has to be released after a failure too, or later attempts to close would be ignored
  // and the sheet could not be left.
  EXPECT_FALSE(sheet()->busy());
  // The edited 443 survives the failed save, so the user can try again.
  EXPECT_EQ(innerCells->read(sampleRecordProvider), SampleRecord{443});
  ASSERT_EQ(dialogs.banners.size(), 1u);
  EXPECT_EQ(dialogs.banners[0], QStringLiteral("disk full"));

  // A second attempt while the question is open is ignored.
  dialogs.holdAnswers = true;
  // The held answer keeps this question open, so the call right after it meets a busy sheet.
  auto asking = sheet()->handleDismiss(true);
  auto ignored = sheet()->handleDismiss(true);
  settle();
  // One question from the failed attempt and one from this pair of calls; the ignored call asked
  // nothing.
  EXPECT_EQ(dialogs.saveQuestions, 2);
  EXPECT_TRUE(sheet()->busy());
  // Cancel drops the changes and closes.
  dialogs.held.back().complete(std::optional<bool>(false));
  settle();
  EXPECT_TRUE(task.isDone());
  // The page is gone without a further save: declining the question skips the bound function that
  // would have failed again.
  EXPECT_FALSE(first);
  attempt.ignoreFailure();
  asking.ignoreFailure();
  ignored.ignoreFailure();
}

TEST_F(NestedSheetTest, OutsideWithInnerPagesAndNoChangeAsksToExitFirst) {
  auto task = open();
  ASSERT_TRUE(sheet());
  dialogs.answers = {false};
  // The argument true stands for a press outside the sheet. Nothing was changed, yet it asks
  // before closing, where the unchanged sheet dismissed with false closed at once.
  auto stay = sheet()->handleDismiss(true);
  settle();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].body, QStringLiteral("Are you sure you want to exit the current window?"));
  // Declining keeps the sheet open and usable: the second dismissal below asks again and is then
  // confirmed.
  EXPECT_FALSE(task.isDone());
  dialogs.answers = {true};
  auto leave = sheet()->handleDismiss(true);
  settle();
  EXPECT_TRUE(task.isDone());
  stay.ignoreFailure();
  leave.ignoreFailure();
}

// A rule row's payload and target, cut short in a narrow row, carry their
// whole text as a tooltip that the pointer shows; a wide row needs none.
TEST_F(FormsWindow, ACutRuleRowShowsItsWholeTextAsATooltip) {
  const QString payload = QStringLiteral("a-very-long-domain-name-that-cannot-fit.example.com");
  const QString target = QStringLiteral("A-PROXY-GROUP-WITH-A-LONG-NAME");
  RuleItemArgs args;
  // The rule is parsed from its text form of type, payload and target, so the expected tooltips
  // are exactly the strings put in here.
  args.rule = Rule::parse(("DOMAIN-SUFFIX," + payload + "," + target).toStdString());
  auto* row = new RuleItem(args, home);
  // At 260 pixels neither the payload nor the target fits, which is the state the tooltips are
  // for.
  row->setGeometry(0, 0, 260, 64);
  row->show();
  settle();
  auto lineWith = [row](const QString& text) -> RecordLineText* {
    // Walks the child widgets and picks a line by its C++ type and its full text; text() stays
    // whole even when the line is drawn cut. Null if there is no such line.
    for (QWidget* w : row->findChildren<QWidget*>())
      if (auto* line = dynamic_cast<RecordLineText*>(w); line && line->text() == text) return line;
    return nullptr;
  };
  RecordLineText* payloadLine = lineWith(payload);
  RecordLineText* targetLine = lineWith(target);
  // Checked before use, as lineWith may return null.
  ASSERT_TRUE(payloadLine && targetLine);
  for (RecordLineText* line : {payloadLine, targetLine}) {
    EXPECT_TRUE(line->isCut()) << line->text().toStdString();
    ASSERT_NE(line->tooltip(), nullptr) << line->text().toStdString();
    EXPECT_EQ(line->tooltip()->message(), line->text());
  }
  // The type name is cut with an ellipsis alone.
  RecordLineText* name = lineWith(QStringLiteral("DOMAIN_SUFFIX"));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->tooltip(), nullptr);

  const QPoint at = payloadLine->rect().center();
  QTest::mouseMove(payloadLine, at);
  // Sends the enter event by hand, with its local, window and global positions, so the hover does
  // not depend on the window system delivering one.
  QEnterEvent enter(at, payloadLine->mapTo(host.get(), at), payloadLine->mapToGlobal(QPointF(at)));
  QApplication::sendEvent(payloadLine, &enter);
  settle();
  EXPECT_TRUE(payloadLine->tooltip()->isShown());
  // Ends the hover before the row is widened, so the checks below start from a line the pointer
  // has left.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(payloadLine, &leave);
  settle();

  // Wide enough for both texts. The tooltip object stays after the resize and its message is
  // emptied, so the checks read the message and not the pointer.
  row->setGeometry(0, 0, 1400, 64);
  settle();
  EXPECT_FALSE(payloadLine->isCut());
  EXPECT_TRUE(payloadLine->tooltip()->message().isEmpty());
  EXPECT_FALSE(targetLine->isCut());
  EXPECT_TRUE(targetLine->tooltip()->message().isEmpty());
}

// The status row's two-line title: a tooltip only once two lines are not
// enough.
TEST_F(FormsWindow, ARuleStatusRowCutAfterTwoLinesCarriesItsTextAsATooltip) {
  const Rule rule = Rule::parse("DOMAIN-KEYWORD,an-unusually-long-keyword-for-a-rule-that-wraps-twice,DIRECT");
  auto* row = new RuleStatusItem(true, rule, [](bool) {}, home);
  // Too narrow for the long keyword to fit on two lines.
  row->setGeometry(0, 0, 200, 80);
  row->show();
  settle();
  RecordLineText* title = findView<RecordLineText>(row);
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isCut());
  ASSERT_NE(title->tooltip(), nullptr);
  // The tooltip carries the rule's whole raw text, not just the part that was cut off.
  EXPECT_EQ(title->tooltip()->message(), QString::fromStdString(rule.rawValue()));
  // Widening the same row shows that the cut is worked out again on a resize and not fixed when
  // the row is built.
  row->setGeometry(0, 0, 1400, 80);
  settle();
  EXPECT_FALSE(title->isCut());
  EXPECT_TRUE(title->tooltip()->message().isEmpty());
}

}  // namespace
}  // namespace quorvex::views
