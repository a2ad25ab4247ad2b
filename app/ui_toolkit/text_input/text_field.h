// TextField: the toolkit's single-field text editor. A frameless QLineEdit
// (a QPlainTextEdit growing with its text when maxLines is not 1) does the
// editing; the field adds the body style and colour roles, the input
// decorator around it, the formatter chain with its grapheme-counting
// length limit, the counter and its intrinsic error, a 2-px caret in the
// error or cursor colour, a selection highlight only while focused, hover,
// the disabled look, its own focus handling, what it tells accessibility,
// input methods and autofill, and the toolkit's context menu.
#pragma once

#include "app/ui_toolkit/text_input/editable_text.h"
#include "app/ui_toolkit/text_input/input_decorator.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace quorvex::ui {

class MouseRegion;
class LongPressGestureRecognizer;
class TextFieldLineEditor;
class TextFieldPlainEditor;
class TextFieldValidator;
class TextSelectionControls;

enum class KeyboardType { text, multiline, number, phone, datetime, emailAddress, url, visiblePassword, name };
enum class TextInputAction { unspecified, none, done, go, search, send, next, previous, newline };
enum class TextCapitalization { none, words, sentences, characters };

struct TextFieldArgs {
  // Owned by the caller; the field makes (and owns) one when none is given.
  TextEditingController* controller = nullptr;
  // None: the editable text alone, without decorator, counter or outline.
  std::optional<InputDecoration> decoration = InputDecoration{};
  KeyboardType keyboardType = KeyboardType::text;
  TextInputAction textInputAction = TextInputAction::unspecified;
  TextCapitalization textCapitalization = TextCapitalization::none;
  std::optional<TextStyle> style = std::nullopt;
  InputTextAlign textAlign = InputTextAlign::start;
  std::optional<TextAlignVertical> textAlignVertical = std::nullopt;
  bool readOnly = false;
  std::optional<bool> showCursor = std::nullopt;
  bool autofocus = false;
  QChar obscuringCharacter = QChar(0x2022);
  bool obscureText = false;
  bool autocorrect = true;
  std::optional<bool> smartDashes = std::nullopt;
  std::optional<bool> smartQuotes = std::nullopt;
  bool enableSuggestions = true;
  // None: grows without limit.
  std::optional<int> maxLines = 1;
  std::optional<int> minLines = std::nullopt;
  std::optional<int> maxLength = std::nullopt;
  std::function<void(const QString&)> onChanged = nullptr;
  std::function<void(const QString&)> onSubmitted = nullptr;
  std::vector<TextInputFormatterPtr> inputFormatters = {};
  // Unset: the decoration's `enabled`, else true.
  std::optional<bool> enabled = std::nullopt;
  bool enableInteractiveSelection = true;
  // Unset: the I-beam when enabled, the arrow when disabled.
  std::optional<Qt::CursorShape> mouseCursor = std::nullopt;
  // None: autofill is off for this field.
  std::optional<QStringList> autofillHints = QStringList{};
  // Focus by pointer only: Tab passes over the field.
  bool skipTraversal = false;
};

// What the field tells accessibility.
struct TextFieldSemantics {
  bool enabled = true;
  bool obscured = false;
  std::optional<int> maxValueLength;
  int currentValueLength = 0;
  // Empty for an obscured field.
  QString value;
};

// What the field hands to the platform's autofill; none when it is off.
struct AutofillConfiguration {
  QString uniqueIdentifier;
  QStringList hints;
  // Empty for an obscured field: a secret is never handed out.
  QString currentText;
  QString hintText;
};

// The editing settings the input method gets.
struct TextInputConfiguration {
  KeyboardType keyboardType = KeyboardType::text;
  TextInputAction inputAction = TextInputAction::unspecified;
  bool obscureText = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  bool smartDashes = true;
  bool smartQuotes = true;
  std::optional<AutofillConfiguration> autofill;
  Qt::InputMethodHints hints;
};

// Whether a selection change shows the selection handles: never for the
// keyboard, a collapsed selection of a read-only field or a disabled
// field; always for a long press or handwriting; else when there is text.
struct SelectionHandlesInputs {
  bool showToolbar = true;
  bool showHandles = true;
  SelectionChangedCause cause = SelectionChangedCause::tap;
  bool readOnly = false;
  bool collapsed = true;
  bool enabled = true;
  bool textEmpty = false;
};
bool shouldShowSelectionHandles(const SelectionHandlesInputs& in);

// Caret blink: on and off for this long each.
inline constexpr Duration kCaretBlinkHalfPeriod = std::chrono::milliseconds(500);

class TextField : public View {
 public:
  explicit TextField(TextFieldArgs args = {}, QWidget* parent = nullptr);
  ~TextField() override;

  // Replaces the inputs; the controller and focus are kept unless changed.
  void setArgs(TextFieldArgs args);
  const TextFieldArgs& args() const { return args_; }
  void setDecoration(std::optional<InputDecoration> decoration);
  // Unset: the decoration's `enabled`, else true.
  void setFieldEnabled(std::optional<bool> enabled);
  void setReadOnly(bool readOnly);
  void setObscureText(bool obscure);

  TextEditingController& controller() const { return *controller_; }
  QString text() const;
  // By code: no formatter runs, onChanged is not called.
  void setText(const QString& text);

  // The editing widget: a QLineEdit, or a QPlainTextEdit when maxLines is not 1.
  QWidget* editor() const;
  QLineEdit* lineEdit() const;
  QPlainTextEdit* plainTextEdit() const;
  InputDecorator* decorator() const { return decorator_; }
  EditableTextState& editableText() const;

  // Derived values.
  bool isFieldEnabled() const;
  bool selectionEnabled() const { return args_.enableInteractiveSelection && isFieldEnabled(); }
  bool canRequestFocus() const;
  int currentLength() const;
  bool hasIntrinsicError() const;
  bool hasError() const;
  bool isHovering() const { return hovering_; }
  bool isFocused() const { return focused_; }
  InputDecoration effectiveDecoration() const;
  std::vector<TextInputFormatterPtr> effectiveFormatters() const;

  TextStyle textStyle() const;
  Color caretColor() const;
  // The selection colour handed to the editor: none while unfocused.
  std::optional<Color> selectionColor() const;
  bool caretShown() const;
  bool caretBlinkOn() const { return blinkOn_; }
  Qt::CursorShape shownCursor() const;
  bool showSelectionHandles() const { return showSelectionHandles_; }
  // The pointer controls (no handles) while interactive selection is on.
  const TextSelectionControls* selectionControls() const;

  TextFieldSemantics semantics() const;
  TextInputConfiguration textInputConfiguration() const;
  // The accessibility actions: a tap (none while read-only) and a focus
  // (none while disabled). Each answers whether it was offered.
  bool accessibilityTap();
  bool accessibilityFocus();
  // The start of a long press at `global`: the word there is selected and
  // an elastic press around the field lets go.
  void longPressStarted(QPointF global);

  // Makes the menu of a secondary click; the toolkit's text selection menu
  // unless replaced (null shows none).
  void setContextMenuBuilder(ContextMenuBuilder builder);
  const ContextMenuBuilder& contextMenuBuilder() const { return menuBuilder_; }
  // The menu shown now, if any.
  ContextMenuHandle* contextMenu() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

  // The builder new fields start with: the toolkit's text selection menu.
  static ContextMenuBuilder& defaultContextMenuBuilder();

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TextFieldEditorBase;
  friend class TextFieldLineEditor;
  friend class TextFieldPlainEditor;
  friend class TextFieldValidator;

  void buildEditor();
  void requestKeyboard();
  void refresh();
  void applyLook();
  void applyFocusPolicy();
  void applyInputHints();
  void handleFocusChange(bool focused);
  void handleUserEdit(const QString& text);
  void handleSelectionChanged(SelectionChangedCause cause);
  void syncFromController();
  void syncToController();
  void restartBlink();
  void blinkStep();
  void stopBlink();
  TextEditingValue editorValue() const;

  TextFieldArgs args_;
  std::unique_ptr<TextEditingController> ownController_;
  TextEditingController* controller_ = nullptr;
  int controllerListener_ = 0;
  InputDecorator* decorator_ = nullptr;
  TextFieldLineEditor* line_ = nullptr;
  TextFieldPlainEditor* plain_ = nullptr;
  TextFieldValidator* validator_ = nullptr;
  MouseRegion* mouse_ = nullptr;
  LongPressGestureRecognizer* longPress_ = nullptr;
  ContextMenuBuilder menuBuilder_;
  bool hovering_ = false;
  bool focused_ = false;
  bool showSelectionHandles_ = false;
  bool settingByCode_ = false;
  bool syncing_ = false;
  bool autofocusDone_ = false;
  bool blinkOn_ = false;
  int blinkTimer_ = 0;
  TextEditingValue lastValue_;
};

}  // namespace quorvex::ui
