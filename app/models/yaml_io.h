// YAML to JSON-like values and back. yaml-cpp hands back texts, so plain
// scalars are typed here by the YAML 1.2 core schema; quoted scalars stay
// texts. Input is bounded in size, depth and (alias-expanded) node count.
#pragma once

#include "app/models/json.h"

#include <string>
#include <string_view>

namespace quorvex {

struct YamlLimits {
  std::size_t maxBytes = 4 * 1024 * 1024;
  int maxDepth = 64;
  std::size_t maxNodes = 200000;
};

// One document as plain maps, lists and scalars; null for no document.
// Throws FormatException past a limit; a syntax error passes on as the
// reader's own exception (YAML::ParserException).
Json readYaml(std::string_view text, const YamlLimits& limits = {});

// Core-schema typing of one plain scalar.
Json resolvePlainScalar(const std::string& text);

// Block-style YAML of a JSON-like value; deterministic, so that hashes of
// the output stay stable.
std::string writeYaml(const Json& value);

}  // namespace quorvex
