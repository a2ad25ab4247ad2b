/*
 * Runs an editable text field around a Qt editor, a line edit when maxLines is 1 and a plain text
 * edit otherwise, and keeps the editor, the controller and the look in step. Editor signals copy
 * the value into the controller and controller changes copy it back, with flags that stop one
 * direction from echoing the other. Both paths end in a refresh that restyles the editor, hands
 * the decorator its inputs and sets the geometry. While the field has the focus, the caret blinks
 * on a timer of the frame scheduler.
 */
#include "app/ui_toolkit/text_input/text_field.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/text_input/text_field_editors.h"
#include "app/ui_toolkit/text_input/text_selection_controls.h"
#include "app/ui_toolkit/text_input/text_selection_menu.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace quorvex::ui {
namespace {

// applyLook sets this property on the line editor and FieldStyle reads it back; the style is
// shared between fields, so it can't hold the character itself.
constexpr char kObscuringProperty[] = "quorvex.obscuringCharacter";

// Qt's own caret is not drawn (the field paints a 2-px one in its colour,
// under the text); the password character is the field's.
class FieldStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter && widget) {
      const QVariant c = widget->property(kObscuringProperty);
      // An editor without the property falls through to the base style's password character.
      if (c.isValid()) return c.toChar().unicode();
    }
    // With no delay a typed character is masked at once, not shown for a moment first.
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One style serves the fields of the whole application. QWidget::setStyle takes no ownership, so
// the application object is made the parent and deletes it; the QPointer is null from then on
// instead of dangling.
QStyle* fieldStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FieldStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// The single-line editor as accessibility meets it: its text, selection
// and editing for a plain field, nothing of the text for an obscured one
// (a password field), and the field's own tap and focus actions.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(TextFieldLineEditor* e) : QAccessibleWidget(e, QAccessible::EditableText) {}

  // An obscured editor refuses both text interfaces, so an accessibility client gets no route to
  // the characters through them. Each cast names its interface because the result travels as a
  // void pointer: with several bases, a plain "this" would point at the wrong one.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (!obscured() && t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (!obscured() && t == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return obscured() ? QString() : editor()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.passwordEdit = obscured();
    s.editable = true;
    s.readOnly = editor()->isReadOnly();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    TextField* f = field();
    if (!f) return names;
    // The two actions have separate conditions: a read-only field offers no press but can still
    // offer focus, as long as it is enabled.
    if (!f->args().readOnly) names << pressAction();
    if (f->isFieldEnabled()) names << setFocusAction();
    return names;
  }
  void doAction(const QString& name) override {
    TextField* f = field();
    if (!f) return;
    if (name == pressAction()) f->accessibilityTap();
    else if (name == setFocusAction()) f->accessibilityFocus();
  }

  // Text.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // A line edit has at most one selection, so an index other than 0 reports the empty range 0 to
    // 0.
    if (index != 0 || !editor()->hasSelectedText()) return;
    *start = editor()->selectionStart();
    *end = editor()->selectionEnd();
  }
  int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { editor()->deselect(); }
  // Accessibility gives a start and an end, QLineEdit wants a start and a length: 2 to 5 becomes
  // (2, 3).
  void setSelection(int, int start, int end) override { editor()->setSelection(start, end - start); }
  int cursorPosition() const override { return editor()->cursorPosition(); }
  void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
  QString text(int start, int end) const override { return editor()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(editor()->text().size()); }
  QRect characterRect(int offset) const override {
    const QFontMetrics m(editor()->font());
    const QString t = editor()->text();
    const int x = m.horizontalAdvance(t.left(offset));
    // The position after the last character is valid too and gets a rectangle of zero width.
    const int w = offset < t.size() ? m.horizontalAdvance(t.at(offset)) : 0;
    const QRect caret = editor()->caretRect();
    // The line may be scrolled, so the caret serves as reference: if the text before it is 120 px
    // wide but it is drawn at 80, the shift is -40, and a character measured at 100 lies at 60.
    const int shift = caret.left() - m.horizontalAdvance(t.left(editor()->cursorPosition()));
    return QRect(editor()->mapToGlobal(QPoint(shift + x, caret.top())), QSize(w, caret.height()));
  }
  int offsetAtPoint(const QPoint& point) const override { return editor()->cursorPositionAt(editor()->mapFromGlobal(point)); }
  void scrollToSubstring(int, int end) override { editor()->setCursorPosition(end); }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    // Reports the whole text as a single run without attributes.
    return QString();
  }

  // Editing.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    // QLineEdit's read-only flag stops the user, not calls from code, so it has to be checked
    // here. Deleting and inserting come through here as well.
    if (editor()->isReadOnly()) return;
    // insert() replaces the selected text, so selecting the range first turns it into a
    // replacement; an empty range makes it a plain insertion.
    editor()->setSelection(start, end - start);
    editor()->insert(text);
  }

 private:
  TextFieldLineEditor* editor() const { return static_cast<TextFieldLineEditor*>(widget()); }
  TextField* field() const { return editor()->field(); }
  bool obscured() const { return editor()->echoMode() != QLineEdit::Normal; }
};

QAccessibleInterface* fieldAccessibleFactory(const QString& className, QObject* object) {
  // Null means that this factory has no answer for the class, and Qt goes on to ask elsewhere.
  if (className != QLatin1String("quorvex::ui::TextFieldLineEditor")) return nullptr;
  auto* editor = qobject_cast<TextFieldLineEditor*>(object);
  if (!editor) return nullptr;
  return new FieldAccessible(editor);
}

void installFieldAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&fieldAccessibleFactory);
}

// Drops the cached accessible interface, so the next query asks again.
void forgetAccessible(QWidget* w) {
  if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace

// The order of the tests matters. The refusals come first, so a long press shows handles in an
// empty enabled field but not in a disabled one, nor for a bare caret in a read-only one. The
// remaining causes need some text.
bool shouldShowSelectionHandles(const SelectionHandlesInputs& in) {
  if (!in.showToolbar || !in.showHandles || in.cause == SelectionChangedCause::keyboard) return false;
  if (in.readOnly && in.collapsed) return false;
  if (!in.enabled) return false;
  if (in.cause == SelectionChangedCause::longPress || in.cause == SelectionChangedCause::stylusHandwriting) return true;
  return !in.textEmpty;
}

// Returned by reference, so a caller can assign another builder. The constructor copies it, so
// that reaches only fields made afterwards.
ContextMenuBuilder& TextField::defaultContextMenuBuilder() {
  static ContextMenuBuilder builder = &TextSelectionMenu::editableText;
  return builder;
}

TextField::TextField(TextFieldArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  installFieldAccessibility();
  menuBuilder_ = defaultContextMenuBuilder();
  // controller_ points at the controller in use, whoever owns it; ownController_ is filled only
  // when the caller gives none.
  if (args_.controller) {
    controller_ = args_.controller;
  } else {
    ownController_ = std::make_unique<TextEditingController>();
    controller_ = ownController_.get();
  }
  controllerListener_ = controller_->addListener([this] { syncFromController(); }, this);
  // Has to exist before buildEditor, whose closing refresh sets the cursor on it.
  mouse_ = new MouseRegion(this);
  mouse_->onEnter = [this](QPointF) {
    if (hovering_) return;
    hovering_ = true;
    refresh();
  };
  mouse_->onExit = [this] {
    if (!hovering_) return;
    hovering_ = false;
    refresh();
  };
  buildEditor();
  auto* detector = GestureDetector::of(this);
  if (!detector) detector = new GestureDetector(this);
  longPress_ = &detector->add<LongPressGestureRecognizer>();
  longPress_->onLongPressStart = [this](QPointF global) { longPressStarted(global); };
}

void TextField::longPressStarted(QPointF global) {
  QWidget* e = editor();
  if (e && selectionEnabled()) {
    const QPoint local = e->mapFromGlobal(global).toPoint();
    int offset = -1;
    if (line_) offset = line_->cursorPositionAt(local);
    else if (plain_) offset = plain_->cursorForPosition(local).position();
    if (offset >= 0) {
      TextEditingValue v = editorValue();
      v.selection = editableText().wordBoundaryAt(offset);
      // Where no word is found, the press puts a caret at the offset instead.
      if (!v.selection.isValid()) v.selection = TextSelection::collapsed(offset);
      // Set ahead of the focus and the new selection, because the selectionChanged handler reads
      // the editor's last cause to decide on the handles.
      if (line_) line_->setCause(SelectionChangedCause::longPress);
      if (plain_) plain_->setCause(SelectionChangedCause::longPress);
      if (!focused_ && canRequestFocus()) e->setFocus(Qt::MouseFocusReason);
      editableText().userUpdateTextEditingValue(v, SelectionChangedCause::longPress);
    }
  }
  // The press went on to select text: what swelled around the field settles.
  if (ElasticPress* press = ElasticPress::maybeOf(this)) press->release();
}

bool TextField::accessibilityTap() {
  if (args_.readOnly) return false;
  const TextEditingValue v = controller_->value();
  // A controller that was never given a selection holds -1. The caret then goes to the end of the
  // text, at 3 for "abc", and the controller's listener carries it into the editor.
  if (v.selection.base < 0 || v.selection.extent < 0) {
    TextEditingValue fixed = v;
    fixed.selection = TextSelection::collapsed(static_cast<int>(v.text.size()));
    controller_->setValue(fixed);
  }
  requestKeyboard();
  return true;
}

bool TextField::accessibilityFocus() {
  if (!isFieldEnabled()) return false;
  QWidget* e = editor();
  // A field that already has the focus asks for the input panel instead, unless it is read-only.
  if (e && canRequestFocus() && !focused_) {
    e->setFocus(Qt::OtherFocusReason);
  } else if (!args_.readOnly) {
    requestKeyboard();
  }
  return true;
}

void TextField::requestKeyboard() {
  // The keyboard comes with the focus; an input panel where the platform has one.
  QWidget* e = editor();
  if (e && !focused_ && canRequestFocus()) e->setFocus(Qt::OtherFocusReason);
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->show();
}

TextField::~TextField() {
  // The pending blink callback captures this field, so it is cancelled first.
  stopBlink();
  // A controller given by the caller can outlive the field and must not keep a listener that
  // points to it.
  if (controller_) controller_->removeListener(controllerListener_);
  // The editor goes while the field is whole: nothing it sends on its way
  // out reaches a field half taken down.
  if (QWidget* e = editor()) {
    QObject::disconnect(e, nullptr, this, nullptr);
    e->removeEventFilter(this);
    // Cleared before the delete, so editor() already answers null to whatever asks while the
    // editor is being destroyed.
    line_ = nullptr;
    plain_ = nullptr;
    delete e;
  }
}

void TextField::buildEditor() {
  // An unset maxLines counts as multi-line; just the value 1 gives the line edit.
  const bool single = args_.maxLines && *args_.maxLines == 1;
  QWidget* old = editor();
  // On a rebuild the old editor's value is carried over, so it has to be read before that editor
  // is let go.
  const TextEditingValue value = old ? editorValue() : controller_->value();
  if (old) {
    QObject::disconnect(old, nullptr, this, nullptr);
    old->removeEventFilter(this);
    // A rebuild can start inside one of the old editor's own signals, for example when onChanged
    // calls setArgs, so the editor must live until control is back in the event loop.
    old->deleteLater();
    old->hide();
    old->setParent(nullptr);
  }
  line_ = nullptr;
  plain_ = nullptr;
  validator_ = nullptr;
  QWidget* e = nullptr;
  if (single) {
    line_ = new TextFieldLineEditor(this);
    validator_ = new TextFieldValidator(this);
    line_->setValidator(validator_);
    line_->setStyle(fieldStyle());
    // Unlike textChanged, textEdited is not sent for setText(), so a text set that way does not
    // reach onChanged.
    QObject::connect(line_, &QLineEdit::textEdited, this, [this](const QString& t) { handleUserEdit(t); });
    QObject::connect(line_, &QLineEdit::textChanged, this, [this] { syncToController(); });
    QObject::connect(line_, &QLineEdit::cursorPositionChanged, this, [this] { syncToController(); });
    QObject::connect(line_, &QLineEdit::selectionChanged, this, [this] {
      handleSelectionChanged(line_->lastCause());
      syncToController();
    });
    QObject::connect(line_, &QLineEdit::returnPressed, this, [this] {
      if (args_.onSubmitted) args_.onSubmitted(line_->text());
    });
    e = line_;
  } else {
    plain_ = new TextFieldPlainEditor(this);
    QObject::connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
      // QPlainTextEdit has no signal for user edits alone, so these two flags tell them from
      // changes made by the field's own code.
      if (!settingByCode_ && !syncing_) {
        // The formatters run after the edit and put back what they keep.
        const TextEditingValue now = plain_->textEditingValue();
        const TextEditingValue out = applyFormatters(effectiveFormatters(), lastValue_, now);
        if (out.text != now.text) {
          // Putting the text back sends textChanged again from inside this handler. The flag leads
          // that nested call to the plain sync below, so the formatters do not run on their own
          // result.
          settingByCode_ = true;
          plain_->userUpdateTextEditingValue(out, SelectionChangedCause::keyboard);
          settingByCode_ = false;
        }
        syncToController();
        // Comes last, so onChanged sees the formatted text and a controller that already holds it.
        handleUserEdit(plain_->toPlainText());
        return;
      }
      syncToController();
    });
    QObject::connect(plain_, &QPlainTextEdit::cursorPositionChanged, this, [this] { syncToController(); });
    QObject::connect(plain_, &QPlainTextEdit::selectionChanged, this, [this] {
      handleSelectionChanged(plain_->lastCause());
      syncToController();
    });
    e = plain_;
  }
  // Focus given to the field goes on to the editor through the proxy, and the filter reports the
  // editor's focus events back to the field.
  e->installEventFilter(this);
  setFocusProxy(e);
  // Marks the starting value as set by code, so the multi-line handler neither formats it nor
  // calls onChanged for it.
  settingByCode_ = true;
  editableText().userUpdateTextEditingValue(value, SelectionChangedCause::keyboard);
  settingByCode_ = false;
  lastValue_ = editorValue();
  if (args_.decoration) {
    // Once made, the decorator is kept and merely hidden while there is no decoration. That is why
    // the other methods test decorator_ and args_.decoration together: the pointer alone does not
    // mean it is in use.
    if (!decorator_) decorator_ = new InputDecorator(this);
    decorator_->setChild(e);
    decorator_->show();
  } else {
    if (decorator_) {
      decorator_->setChild(nullptr);
      decorator_->hide();
    }
    e->setParent(this);
    e->show();
  }
  refresh();
}

void TextField::setArgs(TextFieldArgs args) {
  // This and the two comparisons below must be taken before args is moved into args_.
  TextEditingController* nextController = args.controller;
  // Going from 1 line to 3, or gaining or losing the decoration, needs a new editor arrangement;
  // going from 3 lines to 5 keeps the editor and ends in a refresh.
  const bool rebuild = (args.maxLines && *args.maxLines == 1) != (args_.maxLines && *args_.maxLines == 1) ||
                       args.decoration.has_value() != args_.decoration.has_value();
  const bool readOnlyChanged = args.readOnly != args_.readOnly;
  args_ = std::move(args);
  // No controller in the new args is no change for a field that already runs on its own one.
  if (nextController != controller_ && (nextController || !ownController_)) {
    // The previous controller must still be alive here: the listener is taken off it, and its text
    // may fill the new one.
    controller_->removeListener(controllerListener_);
    if (nextController) {
      controller_ = nextController;
      ownController_.reset();
    } else {
      // When a given controller is withdrawn, the field goes on with the same text in a controller
      // of its own; the selection is not copied.
      ownController_ = std::make_unique<TextEditingController>(controller_->text());
      controller_ = ownController_.get();
    }
    controllerListener_ = controller_->addListener([this] { syncFromController(); }, this);
    syncFromController();
  }
  if (rebuild) {
    buildEditor();
    return;
  }
  // Focused, enabled, collapsed: handles follow the new read-only flag.
  if (readOnlyChanged && focused_ && isFieldEnabled() && editorValue().selection.isCollapsed())
    showSelectionHandles_ = !args_.readOnly;
  refresh();
}

void TextField::setDecoration(std::optional<InputDecoration> decoration) {
  // This and the setters below change one value in a copy of the arguments and go through setArgs,
  // which alone decides between a rebuild and a refresh.
  TextFieldArgs a = args_;
  a.decoration = std::move(decoration);
  setArgs(std::move(a));
}

void TextField::setFieldEnabled(std::optional<bool> enabled) {
  TextFieldArgs a = args_;
  a.enabled = enabled;
  setArgs(std::move(a));
}

void TextField::setReadOnly(bool readOnly) {
  TextFieldArgs a = args_;
  a.readOnly = readOnly;
  setArgs(std::move(a));
}

void TextField::setObscureText(bool obscure) {
  TextFieldArgs a = args_;
  a.obscureText = obscure;
  setArgs(std::move(a));
}

QString TextField::text() const { return controller_->text(); }

void TextField::setText(const QString& text) { controller_->setText(text); }

QWidget* TextField::editor() const {
  if (line_) return line_;
  return plain_;
}
QLineEdit* TextField::lineEdit() const { return line_; }
QPlainTextEdit* TextField::plainTextEdit() const { return plain_; }

// Needs an editor: there is no empty result, so code that may run without one has to test editor()
// first.
EditableTextState& TextField::editableText() const {
  if (line_) return *line_;
  return *plain_;
}

TextEditingValue TextField::editorValue() const { return editableText().textEditingValue(); }

bool TextField::isFieldEnabled() const {
  // An explicit flag wins over the decoration's; with neither, the field is enabled.
  if (args_.enabled) return *args_.enabled;
  if (args_.decoration) return args_.decoration->enabled;
  return true;
}

bool TextField::canRequestFocus() const {
  // Enabled and focusable are separate questions: a disabled field can still take the focus where
  // the RemoteFocusAdapter is enabled.
  return RemoteFocusAdapter::isEnabledOf(const_cast<TextField*>(this)) || isFieldEnabled();
}

int TextField::currentLength() const { return graphemeCount(controller_->text()); }

bool TextField::hasIntrinsicError() const {
  // With a limit of 10, the tenth character is fine and the eleventh is an error; a limit of 0 or
  // less never gives one.
  return args_.maxLength && *args_.maxLength > 0 && currentLength() > *args_.maxLength;
}

bool TextField::hasError() const {
  return (args_.decoration && args_.decoration->errorText.has_value()) || hasIntrinsicError();
}

InputDecoration TextField::effectiveDecoration() const {
  InputDecoration d = args_.decoration.value_or(InputDecoration{});
  d.enabled = isFieldEnabled();
  if (!d.hintMaxLines && args_.maxLines) d.hintMaxLines = args_.maxLines;
  // The caller's own counter, as a widget or a text, is left untouched, and without a maxLength
  // none is made.
  if (!d.counter.isNull() || d.counterText || !args_.maxLength) return d;
  QString counter = QString::number(currentLength());
  // Five characters with a limit of 20 read "5/20"; a limit of 0 or less shows just the "5".
  if (*args_.maxLength > 0) counter += QLatin1Char('/') + QString::number(*args_.maxLength);
  d.counterText = counter;
  if (!hasIntrinsicError()) return d;
  // An error is marked by errorText being present, so it is set even though there is no message to
  // show. A message from the caller stays.
  if (!d.errorText) d.errorText = QString();
  TextStyle errorStyle;
  errorStyle.color = Theme::peek(this)->colorScheme()->error;
  d.counterStyle = errorStyle;
  return d;
}

std::vector<TextInputFormatterPtr> TextField::effectiveFormatters() const {
  std::vector<TextInputFormatterPtr> out = args_.inputFormatters;
  // Placed last, so the limit applies to what the caller's formatters produce, even when one of
  // them lengthens the text.
  if (args_.maxLength) out.push_back(std::make_shared<const LengthLimitingTextInputFormatter>(*args_.maxLength));
  return out;
}

TextStyle TextField::textStyle() const {
  const ThemePtr theme = Theme::peek(this);
  TextStyle s = textStyleOf(*theme, AppTextStyle::body);
  const ColorScheme& scheme = *theme->colorScheme();
  s.color = isFieldEnabled() ? scheme.onSurface : scheme.onSurface.opacity38();
  if (args_.style) s = s.merge(*args_.style);
  return s;
}

Color TextField::caretColor() const {
  const ColorScheme& scheme = *Theme::peek(this)->colorScheme();
  // An error outranks the cursor colour of a surrounding TextSelectionStyle, which in turn
  // outranks the theme's primary colour.
  if (hasError()) return scheme.error;
  if (const auto style = Scope<TextSelectionStyle>::maybeOf(this)) return style->cursorColor;
  return scheme.primary;
}

std::optional<Color> TextField::selectionColor() const {
  // Without focus there is no colour and applyLook makes the highlight transparent: the selection
  // stays in the editor but is not seen.
  if (!focused_) return std::nullopt;
  if (const auto style = Scope<TextSelectionStyle>::maybeOf(this)) return style->selectionColor;
  return textSelectionColorOf(*Theme::peek(this)->colorScheme());
}

bool TextField::caretShown() const {
  const bool readOnly = args_.readOnly || !isFieldEnabled();
  // An explicit showCursor overrides the read-only default in both directions; a selected range
  // hides the caret regardless.
  if (!focused_ || !args_.showCursor.value_or(!readOnly)) return false;
  return editorValue().selection.isCollapsed();
}

const TextSelectionControls* TextField::selectionControls() const {
  // Null when interactive selection is off, so callers have to check.
  return args_.enableInteractiveSelection ? textSelectionControlsFor(TargetPlatform::windows) : nullptr;
}

Qt::CursorShape TextField::shownCursor() const {
  if (args_.mouseCursor) return *args_.mouseCursor;
  return isFieldEnabled() ? Qt::IBeamCursor : Qt::ArrowCursor;
}

TextFieldSemantics TextField::semantics() const {
  TextFieldSemantics s;
  s.enabled = isFieldEnabled();
  s.obscured = args_.obscureText;
  if (args_.maxLength && *args_.maxLength > 0) s.maxValueLength = *args_.maxLength;
  s.currentValueLength = currentLength();
  // For an obscured field the length is still reported, but not the text.
  if (!args_.obscureText) s.value = controller_->text();
  return s;
}

TextInputConfiguration TextField::textInputConfiguration() const {
  TextInputConfiguration c;
  const bool obscure = args_.obscureText;
  c.keyboardType = args_.keyboardType;
  c.inputAction = args_.textInputAction;
  c.obscureText = obscure;
  // A secret is never learnt, predicted or reshaped by the input method.
  c.autocorrect = args_.autocorrect && !obscure;
  c.enableSuggestions = args_.enableSuggestions && !obscure;
  c.smartDashes = !obscure && args_.smartDashes.value_or(true);
  c.smartQuotes = !obscure && args_.smartQuotes.value_or(true);
  if (args_.autofillHints) {
    AutofillConfiguration a;
    // The field's address tells it from the other fields alive at the same time; it is no lasting
    // name from one run to the next.
    a.uniqueIdentifier = QStringLiteral("TextField-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    a.hints = *args_.autofillHints;
    if (!obscure) a.currentText = controller_->text();
    if (args_.decoration && args_.decoration->hintText) a.hintText = *args_.decoration->hintText;
    c.autofill = a;
  }
  Qt::InputMethodHints h;
  // For an obscured text the keyboard type and the capitalization are passed over, and this fixed
  // set of hints takes their place.
  if (obscure) {
    h |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  } else {
    // Autocorrection and suggestions share one Qt hint, so turning off either of them turns off
    // prediction as a whole.
    if (!c.autocorrect || !c.enableSuggestions) h |= Qt::ImhNoPredictiveText;
    switch (args_.keyboardType) {
      case KeyboardType::number: h |= Qt::ImhFormattedNumbersOnly; break;
      case KeyboardType::phone: h |= Qt::ImhDialableCharactersOnly; break;
      case KeyboardType::emailAddress: h |= Qt::ImhEmailCharactersOnly; break;
      case KeyboardType::url: h |= Qt::ImhUrlCharactersOnly; break;
      case KeyboardType::datetime: h |= Qt::ImhDate | Qt::ImhTime; break;
      case KeyboardType::visiblePassword: h |= Qt::ImhNoPredictiveText | Qt::ImhSensitiveData; break;
      default: break;
    }
    switch (args_.textCapitalization) {
      case TextCapitalization::none: h |= Qt::ImhNoAutoUppercase; break;
      case TextCapitalization::characters: h |= Qt::ImhPreferUppercase; break;
      default: break;
    }
  }
  if (!(args_.maxLines && *args_.maxLines == 1)) h |= Qt::ImhMultiLine;
  c.hints = h;
  return c;
}

void TextField::setContextMenuBuilder(ContextMenuBuilder builder) { menuBuilder_ = std::move(builder); }

ContextMenuHandle* TextField::contextMenu() const {
  if (line_) return line_->menu();
  if (plain_) return plain_->menu();
  return nullptr;
}

void TextField::applyFocusPolicy() {
  QWidget* e = editor();
  const bool can = canRequestFocus();
  // With skipTraversal the field takes the focus by click but is passed over by the Tab key.
  const Qt::FocusPolicy policy = !can ? Qt::NoFocus : args_.skipTraversal ? Qt::ClickFocus : Qt::StrongFocus;
  e->setFocusPolicy(policy);
  setFocusPolicy(policy);
  // Clearing the focus comes back through the event filter and starts a nested refresh. That one
  // finds no focus left to clear, so the recursion ends there.
  if (!can && e->hasFocus()) e->clearFocus();
}

void TextField::applyInputHints() {
  const TextInputConfiguration c = textInputConfiguration();
  editor()->setInputMethodHints(c.hints);
}

void TextField::applyLook() {
  QWidget* e = editor();
  const double scale = mediaSettingsOf(this).textScale;
  const TextStyle style = textStyle();
  e->setFont(style.toQFont(scale));
  QPalette pal = e->palette();
  const QColor text = style.color.value_or(kBlack).toQColor();
  const std::optional<Color> selection = selectionColor();
  // The three groups get the same colours, so an inactive window does not change the look. Base
  // and Window are transparent to let what is painted behind the editor show through.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(g, QPalette::Text, text);
    pal.setColor(g, QPalette::WindowText, text);
    pal.setColor(g, QPalette::Base, Qt::transparent);
    pal.setColor(g, QPalette::Window, Qt::transparent);
    pal.setColor(g, QPalette::Highlight, selection ? selection->toQColor() : QColor(Qt::transparent));
    pal.setColor(g, QPalette::HighlightedText, text);
  }
  e->setPalette(pal);
  // A disabled field makes its editor read-only and does not disable the widget, because Qt gives
  // a disabled widget no focus and canRequestFocus may still allow it.
  const bool readOnly = args_.readOnly || !isFieldEnabled();
  if (line_) {
    line_->setReadOnly(readOnly);
    line_->setAlignment(toQtAlignment(args_.textAlign) | Qt::AlignVCenter);
    if (line_->property(kObscuringProperty).toChar() != args_.obscuringCharacter) {
      // Qt reads the password character again on a style change.
      line_->setProperty(kObscuringProperty, args_.obscuringCharacter);
      QEvent styleChange(QEvent::StyleChange);
      QApplication::sendEvent(line_, &styleChange);
    }
    const QLineEdit::EchoMode mode = args_.obscureText ? QLineEdit::Password : QLineEdit::Normal;
    // The accessible interface offers or refuses the text by echo mode, so a change of mode also
    // drops the cached one.
    if (line_->echoMode() != mode) {
      line_->setEchoMode(mode);
      forgetAccessible(line_);
    }
  }
  if (plain_) {
    plain_->setReadOnly(readOnly);
    plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  e->setCursor(shownCursor());
  if (plain_) plain_->viewport()->setCursor(shownCursor());
  mouse_->setCursor(shownCursor());
  // A disabled field ignores the pointer (the field still hears hovers).
  QWidget* content = decorator_ && args_.decoration ? static_cast<QWidget*>(decorator_) : e;
  // The attribute covers a widget's children too, so setting it on the decorator also shuts off
  // the editor and the icons inside it.
  content->setAttribute(Qt::WA_TransparentForMouseEvents, !isFieldEnabled());
  e->setAccessibleName(args_.decoration && args_.decoration->hintText ? *args_.decoration->hintText : QString());
  applyFocusPolicy();
  applyInputHints();
  e->update();
}

void TextField::refresh() {
  if (!editor()) return;
  // Dependencies: a new theme, selection style or navigation mode restyles.
  (void)Theme::of(this);
  (void)Scope<TextSelectionStyle>::of(this);
  // Runs before the decorator gets its inputs, since the font set here decides the height the
  // editor needs inside it.
  applyLook();
  if (decorator_ && args_.decoration) {
    InputDecoratorInputs in;
    in.decoration = effectiveDecoration();
    in.baseStyle = args_.style;
    in.textAlign = args_.textAlign;
    in.textAlignVertical = args_.textAlignVertical;
    in.isFocused = focused_;
    in.isHovering = hovering_;
    in.isEmpty = controller_->text().isEmpty();
    decorator_->setInputs(std::move(in));
  }
  updateGeometry();
  // The field's own rectangle may be unchanged, in which case no resize follows, so a new or
  // restyled child is placed here directly.
  if (decorator_ && args_.decoration) decorator_->setGeometry(rect());
  else if (editor()) editor()->setGeometry(rect());
}

void TextField::handleFocusChange(bool focused) {
  if (focused_ == focused) return;
  // Set before the blink and the refresh, because the caret and the selection colour are decided
  // from it.
  focused_ = focused;
  if (focused) restartBlink();
  else stopBlink();
  if (!focused) {
    if (line_) line_->hideToolbar();
    if (plain_) plain_->hideToolbar();
  }
  refresh();
}

void TextField::handleSelectionChanged(SelectionChangedCause cause) {
  const TextEditingValue v = editorValue();
  // showToolbar and showHandles are not given here and keep the defaults of the struct.
  const bool show = shouldShowSelectionHandles({.cause = cause,
                                                .readOnly = args_.readOnly,
                                                .collapsed = v.selection.isCollapsed(),
                                                .enabled = isFieldEnabled(),
                                                .textEmpty = v.text.isEmpty()});
  showSelectionHandles_ = show;
}

void TextField::handleUserEdit(const QString& text) {
  if (args_.onChanged) args_.onChanged(text);
}

void TextField::syncToController() {
  const TextEditingValue v = editorValue();
  // Kept as the old value that the multi-line formatters compare the next edit with.
  lastValue_ = v;
  if (!syncing_) {
    // setValue calls syncFromController before it returns. The flag makes that call leave at once,
    // so the editor is not rewritten while it is still reporting its own change.
    syncing_ = true;
    controller_->setValue(v);
    syncing_ = false;
  }
  // Starting the blink over keeps the caret visible while the user types or moves it.
  if (focused_) restartBlink();
  if (line_) line_->refreshMenu();
  if (plain_) plain_->refreshMenu();
  refresh();
}

void TextField::syncFromController() {
  if (syncing_) return;
  const TextEditingValue v = controller_->value();
  // An invalid selection with an unchanged text is not applied: if the editor holds "abc" with the
  // caret at 2 and the controller says "abc" with -1, the caret stays at 2.
  if (!(editorValue() == v) && (v.text != editorValue().text || v.selection.isValid())) {
    // One flag keeps the change from being written back to the controller; both keep the
    // multi-line editor from taking it for a user edit.
    syncing_ = true;
    settingByCode_ = true;
    editableText().userUpdateTextEditingValue(v, SelectionChangedCause::keyboard);
    settingByCode_ = false;
    syncing_ = false;
  }
  lastValue_ = editorValue();
  refresh();
}

void TextField::restartBlink() {
  FrameScheduler& scheduler = FrameScheduler::instance();
  // The pending step is cancelled first; otherwise two chains of steps would run side by side and
  // the caret would flicker.
  if (blinkTimer_) scheduler.cancelTimer(blinkTimer_);
  blinkOn_ = true;
  if (editor()) editor()->update();
  // A plain text edit paints its text in the viewport, so updating the outer widget alone would
  // not redraw the caret.
  if (plain_) plain_->viewport()->update();
  blinkTimer_ = scheduler.startTimer(kCaretBlinkHalfPeriod, [this] { blinkStep(); }, this);
}

void TextField::blinkStep() {
  blinkOn_ = !blinkOn_;
  if (editor()) editor()->update();
  if (plain_) plain_->viewport()->update();
  // Each step starts the next one and stores its timer, so cancelling blinkTimer_ is enough to end
  // the chain.
  blinkTimer_ = FrameScheduler::instance().startTimer(kCaretBlinkHalfPeriod, [this] { blinkStep(); }, this);
}

void TextField::stopBlink() {
  if (blinkTimer_) FrameScheduler::instance().cancelTimer(blinkTimer_);
  // Zero stands for no pending timer, which restartBlink and this method test before they cancel.
  blinkTimer_ = 0;
  blinkOn_ = false;
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor()) {
    // The filter runs before the editor handles the event, and the result of the base class is
    // returned, so the focus event is watched here and not used up.
    if (event->type() == QEvent::FocusIn) handleFocusChange(true);
    else if (event->type() == QEvent::FocusOut) handleFocusChange(false);
  }
  return View::eventFilter(watched, event);
}

void TextField::showEvent(QShowEvent* event) {
  View::showEvent(event);
  if (args_.autofocus && !autofocusDone_) {
    // Set even if the focus can't be taken, so the field tries once, on its first show, and does
    // not grab the focus each time it is shown again.
    autofocusDone_ = true;
    if (canRequestFocus() && editor()) editor()->setFocus(Qt::OtherFocusReason);
  }
}

QSizeF TextField::measure(const BoxConstraints& constraints) const {
  if (decorator_ && args_.decoration) return decorator_->measure(constraints);
  const BoxConstraints c = constraints.sane();
  const QWidget* e = editor();
  if (!e) return c.smallest();
  // With an unbounded width the editor's own natural width is used. The height is then measured at
  // exactly that width, because wrapped text grows taller as it gets narrower.
  const double w = c.hasBoundedWidth() ? c.maxWidth : measureWidget(e, BoxConstraints{}).width();
  return c.constrain(measureWidget(e, BoxConstraints{w, w, 0, BoxConstraints::kInfinity}));
}

void TextField::layoutChildren() {
  // With a decoration the editor is the decorator's child and is placed by it, so the field
  // positions the decorator alone.
  if (decorator_ && args_.decoration) decorator_->setGeometry(rect());
  else if (editor()) editor()->setGeometry(rect());
}

// Answers the lookups made in refresh: a change of theme or selection style leads back there, and
// the lookups are made anew.
void TextField::dependenciesChanged() { refresh(); }

}  // namespace quorvex::ui
