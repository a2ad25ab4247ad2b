// Parsing of pasted multi-line input: lists of values, key/value maps and
// URL lists, tolerant of the usual decorations of pasted text (YAML list
// dashes, trailing commas, quotes, full-width commas). Each function returns
// the new entries and the line-numbered issues it found; none fails.
//
// Lengths count UTF-16 code units, as the text fields do.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex {

enum class InputIssueKind { missingValue, keyTooLong, valueTooLong, invalidValue, invalidUrl };

std::string_view inputIssueKindName(InputIssueKind kind);

struct InputIssue {
  int line = 0;  // 1-based
  std::string raw;
  InputIssueKind kind = InputIssueKind::invalidValue;

  bool operator==(const InputIssue&) const = default;
  // "InputIssue(line: 3, raw: x, kind: InputIssueKind.invalidUrl)"
  std::string toString() const;
};

template <typename T>
struct ParsedInput {
  std::vector<T> values;
  int skipped = 0;  // entries already in the caller's existing set
  std::vector<InputIssue> issues;

  bool isValid() const { return issues.empty(); }
};

using MapInputEntry = std::pair<std::string, std::string>;
using TextTest = std::function<bool(const std::string&)>;

// One value per comma-separated part of each line; a line that starts with a
// core rule type ("DOMAIN-SUFFIX,example.com,DIRECT") stays one value.
ParsedInput<std::string> parseListInput(std::string_view text, std::optional<std::size_t> maxLength = std::nullopt,
                                        const TextTest& isValid = {});

// One pair per line: "key value", "key: value", "key = value", "key=value".
// The first line of a key wins.
ParsedInput<MapInputEntry> parseMapInput(std::string_view text, bool ignoreKeyCase, std::size_t maxKeyLength,
                                         std::size_t maxValueLength);

// URLs separated by white space; a share link is one entry even with blanks.
ParsedInput<std::string> parseUrlInput(std::string_view text, const std::unordered_set<std::string>& existing,
                                       const TextTest& isValidUrl);

// Filters applied in order to every edit of a text field.
using InputFilter = std::function<std::string(const std::string&)>;

struct TextInputLimits {
  // At most n characters.
  static std::vector<InputFilter> limit(std::size_t n);
  // Only the digits 0 to 9, at most n of them.
  static std::vector<InputFilter> digitsOnly(std::size_t n);
  // No "," (such names are joined into comma-separated lists), at most n characters.
  static std::vector<InputFilter> policyName(std::size_t n);
};

std::string applyInputFilters(const std::vector<InputFilter>& filters, std::string text);

}  // namespace quorvex
