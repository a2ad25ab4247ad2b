// The editor page and its view on the virtual frame clock: documents wait
// for the route to settle, dirtiness, saving and leaving, the one-time
// transformation, and the context menu's entries and its closing.
#include "app/editor/view/code_editor.h"
#include "app/pages/editor/editor_completion_popup.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_view.h"
#include "app/pages/editor/find_panel.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/scaffold.h"
#include "tests/app/editor/editor_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvex {
namespace {

using namespace std::chrono_literals;
// Runs an editor page inside a test host and checks what a user would notice: text, focus,
// dirtiness, open popups and the route stack. A test fills an EditorPageArgs, whose callbacks
// record calls or hold a result back, hands it to push, and then lets virtual time run with frames
// or settle before it looks. The page is reached through a guarded pointer, because several tests
// end with the page removing its own route or being deleted. Input comes either as calls on the
// controller or as real mouse and key events, depending on whether focus and routing are under
// test.
constexpr ui::Duration kFrame = std::chrono::microseconds(16667);

// The members are destroyed in reverse order, so the clock and the container outlive the host,
// whose pages are built on services that refer to cells.
class EditorPageTest : public ::testing::Test {
 protected:
  // The settings are given a plain value before the host opens, so a page never starts from
  // another test's settings. The window's 600 by 700 size matters to tests that press at fixed
  // coordinates.
  EditorPageTest() {
    editor_test::initNativeLib();
    cells.notifier(state::appSettingProvider).setValue(AppSettingProps{});
    host.open({.size = {600, 700}, .root = false, .theme = ui::Theme::fallback()});
    nav = host.nav();
  }
  // The last push may still be unanswered when the host goes down. Its failure is waived first, so
  // that tearing down the navigator is not reported as a lost error.
  ~EditorPageTest() override {
    popped.ignoreFailure();
    host.reset();
  }

  // The page is built here, before the route asks for it, so a test can inspect it at once. The
  // route's builder holds only a QPointer and would return null if the page were deleted first. A
  // second push overwrites both page and popped, so earlier pages must be finished with by then.
  EditorPage* push(EditorPageArgs args) {
    page = new EditorPage(views::AppServices{cells}, std::move(args));
    QPointer<EditorPage> p(page);
    popped = nav->push(new ui::CardPageRoute([p]() -> QWidget* { return p.data(); }));
    return page;
  }
  // Advances n frames of about 16.7 ms and drains Qt's queue after each. Two frames are about 33
  // ms, which leaves a route still moving in; settle is for tests that want it at rest.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock->pump(kFrame);
      QCoreApplication::processEvents();
    }
  }
  void settle() { testing_support::settle(nullptr, *clock); }
  // A document that arrives when the test completes it.
  static EditorPageArgs held(Completer<std::optional<CodeForgeDocument>>* gate) {
    EditorPageArgs a;
    a.title = "config.yaml";
    a.language = Language::yaml;
    a.loadDocument = [gate] { return gate->task(); };
    return a;
  }
  // Passes the content directly, so there is no load to wait for. A test that needs a writable
  // page sets onSave or readOnly itself.
  static EditorPageArgs text(QString content) {
    EditorPageArgs a;
    a.title = "t";
    a.content = std::move(content);
    a.language = Language::yaml;
    return a;
  }
  // Inserts at offset 0, not at the caret: typing "b: 2\n" into "a: 1\n" gives "b: 2\na: 1\n". The
  // listeners are then told explicitly, so that the page reacts to the edit.
  void type(const QString& t) {
    controller().edit(0, 0, t, TextSelection::collapsed(t.size()));
    controller().notifyListeners();
  }
  // Valid only once the page has a document; before that the view's controller is null.
  CodeForgeController& controller() { return *page->editorView()->controller(); }
  static CodeForgeDocument doc(const QString& text) { return CodeForgeDocument(Rope::create(text), text); }
  // Sends the ShortcutOverride that Qt sends ahead of a key press, then the press, both straight
  // to one widget. The target is chosen once, so a focus change caused by the first event does not
  // redirect the second. Without a focused widget the page gets them.
  void ctrl(Qt::Key key) {
    QKeyEvent press(QEvent::ShortcutOverride, key, Qt::ControlModifier);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
    QApplication::sendEvent(target, &press);
    QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &e);
  }

  ui::ScopedVirtualClock clock;
  state::Container cells;
  testing_support::ScreenHost host;
  ui::Navigator* nav = nullptr;
  // Turns null when the page is deleted, which is how tests recognise a page that has gone.
  QPointer<EditorPage> page;
  Task<QVariant> popped = Task<QVariant>::fromValue(QVariant());
};

TEST_F(EditorPageTest, ADocumentLoadedBeforeTheRouteSettlesIsShownOnlyAfterIt) {
  Completer<std::optional<CodeForgeDocument>> gate;
  push(held(&gate));
  frames(2);
  // Guards the premise: if two frames were enough to settle, the rest would pass without testing
  // the wait.
  ASSERT_FALSE(page->routeSettled());
  gate.complete(doc("mode: rule\n"));
  frames(2);
  // The loaded document is parked: the page knows of it, but neither its document nor the view's
  // controller exists yet.
  EXPECT_TRUE(page->hasPendingDocument());
  EXPECT_EQ(page->document(), nullptr);
  EXPECT_EQ(page->editorView()->controller(), nullptr);
  EXPECT_FALSE(page->scaffold()->args().actions.front().onPressed);  // Search waits for a document
  settle();
  EXPECT_TRUE(page->routeSettled());
  EXPECT_FALSE(page->hasPendingDocument());
  ASSERT_NE(page->editorView()->controller(), nullptr);
  EXPECT_EQ(controller().text(), "mode: rule\n");
  EXPECT_TRUE(page->scaffold()->args().actions.front().onPressed);
  EXPECT_TRUE(page->readOnly());
  // Without onSave there is nothing to confirm, so the bar has no save action at all, not merely a
  // disabled one.
  EXPECT_FALSE(page->scaffold()->args().confirmAction.has_value());
}

TEST_F(EditorPageTest, ASlowLoadShowsTheIndicatorOnceSettledAndNoneRemovesTheRoute) {
  Completer<std::optional<CodeForgeDocument>> gate;
  push(held(&gate));
  settle();
  EXPECT_TRUE(page->editorView()->loadingShown());
  gate.complete(std::nullopt);
  settle();
  // The page may be deleted already or only detached from its route; either counts as removed. The
  // one route left is the host's own underneath.
  EXPECT_TRUE(page.isNull() || ui::Route::of(page) == nullptr);
  EXPECT_EQ(nav->routes().size(), 1u);
}

TEST_F(EditorPageTest, WhileComposingUndoIsOfferedAndASaveTakesTheComposedText) {
  EditorPageArgs a = text("a: 1\n");
  a.readOnly = false;
  std::optional<QString> saved;
  // Starts at the failing value, so the check below also fails if onSave is never called.
  bool composingAtSave = true;
  a.onSave = [&](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> {
    saved = controller().text();
    composingAtSave = controller().isComposing();
    return std::nullopt;
  };
  push(std::move(a));
  settle();
  ASSERT_FALSE(page->barState().canUndo);
  const EditingValue shown = controller().currentEditingValue();
  // Imitates an input method: "ka" goes in at offset 0 and the range 0 to 2 is marked as still
  // being composed.
  controller().updateEditingValueWithDeltas(
      {TextDelta::insertion(shown.text, 0, "ka", TextSelection::collapsed(2), TextRange{0, 2})});
  settle();
  ASSERT_TRUE(controller().isComposing());
  // Composed text stays out of text() until it is committed, which is why the save has to commit
  // first.
  EXPECT_EQ(controller().text(), "a: 1\n");
  // Nothing is in the history yet, but undo commits the composition and takes it back.
  EXPECT_TRUE(page->barState().canUndo);
  EXPECT_TRUE(page->barState().dirty);
  page->handleSave();
  settle();
  EXPECT_FALSE(composingAtSave);
  // The commit puts "ka" in front of "a: 1\n", giving "kaa: 1\n". A save that read the text before
  // committing would lose it.
  EXPECT_EQ(saved, "kaa: 1\n");
}

TEST_F(EditorPageTest, ATitleOnlyChangeIsDirtyAndOnPopFalseKeepsThePage) {
  EditorPageArgs a = text("a: 1\n");
  a.readOnly = false;
  int asked = 0;
  // Answers false, meaning do not leave, and counts the calls so that one attempt to leave asks
  // just once.
  a.onPop = [&asked](QWidget*, const QString& title, EditorContentPtr) -> Task<bool> {
    ++asked;
    EXPECT_EQ(title, "renamed");
    return Task<bool>::fromValue(false);
  };
  a.titleEditable = true;
  push(std::move(a));
  settle();
  EXPECT_FALSE(page->isDirty());
  // No settle follows: both the page and its bar state must be dirty as soon as the title changes,
  // though the text is untouched.
  page->titleController().setText("renamed");
  EXPECT_TRUE(page->isDirty());
  EXPECT_TRUE(page->barState().dirty);
  nav->maybePop();
  settle();
  EXPECT_EQ(asked, 1);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(ui::Route::of(page), nav->currentRoute());
}

TEST_F(EditorPageTest, OnePressAfterAMoveInTheTextPutsTheCaretThereAndTakesTheKeys) {
  EditorPageArgs a = text("a: 1\nb: 2\nc: 3\nd: 4\n");
  // Present only to make the page writable; otherwise the typed key would be refused.
  a.onSave = [](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> { return Task<void>::done(); };
  push(std::move(a));
  settle();
  CodeField* field = page->editorView()->codeEditor()->field();
  ASSERT_TRUE(field);
  QWindow* window = host->windowHandle();
  ASSERT_TRUE(window);
  // Line 3 at the middle of its height, right of the gutter, where the page
  // shows it below its bar and the bar's scrim.
  const QPoint at(300, 135);
  // The pointer moves before it presses, as a real mouse does, so hover handling has run by the
  // time of the click. A single click must then be enough.
  QTest::mouseMove(window, at);
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  settle();
  EXPECT_TRUE(field->hasFocus());
  // Lines count from zero, so 2 is the third line, "c: 3".
  EXPECT_EQ(controller().getLineAtOffset(controller().selection().extentOffset), 2);
  QTest::keyClicks(QApplication::focusWidget(), "x");
  settle();
  // The press lies right of the short line, so "x" must not split "c: 3". Exactly one "x" means
  // the key was neither lost nor handled twice.
  EXPECT_NE(controller().text().indexOf("c: 3"), -1);
  EXPECT_EQ(controller().text().count('x'), 1) << controller().text().toStdString();
}

TEST_F(EditorPageTest, ASaveInPlaceLeavesThePageUnchangedUnlessTypedMeanwhile) {
  // Both rounds share one fixture, so the gate and the page are made anew in each and the page is
  // deleted at the end.
  for (const bool typedDuringSave : {false, true}) {
    Completer<void> gate;
    EditorPageArgs a = text("a: 1\n");
    a.savesInPlace = true;
    a.onSave = [&gate](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> { return gate.task(); };
    push(std::move(a));
    settle();
    type("b: 2\n");
    settle();
    ASSERT_TRUE(page->isDirty());
    page->handleSave();
    // Types while the save is held open. What was saved is "b: 2\na: 1\n", but the text is now "c:
    // 3\nb: 2\na: 1\n", so finishing the save must not clear the dirty state.
    if (typedDuringSave) type("c: 3\n");
    gate.complete();
    settle();
    EXPECT_EQ(page->isDirty(), typedDuringSave);
    // Removes the page before the next push replaces the pointer, and settles so the navigator can
    // deal with the loss.
    delete page.data();
    settle();
  }
}

TEST_F(EditorPageTest, AFailingSaveKeepsThePageItsTextAndAnEnabledSave) {
  EditorPageArgs a = text("a: 1\n");
  std::shared_ptr<EditorContent> kept;
  a.onSave = [&kept](QWidget*, const QString&, EditorContentPtr content) -> std::optional<Task<void>> {
    // Keeps the content object beyond the callback, to try reading from it after the page is
    // deleted.
    kept = content;
    // The save starts normally and fails through its task, so the page meets the error while
    // waiting, not as a throw from the callback.
    return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("disk full")));
  };
  push(std::move(a));
  settle();
  type("b: 2\n");
  settle();
  ASSERT_TRUE(page->barState().dirty);
  page->handleSave();
  settle();
  ASSERT_FALSE(page.isNull());
  EXPECT_FALSE(page->saving());
  EXPECT_EQ(controller().text(), "b: 2\na: 1\n");
  ASSERT_TRUE(page->scaffold()->args().confirmAction.has_value());
  // A failed save must leave the action pressable, otherwise the user could not try again.
  EXPECT_TRUE(page->scaffold()->args().confirmAction->onPressed);
  // The reader refuses once the page has gone.
  ASSERT_TRUE(kept);
  delete page.data();
  // The refusal has to come out of this statement itself; no frame is pumped for it.
  EXPECT_THROW(detach(kept->readText()), StateError);
}

TEST_F(EditorPageTest, CtrlSWithAMenuOpenClosesTheMenuFirst) {
  EditorPageArgs a = text("a: 1\n");
  bool menuOpenAtSave = true;
  // Captured by reference and filled in once the page is on screen, since the save callback needs
  // it only later.
  ui::PopupNavigator* popups = nullptr;
  a.onSave = [&](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> {
    menuOpenAtSave = popups->current() != nullptr;
    return std::nullopt;
  };
  push(std::move(a));
  settle();
  popups = ui::PopupNavigator::of(page);
  type("x");
  settle();
  // Selects the first two characters of "xa: 1\n", so the menu opens on a selection.
  controller().setSelection(TextSelection{0, 2});
  page->editorView()->showContextMenu(page->editorView()->codeEditor()->contextMenuRequest(QPointF(10, 10)));
  frames(2);
  ASSERT_NE(popups->current(), nullptr);
  // Moves focus to the page itself, so ctrl sends the keys there and not into the text.
  page->setFocus();
  ctrl(Qt::Key_S);
  // Checked without settling: the save must run within the key event, and the menu must already be
  // closed by then.
  EXPECT_FALSE(menuOpenAtSave);
}

// Escape with the page's ⋮ menu open closes the menu and keeps the page; a
// second Escape then leaves the page.
TEST_F(EditorPageTest, EscapeClosesTheOpenMenuBeforeThePage) {
  push(text("a: 1\n"));
  settle();
  ui::PopupNavigator* popups = ui::PopupNavigator::of(page);
  // The bar's overflow: the anchor of the ⋮ menu.
  ui::PopupAnchor* more = nullptr;
  // Picks the last visible anchor found among the page's descendants. Hidden ones are skipped
  // because they could not be pressed.
  for (QWidget* w : page->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ui::PopupAnchor*>(w); b && b->isVisible()) more = b;
  ASSERT_TRUE(more);
  QWindow* window = host->windowHandle();
  // The click is given in window coordinates, so the button's centre is mapped up to the host.
  const QPoint at = more->mapTo(host.get(), more->rect().center());
  QTest::mouseMove(window, at);
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  settle();
  ASSERT_NE(popups->current(), nullptr);
  QTest::keyClick(window, Qt::Key_Escape);
  settle();
  EXPECT_EQ(popups->current(), nullptr);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(ui::Route::of(page), nav->currentRoute());
  // Also with the keys left in the text (a window manager that kept them
  // there): the menu closes, the page stays.
  QTest::mouseMove(window, at);
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  settle();
  ASSERT_NE(popups->current(), nullptr);
  // Moves the focus into the text while the menu is open. Escape now reaches the editor first and
  // must still close the menu alone.
  page->editorView()->codeEditor()->field()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(window, Qt::Key_Escape);
  settle();
  EXPECT_EQ(popups->current(), nullptr);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(ui::Route::of(page), nav->currentRoute());
  // With no menu left and the text untouched, nothing stands between Escape and leaving.
  QTest::keyClick(window, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(page.isNull() || ui::Route::of(page) != nav->currentRoute());
}

TEST_F(EditorPageTest, EditAppliesOnceAndCanBeUndone) {
  EditorPageArgs a = text("[General]\n");
  int runs = 0;
  // Appends a line and counts its calls, so a second run would show both in the count and in the
  // text.
  a.edit = [&runs](const QString& t) {
    ++runs;
    return t + "x = 1\n";
  };
  a.onSave = [](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> { return std::nullopt; };
  a.language = Language::ini;
  push(std::move(a));
  settle();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(controller().text(), "[General]\nx = 1\n");
  // The transformation counts as the user's edit: it makes the page dirty and can be undone.
  EXPECT_TRUE(page->barState().dirty);
  EXPECT_TRUE(page->barState().canUndo);
  page->undoController().undo();
  settle();
  EXPECT_EQ(controller().text(), "[General]\n");
  // Returning to the original text must not trigger the transformation again.
  EXPECT_EQ(runs, 1);
}

TEST_F(EditorPageTest, CompletionOnlyWhereTheUserCanTypeWithTheAppsPopup) {
  // Puts the caret after the final "dn" and asks for completions there. No answer at all and an
  // empty list both come back as an empty vector.
  const auto labelsAtEnd = [this] {
    controller().setSelection(TextSelection::collapsed(controller().length()));
    std::vector<QString> out;
    if (const auto got = controller().complete())
      for (const auto& s : got->suggestions) out.push_back(s.label);
    return out;
  };
  EditorPageArgs writable = text("mode: rule\ndn");
  writable.readOnly = false;
  push(std::move(writable));
  settle();
  EXPECT_TRUE(controller().wordCompletion);
  ASSERT_TRUE(controller().completionSource);
  const std::vector<QString> offered = labelsAtEnd();
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "dns");

  // The list is drawn by the app's popup.
  CodeEditor* editor = page->editorView()->codeEditor();
  ASSERT_TRUE(editor->config().suggestionPopupBuilder);
  // The caret's place is set by hand before a list is shown, so the popup does not depend on the
  // caret having been painted.
  editor->caretRect().setValue(QRectF(20, 20, 1.5, 16));
  // Hands over a ready-made list, so this part checks who draws it and not what the completion
  // source finds.
  controller().showCompletion(CodeForgeCompletion{"dn", {{"dns", {}, {}}}});
  EXPECT_NE(dynamic_cast<EditorCompletionPopup*>(editor->suggestionPopup()), nullptr);
  controller().showCompletion(std::nullopt);
  EXPECT_EQ(editor->suggestionPopup(), nullptr);
  // The writable page is left before the read-only one is pushed, since both use the same fixture
  // pointer.
  nav->pop();
  settle();

  push(text("mode: rule\ndn"));  // no onSave: read-only
  settle();
  EXPECT_FALSE(controller().wordCompletion);
  EXPECT_FALSE(controller().completionSource);
  EXPECT_TRUE(labelsAtEnd().empty());
}

TEST_F(EditorPageTest, TheContextMenuOffersByModeAndClosesWhenTheCaretMoves) {
  push(text("alpha beta\n"));  // no onSave: read-only
  settle();
  EditorView* view = page->editorView();
  // Selects "alpha". With a selection that is not the whole text on a read-only page, only copy
  // and select all remain.
  controller().setSelection(TextSelection{0, 5});
  view->showContextMenu(view->codeEditor()->contextMenuRequest(QPointF(10, 10)));
  frames(2);
  ASSERT_NE(view->contextMenu(), nullptr);
  EXPECT_EQ(view->menuEntries(), (std::vector<EditorMenuEntry>{EditorMenuEntry::copy, EditorMenuEntry::selectAll}));
  // Collapsing the selection makes the shown entries out of date, so the menu must go, from the
  // view and from the popup navigator alike.
  controller().setSelection(TextSelection::collapsed(3));
  settle();
  EXPECT_EQ(view->contextMenu(), nullptr);
  EXPECT_EQ(ui::PopupNavigator::of(page)->current(), nullptr);
}

TEST_F(EditorPageTest, TheFindPanelMovesTheTopPaddingAndBack) {
  push(text("proxies: []\n"));
  settle();
  EditorView* view = page->editorView();
  // Remembered so that closing the panel can be checked against the exact value from before.
  const double barInset = view->innerPadding()->top;
  EXPECT_GT(barInset, 8);
  // Line 1 starts below the bar and the scrim that fades out under it.
  ui::ScaffoldBar* bar = page->scaffold()->frame() ? page->scaffold()->frame()->bar() : nullptr;
  ASSERT_NE(bar, nullptr);
  // Both edges are mapped into the page's coordinates; the view's top plus its padding must clear
  // the bar's bottom plus the scrim.
  const double barBottom = bar->mapTo(page, QPoint(0, bar->height())).y();
  EXPECT_GE(view->mapTo(page, QPoint(0, 0)).y() + barInset, barBottom + ui::ScaffoldBar::kScrimExtension);
  // Asks for replace on purpose, to show that a read-only page opens the plain find panel instead.
  page->handleSearch(true);
  settle();
  // While the panel is open the text needs only the small gap of 8, not the room for the bar.
  EXPECT_EQ(view->innerPadding()->top, 8);
  EXPECT_TRUE(view->findController()->isActive());
  EXPECT_FALSE(view->findController()->isReplaceMode());  // read-only: no replace
  view->findController()->hide();
  settle();
  EXPECT_EQ(view->innerPadding()->top, barInset);
}

// A query set on the find controller from outside the panel (the route's
// find=QUERY) shows the counter and enables previous and next, as typing does.
TEST_F(EditorPageTest, AQuerySetOutsideThePanelShowsTheCounterAndEnablesTheButtons) {
  push(text("proxies: []\nproxy-groups: []\nrules: []\n"));
  settle();
  FindController* find = page->editorView()->findController();
  ASSERT_NE(find, nullptr);
  // Opens the panel through the controller, bypassing the page's search action.
  find->show(false);
  find->findInput().setText("prox");
  settle();
  auto* panel = page->editorView()->codeEditor()->findPanelSlot()->findChild<FindPanel*>();
  ASSERT_NE(panel, nullptr);
  // "prox" occurs in "proxies" and in "proxy-groups", and the first is current, hence "1/2".
  EXPECT_EQ(find->matchCount(), 2);
  EXPECT_EQ(panel->counterText(), "1/2");
  EXPECT_TRUE(panel->previousButton()->enabled());
  EXPECT_TRUE(panel->nextButton()->enabled());
  EXPECT_EQ(panel->findField()->textField()->text(), "prox");
  find->next();
  // No settle in between: the counter has to follow next() directly.
  EXPECT_EQ(panel->counterText(), "2/2");
  find->findInput().setText("nothing here");
  settle();
  EXPECT_EQ(panel->counterText(), "None");
  EXPECT_FALSE(panel->nextButton()->enabled());
  find->findInput().setText("");
  settle();
  // An empty query shows no counter at all, unlike a query without matches, which shows "None".
  EXPECT_EQ(panel->counterText(), "");
}

// The find panel of an editable profile, used by pointer and keyboard: the
// replace toggle and the Replace field answer presses, and Tab from the
// find field stays in the panel, so typed text never lands in the profile.
TEST_F(EditorPageTest, TheFindPanelsReplaceToggleAndFieldTakePressesAndTabStaysInThePanel) {
  EditorPageArgs a = text("proxies: []\nrules: []\n");
  // Having onSave is enough to make the page writable, which the replace toggle needs.
  a.onSave = [](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> { return Task<void>::done(); };
  push(std::move(a));
  settle();
  ASSERT_FALSE(page->readOnly());
  page->handleSearch(false);
  settle();
  FindController* find = page->editorView()->findController();
  auto* panel = page->editorView()->codeEditor()->findPanelSlot()->findChild<FindPanel*>();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->replaceToggle());
  EXPECT_FALSE(find->isReplaceMode());
  // Presses through the pointer path and then settles, so that focus and layout have followed
  // before the next check.
  auto pressAt = [&](QWidget* w) {
    testing_support::tapCentre(w);
    settle();
  };
  pressAt(panel->replaceToggle());
  EXPECT_TRUE(find->isReplaceMode());
  ASSERT_TRUE(panel->replaceField()->isVisible());
  // The inner editor is the widget that takes focus, not the field around it.
  QWidget* replaceEditor = panel->replaceField()->textField()->editor();
  pressAt(replaceEditor);
  EXPECT_TRUE(replaceEditor->hasFocus());
  QTest::keyClicks(QApplication::focusWidget(), "y");
  settle();
  EXPECT_EQ(find->replaceInput().text(), "y");

  // Tab from the find field, then typing: the document keeps its text.
  QWidget* findEditor = panel->findField()->textField()->editor();
  pressAt(findEditor);
  ASSERT_TRUE(findEditor->hasFocus());
  const QString before = controller().text();
  // Six Tabs, with a check after each, also catch a focus order that leaves the panel only after
  // several stops.
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now);
    EXPECT_TRUE(panel->isAncestorOf(now)) << "Tab " << i + 1 << " left the panel";
  }
  // Typed wherever the last Tab ended, so only the document's text is compared.
  QTest::keyClicks(QApplication::focusWidget(), "zz");
  settle();
  EXPECT_EQ(controller().text(), before);
  pressAt(panel->replaceToggle());
  EXPECT_FALSE(find->isReplaceMode());
}

// After Replace all (a press on a button that takes no focus, the page's
// bar rebuilt by the first edit) Escape closes the find panel, not the page
// (whose leave check would ask to save, and a second Escape drop the edits).
TEST_F(EditorPageTest, EscapeAfterReplaceAllClosesTheFindPanelAndKeepsThePage) {
  EditorPageArgs a = text("rules: []\nrules: []\n");
  a.onSave = [](QWidget*, const QString&, EditorContentPtr) -> std::optional<Task<void>> { return Task<void>::done(); };
  push(std::move(a));
  settle();
  page->handleSearch(true);
  settle();
  FindController* find = page->editorView()->findController();
  auto* panel = page->editorView()->codeEditor()->findPanelSlot()->findChild<FindPanel*>();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(find->isReplaceMode());
  auto pressAt = [&](QWidget* w) {
    testing_support::tapCentre(w);
    settle();
  };
  pressAt(panel->findField()->textField()->editor());
  QTest::keyClicks(QApplication::focusWidget(), "rules");
  settle();
  pressAt(panel->replaceField()->textField()->editor());
  QTest::keyClicks(QApplication::focusWidget(), "r");
  settle();
  ASSERT_EQ(find->matchCount(), 2);
  pressAt(panel->replaceAllButton());
  // Replacing may need several rounds before the matches are counted anew. The loop stops at zero
  // or after 20 rounds, and the assertion below reports a count that never falls.
  for (int i = 0; i < 20 && find->matchCount() > 0; ++i) settle();
  ASSERT_EQ(find->matchCount(), 0);
  ASSERT_EQ(controller().text(), "r: []\nr: []\n");
  // Sent to the window, not to a chosen widget, so it takes the path a real key would after the
  // button press.
  QTest::keyClick(host->windowHandle(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(find->isActive()) << "the panel closed";
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(ui::Route::of(page), nav->currentRoute()) << "the page stays";
  EXPECT_EQ(controller().text(), "r: []\nr: []\n");
}

// A file that is not UTF-8: the "Tip" alert with the open error, the page
// takes its own route away, and the file stays as it was.
TEST_F(EditorPageTest, AFileThatIsNotUtf8ShowsTheTipAlertAndRemovesThePage) {
  testing_support::ScopedDialogs dialogs;
  std::vector<std::pair<std::string, std::string>> alerts;
  dialogs->onAlert = [&alerts](const std::string& title, const std::string& text, const std::string&) {
    alerts.emplace_back(title, text);
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("latin1.yaml");
  // 0xE9 opens a three-byte sequence in UTF-8, but a line break follows it, so decoding must fail.
  const QByteArray bytes("name: caf\xE9\nport: 7890\n");
  {
    // The inner scope closes the file, so its bytes are written out before the page opens it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  EditorPageArgs a;
  a.title = "latin1.yaml";
  a.language = Language::yaml;
  a.loadDocument = [path]() -> Task<std::optional<CodeForgeDocument>> {
    // The coroutine takes the path as a parameter, because parameters are copied into its frame.
    // Captures would live in the lambda object, which may be gone when the coroutine resumes.
    return [](QString p) -> Task<std::optional<CodeForgeDocument>> {
      co_return co_await CodeForgeDocument::openFile(std::move(p));
    }(path);
  };
  push(std::move(a));
  // The file is read on the library's threads: wait for its answer.
  for (int i = 0; i < 200 && alerts.empty(); ++i) {
    // Settling moves only virtual time, so Qt's real event loop has to be run as well for the
    // answer to arrive. After 200 rounds the loop gives up and the count of alerts fails the test.
    settle();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].first, "Tip");
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(alerts[0].second.empty());
  EXPECT_TRUE(page.isNull() || ui::Route::of(page) == nullptr);
  EXPECT_EQ(nav->routes().size(), 1u);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

}  // namespace
}  // namespace quorvex
