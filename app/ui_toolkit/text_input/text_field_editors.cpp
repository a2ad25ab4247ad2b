#include "app/ui_toolkit/text_input/text_field_editors.h"

#include "app/ui_toolkit/text_input/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

std::vector<ContextMenuButtonItem> buttonItemsOfStandardMenu(QMenu* menu, const char* context) {
  std::vector<ContextMenuButtonItem> items;
  if (!menu) return items;
  struct Known {
    const char* source;
    ContextMenuButtonType type;
  };
  static const Known known[] = {
      {"&Undo", ContextMenuButtonType::undo},  {"&Redo", ContextMenuButtonType::redo},
      {"Cu&t", ContextMenuButtonType::cut},    {"&Copy", ContextMenuButtonType::copy},
      {"&Paste", ContextMenuButtonType::paste}, {"Delete", ContextMenuButtonType::delete_},
      {"Select All", ContextMenuButtonType::selectAll},
  };
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isEnabled() || action->menu()) continue;
    const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    std::optional<ContextMenuButtonType> type;
    for (const Known& k : known) {
      if (text == QCoreApplication::translate(context, k.source)) type = k.type;
    }
    // Items of other kinds (a link to copy, control characters) are custom ones.
    ContextMenuButtonItem item;
    item.type = type.value_or(ContextMenuButtonType::custom);
    if (!type) item.label = QString(text).remove(QLatin1Char('&'));
    items.push_back(std::move(item));
  }
  return items;
}

TextFieldEditorBase::~TextFieldEditorBase() { delete menu_.data(); }

bool TextFieldEditorBase::selectionEnabled() const { return field_->args().enableInteractiveSelection; }
bool TextFieldEditorBase::readOnly() const { return field_->args().readOnly || !field_->isFieldEnabled(); }
bool TextFieldEditorBase::obscureText() const { return field_->args().obscureText; }

void TextFieldEditorBase::hideToolbar() {
  ContextMenuHandle* m = menu_.data();
  menu_ = nullptr;
  // Deleted later: the menu may be the one asking for its own removal.
  if (m) {
    m->dispose();
    m->setParent(nullptr);
    m->deleteLater();
  }
}

void TextFieldEditorBase::showToolbar(QPointF globalPos) {
  hideToolbar();
  menuAt_ = globalPos;
  const ContextMenuBuilder& builder = field_->contextMenuBuilder();
  if (!builder) return;
  menu_ = builder(*this, ownerWidget());
}

void TextFieldEditorBase::refreshMenu() {
  if (menu_) menu_->rebuild(contextMenuAnchors(), platformButtonItems());
}

// ---- the line editor ----

TextFieldLineEditor::TextFieldLineEditor(TextField* field) : QLineEdit(field), TextFieldEditorBase(field) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // Text starts where the input part starts, as the hint does.
  setTextMargins(-2, 0, -2, 0);
  setContentsMargins(0, 0, 0, 0);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

TextEditingValue TextFieldLineEditor::textEditingValue() const {
  TextEditingValue v{text(), TextSelection::collapsed(cursorPosition())};
  if (hasSelectedText()) {
    const int start = selectionStart(), end = selectionEnd();
    // The cursor sits at the moving end.
    v.selection = cursorPosition() == start ? TextSelection{end, start} : TextSelection{start, end};
  }
  return v;
}

std::vector<ContextMenuButtonItem> TextFieldLineEditor::platformButtonItems() {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  std::vector<ContextMenuButtonItem> items = buttonItemsOfStandardMenu(menu.get(), "QLineEdit");
  QPointer<TextFieldLineEditor> self(this);
  for (ContextMenuButtonItem& item : items) {
    switch (item.type) {
      case ContextMenuButtonType::cut: item.onPressed = [self] { if (self) self->cut(); }; break;
      case ContextMenuButtonType::copy: item.onPressed = [self] { if (self) self->copy(); }; break;
      case ContextMenuButtonType::paste: item.onPressed = [self] { if (self) self->paste(); }; break;
      case ContextMenuButtonType::delete_: item.onPressed = [self] { if (self) self->del(); }; break;
      case ContextMenuButtonType::undo: item.onPressed = [self] { if (self) self->undo(); }; break;
      case ContextMenuButtonType::redo: item.onPressed = [self] { if (self) self->redo(); }; break;
      case ContextMenuButtonType::selectAll:
        item.onPressed = [self] { if (self) self->selectAll(SelectionChangedCause::toolbar); };
        break;
      default: break;
    }
  }
  return items;
}

TextSelection TextFieldLineEditor::wordBoundaryAt(int offset) const { return wordAround(text(), offset); }

void TextFieldLineEditor::selectAll(SelectionChangedCause) { QLineEdit::selectAll(); }

void TextFieldLineEditor::userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause) {
  if (value.text != text()) setText(value.text);
  if (value.selection.isValid()) {
    if (value.selection.isCollapsed())
      setCursorPosition(value.selection.extent);
    else
      setSelection(value.selection.base, value.selection.extent - value.selection.base);
  }
}

QSize TextFieldLineEditor::sizeHint() const {
  const TextStyle style = field_->textStyle();
  const double lineHeight = style.height && style.fontSize ? *style.height * *style.fontSize : fontMetrics().height();
  return {QLineEdit::sizeHint().width(), static_cast<int>(std::ceil(lineHeight))};
}

void TextFieldLineEditor::paintEvent(QPaintEvent* event) {
  // The caret first, so the text lies over it.
  if (field_->caretShown() && field_->caretBlinkOn()) {
    QPainter p(this);
    // Qt's caret rectangle reaches 5 px left of the caret's x (Qt 6.4).
    const QRect r = cursorRect();
    p.fillRect(QRect(r.left() + 5, 1, 2, height() - 2), field_->caretColor().toQColor());
  }
  QLineEdit::paintEvent(event);
}

void TextFieldLineEditor::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!field_->selectionEnabled()) return;
  showToolbar(event->globalPos());
}

void TextFieldLineEditor::keyPressEvent(QKeyEvent* event) {
  cause_ = SelectionChangedCause::keyboard;
  QLineEdit::keyPressEvent(event);
}

void TextFieldLineEditor::mousePressEvent(QMouseEvent* event) {
  cause_ = SelectionChangedCause::tap;
  // A drag that starts a selection closes the menu.
  if (event->button() == Qt::LeftButton) hideToolbar();
  QLineEdit::mousePressEvent(event);
}

void TextFieldLineEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  cause_ = SelectionChangedCause::doubleTap;
  QLineEdit::mouseDoubleClickEvent(event);
}

void TextFieldLineEditor::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    cause_ = SelectionChangedCause::drag;
    hideToolbar();
  }
  QLineEdit::mouseMoveEvent(event);
}

// ---- the multi-line editor ----

TextFieldPlainEditor::TextFieldPlainEditor(TextField* field) : QPlainTextEdit(field), TextFieldEditorBase(field) {
  setFrameShape(QFrame::NoFrame);
  setCursorWidth(0);  // the field paints its own caret
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

TextEditingValue TextFieldPlainEditor::textEditingValue() const {
  const QTextCursor c = textCursor();
  return {toPlainText(), {c.anchor(), c.position()}};
}

std::vector<ContextMenuButtonItem> TextFieldPlainEditor::platformButtonItems() {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  std::vector<ContextMenuButtonItem> items = buttonItemsOfStandardMenu(menu.get(), "QWidgetTextControl");
  QPointer<TextFieldPlainEditor> self(this);
  for (ContextMenuButtonItem& item : items) {
    switch (item.type) {
      case ContextMenuButtonType::cut: item.onPressed = [self] { if (self) self->cut(); }; break;
      case ContextMenuButtonType::copy: item.onPressed = [self] { if (self) self->copy(); }; break;
      case ContextMenuButtonType::paste: item.onPressed = [self] { if (self) self->paste(); }; break;
      case ContextMenuButtonType::delete_:
        item.onPressed = [self] { if (self) self->textCursor().removeSelectedText(); };
        break;
      case ContextMenuButtonType::undo: item.onPressed = [self] { if (self) self->undo(); }; break;
      case ContextMenuButtonType::redo: item.onPressed = [self] { if (self) self->redo(); }; break;
      case ContextMenuButtonType::selectAll:
        item.onPressed = [self] { if (self) self->selectAll(SelectionChangedCause::toolbar); };
        break;
      default: break;
    }
  }
  return items;
}

TextSelection TextFieldPlainEditor::wordBoundaryAt(int offset) const { return wordAround(toPlainText(), offset); }

void TextFieldPlainEditor::selectAll(SelectionChangedCause) { QPlainTextEdit::selectAll(); }

void TextFieldPlainEditor::userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause) {
  if (value.text != toPlainText()) setPlainText(value.text);
  if (value.selection.isValid()) {
    QTextCursor c = textCursor();
    const int n = static_cast<int>(value.text.size());
    c.setPosition(std::clamp(value.selection.base, 0, n));
    c.setPosition(std::clamp(value.selection.extent, 0, n), QTextCursor::KeepAnchor);
    setTextCursor(c);
  }
}

namespace {

// The lines `text` takes at `width` in `font`, each paragraph one at least.
int wrappedLines(const QString& text, const QFont& font, double width) {
  int lines = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int n = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++n;
    }
    layout.endLayout();
    lines += std::max(1, n);
  }
  return lines;
}

}  // namespace

double TextFieldPlainEditor::contentHeight(double width) const {
  const TextStyle style = field_->textStyle();
  const double lineHeight = style.height && style.fontSize ? *style.height * *style.fontSize : fontMetrics().height();
  // Lines the text takes at `width`, laid out apart from the widget.
  int lines = 0;
  const QString text = toPlainText();
  const QFont f = font();
  const double lineWidth = std::max(1.0, width);
  if (wrap_.width == lineWidth && wrap_.text == text && wrap_.font == f) {
    lines = wrap_.lines;
  } else {
    lines = wrappedLines(text, f, lineWidth);
    wrap_ = WrapCache{lineWidth, text, f, lines};
  }
  const std::optional<int> maxLines = field_->args().maxLines;
  const int minLines = std::max(1, field_->args().minLines.value_or(1));
  lines = std::max(lines, minLines);
  if (maxLines) lines = std::min(lines, std::max(minLines, *maxLines));
  return lines * lineHeight;
}

QSize TextFieldPlainEditor::sizeHint() const {
  return {QPlainTextEdit::sizeHint().width(), static_cast<int>(std::ceil(contentHeight(std::max(1, width()))))};
}

int TextFieldPlainEditor::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(contentHeight(width)));
}

void TextFieldPlainEditor::paintEvent(QPaintEvent* event) {
  if (field_->caretShown() && field_->caretBlinkOn()) {
    QPainter p(viewport());
    const QRect r = cursorRect();
    p.fillRect(QRectF(r.left(), r.top(), 2, r.height()), field_->caretColor().toQColor());
  }
  QPlainTextEdit::paintEvent(event);
}

void TextFieldPlainEditor::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!field_->selectionEnabled()) return;
  showToolbar(event->globalPos());
}

void TextFieldPlainEditor::keyPressEvent(QKeyEvent* event) {
  cause_ = SelectionChangedCause::keyboard;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const TextInputAction action = field_->args().textInputAction;
  if (enter && action != TextInputAction::unspecified && action != TextInputAction::newline &&
      action != TextInputAction::none) {
    if (field_->args().onSubmitted) field_->args().onSubmitted(toPlainText());
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TextFieldPlainEditor::mousePressEvent(QMouseEvent* event) {
  cause_ = SelectionChangedCause::tap;
  if (event->button() == Qt::LeftButton) hideToolbar();
  QPlainTextEdit::mousePressEvent(event);
}

void TextFieldPlainEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  cause_ = SelectionChangedCause::doubleTap;
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TextFieldPlainEditor::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    cause_ = SelectionChangedCause::drag;
    hideToolbar();
  }
  QPlainTextEdit::mouseMoveEvent(event);
}

// ---- the formatter chain ----

TextFieldValidator::TextFieldValidator(TextField* field) : QValidator(field), field_(field) {}

QValidator::State TextFieldValidator::validate(QString& input, int& pos) const {
  if (field_->settingByCode_ || field_->syncing_) return Acceptable;
  const TextEditingValue& old = field_->lastValue_;
  if (input == old.text) return Acceptable;
  const TextEditingValue next{input, TextSelection::collapsed(pos)};
  const TextEditingValue out = applyFormatters(field_->effectiveFormatters(), old, next);
  if (out.text == input) return Acceptable;
  // Refused: Qt takes the edit back, keeping its undo history.
  if (out.text == old.text) return Invalid;
  input = out.text;
  pos = out.selection.isValid() ? std::min<int>(out.selection.extent, static_cast<int>(input.size()))
                                : static_cast<int>(input.size());
  return Acceptable;
}

}  // namespace quorvex::ui
