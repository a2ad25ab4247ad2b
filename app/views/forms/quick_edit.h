// Quick edit: a whole collection edited as one text in the editor page and
// applied when the user leaves it. Any text a caller knows how to apply, a
// list (one value a line) or a map (one "key: value" a line). Nothing is
// applied in part: an apply either takes the whole text or throws, and the
// page then asks whether to drop the edit.
#pragma once

#include "app/common/dialog_service.h"
#include "app/common/input_parsing.h"
#include "app/common/task.h"
#include "app/features/editor/yaml_schema.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/view.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/page_host.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace quorvex::views {

class Scaffold;

// Thrown by an apply function when the user declined a follow-up question:
// the editor stays open and says nothing.
class QuickEditCancelled : public std::runtime_error {
 public:
  QuickEditCancelled() : std::runtime_error("quick edit cancelled") {}
};

// Takes the edited text; completes once it is applied, throws when not.
using QuickEditApply = std::function<Task<void>(const QString& text)>;

struct QuickEditOptions {
  // Shown in place of a text reader's own words for a format error.
  std::optional<QString> invalidMessage = {};
  Language language = Language::yaml;
  EditorSchema schema = EditorSchema::config;
  // Null: the installed dialog service.
  DialogService* dialogs = nullptr;
};

// Whether `error` is a text-format error of the text readers (YAML, the
// general format exception).
bool isTextFormatError(const std::exception_ptr& error);

// What leaving a changed document does: the same text leaves; otherwise
// the apply runs, and a failure asks whether to drop the edit.
class QuickEditSession {
 public:
  QuickEditSession(QuickEditApply apply, QString initialText, QuickEditOptions options);
  // True: leave the editor; false: stay with the text as edited.
  Task<bool> leave(QString text);
  const QString& initialText() const { return initial_; }
  const QuickEditOptions& options() const { return options_; }
  TaskScope& taskScope() { return tasks_; }

 private:
  QuickEditApply apply_;
  QString initial_;
  QuickEditOptions options_;
  TaskScope tasks_;
};

// The page quick edit pushes. The app installs the code editor page here
// (the editor lives above this layer); without one the text is shown
// read-only on a plain page that leaves through the session all the same.
using QuickEditPageBuilder = std::function<QWidget*(QString title, std::shared_ptr<QuickEditSession> session)>;
void setQuickEditPageBuilder(QuickEditPageBuilder builder);

class QuickEditPage : public PageHost {
 public:
  QuickEditPage(QString title, std::shared_ptr<QuickEditSession> session, QWidget* parent = nullptr);
  QuickEditSession& session() const { return *session_; }
  // The document as it stands (the editor will change it).
  const QString& text() const { return text_; }
  void setText(QString text) { text_ = std::move(text); }
  Scaffold* scaffold() const { return scaffold_; }

 private:
  std::shared_ptr<QuickEditSession> session_;
  QString text_;
  Scaffold* scaffold_ = nullptr;
};

// Pushes the editor on the sheet navigator of `context` (a card in the
// mobile layout, a fade elsewhere); completes when the page closes.
Task<QVariant> showQuickEdit(QWidget* context, QuickEditApply apply, QString initialText, QString title,
                             QuickEditOptions options = {});

// Throws a MessageException of the first three issues, one "Line n: ..." a
// line; returns when there are none.
void throwIssues(const std::vector<InputIssue>& issues, const std::function<QString(const InputIssue&)>& messageOf);

// The list and map texts and their applies (which throw MessageException).
QString listQuickEditText(const std::vector<QString>& values);
QString mapQuickEditText(const std::vector<MapEntry>& entries);
std::vector<QString> parseListQuickEdit(const QString& text, std::optional<int> itemMaxLength,
                                        const ItemValidator& itemValidator);
std::vector<MapEntry> parseMapQuickEdit(const QString& text, int keyMaxLength, int valueMaxLength, bool ignoreKeyCase,
                                        const std::set<QString>& reservedKeys);

struct ListQuickEditOptions {
  std::optional<int> itemMaxLength = {};
  ItemValidator itemValidator = {};
  DialogService* dialogs = nullptr;
};
Task<QVariant> showListQuickEdit(QWidget* context, std::vector<QString> values,
                                 std::function<void(std::vector<QString>)> onSaved, QString title,
                                 ListQuickEditOptions options = {});

struct MapQuickEditOptions {
  bool ignoreKeyCase = false;
  std::set<QString> reservedKeys = {};
  DialogService* dialogs = nullptr;
};
Task<QVariant> showMapQuickEdit(QWidget* context, std::vector<MapEntry> entries, int keyMaxLength,
                                std::function<void(std::vector<MapEntry>)> onSaved, QString title, int valueMaxLength,
                                MapQuickEditOptions options = {});

// The two bar actions of the custom-profile editors.
ui::IconButtonData customSaveAction(QWidget* context, std::function<void()> action);
ui::IconButtonData customQuickEditAction(QWidget* context, std::function<void()> action);

}  // namespace quorvex::views
