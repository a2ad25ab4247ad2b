/*
 * Keeps the undo history as two stacks and moves operations between them. A new edit clears the
 * redo stack, then folds into the last step or is pushed. Undo applies an operation's inverse
 * through the bound callback, redo applies the operation itself, and edits recorded during that
 * callback are ignored. Groups are formed afterwards: a handle remembers a stack position, and
 * end() folds everything from there on into one compound. Operations that leave the history for
 * good are discarded, so that document operations release their ropes.
 */
#include "app/editor/undo_redo_controller.h"

#include <algorithm>
#include <chrono>

namespace quorvex {

namespace {

bool isBlankUnit(QChar c) { return c == u' ' || c == u'\t'; }

// The difference is tested on both sides, so a next operation with an earlier timestamp can still
// merge. A gap of exactly 500 ms counts as inside.
bool withinMergeWindow(const EditOperation& a, const EditOperation& b) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(b.timestamp - a.timestamp).count();
  return ms >= -kUndoMergeWindow.count() && ms <= kUndoMergeWindow.count();
}

}  // namespace

EditOperation::EditOperation(TextSelection before, TextSelection after, std::optional<Duration> at)
    : selectionBefore(before), selectionAfter(after), timestamp(at ? *at : scheduler().now()) {}

bool EditOperation::canMergeWith(const EditOperation&) const { return false; }

EditOperationPtr EditOperation::mergeWith(const EditOperation&) const { return shared_from_this(); }

EditOperationPtr InsertOperation::inverse() const {
  return std::make_shared<DeleteOperation>(offset, text, length, selectionAfter, selectionBefore);
}

// Only text typed right behind this run joins it: after two scalars at offset 5 the next insert
// must be at 7. A line break on either side keeps the steps apart.
bool InsertOperation::canMergeWith(const EditOperation& next) const {
  if (next.kind() != EditOperationKind::insert || !withinMergeWindow(*this, next)) return false;
  const auto& n = static_cast<const InsertOperation&>(next);
  if (n.offset != offset + length) return false;
  if (text.contains(u'\n') || n.text.contains(u'\n')) return false;
  if (text.isEmpty() || n.text.isEmpty()) return true;
  // A word and the blanks after it are separate steps.
  return isBlankUnit(text.back()) == isBlankUnit(n.text.front());
}

EditOperationPtr InsertOperation::mergeWith(const EditOperation& next) const {
  if (next.kind() != EditOperationKind::insert) return shared_from_this();
  const auto& n = static_cast<const InsertOperation&>(next);
  // Takes the newer timestamp, so the merge window slides. Steady typing stays one step however
  // long it lasts, as long as no pause exceeds the window.
  return std::make_shared<InsertOperation>(offset, text + n.text, length + n.length, selectionBefore,
                                           n.selectionAfter, n.timestamp);
}

std::string InsertOperation::toString() const {
  return "Insert(" + std::to_string(offset) + ", \"" + text.toStdString() + "\")";
}

EditOperationPtr DeleteOperation::inverse() const {
  return std::make_shared<InsertOperation>(offset, text, length, selectionAfter, selectionBefore);
}

// Accepts both directions. After a removal at 5, Backspace removes one scalar at 4 (5 - 1), while
// Delete removes at 5 again because the following text has moved up.
bool DeleteOperation::canMergeWith(const EditOperation& next) const {
  if (next.kind() != EditOperationKind::remove || !withinMergeWindow(*this, next)) return false;
  const auto& n = static_cast<const DeleteOperation&>(next);
  if (text.contains(u'\n') || n.text.contains(u'\n')) return false;
  return n.offset == offset - n.length || n.offset == offset;
}

EditOperationPtr DeleteOperation::mergeWith(const EditOperation& next) const {
  if (next.kind() != EditOperationKind::remove) return shared_from_this();
  const auto& n = static_cast<const DeleteOperation&>(next);
  if (n.offset == offset - n.length) {  // backwards, as Backspace does
    // The text removed later stood in front, so it goes first: "b" at 5 and then "a" at 4 become
    // "ab" at 4.
    return std::make_shared<DeleteOperation>(n.offset, n.text + text, length + n.length, selectionBefore,
                                             n.selectionAfter, n.timestamp);
  }
  if (n.offset == offset) {  // forwards, as Delete does
    return std::make_shared<DeleteOperation>(offset, text + n.text, length + n.length, selectionBefore,
                                             n.selectionAfter, n.timestamp);
  }
  return shared_from_this();
}

std::string DeleteOperation::toString() const {
  return "Delete(" + std::to_string(offset) + ", \"" + text.toStdString() + "\")";
}

EditOperationPtr ReplaceOperation::inverse() const {
  return std::make_shared<ReplaceOperation>(offset, insertedText, deletedText, insertedLength, deletedLength,
                                            selectionAfter, selectionBefore);
}

std::string ReplaceOperation::toString() const {
  return "Replace(" + std::to_string(offset) + ", \"" + deletedText.toStdString() + "\" -> \"" +
         insertedText.toStdString() + "\")";
}

EditOperationPtr DocumentOperation::inverse() const {
  return std::make_shared<DocumentOperation>(ropeAfter, ropeBefore, selectionAfter, selectionBefore);
}

std::string DocumentOperation::toString() const { return "Document()"; }

// Disposes the ropes themselves and not just these pointers, so an inverse sharing them is
// unusable afterwards. Call it only once the operation has left both stacks.
void DocumentOperation::releaseRopes() const {
  if (ropeBefore) ropeBefore->dispose();
  if (ropeAfter) ropeAfter->dispose();
}

EditOperationPtr CompoundOperation::inverse() const {
  std::vector<EditOperationPtr> inverted;
  inverted.reserve(operations.size());
  // Runs backwards because each offset assumes the edits before it. After "a" at 0 and "b" at 1,
  // "b" has to be removed first, while it is still at 1.
  for (auto it = operations.rbegin(); it != operations.rend(); ++it) inverted.push_back((*it)->inverse());
  return std::make_shared<CompoundOperation>(std::move(inverted), selectionAfter, selectionBefore);
}

std::string CompoundOperation::toString() const {
  return "Compound(" + std::to_string(operations.size()) + " operations)";
}

void CompoundOperationHandle::end() {
  if (!open_) return;
  // Closed before the history is checked, so the handle counts as ended even when the history has
  // gone.
  open_ = false;
  if (alive_.expired()) return;
  UndoRedoController& c = *controller_;
  const auto size = static_cast<std::int64_t>(c.undoStack_.size());
  // Operations dropped at the limit shift the stack down. A group begun at 1000 that records three
  // edits while three old ones drop out starts at 1000 + 0 - 3 = 997. The clamp covers a start
  // that was dropped itself or a stack that has since become shorter.
  const std::int64_t index =
      std::clamp(static_cast<std::int64_t>(start_) + droppedAtStart_ - c.dropped_, std::int64_t{0}, size);
  c.groupSince(static_cast<std::size_t>(index));
}

UndoRedoController::~UndoRedoController() { dispose(); }

void UndoRedoController::recordEdit(EditOperationPtr op) {
  // The callback edits the document during undo and redo. Recording those edits would add new
  // steps and clear the redo stack.
  if (applying_ || disposed_ || !op) return;
  discardAll(redoStack_);
  if (!undoStack_.empty() && !noMerge_ && undoStack_.back()->canMergeWith(*op)) {
    // Nothing needs releasing here, since only inserts and removals merge and neither holds ropes.
    undoStack_.back() = undoStack_.back()->mergeWith(*op);
  } else {
    undoStack_.push_back(std::move(op));
    while (undoStack_.size() > kUndoLimit) {
      discard(*undoStack_.front());
      undoStack_.erase(undoStack_.begin());
      // Open groups use this count to find their start again.
      ++dropped_;
    }
  }
  // The ban on merging covers one edit only: the first of a group must not melt into the step
  // before it, but later ones may merge among themselves.
  noMerge_ = false;
  notify();
}

bool UndoRedoController::undo() {
  // Has to come before the stack is looked at, as committing may record an edit, which is then the
  // one to undo.
  if (commitComposition_) commitComposition_();
  if (undoStack_.empty() || !applyEdit_) return false;
  EditOperationPtr op = std::move(undoStack_.back());
  undoStack_.pop_back();
  const EditOperationPtr inverse = op->inverse();
  applying_ = true;
  try {
    applyEdit_(*inverse);
  } catch (...) {
    applying_ = false;
    // On neither stack now: release what it holds rather than leak it.
    discard(*op);
    throw;
  }
  // Reaches the redo stack only after the callback has succeeded. The flag is cleared before
  // listeners run, so they see a finished history.
  redoStack_.push_back(std::move(op));
  applying_ = false;
  notify();
  return true;
}

bool UndoRedoController::redo() {
  // If committing records an edit, that edit clears the redo stack and the call returns false.
  if (commitComposition_) commitComposition_();
  if (redoStack_.empty() || !applyEdit_) return false;
  EditOperationPtr op = std::move(redoStack_.back());
  redoStack_.pop_back();
  applying_ = true;
  try {
    applyEdit_(*op);
  } catch (...) {
    applying_ = false;
    discard(*op);
    throw;
  }
  undoStack_.push_back(std::move(op));
  applying_ = false;
  notify();
  return true;
}

void UndoRedoController::clear() {
  discardAll(undoStack_);
  discardAll(redoStack_);
  notify();
}

// Resetting alive_ expires the handles and watchers, so a late end() does not touch this object.
// Later edits are ignored, and a second call does nothing.
void UndoRedoController::dispose() {
  if (disposed_) return;
  discardAll(undoStack_);
  discardAll(redoStack_);
  disposed_ = true;
  listeners_.clear();
  alive_.reset();
}

// The start is the current stack size, so the group covers only what is recorded from now on.
CompoundOperationHandle UndoRedoController::beginCompoundOperation() {
  noMerge_ = true;
  return CompoundOperationHandle(this, alive_, undoStack_.size(), dropped_);
}

std::optional<CompoundOperationHandle> UndoRedoController::resumeLast() {
  if (undoStack_.empty()) return std::nullopt;
  noMerge_ = true;
  // Starts one lower than a new group, which takes in the last recorded operation.
  return CompoundOperationHandle(this, alive_, undoStack_.size() - 1, dropped_);
}

void UndoRedoController::setApplyEditCallback(const void* owner, ApplyEdit apply,
                                              std::function<void()> commitComposition) {
  owner_ = owner;
  applyEdit_ = std::move(apply);
  commitComposition_ = std::move(commitComposition);
}

void UndoRedoController::releaseApplyEditCallback(const void* owner) {
  // An owner that has already been replaced cannot unbind its successor's callbacks.
  if (owner != owner_ || owner == nullptr) return;
  owner_ = nullptr;
  applyEdit_ = nullptr;
  commitComposition_ = nullptr;
}

UndoRedoController::ListenerId UndoRedoController::addListener(std::function<void()> f) {
  const ListenerId id = nextListener_++;
  listeners_.emplace_back(id, std::move(f));
  return id;
}

void UndoRedoController::removeListener(ListenerId id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
  if (it != listeners_.end()) listeners_.erase(it);
}

void UndoRedoController::groupSince(std::size_t index) {
  // A group in which nothing was recorded leaves no empty step behind.
  if (index >= undoStack_.size()) return;
  std::vector<EditOperationPtr> ops(std::make_move_iterator(undoStack_.begin() + static_cast<std::ptrdiff_t>(index)),
                                    std::make_move_iterator(undoStack_.end()));
  undoStack_.resize(index);
  // Both selections are copied out before the vector is moved into the compound, where ops.front()
  // would no longer be valid.
  const TextSelection before = ops.front()->selectionBefore;
  const TextSelection after = ops.back()->selectionAfter;
  undoStack_.push_back(std::make_shared<CompoundOperation>(std::move(ops), before, after));
  notify();
}

void UndoRedoController::discard(const EditOperation& op) {
  if (op.kind() == EditOperationKind::document) {
    static_cast<const DocumentOperation&>(op).releaseRopes();
  } else if (op.kind() == EditOperationKind::compound) {
    // Compounds may contain compounds or document operations, so the ropes are reached by
    // recursion.
    for (const auto& member : static_cast<const CompoundOperation&>(op).operations) discard(*member);
  }
}

void UndoRedoController::discardAll(std::vector<EditOperationPtr>& stack) {
  for (const auto& op : stack) discard(*op);
  stack.clear();
}

void UndoRedoController::notify() {
  if (disposed_) return;
  // A copy: a listener may remove itself.
  const auto current = listeners_;
  for (const auto& [id, f] : current) f();
}

}  // namespace quorvex
