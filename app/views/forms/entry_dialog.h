// One entry of an edited list or map, added or changed in a small editor
// that validates as the user types and answers the new entry, or none when
// it is dismissed: a list value in a dialog (EntryDialog through
// showListEntryDialog), a key and value in a form sheet (showMapEntryForm).
// Neither writes anything; the caller stores what comes back.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/forms/form.h"
#include "app/ui_toolkit/view.h"
#include "app/views/page_host.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class AlertDialog;
class FocusNode;
class TextButton;
class TextEditingController;
class TextFormField;
}  // namespace quorvex::ui

namespace quorvex::views {

class FormPage;
class FormRow;

// A message for a value the caller does not accept, none for one it does.
using ItemValidator = std::function<std::optional<QString>(const QString&)>;

// ---- list entries ----

// The single value the list parser reads from `text` (quotes, list marks
// and surrounding blanks gone); none when it reads no value or several.
std::optional<QString> singleListValue(const QString& text, std::optional<int> maxLength);

struct ListEntryCheck {
  // The values already in the list and the one being edited (none: adding).
  std::vector<QString> values = {};
  std::optional<QString> item = {};
  std::optional<int> itemMaxLength = {};
  ItemValidator itemValidator = {};
  // None: "Value".
  std::optional<QString> valueLabel = {};
};
// In this order: a length issue, no value, more than one value, a value
// already in the list (other than the edited one), the caller's own check.
std::optional<QString> listEntryIssue(const QString& text, const ListEntryCheck& check);

struct EntryDialogArgs {
  QString title = {};
  QString label = {};
  QString value = {};
  ui::FormField<QString>::Validator validator = {};
  std::optional<int> maxLength = {};
  // The accepted text as the dialog's answer.
  std::function<QVariant(const QString&)> convert = {};
  // Told the answer when "Confirm" closes the dialog.
  std::function<void(const QVariant&)> onPop = {};
};

class EntryDialog : public ui::View {
 public:
  explicit EntryDialog(EntryDialogArgs args, QWidget* parent = nullptr);
  ~EntryDialog() override;

  // "Confirm" and the keyboard's submit key: closes only when valid.
  void submit();
  ui::TextEditingController& controller() const { return *controller_; }
  ui::TextFormField* field() const { return field_; }
  ui::Form* form() const { return form_; }
  ui::TextButton* confirmButton() const { return confirm_; }
  ui::TextButton* cancelButton() const { return cancel_; }
  ui::AlertDialog* dialog() const { return dialog_; }
  // The message under the field, none while it is valid.
  std::optional<QString> shownIssue() const;
  bool popped() const { return popped_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  EntryDialogArgs args_;
  std::unique_ptr<ui::TextEditingController> controller_;
  ui::Form* form_ = nullptr;
  ui::TextFormField* field_ = nullptr;
  void refit();
  ui::TextButton* confirm_ = nullptr;
  ui::TextButton* cancel_ = nullptr;
  ui::AlertDialog* dialog_ = nullptr;
  bool popped_ = false;
};

// The new value, or none when the dialog was dismissed.
Task<std::optional<QString>> showListEntryDialog(QWidget* context, ListEntryCheck check);

// ---- map entries ----

struct MapEntry {
  QString key = {};
  QString value = {};
  bool operator==(const MapEntry&) const = default;
};

enum class MapEntryField { key, value };
struct MapEntryIssue {
  MapEntryField field = {};
  QString message = {};
  bool operator==(const MapEntryIssue&) const = default;
};

// Whether `key` (trimmed) is taken by another key: the edited entry's own
// key is skipped by exact comparison only, and keys fold case only with
// `ignoreKeyCase`.
bool isTakenKey(const QString& key, const std::vector<QString>& takenKeys, const std::optional<QString>& editedKey,
                bool ignoreKeyCase);

struct MapEntryCheck {
  std::optional<MapEntry> entry = {};
  std::vector<QString> takenKeys = {};
  int keyMaxLength = 512;
  int valueMaxLength = 2048;
  bool ignoreKeyCase = false;
};
// The first of: an empty key, a taken key, an empty value.
std::optional<MapEntryIssue> mapEntryIssue(const QString& key, const QString& value, const MapEntryCheck& check);

class MapEntryForm : public PageHost {
 public:
  // `onDone` receives the trimmed entry once it is valid.
  MapEntryForm(MapEntryCheck check, std::function<void(const MapEntry&)> onDone, QWidget* parent = nullptr);
  ~MapEntryForm() override;

  void submit();
  void setOnDone(std::function<void(const MapEntry&)> onDone) { onDone_ = std::move(onDone); }
  bool showsIssues() const { return showIssues_; }
  std::optional<MapEntryIssue> issue() const;
  ui::TextEditingController& keyController() const { return *key_; }
  ui::TextEditingController& valueController() const { return *value_; }
  ui::FocusNode& valueFocus() const { return *valueFocus_; }
  FormPage* page() const { return page_; }
  FormRow* keyRow() const { return keyRow_; }
  FormRow* valueRow() const { return valueRow_; }
  // What the key field's next key does.
  void keyNext();

 private:
  void refresh();
  MapEntryCheck check_;
  std::function<void(const MapEntry&)> onDone_;
  std::unique_ptr<ui::TextEditingController> key_, value_;
  std::unique_ptr<ui::FocusNode> valueFocus_;
  bool showIssues_ = false;
  FormPage* page_ = nullptr;
  FormRow* keyRow_ = nullptr;
  FormRow* valueRow_ = nullptr;
};

// The new entry, or none when the sheet was dismissed.
Task<std::optional<MapEntry>> showMapEntryForm(QWidget* context, MapEntryCheck check);

// Closes the route that holds `inside` with `result` (when it is on top).
void closeRouteWith(QWidget* inside, const QVariant& result);

}  // namespace quorvex::views

Q_DECLARE_METATYPE(quorvex::views::MapEntry)
