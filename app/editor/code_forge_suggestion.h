// One entry of the completion list.
#pragma once

#include <QString>

#include <optional>

namespace quorvex {

struct CodeForgeSuggestion {
  // Shown in the list, and inserted when accepted.
  QString label;
  // A hint shown beside the label.
  std::optional<QString> detail;
  bool operator==(const CodeForgeSuggestion&) const = default;
};

}  // namespace quorvex
