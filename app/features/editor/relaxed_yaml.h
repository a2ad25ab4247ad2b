// Lenient reading of hand-typed YAML for the quick-edit screens: the text is
// parsed as typed first; only when that fails is it rewritten line by line
// against the section's schema (wrong key case, full-width colons, missing
// blanks, pasted section headers, flat lists, odd indentation) and parsed
// once more. A failure always reports the error of the text as typed.
#pragma once

#include "app/features/editor/yaml_schema.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace quorvex {

// The rewritten text, or none when the schema's root is no mapping (rules
// and share links are never rewritten). Never fails.
std::optional<QString> relaxYaml(const QString& text, EditorSchema schema);

// parse(text), else parse(relaxed text) when that differs from the text;
// otherwise the first failure is rethrown as it was.
template <class Parse>
auto readRelaxed(const QString& text, EditorSchema schema, Parse&& parse) -> decltype(parse(text)) {
  std::exception_ptr first;
  try {
    return parse(text);
  } catch (...) {
    first = std::current_exception();
  }
  const std::optional<QString> relaxed = relaxYaml(text, schema);
  if (relaxed && *relaxed != text) {
    try {
      return parse(*relaxed);
    } catch (...) {
      // the user is told about the text as typed
    }
  }
  std::rethrow_exception(first);
}

// readRelaxed into plain maps, lists and scalars. A quick edit is small, so
// size, depth and the alias-expanded node count are held far below a whole
// profile's limits; past them it is a FormatException.
nlohmann::ordered_json readRelaxedPlain(const QString& text, EditorSchema schema);

}  // namespace quorvex
