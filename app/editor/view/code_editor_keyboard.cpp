// The component's keys: every key event the field gets is offered, in
// order, to the shortcut table, to the open suggestion list and to the
// editing keys; what none of them takes and carries text is typed in.
// While the input method composes, every key is left to it.
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_editor.h"
#include "app/editor/view/text_input_adapter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace quorvex {

namespace {

// The Control key itself (Qt names the macOS Command key Control).
#ifdef Q_OS_MACOS
constexpr Qt::KeyboardModifier kCtrl = Qt::MetaModifier;
constexpr Qt::KeyboardModifier kMeta = Qt::ControlModifier;
#else
// The shortcut table is written with kCtrl, so on macOS it answers the physical Control key, and
// Command reaches the later stages as kMeta.
constexpr Qt::KeyboardModifier kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kMeta = Qt::MetaModifier;
#endif

constexpr Duration kPageScrollDuration{300};
// A fixed distance, independent of the viewport's height: from 1000, Page Down aims at 1650 and
// Page Up at 350.
constexpr double kPageScrollStep = 650;

// One key with its four modifiers held exactly so (left or right alike);
// the keypad flag and layout groups are not looked at.
struct KeyCombo {
  int key;
  Qt::KeyboardModifiers modifiers;
};

// Dropping the other flags lets Home on the keypad compare equal to the plain Home key.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent& event) {
  return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Shift+Tab arrives as Backtab.
int logicalKey(const QKeyEvent& event) { return event.key() == Qt::Key_Backtab ? Qt::Key_Tab : event.key(); }

// The modifiers have to be equal, not merely included: Ctrl+Shift+D does not match an entry for
// Ctrl+D.
bool accepts(const std::vector<KeyCombo>& keys, const QKeyEvent& event) {
  const int key = logicalKey(event);
  const Qt::KeyboardModifiers held = heldModifiers(event);
  for (const KeyCombo& k : keys) {
    if (k.key == key && k.modifiers == held) return true;
  }
  return false;
}

// edits marks the entries that a read-only view must not run; resolveShortcut() tests it, so a new
// entry that changes text has to set it.
struct ShortcutEntry {
  bool edits;
  std::vector<KeyCombo> keys;  // empty: never triggered from the keyboard
  std::function<void()> run;
};

}  // namespace

// Builds the table anew for each event and returns the first match without running it. Because
// this stage comes first, Shift+Down extends the selection even while the suggestion list is open.
std::optional<CodeEditor::KeyAction> CodeEditor::resolveShortcut(const QKeyEvent& event) {
  CodeForgeController* c = controller_;
  const Qt::KeyboardModifiers ctrl = kCtrl;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers ctrlShift = kCtrl | Qt::ShiftModifier;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  // Conditions such as a missing find controller or an empty undo history are tested inside the
  // actions. The key therefore counts as taken even when its action finds nothing to do, and it is
  // not offered to the application.
  const std::vector<ShortcutEntry> table = {
      {true, {{Qt::Key_D, ctrl}}, [c] { c->duplicateLine(); }},
      {true, {{Qt::Key_Backspace, ctrl}}, [c] { c->deleteWordBackward(); }},
      {true, {{Qt::Key_Delete, ctrl}}, [c] { c->deleteWordForward(); }},
      {false, {{Qt::Key_Left, ctrl}}, [c] { c->moveWordLeft(false); }},
      {false, {{Qt::Key_Right, ctrl}}, [c] { c->moveWordRight(false); }},
      {false, {{Qt::Key_Home, ctrl}}, [c] { c->pressDocumentHomeKey(false); }},
      {false, {{Qt::Key_Home, ctrlShift}}, [c] { c->pressDocumentHomeKey(true); }},
      {false, {{Qt::Key_End, ctrl}}, [c] { c->pressDocumentEndKey(false); }},
      {false, {{Qt::Key_End, ctrlShift}}, [c] { c->pressDocumentEndKey(true); }},
      {false, {{Qt::Key_F, ctrl}}, [this] {
         if (findController_) findController_->show(false);
       }},
      {false, {{Qt::Key_H, ctrl}}, [this] {
         // Passes true only in a writable view, whereas Ctrl+F passes false in both cases.
         if (findController_) findController_->show(!config_.readOnly);
       }},
      {true, {{Qt::Key_Up, ctrlShift}}, [c] { c->moveLineUp(); }},
      {true, {{Qt::Key_Down, ctrlShift}}, [c] { c->moveLineDown(); }},
      {false, {{Qt::Key_Left, ctrlShift}}, [c] { c->moveWordLeft(true); }},
      {false, {{Qt::Key_Right, ctrlShift}}, [c] { c->moveWordRight(true); }},
      {false, {{Qt::Key_Right, shift}}, [c] { c->pressRightArrowKey(true); }},
      {false, {{Qt::Key_Left, shift}}, [c] { c->pressLeftArrowKey(true); }},
      {false, {{Qt::Key_Up, shift}}, [c] { c->pressUpArrowKey(true); }},
      {false, {{Qt::Key_Down, shift}}, [c] { c->pressDownArrowKey(true); }},
      {false, {{Qt::Key_Home, shift}}, [c] { c->pressHomeKey(true); }},
      {false, {{Qt::Key_End, shift}}, [c] { c->pressEndKey(true); }},
      {false, {{Qt::Key_Home, none}}, [c] { c->pressHomeKey(false); }},
      {false, {{Qt::Key_End, none}}, [c] { c->pressEndKey(false); }},
      {true, {}, [c] { c->deleteToLineStart(); }},
      {false, {{Qt::Key_C, ctrl}}, [c] { c->detachCommand(c->copy(), "copy"); }},
      {true, {{Qt::Key_X, ctrl}}, [c] { c->detachCommand(c->cut(), "cut"); }},
      {true, {{Qt::Key_V, ctrl}}, [c] { c->detachCommand(c->paste(), "paste"); }},
      {false, {{Qt::Key_A, ctrl}}, [c] { c->selectAll(); }},
      {true, {{Qt::Key_Z, ctrl}}, [this] {
         if (undoRedoController_ && undoRedoController_->canUndo()) undoRedoController_->undo();
       }},
      {true, {{Qt::Key_Y, ctrl}, {Qt::Key_Z, ctrlShift}}, [this] {
         if (undoRedoController_ && undoRedoController_->canRedo()) undoRedoController_->redo();
       }},
  };
  for (const ShortcutEntry& entry : table) {
    if (entry.keys.empty() || !accepts(entry.keys, event)) continue;
    // Editing entries are taken but do nothing in a read-only view.
    if (entry.edits && config_.readOnly) return KeyAction{[] {}, false};
    return KeyAction{entry.run, true};
  }
  return std::nullopt;
}

// Takes keys only while the list has entries. Modifiers are not looked at, so Alt+Down moves
// through the list although resolveEditingKey() refuses it. The actions do not ask for a blink
// restart themselves; if they make the controller notify, its listener restarts the blink.
std::optional<CodeEditor::KeyAction> CodeEditor::resolveSuggestionKey(int key) {
  const auto& list = controller_->suggestions();
  if (!list || list->empty()) return std::nullopt;
  CodeForgeController* c = controller_;
  switch (key) {
    case Qt::Key_Down:
      // The override is looked up when the action runs, so it can be set or cleared at any time.
      return KeyAction{[this, c] { moveSuggestionSelection ? moveSuggestionSelection(1) : c->moveSuggestionSelection(1); }, false};
    case Qt::Key_Up:
      return KeyAction{[this, c] { moveSuggestionSelection ? moveSuggestionSelection(-1) : c->moveSuggestionSelection(-1); }, false};
    case Qt::Key_Return:
    case Qt::Key_Tab:
      return KeyAction{[this, c] { acceptSuggestion ? acceptSuggestion() : c->acceptSuggestion(); }, false};
    case Qt::Key_Escape:
      // Closes the list and nothing else. With the find panel open as well, the first Escape ends
      // here and the second reaches resolveEditingKey(), which hides the panel.
      return KeyAction{[c] { c->setSuggestions(std::nullopt); }, false};
    default:
      return std::nullopt;
  }
}

// Resolves what the two earlier stages left. In a read-only view the keys that change text are
// still taken, but their actions do nothing, so they do not leak to the application.
std::optional<CodeEditor::KeyAction> CodeEditor::resolveEditingKey(int key, bool alt, bool ctrlOrMeta, bool shift) {
  CodeForgeController* c = controller_;
  const bool readOnly = config_.readOnly;
  const auto doing = [](std::function<void()> f) { return std::optional<KeyAction>(KeyAction{std::move(f), true}); };
  switch (key) {
    case Qt::Key_Tab:
      // Steps back through the snippet's stops first and removes indentation only when there was
      // no stop to go to. With Ctrl or Meta held as well, Shift+Tab falls to the forward case
      // below.
      if (shift && !ctrlOrMeta) {
        return doing([this, c, readOnly] {
          if (!readOnly && !previousSnippetStop()) c->unindent();
        });
      }
      return doing([this, c, readOnly] {
        // A list with entries has already taken Tab in resolveSuggestionKey(), so the test here
        // concerns a list that is set but empty: Tab then neither moves to a stop nor indents.
        if (!readOnly && !c->suggestions() && !nextSnippetStop()) c->indent();
      });
    case Qt::Key_Backspace:
      return doing([c, readOnly] {
        if (readOnly) return;
        c->backspace();
        c->setSuggestions(std::nullopt);
      });
    case Qt::Key_Delete:
      return doing([c, readOnly] {
        if (readOnly) return;
        c->deleteForward();
        c->setSuggestions(std::nullopt);
      });
    case Qt::Key_Down:
      // Leaves Alt+Down, and Alt+Up below, to the application.
      if (alt) return std::nullopt;
      return doing([c, shift] { c->pressDownArrowKey(shift); });
    case Qt::Key_Up:
      if (alt) return std::nullopt;
      return doing([c, shift] { c->pressUpArrowKey(shift); });
    case Qt::Key_Right:
      return doing([c, shift] { c->pressRightArrowKey(shift); });
    case Qt::Key_Left:
      return doing([c, shift] { c->pressLeftArrowKey(shift); });
    case Qt::Key_Home:
      return doing([c, shift] { c->pressHomeKey(shift); });
    case Qt::Key_End:
      return doing([c, shift] { c->pressEndKey(shift); });
    case Qt::Key_Escape:
      // With nothing to close, Escape is not taken, so a surrounding dialog can still use it.
      // typedText() does not claim it either, since its text is a control character.
      if (!(findController_ && findController_->isActive()) && !c->suggestions() && !snippetActive()) {
        return std::nullopt;
      }
      // Unlike the Escape of the suggestion stage, this ends the snippet, hides the find panel and
      // clears the list in one press.
      return doing([this, c] {
        endSnippet();
        if (findController_) findController_->hide();
        c->setSuggestions(std::nullopt);
      });
    case Qt::Key_PageUp:
      return doing([this] { scrollPage(-1); });
    case Qt::Key_PageDown:
      return doing([this] { scrollPage(1); });
    default:
      return std::nullopt;
  }
}

// Decides without side effects, so it can serve both the question and the real key press.
// ShortcutOverride has to be let through because eventFilter() asks with that event type. During a
// composition it gives nothing, and typedText() does the same, so the key stays with the input
// method.
std::optional<CodeEditor::KeyAction> CodeEditor::resolveKey(const QKeyEvent& event) {
  if (controller_ == nullptr || composing()) return std::nullopt;
  if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) return std::nullopt;
  if (auto shortcut = resolveShortcut(event)) return shortcut;
  const int key = logicalKey(event);
  if (auto suggestion = resolveSuggestionKey(key)) return suggestion;
  const Qt::KeyboardModifiers held = heldModifiers(event);
  return resolveEditingKey(key, held & Qt::AltModifier, (held & kCtrl) || (held & kMeta), held & Qt::ShiftModifier);
}

// Gives the text a key press would insert, or nothing when the key is a command, makes no
// character or the view is read-only.
std::optional<QString> CodeEditor::typedText(const QKeyEvent& event) const {
  if (config_.readOnly || controller_ == nullptr || composing()) return std::nullopt;
  // Handled apart because Qt reports these keys as a carriage return, which the control character
  // filter below would strip. It comes before the chord test, so Ctrl+Enter also gives a line
  // break.
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
  const Qt::KeyboardModifiers held = heldModifiers(event);
  // Ctrl or Meta chords are commands, except Ctrl+Alt, which is AltGr on
  // some systems and carries the character it makes. Alt alone is left to
  // the application, except on macOS, where Option types characters.
  const bool ctrl = held & kCtrl;
  const bool alt = held & Qt::AltModifier;
  // Ctrl+K stops here, while Ctrl+Alt+Q goes on and types "@" on a layout that puts it there.
  if ((ctrl && !alt) || (held & kMeta)) return std::nullopt;
#ifndef Q_OS_MACOS
  if (alt && !ctrl) return std::nullopt;
#endif
  QString text = event.text();
  // Keys such as Escape carry a control character as their text; once that is removed nothing is
  // left, and the key counts as not typed.
  text.removeIf([](QChar ch) { return ch.category() == QChar::Other_Control; });
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Replaces the selection, or inserts at the caret, and puts the caret after the new text: "a"
// typed over a selection from 5 to 8 leaves it at 6. The length comes from scalarLength() and not
// from text.size(), because a QString counts UTF-16 units, two of them for an emoji.
void CodeEditor::insertTyped(const QString& text) {
  CodeForgeController* c = controller_;
  const TextSelection selection = c->selection();
  const std::int64_t after = selection.start() + scalarLength(text);
  // Plain typing arrives as key events: it starts a word for completion
  // just as the input method's text does.
  const bool word = CodeForgeController::startsWord(text);
  if (selection.isCollapsed()) {
    c->handleInsertion(selection.start(), text, TextSelection::collapsed(after));
  } else {
    c->edit(selection.start(), selection.end(), text, TextSelection::collapsed(after));
  }
  // Set after the edit and before the notification, so that listeners already find the flag when
  // they are called.
  c->setWordTyped(word);
  c->notifyListeners();
}

bool CodeEditor::wouldHandleKeyEvent(const QKeyEvent& event) {
  return resolveKey(event).has_value() || typedText(event).has_value();
}

// Resolves and runs in one step. The blink is restarted after the action, when the caret has its
// new place.
bool CodeEditor::handleKeyEvent(QKeyEvent* event) {
  // A key first arrives as a ShortcutOverride and then as a press; acting on the press alone keeps
  // it from running twice.
  if (event->type() != QEvent::KeyPress) return false;
  if (std::optional<KeyAction> action = resolveKey(*event)) {
    action->run();
    if (action->restartBlink) resetCursorBlink();
    return true;
  }
  if (const std::optional<QString> text = typedText(*event)) {
    insertTyped(*text);
    resetCursorBlink();
    return true;
  }
  return false;
}

void CodeEditor::scrollPage(int direction) {
  if (viewport_ == nullptr) return;
  // Measured from the current position, not from the goal of a running animation: a second Page
  // Down pressed when the first has got from 0 to 200 aims at 850, not 1300.
  const double from = viewport_->verticalPosition().pixels();
  // The viewport keeps the target within its bounds; the caret stays.
  viewport_->animateVerticalTo(from + direction * kPageScrollStep, kPageScrollDuration, ui::Curves::ease(), {});
}

void CodeEditor::resetCursorBlink() {
  // Stopped before the value is set, so a repeat still running cannot overwrite it. Starting again
  // from 1 keeps the caret visible while keys follow each other quickly.
  caretBlink_.stop();
  if (field_ && field_->hasFocus() && !config_.readOnly) {
    caretBlink_.setValue(1);
    caretBlink_.repeat(std::nullopt, std::nullopt, true);
  } else {
    caretBlink_.setValue(0);
  }
}

void CodeEditor::handleFocusChange(bool focused) {
  if (focused) {
    openImeConnection();
  } else if (controller_) {
    // The connection stays open; the list closes and a composition goes in
    // as shown.
    controller_->setSuggestions(std::nullopt);
    // Comes before the publishing below, so the state handed to the input method already holds the
    // committed text.
    controller_->commitComposition();
    controller_->publishTextInputState();
  }
  resetCursorBlink();
}

bool CodeEditor::composing() const { return controller_ != nullptr && controller_->isComposing(); }

bool CodeEditor::hasInputFocus() const { return field_ != nullptr && field_->hasFocus(); }

void CodeEditor::requestInputFocus() {
  if (field_ != nullptr && !field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
}

void CodeEditor::releaseInputFocus() {
  if (field_ != nullptr && field_->hasFocus()) field_->clearFocus();
}

std::optional<QPointF> CodeEditor::caretPoint() {
  if (field_ == nullptr) return std::nullopt;
  return field_->getCaretOffset();
}

std::optional<std::int64_t> CodeEditor::textOffsetAt(QPointF point) {
  if (field_ == nullptr) return std::nullopt;
  return field_->getTextOffsetFromPosition(point);
}

// May be called at any time: it does nothing unless a writable, focused field and a controller are
// there. Focus-in, reconfigure() and resetImeConnection() all rely on that.
void CodeEditor::openImeConnection() {
  if (field_ == nullptr || controller_ == nullptr || !field_->hasFocus() || config_.readOnly) return;
  if (!textInput_) textInput_ = std::make_unique<TextInputAdapter>(field_);
  // The adapter is created once and outlives the field it was made for, so after buildField() it
  // has to be given the new one.
  textInput_->setField(field_);
  imeOpen_ = true;
  textInput_->open(controller_);
}

void CodeEditor::closeImeConnection() {
  if (!imeOpen_) return;
  // Cleared before close(), so a nested call returns at the test above instead of closing a second
  // time. The adapter itself is kept for the next opening.
  imeOpen_ = false;
  if (textInput_) textInput_->close();
}

void CodeEditor::resetImeConnection() {
  if (config_.readOnly || field_ == nullptr || !field_->hasFocus()) return;
  closeImeConnection();
  openImeConnection();
}

// Returning true ends the event here; returning false passes it on to the field, which is how
// focus changes also get the field's own handling.
bool CodeEditor::eventFilter(QObject* watched, QEvent* event) {
  if (field_ == nullptr || watched != field_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // Keys the editor takes are not application shortcuts while it has focus.
      auto* key = static_cast<QKeyEvent*>(event);
      // Nothing is run at this point. Accepting makes Qt deliver the key as an ordinary press
      // instead of triggering a shortcut, and the KeyPress case then runs it.
      if (wouldHandleKeyEvent(*key)) {
        key->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (handleKeyEvent(key)) {
        key->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease:
      return false;
    case QEvent::InputMethod: {
      auto* im = static_cast<QInputMethodEvent*>(event);
      if (textInput_ && textInput_->isOpen() && !config_.readOnly) {
        textInput_->handle(*im);
        resetCursorBlink();
      }
      // Accepted even when the connection is closed or the view is read-only, so the field does
      // not handle the text on its own.
      im->accept();
      return true;
    }
    case QEvent::InputMethodQuery: {
      if (!textInput_ || !textInput_->isOpen()) return false;
      auto* query = static_cast<QInputMethodQueryEvent*>(event);
      // The request is a bit mask and each property asked for needs its own answer: a mask of 3
      // asks for ImEnabled (1) and ImCursorRectangle (2), so bits 0 and 1 get a value and the rest
      // are skipped. The unsigned 1u keeps the shift to bit 31 well defined.
      for (int bit = 0; bit < 32; ++bit) {
        const auto q = static_cast<Qt::InputMethodQuery>(1u << bit);
        if (query->queries() & q) query->setValue(q, textInput_->query(q));
      }
      query->accept();
      return true;
    }
    case QEvent::FocusIn:
      handleFocusChange(true);
      return false;
    case QEvent::FocusOut:
      handleFocusChange(false);
      return false;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace quorvex
