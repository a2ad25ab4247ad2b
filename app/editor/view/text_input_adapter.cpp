/*
 * Connects Qt's input method to the editor. The state both sides talk about is shown_, a window of
 * text with selection and composing range: the controller sets it through setEditingState, query
 * answers from it, and handle turns each input event into deltas against it and passes them to the
 * controller. The editor's text contains the pre-edit while Qt expects it left out, so offsets are
 * converted between the two forms. Events count only between open and close.
 */
#include "app/editor/view/text_input_adapter.h"

#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"

#include <QFont>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include <algorithm>
#include <utility>

namespace quorvex {

namespace {

// What the input method sees as the text: the window without its pre-edit.
QString withoutPreedit(const EditingValue& v) {
  // The range may be reversed or reach past the window, hence the ordering and clamping. With
  // "abXYcd" and composing 2..4 the result is "abcd", and committedCursor gives 2, an offset valid
  // in both texts.
  if (!isComposingRange(v.composing)) return v.text;
  const qsizetype a = std::clamp<qsizetype>(std::min(v.composing.start, v.composing.end), 0, v.text.size());
  const qsizetype b = std::clamp<qsizetype>(std::max(v.composing.start, v.composing.end), a, v.text.size());
  QString out = v.text;
  return out.remove(a, b - a);
}

// The editor's cursor in that text: at the pre-edit's start while composing.
std::int64_t committedCursor(const EditingValue& v) {
  if (isComposingRange(v.composing)) return std::min(v.composing.start, v.composing.end);
  return v.selection.extentOffset;
}

TextDelta deltaBetween(const QString& oldText, const QString& newText, TextSelection selection) {
  const auto span = changedSpan(oldText, newText);
  // No span means equal texts, so only the selection is reported.
  if (!span) return TextDelta::nonText(oldText, selection);
  if (span->start == span->end) return TextDelta::insertion(oldText, span->start, span->replacement, selection);
  if (span->replacement.isEmpty()) return TextDelta::deletion(oldText, {span->start, span->end}, selection);
  return TextDelta::replacement(oldText, {span->start, span->end}, span->replacement, selection);
}

}  // namespace

// Unlike close, this neither resets the input method nor commits a composition. The controller is
// a raw pointer used here, so it must still be alive if the adapter is open.
TextInputAdapter::~TextInputAdapter() {
  if (open_) release();
}

void TextInputAdapter::release() {
  // Another adapter may have taken over the connection in the meantime; it must not be cut off.
  if (controller_ != nullptr && controller_->textInputConnection() == this) controller_->setTextInputConnection(nullptr);
}

void TextInputAdapter::open(CodeForgeController* controller) {
  // Switching controllers first ends the old one's composition; reopening with the same one keeps
  // it.
  if (open_ && controller != controller_) close();
  controller_ = controller;
  open_ = true;
  shown_ = controller_->currentEditingValue();
  controller_->setTextInputConnection(this);
  controller_->publishTextInputState();
  QInputMethod* im = QGuiApplication::inputMethod();
  im->update(Qt::ImQueryAll);
  im->show();
}

void TextInputAdapter::close() {
  if (!open_) return;
  open_ = false;
  release();
  // reset() can send an input event back synchronously. The flag makes handle drop it and keeps
  // setEditingState from notifying the input method meanwhile.
  resetting_ = true;
  QGuiApplication::inputMethod()->reset();
  resetting_ = false;
  shown_ = EditingValue{};
  // controller_ is cleared before the call, so anything that calls back into the adapter finds it
  // already closed.
  if (CodeForgeController* c = std::exchange(controller_, nullptr)) c->commitCompositionOnClose(true);
}

bool TextInputAdapter::isCurrent() const {
  // The input method is shared by the whole application, so a field without focus must not ask it
  // to update.
  return open_ && field_ != nullptr && QGuiApplication::focusObject() == field_.data();
}

void TextInputAdapter::setEditingState(const EditingValue& value) {
  shown_ = value;
  if (!resetting_ && isCurrent()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void TextInputAdapter::setEditableSizeAndTransform(QSizeF, const QTransform&) {
  // Qt places the input method by the cursor rectangle in the widget's own
  // coordinates; it maps them to the screen itself.
}

void TextInputAdapter::setCaretRect(const QRectF& rect) {
  caretRect_ = rect;
  if (isCurrent()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void TextInputAdapter::setComposingRect(const QRectF& rect) { composingRect_ = rect; }

QVariant TextInputAdapter::query(Qt::InputMethodQuery query) const {
  const bool readOnly = controller_ == nullptr || controller_->readOnly;
  const QString text = withoutPreedit(shown_);
  const auto cursor = static_cast<int>(std::clamp<std::int64_t>(committedCursor(shown_), 0, text.size()));
  // While composing, selection offsets refer to text that includes the pre-edit, so the anchor
  // collapses onto the cursor instead of indexing the shorter text.
  const auto anchor = isComposingRange(shown_.composing)
                          ? cursor
                          : static_cast<int>(std::clamp<std::int64_t>(shown_.selection.baseOffset, 0, text.size()));
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly;
    case Qt::ImReadOnly:
      return readOnly;
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    case Qt::ImSurroundingText:
      return text;
    case Qt::ImCursorPosition:
      return cursor;
    case Qt::ImAnchorPosition:
      return anchor;
    case Qt::ImCurrentSelection:
      return text.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
    case Qt::ImTextBeforeCursor:
      return text.left(cursor);
    case Qt::ImTextAfterCursor:
      return text.mid(cursor);
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
      return caretRect_;
    case Qt::ImFont:
      return field_ != nullptr ? QVariant(field_->font()) : QVariant();
    case Qt::ImEnterKeyType:
      return static_cast<int>(Qt::EnterKeyReturn);
    default:
      return {};
  }
}

std::vector<TextDelta> TextInputAdapter::deltasFor(const EditingValue& shown, const QInputMethodEvent& event) {
  const QString& commit = event.commitString();
  const QString& preedit = event.preeditString();
  const bool composing = isComposingRange(shown.composing);
  int preeditCursor = static_cast<int>(preedit.size());
  std::optional<TextSelection> selected;
  for (const QInputMethodEvent::Attribute& a : event.attributes()) {
    if (a.type == QInputMethodEvent::Cursor) preeditCursor = std::clamp(a.start, 0, static_cast<int>(preedit.size()));
    if (a.type == QInputMethodEvent::Selection) selected = TextSelection{a.start, a.start + a.length};
  }
  std::vector<TextDelta> deltas;
  if (commit.isEmpty() && event.replacementLength() == 0) {
    if (!composing && preedit.isEmpty()) {
      // Only a selection, or nothing at all.
      if (selected) deltas.push_back(TextDelta::nonText(shown.text, *selected));
      return deltas;
    }
    // A new pre-edit replaces the old one, or starts at the cursor. For "abXYcd" composing 2..4,
    // pre-edit "XYZ" with its cursor at 3 replaces 2..4, puts the caret at 5 and composes 2..5.
    const TextRange r = composing ? shown.composing : TextRange{shown.selection.extentOffset, shown.selection.extentOffset};
    const std::int64_t start = std::min(r.start, r.end);
    const TextSelection caret = TextSelection::collapsed(start + preeditCursor);
    const TextRange next = preedit.isEmpty() ? TextRange{} : TextRange{start, start + preedit.size()};
    if (r.start == r.end) {
      deltas.push_back(TextDelta::insertion(shown.text, start, preedit, caret, next));
    } else if (preedit.isEmpty()) {
      deltas.push_back(TextDelta::deletion(shown.text, r, caret));
    } else {
      deltas.push_back(TextDelta::replacement(shown.text, r, preedit, caret, next));
    }
    return deltas;
  }
  // A commit, maybe over a replacement range around the cursor. The range
  // counts from the cursor and is clamped to the window: the input method
  // cannot reach text the editor did not show it.
  const QString base = withoutPreedit(shown);
  const std::int64_t cursor = std::clamp<std::int64_t>(committedCursor(shown), 0, base.size());
  // The start is often negative. With "teh " and cursor 4, start -4 and length 3 give 0..3, and
  // committing "the" yields "the " with the caret at 3.
  std::int64_t from = std::clamp<std::int64_t>(cursor + event.replacementStart(), 0, base.size());
  std::int64_t to = std::clamp<std::int64_t>(cursor + event.replacementStart() + event.replacementLength(), from,
                                             base.size());
  // An explicit replacement range or a running composition takes precedence over the selection.
  if (!composing && event.replacementLength() == 0 && !shown.selection.isCollapsed()) {
    // Committed text replaces the selection.
    from = std::clamp<std::int64_t>(shown.selection.start(), 0, base.size());
    to = std::clamp<std::int64_t>(shown.selection.end(), from, base.size());
  }
  QString after = base;
  after.replace(from, to - from, commit);
  const std::int64_t caret = from + commit.size();
  if (!composing && from == to) {
    deltas.push_back(TextDelta::insertion(shown.text, cursor, commit, TextSelection::collapsed(caret)));
  } else {
    // shown.text still holds the pre-edit and after does not, so one difference covers both its
    // removal and the commit. Committing "XY" over the pre-edit in "abXYcd" leaves the text equal,
    // and only the caret is reported, at 4.
    deltas.push_back(deltaBetween(shown.text, after, TextSelection::collapsed(caret)));
  }
  if (!preedit.isEmpty()) {
    // This delta starts from the text the commit produced, so the order matters, and the last
    // delta alone is enough for handle to advance shown_.
    deltas.push_back(TextDelta::insertion(after, caret, preedit, TextSelection::collapsed(caret + preeditCursor),
                                          {caret, caret + preedit.size()}));
  }
  return deltas;
}

void TextInputAdapter::handle(const QInputMethodEvent& event) {
  if (resetting_ || !open_ || controller_ == nullptr || controller_->readOnly) return;
  const std::vector<TextDelta> deltas = deltasFor(shown_, event);
  if (deltas.empty()) return;
  // The input method's own view advances; what the editor publishes back replaces it.
  shown_ = advanceValue(deltas.back());
  // Called last, so that a state the controller publishes during the call is not overwritten by
  // the advanced one.
  controller_->updateEditingValueWithDeltas(deltas);
}

}  // namespace quorvex
