// Shared by the text-input tests: a controller with an undo history on a
// virtual clock, a connection that records what the editor publishes, and a
// stand-in for the platform that keeps the value it shows and turns
// keystrokes into the deltas a platform would send.
#pragma once

#include "app/editor/code_forge_controller.h"
#include "app/editor/text_input.h"
#include "app/editor/text_offsets.h"
#include "tests/app/editor_commands/commands_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvex::editor_test {

class RecordingConnection final : public TextInputConnection {
 public:
  bool isAttached = true;
  std::vector<EditingValue> sent;
  int closesAcknowledged = 0;
  bool attached() const override { return isAttached; }
  bool isCurrent() const override { return isAttached; }
  void setEditingState(const EditingValue& value) override { sent.push_back(value); }
  void acknowledgeClose() override { ++closesAcknowledged; }
  void setEditableSizeAndTransform(QSizeF, const QTransform&) override {}
  void setCaretRect(const QRectF&) override {}
  void setComposingRect(const QRectF&) override {}
};

// What the platform shows and the deltas its keystrokes make.
struct PlatformSim {
  EditingValue shown;

  TextRange composingOrCaret() const {
    if (isComposingRange(shown.composing)) return shown.composing;
    return {shown.selection.extentOffset, shown.selection.extentOffset};
  }
  TextDelta apply(TextDelta d) {
    shown = advanceValue(d);
    return d;
  }
  // The composing text becomes `text`, the caret at its end.
  TextDelta compose(const QString& text) {
    const TextRange r = composingOrCaret();
    const auto end = r.start + text.size();
    const TextSelection caret = TextSelection::collapsed(end);
    if (r.start == r.end) return apply(TextDelta::insertion(shown.text, r.start, text, caret, {r.start, end}));
    return apply(TextDelta::replacement(shown.text, r, text, caret, {r.start, end}));
  }
  // The composing text is replaced by `text`, committed.
  TextDelta commit(const QString& text) {
    const TextRange r = composingOrCaret();
    const TextSelection caret = TextSelection::collapsed(r.start + text.size());
    return apply(TextDelta::replacement(shown.text, r, text, caret));
  }
  TextDelta type(const QString& text) {
    const auto at = shown.selection.extentOffset;
    return apply(TextDelta::insertion(shown.text, at, text, TextSelection::collapsed(at + text.size())));
  }
};

class ImeRig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNativeLib(); }

  void SetUp() override {
    previousClipboard = setClipboardBackend(clipboard);
    c.setUndoController(&undo);
    c.setTextInputConnection(&connection);
  }
  void TearDown() override {
    c.setTextInputConnection(nullptr);
    setClipboardBackend(previousClipboard);
  }

  // Loads a marked text ("|" caret, "^" base) and shows the platform the window.
  void load(const QString& marked) {
    loadMarked(c, marked);
    undo.clear();
    (void)c.takeChange();
    platform.shown = c.currentEditingValue();
    seen = connection.sent.size();
  }
  // A batch from the platform, which then takes what the editor published.
  void send(std::vector<TextDelta> deltas) {
    c.updateEditingValueWithDeltas(deltas);
    resync();
  }
  void send(TextDelta delta) { send(std::vector<TextDelta>{std::move(delta)}); }
  // The platform reads what the editor published since it last looked.
  void resync() {
    if (connection.sent.size() > seen) platform.shown = connection.sent.back();
    seen = connection.sent.size();
  }
  int undoSteps() const { return static_cast<int>(undo.undoStack().size()); }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  UndoRedoController undo;
  RecordingConnection connection;
  PlatformSim platform;
  std::size_t seen = 0;
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<ClipboardBackend> previousClipboard;
  // Last: goes before the history and the connection it holds.
  CodeForgeController c;
};

}  // namespace quorvex::editor_test
