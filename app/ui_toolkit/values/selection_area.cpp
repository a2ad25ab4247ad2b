/*
 * Several text views are made to select as one text. sources() gathers the visible ones in reading
 * order, and their texts joined by line breaks form one string with global offsets. The selection
 * itself is kept as two ends, each a view with a local offset; applySelection converts them and
 * gives every view its own part. Mouse presses and drags set the ends by hit testing, while word
 * selection, select all and edits from outside go through setGlobalSelection. The view list is
 * collected anew on each use, so views may come and go in between.
 */
#include "app/ui_toolkit/values/selection_area.h"

#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/text_selection_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace quorvex::ui {

SelectionArea::SelectionArea(QWidget* child, QWidget* parent) : SingleChildView(parent) {
  // Copy, select all and Escape arrive as key events, so a click has to give this widget the
  // focus.
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  builder_ = [](EditableTextState& state, QObject* parent) { return TextSelectionMenu::editableText(state, parent); };
  if (child) setChild(child);
}

SelectionArea::~SelectionArea() {
  // Deleted here, the menu goes while the state it was built with is still whole.
  if (menu_) delete menu_.data();
}

std::vector<SelectableTextSource*> SelectionArea::sources() const {
  struct Placed {
    SelectableTextSource* source;
    QRect rect;
  };
  std::vector<Placed> placed;
  for (QWidget* w : findChildren<QWidget*>()) {
    auto* s = dynamic_cast<SelectableTextSource*>(w);
    if (!s || !w->isVisibleTo(this)) continue;
    placed.push_back({s, QRect(w->mapTo(this, QPoint(0, 0)), w->size())});
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Views on one row (overlapping vertically) read along the direction.
  std::stable_sort(placed.begin(), placed.end(), [rtl](const Placed& a, const Placed& b) {
    // Two views share a row when their vertical spans overlap: tops 0 and 10 at height 20 do, so
    // left and right decide. The stable sort keeps ties in child order.
    const bool sameRow = a.rect.top() < b.rect.bottom() && b.rect.top() < a.rect.bottom();
    if (!sameRow) return a.rect.top() < b.rect.top();
    return rtl ? a.rect.right() > b.rect.right() : a.rect.left() < b.rect.left();
  });
  std::vector<SelectableTextSource*> out;
  for (const auto& p : placed) out.push_back(p.source);
  return out;
}

// Gives an empty position when there is no text view, and the start of the first view for a point
// above them all.
SelectionArea::Position SelectionArea::positionAt(QPointF p) const {
  const auto list = sources();
  if (list.empty()) return {};
  // The view under the point, else the last one that starts above it (a
  // point past a view's end lands at its end), else the first.
  SelectableTextSource* chosen = nullptr;
  bool inside = false;
  for (SelectableTextSource* s : list) {
    QWidget* w = s->selectableWidget();
    const QRectF r(w->mapTo(this, QPoint(0, 0)), w->size());
    if (r.contains(p)) {
      chosen = s;
      inside = true;
      break;
    }
    if (r.top() <= p.y()) chosen = s;
  }
  if (!chosen) return {list.front()->selectableWidget(), 0};
  QWidget* w = chosen->selectableWidget();
  const QPointF origin(w->mapTo(this, QPoint(0, 0)));
  // Below a view's box (between views, or past the last) is its end.
  if (!inside && p.y() >= origin.y() + w->height()) {
    return {w, static_cast<int>(chosen->selectableText().size())};
  }
  // A point beside the view also ends up here, so the local coordinates may lie outside its box.
  return {w, chosen->selectableOffsetAt(p - origin)};
}

// With the texts "ab" and "cde", the second view starts at 3, because the joining line break
// counts as one; its offset 1 is global 4. The clamp covers a text that has become shorter since.
// The result is -1 when the view isn't in the list, as for an empty position or a view now hidden.
int SelectionArea::globalOffsetOf(const Position& pos, const std::vector<SelectableTextSource*>& list) const {
  int base = 0;
  for (SelectableTextSource* s : list) {
    if (s->selectableWidget() == pos.view) {
      return base + std::clamp(pos.offset, 0, static_cast<int>(s->selectableText().size()));
    }
    base += static_cast<int>(s->selectableText().size()) + 1;
  }
  return -1;
}

TextEditingValue SelectionArea::textEditingValue() const {
  const auto list = sources();
  QStringList texts;
  for (SelectableTextSource* s : list) texts << s->selectableText();
  TextEditingValue v;
  v.text = texts.join(QLatin1Char('\n'));
  const int a = globalOffsetOf(anchor_, list);
  const int f = globalOffsetOf(focus_, list);
  // Anchor and focus keep their order, so a backward drag gives a base greater than its extent. If
  // either end can't be placed, the selection collapses at 0.
  v.selection = a >= 0 && f >= 0 ? TextSelection{a, f} : TextSelection::collapsed(0);
  return v;
}

void SelectionArea::applySelection() {
  const auto list = sources();
  const int a = globalOffsetOf(anchor_, list);
  const int f = globalOffsetOf(focus_, list);
  const int start = a >= 0 && f >= 0 ? std::min(a, f) : 0;
  const int end = a >= 0 && f >= 0 ? std::max(a, f) : 0;
  int base = 0;
  for (SelectableTextSource* s : list) {
    const int length = static_cast<int>(s->selectableText().size());
    // For "ab" and "cde" with 1 to 5 selected, the first view gets 1 to 2 and the second 0 to 2.
    // Views outside the range get two equal ends, which clears what they showed before.
    s->setSelectedRange(std::clamp(start - base, 0, length), std::clamp(end - base, 0, length));
    base += length + 1;
  }
}

void SelectionArea::setGlobalSelection(int base, int extent) {
  const auto list = sources();
  auto positionOf = [&](int offset) {
    int start = 0;
    for (SelectableTextSource* s : list) {
      const int length = static_cast<int>(s->selectableText().size());
      // The end of a text belongs to its own view: in "ab" and "cde", offset 2 is the end of the
      // first and 3 the start of the second. Offsets past everything land at the end of the last
      // view.
      if (offset <= start + length) return Position{s->selectableWidget(), std::max(0, offset - start)};
      start += length + 1;
    }
    if (list.empty()) return Position{};
    return Position{list.back()->selectableWidget(), static_cast<int>(list.back()->selectableText().size())};
  };
  anchor_ = positionOf(base);
  focus_ = positionOf(extent);
  applySelection();
}

QString SelectionArea::selectedText() const {
  const TextEditingValue v = textEditingValue();
  if (!v.selection.isValid() || v.selection.isCollapsed()) return {};
  return v.text.mid(v.selection.start(), v.selection.end() - v.selection.start());
}

void SelectionArea::clearSelection() {
  anchor_ = focus_ = {};
  applySelection();
}

void SelectionArea::copySelection() const {
  const QString text = selectedText();
  // Without a selection the clipboard keeps its content.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

std::vector<ContextMenuButtonItem> SelectionArea::platformButtonItems() {
  std::vector<ContextMenuButtonItem> items;
  // The menu item may be called after this widget is gone, so it holds a guarded pointer.
  QPointer<SelectionArea> self(this);
  if (!selectedText().isEmpty()) {
    items.push_back({ContextMenuButtonType::copy, std::nullopt, [self] {
                       if (!self) return;
                       self->copySelection();
                       self->hideToolbar();
                     }});
  }
  return items;
}

TextSelectionToolbarAnchors SelectionArea::contextMenuAnchors() const {
  return {QPointF(mapToGlobal(lastPointer_.toPoint())), std::nullopt};
}

TextSelection SelectionArea::wordBoundaryAt(int offset) const { return wordAround(textEditingValue().text, offset); }

void SelectionArea::selectAll(SelectionChangedCause) {
  setGlobalSelection(0, static_cast<int>(textEditingValue().text.size()));
}

void SelectionArea::userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause) {
  // Read-only: only the selection can change.
  if (value.selection.isValid()) setGlobalSelection(value.selection.base, value.selection.extent);
}

// deleteLater matters because the copy item calls this from the menu's own handler. Clearing menu_
// makes a second call do nothing.
void SelectionArea::hideToolbar() {
  if (menu_) {
    menu_->dispose();
    menu_->deleteLater();
    menu_ = nullptr;
  }
}

void SelectionArea::mousePressEvent(QMouseEvent* event) {
  // Other buttons leave the selection alone, so a right click can still act on it.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  hideToolbar();
  setFocus(Qt::MouseFocusReason);
  lastPointer_ = event->position();
  // Both ends on one spot drop the old selection; a drag then moves only focus_.
  anchor_ = focus_ = positionAt(event->position());
  dragging_ = true;
  applySelection();
  event->accept();
}

void SelectionArea::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  lastPointer_ = event->position();
  focus_ = positionAt(event->position());
  applySelection();
}

void SelectionArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

// dragging_ isn't set here, so moving on with the button still held doesn't change the selected
// word.
void SelectionArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto list = sources();
  const int at = globalOffsetOf(positionAt(event->position()), list);
  if (at < 0) return;
  const TextSelection word = wordBoundaryAt(at);
  setGlobalSelection(word.start(), word.end());
}

void SelectionArea::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    // Escape is taken only while something is selected; otherwise it goes on to the base class.
    selectAll(SelectionChangedCause::keyboard);
  } else if (event->key() == Qt::Key_Escape && !selectedText().isEmpty()) {
    clearSelection();
  } else {
    View::keyPressEvent(event);
  }
}

void SelectionArea::contextMenuEvent(QContextMenuEvent* event) {
  lastPointer_ = event->pos();
  // A click outside the selection selects the word there first.
  const auto list = sources();
  const int at = globalOffsetOf(positionAt(event->pos()), list);
  const TextSelection sel = textEditingValue().selection;
  // Both edges count as inside: with 4 to 9 selected, a click at 9 keeps the selection and one at
  // 10 selects the word there. This comes before the menu is built, because copy is offered only
  // for selected text.
  if (at >= 0 && (sel.isCollapsed() || at < sel.start() || at > sel.end())) {
    const TextSelection word = wordBoundaryAt(at);
    setGlobalSelection(word.start(), word.end());
  }
  hideToolbar();
  if (builder_) menu_ = builder_(*this, this);
  event->accept();
}

}  // namespace quorvex::ui
