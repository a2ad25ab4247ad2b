// The tools screens on the virtual frame clock: the tools list's rows and
// its language row, the hot-key recorder fed key events with native X11
// keycodes, the WebDAV form's refusals and the backup name's.
#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/pages/tools/tools_parts.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/page_storage.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/list_item.h"
#include "app/ui_toolkit/box_constraints.h"
#include "tests/support/find_view.h"
#include "tests/support/screen_host.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using testing_support::findView;

// X11 keycodes (evdev + 8).
constexpr quint32 kX11Ctrl = 37, kX11Alt = 64, kX11K = 45, kX11Esc = 9, kX11Return = 36;

// Shared by the screen tests below. gtest builds a new fixture for each test, so settings and hot
// keys changed in one test are not seen by the next; state kept outside it, such as
// ui::pageStorage(), has to be cleared by hand.
class ToolsScreens : public testing_support::ScreenTest {
 protected:
  // The recorder opened for a binding of `action`, once it shows.
  HotKeyRecorder* openRecorder(HotAction action) {
    // Only the action is filled in, so the recorder opens on a binding with nothing recorded yet,
    // and hasRemove() is expected to be false.
    HotKeyAction binding;
    binding.action = action;
    // Nothing waits for the recorder's task: the tests go on to feed it keys and read the outcome
    // from cells. findView gives null when no recorder shows, so callers assert the result before
    // using it.
    detach(showHotKeyRecorder(home, views::AppServices{cells}, binding));
    settle();
    return findView<HotKeyRecorder>(nav);
  }
  // Events go to home, not to the recorder itself. sendEvent delivers before it returns, so the
  // recorder's own state can be checked right after a call; what needs frames, such as closing,
  // needs settle() first.
  void key(QEvent::Type type, quint32 scanCode, Qt::Key qtKey, Qt::KeyboardModifiers mods = {}) {
    // The scan code is the only native value given; the native virtual key and native modifiers
    // are zero. mods is whatever the test passes and is not worked out from earlier presses.
    QKeyEvent e(type, qtKey, mods, scanCode, 0, 0);
    QApplication::sendEvent(home, &e);
  }

  // Each view is given AppServices built on this container, so a test can change a setting from
  // outside the view and check what the view stored.
  state::Container cells;
};

TEST_F(ToolsScreens, ToolsListRowsAndTheLanguageRow) {
  auto* view = new ToolsView(views::AppServices{cells}, home);
  view->setGeometry(0, 0, 900, 700);
  view->show();
  settle();
  // One vector of titles per section, in order. The first section is there but has no titles under
  // the starting settings, so the named rows begin at index 1.
  auto titles = view->rowTitles();
  EXPECT_TRUE(titles[0].empty());
  EXPECT_EQ(titles[1], (std::vector<QString>{"Language", "Theme", "Hotkey management", "Backup and restore",
                                             "Advanced configuration", "General"}));
  EXPECT_EQ(titles[2], (std::vector<QString>{"About"}));

  // The updater copies the old settings and changes one field, so the rest of them stay as they
  // were.
  cells.notifier(state::appSettingProvider).update([](const AppSettingProps& p) {
    AppSettingProps n = p;
    n.developerMode = true;
    return n;
  });
  settle();
  EXPECT_EQ(view->rowTitles()[2], (std::vector<QString>{"Developer mode", "About"}));

  ASSERT_TRUE(view->localeRow());
  // The row's action is a variant: get_if gives null if the row is of another kind, and the assert
  // stops the test before it is dereferenced.
  const auto* options = std::get_if<views::ListItem::OptionsAction>(&view->localeRow()->action());
  ASSERT_TRUE(options);
  EXPECT_EQ(options->labels.front(), "Default");
  EXPECT_EQ(options->labels.back(), "Simplified Chinese");
  // onChanged takes an index into labels, so size - 1 picks the last label, which is stored as
  // zh_CN.
  options->onChanged(int(options->labels.size()) - 1);
  EXPECT_EQ(cells.read(state::appSettingProvider).locale, std::optional<std::string>("zh_CN"));
  settle();
  // The action is fetched again because the changed setting may rebuild the row, and options
  // pointed into the action it had before.
  const auto* again = std::get_if<views::ListItem::OptionsAction>(&view->localeRow()->action());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->current, int(again->labels.size()) - 1);
  // Index 0 is the Default label. It stores no locale at all, not a locale with that name.
  again->onChanged(0);
  EXPECT_EQ(cells.read(state::appSettingProvider).locale, std::nullopt);
}

// Another page or a layout switch builds the tools view again; its list
// starts where the last one stopped.
TEST_F(ToolsScreens, ToolsListOffsetSurvivesTheViewBeingBuiltAgain) {
  // The page storage outlives the views and the fixture. An offset left by an earlier test would
  // break the check that the first view starts at 0.
  ui::pageStorage().clear();
  auto open = [this] {
    auto* view = new ToolsView(views::AppServices{cells}, home);
    // The low height makes the list longer than its view, so that an offset of 140 can be reached.
    view->setGeometry(0, 0, 900, 260);
    view->show();
    settle();
    return view;
  };
  auto listOf = [](ToolsView* view) {
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they cannot be used
    // in a lambda that returns one. Callers check for null themselves.
    auto* list = findView<ui::OrmellListView>(view);
    EXPECT_NE(list, nullptr);
    return list;
  };
  ToolsView* first = open();
  ui::OrmellListView* list = listOf(first);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->position().pixels(), 0);
  list->jumpTo(140);
  settle();
  // Proves the jump was not cut short by the scroll extent; otherwise the later comparisons with
  // 140 would say nothing about the stored place. The extent is printed on failure.
  ASSERT_EQ(list->position().pixels(), 140) << list->position().maxScrollExtent();
  // The first view is gone before the second is built, so the offset can only come from the
  // storage.
  delete first;
  settle();

  ToolsView* second = open();
  ASSERT_TRUE(listOf(second));
  EXPECT_EQ(listOf(second)->position().pixels(), 140) << listOf(second)->position().maxScrollExtent();
  // A change that rebuilds the list in place keeps the place too.
  cells.notifier(state::appSettingProvider).update([](const AppSettingProps& p) {
    AppSettingProps n = p;
    // Flipped, not set, so the settings differ from before whatever the value was and the list has
    // a change to rebuild for.
    n.developerMode = !n.developerMode;
    return n;
  });
  settle();
  EXPECT_EQ(listOf(second)->position().pixels(), 140);
  delete second;
  // One gone before its first frame leaves the stored place as it was.
  delete new ToolsView(views::AppServices{cells}, home);
  ToolsView* third = open();
  EXPECT_EQ(listOf(third)->position().pixels(), 140);
  delete third;
  ui::pageStorage().clear();
}

// An inset that changes after the list is built must still lengthen its scroll range, or the last
// row would stay under the bar.
TEST_F(ToolsScreens, TheLastRowScrollsClearOfAFloatingBarPlacedLater) {
  auto* holder = new QWidget(home);
  holder->setGeometry(0, 0, 600, 500);
  // Starts at 0 and exists before the view, so the first layout has no inset to allow for and the
  // later setInset(80) is a real change.
  auto* inset = new ui::BottomInsetScope(holder, 0);
  auto* view = new ToolsView(views::AppServices{cells}, holder);
  view->setGeometry(0, 0, 600, 500);
  view->show();
  settle();
  // The dock's height is told once the shell has laid it out.
  inset->setInset(80);
  settle();
  auto* list = findView<ToolsList>(view);
  ASSERT_TRUE(list);
  ui::OrmellListView* rows = list->list();
  // The extent is read after the settle that follows setInset; read earlier it would lack the
  // added space and the jump would stop short.
  rows->jumpTo(rows->position().maxScrollExtent());
  settle();
  const std::vector<QWidget*> blocks = list->liveBlocks();
  // With no blocks, lowest would stay 0 and the last check would pass without testing anything.
  ASSERT_FALSE(blocks.empty());
  int lowest = 0;
  // The bottom edge of each block is mapped into the view's coordinates, so the scroll offset is
  // already counted in.
  for (QWidget* b : blocks) lowest = std::max(lowest, b->mapTo(view, QPoint(0, b->height())).y());
  // The view is 500 high and the bar takes 80, so no block may reach below 420.
  EXPECT_LE(lowest, 500 - 80);
}

TEST_F(ToolsScreens, RecorderRecordsCtrlAltKByScanCodeAndSaves) {
  auto* recorder = openRecorder(HotAction::view);
  ASSERT_TRUE(recorder);
  // This flag is true while the recorder is open and must be false again once it has closed, as
  // checked at the end.
  EXPECT_TRUE(cells.read(state::hotKeyRecordingProvider));
  EXPECT_FALSE(recorder->hasRemove());

  // Each press carries the modifiers already held before it: none for Ctrl, Ctrl for Alt, both for
  // K.
  key(QEvent::KeyPress, kX11Ctrl, Qt::Key_Control);
  key(QEvent::KeyPress, kX11Alt, Qt::Key_Alt, Qt::ControlModifier);
  key(QEvent::KeyPress, kX11K, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  key(QEvent::KeyRelease, kX11K, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  key(QEvent::KeyRelease, kX11Alt, Qt::Key_Alt, Qt::ControlModifier);
  key(QEvent::KeyRelease, kX11Ctrl, Qt::Key_Control);
  // Checked after all three keys are released: letting go must not drop the recorded combination.
  ASSERT_TRUE(recorder->saveEnabled());
  EXPECT_TRUE(recorder->statusText().isEmpty());
  // Return alone saves what was recorded: the keys alone reach Save.
  key(QEvent::KeyPress, kX11Return, Qt::Key_Return);
  settle();
  const auto& stored = cells.read(state::hotKeyActionsProvider);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].action, HotAction::view);
  // The stored key is not the X11 keycode: keycode 45 goes in and 0x0007000E is stored.
  EXPECT_EQ(stored[0].key, Int(0x0007000E));
  EXPECT_EQ(stored[0].modifiers, (KeyboardModifiers{KeyboardModifier::alt, KeyboardModifier::control}));
  EXPECT_FALSE(findView<HotKeyRecorder>(nav));
  EXPECT_FALSE(cells.read(state::hotKeyRecordingProvider));
}

TEST_F(ToolsScreens, RecorderKAloneNeedsAModifierAndEscapeAloneCloses) {
  auto* recorder = openRecorder(HotAction::start);
  ASSERT_TRUE(recorder);
  key(QEvent::KeyPress, kX11K, Qt::Key_K);
  EXPECT_FALSE(recorder->saveEnabled());
  EXPECT_TRUE(recorder->captureInvalid());
  EXPECT_EQ(recorder->statusText(), "Include at least one of Ctrl, Alt, Shift, Win");
  // Called directly, past the disabled state, to show that the handler itself refuses a
  // combination without a modifier.
  recorder->handleSave();
  EXPECT_TRUE(cells.read(state::hotKeyActionsProvider).empty());
  // Return saves nothing that cannot be saved: it is recorded instead.
  key(QEvent::KeyRelease, kX11K, Qt::Key_K);
  key(QEvent::KeyPress, kX11Return, Qt::Key_Return);
  key(QEvent::KeyRelease, kX11Return, Qt::Key_Return);
  settle();
  // The same recorder is still open. Return became the new candidate, and as it has no modifier
  // either, the capture is still invalid.
  ASSERT_EQ(findView<HotKeyRecorder>(nav), recorder);
  EXPECT_TRUE(recorder->captureInvalid());
  EXPECT_TRUE(cells.read(state::hotKeyActionsProvider).empty());
  key(QEvent::KeyPress, kX11Esc, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(findView<HotKeyRecorder>(nav));
  EXPECT_TRUE(cells.read(state::hotKeyActionsProvider).empty());
  EXPECT_FALSE(cells.read(state::hotKeyRecordingProvider));
}

// keyCapLines takes the cap widths, the gap between caps and the line width, and gives the number
// of caps on each line. With a gap of 8, two caps of 40 need 88 and three need 136, so width 88
// gives {2, 1} and width 136 gives {3}.
TEST(KeyCapLines, CapsWrapOnlyWhenTheyDoNotFit) {
  struct Case {
    std::vector<double> widths;
    double width;
    std::vector<std::size_t> expected;
  };
  for (const Case& c : {
           // No caps give no lines, not one empty line. The next two cases bound the tolerance: an
           // excess of 0.4 still fits and one of 1.4 wraps.
           Case{{}, 100, {}},
           Case{{59.2, 55.2}, 122, {2}},  // measured 122.4, given 122: still one line
           Case{{59.2, 55.2}, 121, {1, 1}},
           Case{{200}, 100, {1}},  // wider than the line: a line of its own
           Case{{40, 40, 40}, 88, {2, 1}},
           Case{{40, 40, 40}, 136, {3}},
           Case{{40, 200, 40}, 100, {1, 1, 1}},
       }) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(keyCapLines(c.widths, 8, c.width), c.expected);
  }
}

// Escape with a modifier is a key like any other: both caps show, as long as
// the combination is held and after it is let go.
TEST_F(ToolsScreens, RecorderShowsBothCapsOfCtrlEsc) {
  auto* recorder = openRecorder(HotAction::start);
  ASSERT_TRUE(recorder);
  // Looks the caps up anew on each call, since a key event may replace the widget. If none shows,
  // the empty vector fails the comparison instead of crashing.
  auto caps = [&] {
    auto* shown = findView<KeyCaps>(recorder);
    return shown ? shown->texts() : std::vector<QString>{};
  };
  const std::vector<QString> both{QStringLiteral("Ctrl"), QStringLiteral("Esc")};
  key(QEvent::KeyPress, kX11Ctrl, Qt::Key_Control);
  settle();
  // Ctrl held: its cap and the place of the key still to come.
  EXPECT_EQ(caps(), (std::vector<QString>{QStringLiteral("Ctrl"), QString::fromUtf8("\u2026")}));
  key(QEvent::KeyPress, kX11Esc, Qt::Key_Escape, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(findView<HotKeyRecorder>(nav)) << "Ctrl+Esc is recorded, it does not close the recorder";
  EXPECT_EQ(caps(), both);
  EXPECT_TRUE(recorder->saveEnabled());
  key(QEvent::KeyRelease, kX11Esc, Qt::Key_Escape, Qt::ControlModifier);
  key(QEvent::KeyRelease, kX11Ctrl, Qt::Key_Control);
  settle();
  EXPECT_EQ(caps(), both);
  recorder->handleSave();
  settle();
  const auto& stored = cells.read(state::hotKeyActionsProvider);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].key, Int(0x00070029));
  EXPECT_EQ(stored[0].modifiers, (KeyboardModifiers{KeyboardModifier::control}));
}

// The status line's place grows over 300 ms when a status comes, anchored
// at the top, and shrinks back when it goes.
TEST_F(ToolsScreens, RecorderStatusLineGrowsAndShrinksOver300ms) {
  auto* recorder = openRecorder(HotAction::start);
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->statusSlot());
  // Frames of the clock with the layout requests they post handled.
  auto pumpFor = [this](int ms) {
    // Whole frames of 16 ms, so the time is rounded up: 150 runs 10 frames or 160 ms, and 200 runs
    // 13 frames or 208 ms. Together they pass the 300 ms of the animation.
    for (int at = 0; at < ms; at += 16) {
      clock->pumpFor(std::chrono::milliseconds(16));
      QCoreApplication::sendPostedEvents();
    }
  };
  const int empty = recorder->statusSlot()->height();
  EXPECT_EQ(empty, 32);
  // Taken before the status comes, so the column's growth can be compared with the slot's own.
  const int columnBefore = recorder->statusSlot()->parentWidget()->height();

  key(QEvent::KeyPress, kX11K, Qt::Key_K);  // K alone: the status says a modifier is needed
  ASSERT_FALSE(recorder->statusText().isEmpty());
  pumpFor(150);
  const int halfway = recorder->statusSlot()->height();
  EXPECT_GT(halfway, empty);
  pumpFor(200);
  settle();
  const int full = recorder->statusSlot()->height();
  EXPECT_GT(full, halfway);
  // The status text sits at the slot's top and fits it once grown.
  QWidget* child = recorder->statusSlot()->findChild<QWidget*>();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->y(), 0);
  EXPECT_EQ(child->height(), full);
  // The content around it grows with it.
  EXPECT_EQ(recorder->statusSlot()->parentWidget()->height() - columnBefore, full - empty);

  key(QEvent::KeyRelease, kX11K, Qt::Key_K);
  key(QEvent::KeyPress, kX11Ctrl, Qt::Key_Control, Qt::ControlModifier);  // a new candidate: no status
  // The text goes at once, while the slot's height only follows as the clock runs.
  EXPECT_TRUE(recorder->statusText().isEmpty());
  pumpFor(150);
  const int shrinking = recorder->statusSlot()->height();
  EXPECT_LT(shrinking, full);
  EXPECT_GT(shrinking, empty);
  pumpFor(200);
  settle();
  EXPECT_EQ(recorder->statusSlot()->height(), empty);
  recorder->close();
  settle();
}

TEST_F(ToolsScreens, RecorderShowsAConflictAndSavingMovesTheCombination) {
  HotKeyAction start;
  start.action = HotAction::start;
  start.key = 0x0007000E;
  start.modifiers = {KeyboardModifier::control, KeyboardModifier::alt};
  // Stored before the recorder opens, so the combination is already taken by another action.
  cells.notifier(state::hotKeyActionsProvider).setValue({start});
  auto* recorder = openRecorder(HotAction::view);
  ASSERT_TRUE(recorder);
  // Alt comes before Ctrl here, the reverse of the stored list, and the conflict must still be
  // found.
  key(QEvent::KeyPress, kX11Alt, Qt::Key_Alt);
  key(QEvent::KeyPress, kX11Ctrl, Qt::Key_Control, Qt::AltModifier);
  key(QEvent::KeyPress, kX11K, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(recorder->statusText(), "Already used by “Start/Stop”. Saving moves it here.");
  recorder->handleSave();
  settle();
  const auto& stored = cells.read(state::hotKeyActionsProvider);
  // One entry is left: the combination moved to view and the binding for start is gone, not kept
  // as a duplicate.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].action, HotAction::view);
}

TEST_F(ToolsScreens, WebDavFormRefusesFtpAndStoresNothing) {
  auto* form = new WebDAVForm(views::AppServices{cells}, std::nullopt, home);
  // Counts the calls of onDone: a refused submit must leave it at 0 and the accepted one must
  // bring it to 1.
  int done = 0;
  form->onDone = [&done] { ++done; };
  form->setGeometry(0, 0, 900, 700);
  form->show();
  settle();
  EXPECT_FALSE(form->hasDelete());
  form->uriText().setText("ftp://dav.example.com/");
  form->userText().setText("me");
  form->passwordText().setText("secret");
  form->submit();
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(cells.read(state::davSettingProvider));
  EXPECT_EQ(form->errorMessage(), std::optional<QString>("Please enter a valid WebDAV address"));
  form->uriText().setText("http://127.0.0.1:1/dav");
  // Editing the address clears the error at once, without another submit.
  EXPECT_EQ(form->errorMessage(), std::nullopt);
  // A plain http address: the note that the account travels without TLS.
  auto* note = form->findChild<QWidget*>(QStringLiteral("davTlsNote"));
  ASSERT_TRUE(note);
  EXPECT_GT(ui::measureWidget(note, ui::BoxConstraints{0, 400, 0, 1e9}).height(), 0);
  form->uriText().setText("https://127.0.0.1:1/dav");
  // For https the note stays in the form but measures to no height, so the same pointer serves
  // both checks.
  EXPECT_EQ(ui::measureWidget(note, ui::BoxConstraints{0, 400, 0, 1e9}).height(), 0);
  form->uriText().setText("http://127.0.0.1:1/dav");
  // The note does not block saving: the plain http address is accepted.
  form->submit();
  EXPECT_EQ(done, 1);
  const auto stored = cells.read(state::davSettingProvider);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uri, "http://127.0.0.1:1/dav");
  // The form was given no file name, so the stored account has the default one.
  EXPECT_EQ(stored->fileName, "backup.zip");
}

TEST_F(ToolsScreens, WebDavFormMeasuresItsRowsForABottomSheet) {
  auto* form = new WebDAVForm(views::AppServices{cells}, std::nullopt);
  form->setParent(home);
  form->setGeometry(0, 0, 500, 800);
  // setParent hides a widget, so show() has to come after it.
  form->show();
  settle();
  // The width is fixed at 500 and the height is free up to 800, so the height measured is the
  // form's own choice.
  const QSizeF size = ui::measureWidget(form, ui::BoxConstraints{500, 500, 0, 800});
  EXPECT_GT(size.height(), 150) << size.height();
}

// The connection check is the page's: one that ends after the indicator
// was rebuilt reaches the indicator shown, never the one gone.
TEST_F(ToolsScreens, AConnectionCheckReachesOnlyTheIndicatorShown) {
  // One completer for each check started, so the test decides when a check ends and with what
  // result. Declared before the controller, whose callback holds a reference to it.
  std::vector<Completer<bool>> pings;
  auto controller = std::make_shared<tools::DAVConnectionController>([&pings](DAVClient&) {
    pings.emplace_back();
    return pings.back().task();
  });
  DAVProps account;
  account.uri = "https://dav.example.com/";
  account.user = "me";
  account.password = "pw";
  auto* gone = new DavConnectionIndicator(controller, home);
  // Detached because the check cannot end until the test completes its ping further down.
  detach(controller->update(account));
  settle();
  ASSERT_EQ(pings.size(), 1u);
  // The indicator goes while its check is still open; the result must then land in the controller
  // alone.
  delete gone;
  pings[0].complete(true);
  settle();
  EXPECT_EQ(controller->value(), std::optional(true));
  auto* shown = new DavConnectionIndicator(controller, home);
  // A new indicator shows the controller's present value as soon as it is built, with no new
  // check.
  EXPECT_EQ(shown->shown(), std::optional(true));
  account.password = "other";
  detach(controller->update(account));
  settle();
  ASSERT_EQ(pings.size(), 2u);
  // While the check for the changed password is open, the earlier result is no longer shown.
  EXPECT_EQ(shown->shown(), std::nullopt);
  pings[1].complete(false);
  settle();
  EXPECT_EQ(shown->shown(), std::optional(false));
  delete shown;
}

TEST_F(ToolsScreens, BackupScreenRefusesAPathAsTheFileNameAndShowsTheBindRowWithoutAnAccount) {
  // This check succeeds at once, so the false seen before an account is set can only come from
  // there being no account.
  auto controller = std::make_shared<tools::DAVConnectionController>([](DAVClient&) { return Task<bool>::fromValue(true); });
  auto* screen = new BackupAndRestore(views::AppServices{cells}, controller, home);
  screen->setGeometry(0, 0, 900, 700);
  screen->show();
  settle();
  EXPECT_EQ(screen->remoteTitles(), (std::vector<QString>{"No info"}));
  EXPECT_EQ(controller->value(), std::optional(false));

  DAVProps account;
  account.uri = "https://dav.example.com/";
  account.user = "me";
  account.password = "pw";
  cells.notifier(state::davSettingProvider).setValue(account);
  settle();
  EXPECT_EQ(screen->remoteTitles(), (std::vector<QString>{"me", "File", "Backup", "Restore"}));
  EXPECT_EQ(controller->value(), std::optional(true));

  screen->handleChange(QStringLiteral("../x"));
  // A name with a path in it is refused and the stored name stays as it was.
  EXPECT_EQ(cells.read(state::davSettingProvider)->fileName, "backup.zip");
  screen->handleChange(QStringLiteral("nightly.zip"));
  EXPECT_EQ(cells.read(state::davSettingProvider)->fileName, "nightly.zip");
  // No value, unlike a new name, leaves the stored name unchanged.
  screen->handleChange(std::nullopt);
  EXPECT_EQ(cells.read(state::davSettingProvider)->fileName, "nightly.zip");
}

}  // namespace
}  // namespace quorvex::pages
