// The model of one editor: the document (a Rope), the selection, the
// document version, the one-line edit buffer, the change record the
// renderer takes, the baseline that tells whether the text was modified,
// and the listeners. Every edit goes through the edit pipeline below.
//
// While a line is buffered (typing on one line), the document is the rope
// with [bufferStart, bufferStart + bufferRopeLength) replaced by the
// buffered text; every read here takes that into account. The buffer is
// written back 100 ms after the last edit, or before anything that needs
// the rope itself.
//
// All offsets count Unicode scalars. Single event loop, no locking.
#pragma once

#include "app/common/task.h"
#include "app/editor/code_forge_completion_request.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/code_forge_suggestion.h"
#include "app/editor/fold_range.h"
#include "app/editor/rope.h"
#include "app/editor/search_highlights.h"
#include "app/editor/text_input_state.h"
#include "app/editor/text_selection.h"
#include "app/editor/undo_redo_controller.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quorvex {

inline constexpr Duration kBufferFlushDelay{100};
inline constexpr std::size_t kLineEditLogLimit = 256;


// `later`'s lines count in the text that `earlier` produced.
LineEdit mergeLineEdits(const LineEdit& earlier, const LineEdit& later);

// What changed since the renderer last took the record.
struct CodeForgeChange {
  bool documentReplaced = false;
  bool selectionChanged = false;
  bool compositionChanged = false;
  bool highlightsChanged = false;
  bool typed = false;
  std::optional<LineEdit> lineEdit;
  bool operator==(const CodeForgeChange&) const = default;
};

// The view that shows a controller, while it is mounted.
class CodeForgeView {
 public:
  virtual ~CodeForgeView() = default;
  virtual void scrollToLine(std::int64_t line) = 0;
  // Text input: the view closes and reopens the platform connection, so
  // that the platform forgets its own composition and reads the window anew.
  virtual void resetTextInputConnection() {}
  virtual bool hasInputFocus() const { return true; }
  virtual void requestInputFocus() {}
  virtual void releaseInputFocus() {}
  // The caret's position in the view and the text offset at a point.
  virtual std::optional<QPointF> caretPoint() { return std::nullopt; }
  virtual std::optional<std::int64_t> textOffsetAt(QPointF) { return std::nullopt; }
};

class CodeForgeController {
 public:
  using ListenerId = std::uint64_t;
  using EditListener = std::function<void(std::int64_t start, std::int64_t removed, std::int64_t inserted)>;

  CodeForgeController();
  ~CodeForgeController();
  CodeForgeController(const CodeForgeController&) = delete;
  CodeForgeController& operator=(const CodeForgeController&) = delete;

  // Shows the document as freshly opened (not undoable). The document
  // stays its creator's: the controller keeps a snapshot.
  void load(const CodeForgeDocument& document);
  // Replaces the text by the document's as one undoable step; nothing
  // happens when the texts are equal.
  void replaceDocument(const CodeForgeDocument& document);
  Task<QString> readText();
  Task<QByteArray> readBytes();
  // Every "\r\n" becomes "\n"; a lone "\r" stays.
  static QString normalizeLineBreaks(const QString& text);

  QString text();
  std::int64_t length();
  std::int64_t lineCount();
  QString getLineText(std::int64_t line);
  std::int64_t getLineAtOffset(std::int64_t offset);
  std::int64_t getLineStartOffset(std::int64_t line);
  std::vector<QString> getLinesRange(std::int64_t firstLine, std::int64_t endLine);
  QString tabSpace() const;
  bool isModified();
  // The text as it stands now counts as the saved one (it was just stored).
  void markSaved();
  std::int64_t version() const { return version_; }

  const TextSelection& selection() const { return selection_; }
  // Clamped into the document; an equal selection changes nothing.
  void setSelection(TextSelection selection);
  CodeForgeChange takeChange();
  void setUndoController(UndoRedoController* undo);

  // Set by the view that shows the controller.
  bool readOnly = false;
  void setIndentation(bool useSpaces, int tabSize);
  int tabSize() const { return tabSize_; }

  // Change listeners take no arguments and read takeChange(). Adding or
  // removing one from inside a notification is a StateError.
  ListenerId addListener(std::function<void()> f);
  void removeListener(ListenerId id);
  ListenerId addEditListener(EditListener f);
  void removeEditListener(ListenerId id);
  void notifyListeners();

  void dispose();

  // The edit pipeline. Edits do not notify the change listeners: their
  // callers do once they are done.
  // Replaces [start, end) by `text`; the selection is the one after.
  void edit(std::int64_t start, std::int64_t end, const QString& text, TextSelection selection);
  // Typed text, with typing over closers, bracket and quote pairs and
  // auto-indent after a line break. Offsets outside the document are ignored.
  void handleInsertion(std::int64_t offset, const QString& text, TextSelection selection);
  // A deletion reported by the platform's text input.
  void handleDeletion(std::int64_t start, std::int64_t end, TextSelection selection);
  // Writes the buffered line into the rope.
  void flushBuffer();
  // The merged line edits of the versions after `from` up to `to`; none
  // when the log no longer reaches back to `from`.
  std::optional<LineEdit> linesEditedBetween(std::int64_t from, std::int64_t to) const;
  QString documentSubstring(std::int64_t start, std::int64_t end);
  // For tests and the renderer: whether a buffered line holds edits.
  bool hasActiveBuffer() const { return bufferLine_.has_value() && bufferDirty_; }
  // The line being typed in (flushed or not) and its buffered text.
  std::optional<std::int64_t> bufferedLine() const { return bufferLine_; }
  const QString& bufferedText() const { return bufferText_; }
  // The current rope (without the buffered line's edits).
  Rope& rope() { return rope_; }

  // The mounted view (code_forge_controller_view.cpp).
  void attachView(CodeForgeView* view) { view_ = view; }
  // Clears the view only when it is this one.
  void detachView(CodeForgeView* view);
  CodeForgeView* view() const { return view_; }
  // StateError without a mounted view (checked first), RangeError for a
  // line outside the document.
  void scrollToLine(std::int64_t line);
  // The find controller's matches for painting; setting them marks the
  // highlights changed and notifies.
  const std::shared_ptr<const SearchHighlights>& searchHighlights() const { return searchHighlights_; }
  void setSearchHighlights(std::shared_ptr<const SearchHighlights> highlights);

  // Editing commands (editing_commands.cpp). Those that change the text do
  // nothing in a read-only view; copy works there.
  void indent();
  // Tab with Shift. Leading tabs are never removed while spaces are in use.
  void unindent();
  // Backspace and Delete (deleteForward) remove one scalar, not a grapheme,
  // or the selection.
  void backspace();
  void deleteForward();
  void deleteWordBackward();
  void deleteWordForward();
  void deleteToLineStart();
  void moveLineUp();
  void moveLineDown();
  void duplicateLine();
  // With an empty selection, copy and cut take the caret's whole line (and
  // remember it, so that pasting it goes in above the caret's line). Cut
  // removes only after a successful write, and only while the text, the
  // selection, the read-only flag and the controller are unchanged.
  Task<void> cut();
  Task<void> copy();
  Task<void> paste();
  // Lets a command run on unawaited; a failure is logged as a warning.
  void detachCommand(Task<void> command, const char* name);
  // Runs after a failed clipboard write (the view shows its message).
  std::function<void()> onClipboardWriteFailed;

  // The replace primitives of completion, snippets, find and the text input.
  // They do not look at readOnly (their callers do), close the completion
  // list, and do nothing while an undo or redo is applied. The caret ends
  // after the inserted text.
  void replaceRange(std::int64_t start, std::int64_t end, const QString& text);
  // Replaces the whole text as one edit over the span that changed.
  void replaceText(const QString& text);
  void insertAtCurrentCursor(const QString& text);

  // The completion list (none while hidden).
  const std::optional<std::vector<CodeForgeSuggestion>>& suggestions() const { return suggestions_; }
  void setSuggestions(std::optional<std::vector<CodeForgeSuggestion>> suggestions);

  // Caret moves (caret_navigation.cpp). They change only the selection and
  // step over collapsed folds.
  void pressLeftArrowKey(bool extending);
  void pressRightArrowKey(bool extending);
  // Logical lines; no goal column is remembered.
  void pressUpArrowKey(bool extending);
  void pressDownArrowKey(bool extending);
  // Column 0 always.
  void pressHomeKey(bool isShiftPressed = false);
  void pressEndKey(bool isShiftPressed = false);
  void pressDocumentHomeKey(bool isShiftPressed = false);
  void pressDocumentEndKey(bool isShiftPressed = false);
  void moveWordLeft(bool extend = false);
  void moveWordRight(bool extend = false);
  void selectAll();

  // The fold ranges the code field publishes, folded or not, by header line.
  const FoldMap& foldings() const { return foldings_; }
  void setFoldings(FoldMap foldings);
  // The collapsed fold that hides a line (a header is not hidden).
  std::optional<FoldSpan> foldHiding(std::int64_t line) const;
  bool isLineInFoldedRegion(std::int64_t line) const { return foldHiding(line).has_value(); }

  TaskScope& taskScope() { return tasks_; }

  // Completion (code_forge_completion.cpp). The host sets wordCompletion
  // and completionSource; while either is on, every notification restarts
  // a 200 ms timer, and when it fires after typed text that starts a word
  // the list is computed and shown.
  bool wordCompletion = false;
  CodeForgeCompletionSource completionSource;
  std::optional<int> selectedSuggestion() const { return selectedSuggestion_; }
  // Hears every change of the list or of its selected entry.
  ListenerId addSuggestionListener(std::function<void()> f);
  void removeSuggestionListener(ListenerId id);
  // None with a selection that is not collapsed; the source's answer, or
  // the document's words for the word before the caret without a source.
  std::optional<CodeForgeCompletion> complete();
  void showCompletion(std::optional<CodeForgeCompletion> completion);
  std::vector<CodeForgeSuggestion> wordSuggestionsFor(const QString& prefix) const;
  QString getCurrentWordPrefixAt(std::int64_t offset);
  // Wraps around both ends; with nothing selected, +1 picks the first and
  // anything below picks the last.
  void moveSuggestionSelection(int delta);
  // The given entry (clamped), else the selected one, else the first.
  void acceptSuggestion(std::optional<int> index = std::nullopt);
  static bool startsWord(const QString& text);
  bool wordTyped() const { return wordTyped_; }
  void setWordTyped(bool typed) { wordTyped_ = typed; }
  std::int64_t completionStart() const { return completionStart_; }
  const std::set<QString>& documentWords() const { return documentWords_; }
  // A timer run is waiting for the document's words.
  bool extractingWords() const { return extractingWords_; }
  bool completionTimerPending() const { return completionTimer_.has_value(); }

  // Snippets (code_forge_snippet.cpp): an insertion with tab stops that
  // Tab and Shift+Tab walk through while the selection stays in a stop.
  using SnippetStop = std::pair<std::int64_t, std::int64_t>;
  void insertSnippet(const CodeForgeSnippet& snippet, std::int64_t offset);
  bool nextSnippetStop();
  bool previousSnippetStop();
  void endSnippet() { snippetStops_.reset(); }
  bool snippetActive() const { return snippetStops_.has_value(); }
  const std::optional<std::vector<SnippetStop>>& snippetStops() const { return snippetStops_; }
  std::size_t activeSnippetStop() const { return activeSnippetStop_; }

  // Platform text input (text_input_controller.cpp, text_input_composition.cpp).
  // Values and deltas are the platform's view of the input window, in UTF-16.
  EditingValue currentEditingValue();
  void updateEditingValue(const EditingValue& value);
  void updateEditingValueWithDeltas(const std::vector<TextDelta>& deltas);
  void performSelector(const QString&) {}
  void updateFloatingCursor(FloatingCursorState state, std::optional<QPointF> offset = std::nullopt);
  // The platform closed the connection.
  void connectionClosed();
  // Set by the view while its connection is open; cleared with nullptr.
  void setTextInputConnection(TextInputConnection* connection) { ime_.connection = connection; }
  TextInputConnection* textInputConnection() const { return ime_.connection; }
  // Sends the current window to the connection (a newly opened one).
  void publishTextInputState();
  const std::optional<ImeComposition>& imeComposition() const { return ime_.composition; }
  bool isComposing() const { return ime_.composition.has_value(); }
  // Inserts the composition as the editor shows it, resets the platform's
  // connection and notifies. Whatever edits the text on the editor's behalf
  // (a suggestion, a snippet, find, undo, saving) calls this first.
  void commitComposition();
  // The same when the connection is gone; `later` notifies after the event.
  void commitCompositionOnClose(bool later = false);
  // A line break from the platform while suggestions are shown: true when
  // it accepted one instead of breaking the line.
  std::function<bool()> acceptSuggestionOnNewline;
  // The input window (tests and the adapter read it).
  std::int64_t imeWindowStart();
  QString imeWindowText();
  TextSelection imeWindowSelection();

 private:
  // Accepting a suggestion and inserting a snippet first commit an active
  // input-method composition; the text input connects it here.
  void commitPendingComposition();
  void restartCompletionTimer();
  void cancelCompletionTimer();
  Task<void> runCompletion();
  Task<std::set<QString>> extractWords();
  void notifySuggestionListeners();
  void trackSnippetEdit(std::int64_t offset, std::int64_t removed, std::int64_t inserted);
  bool moveSnippetStop(int delta);
  void selectSnippetStop(const SnippetStop& stop);

  std::optional<int> selectedSuggestion_;
  std::int64_t completionStart_ = 0;
  std::set<QString> documentWords_;
  std::int64_t documentWordsVersion_ = -1;
  bool wordTyped_ = false;
  bool extractingWords_ = false;
  std::optional<Scheduler::TimerId> completionTimer_;
  std::vector<std::pair<ListenerId, std::function<void()>>> suggestionListeners_;
  std::optional<std::vector<SnippetStop>> snippetStops_;
  std::size_t activeSnippetStop_ = 0;

  friend struct ControllerIme;
  ImeState ime_;
  // Hooks of the edit pipeline and the selection setter into text input.
  void imeDocumentChanged(bool removed);
  void imeSelectionSet();
  void imeDocumentLoaded();
  void imeBufferFlushed();
  void replaceDocumentRope(Rope rope, std::optional<QString> text);
  Task<QByteArray> readLongBytes();
  Task<QString> readLongText();
  void editLine(std::int64_t start, std::int64_t end, const QString& text, TextSelection selection);
  void editRope(std::int64_t start, std::int64_t end, const QString& text, std::optional<TextSelection> selection,
                std::optional<QString> deleted = std::nullopt);
  LineEdit spliceRope(std::int64_t start, std::int64_t end, const std::function<void()>& change);
  void replaceRope(Rope rope, TextSelection selection);
  void applyUndoRedoOperation(const EditOperation& op);
  void scheduleFlush();
  void cancelFlush();
  void initBuffer(std::int64_t line);
  bool isOnBufferedLine(std::int64_t start, std::int64_t end) const;
  void recordChange(std::int64_t start, const QString& removed, const QString& inserted, TextSelection before,
                    TextSelection after, std::int64_t insertedLength, std::int64_t removedLength);
  void recordLineEdit(std::int64_t line, std::int64_t removed, std::int64_t inserted);
  void logLineEdit(std::int64_t line, std::int64_t removed, std::int64_t inserted);
  void notifyEdit(std::int64_t start, std::int64_t removed, std::int64_t inserted);
  bool recordsUndo() const;
  // The bound history, unless it has gone meanwhile.
  UndoRedoController* boundUndo() const { return undoAlive_.expired() ? nullptr : undoController_; }
  QString charAt(std::int64_t offset);
  std::optional<QChar> firstNonSpaceFrom(std::int64_t line, std::int64_t unitOffset);

  struct LoggedEdit {
    LineEdit edit;
    std::int64_t version = 0;
  };

  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  std::vector<std::pair<ListenerId, EditListener>> editListeners_;
  ListenerId nextListener_ = 1;
  int notifying_ = 0;
  std::optional<Scheduler::TimerId> flushTimer_;
  std::optional<QString> cachedText_;
  QString bufferText_;
  bool bufferDirty_ = false;
  std::int64_t version_ = 0;
  std::int64_t cachedTextVersion_ = -1;
  std::vector<LoggedEdit> lineEdits_;
  std::int64_t lineEditsBase_ = 0;
  std::int64_t bufferStart_ = 0;
  std::int64_t bufferRopeLength_ = 0;
  std::int64_t bufferScalarLength_ = 0;
  std::optional<std::int64_t> bufferLine_;
  CodeForgeChange change_;
  UndoRedoController* undoController_ = nullptr;
  std::weak_ptr<void> undoAlive_;
  Rope rope_;
  std::optional<Rope> cleanRope_;
  std::int64_t cleanVersion_ = 0;
  std::int64_t cleanLength_ = 0;
  std::optional<std::pair<bool, std::int64_t>> modifiedCache_;
  TextSelection selection_;
  bool disposed_ = false;
  CodeForgeView* view_ = nullptr;
  std::shared_ptr<const SearchHighlights> searchHighlights_;
  bool useSpaces_ = false;
  int tabSize_ = 1;
  // Editing and navigation helpers.
  void replaceRangeRaw(std::int64_t start, std::int64_t end, const QString& text,
                       std::optional<QString> deleted = std::nullopt);
  void deleteRange(std::int64_t a, std::int64_t b);
  void closeCompletion();
  bool applyingUndo() const;
  std::pair<std::int64_t, std::int64_t> selectedLines(const TextSelection& selection);
  QString linesText(std::int64_t first, std::int64_t last);
  std::int64_t lineEndOffset(std::int64_t line);
  void rewriteLines(std::int64_t first, std::int64_t last, const std::vector<QString>& lines);
  std::int64_t outdentWidth(const QString& line) const;
  Task<bool> copyLine(std::int64_t line);
  Task<bool> writeClipboard(QString text, bool wholeLine = false);
  Task<std::optional<QString>> readClipboard();
  void moveCaret(std::int64_t target, bool extend);
  std::int64_t outOfFold(std::int64_t offset, bool forward);
  std::int64_t lineLength(std::int64_t line);

  std::optional<QString> wholeLineCopy_;
  std::optional<std::vector<CodeForgeSuggestion>> suggestions_;
  FoldMap foldings_;
  // The folded entries of foldings_, by start line.
  std::vector<FoldSpan> foldSortedCache_;
  // The largest end among foldSortedCache_[0..i]: a walk back stops once
  // no earlier fold can reach the line.
  std::vector<std::int64_t> foldEndsUpTo_;
  // Last: its coroutines and guarded timers go before what they use.
  TaskScope tasks_;
};

}  // namespace quorvex
