// The editing component an embedder puts on screen for one controller: it
// binds the controller, find controller and undo controller while mounted,
// owns the focus, the horizontal scroll controller, the caret blink and
// line flash animations and the value holders it hands to the field, and
// composes the find panel slot, the embedder's vertical scrollbar around
// the scrolling field, the horizontal scrollbar and the popup layer.
#pragma once

#include "app/editor/find_controller.h"
#include "app/editor/undo_redo_controller.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorvex::ui {
class HorizontalScrollbar;
}

namespace quorvex {

class CodeEditor;
class TextInputAdapter;

struct CodeForgeScrollbarDetails {
  ui::ScrollController* verticalController = nullptr;
  ui::ValueNotifier<std::int64_t>* lineNumber = nullptr;
};

// A context-menu request; the readers read the state when they are called.
struct CodeForgeContextMenuRequest {
  QPointF position;  // global
  std::function<TextSelection()> readSelection;
  std::function<std::int64_t()> readLength;
  std::function<std::optional<QRectF>()> readSelectionRect;
  bool readOnly = false;
  std::function<void()> copy;
  std::function<void()> cut;
  std::function<Task<void>()> paste;
  std::function<void()> selectAll;

  bool hasSelection() const { return !readSelection().isCollapsed(); }
  bool isAllSelected() const {
    const TextSelection s = readSelection();
    return s.start() == 0 && s.end() == readLength();
  }
  std::optional<QRectF> selectionRect() const { return readSelectionRect(); }
};

// What the suggestion popup is built from.
struct CodeForgeSuggestionDetails {
  std::vector<CodeForgeSuggestion> suggestions;  // never empty
  std::optional<int> selectedIndex;
  // Accepts the given entry, by default the selected one; does nothing once
  // the view or its controller has gone.
  std::function<void(std::optional<int>)> onAccept;
  QRectF caretRect;  // in the field's coordinates
};

// Builds the popup for the details; given the popup shown now (or null),
// it may update and return that one so that its state (the list's scroll
// position) carries over.
using CodeForgeSuggestionPopupBuilder =
    std::function<QWidget*(CodeEditor&, const CodeForgeSuggestionDetails&, QWidget* previous)>;

// The configuration record; the embedder gives every field (the styles may
// be absent).
struct CodeForgeConfig {
  CodeForgeController* controller = nullptr;
  FindController* findController = nullptr;
  UndoRedoController* undoController = nullptr;
  ui::ScrollController* verticalScrollController = nullptr;
  EditorThemePtr editorTheme;
  HighlightLanguage language;
  std::shared_ptr<const ui::TextStyle> textStyle;
  std::shared_ptr<const EdgeInsets> innerPadding;
  std::shared_ptr<const CodeSelectionStyle> selectionStyle;
  bool readOnly = false;
  bool lineWrap = false;
  std::optional<ui::TextStyle> gutterTextStyle;
  bool useSpaces = true;
  std::function<QWidget*(CodeEditor&, FindController&)> findPanelBuilder;
  std::function<void(CodeEditor&, const CodeForgeContextMenuRequest&)> onContextMenuRequest;
  // Wraps the scrolling field (given as the child) in the embedder's scrollbar.
  std::function<QWidget*(CodeEditor&, const CodeForgeScrollbarDetails&, QWidget* child)> verticalScrollbarBuilder;
  // The completion popup, placed at the caret below the top padding.
  CodeForgeSuggestionPopupBuilder suggestionPopupBuilder;
  int tabSize = 2;
};

class CodeEditor : public QWidget, public CodeForgeView {
 public:
  static constexpr ui::Argb kDefaultSelectionColor = 0x6E2195F3;

  explicit CodeEditor(CodeForgeConfig config, QWidget* parent = nullptr);
  ~CodeEditor() override;

  // A new configuration, compared with the previous one object by object.
  void reconfigure(CodeForgeConfig config);
  const CodeForgeConfig& config() const { return config_; }

  void scrollToLine(std::int64_t line) override;
  // The controller's text-input view of this editor.
  void resetTextInputConnection() override { resetImeConnection(); }
  bool hasInputFocus() const override;
  void requestInputFocus() override;
  void releaseInputFocus() override;
  // The caret and the offset under a point, both in the field's content coordinates.
  std::optional<QPointF> caretPoint() override;
  std::optional<std::int64_t> textOffsetAt(QPointF point) override;
  TextInputAdapter* textInput() const { return textInput_.get(); }
  CodeField* field() const { return field_; }
  CodeViewport* viewport() const { return viewport_; }
  QWidget* findPanelSlot() const { return findSlot_; }
  ui::HorizontalScrollbar* horizontalScrollbar() const { return hbar_; }
  ui::ScrollController& horizontalScrollController() { return hscroll_; }
  const std::shared_ptr<const GutterStyle>& gutterStyle() const { return gutterStyle_; }
  const std::shared_ptr<const CodeSelectionStyle>& selectionStyle() const { return selectionStyle_; }
  ui::ValueNotifier<std::int64_t>& scrollbarLineNumber() { return scrollbarLineNumber_; }
  CaretRectNotifier& caretRect() { return caretRect_; }
  ui::AnimationController& caretBlink() { return caretBlink_; }
  // The request the field's menu position makes (global coordinates).
  CodeForgeContextMenuRequest contextMenuRequest(QPointF fieldPosition);

  TaskScope& taskScope() { return tasks_; }

  // Keyboard (code_editor_keyboard.cpp). A key event the field receives:
  // true when the editor took it (the shortcut table, the suggestion keys,
  // the editing keys, or its text typed in).
  bool handleKeyEvent(QKeyEvent* event);
  // Whether handleKeyEvent would take the event, without running anything.
  bool wouldHandleKeyEvent(const QKeyEvent& event);
  // Shows the caret and restarts its blink (hidden without focus or when
  // read-only).
  void resetCursorBlink();
  // The input method's connection: opened on focus while writable, closed
  // when the view turns read-only or lets go of its controller.
  bool imeConnectionOpen() const { return imeOpen_; }
  void resetImeConnection();
  // Moving through and accepting the open list; unset, the controller's
  // own operations run.
  std::function<void(int)> moveSuggestionSelection;
  std::function<void()> acceptSuggestion;
  // The completion popup shown now (null while none is).
  QWidget* suggestionPopup() const { return suggestionPopup_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a key resolves to: the action (possibly doing nothing) and whether
  // running it restarts the blink; none when the key is not taken.
  struct KeyAction {
    std::function<void()> run;
    bool restartBlink = true;
  };
  std::optional<KeyAction> resolveShortcut(const QKeyEvent& event);
  std::optional<KeyAction> resolveSuggestionKey(int key);
  std::optional<KeyAction> resolveEditingKey(int key, bool alt, bool ctrlOrMeta, bool shift);
  std::optional<KeyAction> resolveKey(const QKeyEvent& event);
  std::optional<QString> typedText(const QKeyEvent& event) const;
  void insertTyped(const QString& text);
  void scrollPage(int direction);
  void handleFocusChange(bool focused);
  void openImeConnection();
  void closeImeConnection();
  bool previousSnippetStop() { return controller_->previousSnippetStop(); }
  bool nextSnippetStop() { return controller_->nextSnippetStop(); }
  bool snippetActive() const { return controller_->snippetActive(); }
  void endSnippet() { controller_->endSnippet(); }
  bool composing() const;

  std::shared_ptr<const GutterStyle> gutterStyleFor() const;
  void attachController();
  void detachController();
  void attachUndoController();
  void detachUndoController();
  void buildField();
  void applyToField();
  void updateScrollbarLineNumberIndicator();
  void syncFindPanel();
  void layoutParts();
  void handleContextMenuRequest(QPointF fieldPosition);
  // The window's metrics changed: a grown bottom view inset (an on-screen
  // keyboard) brings the caret back into view after the next frame.
  void handleMetricsChange(double bottomInset);
  // The popup layer (code_editor_popup_layer.cpp): rebuilt when the caret
  // rectangle, the suggestion list or its selected entry changes.
  void attachPopupLayer();
  void detachPopupLayer();
  void rebuildPopupLayer();
  void placeSuggestionPopup();

  CodeForgeConfig config_;
  ui::ScrollController hscroll_;
  ui::ScrollController* vscroll_;
  CodeForgeController* controller_ = nullptr;
  ui::AnimationController caretBlink_;
  ui::AnimationController lineHighlight_;
  std::shared_ptr<const CodeSelectionStyle> selectionStyle_;
  std::shared_ptr<const GutterStyle> gutterStyle_;
  ui::ValueNotifier<bool> selectionActive_{false};
  UndoRedoController* undoRedoController_ = nullptr;
  FindController* findController_ = nullptr;
  CaretRectNotifier caretRect_;
  ui::ValueNotifier<std::int64_t> scrollbarLineNumber_{1};
  MagnifierNotifier magnifier_;
  bool hovering_ = false;
  bool imeOpen_ = false;
  CodeForgeController::ListenerId controllerListener_ = 0;
  int findListener_ = 0;
  int vscrollListener_ = 0;
  QWidget* findSlot_ = nullptr;
  QWidget* findPanel_ = nullptr;
  QWidget* area_ = nullptr;
  QWidget* scrollbarHost_ = nullptr;
  CodeViewport* viewport_ = nullptr;
  CodeField* field_ = nullptr;
  ui::HorizontalScrollbar* hbar_ = nullptr;
  double lastBottomInset_ = 0;
  QWidget* suggestionPopup_ = nullptr;
  CodeForgeController::ListenerId suggestionListener_ = 0;
  int caretRectListener_ = 0;
  std::unique_ptr<TextInputAdapter> textInput_;
  TaskScope tasks_;
};

}  // namespace quorvex
