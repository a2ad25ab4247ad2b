/*
 * Counts and cuts text and finds words by Unicode boundaries, and holds the editing value together
 * with the formatters that may replace an edit. Offsets are UTF-16 units while length limits are
 * grapheme clusters, so the limiter turns its limit into an offset before it cuts. In a chain,
 * each formatter gets the same old value but the new value left by the one before.
 */
#include "app/ui_toolkit/text_input/text_editing.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvex::ui {

int graphemeCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder starts at 0, which is not counted; each step lands on the end of a cluster, so "ab"
  // stops at 1 and 2.
  int n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

TextSelection wordAround(const QString& text, int offset) {
  offset = std::clamp(offset, 0, static_cast<int>(text.size()));
  if (text.isEmpty()) return TextSelection::collapsed(0);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(offset);
  int start = offset, end = offset;
  // In "one two", offset 5 is inside a word and gives 4 to 7; offset 3 only ends a word and gives
  // 0 to 3 through the other branch.
  if (!finder.isAtBoundary() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
    if (!finder.isAtBoundary()) start = static_cast<int>(finder.toPreviousBoundary());
    // Looking back moved the finder, so it returns to the offset before it looks forward.
    finder.setPosition(offset);
    end = static_cast<int>(finder.toNextBoundary());
  } else {
    // At the end of a word: the word before.
    end = offset;
    start = static_cast<int>(finder.toPreviousBoundary());
  }
  if (start < 0) start = 0;
  if (end < 0) end = static_cast<int>(text.size());
  return {start, end};
}

int graphemePrefixLength(const QString& text, int count) {
  if (count <= 0 || text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int at = 0;
  for (int n = 0; n < count; ++n) {
    const qsizetype next = finder.toNextBoundary();
    // A text with fewer clusters than asked for is kept whole.
    if (next == -1) break;
    at = static_cast<int>(next);
  }
  return at;
}

TextEditingController::TextEditingController(QString text) : value_{std::move(text), {}} {}

void TextEditingController::setValue(TextEditingValue value) {
  // An equal value notifies nobody, so a listener that writes the same value back starts no new
  // round.
  if (value == value_) return;
  value_ = std::move(value);
  notifyListeners();
}

void TextEditingController::setText(QString text) { setValue({std::move(text), {}}); }

void TextEditingController::setSelection(TextSelection selection) { setValue({value_.text, selection}); }

namespace {

class FunctionFormatter final : public TextInputFormatter {
 public:
  explicit FunctionFormatter(std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn)
      : fn_(std::move(fn)) {}
  TextEditingValue formatEditUpdate(const TextEditingValue& o, const TextEditingValue& n) const override {
    return fn_ ? fn_(o, n) : n;
  }

 private:
  std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn_;
};

}  // namespace

TextInputFormatterPtr textInputFormatter(
    std::function<TextEditingValue(const TextEditingValue&, const TextEditingValue&)> fn) {
  return std::make_shared<const FunctionFormatter>(std::move(fn));
}

TextEditingValue LengthLimitingTextInputFormatter::truncate(const TextEditingValue& value, int maxLength) {
  // Up to here the limit is in clusters, from here on in UTF-16 units: an "e" with a combining
  // accent, cut to 1 character, keeps 2 units, and a caret at 3 moves to 2.
  const int keep = graphemePrefixLength(value.text, maxLength);
  TextEditingValue out{value.text.left(keep), value.selection};
  if (out.selection.isValid()) {
    out.selection.base = std::min(out.selection.base, keep);
    out.selection.extent = std::min(out.selection.extent, keep);
  }
  return out;
}

TextEditingValue LengthLimitingTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                                    const TextEditingValue& newValue) const {
  if (maxLength_ <= 0 || graphemeCount(newValue.text) <= maxLength_) return newValue;
  // Cutting here would push out the last character instead of refusing the new one: with a limit
  // of 3, "x" typed before "abc" would leave "xab".
  if (graphemeCount(oldValue.text) == maxLength_ && oldValue.selection.isCollapsed()) return oldValue;
  return truncate(newValue, maxLength_);
}

TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters, const TextEditingValue& oldValue,
                                 const TextEditingValue& newValue) {
  TextEditingValue v = newValue;
  for (const TextInputFormatterPtr& f : formatters) {
    // Null entries are passed over.
    if (f) v = f->formatEditUpdate(oldValue, v);
  }
  return v;
}

}  // namespace quorvex::ui
