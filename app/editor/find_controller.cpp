/*
 * Runs a query over the controller's text and keeps the hits in one list that is swapped whole,
 * not altered in place. find() is the entry: it either searches at once or leaves a request for a
 * single worker loop, and both ways end in setMatches() and showMatches(). Edits come in two
 * steps: onEdit() shifts the list and gathers a dirty range, then onControllerChanged() searches
 * the lines in that range. A worker's result counts only while searchGeneration_ and the
 * controller's version are those it started with.
 */
#include "app/editor/find_controller.h"

#include "app/common/app_exception.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/text_offsets.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace quorvex {

namespace {

// MultilineOption lets ^ and $ match at each line break, so those anchors behave the same when
// searchLines() runs the pattern on a few joined lines as in the whole text.
QRegularExpression expressionFor(const QString& pattern, bool caseSensitive) {
  QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
  if (!caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(pattern, options);
}

// Ascending UTF-16 positions to scalar offsets in one pass.
class ScalarCounter {
 public:
  explicit ScalarCounter(const QString& text) : text_(text) {}
  // Calls must come with units that do not decrease, because the scan cannot go back. A surrogate
  // pair counts as one scalar: with one pair between "a" and "b", unit 3 gives 2. A unit past the
  // end gives the count for the whole text.
  std::int64_t at(std::int64_t unit) {
    while (unit_ < unit && unit_ < text_.size()) {
      const bool pair = unit_ + 1 < text_.size() && QChar::isHighSurrogate(text_.at(unit_).unicode()) &&
                        QChar::isLowSurrogate(text_.at(unit_ + 1).unicode());
      unit_ += pair ? 2 : 1;
      ++scalar_;
    }
    return scalar_;
  }

 private:
  // Held by reference, so the string must outlive the counter.
  const QString& text_;
  std::int64_t unit_ = 0;
  std::int64_t scalar_ = 0;
};

// The UTF-16 ranges of every match, left to right, an empty one moving the
// scan on by one. Where the engine gives up (its match limit) the scan ends.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> unitMatches(const QString& text, const QString& pattern,
                                                                      bool caseSensitive) {
  const QRegularExpression re = expressionFor(pattern, caseSensitive);
  // nullopt marks an invalid pattern; an empty list means a valid one without hits.
  if (!re.isValid()) return std::nullopt;
  std::vector<std::pair<qsizetype, qsizetype>> out;
  QRegularExpressionMatchIterator it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out.emplace_back(m.capturedStart(), m.capturedEnd());
  }
  return out;
}

}  // namespace

std::vector<std::int64_t> findMatches(const QString& text, const QString& pattern, bool caseSensitive) {
  const auto ranges = unitMatches(text, pattern, caseSensitive);
  std::vector<std::int64_t> packed;
  if (!ranges) return packed;
  packed.reserve(ranges->size() * 2);
  // Each counter sees one ascending series, starts or ends, so neither is asked to go back and the
  // conversion walks the text at most twice.
  ScalarCounter starts(text);
  ScalarCounter ends(text);
  for (auto [a, b] : *ranges) {
    packed.push_back(starts.at(a));
    packed.push_back(ends.at(b));
  }
  return packed;
}

QString replaceMatches(const QString& text, const QString& pattern, bool caseSensitive, const QString& replacement) {
  const auto ranges = unitMatches(text, pattern, caseSensitive);
  if (!ranges || ranges->empty()) return text;
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  for (auto [a, b] : *ranges) {
    // Copies the gap since the last match, in UTF-16 units. For "a1b2" with \d and "#" the pieces
    // are "a", "#", "b", "#". An empty match has a == b, so the replacement goes in and nothing is
    // left out.
    out += QStringView(text).mid(at, a - at);
    out += replacement;
    at = b;
  }
  out += QStringView(text).mid(at);
  return out;
}

// ---- inputs ---------------------------------------------------------------

void FindInput::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Iterates over a copy, so a callback may add or remove listeners. One removed during the round
  // is still called in it.
  const auto current = listeners_;
  for (const auto& [id, f] : current) f();
}

int FindInput::addListener(std::function<void()> f) {
  listeners_.emplace_back(next_, std::move(f));
  return next_++;
}

void FindInput::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// ---- controller -------------------------------------------------------------

FindController::FindController(CodeForgeController& controller) : controller_(controller) {
  // The two listeners on the controller go through the task scope's guard, as that object is not
  // owned here. findInput_ is a member, so its listener is a plain lambda.
  editListener_ = controller_.addEditListener(
      tasks_.guard([this](std::int64_t s, std::int64_t r, std::int64_t n) { onEdit(s, r, n); }));
  changeListener_ = controller_.addListener(tasks_.guard([this] { onControllerChanged(); }));
  inputListener_ = findInput_.addListener([this] { onFindInputChanged(); });
}

FindController::~FindController() { dispose(); }

// The first call does the work and later ones, the destructor's included, return at once. The flag
// is set before anything else so that the search loop sees it when it resumes.
void FindController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  cancelResearch();
  controller_.removeEditListener(editListener_);
  try {
    controller_.removeListener(changeListener_);
  } catch (const StateError&) {
    // Disposed while the controller notifies: the guard keeps it inert.
  }
  findInput_.removeListener(inputListener_);
  listeners_.clear();
  tasks_.cancel();
}

int FindController::addListener(std::function<void()> f) {
  listeners_.emplace_back(nextListener_, std::move(f));
  return nextListener_++;
}

void FindController::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void FindController::notify() {
  const auto current = listeners_;
  for (const auto& [id, f] : current) f();
}

// Requires 0 <= i < matchCount(); the index is not checked. Match i sits at 2i and 2i + 1 of the
// packed list.
SearchHighlight FindController::matchAt(std::int64_t i) const {
  const auto k = static_cast<std::size_t>(2 * i);
  return {(*matches_)[k], (*matches_)[k + 1], i == currentMatchIndex_};
}

// A plain query is escaped, so both modes run through the same regular expression code.
QString FindController::pattern() const { return isRegex_ ? query_ : QRegularExpression::escape(query_); }

void FindController::cancelResearch() {
  if (researchTimer_) scheduler().cancelTimer(*researchTimer_);
  researchTimer_.reset();
}

// A new search makes the waiting timer, the dirty range and any earlier request obsolete, so all
// are dropped before the text is looked at.
void FindController::find(const QString& query, bool scrollToMatch) {
  query_ = query;
  cancelResearch();
  dirtyRange_.reset();
  ++searchGeneration_;
  pendingSearch_.reset();
  if (query.isEmpty()) {
    clearMatches();
    return;
  }
  if (controller_.length() >= kBackgroundSearchLength) {
    // clearMatches() resets pendingSearch_, so the request has to be stored after it. A loop
    // already running picks the request up on its next pass, and no second one is started.
    clearMatches();
    pendingSearch_ = scrollToMatch;
    if (!searching_) startSearchLoop();
    return;
  }
  setMatches(search(controller_.text()));
  showMatches(scrollToMatch);
}

void FindController::setMatches(std::vector<std::int64_t> packed) {
  matches_ = std::make_shared<const std::vector<std::int64_t>>(std::move(packed));
}

void FindController::showMatches(bool scrollToMatch) {
  // The current match is chosen first, since both the scrolling and the highlights use its index.
  selectMatchAtCaret();
  if (scrollToMatch) scrollToCurrentMatch();
  updateHighlights();
}

void FindController::startSearchLoop() {
  searchLoop_.emplace(searchInBackground(this));
  searchLoop_->then([](const Task<void>& t) {
    // A failure ends the loop; nothing waits on it but its own log.
    try {
      t.result();
    } catch (...) {
    }
  });
}

Task<void> FindController::searchInBackground(FindController* self) {
  // Clears searching_ however the coroutine ends, an exception included; otherwise find() would
  // not start another loop.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(self->searching_);
  while (!self->disposed_ && self->pendingSearch_) {
    // Everything the search depends on is copied before the first suspension, because find(), an
    // option or an edit may change it while the loop waits. The worker gets its own copies and
    // does not touch the controller.
    const std::int64_t generation = self->searchGeneration_;
    const std::int64_t version = self->controller_.version();
    const QString pattern = self->pattern();
    const bool caseSensitive = self->caseSensitive_;
    auto reading = self->controller_.readBytes();
    const QByteArray bytes = co_await reading;
    auto work = runInWorker([bytes, pattern, caseSensitive] {
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = decoder.decode(bytes);
      return findMatches(text, pattern, caseSensitive);
    });
    std::vector<std::int64_t> found = co_await work;
    if (self->disposed_) break;
    // A stale result is thrown away. If a newer find() left a request, or only the text changed,
    // pendingSearch_ is still set and the loop searches again; after clearMatches() it is empty
    // and the loop ends.
    if (generation != self->searchGeneration_ || version != self->controller_.version()) continue;
    const bool scroll = self->pendingSearch_.value_or(false);
    self->pendingSearch_.reset();
    self->setMatches(std::move(found));
    self->showMatches(scroll);
  }
}

// Picks the first match at or after the start of the selection and wraps to the first one if there
// is none. With starts 5, 12 and 20, a caret at 13 gives index 2 and one at 21 gives 0.
void FindController::selectMatchAtCaret() {
  const std::int64_t count = matchCount();
  if (count == 0) {
    currentMatchIndex_ = -1;
    return;
  }
  std::int64_t c = controller_.selection().start();
  // After an empty match was replaced, the caret stands where the same pattern may match emptily
  // again; one step further gets past it.
  if (skipMatchAt_ && c == *skipMatchAt_) ++c;
  // First match starting at or after c, by binary search over the starts.
  std::int64_t lo = 0, hi = count;
  // Matches before lo start below c, and those from hi on start at c or later. This relies on the
  // list being sorted by start.
  while (lo < hi) {
    const std::int64_t mid = (lo + hi) / 2;
    if ((*matches_)[static_cast<std::size_t>(2 * mid)] < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  currentMatchIndex_ = lo < count ? lo : 0;
}

void FindController::updateHighlights() {
  // The highlights carry both the list and the current index, so a change to either has to be
  // followed by this call.
  controller_.setSearchHighlights(std::make_shared<const SearchHighlights>(matches_, currentMatchIndex_));
  notify();
}

void FindController::clearMatches() {
  // Without the new generation, a worker still busy could bring the cleared matches back. query_
  // is kept, so activating the panel again can repeat the search.
  ++searchGeneration_;
  pendingSearch_.reset();
  setMatches({});
  currentMatchIndex_ = -1;
  updateHighlights();
}

void FindController::scrollToCurrentMatch() {
  if (currentMatchIndex_ < 0 || currentMatchIndex_ >= matchCount()) return;
  const std::int64_t start = matchAt(currentMatchIndex_).start;
  // The caret goes to the match's start, where selectMatchAtCaret() would find the same match
  // again.
  controller_.setSelection(TextSelection::collapsed(start));
  try {
    controller_.scrollToLine(controller_.getLineAtOffset(start));
  } catch (const StateError&) {
    // No view mounted: the caret moved all the same.
  }
}

void FindController::next() {
  const std::int64_t count = matchCount();
  if (count == 0) return;
  // Wraps after the last match, and an index of -1 leads to the first.
  currentMatchIndex_ = (currentMatchIndex_ + 1) % count;
  scrollToCurrentMatch();
  updateHighlights();
}

void FindController::previous() {
  const std::int64_t count = matchCount();
  if (count == 0) return;
  // Adding count first keeps the remainder from going negative: index 0 of 3 gives 2.
  currentMatchIndex_ = (currentMatchIndex_ + count - 1) % count;
  scrollToCurrentMatch();
  updateHighlights();
}

// At s, r scalars were replaced by n. With s = 10, r = 2 and n = 5, a match 4-8 stays, 11-14 is
// dropped and 12-15 becomes 15-18. Matches that only touch the edit are kept here; searching the
// lines afterwards settles whether they still hold.
void FindController::onEdit(std::int64_t s, std::int64_t r, std::int64_t n) {
  if (!tracksEdits()) return;
  const std::int64_t shift = n - r;
  std::vector<std::int64_t> out;
  out.reserve(matches_->size());
  for (std::size_t i = 0; i + 1 < matches_->size(); i += 2) {
    const std::int64_t a = (*matches_)[i];
    const std::int64_t b = (*matches_)[i + 1];
    if (b <= s) {
      out.push_back(a);
      out.push_back(b);
    } else if (a < s + r) {
      continue;  // overlaps the edit
    } else {
      out.push_back(a + shift);
      out.push_back(b + shift);
    }
  }
  setMatches(std::move(out));
  // Carries a position from before this edit to the text after it; one inside the removed part
  // lands at the end of the inserted part.
  const auto map = [&](std::int64_t p) {
    if (p <= s) return p;
    if (p < s + r) return s + n;
    return p + shift;
  };
  if (dirtyRange_) {
    // Several edits may come before one notification, so the older range is mapped through the new
    // edit and then joined with it. A range 5-8 followed by 3 scalars inserted at 2 becomes 2-11.
    dirtyRange_ = Range{std::min(s, map(dirtyRange_->start)), std::max(s + n, map(dirtyRange_->end))};
  } else {
    dirtyRange_ = Range{s, s + n};
  }
}

void FindController::onControllerChanged() {
  // Notifications without an edit, such as a moved caret, stop here. The range is taken and reset
  // before searching, so a notification raised meanwhile finds nothing to do.
  if (!dirtyRange_) return;
  const Range range = *dirtyRange_;
  dirtyRange_.reset();
  if (!tracksEdits()) return;
  if (searchLines(range)) return;
  if (!isRegex_) return;
  // A regular expression can match across lines, so an edit may change hits outside the searched
  // span. Each further edit restarts the delay before the full search.
  cancelResearch();
  researchTimer_ = scheduler().startTimer(kFullResearchDelay, tasks_.guard([this] {
    researchTimer_.reset();
    if (tracksEdits()) reperformSearch();
  }));
}

// Returns true when no later full search is needed: one was already requested, the pattern is
// invalid, or the span covered the whole document.
bool FindController::searchLines(Range range) {
  const std::int64_t lines = controller_.lineCount();
  const std::int64_t a = controller_.getLineAtOffset(range.start);
  const std::int64_t b = controller_.getLineAtOffset(range.end);
  if (b - a > kLineResearchSpan) {
    reperformSearch();
    return true;
  }
  const std::int64_t spanStart = controller_.getLineStartOffset(a);
  const std::int64_t spanEnd = b + 1 < lines ? controller_.getLineStartOffset(b + 1) - 1 : controller_.length();
  const std::vector<QString> texts = controller_.getLinesRange(a, b + 1);
  QStringList joined;
  for (const QString& t : texts) joined << t;
  const QString text = joined.join(u'\n');
  if (!expressionFor(pattern(), caseSensitive_).isValid()) return true;
  std::vector<std::int64_t> found = search(text);
  // The hits are relative to the joined lines, and joining with one line break each keeps those
  // offsets in step with the document.
  for (auto& v : found) v += spanStart;
  // Keep the matches before the span and after it; the span's come anew.
  std::vector<std::int64_t> out;
  out.reserve(matches_->size() + found.size());
  std::size_t i = 0;
  // A match that starts before the span is kept even if it reaches into it.
  for (; i + 1 < matches_->size() && (*matches_)[i] < spanStart; i += 2) {
    out.push_back((*matches_)[i]);
    out.push_back((*matches_)[i + 1]);
  }
  out.insert(out.end(), found.begin(), found.end());
  for (; i + 1 < matches_->size(); i += 2) {
    // spanEnd itself belongs to the span, since an empty match there, as from $, is already among
    // the new hits. The new hits lie between the two kept parts, which keeps the list sorted for
    // the binary search.
    if ((*matches_)[i] <= spanEnd) continue;
    out.push_back((*matches_)[i]);
    out.push_back((*matches_)[i + 1]);
  }
  setMatches(std::move(out));
  selectMatchAtCaret();
  updateHighlights();
  return a == 0 && b == lines - 1;
}

void FindController::reperformSearch() {
  // Does not scroll, so a search repeated because of an edit or an option leaves the caret alone.
  if (!query_.isEmpty()) find(query_, false);
}

void FindController::onFindInputChanged() {
  // The skipped position belonged to the earlier query's replacement.
  skipMatchAt_.reset();
  find(findInput_.text());
}

void FindController::replace() {
  // Comes first because committing a composition may edit the text and so move or drop the match
  // about to be read.
  controller_.commitComposition();
  if (currentMatchIndex_ < 0 || currentMatchIndex_ >= matchCount()) return;
  const SearchHighlight m = matchAt(currentMatchIndex_);
  const QString text = CodeForgeController::normalizeLineBreaks(replaceInput_.text());
  // Replacing nothing with nothing would leave the caret on the same match, so it moves on
  // instead.
  if (m.start == m.end && text.isEmpty()) {
    next();
    return;
  }
  const std::int64_t length = scalarLength(text);
  if (m.start == m.end) {
    // For an empty match at 4 and the text "ab", the caret and this position are both 6; the next
    // choice starts from 7 and passes over an empty match at 6.
    skipMatchAt_ = m.start + length;
  } else {
    skipMatchAt_.reset();
  }
  // The caret lands behind the new text, so replacing "a" with "aa" goes on to a later match
  // instead of one inside the replacement.
  controller_.edit(m.start, m.end, text, TextSelection::collapsed(m.start + length));
  controller_.notifyListeners();
}

Task<void> FindController::replaceAll() {
  controller_.commitComposition();
  // The list only tells whether there is anything to replace; replaceMatches() searches the text
  // itself. While a long document's search is pending the list is empty, and nothing is replaced.
  if (matchCount() == 0) return Task<void>::done();
  const QString pat = pattern();
  const QString replacement = replaceInput_.text();
  if (controller_.length() < kBackgroundSearchLength) {
    const QString old = controller_.text();
    const QString updated = CodeForgeController::normalizeLineBreaks(replaceMatches(old, pat, caseSensitive_, replacement));
    if (updated != old) {
      // Only the changed span, as one edit.
      qsizetype prefix = 0;
      const qsizetype limit = std::min(old.size(), updated.size());
      while (prefix < limit && old.at(prefix) == updated.at(prefix)) ++prefix;
      // Two different pairs can share their high half, so the common prefix may end inside a pair;
      // it then steps back to keep the pair whole.
      if (prefix > 0 && QChar::isHighSurrogate(old.at(prefix - 1).unicode())) --prefix;
      qsizetype suffix = 0;
      // Subtracting the prefix keeps the two ends from overlapping. For "aa" becoming "aaa" the
      // prefix is 2 and the suffix 0, so one "a" is inserted at 2.
      while (suffix < limit - prefix && old.at(old.size() - 1 - suffix) == updated.at(updated.size() - 1 - suffix)) {
        ++suffix;
      }
      // The same care at the other end, where two pairs may share just their low half.
      if (suffix > 0 && QChar::isLowSurrogate(old.at(old.size() - suffix).unicode())) --suffix;
      // Built from the old text, because the edit's offsets refer to the text before it.
      const TextOffsets offsets(old);
      const std::int64_t start = offsets.toScalarOffset(prefix);
      const std::int64_t end = offsets.toScalarOffset(old.size() - suffix);
      const QString middle = updated.mid(prefix, updated.size() - suffix - prefix);
      controller_.edit(start, end, middle, TextSelection::collapsed(start + scalarLength(middle)));
      controller_.notifyListeners();
    }
    find(query_, false);
    return Task<void>::done();
  }
  return replaceAllLong(this, pat, caseSensitive_, replacement);
}

// The strings are taken by value, since they must last across the suspensions after the caller has
// returned.
Task<void> FindController::replaceAllLong(FindController* self, QString pattern, bool caseSensitive,
                                          QString replacement) {
  const std::int64_t version = self->controller_.version();
  auto reading = self->controller_.readBytes();
  const QByteArray bytes = co_await reading;
  auto work = runInWorker([bytes, pattern, caseSensitive, replacement] {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return replaceMatches(decoder.decode(bytes), pattern, caseSensitive, replacement).toUtf8();
  });
  const QByteArray result = co_await work;
  auto loading = CodeForgeDocument::fromUtf8(result);
  CodeForgeDocument document = co_await loading;
  // The result was made from the bytes read at the start; if the text has changed since, putting
  // it in would undo those edits, so it is dropped.
  if (!self->disposed_ && version == self->controller_.version()) {
    self->controller_.replaceDocument(document);
    self->find(self->query_, false);
  }
  document.dispose();
}

void FindController::setActive(bool active) {
  if (active == isActive_) return;
  isActive_ = active;
  if (active) {
    // Focus is requested from a posted task, after this call has gone on, and the callback is
    // looked up only then.
    scheduler().post(tasks_.guard([this] {
      if (requestFindFocus) requestFindFocus();
    }));
    // Hiding cleared the matches and edits are not tracked while inactive, so the kept query is
    // searched afresh.
    if (!query_.isEmpty()) find(query_);
  } else {
    clearMatches();
  }
  notify();
}

void FindController::setReplaceMode(bool replaceMode) {
  if (replaceMode == isReplaceMode_) return;
  isReplaceMode_ = replaceMode;
  notify();
}

void FindController::setRegex(bool regex) {
  if (regex == isRegex_) return;
  isRegex_ = regex;
  reperformSearch();
  notify();
}

void FindController::setCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  reperformSearch();
  notify();
}

void FindController::show(bool replace) {
  // setActive() returns early when the panel is already active, so focus has to be requested here
  // in that case.
  if (isActive_ && requestFindFocus) requestFindFocus();
  setActive(true);
  setReplaceMode(replace);
}

void FindController::hide() {
  if (isReplaceMode_) setReplaceMode(false);
  setActive(false);
}

}  // namespace quorvex
