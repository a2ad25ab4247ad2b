// The full-screen page in which the app shows or edits one text (a
// profile's file, a provider, a script, an override or list in quick edit,
// a MITM module or body). Callers give the text or a loader, the language,
// the completion schema and what saving and leaving mean; the page owns
// the title field, the bar (search, save, undo, redo, font size, word
// wrap), the undo history and the documents it loads. A loaded document
// is shown only once the page's route has settled.
#pragma once

#include "app/common/task.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/edited_content.h"
#include "app/editor/undo_redo_controller.h"
#include "app/features/editor/yaml_schema.h"
#include "app/models/enums.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/forms/editor_entry.h"
#include "app/views/page_host.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::views {
class Scaffold;
}

namespace quorvex {

class EditorView;

struct EditorBarState {
  bool canRedo = false;
  bool canUndo = false;
  bool dirty = false;
  bool operator==(const EditorBarState&) const = default;
};

class EditorPage : public views::PageHost {
 public:
  EditorPage(views::AppServices services, EditorPageArgs args, QWidget* parent = nullptr);
  ~EditorPage() override;

  // The caller's rebuild with new arguments: a new `content` (without a
  // loader) is loaded; the title the user typed stays.
  void setArgs(EditorPageArgs args);

  bool readOnly() const { return readOnly_; }
  bool routeSettled() const { return routeSettled_; }
  bool saving() const { return saving_; }
  bool isDirty() const;
  const EditorBarState& barState() const { return barState_; }
  const CodeForgeDocument* document() const { return document_ ? &*document_ : nullptr; }
  bool hasPendingDocument() const { return pending_.has_value(); }
  EditorView* editorView() const { return view_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  UndoRedoController& undoController() { return undo_; }
  ui::TextEditingController& titleController() { return title_; }

  // Word wrap for this page only, whatever the setting (the route's wrap=1).
  void forceLineWrap(bool wrap);
  // Runs `f` once the view has its controller (at once when it has).
  void whenReady(std::function<void()> f);

  // The bar's commands and keys (Ctrl+S, Ctrl+F, Ctrl+H).
  void handleSearch(bool replace = false);
  void handleSave();
  // Whether leaving may go on (asks onPop when dirty).
  Task<bool> handlePop(QWidget* context);
  // The page's coroutines (its static ones take the page first) end with it.
  TaskScope& taskScope() { return tasks_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void open(std::function<Task<std::optional<CodeForgeDocument>>()> loader);
  static Task<void> runOpen(EditorPage* self, std::function<Task<std::optional<CodeForgeDocument>>()> loader,
                            int generation);
  static Task<void> runEdit(EditorPage* self, CodeForgeController* controller, QString text);
  static Task<void> runSave(EditorPage* self, Task<void> saving, std::int64_t version);
  static Task<bool> runPop(EditorPage* self, QWidget* context);
  void show(CodeForgeDocument document);
  void didSettleRoute();
  void waitForSettledRoute();
  void handleReady();
  EditorBarState currentBarState() const;
  void syncBarState();
  void commitComposing();
  void removeOwnRoute();
  void popRoutesAbove();
  void rebuild();
  void rebuildBar();
  EditorContentPtr content();

  views::AppServices services_;
  views::CellBindings bindings_;
  EditorPageArgs args_;
  bool routeSettled_ = false;
  bool settleStarted_ = false;
  UndoRedoController undo_;
  ui::TextEditingController title_;
  bool readOnly_ = true;
  std::optional<CodeForgeDocument> document_;
  std::optional<CodeForgeDocument> pending_;
  int openGeneration_ = 0;
  bool saving_ = false;
  bool editApplied_ = false;
  bool ready_ = false;
  std::vector<std::function<void()>> whenReady_;
  EditorBarState barState_;
  EditorFontSize fontSize_ = EditorFontSize::standard;
  bool lineWrap_ = false;
  views::Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  EditorView* view_ = nullptr;
  QWidget* blocker_ = nullptr;
  UndoRedoController::ListenerId undoListener_ = 0;
  std::uint64_t controllerListener_ = 0;
  // Last: its coroutines go before what they use.
  TaskScope tasks_;
};

}  // namespace quorvex
