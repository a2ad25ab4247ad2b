// The one page every small record is edited on: a title, the save action as
// the bar's confirm action, an error banner above the sections, and rows
// with a label at the start and an editor at the end. The views keep no form
// state (the password row's visibility aside): validation, issues and
// submission belong to the form that builds them.
#pragma once

#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/page_host.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {
class DecorationListItem;
class DefaultTextStyle;
class FocusNode;
class GlyphIcon;
class IconButton;
class ScrollView;
class TextFormField;
class TooltipLabel;
}  // namespace quorvex::ui

namespace quorvex::views {

class ErrorBanner;
class Scaffold;

// ---- geometry ----

// The widest a row title may be: the whole room without a trailing view,
// else half of (room - 16).
double formRowTitleMaxWidth(double available, bool hasTrailing);
// The text field's shift toward the end edge: right in left-to-right text,
// left in right-to-left.
double formRowFieldShift(Qt::LayoutDirection direction);
inline constexpr double kFormRowGap = 16;
inline constexpr double kFormRowFieldShift = 3;

// ---- FormPage ----

struct FormPageArgs {
  QString title = {};
  // None: the save button is shown disabled.
  std::function<void()> saveAction = {};
  // None: "Save".
  std::optional<QString> saveLabel = {};
  std::vector<ui::IconButtonData> extraActions = {};
  std::optional<QString> errorMessage = {};
  bool saving = false;
  // Usually list sections of rows; taken over.
  std::vector<QWidget*> children = {};
};

// The save action's description: check mark, the label as tooltip, loading
// and inert while saving.
ui::IconButtonData formSaveAction(const FormPageArgs& args, const QString& defaultLabel);

class FormPage : public PageHost {
 public:
  explicit FormPage(FormPageArgs args, QWidget* parent = nullptr);
  ~FormPage() override;

  // A rebuild by the form: the same children (or new ones) and new flags.
  void setErrorMessage(std::optional<QString> message);
  void setSaving(bool saving);
  void setSaveAction(std::function<void()> action);

  const FormPageArgs& args() const { return args_; }
  Scaffold* scaffold() const { return scaffold_; }
  ErrorBanner* banner() const { return banner_; }
  const ui::IconButtonData& saveButton() const { return save_; }

 private:
  void rebuildBar();
  FormPageArgs args_;
  ui::IconButtonData save_;
  Scaffold* scaffold_ = nullptr;
  ErrorBanner* banner_ = nullptr;
};

// ---- FormRow ----

struct FormRowArgs {
  QString title = {};
  std::optional<ui::TextStyle> titleStyle = {};
  // A destructive action's row: its title in the theme's error colour.
  bool destructive = false;
  QWidget* leading = nullptr;
  QWidget* trailing = nullptr;
  bool invalid = false;
  std::function<void()> onPressed = {};
};

class FormRow : public ui::View {
 public:
  explicit FormRow(FormRowArgs args, QWidget* parent = nullptr);
  void setInvalid(bool invalid);
  bool invalid() const { return args_.invalid; }
  ui::DecorationListItem* item() const { return item_; }
  ui::TooltipLabel* titleLabel() const { return title_; }
  QWidget* trailing() const { return args_.trailing; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  ui::DecorationListItem::Args itemArgs(QWidget* body, QWidget* leading) const;
  void restyle();
  FormRowArgs args_;
  ui::TooltipLabel* title_ = nullptr;
  ui::DefaultTextStyle* titleColour_ = nullptr;
  ui::DecorationListItem* item_ = nullptr;
};

// ---- text fields in a row ----

struct FormRowTextFieldArgs {
  ui::TextEditingController* controller = nullptr;
  std::optional<QString> initialContent = {};
  ui::FocusNode* focusNode = nullptr;
  std::optional<QString> hintText = {};
  ui::KeyboardType keyboardType = ui::KeyboardType::text;
  ui::TextInputAction inputAction = ui::TextInputAction::unspecified;
  std::vector<ui::TextInputFormatterPtr> inputFormatters = {};
  bool obscure = false;
  bool autofocus = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  std::function<void(const QString&)> onChanged = {};
  std::function<void()> onSubmitted = {};
};

// Borderless, end-aligned, no validator; shifted 3 px toward the end.
class FormRowTextField : public ui::View {
 public:
  explicit FormRowTextField(FormRowTextFieldArgs args, QWidget* parent = nullptr);
  ui::TextFormField* field() const { return field_; }
  const FormRowTextFieldArgs& args() const { return args_; }
  void setObscure(bool obscure);
  // Where the field sits in this view (shifted toward the end).
  QRectF fieldRect() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  FormRowTextFieldArgs args_;
  ui::TextFormField* field_ = nullptr;
};

struct FormRowSecretTextFieldArgs {
  ui::TextEditingController* controller = nullptr;
  ui::FocusNode* focusNode = nullptr;
  std::optional<QString> hintText = {};
  ui::TextInputAction inputAction = ui::TextInputAction::unspecified;
  std::vector<ui::TextInputFormatterPtr> inputFormatters = {};
  std::function<void(const QString&)> onChanged = {};
  std::function<void()> onSubmitted = {};
  // After the eye button was pressed: whether the text is obscured now.
  std::function<void(bool obscured)> onObscuredChanged = {};
};

// Starts obscured; its eye button shows and hides the text.
class FormRowSecretTextField : public ui::View {
 public:
  explicit FormRowSecretTextField(FormRowSecretTextFieldArgs args, QWidget* parent = nullptr);
  bool obscured() const { return obscured_; }
  void toggleObscured();
  ui::IconButton* toggle() const { return toggle_; }
  ui::GlyphIcon* toggleIcon() const { return icon_; }
  FormRowTextField* textField() const { return text_; }
  QString toggleTooltip() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  bool obscured_ = true;
  FormRowTextField* text_ = nullptr;
  ui::GlyphIcon* icon_ = nullptr;
  ui::IconButton* toggle_ = nullptr;
};

// ---- EntryButton ----

// A plus ("Add") or minus ("Remove") in a circle, 24 px, no padding.
class EntryButton : public ui::View {
 public:
  EntryButton(std::function<void()> onPressed, bool add, QWidget* parent = nullptr);
  ui::IconButton* button() const { return button_; }
  bool isAdd() const { return add_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;

 private:
  bool add_;
  QWidget* press_ = nullptr;
  ui::IconButton* button_ = nullptr;
};

}  // namespace quorvex::views
