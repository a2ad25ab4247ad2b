#include "app/ui_toolkit/forms/selectable_text.h"

#include "app/ui_toolkit/motion.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace quorvex::ui {

QString TextSpan::toPlainText() const {
  QString out;
  for (const Run& r : runs) out += r.text;
  return out;
}

SpanController::SpanController(TextSpan span) : TextEditingController(span.toPlainText()), span_(std::move(span)) {}

void SpanController::setSpan(TextSpan span) {
  span_ = std::move(span);
  const QString plain = span_.toPlainText();
  const TextSelection selection = plain == text() ? this->selection() : TextSelection{};
  setValue({plain, selection});
}

TextSpan SelectableText::shownSpan(const SelectableTextArgs& args) {
  if (args.textSpan) return *args.textSpan;
  return TextSpan{{{args.data.value_or(QString()), std::nullopt}}};
}

SelectableText::SelectableText(SelectableTextArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  controller_ = std::make_unique<SpanController>(shownSpan(args_));
  field_ = new TextField({.controller = controller_.get(),
                          .decoration = std::nullopt,
                          .textCapitalization = TextCapitalization::none,
                          .style = args_.style,
                          .textAlign = args_.textAlign,
                          .readOnly = true,
                          .showCursor = false,
                          .autofocus = false,
                          .obscureText = false,
                          .autocorrect = false,
                          .maxLines = std::nullopt,
                          .minLines = std::nullopt,
                          .enableInteractiveSelection = true,
                          .mouseCursor = Qt::IBeamCursor,
                          .autofillHints = QStringList{},
                          .skipTraversal = true},
                         this);
  if (QPlainTextEdit* e = field_->plainTextEdit()) {
    // It never scrolls: it is as tall as its text.
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // Read-only means no input method either: nothing is composed (or
  // marked as composing) and nothing committed into the text.
  if (QWidget* e = field_->editor()) {
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->installEventFilter(this);
  }
  listener_ = controller_->addListener([this] { paintRuns(); }, this);
  paintRuns();
}

SelectableText::~SelectableText() {
  controller_->removeListener(listener_);
  delete field_;
  field_ = nullptr;
}

void SelectableText::setArgs(SelectableTextArgs args) {
  const bool changed = args.data != args_.data || args.textSpan != args_.textSpan;
  args_ = std::move(args);
  TextFieldArgs a = field_->args();
  a.style = args_.style;
  a.textAlign = args_.textAlign;
  field_->setArgs(std::move(a));
  if (changed) controller_->setSpan(shownSpan(args_));
  paintRuns();
  updateGeometry();
}

void SelectableText::paintRuns() {
  QPlainTextEdit* e = field_ ? field_->plainTextEdit() : nullptr;
  if (!e || e->toPlainText() != controller_->text()) return;
  // Formats only: the editor's text and selection stay as they are, and
  // nothing of this reaches the field as an edit.
  const QSignalBlocker block(e);
  const QSignalBlocker blockDoc(e->document());
  const double scale = mediaSettingsOf(this).textScale;
  const TextStyle base = field_->textStyle();
  int at = 0;
  for (const TextSpan::Run& run : controller_->span().runs) {
    const int len = static_cast<int>(run.text.size());
    QTextCursor c(e->document());
    c.setPosition(at);
    c.setPosition(at + len, QTextCursor::KeepAnchor);
    const TextStyle s = run.style ? base.merge(*run.style) : base;
    QTextCharFormat f;
    f.setFont(s.toQFont(scale));
    if (s.color) f.setForeground(s.color->toQColor());
    // A run that names its own decoration colour is underlined in it (the
    // base style's colour is the theme's and underlines nothing).
    if (run.style && run.style->decorationColor) {
      f.setFontUnderline(true);
      f.setUnderlineColor(run.style->decorationColor->toQColor());
    }
    c.setCharFormat(f);
    at += len;
  }
  e->viewport()->update();
}

bool SelectableText::eventFilter(QObject* watched, QEvent* event) {
  if (field_ && watched == field_->editor()) {
    if (event->type() == QEvent::InputMethod) {
      event->accept();
      return true;
    }
    // The editor turns input methods back on as it sees fit.
    if (event->type() == QEvent::FocusIn) field_->editor()->setAttribute(Qt::WA_InputMethodEnabled, false);
  }
  return View::eventFilter(watched, event);
}

QSizeF SelectableText::measure(const BoxConstraints& constraints) const {
  return measureWidget(field_, constraints);
}

void SelectableText::layoutChildren() { field_->setGeometry(rect()); }

}  // namespace quorvex::ui
