// Keys on the component, sent as Qt key events to its field: the shortcut
// table's exact modifiers, read-only rules, the editing keys, typed text,
// the suggestion and Escape keys, page scrolling and the clipboard keys.
#include "tests/app/editor_input/input_rig.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

namespace quorvex::editor_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;

// The expected answer in taken applies both to the shortcut override question and to the key press
// itself.
struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  bool taken;
  const char* after;  // the marked text after the key
};

TEST(Shortcuts, modifiersMustMatchExactly) {
  // In marked text "|" is the caret and "^" the fixed end of a selection: Shift+Home from column 2
  // gives "|ab^c". Ctrl+D puts the caret at the start of the copy, not at its old column.
  const KeyCase cases[] = {
      {"Ctrl+D duplicates", Qt::Key_D, kCtrl, true, "abc\n|abc\nxy"},
      {"Ctrl+Shift+D matches nothing", Qt::Key_D, kCtrl | kShift, false, "ab|c\nxy"},
      {"Meta+D is not Ctrl+D", Qt::Key_D, Qt::MetaModifier, false, "ab|c\nxy"},
      {"Ctrl+S is left to the page", Qt::Key_S, kCtrl, false, "ab|c\nxy"},
      {"Alt+Down is not consumed", Qt::Key_Down, kAlt, false, "ab|c\nxy"},
      {"Alt+Up is not consumed", Qt::Key_Up, kAlt, false, "ab|c\nxy"},
      {"Down moves", Qt::Key_Down, Qt::NoModifier, true, "abc\nxy|"},
      {"Ctrl+End from the keypad", Qt::Key_End, kCtrl | Qt::KeypadModifier, true, "abc\nxy|"},
      {"Shift+Home selects to column 0", Qt::Key_Home, kShift, true, "|ab^c\nxy"},
      {"Ctrl+Shift+Down moves the line", Qt::Key_Down, kCtrl | kShift, true, "xy\nab|c"},
      {"Ctrl+A selects all", Qt::Key_A, kCtrl, true, "^abc\nxy|"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each key, so no text, selection or undo history carries over.
    EditorRig rig(QStringLiteral("abc\nxy"));
    rig.mark(QStringLiteral("ab|c\nxy"));
    // Qt asks this before it looks for shortcuts. Both answers must agree: claiming a key that is
    // then ignored would take it from the page's shortcuts for nothing.
    EXPECT_EQ(rig.overrides(c.key, c.mods), c.taken);
    EXPECT_EQ(rig.taken(c.key, c.mods), c.taken);
    EXPECT_EQ(rig.marked(), QString::fromUtf8(c.after));
  }
}

TEST(Shortcuts, ctrlYAndCtrlShiftZBothRedoAndAnEmptyHistoryIsNoError) {
  EditorRig rig(QStringLiteral("abc"));
  EXPECT_TRUE(rig.taken(Qt::Key_Z, kCtrl));  // nothing to undo: taken, nothing happens
  rig.controller.setSelection(TextSelection::collapsed(3));
  // Each round duplicates the line, undoes that and redoes it with one of the two chords.
  for (const auto& redo : {std::pair{Qt::Key_Y, Qt::KeyboardModifiers(kCtrl)},
                           std::pair{Qt::Key_Z, Qt::KeyboardModifiers(kCtrl | kShift)}}) {
    // A new edit, so the redo tested below belongs to this round and not to the one before.
    rig.key(Qt::Key_D, kCtrl);
    EXPECT_EQ(rig.controller.text(), QStringLiteral("abc\nabc"));
    rig.key(Qt::Key_Z, kCtrl);
    EXPECT_EQ(rig.controller.text(), QStringLiteral("abc"));
    EXPECT_TRUE(rig.taken(redo.first, redo.second));
    EXPECT_EQ(rig.controller.text(), QStringLiteral("abc\nabc"));
    // Brings the text back to "abc" for the next round and, after the last, leaves one step to
    // redo.
    rig.key(Qt::Key_Z, kCtrl);
  }
  // Redo with nothing left to redo is taken and changes nothing.
  rig.key(Qt::Key_Y, kCtrl);
  // The press before this one used up the last redo step, so here the history has none left and
  // the key is still taken.
  EXPECT_TRUE(rig.taken(Qt::Key_Y, kCtrl));
  EXPECT_EQ(rig.controller.text(), QStringLiteral("abc\nabc"));
}

TEST(ReadOnly, editingKeysAreTakenWithoutEffectWhileCopyWorks) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } edits[] = {
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier}, {"Delete", Qt::Key_Delete, Qt::NoModifier},
      {"Ctrl+V", Qt::Key_V, kCtrl},   {"Ctrl+X", Qt::Key_X, kCtrl},
      {"Ctrl+D", Qt::Key_D, kCtrl},   {"Tab", Qt::Key_Tab, Qt::NoModifier},
      {"Shift+Tab", Qt::Key_Backtab, kShift},  {"Ctrl+Backspace", Qt::Key_Backspace, kCtrl},
  };
  EditorRig rig(QStringLiteral("key: value\nnext"), true);
  // Something to paste, so that a paste getting through would change the text.
  rig.clip->held = QStringLiteral("pasted");
  // Selects "key", which gives Backspace, Delete and cut something to remove and the later copy
  // something to take.
  rig.controller.setSelection(TextSelection{0, 3});
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    // The keys are consumed even though they do nothing, so they do not travel on to the page.
    EXPECT_TRUE(rig.taken(e.key, e.mods));
    // Clipboard work finishes later than the key press. Checking the text before that could miss a
    // late change.
    ASSERT_TRUE(spinUntil([] { return !clipboardWritePending(); }));
    EXPECT_EQ(rig.controller.text(), QStringLiteral("key: value\nnext"));
  }
  // Typed text is not taken either; it travels on.
  EXPECT_FALSE(rig.taken(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
  EXPECT_EQ(rig.controller.text(), QStringLiteral("key: value\nnext"));
  EXPECT_TRUE(rig.taken(Qt::Key_C, kCtrl));
  // The copy replaces "pasted" on the clipboard, also after the press has returned.
  ASSERT_TRUE(spinUntil([&] { return rig.clip->held == QStringLiteral("key"); }));
  // Navigation still works; Ctrl+H opens find without replace.
  EXPECT_TRUE(rig.taken(Qt::Key_End, Qt::NoModifier));
  // End moves from the selection's extent at 3 to the end of "key: value", which is ten characters
  // long, and drops the selection.
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(10));
  rig.key(Qt::Key_H, kCtrl);
  EXPECT_TRUE(rig.find.isActive());
  EXPECT_FALSE(rig.find.isReplaceMode());
}

TEST(EditingKeys, downKeepsTheShortLinesColumnWithoutAGoalColumn) {
  EditorRig rig(QStringLiteral("0123456789abc\nxyz\n0123456789abc"));
  // Column 10 does not exist in "xyz", so Down stops at its end, column 3. The next Down starts
  // from 3 and does not return to 10.
  rig.controller.setSelection(TextSelection::collapsed(10));
  rig.key(Qt::Key_Down);
  EXPECT_EQ(rig.marked(), QStringLiteral("0123456789abc\nxyz|\n0123456789abc"));
  rig.key(Qt::Key_Down);
  EXPECT_EQ(rig.marked(), QStringLiteral("0123456789abc\nxyz\n012|3456789abc"));
  // The base stays at column 3 of the last line while the extent goes up to the end of "xyz".
  rig.key(Qt::Key_Up, kShift);
  EXPECT_EQ(rig.marked(), QStringLiteral("0123456789abc\nxyz|\n012^3456789abc"));
}

TEST(EditingKeys, typedTextEnterAndAltGrGoInThroughInsertion) {
  EditorRig rig(QStringLiteral("a"));
  rig.controller.setSelection(TextSelection::collapsed(1));
  rig.key(Qt::Key_Colon, kShift, QStringLiteral(":"));
  rig.key(Qt::Key_Return);
  // Enter after a colon indents the new line by two spaces, as the rig's YAML grammar is in use.
  EXPECT_EQ(rig.marked(), QStringLiteral("a:\n  |"));
  // AltGr as Ctrl+Alt carries its character; plain Ctrl chords do not.
  rig.key(Qt::Key_Q, kCtrl | kAlt, QStringLiteral("@"));
  // Ctrl+Q arrives with a control character as its text, which must not be inserted.
  EXPECT_FALSE(rig.taken(Qt::Key_Q, kCtrl, QStringLiteral("\x11")));
#ifndef Q_OS_MACOS
  // Left out on macOS, where the Option key is used to type characters.
  EXPECT_FALSE(rig.taken(Qt::Key_X, kAlt, QStringLiteral("x")));
#endif
  // An opening bracket pairs; typing over a selection replaces it.
  rig.key(Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["));
  // The closing bracket is added behind the caret, so typing goes on between the two.
  EXPECT_EQ(rig.marked(), QStringLiteral("a:\n  @[|]"));
  // Covers "a:", which the typed "b" then replaces while the second line stays as it is.
  rig.controller.setSelection(TextSelection{0, 2});
  rig.key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  EXPECT_EQ(rig.marked(), QStringLiteral("b|\n  @[]"));
  // Backspace and Tab.
  rig.key(Qt::Key_Backspace);
  rig.key(Qt::Key_Tab);
  // Backspace removed the "b", so Tab indents an empty line by two spaces. Shift+Tab below takes
  // the same two away again.
  EXPECT_EQ(rig.marked(), QStringLiteral("  |\n  @[]"));
  rig.key(Qt::Key_Backtab, kShift);
  EXPECT_EQ(rig.marked(), QStringLiteral("|\n  @[]"));
}

TEST(EditingKeys, aHandledKeyRestartsTheBlinkAndReadOnlyClosesTheInputMethod) {
  EditorRig rig(QStringLiteral("abc"));
  ASSERT_TRUE(rig.field()->hasFocus());
  ui::AnimationController& blink = rig.editor->caretBlink();
  // Stopped and set to 0 by hand, so that a value of 1 and a running animation can come from
  // nothing but the key.
  blink.stop();
  blink.setValue(0);
  rig.key(Qt::Key_Right);
  // The blink starts over with the caret fully visible, so it does not vanish while the user is
  // moving it.
  EXPECT_DOUBLE_EQ(blink.value(), 1);
  EXPECT_TRUE(blink.isAnimating());
  EXPECT_TRUE(rig.editor->imeConnectionOpen());
  EXPECT_TRUE(rig.field()->testAttribute(Qt::WA_InputMethodEnabled));
  CodeForgeConfig ro = rig.editor->config();
  ro.readOnly = true;
  // The change is made on a copy of the config and takes effect in reconfigure(), on the live
  // editor and its focused field.
  rig.editor->reconfigure(ro);
  EXPECT_FALSE(rig.editor->imeConnectionOpen());
  EXPECT_FALSE(rig.field()->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_DOUBLE_EQ(blink.value(), 0);  // no caret in a read-only view
  EXPECT_FALSE(blink.isAnimating());
  ro.readOnly = false;
  rig.editor->reconfigure(ro);
  // The field still has the focus, so turning read-only off opens the connection again without a
  // new focus event.
  EXPECT_TRUE(rig.editor->imeConnectionOpen());
  EXPECT_TRUE(blink.isAnimating());
  // Losing focus hides the caret and closes the list; the connection stays.
  rig.controller.setSuggestions(std::vector<CodeForgeSuggestion>{});
  rig.field()->clearFocus();
  EXPECT_DOUBLE_EQ(blink.value(), 0);
  // The list set above was empty but present. Focus loss has to reset the optional itself, not
  // just empty it.
  EXPECT_FALSE(rig.controller.suggestions().has_value());
  EXPECT_TRUE(rig.editor->imeConnectionOpen());
}

TEST(EditingKeys, escapeClosesFindAndTheListOnlyWhenOneIsOpen) {
  EditorRig rig(QStringLiteral("abc"));
  // With nothing to close, Escape is left to the page.
  EXPECT_FALSE(rig.taken(Qt::Key_Escape));
  rig.key(Qt::Key_F, kCtrl);
  EXPECT_TRUE(rig.find.isActive());
  EXPECT_TRUE(rig.taken(Qt::Key_Escape));
  // The first Escape closes find and is used up by it.
  EXPECT_FALSE(rig.find.isActive());
  // An empty but present list: Tab is taken and does nothing, Escape clears it.
  rig.controller.setSuggestions(std::vector<CodeForgeSuggestion>{});
  EXPECT_TRUE(rig.taken(Qt::Key_Tab));
  EXPECT_EQ(rig.controller.text(), QStringLiteral("abc"));
  EXPECT_TRUE(rig.taken(Qt::Key_Escape));
  // An empty list still counts as open for Escape, so this checks has_value() and not the number
  // of entries.
  EXPECT_FALSE(rig.controller.suggestions().has_value());
}

TEST(SuggestionKeys, goToTheListWhileItHoldsEntriesWhateverTheModifiers) {
  EditorRig rig(QStringLiteral("abc\ndef"));
  std::vector<int> moves;
  int accepted = 0;
  // The editor reports list keys through these two callbacks, so they can be counted without a
  // list being drawn.
  rig.editor->moveSuggestionSelection = [&](int d) { moves.push_back(d); };
  rig.editor->acceptSuggestion = [&] { ++accepted; };
  rig.controller.setSelection(TextSelection::collapsed(0));
  // The list needs at least one entry; an empty one does not get these keys.
  rig.controller.setSuggestions(std::vector<CodeForgeSuggestion>{{QStringLiteral("one"), std::nullopt, std::nullopt}});
  rig.key(Qt::Key_Down);
  rig.key(Qt::Key_Up);
  rig.key(Qt::Key_Return);
  rig.key(Qt::Key_Tab);
  rig.key(Qt::Key_Backtab, kShift);
  // Down asks for a step of 1 and Up for -1.
  EXPECT_EQ(moves, (std::vector<int>{1, -1}));
  // Return, Tab and Shift+Tab each accept the entry.
  EXPECT_EQ(accepted, 3);
  // The caret and text are unchanged, so none of the five keys also reached the editor.
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(0));
  EXPECT_EQ(rig.controller.text(), QStringLiteral("abc\ndef"));
  // Shortcuts come first: Shift+Down still extends, and the list stays.
  rig.key(Qt::Key_Down, kShift);
  // From offset 0 the extent moves a line down to offset 4, past "abc" and its break.
  EXPECT_EQ(rig.controller.selection(), (TextSelection{0, 4}));
  EXPECT_TRUE(rig.controller.suggestions().has_value());
  rig.key(Qt::Key_Escape);
  EXPECT_FALSE(rig.controller.suggestions().has_value());
}

TEST(PageKeys, scrollSixHundredFiftyPixelsOverThreeHundredMsAndLeaveTheCaret) {
  // Time moves when the test pumps it, so the position halfway through the scroll can be read
  // without real waiting. The clock is created before the rig, so the editor runs on it from the
  // start.
  ui::ScopedVirtualClock clock;
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << QStringLiteral("line %1").arg(i);
  EditorRig rig(lines.join(u'\n'));
  rig.controller.setSelection(TextSelection::collapsed(3));
  rig.key(Qt::Key_PageDown);
  // Half of the 300 ms, so the scroll must be under way and not finished.
  clock->pumpFor(150ms);
  const double midway = rig.viewport().verticalPosition().pixels();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 650);
  // Brings the total to 350 ms, past the end of the animation.
  clock->pumpFor(200ms);
  EXPECT_DOUBLE_EQ(rig.viewport().verticalPosition().pixels(), 650);
  // Paging moves the view and leaves the caret at 3, now out of sight.
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(3));
  rig.key(Qt::Key_PageUp);
  rig.key(Qt::Key_PageUp);  // past the top: the viewport keeps to its bounds
  clock->pumpFor(400ms);
  // Two pages up from 650 would lead to -650, so the position stops at 0.
  EXPECT_DOUBLE_EQ(rig.viewport().verticalPosition().pixels(), 0);
}

TEST(ClipboardKeys, aSmallCopyIssuedWhileALargeOneIsPendingLandsAfterIt) {
  const QString large = QString(70000, u'L');
  EditorRig rig(large + u'\n' + QStringLiteral("small"));
  // Writes now wait in heldWrites until releaseOne() lets one land, which keeps the large copy
  // pending for as long as the test needs.
  rig.clip->holdWrites = true;
  rig.controller.setSelection(TextSelection{0, 70000});
  rig.key(Qt::Key_C, kCtrl);
  ASSERT_TRUE(clipboardWritePending());
  // The large text ends at 70000 with a line break, so "small" runs from 70001 to 70006.
  rig.controller.setSelection(TextSelection{70001, 70006});
  rig.key(Qt::Key_C, kCtrl);
  ASSERT_TRUE(spinUntil([&] { return !rig.clip->heldWrites.empty(); }));
  rig.clip->releaseOne();
  // Waits for the second write to be held before it is released in turn.
  ASSERT_TRUE(spinUntil([&] { return !rig.clip->heldWrites.empty(); }));
  rig.clip->releaseOne();
  ASSERT_TRUE(spinUntil([] { return !clipboardWritePending(); }));
  // The order in landed is what counts: were the small copy to land first, the older large text
  // would end up on the clipboard.
  EXPECT_EQ(rig.clip->landed, (std::vector<QString>{large, QStringLiteral("small")}));
}

TEST(ClipboardKeys, aFailingBackendMakesCutKeepTheTextAndReportIt) {
  EditorRig rig(QStringLiteral("keep me"));
  int failures = 0;
  rig.controller.onClipboardWriteFailed = [&] { ++failures; };
  rig.clip->failWrites = true;
  rig.controller.setSelection(TextSelection{0, 4});
  // The key is taken at once, although the outcome of the write is not known yet.
  EXPECT_TRUE(rig.taken(Qt::Key_X, kCtrl));
  ASSERT_TRUE(spinUntil([&] { return failures == 1; }));
  // Read after the failure was reported. Before that the text could be unchanged merely because
  // the cut was still waiting.
  EXPECT_EQ(rig.controller.text(), QStringLiteral("keep me"));
  // A read that fails makes paste do nothing.
  rig.clip->failWrites = false;
  rig.clip->failReads = true;
  // Were the read to succeed, this "x" would replace the selected "keep".
  rig.clip->held = QStringLiteral("x");
  rig.key(Qt::Key_V, kCtrl);
  ASSERT_TRUE(spinUntil([] { return !clipboardWritePending(); }));
  // Runs events still queued, so a paste that arrives late would show in the text.
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.controller.text(), QStringLiteral("keep me"));
}

}  // namespace
}  // namespace quorvex::editor_test

namespace quorvex::editor_test {
namespace {

TEST(InputMethod, committedTextIsTypedInUnlessReadOnly) {
  EditorRig rig(QStringLiteral("ab"));
  rig.controller.setSelection(TextSelection::collapsed(1));
  QInputMethodEvent commit(QString(), {});
  // The accented letter is a single UTF-16 unit, so the caret moves from 1 to 2.
  commit.setCommitString(QStringLiteral("\u00e9"));
  QApplication::sendEvent(rig.field(), &commit);
  EXPECT_EQ(rig.marked(), QStringLiteral("a\u00e9|b"));
  CodeForgeConfig ro = rig.editor->config();
  ro.readOnly = true;
  rig.editor->reconfigure(ro);
  QInputMethodEvent again(QString(), {});
  again.setCommitString(QStringLiteral("x"));
  // Sent straight to the field, this event arrives even though input methods are disabled on it,
  // so the editor itself has to refuse the text.
  QApplication::sendEvent(rig.field(), &again);
  EXPECT_EQ(rig.controller.text(), QStringLiteral("a\u00e9b"));
}

}  // namespace
}  // namespace quorvex::editor_test
