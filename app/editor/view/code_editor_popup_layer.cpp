// The editing component's popup layer: the embedder's suggestion popup at
// the caret, shown while the caret is visible and a list is open.
#include "app/editor/view/code_editor.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/popups/popup_placement.h"
#include "app/ui_toolkit/view.h"

namespace quorvex {

namespace {

// The popup may be the one whose press accepted the suggestion: it goes
// after the event that is running.
void retire(QWidget* popup) {
  if (popup == nullptr) return;
  popup->hide();
  popup->deleteLater();
}

}  // namespace

void CodeEditor::attachPopupLayer() {
  suggestionListener_ = controller_->addSuggestionListener(tasks_.guard([this] { rebuildPopupLayer(); }));
  // A line break from the input method while a list is open accepts, as
  // Return does.
  QPointer<CodeEditor> self(this);
  CodeForgeController* c = controller_;
  controller_->acceptSuggestionOnNewline = [self, c] {
    if (!self || self->controller_ != c) return false;
    if (self->acceptSuggestion) self->acceptSuggestion();
    else c->acceptSuggestion();
    return true;
  };
  rebuildPopupLayer();
}

void CodeEditor::detachPopupLayer() {
  controller_->removeSuggestionListener(suggestionListener_);
  controller_->acceptSuggestionOnNewline = nullptr;
  suggestionListener_ = 0;
  retire(std::exchange(suggestionPopup_, nullptr));
}

void CodeEditor::rebuildPopupLayer() {
  const std::optional<QRectF>& caret = caretRect_.value();
  const auto* list = controller_ ? &controller_->suggestions() : nullptr;
  if (!caret || list == nullptr || !*list || (*list)->empty() || !config_.suggestionPopupBuilder || field_ == nullptr) {
    retire(std::exchange(suggestionPopup_, nullptr));
    return;
  }
  CodeForgeSuggestionDetails details;
  details.suggestions = **list;
  details.selectedIndex = controller_->selectedSuggestion();
  details.caretRect = *caret;
  // Bound to the view and the controller of this moment: a press that
  // lands after either has gone does nothing.
  QPointer<CodeEditor> self(this);
  CodeForgeController* now = controller_;
  details.onAccept = [self, now](std::optional<int> index) {
    if (self && self->controller_ == now) now->acceptSuggestion(index);
  };
  QWidget* built = config_.suggestionPopupBuilder(*this, details, suggestionPopup_);
  if (built != suggestionPopup_) {
    retire(std::exchange(suggestionPopup_, built));
    if (suggestionPopup_) {
      suggestionPopup_->setParent(this);
      suggestionPopup_->show();
    }
  }
  placeSuggestionPopup();
}

void CodeEditor::placeSuggestionPopup() {
  if (suggestionPopup_ == nullptr || field_ == nullptr || !caretRect_.value()) return;
  // The layer covers the text area below the find panel.
  const QPointF origin = QPointF(field_->mapTo(this, QPoint(0, 0))) - QPointF(area_->pos());
  const QRectF caret = caretRect_.value()->translated(origin);
  const double top = config_.innerPadding ? config_.innerPadding->top : 0;
  const ui::CaretPopupLayout layout{caret, QMarginsF(0, top, 0, 0)};
  const QSizeF overall = area_->size();
  const QSizeF size = ui::measureWidget(suggestionPopup_, ui::BoxConstraints::loose(layout.maxSize(overall)));
  const QPointF at = layout.position(overall, size) + QPointF(area_->pos());
  suggestionPopup_->setGeometry(QRectF(at, size).toAlignedRect());
  suggestionPopup_->raise();
}

}  // namespace quorvex
