// What the editor and the platform's text input exchange: editing values
// (a small window of the document with its selection and composing range,
// in UTF-16 units), text deltas, the composition the editor draws over its
// line, and the connection the view opens to the platform.
#pragma once

#include "app/editor/text_selection.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex {

// A UTF-16 range; -1 ends mean "no range".
struct TextRange {
  std::int64_t start = -1;
  std::int64_t end = -1;
  static TextRange empty() { return {}; }
  bool isValid() const { return start >= 0 && end >= 0; }
  bool operator==(const TextRange&) const = default;
};

// A range that marks composing text: both ends set and unequal.
bool isComposingRange(const TextRange& range);

// The text the platform sees, with selection (UTF-16, relative to the text)
// and composing range.
struct EditingValue {
  QString text;
  TextSelection selection;
  TextRange composing;
  bool operator==(const EditingValue&) const = default;
};

enum class TextDeltaKind { insertion, deletion, replacement, nonText };

// One change the platform reports: its text before (oldText), and the
// selection and composing range after.
struct TextDelta {
  TextDeltaKind kind = TextDeltaKind::nonText;
  QString oldText;
  TextSelection selection;
  TextRange composing;
  // insertion
  QString insertedText;
  std::int64_t insertionOffset = 0;
  // deletion and replacement
  TextRange range;
  QString replacementText;

  static TextDelta insertion(QString oldText, std::int64_t at, QString text, TextSelection selection,
                             TextRange composing = {});
  static TextDelta deletion(QString oldText, TextRange range, TextSelection selection, TextRange composing = {});
  static TextDelta replacement(QString oldText, TextRange range, QString text, TextSelection selection,
                               TextRange composing = {});
  static TextDelta nonText(QString oldText, TextSelection selection, TextRange composing = {});
  bool operator==(const TextDelta&) const = default;
};

// False for a non-text update and for a replacement by the same text.
bool changesText(const TextDelta& delta);
// The value after the delta: its edit applied to its own old text.
EditingValue advanceValue(const TextDelta& delta);

// Number of "\r\n" pairs within the first min(u + 1, length) units; a pair
// straddling u counts.
std::int64_t carriageReturnsBefore(const QString& text, std::int64_t u);
// The value with every "\r\n" made "\n" and its offsets moved to match.
EditingValue withoutCarriageReturns(const EditingValue& value);
// The text without "'" and "’", the separators input methods show between
// syllables.
QString withoutSyllableSeparators(const QString& text);

// A composition in progress: drawn over the document at `offset` (scalar),
// never in it until committed.
struct ImeComposition {
  std::int64_t offset = 0;
  QString text;
  std::int64_t caret = 0;  // UTF-16, inside text
  QString commitText;      // inserted when the editor commits it
  bool operator==(const ImeComposition&) const = default;
};

enum class FloatingCursorState { start, update, end };

// The view's link to the platform's text input while it has focus.
class TextInputConnection {
 public:
  virtual ~TextInputConnection() = default;
  virtual bool attached() const = 0;
  // Whether this connection is the one the platform talks to now.
  virtual bool isCurrent() const = 0;
  virtual void setEditingState(const EditingValue& value) = 0;
  virtual void acknowledgeClose() = 0;
  virtual void setEditableSizeAndTransform(QSizeF size, const QTransform& transform) = 0;
  virtual void setCaretRect(const QRectF& rect) = 0;
  virtual void setComposingRect(const QRectF& rect) = 0;
};

}  // namespace quorvex
