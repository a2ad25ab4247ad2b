/*
 * Converts between UTF-16 unit offsets and scalar offsets by walking the string, and finds the
 * span in which two strings differ. The conversions share one stepping rule, so they agree on
 * pairs and lone surrogates. No index is kept, so a conversion costs time in proportion to the
 * distance walked.
 */
#include "app/editor/text_offsets.h"

#include <algorithm>

namespace quorvex {

int TextOffsets::stepAt(std::int64_t at) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  if (at + 1 < n && QChar::isHighSurrogate(text_[at].unicode()) && QChar::isLowSurrogate(text_[at + 1].unicode())) {
    return 2;
  }
  return 1;
}

// A negative start counts as 0, and a scalar count of zero or less does not move. A start inside a
// pair takes the low half as one scalar.
std::int64_t TextOffsets::utf16After(std::int64_t unitOffset, std::int64_t scalars) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  std::int64_t at = unitOffset < 0 ? 0 : unitOffset;
  for (std::int64_t i = 0; i < scalars && at < n; ++i) at += stepAt(at);
  return at;
}

std::int64_t TextOffsets::toUtf16Offset(std::int64_t scalarOffset) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  // A string never has more scalars than units, so an offset this large is at or past the end
  // without walking.
  if (scalarOffset >= n) return n;
  return utf16After(0, scalarOffset);
}

// In "a", a pair, "b", unit offsets 2 and 3 both give 2, because the step from 1 jumps over the
// whole pair to 3.
std::int64_t TextOffsets::toScalarOffset(std::int64_t unitOffset) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  std::int64_t at = 0, count = 0;
  while (at < unitOffset && at < n) {
    at += stepAt(at);
    ++count;
  }
  return count;
}

QString TextOffsets::scalarSubstring(std::int64_t start, std::optional<std::int64_t> end) const {
  const std::int64_t from = toUtf16Offset(start);
  const std::int64_t to = end ? toUtf16Offset(*end) : static_cast<std::int64_t>(text_.size());
  // Reversed ranges come out empty as well, instead of passing a negative length to mid(), which
  // would mean the rest of the string.
  if (to <= from) return {};
  return text_.mid(from, to - from);
}

std::vector<std::int32_t> TextOffsets::toScalarRanges(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  std::int64_t unit = 0, scalar = 0;
  auto convert = [&](std::int64_t p) {
    // The walk only goes forwards, so a position before the last one starts again from the
    // beginning. Descending or overlapping ranges stay correct but cost more.
    if (p < unit) unit = scalar = 0;
    while (unit < p && unit < n) {
      unit += stepAt(unit);
      ++scalar;
    }
    return static_cast<std::int32_t>(scalar);
  };
  std::vector<std::int32_t> out;
  out.reserve(ranges.size() * 2);
  for (const auto& [start, end] : ranges) {
    out.push_back(convert(start));
    out.push_back(convert(end));
  }
  return out;
}

bool TextOffsets::isLowSurrogateAt(std::int64_t unitIndex) const {
  if (unitIndex < 0 || unitIndex >= static_cast<std::int64_t>(text_.size())) return false;
  return QChar::isLowSurrogate(text_[unitIndex].unicode());
}

std::int64_t scalarLength(const QString& text) {
  const auto n = static_cast<std::int64_t>(text.size());
  std::int64_t count = n;
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    if (QChar::isHighSurrogate(text[i].unicode()) && QChar::isLowSurrogate(text[i + 1].unicode())) {
      --count;
      ++i;
    }
  }
  return count;
}

}  // namespace quorvex

namespace quorvex {

std::optional<ChangedSpan> changedSpan(const QString& oldText, const QString& newText) {
  if (oldText == newText) return std::nullopt;
  const qsizetype oldSize = oldText.size();
  const qsizetype newSize = newText.size();
  const qsizetype shorter = std::min(oldSize, newSize);
  qsizetype p = 0;
  while (p < shorter && oldText[p] == newText[p]) ++p;
  // Two pairs may share their high half. Stepping back puts the whole pair in the span, so
  // replacing one such emoji by another gives [0, 2) and not [1, 2).
  if (p > 0 && p < oldSize && oldText[p].isLowSurrogate()) --p;
  // The suffix may not reach into the prefix. For "aa" becoming "aaa" the prefix is 2, which
  // leaves no room for a suffix, and the result is an insertion of "a" at 2.
  qsizetype s = 0;
  while (s < shorter - p && oldText[oldSize - 1 - s] == newText[newSize - 1 - s]) ++s;
  // The mirror case: pairs that differ only in their high half share the low one, which must go
  // back into the span.
  if (s > 0 && oldSize - s > 0 && oldSize - s < oldSize && oldText[oldSize - s].isLowSurrogate()) --s;
  return ChangedSpan{p, oldSize - s, newText.mid(p, newSize - s - p)};
}

}  // namespace quorvex
