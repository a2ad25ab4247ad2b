/*
 * Turns the platform's text deltas into editing values and prepares those values for the document.
 * advanceValue applies a delta to the old text it carries, so it needs neither the document nor
 * earlier deltas; withoutCarriageReturns can then normalise the result. Edit offsets are clamped
 * to the text, while the selection and composing range pass through advanceValue as reported. The
 * functions share no state.
 */
#include "app/editor/text_input.h"

#include <algorithm>

namespace quorvex {

namespace {

qsizetype clampUnit(std::int64_t at, const QString& text) {
  return static_cast<qsizetype>(std::clamp<std::int64_t>(at, 0, text.size()));
}

// Lowers a UTF-16 offset by the carriage returns before it; "no offset"
// (negative) stays.
std::int64_t lowered(const QString& text, std::int64_t offset) {
  return offset < 0 ? offset : offset - carriageReturnsBefore(text, offset);
}

}  // namespace

bool isComposingRange(const TextRange& range) { return range.isValid() && range.start != range.end; }

TextDelta TextDelta::insertion(QString oldText, std::int64_t at, QString text, TextSelection selection,
                               TextRange composing) {
  TextDelta d;
  d.kind = TextDeltaKind::insertion;
  d.oldText = std::move(oldText);
  d.insertionOffset = at;
  d.insertedText = std::move(text);
  d.selection = selection;
  d.composing = composing;
  return d;
}

TextDelta TextDelta::deletion(QString oldText, TextRange range, TextSelection selection, TextRange composing) {
  TextDelta d;
  d.kind = TextDeltaKind::deletion;
  d.oldText = std::move(oldText);
  d.range = range;
  d.selection = selection;
  d.composing = composing;
  return d;
}

TextDelta TextDelta::replacement(QString oldText, TextRange range, QString text, TextSelection selection,
                                 TextRange composing) {
  TextDelta d;
  d.kind = TextDeltaKind::replacement;
  d.oldText = std::move(oldText);
  d.range = range;
  d.replacementText = std::move(text);
  d.selection = selection;
  d.composing = composing;
  return d;
}

TextDelta TextDelta::nonText(QString oldText, TextSelection selection, TextRange composing) {
  TextDelta d;
  d.oldText = std::move(oldText);
  d.selection = selection;
  d.composing = composing;
  return d;
}

bool changesText(const TextDelta& delta) {
  if (delta.kind == TextDeltaKind::nonText) return false;
  if (delta.kind == TextDeltaKind::replacement) {
    const qsizetype a = clampUnit(delta.range.start, delta.oldText);
    // The end is never allowed below the start, so a reversed range such as 5..2 becomes an empty
    // one at 5.
    const qsizetype b = std::max(a, clampUnit(delta.range.end, delta.oldText));
    return delta.oldText.mid(a, b - a) != delta.replacementText;
  }
  // Insertions and deletions count as changes without a comparison, even when they are empty.
  return true;
}

EditingValue advanceValue(const TextDelta& delta) {
  QString text = delta.oldText;
  switch (delta.kind) {
    case TextDeltaKind::nonText:
      break;
    case TextDeltaKind::insertion:
      // QString::insert would extend the string for a position past its end, so the offset is
      // clamped first.
      text.insert(clampUnit(delta.insertionOffset, text), delta.insertedText);
      break;
    case TextDeltaKind::deletion:
    case TextDeltaKind::replacement: {
      const qsizetype a = clampUnit(delta.range.start, text);
      const qsizetype b = std::max(a, clampUnit(delta.range.end, text));
      text.replace(a, b - a, delta.kind == TextDeltaKind::deletion ? QString() : delta.replacementText);
      break;
    }
  }
  return {std::move(text), delta.selection, delta.composing};
}

std::int64_t carriageReturnsBefore(const QString& text, std::int64_t u) {
  if (!text.contains(QStringLiteral("\r\n"))) return 0;
  // Taking one unit beyond u lets a straddling pair count. In "a\r\nb", offsets 1 and 2 both end
  // up at 1, just before the "\n", and offset 3 becomes 2.
  const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(std::max<std::int64_t>(u + 1, 0)), text.size());
  std::int64_t count = 0;
  for (qsizetype i = 0; i + 1 < n; ++i) {
    if (text[i] == u'\r' && text[i + 1] == u'\n') {
      ++count;
      ++i;
    }
  }
  return count;
}

EditingValue withoutCarriageReturns(const EditingValue& value) {
  if (!value.text.contains(QStringLiteral("\r\n"))) return value;
  EditingValue out = value;
  out.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The offsets are lowered against the original text, because the pairs to count are already gone
  // from out.text. A negative offset stays as it is.
  out.selection.baseOffset = lowered(value.text, value.selection.baseOffset);
  out.selection.extentOffset = lowered(value.text, value.selection.extentOffset);
  out.composing.start = lowered(value.text, value.composing.start);
  out.composing.end = lowered(value.text, value.composing.end);
  return out;
}

QString withoutSyllableSeparators(const QString& text) {
  QString out = text;
  // Without the separators, the length of a composing text can stand for the number of keys typed,
  // which is how finishMirrorUpdate compares two successive texts.
  out.remove(u'\'');
  out.remove(QChar(0x2019));
  return out;
}

}  // namespace quorvex
