// Offsets between the UTF-16 units of a string and the Unicode-scalar
// offsets of the editor. A high surrogate followed by a low one is one
// scalar of two units; every other unit, a lone surrogate included, is one
// scalar of one unit.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex {

class TextOffsets {
 public:
  explicit TextOffsets(QString text) : text_(std::move(text)) {}

  // Scalar offset -> unit offset; at or past the end gives the unit length.
  std::int64_t toUtf16Offset(std::int64_t scalarOffset) const;
  // The unit offset reached from `unitOffset` over `scalars` scalars,
  // stopping at the end.
  std::int64_t utf16After(std::int64_t unitOffset, std::int64_t scalars) const;
  // Unit offset -> scalar offset; an offset inside a pair counts the pair.
  std::int64_t toScalarOffset(std::int64_t unitOffset) const;
  QString scalarSubstring(std::int64_t start, std::optional<std::int64_t> end = std::nullopt) const;
  // Per unit range its scalar start and end, packed, in input order. One
  // pass over the string when the ranges ascend.
  std::vector<std::int32_t> toScalarRanges(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) const;
  bool isLowSurrogateAt(std::int64_t unitIndex) const;

 private:
  // Units of the scalar starting at `at` (1 or 2).
  int stepAt(std::int64_t at) const;
  QString text_;
};

// The number of scalars of a string.
std::int64_t scalarLength(const QString& text);

}  // namespace quorvex

namespace quorvex {

// Where two texts differ, in UTF-16 units of the old one: [start, end) of
// `oldText` became `replacement`. Never splits a surrogate pair.
struct ChangedSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  QString replacement;
  bool operator==(const ChangedSpan&) const = default;
};
// None when the texts are equal.
std::optional<ChangedSpan> changedSpan(const QString& oldText, const QString& newText);

}  // namespace quorvex
