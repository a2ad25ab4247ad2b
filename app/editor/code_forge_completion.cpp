// Completion in the controller: when suggestions are computed, the request
// a completion source receives, the document's own words, and moving
// through and accepting the shown list.
#include "app/common/common_log.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/range_error.h"
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"

#include <algorithm>

namespace quorvex {

namespace {

constexpr Duration kCompletionDelay{200};

}  // namespace

// --- Lines for a source ---------------------------------------------------

CodeForgeDocumentLines::CodeForgeDocumentLines(CodeForgeController& controller)
    : controller_(&controller), length_(controller.lineCount()) {}

// The reference stays good while other blocks are fetched, because std::map does not move its
// elements when one is added.
const QString& CodeForgeDocumentLines::operator[](std::int64_t index) const {
  if (index < 0 || index >= length_) throw RangeError(index, 0, length_ - 1, "index");
  const std::int64_t block = index / kBlock;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    const std::int64_t first = block * kBlock;
    it = blocks_.emplace(block, controller_->getLinesRange(first, std::min(first + kBlock, length_))).first;
  }
  return it->second.at(static_cast<std::size_t>(index % kBlock));
}

void CodeForgeDocumentLines::set(std::int64_t, const QString&) {
  throw UnsupportedOperation("The lines are read-only");
}

void CodeForgeDocumentLines::setLength(std::int64_t) { throw UnsupportedOperation("The lines are read-only"); }

// --- The list and its listeners -------------------------------------------

void CodeForgeController::setSuggestions(std::optional<std::vector<CodeForgeSuggestion>> suggestions) {
  // A completion that ends after dispose() must not bring the list back.
  if (disposed_) return;
  suggestions_ = std::move(suggestions);
  // A new list starts with its first entry selected. An empty list gets index 0 too, so the
  // methods that use the index check for emptiness first.
  selectedSuggestion_ = suggestions_ ? std::optional<int>(0) : std::nullopt;
  notifySuggestionListeners();
}

CodeForgeController::ListenerId CodeForgeController::addSuggestionListener(std::function<void()> f) {
  const ListenerId id = nextListener_++;
  suggestionListeners_.emplace_back(id, std::move(f));
  return id;
}

void CodeForgeController::removeSuggestionListener(ListenerId id) {
  auto it = std::find_if(suggestionListeners_.begin(), suggestionListeners_.end(),
                         [id](const auto& l) { return l.first == id; });
  if (it != suggestionListeners_.end()) suggestionListeners_.erase(it);
}

void CodeForgeController::notifySuggestionListeners() {
  // A copy: a listener may rebuild the view that registered it.
  const auto current = suggestionListeners_;
  // Since the copy is walked, a listener removed during the round is still called in it, and one
  // added waits for the next.
  for (const auto& [id, f] : current) f();
}

// --- When completion runs -------------------------------------------------

void CodeForgeController::restartCompletionTimer() {
  // The old timer is dropped first, so a series of quick changes leads to one run, after the last
  // of them.
  cancelCompletionTimer();
  completionTimer_ = scheduler().startTimer(kCompletionDelay, tasks_.guard([this] {
    // The timer has fired; its handle is cleared so that a later cancelCompletionTimer does not
    // cancel a spent one.
    completionTimer_.reset();
    detach(tasks_.start([this] { return runCompletion(); }));
  }));
}

void CodeForgeController::cancelCompletionTimer() {
  if (completionTimer_) scheduler().cancelTimer(*completionTimer_);
  completionTimer_.reset();
}

Task<void> CodeForgeController::runCompletion() {
  // The words are read again only when the text has changed since the last reading; a run after a
  // mere caret move goes straight on.
  if (wordCompletion && documentWordsVersion_ != version_) {
    // Recorded first: runs meanwhile use the words they have, and a failed
    // extraction is not retried before the next edit.
    documentWordsVersion_ = version_;
    extractingWords_ = true;
    try {
      auto extracting = extractWords();
      documentWords_ = co_await extracting;
    } catch (const TaskCancelled&) {
      throw;
    } catch (const std::exception& e) {
      extractingWords_ = false;
      commonLog(std::string("editor: reading the document's words failed: ") + e.what(), CommonLogLevel::warning);
      // Returns without calling showCompletion, so a failed reading leaves the shown list as it
      // was.
      co_return;
    }
    extractingWords_ = false;
  }
  // Checked after the wait, during which the controller may have been disposed.
  if (disposed_) co_return;
  const bool focused = view_ == nullptr || view_->hasInputFocus();
  // Computed from the caret as it is now, not as it was when the timer started. When no word was
  // typed or the view has lost the focus, none is passed and the list closes.
  showCompletion(wordTyped_ && focused ? complete() : std::nullopt);
}

Task<std::set<QString>> CodeForgeController::extractWords() {
  // The library reads a snapshot, never the rope the loop goes on editing;
  // the line being typed in is spliced into it.
  Rope snapshot = rope_.snapshot();
  if (hasActiveBuffer()) {
    // The old form of the line goes first and the typed one is then put in at the same offset.
    // Either part may be empty, for a line just begun or one just cleared.
    if (bufferRopeLength_ > 0) snapshot.remove(bufferStart_, bufferStart_ + bufferRopeLength_);
    if (!bufferText_.isEmpty()) snapshot.insert(bufferStart_, bufferText_);
  }
  // The snapshot is a local of this coroutine, so it lives until the extraction is done.
  auto extracting = snapshot.bridge().wordsExtract();
  const std::vector<std::string> words = co_await extracting;
  std::set<QString> out;
  // The set drops repeated words and sorts them.
  for (const std::string& w : words) out.insert(QString::fromStdString(w));
  co_return out;
}

// --- Computing suggestions ------------------------------------------------

std::optional<CodeForgeCompletion> CodeForgeController::complete() {
  if (!selection_.isCollapsed()) return std::nullopt;
  const std::int64_t caret = selection_.extentOffset;
  // Without a source the document's words serve. An empty prefix gives an empty list, which
  // showCompletion treats as none.
  if (!completionSource) {
    const QString prefix = getCurrentWordPrefixAt(caret);
    return CodeForgeCompletion{prefix, wordSuggestionsFor(prefix)};
  }
  CodeForgeCompletionRequest request;
  request.line = getLineAtOffset(caret);
  request.lineText = getLineText(request.line);
  // The caret counts scalars from the document's start, the column UTF-16 units from the line's.
  // After one character of two units and a letter, scalar offset 2 in the line is column 3.
  request.column = TextOffsets(request.lineText).toUtf16Offset(caret - getLineStartOffset(request.line));
  request.version = version_;
  request.lines = std::make_shared<const CodeForgeDocumentLines>(*this);
  // Copied for the lambda: called after further edits, it still answers up to this request's
  // version and not the newest one.
  const std::int64_t version = version_;
  request.linesEditedSince = [this, version](std::int64_t v) { return linesEditedBetween(v, version); };
  // While an extraction is running these are the words of an earlier version.
  if (wordCompletion) request.words = documentWords_;
  return completionSource(request);
}

// Looks only to the left of the caret, so in the middle of a word the result is the part already
// passed. In "x = foo" with the caret at 7, i stops at 3 and the prefix is the 3 units from 4,
// "foo".
QString CodeForgeController::getCurrentWordPrefixAt(std::int64_t offset) {
  const std::int64_t o = std::clamp<std::int64_t>(offset, 0, length());
  if (o == 0) return {};
  const std::int64_t line = getLineAtOffset(o);
  const QString text = getLineText(line);
  const qsizetype u = TextOffsets(text).toUtf16Offset(o - getLineStartOffset(line));
  if (u <= 0) return {};
  qsizetype i = u - 1;
  while (i >= 0 && isWordChar(text[i].unicode())) --i;
  if (i + 1 >= u) return {};
  // A run that opens with a character no word can start with is refused whole; it is not shortened
  // to a later start.
  if (!isWordStartChar(text[i + 1].unicode())) return {};
  return text.mid(i + 1, u - i - 1);
}

std::vector<CodeForgeSuggestion> CodeForgeController::wordSuggestionsFor(const QString& prefix) const {
  if (prefix.isEmpty() || !wordCompletion) return {};
  std::vector<QString> words;
  for (const QString& w : documentWords_) {
    // The comparison is case-sensitive. The word equal to the prefix is left out, since accepting
    // it would change nothing.
    if (w != prefix && w.startsWith(prefix)) words.push_back(w);
  }
  // Shorter first; equal lengths by code unit (QString's own order).
  std::stable_sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<CodeForgeSuggestion> out;
  out.reserve(words.size());
  for (QString& w : words) out.push_back(CodeForgeSuggestion{std::move(w), std::nullopt, std::nullopt});
  return out;
}

// --- Showing, moving, accepting -------------------------------------------

void CodeForgeController::showCompletion(std::optional<CodeForgeCompletion> completion) {
  if (disposed_) return;
  if (completion && !completion->suggestions.empty()) {
    // acceptSuggestion replaces the text from here to the caret. Offsets count scalars, so the
    // prefix is measured in scalars too: caret 40 and prefix "foo" give 37.
    completionStart_ = selection_.extentOffset - scalarLength(completion->prefix);
    setSuggestions(std::move(completion->suggestions));
  } else {
    setSuggestions(std::nullopt);
  }
}

void CodeForgeController::moveSuggestionSelection(int delta) {
  const int n = suggestions_ ? static_cast<int>(suggestions_->size()) : 0;
  if (n == 0) return;
  if (!selectedSuggestion_) {
    // With nothing selected, a step up enters at the last entry and a step down at the first.
    selectedSuggestion_ = delta < 1 ? n - 1 : 0;
  } else {
    // In C++ the remainder keeps the sign of the dividend, so n is added before the second one.
    // With 5 entries, a step of -1 from 0 gives -1, then 4.
    selectedSuggestion_ = ((*selectedSuggestion_ + delta) % n + n) % n;
  }
  notifySuggestionListeners();
}

void CodeForgeController::acceptSuggestion(std::optional<int> index) {
  if (!suggestions_ || suggestions_->empty()) return;
  const int n = static_cast<int>(suggestions_->size());
  // An index given by the caller wins over the selected one, and 0 serves when there is neither.
  // An index out of range is pulled to the nearest entry.
  const int i = std::clamp(index.value_or(selectedSuggestion_.value_or(0)), 0, n - 1);
  // A copy, so that it outlives any change of suggestions_ during the edits below.
  const CodeForgeSuggestion s = (*suggestions_)[static_cast<std::size_t>(i)];
  // Must come before the caret is read, because committing the composition can change both the
  // text and the selection.
  commitPendingComposition();
  const std::int64_t caret = selection_.extentOffset;
  const std::int64_t lineStart = getLineStartOffset(getLineAtOffset(caret));
  // A stale start (another line) never reaches before the caret's line.
  const std::int64_t start = std::clamp(completionStart_, lineStart, caret);
  if (s.snippet) {
    insertSnippet(*s.snippet, start);
  } else {
    replaceRange(start, caret, s.label);
    // The edit may have restarted the completion timer. With the mark cleared that run finds no
    // typed word, so the list does not reopen on the word just accepted.
    wordTyped_ = false;
  }
  setSuggestions(std::nullopt);
}

// True for text whose first UTF-16 unit can start a word, whatever its length, unless it contains
// a line break.
bool CodeForgeController::startsWord(const QString& text) {
  if (text.isEmpty()) return false;
  return isWordStartChar(text[0].unicode()) && !text.contains(u'\n');
}

void CodeForgeController::commitPendingComposition() {
  if (isComposing()) commitComposition();
}

}  // namespace quorvex
