// A CodeEditor over a controller, its undo history and find controller,
// in a window that has the focus, for key and pointer events sent with
// QTest, and a fake clipboard for the copy, cut and paste keys.
#pragma once

#include "app/editor/view/code_editor.h"
#include "app/models/enums.h"
#include "tests/app/editor_commands/commands_support.h"
#include "tests/app/editor_layout/field_rig.h"

#include <QApplication>
#include <QTest>

namespace quorvex::editor_test {

// Member order matters: the controllers are built before the find controller and the editor that
// refer to them, and are destroyed after them. The editor gets raw pointers, so the rig has to own
// everything it points to.
struct EditorRig {
  NativeReady native;
  CodeForgeController controller;
  UndoRedoController undo;
  FindController find{controller};
  ui::ScrollController vertical;
  std::shared_ptr<FakeClipboard> clip = std::make_shared<FakeClipboard>();
  // Needs clip to exist already, and keeps the fake clipboard in place for as long as the rig
  // lives.
  ScopedClipboard installed{clip};
  int menuRequests = 0;
  std::unique_ptr<CodeEditor> editor;

  explicit EditorRig(const QString& text, bool readOnly = false, QSize size = QSize(500, 300)) {
    loadText(controller, text);
    CodeForgeConfig c;
    c.controller = &controller;
    c.findController = &find;
    c.undoController = &undo;
    c.verticalScrollController = &vertical;
    c.language = grammarFor(Language::yaml);
    c.textStyle = rigTextStyle();
    c.readOnly = readOnly;
    c.onContextMenuRequest = [this](CodeEditor&, const CodeForgeContextMenuRequest&) { ++menuRequests; };
    editor = std::make_unique<CodeEditor>(c);
    editor->resize(size);
    editor->show();
    // Keyboard focus needs an active window, so activation is requested and waited for before the
    // field gets the focus. The result is dropped; a test that depends on it checks hasFocus()
    // itself.
    editor->activateWindow();
    (void)QTest::qWaitForWindowActive(editor.get());
    field()->setFocus(Qt::OtherFocusReason);
    // Gives positions and row heights a finished layout before a test first asks for them.
    viewport().ensureLayout();
  }
  ~EditorRig() {
    // The editor goes first because it still points at the controller, which must not be disposed
    // under it.
    editor.reset();
    controller.dispose();
  }

  CodeField* field() { return editor->field(); }
  CodeViewport& viewport() { return *editor->viewport(); }

  // Sends the release too and ignores whether the press was accepted; use taken() where that
  // matters.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(field(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(field(), &release);
  }
  // Whether the editor took a key press (an ignored press travels on).
  bool taken(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(field(), &press);
    return press.isAccepted();
  }
  bool overrides(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::ShortcutOverride, k, mods, text);
    // Qt events start out accepted. Without this, a field that ignores the question would seem to
    // claim the key.
    e.ignore();
    QApplication::sendEvent(field(), &e);
    return e.isAccepted();
  }

  // The field-local point of a line's column (the middle of its row).
  QPoint at(std::int64_t line, std::int64_t column) {
    viewport().ensureLayout();
    const std::int64_t offset = controller.getLineStartOffset(line) + column;
    // The caret is moved to the place to measure it and then put back, so selection listeners may
    // see two changes.
    const TextSelection keep = controller.selection();
    controller.setSelection(TextSelection::collapsed(offset));
    const CaretInfo info = field()->getCaretInfo();
    controller.setSelection(keep);
    const double x = field()->screenX(QPointF(), info.offset.x());
    const double y = field()->screenY(QPointF(), info.offset.y()) + field()->lineHeight() / 2;
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(y));
  }
  QPoint gutterAt(std::int64_t line) {
    // An x of 2 lies close to the left edge, within the gutter.
    return QPoint(2, static_cast<int>(field()->screenY(QPointF(), field()->lineTop(line)) + field()->lineHeight() / 2));
  }
  QString marked() { return showMarked(controller); }
  void mark(const QString& marked) {
    const MarkedText m = parseMarked(marked);
    // The text must be loaded before the selection, whose offsets refer to it.
    loadText(controller, m.text);
    controller.setSelection(m.selection);
    viewport().ensureLayout();
  }
};

}  // namespace quorvex::editor_test
