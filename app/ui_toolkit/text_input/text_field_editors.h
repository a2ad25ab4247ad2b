// The text field's editing widgets (private to the field): a frameless
// QLineEdit and a growing QPlainTextEdit that paint the field's own caret
// under the text, open the toolkit's context menu on a secondary click and
// answer the menu's questions. They have meta-objects of their own so that
// an obscured field can be given an accessible interface without its text.
#pragma once

#include "app/ui_toolkit/text_input/editable_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QValidator>

#include <memory>

namespace quorvex::ui {

class TextField;

// What both editors share: the context menu they show and where a
// secondary click put it.
class TextFieldEditorBase : public EditableTextState {
 public:
  explicit TextFieldEditorBase(TextField* field) : field_(field) {}
  ~TextFieldEditorBase() override;
  TextField* field() const { return field_; }

  bool selectionEnabled() const override;
  bool readOnly() const override;
  bool obscureText() const override;
  TextSelectionToolbarAnchors contextMenuAnchors() const override { return {menuAt_, std::nullopt}; }
  void hideToolbar() override;

  // Opens the menu for a secondary click at `globalPos` (replacing one shown).
  void showToolbar(QPointF globalPos);
  ContextMenuHandle* menu() const { return menu_; }
  // Hands the shown menu the current anchors and items.
  void refreshMenu();
  // What the last input was, as the cause of a selection change.
  SelectionChangedCause lastCause() const { return cause_; }
  // The cause of the selection changes that follow (a gesture the field
  // recognises itself).
  void setCause(SelectionChangedCause cause) { cause_ = cause; }

 protected:
  TextField* field_;
  QPointF menuAt_;
  QPointer<ContextMenuHandle> menu_;
  SelectionChangedCause cause_ = SelectionChangedCause::keyboard;
};

class TextFieldLineEditor : public QLineEdit, public TextFieldEditorBase {
  Q_OBJECT

 public:
  explicit TextFieldLineEditor(TextField* field);

  QWidget* ownerWidget() const override { return const_cast<TextFieldLineEditor*>(this); }
  TextEditingValue textEditingValue() const override;
  std::vector<ContextMenuButtonItem> platformButtonItems() override;
  TextSelection wordBoundaryAt(int offset) const override;
  void selectAll(SelectionChangedCause cause) override;
  void userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause cause) override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The caret's rectangle in this widget (the Qt one, which it does not draw).
  QRect caretRect() const { return cursorRect(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

class TextFieldPlainEditor : public QPlainTextEdit, public TextFieldEditorBase {
  Q_OBJECT

 public:
  explicit TextFieldPlainEditor(TextField* field);

  QWidget* ownerWidget() const override { return const_cast<TextFieldPlainEditor*>(this); }
  TextEditingValue textEditingValue() const override;
  std::vector<ContextMenuButtonItem> platformButtonItems() override;
  TextSelection wordBoundaryAt(int offset) const override;
  void selectAll(SelectionChangedCause cause) override;
  void userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause cause) override;

  // Lines of text shown, clamped into minLines..maxLines.
  double contentHeight(double width) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The lines of the last text, font and width measured: a list laid out
  // again at the same width (a new inset, the page shown again) measures
  // each row without shaping its text anew.
  struct WrapCache {
    double width = -1;
    QString text;
    QFont font;
    int lines = 0;
  };
  mutable WrapCache wrap_;
};

// Runs the field's formatters on every user edit of the line editor.
class TextFieldValidator : public QValidator {
 public:
  explicit TextFieldValidator(TextField* field);
  State validate(QString& input, int& pos) const override;

 private:
  TextField* field_;
};

// The platform's edit items of a Qt standard edit menu (cut, copy, paste,
// delete, select all, undo, redo), enabled ones only; each item triggers
// the Qt action, which `menu` keeps alive. `context` names the translation
// context of the menu's texts ("QLineEdit" or "QWidgetTextControl").
std::vector<ContextMenuButtonItem> buttonItemsOfStandardMenu(QMenu* menu, const char* context);

}  // namespace quorvex::ui
