// How a screen of any family opens the editor page (a profile's file, a
// provider, a script, an override, a MITM module or body): the page's
// arguments, and the entry that builds it through the route table. The
// editor family registers the route with its others.
#pragma once

#include "app/common/task.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/edited_content.h"
#include "app/features/editor/yaml_schema.h"
#include "app/models/enums.h"
#include "app/views/app_services.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvex {

// The callbacks' reader of the edited text; once the page has gone it
// answers "editor closed" (a StateError) instead of reading.
using EditorContentPtr = std::shared_ptr<EditorContent>;

struct EditorPageArgs {
  QString title;
  // Used only without a loader.
  std::optional<QString> content;
  // Preferred over `content`; none (or a failure) removes the page.
  std::function<Task<std::optional<CodeForgeDocument>>()> loadDocument;
  Language language = Language::text;
  bool titleEditable = false;
  // Applied once to the first loaded text, as one undoable step.
  std::function<QString(const QString&)> edit;
  // What Save does; a returned task keeps the page saving until it ends.
  std::function<std::optional<Task<void>>(QWidget* page, const QString& title, EditorContentPtr content)> onSave;
  // A save that completes has stored the text where it came from: the page
  // counts as unchanged after it (unless the text changed meanwhile).
  bool savesInPlace = false;
  // Asked when leaving with unsaved changes; true lets the page close.
  std::function<Task<bool>(QWidget* page, const QString& title, EditorContentPtr content)> onPop;
  // Absent: read-only exactly when there is no onSave.
  std::optional<bool> readOnly;
  EditorSchema schema = EditorSchema::config;
};

inline constexpr int kEditorTitleMaxLength = 64;

namespace views {

// The route the editor page is registered under; it opens only with
// EditorPageArgs handed beside it.
inline constexpr const char* kEditorPageRoute = "editor/page";

// The editor page (with no parent) over `args`; null until the editor
// family has registered its routes.
QWidget* buildEditorPage(const AppServices& services, EditorPageArgs args);

}  // namespace views

}  // namespace quorvex
