// The undo history of one editor page: two stacks of edit operations.
// Typing or deleting runs within half a second merge into one step; groups
// make several steps undo as one. Undo and redo hand the operation to the
// controller that owns the document through a bound callback, so the
// history never knows the document.
#pragma once

#include "app/common/scheduler.h"
#include "app/editor/rope.h"
#include "app/editor/text_selection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

inline constexpr std::size_t kUndoLimit = 1000;
inline constexpr Duration kUndoMergeWindow{500};

enum class EditOperationKind { insert, remove, replace, document, compound };

class EditOperation;
using EditOperationPtr = std::shared_ptr<const EditOperation>;

// Immutable. The timestamp is the scheduler's clock when none is given.
class EditOperation : public std::enable_shared_from_this<EditOperation> {
 public:
  virtual ~EditOperation() = default;
  virtual EditOperationKind kind() const = 0;
  // The operation that undoes this one (selections swapped, stamped now).
  virtual EditOperationPtr inverse() const = 0;
  virtual bool canMergeWith(const EditOperation& next) const;
  // This operation with `next` folded in; itself when they do not merge.
  virtual EditOperationPtr mergeWith(const EditOperation& next) const;
  virtual std::string toString() const = 0;

  TextSelection selectionBefore;
  TextSelection selectionAfter;
  Duration timestamp;

 protected:
  EditOperation(TextSelection before, TextSelection after, std::optional<Duration> at);
};

// An insertion or a removal: one run of text at one offset.
class SpanOperation : public EditOperation {
 public:
  std::int64_t offset;
  QString text;
  std::int64_t length;
  SpanOperation(std::int64_t offset, QString text, std::int64_t length, TextSelection before,
                TextSelection after, std::optional<Duration> at = std::nullopt)
      : EditOperation(before, after, at), offset(offset), text(std::move(text)), length(length) {}
};

class InsertOperation final : public SpanOperation {
 public:
  using SpanOperation::SpanOperation;
  EditOperationKind kind() const override { return EditOperationKind::insert; }
  EditOperationPtr inverse() const override;
  bool canMergeWith(const EditOperation& next) const override;
  EditOperationPtr mergeWith(const EditOperation& next) const override;
  std::string toString() const override;
};

class DeleteOperation final : public SpanOperation {
 public:
  using SpanOperation::SpanOperation;
  EditOperationKind kind() const override { return EditOperationKind::remove; }
  EditOperationPtr inverse() const override;
  bool canMergeWith(const EditOperation& next) const override;
  EditOperationPtr mergeWith(const EditOperation& next) const override;
  std::string toString() const override;
};

class ReplaceOperation final : public EditOperation {
 public:
  EditOperationKind kind() const override { return EditOperationKind::replace; }
  EditOperationPtr inverse() const override;
  std::string toString() const override;

  std::int64_t offset;
  QString deletedText;
  QString insertedText;
  std::int64_t deletedLength;
  std::int64_t insertedLength;
  ReplaceOperation(std::int64_t offset, QString deletedText, QString insertedText, std::int64_t deletedLength,
                   std::int64_t insertedLength, TextSelection before, TextSelection after,
                   std::optional<Duration> at = std::nullopt)
      : EditOperation(before, after, at),
        offset(offset),
        deletedText(std::move(deletedText)),
        insertedText(std::move(insertedText)),
        deletedLength(deletedLength),
        insertedLength(insertedLength) {}
};

// The whole document swapped. Owns both ropes (released when the history
// discards it); an inverse shares them and is used once, never stored.
class DocumentOperation final : public EditOperation {
 public:
  EditOperationKind kind() const override { return EditOperationKind::document; }
  EditOperationPtr inverse() const override;
  std::string toString() const override;
  void releaseRopes() const;

  std::shared_ptr<Rope> ropeBefore;
  std::shared_ptr<Rope> ropeAfter;
  DocumentOperation(std::shared_ptr<Rope> before, std::shared_ptr<Rope> after, TextSelection selBefore,
                    TextSelection selAfter, std::optional<Duration> at = std::nullopt)
      : EditOperation(selBefore, selAfter, at), ropeBefore(std::move(before)), ropeAfter(std::move(after)) {}
};

// Several operations, in the order they happened, undone and redone as one.
class CompoundOperation final : public EditOperation {
 public:
  EditOperationKind kind() const override { return EditOperationKind::compound; }
  EditOperationPtr inverse() const override;
  // "Compound(<n> operations)"
  std::string toString() const override;

  std::vector<EditOperationPtr> operations;
  CompoundOperation(std::vector<EditOperationPtr> ops, TextSelection before, TextSelection after,
                    std::optional<Duration> at = std::nullopt)
      : EditOperation(before, after, at), operations(std::move(ops)) {}
};

class UndoRedoController;

// An open group: everything recorded from its start until end() becomes
// one compound step.
class CompoundOperationHandle {
 public:
  // Groups once; later calls do nothing, as does a call after the history
  // went.
  void end();
  bool isOpen() const { return open_; }

 private:
  friend class UndoRedoController;
  CompoundOperationHandle(UndoRedoController* c, std::weak_ptr<void> alive, std::size_t start,
                          std::int64_t droppedAtStart)
      : controller_(c), alive_(std::move(alive)), start_(start), droppedAtStart_(droppedAtStart) {}
  UndoRedoController* controller_;
  std::weak_ptr<void> alive_;
  std::size_t start_;
  std::int64_t droppedAtStart_;
  bool open_ = true;
};

class UndoRedoController {
 public:
  using ApplyEdit = std::function<void(const EditOperation&)>;
  using ListenerId = std::uint64_t;

  UndoRedoController() = default;
  ~UndoRedoController();
  UndoRedoController(const UndoRedoController&) = delete;
  UndoRedoController& operator=(const UndoRedoController&) = delete;

  void recordEdit(EditOperationPtr op);
  // False when there was nothing to do or no callback is bound. A failing
  // callback propagates; that operation is then dropped from the history.
  bool undo();
  bool redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  bool isApplying() const { return applying_; }
  void clear();
  void dispose();

  CompoundOperationHandle beginCompoundOperation();
  // A group starting with the last recorded operation; none when empty.
  std::optional<CompoundOperationHandle> resumeLast();

  // `owner` names the binding so that only its own release unbinds it.
  void setApplyEditCallback(const void* owner, ApplyEdit apply, std::function<void()> commitComposition = {});
  void releaseApplyEditCallback(const void* owner);

  ListenerId addListener(std::function<void()> f);
  void removeListener(ListenerId id);

  const std::vector<EditOperationPtr>& undoStack() const { return undoStack_; }
  const std::vector<EditOperationPtr>& redoStack() const { return redoStack_; }
  std::int64_t dropped() const { return dropped_; }
  // Expires when the history is disposed or goes.
  std::weak_ptr<void> watch() const { return alive_; }

 private:
  friend class CompoundOperationHandle;
  void groupSince(std::size_t index);
  static void discard(const EditOperation& op);
  static void discardAll(std::vector<EditOperationPtr>& stack);
  void notify();

  std::vector<EditOperationPtr> undoStack_;
  std::vector<EditOperationPtr> redoStack_;
  std::int64_t dropped_ = 0;
  const void* owner_ = nullptr;
  ApplyEdit applyEdit_;
  std::function<void()> commitComposition_;
  bool applying_ = false;
  bool noMerge_ = false;
  bool disposed_ = false;
  ListenerId nextListener_ = 1;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace quorvex
