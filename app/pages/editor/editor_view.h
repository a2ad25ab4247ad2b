// The app's side of the editing component: EditorView owns the controller
// and find controller of the page's document, loads each new document
// into them, and shows the loading indicator or the unavailable status; it
// configures the component with the app's fonts, syntax colours, paddings
// that follow the app bar and the find panel, the scrollbar with its line
// hint, the find panel, the context menu and the clipboard failure banner.
#pragma once

#include "app/common/task.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/find_controller.h"
#include "app/editor/undo_redo_controller.h"
#include "app/editor/view/code_editor.h"
#include "app/features/editor/completion_ranking.h"
#include "app/features/editor/yaml_schema.h"
#include "app/models/enums.h"
#include "app/pages/editor/editor_styles.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {
class AnchoredPopupRoute;
class FadeBox;
class NullStatus;
}  // namespace quorvex::ui

namespace quorvex {

// Whether the native library is ready for editor documents; replaceable
// (tests), by default the library's own answer.
extern std::function<bool()> editorNativeReady;

struct EditorViewArgs {
  // The page's document; another object than before is loaded.
  const CodeForgeDocument* document = nullptr;
  Language language = Language::text;
  EditorSchema schema = EditorSchema::config;
  bool readOnly = true;
  UndoRedoController* undoController = nullptr;
  // Only then is a loading indicator shown.
  bool routeSettled = false;
  // Once, after the frame in which the view made its controller.
  std::function<void()> onReady;
};

class EditorView : public ui::View {
 public:
  EditorView(views::AppServices services, EditorViewArgs args, QWidget* parent = nullptr);
  ~EditorView() override;

  void setArgs(EditorViewArgs args);
  const EditorViewArgs& args() const { return args_; }
  // Shows the find panel, in replace mode only when asked and writable.
  void search(bool replace);

  CodeForgeController* controller() const { return controller_.get(); }
  FindController* findController() const { return find_.get(); }
  CodeEditor* codeEditor() const { return editor_; }
  const std::optional<QString>& error() const { return error_; }
  bool loadingShown() const { return loadingShown_; }
  // The open context menu (null when closed) and what it offered.
  ui::AnchoredPopupRoute* contextMenu() const { return menu_; }
  const std::vector<EditorMenuEntry>& menuEntries() const { return menuEntries_; }
  // Opens the context menu as a secondary press at `global` would.
  void showContextMenu(const CodeForgeContextMenuRequest& request);

  // What the component is given now.
  const EditorThemePtr& theme() const { return theme_; }
  const std::shared_ptr<const ui::TextStyle>& textStyle() const { return textStyle_; }
  const std::shared_ptr<const EdgeInsets>& innerPadding() const { return innerPadding_; }
  const std::shared_ptr<const CodeSelectionStyle>& selectionStyle() const { return selectionStyle_; }
  bool lineWrap() const { return forcedWrap_.value_or(lineWrap_); }
  void forceLineWrap(bool wrap);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void show(const CodeForgeDocument* document);
  void load(const CodeForgeDocument& document);
  void buildBody();
  void rebuildEditor();
  void updateStyles();
  void updateLoading();
  void handleFindChanged();
  void closeMenu();
  void showClipboardWriteFailed();
  CodeForgeConfig makeConfig();

  views::AppServices services_;
  views::CellBindings bindings_;
  EditorViewArgs args_;
  std::unique_ptr<CodeForgeController> controller_;
  std::unique_ptr<FindController> find_;
  std::optional<QString> error_;
  ui::ScrollController vertical_;
  CodeEditor* editor_ = nullptr;
  ui::NullStatus* status_ = nullptr;
  ui::FadeBox* loading_ = nullptr;
  bool loadingShown_ = false;
  int findListener_ = 0;
  bool findActive_ = false;

  std::optional<ui::ColorScheme> colorScheme_;
  EditorThemePtr theme_;
  std::shared_ptr<const CodeSelectionStyle> selectionStyle_;
  std::shared_ptr<const ui::TextStyle> textStyle_;
  std::shared_ptr<const EdgeInsets> innerPadding_ =
      std::make_shared<const EdgeInsets>(EdgeInsets{0, 0, 16, 0});
  std::optional<ui::TextStyle> gutterTextStyle_;
  double fontSize_ = 16;
  bool lineWrap_ = false;
  std::optional<bool> forcedWrap_;
  std::unique_ptr<CompletionSource> completionSource_;

  QPointer<ui::AnchoredPopupRoute> menu_;
  std::vector<EditorMenuEntry> menuEntries_;
  // Ends the menu's callbacks with the view.
  TaskScope tasks_;  // last
};

}  // namespace quorvex
