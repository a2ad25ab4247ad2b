/*
 * Keeps the document as a rope plus, while typing, one buffered line that is not yet written back,
 * and answers queries as if it were. The buffer stands for bufferRopeLength_ scalars of the rope
 * from bufferStart_, so positions after it are shifted by the difference between the two lengths.
 * version_ tells whether the cached text and the modified flag still hold, and a clean snapshot
 * taken on loading or saving is what isModified compares with. An edit is reported by range
 * through notifyEdit, while notifyListeners announces changes in general and restarts the
 * completion timer.
 */
#include "app/editor/code_forge_controller.h"

#include "app/common/app_exception.h"
#include "app/editor/text_input_ops.h"
#include "app/editor/text_offsets.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace quorvex {

namespace {

// Releases the notification mark however the listeners end.
struct NotifyingMark {
  int& depth;
  explicit NotifyingMark(int& d) : depth(d) { ++depth; }
  ~NotifyingMark() { --depth; }
};

}  // namespace

// The later edit n is given in the lines p produced, so both are joined there, as lines lo to hi.
// Carrying hi forward through n gives the inserted count and back through p the removed one.
// Replacing 1 line at 10 by 3, then 2 lines at 12 by 1, has lo 10 and hi 14: 3 inserted, 2
// removed.
LineEdit mergeLineEdits(const LineEdit& p, const LineEdit& n) {
  const std::int64_t lo = std::min(p.line, n.line);
  const std::int64_t hi = std::max(p.line + p.inserted, n.line + n.removed);
  return {hi + n.inserted - n.removed - lo, lo, hi + p.removed - p.inserted - lo};
}

CodeForgeController::CodeForgeController() : rope_(Rope::create(QString())) {}

CodeForgeController::~CodeForgeController() { dispose(); }

void CodeForgeController::load(const CodeForgeDocument& document) {
  // Only a snapshot is taken, so edits here do not change the document's own rope.
  replaceDocumentRope(document.rope.snapshot(), document.initialText);
}

void CodeForgeController::replaceDocumentRope(Rope rope, std::optional<QString> text) {
  // Measured before the buffer is dropped, because the edit reported below must cover the text as
  // listeners knew it.
  const std::int64_t oldLength = length();
  // A flush still scheduled would otherwise run after the rope has been replaced.
  cancelFlush();
  cancelCompletionTimer();
  closeCompletion();
  endSnippet();
  wordTyped_ = false;
  // The buffered line belongs to the text being replaced: dropped unwritten.
  bufferLine_.reset();
  bufferText_.clear();
  bufferDirty_ = false;
  rope_ = std::move(rope);
  ++version_;
  cleanRope_.reset();
  // A freshly loaded text is its own saved state, so isModified starts out false.
  cleanRope_.emplace(rope_.snapshot());
  cleanVersion_ = version_;
  cleanLength_ = rope_.length();
  modifiedCache_.reset();
  lineEdits_.clear();
  // The log restarts at the new version, so no line edit is reported across two different
  // documents.
  lineEditsBase_ = version_;
  cachedTextVersion_ = text ? version_ : -1;
  cachedText_ = std::move(text);
  const std::int64_t newLength = rope_.length();
  // Assigned directly: setSelection would commit a composition, flush and notify before the new
  // state is complete.
  selection_ = TextSelection::collapsed(newLength);
  setFoldings({});
  change_ = CodeForgeChange{};
  change_.documentReplaced = true;
  // A composition on the old text is dropped, not inserted.
  imeDocumentLoaded();
  notifyEdit(0, oldLength, newLength);
  notifyListeners();
}

// Equal text is a no-op that leaves composition, selection and listeners alone. Otherwise the rope
// is replaced around the current selection, and the clean snapshot is not renewed here as it is in
// load().
void CodeForgeController::replaceDocument(const CodeForgeDocument& document) {
  const bool same = hasActiveBuffer()
                        ? rope_.sameText(document.rope, bufferStart_, bufferRopeLength_, bufferText_)
                        : rope_.sameText(document.rope);
  if (same) return;
  commitComposition();
  closeCompletion();
  replaceRope(document.rope.snapshot(), selection_);
  notifyListeners();
}

Task<QString> CodeForgeController::readText() {
  // A short text comes back in a task that is already complete; a long one is encoded and decoded
  // away from the loop.
  if (length() < kLongTextUnits) return Task<QString>::fromValue(text());
  return readLongText();
}

Task<QString> CodeForgeController::readLongText() {
  auto reading = readLongBytes();
  QByteArray bytes = co_await reading;
  auto decoding = runInWorker([bytes] {
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the conversion to QString does the work, so hasError()
    // means something only after this line.
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) throw FormatException("the document's bytes are not valid UTF-8");
    return out;
  });
  co_return co_await decoding;
}

Task<QByteArray> CodeForgeController::readBytes() {
  if (length() < kLongTextUnits) return Task<QByteArray>::fromValue(text().toUtf8());
  return readLongBytes();
}

Task<QByteArray> CodeForgeController::readLongBytes() {
  // The snapshot is of the rope alone, so the buffered line has to be written into it first.
  flushBuffer();
  // The library encodes a copy: edits made meanwhile do not reach the bytes.
  Rope snapshot = rope_.snapshot();
  auto encoding = snapshot.utf8Bytes();
  co_return co_await encoding;
}

// Only the pair \r\n is turned into \n; a lone \r stays as it is.
QString CodeForgeController::normalizeLineBreaks(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

QString CodeForgeController::text() {
  if (cachedTextVersion_ == version_ && cachedText_) return *cachedText_;
  QString out;
  if (!hasActiveBuffer()) {
    out = rope_.getText();
  } else {
    out = rope_.substring(0, bufferStart_) + bufferText_ + rope_.substring(bufferStart_ + bufferRopeLength_);
  }
  cachedText_ = out;
  cachedTextVersion_ = version_;
  return out;
}

std::int64_t CodeForgeController::length() {
  // In that example 8 + 3 - 2 = 9. Both lengths count scalars, not QString units.
  return rope_.length() + (hasActiveBuffer() ? bufferScalarLength_ - bufferRopeLength_ : 0);
}

// The buffer holds the text of a single line, so it does not alter the count.
std::int64_t CodeForgeController::lineCount() { return rope_.lineCount(); }

QString CodeForgeController::getLineText(std::int64_t line) {
  if (hasActiveBuffer() && line == *bufferLine_) return bufferText_;
  return rope_.getLineText(line);
}

std::int64_t CodeForgeController::getLineAtOffset(std::int64_t offset) {
  if (!hasActiveBuffer()) return rope_.getLineAtOffset(offset);
  const std::int64_t b = bufferScalarLength_;
  if (offset > bufferStart_ + b) return rope_.getLineAtOffset(offset + bufferRopeLength_ - b);
  if (offset >= bufferStart_) return *bufferLine_;
  return rope_.getLineAtOffset(offset);
}

std::int64_t CodeForgeController::getLineStartOffset(std::int64_t line) {
  const std::int64_t start = rope_.getLineStartOffset(line);
  // The buffered line starts where it does in the rope; only the lines below it shift.
  if (hasActiveBuffer() && line > *bufferLine_) return start + bufferScalarLength_ - bufferRopeLength_;
  return start;
}

std::vector<QString> CodeForgeController::getLinesRange(std::int64_t firstLine, std::int64_t endLine) {
  std::vector<QString> lines = rope_.cachedLinesRange(firstLine, endLine);
  if (hasActiveBuffer() && *bufferLine_ >= firstLine &&
      *bufferLine_ < firstLine + static_cast<std::int64_t>(lines.size())) {
    lines[static_cast<std::size_t>(*bufferLine_ - firstLine)] = bufferText_;
  }
  return lines;
}

QString CodeForgeController::tabSpace() const { return QString(tabSize_, useSpaces_ ? u' ' : u'\t'); }

void CodeForgeController::setIndentation(bool useSpaces, int tabSize) {
  useSpaces_ = useSpaces;
  tabSize_ = std::max(1, tabSize);
}

void CodeForgeController::markSaved() {
  // Before the snapshot, or the saved state would lack the line being typed.
  flushBuffer();
  cleanRope_.reset();
  cleanRope_.emplace(rope_.snapshot());
  cleanVersion_ = version_;
  cleanLength_ = rope_.length();
  modifiedCache_.reset();
}

bool CodeForgeController::isModified() {
  // Composing text is an edit in progress even where it matches the saved text.
  if (ime_.composition) return true;
  // The cheap answers come first: same version, then different length. Only then are the texts
  // compared, once per version. A text changed and changed back has a new version but still counts
  // as unmodified.
  if (version_ == cleanVersion_) return false;
  if (length() != cleanLength_) return true;
  if (!cleanRope_) return false;
  if (modifiedCache_ && modifiedCache_->second == version_) return modifiedCache_->first;
  const bool same = hasActiveBuffer() ? rope_.sameText(*cleanRope_, bufferStart_, bufferRopeLength_, bufferText_)
                                      : rope_.sameText(*cleanRope_);
  modifiedCache_ = std::make_pair(!same, version_);
  return !same;
}

void CodeForgeController::setSelection(TextSelection selection) {
  bool composed = false;
  if (ime_.composition && !ime_.applyingPlatformEdit) {
    // Committing changes the text, so the requested selection is mapped onto the result. Edits
    // coming from the platform itself are left out, as they manage the composition on their own.
    selection = ControllerIme::commitCompositionAndRemapSelection(*this, selection);
    composed = true;
  }
  // An unchanged selection causes no flush and no notification, unless a composition was committed
  // on the way.
  if (selection == selection_ && !composed) return;
  flushBuffer();
  const std::int64_t len = length();
  selection.baseOffset = std::clamp<std::int64_t>(selection.baseOffset, 0, len);
  selection.extentOffset = std::clamp<std::int64_t>(selection.extentOffset, 0, len);
  selection_ = selection;
  change_.selectionChanged = true;
  // Moving the caret ends the typed word, so the completion run that notifyListeners schedules
  // closes the list.
  wordTyped_ = false;
  imeSelectionSet();
  notifyListeners();
  // The platform forgets the composition that was just committed.
  if (composed && view_ != nullptr) view_->resetTextInputConnection();
}

// Hands over what has gathered since the last call and starts afresh, so each change is taken
// once.
CodeForgeChange CodeForgeController::takeChange() { return std::exchange(change_, CodeForgeChange{}); }

void CodeForgeController::setUndoController(UndoRedoController* undo) {
  // An equal pointer is not enough: if the watch has expired, the old controller is gone and a new
  // one may have the same address, so it must be bound again.
  if (undo == undoController_ && (undo == nullptr || !undoAlive_.expired())) return;
  if (UndoRedoController* old = boundUndo()) old->releaseApplyEditCallback(this);
  undoController_ = undo;
  undoAlive_ = undo != nullptr ? undo->watch() : std::weak_ptr<void>();
  if (undo != nullptr) {
    undo->setApplyEditCallback(this, tasks_.guard([this](const EditOperation& op) { applyUndoRedoOperation(op); }),
                               tasks_.guard([this] { commitComposition(); }));
  }
}

CodeForgeController::ListenerId CodeForgeController::addListener(std::function<void()> f) {
  // notifyListeners walks listeners_ itself, not a copy, so changing the list meanwhile would
  // upset the walk. Edit listeners are called from a copy and may come and go.
  if (notifying_ > 0) throw StateError("a change listener was added while the listeners were being notified");
  const ListenerId id = nextListener_++;
  listeners_.emplace_back(id, std::move(f));
  return id;
}

void CodeForgeController::removeListener(ListenerId id) {
  if (notifying_ > 0) throw StateError("a change listener was removed while the listeners were being notified");
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
  if (it != listeners_.end()) listeners_.erase(it);
}

CodeForgeController::ListenerId CodeForgeController::addEditListener(EditListener f) {
  const ListenerId id = nextListener_++;
  editListeners_.emplace_back(id, std::move(f));
  return id;
}

void CodeForgeController::removeEditListener(ListenerId id) {
  auto it = std::find_if(editListeners_.begin(), editListeners_.end(), [id](const auto& l) { return l.first == id; });
  if (it != editListeners_.end()) editListeners_.erase(it);
}

void CodeForgeController::notifyListeners() {
  if (disposed_) return;
  if (wordCompletion || completionSource) restartCompletionTimer();
  NotifyingMark mark(notifying_);
  for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i].second();
}

void CodeForgeController::notifyEdit(std::int64_t start, std::int64_t removed, std::int64_t inserted) {
  // Snippet stops move first, so that edit listeners already see them at their new places.
  if (snippetStops_) trackSnippetEdit(start, removed, inserted);
  // A copy: an edit listener may remove itself.
  const auto current = editListeners_;
  for (const auto& [id, f] : current) f(start, removed, inserted);
}

void CodeForgeController::dispose() {
  if (disposed_) return;
  // Set first, so that notifyListeners and setSuggestions return at once if a later step reaches
  // them. It also makes the destructor's call harmless after an explicit one.
  disposed_ = true;
  cancelFlush();
  cancelCompletionTimer();
  // A list computed just before must not reach a view afterwards.
  suggestions_.reset();
  selectedSuggestion_.reset();
  suggestionListeners_.clear();
  snippetStops_.reset();
  ime_.connection = nullptr;
  listeners_.clear();
  editListeners_.clear();
  // The undo controller gives up its callbacks into this object before the rope they edit is
  // disposed.
  setUndoController(nullptr);
  rope_.dispose();
  cleanRope_.reset();
}

}  // namespace quorvex
